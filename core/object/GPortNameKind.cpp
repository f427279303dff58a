/*
 * Sorts a port name by testing its narrow text against fixed shapes, from the network prefix down
 * to the catch-all kind.
 */
#include "GPortNameKind.h"

#include "GStringConversion.h"

#include <string_view>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    // Only s is lowered, so the prefix must be passed in lower case.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[i]) != prefix[i])
            return false;
    return true;
}

// "lpt1", "LPT1:" and the like: the prefix, one digit and an optional colon.
bool isNumberedPort(std::string_view s, std::string_view prefix)
{
    if (!startsWithIgnoringCase(s, prefix))
        return false;
    // The fixed sizes and index 3 assume a three-letter prefix. "com10" has five characters but no
    // colon at the end, so it is not a numbered port.
    if (s.size() == 4)
        return isDigit(s[3]);
    return s.size() == 5 && isDigit(s[3]) && s[4] == ':';
}

} // namespace

int classifyPortName(const RWWString& name)
{
    RWCString narrow;
    toNarrowString(name, narrow);
    std::string_view s = narrow.view();
    // With no NUL, find returns npos and substr keeps the whole text.
    s = s.substr(0, s.find('\0'));

    if (s.starts_with("\\\\"))
        return GPortNameKind::networkPath;
    if (isNumberedPort(s, "lpt"))
        return GPortNameKind::parallelPort;
    if (isNumberedPort(s, "com"))
        return GPortNameKind::serialPort;
    if (s.size() == 5 && startsWithIgnoringCase(s, "file:"))
        return GPortNameKind::filePort;
    return GPortNameKind::otherName;
}
