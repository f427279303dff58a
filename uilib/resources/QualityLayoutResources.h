/*
 * Describes four sub-dialogs as one text, two for print quality and one each for advanced
 * PostScript options and stapling, and supplies the strings for layout and quality choices. The
 * two quality dialogs use the same numbers for resolution, enhancement, fill patterns,
 * edge-to-edge printing and smoothing, so one set of code can serve these items in both. They part
 * ways after that: 9000 goes on with direct print, toner and dithering, 13000 with the halftone
 * settings. Code shared by the two has to cope with items that exist in only one of them.
 */
#pragma once
// The quality details sub-dialogs 9000 (PCL) and 13000 (PostScript: the
// options a printer may not offer, edge-to-edge printing, smoothing and
// direct print, then toner and dithering, or the halftone, come last, so
// hiding them leaves no gap between rows), the
// staple options 3500, the advanced PostScript options 6700 and the strings
// of orientation, copies, layout and print quality.

#define DRVUI_QUALITY_LAYOUT_SOURCE                                                                            \
    "dialog 9000 260 200 \"Print Quality\"\n"                                                                 \
    "  static 9002 8 8 244 10 \"\"\n"                                                                         \
    "  static 9008 8 26 80 8 \"Resolution:\"\n"                                                               \
    "  combobox 9009 90 24 120 12 tabstop\n"                                                                  \
    "  autoradiobutton 9014 8 42 110 10 group \"Resolution enhancement\"\n"                                   \
    "  autoradiobutton 9015 128 42 110 10 \"No enhancement\"\n"                                               \
    "  autocheckbox 9016 8 58 200 10 group \"Scale fill patterns\"\n"                                         \
    "  autocheckbox 9035 8 72 200 10 \"Edge-to-edge printing\"\n"                                             \
    "  autocheckbox 9030 8 86 200 10 \"Smoothing\"\n"                                                         \
    "  autocheckbox 3021 8 100 200 10 \"Direct print (full size only)\"\n"                                    \
    "  ownerdrawbutton 3023 212 99 12 12\n"                                                                   \
    "  static 9025 8 118 70 8 \"Toner:\"\n"                                                                   \
    "  autoradiobutton 9005 80 118 70 10 group \"On\"\n"                                                      \
    "  autoradiobutton 9006 160 118 70 10 \"Off\"\n"                                                          \
    "  static 9020 8 134 70 8 \"Dithering:\"\n"                                                               \
    "  autoradiobutton 9021 80 134 80 10 group \"Standard\"\n"                                                \
    "  autoradiobutton 9022 160 134 80 10 \"Fine\"\n"                                                         \
    "  autoradiobutton 9023 80 146 80 10 \"Smooth\"\n"                                                        \
    "  autoradiobutton 9024 160 146 80 10 \"Other\"\n"                                                        \
    "  defpushbutton 1 132 178 56 14 \"OK\"\n"                                                                \
    "  pushbutton 2 196 178 56 14 \"Cancel\"\n"                                                               \
    "dialog 13000 260 200 \"Print Quality\"\n"                                                                \
    "  static 9002 8 8 244 10 \"\"\n"                                                                         \
    "  static 9008 8 26 80 8 \"Resolution:\"\n"                                                               \
    "  combobox 9009 90 24 120 12 tabstop\n"                                                                  \
    "  autoradiobutton 9014 8 44 110 10 group \"Resolution enhancement\"\n"                                   \
    "  autoradiobutton 9015 128 44 110 10 \"No enhancement\"\n"                                               \
    "  autocheckbox 9016 8 58 200 10 group \"Scale fill patterns\"\n"                                         \
    "  autocheckbox 9035 8 72 200 10 \"Edge-to-edge printing\"\n"                                             \
    "  autocheckbox 9030 8 86 200 10 \"Smoothing\"\n"                                                         \
    "  autoradiobutton 9036 8 104 160 10 group \"Printer halftone\"\n"                                        \
    "  autoradiobutton 9037 8 116 120 10 \"Own halftone\"\n"                                                  \
    "  static 9033 20 132 66 8 \"Frequency:\"\n"                                                              \
    "  edit 9028 88 130 40 12 group tabstop\n"                                                                \
    "  updown 9031 128 130 10 12\n"                                                                           \
    "  static 9034 20 148 66 8 \"Angle:\"\n"                                                                  \
    "  edit 9029 88 146 40 12 tabstop\n"                                                                      \
    "  updown 9032 128 146 10 12\n"                                                                           \
    "  static 9038 146 132 110 24 \"lines per inch, degrees\"\n"                                              \
    "  defpushbutton 1 132 178 56 14 \"OK\"\n"                                                                \
    "  pushbutton 2 196 178 56 14 \"Cancel\"\n"                                                               \
    "dialog 6700 220 120 \"Advanced PostScript Options\"\n"                                                   \
    "  autocheckbox 6701 8 8 200 10 \"Send data as ASCII85\"\n"                                                         \
    "  autocheckbox 6702 8 20 200 10 \"Send the error handler\"\n"                                                        \
    "  autocheckbox 6704 8 32 200 10 \"Send Ctrl-D before each job\"\n"                                                        \
    "  autocheckbox 6705 8 44 200 10 \"Send Ctrl-D after each job\"\n"                                                        \
    "  autocheckbox 6706 8 56 200 10 \"Send PJL commands\"\n"                                                        \
    "  ownerdrawbutton 6707 8 72 12 12\n"                                                                      \
    "  defpushbutton 1 100 98 50 14 \"OK\"\n"                                                                 \
    "  pushbutton 2 160 98 50 14 \"Cancel\"\n"                                                                \
    "dialog 3500 200 110 \"Staple Options\"\n"                                                                \
    "  autoradiobutton 3502 8 8 120 10 group \"One staple\"\n"                                                \
    "  autocheckbox 3503 20 20 108 10 \"Angled\"\n"                                                           \
    "  autoradiobutton 3504 8 32 120 10 \"Two staples\"\n"                                                    \
    "  autoradiobutton 3505 8 44 120 10 \"Three staples\"\n"                                                  \
    "  autoradiobutton 3506 8 56 120 10 \"Six staples\"\n"                                                    \
    "  autoradiobutton 3507 8 68 120 10 \"Custom\"\n"                                                         \
    "  ownerdrawstatic 1070 136 8 56 56 notify\n"                                                          \
    "  ownerdrawbutton 1014 136 68 12 12\n"                                                           \
    "  defpushbutton 1 80 88 50 14 \"OK\"\n"                                                                  \
    "  pushbutton 2 140 88 50 14 \"Cancel\"\n"

// Don't compute these numbers from one another. For Letter, Ledger, A4 and A3 the right binding is
// the left one plus 4, as 11033 and 11037 show, but Legal has 13524 and 13525, only one apart.
// 11903, 11905 and 11908 repeat the texts of radio buttons 3031 to 3033 and are not consecutive
// either. The resolution in a text doesn't identify a choice: 12120 and 12122 both say 600 dpi,
// and four entries, 12121 and 12130 to 12132, say 1200 dpi. Tell them apart by number.
#define DRVUI_QUALITY_LAYOUT_STRINGS                                                                          \
    {11032, u"Off"}, {11033, u"Left binding, Letter"}, {11034, u"Left binding, Ledger"},                      \
        {11035, u"Left binding, A4"}, {11036, u"Left binding, A3"}, {11037, u"Right binding, Letter"},        \
        {11038, u"Right binding, Ledger"}, {11039, u"Right binding, A4"}, {11040, u"Right binding, A3"},      \
        {13524, u"Left binding, Legal"}, {13525, u"Right binding, Legal"}, {11047, u"Right, then down"},      \
        {11048, u"Down, then right"}, {11049, u"Left, then down"}, {11050, u"Down, then left"},               \
        {11051, u"4"}, {11903, u"Best quality"}, {11905, u"Faster printing"}, {11908, u"Custom"},             \
        {12120, u"600 dpi, enhanced"},                                                                        \
        {12121, u"1200 dpi"}, {12122, u"600 dpi"}, {12123, u"300 dpi"}, {12130, u"1200 dpi, fine"},           \
        {12131, u"1200 dpi, finer"}, {12132, u"1200 dpi, finest"}, {13501, u"Standard"},                      \
        {13502, u"Compatible"}, {13503, u"Automatic"}, {13504, u"Resident and added"},                       \
        {13506, u"Resident only"}, {13508, u"Binary"}, {13509, u"ASCII"},
