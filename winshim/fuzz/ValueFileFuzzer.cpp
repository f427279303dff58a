// Registry hives and printer data: any text reads without fault, and what
// was read writes back to a text that reads the same.
#include "ValueFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = winshim::ValueFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string once = file.format();
    const auto again = winshim::ValueFile::parse(once);
    if (again.skipped() != 0 || again.format() != once || again.values().size() != file.values().size())
        std::abort();
    for (const auto& v : file.values())
        if (!again.find(v.key, v.name) || again.find(v.key, v.name)->bytes != v.bytes)
            std::abort();
    return 0;
}
