// The resource-library stand-in: a module with a string table, installed
// in the driver's folder as "qvrestest.dll".
#include "winshim/dllmain.h"

namespace {

BOOL resourceMain(HINSTANCE, DWORD, void*)
{
    return TRUE;
}

constexpr char16_t longText[] =
    u"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
    u"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
    u"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789";
static_assert(sizeof longText / sizeof longText[0] == 301);

} // namespace

WINSHIM_DLLMAIN_HOOKS(resourceMain)

extern "C" __attribute__((visibility("default"))) const WINSHIM_STRING winshim_string_table[] = {
    {5100, u"Form Select"},
    // The fixture printers number their mappings' resources from 100.
    {100, u"Resource 100"},
    {101, u"Resource 101"},
    {102, u"Resource 102"},
    {103, u"Resource 103"},
    {104, u"Resource 104"},
    {105, u"Resource 105"},
    {106, u"Resource 106"},
    {107, u"Resource 107 is longer than a bin name"},
    {12001, u"Upper Tray"},
    {12002, u"Lower Tray"},
    {12003, longText},
    {0, nullptr},
};
