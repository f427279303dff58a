// Reads arbitrary bytes as a sheet script: the reader must refuse what it
// cannot read with its line (or the whole text's size) and never read out
// of bounds; what it takes ends with the sheet's ok or cancel.
#include "SheetScript.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const uisheet::Script script = uisheet::readScript(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!script.error.empty()) {
        if (!script.acts.empty() || (script.error.line == 0 && !script.error.message.starts_with("the script")))
            std::abort();
        return 0;
    }
    const uisheet::Act::Kind last = script.acts.empty() ? uisheet::Act::Kind::click : script.acts.back().kind;
    if (last != uisheet::Act::Kind::ok && last != uisheet::Act::Kind::cancel)
        std::abort();
    return 0;
}
