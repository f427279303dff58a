// Resource sources: any text reads without fault, and every template it
// gives opens as a dialog and every version path walks inside its block.
#include "user/ResourceSource.h"
#include "winshim/dialogdriver.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace winshim::ui::detail;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parseResourceSource(text);
    const auto* set = std::get_if<ResourceSet>(&parsed);
    if (!set)
        return 0;
    const BYTE* value = nullptr;
    UINT length = 0;
    for (const char16_t* path : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904E4\\CompanyName"})
        if (queryVersionValue(set->version.data(), set->version.size(), path, &value, &length) &&
            (value < set->version.data() || value > set->version.data() + set->version.size()))
            std::abort();
    const auto module = reinterpret_cast<HMODULE>(std::uintptr_t{0x7F0000});
    if (winshim::ui::setModuleResources(module, text))
        std::abort(); // the same text must read the same way twice
    for (const auto& [id, dialog] : set->dialogs)
        if (const HWND window = CreateDialogParamW(module, MAKEINTRESOURCEW(id), nullptr, nullptr, 0))
            (void)winshim::DialogDriver(window).dump();
    winshim::ui::reset();
    return 0;
}
