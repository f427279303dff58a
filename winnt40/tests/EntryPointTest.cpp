// The entry points on the binding pattern: what they answer when nothing can
// be bound or something is thrown below them, the argument checks, and the
// property-sheet binding from INIT to DESTROY.
#include "DriverUIFixture.h"

#include "GDriverServer.h"

#include "winshim/spooler.h"

#include <functional>

using namespace nt40;

extern "C" {
// With C linkage the symbol names carry no parameter types, so a declaration that drifts from its
// definition still links and goes wrong only when called. Change both together.
DWORD DrvDeviceCapabilities(HANDLE, LPWSTR, WORD, void*, DEVMODEW*) noexcept;
LONG DrvDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) noexcept;
LONG DrvAdvancedDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*) noexcept;
BOOL PrinterProperties(HWND, HANDLE) noexcept;
LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO*, LPARAM) noexcept;
BOOL DrvConvertDevMode(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD) noexcept;
LONG DrvDevicePropertySheets(PROPSHEETUI_INFO*, LPARAM) noexcept;
BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO*) noexcept;
BOOL DrvUpgradePrinter(DWORD, LPBYTE) noexcept;
BOOL DrvPrinterEvent(LPWSTR, INT, DWORD, LPARAM) noexcept;
INT DrvDocumentEvent(HANDLE, HDC, INT, ULONG, void*, ULONG, void*) noexcept;
}

namespace drvuitest {
namespace {

// The tests drive the entry points against a recording UI object: script_ sets what an operation
// answers or whether it throws, and collects the names of the operations reached. An empty
// script_.calls therefore shows that an entry point stopped before the object.
class EntryPoints : public RecordingUITest {
protected:
    // One call of every entry point (but the document event, which binds
    // only at creation) on a printer named and opened as given.
    struct Call {
        // Doubles as the text the recording must hold after the call, so it has to match the
        // recorded operation name exactly.
        const char* name;
        // The answer expected when nothing can be bound or the operation throws: -1 for the
        // document sheets called without sheet information, 0 for the others.
        long failure;
        std::function<long(HANDLE, LPWSTR)> call;
    };
    // Three of the lambdas capture this and pass the address of a fixture member, so the list must
    // not outlive the test object. They fill their record anew on each call, so nothing one call
    // changes in it carries over to the next.
    std::vector<Call> calls()
    {
        return {
            {"deviceCapabilities", 0, [](HANDLE h, LPWSTR n) { return long(DrvDeviceCapabilities(h, n, 1, nullptr, nullptr)); }},
            {"documentProperties", 0, [](HANDLE h, LPWSTR n) { return long(DrvDocumentProperties(nullptr, h, n, nullptr, nullptr, 0)); }},
            {"advancedDocumentProperties", 0, [](HANDLE h, LPWSTR n) { return long(DrvAdvancedDocumentProperties(nullptr, h, n, nullptr, nullptr)); }},
            {"printerProperties", 0, [](HANDLE h, LPWSTR) { return long(PrinterProperties(nullptr, h)); }},
            {"documentPropertySheets", -1, [this](HANDLE h, LPWSTR) {
                 // Without sheet information the header travels in the LPARAM itself; with it, the
                 // header is taken from lParamInit, as the sheet tests below do.
                 header_ = DOCUMENTPROPERTYHEADER{sizeof(DOCUMENTPROPERTYHEADER), 0, h, nullptr, nullptr, nullptr, 0, 0};
                 return long(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header_)));
             }},
            {"convertDevMode", 0, [](HANDLE, LPWSTR n) { return long(DrvConvertDevMode(n, nullptr, nullptr, nullptr, 0)); }},
            {"devQueryPrintEx", 0, [this](HANDLE h, LPWSTR) {
                 query_ = DEVQUERYPRINT_INFO{sizeof(DEVQUERYPRINT_INFO), 1, h, nullptr, nullptr, 0, 0};
                 return long(DevQueryPrintEx(&query_));
             }},
            {"upgradePrinter", 0, [this](HANDLE, LPWSTR n) {
                 // Both pointers must be set: a null name or directory is refused before any
                 // binding, and the call would then never reach the object.
                 upgrade_ = DRIVER_UPGRADE_INFO_1W{n, directory_.data()};
                 return long(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade_)));
             }},
            {"printerEvent", 0, [](HANDLE, LPWSTR n) { return long(DrvPrinterEvent(n, 1, 0, 0)); }},
        };
    }

    DOCUMENTPROPERTYHEADER header_{};
    DEVQUERYPRINT_INFO query_{};
    DRIVER_UPGRADE_INFO_1W upgrade_{};
    std::u16string directory_ = u"C:\\old";
};

TEST_F(EntryPoints, EveryEntryPointBindsCallsOneOperationAndGivesTheObjectBack)
{
    // 5 is neither a failure value nor a plain TRUE, so getting it back proves that the
    // operation's own result is passed through, even by the entry points returning BOOL.
    script_.result = 5;
    HANDLE h = open(monoPrinter);
    std::u16string name(monoPrinter);
    for (const auto& c : calls()) {
        script_.calls.clear();
        EXPECT_EQ(c.call(h, name.data()), 5) << c.name;
        ASSERT_EQ(script_.calls.size(), 1u) << c.name;
        EXPECT_EQ(script_.calls[0], c.name);
        // Zero entries after the call means the binding was released again, while the object
        // itself stays cached for the next round.
        EXPECT_EQ(GDriverServer::instance()->interfaceEntries(), 0u) << c.name;
    }
    // One object served them all, cached between the calls.
    EXPECT_EQ(script_.objects.size(), 1u);
}

TEST_F(EntryPoints, AnUnknownPrinterGetsTheFailureValueAndCallsNothing)
{
    std::u16string name(u"No Such Printer");
    // The handle was never opened and the name is unknown, so neither way of finding the printer
    // can succeed, whichever of the two an entry point uses.
    const auto bogus = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7777));
    for (const auto& c : calls()) {
        EXPECT_EQ(c.call(bogus, name.data()), c.failure) << c.name;
        EXPECT_EQ(c.call(nullptr, name.data()), c.failure) << c.name;
    }
    EXPECT_EQ(DevQueryPrintEx(nullptr), FALSE);
    EXPECT_EQ(DrvDocumentEvent(bogus, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr), -1);
    EXPECT_TRUE(script_.calls.empty());
}

TEST_F(EntryPoints, AnExceptionBelowIsAnsweredWithTheFailureValue)
{
    // The entry points are noexcept, so an exception that got past one would end the process
    // through std::terminate. Reaching the comparison at all shows that it was caught inside.
    script_.throws = true;
    HANDLE h = open(monoPrinter);
    std::u16string name(monoPrinter);
    for (const auto& c : calls()) {
        script_.calls.clear();
        EXPECT_EQ(c.call(h, name.data()), c.failure) << c.name;
        // The one recorded call shows that binding worked and the failure value came from the
        // throw; a failed binding would leave the list empty.
        EXPECT_EQ(script_.calls.size(), 1u) << c.name;
    }
    EXPECT_EQ(DrvDocumentEvent(h, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr), -1);
    // The document event binds at creation, so a throw there must also leave no entry behind in
    // the module's table.
    EXPECT_EQ(driverUIModule().table->count(), 0u);
}

TEST_F(EntryPoints, UpgradeChecksItsArgumentsFirst)
{
    std::u16string name(monoPrinter);
    DRIVER_UPGRADE_INFO_1W good{name.data(), directory_.data()};
    DRIVER_UPGRADE_INFO_1W noName{nullptr, directory_.data()};
    DRIVER_UPGRADE_INFO_1W noDirectory{name.data(), nullptr};
    // The first two cases pair a complete record with a wrong level; the other three use level 1
    // with a null record, a null name and a null directory.
    struct Case {
        DWORD level;
        DRIVER_UPGRADE_INFO_1W* info;
    } cases[] = {{2, &good}, {0, &good}, {1, nullptr}, {1, &noName}, {1, &noDirectory}};
    for (const auto& c : cases) {
        // Cleared for each case, so that an error code left by the previous one cannot satisfy the
        // check below.
        SetLastError(0);
        EXPECT_EQ(DrvUpgradePrinter(c.level, reinterpret_cast<LPBYTE>(c.info)), FALSE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_TRUE(script_.calls.empty());
    // The record refused at levels 2 and 0 is accepted at level 1, so the level alone caused those
    // refusals.
    EXPECT_EQ(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&good)), 1);
    EXPECT_EQ(script_.calls, std::vector<std::string>{"upgradePrinter"});
}

TEST_F(EntryPoints, SheetsWithoutInformationOrHeaderAnswerMinusOne)
{
    EXPECT_EQ(DrvDevicePropertySheets(nullptr, 0), -1);
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, 0), -1);
    // Zeroed, so lParamInit is null: INIT has no header to take a printer handle from.
    PROPSHEETUI_INFO info{};
    info.Reason = PROPSHEETUI_REASON_INIT;
    EXPECT_EQ(DrvDevicePropertySheets(&info, 0), -1);
    // The document sheet takes its header only from lParamInit when
    // information is given.
    DOCUMENTPROPERTYHEADER header{};
    EXPECT_EQ(DrvDocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&header)), -1);
    EXPECT_TRUE(script_.calls.empty());
}

TEST_F(EntryPoints, ASheetKeepsItsBindingFromInitToDestroy)
{
    HANDLE h = open(monoPrinter);
    DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, h, nullptr};
    PROPSHEETUI_INFO info{};
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    GDriverServer* server = GDriverServer::instance();

    info.Reason = PROPSHEETUI_REASON_INIT;
    EXPECT_EQ(DrvDevicePropertySheets(&info, 0), 1);
    ASSERT_NE(info.UserData, 0u);
    // INIT leaves the bound object's address in UserData. Later calls find the object there, so
    // the same PROPSHEETUI_INFO has to be passed until DESTROY.
    auto* ui = reinterpret_cast<GPrinterUI*>(info.UserData);
    EXPECT_EQ(server->interfaceEntries(), 1u);
    std::int32_t handle = 0;
    ASSERT_EQ(server->interfaceSessionHandle(handle, ui), 1);
    EXPECT_EQ(ui->serverHandle(), handle);

    // A reason between INIT and DESTROY works on the existing binding and must not add a second
    // entry.
    info.Reason = 1;
    EXPECT_EQ(DrvDevicePropertySheets(&info, 0), 1);
    EXPECT_EQ(server->interfaceEntries(), 1u);

    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(DrvDevicePropertySheets(&info, 0), 1);
    EXPECT_EQ(server->interfaceEntries(), 0u);
    EXPECT_EQ(info.UserData, 0u);
    // A second DESTROY finds no object: nothing is given back twice.
    EXPECT_EQ(DrvDevicePropertySheets(&info, 0), -1);
    // The number is the reason passed. There were four calls after binding began but only three
    // records, because the second DESTROY was answered without reaching an object.
    EXPECT_EQ(script_.calls,
              (std::vector<std::string>{"devicePropertySheets 0", "devicePropertySheets 1", "devicePropertySheets 2"}));
}

TEST_F(EntryPoints, AFailedInitLeavesNoObjectAndItsDestroyAnswersMinusOne)
{
    const auto bogus = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5151));
    DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, bogus, nullptr, nullptr, nullptr, 0, 0};
    PROPSHEETUI_INFO info{};
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    info.Reason = PROPSHEETUI_REASON_INIT;
    // A printer that cannot be bound during INIT gives 0, whereas an INIT that throws gives -1, as
    // the next test shows.
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 0);
    EXPECT_EQ(info.UserData, 0u);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), -1);
    EXPECT_TRUE(script_.calls.empty());
}

TEST_F(EntryPoints, AnInitThatThrowsGivesItsBindingBack)
{
    script_.throws = true;
    HANDLE h = open(monoPrinter);
    DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, h, nullptr, nullptr, nullptr, 0, 0};
    PROPSHEETUI_INFO info{};
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    info.Reason = PROPSHEETUI_REASON_INIT;
    // The binding was already made when the operation threw. It has to be undone here, since the
    // cleared UserData leaves a later DESTROY nothing to release.
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), -1);
    EXPECT_EQ(info.UserData, 0u);
    EXPECT_EQ(GDriverServer::instance()->interfaceEntries(), 0u);
}

} // namespace
} // namespace drvuitest
