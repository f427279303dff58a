/*
 * Keeps a block of bytes as a pointer, a length and an owns flag, and saves, restores and compares
 * it. The three fields change together: release() frees owned bytes and resets all of them, and
 * the destructor, clear(), setData() and restoreParts() rely on it. saveParts() and restoreParts()
 * must keep the same field order, since the stored form has no field names.
 */
#include "GBinaryData.h"

#include "GStoredFields.h"

#include <algorithm>
#include <cstring>
#include <new>

GOBJECT_DEFINE(GBinaryData)

namespace {

// Skips `n` stored bytes that could not be kept. Only the binary forms can
// be skipped without reading the array in one piece.
bool skipBytes(RWvistream& s, std::uint32_t n)
{
    if (s.format() == RWStreamFormat::portable) {
        s.setFail();
        return false;
    }
    std::uint8_t chunk[512];
    while (n > 0 && s.good()) {
        std::uint32_t step = std::min<std::uint32_t>(n, sizeof chunk);
        s.get(chunk, step);
        n -= step;
    }
    return s.good();
}

bool skipBytes(RWFile& f, std::uint32_t n)
{
    // A file can move past the bytes without reading them.
    return f.SeekTo(f.CurOffset() + n) && !f.Error();
}

} // namespace

GBinaryData::GBinaryData() noexcept = default;

GBinaryData::GBinaryData(const std::uint32_t& key) noexcept : GObject(key) {}

GBinaryData::GBinaryData(std::uint8_t* data, std::uint32_t length, std::int32_t owns,
                         const std::uint32_t& key) noexcept
    : GObject(key), data_(data), length_(length), owns_(owns)
{
}

GBinaryData::GBinaryData(const GBinaryData& other) : GObject()
{
    if (other.length_ == 0 || !other.data_)
        return;
    data_ = new (std::nothrow) std::uint8_t[other.length_];
    if (!data_)
        return;
    std::memcpy(data_, other.data_, other.length_);
    length_ = other.length_;
    owns_ = 1;
}

GBinaryData::~GBinaryData()
{
    release();
}

void GBinaryData::release() noexcept
{
    if (owns_)
        delete[] data_;
    data_ = nullptr;
    length_ = 0;
    owns_ = 0;
}

void GBinaryData::setData(std::uint8_t* data, std::uint32_t length, std::int32_t owns) noexcept
{
    // When the caller passes the current pointer again, releasing first would free the very bytes
    // about to be stored.
    if (data != data_)
        release();
    data_ = data;
    length_ = length;
    owns_ = owns;
}

std::uint8_t* GBinaryData::detach() noexcept
{
    std::uint8_t* data = data_;
    data_ = nullptr;
    length_ = 0;
    owns_ = 0;
    return data;
}

void GBinaryData::clear() noexcept
{
    release();
}

std::uint32_t GBinaryData::binaryStoreSize() const
{
    // The 12 is three 4-byte words: version, length and owns flag. Five data bytes therefore add
    // 17 to the base part.
    return GObject::binaryStoreSize() + length_ + 12;
}

template <typename Out> void GBinaryData::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, length_);
    gstored::put(out, owns_);
    gstored::putBytes(out, data_, length_);
}

template <typename In> void GBinaryData::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    // Placed after the version check, so a refused version leaves the old bytes alone. From here
    // on, an early return leaves the record empty.
    release();
    std::uint32_t length = 0;
    std::int32_t storedOwns = 0;
    if (!gstored::get(in, length) || !gstored::get(in, storedOwns) || length == 0)
        return;
    // A length the input cannot hold is damage, never an allocation request.
    if (!gstored::fits(in, length, 1))
        return;
    auto* bytes = new (std::nothrow) std::uint8_t[length];
    if (!bytes) {
        // Moves past the bytes so that whatever follows in the input is still read from its right
        // place.
        skipBytes(in, length);
        return;
    }
    if (!gstored::getBytes(in, bytes, length)) {
        delete[] bytes;
        return;
    }
    data_ = bytes;
    length_ = length;
    // The buffer was allocated here, so the record owns it whatever the stored flag said; that
    // flag is read only to get past it.
    owns_ = 1;
}

GSTORED_FORM_DEFINE(GBinaryData)

int GBinaryData::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GBinaryData*>(other);
    if (!o || o->length_ != length_)
        return 0;
    // Also settles two empty records, whose pointers need not match.
    if (o->data_ == data_ || length_ == 0)
        return 1;
    if (!o->data_ || !data_)
        return 0;
    return std::memcmp(o->data_, data_, length_) == 0 ? 1 : 0;
}
