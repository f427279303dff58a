// The registry and printer data answer through one code table: both
// return error codes, and differ only where the originals differ (a null
// buffer).
#include "WinshimFixture.h"

#include "RWByteOrder.h"

#include "winshim/control.h"
#include "winshim/registry.h"
#include "winshim/spooler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

using winshimtest::WinshimTest;

namespace {

constexpr const char16_t* kKey = u"SOFTWARE\\Quorvane\\QV FA Drivers";
constexpr const char16_t* kPrinter = u"QV Test Printer";

struct Value {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> bytes;
};

// One list serves twice: SetUp writes it to both stores and checkTable compares what it reads with
// it.
std::vector<Value> fixtureValues()
{
    std::vector<BYTE> text{'a', 0, 'b', 0, 'c', 0}; // REG_SZ as written: no terminator
    // Longer than 256, so the pattern wraps: byte 255 is 255, byte 256 is 0 and byte 299 is 43.
    std::vector<BYTE> blob(300);
    for (std::size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<BYTE>(i);
    return {{u"EnableDevmodeAppflag", REG_DWORD, {1, 0, 0, 0}},
            {u"Base", REG_SZ, text},
            {u"Empty", REG_SZ, {}},
            {u"365:0", REG_BINARY, blob}};
}

bool equalNoCaseAscii(std::u16string_view a, std::u16string_view b)
{
    const auto low = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return low(x) == low(y); });
}

// The outcome of one query. A type of 0xFFFF means that the call wrote none, which the table
// expects for a missing value.
struct Read {
    DWORD code = 0;
    DWORD type = 0xFFFF;
    DWORD size = 0;
    std::vector<BYTE> bytes;
};

// Holds the same values in the registry and as printer data, so that one table can be run against
// both. registry() and printerData() make one query each and bring the outcome into the same Read
// form.
class CodeTableTest : public WinshimTest {
protected:
    void SetUp() override
    {
        WinshimTest::SetUp();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
        winshim::PrinterSetup setup;
        setup.name = kPrinter;
        setup.userIsAdmin = true;
        ASSERT_TRUE(winshim::addPrinter(setup));
        HANDLE printer = nullptr;
        // A handle opened without admin access can be refused writes with code 5, as
        // ReadOnlyAndBadHandles shows, so the values go in through an administrator's handle.
        PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &admin));
        // For Empty the vector holds nothing and data() may be null, so both calls must take a
        // null pointer with a size of 0.
        for (auto& v : fixtureValues()) {
            EXPECT_EQ(RegSetValueExW(key, v.name, 0, v.type, v.bytes.data(), static_cast<DWORD>(v.bytes.size())), 0);
            EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(v.name), v.type, v.bytes.data(),
                                      static_cast<DWORD>(v.bytes.size())), 0u);
        }
        RegCloseKey(key);
        ClosePrinter(printer);
    }

    // Opens the key by a lower-case path, so each query also checks that key names ignore case.
    // The size is the capacity going in and the value's length coming out.
    Read registry(const char16_t* name, bool nullBuffer, DWORD size)
    {
        HKEY key = nullptr;
        Read r;
        r.code = static_cast<DWORD>(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\quorvane\\qv fa drivers", 0, KEY_READ, &key));
        if (r.code != 0)
            return r;
        r.bytes.assign(size, 0xEE);
        r.size = size;
        r.code = static_cast<DWORD>(RegQueryValueExW(key, name, nullptr, &r.type, nullBuffer ? nullptr : r.bytes.data(), &r.size));
        RegCloseKey(key);
        return r;
    }

    Read printerData(const char16_t* name, bool nullBuffer, DWORD size)
    {
        HANDLE printer = nullptr;
        Read r;
        if (!OpenPrinterW(const_cast<LPWSTR>(u"qv test printer"), &printer, nullptr)) {
            r.code = GetLastError();
            return r;
        }
        r.bytes.assign(size, 0xEE);
        // The capacity is passed separately here, so this start value only shows whether the call
        // touched the length: a missing value must leave it at 16, as the registry does.
        r.size = size;
        r.code = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &r.type, nullBuffer ? nullptr : r.bytes.data(),
                                 size, &r.size);
        ClosePrinter(printer);
        return r;
    }

    void checkTable()
    {
        const auto values = fixtureValues();
        // A row gives the query, the code each side must return, and the type and length both must
        // report. Base is 3 characters of 2 bytes, so 5 bytes are too few: both answer 234 with a
        // needed size of 6. With a null buffer the registry answers 0 and printer data 234, except
        // for the empty value, where nothing fails to fit.
        struct Case {
            const char* edge;
            const char16_t* name;
            bool nullBuffer;
            DWORD size;
            DWORD registryCode, printerCode;
            DWORD type, needed;
        } cases[] = {
            {"missing value", u"Nothing", false, 16, 2, 2, 0xFFFF, 16},
            {"DWORD in 4 bytes", u"EnableDevmodeAppflag", false, 4, 0, 0, REG_DWORD, 4},
            {"names ignore case", u"ENABLEDEVMODEAPPFLAG", false, 8, 0, 0, REG_DWORD, 4},
            {"string: 2 bytes a character, no terminator", u"Base", false, 64, 0, 0, REG_SZ, 6},
            {"string one byte short", u"Base", false, 5, 234, 234, REG_SZ, 6},
            {"null buffer asks the size", u"Base", true, 0, 0, 234, REG_SZ, 6},
            {"null buffer with a size", u"Base", true, 64, 0, 234, REG_SZ, 6},
            {"empty value", u"Empty", false, 0, 0, 0, REG_SZ, 0},
            {"empty value, null buffer", u"Empty", true, 0, 0, 0, REG_SZ, 0},
            {"binary chunk exact", u"365:0", false, 300, 0, 0, REG_BINARY, 300},
            {"binary chunk short", u"365:0", false, 248, 234, 234, REG_BINARY, 300},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.edge);
            for (const bool isRegistry : {true, false}) {
                SCOPED_TRACE(isRegistry ? "registry" : "printer data");
                const Read r = isRegistry ? registry(c.name, c.nullBuffer, c.size) : printerData(c.name, c.nullBuffer, c.size);
                EXPECT_EQ(r.code, isRegistry ? c.registryCode : c.printerCode);
                EXPECT_EQ(r.type, c.type);
                EXPECT_EQ(r.size, c.needed);
                if (r.code == 0 && !c.nullBuffer) {
                    for (const auto& v : values) {
                        if (equalNoCaseAscii(v.name, c.name)) {
                            EXPECT_TRUE(std::equal(v.bytes.begin(), v.bytes.end(), r.bytes.begin()));
                        }
                    }
                    // With Base in 64 bytes, byte 6 must still hold the 0xEE fill. An exact fit
                    // has no byte past the end to look at.
                    if (c.needed < c.size) {
                        EXPECT_EQ(r.bytes[c.needed], 0xEE) << "nothing written past the value";
                    }
                }
            }
        }
    }
};

} // namespace

TEST_F(CodeTableTest, SameCodesAndKeptOverAReload)
{
    checkTable();
    // A reload: the stand-in pointed elsewhere and back reads only the files.
    drvtest::TempDir other("winshim-other");
    winshim::setStateDir(other.path());
    // The new directory has no such key, so code 2 shows that nothing of the first hive is still
    // answered from memory.
    EXPECT_EQ(registry(u"Base", false, 64).code, 2u);
    winshim::setStateDir(state_.path());
    checkTable();
    for (const auto& e : std::filesystem::recursive_directory_iterator(state_.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
}

TEST_F(CodeTableTest, ReadOnlyAndBadHandles)
{
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &readOnly), 0);
    const DWORD one = 1;
    const auto* bytes = reinterpret_cast<const BYTE*>(&one);
    EXPECT_EQ(RegSetValueExW(readOnly, u"RegWriteTest", 0, REG_DWORD, bytes, 4), 5);
    EXPECT_EQ(RegDeleteValueW(readOnly, u"Base"), 5);
    EXPECT_EQ(RegCloseKey(readOnly), 0);
    // A handle dies with its first close, and later calls on it answer 6, not the 5 of a live
    // read-only handle.
    EXPECT_EQ(RegCloseKey(readOnly), 6);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(readOnly, u"Base", nullptr, nullptr, nullptr, &size), 6);
    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModes2", 0, KEY_READ, &missing), 2);
    EXPECT_EQ(missing, nullptr);

    ASSERT_TRUE(winshim::setSystemValue("Registry", "MachineReadOnly", "1"));
    HKEY machine = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine, nullptr), 5);
    // The predefined handle was not opened with any access of its own, so the switch has to stop
    // the write itself.
    EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"x", 0, REG_DWORD, bytes, 4), 5);

    // Printer data: a use handle may write only with the switch on.
    winshim::PrinterSetup user;
    user.name = u"Shared Printer";
    ASSERT_TRUE(winshim::addPrinter(user));
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Shared Printer"), &printer, nullptr));
    auto* data = const_cast<BYTE*>(bytes);
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"RegWriteTest"), REG_DWORD, data, 4), 5u);
    user.userCanWriteData = true;
    // Adding a printer under a name that exists changes its setup; the handle opened before the
    // change is used again and now may write.
    ASSERT_TRUE(winshim::addPrinter(user));
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"RegWriteTest"), REG_DWORD, data, 4), 0u);
    EXPECT_TRUE(ClosePrinter(printer));
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(u"RegWriteTest"), nullptr, data, 4, &needed), 6u);
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"RegWriteTest"), REG_DWORD, data, 4), 6u);
}

TEST_F(CodeTableTest, DamagedLinesCostOnlyThemselves)
{
    const std::string hive = state_ / "registry/HKCU.txt";
    std::string text = read(hive);
    // Fields are split by tabs: key, name, type, bytes in hex. The bad lines have a % without two
    // hex digits, a type that is no number, half a byte and non-hex digits. They stand before and
    // after the good text, so reading must go on past them.
    text = "%G1\n%ZZ\tname\t4\t01000000\nkey\tname\tnot-a-type\t00\nkey\tname\t3\t0\n" + text +
           "key\tname\t3\tzz\n";
    std::ofstream(hive, std::ios::binary) << text;
    checkTable();
}

// A hive is kept parsed between calls; it must still see every change made
// elsewhere: another process's write (of the same size, so only the file's
// identity tells), a hand edit, a removal, and the read-only switch.
TEST_F(CodeTableTest, HiveSeesChangesFromElsewhere)
{
    const auto dword = [](std::uint32_t v) {
        std::vector<BYTE> bytes;
        rwbytes::appendLe32(bytes, v);
        return bytes;
    };
    // A query that fails returns no bytes or only the 0xEE fill, so it cannot match an expected
    // value by chance.
    const auto readBack = [&](const char16_t* name) { return registry(name, false, 4).bytes; };
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), 0);
    ASSERT_EQ(RegSetValueExW(key, u"Tray", 0, REG_DWORD, dword(1).data(), 4), 0);
    ASSERT_EQ(readBack(u"Tray"), dword(1));

    const pid_t pid = ::fork();
    // The child leaves with _exit so that it runs none of the parent's test or exit code, and
    // reports success only through its exit status.
    if (pid == 0) {
        HKEY child = nullptr;
        const bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &child) == 0 &&
                        RegSetValueExW(child, u"Tray", 0, REG_DWORD, dword(2).data(), 4) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readBack(u"Tray"), dword(2));
    // Written over the other process's hive, not a stale copy.
    ASSERT_EQ(RegSetValueExW(key, u"Other", 0, REG_DWORD, dword(8).data(), 4), 0);
    EXPECT_EQ(readBack(u"Tray"), dword(2));
    EXPECT_EQ(readBack(u"Other"), dword(8));

    const std::string hive = state_ / "registry/HKCU.txt";
    std::string text = read(hive);
    // Tray's 2 is stored low byte first as 02000000, and 8 digits replace 8, so the file keeps its
    // size again. The new text is renamed into place, so the file is a different one.
    const auto at = text.find("02000000");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 8, "03000000");
    std::ofstream(hive + ".edit", std::ios::binary) << text;
    std::filesystem::rename(hive + ".edit", hive);
    EXPECT_EQ(readBack(u"Tray"), dword(3));

    std::filesystem::remove(hive);
    EXPECT_EQ(registry(u"Tray", false, 4).code, 2u);
    RegCloseKey(key);

    const auto one = dword(1);
    // Written before the switch is set, so the machine hive has been used once and the refusal
    // below cannot come from a first load.
    ASSERT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"Before", 0, REG_DWORD, one.data(), 4), 0);
    ASSERT_TRUE(winshim::setSystemValue("Registry", "MachineReadOnly", "1"));
    EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"After", 0, REG_DWORD, one.data(), 4), 5);
    ASSERT_TRUE(winshim::setSystemValue("Registry", "MachineReadOnly", "0"));
    EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"After", 0, REG_DWORD, one.data(), 4), 0);
}
