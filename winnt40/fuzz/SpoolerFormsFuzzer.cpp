// Spooler form lists of any names and sizes under the form operations:
// codes both ways, the limit and usable tests, the enumerations, media made
// from forms and the DEVMODE's form names. The input is a list of forms:
//   u8 name length, name bytes (UTF-16 code units from byte pairs),
//   i32 width, i32 height
// added as user forms and removed again. Oracle: no sanitizer report.
#include "DevModeFuzzCommon.h"

#include "GMedia.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

using namespace devmodefuzz;

namespace {

std::int32_t count(std::int32_t, std::int16_t, const std::u16string& name, void*)
{
    check(name.size() < 0x10000);
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Printer printer;
    // What the input stores in the printer's data, its DEVMODE and the form
    // list is dropped at its end.
    const drvuitest::DiscardedPrinterData scratch;
    check(scratch.held());
    std::vector<std::u16string> added;
    std::size_t at = 0;
    while (at < size && added.size() < 64) {
        const std::size_t n = data[at++];
        std::u16string name;
        for (std::size_t i = 0; i < n && at + 1 < size; ++i, at += 2)
            name.push_back(static_cast<char16_t>(data[at] | data[at + 1] << 8));
        std::int32_t w = 0, h = 0;
        if (at + 8 <= size) {
            std::memcpy(&w, data + at, 4);
            std::memcpy(&h, data + at + 4, 4);
            at += 8;
        }
        FORM_INFO_1W form{};
        form.Flags = FORM_USER;
        form.pName = name.data();
        form.Size = SIZEL{w, h};
        form.ImageableArea = RECTL{0, 0, w, h};
        if (AddFormW(printer.handle(), 1, reinterpret_cast<LPBYTE>(&form)))
            added.push_back(name);
    }

    GPrinterUI& ui = printer.ui();
    const std::vector<GPrinterUI::SpoolerForm> forms = ui.spoolerForms();
    // The built-in forms answer the same for every input: all of them are
    // asked about once, then only the first, the last and what follows
    // (each question reads the whole form list again).
    static std::size_t builtIn = 0;
    const std::size_t from = builtIn > 0 ? builtIn - 1 : 0;
    builtIn = std::max<std::size_t>(builtIn, forms.size() - added.size());
    // The device group read once for the list, as the paper list does.
    std::optional<std::shared_ptr<const GAttributeComposite>> device;
    for (std::size_t i = 0; i < forms.size() + 2; i = i == 0 && from > 0 ? from : i + 1) {
        const auto code = static_cast<std::uint16_t>(i);
        std::int16_t driver = 0;
        if (ui.driverPaperCode(code, driver) == 1) {
            std::uint16_t back = 0;
            if (ui.systemPaperCode(driver, back) == 1 && driver >= 0x4000)
                check(back == code);
        }
        static_cast<void>(ui.isPaperAvailable(0, 600, 1, code));
        static_cast<void>(ui.isFormUsable(forms, i, 600, 600, 90, 1, device));
        std::unique_ptr<GMedia> medium(ui.mediumForFormIndex(static_cast<std::int32_t>(i), 0, 600, 600));
    }
    static_cast<void>(ui.enumerateSupportedForms(reinterpret_cast<void*>(&count), nullptr, reinterpret_cast<void*>(1),
                                                 &printer.settings()));
    static_cast<void>(ui.enumerateForms(reinterpret_cast<void*>(&count), nullptr, &printer.settings()));
    auto dm = printer.own();
    for (const std::u16string& name : added) {
        std::int16_t code = 0;
        if (dm->findFormPaperCode(name, code, 1) == 1)
            check(code >= 1 && static_cast<std::size_t>(code) <= GPrinterUI::maxFormIndex);
    }
    Printer::checkOwn(*dm);

    for (std::u16string& name : added)
        DeleteFormW(printer.handle(), name.data());
    return 0;
}
