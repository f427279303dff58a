/*
 * Formats PostScript integers, reals, operator names, hex and ASCII85 into one buffer and passes
 * the bytes on through psFlush. Most writers build a short text and hand it to writeText, while
 * writeHexDigits and psWriteBinarySafe fill the buffer directly and flush by themselves when fewer
 * than two bytes are free. Two things carry over between calls: the hex line column and a partly
 * filled ASCII85 group, so a data block needs its psEndData to push out the last bytes. The binary
 * and ASCII85 flags choose both the encoding and the delimiters, and must not change between
 * psBeginData and psEndData. After psDestroyWriter, writes that need the buffer return noCallback
 * until psInitWriter allocates it again.
 */
#include "PSLIB.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Starts on a new line with a percent sign, so an interpreter skips it as a comment and the job's
// syntax survives a failed number.
constexpr char numberErrorText[] = "\r\n%% PSLIB error in converting GReal to asc\r\n";
constexpr char hexDigits[] = "0123456789ABCDEF";

// Both digits of every byte value, so that image data costs one look-up
// and one two-byte store per byte.
struct HexPairs {
    char digits[512];
    constexpr HexPairs() : digits()
    {
        // Byte b owns positions 2b and 2b+1, high digit first: 0x3C is 60, so '3' is at 120 and
        // 'C' at 121.
        for (int b = 0; b < 256; ++b) {
            digits[2 * b] = hexDigits[b >> 4];
            digits[2 * b + 1] = hexDigits[b & 0x0F];
        }
    }
};
constexpr HexPairs hexPairs;

// The bytes that psWriteBinarySafe must not send as they are. 0x01 has to be among them because it
// is the quote mark itself; unquoted, it would make the reader alter the byte after it.
constexpr bool needsQuote(std::uint8_t b) noexcept
{
    switch (b) {
    case 0x01: case 0x03: case 0x04: case 0x05: case 0x11: case 0x13: case 0x14: case 0x1B: case 0x1C:
        return true;
    default:
        return false;
    }
}

// Tests the bit pattern, not the value: -0.0 is exactly 0x80000000 and so counts as not negative,
// which keeps a minus sign off a plain zero. NaN must be ruled out first, as both callers do.
bool isNegative(float value) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits > 0x80000000u;
}

// Decimal digits of value at out (which has room for 11), returning the end;
// to_chars here as numbers are most of what a page writes and printf is slow.
char* putDecimal(char* out, std::int32_t value) noexcept
{
    // Eleven characters hold the longest value, -2147483648, so the conversion cannot run out of
    // room. No terminator is written; callers work from the returned end.
    return std::to_chars(out, out + 11, value).ptr;
}

// Four decimals with leading zeros, as %04d writes them for 0..9999.
char* putFourDecimals(char* out, std::int32_t fraction) noexcept
{
    // The digits go to a side buffer first because their number decides how many zeros precede
    // them: 5 gives one digit and three zeros, 0005. Trailing zeros stay, so a half is written as
    // 5000.
    char digits[12];
    char* end = putDecimal(digits, fraction);
    for (std::ptrdiff_t n = end - digits; n < 4; ++n)
        *out++ = '0';
    std::memcpy(out, digits, static_cast<std::size_t>(end - digits));
    return out + (end - digits);
}

// Integer part and four truncated decimals of a non-negative finite value,
// computed in double so that 72/600 gives .1199 as the printer expects.
// The integer part saturates instead of wrapping.
void splitReal(float magnitude, std::int32_t& integer, std::int32_t& fraction) noexcept
{
    const double v = static_cast<double>(magnitude);
    const double whole = std::floor(v);
    // Converting a double beyond the int32 range is undefined behaviour, so large values stop
    // here, before the cast. They come out as 2147483647 with no decimals.
    if (whole >= 2147483647.0) {
        integer = std::numeric_limits<std::int32_t>::max();
        fraction = 0;
        return;
    }
    integer = static_cast<std::int32_t>(whole);
    // Floor truncates and never rounds up, so the fraction cannot carry into the integer part:
    // 1.99999 gives 1 and 9999.
    fraction = static_cast<std::int32_t>(std::floor((v - whole) * 10000.0));
    fraction = std::clamp(fraction, 0, 9999);
}

} // namespace

PSLIB::PSLIB(PSLIBCallback* callback)
{
    psInitWriter(callback);
}

PSLIB::~PSLIB()
{
    psDestroyWriter();
}

// ---- Lifetime ----------------------------------------------------------------------------

void PSLIB::psInitWriter(PSLIBCallback* callback)
{
    // A second call keeps the existing buffer but, through psResetWriter, drops whatever was not
    // yet flushed. The ink-set and spot-colour lines are cleared here because psResetWriter leaves
    // them alone.
    if (!buffer_)
        buffer_ = std::make_unique<std::uint8_t[]>(capacity);
    callback_ = callback;
    inkSetPresent_ = false;
    inkSetCode_ = RWCString();
    spotColorPresent_ = false;
    spotColorCode_ = RWCString();
    psResetWriter();
}

void PSLIB::psDestroyWriter()
{
    // Unflushed bytes are lost with the buffer, so the owner calls psFlush first if it wants them.
    // The null buffer is also what writeText tests to refuse later output.
    buffer_.reset();
    length_ = 0;
    title_ = RWCString();
    inkSetCode_ = RWCString();
    spotColorCode_ = RWCString();
    features_.mediaType.value = RWCString();
    colorSetup_ = {};
}

void PSLIB::psResetWriter()
{
    // These values repeat the member initialisers in the class, so that a reset writer and a new
    // one start alike. A changed default or an added job field has to be entered in both places.
    procSetsSent_ = 0;
    procSetsBegun_ = 0;
    dictionaryStack_ = {};
    stackDepth_ = 0;
    dataLength_ = 0;
    halftonePending_ = false;
    screenFrequency_ = 1060;
    screenAngle_ = 450;
    halftoneEnabled_ = false;
    mirror_ = false;
    negative_ = false;
    binaryData_ = false;
    ascii85Data_ = false;
    colorSetupPresent_ = false;
    colorSetup_ = {};
    processColorCmyk_ = false;
    length_ = 0;
    pageCount_ = 0;
    hexColumn_ = 0;
    title_ = RWCString();
    orientation_ = 0;
    featuresPending_ = false;
    features_ = Features{};
    layoutFlag_ = false;
    languageLevelCheckPending_ = false;
    errorHandler_ = false;
    // Bytes waiting for a full ASCII85 group belong to the old job; left here, they would be
    // prefixed to the next job's first data block.
    ascii85Count_ = 0;
    ascii85Group_ = 0;
    errorHandlerSent_ = false;
    boxWidth_ = 0;
    boxHeight_ = 0;
}

std::int32_t PSLIB::psFlush()
{
    // Without a callback the bytes stay in the buffer and length_ is unchanged, so a failed flush
    // frees no room.
    if (!callback_)
        return noCallback;
    if (length_ > 0)
        callback_->writeOutput(buffer_.get(), length_);
    length_ = 0;
    return 0;
}

// ---- Raw output ----------------------------------------------------------------------------

std::int32_t PSLIB::writeText(std::string_view text)
{
    if (!buffer_)
        return noCallback;
    // Flushing before a text that does not fit means a text of up to 8,192 bytes reaches the
    // callback in one piece, never split over two calls.
    if (capacity - length_ < text.size()) {
        const std::int32_t flushed = psFlush();
        if (flushed != 0) {
            // Keep what fits; the rest has nowhere to go.
            const std::size_t fits = std::min<std::size_t>(capacity - length_, text.size());
            std::memcpy(buffer_.get() + length_, text.data(), fits);
            length_ += static_cast<std::uint32_t>(fits);
            return flushed;
        }
    }
    // Longer than the whole buffer: in buffer-sized pieces.
    while (text.size() > capacity - length_) {
        // The buffer is empty on entry, since the flush above succeeded. A text of 9,000 bytes
        // sends 8,192 here and leaves 808 for the copy after the loop.
        const std::size_t piece = capacity - length_;
        std::memcpy(buffer_.get() + length_, text.data(), piece);
        length_ = capacity;
        text.remove_prefix(piece);
        if (const std::int32_t flushed = psFlush(); flushed != 0)
            return flushed;
    }
    std::memcpy(buffer_.get() + length_, text.data(), text.size());
    length_ += rwbytes::clampTo<std::uint32_t>(text.size());
    return 0;
}

std::int32_t PSLIB::psWriteString(const char* text)
{
    // A null pointer counts as an empty text and succeeds.
    return text ? writeText(text) : 0;
}

std::int32_t PSLIB::psWriteString(RWCString text)
{
    return writeText(text.view());
}

std::int32_t PSLIB::psWriteBytes(const void* bytes, std::uint32_t count)
{
    if (!bytes || count == 0)
        return buffer_ ? 0 : noCallback;
    return writeText(std::string_view(static_cast<const char*>(bytes), count));
}

// Each byte in the needsQuote set becomes two: 0x01, then the byte with bit 0x40 flipped. 0x04 is
// sent as 0x01 0x44, and the reader flips the bit back. The bytes argument is not tested for null,
// but is not read when count is 0.
std::int32_t PSLIB::psWriteBinarySafe(const void* bytes, std::uint32_t count)
{
    if (!buffer_)
        return noCallback;
    static constexpr auto quoted = [] {
        std::array<bool, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[static_cast<std::size_t>(b)] = needsQuote(static_cast<std::uint8_t>(b));
        return table;
    }();
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t i = 0;
    while (i < count) {
        // Two free bytes guarantee that n below is at least 1, so every pass makes progress, and
        // that a quoted pair never straddles a flush.
        if (capacity - length_ < 2) {
            if (const std::int32_t flushed = psFlush(); flushed != 0)
                return flushed;
        }
        // Room for a quoted pair before every byte, as the flush rule has
        // it: half the free space is bytes that fit whatever they are.
        std::uint8_t* out = buffer_.get() + length_;
        std::uint8_t* const start = out;
        const std::uint32_t n = std::min(count - i, (capacity - length_) / 2);
        for (const std::uint8_t* p = in + i; p != in + i + n; ++p) {
            const std::uint8_t b = *p;
            if (quoted[b]) {
                *out++ = 0x01;
                *out++ = static_cast<std::uint8_t>(b ^ 0x40);
            } else {
                *out++ = b;
            }
        }
        // If few bytes needed quoting, about half the free space is left and the next pass uses
        // it; the loop flushes only when less than a pair fits.
        i += n;
        length_ += static_cast<std::uint32_t>(out - start);
    }
    return 0;
}

std::int32_t PSLIB::psWriteData(const void* bytes, std::uint32_t count)
{
    return binaryData_ ? psWriteBinarySafe(bytes, count) : psWriteBytes(bytes, count);
}

void PSLIB::psCopyBytes(void* destination, const void* source, std::uint32_t count)
{
    // The regions may overlap. With a count of 0 neither pointer is touched, so both may be null.
    if (count)
        std::memmove(destination, source, count);
}

// ---- Numbers ----------------------------------------------------------------------------

std::int32_t PSLIB::writeFormatted(const char* format, ...)
{
    char text[80];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A text of 80 characters or more would have been cut, and a cut number is a wrong number, so
    // the error comment is written in its place.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof text)
        return numberError();
    return writeText(std::string_view(text, static_cast<std::size_t>(n)));
}

std::int32_t PSLIB::numberError()
{
    // The result of this write is ignored so that the caller learns of the formatting failure, not
    // of a full buffer.
    writeText(numberErrorText);
    return formatFailed;
}

std::int32_t PSLIB::writeInteger(std::int32_t value)
{
    // The space after each number separates it from the next token, so callers can write operands
    // one after another without adding any.
    char text[24];
    char* end = putDecimal(text, value);
    *end++ = ' ';
    return writeText(std::string_view(text, static_cast<std::size_t>(end - text)));
}

std::int32_t PSLIB::psWriteInt(std::int32_t value)
{
    return writeInteger(value);
}

std::int32_t PSLIB::psWriteLong(std::int32_t value)
{
    return writeInteger(value);
}

std::int32_t PSLIB::psWriteShort(std::int16_t value)
{
    return writeInteger(value);
}

std::int32_t PSLIB::psWriteUShort(std::uint16_t value)
{
    return writeInteger(value);
}

// Leaves out whatever PostScript does not need: 0.5 gives ".5000 ", 3 gives "3 ", -1.25 gives
// "-1.2500 " and 0 gives "0 ". Infinity and NaN have no PostScript form and go to numberError.
std::int32_t PSLIB::psWriteReal(float value)
{
    if (!std::isfinite(value))
        return numberError();
    char text[40];
    char* end = text;
    if (isNegative(value)) {
        *end++ = '-';
        value = std::fabs(value);
    }
    std::int32_t integer = 0;
    std::int32_t fraction = 0;
    splitReal(value, integer, fraction);
    if (integer != 0)
        end = putDecimal(end, integer);
    if (fraction != 0) {
        *end++ = '.';
        end = putFourDecimals(end, fraction);
    }
    // With both parts zero nothing has been written yet, and an operator would find an operand
    // missing, so the single 0 is needed.
    if (integer == 0 && fraction == 0)
        *end++ = '0';
    *end++ = ' ';
    return writeText(std::string_view(text, static_cast<std::size_t>(end - text)));
}

std::int32_t PSLIB::psWriteSignedReal(float value)
{
    if (!std::isfinite(value))
        return numberError();
    const char sign = isNegative(value) ? '-' : ' ';
    std::int32_t integer = 0;
    std::int32_t fraction = 0;
    splitReal(std::fabs(value), integer, fraction);
    char text[40];
    char* end = text;
    *end++ = sign;
    if (fraction == 0 || integer != 0)
        end = putDecimal(end, integer);
    if (fraction != 0) {
        *end++ = '.';
        end = putFourDecimals(end, fraction);
    }
    *end++ = ' ';
    return writeText(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// ---- Tokens ----------------------------------------------------------------------------

std::int32_t PSLIB::psWriteToken(std::uint32_t token, bool line)
{
    char text[6];
    // n ends up just past the last non-zero byte, so 0x5A42 writes "BZ" and drops the two empty
    // bytes above it. Starting at 1 is what makes token 0 write its one NUL.
    std::size_t n = 1;
    for (std::size_t i = 0; i < 4; ++i) {
        text[i] = static_cast<char>((token >> (8 * i)) & 0xFF);
        if (text[i] != 0)
            n = i + 1;
    }
    if (const std::int32_t r = writeText(std::string_view(text, n)); r != 0)
        return r;
    return writeText(line ? "\r\n" : " ");
}

std::int32_t PSLIB::psWriteOperatorLine(std::uint32_t token)
{
    return psWriteToken(token, true);
}

std::int32_t PSLIB::psWriteOperator(std::uint32_t token)
{
    return token == 0 ? 0 : psWriteToken(token, false);
}

// PostScript is postfix, so in this and the following writers the operands come before the
// operator. The first failure ends the call, with the operands already written left in the buffer.
// Token 0 writes the operands alone.
std::int32_t PSLIB::psWriteIntOp(std::int32_t value, std::uint32_t token)
{
    if (const std::int32_t r = psWriteInt(value); r != 0)
        return r;
    return psWriteOperator(token);
}

std::int32_t PSLIB::psWriteRealOp(float value, std::uint32_t token)
{
    if (const std::int32_t r = psWriteReal(value); r != 0)
        return r;
    return psWriteOperator(token);
}

std::int32_t PSLIB::psWriteIntPairOp(std::int16_t a, std::int16_t b, std::uint32_t token)
{
    for (std::int16_t v : {a, b})
        if (const std::int32_t r = psWriteInt(v); r != 0)
            return r;
    return psWriteOperator(token);
}

std::int32_t PSLIB::psWriteIntQuadOp(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d,
                                     std::uint32_t token)
{
    for (std::int16_t v : {a, b, c, d})
        if (const std::int32_t r = psWriteInt(v); r != 0)
            return r;
    return psWriteOperator(token);
}

std::int32_t PSLIB::psWriteRealPairOp(float a, float b, std::uint32_t token)
{
    for (float v : {a, b})
        if (const std::int32_t r = psWriteReal(v); r != 0)
            return r;
    return psWriteOperator(token);
}

// ---- Hexadecimal and arrays ----------------------------------------------------------------

std::int32_t PSLIB::writeHexDigits(const std::uint8_t* in, std::uint32_t count)
{
    if (count == 0)
        return 0;
    if (!buffer_)
        return noCallback;
    while (count > 0) {
        // A pair is never split across a flush, as when written pair by pair.
        if (capacity - length_ < 2) {
            if (const std::int32_t flushed = psFlush(); flushed != 0) {
                // A single free byte still takes the high digit before the failure is reported,
                // just as writeText keeps what fits.
                if (length_ < capacity)
                    buffer_[length_++] = static_cast<std::uint8_t>(hexPairs.digits[2 * in[0]]);
                return flushed;
            }
        }
        // At least two bytes are free here, so n is never 0 and the loop ends. A full buffer's
        // worth is 4,096 input bytes.
        const std::uint32_t n = std::min(count, (capacity - length_) / 2);
        std::uint8_t* out = buffer_.get() + length_;
        std::uint32_t i = 0;
#if defined(__SSE2__)
        // Sixteen bytes at a time: nibbles interleaved high first, then
        // '0' added and 7 more above 9.
        const __m128i nibble = _mm_set1_epi8(0x0F);
        const __m128i zero = _mm_set1_epi8('0');
        const __m128i nine = _mm_set1_epi8(9);
        const __m128i letters = _mm_set1_epi8('A' - '0' - 10);
        const auto digits = [&](__m128i v) {
            return _mm_add_epi8(_mm_add_epi8(v, zero), _mm_and_si128(_mm_cmpgt_epi8(v, nine), letters));
        };
        for (; i + 16 <= n; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            // There is no 8-bit shift, so the 16-bit one drags bits in from the neighbouring byte
            // and the mask removes them. For 0x3A, high is 3 and low is 10; 3 + 48 is '3' and 10 +
            // 48 + 7 is 'A'.
            const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), nibble);
            const __m128i low = _mm_and_si128(x, nibble);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), digits(_mm_unpacklo_epi8(high, low)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16),
                             digits(_mm_unpackhi_epi8(high, low)));
        }
#endif
        // Takes the up to 15 bytes the vector loop left over, or all of them where SSE2 is not
        // available.
        for (; i < n; ++i)
            std::memcpy(out + 2 * i, hexPairs.digits + 2 * in[i], 2);
        length_ += 2 * n;
        in += n;
        count -= n;
    }
    return 0;
}

std::int32_t PSLIB::psWriteHex(const void* bytes, std::uint32_t count)
{
    return writeHexDigits(static_cast<const std::uint8_t*>(bytes), count);
}

// Makes one PostScript hex string without line breaks: bytes 01 AB give <01AB>.
std::int32_t PSLIB::psWriteHexBytes(const void* bytes, std::uint32_t count)
{
    if (const std::int32_t r = writeText("<"); r != 0)
        return r;
    if (const std::int32_t r = psWriteHex(bytes, count); r != 0)
        return r;
    return writeText(">");
}

// The column lives in hexColumn_, so successive calls fill the same line until 78 digits are
// reached. From column 0 that takes 76 / 2 + 1 = 39 bytes; from column 76, one more byte.
std::int32_t PSLIB::psWriteHexRun(const void* bytes, std::uint32_t count)
{
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        // Pairs up to the one that takes the line past 76 digits.
        const std::uint32_t toLineEnd =
            hexColumn_ > 76 || hexColumn_ < 0 ? 1 : static_cast<std::uint32_t>(76 - hexColumn_) / 2 + 1;
        const std::uint32_t n = std::min(count, toLineEnd);
        if (const std::int32_t r = writeHexDigits(in, n); r != 0)
            return r;
        hexColumn_ += static_cast<std::int32_t>(2 * n);
        in += n;
        count -= n;
        if (hexColumn_ > 76) {
            // Reset only when a line is full. A last, shorter line stays open and gets no line end
            // here.
            hexColumn_ = 0;
            if (const std::int32_t r = writeText("\r\n"); r != 0)
                return r;
        }
    }
    return 0;
}

std::int32_t PSLIB::psWriteHexWords(const std::uint16_t* values, std::uint32_t count)
{
    std::string text = "<";
    std::int32_t column = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        for (int shift = 12; shift >= 0; shift -= 4)
            text += hexDigits[(values[i] >> shift) & 0x0F];
        column += 4;
        // Each word adds four digits, so the break comes after 19 words, at 76 digits, and a word
        // is never split. White space inside a hex string is ignored by PostScript.
        if (column > 74) {
            text += "\r\n";
            column = 0;
        }
    }
    text += "> ";
    return writeText(text);
}

std::int32_t PSLIB::psWriteIntArray(const std::int16_t* values, std::uint32_t count)
{
    if (const std::int32_t r = writeText("["); r != 0)
        return r;
    for (std::uint32_t i = 0; i < count; ++i)
        if (const std::int32_t r = psWriteInt(values[i]); r != 0)
            return r;
    return writeText("]");
}

// ---- Data blocks --------------------------------------------------------------------------

std::int32_t PSLIB::psBeginData(std::int32_t, bool opening)
{
    if (binaryData_)
        return 0;
    if (const std::int32_t r = writeText("\r\n"); r != 0)
        return r;
    return opening ? writeText(ascii85Data_ ? "<~" : "<") : 0;
}

// Binary mode is tested before ASCII85, here and in psBeginData and psEndData, so with both flags
// set all three agree on binary.
std::int32_t PSLIB::psWriteEncodedData(const void* bytes, std::uint32_t count)
{
    if (binaryData_)
        return psWriteBinarySafe(bytes, count);
    if (ascii85Data_) {
        psWriteAscii85(bytes, count, false);
        // psWriteAscii85 returns a byte count, which a caller would take for an error code.
        return 0;
    }
    return psWriteHex(bytes, count);
}

std::int32_t PSLIB::psEndData(std::int32_t compression, bool closing)
{
    if (closing) {
        std::int32_t r = 0;
        if (binaryData_) {
            if (compression == 1) {
                const std::uint8_t endOfData = 0x80;
                // 0x80 is not one of the quoted bytes, so the plain write sends the same as
                // psWriteBinarySafe would.
                r = psWriteBytes(&endOfData, 1);
            }
        } else if (ascii85Data_) {
            // Writes the one to three bytes still waiting from earlier psWriteEncodedData calls.
            // It has to precede the "~>", because the reader stops there. The null pointer is
            // never read, as count is 0.
            psWriteAscii85(nullptr, 0, true);
            r = writeText("~>");
        } else {
            r = writeText(">");
        }
        if (r != 0)
            return r;
    }
    return writeText("\r\n");
}

// Turns each four bytes into five base-85 characters. Bytes short of a full group stay in
// ascii85Group_ and ascii85Count_ for the next call, so data may arrive in pieces of any size. The
// line length is counted anew in each call.
std::int32_t PSLIB::psWriteAscii85(const void* bytes, std::uint32_t count, bool final)
{
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    // A line ends once it holds 65 characters: at most 69 and CR LF.
    char line[72];
    std::size_t used = 0;
    auto encode = [](std::uint32_t group, char* out) {
        // Filled from the last character back, since each division yields the lowest digit; the
        // result reads most significant first.
        for (int i = 4; i >= 0; --i) {
            out[i] = static_cast<char>('!' + group % 85);
            group /= 85;
        }
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        // The fast path needs an empty group. With two bytes waiting and six coming in, two are
        // added singly to complete the group and the other four go at once.
        if (ascii85Count_ == 0 && count - i >= 4) {
            // A whole group at once, first byte most significant.
            ascii85Group_ = (std::uint32_t{in[i]} << 24) | (std::uint32_t{in[i + 1]} << 16) |
                            (std::uint32_t{in[i + 2]} << 8) | in[i + 3];
            // Three here and one from the loop header step over the whole group.
            i += 3;
        } else {
            ascii85Group_ = (ascii85Group_ << 8) | in[i];
            if (++ascii85Count_ < 4)
                continue;
        }
        // 'z' stands for four zero bytes and is valid only for a full group; the final partial
        // group below is always spelled out.
        if (ascii85Group_ == 0) {
            line[used++] = 'z';
        } else {
            encode(ascii85Group_, line + used);
            used += 5;
        }
        ascii85Group_ = 0;
        ascii85Count_ = 0;
        if (used >= 65) {
            line[used++] = '\r';
            line[used++] = '\n';
            writeText(std::string_view(line, used));
            used = 0;
        }
    }
    std::int32_t consumed = static_cast<std::int32_t>(count);
    if (final && ascii85Count_ > 0) {
        const std::uint32_t left = ascii85Count_;
        char out[5];
        // The group is padded with zero bytes and only left + 1 characters are kept, from which a
        // decoder recovers the length. One byte 0x41 becomes 0x41000000 and is written as "5l".
        encode(ascii85Group_ << (8 * (4 - left)), out);
        std::memcpy(line + used, out, left + 1);
        used += left + 1;
        consumed += static_cast<std::int32_t>(left);
        ascii85Group_ = 0;
        ascii85Count_ = 0;
    }
    writeText(std::string_view(line, used));
    return consumed;
}

// ---- Mode setters --------------------------------------------------------------------------

std::int32_t PSLIB::psSetBinaryData(bool flag)
{
    binaryData_ = flag;
    return 0;
}

std::int32_t PSLIB::psSetAscii85(bool flag)
{
    ascii85Data_ = flag;
    return 0;
}

std::int32_t PSLIB::psSetMirror(bool flag)
{
    mirror_ = flag;
    return 0;
}

std::int32_t PSLIB::psSetNegative(bool flag)
{
    negative_ = flag;
    return 0;
}
