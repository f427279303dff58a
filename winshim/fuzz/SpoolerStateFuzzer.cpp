// The spooler's files: the input is printer.ini, forms.txt and devmode.bin
// separated by "\n--\n". Every reader copes; what they accept writes and
// reads back the same (the printer, every form field by field, the
// DEVMODE's bytes), and packs into exactly the bytes it claims to need,
// holding the same names.
#include "SpoolerState.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Drives the printer, form and DEVMODE readers with one input and aborts through check as soon as
// two results disagree. The input is cut into three parts, and what each reader accepts goes round
// a second time, to be compared by samePrinter, sameForm or byte equality. The accepted DEVMODE is
// then attached to the printer, so reading has to come before the packing stage, which measures a
// buffer, fills it and inspects the strings and pointers in it with packed.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameForm(const winshim::FormRecord& a, const winshim::FormRecord& b)
{
    return a.flags == b.flags && a.name == b.name && a.size.cx == b.size.cx && a.size.cy == b.size.cy &&
           a.area.left == b.area.left && a.area.top == b.area.top && a.area.right == b.area.right &&
           a.area.bottom == b.area.bottom;
}

// devMode is left out because it comes from the input's third part and is compared on its own.
bool samePrinter(const winshim::PrinterRecord& a, const winshim::PrinterRecord& b)
{
    return a.name == b.name && a.serverName == b.serverName && a.shareName == b.shareName &&
           a.portName == b.portName && a.driverName == b.driverName && a.comment == b.comment &&
           a.location == b.location && a.dataFile == b.dataFile && a.driverFile == b.driverFile &&
           a.configFile == b.configFile && a.attributes == b.attributes && a.userIsAdmin == b.userIsAdmin &&
           a.userCanWriteData == b.userCanWriteData && a.openFails == b.openFails;
}

// The packed string at `at` is `text` with its NUL, inside the buffer.
bool packed(const WCHAR* at, const std::u16string& text, const std::vector<BYTE>& buffer)
{
    const auto* from = reinterpret_cast<const BYTE*>(at);
    const BYTE* end = buffer.data() + buffer.size();
    // The NUL counts toward the room: with 2-byte characters, a text of 3 needs (3 + 1) * 2 = 8
    // bytes. This test must precede the comparison below, which reads that many.
    if (!at || from < buffer.data() || from + (text.size() + 1) * sizeof(WCHAR) > end)
        return false;
    return std::memcmp(at, text.data(), text.size() * sizeof(WCHAR)) == 0 && at[text.size()] == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view parts[3];
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (auto& part : parts) {
        const auto cut = rest.find("\n--\n");
        // Without a separator cut is npos, so this part takes all that is left and the later ones
        // stay empty. Text behind a third separator is dropped.
        part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 4);
    }
    winshim::PrinterRecord fallback;
    fallback.name = u"p";
    const auto parsed = winshim::parsePrinterIni(parts[0]);
    if (parsed) {
        // The writer turns line breaks inside a value into blanks.
        winshim::PrinterRecord expected = *parsed;
        for (std::u16string* text : {&expected.name, &expected.serverName, &expected.shareName, &expected.portName,
                                     &expected.driverName, &expected.comment, &expected.location, &expected.dataFile,
                                     &expected.driverFile, &expected.configFile})
            for (char16_t& c : *text)
                if (c == u'\r' || c == u'\n')
                    c = u' ';
        const auto again = winshim::parsePrinterIni(winshim::formatPrinterIni(*parsed));
        check(again && samePrinter(*again, expected));
    }
    // When the first part is rejected, the printer named "p" takes its place, so the packing
    // checks run for every input.
    auto printer = parsed.value_or(fallback);
    if (auto dm = winshim::acceptDevMode(reinterpret_cast<const BYTE*>(parts[2].data()), parts[2].size())) {
        const auto again = winshim::acceptDevMode(dm->data(), dm->size());
        check(again && *again == *dm);
        printer.devMode = *dm;
    }
    const auto forms = winshim::parseForms(parts[1]);
    const auto reread = winshim::parseForms(winshim::formatForms(forms));
    // The loop indexes both lists with the same i, so their lengths must agree first.
    check(reread.size() == forms.size());
    for (std::size_t i = 0; i < forms.size(); ++i)
        check(sameForm(reread[i], forms[i]));

    const DWORD needed = winshim::packPrinterInfo2(printer, nullptr, 0);
    std::vector<BYTE> buffer(needed);
    // A buffer one byte short must still report the full need. The call with the exact size goes
    // last because its output is what the checks below inspect.
    check(winshim::packPrinterInfo2(printer, buffer.data(), needed - 1) == needed &&
          winshim::packPrinterInfo2(printer, buffer.data(), needed) == needed);
    PRINTER_INFO_2W info;
    // Only the fixed part is copied out; its pointers still lead into buffer, which therefore has
    // to stay alive and unresized.
    std::memcpy(&info, buffer.data(), sizeof info);
    check(packed(info.pPrinterName, printer.name, buffer) && packed(info.pPortName, printer.portName, buffer) &&
          packed(info.pDriverName, printer.driverName, buffer));
    // An absent server name must pack as a null pointer, not as an empty string.
    check(printer.serverName.empty() ? info.pServerName == nullptr
                                     : packed(info.pServerName, printer.serverName, buffer));
    const auto* end = buffer.data() + buffer.size();
    if (printer.devMode.empty()) {
        check(info.pDevMode == nullptr);
    } else {
        const auto* dm = reinterpret_cast<const BYTE*>(info.pDevMode);
        check(dm && dm >= buffer.data() && dm + printer.devMode.size() <= end &&
              std::memcmp(dm, printer.devMode.data(), printer.devMode.size()) == 0);
    }
    const DWORD formBytes = winshim::packForms(forms, nullptr, 0);
    std::vector<BYTE> formBuffer(formBytes);
    check(winshim::packForms(forms, formBuffer.data(), formBytes) == formBytes);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        FORM_INFO_1W form;
        // The records lie back to back from the start of the buffer, so form 2 begins at 2 *
        // sizeof form, while the name it points to must end within the same buffer.
        std::memcpy(&form, formBuffer.data() + i * sizeof form, sizeof form);
        check(form.Flags == forms[i].flags && form.Size.cx == forms[i].size.cx && form.Size.cy == forms[i].size.cy &&
              packed(form.pName, forms[i].name, formBuffer));
    }
    return 0;
}
