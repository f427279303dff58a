#pragma once
// The printer illustration's bitmaps and its item on pages 4000 and 7000,
// the items of page 6000, the watermark edit dialog and their strings, in
// the window stand-in's resource-source syntax. The bitmaps are drawn by
// bitmaps/GenerateIllustration.cpp.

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

// The watermark edit dialog.
#define DRVUI_WATERMARK_DIALOG_SOURCE \
    "dialog 5000 260 176 \"Edit Watermark\"\n"                                                             \
    "  static 5001 8 8 110 8 \"Watermarks:\"\n"                                                            \
    "  listbox 5002 8 18 110 92\n"                                                                          \
    "  pushbutton 5003 8 114 52 14 \"New\"\n"                                                              \
    "  pushbutton 5004 66 114 52 14 \"Delete\"\n"                                                          \
    "  static 5005 126 8 60 8 \"Text:\"\n"                                                                 \
    "  edit 5006 126 18 126 12 tabstop\n"                                                                   \
    "  static 5011 126 36 40 8 \"Font:\"\n"                                                                \
    "  combobox 5012 168 34 84 80\n"                                                                        \
    "  static 5013 126 52 40 8 \"Shade:\"\n"                                                               \
    "  combobox 5014 168 50 84 80\n"                                                                        \
    "  static 5018 126 68 40 8 \"Style:\"\n"                                                               \
    "  combobox 5019 168 66 84 80\n"                                                                        \
    "  static 5026 126 84 40 8 \"Colour:\"\n"                                                              \
    "  combobox 5027 168 82 84 80 style=0x10\n"                                                             \
    "  static 5015 126 100 40 8 \"Size:\"\n"                                                               \
    "  edit 5016 168 98 30 12 tabstop\n"                                                                    \
    "  updown 5017 198 98 10 12\n"                                                                          \
    "  autoradiobutton 5008 8 136 70 10 group \"Diagonal\"\n"                                              \
    "  autoradiobutton 5009 80 136 70 10 \"Horizontal\"\n"                                                 \
    "  autoradiobutton 5021 152 136 40 10 \"Angle\"\n"                                                     \
    "  edit 5022 194 134 30 12 tabstop\n"                                                                   \
    "  updown 5028 224 134 10 12\n"                                                                         \
    "  defpushbutton 1 142 156 50 14 \"OK\"\n"                                                             \
    "  pushbutton 2 202 156 50 14 \"Cancel\"\n"

#define DRVUI_ILLUSTRATION_STRINGS \
    {11617, u"Print document on"}, {13602, u"This text is reserved. Type another text."},
