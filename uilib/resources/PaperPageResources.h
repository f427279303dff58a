#pragma once
// The paper page (template 2000), its custom paper size dialog (8000) and
// their strings, in the window stand-in's resource-source syntax.

#define DRVUI_PAPER_PAGE_SOURCE                                                                               \
    "dialog 2000 252 216 \"Paper\"\n"                                                                          \
    "  ownerdrawbutton 2010 6 4 240 20 tabstop\n"                                                              \
    "  static 2011 6 26 240 2 \"\"\n"                                                                          \
    "  static 2012 6 124 240 2 \"\"\n"                                                                         \
    "  static 2013 12 40 60 8 \"Paper source:\"\n"                                                             \
    "  static 2059 12 40 60 8 \"Other pages:\"\n"                                                              \
    "  static 2060 12 40 60 8 \"Back cover:\"\n"                                                               \
    "  combobox 2020 76 38 120 12 tabstop\n"                                                                   \
    "  static 2019 12 56 60 8 \"Paper size:\"\n"                                                               \
    "  combobox 2015 76 54 120 12 tabstop\n"                                                                   \
    "  pushbutton 2016 200 54 40 14 \"Custom...\"\n"                                                           \
    "  static 2014 76 70 120 8 \"\"\n"                                                                         \
    "  static 2024 200 70 40 8 \"\"\n"                                                                         \
    "  static 2017 12 84 60 8 \"Media type:\"\n"                                                               \
    "  combobox 2018 76 82 120 12 tabstop\n"                                                                   \
    "  autoradiobutton 2056 12 100 70 10 group \"No back cover\"\n"                                            \
    "  autoradiobutton 2057 84 100 70 10 \"Blank back cover\"\n"                                               \
    "  autoradiobutton 2058 160 100 80 10 \"Printed back cover\"\n"                                            \
    "  autocheckbox 2022 6 132 170 10 tabstop \"Use a different source for the other pages\"\n"                \
    "  static 2023 6 144 170 8 \"\"\n"                                                                         \
    "  ownerdrawstatic 2021 180 132 66 50 notify\n"                                                                \
    "  static 2025 6 156 60 8 \"\"\n"                                                                          \
    "  ownerdrawstatic 1070 6 166 40 40\n"                                                                     \
    "  combobox 1011 50 170 80 12 editable\n"                                                                  \
    "  pushbutton 1012 134 169 40 14 \"Save\"\n"                                                               \
    "  static 1013 50 188 80 8 \"\"\n"                                                                         \
    "  pushbutton 11525 206 196 40 14 \"About\"\n"                                                             \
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

#define DRVUI_PAPER_PAGE_STRINGS                                                                              \
    {11002, u"Inches"}, {11003, u"Millimetres"},                                                              \
        {11008, u"A custom paper size of this name exists already. Replace it?"},                             \
        {11009, u"Another custom paper size has this name already."},                                         \
        {11010, u"The custom paper size could not be saved."}, {11011, u"Custom Paper Size"},                 \
        {11014, u"This paper size does not fit the page layout. Print on one page per sheet at full size?"},  \
        {11020, u" x "}, {11021, u" mm"}, {11022, u" in"}, {11023, u"All pages"}, {11024, u"First page"},     \
        {11025, u"Other pages"}, {11026, u"Save"}, {11027, u"Rename"}, {11028, u"Delete"},                    \
        {11029, u"Untitled"}, {11098, u"Back cover"}, {11101, u"Any"}, {11102, u"Plain"},                       \
        {11103, u"Preprinted"}, {11104, u"Letterhead"}, {11105, u"Transparency"}, {11106, u"Prepunched"},     \
        {11107, u"Labels"}, {11108, u"Bond"}, {11109, u"Recycled"}, {11110, u"Color"},                        \
        {11111, u"Card Stock"}, {11112, u"Rough"}, {11909, u"Paper Size"},                                    \
        {13600, u"Delete the selected entry?"}, {13601, u"Printing Preferences"},
