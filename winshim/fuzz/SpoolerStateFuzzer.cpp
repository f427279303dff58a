// The spooler's files: the input is printer.ini, forms.txt and devmode.bin
// separated by "\n--\n". Every reader copes, and what they accept packs
// into exactly the bytes it claims to need.
#include "SpoolerState.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view parts[3];
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (auto& part : parts) {
        const auto cut = rest.find("\n--\n");
        part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 4);
    }
    winshim::PrinterRecord fallback;
    fallback.name = u"p";
    auto printer = winshim::parsePrinterIni(parts[0]).value_or(fallback);
    if (auto dm = winshim::acceptDevMode(reinterpret_cast<const BYTE*>(parts[2].data()), parts[2].size()))
        printer.devMode = *dm;
    const auto forms = winshim::parseForms(parts[1]);
    if (winshim::parseForms(winshim::formatForms(forms)).size() != forms.size())
        std::abort();

    const DWORD needed = winshim::packPrinterInfo2(printer, nullptr, 0);
    std::vector<BYTE> buffer(needed);
    if (winshim::packPrinterInfo2(printer, buffer.data(), needed - 1) != needed ||
        winshim::packPrinterInfo2(printer, buffer.data(), needed) != needed)
        std::abort();
    PRINTER_INFO_2W info;
    std::memcpy(&info, buffer.data(), sizeof info);
    const auto* end = buffer.data() + buffer.size();
    if (reinterpret_cast<const BYTE*>(info.pPrinterName) >= end ||
        (info.pDevMode && reinterpret_cast<const BYTE*>(info.pDevMode) + printer.devMode.size() > end))
        std::abort();
    const DWORD formBytes = winshim::packForms(forms, nullptr, 0);
    std::vector<BYTE> formBuffer(formBytes);
    winshim::packForms(forms, formBuffer.data(), formBytes);
    return 0;
}
