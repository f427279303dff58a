// Hosting the user-interface libraries: pages asked of every library the
// printer names, the document and device sheets with what they store, and
// the DEVMODE requests without a dialog.
#include "DevModeFixture.h"

#include "GDevModeView.h"
#include "GUILibrary.h"

#include "GStringAttribute.h"

#include "GoldenBytes.h"

#include "winshim/control.h"
#include "winshim/dialogdriver.h"
#include "winshim/spooler.h"
#include "winshim/uicontrol.h"

#include <filesystem>
#include <fstream>

extern "C" LONG DrvDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) noexcept;
extern "C" BOOL DrvConvertDevMode(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD) noexcept;
extern "C" LONG DrvAdvancedDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*) noexcept;
extern "C" BOOL PrinterProperties(HWND, HANDLE) noexcept;

namespace drvuitest {
namespace {

/// A UI object that lists the groups it stores.
class SheetUI : public FlagsPrinterUI {
public:
    using FlagsPrinterUI::FlagsPrinterUI;
    std::int32_t storeObject(const GObject* object) override
    {
        // The key is noted before the base class runs, so a group appears here even if storing it
        // fails.
        stored.push_back(object->key());
        return FlagsPrinterUI::storeObject(object);
    }
    std::vector<std::uint32_t> stored;
};

// Borrowed from the fixture's `sheetUI_`. The sheet callbacks are plain functions with no room for
// an object, so this must point at a live UI object whenever a sheet runs.
SheetUI* current = nullptr;
LONG documentSheet(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    return current->documentPropertySheets(info, lParam);
}
LONG deviceSheet(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    return current->devicePropertySheets(info, lParam);
}

bool storedGroups(const SheetUI& ui)
{
    // Group 365 alone stands for "the settings were stored"; other recorded keys are ignored.
    return std::find(ui.stored.begin(), ui.stored.end(), 365u) != ui.stored.end();
}

class PropertySheets : public DevModeTest {
protected:
    void SetUp() override
    {
        DevModeTest::SetUp();
        // Clears the handler and the sheet log, so tests that read the log see only their own
        // sheets.
        winshim::ui::reset();
    }
    void TearDown() override
    {
        // The UI object goes before the base class takes down the environment it was bound to.
        // `current` is cleared along with it, because it would otherwise dangle.
        sheetUI_.reset();
        current = nullptr;
        winshim::ui::reset();
        DevModeTest::TearDown();
    }

    /// The test printer naming `libraries`, with a UI object of its own.
    void bindLibraries(std::vector<std::string> libraries, winshim::PrinterSetup setup = defaultSetup(),
                       bool administrator = false)
    {
        // Can be called repeatedly within a test: each call installs the printer again and
        // replaces the UI object. The assertions return only from this helper, so after a failure
        // the test goes on with whatever was bound before.
        auto d = profile();
        d.uiLibraries = std::move(libraries);
        // Copied at this point, so a test that wants a resource library has to set
        // `resourceLibrary_` before calling.
        d.resourceLibrary = resourceLibrary_;
        description_ = d;
        ASSERT_TRUE(state_->installPrinter(d, setup));
        if (administrator) {
            // As the spooler opens a printer for its properties.
            std::u16string name = setup.name;
            // The administrator right is requested at opening time; the device sheet tests bind
            // this way because they expect the DEVMODE to be written to the printer.
            PRINTER_DEFAULTSW defaults{nullptr, nullptr, GPrinterUI::adminAccess};
            ASSERT_TRUE(OpenPrinterW(name.data(), &handle_, &defaults));
            handles_.push_back(handle_);
        } else {
            handle_ = open(setup.name.c_str());
        }
        sheetUI_ = std::make_unique<SheetUI>(handle_, RWWString(setup.name), RWWString(setup.driverName),
                                             RWWString(u"LPT1:"));
        ASSERT_TRUE(drvtest::PrinterFixture::install(d, *sheetUI_));
        // Assigning `sheetUI_` destroyed the previous object, so `current` has to be moved to the
        // new one before any sheet is opened.
        current = sheetUI_.get();
    }
    static winshim::PrinterSetup defaultSetup()
    {
        winshim::PrinterSetup setup;
        setup.name = testPrinter;
        setup.driverName = testDriver;
        // The defaults describe a user who may do everything; tests take single rights away to
        // reach the other access cases.
        setup.userIsAdmin = true;
        setup.userCanWriteData = true;
        return setup;
    }
    /// A copy of the stand-in library installed as `<name>.dll`.
    void library(const std::string& name, const std::string& scenario = {}, bool withoutDestroy = false)
    {
        // The name `qvuia` becomes the file `libqvuia.so` in the driver folder, while the
        // printer's list still names it `qvuia.dll`.
        const std::string target = state_->host(driverFolder) + "/lib" + name + ".so";
        std::error_code ec;
        std::filesystem::copy_file(withoutDestroy ? QVUITEST_NODESTROY_FILE : QVUITEST_FILE, target,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
        // Opened for appending, so several libraries share one scenario file. Calling this twice
        // for the same name leaves both sets of lines, and a test that changes a scenario must
        // remove the file first.
        std::ofstream out(state_->path() + "/qvuitest.ini", std::ios::app);
        std::size_t at = 0;
        // Splits the scenario at single spaces and prefixes each part with the library name:
        // `pages=1 fill=3` for `qvuiover` gives the lines `qvuiover.pages=1` and
        // `qvuiover.fill=3`. An empty scenario writes no line.
        while (at < scenario.size()) {
            std::size_t end = scenario.find(' ', at);
            if (end == std::string::npos)
                end = scenario.size();
            out << name << '.' << scenario.substr(at, end - at) << '\n';
            at = end + 1;
        }
    }
    std::vector<std::string> calls() const
    {
        std::vector<std::string> lines;
        // If no library has written a log, the stream fails to open and the result is an empty
        // list, which is how tests prove that nothing was called.
        std::ifstream in(state_->path() + "/qvuitest.log");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    /// A document sheet of the UI object; the sheet's result.
    DWORD runDocumentSheet(DWORD mode, DEVMODEW* out = nullptr, DEVMODEW* in = nullptr)
    {
        std::u16string name(testPrinter);
        // The header takes the input DEVMODE before the output one, the reverse of this method's
        // parameters. It lives on the stack, which is enough because the simulated sheet has ended
        // when the call returns.
        nt40::DOCUMENTPROPERTYHEADER header{28, 0, handle_, name.data(), in, out, 0, mode};
        // Preset to a value no test expects, so a callback that never sets a result cannot pass
        // for OK (1) or cancel (0).
        DWORD result = 0xFFFF;
        static_cast<void>(CommonPropertySheetUIW(nullptr, &documentSheet, reinterpret_cast<LPARAM>(&header), &result));
        return result;
    }
    static void answer(bool ok, std::function<void()> inside = {})
    {
        // The handler stays registered after the sheet ends, until another replaces it or the
        // simulation is reset. Callers pass an `inside` that captures their locals by reference,
        // so no further sheet may run on it once those locals are gone.
        winshim::ui::onSheet([ok, inside](winshim::PropertySheet& sheet) {
            if (inside)
                inside();
            // `inside` runs before the first page is shown and before anything is applied, so it
            // sees the sheet's opening state. Showing a page is skipped for a sheet that has none.
            if (sheet.pageCount() > 0) {
                ASSERT_TRUE(sheet.show(0));
            }
            if (ok) {
                ASSERT_TRUE(sheet.ok());
            } else {
                sheet.cancel();
            }
        });
    }
    static std::int16_t copiesOf(const void* devMode)
    {
        const auto* b = static_cast<const std::uint8_t*>(devMode);
        // Assembled byte by byte, low byte first, so the buffer needs no alignment: bytes 04 00
        // give 4. The shift binds tighter than the `|`.
        return static_cast<std::int16_t>(b[GDevModeView::offCopies] | b[GDevModeView::offCopies + 1] << 8);
    }

    std::unique_ptr<SheetUI> sheetUI_;
    // Empty unless a test sets it; read by `bindLibraries`.
    std::string resourceLibrary_;
};

// ---- Libraries and pages -------------------------------------------------------------------

TEST_F(PropertySheets, PagesOfEveryLibraryInOneArray)
{
    library("qvuia", "pages=5");
    library("qvuib", "pages=2");
    bindLibraries({"qvuia.dll", "qvuib.dll"});
    UI_CONTEXT context;
    context.host = sheetUI_.get();
    GUILibrarySet set;
    // Every library is counted before any is asked to fill, since the total sizes the one array.
    // With 5 and 2 pages the second library starts filling at index 5 and the sum is 7.
    EXPECT_EQ(set.buildPages(&context), 7);
    EXPECT_EQ(context.pageCount, 7);
    ASSERT_NE(context.pages, nullptr);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(context.pages[i].dwSize, sizeof(PROPSHEETPAGEW));
        EXPECT_NE(context.pages[i].pfnDlgProc, nullptr);
        // Each page carries its own data block in `lParam`, and through it the dialog procedure
        // gets back to the shared context.
        const auto* data = reinterpret_cast<const UI_PAGEDATA*>(context.pages[i].lParam);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->size, 28u);
        EXPECT_EQ(data->context, &context);
    }
    set.destroyPages(&context);
    EXPECT_EQ(context.pages, nullptr);
    EXPECT_EQ(context.pageCount, 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"qvuia count", "qvuib count", "qvuia fill 0", "qvuib fill 5",
                                                 "qvuia destroy", "qvuib destroy"}));
}

TEST_F(PropertySheets, LibrariesThatAreRefusedOrMisbehave)
{
    library("qvuia", "pages=2");
    library("qvuiover", "pages=1 fill=3");   // answers more than it counted
    library("qvuiold", "version=1");         // another interface
    library("qvuinodestroy", "", true);      // an entry missing
    library("qvuineg", "pages=-3 fill=0");   // a negative count
    // The last three names never load: two carry a path instead of a bare file name, although
    // `qvuia.dll` itself exists, and one has no file.
    bindLibraries({"qvuia.dll", "qvuiover.dll", "qvuiold.dll", "qvuinodestroy.dll", "qvuineg.dll",
                   "..\\2\\qvuia.dll", "C:\\qvuia.dll", "missing.dll"});
    UI_CONTEXT context;
    context.host = sheetUI_.get();
    GUILibrarySet set;
    // `qvuia`, `qvuiover` and `qvuineg` remain. A bad count or fill answer shows only when pages
    // are built, so it does not prevent loading.
    EXPECT_EQ(set.loadLibraries(&context), 3);
    // The counts 2 and 1 reserve three entries. `qvuia` fills two; `qvuiover` then claims three
    // where it counted one, so its pages are dropped. The return value is the two usable pages,
    // while `pageCount` keeps the reserved three.
    EXPECT_EQ(set.buildPages(&context), 2);
    EXPECT_EQ(context.pageCount, 3) << "the negative answer is not counted";
    set.destroyPages(&context);
    // The rejected library is told to destroy at once and again with the others at the end, so a
    // library has to bear a second destroy. `qvuineg` is asked to fill at index 2, the same place
    // as `qvuiover`, because the dropped pages did not move the position.
    EXPECT_EQ(calls(), (std::vector<std::string>{"qvuia count", "qvuiover count", "qvuineg count", "qvuia fill 0",
                                                 "qvuiover fill 2", "qvuiover destroy", "qvuineg fill 2",
                                                 "qvuia destroy", "qvuiover destroy", "qvuineg destroy"}));
}

TEST_F(PropertySheets, TheUserInterfaceLibraryBuildsItsPagesForTheHost)
{
    ASSERT_TRUE(state_->installModule(DRVUILIB6_FILE, "libdrvuilib6.so"));
    // Has to precede `bindLibraries`, which copies the name into the printer description.
    resourceLibrary_ = "qvrestest.dll";
    bindLibraries({"drvuilib6.dll"});
    UI_SHEETREQUEST* request = sheetUI_->makeUIContext();
    ASSERT_NE(request, nullptr);
    request->pageKinds = 3;
    UI_CONTEXT context;
    // The context is filled by hand from the request, doing here what opening a sheet would
    // otherwise do.
    context.host = request->host;
    context.settings = request->settings;
    context.printer = request->printer;
    context.module = request->module;
    context.pageKinds = 3;
    context.request = request;
    GUILibrarySet set;
    const std::int16_t pages = set.buildPages(&context);
    EXPECT_GT(pages, 0);
    EXPECT_EQ(pages, context.pageCount);
    for (std::int16_t i = 0; i < pages; ++i)
        EXPECT_NE(context.pages[i].pfnDlgProc, nullptr) << i;
    set.destroyPages(&context);
    // The context may by now hold another settings tree than the one handed over, so its pointer
    // is written back before the request is freed.
    request->settings = context.settings;
    sheetUI_->freeUIContext(request);
}

TEST_F(PropertySheets, LibrariesComeFromTheConfigurationNotFromTheSettings)
{
    library("qvuia");
    bindLibraries({});
    // A DEVMODE could bring any list into the settings the pages edit.
    std::unique_ptr<GAttributeComposite> settings(sheetUI_->loadPrinterSettings());
    ASSERT_NE(settings, nullptr);
    // Plants a library name in group 63 of the settings tree. The library file exists and would
    // load, so the zero below shows that the name was not taken from there.
    auto* list = new GAttributeComposite(63);
    list->append(new GStringAttribute("qvuia.dll", 0));
    settings->append(list);
    UI_CONTEXT context;
    context.host = sheetUI_.get();
    context.settings = settings.get();
    GUILibrarySet set;
    EXPECT_EQ(set.loadLibraries(&context), 0);
    EXPECT_EQ(set.buildPages(&context), 0);
    EXPECT_TRUE(calls().empty());
}

TEST_F(PropertySheets, NoLibraryGivesNoSheetAndInitAnswersZero)
{
    bindLibraries({"missing.dll"});
    // Filled with a pattern instead of zeros, so that even a write of zeros to the caller's buffer
    // would be noticed.
    std::vector<std::uint8_t> out(1172, 0xAB);
    EXPECT_EQ(runDocumentSheet(0x0E, reinterpret_cast<DEVMODEW*>(out.data())), 0u) << "cancel";
    const auto log = winshim::ui::sheetLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "INIT 0");
    EXPECT_EQ(sheetUI_->sheetRequest(), nullptr);
    EXPECT_EQ(out, std::vector<std::uint8_t>(1172, 0xAB));
}

TEST_F(PropertySheets, AFailedInitClosesTheAdministratorHandle)
{
    auto setup = defaultSetup();
    // An administrator without write access is the case in which a sheet switches to an
    // administrator handle. With no library to load, the sheet fails after that point and must
    // still give the handle back.
    setup.userCanWriteData = false;
    bindLibraries({"missing.dll"}, setup);
    static_cast<void>(runDocumentSheet(0x0E));
    EXPECT_EQ(sheetUI_->adminHandle(), nullptr);
    EXPECT_FALSE(sheetUI_->adminSelected());
}

TEST_F(PropertySheets, TheSinglePageRequestAsksNoPageOutsideItsArray)
{
    library("qvuia", "pages=3");
    bindLibraries({"qvuia.dll"});
    // The request succeeds, yet the library sees only a destroy: it is never asked to count or
    // fill, because there is no array it could write into.
    EXPECT_EQ(sheetUI_->singlePageDialog(), 1);
    for (const std::string& call : calls())
        EXPECT_EQ(call.find("fill"), std::string::npos) << call;
    EXPECT_EQ(calls(), (std::vector<std::string>{"qvuia destroy"}));

    bindLibraries({});
    // The log still holds the destroy call from the first half and would spoil the check for an
    // empty one.
    std::filesystem::remove(state_->path() + "/qvuitest.log");
    EXPECT_EQ(sheetUI_->singlePageDialog(), 1);
    EXPECT_TRUE(calls().empty()) << "no library was loaded, none is asked";
}

// ---- Document sheets -----------------------------------------------------------------------

struct AccessCase {
    const char* name;
    DWORD mode;
    bool remote;
    bool userCanWrite;
    bool admin;
    // Expected access bits of the sheet request. In the cases below the settings groups are stored
    // on OK only when this is 0.
    std::uint32_t bits;
    // Whether the administrator handle is in use while the sheet is open; after the sheet it must
    // be closed in every case.
    bool adminKept;
};

TEST_F(PropertySheets, AccessBitsDecideWhatOkStoresAndCancelStoresNothing)
{
    library("qvuia", "apply=modify copies=4");
    // The mode is decisive in the first three rows: 0x4E gives 0 even though the user cannot
    // write. With 0x0E the printer and the user's rights decide: a remote printer gives 2 despite
    // write access, and a local one without write access gives 0 for an administrator and 2 for
    // anyone else.
    const AccessCase cases[] = {
        {"no permission", 0x2E, false, true, true, 1, false},
        {"advanced", 0x1E, false, true, true, 2, false},
        {"user default", 0x4E, false, false, false, 0, false},
        {"remote", 0x0E, true, true, true, 2, false},
        {"local, writable", 0x0E, false, true, true, 0, false},
        {"local, administrator", 0x0E, false, false, true, 0, true},
        {"local, read-only", 0x0E, false, false, false, 2, false},
        {"no copy back", 0x0C, false, true, true, 0, false},
    };
    for (const AccessCase& c : cases) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (ok ? " OK" : " cancel"));
            auto setup = defaultSetup();
            if (c.remote)
                setup.serverName = u"\\\\srv";
            setup.userCanWriteData = c.userCanWrite;
            setup.userIsAdmin = c.admin;
            bindLibraries({"qvuia.dll"}, setup);
            std::vector<std::uint8_t> out(1172, 0);
            // 99 is none of the expected values, so it shows up if the handler never ran or found
            // no request.
            std::uint32_t bits = 99;
            bool adminDuringSheet = false;
            answer(ok, [&] {
                bits = sheetUI_->sheetRequest() ? sheetUI_->sheetRequest()->accessBits : 99;
                adminDuringSheet = sheetUI_->adminSelected();
                // Forgets groups stored while the sheet was being opened; only what OK or cancel
                // stores is judged.
                sheetUI_->stored.clear();
            });
            EXPECT_EQ(runDocumentSheet(c.mode, reinterpret_cast<DEVMODEW*>(out.data())), ok ? 1u : 0u);
            EXPECT_EQ(bits, c.bits);
            EXPECT_EQ(adminDuringSheet, c.adminKept);
            EXPECT_EQ(sheetUI_->adminHandle(), nullptr) << "closed at DESTROY";
            EXPECT_EQ(storedGroups(*sheetUI_), ok && c.bits == 0);
            // The caller's buffer is filled only if one of the two lowest mode bits is set: 0x0E &
            // 3 is 2, so 4 copies arrive, while 0x0C & 3 is 0 and the buffer keeps its zeros even
            // after OK.
            const bool copied = ok && (c.mode & 3) != 0;
            EXPECT_EQ(copiesOf(out.data()), copied ? 4 : 0);
            // The UI object's own DEVMODE takes the change on every OK, whatever the access bits
            // say and even without copy back. Access limits what is stored, not what the dialog
            // returns.
            EXPECT_EQ(copiesOf(sheetUI_->devModeObject()->buffer()) == 4, ok);
            EXPECT_EQ(sheetUI_->sheetRequest(), nullptr);
        }
    }
}

TEST_F(PropertySheets, TheInfoHeaderOfADocumentSheet)
{
    library("qvuia");
    bindLibraries({"qvuia.dll"});
    static_cast<void>(runDocumentSheet(0x4E));
    static_cast<void>(runDocumentSheet(0x0E));
    std::vector<std::string> headers;
    // The title is cut off so that only the number and the flags are compared. The sheet opened
    // with 0x4E has 16 added to its flags: 22 against 6.
    for (const std::string& line : winshim::ui::sheetLog())
        if (line.rfind("HEADER", 0) == 0)
            headers.push_back(line.substr(0, line.find(" title")));
    EXPECT_EQ(headers, (std::vector<std::string>{"HEADER 1 flags=22", "HEADER 1 flags=6"}));
}

TEST_F(PropertySheets, ALibraryReplacingOrDeletingTheSettingsOnApply)
{
    for (const char* action : {"replace", "delete"}) {
        SCOPED_TRACE(action);
        // `library` appends to this file, so the first round's action would otherwise still be
        // present in the second.
        std::filesystem::remove(state_->path() + "/qvuitest.ini");
        library("qvuia", std::string("apply=") + action + " copies=9");
        bindLibraries({"qvuia.dll"});
        std::vector<std::uint8_t> out(1172, 0);
        answer(true);
        EXPECT_EQ(runDocumentSheet(0x0E, reinterpret_cast<DEVMODEW*>(out.data())), 1u);
        // The replacement is what was committed; nothing deleted was read.
        EXPECT_EQ(copiesOf(out.data()), std::string(action) == "replace" ? 9 : 1);
    }
}

TEST_F(PropertySheets, SettingsReplacedWithoutApplyAreTheOnesFreed)
{
    // A page replacing the tree outside apply: the request frees the tree
    // the context holds when the sheet ends (LeakSanitizer checks).
    library("qvuia", "apply=replace");
    bindLibraries({"qvuia.dll"});
    winshim::ui::onSheet([](winshim::PropertySheet& sheet) {
        ASSERT_TRUE(sheet.show(0));
        UI_CONTEXT* context = current->sheetRequest()->context;
        // The copy is taken before the old tree is deleted, and the context is pointed at the new
        // tree before the sheet is cancelled, so the cleanup frees the replacement and not the old
        // pointer.
        auto* fresh = dynamic_cast<GAttributeComposite*>(context->settings->deepCopy());
        delete context->settings;
        context->settings = fresh;
        sheet.cancel();
    });
    EXPECT_EQ(runDocumentSheet(0x0E), 0u);
}

TEST_F(PropertySheets, ASecondSheetOnTheSameObjectIsRefusedAndLeavesTheFirstOpen)
{
    library("qvuia", "apply=modify copies=8");
    bindLibraries({"qvuia.dll"});
    std::vector<std::uint8_t> out(1172, 0);
    DWORD inner = 99;
    answer(true, [&] {
        UI_SHEETREQUEST* first = sheetUI_->sheetRequest();
        // Opens a second sheet from within the first one. It must answer 0, like a cancel, and
        // leave the first request in place, so that the outer sheet can still be confirmed and
        // deliver its 8 copies.
        inner = runDocumentSheet(0x0E);
        EXPECT_EQ(sheetUI_->sheetRequest(), first);
    });
    EXPECT_EQ(runDocumentSheet(0x0E, reinterpret_cast<DEVMODEW*>(out.data())), 1u);
    EXPECT_EQ(inner, 0u);
    EXPECT_EQ(copiesOf(out.data()), 8);
}

TEST_F(PropertySheets, PromptedDocumentPropertiesThroughTheEntryPoint)
{
    library("qvuia", "apply=modify copies=3");
    bindLibraries({"qvuia.dll"});
    std::u16string name(testPrinter);
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "cancel");
        std::vector<std::uint8_t> out(1172, 0);
        answer(ok);
        // The entry point answers as the Win32 call does, 1 for OK and 2 for cancel, whereas the
        // sheet itself reports a cancel as 0.
        EXPECT_EQ(DrvDocumentProperties(nullptr, handle_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                        nullptr, 0x06),
                  ok ? 1 : 2);
        EXPECT_EQ(copiesOf(out.data()), ok ? 3 : 0);
    }
}

// ---- Device sheets -------------------------------------------------------------------------

TEST_F(PropertySheets, TheDeviceSheetStoresTheDevModeThroughTheSpooler)
{
    library("qvuia", "apply=modify copies=6");
    // With flag 1 set the sheet still reports OK as 1, but nothing may reach the spooler. Of the
    // four rounds only flag 0 with OK stores a DEVMODE.
    for (const WORD flags : {WORD{0}, WORD{1}}) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::to_string(flags) + (ok ? " OK" : " cancel"));
            bindLibraries({"qvuia.dll"}, defaultSetup(), true);
            // Clears the DEVMODE kept by the spooler, so one stored in an earlier round cannot
            // satisfy or break the checks of this one.
            ASSERT_TRUE(winshim::setPrinterDevMode(testPrinter, {}));
            std::u16string name(testPrinter);
            nt40::DEVICEPROPERTYHEADER header{12, flags, handle_, name.data()};
            answer(ok);
            DWORD result = 7;
            static_cast<void>(
                CommonPropertySheetUIW(nullptr, &deviceSheet, reinterpret_cast<LPARAM>(&header), &result));
            EXPECT_EQ(result, ok ? 1u : 0u);
            const std::vector<BYTE> stored = winshim::printerDevMode(testPrinter);
            if (ok && flags == 0) {
                ASSERT_EQ(stored.size(), 1172u);
                EXPECT_EQ(copiesOf(stored.data()), 6);
                EXPECT_TRUE(storedGroups(*sheetUI_));
            } else {
                EXPECT_TRUE(stored.empty());
            }
        }
    }
    bool icon = false;
    // The sheet log covers all four rounds; the icon has to appear in at least one line.
    for (const std::string& line : winshim::ui::sheetLog())
        icon = icon || line.find("icon=64082") != std::string::npos;
    EXPECT_TRUE(icon);
}

TEST_F(PropertySheets, PrinterPropertiesAndTheAdvancedSheetThroughTheEntryPoints)
{
    library("qvuia", "apply=modify copies=11");
    bindLibraries({"qvuia.dll"}, defaultSetup(), true);
    ASSERT_TRUE(winshim::setPrinterDevMode(testPrinter, {}));
    answer(true);
    EXPECT_TRUE(PrinterProperties(nullptr, handle_));
    const std::vector<BYTE> stored = winshim::printerDevMode(testPrinter);
    ASSERT_EQ(stored.size(), 1172u);
    EXPECT_EQ(copiesOf(stored.data()), 11);
    answer(false);
    EXPECT_FALSE(PrinterProperties(nullptr, handle_));

    std::u16string name(testPrinter);
    std::vector<std::uint8_t> out(1172, 0);
    // Without an output buffer the call opens no sheet and answers the size needed, 1172 bytes.
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, handle_, name.data(), nullptr, nullptr), 1172);
    answer(true);
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, handle_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                            nullptr),
              1);
    EXPECT_EQ(copiesOf(out.data()), 11);
    // A cancel is 0 here, unlike the 2 that `DrvDocumentProperties` gives.
    answer(false);
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, handle_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                            nullptr),
              0);
}

TEST_F(PropertySheets, TheCommonControlsLoaderIsInvalidWithoutTheLibrary)
{
    GCommonControlsLibrary controls;
    // An invalid loader can still be called: it opens no sheet and creates no page, and answers 0
    // and null.
    EXPECT_FALSE(controls.isValid());
    EXPECT_EQ(controls.propertySheet(nullptr), 0);
    EXPECT_EQ(controls.createPage(nullptr), nullptr);
}

// ---- Requests without a dialog -------------------------------------------------------------

TEST_F(PropertySheets, TheSizeAnsweredWithoutADialog)
{
    bindLibraries({});
    std::u16string name(testPrinter);
    std::vector<std::uint8_t> out(1172, 0);
    // Mode 0 asks for the size alone. A buffer passed along changes neither the answer nor its own
    // contents, as the zeros checked below show.
    EXPECT_EQ(sheetUI_->documentProperties(nullptr, handle_, name.data(), nullptr, nullptr, 0), 1172);
    EXPECT_EQ(sheetUI_->documentProperties(nullptr, handle_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                           nullptr, 0),
              1172);
    EXPECT_EQ(out, std::vector<std::uint8_t>(1172, 0));
    // An application flagged for the short DEVMODE, through the entry point.
    ASSERT_TRUE(state_->installAppFlags());
    ASSERT_TRUE(state_->setApplicationFlags(0x100));
    // The full size is the 220 public bytes plus 952 private ones, 1172 in all. A flagged
    // application is told only the public 220.
    EXPECT_EQ(DrvDocumentProperties(nullptr, handle_, name.data(), nullptr, nullptr, 0), 220);
}

TEST_F(PropertySheets, TheEmptySettingsStamp)
{
    bindLibraries({});
    std::u16string name(testPrinter);
    nt40::DOCUMENTPROPERTYHEADER header{28, 0, handle_, name.data(), nullptr, nullptr, 0, 0x100A};
    std::vector<std::uint8_t> out(1172, 0xEE);
    header.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
    EXPECT_EQ(sheetUI_->documentPropertiesNoUI(&header), 1);
    EXPECT_EQ(word(out, GDevModeView::offDriverExtra), 952);
    // Compares the first 372 bytes, that is the public part and the first 152 bytes of the private
    // part; what follows is not checked here.
    EXPECT_TRUE(drvtest::matchesGoldenFile(
        "winnt40/tests/golden/emptystamp.bin",
        std::span<const std::uint8_t>(out.data(), 220 + 152)));

    // A caller told the short size reserved only that: no stamp past it.
    sheetUI_->setApplicationFlags(0x100);
    // The 200 extra bytes act as a guard area behind the 220 that such a caller would reserve.
    // They must keep their pattern, and the private size in the DEVMODE must read 0.
    std::vector<std::uint8_t> shortOut(220 + 200, 0xEE);
    header.pdmOut = reinterpret_cast<DEVMODEW*>(shortOut.data());
    EXPECT_EQ(sheetUI_->documentPropertiesNoUI(&header), 1);
    EXPECT_EQ(word(shortOut, GDevModeView::offSize), 220);
    EXPECT_EQ(word(shortOut, GDevModeView::offDriverExtra), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(shortOut.begin() + 220, shortOut.end()), std::vector<std::uint8_t>(200, 0xEE));
}

// ---- Conversion ----------------------------------------------------------------------------

TEST_F(PropertySheets, ConvertingDevModes)
{
    bindLibraries({});
    std::u16string name(testPrinter);
    std::u16string missing(u"No Such Printer");
    const std::vector<std::uint8_t> own = copyOf(*fresh());
    // A DEVMODE of another driver: public part only, no private bytes, with 2 copies and the field
    // bit that marks the copy count as set.
    std::vector<std::uint8_t> foreign(220, 0);
    setWord(foreign, GDevModeView::offSpecVersion, 0x401);
    setWord(foreign, GDevModeView::offSize, 220);
    setWord(foreign, GDevModeView::offCopies, 2);
    setDword(foreign, GDevModeView::offFields, 0x100);

    struct Case {
        const char* name;
        DWORD mode;
        const std::vector<std::uint8_t>* in;
        // True starts the output as a DEVMODE of this driver, false as zeros. Mode 1 requires it
        // to be the driver's own; modes 2 and 4 do not.
        bool ownOut;
        LONG cb;
        bool printer;
        BOOL result;
        // The last error expected; 0 means it is not checked, as in the two last rows, which fail
        // without a particular error being demanded.
        DWORD error;
        LONG cbAfter;
    };
    // The size comes back as 1172 in every row, on failure too. A caller offering 2000 learns how
    // much was used, and one offering 1171 gets error 122 (insufficient buffer) together with the
    // size it needs.
    const Case cases[] = {
        {"convert own", 1, &own, true, 1172, true, TRUE, 0, 1172},
        {"convert foreign in", 1, &foreign, true, 1172, true, FALSE, 87, 1172},
        {"convert foreign out", 1, &own, false, 1172, true, FALSE, 87, 1172},
        {"convert 3.51 foreign", 2, &foreign, false, 1172, true, TRUE, 0, 1172},
        {"convert 3.51 without in", 2, nullptr, false, 1172, true, TRUE, 0, 1172},
        {"driver default", 4, nullptr, false, 2000, true, TRUE, 0, 1172},
        {"driver default, short", 4, nullptr, false, 1171, true, FALSE, 122, 1172},
        {"unknown mode", 3, nullptr, false, 1172, true, FALSE, 0, 1172},
        {"no printer", 4, nullptr, false, 1172, false, FALSE, 0, 1172},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row works on copies, so a conversion that changed its input could not influence the
        // rows after it.
        std::vector<std::uint8_t> in = c.in ? *c.in : std::vector<std::uint8_t>();
        std::vector<std::uint8_t> out = c.ownOut ? own : std::vector<std::uint8_t>(1172, 0);
        LONG cb = c.cb;
        // Clears the error left by the previous row, which could otherwise be taken for this
        // one's.
        SetLastError(0);
        const BOOL result = sheetUI_->convertDevMode(c.printer ? name.data() : missing.data(),
                                                     c.in ? reinterpret_cast<DEVMODEW*>(in.data()) : nullptr,
                                                     reinterpret_cast<DEVMODEW*>(out.data()), &cb, c.mode);
        EXPECT_EQ(result, c.result);
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(cb, c.cbAfter);
        if (result) {
            EXPECT_EQ(sheetUI_->devModeObject()->isOwnDevMode(reinterpret_cast<DEVMODEW*>(out.data())), 1);
            // Only the foreign input carries 2 copies, and they survive the conversion; the other
            // successful rows end with the driver's default of 1.
            EXPECT_EQ(copiesOf(out.data()), c.in == &foreign ? 2 : 1);
        }
    }
    LONG* none = nullptr;
    SetLastError(0);
    // The missing size pointer has to be refused with error 87 (invalid parameter) before any
    // output is written: the buffer passed here holds just 220 bytes, not 1172.
    EXPECT_FALSE(DrvConvertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(foreign.data()), none, 4));
    EXPECT_EQ(GetLastError(), 87u);
}

// The stored DEVMODE whole, or the defaults with what a stored DEVMODE
// whose settings do not read keeps: its public part.
TEST_F(PropertySheets, ConvertingTakesTheStoredDevModeOrTheDefaults)
{
    bindLibraries({});
    std::u16string name(testPrinter);
    auto dm = fresh();
    auto s = settings();
    // Sets the copy count to 5 in the settings tree; storing the tree carries it into the public
    // part as well, where `copiesOf` reads it.
    putValue(s.get(), 364, 291, 5);
    ASSERT_EQ(dm->storeSettings(s.get()), 1);
    const std::vector<std::uint8_t> stored = copyOf(*dm);
    std::vector<std::uint8_t> garbled = stored;
    // Offset 300 lies 80 bytes into the private part, behind the 220 public bytes. The settings no
    // longer read, but the public copy count of 5 stays intact.
    setWord(garbled, 300, 0x5A5A);
    const struct {
        const char* name;
        std::vector<std::uint8_t> stored;
        std::int16_t copies;
        bool settingsRead;
    } cases[] = {{"stored", stored, 5, true}, {"settings garbled", garbled, 5, false}, {"none stored", {}, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty vector of the last row leaves the printer without a stored DEVMODE, so the
        // conversion falls back to the defaults with 1 copy.
        ASSERT_TRUE(winshim::setPrinterDevMode(testPrinter, c.stored));
        std::vector<std::uint8_t> out(1172, 0);
        LONG cb = 1172;
        EXPECT_TRUE(sheetUI_->convertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &cb, 4));
        EXPECT_EQ(copiesOf(out.data()), c.copies);
        // The word at 266, 46 bytes into the private part, tells the two sources apart: it matches
        // the stored DEVMODE only if its settings were taken over, and differs when default
        // settings were written instead.
        EXPECT_EQ(word(out, 266) == word(stored, 266), c.settingsRead) << "the stored settings' length";
    }
}

} // namespace
} // namespace drvuitest
