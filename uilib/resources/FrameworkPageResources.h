/*
 * Supplies the text templates of seven property pages with a hand cursor, their messages and four
 * small pictures, and pulls in the headers with related resources. Nothing here runs: the macros
 * take effect where they are expanded, the page source as one long string, the messages and
 * pictures as entries of braced tables. A control, message or picture is tied to the code that
 * uses it by its number, so renumbering one here means changing its users too. The pages share one
 * size, 252 by 218, and controls that recur on several pages keep their numbers, which lets common
 * code address them alike.
 */
#pragma once
#include "DevicePageResources.h"
#include "QualityLayoutResources.h"
#include "QuicksetResources.h"
#include "IllustrationResources.h"

// The property pages' templates, every item the page contents place, and
// the indicators' hand cursor and pictures, and the texts of the
// availability rules and the indicators. Page 2000 is the paper page's.
// The document pages end with one row: the quick sets, the access
// indicator and the about button. On page 3000 stapling and binding share
// a row (one output accessory offers one of them) and the rows below it
// are placed by the pages-per-sheet rule; the frame's top is placed by
// what the printer has, so rows it does not offer lie above the frame.

#define DRVUI_FRAMEWORK_PAGES_SOURCE                                                                          \
    "cursor 11270 \"hand\"\n"                                                                                 \
    "dialog 1000 252 218 \"Basics\"\n" \
    "  edit 1021 8 8 40 12 tabstop\n" \
    "  updown 1022 48 8 10 12\n" \
    "  static 1024 62 10 60 8 \"copy\"\n" \
    "  static 1023 62 10 60 8 \"copies\"\n" \
    "  autoradiobutton 1031 8 30 120 10 group \"Portrait\"\n" \
    "  autoradiobutton 1032 8 42 120 10 \"Landscape\"\n" \
    "  autocheckbox 1033 8 56 120 10 group \"Rotate by 180 degrees\"\n" \
    "  pushbutton 1050 8 76 60 14 \"About...\"\n" \
    "  ownerdrawstatic 1070 172 110 76 80 notify\n" \
    "  combobox 1011 8 198 110 12 editable tabstop\n" \
    "  pushbutton 1012 122 197 40 14 \"Save\"\n" \
    "  ownerdrawbutton 1013 166 198 12 12\n" \
    "  ownerdrawbutton 11525 206 196 40 16\n" \
    "dialog 3000 252 218 \"Finishing\"\n" \
    "  static 3030 8 184 144 8 \"\"\n" \
    "  groupbox 3010 4 4 164 134 \"Paper handling\"\n" \
    "  autocheckbox 3011 8 16 140 10 tabstop \"Print on both sides\"\n" \
    "  ownerdrawbutton 3013 154 15 12 12\n" \
    "  autocheckbox 3012 18 28 130 10 \"Flip pages up\"\n" \
    "  static 3024 8 46 40 8 \"Booklet:\"\n" \
    "  combobox 3025 50 44 102 12 tabstop\n" \
    "  ownerdrawbutton 3026 154 44 12 12\n" \
    "  autocheckbox 3027 8 67 96 10 tabstop \"Staple\"\n" \
    "  pushbutton 3029 106 66 46 12 \"Options...\"\n" \
    "  ownerdrawbutton 3028 154 66 12 12\n" \
    "  autocheckbox 3036 8 67 144 10 tabstop \"Bind\"\n" \
    "  ownerdrawbutton 3037 154 66 12 12\n" \
    "  edit 3015 8 85 30 12 tabstop\n" \
    "  updown 3016 38 85 10 12\n" \
    "  ownerdrawbutton 3018 154 85 12 12\n" \
    "  static 3017 52 86 100 8 \"pages per sheet\"\n" \
    "  autocheckbox 3019 8 101 144 10 \"Print page borders\"\n" \
    "  static 3040 8 113 144 8 \"Page order:\"\n" \
    "  combobox 3041 8 123 144 12 tabstop\n" \
    "  ownerdrawstatic 1070 172 6 76 80 notify\n" \
    "  autoradiobutton 3031 176 92 72 10 group \"Best quality\"\n" \
    "  autoradiobutton 3032 176 104 72 10 \"Faster printing\"\n" \
    "  autoradiobutton 3033 176 116 72 10 \"Custom\"\n" \
    "  pushbutton 3034 176 130 60 14 group \"Details...\"\n" \
    "  autocheckbox 3035 176 150 72 10 \"Lighten\"\n" \
    "  autoradiobutton 3042 176 164 72 10 group \"Colour\"\n" \
    "  autoradiobutton 3043 176 176 72 10 \"Greyscale\"\n" \
    "  combobox 1011 8 198 110 12 editable tabstop\n" \
    "  pushbutton 1012 122 197 40 14 \"Save\"\n" \
    "  ownerdrawbutton 1013 166 198 12 12\n" \
    "  ownerdrawbutton 11525 206 196 40 16\n" \
    "dialog 4000 252 218 \"Destination\"\n" \
    "  static 4017 8 8 60 8 \"Job storage:\"\n" \
    "  combobox 4018 70 6 80 12 tabstop\n" \
    "  pushbutton 4019 154 5 50 14 \"Options...\"\n" \
    "  static 4009 8 24 60 8 \"Output bin:\"\n" \
    "  static 4021 8 32 60 8 \"\"\n" \
    "  combobox 4022 70 24 134 12 tabstop\n" \
    "  static 4023 8 44 60 8 \"Processing:\"\n" \
    "  combobox 4024 70 42 134 12 tabstop\n" \
    "  ownerdrawstatic 2021 8 62 136 128 notify\n" \
    "  ownerdrawstatic 1070 152 62 96 96 notify\n" \
    "  combobox 1011 8 198 110 12 editable tabstop\n" \
    "  pushbutton 1012 122 197 40 14 \"Save\"\n" \
    "  ownerdrawbutton 1013 166 198 12 12\n" \
    "  ownerdrawbutton 11525 206 196 40 16\n" \
    "dialog 6000 252 218 \"Effects\"\n" \
    "  static 6010 8 8 60 8 \"Watermark:\"\n" \
    "  combobox 6011 8 18 140 12 tabstop\n" \
    "  ownerdrawbutton 6014 156 18 12 12\n" \
    "  pushbutton 6013 8 34 50 14 \"Edit...\"\n" \
    "  autocheckbox 6012 8 50 110 10 tabstop \"On the first page only\"\n" \
    "  ownerdrawstatic 6019 124 34 24 24\n" \
    "  static 6020 8 66 50 8 \"Scale:\"\n" \
    "  edit 6021 60 64 30 12 tabstop\n" \
    "  static 6022 92 66 10 8 \"%\"\n" \
    "  scrollbar 6023 104 64 10 12 vertical\n" \
    "  ownerdrawbutton 6025 156 64 12 12\n" \
    "  autocheckbox 6024 8 84 140 10 tabstop \"Print document on\"\n" \
    "  ownerdrawbutton 6026 156 83 12 12\n" \
    "  combobox 6033 20 96 128 12 tabstop\n" \
    "  autocheckbox 6034 20 112 128 10 tabstop \"Scale to fit\"\n" \
    "  ownerdrawstatic 1070 172 6 76 80 notify\n" \
    "  combobox 1011 8 198 110 12 editable tabstop\n" \
    "  pushbutton 1012 122 197 40 14 \"Save\"\n" \
    "  ownerdrawbutton 1013 166 198 12 12\n" \
    "  ownerdrawbutton 11525 206 196 40 16\n" \
    "dialog 6500 252 218 \"PostScript\"\n" \
    "  static 6528 8 8 60 8 \"Output:\"\n" \
    "  combobox 6514 70 6 96 12 tabstop\n" \
    "  static 6527 8 26 60 8 \"Data:\"\n" \
    "  combobox 6523 70 24 96 12 tabstop\n" \
    "  autocheckbox 6531 8 44 158 10 \"Mirror image\"\n" \
    "  autocheckbox 6532 8 56 158 10 \"Negative image\"\n" \
    "  pushbutton 6530 8 74 80 14 \"Advanced...\"\n" \
    "  static 6529 8 98 60 8 \"Fonts:\"\n" \
    "  combobox 6515 70 96 96 12 tabstop\n" \
    "  ownerdrawstatic 1070 172 6 76 80 notify\n" \
    "  combobox 1011 8 198 110 12 editable tabstop\n" \
    "  pushbutton 1012 122 197 40 14 \"Save\"\n" \
    "  ownerdrawbutton 1013 166 198 12 12\n" \
    "  ownerdrawbutton 11525 206 196 40 16\n" \
    "dialog 7000 252 218 \"Configure\"\n" \
    "  autocheckbox 7022 8 6 110 10 \"Envelope feeder\"\n" \
    "  autocheckbox 7039 8 18 110 10 \"Storage cabinet\"\n" \
    "  autocheckbox 7024 124 6 100 10 \"Collation\"\n" \
    "  autocheckbox 7023 124 18 100 10 \"Duplex unit\"\n" \
    "  ownerdrawbutton 7021 234 5 12 12\n" \
    "  static -1 8 34 64 8 \"Output accessory:\"\n" \
    "  combobox 7033 74 32 110 12 tabstop\n" \
    "  static 7036 8 50 64 8 \"Mode:\"\n" \
    "  combobox 7035 74 48 110 12 tabstop\n" \
    "  static -1 8 66 64 8 \"Input accessory:\"\n" \
    "  combobox 7037 74 64 110 12 tabstop\n" \
    "  ownerdrawstatic 2021 8 82 136 128 notify\n" \
    "  pushbutton 7049 150 86 80 14 \"More...\"\n" \
    "  pushbutton 7052 150 104 80 14 \"Update now\"\n" \
    "  ownerdrawbutton 7051 234 105 12 12\n" \
    "  ownerdrawbutton 11525 206 196 40 16\n" \
    "dialog 12000 252 218 \"Trays\"\n" \
    "  static -1 8 10 56 8 \"Tray:\"\n" \
    "  combobox 12003 66 8 130 12 tabstop\n" \
    "  static -1 8 28 56 8 \"Paper size:\"\n" \
    "  combobox 12006 66 26 130 12 tabstop\n" \
    "  static -1 8 46 56 8 \"Media type:\"\n" \
    "  combobox 12008 66 44 130 12 tabstop\n" \
    "  pushbutton 12009 66 62 60 14 \"Reset all\"\n" \
    "  ownerdrawbutton 11525 206 196 40 16\n"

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
        {11901, u"Why is this option unavailable?"}, {11904, u"About this option"},                          \
        {13620, u"The %1 must lie between %2 and %3; it is set to %4."},                                     \
        {13621, u"The %1 takes a whole number between %2 and %3; it stays %4."},                             \
        {13622, u"number of copies"}, {13623, u"scale in per cent"}, {13624, u"watermark size in points"},  \
        {13625, u"The %1 takes a number between %2 and %3; it stays %4."},                                   \
        {13626, u"printer memory in megabytes"},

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
// The pressed picture's number is the normal one plus one: 11280 gives 11281, and 11282 gives
// 11283. A new pair should keep to this, with the normal picture first. The two arrays of a pair
// differ in length, here 104 bytes against 106 for 11280, so a size must be taken from the array
// it belongs to and can't be shared within the pair.
inline constexpr unsigned char drvuiPicture11281[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x0c, 0x08, 0x02, 0x00, 0x00, 0x00, 0xd9, 0x17, 0xcb,
    0xb0, 0x00, 0x00, 0x00, 0x2f, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x38, 0x40, 0x04, 0x60,
    0x20, 0x59, 0xd1, 0x87, 0x13, 0x0c, 0x68, 0x08, 0x5d, 0x11, 0x5c, 0x02, 0x02, 0x90, 0xd5, 0x31,
    0x60, 0x9a, 0x81, 0xa6, 0x08, 0x24, 0x32, 0xe0, 0x8a, 0x30, 0x11, 0x29, 0x26, 0x11, 0x15, 0x04,
    0xf8, 0x03, 0x13, 0x00, 0x35, 0xee, 0xfd, 0x31, 0x02, 0x54, 0x93, 0x18, 0x00, 0x00, 0x00, 0x00,
    0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};
// The inline keyword gives the array one definition for the whole program, although several source
// files may include this header; a plain constexpr array would be a separate copy in each of them.
// The data has static lifetime, so a table may hold a bare pointer to it and nobody has to free
// it. It is constant, so code that wants to alter the picture needs its own copy.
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
// The picture table below takes the size with sizeof, which works because the array's length is
// still part of its type there; once the name has turned into a pointer, the same expression would
// give the pointer's size. This array comes to 115 bytes, seven rows of 16 and one of 3, and the
// table follows by itself when bytes are added or removed. The bytes are binary data with zeros in
// them, so string functions can't find the length. A further picture needs both an array and a
// line in the table.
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
