// A caller's DEVMODE through one of the requests that take one without a
// dialog: DrvConvertDevMode in every mode (into an own DEVMODE and into a
// zeroed buffer) and DrvDocumentProperties' modes without a prompt, the
// stamp mode included, for a full and a short-DEVMODE application. The
// input: u8 choice, then the DEVMODE. The choice's low seven bits pick the
// request (modulo 14: 0-5 the conversions, 6-13 the document properties);
// its top bit leaves the printer without a stored DEVMODE, so the request
// builds the default settings. Oracle: no sanitizer report, nothing
// written past a buffer of the size the caller was told, and every
// successful output is this driver's own DEVMODE.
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
    if (size < 1)
        return 0;
    // What the input stores in the printer's data, its DEVMODE and the form
    // list is dropped at its end.
    const drvuitest::DiscardedPrinterData scratch;
    check(scratch.held());
    const std::uint8_t choice = data[0];
    printer.useStoredDevMode((choice & 0x80) == 0);
    const unsigned request = (choice & 0x7Fu) % 14;
    std::size_t length = 0;
    const InputDevMode in(data + 1, size - 1, length);
    auto* devMode = reinterpret_cast<DEVMODEW*>(in.get());
    std::u16string name(Printer::name);
    FuzzPrinterUI& ui = printer.ui();
    ui.setApplicationFlags(0);

    if (request < 6) {
        static constexpr DWORD modes[] = {1, 2, 4};
        const DWORD mode = modes[request / 2];
        const bool ownOut = request % 2 == 0;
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
    } else {
        const std::uint32_t flags = request < 10 ? 0u : 0x100u;
        static constexpr DWORD modes[] = {0x0A, 0x09, 0x08, 0x100A};
        const DWORD mode = modes[(request - 6) % 4];
        ui.setApplicationFlags(flags);
        const std::size_t told = flags ? devmode::publicSize : devmode::totalSize;
        Output out(told);
        nt40::DOCUMENTPROPERTYHEADER header{28, 0, printer.handle(), name.data(), devMode, out.devMode(), 0, mode};
        const LONG answer = ui.documentPropertiesNoUI(&header);
        out.checkTail();
        check(answer >= 0);
    }
    ui.setApplicationFlags(0);
    return 0;
}
