/*
 * Supplies one dialog template as adjoining string literals and one group of id and text pairs,
 * both as macros that the resource set expands inside its own source string and string table.
 */
#pragma once
// The quick set name prompt 11511 and the strings of quick sets and of the
// reset button.

#define DRVUI_QUICKSET_SOURCE                                                                                 \
    "dialog 11511 180 64 \"Quick Set\"\n"                                                                     \
    "  static 11513 8 8 164 8 \"\"\n"                                                                         \
    "  edit 11514 8 20 164 12 tabstop\n"                                                                      \
    "  defpushbutton 1 68 42 50 14 \"OK\"\n"                                                                  \
    "  pushbutton 2 122 42 50 14 \"Cancel\"\n"

// Each entry is braced and the list ends in a comma, so that the next group or the table's closing
// entry can follow without a separator of its own.
#define DRVUI_QUICKSET_STRINGS                                                                                \
    {11012, u"No further quick set can be stored. Delete one first."},                                      \
        {11030, u"Reset every setting to its default?"}, {11031, u"Reset"},                                 \
        {11052, u"Defaults"}, {11053, u"A quick set of this name exists already. Replace it?"},             \
        {11054, u"The defaults cannot be replaced. Choose another name."}, {11056, u"Quick Sets"},          \
        {11057, u"Name of the quick set:"},
