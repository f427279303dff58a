/*
 * Returns fixed build constants: version words through references, date and time as new strings.
 */
#include "GLibraryVersion.h"

void getLibraryVersion(std::uint32_t& first, std::uint32_t& second) noexcept
{
    first = libraryVersionFirst;
    second = libraryVersionSecond;
}

RWCString getLibraryBuildDate()
{
    return RWCString("Jul  7 2000");
}

RWCString getLibraryBuildTime()
{
    return RWCString("22:09:22");
}
