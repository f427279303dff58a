// Printer-data reads of the module's platform services over values as a
// printer's data may hold them. The input is a list of stored values:
//   u8 name (an index into the names below), u32 type, u16 size, size bytes
// written past the services, then every read runs over them. Oracle: no
// sanitizer report, and a read never claims more bytes than it was given.
#include "FuzzPrinter.h"
#include "GObject.h"
#include "GPrinterUI.h"
#include "GWinOSFactory.h"
#include "StandInState.h"

#include "winshim/control.h"
#include "winshim/spooler.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* printerName = u"QV Fuzz";
const std::u16string names[] = {u"V", u"V:0", u"V:1", u"V:2", u"V:3", u"S", u"D", u"TempDirectoryLocation"};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct FuzzPrinter {
    FuzzPrinter()
    {
        winshim::PrinterSetup setup;
        setup.name = printerName;
        handle = fuzzprinter::addAndOpen(setup);
    }
    ~FuzzPrinter() { ClosePrinter(handle); }
    drvuitest::StandInState state;
    HANDLE handle = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzPrinter printer;
    auto* factory = dynamic_cast<GWinOSFactory*>(GOSFactory::instance());
    check(factory != nullptr);

    // The printer as installed for every input: what the input writes stays
    // in memory and is dropped at the end.
    const drvuitest::DiscardedPrinterData scratch;
    check(scratch.held());
    HANDLE handle = printer.handle;
    GPrinterUI ui(handle, RWWString(printerName), RWWString(), RWWString());

    std::size_t at = 0;
    while (at + 7 <= size) {
        std::u16string value = names[data[at] % std::size(names)];
        DWORD type = 0;
        std::memcpy(&type, data + at + 1, 4);
        std::uint16_t length = 0;
        std::memcpy(&length, data + at + 5, 2);
        at += 7;
        length = static_cast<std::uint16_t>(std::min<std::size_t>(length, size - at));
        std::vector<BYTE> bytes(data + at, data + at + length);
        BYTE none = 0;
        SetPrinterDataW(handle, value.data(), type, bytes.empty() ? &none : bytes.data(), length);
        at += length;
    }

    const RWWString v(u"V");
    std::uint32_t bound = 0;
    if (factory->printerBinary(&ui, v, nullptr, 0, bound) == 1) {
        check(bound != 0 && bound <= GWinOSFactory::maxChunks * GWinOSFactory::chunkSize);
        // Buffers of exactly the size given, so any overrun is caught.
        for (const std::uint32_t room : {bound, bound / 2, std::uint32_t{1}, bound - bound % 248}) {
            if (room == 0)
                continue;
            std::vector<BYTE> buffer(room);
            std::uint32_t got = 0;
            if (factory->printerBinary(&ui, v, buffer.data(), room, got) == 1)
                check(got <= room);
        }
    }
    std::unique_ptr<GObject> restored(factory->restoreObject(&ui, v));
    static_cast<void>(factory->printerString(&ui, RWWString(u"S"), RWWString(u"d")));
    static_cast<void>(factory->printerString(&ui, v, RWWString()));
    static_cast<void>(factory->printerDword(&ui, RWWString(u"D"), 7));
    static_cast<void>(factory->tempDirectory(&ui));
    return 0;
}
