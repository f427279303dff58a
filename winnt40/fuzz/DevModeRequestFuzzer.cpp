// A caller's DEVMODE through the requests that take one without a dialog:
// DrvConvertDevMode in every mode (into an own DEVMODE and into a zeroed
// buffer) and DrvDocumentProperties' modes without a prompt, the stamp mode
// included, for a full and a short-DEVMODE application. Oracle: no
// sanitizer report, nothing written past a buffer of the size the caller
// was told, and every successful output is this driver's own DEVMODE.
#include "DevModeFuzzCommon.h"

#include "DriverRecords.h"

#include <cstring>
#include <vector>

using namespace devmodefuzz;

namespace {

constexpr std::uint8_t canary = 0xC5;

// An output buffer of `size` bytes with canaries after it.
struct Output {
    explicit Output(std::size_t size, std::uint8_t fill = 0) : bytes(size + 64, canary), size(size)
    {
        std::memset(bytes.data(), fill, size);
    }
    DEVMODEW* devMode() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
    void checkTail() const
    {
        for (std::size_t i = size; i < bytes.size(); ++i)
            check(bytes[i] == canary);
    }
    std::vector<std::uint8_t> bytes;
    std::size_t size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Printer printer;
    // What the input has stored in the printer's data is dropped at its end.
    const drvuitest::DiscardedPrinterData scratch;
    check(scratch.held());
    std::size_t length = 0;
    auto in = devModeOf(data, size, length);
    auto* devMode = reinterpret_cast<DEVMODEW*>(in.get());
    std::u16string name(Printer::name);
    FuzzPrinterUI& ui = printer.ui();
    ui.setApplicationFlags(0);

    for (const DWORD mode : {DWORD{1}, DWORD{2}, DWORD{4}}) {
        for (const bool ownOut : {true, false}) {
            Output out(devmode::totalSize);
            if (ownOut)
                check(printer.own()->copyTo(out.devMode()) == 1);
            LONG cb = static_cast<LONG>(devmode::totalSize);
            const BOOL ok = ui.convertDevMode(name.data(), devMode, out.devMode(), &cb, mode);
            out.checkTail();
            if (ok) {
                check(cb == static_cast<LONG>(devmode::totalSize));
                check(ui.devModeObject()->isOwnDevMode(out.devMode()) == 1);
            }
        }
    }

    for (const std::uint32_t flags : {0u, 0x100u}) {
        ui.setApplicationFlags(flags);
        const std::size_t told = flags ? devmode::publicSize : devmode::totalSize;
        for (const DWORD mode : {DWORD{0x0A}, DWORD{0x09}, DWORD{0x08}, DWORD{0x100A}}) {
            Output out(told);
            nt40::DOCUMENTPROPERTYHEADER header{28, 0, printer.handle(), name.data(), devMode, out.devMode(), 0, mode};
            const LONG answer = ui.documentPropertiesNoUI(&header);
            out.checkTail();
            check(answer >= 0);
        }
    }
    ui.setApplicationFlags(0);
    return 0;
}
