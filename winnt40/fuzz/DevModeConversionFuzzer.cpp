// A caller's or the spooler's DEVMODE through the conversions: adoption as
// the printer's stored DEVMODE, copyFrom, restoreSettings and copyTo into
// buffers of exactly 1,172 and 220 bytes. Oracle: no sanitizer report, and
// the own object keeps its own kind.
#include "DevModeFuzzCommon.h"

#include <cstring>

using namespace devmodefuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Printer printer;
    // What the input stores in the printer's data and as its DEVMODE is
    // dropped at its end.
    const drvuitest::DiscardedPrinterData scratch;
    check(scratch.held());
    std::size_t length = 0;
    const InputDevMode in(data, size, length);
    auto* devMode = reinterpret_cast<DEVMODEW*>(in.get());

    // As the printer's stored DEVMODE.
    PRINTER_INFO_2W info{};
    info.pDevMode = devMode;
    if (SetPrinterW(printer.handle(), 2, reinterpret_cast<LPBYTE>(&info), 0)) {
        GNT40DevMode adopted(&printer.ui(), printer.handle());
        std::unique_ptr<GAttributeComposite> tree(adopted.restoreSettings());
        if (!adopted.isAdopted()) {
            check(adopted.storeSettings(&printer.settings()) == 1);
            Printer::checkOwn(adopted);
        } else {
            Printer::checkKind(adopted);
        }
    }

    // As a caller's DEVMODE.
    auto dm = printer.own();
    check(dm->copyFrom(devMode) == 1);
    std::unique_ptr<GAttributeComposite> tree(dm->restoreSettings());
    if (tree)
        static_cast<void>(dm->storeSettings(tree.get()));
    Printer::checkOwn(*dm);
    printer.ui().setApplicationFlags(0x40100);
    auto shortCopy = std::make_unique<std::uint8_t[]>(devmode::publicSize);
    check(dm->copyTo(reinterpret_cast<DEVMODEW*>(shortCopy.get())) == 1);
    printer.ui().setApplicationFlags(0);

    // Settings data of the input's bytes inside an own DEVMODE.
    if (size >= 2) {
        auto raw = printer.own();
        const std::size_t n = std::min<std::size_t>(size - 2, devmode::dataCapacity);
        std::memcpy(raw->privateArea().data.data, data + 2, n);
        const auto declared = static_cast<std::uint16_t>(data[0] | data[1] << 8);
        raw->privateArea().data.length.set(declared);
        std::unique_ptr<GAttributeComposite> restored(raw->restoreSettings());
        // A length past the field is this harness's doing: the restore must
        // refuse it, and the object is judged with the length put back.
        if (declared > devmode::dataCapacity) {
            check(!restored);
            raw->privateArea().data.length.set(0);
        }
        Printer::checkOwn(*raw);
    }
    return 0;
}
