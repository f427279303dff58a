// The printer key and binding fixture printers through the driver server.
#include "DriverUIFixture.h"

#include "GDriverServer.h"
#include "GDriverUIPrinterKey.h"

#include "winshim/registry.h"
#include "winshim/spooler.h"

#include <cstdlib>
#include <optional>

namespace drvuitest {
namespace {

using Key = GDriverUIPrinterKey;

// Installs the fixture printers for each test. Keys with a handle or a name alone are completed
// from the spooler; keys given all five values serve for comparison. The server turns a key into a
// UI object.
class PrinterKey : public DriverUITest {
protected:
    void SetUp() override
    {
        DriverUITest::SetUp();
        installPrinters();
    }
};

TEST_F(PrinterKey, CompletesWhatTheCallerGaveFromTheSpooler)
{
    HANDLE h = open(monoPrinter);
    // The three-argument form asks the spooler for whatever is missing: here the handle alone
    // brings the name, the driver and the port.
    const Key byHandle(h, RWWString(), 0);
    EXPECT_EQ(byHandle.printerHandle(), h);
    EXPECT_EQ(byHandle.printerName().str(), u"QV Mono");
    EXPECT_EQ(byHandle.driverName().str(), u"QV Mono Driver");
    EXPECT_EQ(byHandle.portName().str(), u"LPT1:");

    // By name the printer is opened only for the question; the spooler's
    // spelling of the name replaces the caller's.
    const Key byName(nullptr, RWWString(u"qv mono 2"), 0);
    EXPECT_EQ(byName.printerHandle(), nullptr);
    EXPECT_EQ(byName.printerName().str(), u"QV Mono 2");
    EXPECT_EQ(byName.driverName().str(), u"QV Mono Driver");
    EXPECT_EQ(byName.portName().str(), u"LPT2:");

    // When the spooler does not know the name, the key keeps it as given and leaves driver and
    // port null; constructing it is no error.
    const Key unknown(nullptr, RWWString(u"No Such Printer"), 0);
    EXPECT_EQ(unknown.printerHandle(), nullptr);
    EXPECT_EQ(unknown.printerName().str(), u"No Such Printer");
    EXPECT_TRUE(unknown.driverName().isNull());
    EXPECT_TRUE(unknown.portName().isNull());

    // A handle passed in stays open.
    DWORD needed = 0;
    // Asks for the size only. A handle closed by the key would fail with another error, so
    // "insufficient buffer" proves that it is still valid.
    GetPrinterW(h, 2, nullptr, 0, &needed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// isSame needs handle, name, driver, port and the last number to match, with case counting.
// isSameDriver looks at the driver name alone, so "D" and "d" are different drivers while a change
// of port makes no difference to it.
TEST_F(PrinterKey, ComparesAllFiveValuesAndDriversByName)
{
    // An arbitrary number is enough here, as the handle is only compared.
    auto h = reinterpret_cast<HANDLE>(0x10);
    const Key base(h, RWWString(u"P"), RWWString(u"D"), RWWString(u"LPT1:"), 0);
    struct Case {
        Key other;
        int same;
        int sameDriver;
    } cases[] = {
        {Key(h, RWWString(u"P"), RWWString(u"D"), RWWString(u"LPT1:"), 0), 1, 1},
        {Key(nullptr, RWWString(u"P"), RWWString(u"D"), RWWString(u"LPT1:"), 0), 0, 1},
        {Key(h, RWWString(u"p"), RWWString(u"D"), RWWString(u"LPT1:"), 0), 0, 1},
        {Key(h, RWWString(u"P"), RWWString(u"D"), RWWString(u"LPT2:"), 0), 0, 1},
        {Key(h, RWWString(u"P"), RWWString(u"D"), RWWString(u"LPT1:"), 1), 0, 1},
        {Key(h, RWWString(u"P"), RWWString(u"d"), RWWString(u"LPT1:"), 0), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base.isSame(c.other), c.same) << c.other.printerName().str().size();
        EXPECT_EQ(base.isSameDriver(c.other), c.sameDriver);
    }
}

// Follows one UI object through the server: bound by handle, released, then handed out again for
// another printer of the same driver. A printer with a different driver gets a second object while
// the first is in use.
TEST_F(PrinterKey, FixturePrintersBindByHandleAndByNameAndACachedObjectRebinds)
{
    GDriverServer* server = GDriverServer::instance();
    HANDLE h = open(monoPrinter);
    std::int32_t first = 0;
    // The number returned in first is what the release takes, not the session pointer. The key is
    // made with new and not deleted here.
    GInterfaceSession* session = server->acquireInterfaceSession(new Key(h, RWWString(), 0), first);
    ASSERT_NE(session, nullptr);
    auto* ui = dynamic_cast<GPrinterUI*>(session);
    ASSERT_NE(ui, nullptr);
    EXPECT_NE(ui->printer(), nullptr) << "the driver data file was not loaded";
    EXPECT_EQ(ui->ownPrinterHandle(), h);
    EXPECT_EQ(ui->printerName().str(), u"QV Mono");

    // The reverse cast needs the dynamic one: the driver instance is virtual.
    GDriverInstance* instance = ui;
    EXPECT_EQ(dynamic_cast<GPrinterUI*>(instance), ui);
    EXPECT_EQ(GOSFactory::instance()->dataFilePath(instance).str(), std::u16string(driverFolder) + u"\\Mono_XL_Laser.dat");
    server->releaseInterfaceSession(first);

    // Released, it is cached and rebound to the next printer of its driver.
    std::int32_t second = 0;
    GInterfaceSession* again =
        server->acquireInterfaceSession(new Key(nullptr, RWWString(u"QV Mono 2"), 0), second);
    // Must be a fatal check: ui still points to the object released above, and the lines that
    // follow may use it only because the server returned that same object.
    ASSERT_EQ(again, session);
    // The second key had no handle, so the rebound object must not keep the one from the first
    // printer.
    EXPECT_EQ(ui->ownPrinterHandle(), nullptr);
    EXPECT_EQ(ui->printerName().str(), u"QV Mono 2");
    EXPECT_EQ(ui->portName().str(), u"LPT2:");

    // Another driver gets an object of its own.
    std::int32_t third = 0;
    GInterfaceSession* colour = server->acquireInterfaceSession(new Key(nullptr, RWWString(colourPrinter), 0), third);
    ASSERT_NE(colour, nullptr);
    EXPECT_NE(colour, session);
    EXPECT_EQ(dynamic_cast<GPrinterUI*>(colour)->driverName().str(), u"QV Colour Driver");

    // makeKey names the bound printer again.
    std::unique_ptr<GPrinterKey> key(ui->makeKey());
    // The caller owns the key that makeKey returns. It carries the null handle and the spooler's
    // spelling, and it matches in all five values.
    EXPECT_TRUE(key->isSame(Key(nullptr, RWWString(u"QV Mono 2"), RWWString(u"QV Mono Driver"), RWWString(u"LPT2:"), 0)));
    server->releaseInterfaceSession(second);
    server->releaseInterfaceSession(third);
}

// The library name comes back as a full path in the driver folder, so loading it does not depend
// on a search path.
TEST_F(PrinterKey, TheResourceLibraryIsNamedInThisModulesFolder)
{
    winshim::PrinterSetup setup;
    setup.name = u"QV PostScript";
    setup.driverName = u"QV PostScript Driver";
    ASSERT_TRUE(state_->installPrinter(drvtest::PrinterFixture::postScript(), setup));
    std::int32_t handle = 0;
    auto* ui = dynamic_cast<GPrinterUI*>(
        GDriverServer::instance()->acquireInterfaceSession(new Key(nullptr, RWWString(u"QV PostScript"), 0), handle));
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->resourceLibraryName().str(), std::u16string(driverFolder) + u"\\psres.dll");
    GDriverServer::instance()->releaseInterfaceSession(handle);
}

// The key itself can be built for an unknown name, but the server returns no session for it, so
// there is nothing to release.
TEST_F(PrinterKey, AnUnknownPrinterBindsNothing)
{
    std::int32_t handle = 0;
    EXPECT_EQ(GDriverServer::instance()->acquireInterfaceSession(new Key(nullptr, RWWString(u"Nope"), 0), handle),
              nullptr);
}

// Walks through the administrator handle's states: not open, open but not selected, selected,
// deselected, closed. printerHandle gives the administrator handle only in the selected state, and
// the key's own handle otherwise.
TEST_F(PrinterKey, HandlesAndKeyInfo)
{
    HANDLE h = open(monoPrinter);
    GPrinterUI ui(h, RWWString(monoPrinter), RWWString(u"QV Mono Driver"), RWWString(u"LPT1:"));
    RWWString name;
    HANDLE handle = nullptr;
    // Starts at 7 so that the 0 afterwards is seen to come from keyInfo.
    std::int32_t reserved = 7;
    ui.keyInfo(name, handle, reserved);
    EXPECT_EQ(name.str(), u"QV Mono");
    EXPECT_EQ(handle, h);
    EXPECT_EQ(reserved, 0);

    // Selecting without an open administrator handle changes nothing.
    ui.useAdminHandle(1);
    EXPECT_EQ(ui.printerHandle(), h);
    ASSERT_EQ(ui.openPrinter(), 1);
    EXPECT_NE(ui.adminHandle(), nullptr);
    EXPECT_EQ(ui.printerHandle(), h);
    ui.useAdminHandle(1);
    EXPECT_EQ(ui.printerHandle(), ui.adminHandle());
    // Only 1 selects; the value 2 goes back to the key's handle.
    ui.useAdminHandle(2);
    EXPECT_EQ(ui.printerHandle(), h);
    ui.useAdminHandle(1);
    // Closing while selected also clears the selection. Without that, printerHandle would go on
    // answering with a handle that no longer exists.
    EXPECT_EQ(ui.closePrinter(), 1);
    EXPECT_EQ(ui.adminHandle(), nullptr);
    EXPECT_FALSE(ui.adminSelected());
    EXPECT_EQ(ui.printerHandle(), h);

    // Without administrator rights the open fails and leaves no handle.
    winshim::PrinterSetup setup;
    setup.name = u"QV Guarded";
    ASSERT_TRUE(winshim::addPrinter(setup));
    GPrinterUI guarded(nullptr, RWWString(u"QV Guarded"), RWWString(), RWWString());
    EXPECT_EQ(guarded.openPrinter(), 0);
    EXPECT_EQ(guarded.adminHandle(), nullptr);
}

} // namespace
} // namespace drvuitest

namespace drvuitest {
namespace {

// Uses the shared fixture without installing printers; the test below needs just the driver files,
// the flags library and the registry.
class ApplicationFlags : public DriverUITest {};

// The switch governs bits 0x100 and 0x40000. The user's value decides if it is a whole REG_DWORD,
// else the machine's, and with neither the bits stay. With the user's at 0, 0x20040100 becomes
// 0x20000000, as the other bits are not touched.
TEST_F(ApplicationFlags, ShortDevModeBitsFollowTheUsersSwitchThenTheMachines)
{
    const std::u16string key = u"SOFTWARE\\Quorvane\\QV FA Drivers";
    const auto dword = [](DWORD v) {
        return winshim::StoredValue{REG_DWORD, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}};
    };
    struct Case {
        const char* what;
        // Without the library the answer is 0, even though the case sets the flag 0x100.
        bool library;
        const char* flags;
        std::optional<winshim::StoredValue> user;
        // No value means that the entry is not written, which leaves the bits on; a stored 0
        // clears them.
        std::optional<winshim::StoredValue> machine;
        std::uint32_t expected;
    } cases[] = {
        {"no library", false, "0x100", std::nullopt, std::nullopt, 0},
        {"both switches missing", true, "0x20000100", std::nullopt, std::nullopt, 0x20000100},
        {"user off", true, "0x20040100", dword(0), dword(1), 0x20000000},
        {"user on wins over machine off", true, "0x100", dword(1), dword(0), 0x100},
        {"user missing, machine off", true, "0x40000", std::nullopt, dword(0), 0},
        {"user mistyped, machine off", true, "0x100", winshim::StoredValue{REG_SZ, {'0', 0}}, dword(0), 0},
        {"user too short, machine missing", true, "0x100", winshim::StoredValue{REG_DWORD, {0, 0}}, std::nullopt, 0x100},
        {"other bits never cleared", true, "0x20000001", dword(0), dword(0), 0x20000001},
    };
    for (const auto& c : cases) {
        // A fresh state for each case.
        state_.reset();
        // The old state is dropped on the line before. A plain assignment would build the new one
        // while the old one still existed and tear the old one down afterwards.
        state_ = std::make_unique<StandInState>();
        ASSERT_TRUE(state_->installDriverFiles());
        if (c.library) {
            ASSERT_TRUE(state_->installAppFlags());
        }
        // Base 0 lets stoul follow the 0x prefix and read the text as hexadecimal.
        ASSERT_TRUE(state_->setApplicationFlags(static_cast<std::uint32_t>(std::stoul(c.flags, nullptr, 0))));
        if (c.user) {
            ASSERT_TRUE(winshim::regSet(HKEY_CURRENT_USER, key, u"EnableDevmodeAppflag", *c.user));
        }
        if (c.machine) {
            ASSERT_TRUE(winshim::regSet(HKEY_LOCAL_MACHINE, key, u"EnableDevmodeAppflag", *c.machine));
        }
        // Built after the registry is filled, and anew in every round, so that no answer is
        // carried over from the case before.
        GPrinterUI ui(nullptr, RWWString(u"P"), RWWString(), RWWString());
        EXPECT_EQ(ui.applicationFlags(), c.expected) << c.what;
    }
}

} // namespace
} // namespace drvuitest
