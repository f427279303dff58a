#pragma once
// The strings of the watermark definitions: the no-watermark entry, the
// default definitions and their sizes, the name suffix, the limit's
// message and the style, colour and shade names; and the library's
// version block, whose translation gives the default watermark font.

#define DRVUI_WATERMARK_SOURCE                                                                               \
    "version\n"                                                                                               \
    "  translation 0409 04E4\n"

#define DRVUI_WATERMARK_STRINGS                                                                              \
    {11060, u"<none>"}, {11061, u"Regular"}, {11062, u"Bold"}, {11063, u"Italic"}, {11064, u"Bold Italic"},   \
        {11067, u"Grey"}, {11072, u" "}, {11074, u"Confidential"}, {11075, u"Top Secret"},                  \
        {11076, u"Draft"}, {11077, u"72"}, {11078, u"48"}, {11079, u"80"}, {11080, u"48"},                     \
        {11081, u"No more watermarks can be added. Delete one first."}, {11083, u"Red"}, {11084, u"Yellow"},   \
        {11085, u"Green"}, {11086, u"Cyan"}, {11087, u"Blue"}, {11088, u"Magenta"}, {11089, u"Lightest"},      \
        {11090, u"Custom shade"}, {11091, u"Very light"}, {11092, u"Light"}, {11093, u"Medium light"},        \
        {11094, u"Medium"}, {11095, u"Medium dark"}, {11096, u"Dark"}, {11097, u"Darkest"},
