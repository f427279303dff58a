/*
 * Builds, converts, stores and compares runs of character codes kept in one of two holders, bytes
 * or 16-bit words, as the code size says. Code-by-code reading goes through codeAt, which answers
 * 0 where a holder is shorter than the length, so the length and the holder's count may differ.
 * Saving and restoring are templates shared by streams and files, and both kinds of output hold
 * the same layout.
 */
#include "GTextString.h"

#include "GCharCodeMap.h"
#include "GStoredFields.h"
#include "GUnicodeConverter.h"

#include <algorithm>
#include <type_traits>
#include <vector>

GOBJECT_DEFINE(GTextString)

namespace {

// Encodings whose converted codes fit in one byte.
bool isSingleByteEncoding(std::int32_t e) noexcept
{
    return (e >= 3 && e <= 12) || e == 14 || e == 15 || (e >= 24 && e <= 52);
}

} // namespace

GTextString::GTextString() noexcept = default;

GTextString::GTextString(GArrayBuffer<std::uint8_t>* codes, std::uint16_t length,
                         std::int32_t encoding) noexcept
    : bytes_(codes), length_(length), codeSize_(1), encoding_(encoding)
{
}

GTextString::GTextString(GArrayBuffer<std::uint16_t>* codes, std::uint16_t length,
                         std::int32_t encoding) noexcept
    : words_(codes), length_(length), codeSize_(2), encoding_(encoding)
{
}

GTextString::GTextString(const GTextString& other)
    : GObject(other), length_(other.length_), codeSize_(other.codeSize_), encoding_(other.encoding_)
{
    // Copied through codeAt so that a holder shorter than the length never
    // lets the copy read past its elements.
    if (codeSize_ == 1) {
        std::vector<std::uint8_t> codes(length_);
        for (std::uint32_t i = 0; i < length_; ++i)
            codes[i] = static_cast<std::uint8_t>(other.codeAt(i));
        bytes_ = GArrayBuffer<std::uint8_t>::copyOf(codes.data(), length_);
    } else if (codeSize_ == 2) {
        std::vector<std::uint16_t> codes(length_);
        for (std::uint32_t i = 0; i < length_; ++i)
            codes[i] = other.codeAt(i);
        words_ = GArrayBuffer<std::uint16_t>::copyOf(codes.data(), length_);
    }
}

// Takes one of four ways: byte codes that need no conversion are copied, 16-bit codes in the same
// situation are kept or mapped, pairs without a conversion become zeros, and the rest goes through
// the platform converter.
GTextString::GTextString(const GTextString& source, std::int32_t target, GCharCodeMap* map)
    : length_(source.length_), encoding_(target)
{
    const std::int32_t from = source.encoding_;
    const std::uint32_t n = length_;
    if ((target == from || target == downloadedFontEncoding) && source.codeSize_ == 1) {
        // Byte codes keep their values (no map takes them): a back-end
        // sends most runs this way, so they are copied as they lie.
        codeSize_ = 1;
        const GArrayBuffer<std::uint8_t>* in = source.bytes_;
        if (in && in->count() >= n) {
            bytes_ = GArrayBuffer<std::uint8_t>::copyOf(in->data(), n);
        } else {
            // A length of 5 over a holder of 3 codes gives those 3 codes followed by two zeros.
            bytes_ = GArrayBuffer<std::uint8_t>::zeros(n); // codeAt's 0 past the codes
            if (bytes_ && in && in->count() > 0)
                std::copy_n(in->data(), in->count(), bytes_->data());
        }
        return;
    }
    std::vector<std::uint16_t> codes(n);
    std::int32_t size = 2;

    if (target == from || target == downloadedFontEncoding) {
        // Byte sources have already returned, so this is 2, or 0 for a source without codes; with
        // 0 neither holder is made below.
        size = source.codeSize_;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint16_t c = source.codeAt(i);
            // The map is asked only when codes enter encoding 2 from another encoding; codes
            // already in it keep their values.
            codes[i] = (target != from && size == 2 && map) ? map->mapCode(c) : c;
        }
    } else if (from == 1 || from == downloadedFontEncoding || target == 1) {
        // These pairs have no conversion. `codes` still holds the zeros it was created with, so
        // the result is n zero bytes.
        size = 1;
    } else {
        GUnicodeConverter* converter = GUnicodeConverter::instance();
        const auto target32 = static_cast<std::uint32_t>(target);
        const auto from32 = static_cast<std::uint32_t>(from);
        // The cast keeps the low byte of the converter's answer, so that the narrowing to bytes
        // further down loses nothing.
        if (from == unicodeEncoding && isSingleByteEncoding(target)) {
            size = 1;
            for (std::uint32_t i = 0; i < n; ++i)
                codes[i] = converter
                               ? static_cast<std::uint8_t>(converter->fromUnicode(source.codeAt(i), target32))
                               : 0;
        } else if (target == unicodeEncoding) {
            for (std::uint32_t i = 0; i < n; ++i)
                codes[i] = converter ? converter->toUnicode(source.codeAt(i), from32) : 0;
        } else {
            for (std::uint32_t i = 0; i < n; ++i)
                codes[i] = converter ? converter->fromUnicode(source.codeAt(i), target32) : 0;
        }
    }

    codeSize_ = size;
    if (size == 1) {
        std::vector<std::uint8_t> narrow(codes.begin(), codes.end());
        bytes_ = GArrayBuffer<std::uint8_t>::copyOf(narrow.data(), n);
    } else if (size == 2) {
        words_ = GArrayBuffer<std::uint16_t>::copyOf(codes.data(), n);
    }
}

GTextString::~GTextString()
{
    dropCodes();
}

void GTextString::dropCodes() noexcept
{
    // Deleting both is fine because the unused one is null. Clearing the pointers lets
    // restoreParts install new holders afterwards.
    delete bytes_;
    delete words_;
    bytes_ = nullptr;
    words_ = nullptr;
}

const void* GTextString::data() const noexcept
{
    if (bytes_)
        return bytes_->data();
    if (words_)
        return words_->data();
    return nullptr;
}

void GTextString::makeCodesPrivate()
{
    if (bytes_)
        bytes_->makePrivate();
    if (words_)
        words_->makePrivate();
}

std::uint32_t GTextString::binaryStoreSize() const
{
    std::uint32_t codes = codeSize_ == 1 ? length_ : (codeSize_ == 2 ? 2u * length_ : 0u);
    // 14 is the version (4), length (2), code size (4) and encoding (4). Ten 16-bit codes add 20,
    // which makes 34 bytes on top of the GObject part.
    return GObject::binaryStoreSize() + 14 + codes;
}

template <typename Out> void GTextString::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, length_);
    gstored::put(out, codeSize_);
    gstored::put(out, encoding_);
    // A file takes the codes in one write (the same little-endian bytes).
    if constexpr (std::is_same_v<Out, RWFile>) {
        // A holder shorter than the length must not be written in one piece. It falls through to
        // the loops below, where codeAt fills up with zeros, so the number of stored codes still
        // agrees with the stored length.
        if (length_ != 0 && codeSize_ == 1 && bytes_ && bytes_->count() >= length_) {
            out.Write(bytes_->data(), length_);
            return;
        }
        if (length_ != 0 && codeSize_ == 2 && words_ && words_->count() >= length_) {
            // The count is in 16-bit elements, not bytes, as in the matching Read.
            out.Write(words_->data(), length_);
            return;
        }
    }
    if (codeSize_ == 1) {
        for (std::uint32_t i = 0; i < length_; ++i)
            gstored::put(out, static_cast<std::uint8_t>(codeAt(i)));
    } else if (codeSize_ == 2) {
        for (std::uint32_t i = 0; i < length_; ++i)
            gstored::put(out, static_cast<std::int16_t>(codeAt(i)));
    }
}

template <typename In> void GTextString::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::uint16_t length = 0;
    std::int32_t codeSize = 0;
    std::int32_t encoding = 0;
    if (!gstored::get(in, length) || !gstored::get(in, codeSize) || !gstored::get(in, encoding))
        return;
    GArrayBuffer<std::uint8_t>* bytes = nullptr;
    GArrayBuffer<std::uint16_t>* words = nullptr;
    // Codes are gathered in locals first. A code size other than 1 or 2 reads none and leaves both
    // holders null.
    if (codeSize == 1) {
        if (!gstored::fits(in, length, 1))
            return;
        std::vector<std::uint8_t> codes(length);
        if constexpr (std::is_same_v<In, RWFile>) {
            if (length != 0 && !in.Read(codes.data(), length))
                return;
        } else {
            for (auto& c : codes)
                if (!gstored::get(in, c))
                    return;
        }
        bytes = GArrayBuffer<std::uint8_t>::copyOf(codes.data(), length);
    } else if (codeSize == 2) {
        if (!gstored::fits(in, length, 2))
            return;
        std::vector<std::uint16_t> codes(length);
        if constexpr (std::is_same_v<In, RWFile>) {
            if (length != 0 && !in.Read(codes.data(), length))
                return;
        } else {
            for (auto& c : codes) {
                std::int16_t v = 0;
                if (!gstored::get(in, v))
                    return;
                c = static_cast<std::uint16_t>(v);
            }
        }
        words = GArrayBuffer<std::uint16_t>::copyOf(codes.data(), length);
    }
    // All input has been read by now. An earlier return leaves the former codes, length, code size
    // and encoding together, so they cannot get out of step with one another.
    dropCodes();
    bytes_ = bytes;
    words_ = words;
    length_ = length;
    codeSize_ = codeSize;
    encoding_ = encoding;
}

GSTORED_FORM_DEFINE(GTextString)

int GTextString::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GTextString*>(other);
    if (!o || o->length_ != length_ || o->codeSize_ != codeSize_ || o->encoding_ != encoding_)
        return 0;
    const void* a = bytes_ ? static_cast<const void*>(bytes_) : static_cast<const void*>(words_);
    const void* b = o->bytes_ ? static_cast<const void*>(o->bytes_) : static_cast<const void*>(o->words_);
    // Also true when both strings have no holder.
    if (a == b)
        return 1;
    if (!a || !b)
        return 0;
    const std::uint32_t n = bytes_ ? bytes_->count() : words_->count();
    // Holder counts are compared, not just lengths: with length 5, a holder of 3 codes differs
    // from one of 5 codes ending in two zeros, although codeAt answers the same for both.
    const std::uint32_t m = o->bytes_ ? o->bytes_->count() : o->words_->count();
    if (n != m)
        return 0;
    for (std::uint32_t i = 0; i < n; ++i)
        if (codeAt(i) != o->codeAt(i))
            return 0;
    return 1;
}
