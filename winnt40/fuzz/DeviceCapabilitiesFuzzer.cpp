// Device capabilities of a caller's DEVMODE. The input: u8 index choice
// (the low seven bits; the top bit leaves the printer without a stored
// DEVMODE), u8 flag choice, then the DEVMODE held in a buffer exactly as
// long as it declares. Each index is asked for its count, then with an output of that
// many entries between guard bytes. Oracle: no sanitizer report, the same
// count both times, the guards untouched, and no DEVMODE object left.
#include "DevModeFuzzCommon.h"

#include <vector>

using namespace devmodefuzz;

namespace {

struct Index {
    WORD index;
    std::size_t entry; // bytes per output entry; 0: no list
};

constexpr Index indices[] = {
    {1, 0},  {2, 2},  {3, 8},  {4, 0},  {5, 0},  {6, 2},  {7, 0},  {8, 0},   {9, 0},      {10, 0}, {11, 0},
    {12, 48}, {13, 8}, {14, 2}, {15, 0}, {16, 128}, {17, 0}, {18, 0}, {22, 0}, {32, 0}, {33, 0}, {0x5651, 1},
};
constexpr std::uint32_t flagChoices[] = {0, 0x100, 0x40000, 0x20000000, 0x20040100};
constexpr std::size_t guard = 32;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Printer printer;
    // What the input stores in the printer's data, its DEVMODE and the form
    // list is dropped at its end.
    const drvuitest::DiscardedPrinterData scratch;
    if (size < 2)
        return 0;
    printer.useStoredDevMode((data[0] & 0x80) == 0);
    const Index& which = indices[(data[0] & 0x7Fu) % std::size(indices)];
    printer.ui().setApplicationFlags(flagChoices[data[1] % std::size(flagChoices)]);
    std::size_t length = 0;
    const InputDevMode in(data + 2, size - 2, length);
    auto* devMode = reinterpret_cast<DEVMODEW*>(in.get());

    const std::int32_t count = printer.ui().deviceCapabilities(printer.handle(), nullptr, which.index, nullptr, devMode);
    check(printer.ui().devModeObject() == nullptr);
    if (which.entry == 0 || count <= 0)
        return 0;
    check(count <= 4096);
    std::vector<std::uint8_t> out(which.entry * static_cast<std::size_t>(count) + 2 * guard, 0xA5);
    const std::int32_t again =
        printer.ui().deviceCapabilities(printer.handle(), nullptr, which.index, out.data() + guard, devMode);
    check(again == count);
    for (std::size_t i = 0; i < guard; ++i)
        check(out[i] == 0xA5 && out[out.size() - 1 - i] == 0xA5);
    check(printer.ui().devModeObject() == nullptr);
    return 0;
}
