/*
 * Gathers small pass-through blocks in a buffer and hands them to the session in their original
 * order. The base class answers notSupported; the buffered class collects blocks of equal class id
 * and state in write, and passes them through flush to send. setOwner has to supply a sink before
 * anything can be sent, and the last buffered bytes need a flush, as the destructor sends nothing.
 */
#include "GPassThroughStream.h"

#include "GRenderSession.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <cstring>

GPassThroughStream::~GPassThroughStream() = default;

void GPassThroughStream::setOwner(GPassThroughStreamHolder* owner, GRenderSession* sink)
{
    owner_ = owner;
    sink_ = sink;
}

std::uint16_t GPassThroughStream::control(std::uint32_t)
{
    return notSupported;
}

std::uint16_t GPassThroughStream::write(const std::uint8_t*, std::uint32_t, std::uint16_t, std::uint32_t)
{
    return notSupported;
}

GBufferedPassThroughStream::~GBufferedPassThroughStream() = default;

std::uint16_t GBufferedPassThroughStream::send(const std::uint8_t* data, std::uint32_t length,
                                               std::uint16_t classId, std::uint32_t withState)
{
    // Without a sink the bytes have nowhere to go: report it rather than
    // claim they were sent.
    if (sink_ == nullptr)
        return notSupported;
    std::uint32_t offset = 0;
    do {
        // The sink takes a 16-bit length, so 70000 bytes go as 65535 and then 4465.
        const std::uint32_t chunk = std::min<std::uint32_t>(length - offset, 0xFFFF);
        const std::uint16_t status =
            sink_->sendPassThrough(data == nullptr ? nullptr : data + offset,
                                   static_cast<std::uint16_t>(chunk), classId, withState, 1, 0);
        if (status != 0)
            return status;
        offset += chunk;
    } while (offset < length);
    return 0;
}

std::uint16_t GBufferedPassThroughStream::flush()
{
    if (fill_ < 1)
        return 0;
    const std::uint32_t length = static_cast<std::uint32_t>(fill_);
    // Cleared before the send, so bytes of a failed send are not kept for another try.
    fill_ = 0;
    return send(buffer_, length, classId_, withState_);
}

std::uint16_t GBufferedPassThroughStream::write(const std::uint8_t* data, std::uint32_t length,
                                                std::uint16_t classId, std::uint32_t withState)
{
    // The buffer has one class id and state for all its bytes, so a change of either sends the
    // earlier bytes first.
    if (fill_ > 0 && (classId != classId_ || withState != withState_)) {
        if (const std::uint16_t status = flush(); status != 0)
            return status;
    }
    if (fill_ == 0) {
        classId_ = classId;
        withState_ = withState;
    }
    // Earlier bytes are flushed first to keep the order; the large block then skips the buffer.
    if (length >= largeBlock) {
        if (const std::uint16_t status = flush(); status != 0)
            return status;
        return send(data, length, classId, withState);
    }
    // An empty write with a new class id or state has already flushed the earlier bytes by this
    // point.
    if (length == 0 || data == nullptr)
        return 0;
    if (!rwbytes::fits(static_cast<std::uint32_t>(fill_), length, bufferSize)) {
        if (const std::uint16_t status = flush(); status != 0)
            return status;
        // The buffer is empty again: the block's own class and state go with it.
        classId_ = classId;
        withState_ = withState;
    }
    std::memcpy(buffer_ + fill_, data, length);
    fill_ += static_cast<std::int32_t>(length);
    return 0;
}

std::int32_t GBufferedPassThroughStream::accepts(std::uint16_t classId) const
{
    return classId == passThroughClassId ? 1 : 0;
}

std::int32_t GBufferedPassThroughStream::hasPendingData() const
{
    return fill_ != 0 ? 1 : 0;
}
