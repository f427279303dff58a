/*
 * Routes a dialog's window messages to its option controls and keeps the settings session in step
 * with them. A message enters through a static dialogProcedure, which finds the page through the
 * window's DWLP_USER slot and calls handleMessage; that picks the control and passes the message
 * on, mostly through dispatchToWindow, dispatchToItem or broadcast. These open a change on the
 * session, and finishChange then runs the rules, refreshes the controls and closes it. A
 * sub-dialog follows the same path inside a modal loop, so runModal closes the changes open around
 * it first and reopens them afterwards.
 */
#include "GDialogPage.h"

#include "GResourceModule.h"
#include "GSettingsSession.h"
#include "UiContext.h"

#include "winshim/propsheet.h"
#include "winshim/user.h"

namespace {

// Two different ids mark an entry without help, so both have to be ruled out.
bool isHelpId(std::uint32_t helpId)
{
    return helpId != GOptionControl::noHelp && helpId != GOptionControl::noHelpToo;
}

} // namespace

// ---- GDialogPage ------------------------------------------------------------------------

GDialogPage::GDialogPage(std::uint16_t templateId, GSettingsSession& session, std::int32_t, std::uint16_t helpBaseId)
    : session_(session), templateId_(templateId), helpBaseId_(helpBaseId), helpFilePath_(session.helpFilePath())
{
}

GDialogPage::~GDialogPage() = default;

void GDialogPage::addControl(GOptionControl* control)
{
    // Null is dropped here, so the loops over controls_ can dereference each entry untested. The
    // list owns the control from now on; the caller must not delete it.
    if (control != nullptr)
        controls_.emplace_back(control);
}

void GDialogPage::attachControls()
{
    // window_ must be set by now: both dialog procedures call setWindow before they pass
    // WM_INITDIALOG on.
    for (const auto& control : controls_) {
        control->attach(window_);
        control->refresh(false);
    }
}

void GDialogPage::refreshControls(bool force)
{
    for (const auto& control : controls_)
        control->refresh(force);
}

std::intptr_t GDialogPage::broadcast(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    session_.beginChange(window_);
    std::intptr_t changed = 0;
    // The OR does not short-circuit, so a control still gets the message after an earlier one has
    // reported a change.
    for (const auto& control : controls_)
        changed |= control->onMessage(message, wParam, lParam);
    return finishChange(changed);
}

std::intptr_t GDialogPage::dispatchToWindow(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                            std::intptr_t lParam)
{
    session_.beginChange(window_);
    // When no control owns the window this stays 0, but finishChange must still run to close the
    // change opened above and to serve a pending session.
    std::intptr_t changed = 0;
    if (GOptionControl* control = controlForWindow(window))
        changed = control->onMessage(message, wParam, lParam);
    return finishChange(changed);
}

std::intptr_t GDialogPage::dispatchToItem(std::uint16_t id, std::uint32_t message, std::uintptr_t wParam,
                                          std::intptr_t lParam)
{
    return dispatchToWindow(GetDlgItem(window_, id), message, wParam, lParam);
}

std::intptr_t GDialogPage::finishChange(std::intptr_t changed)
{
    // Expects one change opened by the caller. Rules and refresh come before endChange so that
    // what the rules alter belongs to the same change as the control's own edit.
    if (changed != 0) {
        // A rule may leave the session pending: the flag is read again.
        session_.evaluateRules(session_.isPending() != 0);
        refreshControls(session_.isPending() != 0);
    } else if (session_.isPending() == 1) {
        // The control reported nothing but the session is pending, as runModal leaves it after a
        // sub-dialog: settings may differ from what this page shows, so rules and refresh are both
        // forced.
        session_.evaluateRules(true);
        refreshControls(true);
    }
    session_.endChange();
    // Cleared last, so that one pending mark forces the evaluation of one message and not of the
    // next.
    session_.setPending(false);
    return changed;
}

void GDialogPage::evaluateAndRefreshAll()
{
    // Outside a change of its own, a question a rule asks and the user
    // declines would revert the records of the previous change, which
    // another page already committed.
    session_.beginChange(window_);
    session_.evaluateRules(true);
    refreshControls(true);
    session_.endChange();
}

HWND__* GDialogPage::window()
{
    return window_;
}

void GDialogPage::setWindow(HWND__* window)
{
    window_ = window;
}

GOptionControl* GDialogPage::controlForWindow(HWND__* window)
{
    // The first owner in list order wins.
    for (const auto& control : controls_)
        if (control->ownsWindow(window))
            return control.get();
    return nullptr;
}

GOptionControl* GDialogPage::helpControlForWindow(HWND__* window)
{
    for (const auto& control : controls_) {
        // A control that owns the window but has no usable help id does not end the search; a
        // later owner may have one. Each table ends at the entry whose controlId is 0.
        if (!control->ownsWindow(window))
            continue;
        for (const GControlTableEntry* entry = control->controlTable(); entry->controlId != 0; ++entry)
            if (isHelpId(entry->helpId))
                return control.get();
    }
    return nullptr;
}

bool GDialogPage::showHelp(HWND__* window, std::uint32_t command)
{
    GOptionControl* control = helpControlForWindow(window);
    if (control == nullptr)
        return false;
    // For HELP_WM_HELP and HELP_CONTEXTMENU, WinHelp reads the last argument as an array of
    // control id and help id pairs ended by a zero id, so the layout of GControlTableEntry must
    // keep to that form.
    WinHelpA(window, helpFilePath_.data(), command, reinterpret_cast<ULONG_PTR>(control->controlTable()));
    return true;
}

void GDialogPage::showPageHelp()
{
    WinHelpA(window_, helpFilePath_.data(), HELP_CONTEXT, helpBaseId_);
}

std::intptr_t GDialogPage::handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // The controls' answers are not returned. To the dialog manager 0 means not handled, so
    // default processing goes on; only WM_INITDIALOG and PSN_HELP answer 1.
    switch (message) {
    case WM_SETCURSOR:
        // Sent on nearly every mouse movement, so it goes straight to the control, without opening
        // a change or running the rules.
        if (GOptionControl* control = controlForWindow(reinterpret_cast<HWND>(wParam)))
            control->onMessage(message, wParam, lParam);
        return 0;
    case WM_COMMAND:
    case WM_DRAWITEM:
        // The low word is the item id for both messages: WM_COMMAND keeps the notification code in
        // the high word, and WM_DRAWITEM passes the id alone.
        if (LOWORD(wParam) == pageHelpItem)
            showPageHelp();
        else
            dispatchToItem(LOWORD(wParam), message, wParam, lParam);
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr)
            return 0;
        switch (header->code) {
        case UDN_DELTAPOS:
            dispatchToItem(LOWORD(wParam), message, wParam, lParam);
            return 0;
        case PSN_HELP:
            showPageHelp();
            return 1;
        case PSN_KILLACTIVE:
            // The page is about to lose activation, so every control gets the message and what
            // they change is evaluated before another page shows.
            broadcast(message, wParam, lParam);
            return 0;
        case PSN_SETACTIVE:
            // Other pages may have changed settings while this one was in the background, hence
            // the forced run.
            evaluateAndRefreshAll();
            return 0;
        default:
            return 0;
        }
    }
    case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info != nullptr)
            showHelp(reinterpret_cast<HWND>(info->hItemHandle), HELP_WM_HELP);
        return 0;
    }
    case WM_CONTEXTMENU:
        // Help comes first; the control sees the right click only when no owner of the window has
        // a help id.
        if (!showHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU))
            dispatchToWindow(reinterpret_cast<HWND>(wParam), message, wParam, lParam);
        return 0;
    case WM_INITDIALOG:
        // Controls are bound to their windows before the forced evaluation, whose refresh reaches
        // every one of them.
        attachControls();
        evaluateAndRefreshAll();
        return 1;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // lParam is the scroll bar control's window; it is null for a scroll bar of the dialog
        // itself.
        dispatchToWindow(reinterpret_cast<HWND>(lParam), message, wParam, lParam);
        return 0;
    default:
        // The range covers movement and the left and right buttons, not the middle button or the
        // wheel. Windows gives the mouse messages of a disabled child to its parent, and
        // ChildWindowFromPoint finds disabled children too, so such a control can still be
        // reached.
        if (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK) {
            const POINT point{static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
            if (HWND child = ChildWindowFromPoint(window_, point))
                dispatchToWindow(child, message, wParam, lParam);
        }
        return 0;
    }
}

// ---- GPropertyPage ----------------------------------------------------------------------

GPropertyPage::GPropertyPage(PROPSHEETPAGEW& propSheetPage, HINSTANCE__* module, std::uint16_t templateId,
                             GSettingsSession& session, std::int32_t hasHelp, std::uint16_t helpBaseId)
    : GDialogPage(templateId, session, hasHelp, helpBaseId), propSheetPage_(propSheetPage)
{
    // Assigned, not ORed in: flags the caller wants besides this one must be added after
    // construction.
    propSheetPage.dwFlags = hasHelp != 0 ? PSP_HASHELP : 0;
    propSheetPage.hInstance = module;
    propSheetPage.pszTemplate = MAKEINTRESOURCEW(templateId);
    propSheetPage.pfnDlgProc = &GPropertyPage::dialogProcedure;
    // The caller must have set lParam before constructing the page. With a null lParam the page is
    // never recorded, and dialogProcedure answers 0 to each of its messages.
    if (auto* record = reinterpret_cast<UI_PAGEDATA*>(propSheetPage.lParam))
        record->pageObject = this;
}

std::intptr_t GPropertyPage::handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    const std::intptr_t result = GDialogPage::handleMessage(message, wParam, lParam);
    // The hook runs after the page has closed its change, and it cannot alter the answer.
    session().forwardMessage(window(), message, wParam, lParam);
    return result;
}

void GPropertyPage::setWindow(HWND__* window)
{
    GDialogPage::setWindow(window);
}

namespace {

GPropertyPage* propertyPageOf(const PROPSHEETPAGEW* sheetPage)
{
    if (sheetPage == nullptr)
        return nullptr;
    // The page is reached through the record, not the address of the PROPSHEETPAGEW, because the
    // sheet hands its own copy of that structure to the dialog procedure; the copied lParam still
    // points at the same record.
    const auto* record = reinterpret_cast<const UI_PAGEDATA*>(sheetPage->lParam);
    return record != nullptr ? record->pageObject : nullptr;
}

} // namespace

std::intptr_t GPropertyPage::dialogProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                             std::intptr_t lParam)
{
    GPropertyPage* page = nullptr;
    if (message == WM_INITDIALOG) {
        auto* sheetPage = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
        page = propertyPageOf(sheetPage);
        if (page == nullptr)
            return 0;
        // Must precede handleMessage, which attaches the controls to this window; it also lets
        // later messages pass the window test below.
        page->setWindow(window);
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(sheetPage));
    } else {
        page = propertyPageOf(reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(window, DWLP_USER)));
        // The sheet may set the slot before WM_INITDIALOG: a page without
        // its window is not yet ours to run.
        if (page == nullptr || page->window() != window)
            return 0;
    }
    const std::intptr_t result = page->handleMessage(message, wParam, lParam);
    if (message == WM_DESTROY) {
        // Unlinked only after the page has handled WM_DESTROY, so that messages still to come,
        // such as WM_NCDESTROY, find no page.
        SetWindowLongPtrW(window, DWLP_USER, 0);
        page->setWindow(nullptr);
    }
    return result;
}

// ---- GSubDialog -------------------------------------------------------------------------

std::intptr_t GSubDialog::handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND) {
        const std::uint16_t id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL || id == IDCLOSE) {
            // Escape yields IDCANCEL even in a dialog without such a button, hence the test. The
            // control is served before EndDialog, so its changes and the rules' are done by the
            // time the dialog closes.
            if (GetDlgItem(window(), id) != nullptr)
                dispatchToItem(id, message, wParam, lParam);
            // The whole wParam becomes the result, high word included, which is why runModal
            // compares only the low word.
            EndDialog(window(), static_cast<INT_PTR>(wParam));
            return 0;
        }
    }
    return GDialogPage::handleMessage(message, wParam, lParam);
}

std::intptr_t GSubDialog::run(HWND__* parent, std::int32_t undo)
{
    return runModal(*this, parent, undo, &GSubDialog::dialogProcedure);
}

std::intptr_t GSubDialog::runModal(GDialogPage& page, HWND__* parent, std::int32_t undo,
                                   std::intptr_t (*procedure)(HWND__*, std::uint32_t, std::uintptr_t, std::intptr_t))
{
    GSettingsSession& session = page.session();
    HWND__* owner = session.ownerWindow();
    session.evaluateRules(false);
    // Only changes really closed are reopened: with none open, reopening one
    // would leave a change open for good.
    const bool wasOpen = session.changeDepth() > 0;
    // Counts the changes closed so that as many can be reopened: if endChange answers 1 and then
    // 0, closed is 2. The loop body runs at least once, so with none open it would count 1, which
    // the next test puts back to 0.
    int closed = 0;
    do
        ++closed;
    while (session.endChange() > 0);
    if (!wasOpen)
        closed = 0;
    // Pushed after the outer changes are closed and popped before they are reopened, so the frame
    // holds only what happens in the dialog.
    if (undo == 1)
        session.pushUndoFrame();
    EnableWindow(parent, FALSE);
    // The page travels as the lParam of WM_INITDIALOG. The call returns only when the dialog has
    // ended, so the page needs to live no longer than this function.
    const INT_PTR result = DialogBoxParamW(GResourceModule::instance(), MAKEINTRESOURCEW(page.templateId()), parent,
                                           procedure, reinterpret_cast<LPARAM>(&page));
    EnableWindow(parent, TRUE);
    if (undo == 1)
        // An accelerator's Cancel carries a notification code in the high word.
        session.popUndoFrame(LOWORD(result) == IDCANCEL ? 1 : 0);
    for (int i = 0; i < closed; ++i)
        session.beginChange(owner);
    // Makes the finishChange of the page that opened the dialog force the rules and a full
    // refresh, even if its control reports no change.
    session.setPending(true);
    return result;
}

std::intptr_t GSubDialog::dialogProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                          std::intptr_t lParam)
{
    GDialogPage* page = nullptr;
    if (message == WM_INITDIALOG) {
        // The slot holds the GDialogPage itself here, whereas a property page keeps its
        // PROPSHEETPAGEW there, so the two procedures cannot stand in for each other.
        page = reinterpret_cast<GDialogPage*>(lParam);
        if (page == nullptr)
            return 0;
        page->setWindow(window);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
    } else {
        page = reinterpret_cast<GDialogPage*>(GetWindowLongPtrW(window, DWLP_USER));
        if (page == nullptr)
            return 0;
    }
    const std::intptr_t result = page->handleMessage(message, wParam, lParam);
    if (message == WM_DESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        page->setWindow(nullptr);
    }
    return result;
}
