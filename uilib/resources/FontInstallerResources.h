/*
 * Lays out three dialogs as text and supplies the UTF-16 strings that go with them. The adjacent
 * literals of the source macro fuse into one string, and the newline at the end of each literal is
 * what keeps one statement apart from the next. A dialog statement gives number, width, height and
 * title; the item lines below it give kind, number, left, top, width, height, text and flags. The
 * installer sets two multiple-selection lists side by side with their buttons beneath, while the
 * result dialog pairs a label with a list for each of three outcomes and offers OK alone.
 */
#pragma once
// The font installer (sub-dialog 7100), the add-fonts dialog (7200), its
// result dialog (7300) and their strings.

#define DRVUI_FONT_INSTALLER_SOURCE                                                                            \
    "dialog 7100 260 160 \"Font Installer\"\n"                                                                \
    "  static 7101 8 6 120 8 \"Font images:\"\n"                                                              \
    "  listbox 7105 8 16 120 100 multi tabstop\n"                                                             \
    "  pushbutton 7107 8 120 56 14 \"Remove\"\n"                                                              \
    "  pushbutton 7110 72 120 56 14 \"Add...\"\n"                                                             \
    "  static 7108 136 6 116 8 \"Fonts:\"\n"                                                                  \
    "  listbox 7109 136 16 116 100 multi tabstop\n"                                                           \
    "  pushbutton 7106 136 120 116 14 \"Enable Font\"\n"                                                      \
    "  defpushbutton 1 140 140 52 14 \"OK\"\n"                                                                \
    "  pushbutton 2 200 140 52 14 \"Cancel\"\n"                                                               \
    "dialog 7200 220 80 \"Add Fonts\"\n"                                                                      \
    "  static 7203 8 8 60 8 \"Title:\"\n"                                                                     \
    "  edit 7204 70 6 142 12 tabstop\n"                                                                       \
    "  static 7205 8 26 204 8 \"\"\n"                                                                         \
    "  pushbutton 7201 8 42 60 14 \"Browse...\"\n"                                                            \
    "  defpushbutton 1 100 60 52 14 \"OK\"\n"                                                                 \
    "  pushbutton 2 160 60 52 14 \"Cancel\"\n"                                                                \
    "dialog 7300 260 180 \"Add Fonts Result\"\n"                                                              \
    "  static 7302 8 6 244 8 \"Files that could not be read:\"\n"                                             \
    "  listbox 7303 8 16 244 40\n"                                                                            \
    "  static 7305 8 60 244 8 \"Fonts that could not be used:\"\n"                                            \
    "  listbox 7306 8 70 244 40\n"                                                                            \
    "  static 7308 8 114 244 8 \"Fonts without a screen font:\"\n"                                            \
    "  listbox 7309 8 124 244 34\n"                                                                           \
    "  defpushbutton 1 200 162 52 14 \"OK\"\n"

// Each entry pairs a number with its text, and the last one keeps its comma, so the macro can
// stand before further entries in one braced table. 13100 repeats the text that button 7106 has in
// the template; change the two together. 13102 and 13103 begin with a blank so that they can be
// joined directly behind other text. The numbers skip 13108, so a number can't be turned into a
// position in the list. 13200 to 13203 have no gap: Dimm n is 13199 + n, which makes Dimm 3 entry
// 13202.
#define DRVUI_FONT_INSTALLER_STRINGS                                                                           \
    {13100, u"Enable Font"}, {13101, u"Disable Font"}, {13102, u" (Enable)"}, {13103, u" (Disable)"},          \
        {13104, u"Add Fonts"}, {13105, u"Font files"}, {13106, u"PFM files"}, {13107, u"Font images"},         \
        {13109, u"PCM files"}, {13110, u"fontconv.DLL"},                                                      \
        {13111, u"The font converter could not be loaded."}, {13112, u"Font Installer"},                       \
        {13113, u"The font changes could not be written to these font images:"},                              \
        {13200, u"New Font Dimm 1"}, {13201, u"New Font Dimm 2"}, {13202, u"New Font Dimm 3"},                 \
        {13203, u"New Font Dimm 4"},
