/*
 * Steers one block of bytes by a single ownership flag, which the destructor, release and
 * ensureOwnData consult; transfer builds on release.
 */
#include "GDataBuffer.h"

#include <cstring>
#include <new>

namespace {

std::uint8_t* copyOf(const std::uint8_t* data, std::uint32_t length) noexcept
{
    auto* copy = new (std::nothrow) std::uint8_t[length];
    if (copy && data)
        std::memcpy(copy, data, length);
    return copy;
}

} // namespace

GDataBuffer::GDataBuffer(std::uint8_t* data, std::uint32_t length, Ownership ownership) noexcept
    : data_(data), length_(length), ownsData_(ownership == Ownership::owned ? 1 : 0)
{
}

GDataBuffer::~GDataBuffer()
{
    if (ownsData_ && data_)
        delete[] data_;
}

std::uint8_t* GDataBuffer::release()
{
    if (length_ == 0)
        return nullptr;
    if (ownsData_) {
        ownsData_ = 0;
        return data_;
    }
    return copyOf(data_, length_);
}

GDataBuffer* GDataBuffer::transfer()
{
    // Allocated before release runs: if this fails, the source still owns its bytes, whereas a
    // block already released would leak.
    auto* result = new (std::nothrow) GDataBuffer(nullptr, length_, Ownership::owned);
    if (!result)
        return nullptr;
    std::uint8_t* bytes = release();
    // Null signals failure only for a nonzero length; an empty buffer yields an empty result.
    if (length_ != 0 && !bytes) {
        delete result;
        return nullptr;
    }
    result->data_ = bytes;
    return result;
}

std::int32_t GDataBuffer::ensureOwnData()
{
    if (length_ == 0 || ownsData_)
        return 1;
    std::uint8_t* copy = copyOf(data_, length_);
    if (!copy)
        return 0;
    // The old block is borrowed here, so its pointer is dropped without delete[].
    data_ = copy;
    ownsData_ = 1;
    return 1;
}
