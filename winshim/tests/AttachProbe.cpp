// A module for the loader tests: counts its attaches, can refuse to
// attach, and carries a string table.
#include "winshim/dllmain.h"

#include <cstdio>
#include <cstdlib>

namespace {

int attaches = 0;

BOOL probeMain(HINSTANCE, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH)
        ++attaches;
    // Lets a test see calls made where the log cannot reach it (at exit).
    if (const char* mark = std::getenv("WINSHIM_PROBE_MARK")) {
        if (std::FILE* f = std::fopen(mark, "a")) {
            std::fputs(reason == DLL_PROCESS_ATTACH ? "attach\n" : "detach\n", f);
            std::fclose(f);
        }
    }
    return std::getenv("WINSHIM_PROBE_REFUSE") ? FALSE : TRUE;
}

} // namespace

WINSHIM_DLLMAIN_HOOKS(probeMain)

extern "C" __attribute__((visibility("default"))) int probeAttachCount()
{
    return attaches;
}

extern "C" __attribute__((visibility("default"))) const WINSHIM_STRING winshim_string_table[] = {
    {5100, u"Form Select"},
    {12001, u"The printer cannot print this job"},
    {0, nullptr},
};
