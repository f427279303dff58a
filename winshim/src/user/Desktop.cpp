// The window table and the calls that act on windows as such: messages,
// text, state, geometry, focus, cursors, timers.
#include "Desktop.h"

#include "WinText.h"
#include "WindowDC.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace winshim::ui::detail {
namespace {

std::uint32_t nextGeneration = 0; // never reset, so a handle from before a reset stays stale

// The low 32 bits hold the slot number plus one, so a valid handle is never null, and the high 32
// bits hold the generation. Slot 2 in generation 5 gives 0x0000000500000003. This needs 64-bit
// pointers.
std::uintptr_t packHandle(std::size_t index, std::uint32_t generation)
{
    return (static_cast<std::uintptr_t>(generation) << 32) | static_cast<std::uintptr_t>(index + 1);
}

// The procedure of windows created without one. It ignores WM_SETTEXT as well, so SetWindowTextW
// on such a window answers FALSE and the title stays.
LRESULT userWindowProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

} // namespace

Desktop& desktop()
{
    static Desktop* d = new Desktop; // module hooks may send messages after static destructors
    return *d;
}

// Resolves a handle without recording anything, for internal checks where a missing window is
// normal. The slot must exist, be occupied and carry the generation in the handle. The pointer
// survives the window's destruction, since destroyTree moves the object to the graveyard, but not
// a reset().
Window* find(HWND handle)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const std::size_t index = static_cast<std::size_t>(value & 0xFFFFFFFFu);
    const auto generation = static_cast<std::uint32_t>(value >> 32);
    Desktop& d = desktop();
    if (index == 0 || index > d.slots.size())
        return nullptr;
    auto& slot = d.slots[index - 1];
    if (slot.generation != generation || !slot.window)
        return nullptr;
    return slot.window.get();
}

// The lookup for the public calls: a bad handle sets the last error and is also logged under the
// name of the call. A null handle sets the error but is not logged, as it was never a window.
Window* live(HWND handle, const char* call)
{
    Window* w = find(handle);
    if (!w) {
        if (handle)
            desktop().stale.push_back({call, handle});
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return w;
}

// Takes ownership of the window, gives it a handle and links it to its parent. The parent must
// already be in the table to get the child in its list, whose order is the order of creation.
HWND enter(std::unique_ptr<Window> window)
{
    Desktop& d = desktop();
    std::size_t index = 0;
    // The lowest free slot is reused. The new generation is what keeps handles of the slot's
    // former window from matching.
    while (index < d.slots.size() && d.slots[index].window)
        ++index;
    if (index == d.slots.size())
        d.slots.emplace_back();
    const std::uint32_t generation = ++nextGeneration;
    const HWND handle = reinterpret_cast<HWND>(packHandle(index, generation));
    window->handle = handle;
    if (Window* parent = find(window->parent))
        parent->children.push_back(handle);
    d.slots[index].generation = generation;
    d.slots[index].window = std::move(window);
    return handle;
}

// Screen position of the window's top left corner. Rectangles are relative to the parent, so they
// are added up along the chain: a child at (10, 20) in a window at (100, 50) gives (110, 70).
// There are no borders, so client and window origin are the same.
POINT clientOrigin(const Window& window)
{
    POINT p{window.rect.left, window.rect.top};
    for (const Window* up = find(window.parent); up; up = find(up->parent)) {
        p.x += up->rect.left;
        p.y += up->rect.top;
    }
    return p;
}

// Sends WM_COMMAND at once and returns when the parent has handled it. The control may be gone by
// then, so callers have to look it up again before using it.
void notifyParent(HWND control, WORD code)
{
    const Window* w = find(control);
    if (!w || !find(w->parent))
        return;
    SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code), reinterpret_cast<LPARAM>(control));
}

// Translates a focus change into the notification code of the kind. List boxes report it only with
// LBS_NOTIFY, and kinds not named here say nothing.
void focusNotify(HWND control, bool gained)
{
    const Window* w = find(control);
    if (!w)
        return;
    switch (w->kind) {
    case Kind::Edit:
        notifyParent(control, gained ? EN_SETFOCUS : EN_KILLFOCUS);
        break;
    case Kind::ComboBox:
        notifyParent(control, gained ? CBN_SETFOCUS : CBN_KILLFOCUS);
        break;
    case Kind::ListBox:
        if (w->style & LBS_NOTIFY)
            notifyParent(control, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
        break;
    default:
        break;
    }
}

// The name is taken from the current style bits, so a button that DM_SETDEFID has made the default
// is reported as such from then on. Button types without a case count as push buttons.
std::string kindName(const Window& w)
{
    switch (w.kind) {
    case Kind::Window: return "window";
    case Kind::Dialog: return "dialog";
    case Kind::Button:
        switch (w.style & BS_TYPEMASK) {
        case BS_DEFPUSHBUTTON: return "defpushbutton";
        case BS_CHECKBOX: return "checkbox";
        case BS_AUTOCHECKBOX: return "autocheckbox";
        case BS_RADIOBUTTON: return "radiobutton";
        case BS_3STATE: return "3state";
        case BS_AUTO3STATE: return "auto3state";
        case BS_GROUPBOX: return "groupbox";
        case BS_AUTORADIOBUTTON: return "autoradiobutton";
        case BS_OWNERDRAW: return "ownerdrawbutton";
        default: return "pushbutton";
        }
    case Kind::Static: return (w.style & SS_TYPEMASK) == SS_OWNERDRAW ? "ownerdrawstatic" : "static";
    case Kind::Edit: return "edit";
    case Kind::ComboBox: return "combobox";
    case Kind::ListBox: return "listbox";
    case Kind::ScrollBar: return "scrollbar";
    case Kind::UpDown: return "updown";
    case Kind::Custom: return "custom";
    }
    return "window";
}

std::string narrow(std::u16string_view text)
{
    return toUtf8(text);
}

void recordIncident(std::string text)
{
    desktop().incidents.push_back(std::move(text));
}

// Indents by two spaces for each level below the first: depth 0 and 1 give none, depth 3 gives
// four.
void sheetRecord(std::string text)
{
    Desktop& d = desktop();
    d.sheetLog.push_back(std::string(static_cast<std::size_t>(2 * std::max(0, d.sheetDepth - 1)), ' ') + std::move(text));
}

} // namespace winshim::ui::detail

using namespace winshim;
using namespace winshim::ui::detail;

// ---- Control API ---------------------------------------------------------------------

namespace winshim::ui {

// Returns the desktop to its initial state without sending WM_DESTROY. Window pointers obtained
// earlier are invalid afterwards.
void reset()
{
    Desktop& d = desktop();
    for (auto& slot : d.slots)
        if (slot.window)
            d.graveyard.push_back(std::move(slot.window));
    // Scripts may hold the last references to test objects; drop them
    // before the windows they may point at.
    Desktop fresh;
    // The emptied slots are carried over; the timers, logs, focus and clock are replaced by fresh
    // ones.
    fresh.slots = std::move(d.slots);
    d = std::move(fresh);
}

// Makes a top-level window, with no parent set. A null procedure selects userWindowProc.
HWND createWindow(std::u16string_view className, std::u16string_view title, WNDPROC procedure)
{
    auto w = std::make_unique<Window>();
    w->kind = Kind::Window;
    w->className = std::u16string(className);
    w->text = std::u16string(title);
    w->proc = procedure ? procedure : &userWindowProc;
    w->style = WS_VISIBLE;
    return enter(std::move(w));
}

// Moves the simulated clock forward and fires the timers that fall due on the way, in order of
// time. With timers of 10 and 25 ms set at 0, advance(30) fires at 10, 20, 25 and 30.
void advance(DWORD milliseconds)
{
    Desktop& d = desktop();
    const std::uint64_t target = d.clock + milliseconds;
    // The cap ends the loop even if callbacks keep adding timers that are already due within the
    // span.
    for (int fired = 0; fired < 100000; ++fired) {
        auto next = std::min_element(d.timers.begin(), d.timers.end(), [](const Timer& a, const Timer& b) {
            // Timers due at the same moment fire in the order they were last set or rearmed.
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == d.timers.end() || next->due > target)
            break;
        // A copy, because the callback may set or kill timers and so invalidate the iterator.
        const Timer t = *next;
        // The clock stands at the due time during the callback, so now() answers that moment and
        // not the target.
        d.clock = t.due;
        // Rearmed before the callback, so that a KillTimer inside it removes the timer for good.
        // The minimum of 1 keeps a zero period from firing forever at the same instant.
        next->due += std::max<UINT>(t.period, 1);
        next->order = ++d.timerOrder;
        if (t.procedure)
            t.procedure(t.window, WM_TIMER, t.id, static_cast<DWORD>(d.clock));
        else
            SendMessageW(t.window, WM_TIMER, t.id, 0);
    }
    // A callback may itself have advanced the clock beyond this target; the maximum keeps time
    // from running backwards.
    d.clock = std::max(d.clock, target);
}

// The clock has 64 bits and the answer 32, so it wraps to 0 after 2^32 ms, about 49.7 days.
DWORD now()
{
    return static_cast<DWORD>(desktop().clock);
}

// A copy of the log so far; later calls do not change it.
std::vector<StaleCall> staleCalls()
{
    return desktop().stale;
}

std::vector<std::string> incidents()
{
    return desktop().incidents;
}

std::vector<std::string> cursorLog()
{
    return desktop().cursors;
}

std::vector<std::string> sheetLog()
{
    return desktop().sheetLog;
}

} // namespace winshim::ui

// ---- Messages ------------------------------------------------------------------------

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Window* w = live(window, "SendMessageW");
    if (!w)
        return 0;
    // Read for each message, so a procedure replaced by SetWindowLongPtrW takes effect from the
    // next one. The window may be destroyed during the call and is not touched afterwards.
    const WNDPROC proc = w->proc;
    return proc ? proc(window, message, wParam, lParam) : 0;
}

// There is no queue: the message is handled before this returns, and its result is dropped. A
// caller must expect the handler's effects at once.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!live(window, "PostMessageW"))
        return FALSE;
    SendMessageW(window, message, wParam, lParam);
    return TRUE;
}

// Lets a replacement procedure pass a message to the one it replaced. The handle is not checked
// here; that is left to the procedure.
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

// The number is 0xC000 plus the position of the name in a list, so the third distinct name gets
// 0xC002 and a repeated name gets its old number. Names are folded before comparison.
UINT RegisterWindowMessageW(LPCWSTR name)
{
    // Separate from the desktop and not cleared by reset(), so numbers that a program has stored
    // stay valid.
    static std::vector<std::u16string>* names = new std::vector<std::u16string>;
    const std::u16string folded = fold(wideView(name));
    if (folded.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto it = std::find(names->begin(), names->end(), folded);
    if (it != names->end())
        return 0xC000u + static_cast<UINT>(it - names->begin());
    // Bounds the list so that the highest number given out is 0xFFFE.
    if (names->size() >= 0x3FFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    names->push_back(folded);
    return 0xC000u + static_cast<UINT>(names->size() - 1);
}

// Looks through the top-level windows in slot order, which can differ from creation order once
// slots are reused. A null argument matches anything; the class is compared without case, the
// title exactly.
HWND FindWindowW(LPCWSTR className, LPCWSTR title)
{
    for (const auto& slot : desktop().slots) {
        const Window* w = slot.window.get();
        if (!w || find(w->parent))
            continue;
        if (className && !equalNoCase(w->className, wideView(className)))
            continue;
        if (title && w->text != wideView(title))
            continue;
        return w->handle;
    }
    return nullptr;
}

namespace {

// Destroys a window and everything below it. WM_DESTROY reaches the parent while its children
// still exist, and handlers may run any call, so the window is looked up again after each stage.
void destroyTree(HWND window)
{
    Desktop& d = desktop();
    SendMessageW(window, WM_DESTROY, 0, 0);
    Window* w = find(window);
    if (!w)
        return; // destroyed from inside its own WM_DESTROY
    // A copy, since each destroyed child removes itself from the parent's own list.
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        if (find(child))
            destroyTree(child);
    w = find(window);
    if (!w)
        return;
    if (Window* parent = find(w->parent))
        std::erase(parent->children, window);
    // The focus is cleared without WM_KILLFOCUS.
    if (d.focus == window)
        d.focus = nullptr;
    // Otherwise advance() would go on sending WM_TIMER to a handle that is no longer valid.
    std::erase_if(d.timers, [window](const Timer& t) { return t.window == window; });
    const std::size_t index = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(window) & 0xFFFFFFFFu);
    // The object is kept until reset(), because a procedure further up the call stack may still
    // hold a pointer to it. The empty slot makes find() fail at once.
    d.graveyard.push_back(std::move(d.slots[index - 1].window));
}

} // namespace

BOOL DestroyWindow(HWND window)
{
    if (!live(window, "DestroyWindow"))
        return FALSE;
    destroyTree(window);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return find(window) ? TRUE : FALSE;
}

// Null for a top-level window as well as for an invalid handle; the second case also sets the last
// error.
HWND GetParent(HWND window)
{
    const Window* w = live(window, "GetParent");
    return w && find(w->parent) ? w->parent : nullptr;
}

// Searches the direct children in creation order and returns the first with the id, so of two
// equal ids the earlier control wins.
HWND GetDlgItem(HWND dialog, INT id)
{
    const Window* w = live(dialog, "GetDlgItem");
    if (!w)
        return nullptr;
    for (HWND child : w->children)
        if (const Window* c = find(child); c && c->id == id)
            return child;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

INT GetDlgCtrlID(HWND window)
{
    const Window* w = live(window, "GetDlgCtrlID");
    return w ? w->id : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, INT id, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

// Goes through WM_SETTEXT so that a replaced procedure sees the change, and success is whatever
// that procedure answers.
BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    if (!live(window, "SetWindowTextW"))
        return FALSE;
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

INT GetWindowTextW(HWND window, LPWSTR buffer, INT size)
{
    if (!live(window, "GetWindowTextW"))
        return 0;
    // A negative size would become a huge capacity in the WPARAM below.
    if (!buffer || size <= 0)
        return 0;
    return static_cast<INT>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

INT GetWindowTextLengthW(HWND window)
{
    if (!live(window, "GetWindowTextLengthW"))
        return 0;
    return static_cast<INT>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextW(HWND dialog, INT id, LPCWSTR text)
{
    const HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, INT id, LPWSTR buffer, INT size)
{
    // Done first, so that a missing control leaves an empty string and not old contents in the
    // buffer.
    if (buffer && size > 0)
        buffer[0] = 0;
    const HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(GetWindowTextW(item, buffer, size)) : 0;
}

// Reads a control's text as a decimal number. Blanks around it are dropped, and anything else that
// is not part of the number makes it fail with 0.
UINT GetDlgItemInt(HWND dialog, INT id, BOOL* translated, BOOL isSigned)
{
    // Cleared at the start so that the early returns report failure; this flag is what tells a
    // failed conversion from a real 0.
    if (translated)
        *translated = FALSE;
    WCHAR buffer[64];
    const UINT n = GetDlgItemTextW(dialog, id, buffer, 64);
    std::string text;
    for (UINT i = 0; i < n; ++i) {
        if (buffer[i] > 0x7F)
            return 0;
        text += static_cast<char>(buffer[i]);
    }
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return 0;
    text = text.substr(first, last - first + 1);
    std::int64_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // Refused here because "-0" parses to 0 and would pass the range check below.
    if (!isSigned && begin != end && *begin == '-')
        return 0;
    const auto [p, ec] = std::from_chars(begin, end, value);
    // The whole text has to be consumed, so "12 34" and "12px" fail.
    if (ec != std::errc() || p != end)
        return 0;
    // Parsing in 64 bits lets one value be tested against either range: 4294967295 is valid
    // unsigned but too large when signed.
    if (isSigned ? (value < std::numeric_limits<INT>::min() || value > std::numeric_limits<INT>::max())
                 : (value < 0 || value > std::numeric_limits<UINT>::max()))
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative result is returned as its bit pattern: "-5" gives 0xFFFFFFFB, which the caller
    // casts back to INT.
    return static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, INT id, UINT value, BOOL isSigned)
{
    // The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
    // not.
    const std::string text = isSigned ? std::to_string(static_cast<INT>(value)) : std::to_string(value);
    const std::u16string wide(text.begin(), text.end());
    return SetDlgItemTextW(dialog, id, wide.c_str());
}

// SW_HIDE hides and any other command shows. The answer is the earlier visibility, not success.
BOOL ShowWindow(HWND window, INT command)
{
    Window* w = live(window, "ShowWindow");
    if (!w)
        return FALSE;
    const bool was = w->visible;
    w->visible = command != SW_HIDE;
    return was ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    Window* w = live(window, "EnableWindow");
    if (!w)
        return FALSE;
    const bool wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    // The two flags are opposites, so they are equal exactly when the state has changed. WM_ENABLE
    // is sent in that case alone, after the new state is in place.
    if (wasDisabled == w->enabled)
        SendMessageW(window, WM_ENABLE, static_cast<WPARAM>(enable != FALSE), 0);
    return wasDisabled ? TRUE : FALSE;
}

// A window counts as visible only if its parents are too, so one hidden ancestor gives FALSE.
BOOL IsWindowVisible(HWND window)
{
    for (const Window* w = live(window, "IsWindowVisible"); w; w = find(w->parent))
        if (!w->visible)
            return FALSE;
    // The loop does not run for an invalid handle, so the handle is tested once more before
    // answering TRUE.
    return find(window) ? TRUE : FALSE;
}

// Looks at the window's own flag; a disabled parent does not count.
BOOL IsWindowEnabled(HWND window)
{
    const Window* w = live(window, "IsWindowEnabled");
    return w && w->enabled ? TRUE : FALSE;
}

// Reads the window's fields by index. The DWLP_ indices apply to dialogs alone and fail on other
// kinds like an unknown index. Since 0 can be a stored value, the last error tells failure apart.
LONG_PTR GetWindowLongPtrW(HWND window, INT index)
{
    const Window* w = live(window, "GetWindowLongPtrW");
    if (!w)
        return 0;
    const bool dialog = w->kind == Kind::Dialog;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->module);
    case GWLP_ID: return w->id;
    case GWL_STYLE:
        // Visibility and enabling have fields of their own and are merged in here, so the answer
        // follows ShowWindow and EnableWindow.
        return static_cast<LONG_PTR>(
            static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0u) | (w->enabled ? 0u : WS_DISABLED)));
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case DWLP_MSGRESULT:
        if (dialog)
            return w->msgResult;
        break;
    case DWLP_DLGPROC:
        if (dialog)
            return reinterpret_cast<LONG_PTR>(w->dlgProc);
        break;
    case DWLP_USER:
        if (dialog)
            return w->user;
        break;
    default: break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// Stores a value by index and returns the one before it, which a caller replacing a procedure
// needs for CallWindowProcW.
LONG_PTR SetWindowLongPtrW(HWND window, INT index, LONG_PTR value)
{
    Window* w = live(window, "SetWindowLongPtrW");
    if (!w)
        return 0;
    const bool dialog = w->kind == Kind::Dialog;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_ID: old = w->id, w->id = static_cast<INT>(value); return old;
    case GWL_STYLE:
        // Taken through the getter, before any change, so that the old value includes the visible
        // and disabled bits.
        old = GetWindowLongPtrW(window, GWL_STYLE);
        // These two bits go to their own fields below. Left in the style, WS_DISABLED would still
        // be reported after a later EnableWindow.
        w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED);
        w->visible = (value & WS_VISIBLE) != 0;
        w->enabled = (value & WS_DISABLED) == 0;
        return old;
    case GWL_EXSTYLE: old = w->exStyle, w->exStyle = static_cast<DWORD>(value); return old;
    case GWLP_USERDATA: old = w->userData, w->userData = value; return old;
    case DWLP_MSGRESULT:
        if (dialog) {
            old = w->msgResult, w->msgResult = value;
            return old;
        }
        break;
    case DWLP_DLGPROC:
        if (dialog) {
            old = reinterpret_cast<LONG_PTR>(w->dlgProc);
            w->dlgProc = reinterpret_cast<DLGPROC>(value);
            return old;
        }
        break;
    case DWLP_USER:
        if (dialog) {
            old = w->user, w->user = value;
            return old;
        }
        break;
    default: break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

ULONG_PTR GetClassLongPtrW(HWND window, INT index)
{
    const Window* w = live(window, "GetClassLongPtrW");
    if (!w)
        return 0;
    if (index != GCL_HCURSOR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return reinterpret_cast<ULONG_PTR>(w->classCursor);
}

// The cursor is stored with the window, so a change here does not reach other windows of the same
// class.
ULONG_PTR SetClassLongPtrW(HWND window, INT index, LONG_PTR value)
{
    Window* w = live(window, "SetClassLongPtrW");
    if (!w)
        return 0;
    if (index != GCL_HCURSOR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto old = reinterpret_cast<ULONG_PTR>(w->classCursor);
    w->classCursor = reinterpret_cast<HCURSOR>(value);
    return old;
}

// ---- Geometry ------------------------------------------------------------------------

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    const Window* w = live(parent, "ChildWindowFromPoint");
    if (!w)
        return nullptr;
    const LONG width = w->rect.right - w->rect.left;
    const LONG height = w->rect.bottom - w->rect.top;
    if (point.x < 0 || point.y < 0 || point.x >= width || point.y >= height)
        return nullptr;
    for (HWND child : w->children) {
        const Window* c = find(child);
        if (c && point.x >= c->rect.left && point.x < c->rect.right && point.y >= c->rect.top &&
            point.y < c->rect.bottom)
            return child;
    }
    return parent;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    const Window* w = live(window, "GetClientRect");
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    const Window* w = live(window, "GetWindowRect");
    if (!w || !rect)
        return FALSE;
    const POINT origin = clientOrigin(*w);
    *rect = RECT{origin.x, origin.y, origin.x + w->rect.right - w->rect.left, origin.y + w->rect.bottom - w->rect.top};
    return TRUE;
}

// Shifts points from one window's coordinates to another's, with null standing for the screen.
// From an origin of (110, 70) to one of (100, 50) the shift is (10, 20), so (1, 1) becomes (11,
// 21).
INT MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    POINT a{0, 0}, b{0, 0};
    if (from) {
        const Window* w = live(from, "MapWindowPoints");
        if (!w)
            return 0;
        a = clientOrigin(*w);
    }
    if (to) {
        const Window* w = live(to, "MapWindowPoints");
        if (!w)
            return 0;
        b = clientOrigin(*w);
    }
    const LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A shift of 0 looks like failure in the return value, so the last error is cleared to let
    // callers tell them apart.
    SetLastError(0);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    *point = desktop().cursorPos;
    return TRUE;
}

BOOL SetCursorPos(INT x, INT y)
{
    desktop().cursorPos = POINT{x, y};
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    // A null window is refused here, because MapWindowPoints would take it to mean the screen.
    if (!point || !live(window, "ScreenToClient"))
        return FALSE;
    MapWindowPoints(nullptr, window, point, 1);
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    if (!point || !live(window, "ClientToScreen"))
        return FALSE;
    MapWindowPoints(window, nullptr, point, 1);
    return TRUE;
}

BOOL MoveWindow(HWND window, INT x, INT y, INT width, INT height, BOOL)
{
    Window* w = live(window, "MoveWindow");
    if (!w)
        return FALSE;
    // Negative sizes become 0, so right and bottom do not fall below left and top. The position is
    // relative to the parent, and no message is sent.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    return TRUE;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement)
{
    const Window* w = live(window, "GetWindowPlacement");
    if (!w || !placement)
        return FALSE;
    placement->flags = 0;
    placement->showCmd = w->visible ? SW_SHOWNORMAL : SW_HIDE;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement)
{
    Window* w = live(window, "SetWindowPlacement");
    if (!w || !placement)
        return FALSE;
    w->rect = placement->rcNormalPosition;
    w->visible = placement->showCmd != SW_HIDE;
    return TRUE;
}

// Converts dialog units to pixels for a base unit 6 wide and 12 high: four horizontal units make
// one width and eight vertical units one height. A size of 50 x 14 becomes 75 x 21.
BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    if (!live(dialog, "MapDialogRect") || !rect)
        return FALSE;
    rect->left = MulDiv(rect->left, 6, 4);
    rect->right = MulDiv(rect->right, 6, 4);
    rect->top = MulDiv(rect->top, 12, 8);
    rect->bottom = MulDiv(rect->bottom, 12, 8);
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL)
{
    // A null window is accepted. For others just the handle is checked, and no WM_PAINT follows.
    return !window || live(window, "InvalidateRect") ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window)
{
    return live(window, "UpdateWindow") ? TRUE : FALSE;
}

// ---- Focus ---------------------------------------------------------------------------

HWND SetFocus(HWND window)
{
    Desktop& d = desktop();
    if (window && !live(window, "SetFocus"))
        return nullptr;
    const HWND old = find(d.focus) ? d.focus : nullptr;
    if (old == window)
        return old;
    // Stored before the messages go out, so that GetFocus in a WM_KILLFOCUS handler already gives
    // the new window.
    d.focus = window;
    if (old)
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // That handler may have destroyed the new window or moved the focus again; in either case
    // WM_SETFOCUS would be wrong by now.
    if (window && find(window) && d.focus == window)
        SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    Desktop& d = desktop();
    // The stored handle is checked, so a window that no longer exists is not reported as having
    // the focus.
    return find(d.focus) ? d.focus : nullptr;
}

// ---- Buttons and scroll bars ---------------------------------------------------------

UINT IsDlgButtonChecked(HWND dialog, INT id)
{
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckDlgButton(HWND dialog, INT id, UINT check)
{
    const HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

// Checks one button and clears the rest of the group, which is the children with ids from first to
// last inclusive. A check id outside that range clears them all.
BOOL CheckRadioButton(HWND dialog, INT first, INT last, INT check)
{
    const Window* w = live(dialog, "CheckRadioButton");
    if (!w)
        return FALSE;
    // A copy, as a procedure that handles BM_SETCHECK may create or destroy children.
    const std::vector<HWND> children = w->children;
    for (HWND child : children) {
        const Window* c = find(child);
        if (c && c->id >= first && c->id <= last)
            SendMessageW(child, BM_SETCHECK, c->id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

namespace {

// Picks the scroll state for a bar constant. SB_CTL needs a window that is itself a scroll bar,
// while SB_HORZ and SB_VERT work on any window. Other values give null, which callers treat as
// failure.
ScrollState* barOf(Window& w, INT bar)
{
    if (bar == SB_CTL)
        return w.kind == Kind::ScrollBar ? &w.bars[SB_CTL] : nullptr;
    return bar == SB_HORZ || bar == SB_VERT ? &w.bars[bar] : nullptr;
}

// Limits a position so that the last page ends at the maximum: with range 0 to 99 and page 10 the
// highest position is 90. Without a page it is the maximum itself, and a page longer than the
// range leaves just the minimum.
INT clampPos(const ScrollState& s, INT pos)
{
    const INT top = s.page > 0 ? std::max(s.min, s.max - static_cast<INT>(s.page) + 1) : s.max;
    return std::clamp(pos, s.min, std::max(s.min, top));
}

} // namespace

// Changes the fields named in the mask and returns the resulting position, where SetScrollPos
// returns the old one.
INT SetScrollInfo(HWND window, INT bar, const SCROLLINFO* info, BOOL)
{
    Window* w = live(window, "SetScrollInfo");
    ScrollState* s = w ? barOf(*w, bar) : nullptr;
    if (!s || !info)
        return 0;
    if (info->fMask & SIF_RANGE) {
        s->min = info->nMin;
        // A reversed range collapses to the minimum, which keeps min <= max as clampPos requires.
        s->max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        s->page = info->nPage;
    if (info->fMask & SIF_POS)
        s->pos = info->nPos;
    // Done after the other fields and even when no position was given: at position 95 in 0 to 99,
    // setting a page of 10 moves it to 90.
    s->pos = clampPos(*s, s->pos);
    return s->pos;
}

BOOL GetScrollInfo(HWND window, INT bar, SCROLLINFO* info)
{
    Window* w = live(window, "GetScrollInfo");
    ScrollState* s = w ? barOf(*w, bar) : nullptr;
    if (!s || !info)
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s->page;
    if (info->fMask & SIF_POS)
        info->nPos = s->pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s->pos;
    return TRUE;
}

INT SetScrollPos(HWND window, INT bar, INT position, BOOL)
{
    Window* w = live(window, "SetScrollPos");
    ScrollState* s = w ? barOf(*w, bar) : nullptr;
    if (!s)
        return 0;
    const INT old = s->pos;
    s->pos = clampPos(*s, position);
    return old;
}

INT GetScrollPos(HWND window, INT bar)
{
    Window* w = live(window, "GetScrollPos");
    ScrollState* s = w ? barOf(*w, bar) : nullptr;
    return s ? s->pos : 0;
}

// ---- Drawing surfaces ----------------------------------------------------------------

HDC GetDC(HWND window)
{
    if (window && !live(window, "GetDC"))
        return nullptr;
    return winshim::detail::windowDC(window);
}

INT ReleaseDC(HWND window, HDC dc)
{
    if (window && !live(window, "ReleaseDC"))
        return 0;
    winshim::detail::releaseWindowDC(window, dc);
    return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (!live(window, "BeginPaint") || !paint)
        return nullptr;
    std::memset(paint, 0, sizeof *paint);
    // No update region is tracked, so the whole client area is reported as needing paint.
    GetClientRect(window, &paint->rcPaint);
    paint->hdc = winshim::detail::windowDC(window);
    return paint->hdc;
}

// Releases the DC that BeginPaint stored in the structure, so the caller has to pass the same one
// back.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (!live(window, "EndPaint"))
        return FALSE;
    if (paint)
        winshim::detail::releaseWindowDC(window, paint->hdc);
    return TRUE;
}

// ---- Timers --------------------------------------------------------------------------

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure)
{
    Desktop& d = desktop();
    if (window && !live(window, "SetTimer"))
        return 0;
    // Without a window the caller's id is ignored and a new one is made, so such a call adds a
    // timer and does not replace one.
    if (!window)
        id = 0x7F00 + d.nextTimerId++;
    // An interval of 0 counts as 1, so a timer set at clock 500 is due at 501 at the earliest.
    const std::uint64_t due = d.clock + std::max<UINT>(milliseconds, 1);
    for (Timer& t : d.timers) {
        if (t.window == window && t.id == id) {
            // Setting an existing pair of window and id restarts that timer with the new interval
            // and procedure.
            t = Timer{window, id, milliseconds, due, procedure, ++d.timerOrder};
            return window ? 1 : id;
        }
    }
    d.timers.push_back(Timer{window, id, milliseconds, due, procedure, ++d.timerOrder});
    return window ? 1 : id;
}

// FALSE means that no timer matched. It may be called from a timer's own callback, because
// advance() works on a copy there.
BOOL KillTimer(HWND window, UINT_PTR id)
{
    Desktop& d = desktop();
    if (window && !live(window, "KillTimer"))
        return FALSE;
    const auto removed = std::erase_if(d.timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    return removed ? TRUE : FALSE;
}

// Reads the simulated clock, so the time stands still between calls of advance().
DWORD GetTickCount()
{
    return winshim::ui::now();
}
