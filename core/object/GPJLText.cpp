/*
 * Tests or rewrites text byte by byte for use inside a quoted PJL string.
 */
#include "GPJLText.h"

bool GPJLText::isAcceptable(std::string_view text) noexcept
{
    for (char c : text) {
        // Where char is signed, bytes from 128 up would otherwise compare as below 32.
        auto b = static_cast<unsigned char>(c);
        if ((b < 32 && b != 9) || b == '"')
            return false;
    }
    return true;
}

std::string GPJLText::carried(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '"')
            out += '\'';
        else if (b >= 32 || b == 9)
            out += c;
    }
    return out;
}
