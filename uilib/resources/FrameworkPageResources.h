#pragma once
// The property pages' templates as the entry points build them (their
// conflict indicators placed; the other controls come with each page's
// contents), the indicators' hand cursor, and the texts of the
// availability rules and the indicators. Page 2000 is the paper page's.

#define DRVUI_FRAMEWORK_PAGES_SOURCE                                                                          \
    "cursor 11270 \"hand\"\n"                                                                                 \
    "dialog 1000 252 218 \"Orientation\"\n"                                                                   \
    "  ownerdrawbutton 1013 236 4 12 12\n"                                                                    \
    "dialog 3000 252 218 \"Finishing\"\n"                                                                     \
    "  static 3036 8 8 160 10 \"Document options\"\n"                                                         \
    "  static 3015 8 20 120 10 \"Pages per sheet\"\n"                                                         \
    "  combobox 3016 130 20 80 60\n"                                                                          \
    "  ownerdrawbutton 3018 214 20 12 12\n"                                                                   \
    "  static 3017 8 21 120 8 \"\"\n"                                                                         \
    "  autocheckbox 3019 8 36 160 10 \"Print page borders\"\n"                                                \
    "  static 3040 8 48 160 10 \"\"\n"                                                                        \
    "  static 3041 8 58 160 10 \"\"\n"                                                                        \
    "  ownerdrawbutton 3013 214 80 12 12\n"                                                                   \
    "  ownerdrawbutton 3026 214 96 12 12\n"                                                                   \
    "  ownerdrawbutton 3028 214 112 12 12\n"                                                                  \
    "  ownerdrawbutton 3037 214 128 12 12\n"                                                                  \
    "  ownerdrawbutton 1013 236 4 12 12\n"                                                                    \
    "dialog 4000 252 218 \"Destination\"\n"                                                                   \
    "  ownerdrawbutton 1013 236 4 12 12\n"                                                                    \
    "dialog 6000 252 218 \"Effects\"\n"                                                                       \
    "  ownerdrawbutton 6025 214 20 12 12\n"                                                                   \
    "  ownerdrawbutton 6026 214 36 12 12\n"                                                                   \
    "  ownerdrawbutton 6014 214 52 12 12\n"                                                                   \
    "  ownerdrawbutton 1013 236 4 12 12\n"                                                                    \
    "dialog 6500 252 218 \"PostScript\"\n"                                                                    \
    "  ownerdrawbutton 1013 236 4 12 12\n"                                                                    \
    "dialog 7000 252 218 \"Configure\"\n"                                                                     \
    "  ownerdrawbutton 7021 214 20 12 12\n"                                                                   \
    "  ownerdrawbutton 7051 214 36 12 12\n"                                                                   \
    "dialog 12000 252 218 \"Trays\"\n"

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
