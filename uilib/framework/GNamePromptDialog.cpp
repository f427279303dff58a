/*
 * Runs a modal name prompt by linking a static dialog procedure to the object that started it. run
 * passes the object as the creation parameter, and dialogProcedure stores it with the window at
 * WM_INITDIALOG and hands that and later messages to the virtual handleMessage, which keeps the OK
 * button in step with the field and copies the text out before ending the dialog.
 */
#include "GNamePromptDialog.h"

#include "GResourceModule.h"
#include "GUiHelpers.h"

#include "winshim/user.h"

#include <vector>

namespace {

/// The item's text; false when it cannot be read.
bool itemText(HWND dialog, int id, RWWString& text)
{
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr)
        return false;
    const int length = GetWindowTextLengthW(item);
    if (length < 0)
        return false;
    std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
    const int read = GetWindowTextW(item, buffer.data(), static_cast<int>(buffer.size()));
    text = RWWString(buffer.data(), static_cast<std::size_t>(read > 0 ? read : 0));
    return true;
}

} // namespace

bool hasNonBlank(const RWWString& text)
{
    for (std::size_t i = 0; i < text.length(); ++i)
        if (text.data()[i] != u' ' && text.data()[i] != u'\t')
            return true;
    return false;
}

GNamePromptDialog::~GNamePromptDialog() = default;

std::intptr_t GNamePromptDialog::run()
{
    return DialogBoxParamW(GResourceModule::instance(), MAKEINTRESOURCEW(templateId), parent_, &dialogProcedure,
                           reinterpret_cast<LPARAM>(this));
}

std::intptr_t GNamePromptDialog::handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message == WM_INITDIALOG) {
        RWWString prompt;
        loadResourceString(promptStringId_, prompt);
        SetDlgItemTextW(dialog_, promptItem, prompt.data());
        EnableWindow(GetDlgItem(dialog_, IDOK), FALSE);
        return 0;
    }
    if (message != WM_COMMAND)
        return 0;
    const WORD id = LOWORD(wParam);
    if (id == nameItem && HIWORD(wParam) == EN_CHANGE) {
        RWWString text;
        const bool usable = itemText(dialog_, nameItem, text) && hasNonBlank(text);
        EnableWindow(GetDlgItem(dialog_, IDOK), usable ? TRUE : FALSE);
    } else if (id == IDOK || id == IDCANCEL) {
        RWWString text;
        // Read before EndDialog, while the field still exists, and for Cancel as well, so a caller
        // must look at the result of run before using name().
        if (itemText(dialog_, nameItem, text))
            name_ = text;
        // For a button click the high word is BN_CLICKED, which is 0, so wParam equals the id.
        EndDialog(dialog_, static_cast<INT_PTR>(wParam));
    }
    return 0;
}

std::intptr_t GNamePromptDialog::dialogProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                                 std::intptr_t lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<GNamePromptDialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        if (dialog != nullptr)
            dialog->dialog_ = window;
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet; they
    // are answered with 0.
    auto* dialog = reinterpret_cast<GNamePromptDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (dialog == nullptr)
        return 0;
    const std::intptr_t answer = dialog->handleMessage(message, wParam, lParam);
    // Cleared after the handler has seen WM_DESTROY, so that later messages no longer reach the
    // object.
    if (message == WM_DESTROY)
        SetWindowLongPtrW(window, DWLP_USER, 0);
    return answer;
}
