/*
 * Gives pens their copying, comparison and stored form around a width and a counted paint. Copies
 * share the paint, whereas equality compares paints by content. Saving and restoring both go
 * through the attribute part, version, width and paint in that order, with GPaint handling the
 * paint's record.
 */
#include "GPen.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GPen)
GSTORED_FORM_DEFINE(GPen)
GGRAPHIC_ACCEPT_DEFINE(GPen, visitPen)

GPen::GPen(std::int16_t width, GPaint* paint, const std::uint32_t& key) noexcept
    : GGraphicAttribute(key), width_(width), paint_(paint)
{
}

GPen& GPen::operator=(const GPen& other) noexcept
{
    if (this != &other) {
        GGraphicAttribute::operator=(other);
        width_ = other.width_;
        paint_ = other.paint_;
    }
    return *this;
}

GPen::~GPen() = default;

void GPen::setPaint(GPaint* paint)
{
    if (paint != paint_.get())
        paint_ = paint;
}

std::uint32_t GPen::binaryStoreSize() const
{
    // The 6 bytes are the version word (4) and the width (2).
    return GGraphicAttribute::binaryStoreSize() + 6 + RWCollectable::recordStoreSize(paint_.get());
}

template <typename Out> void GPen::saveParts(Out& out) const
{
    GGraphicAttribute::saveGuts(out);
    gfamily::put(out, version(), width_);
    GPaint::storeHeld(out, static_cast<const GPaint*>(paint_.get()));
}

template <typename In> void GPen::restoreParts(In& in)
{
    GGraphicAttribute::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // The paint is read only once the width has arrived, so a failed width leaves the current
    // paint held.
    if (gfamily::get(in, width_))
        GPaint::restoreHeld(in, paint_);
}

int GPen::penPartEqual(const GPen& other) const
{
    return other.key() == key() && other.width_ == width_ && equalPaints(paint_.get(), other.paint_.get())
               ? 1
               : 0;
}

int GPen::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GPen>(this, other);
    return o && penPartEqual(*o) ? 1 : 0;
}

void GPen::clearEmbeddedSerials()
{
    // The paint is shared, so this reaches the same object that other pens may hold.
    if (paint_)
        paint_->clearSerials();
}
