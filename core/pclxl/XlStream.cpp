/*
 * Serialises PCL XL tags, values, operators and raw data into one fixed-size buffer, handing each
 * load to a callback when room runs out. Bytes enter through putItem for small items or putBlock
 * for runs, and both advance the same position, room and total in the stream. Once s->error is
 * set, both stop writing, so a caller may issue a whole sequence and check the error afterwards.
 * Array and embedded writers emit a head first and add the payload only if the head was accepted.
 * Call xlFlushStream before xlDeleteStream, because deletion does not deliver what is still
 * buffered. The run-length encoder cuts rows with one shared routine, used once for measuring and
 * once for writing.
 */
#include "XlStream.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <new>
#include <type_traits>

XlFlushCallback::~XlFlushCallback() = default;

namespace {

// Both bounds are inclusive, so a single code is written as a range with equal ends.
struct CodeRange {
    std::uint8_t first;
    std::uint8_t last;
};

// Maps each listed code to itself and the rest to 0. Zero therefore doubles as the "undefined"
// mark, and code 0 itself could not be registered.
template <std::size_t N> constexpr std::array<std::uint8_t, 256> makeTable(const CodeRange (&ranges)[N])
{
    std::array<std::uint8_t, 256> table{};
    // The counter is wider than the bounds: with an 8-bit counter a range ending at 0xFF would
    // wrap to 0 and never finish.
    for (const CodeRange& r : ranges)
        for (unsigned c = r.first; c <= r.last; ++c)
            table[c] = static_cast<std::uint8_t>(c);
    return table;
}

// Gaps between ranges are rejected ids: 0x1C is accepted, 0x1D to 0x20 are not.
constexpr CodeRange attributeRanges[] = {{0x01, 0x1C}, {0x21, 0x2D}, {0x2F, 0x36}, {0x41, 0x54},
                                         {0x61, 0x69}, {0x6B, 0x73}, {0x81, 0x82}, {0x86, 0x86},
                                         {0x88, 0x8C}, {0x8F, 0x8F}, {0x91, 0xAD}, {0xAF, 0xB1}};
constexpr CodeRange operatorRanges[] = {{0x41, 0x44}, {0x46, 0x4C}, {0x4F, 0x56}, {0x5B, 0x82}, {0x84, 0x86},
                                        {0x91, 0x91}, {0x93, 0x93}, {0x95, 0x99}, {0x9B, 0x9B}, {0x9D, 0xA3},
                                        {0xA8, 0xAA}, {0xB0, 0xB6}, {0xB8, 0xB9}, {0xBF, 0xBF}};

constexpr auto attributeTable = makeTable(attributeRanges);
constexpr auto operatorTable = makeTable(operatorRanges);

// Replaces whatever code was stored, so the flush paths test for zero first to keep the earlier
// cause.
void poison(XlStream* s, std::int16_t code)
{
    s->error = code;
    ++s->errorCount;
}

// Hands the used bytes to the callback and empties the buffer here, whatever
// the callback did with room and position.
void flushBuffer(XlStream* s)
{
    // Size minus room is the number of bytes used: with a size of 1024 and 24 left, 1000 bytes are
    // handed over.
    const std::int32_t result = s->callback->flush(s, s->userValue, s->start, s->size - s->room);
    s->room = s->size;
    s->position = s->start;
    // A load the callback could not deliver stops the stream: the bytes
    // after it would leave a hole in the printer's input.
    if (result != 0 && s->error == 0)
        poison(s, xlErrorFlushFailed);
}

// One item: at most 4 bytes that never straddle two buffer loads. Every
// tag, attribute and operator byte passes here: inlined, with the position
// and counts moved once per item.
inline void putItem(XlStream* s, std::uint32_t value, int bytes, bool bigEndian = false)
{
    if (s->error)
        return;
    // A 4-byte item with 3 bytes of room sends the load 3 bytes short rather than splitting. After
    // the flush room equals the full size, so the buffer must hold at least 4 bytes for the item
    // to fit.
    if (s->room < bytes) {
        flushBuffer(s);
        if (s->error)
            return; // the flush that made room failed
    }
    std::uint8_t* p = s->position;
    for (int i = 0; i < bytes; ++i) {
        // For 0x1234 in two bytes the shifts are 0 then 8, giving 34 12; big-endian order uses 8
        // then 0, giving 12 34. Shifting makes the result independent of the host's byte order.
        const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        p[i] = static_cast<std::uint8_t>(value >> shift);
    }
    s->position = p + bytes;
    s->room -= bytes;
    // Counts bytes accepted into the buffer, whether or not they have been delivered yet.
    s->total += bytes;
}

inline void putByte(XlStream* s, std::uint8_t b)
{
    putItem(s, b, 1);
}
void put16(XlStream* s, std::uint16_t v, bool bigEndian = false)
{
    putItem(s, v, 2, bigEndian);
}
void put32(XlStream* s, std::uint32_t v, bool bigEndian = false)
{
    putItem(s, v, 4, bigEndian);
}
// Turns a float into its bit pattern so that it shares the integer path and its byte order
// handling: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
std::uint32_t realBits(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}

// Unlike putItem, this splits data across loads. With a size of 1024 and 100 bytes of room, 1500
// bytes go in as 100, 1024 and 376, with a flush before the second and third parts. A block that
// exactly fills the buffer leaves it full until the next write or an explicit flush.
void putBlock(XlStream* s, const std::uint8_t* data, std::uint32_t count)
{
    while (count > 0 && !s->error) {
        if (s->room == 0) {
            flushBuffer(s);
            if (s->error)
                break;
        }
        std::uint32_t n =
            count < static_cast<std::uint32_t>(s->room) ? count : static_cast<std::uint32_t>(s->room);
        std::memcpy(s->position, data, n);
        s->position += n;
        s->room -= static_cast<std::int32_t>(n);
        s->total += n;
        data += n;
        count -= n;
    }
}

// One value in its own width, by type, so one template writes every tagged
// single value, pair and box.
void putValue(XlStream* s, std::uint8_t v)
{
    putByte(s, v);
}
void putValue(XlStream* s, std::uint16_t v)
{
    put16(s, v);
}
void putValue(XlStream* s, std::uint32_t v)
{
    put32(s, v);
}
void putValue(XlStream* s, std::int16_t v)
{
    // The cast keeps the two's complement bits, so -2 becomes 0xFFFE and is written as FE FF.
    put16(s, static_cast<std::uint16_t>(v));
}
void putValue(XlStream* s, std::int32_t v)
{
    put32(s, static_cast<std::uint32_t>(v));
}
void putValue(XlStream* s, float v)
{
    put32(s, realBits(v));
}

// The data-type tag, then each value.
template <typename T, typename... More> void tagged(XlStream* s, std::uint8_t tag, T value, More... more)
{
    // Overload resolution picks each value's width, so a mixed call would put values of different
    // sizes behind one tag.
    static_assert((std::is_same_v<T, More> && ...), "a tagged pair or box has one data type");
    putByte(s, tag);
    // The comma fold that follows runs left to right, which keeps the values in argument order.
    putValue(s, value);
    (putValue(s, more), ...);
}

// Array counts are always a tagged uint16; a larger count cannot be written.
bool arrayHead(XlStream* s, std::uint8_t tag, std::uint32_t count)
{
    if (s->error)
        return false;
    // Checked before the tag is written, so a refused array leaves no partial head. 65535 elements
    // pass and 65536 fail; a count of 0 is valid and yields a head without payload.
    if (count > 0xFFFF) {
        poison(s, xlErrorCountTooLarge);
        return false;
    }
    putByte(s, tag);
    putByte(s, 0xC1);
    put16(s, static_cast<std::uint16_t>(count));
    // True even if a flush inside the head failed; the payload writers see s->error and write
    // nothing.
    return true;
}

// Writes the length in bytes, not elements, and in little-endian order even when the elements that
// follow are big-endian.
bool embeddedHead(XlStream* s, std::uint32_t count, std::uint32_t elementSize)
{
    if (s->error)
        return false;
    // Dividing avoids the overflow it tests for: with 4-byte elements the largest count is
    // 0x3FFFFFFF, while 0x40000000 * 4 would wrap to 0. The element size must not be zero.
    if (count > 0xFFFFFFFFu / elementSize) {
        poison(s, xlErrorCountTooLarge);
        return false;
    }
    putByte(s, 0xFA);
    put32(s, count * elementSize);
    return true;
}

// conv turns an element into 32 bits, of which putItem writes the low `bytes` bytes. Elements stay
// whole within a load, and the loop ends at the first error instead of running through the rest.
template <typename T, typename Conv>
void putElements(XlStream* s, const T* values, std::uint32_t count, int bytes, bool bigEndian, Conv conv)
{
    for (std::uint32_t i = 0; i < count && !s->error; ++i)
        putItem(s, conv(values[i]), bytes, bigEndian);
}

auto asU32 = [](auto v) { return static_cast<std::uint32_t>(v); };
// Going through uint16 drops the sign extension: -1 becomes 0x0000FFFF, not 0xFFFFFFFF.
auto asU16Bits = [](auto v) { return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)); };
auto asReal = [](float v) { return realBits(v); };
// Discards the high byte without reporting it: 0x1234 yields 0x34.
auto lowByte = [](std::uint16_t v) { return static_cast<std::uint32_t>(v & 0xFF); };

} // namespace

// Constant-initialised: usable from any static initialiser.
extern const std::array<std::uint8_t, 256> xlAttributeTable = attributeTable;
// A const at namespace scope has internal linkage by default; extern makes the table linkable from
// other translation units.
extern const std::array<std::uint8_t, 256> xlOperatorTable = operatorTable;

// ---- Creation and control ----

XlStream* xlCreateStream(std::int32_t size, XlFlushCallback* callback, std::uint32_t userValue)
{
    // A missing callback, too small a size and a failed allocation give the same null result, so
    // the caller cannot tell them apart.
    if (!callback || size < xlMinimumBufferSize)
        return nullptr;
    auto* s = new (std::nothrow) XlStream{};
    if (!s)
        return nullptr;
    s->start = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)];
    // The stream object already exists here and must be released, or it would leak.
    if (!s->start) {
        delete s;
        return nullptr;
    }
    s->size = size;
    s->room = size;
    s->position = s->start;
    s->end = s->start + size;
    // Stored but not deleted by xlDeleteStream, so the caller keeps the callback alive until the
    // last flush.
    s->callback = callback;
    s->userValue = userValue;
    return s;
}

// Does not flush: bytes still buffered are dropped, though the returned total includes them. Null
// is accepted and gives 0.
std::int64_t xlDeleteStream(XlStream* stream)
{
    if (!stream)
        return 0;
    std::int64_t total = stream->total;
    delete[] stream->start;
    delete stream;
    return total;
}

// Delivers a partly filled buffer and returns the callback's own result. The callback runs even
// when the buffer is empty, with a count of 0, and an existing stream error is neither a bar nor
// cleared.
std::int32_t xlFlushStream(XlStream* s)
{
    const std::int32_t result = s->callback->flush(s, s->userValue, s->start, s->size - s->room);
    s->room = s->size;
    s->position = s->start;
    if (result != 0 && s->error == 0)
        poison(s, xlErrorFlushFailed);
    return result;
}

// Returns string literals, which the caller must not free; a code without its own case gets the
// last text.
const char* xlErrorText(std::int16_t code)
{
    switch (code) {
    case xlNoError:
        return "XL Library: No Errors Detected";
    case xlErrorInitialization:
        return "XL Library: Initialization Failed";
    case xlErrorUndefinedOperator:
        return "XL Library: Operator Number Undefined";
    case xlErrorOutOfMemory:
        return "XL Library: Out of Memory";
    case xlErrorBufferSize:
        return "XL Library: A Stream Buffer Size of Zero Was Requested";
    case xlErrorOverflow:
        return "XL Library: Stream Output Buffer Overflowed";
    case xlErrorFlushFailed:
        return "XL Library: Attempt to Flush Output Buffer Failed";
    default:
        return "XL Library: Number of Error Reported is Undefined";
    }
}

void xlWriteStreamHeader(XlStream* s, std::int32_t protocolClass, std::int32_t revision,
                         const std::uint8_t* comment, std::int32_t commentLength)
{
    auto text = [s](const char* t) {
        putBlock(s, reinterpret_cast<const std::uint8_t*>(t), static_cast<std::uint32_t>(std::strlen(t)));
    };
    auto number = [s](std::int32_t v) {
        char buf[8];
        // Narrowing to int16 limits the text to six characters, as in -32768, so buf is large
        // enough. to_chars adds no terminator, hence the length taken from r.ptr.
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int16_t>(v));
        putBlock(s, reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::uint32_t>(r.ptr - buf));
    };
    if (s->error)
        return;
    // The leading parenthesis announces little-endian binary data, matching the order used for
    // tagged values. Class 2 and revision 0 give ") QV-PCL XL;2;0;Comment", then the comment text
    // and a newline.
    text(") QV-PCL XL;");
    number(protocolClass);
    text(";");
    number(revision);
    text(";Comment");
    // The sign test must come before the cast, which would turn a negative length into a huge
    // count.
    if (comment && commentLength > 0)
        putBlock(s, comment, static_cast<std::uint32_t>(commentLength));
    putByte(s, 0x0A);
}

// ---- Tagged values ----

void xlWriteUByte(XlStream* s, std::uint8_t v)
{
    // The tag's low digit gives the type in one order across the families: C0 to C5 for single
    // values, C8 to CD for arrays, D0 to D5 for pairs and E0 to E5 for boxes.
    tagged(s, 0xC0, v);
}
void xlWriteUInt16(XlStream* s, std::uint16_t v)
{
    tagged(s, 0xC1, v);
}
void xlWriteUInt32(XlStream* s, std::uint32_t v)
{
    tagged(s, 0xC2, v);
}
void xlWriteSInt16(XlStream* s, std::int16_t v)
{
    tagged(s, 0xC3, v);
}
void xlWriteSInt32(XlStream* s, std::int32_t v)
{
    tagged(s, 0xC4, v);
}
void xlWriteReal32(XlStream* s, float v)
{
    tagged(s, 0xC5, v);
}

void xlWriteUByteArray(XlStream* s, const std::uint8_t* values, std::uint32_t count)
{
    if (arrayHead(s, 0xC8, count))
        putBlock(s, values, count);
}
void xlWriteUInt16Array(XlStream* s, const std::uint16_t* values, std::uint32_t count)
{
    if (arrayHead(s, 0xC9, count))
        putElements(s, values, count, 2, false, asU32);
}
void xlWriteUInt32Array(XlStream* s, const std::uint32_t* values, std::uint32_t count)
{
    if (arrayHead(s, 0xCA, count))
        putElements(s, values, count, 4, false, asU32);
}
void xlWriteSInt16Array(XlStream* s, const std::int16_t* values, std::uint32_t count)
{
    if (arrayHead(s, 0xCB, count))
        putElements(s, values, count, 2, false, asU16Bits);
}
void xlWriteSInt32Array(XlStream* s, const std::int32_t* values, std::uint32_t count)
{
    if (arrayHead(s, 0xCC, count))
        putElements(s, values, count, 4, false, asU32);
}
void xlWriteReal32Array(XlStream* s, const float* values, std::uint32_t count)
{
    if (arrayHead(s, 0xCD, count))
        putElements(s, values, count, 4, false, asReal);
}
// Produces an ordinary ubyte array from 16-bit input, one byte per element, so 0x0141 is written
// as 41.
void xlWriteUByteArrayFromWide(XlStream* s, const std::uint16_t* values, std::uint32_t count)
{
    if (arrayHead(s, 0xC8, count))
        putElements(s, values, count, 1, false, lowByte);
}

void xlWriteUByteXY(XlStream* s, std::uint8_t x, std::uint8_t y)
{
    tagged(s, 0xD0, x, y);
}
void xlWriteUInt16XY(XlStream* s, std::uint16_t x, std::uint16_t y)
{
    // For 300 and 2 the bytes are D1 2C 01 02 00: one tag covers both values.
    tagged(s, 0xD1, x, y);
}
void xlWriteUInt32XY(XlStream* s, std::uint32_t x, std::uint32_t y)
{
    tagged(s, 0xD2, x, y);
}
void xlWriteSInt16XY(XlStream* s, std::int16_t x, std::int16_t y)
{
    tagged(s, 0xD3, x, y);
}
void xlWriteSInt32XY(XlStream* s, std::int32_t x, std::int32_t y)
{
    tagged(s, 0xD4, x, y);
}
void xlWriteReal32XY(XlStream* s, float x, float y)
{
    tagged(s, 0xD5, x, y);
}

void xlWriteUByteBox(XlStream* s, std::uint8_t l, std::uint8_t t, std::uint8_t r, std::uint8_t b)
{
    tagged(s, 0xE0, l, t, r, b);
}
void xlWriteUInt16Box(XlStream* s, std::uint16_t l, std::uint16_t t, std::uint16_t r, std::uint16_t b)
{
    tagged(s, 0xE1, l, t, r, b);
}
void xlWriteUInt32Box(XlStream* s, std::uint32_t l, std::uint32_t t, std::uint32_t r, std::uint32_t b)
{
    tagged(s, 0xE2, l, t, r, b);
}
void xlWriteSInt16Box(XlStream* s, std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    tagged(s, 0xE3, l, t, r, b);
}
void xlWriteSInt32Box(XlStream* s, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    tagged(s, 0xE4, l, t, r, b);
}
void xlWriteReal32Box(XlStream* s, float l, float t, float r, float b)
{
    tagged(s, 0xE5, l, t, r, b);
}

// ---- Identifiers and data lengths ----

void xlWriteAttributeId(XlStream* s, std::uint16_t id)
{
    // The range test must come first, since it keeps the lookup inside the 256 entries. The id
    // stays 16 bits wide until then, so 0x0101 is refused instead of being cut to 0x01.
    if (id >= 256 || attributeTable[id] == 0) {
        poison(s, xlErrorUndefinedAttribute);
        return;
    }
    // In PCL XL the id follows the value it names, so write the tagged value before this call and
    // the operator after its attributes.
    putByte(s, 0xF8);
    putByte(s, attributeTable[id]);
}

void xlWriteOperator(XlStream* s, std::uint16_t code)
{
    if (code >= 256 || operatorTable[code] == 0) {
        poison(s, xlErrorUndefinedOperator);
        return;
    }
    putByte(s, operatorTable[code]);
}

// Picks the shorter form where it fits: 200 becomes FB C8, while 300 becomes FA 2C 01 00 00.
void xlWriteDataLength(XlStream* s, std::uint32_t length)
{
    if (length < 256) {
        putByte(s, 0xFB);
        putByte(s, static_cast<std::uint8_t>(length));
    } else {
        xlWriteDataLength32(s, length);
    }
}

// Uses the four-byte form whatever the value, so the head is 5 bytes long even for small lengths.
void xlWriteDataLength32(XlStream* s, std::uint32_t length)
{
    putByte(s, 0xFA);
    put32(s, length);
}

void xlWriteEmbeddedBytes(XlStream* s, const std::uint8_t* data, std::uint32_t count)
{
    if (embeddedHead(s, count, 1))
        putBlock(s, data, count);
}
void xlWriteEmbeddedUInt16(XlStream* s, const std::uint16_t* data, std::uint32_t count)
{
    if (embeddedHead(s, count, 2))
        putElements(s, data, count, 2, false, asU32);
}
// Only the elements are swapped: 0x0102 and 0x0304 give FA 04 00 00 00 01 02 03 04.
void xlWriteEmbeddedUInt16BigEndian(XlStream* s, const std::uint16_t* data, std::uint32_t count)
{
    if (embeddedHead(s, count, 2))
        putElements(s, data, count, 2, true, asU32);
}
void xlWriteEmbeddedUInt32(XlStream* s, const std::uint32_t* data, std::uint32_t count)
{
    if (embeddedHead(s, count, 4))
        putElements(s, data, count, 4, false, asU32);
}
void xlWriteEmbeddedUInt32BigEndian(XlStream* s, const std::uint32_t* data, std::uint32_t count)
{
    if (embeddedHead(s, count, 4))
        putElements(s, data, count, 4, true, asU32);
}
void xlWriteEmbeddedReal32(XlStream* s, const float* data, std::uint32_t count)
{
    if (embeddedHead(s, count, 4))
        putElements(s, data, count, 4, false, asReal);
}
void xlWriteEmbeddedReal32BigEndian(XlStream* s, const float* data, std::uint32_t count)
{
    if (embeddedHead(s, count, 4))
        putElements(s, data, count, 4, true, asReal);
}

// ---- Raw data ----

void xlWriteRawByte(XlStream* s, std::uint32_t v)
{
    // The raw writers add no tag or length, so the caller must announce the data itself where the
    // format needs it. Here only the low byte is kept: 0x1FF goes out as FF.
    putByte(s, static_cast<std::uint8_t>(v));
}
void xlWriteRawUInt16(XlStream* s, std::uint16_t v)
{
    put16(s, v);
}
void xlWriteRawUInt16BigEndian(XlStream* s, std::uint16_t v)
{
    put16(s, v, true);
}
void xlWriteRawUInt32(XlStream* s, std::uint32_t v)
{
    put32(s, v);
}
void xlWriteRawUInt32BigEndian(XlStream* s, std::uint32_t v)
{
    put32(s, v, true);
}
void xlWriteRawReal32(XlStream* s, float v)
{
    put32(s, realBits(v));
}
void xlWriteRawReal32BigEndian(XlStream* s, float v)
{
    put32(s, realBits(v), true);
}
void xlWriteRawBytes(XlStream* s, const std::uint8_t* data, std::uint32_t count)
{
    if (!s->error)
        putBlock(s, data, count);
}
void xlWriteRawUBytes(XlStream* s, const std::uint8_t* data, std::uint32_t count)
{
    xlWriteRawBytes(s, data, count);
}
// Without an array head there is no 65535-element limit here, nor in the other raw array writers.
void xlWriteRawLowBytes(XlStream* s, const std::uint16_t* values, std::uint32_t count)
{
    putElements(s, values, count, 1, false, lowByte);
}
void xlWriteRawUInt16Array(XlStream* s, const std::uint16_t* values, std::uint32_t count)
{
    putElements(s, values, count, 2, false, asU32);
}
void xlWriteRawUInt16ArrayBigEndian(XlStream* s, const std::uint16_t* values, std::uint32_t count)
{
    putElements(s, values, count, 2, true, asU32);
}
void xlWriteRawUInt32Array(XlStream* s, const std::uint32_t* values, std::uint32_t count)
{
    putElements(s, values, count, 4, false, asU32);
}
void xlWriteRawUInt32ArrayBigEndian(XlStream* s, const std::uint32_t* values, std::uint32_t count)
{
    putElements(s, values, count, 4, true, asU32);
}
void xlWriteRawReal32Array(XlStream* s, const float* values, std::uint32_t count)
{
    putElements(s, values, count, 4, false, asReal);
}
void xlWriteRawReal32ArrayBigEndian(XlStream* s, const float* values, std::uint32_t count)
{
    putElements(s, values, count, 4, true, asReal);
}

// ---- Run-length row encoder ----

namespace {

// Cuts a row into packets and hands each (control byte, data, data bytes) to
// `emit`, which returns false to stop; a repeat packet carries one data byte,
// the padding packet is announced with -1 data bytes.
template <typename Emit> void cutPackets(const std::uint8_t* row, std::int32_t length, Emit emit)
{
    std::int32_t i = 0;
    while (i < length) {
        // A lone last byte has no neighbour to compare, so it is handled first to keep row[i + 1]
        // inside the row. Control 0 means one literal byte.
        if (length - i == 1) {
            if (!emit(std::uint8_t{0}, row + i, 1))
                return;
            i += 1;
        } else if (row[i] == row[i + 1]) {
            std::int32_t n = 2;
            while (i + n < length && row[i + n] == row[i] && n < 127)
                ++n;
            // A repeat of n is stored as 1 - n in two's complement: 3 gives 0xFE and the maximum
            // of 127 gives 0x82.
            if (!emit(static_cast<std::uint8_t>(1 - n), row + i, 1))
                return;
            i += n;
        } else {
            // Starts at 2 because the first two bytes are already known to differ.
            std::int32_t n = 2;
            while (i + n < length) {
                // For A B C C, n reaches 3 before the equal pair shows, then drops to 2: literal A
                // B, then repeat C C. For A B B it drops to 1, still a valid literal. Testing this
                // before the 127 limit lets even a full literal hand its last byte to a repeat.
                if (row[i + n] == row[i + n - 1]) {
                    --n; // the last byte opens the repeat that follows
                    break;
                }
                if (n >= 127)
                    break;
                ++n;
            }
            // Literals store the count less one, so 3 bytes get control 2 and the largest packet,
            // 127 bytes, gets 126.
            if (!emit(static_cast<std::uint8_t>(n - 1), row + i, n))
                return;
            i += n;
        }
    }
    static const std::uint8_t zero = 0;
    // Adds zeros until the decoded row is a multiple of 4 bytes. A remainder of 3 needs one
    // literal zero (0x00), 2 needs a repeat of two (0xFF), and 1 a repeat of three (0xFE). For 5
    // bytes that makes 8.
    switch (length % 4) {
    case 3:
        emit(std::uint8_t{0x00}, &zero, -1);
        break;
    case 2:
        emit(std::uint8_t{0xFF}, &zero, -1);
        break;
    case 1:
        emit(std::uint8_t{0xFE}, &zero, -1);
        break;
    default:
        break;
    }
}

} // namespace

// Dry run over the same packets as xlRunLengthEncode, so the result matches what that writes with
// no limit and no stream error. A A A costs 2 bytes for the repeat and 2 for padding, 4 in total.
void xlRunLengthSize(const std::uint8_t* row, std::int32_t length, std::int32_t* size)
{
    std::int32_t total = 0;
    cutPackets(row, length, [&](std::uint8_t, const std::uint8_t*, std::int32_t n) {
        total += n < 0 ? 2 : n + 1;
        return true;
    });
    *size = total;
}

// A limit of 0 means none. Otherwise encoding stops at the packet that would bring the total up to
// the limit, and size becomes 0. Packets written before that stay in the stream, so measure with
// xlRunLengthSize first if partial output is unacceptable. A non-zero size does not prove the
// bytes were stored; check s->error as well.
void xlRunLengthEncode(XlStream* s, std::int32_t limit, const std::uint8_t* row, std::int32_t length,
                       std::int32_t* size)
{
    std::int32_t total = 0;
    bool stopped = false;
    cutPackets(row, length, [&](std::uint8_t control, const std::uint8_t* data, std::int32_t n) {
        if (n < 0) { // padding packet: control byte and one zero byte
            total += 2;
            putByte(s, control);
            putByte(s, 0);
            return true;
        }
        total += n + 1;
        // Reaching the limit exactly also stops: with a limit of 4 and two 2-byte packets, the
        // second is not written.
        if (limit != 0 && total >= limit) {
            stopped = true;
            return false;
        }
        putByte(s, control);
        if (!s->error)
            putBlock(s, data, static_cast<std::uint32_t>(n));
        return true;
    });
    *size = stopped ? 0 : total;
}
