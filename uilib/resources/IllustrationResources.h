#pragma once
// The printer illustration's bitmaps and its item on pages 4000 and 7000,
// in the window stand-in's resource-source syntax. The bitmaps are drawn
// by bitmaps/GenerateIllustration.cpp.

#include "bitmaps/IllustrationBitmaps.h"

// Items of the property pages, placed inside their templates.
#define DRVUI_PAGE_4000_PICTURE_ITEMS \
    "  ownerdrawstatic 2021 112 80 136 128 notify\n"
#define DRVUI_PAGE_7000_PICTURE_ITEMS \
    "  ownerdrawstatic 2021 112 112 136 104 notify\n"
