#pragma once
// The PCL XL stream record and its primitive writers: a fixed-size buffer
// that leaves through a flush callback, tagged values (little-endian
// binding), attribute identifiers, operators, data lengths, embedded blocks
// and raw bytes. Plain functions over one record, shared by the whole
// PCL XL back-end.
//
// Error model: the record keeps a sticky error. Once it is non-zero every
// writer does nothing until the stream is deleted; nothing clears it. An
// attribute or operator outside the validity tables, an array count that
// does not fit the tagged uint16 count, or a vendor table index out of range
// sets it, and so does a flush the callback reports as failed.

#include <array>
#include <cstdint>
#include <cstring>

struct XlStream;

/// Receives the buffer when it is full or flushed. The library empties the
/// buffer itself after every call, so an implementation that does not reset
/// room and position cannot make a writer loop.
class XlFlushCallback {
public:
    virtual ~XlFlushCallback();
    /// `data` holds `length` used bytes (0 on an explicit flush of an empty
    /// buffer). A non-zero result says the bytes were not delivered: the
    /// stream then keeps xlErrorFlushFailed. xlFlushStream returns it.
    virtual std::int32_t flush(XlStream* stream, std::uint32_t userValue, const std::uint8_t* data,
                               std::int32_t length) = 0;
};

/// The stream record, created by xlCreateStream and freed by xlDeleteStream.
struct XlStream {
    std::uint8_t* start;       ///< first byte of the buffer
    std::int32_t size;         ///< buffer size in bytes (the back-end asks for 8,192)
    std::int32_t room;         ///< bytes still free in the buffer
    std::uint8_t* position;    ///< next byte to write
    std::uint8_t* end;         ///< start + size
    std::int64_t total;        ///< bytes put into the stream since creation, flushed or not
    std::int16_t error;        ///< 0, or the code of the last failure (sticky)
    std::int16_t errorCount;   ///< number of failures recorded
    XlFlushCallback* callback; ///< receives the buffer loads; never null
    std::uint32_t userValue;   ///< handed back to the callback unchanged
};

/// Result codes kept in XlStream::error.
enum : std::int16_t {
    xlNoError = 0,
    xlErrorInitialization = -1,
    xlErrorUndefinedOperator = -2,
    xlErrorUndefinedAttribute = -3,
    xlErrorOutOfMemory = -4,
    xlErrorBufferSize = -5,
    xlErrorOverflow = -6,
    xlErrorFlushFailed = -7,
    xlErrorNoCallback = -8,
    /// An array of more than 65,535 elements, or an embedded block whose
    /// byte length does not fit 32 bits: its count cannot be written.
    xlErrorCountTooLarge = -9,
    /// A vendor-unique table index outside 0..29.
    xlErrorTableIndex = -10,
};

/// Smallest buffer accepted: a 4-byte value must fit an emptied buffer.
inline constexpr std::int32_t xlMinimumBufferSize = 4;

// ---- Creation and control ----

/// A new stream with a buffer of `size` bytes, or null: without a callback,
/// with a size below xlMinimumBufferSize, or when memory runs out. Nothing
/// stays allocated on failure.
XlStream* xlCreateStream(std::int32_t size, XlFlushCallback* callback, std::uint32_t userValue);
/// Frees the buffer and the record without flushing; returns the total.
std::int64_t xlDeleteStream(XlStream* stream);
/// Hands the used bytes (possibly none) to the callback, empties the buffer
/// and returns the callback's result (a failure is kept as the stream's error).
std::int32_t xlFlushStream(XlStream* stream);
/// The text of a result code; codes without a text of their own share one.
const char* xlErrorText(std::int16_t code);
/// Writes the stream header line: ") QV-PCL XL;class;revision;Comment",
/// the comment bytes and a line feed.
void xlWriteStreamHeader(XlStream* stream, std::int32_t protocolClass, std::int32_t revision,
                         const std::uint8_t* comment, std::int32_t commentLength);

// ---- Validity tables: entry = the code itself, 0 for an undefined code ----

extern const std::array<std::uint8_t, 256> xlAttributeTable;
extern const std::array<std::uint8_t, 256> xlOperatorTable;

// ---- Tagged values ----

void xlWriteUByte(XlStream* stream, std::uint8_t value);
void xlWriteUInt16(XlStream* stream, std::uint16_t value);
void xlWriteUInt32(XlStream* stream, std::uint32_t value);
void xlWriteSInt16(XlStream* stream, std::int16_t value);
void xlWriteSInt32(XlStream* stream, std::int32_t value);
void xlWriteReal32(XlStream* stream, float value);

/// Arrays: tag, the element count as tagged uint16 (C1), the elements.
/// A count above 65,535 poisons the stream with xlErrorCountTooLarge.
void xlWriteUByteArray(XlStream* stream, const std::uint8_t* values, std::uint32_t count);
void xlWriteUInt16Array(XlStream* stream, const std::uint16_t* values, std::uint32_t count);
void xlWriteUInt32Array(XlStream* stream, const std::uint32_t* values, std::uint32_t count);
void xlWriteSInt16Array(XlStream* stream, const std::int16_t* values, std::uint32_t count);
void xlWriteSInt32Array(XlStream* stream, const std::int32_t* values, std::uint32_t count);
void xlWriteReal32Array(XlStream* stream, const float* values, std::uint32_t count);
/// A ubyte array of the low byte of each 16-bit value.
void xlWriteUByteArrayFromWide(XlStream* stream, const std::uint16_t* values, std::uint32_t count);

void xlWriteUByteXY(XlStream* stream, std::uint8_t x, std::uint8_t y);
void xlWriteUInt16XY(XlStream* stream, std::uint16_t x, std::uint16_t y);
void xlWriteUInt32XY(XlStream* stream, std::uint32_t x, std::uint32_t y);
void xlWriteSInt16XY(XlStream* stream, std::int16_t x, std::int16_t y);
void xlWriteSInt32XY(XlStream* stream, std::int32_t x, std::int32_t y);
void xlWriteReal32XY(XlStream* stream, float x, float y);

void xlWriteUByteBox(XlStream* stream, std::uint8_t left, std::uint8_t top, std::uint8_t right,
                     std::uint8_t bottom);
void xlWriteUInt16Box(XlStream* stream, std::uint16_t left, std::uint16_t top, std::uint16_t right,
                      std::uint16_t bottom);
void xlWriteUInt32Box(XlStream* stream, std::uint32_t left, std::uint32_t top, std::uint32_t right,
                      std::uint32_t bottom);
void xlWriteSInt16Box(XlStream* stream, std::int16_t left, std::int16_t top, std::int16_t right,
                      std::int16_t bottom);
void xlWriteSInt32Box(XlStream* stream, std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom);
void xlWriteReal32Box(XlStream* stream, float left, float top, float right, float bottom);

// ---- Identifiers and data lengths ----

/// F8 and the id byte when the id is in the attribute table; otherwise
/// poisons the stream with xlErrorUndefinedAttribute (even when it already
/// holds an error) and writes nothing.
void xlWriteAttributeId(XlStream* stream, std::uint16_t id);
/// The operator byte when the code is in the operator table; otherwise
/// poisons the stream with xlErrorUndefinedOperator.
void xlWriteOperator(XlStream* stream, std::uint16_t code);
/// FB and one byte below 256, else FA and a 4-byte length.
void xlWriteDataLength(XlStream* stream, std::uint32_t length);
/// Always FA and a 4-byte length.
void xlWriteDataLength32(XlStream* stream, std::uint32_t length);

/// Embedded blocks: FA, the byte length (count x element size), the data.
void xlWriteEmbeddedBytes(XlStream* stream, const std::uint8_t* data, std::uint32_t count);
void xlWriteEmbeddedUInt16(XlStream* stream, const std::uint16_t* data, std::uint32_t count);
void xlWriteEmbeddedUInt16BigEndian(XlStream* stream, const std::uint16_t* data, std::uint32_t count);
void xlWriteEmbeddedUInt32(XlStream* stream, const std::uint32_t* data, std::uint32_t count);
void xlWriteEmbeddedUInt32BigEndian(XlStream* stream, const std::uint32_t* data, std::uint32_t count);
void xlWriteEmbeddedReal32(XlStream* stream, const float* data, std::uint32_t count);
void xlWriteEmbeddedReal32BigEndian(XlStream* stream, const float* data, std::uint32_t count);

// ---- Whole short commands ----

/// Puts `count` bytes (a command's items already encoded) in one move when
/// the stream holds no error and the room left takes them all, and returns
/// true; else writes nothing and returns false, for the caller to write the
/// items one by one (so the loads the callback sees stay the same).
/// Inline: every shape's commands pass here, each of a size known where it
/// is written.
inline bool xlPutWhole(XlStream* stream, const std::uint8_t* bytes, std::uint32_t count)
{
    if (stream->error || stream->room < 0 || count > static_cast<std::uint32_t>(stream->room))
        return false;
    std::memcpy(stream->position, bytes, count);
    stream->position += count;
    stream->room -= static_cast<std::int32_t>(count);
    stream->total += count;
    return true;
}

// ---- Raw (untagged) data ----

void xlWriteRawByte(XlStream* stream, std::uint32_t value);
void xlWriteRawUInt16(XlStream* stream, std::uint16_t value);
void xlWriteRawUInt16BigEndian(XlStream* stream, std::uint16_t value);
void xlWriteRawUInt32(XlStream* stream, std::uint32_t value);
void xlWriteRawUInt32BigEndian(XlStream* stream, std::uint32_t value);
void xlWriteRawReal32(XlStream* stream, float value);
void xlWriteRawReal32BigEndian(XlStream* stream, float value);
void xlWriteRawBytes(XlStream* stream, const std::uint8_t* data, std::uint32_t count);
void xlWriteRawUBytes(XlStream* stream, const std::uint8_t* data, std::uint32_t count);
void xlWriteRawLowBytes(XlStream* stream, const std::uint16_t* values, std::uint32_t count);
void xlWriteRawUInt16Array(XlStream* stream, const std::uint16_t* values, std::uint32_t count);
void xlWriteRawUInt16ArrayBigEndian(XlStream* stream, const std::uint16_t* values, std::uint32_t count);
void xlWriteRawUInt32Array(XlStream* stream, const std::uint32_t* values, std::uint32_t count);
void xlWriteRawUInt32ArrayBigEndian(XlStream* stream, const std::uint32_t* values, std::uint32_t count);
void xlWriteRawReal32Array(XlStream* stream, const float* values, std::uint32_t count);
void xlWriteRawReal32ArrayBigEndian(XlStream* stream, const float* values, std::uint32_t count);

// ---- Run-length row encoder (packets of at most 127 bytes, rows padded to 4) ----

/// The encoded size of a row, padding packet included; 0 for an empty row.
void xlRunLengthSize(const std::uint8_t* row, std::int32_t length, std::int32_t* size);
/// Writes the encoded row as raw bytes. With a non-zero limit, stops as soon
/// as the size reaches it, reports size 0 and leaves the packets already
/// written in the stream.
void xlRunLengthEncode(XlStream* stream, std::int32_t limit, const std::uint8_t* row, std::int32_t length,
                       std::int32_t* size);
