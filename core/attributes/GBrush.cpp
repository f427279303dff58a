#include "GBrush.h"

#include "GColorPaint.h"
#include "GPeripheral.h"
#include "RWFile.h"
#include "RWStoreTable.h"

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

namespace {

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

bool GBrush::storeWhole(RWFile& f, const GObject* brush)
{
    RWStoreTable* table = f.storeTable();
    if (!table || !brush || brush->isA() != GClassId::GBrush || table->find(brush) >= 0)
        return false;
    const auto& self = static_cast<const GBrush&>(*brush);
    if (!GColorPaint::fitsWhole(*table, self.paint_.get()))
        return false;
    // The record header (u16 object tag, u16 class id, u32 body length, u32
    // objects inside), the GObject, attribute, graphic attribute and brush
    // parts, then the paint's records.
    constexpr std::size_t ownBytes = 40;
    std::uint8_t b[ownBytes + GColorPaint::wholeBytes];
    b[0] = 1;
    b[1] = 0;
    b[2] = static_cast<std::uint8_t>(GClassId::GBrush);
    b[3] = static_cast<std::uint8_t>(GClassId::GBrush >> 8);
    put32(b + 4, static_cast<std::uint32_t>(sizeof b - 12));
    put32(b + 8, 2);
    put32(b + 12, GObject::version());
    put32(b + 16, self.key());
    put32(b + 20, self.serial());
    put32(b + 24, GAttribute::version());
    put32(b + 28, static_cast<std::uint32_t>(self.changed()));
    put32(b + 32, GGraphicAttribute::version());
    put32(b + 36, GBrush::version());
    table->add(brush);
    GColorPaint::putWhole(*table, *self.paint_, b + ownBytes);
    f.Write(b, sizeof b);
    return true;
}
