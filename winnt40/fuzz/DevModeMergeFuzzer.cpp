// Merge and validation of a caller's DEVMODE held in a buffer exactly as
// long as it declares. Oracle: no sanitizer report, and the own DEVMODE
// still passes isOwnDevMode with its fields in their ranges.
#include "DevModeFuzzCommon.h"

using namespace devmodefuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Printer printer;
    // What the input has stored in the printer's data is dropped at its end.
    const drvuitest::DiscardedPrinterData scratch;
    check(scratch.held());
    std::size_t length = 0;
    const InputDevMode in(data, size, length);
    const auto* devMode = reinterpret_cast<const DEVMODEW*>(in.get());
    auto dm = printer.own();
    std::uint32_t total = 0;
    static_cast<void>(dm->mergePublicFields(devMode, total));
    Printer::checkOwn(*dm);
    std::uint32_t mask = 0;
    static_cast<void>(dm->validate(0, devMode, 0, mask));
    static_cast<void>(dm->validate(0, devMode, 1, mask));
    check(dm->copyFrom(devMode) == 1);
    Printer::checkOwn(*dm);
    return 0;
}
