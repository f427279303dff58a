/*
 * Converts a paper size between four length units and device dots, and stores, restores and
 * compares it. Conversions between units run through convertMediaSize, which scales width and
 * height by a fraction from one table; sizeIn wraps it for the stored size, and convertTo,
 * sizeInDots, equalTo and the constructor from dots build on that. The numbers in size_ mean
 * nothing without unit_, so a conversion has to read the old unit before the new one is stored.
 */
#include "GCustomMediaSize.h"

#include "GStoredFields.h"

#include <algorithm>
#include <limits>

GOBJECT_DEFINE(GCustomMediaSize)

namespace {

// A value in the source unit times multiplier / divisor gives the value in the target unit. For
// example, 100 hundredths of an inch times 12700 / 50000 is 25.4 millimetres, which rounds to 25.
// The divisor must not be 0.
struct Factor {
    std::uint32_t multiplier;
    std::uint32_t divisor;
};

// [from][to]; the diagonal is never used.
constexpr Factor conversionTable[4][4] = {
    {{1, 1}, {12700, 50000}, {100, 1}, {12700, 50}},
    {{50000, 12700}, {1, 1}, {50000, 127}, {1000, 1}},
    {{1, 100}, {127, 50000}, {1, 1}, {127, 50}},
    {{50, 12700}, {1, 1000}, {50, 127}, {1, 1}},
};

// Caps the value at the 32-bit maximum; a plain cast would wrap a huge size into a small one.
std::uint32_t saturate(std::uint64_t v) noexcept
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t convertValue(std::uint32_t v, const Factor& f) noexcept
{
    // 64-bit products: the largest stored value times the largest multiplier fits.
    const std::uint64_t product = std::uint64_t{v} * f.multiplier;
    std::uint64_t quotient = product / f.divisor;
    const std::uint64_t remainder = product % f.divisor;
    // The largest remainder that still rounds down. With divisor 50 it is 24, so 25 * 127 = 3175
    // gives 63 remainder 25 and becomes 64. An odd divisor has no exact half: with 127 the limit
    // is 63. With divisor 1 the remainder is 0 and nothing is rounded.
    const std::uint64_t threshold = f.divisor % 2 == 0 ? f.divisor / 2 - 1 : (f.divisor - 1) / 2;
    if (remainder > threshold)
        ++quotient;
    return saturate(quotient);
}

// Guards the table look-up: these are the only valid indexes into conversionTable.
bool knownUnit(std::int32_t unit) noexcept
{
    return unit >= 0 && unit <= 3;
}

} // namespace

void convertMediaSize(GCustomMediaSize::Size& result, std::int32_t from, std::int32_t to,
                      const GCustomMediaSize::Size& size) noexcept
{
    if (from == to || !knownUnit(from) || !knownUnit(to)) {
        result = size;
        return;
    }
    const Factor& f = conversionTable[from][to];
    // Both values are computed before the assignment, so result and size may be the same object.
    result = GCustomMediaSize::Size{convertValue(size.width, f), convertValue(size.height, f)};
}

GCustomMediaSize::GCustomMediaSize() = default;

GCustomMediaSize::GCustomMediaSize(const std::uint32_t& key) : GAttribute(key) {}

GCustomMediaSize::GCustomMediaSize(std::int16_t id, const RWCString& name, std::int32_t unit, std::uint32_t width,
                                   std::uint32_t height, const std::uint32_t& key)
    : GAttribute(key), id_(id), name_(name), unit_(unit), size_{width, height}
{
}

// unit_ is left at its default, hundredthInch, which is the unit the divisions below produce and
// the source unit convertTo reads. For example, 4960 dots at 600 dpi give 826 hundredths of an
// inch, and converting these to millimetres gives 209.8, rounded to 210.
GCustomMediaSize::GCustomMediaSize(std::int16_t id, const RWCString& name, std::uint16_t xResolution,
                                   std::uint16_t yResolution, std::int32_t unit, std::uint32_t widthDots,
                                   std::uint32_t heightDots, const std::uint32_t& key)
    : GAttribute(key), id_(id), name_(name)
{
    // A resolution of 0 would divide by zero; that value stays 0.
    if (xResolution != 0)
        size_.width = saturate(std::uint64_t{widthDots} * 100 / xResolution);
    if (yResolution != 0)
        size_.height = saturate(std::uint64_t{heightDots} * 100 / yResolution);
    convertTo(unit);
}

GCustomMediaSize::GCustomMediaSize(const GCustomMediaSize& other) = default;

GCustomMediaSize& GCustomMediaSize::operator=(const GCustomMediaSize& other)
{
    if (this != &other) {
        GAttribute::operator=(other);
        id_ = other.id_;
        name_ = other.name_;
        unit_ = other.unit_;
        size_ = other.size_;
    }
    return *this;
}

GCustomMediaSize::~GCustomMediaSize() = default;

void GCustomMediaSize::setSizeInUnit(std::int32_t unit, std::uint32_t width, std::uint32_t height) noexcept
{
    unit_ = unit;
    size_ = Size{width, height};
}

void GCustomMediaSize::setSizeInUnit(std::int32_t unit, const Size& size) noexcept
{
    unit_ = unit;
    size_ = size;
}

GCustomMediaSize::Size GCustomMediaSize::sizeIn(std::int32_t unit) const noexcept
{
    Size result;
    convertMediaSize(result, unit_, unit, size_);
    return result;
}

void GCustomMediaSize::convertTo(std::int32_t unit) noexcept
{
    // The size goes first because sizeIn reads unit_ as the source unit; with the new unit already
    // stored, the numbers would come back unconverted. Rounding makes this lossy, so converting
    // there and back need not restore the old numbers.
    size_ = sizeIn(unit);
    unit_ = unit;
}

GCustomMediaSize::Size GCustomMediaSize::sizeInDots(std::uint16_t xResolution,
                                                   std::uint16_t yResolution) const noexcept
{
    // A width of 210 mm becomes 82677 ten-thousandths of an inch, and at 600 dpi 82677 * 600 /
    // 10000 gives 4960 dots.
    const Size fine = sizeIn(tenThousandthInch);
    return Size{saturate(std::uint64_t{fine.width} * xResolution / 10000),
                saturate(std::uint64_t{fine.height} * yResolution / 10000)};
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GCustomMediaSize::binaryStoreSize() const
{
    // Version, id, name, unit, then width and height; this has to change together with saveParts.
    return GAttribute::binaryStoreSize() + 4 + 2 + name_.binaryStoreSize() + 4 + 8;
}

template <typename Out> void GCustomMediaSize::saveParts(Out& out) const
{
    // The order and types of these fields are the stored format, and restoreParts reads them back
    // in the same order.
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, id_);
    gstored::put(out, name_);
    gstored::put(out, unit_);
    gstored::put(out, size_.width);
    gstored::put(out, size_.height);
}

template <typename In> void GCustomMediaSize::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // The fields are read into locals first, so a failed read leaves this class's members as they
    // were, although the GAttribute part has already been restored.
    std::int16_t id = 0;
    RWCString name;
    std::int32_t unit = 0;
    Size size;
    if (!gstored::get(in, id) || !gstored::get(in, name) || !gstored::get(in, unit) ||
        !gstored::get(in, size.width) || !gstored::get(in, size.height))
        return;
    id_ = id;
    name_ = name;
    unit_ = unit;
    size_ = size;
}

GSTORED_FORM_DEFINE(GCustomMediaSize)

int GCustomMediaSize::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GAttribute::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GCustomMediaSize*>(other);
    if (!o || o->id_ != id_ || o->name_ != name_)
        return 0;
    // The same unit needs no conversion, so no rounding can hide a difference. Otherwise both go
    // to micrometres: 100 hundredths and 10000 ten-thousandths of an inch both become 25400 and
    // count as equal.
    if (o->unit_ == unit_)
        return o->size_ == size_ ? 1 : 0;
    return o->sizeIn(micrometre) == sizeIn(micrometre) ? 1 : 0;
}

std::int16_t GCustomMediaSize::accept(GPeripheral*)
{
    return 0;
}
