/*
 * Finds a code's meaning by linear search, with a fixed sentence when none matches.
 */
#include "GErrorCodes.h"

namespace gerrorcodes {

const char* errorMeaning(std::uint16_t code) noexcept
{
    for (const ErrorMeaning& e : errorMeanings)
        if (e.code == code)
            return e.meaning;
    return "an error of the printer's back-end that the core does not list";
}

} // namespace gerrorcodes
