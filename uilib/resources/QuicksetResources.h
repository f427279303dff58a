#pragma once
// The Quickset control's items on pages 3000 and 6000 (page 2000 has its
// own), the framework items of those pages, the name prompt 11511 and the
// strings of quick sets and of the reset button.

#define DRVUI_QUICKSET_ITEMS \
    "  combobox 1011 8 196 120 12 editable tabstop\n"                                                        \
    "  pushbutton 1012 132 195 40 14 \"Save\"\n"

#define DRVUI_PAGE_3000_FRAMEWORK_ITEMS \
    "  groupbox 3010 4 160 172 32 \"Two-sided\"\n"                                                          \
    "  static 3030 8 170 60 8 \"\"\n"                                                                        \
    "  autocheckbox 3011 8 170 160 10 \"Print on both sides\"\n"                                             \
    "  autocheckbox 3012 16 181 150 10 \"Flip pages up\"\n"

#define DRVUI_PAGE_6000_FRAMEWORK_ITEMS \
    "  autocheckbox 6012 8 20 160 10 \"On the first page only\"\n"

#define DRVUI_QUICKSET_SOURCE                                                                                 \
    "dialog 11511 180 64 \"Quick Set\"\n"                                                                     \
    "  static 11513 8 8 164 8 \"\"\n"                                                                         \
    "  edit 11514 8 20 164 12 tabstop\n"                                                                      \
    "  defpushbutton 1 68 42 50 14 \"OK\"\n"                                                                  \
    "  pushbutton 2 122 42 50 14 \"Cancel\"\n"

#define DRVUI_QUICKSET_STRINGS                                                                                \
    {11012, u"No further quick set can be stored. Delete one first."},                                      \
        {11030, u"Reset every setting to its default?"}, {11031, u"Reset"},                                 \
        {11052, u"Defaults"}, {11053, u"A quick set of this name exists already. Replace it?"},             \
        {11054, u"The defaults cannot be replaced. Choose another name."}, {11056, u"Quick Sets"},          \
        {11057, u"Name of the quick set:"},
