#pragma once
// The dialog templates of the user-interface library's resource set, in
// the window stand-in's resource-source syntax. Shared by the resource
// library and the test resource module.

#define DRVUI_ABOUT_AND_NOTICE_SOURCE                                                                         \
    "dialog 11520 220 150 \"About\"\n"                                                                        \
    "  ownerdrawstatic 11527 8 8 40 40\n"                                                                     \
    "  static 11521 56 8 156 20 \"\"\n"                                                                       \
    "  static 11523 56 30 156 10 \"\"\n"                                                                      \
    "  static 11524 56 42 156 10 \"\"\n"                                                                      \
    "  listbox 11522 8 56 204 56\n"                                                                           \
    "  static 11526 8 114 204 10 \"\"\n"                                                                      \
    "  defpushbutton 1 162 130 50 14 \"OK\"\n"                                                                \
    "dialog 11535 200 80 \"Notice\"\n"                                                                        \
    "  static 11531 8 8 184 30 \"Check the paper in the selected tray.\"\n"                                  \
    "  autocheckbox 11530 8 44 184 10 tabstop \"Do not show this message again\"\n"                          \
    "  defpushbutton 1 142 60 50 14 \"OK\"\n"
