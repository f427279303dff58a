// The resource module of the page tests: a test page, a sub-dialog and the
// strings they use, found by LoadLibraryW("uilibtestres.dll") once linked.
#include "UiResourceSource.h"
#include "FrameworkPageResources.h"
#include "RuleResources.h"

#include "winshim/dllmain.h"

// Holds what a resource module offers, as exported symbols: the dialog source text, a string table
// and a bitmap table, the latter two closed by a zero entry. The dialog text is one literal joined
// at compile time from the dialogs written here and the shared page sources. A setter swaps one
// string while the tests run.
extern "C" __attribute__((visibility("default"))) const char winshim_resource_source[] = R"(# page test resources
dialog 100 160 80 "Test page"
  autocheckbox 1001 8 8 80 10 tabstop "Collate"
  edit 1002 8 22 40 12 "1"
  static 1003 56 24 60 8 "Copies"
  autocheckbox 1004 8 38 80 10 "Portrait"
  scrollbar 1005 8 54 80 8
  pushbutton 9 100 60 50 14 "Help"
dialog 200 120 60 "Sub-dialog"
  autocheckbox 2001 8 8 80 10 tabstop "Collate"
  defpushbutton 1 8 40 40 14 "OK"
  pushbutton 2 56 40 40 14 "Cancel"
dialog 300 160 80 "Helpers"
  edit 3001 8 8 60 12
  combobox 3002 8 24 60 60 editable
  listbox 3003 80 8 60 40
  ownerdrawstatic 3004 8 40 40 20
dialog 400 160 80 "About page"
  ownerdrawbutton 4001 8 8 40 20
)" DRVUI_ABOUT_AND_NOTICE_SOURCE
    DRVUI_FRAMEWORK_PAGES_SOURCE;

// Not const: the about tests change the build string.
extern "C" {
__attribute__((visibility("default"))) WINSHIM_STRING winshim_string_table[] = {
    {5100, u"Test question"},
    {11015, u"QV Driver"},
    {11016, u" 6.0"},
    {11017, u" (test)"},
    {11018, u"-"},
    {11019, u"Note"},
    DRVUI_FRAMEWORK_PAGE_STRINGS
    DRVUI_RULE_STRINGS
    {0, nullptr},
};
}

extern "C" __attribute__((visibility("default"))) void uilibTestSetBuildString(const char16_t* text)
{
    // Index 4 is the fifth row, id 11018, so a row put in or taken out above it makes this change
    // another string. Just the pointer is kept: the text must outlive its use in the table.
    winshim_string_table[4].text = text;
}

extern "C" __attribute__((visibility("default"))) int uilibTestResourcesLinked()
{
    return 1;
}

extern "C" __attribute__((visibility("default"))) const WINSHIM_BITMAP winshim_bitmap_table[] = {
    DRVUI_FRAMEWORK_PICTURES
    {0, nullptr, 0},
};
