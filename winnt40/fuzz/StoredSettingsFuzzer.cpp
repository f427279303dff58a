// What the printer's stored settings may hold. The input: u8 mode, u8
// choice, then the bytes.
//   mode 0: the bytes are stored as group 365, 366 or 368 (the choice), in
//           printer-data chunks as the platform services write them, and
//           the settings are loaded; they are never missing (the defaults
//           stand in).
//   mode 2: as mode 0, but the group stored is the defaults' own, with
//           each pair of bytes (position, mask) flipping bits in it;
//   mode 1: the bytes are the user's DevModes2 copy of the printer (type
//           REG_BINARY, or REG_SZ for an odd choice), trimmed for an
//           application asking for the short DEVMODE; a copy either stays
//           as it was or becomes its first 220 bytes with a whole public part.
//           The user's copy is put back as it was after the input.
// Oracle: no sanitizer report and the checks above.
#include "DevModeFuzzCommon.h"

#include "GOSFactory.h"
#include "GPrinterDataStore.h"

#include "winshim/registry.h"

#include <optional>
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
    if (data[0] % 3 != 1) {
        // The printer's settings stored once, as its first DEVMODE stores
        // them; every input starts from that data.
        static const bool settingsStored = ui.makeDevMode(nullptr) != 0;
        check(settingsStored);
        const drvuitest::DiscardedPrinterData scratch;
        check(scratch.held());
        const std::uint32_t groups[] = {365, 366, 368};
        const std::uint32_t group = groups[choice % 3];
        const RWWString name = GPrinterDataStore::numberName(group);
        GOSFactory* factory = GOSFactory::instance();
        std::vector<std::uint8_t> stored(bytes, bytes + n);
        if (data[0] % 3 == 2) {
            std::uint32_t bound = 0;
            check(factory->printerBinary(&ui, name, nullptr, 0, bound) == 1);
            stored.assign(bound, 0);
            std::uint32_t got = 0;
            check(factory->printerBinary(&ui, name, stored.data(), bound, got) == 1 && got <= bound);
            stored.resize(got);
            for (std::size_t i = 0; i + 1 < n && !stored.empty(); i += 2)
                stored[bytes[i] * 7 % stored.size()] ^= bytes[i + 1];
        }
        check(factory->setPrinterBinary(&ui, name, stored.data(), static_cast<std::uint32_t>(stored.size())) != 0);
        std::unique_ptr<GAttributeComposite> loaded(ui.loadPrinterSettings());
        check(loaded != nullptr);
        ui.setPrinterSettings(loaded.release());
        std::unique_ptr<GAttributeComposite> restored(ui.restoreObject(group));
        ui.setPrinterSettings(nullptr);
        return 0;
    }
    const std::u16string key = u"Printers\\DevModes2";
    // The user's copy as it was is put back after the input, so no input
    // leaves one for the next.
    struct PutBack {
        const std::u16string& key;
        const std::optional<winshim::StoredValue> before =
            winshim::regGet(HKEY_CURRENT_USER, key, Printer::name);
        ~PutBack()
        {
            if (before) {
                check(winshim::regSet(HKEY_CURRENT_USER, key, Printer::name, *before));
                return;
            }
            std::u16string path = key;
            std::u16string name(Printer::name);
            HKEY opened = nullptr;
            check(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &opened) == ERROR_SUCCESS);
            check(RegDeleteValueW(opened, name.c_str()) == ERROR_SUCCESS);
            RegCloseKey(opened);
        }
    } putBack{key};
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
