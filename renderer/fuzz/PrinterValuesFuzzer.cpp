// Reads arbitrary bytes as the stand-in platform's printer-values file: the
// reader skips what it cannot read, never reads out of bounds, and what it
// keeps is written and read back unchanged.
#include "StandInSession.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const renderer::PrinterValues values =
        renderer::parsePrinterValues(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& [name, value] : values)
        if (value.first != 'd' && value.first != 's' && value.first != 'b')
            std::abort();
    if (renderer::parsePrinterValues(renderer::formatPrinterValues(values)) != values)
        std::abort();
    return 0;
}
