/*
 * Runs the file calls with Windows paths and checks the outcome on the host side as well, so a
 * call that reports success but touches the wrong file is caught. Tests plant files with place,
 * make the call, then look at the result through host and read. Most failures are checked by their
 * error code, which has to be read straight after the failing call, before another call can
 * replace it. Where links are planted, their targets lie in a second temporary directory outside
 * the state.
 */
#include "WinshimFixture.h"

#include "winshim/control.h"
#include "winshim/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using winshimtest::WinshimTest;

namespace fs = std::filesystem;

TEST_F(WinshimTest, PathsLandInsideTheStateWithoutCase)
{
    // This file fixes the spelling on disk. Later cases ask for WINNT, SYSTEM32 and spool in other
    // cases and still expect the names created here, while names that do not exist yet keep the
    // spelling asked for.
    place(u"C:\\WINNT\\System32\\Spool\\existing.txt", "x");
    const std::string s = state_.path() + "/fs/";
    struct Case {
        const char* edge;
        std::u16string_view windows;
        std::string expected; // relative to fs/; empty: refused
    } cases[] = {
        {"drive path", u"C:\\WINNT\\new.txt", "c/WINNT/new.txt"},
        {"existing names win over the case asked", u"c:\\winnt\\SYSTEM32\\spool\\EXISTING.TXT",
         "c/WINNT/System32/Spool/existing.txt"},
        {"forward slashes", u"C:/WINNT/System32", "c/WINNT/System32"},
        {"UNC share", u"\\\\Srv\\Print$\\w32x86\\2\\a.dll", "unc/srv/print$/w32x86/2/a.dll"},
        {"system root alias", u"\\SystemRoot\\System32\\Spool\\Printers", "c/WINNT/System32/Spool/Printers"},
        {"rooted path on the current drive", u"\\temp\\x", "c/temp/x"},
        {"relative to C:\\", u"keysvc32.dll", "c/keysvc32.dll"},
        {"dot-dot stops at the root", u"C:\\..\\..\\..\\etc\\passwd", "c/etc/passwd"},
        {"dot-dot inside a share stays in it", u"\\\\srv\\share\\..\\..\\x", "unc/srv/share/x"},
        {"other drive", u"D:\\data", "d/data"},
        {"device namespace refused", u"\\\\?\\C:\\x", ""},
        {"stream name refused", u"C:\\a.txt:stream", ""},
        {"share without a name refused", u"\\\\srv", ""},
        {"empty refused", u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        const auto mapped = winshim::mapPath(c.windows);
        // An empty expectation means that mapPath has to return no value. In the other branch
        // value_or turns an unexpected refusal into a readable mismatch.
        if (c.expected.empty())
            EXPECT_FALSE(mapped.has_value());
        else
            EXPECT_EQ(mapped.value_or("<refused>"), s + c.expected);
    }

    // A link on the way could lead anywhere: the path is refused.
    drvtest::TempDir outside("winshim-outside");
    fs::create_symlink(outside.path(), host(u"C:\\WINNT\\escape"));
    EXPECT_FALSE(winshim::mapPath(u"C:\\WINNT\\escape\\file").has_value());
    // Here the link is the last part of the path and asked for in another case, so the refusal
    // must rest on the entry found on disk, not on the spelling passed in.
    EXPECT_FALSE(winshim::mapPath(u"C:\\winnt\\ESCAPE").has_value());
}

TEST_F(WinshimTest, CreateFileCodes)
{
    const auto create = [](const char16_t* path, DWORD disposition) {
        return CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE h = create(u"C:\\new.txt", CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &done, nullptr));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(read(host(u"C:\\new.txt")), "abc");

    // CREATE_NEW must see new.txt behind NEW.TXT and fail with 80, file exists, rather than create
    // a second file that differs only in case.
    EXPECT_EQ(create(u"C:\\NEW.TXT", CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 80u);
    // CREATE_ALWAYS succeeds on an existing file and still sets 183, already exists. It also
    // empties the file, so the "abc" written above is gone.
    h = create(u"C:\\new.txt", CREATE_ALWAYS);
    EXPECT_EQ(GetLastError(), 183u);
    CloseHandle(h);
    EXPECT_EQ(read(host(u"C:\\new.txt")), "");
    // A missing file in an existing folder gives 2, while a missing folder on the way gives 3.
    // Callers can tell the two apart.
    EXPECT_EQ(create(u"C:\\missing.txt", OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 2u);
    EXPECT_EQ(create(u"C:\\no-folder\\missing.txt", OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 3u);

    // A link in place of the file is never followed, not even to create.
    drvtest::TempDir outside("winshim-outside");
    std::ofstream(outside / "victim") << "kept";
    fs::create_symlink(outside / "victim", host(u"C:\\link.txt"));
    EXPECT_EQ(create(u"C:\\link.txt", CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(read(outside / "victim"), "kept");
}

TEST_F(WinshimTest, CopyFileReplacesWholeOrNotAtAll)
{
    place(u"\\\\srv\\print$\\w32x86\\2\\font.dat", "new bytes");
    place(u"C:\\drivers\\font.dat", "old");
    // The last argument TRUE forbids overwriting, and the existing font.dat counts as the target
    // although FONT.DAT is asked for.
    EXPECT_FALSE(CopyFileW(u"\\\\srv\\print$\\w32x86\\2\\font.dat", u"C:\\drivers\\FONT.DAT", TRUE));
    EXPECT_EQ(GetLastError(), 80u);
    EXPECT_EQ(read(host(u"C:\\drivers\\font.dat")), "old");
    EXPECT_TRUE(CopyFileW(u"\\\\srv\\print$\\w32x86\\2\\font.dat", u"C:\\drivers\\FONT.DAT", FALSE));
    EXPECT_EQ(read(host(u"C:\\drivers\\font.dat")), "new bytes");
    EXPECT_FALSE(CopyFileW(u"\\\\srv\\print$\\missing", u"C:\\drivers\\x", FALSE));
    EXPECT_EQ(GetLastError(), 2u);

    // Copying over a link replaces the link, never what it points at.
    drvtest::TempDir outside("winshim-outside");
    std::ofstream(outside / "victim") << "kept";
    fs::create_symlink(outside / "victim", host(u"C:\\drivers\\link.dat"));
    // The return value is left unchecked on purpose of the test's scope: what counts is that the
    // file behind the link keeps its bytes.
    CopyFileW(u"C:\\drivers\\font.dat", u"C:\\drivers\\link.dat", FALSE);
    EXPECT_EQ(read(outside / "victim"), "kept");
    for (const auto& e : fs::directory_iterator(host(u"C:\\drivers")))
        EXPECT_EQ(e.path().string().find(".copy."), std::string::npos) << "no temporary copy is left";
}

TEST_F(WinshimTest, OpenFileLooksUpLikeTheLoader)
{
    // The lookup ties KEYSVC32.DLL to libkeysvc32.so, yet szPathName reports the folder with the
    // name as the caller wrote it.
    place(u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2\\libkeysvc32.so", "elf");
    place(u"C:\\elsewhere\\libstray.so", "elf");
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile("KEYSVC32.DLL", &of, OF_EXIST), 1);
    EXPECT_STREQ(of.szPathName, "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2\\KEYSVC32.DLL");
    // A bare name is not searched for in C:\elsewhere, so the library there is found by its full
    // path alone.
    EXPECT_EQ(OpenFile("stray.dll", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2);
    EXPECT_EQ(OpenFile("C:\\elsewhere\\stray.dll", &of, OF_EXIST), 1) << "a path names its own folder";
}

TEST_F(WinshimTest, ScansAreSortedAndAttributesShowReadOnly)
{
    for (const char16_t* name : {u"C:\\fonts\\b.PFM", u"C:\\fonts\\A.pfm", u"C:\\fonts\\c.txt", u"C:\\fonts\\a2.pfm"})
        place(name, "x");
    fs::create_directory(host(u"C:\\fonts\\sub.pfm"));
    WIN32_FIND_DATAW data;
    HANDLE scan = FindFirstFileW(u"C:\\FONTS\\*.pfm", &data);
    ASSERT_NE(scan, INVALID_HANDLE_VALUE);
    // FindFirstFileW already delivers the first match, so it is stored before the loop asks for
    // the next one.
    std::vector<std::u16string> names{data.cFileName};
    std::vector<DWORD> attributes{data.dwFileAttributes};
    while (FindNextFileW(scan, &data)) {
        names.emplace_back(data.cFileName);
        attributes.push_back(data.dwFileAttributes);
    }
    // The scan ends with 18, no more files. This is read before FindClose, which could change the
    // last error.
    EXPECT_EQ(GetLastError(), 18u);
    EXPECT_TRUE(FindClose(scan));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A.pfm", u"a2.pfm", u"b.PFM", u"sub.pfm"}));
    // The directory sub.pfm sorts last, so back() is its entry.
    EXPECT_EQ(attributes.back(), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(FindFirstFileW(u"C:\\fonts\\*.ttf", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 2u);

    EXPECT_EQ(GetFileAttributesW(u"C:\\fonts\\a.PFM"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(SetFileAttributesW(u"C:\\fonts\\a.pfm", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(u"C:\\fonts\\a.pfm"), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(SetFileAttributesW(u"C:\\fonts\\a.pfm", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"C:\\fonts\\gone"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), 2u);
    EXPECT_TRUE(DeleteFileW(u"C:\\fonts\\c.txt"));
    EXPECT_FALSE(DeleteFileW(u"C:\\fonts\\c.txt"));
}
