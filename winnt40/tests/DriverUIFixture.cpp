#include "DriverUIFixture.h"

#include "GDriverServer.h"
#include "GDriverUIPrinterKey.h"

#include "winshim/spooler.h"

namespace drvuitest {

void DriverUITest::SetUp()
{
    state_ = std::make_unique<StandInState>();
    ASSERT_FALSE(state_->path().empty());
    ASSERT_TRUE(state_->installDriverFiles());
    // The factory and the server belong to the linked module, not to the fixture; they must exist
    // before a test calls an entry point.
    ASSERT_NE(GOSFactory::instance(), nullptr);
    ASSERT_NE(GDriverServer::instance(), nullptr);
}

void DriverUITest::TearDown()
{
    for (HANDLE h : handles_)
        ClosePrinter(h);
    handles_.clear();
    if (GDriverServer* server = GDriverServer::instance()) {
        // Checked before the cached sessions are dropped, so that a binding a test forgot is
        // reported. A session may stay cached without being bound.
        EXPECT_EQ(server->interfaceEntries(), 0u) << "a binding was not given back";
        // Sessions are dropped while the state still exists; one kept over would carry this test's
        // printer into the next.
        static_cast<void>(server->dropCachedSessions());
    }
    state_.reset();
}

// One setup is reused for the three printers, so a field that is not set again carries over: the
// second mono printer keeps the first one's driver name and differs in name and port.
void DriverUITest::installPrinters(bool userCanWriteData)
{
    auto mono = drvtest::PrinterFixture::monochromePclXl();
    auto colour = drvtest::PrinterFixture::colourPcl5e();
    winshim::PrinterSetup setup;
    setup.userCanWriteData = userCanWriteData;
    setup.userIsAdmin = true;
    setup.name = monoPrinter;
    setup.driverName = u"QV Mono Driver";
    setup.portName = u"LPT1:";
    ASSERT_TRUE(state_->installPrinter(mono, setup));
    setup.name = secondMonoPrinter;
    setup.portName = u"LPT2:";
    ASSERT_TRUE(state_->installPrinter(mono, setup));
    setup.name = colourPrinter;
    setup.driverName = u"QV Colour Driver";
    setup.portName = u"FILE:";
    ASSERT_TRUE(state_->installPrinter(colour, setup));
}

HANDLE DriverUITest::open(const char16_t* printer)
{
    // OpenPrinterW takes a pointer to writable characters, so the constant name is copied first.
    std::u16string name(printer);
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    // A failed open marks the test as failed and returns null; only real handles are kept for
    // closing.
    if (h)
        handles_.push_back(h);
    return h;
}

// ---- Recording UI object --------------------------------------------------------------

RecordingPrinterUI::RecordingPrinterUI(UIScript& script, HANDLE printer, const RWWString& name,
                                       const RWWString& driver, const RWWString& port)
    : GPrinterUI(printer, name, driver, port), script_(script)
{
    // The pointer stays listed after the object is destroyed. The list tells how many objects were
    // made and which, but an old entry must not be dereferenced.
    script_.objects.push_back(this);
}

// The call is logged before the throw, so a throwing operation still appears in the script. The
// overrides cast the same scripted result to their own return types.
long RecordingPrinterUI::answer(const std::string& call)
{
    script_.calls.push_back(call);
    if (script_.throws)
        throw std::runtime_error("thrown below the entry point");
    return script_.result;
}

std::int32_t RecordingPrinterUI::deviceCapabilities(HANDLE, LPWSTR, WORD, void*, DEVMODEW*)
{
    return static_cast<std::int32_t>(answer("deviceCapabilities"));
}

LONG RecordingPrinterUI::documentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD)
{
    return static_cast<LONG>(answer("documentProperties"));
}

LONG RecordingPrinterUI::documentPropertySheets(nt40::PROPSHEETUI_INFO* info, LPARAM)
{
    // The reason becomes part of the logged name, as in "documentPropertySheets 0"; without an
    // info structure the bare name is logged.
    return static_cast<LONG>(answer(info ? "documentPropertySheets " + std::to_string(info->Reason)
                                         : std::string("documentPropertySheets")));
}

LONG RecordingPrinterUI::advancedDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*)
{
    return static_cast<LONG>(answer("advancedDocumentProperties"));
}

BOOL RecordingPrinterUI::convertDevMode(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD)
{
    return static_cast<BOOL>(answer("convertDevMode"));
}

LONG RecordingPrinterUI::devicePropertySheets(nt40::PROPSHEETUI_INFO* info, LPARAM)
{
    // A null info structure is logged as reason -1.
    return static_cast<LONG>(answer("devicePropertySheets " + std::to_string(info ? info->Reason : -1)));
}

BOOL RecordingPrinterUI::printerProperties(HWND, HANDLE)
{
    return static_cast<BOOL>(answer("printerProperties"));
}

BOOL RecordingPrinterUI::devQueryPrintEx(nt40::DEVQUERYPRINT_INFO*)
{
    return static_cast<BOOL>(answer("devQueryPrintEx"));
}

BOOL RecordingPrinterUI::upgradePrinter(DWORD, LPBYTE)
{
    return static_cast<BOOL>(answer("upgradePrinter"));
}

BOOL RecordingPrinterUI::printerEvent(LPWSTR, INT, DWORD, LPARAM)
{
    return static_cast<BOOL>(answer("printerEvent"));
}

INT RecordingPrinterUI::documentEvent(HANDLE, HDC, INT escape, ULONG, void*, ULONG, void*)
{
    return static_cast<INT>(answer("documentEvent " + std::to_string(escape)));
}

// ---- Recording factory --------------------------------------------------------------------

RecordingFactory::RecordingFactory(UIScript& script) : script_(script)
{
    GOSFactory::setInstance(this);
    // The module handle is stored per factory, so a newly installed one has to be given it again;
    // tear-down does the same for the factory it puts back.
    setModuleHandle(driverUIModule().instance);
}

RecordingFactory::~RecordingFactory() = default;

GInterfaceSession* RecordingFactory::createInterfaceSession(const GPrinterKey& key)
{
    // Only the driver UI's key carries the printer handle and names that the object needs; for
    // another kind of key no session is made.
    const auto* k = dynamic_cast<const GDriverUIPrinterKey*>(&key);
    if (!k)
        return nullptr;
    return new RecordingPrinterUI(script_, k->printerHandle(), k->printerName(), k->driverName(), k->portName());
}

void RecordingUITest::SetUp()
{
    // The base set-up comes first because installing printers needs its state.
    DriverUITest::SetUp();
    installPrinters();
    factory_ = new RecordingFactory(script_);
}

void RecordingUITest::TearDown()
{
    // The recording objects go before their script and factory.
    DriverUITest::TearDown();
    delete factory_;
    // Makes the module's own services anew, so that the next test does not find the deleted
    // recording factory as the current one.
    createPlatformServices();
    if (GOSFactory* factory = GOSFactory::instance())
        factory->setModuleHandle(driverUIModule().instance);
}

} // namespace drvuitest
