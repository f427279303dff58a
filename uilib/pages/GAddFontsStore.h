#pragma once
// What adding fonts collects for the result dialog: the fonts without a
// screen font, the files whose font could not be used, and the files that
// could not be read.

#include "RWWString.h"

#include <vector>

class GAddFontsStore {
public:
    std::vector<RWWString> withoutScreenFont;
    std::vector<RWWString> unusable;
    std::vector<RWWString> unreadable;
    std::int32_t added = 0;
};
