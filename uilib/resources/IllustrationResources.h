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

// Page 6000: the watermark selection, its edit button and picture, the
// scale percent and the output paper group.
#define DRVUI_PAGE_6000_ITEMS \
    "  static 6010 8 8 60 8 \"Watermark:\"\n"                                                                 \
    "  combobox 6011 70 6 120 60 tabstop\n"                                                                   \
    "  pushbutton 6013 70 22 60 14 \"Edit...\"\n"                                                             \
    "  ownerdrawstatic 6019 140 22 40 30\n"                                                                   \
    "  static 6020 8 64 60 8 \"Scale (%):\"\n"                                                                \
    "  edit 6021 70 62 30 12 tabstop\n"                                                                       \
    "  static 6022 102 64 10 8 \"%\"\n"                                                                       \
    "  scrollbar 6023 114 62 10 12 vertical\n"                                                                \
    "  autocheckbox 6024 8 84 180 10 tabstop \"Print document on\"\n"                                          \
    "  combobox 6033 20 96 120 60 tabstop\n"                                                                  \
    "  autocheckbox 6034 20 112 150 10 tabstop \"Scale to fit\"\n"

// Page 3000: the stapling check box.
#define DRVUI_PAGE_3000_STAPLE_ITEMS \
    "  autocheckbox 3027 8 168 100 10 tabstop \"Staple\"\n"

#define DRVUI_ILLUSTRATION_STRINGS \
    {11617, u"Print document on"},
