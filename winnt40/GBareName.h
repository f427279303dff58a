#pragma once
// Names read from printer data or the configuration that the module turns
// into files or libraries: only a plain file name is taken.

#include "RWWString.h"

namespace drvui {

/// A plain file name: no folder, drive, UNC or parent part.
inline bool isBareName(const RWWString& name)
{
    if (name.isNull() || name.view() == u"." || name.view() == u"..")
        return false;
    for (const char16_t c : name.view())
        if (c == u'\\' || c == u'/' || c == u':' || c == 0)
            return false;
    return true;
}

} // namespace drvui
