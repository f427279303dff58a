#pragma once
// The PCL 5e back-end's byte output buffer: a fixed-size buffer that hands
// full loads to a flush callback. Plain functions over one record.
//
// Error model: the record keeps a sticky error; once it is non-zero every
// write is dropped without notice. Flushing is lazy: a write finds the
// buffer full and flushes it before storing, so exactly `size` bytes stay
// in the buffer until the next write or an explicit flush.

#include <cstdint>

struct TplBuffer;

/// Receives the buffer's loads. It does not report back into the buffer:
/// the buffer empties itself after every call.
class TplFlushCallback {
public:
    virtual ~TplFlushCallback();
    /// `data` holds `length` used bytes (0 on an explicit flush of an empty buffer).
    virtual void flushBuffer(TplBuffer* buffer, std::uint32_t userValue, const std::uint8_t* data,
                             std::int32_t length) = 0;
};

struct TplBuffer {
    std::uint8_t* start;        ///< first byte of the buffer memory
    std::int32_t size;          ///< buffer size in bytes
    std::int32_t room;          ///< bytes still free
    std::uint8_t* position;     ///< next byte to write
    std::uint8_t* end;          ///< start + size
    std::int64_t total;         ///< bytes written since creation, flushed or not
    std::int16_t error;         ///< 0, or the first error code (sticky)
    std::int16_t errorCount;    ///< number of errors recorded
    TplFlushCallback* callback; ///< receives the loads; never null
    std::uint32_t userValue;    ///< handed back to the callback
};

enum : std::int16_t {
    tplNoError = 0,
    tplErrorOutOfMemory = -4,
    tplErrorBufferSize = -5,
    tplErrorNoCallback = -8,
};

/// The size the back-end asks for.
inline constexpr std::int32_t tplBufferSize = 8192;

/// A new buffer, or null when `size` is not positive (-5), there is no
/// callback (-8) or memory runs out (-4); the code goes to `errorOut` when
/// given. Nothing stays allocated on failure.
TplBuffer* tplCreateBuffer(std::int32_t size, TplFlushCallback* callback, std::uint32_t userValue,
                           std::int16_t* errorOut = nullptr);
/// Frees the memory and the record without flushing; the bytes written
/// over the buffer's life, those still in the buffer included. Null gives 0.
std::int64_t tplDeleteBuffer(TplBuffer* buffer);
/// Hands the used part (possibly empty) to the callback and empties the buffer.
void tplFlushBuffer(TplBuffer* buffer);
/// Copies `length` bytes in, flushing each time the buffer is full.
void tplWriteBytes(TplBuffer* buffer, const std::uint8_t* bytes, std::int32_t length);
/// The same as tplWriteBytes, for callers that write data rather than commands.
void tplWriteData(TplBuffer* buffer, const std::uint8_t* bytes, std::int32_t length);
void tplWriteByte(TplBuffer* buffer, std::uint8_t byte);
