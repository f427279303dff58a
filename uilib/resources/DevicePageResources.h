/*
 * Supplies two object-like macros for other code to expand: the dialog layouts as one narrow
 * string, built from adjacent literals, and the string table as brace initializers. In the layout
 * text a dialog line gives id, width, height and title, and the control lines below it belong to
 * it until the next dialog line. A control line gives kind, id, x, y, width and height, then
 * optional flags and text; edit 7041 at x 90, 40 wide, ends at 130, where its updown 7042 starts.
 * Each row needs its closing \n, because joined literals gain no separator. The blank line after
 * the last backslash ends the first macro; without it the next #define would be swallowed.
 */
#pragma once
// The job-identification sub-dialog 11000, the device sub-dialog 7500 and
// the strings of the device and destination pages.

#define DRVUI_DEVICE_PAGE_SOURCE                                                                              \
    "dialog 11000 300 180 \"Job Storage\"\n"                                                                  \
    "  autoradiobutton 11003 8 8 120 10 group \"Off\"\n"                                                      \
    "  autoradiobutton 11013 8 20 120 10 \"Quick copy\"\n"                                                    \
    "  autoradiobutton 11005 8 32 120 10 \"Proof and hold\"\n"                                                \
    "  autoradiobutton 11006 8 44 120 10 \"Stored job\"\n"                                                    \
    "  autocheckbox 11004 20 56 100 10 \"Private\"\n"                                                          \
    "  autoradiobutton 11007 8 68 120 10 \"Private job\"\n"                                                   \
    "  static 11012 136 8 156 70 \"\"\n"                                                                      \
    "  static 11020 8 84 284 2 \"\"\n"                                                                        \
    "  static 11015 8 92 70 8 \"User name:\"\n"                                                               \
    "  edit 11018 80 90 100 12 tabstop\n"                                                                      \
    "  static 11017 8 108 70 8 \"Job name:\"\n"                                                               \
    "  edit 11009 80 106 100 12 tabstop\n"                                                                     \
    "  static 11008 186 92 106 24 \"Upper case, 16 characters\"\n"                                             \
    "  static 11010 8 124 70 8 \"PIN:\"\n"                                                                    \
    "  edit 11011 80 122 40 12 tabstop\n"                                                                     \
    "  static 11019 126 124 80 8 \"4 digits\"\n"                                                              \
    "  static 11016 8 140 284 8 \"\"\n"                                                                       \
    "  defpushbutton 1 180 158 50 14 \"OK\"\n"                                                                \
    "  pushbutton 2 240 158 50 14 \"Cancel\"\n"                                                               \
    "dialog 7500 320 90 \"More options\"\n"                                                                   \
    "  static -1 8 10 80 8 \"Printer memory (MB):\"\n"                                                      \
    "  edit 7041 90 8 40 12 tabstop\n"                                                                        \
    "  updown 7042 130 8 10 12\n"                                                                             \
    "  autocheckbox 7046 8 26 74 10 \"Hold jobs\"\n"                                                          \
    "  autocheckbox 7061 84 26 84 10 \"Job storage\"\n"                                                       \
    "  autocheckbox 7062 8 40 160 10 \"Collate in the printer\"\n"                                            \
    "  groupbox 7071 176 4 136 56 \"DIMM fonts\"\n"                                                           \
    "  autocheckbox 7047 184 18 120 10 \"Use DIMM fonts\"\n"                                                  \
    "  pushbutton 7048 184 36 120 14 \"Font Installer...\"\n"                                                 \
    "  defpushbutton 1 80 70 50 14 \"OK\"\n"                                                                  \
    "  pushbutton 2 140 70 50 14 \"Cancel\"\n"                                                                \

// Expands to {id, UTF-16 text} pairs with a trailing comma, so more entries can follow directly
// inside an enclosing initializer list, while anything placed before it must end in a comma
// itself. Ids rise through the table but have gaps, so a position is no substitute for an id. Some
// runs are regular: mailbox n has id 11166 + n, so mailbox 12 is 11178. 12101 to 12105 follow the
// order of the radio buttons in dialog 11000, and 12106 to 12110 repeat that order five higher, as
// 12103 and 12108 for proof and hold. A // comment inside the continued lines would swallow the
// remaining entries.
#define DRVUI_DEVICE_PAGE_STRINGS                                                                             \
    {11041, u"Job storage"}, {11058, u"The printer could not be queried."},                                   \
        {11059, u"The printer did not answer."}, {11148, u"R6211 finisher"}, {11149, u"R6218 stapler"},        \
        {11150, u"None"}, {11151, u"R6217 mailbox"}, {11152, u"R6213 mailbox"}, {11153, u"R6215 mailbox"},    \
        {11155, u"Mailbox"}, {11157, u"Job separator"}, {11158, u"Stacker"}, {11159, u"Collator"},            \
        {11160, u"R6103 tray"}, {11161, u"R6102 tray"}, {11162, u"Face-up bin"}, {11163, u"Left bin"},        \
        {11164, u"Top bin"}, {11167, u"Mailbox 1"}, {11168, u"Mailbox 2"}, {11169, u"Mailbox 3"},             \
        {11170, u"Mailbox 4"}, {11171, u"Mailbox 5"}, {11172, u"Mailbox 6"}, {11173, u"Mailbox 7"},           \
        {11174, u"Mailbox 8"}, {11175, u"Mailbox 9"}, {11176, u"Mailbox 10"}, {11177, u"Mailbox 11"},         \
        {11178, u"Mailbox 12"}, {11179, u"KELDRAN 3-bin"}, {11180, u"KELDRAN 4-bin"},                         \
        {11181, u"KELDRAN 6-bin"}, {11182, u"KELDRAN 7-bin"}, {11183, u"TRV-60 bin"}, {11184, u"TRV-60"},     \
        {11185, u"Grandbin"}, {11186, u"Tallmere 500"}, {11187, u"Tallmere 700"}, {11190, u"Upper bin"},      \
        {11200, u"Top bin (face down)"}, {11201, u"Rear bin"}, {11202, u"Stacker bin"},                       \
        {11203, u"Separate jobs"}, {11913, u"Printer default"}, {12101, u"Jobs print at once."},              \
        {12102, u"A quick copy is kept in the printer."}, {12103, u"One copy prints; the rest wait."},       \
        {12104, u"The job is stored in the printer."}, {12105, u"The job prints when the PIN is entered."},   \
        {12106, u"Jobs print at once (2)."}, {12107, u"Quick copy (2)."}, {12108, u"Proof and hold (2)."},    \
        {12109, u"Stored job (2)."}, {12110, u"Private job (2)."}, {12111, u"UNTITLED"},
