#pragma once
// Portable virtual input stream, the reading twin of RWpostream. A value
// that is malformed or out of range for the type asked for fails the stream.

#include "RWvistream.h"

#include <string>

class RWpistream : public RWvistream {
public:
    explicit RWpistream(std::istream& is);

protected:
    std::uint32_t getUnsigned(unsigned width) override;
    std::int32_t getSigned(unsigned width) override;
    float getFloat() override;
    double getDouble() override;
    void getBytes(std::uint8_t* p, std::size_t n) override;

private:
    /// The next token: skips leading white space, stops after the white
    /// space that ends it. Empty (and the stream failed) when there is none.
    std::string token();
    void skipSpace();
};
