#pragma once
#include "DevicePageResources.h"
#include "QualityLayoutResources.h"
#include "QuicksetResources.h"
#include "IllustrationResources.h"
// The property pages' templates as the entry points build them (their
// conflict indicators placed; the other controls come with each page's
// contents), the indicators' hand cursor and pictures, and the texts of the
// availability rules and the indicators. Page 2000 is the paper page's.

#define DRVUI_FRAMEWORK_PAGES_SOURCE                                                                          \
    "cursor 11270 \"hand\"\n"                                                                                 \
    "dialog 1000 252 218 \"Orientation\"\n"                                                                   \
    DRVUI_PAGE_1000_QUALITY_ITEMS \
    "  ownerdrawbutton 1013 236 4 12 12\n"                                                                    \
    "dialog 3000 252 218 \"Finishing\"\n"                                                                     \
    DRVUI_PAGE_3000_ITEMS \
    DRVUI_PAGE_3000_STAPLE_ITEMS \
    DRVUI_PAGE_3000_QUALITY_ITEMS \
    DRVUI_PAGE_3000_FRAMEWORK_ITEMS DRVUI_QUICKSET_ITEMS \
    "  static 3036 8 8 160 10 \"Document options\"\n"                                                         \
    "  edit 3015 8 20 120 10 tabstop\n"                                                                       \
    "  updown 3016 130 20 80 60\n"                                                                            \
    "  ownerdrawbutton 3018 214 20 12 12\n"                                                                   \
    "  static 3017 8 21 120 8 \"\"\n"                                                                         \
    "  autocheckbox 3019 8 36 160 10 \"Print page borders\"\n"                                                \
    "  static 3040 8 48 160 10 \"\"\n"                                                                        \
    "  combobox 3041 8 58 160 60\n"                                                                          \
    "  ownerdrawbutton 3013 214 80 12 12\n"                                                                   \
    "  ownerdrawbutton 3026 214 96 12 12\n"                                                                   \
    "  ownerdrawbutton 3028 214 112 12 12\n"                                                                  \
    "  ownerdrawbutton 3037 214 128 12 12\n"                                                                  \
    "  ownerdrawbutton 1013 236 4 12 12\n"                                                                    \
    "dialog 4000 252 218 \"Destination\"\n"                                                                   \
    DRVUI_PAGE_4000_ITEMS \
    DRVUI_PAGE_4000_PICTURE_ITEMS \
    "  ownerdrawbutton 1013 236 4 12 12\n"                                                                    \
    "dialog 6000 252 218 \"Effects\"\n"                                                                       \
    DRVUI_PAGE_6000_FRAMEWORK_ITEMS DRVUI_QUICKSET_ITEMS \
    DRVUI_PAGE_6000_ITEMS \
    "  ownerdrawbutton 6025 214 20 12 12\n"                                                                   \
    "  ownerdrawbutton 6026 214 36 12 12\n"                                                                   \
    "  ownerdrawbutton 6014 214 52 12 12\n"                                                                   \
    "  ownerdrawbutton 1013 236 4 12 12\n"                                                                    \
    "dialog 6500 252 218 \"PostScript\"\n"                                                                    \
    DRVUI_PAGE_6500_QUALITY_ITEMS \
    "  ownerdrawbutton 1013 236 4 12 12\n"                                                                    \
    "dialog 7000 252 218 \"Configure\"\n"                                                                     \
    DRVUI_PAGE_7000_ITEMS \
    DRVUI_PAGE_7000_PICTURE_ITEMS \
    "  ownerdrawbutton 7021 214 20 12 12\n"                                                                   \
    "  ownerdrawbutton 7051 214 36 12 12\n"                                                                   \
    "dialog 12000 252 218 \"Trays\"\n" \
    DRVUI_PAGE_12000_ITEMS

// Entries of the string table.
#define DRVUI_FRAMEWORK_PAGE_STRINGS                                                                          \
    {5108, u"Not available while the document is scaled."},                                                 \
        {5109, u"Not available while several pages are printed on one sheet."},                             \
        {5110, u"Not available together with this layout option."},                                         \
        {5115, u"Not available while a booklet is printed."},                                                \
        {5135, u"Not available while the document is fitted to another paper size."},                       \
        {5136, u"The installed options were read from the printer."},                                        \
        {5137, u"You do not have permission to change some of these settings."},                             \
        {5144, u"The printer cannot report its installed options."},                                         \
        {5153, u"Not available with this colour mode."},                                                     \
        {5301, u"The document is printed on a paper size other than its own."},                              \
        {11901, u"Why is this option unavailable?"},

// The conflict indicators' pictures (12 x 12 PNGs): 11280/11281 a note,
// 11282/11283 the access-rights note, the second of each pair pressed.
inline constexpr unsigned char drvuiPicture11280[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x0c, 0x08, 0x02, 0x00, 0x00, 0x00, 0xd9, 0x17, 0xcb,
    0xb0, 0x00, 0x00, 0x00, 0x31, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x38, 0x40, 0x04, 0x60,
    0x80, 0xb3, 0x3e, 0x9c, 0x60, 0x40, 0x43, 0xe8, 0x8a, 0xe0, 0x12, 0x10, 0x80, 0xa6, 0x8e, 0x01,
    0xcd, 0x0c, 0x34, 0x45, 0x10, 0x75, 0x03, 0xac, 0x08, 0xab, 0x1f, 0x89, 0x36, 0x89, 0xa8, 0x20,
    0x20, 0x36, 0x30, 0xf1, 0x03, 0x00, 0x24, 0xc9, 0xfd, 0x31, 0x5b, 0xa5, 0x09, 0xb6, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};
inline constexpr unsigned char drvuiPicture11281[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x0c, 0x08, 0x02, 0x00, 0x00, 0x00, 0xd9, 0x17, 0xcb,
    0xb0, 0x00, 0x00, 0x00, 0x2f, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x38, 0x40, 0x04, 0x60,
    0x20, 0x59, 0xd1, 0x87, 0x13, 0x0c, 0x68, 0x08, 0x5d, 0x11, 0x5c, 0x02, 0x02, 0x90, 0xd5, 0x31,
    0x60, 0x9a, 0x81, 0xa6, 0x08, 0x24, 0x32, 0xe0, 0x8a, 0x30, 0x11, 0x29, 0x26, 0x11, 0x15, 0x04,
    0xf8, 0x03, 0x13, 0x00, 0x35, 0xee, 0xfd, 0x31, 0x02, 0x54, 0x93, 0x18, 0x00, 0x00, 0x00, 0x00,
    0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};
inline constexpr unsigned char drvuiPicture11282[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x0c, 0x08, 0x02, 0x00, 0x00, 0x00, 0xd9, 0x17, 0xcb,
    0xb0, 0x00, 0x00, 0x00, 0x3b, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x38, 0x40, 0x04, 0x60,
    0x40, 0xb0, 0x18, 0x16, 0xa0, 0x21, 0x74, 0x45, 0x70, 0x89, 0xff, 0x60, 0x80, 0xa6, 0x8e, 0x01,
    0xab, 0x19, 0x68, 0xe6, 0x31, 0x60, 0x1a, 0x83, 0x6c, 0x12, 0x16, 0x45, 0x98, 0xd6, 0xd1, 0x5a,
    0x11, 0x4e, 0x87, 0xc3, 0xd5, 0xfd, 0x47, 0x02, 0xe8, 0x41, 0x40, 0x6c, 0x60, 0xe2, 0x07, 0x00,
    0xbc, 0x62, 0xd8, 0x74, 0x58, 0xaf, 0xe4, 0xa5, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44,
    0xae, 0x42, 0x60, 0x82,
};
inline constexpr unsigned char drvuiPicture11283[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x0c, 0x08, 0x02, 0x00, 0x00, 0x00, 0xd9, 0x17, 0xcb,
    0xb0, 0x00, 0x00, 0x00, 0x3a, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x38, 0x40, 0x04, 0x60,
    0x20, 0x59, 0x11, 0x03, 0xc3, 0x02, 0x34, 0x84, 0xae, 0x08, 0x2e, 0xf1, 0x1f, 0x0c, 0x90, 0xd5,
    0x31, 0xe0, 0x32, 0x03, 0x05, 0x61, 0x35, 0x06, 0xd9, 0x24, 0x2c, 0x8a, 0x30, 0xad, 0xa3, 0xb5,
    0x22, 0x9c, 0x0e, 0x87, 0xab, 0xfb, 0x8f, 0x04, 0xd0, 0x83, 0x00, 0x7f, 0x60, 0x02, 0x00, 0x8b,
    0x69, 0xd8, 0x74, 0x95, 0x44, 0xd4, 0x1f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae,
    0x42, 0x60, 0x82,
};

// Entries of the bitmap table.
#define DRVUI_FRAMEWORK_PICTURES \
    {11280, drvuiPicture11280, sizeof drvuiPicture11280}, \
    {11281, drvuiPicture11281, sizeof drvuiPicture11281}, \
    {11282, drvuiPicture11282, sizeof drvuiPicture11282}, \
    {11283, drvuiPicture11283, sizeof drvuiPicture11283},
