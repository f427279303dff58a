/*
 * Refuses text whole rather than escaping it; tab is the one byte below 32 let through.
 */
#include "GPJLText.h"

bool GPJLText::isAcceptable(std::string_view text) noexcept
{
    for (char c : text) {
        // Unsigned, so bytes from 128 up do not compare as below 32.
        auto b = static_cast<unsigned char>(c);
        if ((b < 32 && b != 9) || b == '"')
            return false;
    }
    return true;
}

RWCString GPJLText::acceptableOrEmpty(const RWCString& text)
{
    return isAcceptable(std::string_view(text.data(), text.length())) ? text : RWCString();
}
