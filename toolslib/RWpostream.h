#pragma once
// Portable virtual output stream: text that any machine reads back.
// Every value is one line: integers in decimal, floating point in the
// shortest form that reads back exactly, byte arrays as ':' and their
// printable characters with "\xx" (two hex digits) for '\' and every byte
// outside '!'..'~'. Numbers never depend on the C locale.

#include "RWvostream.h"

class RWpostream : public RWvostream {
public:
    explicit RWpostream(std::ostream& os);

protected:
    void putUnsigned(std::uint32_t v, unsigned width) override;
    void putSigned(std::int32_t v, unsigned width) override;
    void putFloat(float v) override;
    void putDouble(double v) override;
    void putBytes(const std::uint8_t* p, std::size_t n) override;
};
