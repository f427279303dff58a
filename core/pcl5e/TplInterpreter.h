#pragma once
// The command-template interpreter that writes nearly every PCL 5e and
// vector-language byte of the back-end. A template is a short text:
//   #hh            the byte hh (hex; any other character counts as 0)
//   %% and %0      a "%" and a NUL
//   %f expr %Xd    an expression field: postfix expression on 32-bit reals,
//                  written in format X with digit d
//   %i expr %s ... %e ... %E   a nesting conditional
//   %op%Xd         a direct field: a variable letter or a decimal literal
// Formats: A decimal (d > 0 zero-pads to d characters), F fixed point with
// d of four fraction digits, G vector polyline encoding with d fractional
// bits, I big-endian binary of d bytes (0 = 4), s nothing, any other letter
// little-endian binary.
//
// Templates are also data (page-size commands of the configuration, font
// selection texts, media-type names), so the interpreter never trusts one:
// the stack is bounded (an underflow pops 0, an overflow is dropped),
// number tokens and literals are capped, every scan stops at the NUL,
// reals out of the integer range saturate (NaN gives 0), and a run into a
// caller's buffer never writes past its capacity. Sound templates give the
// same bytes either way.

#include <cstdint>

struct TplBuffer;

struct TplInterpreter {
    static constexpr int stackSize = 100;

    const char* templateText;    ///< the template to run; at its start again after a run
    TplBuffer* buffer;           ///< destination when writing to the stream
    std::uint8_t* callerBuffer;  ///< destination when writing into a caller's buffer
    std::int32_t callerCapacity; ///< bytes the caller's buffer holds
    std::int32_t emitted;        ///< bytes emitted by the current run (dropped ones included)
    std::int32_t toStream;       ///< 1 into the byte output buffer, 0 into the caller buffer
    std::int32_t variables[8];   ///< A to H
    float stack[stackSize];      ///< evaluation stack
    std::int32_t depth;          ///< values on the stack
};

/// No template, no buffers, variables A-H 0.
void tplInit(TplInterpreter* interpreter);
/// Runs the template into the byte output buffer; the bytes emitted
/// (including those a failed buffer dropped).
std::int32_t tplRunToStream(TplInterpreter* interpreter);
/// Runs the template into `buffer` from its first byte, never past
/// `capacity`; the bytes written there. `emitted` keeps the count the
/// template meant to write, so a caller can see a cut.
std::int32_t tplRunToBuffer(TplInterpreter* interpreter, std::uint8_t* buffer, std::int32_t capacity);

/// A template reduced to what nearly every command is, literal bytes and
/// one-variable decimal, polyline-encoded, one-byte binary or fixed point
/// fields ("%fA%A0", "%fA%G0", "%fA%I1", "%fA%F2") and the font height and
/// pitch fields ("%f25 2/A+25/i25*100/%F2", "%f12000 25 2/A+25/i25*/%F2"),
/// so that a command costs no parsing. `code` holds pieces: a length n
/// (below `capacity`) and n literal bytes, or 0x80 (decimal), 0x88
/// (encoded), 0x90 (byte), 0x98 (fixed point), 0xA0 (height) or 0xA8
/// (pitch) + a variable index for a field.
struct TplProgram {
    static constexpr int capacity = 64;
    std::uint8_t code[capacity];
    std::uint8_t length;
    std::uint8_t usable; ///< 0 when the template holds anything else
};

/// Compiles `text`; the program is usable only when it gives exactly the
/// bytes tplRunToStream gives for every value of the variables.
TplProgram tplCompile(const char* text) noexcept;
/// Runs a usable program into the byte output buffer, as tplRunToStream
/// would run its template (`templateText` is not read).
std::int32_t tplRunProgram(TplInterpreter* interpreter, const TplProgram& program);

/// Variable index of a letter A-H, or -1.
constexpr int tplVariable(char letter) noexcept
{
    return letter >= 'A' && letter <= 'H' ? letter - 'A' : -1;
}

/// Writes `value` polyline-encoded without fraction bits (the sign in the
/// lowest bit, then six bits a byte, low first, the last one marked) at
/// `out`; at most 11 bytes. Returns the end.
inline char* tplEncodePolyline(char* out, std::int64_t value) noexcept
{
    std::uint64_t code =
        value >= 0 ? static_cast<std::uint64_t>(value) * 2 : (0u - static_cast<std::uint64_t>(value)) * 2 + 1;
    while (code >= 64) {
        *out++ = static_cast<char>(63 + (code & 63));
        code >>= 6;
    }
    *out++ = static_cast<char>(191 + code);
    return out;
}

/// The real truncated toward zero, saturated to 32 bits; NaN gives 0.
std::int32_t tplTruncate(float value) noexcept;
