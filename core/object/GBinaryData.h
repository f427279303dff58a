#pragma once
// A persistable block of bytes. The record frees its bytes only while its
// owns flag is set; a record built over bytes it does not own never frees
// them. Bytes the record owns are allocated with new std::uint8_t[] and
// freed with delete[], so a caller that hands over ownership must allocate
// them that way.
//
// Stored form: the GObject part, u32 version (1), u32 length, s32 owns flag
// (as it is in memory when saved), then exactly `length` raw bytes when
// length is not 0.

#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>

class GBinaryData : public GObject {
    GOBJECT_DECLARE(GBinaryData)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, no data, length 0, owns 0.
    GBinaryData() noexcept;
    /// The given key, no data, length 0, owns 0.
    explicit GBinaryData(const std::uint32_t& key) noexcept;
    /// Takes the three values as they are: with `owns` nonzero the record
    /// adopts `data` (allocated with new[]).
    GBinaryData(std::uint8_t* data, std::uint32_t length, std::int32_t owns,
                const std::uint32_t& key) noexcept;
    /// Key 0 and a fresh serial, with a private copy of the source's bytes
    /// that the copy owns. When the copy cannot be allocated the record is
    /// empty (length 0).
    GBinaryData(const GBinaryData& other);
    GBinaryData& operator=(const GBinaryData&) = delete;
    /// Frees the bytes when owned.
    ~GBinaryData() override;

    /// Frees the current bytes when owned (unless they are `data` itself),
    /// then takes the three values.
    void setData(std::uint8_t* data, std::uint32_t length, std::int32_t owns) noexcept;
    /// Hands the bytes to the caller, who now answers for them, and leaves
    /// the record empty (no data, length 0, owns 0).
    std::uint8_t* detach() noexcept;
    /// Frees the bytes when owned; no data, length 0, owns 0.
    void clear() noexcept override;

    std::uint8_t* data() const noexcept { return data_; }
    std::uint32_t length() const noexcept { return length_; }
    std::int32_t owns() const noexcept { return owns_; }

    /// The GObject part + length + 12.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word. Otherwise frees the current bytes
    /// and reads the stored ones into a buffer the record owns. A length
    /// larger than the input can still hold fails the source and leaves the
    /// record empty; when the buffer cannot be allocated the stored bytes
    /// are skipped and the record is left empty (in the portable text form,
    /// where a byte array cannot be skipped unread, the source fails).
    GSTORED_FORM

    /// 1 for the same class id, equal keys, equal lengths, and the same data
    /// pointer or equal bytes.
    int equalTo(const GObject* other) const override;

private:
    void release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::uint32_t length_ = 0;
    std::int32_t owns_ = 0;
};
