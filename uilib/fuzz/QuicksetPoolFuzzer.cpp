// The quick-set pool as a printer's data may hold it. The input: u8 mode,
// then
//   mode even: the bytes of the stored pool, written as the platform
//              services chunk a binary value ("QuicksetPool" and its chunks);
//   mode odd:  raw printer values, each u8 name (0 "QuicksetPool", k
//              "QuicksetPool:<k-1>"), u32 type, u16 size and the bytes.
// The pages of a whole sheet are then built over a fresh fixture printer
// (UI_INITIALIZE: every binding of every page, which share state through
// the UI-state group); a Quickset binding of that session lists the set
// names, applies every set and stores one, and the sheet is destroyed.
// Oracle: no sanitizer report, and the session keeps its own pool and its
// shared state whatever a set holds.
#include "GPrinterUI.h"
#include "GQuicksetBinding.h"
#include "GSettingsSession.h"
#include "PrinterFixture.h"
#include "StandInState.h"
#include "UiContext.h"
#include "UiEntryPoints.h"

#include "GAttributeComposite.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static drvuitest::StandInState state;
    static const drvtest::PrinterDescription description = fuzzPrinter();
    if (size < 1)
        return 0;
    // Links the resource library UI_INITIALIZE loads by name.
    (void)winshim_resource_source[0];

    // A fresh printer for every input: no value of an earlier one is left.
    winshim::removePrinter(printerName);
    winshim::PrinterSetup setup;
    setup.name = printerName;
    setup.driverName = u"QV Quickset Fuzz Driver";
    setup.dataFile = u"Quickset_Fuzz.dat";
    setup.userIsAdmin = true;
    setup.userCanWriteData = true;
    check(winshim::addPrinter(setup));
    std::u16string name(printerName);
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    check(OpenPrinterW(name.data(), &handle, &admin) != 0);
    {
        FuzzUI ui(handle, RWWString(printerName), RWWString(setup.driverName), RWWString(u"LPT1:"));
        check(drvtest::PrinterFixture::install(description, ui));
        if (data[0] % 2 == 0)
            GOSFactory::instance()->setPrinterBinary(&ui, RWWString(u"QuicksetPool"), data + 1,
                                                     static_cast<std::uint32_t>(size - 1));
        else
            writeValues(handle, data + 1, size - 1);

        std::unique_ptr<GAttributeComposite> settings(drvtest::PrinterFixture::buildPrinterSettings(description));
        drvtest::PrinterFixture::addJobSettings(*settings, {});
        UI_CONTEXT context;
        context.host = &ui;
        context.settings = settings.get();
        context.printer = ui.printer();
        context.pageKinds = 7;
        const std::int16_t count = UI_INITIALIZE(&context, 0);
        check(count > 0);
        std::vector<PROPSHEETPAGEW> pages(static_cast<std::size_t>(count));
        std::vector<UI_PAGEDATA> records(pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            pages[i].dwSize = sizeof(PROPSHEETPAGEW);
            records[i].context = &context;
            pages[i].lParam = reinterpret_cast<LPARAM>(&records[i]);
        }
        context.pages = pages.data();
        context.pageCount = count;
        check(UI_INITIALIZE(&context, 0) == count && context.session != nullptr);
        GSettingsSession& session = *context.session;
        {
            const std::uint32_t sharedObjects = static_cast<std::uint32_t>(session.sharedObjects().entries());
            GQuicksetBinding binding(session);
            GQuicksetControlState* const controls = binding.controlState();
            binding.addDefaultSet(RWCString("Defaults"));
            std::int32_t loaded = 0;
            GAttributeComposite* const pool = session.quicksetPool(loaded);
            std::vector<RWCString> names;
            binding.restartIteration(binding.pool());
            RWCString setName;
            while (binding.nextName(setName))
                names.push_back(setName);
            for (const RWCString& n : names) {
                binding.applySet(n);
                check(session.quicksetPool(loaded) == pool);
                check(binding.controlState() == controls);
                check(session.sharedObjects().entries() == sharedObjects);
            }
            static_cast<void>(binding.storeSet(RWCString("Fuzz")));
            static_cast<void>(binding.isModified());
        }
        UI_DESTROY(&context);
        // The session may have replaced the settings; the context has the
        // tree in use.
        if (context.settings != settings.get()) {
            static_cast<void>(settings.release());
            settings.reset(context.settings);
        }
        context.settings = nullptr;
    }
    ClosePrinter(handle);
    winshim::ui::reset();
    return 0;
}
