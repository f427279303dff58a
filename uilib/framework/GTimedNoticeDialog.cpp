/*
 * Runs a modal notice that ends on a button, on a timeout, or at once when its settings key is 0.
 * run hands the object to the modal loop, dialogProcedure ties it to the window during
 * WM_INITDIALOG, and later messages reach handleDialogMessage through that stored pointer. The
 * tick box is read during destruction, so it counts whichever way the dialog was closed.
 */
#include "GTimedNoticeDialog.h"

#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

#include "winshim/user.h"

GTimedNoticeDialog::GTimedNoticeDialog(std::uint16_t templateId, GSettingsSession& session, std::int16_t seconds,
                                       std::uint32_t noticeKey, std::int32_t hasHelp, std::uint16_t helpBaseId)
    : GDialogPage(templateId, session, hasHelp, helpBaseId), noticeKey_(noticeKey), seconds_(seconds)
{
}

std::intptr_t GTimedNoticeDialog::run(HWND__* parent, std::int32_t undo)
{
    return GSubDialog::runModal(*this, parent, undo, &GTimedNoticeDialog::dialogProcedure);
}

std::intptr_t GTimedNoticeDialog::handleDialogMessage(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                                      std::intptr_t lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        std::int16_t shown = 0;
        // A key that cannot be read counts as 0, so the notice is suppressed rather than shown.
        if (!session().settingsAccessor().getValue(noticeKey_, shown))
            shown = 0;
        if (shown == 0) {
            EndDialog(window, 1);
        } else {
            start_ = GetTickCount();
            lastTick_ = start_;
            SetTimer(window, timerId, timerPeriod, nullptr);
        }
        return GDialogPage::handleMessage(message, wParam, lParam);
    }
    case WM_DESTROY:
        KillTimer(window, timerId);
        // WM_DESTROY reaches the dialog before its children are destroyed, so the tick box can
        // still be read; a template without one leaves the key alone.
        if (GetDlgItem(window, dontShowAgainItem) != nullptr &&
            IsDlgButtonChecked(window, dontShowAgainItem) == BST_CHECKED)
            session().settingsAccessor().setValue(noticeKey_, 0);
        return GDialogPage::handleMessage(message, wParam, lParam);
    case WM_COMMAND: {
        const std::uint16_t id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL || id == IDCLOSE) {
            // Esc sends IDCANCEL even when the template has no such button, so only an existing
            // item gets the message; the dialog closes either way.
            if (GetDlgItem(window, id) != nullptr)
                dispatchToItem(id, message, wParam, lParam);
            EndDialog(window, static_cast<INT_PTR>(wParam));
            return 0;
        }
        return GDialogPage::handleMessage(message, wParam, lParam);
    }
    case WM_TIMER:
        // A negative seconds_ never times out. With 5, an elapsed 4999 ms divides to 4 and the
        // dialog stays; the first tick at 5000 ms or later closes it.
        lastTick_ = GetTickCount();
        // Unsigned difference: right across the tick count's wrap.
        if (seconds_ >= 0 && (lastTick_ - start_) / 1000 >= static_cast<std::uint32_t>(seconds_))
            EndDialog(window, 1);
        return 0;
    default:
        return GDialogPage::handleMessage(message, wParam, lParam);
    }
}

std::intptr_t GTimedNoticeDialog::dialogProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                                  std::intptr_t lParam)
{
    GTimedNoticeDialog* page = nullptr;
    if (message == WM_INITDIALOG) {
        page = reinterpret_cast<GTimedNoticeDialog*>(lParam);
        if (page == nullptr)
            return 0;
        page->setWindow(window);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
    } else {
        page = reinterpret_cast<GTimedNoticeDialog*>(GetWindowLongPtrW(window, DWLP_USER));
        // Messages sent before WM_INITDIALOG find no pointer yet and are left to the default
        // handling.
        if (page == nullptr)
            return 0;
    }
    const std::intptr_t result = page->handleDialogMessage(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        page->setWindow(nullptr);
    }
    return result;
}
