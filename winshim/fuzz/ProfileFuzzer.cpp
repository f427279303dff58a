// win.ini, system.ini and printer.ini: any text reads without fault, and
// rewriting what was read keeps every value the lookups find.
#include "IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto ini = winshim::IniFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto again = winshim::IniFile::parse(ini.format());
    for (const char* section : {"Intl", "intl", "QVFonts", "System", "Printer"})
        for (const auto& key : ini.keys(section))
            if (!again.find(section, key) || *again.find(section, key) != *ini.find(section, key))
                std::abort();
    return 0;
}
