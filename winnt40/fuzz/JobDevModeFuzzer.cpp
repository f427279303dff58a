// A job's DEVMODE as GDI hands it over. The input: u8 choice, then the
// DEVMODE. The choice's low seven bits pick (modulo 3) the copy handed back
// at device-context creation or at reset (any declared size) and taken back
// at the POST event, or DevQueryPrintEx over it with an error buffer of the
// input's last byte modulo 40 characters; its top bit leaves the printer
// without a stored DEVMODE. Oracle: no sanitizer report; the copy is as long
// as promised and carries the flags; the error text stays inside its buffer
// and is terminated.
#include "DevModeFuzzCommon.h"

using namespace devmodefuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Printer printer;
    if (size < 1)
        return 0;
    // What the input stores in the printer's data, its DEVMODE and the form
    // list is dropped at its end.
    const drvuitest::DiscardedPrinterData scratch;
    printer.useStoredDevMode((data[0] & 0x80) == 0);
    const unsigned operation = (data[0] & 0x7Fu) % 3;
    std::size_t length = 0;
    const InputDevMode in(data + 1, size - 1, length);
    auto* devMode = reinterpret_cast<DEVMODEW*>(in.get());
    FuzzPrinterUI& ui = printer.ui();
    // The POST event keeps the job's DEVMODE and settings in the UI object:
    // dropped at the input's end, so the next input does not see them.
    struct Forget {
        FuzzPrinterUI& ui;
        ~Forget()
        {
            ui.dropDevMode();
            ui.setPrinterSettings(nullptr);
        }
    } forget{ui};
    ui.setApplicationFlags(0x12345678);

    if (operation < 2) {
        const INT pre = operation == 0 ? nt40::DOCUMENTEVENT_CREATEDCPRE : nt40::DOCUMENTEVENT_RESETDCPRE;
        DEVMODEW* array[3] = {devMode, nullptr, devMode};
        DEVMODEW* copy = nullptr;
        const INT answer = ui.documentEvent(printer.handle(), nullptr, pre, sizeof array, array, sizeof copy, &copy);
        if (answer != 1) {
            check(copy == nullptr);
            return 0;
        }
        check(copy != nullptr);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(copy);
        const std::size_t declared = static_cast<std::size_t>(in[68] | in[69] << 8) + (in[70] | in[71] << 8);
        // Reading the last promised byte: the sanitizer checks the length.
        volatile std::uint8_t last = bytes[std::max<std::size_t>(declared, 264) - 1];
        static_cast<void>(last);
        std::uint32_t flags = 0;
        std::memcpy(&flags, bytes + 256, sizeof flags);
        check(flags == 0x12345678);
        const INT post = ui.documentEvent(printer.handle(), nullptr, pre + 1, sizeof copy, &copy, 0, nullptr);
        check(post == 1 || post == -1);
        return 0;
    }

    const DWORD room = size > 0 ? data[size - 1] % 40 : 0;
    std::vector<WCHAR> text(room + 1, u'#');
    nt40::DEVQUERYPRINT_INFO info{sizeof(nt40::DEVQUERYPRINT_INFO), 1, printer.handle(), devMode,
                                  room ? text.data() : nullptr, room, 0};
    static_cast<void>(ui.devQueryPrintEx(&info));
    check(text[room] == u'#');
    if (room > 0 && text[0] != u'#')
        check(std::find(text.begin(), text.begin() + room, 0) != text.begin() + room);
    return 0;
}
