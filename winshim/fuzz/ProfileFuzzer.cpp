// win.ini, system.ini and printer.ini: any text reads without fault, and
// what was read writes and reads back the same: the written text again,
// and in every section the input names, every key with its value.
#include "IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The names between '[' and ']' that start the input's lines, as written.
std::vector<std::string> sectionNames(std::string_view text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos)
            stop = text.size();
        std::string_view line = text.substr(start, stop - start);
        const auto first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && line[first] == '[') {
            const auto close = line.find(']', first);
            if (close != std::string_view::npos)
                names.emplace_back(line.substr(first + 1, close - first - 1));
        }
        start = stop + 1;
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto ini = winshim::IniFile::parse(input);
    const std::string written = ini.format();
    const auto again = winshim::IniFile::parse(written);
    if (again.format() != written)
        std::abort();
    std::vector<std::string> sections = sectionNames(input);
    for (const char* usual : {"Intl", "intl", "QVFonts", "System", "Printer"})
        sections.emplace_back(usual);
    for (const std::string& section : sections) {
        const auto keys = ini.keys(section);
        if (again.keys(section) != keys)
            std::abort();
        for (const auto& key : keys) {
            const std::string* value = ini.find(section, key);
            const std::string* reread = again.find(section, key);
            if (!value || !reread || *value != *reread)
                std::abort();
        }
    }
    return 0;
}
