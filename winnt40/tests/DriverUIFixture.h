#pragma once
// What the tests of the linked module share: a fresh stand-in state with the
// driver's files and fixture printers, and a UI object that records the
// operations the entry points call, made by a factory a test installs in
// place of the module's.

#include "GDriverUIModule.h"
#include "GDriverUIOSFactory.h"
#include "GPrinterUI.h"
#include "StandInState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace drvuitest {

/// Two printers of one driver (so a cached object rebinds between them) and
/// one of another.
inline constexpr const char16_t* monoPrinter = u"QV Mono";
inline constexpr const char16_t* secondMonoPrinter = u"QV Mono 2";
inline constexpr const char16_t* colourPrinter = u"QV Colour";

class DriverUITest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Installs the three fixture printers (administrator rights as given).
    void installPrinters(bool userCanWriteData = true);
    /// An open handle of a printer (closed at tear-down).
    HANDLE open(const char16_t* printer);

    std::unique_ptr<StandInState> state_;
    std::vector<HANDLE> handles_;
};

/// What a recording UI object was asked and what it answers.
struct UIScript {
    std::vector<std::string> calls; ///< operation names, in order
    long result = 1;                ///< what every operation answers
    bool throws = false;            ///< every operation throws instead
    std::vector<const GPrinterUI*> objects; ///< every object made
};

class RecordingPrinterUI : public GPrinterUI {
public:
    RecordingPrinterUI(UIScript& script, HANDLE printer, const RWWString& name, const RWWString& driver,
                       const RWWString& port);

    std::int32_t deviceCapabilities(HANDLE, LPWSTR, WORD, void*, DEVMODEW*) override;
    LONG documentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) override;
    LONG documentPropertySheets(nt40::PROPSHEETUI_INFO*, LPARAM) override;
    LONG advancedDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*) override;
    BOOL convertDevMode(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD) override;
    LONG devicePropertySheets(nt40::PROPSHEETUI_INFO*, LPARAM) override;
    BOOL printerProperties(HWND, HANDLE) override;
    BOOL devQueryPrintEx(nt40::DEVQUERYPRINT_INFO*) override;
    BOOL upgradePrinter(DWORD, LPBYTE) override;
    BOOL printerEvent(LPWSTR, INT, DWORD, LPARAM) override;
    INT documentEvent(HANDLE, HDC, INT escape, ULONG, void*, ULONG, void*) override;

private:
    long answer(const std::string& call);
    UIScript& script_;
};

/// The module's factory, making recording UI objects; replaces the
/// module's factory while it lives and puts a new one back when deleted.
class RecordingFactory : public GDriverUIOSFactory {
public:
    explicit RecordingFactory(UIScript& script);
    ~RecordingFactory() override;
    GInterfaceSession* createInterfaceSession(const GPrinterKey& key) override;

private:
    UIScript& script_;
};

/// A fixture with a recording factory installed over the fixture printers.
class RecordingUITest : public DriverUITest {
protected:
    void SetUp() override;
    void TearDown() override;

    UIScript script_;
    RecordingFactory* factory_ = nullptr;
};

} // namespace drvuitest
