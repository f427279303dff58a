// The quick-set pool as a printer's data may hold it. The input: u8 mode,
// then
//   mode even: the bytes of the stored pool, written as the platform
//              services chunk a binary value ("QuicksetPool" and its chunks);
//   mode odd:  raw printer values, each u8 name (0 "QuicksetPool", k
//              "QuicksetPool:<k-1>"), u32 type, u16 size and the bytes.
// A settings session over a fresh fixture printer then lists the set names,
// applies every set, stores one and ends. Oracle: no sanitizer report, and
// the session keeps its own pool whatever a set holds.
#include "GPrinterUI.h"
#include "GQuicksetBinding.h"
#include "GSettingsSession.h"
#include "PrinterFixture.h"
#include "StandInState.h"
#include "UiContext.h"

#include "GAttributeComposite.h"
#include "GOSFactory.h"

#include "winshim/control.h"
#include "winshim/spooler.h"
#include "winshim/uicontrol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
};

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
    static const drvtest::PrinterDescription description = drvtest::PrinterFixture::monochromePclXl();
    if (size < 1)
        return 0;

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
        {
            GSettingsSession session(context);
            GQuicksetBinding binding(session);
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
            }
            static_cast<void>(binding.storeSet(RWCString("Fuzz")));
            static_cast<void>(binding.isModified());
        }
        context.settings = nullptr;
    }
    ClosePrinter(handle);
    winshim::ui::reset();
    return 0;
}
