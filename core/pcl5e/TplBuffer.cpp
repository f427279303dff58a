/*
 * Collects output bytes in one fixed block and passes them to the callback when a write finds no
 * room left. Position, room and total move together in each write, a rule the interpreter's direct
 * writes into the record keep as well. Deleting does not flush, so a caller that wants the last
 * load delivered calls tplFlushBuffer first.
 */
#include "TplBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

TplFlushCallback::~TplFlushCallback() = default;

TplBuffer* tplCreateBuffer(std::int32_t size, TplFlushCallback* callback, std::uint32_t userValue,
                           std::int16_t* errorOut)
{
    const auto fail = [errorOut](std::int16_t code) -> TplBuffer* {
        if (errorOut)
            *errorOut = code;
        return nullptr;
    };
    if (size <= 0)
        return fail(tplErrorBufferSize);
    if (!callback)
        return fail(tplErrorNoCallback);
    // The empty braces zero the record, which is what starts total, error and errorCount at 0; the
    // lines below set only the other fields.
    auto* buffer = new (std::nothrow) TplBuffer{};
    if (!buffer)
        return fail(tplErrorOutOfMemory);
    buffer->start = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)];
    if (!buffer->start) {
        delete buffer;
        return fail(tplErrorOutOfMemory);
    }
    buffer->size = size;
    buffer->room = size;
    buffer->position = buffer->start;
    buffer->end = buffer->start + size;
    buffer->callback = callback;
    buffer->userValue = userValue;
    if (errorOut)
        *errorOut = tplNoError;
    return buffer;
}

std::int64_t tplDeleteBuffer(TplBuffer* buffer)
{
    if (!buffer)
        return 0;
    const std::int64_t total = buffer->total;
    delete[] buffer->start;
    delete buffer;
    return total;
}

void tplFlushBuffer(TplBuffer* buffer)
{
    if (!buffer)
        return;
    // The callback runs before the reset, while room still gives the length of the load. The next
    // write reuses the same memory, so the data pointer holds this load only during the call.
    if (buffer->callback)
        buffer->callback->flushBuffer(buffer, buffer->userValue, buffer->start, buffer->size - buffer->room);
    buffer->room = buffer->size;
    buffer->position = buffer->start;
}

void tplWriteBytes(TplBuffer* buffer, const std::uint8_t* bytes, std::int32_t length)
{
    if (!buffer || !bytes)
        return;
    // With an empty buffer of 8192, a length of 10000 copies 8192 bytes, flushes, then copies
    // 1808, which stay.
    while (length > 0 && buffer->error == 0) {
        if (buffer->room == 0)
            tplFlushBuffer(buffer);
        const std::int32_t n = std::min(length, buffer->room);
        std::memcpy(buffer->position, bytes, static_cast<std::size_t>(n));
        buffer->position += n;
        buffer->room -= n;
        buffer->total += n;
        bytes += n;
        length -= n;
    }
}

void tplWriteData(TplBuffer* buffer, const std::uint8_t* bytes, std::int32_t length)
{
    tplWriteBytes(buffer, bytes, length);
}

void tplWriteByte(TplBuffer* buffer, std::uint8_t byte)
{
    if (!buffer || buffer->error != 0)
        return;
    if (buffer->room == 0)
        tplFlushBuffer(buffer);
    *buffer->position++ = byte;
    --buffer->room;
    ++buffer->total;
}
