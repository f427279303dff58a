#pragma once
// Portable virtual input stream, the reading twin of RWpostream. A value
// that is malformed or out of range for the type asked for fails the stream.

#include "RWvistream.h"

#include <cstddef>
#include <string_view>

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
    /// No value of this format is longer than a double's shortest form.
    static constexpr std::size_t longestToken = 64;
    /// The next token, in `buffer`: skips leading white space, stops after
    /// the white space that ends it. Empty (and the stream failed) when
    /// there is none or it is longer than longestToken.
    std::string_view token(char (&buffer)[longestToken]);
    void skipSpace();
};
