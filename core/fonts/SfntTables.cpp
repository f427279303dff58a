/*
 * Words a table's parse error: describe picks a phrase by the error's value, and message puts the
 * table's name before it.
 */
#include "SfntTables.h"

#include <iterator>

namespace sfnttables {

const char* describe(Error error) noexcept
{
    // In the order of Error.
    constexpr const char* sentences[] = {"", "is missing", "is cut short"};
    const auto i = static_cast<std::size_t>(error);
    return i < std::size(sentences) ? sentences[i] : "is damaged";
}

std::string message(Error error, const char* tag)
{
    // Otherwise none would give a sentence without an ending.
    if (error == Error::none)
        return {};
    return std::string("the ") + tag + " table " + describe(error);
}

} // namespace sfnttables
