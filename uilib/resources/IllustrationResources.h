/*
 * Describes the watermark editor as a text template, brings in the illustration's bitmap data
 * through its include, and adds two strings. The template puts the list of watermarks on the left
 * with New and Delete under it, and the properties of an entry on the right. The angle choices and
 * the sheet preview come below. 5008, 5009 and 5021 form one radio group, opened by the flag on
 * 5008, so choosing one clears the other two. Each updown begins where its edit field ends: 5022
 * spans 194 to 224, and 5028 starts at 224. Of the four combo boxes, 5027 alone carries an extra
 * style value.
 */
#pragma once
// The printer illustration's bitmaps, the watermark edit dialog and their
// strings, in the window stand-in's resource-source syntax. The bitmaps are
// drawn by bitmaps/GenerateIllustration.cpp.

#include "bitmaps/IllustrationBitmaps.h"

// The watermark edit dialog, with its indicator and the sheet preview.
#define DRVUI_WATERMARK_DIALOG_SOURCE \
    "dialog 5000 260 230 \"Edit Watermark\"\n"                                                             \
    "  static 5001 8 8 110 8 \"Watermarks:\"\n"                                                            \
    "  listbox 5002 8 18 110 92\n"                                                                          \
    "  pushbutton 5003 8 114 52 14 \"New\"\n"                                                              \
    "  pushbutton 5004 66 114 52 14 \"Delete\"\n"                                                          \
    "  static 5005 126 8 60 8 \"Text:\"\n"                                                                 \
    "  edit 5006 126 18 126 12 tabstop\n"                                                                   \
    "  static 5011 126 36 40 8 \"Font:\"\n"                                                                \
    "  combobox 5012 168 34 84 12\n"                                                                        \
    "  static 5013 126 52 40 8 \"Shade:\"\n"                                                               \
    "  combobox 5014 168 50 84 12\n"                                                                        \
    "  static 5018 126 68 40 8 \"Style:\"\n"                                                               \
    "  combobox 5019 168 66 84 12\n"                                                                        \
    "  static 5026 126 84 40 8 \"Colour:\"\n"                                                              \
    "  combobox 5027 168 82 84 12 style=0x10\n"                                                             \
    "  static 5015 126 100 40 8 \"Size:\"\n"                                                               \
    "  edit 5016 168 98 30 12 tabstop\n"                                                                    \
    "  updown 5017 198 98 10 12\n"                                                                          \
    "  autoradiobutton 5008 8 136 70 10 group \"Diagonal\"\n"                                              \
    "  autoradiobutton 5009 80 136 70 10 \"Horizontal\"\n"                                                 \
    "  autoradiobutton 5021 152 136 40 10 \"Angle\"\n"                                                     \
    "  edit 5022 194 134 30 12 tabstop\n"                                                                   \
    "  updown 5028 224 134 10 12\n"                                                                         \
    "  ownerdrawbutton 5020 240 134 12 12\n"                                                                \
    "  ownerdrawstatic 1070 8 152 90 56 notify\n"                                                          \
    "  defpushbutton 1 142 210 50 14 \"OK\"\n"                                                             \
    "  pushbutton 2 202 210 50 14 \"Cancel\"\n"

// 11617 repeats the text of check box 6024 on the effects page, so a change of wording has to be
// made in both places. 13602 has no places to fill in and can be shown as it stands. The closing
// comma lets further entries follow this macro in the same braced table, and a comma before the
// closing brace is legal too, so the macro may also come last.
#define DRVUI_ILLUSTRATION_STRINGS \
    {11617, u"Print document on"}, {13602, u"This text is reserved. Type another text."},
