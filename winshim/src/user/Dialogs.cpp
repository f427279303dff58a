// Dialogs from templates, modal dialogs under the test's scripts, and
// message boxes.
#include "Desktop.h"
#include "ResourceSource.h"

#include "WinText.h"
#include "winshim/dialogdriver.h"

namespace winshim::ui::detail {
namespace {

// Kinds without a case of their own, Custom among them, give "Window". createTemplateDialog takes
// a Custom item's class name from the template instead.
const char16_t* className(Kind kind)
{
    switch (kind) {
    case Kind::Button: return u"Button";
    case Kind::Static: return u"Static";
    case Kind::Edit: return u"Edit";
    case Kind::ComboBox: return u"ComboBox";
    case Kind::ListBox: return u"ListBox";
    case Kind::ScrollBar: return u"ScrollBar";
    case Kind::UpDown: return u"UpDown";
    case Kind::Dialog: return u"Dialog";
    default: return u"Window";
    }
}

// The base units are fixed at 6 by 12 pixels. MulDiv rounds to the nearest pixel, and each field
// is scaled on its own: a left of 7 gives 42 / 4 = 10.5, so 11, and a top of 14 gives 168 / 8 =
// 21.
RECT toPixels(RECT units)
{
    return RECT{MulDiv(units.left, 6, 4), MulDiv(units.top, 12, 8), MulDiv(units.right, 6, 4),
                MulDiv(units.bottom, 12, 8)};
}

} // namespace

// Enters the dialog window first, then its controls in template order, and only then sends
// WM_INITDIALOG, so the procedure finds its controls in place. A dead parent or an unknown
// template gives null before any window is made.
HWND createTemplateDialog(HINSTANCE module, LPCWSTR templateName, HWND parent, DLGPROC procedure, LPARAM init,
                          bool modal, LONG_PTR user, const char* call)
{
    if (parent && !live(parent, call))
        return nullptr;
    // Templates are found by number only; a string name fails just as a missing number does.
    if (!IS_INTRESOURCE(templateName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(templateName));
    const auto set = resourcesOf(module);
    const DialogTemplate* found = nullptr;
    if (set)
        if (const auto it = set->dialogs.find(id); it != set->dialogs.end())
            found = &it->second;
    if (!found) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const DialogTemplate& t = *found;

    auto dialog = std::make_unique<Window>();
    dialog->kind = Kind::Dialog;
    dialog->className = className(Kind::Dialog);
    dialog->parent = parent;
    dialog->text = t.caption;
    dialog->rect = toPixels(RECT{0, 0, t.units.cx, t.units.cy});
    dialog->dialogUnits = t.units;
    dialog->proc = &dialogProc;
    dialog->dlgProc = procedure;
    dialog->module = module;
    dialog->templateId = id;
    dialog->modal = modal;
    dialog->user = user;
    // enter takes over the Window, so only the handle is used from here on. It must exist before
    // the controls, which name it as their parent.
    const HWND handle = enter(std::move(dialog));

    // first is only the fallback for the WM_INITDIALOG wParam when no control can take the focus.
    HWND first = nullptr;
    HWND focus = nullptr;
    // IDOK stands when no button is marked as default; with several marked, the last in the
    // template wins.
    INT defId = IDOK;
    for (const ItemTemplate& item : t.items) {
        auto w = std::make_unique<Window>();
        w->kind = item.kindCode;
        w->className = item.kindCode == Kind::Custom ? item.className : std::u16string(className(item.kindCode));
        w->id = item.id;
        w->parent = handle;
        w->text = item.text;
        w->rect = toPixels(item.units);
        w->style = item.style | WS_CHILD;
        w->visible = !item.hidden;
        w->enabled = !item.disabled;
        w->proc = &controlProc;
        w->module = module;
        w->classCursor = LoadCursorW(nullptr, w->kind == Kind::Edit ? IDC_IBEAM : IDC_ARROW);
        // Button types are numbers in the low bits, not flags. BS_AUTOCHECKBOX is 3 and shares a
        // bit with BS_DEFPUSHBUTTON, which is 1, so the whole masked type has to be compared.
        if (w->kind == Kind::Button && (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            defId = item.id;
        const bool canFocus = (item.style & WS_TABSTOP) && !item.hidden && !item.disabled;
        const HWND h = enter(std::move(w));
        if (!first)
            first = h;
        if (!focus && canFocus)
            focus = h;
    }
    if (Window* d = find(handle))
        d->defId = defId;
    // The dialog manager gives the focus to the first tab stop when
    // WM_INITDIALOG answers non-zero.
    if (SendMessageW(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus ? focus : first), init) && focus &&
        find(focus))
        SetFocus(focus);
    return handle;
}

} // namespace winshim::ui::detail

using namespace winshim;
using namespace winshim::ui::detail;

namespace winshim::ui {

// Handlers queue up per template number and each serves one opening: two for the same number run
// at its first and second opening.
void onModal(WORD templateId, std::function<void(DialogDriver&)> handler)
{
    desktop().modalScripts[templateId].push_back(std::move(handler));
}

void setModalLeftOpen(LeftOpen policy)
{
    desktop().leftOpen = policy;
}

// Queued answers go out in order and are not checked against the buttons: IDYES queued before an
// MB_OK box is returned as IDYES.
void answerNextMessageBox(INT answer)
{
    desktop().messageBoxAnswers.push_back(answer);
}

void setDefaultMessageBoxAnswer(INT answer)
{
    desktop().messageBoxDefault = answer;
}

std::vector<MessageBoxCall> messageBoxes()
{
    return desktop().messageBoxes;
}

} // namespace winshim::ui

HWND CreateDialogParamW(HINSTANCE module, LPCWSTR templateName, HWND parent, DLGPROC procedure, LPARAM init)
{
    return createTemplateDialog(module, templateName, parent, procedure, init, false, 0, "CreateDialogParamW");
}

// Runs no message loop. The dialog is driven to its end in steps, each taken only if it is still
// open: the script, a Cancel click, then a forced EndDialog.
INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR templateName, HWND parent, DLGPROC procedure, LPARAM init)
{
    const HWND dialog = createTemplateDialog(module, templateName, parent, procedure, init, true, 0, "DialogBoxParamW");
    if (!dialog)
        return -1;
    // The window's memory outlives its handle (until reset), so its result
    // can be read however it closed.
    const Window* record = find(dialog);
    const WORD id = record->templateId;
    const std::string name = std::to_string(id);
    // Looks the handle up afresh at each call, because a script or the dialog procedure may have
    // destroyed the window. EndDialog only sets a mark, so that is checked too.
    auto stillOpen = [&] {
        const Window* w = find(dialog);
        return w && !w->ended;
    };
    // Only asks, as a click on Cancel would; the dialog procedure may ignore it, hence the later
    // check.
    auto cancel = [&] {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(find(dialog) ? GetDlgItem(dialog, IDCANCEL) : nullptr));
    };
    // A dialog that ended itself in WM_INITDIALOG skips this block and leaves its script queued
    // for the next opening.
    if (stillOpen()) {
        Desktop& d = desktop();
        auto& queue = d.modalScripts[id];
        if (!queue.empty()) {
            // Taken off the queue before it runs, so a handler that opens the same template again
            // gets the next script and not itself.
            auto handler = std::move(queue.front());
            queue.pop_front();
            DialogDriver driver(dialog);
            handler(driver);
            if (stillOpen()) {
                if (desktop().leftOpen == winshim::ui::LeftOpen::Record)
                    recordIncident("modal " + name + " left open");
                cancel();
            }
        } else {
            recordIncident("unexpected modal " + name);
            cancel();
        }
    }
    if (stillOpen()) {
        recordIncident("modal " + name + " would not close");
        EndDialog(dialog, IDCANCEL);
    }
    // A dialog destroyed without EndDialog has no result of its own and counts as cancelled.
    const INT_PTR result = record->ended ? record->result : IDCANCEL;
    if (find(dialog))
        DestroyWindow(dialog);
    return result;
}

// Marks the dialog and keeps the result, but destroys nothing; DialogBoxParamW does that after
// reading the result. A second call replaces the first result.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    Window* w = live(dialog, "EndDialog");
    if (!w || w->kind != Kind::Dialog)
        return FALSE;
    w->ended = true;
    w->result = result;
    return TRUE;
}

INT MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style)
{
    if (owner && !live(owner, "MessageBoxW"))
        return 0;
    Desktop& d = desktop();
    winshim::ui::MessageBoxCall call{owner, std::u16string(wideView(text)), std::u16string(wideView(caption)), style, IDOK, false};
    // A queued answer leaves defaulted false, so the record tells scripted answers from default
    // ones.
    if (!d.messageBoxAnswers.empty()) {
        call.answer = d.messageBoxAnswers.front();
        d.messageBoxAnswers.pop_front();
    } else {
        const INT def = d.messageBoxDefault;
        // A box with only an OK button offers no choice, so it does not count as defaulted.
        call.defaulted = (style & MB_TYPEMASK) != MB_OK;
        // Fits the default to the buttons the box has. With a default of IDCANCEL, MB_YESNO
        // answers IDNO; with IDOK, MB_ABORTRETRYIGNORE answers IDABORT. The mask drops icon bits:
        // MB_YESNO | MB_ICONQUESTION is 0x24 and gives 4, MB_YESNO.
        switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: call.answer = def == IDCANCEL ? IDCANCEL : IDOK; break;
        case MB_YESNO: call.answer = def == IDNO || def == IDCANCEL ? IDNO : IDYES; break;
        case MB_YESNOCANCEL: call.answer = def == IDCANCEL || def == IDNO ? def : IDYES; break;
        case MB_RETRYCANCEL: call.answer = def == IDCANCEL ? IDCANCEL : IDRETRY; break;
        case MB_ABORTRETRYIGNORE: call.answer = def == IDRETRY || def == IDIGNORE ? def : IDABORT; break;
        default: call.answer = IDOK; break;
        }
    }
    d.messageBoxes.push_back(call);
    return call.answer;
}
