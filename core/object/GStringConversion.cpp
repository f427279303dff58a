/*
 * Each conversion builds its result through the string classes and assigns it whole, replacing
 * whatever the output held before.
 */
#include "GStringConversion.h"

int toWideString(const RWCString& narrow, RWWString& wide)
{
    wide = RWWString(narrow.data(), RWWString::multiByte);
    return 1;
}

int toWideString(const RWWString& source, RWWString& target)
{
    target = source;
    return 1;
}

int toNarrowString(const RWWString& wide, RWCString& narrow)
{
    narrow = wide.isAscii() ? wide.toAscii() : wide.toMultiByte();
    return 1;
}
