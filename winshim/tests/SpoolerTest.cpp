/*
 * Drives the spooler calls (printers, drivers, forms, printer data) and checks their answers both
 * through the API and in the files of the state folder. The fixture adds three printers, after
 * which a test opens handles and calls through them. Later tests aim at state kept parsed in
 * memory: forked children and hand edits change the files, and a StateHold keeps changes back
 * until it ends or commits. Others damage or replace those files and compare what is kept and what
 * is reported on standard error.
 */
#include "WinshimFixture.h"

#include "RWByteOrder.h"
#include "SpoolerState.h"
#include "ValueFile.h"

#include "winshim/control.h"
#include "winshim/spooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using winshimtest::WinshimTest;

namespace {

// Win32 signatures take LPWSTR even for input strings. The constness is dropped, so this suits
// arguments the call reads, not ones it writes.
LPWSTR w(const char16_t* text)
{
    return const_cast<LPWSTR>(text);
}

// A DEVMODE of the driver's full size with recognisable bytes.
std::vector<BYTE> sampleDevMode(WORD dmSize = 220, WORD dmDriverExtra = 952)
{
    // The floor of 72 bytes makes room for the two size words at 68 and 70 even when dmSize is 60.
    std::vector<BYTE> dm(std::max<std::size_t>(std::size_t(dmSize) + dmDriverExtra, 72));
    for (std::size_t i = 0; i < dm.size(); ++i)
        dm[i] = static_cast<BYTE>(i * 7);
    rwbytes::putLe16(dm, 68, dmSize);
    rwbytes::putLe16(dm, 70, dmDriverExtra);
    return dm;
}

// Tests the address alone: the end is excluded, and how far the data behind p runs is not looked
// at.
bool inside(const void* p, const std::vector<BYTE>& buffer)
{
    const auto* b = static_cast<const BYTE*>(p);
    return b >= buffer.data() && b < buffer.data() + buffer.size();
}

class SpoolerTest : public WinshimTest {
protected:
    // One printer the user administers, one connection without that right, and one that exists but
    // refuses to open. The names and rights here are what the error codes expected by the tests
    // rest on.
    void SetUp() override
    {
        WinshimTest::SetUp();
        winshim::PrinterSetup local;
        local.name = u"QV Test Printer";
        local.dataFile = u"qvtest.qvd";
        local.userIsAdmin = true;
        ASSERT_TRUE(winshim::addPrinter(local));
        winshim::PrinterSetup connection;
        connection.name = u"\\\\srv\\Office";
        connection.serverName = u"\\\\srv";
        ASSERT_TRUE(winshim::addPrinter(connection));
        winshim::PrinterSetup unreachable;
        unreachable.name = u"Unreachable";
        unreachable.openFails = true;
        ASSERT_TRUE(winshim::addPrinter(unreachable));
    }

    // Records a failure and still returns, with a null handle, since ASSERT cannot be used in a
    // function that returns a value. The caller closes the handle.
    HANDLE open(const char16_t* name, ACCESS_MASK access = PRINTER_ACCESS_USE)
    {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW d{nullptr, nullptr, access};
        EXPECT_TRUE(OpenPrinterW(w(name), &h, &d)) << GetLastError();
        return h;
    }
};

} // namespace

// The expected codes are 5 for ERROR_ACCESS_DENIED and 1801 for ERROR_INVALID_PRINTER_NAME. Names
// match without regard to case, and a name with path parts is treated like an unknown one.
TEST_F(SpoolerTest, OpenAccessTable)
{
    struct Case {
        const char* edge;
        const char16_t* name;
        bool withDefaults;
        ACCESS_MASK access;
        DWORD error; // 0: opens
    } cases[] = {
        {"use access, no defaults", u"QV Test Printer", false, 0, 0},
        {"name without case", u"qv test PRINTER", true, PRINTER_ACCESS_USE, 0},
        {"administrator on an admin printer", u"QV Test Printer", true, PRINTER_ALL_ACCESS, 0},
        {"administrator refused to a user", u"\\\\srv\\Office", true, PRINTER_ALL_ACCESS, 5},
        {"use access on a connection", u"\\\\SRV\\office", true, PRINTER_ACCESS_USE, 0},
        {"printer that cannot be opened", u"Unreachable", true, PRINTER_ACCESS_USE, 5},
        {"unknown printer", u"No Such Printer", true, PRINTER_ACCESS_USE, 1801},
        {"name that could leave the folder", u"..\\..\\registry", true, PRINTER_ACCESS_USE, 1801},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        // Not null at the start, so that the null check after a failure proves the call cleared
        // it.
        HANDLE h = reinterpret_cast<HANDLE>(1);
        PRINTER_DEFAULTSW d{nullptr, nullptr, c.access};
        const BOOL ok = OpenPrinterW(w(c.name), &h, c.withDefaults ? &d : nullptr);
        EXPECT_EQ(ok, c.error == 0);
        if (ok) {
            EXPECT_TRUE(ClosePrinter(h));
        } else {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    // An address that no open call returned is refused with 6, ERROR_INVALID_HANDLE.
    EXPECT_FALSE(ClosePrinter(reinterpret_cast<HANDLE>(&cases)));
    EXPECT_EQ(GetLastError(), 6u);
}

// Follows the usual two-call pattern: ask for the size, then pass a buffer of it. The strings and
// the DEVMODE are packed into that buffer along with the structure, so the pointers last as long
// as the buffer does.
TEST_F(SpoolerTest, GetPrinterPacksIntoTheCallersBuffer)
{
    const auto dm = sampleDevMode();
    ASSERT_TRUE(winshim::setPrinterDevMode(u"QV Test Printer", dm));
    struct Case {
        const char* edge;
        const char16_t* printer;
        bool devMode;
        const char16_t* server;
    } cases[] = {
        {"local printer with a DEVMODE", u"QV Test Printer", true, nullptr},
        {"connection without a DEVMODE", u"\\\\srv\\Office", false, u"\\\\srv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        HANDLE h = open(c.printer);
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), 122u);
        ASSERT_GT(needed, sizeof(PRINTER_INFO_2W));
        // The 0xEE filler shows whether the call that is one byte short wrote anything at the
        // start.
        std::vector<BYTE> buffer(needed, 0xEE);
        DWORD again = 0;
        EXPECT_FALSE(GetPrinterW(h, 2, buffer.data(), needed - 1, &again));
        EXPECT_EQ(again, needed);
        EXPECT_EQ(buffer[0], 0xEE) << "a short buffer is left alone";
        ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), needed, &again));
        PRINTER_INFO_2W info;
        // Copied out because a byte vector is not a PRINTER_INFO_2W object; the pointers inside
        // the copy still lead into buffer.
        std::memcpy(&info, buffer.data(), sizeof info);
        EXPECT_EQ(std::u16string_view(info.pPrinterName), std::u16string_view(c.printer));
        EXPECT_TRUE(inside(info.pPrinterName, buffer));
        EXPECT_TRUE(inside(info.pDriverName, buffer));
        EXPECT_EQ(std::u16string_view(info.pDriverName), u"QV Test Driver");
        EXPECT_EQ(std::u16string_view(info.pPortName), u"LPT1:");
        if (c.server) {
            EXPECT_EQ(std::u16string_view(info.pServerName), c.server);
        } else {
            EXPECT_EQ(info.pServerName, nullptr);
        }
        EXPECT_EQ(info.pSecurityDescriptor, nullptr);
        if (c.devMode) {
            ASSERT_TRUE(inside(info.pDevMode, buffer));
            // Checked on the real address: packed data of varying length must not leave the
            // DEVMODE off an 8-byte boundary.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(info.pDevMode) % 8, 0u);
            // 220 public and 952 private bytes, 1172 in all, come back unchanged.
            EXPECT_EQ(std::memcmp(info.pDevMode, dm.data(), dm.size()), 0);
        } else {
            EXPECT_EQ(info.pDevMode, nullptr);
        }
        EXPECT_FALSE(GetPrinterW(h, 1, buffer.data(), needed, &again));
        EXPECT_EQ(GetLastError(), 124u);
        ClosePrinter(h);
    }
}

// Two handles to the same printer differ in the access asked for at opening, and that access, not
// the user's rights, decides whether SetPrinterW goes through.
TEST_F(SpoolerTest, SetPrinterNeedsAdministratorAndASaneDevMode)
{
    HANDLE user = open(u"QV Test Printer");
    HANDLE admin = open(u"QV Test Printer", PRINTER_ALL_ACCESS);
    auto dm = sampleDevMode(220, 0);
    // Zeroed, so the other pointers are null; further down a null pComment is shown to leave the
    // stored comment as it is.
    PRINTER_INFO_2W pi{};
    pi.pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
    EXPECT_FALSE(SetPrinterW(user, 2, reinterpret_cast<LPBYTE>(&pi), 0));
    EXPECT_EQ(GetLastError(), 5u);
    ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&pi), 0));
    const std::string stored = read(state_ / "spool/printers/qv test printer/devmode.bin");
    EXPECT_EQ(stored, std::string(dm.begin(), dm.end()));

    // The comment is kept; a call with only a DEVMODE leaves printer.ini alone.
    const std::string ini = state_ / "spool/printers/qv test printer/printer.ini";
    // The inode number tells whether the file was written: a rewritten file is a new one renamed
    // into place and so normally has another inode. 0 means stat failed, which is ruled out before
    // the comparisons.
    const auto inode = [&ini] {
        struct stat st {};
        return ::stat(ini.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    std::u16string comment = u"By the door";
    pi.pComment = comment.data();
    ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&pi), 0));
    const auto written = inode();
    ASSERT_NE(written, 0u);
    ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&pi), 0));
    pi.pComment = nullptr;
    ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&pi), 0));
    EXPECT_EQ(inode(), written);
    EXPECT_NE(read(ini).find("Comment=By the door"), std::string::npos);
    // Added again as it is, as every run of the job tool does: the comment
    // stays and nothing is written.
    winshim::PrinterSetup again;
    again.name = u"QV Test Printer";
    again.dataFile = u"qvtest.qvd";
    again.userIsAdmin = true;
    ASSERT_TRUE(winshim::addPrinter(again));
    EXPECT_EQ(inode(), written);
    EXPECT_NE(read(ini).find("Comment=By the door"), std::string::npos);

    // A dmSize of 60 would end before the size words at 68 and 70, and is refused with 87,
    // ERROR_INVALID_PARAMETER. The vector is grown to 220 bytes so that just the stated size is
    // wrong, not the memory behind it.
    auto tiny = sampleDevMode(60, 0);
    tiny.resize(220);
    pi.pDevMode = reinterpret_cast<DEVMODEW*>(tiny.data());
    EXPECT_FALSE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&pi), 0));
    EXPECT_EQ(GetLastError(), 87u);

    // A stored DEVMODE claiming more private bytes than the file holds is
    // handed out only as its public part.
    auto damaged = sampleDevMode(220, 952);
    // The sizes claim 220 + 952 = 1172 bytes while the file gets 500, enough for the public 220.
    damaged.resize(500);
    std::ofstream(state_ / "spool/printers/qv test printer/devmode.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    DWORD needed = 0;
    GetPrinterW(user, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(user, 2, buffer.data(), needed, &needed));
    PRINTER_INFO_2W info;
    std::memcpy(&info, buffer.data(), sizeof info);
    ASSERT_NE(info.pDevMode, nullptr);
    EXPECT_EQ(info.pDevMode->dmSize, 220u);
    EXPECT_EQ(info.pDevMode->dmDriverExtra, 0u);
    // Starts at byte 72 because dmDriverExtra at byte 70 was set to 0 on the way out.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(info.pDevMode) + 72, damaged.data() + 72, 220 - 72), 0);
    ClosePrinter(user);
    ClosePrinter(admin);
}

TEST_F(SpoolerTest, DriverAndItsDirectory)
{
    HANDLE h = open(u"QV Test Printer");
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), 122u);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buffer.data(), needed, &needed));
    DRIVER_INFO_2W info;
    std::memcpy(&info, buffer.data(), sizeof info);
    EXPECT_EQ(info.cVersion, 2u);
    EXPECT_EQ(std::u16string_view(info.pEnvironment), u"Windows NT x86");
    // qvtest.qvd was given as a bare name in SetUp and comes back as a full Windows path in the
    // version 2 driver folder.
    EXPECT_EQ(std::u16string_view(info.pDataFile), u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2\\qvtest.qvd");
    EXPECT_EQ(std::u16string_view(info.pConfigFile), u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2\\drvui6.dll");
    EXPECT_FALSE(GetPrinterDriverW(h, w(u"Windows 4.0"), 2, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), 1805u);
    ClosePrinter(h);

    BYTE dir[512];
    const std::u16string_view expected = u"C:\\WINNT\\system32\\spool\\drivers\\w32x86";
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, dir, 10, &needed));
    EXPECT_EQ(GetLastError(), 122u);
    // The size is in bytes with the terminator: 38 characters and a NUL make 78.
    EXPECT_EQ(needed, (expected.size() + 1) * 2);
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, dir, sizeof dir, &needed));
    EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(dir)), expected);
}

// Works on one list of forms: 41 built in, user forms added at the end. A handle opened with plain
// use access is enough to add, change and delete them.
TEST_F(SpoolerTest, FormsTable)
{
    HANDLE h = open(u"\\\\srv\\Office");
    // Both calls are needed, the first for the size and the second for the records. Names are
    // copied into strings, since the pointers in each FORM_INFO_1W end with the buffer when the
    // lambda returns.
    const auto enumerate = [&] {
        DWORD needed = 0, count = 0;
        EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &count));
        EXPECT_EQ(GetLastError(), 122u);
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(EnumFormsW(h, 1, buffer.data(), needed, &needed, &count));
        std::vector<std::tuple<DWORD, std::u16string, LONG, LONG>> forms;
        for (DWORD i = 0; i < count; ++i) {
            FORM_INFO_1W f;
            std::memcpy(&f, buffer.data() + i * sizeof f, sizeof f);
            forms.emplace_back(f.Flags, f.pName, f.Size.cx, f.Size.cy);
        }
        return forms;
    };
    auto forms = enumerate();
    ASSERT_EQ(forms.size(), 41u);
    // Sizes are in thousandths of a millimetre: 215900 by 279400 is 215.9 by 279.4 mm, or 8.5 by
    // 11 inches.
    EXPECT_EQ(forms[0], std::make_tuple(FORM_BUILTIN, std::u16string(u"Letter"), 215900, 279400));
    EXPECT_EQ(forms[8], std::make_tuple(FORM_BUILTIN, std::u16string(u"A4"), 210000, 297000)) << "form 9 is A4";

    FORM_INFO_1W user{FORM_USER, w(u"Label 4x6"), {101600, 152400}, {0, 0, 101600, 152400}};
    FORM_INFO_1W zero{FORM_USER, w(u"Nothing"), {0, 152400}, {0, 0, 0, 152400}};
    FORM_INFO_1W builtIn{FORM_BUILTIN, w(u"Fake"), {1000, 1000}, {0, 0, 1000, 1000}};
    // SetFormW picks the form by its name argument, so the name in this structure must not rename
    // it.
    FORM_INFO_1W bigger{FORM_PRINTER, w(u"ignored"), {110000, 160000}, {0, 0, 110000, 160000}};
    struct Case {
        const char* edge;
        // Held back as functions because the rows depend on their order: the user form has to be
        // added before its name can clash or the form be changed.
        std::function<BOOL()> call;
        // Win32 codes: 80 is ERROR_FILE_EXISTS, 87 ERROR_INVALID_PARAMETER, 5 ERROR_ACCESS_DENIED,
        // 1902 ERROR_INVALID_FORM_NAME and 124 ERROR_INVALID_LEVEL.
        DWORD error; // 0: succeeds
    } cases[] = {
        {"add a user form", [&] { return AddFormW(h, 1, reinterpret_cast<LPBYTE>(&user)); }, 0},
        {"the same name in other case", [&] {
             FORM_INFO_1W again = user;
             again.pName = w(u"LABEL 4X6");
             return AddFormW(h, 1, reinterpret_cast<LPBYTE>(&again));
         }, 80},
        {"a built-in name", [&] {
             FORM_INFO_1W again = user;
             again.pName = w(u"letter");
             return AddFormW(h, 1, reinterpret_cast<LPBYTE>(&again));
         }, 80},
        {"zero width", [&] { return AddFormW(h, 1, reinterpret_cast<LPBYTE>(&zero)); }, 87},
        {"callers cannot add built-in forms", [&] { return AddFormW(h, 1, reinterpret_cast<LPBYTE>(&builtIn)); }, 87},
        {"change the user form", [&] { return SetFormW(h, w(u"label 4x6"), 1, reinterpret_cast<LPBYTE>(&bigger)); }, 0},
        {"change a built-in form", [&] { return SetFormW(h, w(u"A4"), 1, reinterpret_cast<LPBYTE>(&bigger)); }, 5},
        {"change an unknown form", [&] { return SetFormW(h, w(u"Nope"), 1, reinterpret_cast<LPBYTE>(&bigger)); }, 1902},
        {"delete a built-in form", [&] { return DeleteFormW(h, w(u"Letter")); }, 5},
        {"level 2", [&] { return AddFormW(h, 2, reinterpret_cast<LPBYTE>(&user)); }, 124},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        const BOOL ok = c.call();
        EXPECT_EQ(ok, c.error == 0);
        if (!ok) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    forms = enumerate();
    ASSERT_EQ(forms.size(), 42u);
    EXPECT_EQ(forms.back(), std::make_tuple(FORM_PRINTER, std::u16string(u"Label 4x6"), 110000, 160000))
        << "appended, name kept, size changed";

    DWORD needed = 0;
    EXPECT_FALSE(GetFormW(h, w(u"a4"), 1, nullptr, 0, &needed));
    std::vector<BYTE> one(needed);
    ASSERT_TRUE(GetFormW(h, w(u"a4"), 1, one.data(), needed, &needed));
    FORM_INFO_1W a4;
    std::memcpy(&a4, one.data(), sizeof a4);
    EXPECT_EQ(std::u16string_view(a4.pName), u"A4");
    EXPECT_FALSE(GetFormW(h, w(u"Nope"), 1, one.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), 1902u);

    EXPECT_TRUE(DeleteFormW(h, w(u"LABEL 4x6")));
    EXPECT_EQ(enumerate().size(), 41u);
    ClosePrinter(h);
}

namespace {

// Folds each failure into 0xDEADBEEF, a number no test here stores, so a missing value and a
// refused read look alike. The type is not checked.
DWORD dwordValue(HANDLE printer, const char16_t* name)
{
    DWORD type = 0, value = 0, needed = 0;
    const DWORD code = GetPrinterDataW(printer, w(name), &type, reinterpret_cast<LPBYTE>(&value), 4, &needed);
    return code == ERROR_SUCCESS ? value : 0xDEADBEEF;
}

// Returns the Win32 code itself, 0 for success; the printer data calls report that way and not
// through GetLastError.
DWORD setDword(HANDLE printer, const char16_t* name, DWORD value)
{
    return SetPrinterDataW(printer, w(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4);
}

} // namespace

// The printer's data is kept parsed between calls; it must still see every
// change made elsewhere, even one that leaves the file the same size.
TEST_F(SpoolerTest, PrinterDataSeesChangesFromElsewhere)
{
    HANDLE printer = open(u"QV Test Printer", PRINTER_ALL_ACCESS);
    ASSERT_EQ(setDword(printer, u"Tray", 1), 0u);
    ASSERT_EQ(setDword(printer, u"Other", 7), 0u);
    ASSERT_EQ(dwordValue(printer, u"Tray"), 1u);

    // The child is a true second process with its own copy of the parsed data, so its write
    // reaches the parent through the file alone.
    const pid_t pid = ::fork();
    if (pid == 0) {
        HANDLE child = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        // The child reports by exit code and leaves with _exit, so it neither returns into the
        // test runner nor runs its clean-up.
        const bool ok = OpenPrinterW(w(u"QV Test Printer"), &child, &all) && setDword(child, u"Tray", 2) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(dwordValue(printer, u"Tray"), 2u);
    ASSERT_EQ(setDword(printer, u"Other", 8), 0u); // written over the other process's file, not a stale copy
    EXPECT_EQ(dwordValue(printer, u"Tray"), 2u);

    // A hand edit of the file (a person resetting a value).
    const std::string data = state_.path() + "/spool/printers/qv test printer/data.txt";
    std::string text = read(data);
    // A DWORD is stored as hexadecimal bytes, low byte first, so 2 reads 02000000; Other, now 8,
    // does not match it. The replacement has the same length and leaves the file's size as it was.
    const auto at = text.find("02000000");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 8, "03000000");
    std::ofstream(data + ".edit", std::ios::binary) << text;
    // Renamed over the old file, so a reader sees the old text or the new, never a part.
    std::filesystem::rename(data + ".edit", data);
    EXPECT_EQ(dwordValue(printer, u"Tray"), 3u);

    // The printer's folder deleted to reset it.
    std::filesystem::remove(data);
    EXPECT_EQ(dwordValue(printer, u"Tray"), 0xDEADBEEFu);
    ClosePrinter(printer);
}

// A deleted value is gone from the file, not stored empty; deleting needs
// the access a write needs, and a missing value says so.
TEST_F(SpoolerTest, DeletedPrinterDataIsGone)
{
    HANDLE printer = open(u"QV Test Printer", PRINTER_ALL_ACCESS);
    ASSERT_EQ(setDword(printer, u"Tray", 1), 0u);
    ASSERT_EQ(setDword(printer, u"Other", 7), 0u);
    EXPECT_EQ(DeletePrinterDataW(printer, w(u"Tray")), 0u);
    EXPECT_EQ(dwordValue(printer, u"Tray"), 0xDEADBEEFu);
    EXPECT_EQ(dwordValue(printer, u"Other"), 7u);
    EXPECT_EQ(read(state_.path() + "/spool/printers/qv test printer/data.txt").find("Tray"), std::string::npos);
    EXPECT_EQ(DeletePrinterDataW(printer, w(u"Tray")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE user = open(u"QV Test Printer", PRINTER_ACCESS_USE);
    // The user is an administrator of this printer, but the handle was opened for use only, and
    // the handle decides.
    EXPECT_EQ(DeletePrinterDataW(user, w(u"Other")), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(dwordValue(printer, u"Other"), 7u);
    ClosePrinter(user);
    ClosePrinter(printer);
}

TEST_F(SpoolerTest, ClosedPrinterHandleStaysDead)
{
    HANDLE first = open(u"QV Test Printer");
    ASSERT_TRUE(ClosePrinter(first));
    HANDLE second = open(u"QV Test Printer");
    // A new handle must differ from the closed one, or a late call with the old value would reach
    // the newly opened printer.
    EXPECT_NE(first, second);
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(first, w(u"Tray"), nullptr, nullptr, 0, &needed), 6u);
    EXPECT_FALSE(ClosePrinter(first));
    ClosePrinter(second);
}

// Values changed inside a hold reach the file once, at its end, all
// together; a discarded hold leaves what was stored.
TEST_F(SpoolerTest, HoldWritesPrinterDataOnce)
{
    HANDLE printer = open(u"QV Test Printer", PRINTER_ALL_ACCESS);
    ASSERT_EQ(setDword(printer, u"Kept", 1), 0u);
    const std::string data = state_.path() + "/spool/printers/qv test printer/data.txt";
    const std::string before = read(data);
    {
        winshim::StateHold hold;
        ASSERT_TRUE(hold.held());
        // Three writes, Chunk0 to Chunk2, visible to dwordValue at once while data.txt stays as it
        // was.
        for (DWORD i = 0; i < 3; ++i)
            ASSERT_EQ(setDword(printer, (u"Chunk" + std::u16string(1, char16_t(u'0' + i))).c_str(), i), 0u);
        EXPECT_EQ(dwordValue(printer, u"Chunk2"), 2u); // seen by the holder
        EXPECT_EQ(read(data), before);                 // not yet by anyone else
        // Commit writes in the middle of the hold and the hold goes on. The change after it is a
        // new batch, so discard drops Kept = 9 alone and the three chunks stay.
        EXPECT_TRUE(hold.commit());
        EXPECT_NE(read(data), before);
        ASSERT_EQ(setDword(printer, u"Kept", 9), 0u);
        hold.discard();
    }
    EXPECT_EQ(dwordValue(printer, u"Kept"), 1u);
    EXPECT_EQ(dwordValue(printer, u"Chunk1"), 1u);
    ClosePrinter(printer);
}

// A discarded change leaves the data as read, kept parsed, and the next
// change from another process is still seen.
TEST_F(SpoolerTest, DiscardedHoldKeepsTheDataAsReadAndSeesLaterChanges)
{
    HANDLE printer = open(u"QV Test Printer", PRINTER_ALL_ACCESS);
    ASSERT_EQ(setDword(printer, u"Kept", 1), 0u);
    // Repeated so that later rounds start from the state a discard left behind: a change that
    // leaked into the parsed copy would show up in the value after the loop.
    for (DWORD round = 2; round < 5; ++round) {
        winshim::StateHold hold;
        ASSERT_EQ(setDword(printer, u"Kept", round), 0u);
        ASSERT_EQ(setDword(printer, u"Added", round), 0u);
        EXPECT_EQ(dwordValue(printer, u"Kept"), round);
        hold.discard();
    }
    EXPECT_EQ(dwordValue(printer, u"Kept"), 1u);
    DWORD type = 0;
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(printer, w(u"Added"), &type, nullptr, 0, &needed), DWORD{ERROR_FILE_NOT_FOUND});

    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(setDword(printer, u"Kept", 7) == 0 ? 0 : 1);
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(dwordValue(printer, u"Kept"), 7u);
    ClosePrinter(printer);
}

// The form list is held back too, and seen only by the holder.
TEST_F(SpoolerTest, HoldKeepsFormChangesBack)
{
    HANDLE h = open(u"QV Test Printer", PRINTER_ALL_ACCESS);
    FORM_INFO_1W label{FORM_USER, w(u"Held Label"), {101600, 152400}, {0, 0, 101600, 152400}};
    // With no buffer, a form that exists fails with ERROR_INSUFFICIENT_BUFFER, so that code means
    // found; a missing form gives another one.
    const auto known = [h] {
        DWORD needed = 0;
        return GetFormW(h, w(u"held label"), 1, nullptr, 0, &needed) || GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    };
    const std::string file = state_.path() + "/spool/forms.txt";
    // The forms file may not be there yet. In that case the hold must not create it, in the other
    // it must not change it.
    const bool hadFile = std::filesystem::exists(file);
    const std::string before = hadFile ? read(file) : std::string();
    {
        winshim::StateHold hold;
        ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&label)));
        EXPECT_TRUE(known());
        EXPECT_EQ(std::filesystem::exists(file), hadFile);
        if (hadFile) {
            EXPECT_EQ(read(file), before);
        }
        // Starts as true, so the check fails unless the other thread ran and set it. The hold
        // belongs to its thread: the same process asking from another thread sees the stored list.
        bool elsewhere = true;
        std::thread([&] { elsewhere = known(); }).join();
        EXPECT_FALSE(elsewhere);
        hold.discard();
    }
    EXPECT_FALSE(known());
    {
        winshim::StateHold hold;
        // Neither committed nor discarded: the end of the scope writes the change out.
        ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&label)));
    }
    EXPECT_TRUE(known());
    EXPECT_NE(read(file).find("Held Label"), std::string::npos);
    EXPECT_TRUE(DeleteFormW(h, w(u"Held Label")));
    ClosePrinter(h);
}

// The printer's DEVMODE is held back the same way, and kept read: a change
// by another process, or the file removed, is seen by the next call.
TEST_F(SpoolerTest, HoldKeepsThePrinterDevModeBack)
{
    const std::u16string name = u"QV Test Printer";
    const std::string file = state_.path() + "/spool/printers/qv test printer/devmode.bin";
    const std::vector<BYTE> first = sampleDevMode();
    std::vector<BYTE> second = first;
    // One byte differs and the size does not, so a size check alone would miss the change.
    second[100] ^= 0xFF;
    ASSERT_TRUE(winshim::setPrinterDevMode(name, first));
    {
        winshim::StateHold hold;
        ASSERT_TRUE(hold.held());
        ASSERT_TRUE(winshim::setPrinterDevMode(name, second));
        EXPECT_EQ(winshim::printerDevMode(name), second);
        EXPECT_EQ(read(file), std::string(first.begin(), first.end()));
        // An empty DEVMODE means remove it. The holder sees it gone while the file stays, and the
        // discard undoes both changes.
        ASSERT_TRUE(winshim::setPrinterDevMode(name, {}));
        EXPECT_TRUE(winshim::printerDevMode(name).empty());
        EXPECT_TRUE(std::filesystem::exists(file));
        hold.discard();
    }
    EXPECT_EQ(winshim::printerDevMode(name), first);
    {
        winshim::StateHold hold;
        ASSERT_TRUE(winshim::setPrinterDevMode(name, second));
    }
    EXPECT_EQ(read(file), std::string(second.begin(), second.end()));

    const pid_t pid = ::fork();
    // Takes no handle: these winshim functions address the printer by name. The parent has let go
    // of its hold by now, so the child does not wait for it.
    if (pid == 0)
        ::_exit(winshim::setPrinterDevMode(name, first) ? 0 : 1);
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(winshim::printerDevMode(name), first);
    std::filesystem::remove(file);
    EXPECT_TRUE(winshim::printerDevMode(name).empty());
}

// The state lock's file stays open between holds; a forked child must lock
// a file of its own, or it would share its parent's lock and not wait.
TEST_F(SpoolerTest, AForkedChildWaitsForItsParentsHold)
{
    {
        // Opens the lock's file before the fork, so the child starts with an inherited descriptor,
        // the case this test is about.
        winshim::StateHold first;
        ASSERT_TRUE(first.held());
    }
    // go tells the child that the parent holds the lock; released carries a byte written just
    // before the parent lets go, which the child looks for once it has the lock.
    int go[2];
    int released[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(released), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        char c = 0;
        if (::read(go[0], &c, 1) != 1)
            ::_exit(2);
        ::fcntl(released[0], F_SETFL, O_NONBLOCK);
        // Has to wait here until the parent's scope ends. The read after it does not block, so a
        // child that got the lock too early finds the pipe empty and exits with 1.
        winshim::StateHold hold;
        ::_exit(hold.held() && ::read(released[0], &c, 1) == 1 ? 0 : 1);
    }
    {
        winshim::StateHold hold;
        ASSERT_TRUE(hold.held());
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        // Gives the child time to reach its hold; without the pause a child that fails to wait
        // could still find the byte and pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(::write(released[1], "r", 1), 1);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    for (const int fd : {go[0], go[1], released[0], released[1]})
        ::close(fd);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A printer's switches are kept parsed too; a change made elsewhere, or the
// printer removed and added again at once, must be seen by the next call.
TEST_F(SpoolerTest, PrinterSwitchesSeeChangesFromElsewhere)
{
    winshim::PrinterSetup setup;
    setup.name = u"QV Switches";
    ASSERT_TRUE(winshim::addPrinter(setup));
    HANDLE printer = open(u"QV Switches");
    // This printer gives the user no administrator right and no leave to write data, so the write
    // ends with 5, ERROR_ACCESS_DENIED.
    EXPECT_EQ(setDword(printer, u"Tray", 1), 5u);

    const pid_t pid = ::fork();
    if (pid == 0) {
        winshim::PrinterSetup writable = setup;
        writable.userCanWriteData = true;
        ::_exit(winshim::addPrinter(writable) ? 0 : 1);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The same handle, opened before the change, now may write: the right is looked up at the
    // call, not fixed at opening.
    EXPECT_EQ(setDword(printer, u"Tray", 2), 0u);

    // Removed and added again, as it was: the new file may take the old
    // one's inode, size and time.
    for (const bool canWrite : {false, true, false}) {
        SCOPED_TRACE(canWrite);
        // The handle stays open across the removal and goes on working, as the printer of that
        // name is there again by the next call.
        ASSERT_TRUE(winshim::removePrinter(setup.name));
        winshim::PrinterSetup again = setup;
        again.userCanWriteData = canWrite;
        ASSERT_TRUE(winshim::addPrinter(again));
        EXPECT_EQ(setDword(printer, u"Tray", 3), canWrite ? 0u : 5u);
    }

    // A hand edit of the file.
    const std::string ini = state_.path() + "/spool/printers/qv switches/printer.ini";
    std::string text = read(ini);
    const auto at = text.find("UserCanWriteData=0");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 18, "UserCanWriteData=1");
    std::ofstream(ini + ".edit", std::ios::binary) << text;
    std::filesystem::rename(ini + ".edit", ini);
    EXPECT_EQ(setDword(printer, u"Tray", 4), 0u);
    EXPECT_EQ(dwordValue(printer, u"Tray"), 4u);

    std::filesystem::remove(ini);
    // Without printer.ini there is no printer: the handle, though not closed, gives 6,
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(setDword(printer, u"Tray", 5), 6u);
    ClosePrinter(printer);
}

// Inside a hold the printer's file is checked once; the next hold checks
// it again, so a change made between two holds is seen.
TEST_F(SpoolerTest, PrinterFileTrustedWithinOneHoldOnly)
{
    winshim::PrinterSetup setup;
    setup.name = u"QV Held Switches";
    ASSERT_TRUE(winshim::addPrinter(setup));
    HANDLE printer = open(u"QV Held Switches");
    const std::string ini = state_.path() + "/spool/printers/qv held switches/printer.ini";
    // Each round expects what the edit at the end of the one before left: denied with 0, allowed
    // with 1, denied with 0. The last edit writes 1 again, which lets the write of 9 below
    // succeed.
    for (const bool canWrite : {false, true, false}) {
        SCOPED_TRACE(canWrite);
        {
            winshim::StateHold hold;
            ASSERT_TRUE(hold.held());
            for (DWORD chunk = 0; chunk < 3; ++chunk)
                EXPECT_EQ(setDword(printer, u"Tray", chunk), canWrite ? 0u : 5u);
        }
        std::string text = read(ini);
        const std::string from = canWrite ? "UserCanWriteData=1" : "UserCanWriteData=0";
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), canWrite ? "UserCanWriteData=0" : "UserCanWriteData=1");
        std::ofstream(ini + ".edit", std::ios::binary) << text;
        std::filesystem::rename(ini + ".edit", ini);
    }
    {
        winshim::StateHold hold;
        EXPECT_EQ(setDword(printer, u"Tray", 9), 0u);
    }
    // The printer's data, read in one hold and changed by another process
    // before the next.
    for (DWORD value : {11u, 12u}) {
        {
            winshim::StateHold hold;
            // The stored value starts at 9, so 11 - 2 holds in the first round. That round ends by
            // storing 11 - 1 = 10, which is 12 - 2 in the second.
            EXPECT_EQ(dwordValue(printer, u"Tray"), value - 2);
            EXPECT_EQ(dwordValue(printer, u"Tray"), value - 2);
        }
        // Forked after the hold's scope has closed. Inside it the child would wait for the lock
        // while the parent waits for the child.
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(setDword(printer, u"Tray", value) == 0 ? 0 : 1);
        int status = -1;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        winshim::StateHold hold;
        EXPECT_EQ(dwordValue(printer, u"Tray"), value);
        ASSERT_EQ(setDword(printer, u"Tray", value - 1), 0u);
    }
    std::filesystem::remove(ini);
    EXPECT_EQ(setDword(printer, u"Tray", 10), 6u);
    ClosePrinter(printer);
}

// printer.ini's Attributes= is the same 32-bit word written and read again,
// the top bit included; a negative number (as older files hold) stands for
// the same bits.
TEST(SpoolerState, PrinterAttributesReadAndWriteAsOneUnsignedWord)
{
    // -6 and 4294967290 are the same 32 bits, as 2^32 - 6 = 4294967290. 2^32 itself, one more than
    // the word can hold, and a text that is no number both read as 0.
    const struct {
        const char* written;
        DWORD read;
    } cases[] = {{"-6", 0xFFFFFFFAu},       {"4294967290", 0xFFFFFFFAu}, {"2147483648", 0x80000000u},
                 {"-2147483648", 0x80000000u}, {"4294967296", 0u},          {"x", 0u}};
    for (const auto& c : cases) {
        const auto p = winshim::parsePrinterIni(std::string("[Printer]\nName=v\nAttributes=") + c.written + "\n");
        ASSERT_TRUE(p) << c.written;
        EXPECT_EQ(p->attributes, c.read) << c.written;
        const auto again = winshim::parsePrinterIni(winshim::formatPrinterIni(*p));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->attributes, c.read) << c.written;
    }
}

// A damaged state file (a printer's data.txt, devmode.bin or printer.ini,
// the shared forms.txt) keeps what still reads, keeps the file as found
// beside it under a name that says so, and says so on standard error, once.
TEST_F(SpoolerTest, DamagedPrinterStateKeepsWhatReadsAndTheFileAsFound)
{
    const std::u16string name = u"QV Test Printer";
    const std::string folder = state_.path() + "/spool/printers/qv test printer";
    // Puts 64 marks over the file from its middle on; what comes before and after stays, so
    // reading has to pick up again behind the damage. The file must be at least 128 bytes long.
    const auto garble = [](std::string bytes) {
        for (std::size_t i = 0; i < 64; ++i)
            bytes[bytes.size() / 2 + i] = '#';
        return bytes;
    };
    // Cut inside a line: a cut at a line's end leaves a shorter file that
    // reads whole.
    const auto half = [](std::string bytes) { return bytes.substr(0, bytes.size() / 2 + 5); };
    // Bytes 68 and 69 are dmSize, which becomes 65535, far more than the file holds.
    const auto hugeSizes = [](std::string bytes) {
        bytes[68] = bytes[69] = '\xFF';
        return bytes;
    };
    // Turns Name= into Na#e=, so the line remains but no longer gives a name.
    const auto noName = [](std::string bytes) {
        bytes[bytes.find("Name=") + 2] = '#';
        return bytes;
    };
    // Never written so (a printer without data or DEVMODE has no file): what
    // a crash can leave of a file renamed in before its bytes reached the disk.
    const auto empty = [](std::string) { return std::string(); };
    enum class File { data, devMode, ini, forms };
    const struct {
        const char* what;
        File file;
        // A plain function pointer; the + before each lambda in the table makes the conversion,
        // which works because none of them captures.
        std::string (*damage)(std::string);
        const char* said;
        /// data.txt: values still there; devmode.bin: DEVMODE bytes;
        /// printer.ini: 1 when the printer still opens; forms.txt: forms.
        std::size_t keptAtLeast, keptAtMost;
    } cases[] = {
        {"data.txt cut in half", File::data, +half, "not read and", 8, 11},
        {"data.txt with 64 bytes garbled", File::data, +garble, "not read and", 14, 19},
        {"devmode.bin cut in half", File::devMode, +half, "its public part (paper, orientation, copies) is kept", 220,
         220},
        {"devmode.bin with its sizes garbled", File::devMode, +hugeSizes, "the printer's default DEVMODE is used", 0, 0},
        {"data.txt of 0 bytes", File::data, +empty, "it is empty: no value of it is kept", 0, 0},
        {"devmode.bin of 0 bytes", File::devMode, +empty, "it is empty: the printer's default DEVMODE is used", 0, 0},
        {"printer.ini cut in half", File::ini, +half, "1 line does not read and is left out", 1, 1},
        {"printer.ini with 64 bytes garbled", File::ini, +garble, "not read and", 1, 1},
        {"printer.ini naming no printer", File::ini, +noName, "it names no printer", 0, 0},
        // The built-in forms come back; the custom form after them is lost
        // only when the cut takes it.
        {"forms.txt cut in half", File::forms, +half, "the built-in forms are put back, and the 0 custom", 41, 41},
        {"forms.txt with 64 bytes garbled", File::forms, +garble, "the built-in forms are put back, and the 1 custom",
         42, 42},
    };
    const auto fileOf = [&](File f) {
        return f == File::data      ? folder + "/data.txt"
               : f == File::devMode ? folder + "/devmode.bin"
               : f == File::ini     ? folder + "/printer.ini"
                                    : state_.path() + "/spool/forms.txt";
    };
    // The one custom form, after the 41 built-in ones: a kept count of 42 means it survived and 41
    // that it was lost.
    FORM_INFO_1W card{FORM_USER, w(u"Card"), {127000, 177800}, {0, 0, 127000, 177800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        winshim::PrinterSetup local;
        local.name = name;
        local.dataFile = u"qvtest.qvd";
        local.userIsAdmin = true;
        ASSERT_TRUE(winshim::addPrinter(local));
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(winshim::setPrinterData(name, u"Value" + std::u16string(1, u'A' + i),
                                                {REG_BINARY, std::vector<BYTE>(40, static_cast<BYTE>(i))}));
        ASSERT_TRUE(winshim::setPrinterDevMode(name, sampleDevMode()));
        HANDLE admin = open(name.c_str(), PRINTER_ALL_ACCESS);
        // The result is not checked: the form is absent in the first case and after one that lost
        // it.
        DeleteFormW(admin, w(u"Card"));
        ASSERT_TRUE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&card)));
        ClosePrinter(admin);
        const std::string file = fileOf(c.file);
        const std::string damaged = c.damage(read(file));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

        ::testing::internal::CaptureStderr();
        // Counted after the capture begins, because the damage is reported when the file is first
        // read.
        std::size_t kept = 0;
        if (c.file == File::data) {
            for (int i = 0; i < 20; ++i) {
                const auto v = winshim::printerData(name, u"Value" + std::u16string(1, u'A' + i));
                kept += v && v->bytes == std::vector<BYTE>(40, static_cast<BYTE>(i)) ? 1 : 0;
            }
        } else if (c.file == File::devMode) {
            const std::vector<BYTE> dm = winshim::printerDevMode(name);
            // Cut in half, 1172 bytes become 586 + 5 = 591: the 220 public bytes are whole and the
            // private part is not, so 220 are kept.
            kept = dm.size();
            if (!dm.empty()) {
                const std::vector<BYTE> whole = sampleDevMode();
                EXPECT_TRUE(std::equal(dm.begin() + 72, dm.end(), whole.begin() + 72)) << "the public fields";
                EXPECT_EQ(rwbytes::le16(dm, 70), 0) << "no driver's part";
            }
            EXPECT_EQ(winshim::printerDevMode(name).size(), kept) << "read again, the same";
        } else {
            HANDLE h = nullptr;
            kept = OpenPrinterW(w(name.c_str()), &h, nullptr) ? 1 : 0;
            if (c.file == File::forms && h) {
                DWORD needed = 0, count = 0;
                EnumFormsW(h, 1, nullptr, 0, &needed, &count);
                std::vector<BYTE> buffer(needed);
                EXPECT_TRUE(EnumFormsW(h, 1, buffer.data(), needed, &needed, &count));
                kept = count;
                const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
                EXPECT_EQ(std::u16string(forms[0].pName), u"Letter") << "the built-in forms in paper size order";
                EXPECT_EQ(std::u16string(forms[8].pName), u"A4");
            }
            if (h)
                ClosePrinter(h);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_GE(kept, c.keptAtLeast);
        EXPECT_LE(kept, c.keptAtMost);
        EXPECT_NE(said.find(file + " is damaged: "), std::string::npos) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("kept as " + file + ".damaged"), std::string::npos) << said;
        // Searches on from just past the first report; a hit would be a second one.
        EXPECT_EQ(said.find(" is damaged: ", said.find(" is damaged: ") + 1), std::string::npos) << "said once";
        // The copy holds the damaged bytes exactly, so nothing is tidied before it is put aside.
        EXPECT_EQ(read(file + ".damaged"), damaged);
        // What is stored next is what was kept, not the defaults.
        if (c.file == File::data) {
            ASSERT_TRUE(winshim::setPrinterData(name, u"After", {REG_DWORD, {1, 0, 0, 0}}));
            // The survivors plus the value just added; storing over a list that had lost them
            // would leave one.
            EXPECT_GE(winshim::ValueFile::parse(read(file)).values().size(), kept + 1);
        }
        std::filesystem::remove(file + ".damaged");
    }
}

// A printer's file refused whole (a FIFO, a symbolic link, one over its
// size limit, one that cannot be read) is said with what it is, and moved
// aside before anything is written in its place: what the next change
// stores never replaces it. A FIFO is never waited on.
TEST_F(SpoolerTest, AFileRefusedWholeIsMovedAsideBeforeAnythingReplacesIt)
{
    const std::u16string name = u"QV Test Printer";
    const std::string folder = state_.path() + "/spool/printers/qv test printer/";
    enum class Kind { fifo, link, large, unreadable };
    const struct {
        const char* file;
        Kind kind;
        std::size_t limit; ///< what is refused as too large
        const char* said;
    } cases[] = {
        {"data.txt", Kind::fifo, 0, "(a FIFO): no value of it is kept"},
        {"data.txt", Kind::large, 16u << 20, "(larger than 16 MB): no value of it is kept"},
        {"data.txt", Kind::unreadable, 0, "(Permission denied): no value of it is kept"},
        {"devmode.bin", Kind::link, 0, "(a symbolic link): the printer's default DEVMODE is used"},
        {"devmode.bin", Kind::fifo, 0, "(a FIFO): the printer's default DEVMODE is used"},
        {"printer.ini", Kind::link, 0, "(a symbolic link): the printer is not found until it is added again"},
        {"printer.ini", Kind::large, 1u << 20, "(larger than 1 MB): the printer is not found until it is added again"},
    };
    winshim::PrinterSetup setup;
    setup.name = name;
    setup.dataFile = u"qvtest.qvd";
    setup.userIsAdmin = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<int>(c.kind)));
        if (c.kind == Kind::unreadable && ::geteuid() == 0)
            continue; // every file reads for root
        ASSERT_TRUE(winshim::addPrinter(setup));
        ASSERT_TRUE(winshim::setPrinterData(name, u"Value", {REG_DWORD, {7, 0, 0, 0}}));
        ASSERT_TRUE(winshim::setPrinterDevMode(name, sampleDevMode()));
        const std::string file = folder + c.file;
        const std::string target = state_.path() + "/elsewhere";
        std::filesystem::remove(target);
        switch (c.kind) {
        case Kind::fifo:
            std::filesystem::remove(file);
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
            break;
        case Kind::link:
            // The real file moves to the target, so the link leads to readable contents and is
            // refused for being a link.
            std::filesystem::rename(file, target);
            std::filesystem::create_symlink(target, file);
            break;
        case Kind::large:
            // Adds as many newlines as the limit allows bytes, so together with the text already
            // there the file is over it.
            std::ofstream(file, std::ios::app) << std::string(c.limit, '\n');
            break;
        case Kind::unreadable:
            ASSERT_EQ(::chmod(file.c_str(), 0), 0);
            break;
        }
        // symlink_status looks at the link itself and not its target; the type is compared later
        // with that of the file moved aside.
        const auto type = std::filesystem::symlink_status(file).type();
        const std::uintmax_t size = c.kind == Kind::large ? std::filesystem::file_size(file) : 0;

        ::testing::internal::CaptureStderr();
        ::alarm(60); // a read that waits on the FIFO ends the test, failed
        HANDLE h = nullptr;
        // Opening, the value and the DEVMODE rest on one file of the printer each, and the checks
        // below expect the undamaged ones to work. Without printer.ini there is no printer, so
        // then all three fail.
        const bool opened = OpenPrinterW(w(name.c_str()), &h, nullptr);
        if (h)
            ClosePrinter(h);
        const bool hasValue = winshim::printerData(name, u"Value").has_value();
        const bool hasDevMode = !winshim::printerDevMode(name).empty();
        ::alarm(0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(opened, std::string(c.file) != "printer.ini");
        EXPECT_EQ(hasValue, std::string(c.file) == "devmode.bin");
        EXPECT_EQ(hasDevMode, std::string(c.file) == "data.txt");
        // The whole line is expected, including that the file is moved, where the test before
        // expects a copy kept.
        EXPECT_NE(said.find(file + " is damaged: it cannot be read " + c.said + "; the file as found is moved to " +
                            file + ".damaged\n"),
                  std::string::npos)
            << said;

        // What is stored next takes the file's place; the one found stays aside.
        ASSERT_TRUE(winshim::addPrinter(setup));
        // With the printer added again, these two calls write its other files, so whichever was
        // refused now has a new one in its place.
        ASSERT_TRUE(winshim::setPrinterData(name, u"After", {REG_DWORD, {1, 0, 0, 0}}));
        ASSERT_TRUE(winshim::setPrinterDevMode(name, sampleDevMode()));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        // Moved and not copied: the FIFO is still a FIFO and the link still a link.
        EXPECT_EQ(std::filesystem::symlink_status(file + ".damaged").type(), type);
        if (c.kind == Kind::large) {
            EXPECT_EQ(std::filesystem::file_size(file + ".damaged"), size);
        }
        if (c.kind == Kind::link) {
            EXPECT_TRUE(std::filesystem::exists(target)) << "the link's target is left alone";
        }
        std::filesystem::remove(file + ".damaged");
        std::filesystem::remove(target);
    }
}

// The lock file, the semaphores' files and the state files are made as
// any file is, with the umask: a state folder its group shares (umask 002)
// is locked and changed by every member; a private one (077) stays private.
TEST_F(SpoolerTest, StateFilesFollowTheUmask)
{
    // Each mask gets a state folder of its own, since the mode is set when a file is made.
    // to_string writes the mask in decimal, so 077 gives umask63.
    for (const mode_t mask : {mode_t{002}, mode_t{077}, mode_t{022}}) {
        SCOPED_TRACE(mask);
        const std::string dir = state_.path() + "/umask" + std::to_string(mask);
        winshim::setStateDir(dir);
        // The umask belongs to the process; the old one is kept and put back before the modes are
        // checked.
        const mode_t before = ::umask(mask);
        {
            winshim::PrinterSetup setup;
            setup.name = u"QV Shared";
            ASSERT_TRUE(winshim::addPrinter(setup));
            HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, u"QvShared");
            ASSERT_NE(semaphore, nullptr);
            CloseHandle(semaphore);
        }
        ::umask(before);
        // 01000 lies outside the 0777 bits, so a missing file does not match an expected mode.
        const auto mode = [](const std::string& path) {
            struct stat st {};
            return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
        };
        // 002 gives 0664, 077 gives 0600 and 022 gives 0644.
        const mode_t expected = 0666 & ~mask;
        EXPECT_EQ(mode(dir + "/.lock"), expected);
        EXPECT_EQ(mode(dir + "/kernel/QvShared.sem"), expected);
        EXPECT_EQ(mode(dir + "/spool/printers/qv shared/printer.ini"), expected);
    }
    winshim::setStateDir(state_.path());
}
