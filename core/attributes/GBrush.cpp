#include "GBrush.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GBrush)
GGRAPHIC_STORED_FORM_DEFINE(GBrush)
GGRAPHIC_ACCEPT_DEFINE(GBrush, visitBrush)

GBrush::GBrush(GPaint* paint, const std::uint32_t& key) noexcept : GGraphicAttribute(key), paint_(paint) {}

GBrush& GBrush::operator=(const GBrush& other) noexcept
{
    if (this != &other) {
        GGraphicAttribute::operator=(other);
        paint_ = other.paint_;
    }
    return *this;
}

GBrush::~GBrush() = default;

void GBrush::setPaint(GPaint* paint)
{
    if (paint != paint_.get())
        paint_ = paint;
}

std::uint32_t GBrush::binaryStoreSize() const
{
    return GGraphicAttribute::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(paint_.get());
}

template <typename Out> void GBrush::saveParts(Out& out) const
{
    GGraphicAttribute::saveGuts(out);
    gfamily::put(out, version());
    GPaint::storeHeld(out, static_cast<const GPaint*>(paint_.get()));
}

template <typename In> void GBrush::restoreParts(In& in)
{
    GGraphicAttribute::restoreGuts(in);
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        GPaint::restoreHeld(in, paint_);
}

int GBrush::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GBrush>(this, other);
    return o && o->key() == key() && equalPaints(paint_.get(), o->paint_.get()) ? 1 : 0;
}

void GBrush::clearEmbeddedSerials()
{
    if (paint_)
        paint_->clearSerials();
}
