#pragma once
// A block of bytes (a font table, a glyph image, downloaded data) together
// with the knowledge of who frees it. An owning buffer frees its bytes with
// delete[]; bytes handed to an owning buffer, and bytes a buffer hands out
// through release, are allocated with new[] and freed with delete[].
//
// A buffer is not copyable: two owners of one block would free it twice.
// Ownership moves explicitly with release and transfer.

#include <cstdint>

class GDataBuffer {
public:
    /// Who frees the bytes given to the constructor.
    enum class Ownership : std::uint8_t {
        borrowed, ///< the caller keeps them; they must outlive the buffer
        owned     ///< the buffer frees them (they come from new[])
    };

    /// Takes `data` of `length` bytes; with Ownership::owned the buffer frees it.
    GDataBuffer(std::uint8_t* data, std::uint32_t length, Ownership ownership) noexcept;
    /// Frees the bytes when the buffer owns them.
    ~GDataBuffer();
    GDataBuffer(const GDataBuffer&) = delete;
    GDataBuffer& operator=(const GDataBuffer&) = delete;

    /// The bytes; still readable after release.
    const std::uint8_t* data() const noexcept { return data_; }
    std::uint32_t length() const noexcept { return length_; }
    /// 1 when the buffer frees its bytes, else 0.
    std::int32_t ownsData() const noexcept { return ownsData_; }

    /// Hands bytes to the caller, who frees them with delete[]: null for
    /// length 0; the buffer's own block when it owns it (it then no longer
    /// does, but keeps pointing at it); otherwise a new copy, or null when
    /// the copy cannot be allocated (the buffer stays as it was).
    [[nodiscard]] std::uint8_t* release();
    /// A new buffer (the caller deletes it) of the same length that owns the
    /// bytes release gives; null when it cannot be allocated, with the bytes
    /// left as they were.
    [[nodiscard]] GDataBuffer* transfer();
    /// Makes the buffer own its bytes, copying borrowed ones into a block of
    /// its own. 1 on success (at once for length 0 or bytes already owned);
    /// 0 when the copy cannot be allocated, the buffer unchanged.
    std::int32_t ensureOwnData();

private:
    std::uint8_t* data_;
    std::uint32_t length_;
    std::int32_t ownsData_;
};
