/*
 * Describes the paper page and the dialog for custom paper sizes as one text, and supplies the
 * strings for both. The page runs from a wide owner-drawn button through paper source, size and
 * media type to the back cover choices, with the sheet picture beside them. The size dialog takes
 * a name, a width and a height, in inches or millimetres. Several controls lie on top of each
 * other, so the templates are complete only once code has chosen which of them to show.
 */
#pragma once
// The paper page (template 2000), its custom paper size dialog (8000) and
// their strings, in the window stand-in's resource-source syntax. The page
// ends with the row of every document page: quick sets, the access
// indicator and the about button.

#define DRVUI_PAPER_PAGE_SOURCE                                                                               \
    "dialog 2000 252 218 \"Paper\"\n" \
    "  ownerdrawbutton 2010 6 4 240 20 tabstop\n" \
    "  static 2011 6 26 240 2 \"\"\n" \
    "  static 2013 8 30 100 8 \"Paper source:\"\n" \
    "  static 2059 8 30 100 8 \"Other pages:\"\n" \
    "  static 2060 8 30 100 8 \"Back cover:\"\n" \
    "  combobox 2020 8 40 100 12 tabstop\n" \
    "  static 2019 8 56 100 8 \"Paper size:\"\n" \
    "  combobox 2015 8 66 100 12 tabstop\n" \
    "  pushbutton 2016 8 82 50 14 \"Custom...\"\n" \
    "  ownerdrawbutton 2024 62 83 12 12\n" \
    "  static 2014 8 98 100 8 \"\"\n" \
    "  static 2017 8 110 100 8 \"Media type:\"\n" \
    "  combobox 2018 8 120 100 12 tabstop\n" \
    "  autoradiobutton 2056 8 136 100 10 group \"No back cover\"\n" \
    "  autoradiobutton 2057 8 146 100 10 \"Blank back cover\"\n" \
    "  autoradiobutton 2058 8 156 100 10 \"Printed back cover\"\n" \
    "  ownerdrawstatic 2021 112 30 136 128 notify\n" \
    "  static 2012 4 168 180 2 \"\"\n" \
    "  autocheckbox 2022 8 172 150 10 tabstop \"Use a different source for the other pages\"\n" \
    "  static 2023 20 184 130 8 \"\"\n" \
    "  ownerdrawbutton 2025 160 172 12 12\n" \
    "  ownerdrawstatic 1070 188 158 60 36 notify\n" \
    "  combobox 1011 8 198 110 12 editable tabstop\n" \
    "  pushbutton 1012 122 197 40 14 \"Save\"\n" \
    "  ownerdrawbutton 1013 166 198 12 12\n" \
    "  ownerdrawbutton 11525 206 196 40 16\n" \
    "dialog 8000 224 96 \"Custom Paper Size\"\n"                                                               \
    "  static 8001 8 8 60 8 \"Name:\"\n"                                                                       \
    "  combobox 2050 8 18 120 12 editable tabstop\n"                                                           \
    "  pushbutton 2051 144 17 72 14 \"Save\"\n"                                                                \
    "  static 8002 8 38 40 8 \"Width:\"\n"                                                                     \
    "  edit 11411 50 36 40 12 tabstop\n"                                                                       \
    "  updown 11412 90 36 10 12\n"                                                                             \
    "  static 11430 104 38 20 8 \"in\"\n"                                                                       \
    "  static 11432 104 38 20 8 \"mm\"\n"                                                                       \
    "  static 8003 8 54 40 8 \"Height:\"\n"                                                                    \
    "  edit 11421 50 52 40 12 tabstop\n"                                                                       \
    "  updown 11422 90 52 10 12\n"                                                                             \
    "  static 11431 104 54 20 8 \"in\"\n"                                                                       \
    "  static 11433 104 54 20 8 \"mm\"\n"                                                                       \
    "  pushbutton 2052 144 35 72 14 \"Millimetres\"\n"                                                         \
    "  pushbutton 8 8 76 64 14 \"Use\"\n"                                                                      \
    "  defpushbutton 1 80 76 64 14 \"OK\"\n"                                                                   \
    "  pushbutton 2 152 76 64 14 \"Cancel\"\n"

// The entries are not in numeric order, 11013 comes before 11008, so look them up by number and
// don't assume a sorted table. 11020 to 11022 carry their own blanks: "210", 11020, "297" and
// 11021 join to "210 x 297 mm". 11004 and 11005 are the nouns for %1 in 11013. 11026 has the same
// text as button 2051 in the template. The media names run from 11101 to 11112 without a gap, but
// 11100 is absent between them and 11099.
#define DRVUI_PAPER_PAGE_STRINGS                                                                              \
    {11002, u"Inches"}, {11003, u"Millimetres"}, {11004, u"width"}, {11005, u"height"},                       \
        {11013, u"The %1 of a custom paper size must lie between %2 and %3; it is set to %4."},               \
        {11008, u"A custom paper size of this name exists already. Replace it?"},                             \
        {11009, u"Another custom paper size has this name already."},                                         \
        {11010, u"The custom paper size could not be saved."}, {11011, u"Custom Paper Size"},                 \
        {11014, u"This paper size does not fit the page layout. Print on one page per sheet at full size?"},  \
        {11020, u" x "}, {11021, u" mm"}, {11022, u" in"}, {11023, u"All pages"}, {11024, u"First page"},     \
        {11025, u"Other pages"}, {11026, u"Save"}, {11027, u"Rename"}, {11028, u"Delete"},                    \
        {11029, u"Untitled"}, {11098, u"Back cover"}, {11099, u"Automatically select"}, {11101, u"Any"}, {11102, u"Plain"},                       \
        {11103, u"Preprinted"}, {11104, u"Letterhead"}, {11105, u"Transparency"}, {11106, u"Prepunched"},     \
        {11107, u"Labels"}, {11108, u"Bond"}, {11109, u"Recycled"}, {11110, u"Color"},                        \
        {11111, u"Card Stock"}, {11112, u"Rough"}, {11909, u"Paper Size"},                                    \
        {13600, u"Delete the selected entry?"}, {13601, u"Printing Preferences"},
