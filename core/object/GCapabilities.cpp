/*
 * Keeps a growable vector of flags beside the object's key, answers tests on single bits and on
 * lists, and stores and restores itself. Setters check bit numbers against maxLength before growTo
 * lengthens the vector; clearing and testing compare with the current length and leave it alone.
 * The restore builds its vector apart and swaps it in last. saveParts, restoreParts and
 * binaryStoreSize share one layout and must change together.
 */
#include "GCapabilities.h"

#include "GStoredFields.h"
#include "RWByteOrder.h"

#include <vector>

GOBJECT_DEFINE(GCapabilities)

GCapabilities::GCapabilities() = default;

GCapabilities::GCapabilities(const std::uint32_t& key) : GObject(key) {}

GCapabilities::GCapabilities(const std::uint32_t& key, std::uint32_t length) : GObject(key)
{
    if (length <= maxLength)
        bits_ = RWBitVec(length);
}

GCapabilities::GCapabilities(const std::uint32_t& key, std::uint32_t length, std::uint32_t bit)
    : GCapabilities(key, length)
{
    (void)setBit(bit);
}

GCapabilities::GCapabilities(const std::uint32_t& key, std::uint32_t length, const std::uint32_t* bits,
                             std::uint16_t count)
    : GCapabilities(key, length)
{
    (void)setBits(bits, count);
}

GCapabilities::GCapabilities(const GCapabilities& other) = default;

GCapabilities& GCapabilities::operator=(const GCapabilities& other)
{
    if (this != &other) {
        GObject::operator=(other);
        bits_ = other.bits_;
    }
    return *this;
}

GCapabilities::~GCapabilities() = default;

void GCapabilities::growTo(std::uint32_t length)
{
    // Resizing only upwards keeps the higher bits: a low bit set in a long vector must not cut it
    // short.
    if (length > bits_.length())
        bits_.resize(length);
}

int GCapabilities::setBit(std::uint32_t bit)
{
    // bit + 1 would wrap for 0xFFFFFFFF; the cap keeps it far from that.
    if (bit >= maxLength)
        return 0;
    growTo(bit + 1);
    bits_.setBit(bit);
    return 1;
}

int GCapabilities::setBits(const std::uint32_t* bits, std::uint16_t count)
{
    // An empty list has to leave here: largest would stay 0 below, and growTo(1) would lengthen an
    // empty vector.
    if (!bits || count == 0)
        return 1;
    // The first pass only checks and finds the largest number, so a refused entry late in the list
    // leaves the vector untouched, and the vector grows once at most.
    std::uint32_t largest = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (bits[i] >= maxLength)
            return 0;
        if (bits[i] > largest)
            largest = bits[i];
    }
    growTo(largest + 1);
    for (std::uint16_t i = 0; i < count; ++i)
        bits_.setBit(bits[i]);
    return 1;
}

void GCapabilities::clearBit(std::uint32_t bit)
{
    if (bit < bits_.length())
        bits_.clearBit(bit);
}

void GCapabilities::clearBits(const std::uint32_t* bits, std::uint16_t count)
{
    if (!bits)
        return;
    for (std::uint16_t i = 0; i < count; ++i)
        clearBit(bits[i]);
}

int GCapabilities::test(std::uint32_t bit) const noexcept
{
    if (bit >= bits_.length())
        return 0;
    // Bit 10 lies in byte 1 at shift 2. The length check above keeps the byte index inside the
    // data.
    return (bits_.data()[bit / 8] >> (bit % 8)) & 1u;
}

int GCapabilities::testAll(const std::uint32_t* bits, std::uint16_t count) const noexcept
{
    if (!allInRange(bits, count))
        return 0;
    if (!bits)
        return 1;
    for (std::uint16_t i = 0; i < count; ++i)
        if (!test(bits[i]))
            return 0;
    return 1;
}

int GCapabilities::testAny(const std::uint32_t* bits, std::uint16_t count) const noexcept
{
    if (!bits)
        return 0;
    for (std::uint16_t i = 0; i < count; ++i)
        if (test(bits[i]))
            return 1;
    return 0;
}

int GCapabilities::allInRange(const std::uint32_t* bits, std::uint16_t count) const noexcept
{
    if (!bits)
        return 1;
    for (std::uint16_t i = 0; i < count; ++i)
        if (bits[i] >= bits_.length())
            return 0;
    return 1;
}

std::uint32_t GCapabilities::length() const noexcept
{
    return rwbytes::clampTo<std::uint32_t>(bits_.length());
}

std::uint32_t GCapabilities::count() const noexcept
{
    std::uint32_t n = 0;
    for (std::uint32_t i = 0, len = length(); i < len; ++i)
        n += static_cast<std::uint32_t>(test(i));
    return n;
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GCapabilities::binaryStoreSize() const
{
    // The 8 covers the version and length words, four bytes each.
    return GObject::binaryStoreSize() + 8 + static_cast<std::uint32_t>(bits_.byteCount());
}

template <typename Out> void GCapabilities::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, length());
    // Bits past the length in the last byte are undefined in the vector;
    // they are always written as 0 so equal objects store equal bytes.
    std::vector<std::uint8_t> bytes(bits_.data(), bits_.data() + bits_.byteCount());
    // With length 10, used is 2 and the mask is 3, so the last byte keeps its two low bits. With
    // used 0 the last byte is full or there is none, and back() must not be called on an empty
    // vector.
    if (std::uint32_t used = length() % 8; used != 0)
        bytes.back() &= static_cast<std::uint8_t>((1u << used) - 1u);
    gstored::putBytes(out, bytes.data(), bytes.size());
}

template <typename In> void GCapabilities::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    std::uint32_t n = 0;
    if (!gstored::get(in, n) || n == 0)
        return;
    // This check must precede the rounding below: for n = 0xFFFFFFFF, n + 7 would wrap to 6 and
    // give a byte count of 0.
    if (n > maxLength) {
        refuseRestore();
        return;
    }
    const std::uint32_t byteCount = (n + 7) / 8;
    // Asked before the vector is built, so a length that the input cannot hold costs no
    // allocation. A length of 10 needs 2 bytes.
    if (!gstored::fits(in, byteCount, 1))
        return;
    // Reading into a separate vector leaves bits_ whole when the input fails part way.
    RWBitVec restored(n);
    if (!gstored::getBytes(in, restored.data(), byteCount))
        return;
    bits_ = std::move(restored);
}

GSTORED_FORM_DEFINE(GCapabilities)

int GCapabilities::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GCapabilities*>(other);
    return o && o->bits_ == bits_ ? 1 : 0;
}
