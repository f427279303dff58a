/*
 * Draws the indicator button, answers its click with the explaining message and manages its
 * cursor. The binding supplies visibility, message and caption choice, and nothing is stored back.
 * init has to run with a window present before the hand cursor is available.
 */
#include "GConflictIndicatorControl.h"

#include "GResourceModule.h"
#include "GUiHelpers.h"

#include "winshim/gdi.h"
#include "winshim/user.h"

GConflictIndicatorControl::GConflictIndicatorControl(GConflictIndicatorBinding* binding,
                                                     const GControlTableEntry* table, std::int16_t variant)
    : GOptionControl(binding, table), variant_(variant)
{
}

// A pressed button of the access variant takes 11282 + 1 = 11283; any variant other than 1 uses
// the plain pair.
std::uint16_t GConflictIndicatorControl::pictureId(std::uint32_t itemState) const noexcept
{
    const std::uint16_t first = variant_ == accessVariant ? accessPicture : plainPicture;
    return static_cast<std::uint16_t>(first + ((itemState & ODS_SELECTED) != 0 ? 1 : 0));
}

int GConflictIndicatorControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case WM_SETCURSOR:
        setHandCursor();
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item == nullptr || LOWORD(wParam) != controlId(0))
            break;
        // The picture and the message are read afresh each time: a rule's
        // message shows at the next draw without any notice to the control.
        drawPlacedBitmap(item->hwndItem, pictureId(item->itemState), 0, 0, 0);
        if ((item->itemState & ODS_FOCUS) != 0 && item->hDC != nullptr)
            DrawFocusRect(item->hDC, &item->rcItem);
        break;
    }
    case WM_COMMAND:
        // Notification 0 is BN_CLICKED; other notifications only set the cursor again.
        if (LOWORD(wParam) == controlId(0) && HIWORD(wParam) == 0) {
            RWWString text;
            RWWString caption;
            loadResourceString(static_cast<std::uint16_t>(indicatorBinding().message()), text);
            loadResourceString(indicatorBinding().optionDisabled() ? captionString : noteCaptionString, caption);
            messageBox(window(), text.data(), caption.data(), MB_OK | MB_ICONINFORMATION);
        }
        setHandCursor();
        break;
    default:
        break;
    }
    return 0;
}

void GConflictIndicatorControl::init()
{
    if (window() == nullptr)
        return;
    cursor_ = LoadCursorW(GResourceModule::instance(), MAKEINTRESOURCEW(handCursor));
    // The control answers for its cursor itself.
    if (HWND item = GetDlgItem(window(), controlId(0)))
        SetClassLongPtrW(item, GCL_HCURSOR, 0);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void GConflictIndicatorControl::load(bool) {}

void GConflictIndicatorControl::store() {}

void GConflictIndicatorControl::updateState()
{
    setState(indicatorBinding().state());
}

// Until init has loaded the cursor, cursor_ is null, and SetCursor then removes the cursor from
// the screen.
void GConflictIndicatorControl::setHandCursor()
{
    SetCursor(cursor_);
}
