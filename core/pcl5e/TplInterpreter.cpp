#include "TplInterpreter.h"

#include "TplBuffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

constexpr int maxNumberDigits = 7;   // characters of an expression number
constexpr int maxLiteralDigits = 11; // digits of a direct literal

int hexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Whether `count` bytes go straight into the output buffer's free room: the
// buffer's own writers do the same, and flush or drop the rest.
bool fitsInBuffer(const TplInterpreter* t, std::size_t count)
{
    const TplBuffer* b = t->buffer;
    return b && b->error == 0 && static_cast<std::size_t>(b->room) >= count;
}

void putInBuffer(TplInterpreter* t, const char* bytes, std::size_t count)
{
    TplBuffer* b = t->buffer;
    std::memcpy(b->position, bytes, count);
    b->position += count;
    b->room -= static_cast<std::int32_t>(count);
    b->total += static_cast<std::int64_t>(count);
}

void emitByte(TplInterpreter* t, std::uint8_t byte)
{
    if (t->toStream) {
        if (fitsInBuffer(t, 1)) {
            TplBuffer* b = t->buffer;
            *b->position++ = byte;
            --b->room;
            ++b->total;
        } else {
            tplWriteByte(t->buffer, byte);
        }
    } else if (t->callerBuffer && t->emitted >= 0 && t->emitted < t->callerCapacity) {
        t->callerBuffer[t->emitted] = byte;
    }
    if (t->emitted < std::numeric_limits<std::int32_t>::max())
        ++t->emitted;
}

void emitBytes(TplInterpreter* t, const char* text, std::size_t count)
{
    if (t->toStream) {
        if (fitsInBuffer(t, count))
            putInBuffer(t, text, count);
        else
            tplWriteBytes(t->buffer, reinterpret_cast<const std::uint8_t*>(text), static_cast<std::int32_t>(count));
        const std::int64_t emitted = std::int64_t{t->emitted} + static_cast<std::int64_t>(count);
        t->emitted = static_cast<std::int32_t>(std::min<std::int64_t>(emitted, std::numeric_limits<std::int32_t>::max()));
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        emitByte(t, static_cast<std::uint8_t>(text[i]));
}

void push(TplInterpreter* t, float value)
{
    if (t->depth < TplInterpreter::stackSize)
        t->stack[t->depth++] = value;
}

float pop(TplInterpreter* t)
{
    return t->depth > 0 ? t->stack[--t->depth] : 0.0f;
}

float divide(float a, float b)
{
    if (b != 0.0f)
        return a / b;
    if (a > 0.0f)
        return std::numeric_limits<float>::infinity();
    if (a < 0.0f)
        return -std::numeric_limits<float>::infinity();
    return std::numeric_limits<float>::quiet_NaN();
}

// Decimal text of v zero-padded on the left to `width` characters (the
// zeros stand before a minus sign too).
void emitDecimal(TplInterpreter* t, std::int32_t v, int width)
{
    // Numbers are most of a vector page's bytes: no printf here.
    char text[24];
    char* const digits = text + 8; // room for the zeros of the widest width (7)
    const char* const end = std::to_chars(digits, text + sizeof text, v).ptr;
    char* begin = digits;
    for (int n = static_cast<int>(end - digits); n < width && begin > text; ++n)
        *--begin = '0';
    emitBytes(t, begin, static_cast<std::size_t>(end - begin));
}

void emitBinary(TplInterpreter* t, std::uint32_t v, char digit, bool bigEndian)
{
    int count = 0;
    switch (digit) {
    case '1':
        count = 1;
        break;
    case '2':
        count = 2;
        break;
    case '3':
        count = 3;
        break;
    case '4':
    case '0':
        count = 4;
        break;
    default:
        return;
    }
    for (int i = 0; i < count; ++i) {
        const int shift = bigEndian ? 8 * (count - 1 - i) : 8 * i;
        emitByte(t, static_cast<std::uint8_t>(v >> shift));
    }
}

// The four decimals "%F" writes after the point of `real`, whose whole
// part is `whole`.
std::int32_t fixedDecimals(float real, std::int32_t whole) noexcept
{
    const float fraction = std::fabs((real - static_cast<float>(whole)) * 10000.0f);
    return std::isfinite(fraction) && fraction < 10000.0f ? static_cast<std::int32_t>(fraction) : 0;
}

// Writes a value in format `letter` with `digit`; a format without a digit
// ("s") consumes none. Returns whether the digit was consumed.
bool formatValue(TplInterpreter* t, char letter, char digit, std::int32_t value, float real)
{
    const int n = isDigit(digit) ? digit - '0' : -1;
    switch (letter) {
    case 's':
        return false;
    case 'A':
        if (n == 0)
            emitDecimal(t, value, 0);
        else if (n >= 1 && n <= 7)
            emitDecimal(t, value, n);
        return true;
    case 'F': {
        if (value == 0 && real < 0.0f)
            emitByte(t, '-');
        emitDecimal(t, value, 0);
        emitByte(t, '.');
        const std::int32_t digits = fixedDecimals(real, value);
        const char text[4] = {static_cast<char>('0' + digits / 1000), static_cast<char>('0' + digits / 100 % 10),
                              static_cast<char>('0' + digits / 10 % 10), static_cast<char>('0' + digits % 10)};
        emitBytes(t, text, static_cast<std::size_t>(n < 0 ? 0 : (n > 4 ? 4 : n)));
        return true;
    }
    case 'G': {
        const float scaled = n > 0 ? std::ldexp(real, n) : real;
        char text[11];
        emitBytes(t, text, static_cast<std::size_t>(tplEncodePolyline(text, tplTruncate(scaled)) - text));
        return true;
    }
    case 'I':
        emitBinary(t, static_cast<std::uint32_t>(value), digit, true);
        return true;
    case '\0':
        return false;
    default:
        emitBinary(t, static_cast<std::uint32_t>(value), digit, false);
        return true;
    }
}

// Moves past the matching "%<target>" at nesting level 0, or to the NUL.
const char* skip(const char* p, char target)
{
    int nesting = 0;
    while (*p) {
        if (p[0] == '%' && p[1] == '%') {
            p += 2;
        } else if (p[0] == '%' && p[1] == 'i') {
            ++nesting;
            p += 2;
        } else if (p[0] == '%' && p[1] == 'E' && nesting > 0) {
            --nesting;
            p += 2;
        } else if (nesting == 0 && p[0] == '%' && p[1] == target) {
            return p + 2;
        } else {
            ++p;
        }
    }
    return p;
}

// Evaluates the expression from `p` to the next "%" (or the NUL); returns
// the position of that "%" (or the NUL) and the popped result.
const char* evaluate(TplInterpreter* t, const char* p, float& result)
{
    // Most fields are one variable: what its push and pop would give.
    if (const int v = tplVariable(*p); v >= 0 && (p[1] == '%' || p[1] == '\0') &&
                                       t->depth < TplInterpreter::stackSize) {
        result = static_cast<float>(t->variables[v]);
        return p + 1;
    }
    while (*p && *p != '%') {
        const char c = *p;
        if (tplVariable(c) >= 0) {
            push(t, static_cast<float>(t->variables[tplVariable(c)]));
            ++p;
        } else if (isDigit(c) || c == '.') {
            std::int32_t whole = 0;
            int characters = 0;
            int fractionDigits = 0;
            bool point = false;
            while (isDigit(*p) || (*p == '.' && !point)) {
                if (characters < maxNumberDigits) {
                    if (*p == '.') {
                        point = true;
                    } else {
                        whole = whole * 10 + (*p - '0');
                        if (point)
                            ++fractionDigits;
                    }
                } else if (*p == '.') {
                    point = true; // a point past the cap still ends the number at the next one
                }
                ++characters;
                ++p;
            }
            float value = static_cast<float>(whole);
            for (int i = 0; i < fractionDigits; ++i)
                value = value / 10.0f;
            push(t, value);
        } else {
            switch (c) {
            case '+':
            case '-':
            case '*':
            case '/':
            case '<':
            case '=':
            case '>': {
                const float b = pop(t);
                const float a = pop(t);
                float r = 0.0f;
                switch (c) {
                case '+':
                    r = a + b;
                    break;
                case '-':
                    r = a - b;
                    break;
                case '*':
                    r = a * b;
                    break;
                case '/':
                    r = divide(a, b);
                    break;
                case '<':
                    r = a < b ? 1.0f : 0.0f;
                    break;
                case '=':
                    r = a == b ? 1.0f : 0.0f;
                    break;
                default:
                    r = a > b ? 1.0f : 0.0f;
                    break;
                }
                push(t, r);
                break;
            }
            case '!':
                push(t, pop(t) == 0.0f ? 1.0f : 0.0f);
                break;
            case 'i':
                push(t, std::trunc(pop(t)));
                break;
            default:
                break;
            }
            ++p;
        }
    }
    result = pop(t);
    return p;
}

// A direct field's operand from `p` to the next "%": the value, and the
// position of that "%" (or the NUL).
const char* directOperand(const TplInterpreter* t, const char* p, std::int32_t& value)
{
    value = 0;
    if (isDigit(*p)) {
        std::int64_t literal = 0;
        int digits = 0;
        for (; isDigit(*p); ++p)
            if (digits++ < maxLiteralDigits)
                literal = literal * 10 + (*p - '0');
        value = literal > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                                   : static_cast<std::int32_t>(literal);
    } else if (tplVariable(*p) >= 0) {
        value = t->variables[tplVariable(*p)];
    }
    while (*p && *p != '%')
        ++p;
    return p;
}

void run(TplInterpreter* t)
{
    t->emitted = 0;
    t->depth = 0;
    if (!t->templateText)
        return;
    const char* const start = t->templateText;
    const char* p = start;
    while (*p) {
        const char c = *p;
        if (c == '#') {
            int value = 0;
            int used = 1;
            if (p[1]) {
                value = hexDigit(p[1]) * 16;
                used = 2;
                if (p[2]) {
                    value += hexDigit(p[2]);
                    used = 3;
                }
            }
            emitByte(t, static_cast<std::uint8_t>(value));
            p += used;
            continue;
        }
        if (c != '%') {
            // A run of plain characters goes out at once.
            const char* q = p + 1;
            while (*q && *q != '%' && *q != '#')
                ++q;
            emitBytes(t, p, static_cast<std::size_t>(q - p));
            p = q;
            continue;
        }
        const char next = p[1];
        if (next == '\0') {
            ++p; // a trailing "%" ends the template
        } else if (next == '%') {
            emitByte(t, '%');
            p += 2;
        } else if (next == '0') {
            emitByte(t, 0);
            p += 2;
        } else if (next == 'f' || next == 'i') {
            float real = 0.0f;
            p = evaluate(t, p + 2, real);
            const std::int32_t value = tplTruncate(real);
            char letter = '\0';
            char digit = '\0';
            if (*p == '%') {
                letter = p[1];
                digit = letter ? p[2] : '\0';
            }
            const bool consumed = formatValue(t, letter, digit, value, real);
            if (*p == '%')
                p += letter ? (consumed && digit ? 3 : 2) : 1;
            if (next == 'i' && value == 0)
                p = skip(p, 'e');
        } else if (next == 'e') {
            p = skip(p + 2, 'E');
        } else if (next == 'E') {
            p += 2;
        } else {
            std::int32_t value = 0;
            p = directOperand(t, p + 1, value);
            if (*p == '%') {
                const char letter = p[1];
                const char digit = letter ? p[2] : '\0';
                const bool consumed = formatValue(t, letter, digit, value, static_cast<float>(value));
                p += letter ? (consumed && digit ? 3 : 2) : 1;
            }
        }
    }
    t->templateText = start;
}

// Appends a literal byte to the program's open run (`run` its length's
// place, -1 for none); false when the program is full.
bool compileLiteral(TplProgram& program, int& run, std::uint8_t byte)
{
    const int room = TplProgram::capacity - program.length;
    if (run < 0) {
        if (room < 2)
            return false;
        run = program.length;
        program.code[program.length++] = 0;
    } else if (room < 1) {
        return false;
    }
    ++program.code[run];
    program.code[program.length++] = byte;
    return true;
}

bool isHexDigit(char c) noexcept
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

namespace {

// The fields a program takes, by their code (0x80 + 8 x the index): a
// decimal, a polyline-encoded number, one binary byte and a fixed point
// number with two digits.
constexpr const char* fieldFormats[4] = {"%A0", "%G0", "%I1", "%F2"};

// The font size fields, a height in 1/7200 inch written in points to the
// quarter point and the pitch of that height, by their code (0xA0 + 8 x
// the index), written with the variable A.
constexpr const char* sizeFields[2] = {"%f25 2/A+25/i25*100/%F2", "%f12000 25 2/A+25/i25*/%F2"};
constexpr std::uint8_t heightField = 0xA0, pitchField = 0xA8;

// The length of the size field at `p` and its code, or 0.
int matchSizeField(const char* p, std::uint8_t& code) noexcept
{
    for (int k = 0; k < 2; ++k) {
        const std::string_view f = sizeFields[k];
        const std::size_t letter = f.find('A');
        // The text before the letter first: a shorter template ends there.
        if (std::strncmp(p, f.data(), letter) != 0)
            continue;
        const int v = tplVariable(p[letter]);
        if (v < 0 || std::strncmp(p + letter + 1, f.data() + letter + 1, f.size() - letter - 1) != 0)
            continue;
        code = static_cast<std::uint8_t>((k == 0 ? heightField : pitchField) + v);
        return static_cast<int>(f.size());
    }
    return 0;
}

// The size fields' arithmetic, step by step on 32-bit reals as the
// interpreter's stack runs it.
float quarterPoints(std::int32_t v) noexcept
{
    return std::trunc((25.0f / 2.0f + static_cast<float>(v)) / 25.0f);
}

// "%F2" of a real, at `out`; returns the end.
char* writeFixed2(char* out, char* limit, float real) noexcept
{
    const std::int32_t value = tplTruncate(real);
    if (value == 0 && real < 0.0f)
        *out++ = '-';
    out = std::to_chars(out, limit, value).ptr;
    *out++ = '.';
    const std::int32_t digits = fixedDecimals(real, value);
    *out++ = static_cast<char>('0' + digits / 1000);
    *out++ = static_cast<char>('0' + digits / 100 % 10);
    return out;
}

} // namespace

TplProgram tplCompile(const char* text) noexcept
{
    TplProgram program{};
    if (!text)
        return program;
    int run = -1;
    for (const char* p = text; *p;) {
        std::uint8_t byte = 0;
        const bool field = p[0] == '%' && p[1] == 'f' && tplVariable(p[2]) >= 0;
        int kind = -1;
        for (int k = 0; field && kind < 0 && k < 4; ++k)
            if (std::strncmp(p + 3, fieldFormats[k], 3) == 0)
                kind = k;
        std::uint8_t sizeCode = 0;
        const int sizeLength = field || p[0] != '%' ? 0 : matchSizeField(p, sizeCode);
        if (kind >= 0 || sizeLength > 0) {
            if (program.length >= TplProgram::capacity)
                return TplProgram{};
            program.code[program.length++] =
                sizeLength > 0 ? sizeCode : static_cast<std::uint8_t>(0x80 + kind * 8 + tplVariable(p[2]));
            run = -1;
            p += sizeLength > 0 ? sizeLength : 6;
            continue;
        }
        if (p[0] == '#' && isHexDigit(p[1]) && isHexDigit(p[2])) {
            byte = static_cast<std::uint8_t>(hexDigit(p[1]) * 16 + hexDigit(p[2]));
            p += 3;
        } else if (p[0] == '%' && (p[1] == '%' || p[1] == '0')) {
            byte = p[1] == '%' ? '%' : 0;
            p += 2;
        } else if (p[0] != '%' && p[0] != '#') {
            byte = static_cast<std::uint8_t>(*p++);
        } else {
            return TplProgram{};
        }
        if (!compileLiteral(program, run, byte))
            return TplProgram{};
    }
    program.usable = 1;
    return program;
}

std::int32_t tplRunProgram(TplInterpreter* t, const TplProgram& program)
{
    t->toStream = 1;
    t->emitted = 0;
    t->depth = 0;
    // Straight into the output buffer when the longest text fits there (a
    // piece's code byte stands for at most 14 characters, "-2147483648.00").
    char text[TplProgram::capacity * 14];
    const bool direct = fitsInBuffer(t, sizeof text);
    char* const begin = direct ? reinterpret_cast<char*>(t->buffer->position) : text;
    char* out = begin;
    for (std::size_t i = 0; i < program.length;) {
        const std::uint8_t op = program.code[i++];
        if (op & 0x80) {
            const std::int32_t v = t->variables[op & 7];
            // A real holds every integer up to 2^24 exactly: only larger ones
            // go through it.
            const std::int32_t value =
                v >= -(1 << 24) && v <= (1 << 24) ? v : tplTruncate(static_cast<float>(v));
            switch (op & 0xF8) {
            case 0x88:
                out = tplEncodePolyline(out, value);
                break;
            case 0x90:
                *out++ = static_cast<char>(static_cast<std::uint8_t>(value));
                break;
            case 0x98:
                out = writeFixed2(out, begin + sizeof text, static_cast<float>(v));
                break;
            case heightField:
                out = writeFixed2(out, begin + sizeof text, quarterPoints(v) * 25.0f / 100.0f);
                break;
            case pitchField: {
                // A height that rounds to 0 points divides 12000 by 0.
                const float size = quarterPoints(v) * 25.0f;
                out = writeFixed2(out, begin + sizeof text,
                                  size != 0.0f ? 12000.0f / size : std::numeric_limits<float>::infinity());
                break;
            }
            default:
                out = std::to_chars(out, begin + sizeof text, value).ptr;
                break;
            }
        } else {
            std::memcpy(out, program.code + i, op);
            out += op;
            i += op;
        }
    }
    const auto used = static_cast<std::size_t>(out - begin);
    if (direct) {
        TplBuffer* b = t->buffer;
        b->position += used;
        b->room -= static_cast<std::int32_t>(used);
        b->total += static_cast<std::int64_t>(used);
        t->emitted = static_cast<std::int32_t>(used);
    } else {
        emitBytes(t, text, used);
    }
    return t->emitted;
}

std::int32_t tplTruncate(float value) noexcept
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

void tplInit(TplInterpreter* interpreter)
{
    std::memset(interpreter, 0, sizeof *interpreter);
}

std::int32_t tplRunToStream(TplInterpreter* interpreter)
{
    interpreter->toStream = 1;
    run(interpreter);
    return interpreter->emitted;
}

std::int32_t tplRunToBuffer(TplInterpreter* interpreter, std::uint8_t* buffer, std::int32_t capacity)
{
    interpreter->toStream = 0;
    interpreter->callerBuffer = buffer;
    interpreter->callerCapacity = buffer && capacity > 0 ? capacity : 0;
    run(interpreter);
    const std::int32_t written = interpreter->emitted < interpreter->callerCapacity
                                     ? interpreter->emitted
                                     : interpreter->callerCapacity;
    interpreter->callerBuffer = nullptr;
    interpreter->callerCapacity = 0;
    return written;
}
