#include "GColorPaint.h"

#include "GPrinterLanguage.h"
#include "GRGBColor.h"
#include "GStoredFields.h"
#include "GraphicAttributeFamily.h"
#include "RWFile.h"
#include "RWReadTable.h"
#include "RWStoreTable.h"
#include "WholeRecord.h"

#include <cstring>

GOBJECT_DEFINE(GColorPaint)

namespace {

GColor* copyOf(const GColor* color)
{
    return color ? static_cast<GColor*>(color->copy()) : nullptr;
}

} // namespace

// The records of a colour paint and its RGB colour, back to back: each a
// record header (u16 object tag, u16 class id, u32 body length, u32 objects
// inside) and its body, the colour's record inside the paint's body.
namespace whole {
constexpr std::size_t colourAt = headerBytes + 20; // paint: GObject part, two version words
constexpr std::size_t bytes = colourAt + headerBytes + 24; // colour: GObject part, two versions, four bytes
constexpr std::uint32_t paintBody = bytes - headerBytes;
constexpr std::uint32_t colourBody = bytes - colourAt - headerBytes;
} // namespace whole

GColorPaint::GColorPaint(GColor* color) noexcept : color_(color) {}

GColorPaint::GColorPaint(const GColorPaint& other) : GPaint(other), color_(copyOf(other.color_)) {}

GColorPaint& GColorPaint::operator=(const GColorPaint& other)
{
    if (this != &other) {
        GPaint::operator=(other);
        delete color_;
        color_ = copyOf(other.color_);
    }
    return *this;
}

GColorPaint::~GColorPaint()
{
    delete color_;
}

GColor* GColorPaint::setColor(GColor* color)
{
    if (color != color_) {
        delete color_;
        color_ = color;
    }
    return color_;
}

void GColorPaint::acceptAsPen(GPrinterLanguage* language)
{
    if (language)
        language->setPenColor(this);
}

void GColorPaint::acceptAsBrush(GPrinterLanguage* language)
{
    if (language)
        language->setBrushColor(this);
}

std::uint32_t GColorPaint::binaryStoreSize() const
{
    return GPaint::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(color_);
}

template <typename Out> void GColorPaint::saveParts(Out& out) const
{
    GPaint::saveGuts(out);
    gstored::put(out, version());
    out << static_cast<const RWCollectable*>(color_);
}

template <typename In> void GColorPaint::restoreParts(In& in)
{
    GPaint::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    delete color_;
    color_ = GClassRegistration::restoreAs<GColor>(in);
}

GSTORED_FORM_DEFINE(GColorPaint)

int GColorPaint::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GColorPaint>(this, other);
    if (!o || o->key() != key())
        return 0;
    if (!color_ || !o->color_)
        return 1;
    return color_->equalTo(o->color_) ? 1 : 0;
}

bool GColorPaint::fitsWhole(const RWStoreTable& table, const GObject* paint)
{
    if (!paint || paint->isA() != GClassId::GColorPaint)
        return false;
    const GColor* colour = static_cast<const GColorPaint*>(paint)->color_;
    return colour && colour->isA() == GClassId::GRGBColor && table.find(paint) < 0 && table.find(colour) < 0;
}

void GColorPaint::putWhole(RWStoreTable& table, const GObject& paint, std::uint8_t* b)
{
    static_assert(wholeBytes == whole::bytes);
    const auto* rgb = static_cast<const GRGBColor*>(static_cast<const GColorPaint&>(paint).color_);
    whole::putHead(b, GClassId::GColorPaint, whole::paintBody, 1, paint);
    whole::storeLe32(b + 24, GPaint::version());
    whole::storeLe32(b + 28, GColorPaint::version());
    std::uint8_t* c = b + whole::colourAt;
    whole::putHead(c, GClassId::GRGBColor, whole::colourBody, 0, *rgb);
    whole::storeLe32(c + 24, GColor::version());
    whole::storeLe32(c + 28, GRGBColor::version());
    c[32] = rgb->red();
    c[33] = rgb->green();
    c[34] = rgb->blue();
    c[35] = rgb->alpha();
    table.add(&paint);
    table.add(rgb);
}

bool GColorPaint::storeWhole(RWFile& f, const GObject* paint)
{
    RWStoreTable* table = f.storeTable();
    if (!table || !fitsWhole(*table, paint))
        return false;
    std::uint8_t b[whole::bytes];
    putWhole(*table, *paint, b);
    f.Write(b, sizeof b);
    return true;
}

GColorPaint* GColorPaint::restoreWhole(RWFile& f)
{
    RWReadTable* table = f.readTable();
    // The record by record way refuses a record this deep, and asks a
    // class filter.
    if (!table || f.Error() || table->depth + 1 >= RWCollectable::maxRestoreDepth ||
        RWCollectable::classFilterInForce())
        return nullptr;
    const std::uint8_t* b = f.peekHeld(whole::bytes);
    if (!b || !isWholeRecord(b))
        return nullptr;
    const std::uint8_t* c = b + whole::colourAt;
    // Made in the order the factory would make them, so that serials drawn
    // for a stored 0 are those the usual way draws.
    auto* paint = new GColorPaint();
    whole::takeIdentity(*paint, b);
    auto* rgb = new GRGBColor(c[32], c[33], c[34], c[35]);
    whole::takeIdentity(*rgb, c);
    paint->color_ = rgb;
    f.SeekTo(f.CurOffset() + static_cast<RWoffset>(whole::bytes));
    table->entries.push_back({paint, false});
    table->entries.push_back({rgb, false});
    return paint;
}

bool GColorPaint::isWholeRecord(const std::uint8_t* b) noexcept
{
    const std::uint8_t* c = b + whole::colourAt;
    // Any other version word, length or count: the usual way decides.
    return whole::isHead(b, GClassId::GColorPaint, whole::paintBody, 1) &&
           whole::loadLe32(b + 24) == GPaint::version() && whole::loadLe32(b + 28) == GColorPaint::version() &&
           whole::isHead(c, GClassId::GRGBColor, whole::colourBody, 0) && whole::loadLe32(c + 24) == GColor::version() &&
           whole::loadLe32(c + 28) == GRGBColor::version();
}

void GColorPaint::clearEmbeddedSerials()
{
    if (color_)
        color_->clearSerials();
}
