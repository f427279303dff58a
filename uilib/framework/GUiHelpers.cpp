#include "GUiHelpers.h"

#include "GResourceModule.h"

#include "winshim/user.h"

#include <vector>

int loadResourceString(std::uint16_t id, RWWString& text)
{
    char16_t buffer[256] = {};
    const int length = LoadStringW(GResourceModule::instance(), id, buffer, 256);
    if (length <= 0) {
        text = RWWString();
        return 0;
    }
    text = RWWString(buffer, static_cast<std::size_t>(length));
    return length;
}

std::int32_t showMessageBox(HWND__* owner, const char16_t* text, const char16_t* caption, std::uint32_t style)
{
    return MessageBoxW(owner, text, caption, style);
}

void setItemTextIfChanged(HWND__* dialog, int itemId, const RWWString& text)
{
    HWND item = GetDlgItem(dialog, itemId);
    if (item == nullptr)
        return;
    const int length = GetWindowTextLengthW(item);
    std::vector<char16_t> current(static_cast<std::size_t>(length > 0 ? length : 0) + 1, u'\0');
    const int read = GetWindowTextW(item, current.data(), static_cast<int>(current.size()));
    if (read >= 0 && std::u16string_view(current.data(), static_cast<std::size_t>(read)) == text.view())
        return;
    SetWindowTextW(item, text.data());
}
