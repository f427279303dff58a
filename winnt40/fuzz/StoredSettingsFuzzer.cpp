// What the printer's stored settings may hold. The input: u8 mode, u8
// choice, then the bytes.
//   mode 0: the bytes are stored as group 365, 366 or 368 (the choice), in
//           printer-data chunks as the platform services write them, and
//           the settings are loaded; they are never missing (the defaults
//           stand in).
//   mode 1: the bytes are the user's DevModes2 copy of the printer (type
//           REG_BINARY, or REG_SZ for an odd choice), trimmed for an
//           application asking for the short DEVMODE; a copy either stays
//           as it was or becomes its first 220 bytes with a whole public part.
// Oracle: no sanitizer report and the checks above.
#include "DevModeFuzzCommon.h"

#include "GOSFactory.h"
#include "GPrinterDataStore.h"

#include "winshim/registry.h"

#include <vector>

using namespace devmodefuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Printer printer;
    if (size < 2)
        return 0;
    FuzzPrinterUI& ui = printer.ui();
    const std::uint8_t choice = data[1];
    const std::uint8_t* bytes = data + 2;
    const std::size_t n = size - 2;
    if (data[0] % 2 == 0) {
        check(ui.makeDevMode(nullptr) != 0);
        const std::uint32_t groups[] = {365, 366, 368};
        const std::uint32_t group = groups[choice % 3];
        check(GOSFactory::instance()->setPrinterBinary(&ui, GPrinterDataStore::numberName(group), bytes,
                                                       static_cast<std::uint32_t>(n)) != 0);
        std::unique_ptr<GAttributeComposite> loaded(ui.loadPrinterSettings());
        check(loaded != nullptr);
        ui.setPrinterSettings(loaded.release());
        std::unique_ptr<GAttributeComposite> stored(ui.restoreObject(group));
        ui.setPrinterSettings(nullptr);
        return 0;
    }
    const std::u16string key = u"Printers\\DevModes2";
    winshim::StoredValue value{static_cast<DWORD>(choice % 2 ? REG_SZ : REG_BINARY),
                               std::vector<BYTE>(bytes, bytes + n)};
    check(winshim::regSet(HKEY_CURRENT_USER, key, Printer::name, value));
    ui.setApplicationFlags(0x100);
    check(ui.devModeSizeForApplication(1) == 220);
    const auto after = winshim::regGet(HKEY_CURRENT_USER, key, Printer::name);
    check(after.has_value());
    if (after->bytes != value.bytes) {
        check(value.type == REG_BINARY && n > 220 && n <= 1172 && after->bytes.size() == 220);
        check((value.bytes[68] | value.bytes[69] << 8) >= 220);
        check(after->bytes[68] == 220 && after->bytes[69] == 0 && after->bytes[70] == 0 && after->bytes[71] == 0);
        check(std::equal(after->bytes.begin() + 72, after->bytes.end(), value.bytes.begin() + 72));
    }
    return 0;
}
