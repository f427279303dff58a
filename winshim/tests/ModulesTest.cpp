/*
 * Drives LoadLibraryW, FreeLibrary and their neighbours on small probe modules copied into the
 * emulated Windows folders. The tests compare what the calls return with the attach and detach
 * events in winshim's own log, which events() reduces to pairs that can be compared whole. Callers
 * name a .dll while the file on disk is a lib*.so. The exit test cannot read that log from a dead
 * process, so its probe leaves a mark file instead.
 */
#include "WinshimFixture.h"

#include "winshim/control.h"
#include "winshim/dllmain.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

using winshimtest::WinshimTest;

namespace {

constexpr std::u16string_view kProbe = u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2\\libattachprobe.so";

std::vector<std::pair<std::string, DWORD>> events()
{
    std::vector<std::pair<std::string, DWORD>> out;
    for (const auto& e : winshim::dllMainLog())
        out.emplace_back(e.module, e.reason);
    return out;
}

} // namespace

TEST_F(WinshimTest, OneAttachAndOneDetachOverNestedLoads)
{
    placeCopy(ATTACH_PROBE, kProbe);
    HMODULE a = LoadLibraryW(u"attachprobe.dll");
    ASSERT_NE(a, nullptr) << GetLastError();
    HMODULE b = LoadLibraryW(u"ATTACHPROBE"); // the extension is implied, case ignored
    EXPECT_EQ(a, b);
    // Opening the same host file directly adds a reference winshim did not make, yet the module
    // must stay the one already attached, so its count is still 1.
    void* direct = dlopen(host(kProbe).c_str(), RTLD_NOW);
    ASSERT_NE(direct, nullptr);
    auto count = reinterpret_cast<int (*)()>(GetProcAddress(a, "probeAttachCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);

    WCHAR path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(a, path, MAX_PATH);
    EXPECT_EQ(std::u16string_view(path, n), u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2\\attachprobe.dll");
    WCHAR shortPath[10];
    // The path is longer than the buffer: 9 characters of it and a NUL fill the 10 units, the
    // return value is the buffer size and the error is 122.
    EXPECT_EQ(GetModuleFileNameW(a, shortPath, 10), 10u);
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(std::u16string_view(shortPath), u"C:\\WINNT\\");

    EXPECT_EQ(GetProcAddress(a, reinterpret_cast<LPCSTR>(std::uintptr_t{525})), nullptr) << "no ordinals";
    EXPECT_EQ(GetProcAddress(a, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), 127u);

    struct StringCase {
        const char* edge;
        UINT id;
        INT size;
        INT expected;
        std::u16string_view text;
    } strings[] = {
        {"whole string", 5100, 64, 11, u"Form Select"},
        {"cut to size - 1", 5100, 5, 4, u"Form"},
        {"room for the NUL only", 5100, 1, 0, u""},
        {"missing id reads as empty", 4242, 64, 0, u""},
    };
    for (const auto& c : strings) {
        SCOPED_TRACE(c.edge);
        // Only the first element is '?', so the empty cases pass only if a NUL was written over
        // it.
        WCHAR buf[64] = {u'?'};
        EXPECT_EQ(LoadStringW(a, c.id, buf, c.size), c.expected);
        EXPECT_EQ(std::u16string_view(buf), c.text);
    }

    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_FALSE(FreeLibrary(a)) << "more frees than loads";
    EXPECT_EQ(events().size(), 1u) << "dlopen still holds it";
    dlclose(direct);
    EXPECT_EQ(events(), (std::vector<std::pair<std::string, DWORD>>{{"libattachprobe.so", DLL_PROCESS_ATTACH},
                                                                    {"libattachprobe.so", DLL_PROCESS_DETACH}}));
}

TEST_F(WinshimTest, BareNamesLoadOnlyFromTheDriverFolder)
{
    // The same module in the host's folders and on C:\, but not in the
    // driver folder: a bare name must not find it.
    placeCopy(STRAY_PROBE, u"C:\\libstrayprobe.so");
    placeCopy(STRAY_PROBE, u"C:\\WINNT\\system32\\libstrayprobe.so");
    placeCopy(STRAY_PROBE, u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\libstrayprobe.so");
    EXPECT_EQ(LoadLibraryW(u"strayprobe.dll"), nullptr);
    EXPECT_EQ(GetLastError(), 126u);
    EXPECT_TRUE(winshim::dllMainLog().empty());

    // Named with its folder it loads; a refused attach fails the load
    // and is never detached.
    setenv("WINSHIM_PROBE_REFUSE", "1", 1);
    EXPECT_EQ(LoadLibraryW(u"C:\\WINNT\\system32\\strayprobe.dll"), nullptr);
    EXPECT_EQ(GetLastError(), 1114u);
    unsetenv("WINSHIM_PROBE_REFUSE");
    // The refused load has logged its attach and no detach; the load and free below add one of
    // each, which makes 3.
    EXPECT_EQ(events(), (std::vector<std::pair<std::string, DWORD>>{{"libstrayprobe.so", DLL_PROCESS_ATTACH}}));
    HMODULE m = LoadLibraryW(u"C:\\WINNT\\system32\\strayprobe.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(events().size(), 3u);
}

TEST_F(WinshimTest, ProcessExitDoesNotDetach)
{
    // The core's statics may be gone when the process ends; a module still
    // loaded then is left alone.
    placeCopy(ATTACH_PROBE, kProbe);
    const std::string mark = state_ / "mark.txt";
    // The block runs in a child process, so its variable and module do not reach the other tests.
    // Code 3 marks a failed load, while std::exit runs the exit handlers, where a detach would
    // show up in the mark file.
    EXPECT_EXIT(
        {
            setenv("WINSHIM_PROBE_MARK", mark.c_str(), 1);
            if (!LoadLibraryW(u"attachprobe.dll"))
                std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read(mark), "attach\n");
}
