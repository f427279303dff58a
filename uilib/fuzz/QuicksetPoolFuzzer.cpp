// The quick-set pool as a printer's data may hold it. The input: u8 mode,
// then
//   bit 0 clear: the bytes of the stored pool, written as the platform
//                services chunk a binary value ("QuicksetPool" and its
//                chunks);
//   bit 0 set:   raw printer values, each u8 name (0 "QuicksetPool", k
//                "QuicksetPool:<k-1>"), u32 type, u16 size and the bytes;
//   bits 1-5 00001: the input has a sheet of its own, built over what it
//                stored and closed after it; building and closing a
//                sheet costs several inputs' time, so 1 input in 32 asks
//                for it.
// A whole sheet's pages are built over a fixture printer (UI_INITIALIZE:
// every binding of every page, which share state through the UI-state
// group) and kept for the process: building one took most of an input's
// time. It reads nothing an input stored; an input that asks for no sheet
// of its own has the kept session's pool replaced by what it stored, read
// the way the session reads it. A sheet of an input's own is built beside
// the kept one over what the input stored, reads its pool itself and is
// closed inside the input, so the input frees about what it allocates
// (libFuzzer looks for leaks after any input that keeps more than it
// frees, and such a check costs many inputs' time). A Quickset binding of
// that session lists the set names, applies the first 32 (each costs about
// as much as the rest of the input: a pool of a thousand sets took
// seconds) and stores one; the settings the input changed are then undone
// and its printer data dropped.
// Oracle: no sanitizer report, and the session keeps its own pool and its
// shared state, and every page's shared-state ids, whatever a set holds.
#include "FuzzPrinter.h"
#include "GPrinterUI.h"
#include "GQuicksetBinding.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "PrinterFixture.h"
#include "StandInState.h"
#include "UiContext.h"
#include "UiEntryPoints.h"

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GOSFactory.h"

#include "winshim/control.h"
#include "winshim/propsheet.h"
#include "winshim/spooler.h"
#include "winshim/uicontrol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" const char winshim_resource_source[];

namespace {

constexpr const char16_t* printerName = u"QV Quickset Fuzz";

void check(bool condition)
{
    if (!condition)
        std::abort();
}

class FuzzUI : public GPrinterUI {
public:
    using GPrinterUI::GPrinterUI;
    void loadApplicationFlags() override {}
    // The test resource library is linked in, not a file beside a module.
    RWWString resourceLibraryName() override { return RWWString(u"drvuires.dll"); }
};

drvtest::PrinterDescription fuzzPrinter()
{
    drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
    d.resourceLibrary = "drvuires.dll";
    d.optionSetTemplate = {260, 265, 291, 292};
    return d;
}

void writeValues(HANDLE handle, const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    while (at + 7 <= size) {
        std::u16string name = u"QuicksetPool";
        if (data[at] % 9 != 0) {
            const std::string index = ":" + std::to_string(data[at] % 9 - 1);
            name.append(index.begin(), index.end());
        }
        DWORD type = 0;
        std::memcpy(&type, data + at + 1, 4);
        std::uint16_t length = 0;
        std::memcpy(&length, data + at + 5, 2);
        at += 7;
        length = static_cast<std::uint16_t>(std::min<std::size_t>(length, size - at));
        std::vector<BYTE> bytes(data + at, data + at + length);
        BYTE none = 0;
        SetPrinterDataW(handle, name.data(), type, bytes.empty() ? &none : bytes.data(), length);
        at += length;
    }
}

// The UI-state values naming the pages' shared state: the quick set's, the
// watermark editor's and the printer picture's.
constexpr std::uint32_t sharedIdKeys[] = {0x4000006A, 0x4000006B, 0x4000006D, 0x4000006E, 0x40000065, 0x40000066};

std::vector<std::int16_t> sharedIds(GSettingsSession& session)
{
    std::vector<std::int16_t> ids;
    GSettingsAccessor uiState = session.uiStateAccessor();
    for (const std::uint32_t key : sharedIdKeys) {
        std::int16_t id = -1;
        ids.push_back(uiState.getValue(key, id) ? id : -1);
    }
    return ids;
}

/// Every page of a whole sheet over the printer, as the host builds them.
class Sheet {
public:
    Sheet(FuzzUI& ui, const drvtest::PrinterDescription& description)
        : settings_(drvtest::PrinterFixture::buildPrinterSettings(description))
    {
        drvtest::PrinterFixture::addJobSettings(*settings_, {});
        context_.host = &ui;
        context_.settings = settings_.get();
        context_.printer = ui.printer();
        context_.pageKinds = 7;
        const std::int16_t count = UI_INITIALIZE(&context_, 0);
        check(count > 0);
        pages_.resize(static_cast<std::size_t>(count));
        records_.resize(pages_.size());
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            pages_[i].dwSize = sizeof(PROPSHEETPAGEW);
            records_[i].context = &context_;
            pages_[i].lParam = reinterpret_cast<LPARAM>(&records_[i]);
        }
        context_.pages = pages_.data();
        context_.pageCount = count;
        check(UI_INITIALIZE(&context_, 0) == count && context_.session != nullptr);
    }
    ~Sheet()
    {
        UI_DESTROY(&context_);
        // The session may have replaced the settings; the context has the
        // tree in use.
        if (context_.settings != settings_.get()) {
            static_cast<void>(settings_.release());
            settings_.reset(context_.settings);
        }
        context_.settings = nullptr;
        winshim::ui::reset();
    }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    GSettingsSession& session() { return *context_.session; }

private:
    std::unique_ptr<GAttributeComposite> settings_;
    UI_CONTEXT context_{};
    std::vector<PROPSHEETPAGEW> pages_;
    std::vector<UI_PAGEDATA> records_;
};

/// The fixture printer with its UI object, and the sheet when one is open.
struct FuzzPrinter {
    FuzzPrinter()
    {
        // Links the resource library UI_INITIALIZE loads by name.
        (void)winshim_resource_source[0];
        winshim::PrinterSetup setup;
        setup.name = printerName;
        setup.driverName = u"QV Quickset Fuzz Driver";
        setup.dataFile = u"Quickset_Fuzz.dat";
        setup.userIsAdmin = true;
        handle = fuzzprinter::addAndOpen(setup, PRINTER_ALL_ACCESS);
        ui = fuzzprinter::uiFor<FuzzUI>(handle, setup);
        check(drvtest::PrinterFixture::install(description, *ui));
    }

    const drvtest::PrinterDescription description = fuzzPrinter();
    HANDLE handle = nullptr;
    std::unique_ptr<FuzzUI> ui;
    std::unique_ptr<Sheet> sheet;
};

/// Puts the pool the printer's data holds in place of the session's.
void replacePool(GSettingsSession& session, FuzzUI& ui)
{
    std::int32_t loaded = 0;
    GAttributeComposite* const pool = session.quicksetPool(loaded);
    pool->clear();
    std::unique_ptr<GObject> stored(GOSFactory::instance()->restoreObject(&ui, RWWString(u"QuicksetPool")));
    auto* sets = dynamic_cast<GAttributeComposite*>(stored.get());
    if (!sets || sets->isA() != GClassId::GAttributeComposite || sets->key() != SettingKey::quickSetPool)
        return;
    // Shared, not taken one by one from the front (quadratic in the sets):
    // the pool is their only holder once `stored` goes.
    const int count = sets->entries();
    for (int i = 0; i < count; ++i)
        pool->append(sets->at(static_cast<std::uint32_t>(i)));
}

/// A Quickset binding of the session lists the pool's sets, applies the
/// first 32 and stores one, inside one change that is then undone.
void runBinding(GSettingsSession& session)
{
    // One change of the user's, as a page makes it: the session keeps the
    // change's records until the next change begins.
    session.beginChange(nullptr);
    session.pushUndoFrame();
    {
        const std::uint32_t sharedObjects = static_cast<std::uint32_t>(session.sharedObjects().entries());
        GQuicksetBinding binding(session);
        GQuicksetControlState* const controls = binding.controlState();
        const std::vector<std::int16_t> ids = sharedIds(session);
        binding.addDefaultSet(RWCString("Defaults"));
        std::int32_t loaded = 0;
        GAttributeComposite* const pool = session.quicksetPool(loaded);
        std::vector<RWCString> names;
        binding.restartIteration(binding.pool());
        RWCString setName;
        while (binding.nextName(setName))
            if (names.size() < 32)
                names.push_back(setName);
        for (const RWCString& n : names) {
            binding.applySet(n);
            check(session.quicksetPool(loaded) == pool);
            check(binding.controlState() == controls);
            check(session.sharedObjects().entries() == sharedObjects);
            check(sharedIds(session) == ids);
        }
        static_cast<void>(binding.storeSet(RWCString("Fuzz")));
        static_cast<void>(binding.isModified());
    }
    session.popUndoFrame(1);
    session.endChange();
    // The next change begins inside this input, so what this one recorded
    // is freed in it (what an input allocates and keeps would make
    // libFuzzer look for leaks after every input).
    session.beginChange(nullptr);
    session.endChange();
}

} // namespace

// libFuzzer takes the largest seed (the thousand-set pool, 62 KB) for its
// input limit, and an input of that size makes some 50,000 allocations.
// Fuzzing makes inputs of at most 4 KB unless -max_len says otherwise;
// files named on the command line (a replay, a crash) still run whole.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        const char* const arg = (*argv)[i];
        std::error_code error;
        if (std::strncmp(arg, "-max_len=", 9) == 0 ||
            (arg[0] != '-' && std::filesystem::is_regular_file(arg, error)))
            return 0;
    }
    static char limit[] = "-max_len=4096";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.push_back(limit);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static drvuitest::StandInState state;
    // Never destroyed: closing a sheet at exit would run after statics it
    // uses are gone. Its memory stays reachable.
    static FuzzPrinter& printer = *new FuzzPrinter;
    if (size < 1)
        return 0;
    const bool ownSheet = (data[0] & 0x3E) == 0x02;
    if (!printer.sheet) {
        // The kept sheet reads nothing an input stored.
        const drvuitest::DiscardedPrinterData scratch;
        check(scratch.held());
        printer.sheet = std::make_unique<Sheet>(*printer.ui, printer.description);
    }
    // What the input and its sheet write to the printer's data is dropped
    // at the end, so the next input starts from the installed printer.
    const drvuitest::DiscardedPrinterData scratch;
    check(scratch.held());
    if (data[0] % 2 == 0)
        GOSFactory::instance()->setPrinterBinary(printer.ui.get(), RWWString(u"QuicksetPool"), data + 1,
                                                 static_cast<std::uint32_t>(size - 1));
    else
        writeValues(printer.handle, data + 1, size - 1);
    if (ownSheet) {
        // Beside the kept sheet, which needs no rebuilding after it.
        Sheet own(*printer.ui, printer.description);
        runBinding(own.session());
        return 0;
    }
    replacePool(printer.sheet->session(), *printer.ui);
    runBinding(printer.sheet->session());
    // The next input replaces the pool anyway; dropped here, what this
    // input read is freed inside it.
    std::int32_t loaded = 0;
    printer.sheet->session().quicksetPool(loaded)->clear();
    return 0;
}
