// The built-in behaviour of controls and dialogs: what they answer to the
// program. None of it notifies the parent; notifications come from the
// user's acts (DialogDriver) and from focus changes.
#include "Desktop.h"

#include "WinText.h"

#include <algorithm>
#include <cstring>

namespace winshim::ui::detail {
namespace {

// Answers WM_GETTEXT. The size counts the terminator, so at most size - 1 characters are copied:
// "Hello" with size 4 gives "Hel" and the answer 3.
LRESULT copyText(std::u16string_view text, WPARAM size, LPARAM buffer)
{
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    // A size of 0 has to leave here, or size - 1 below would wrap to a huge count.
    if (!out || size == 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

// CB_GETLBTEXT and LB_GETTEXT have no buffer size: the caller sizes the
// buffer by the ...TEXTLEN answer first, as on Windows.
LRESULT copyEntry(const Window& w, WPARAM index, LPARAM buffer, LRESULT error)
{
    if (index >= w.entries.size() || !buffer)
        return error;
    const std::u16string& text = w.entries[index].text;
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    std::copy(text.begin(), text.end(), out);
    // The terminator is one unit more than the ...TEXTLEN answer, so the buffer needs length + 1
    // characters.
    out[text.size()] = 0;
    return static_cast<LRESULT>(text.size());
}

// Searches without regard to case, for the whole text or a prefix, and gives the index of the
// first hit or the caller's error value.
LRESULT findEntry(const Window& w, WPARAM start, LPARAM text, bool exact, LRESULT error)
{
    const std::u16string_view wanted = wideView(reinterpret_cast<const WCHAR*>(text));
    const std::size_t n = w.entries.size();
    if (n == 0)
        return error;
    // The search begins after start and wraps, so start itself is tried last: with 3 entries and
    // start 1 the order is 2, 0, 1. A start of -1 or past the end begins at 0. The cast to INT
    // accepts -1 whether it came as 32 or 64 bits.
    const std::size_t first = static_cast<INT>(start) < 0 || start >= n ? 0 : start + 1;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (first + k) % n;
        const std::u16string_view have = w.entries[i].text;
        if (exact ? equalNoCase(have, wanted)
                  : (have.size() >= wanted.size() && equalNoCase(have.substr(0, wanted.size()), wanted)))
            return static_cast<LRESULT>(i);
    }
    return error;
}

// Shared by the add and insert messages of both list kinds; an index of -1 appends. An index equal
// to the count is also valid, and a larger one gives -1, the value of both CB_ERR and LB_ERR.
LRESULT insertEntry(Window& w, WPARAM at, LPARAM text)
{
    Entry e;
    e.text = std::u16string(wideView(reinterpret_cast<const WCHAR*>(text)));
    std::size_t index = static_cast<INT>(at) < 0 ? w.entries.size() : at;
    if (index > w.entries.size())
        return -1;
    w.entries.insert(w.entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(e));
    // Keeps the selection on the same entry when something goes in at or before it: with current
    // 2, an insert at 1 or at 2 makes it 3. No selection (-1) stays as it is, since index is not
    // negative.
    if (w.current >= static_cast<INT>(index))
        ++w.current;
    return static_cast<LRESULT>(index);
}

// Removes an entry and answers how many remain. The selection follows its entry down by one, or
// becomes -1 when that entry itself goes.
LRESULT deleteEntry(Window& w, WPARAM index, LRESULT error)
{
    if (index >= w.entries.size())
        return error;
    w.entries.erase(w.entries.begin() + static_cast<std::ptrdiff_t>(index));
    if (w.current == static_cast<INT>(index))
        w.current = -1;
    else if (w.current > static_cast<INT>(index))
        --w.current;
    return static_cast<LRESULT>(w.entries.size());
}

// Tells which of two selection models a list box uses: the single w.current, or the selected flag
// of each entry. Messages that belong to the other model answer LB_ERR.
bool multiple(const Window& w)
{
    return (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// Combo box messages. The window text doubles as the shown selection, so the cases that select an
// entry also copy its text into w.text, and a failed CB_SETCURSEL empties it.
LRESULT comboMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CB_ADDSTRING: return insertEntry(w, static_cast<WPARAM>(-1), lParam);
    case CB_INSERTSTRING: return insertEntry(w, wParam, lParam);
    case CB_DELETESTRING: return deleteEntry(w, wParam, CB_ERR);
    case CB_RESETCONTENT:
        w.entries.clear();
        w.current = -1;
        w.text.clear();
        return TRUE;
    case CB_GETCOUNT: return static_cast<LRESULT>(w.entries.size());
    case CB_GETCURSEL: return w.current;
    case CB_SETCURSEL:
        // An index of -1 is huge as a WPARAM and lands here too, so deselecting on purpose also
        // answers CB_ERR.
        if (wParam >= w.entries.size()) {
            w.current = -1;
            w.text.clear();
            return CB_ERR;
        }
        w.current = static_cast<INT>(wParam);
        w.text = w.entries[wParam].text;
        return w.current;
    case CB_GETLBTEXT: return copyEntry(w, wParam, lParam, CB_ERR);
    case CB_GETLBTEXTLEN:
        return wParam < w.entries.size() ? static_cast<LRESULT>(w.entries[wParam].text.size()) : CB_ERR;
    case CB_GETITEMDATA: return wParam < w.entries.size() ? w.entries[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
        if (wParam >= w.entries.size())
            return CB_ERR;
        w.entries[wParam].data = static_cast<LONG>(lParam);
        return TRUE;
    case CB_FINDSTRING: return findEntry(w, wParam, lParam, false, CB_ERR);
    case CB_FINDSTRINGEXACT: return findEntry(w, wParam, lParam, true, CB_ERR);
    case CB_SELECTSTRING: {
        const LRESULT i = findEntry(w, wParam, lParam, false, CB_ERR);
        // Without a match the old selection and text stay, unlike CB_SETCURSEL with a bad index.
        if (i != CB_ERR) {
            w.current = static_cast<INT>(i);
            w.text = w.entries[static_cast<std::size_t>(i)].text;
        }
        return i;
    }
    // A limit of 0 asks for the largest one. The value is just stored; WM_SETTEXT in textMessage
    // does not consult it.
    case CB_LIMITTEXT: w.limit = wParam ? static_cast<DWORD>(wParam) : 0x7FFFFFFE; return TRUE;
    default: return 0;
    }
}

// List box messages. Unlike a combo box, a list box leaves w.text alone when its selection
// changes.
LRESULT listMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LB_ADDSTRING: return insertEntry(w, static_cast<WPARAM>(-1), lParam);
    case LB_INSERTSTRING: return insertEntry(w, wParam, lParam);
    case LB_DELETESTRING: return deleteEntry(w, wParam, LB_ERR);
    case LB_RESETCONTENT:
        w.entries.clear();
        w.current = -1;
        return 0;
    case LB_GETCOUNT: return static_cast<LRESULT>(w.entries.size());
    case LB_GETTEXT: return copyEntry(w, wParam, lParam, LB_ERR);
    case LB_GETTEXTLEN:
        return wParam < w.entries.size() ? static_cast<LRESULT>(w.entries[wParam].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return wParam < w.entries.size() ? w.entries[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
        if (wParam >= w.entries.size())
            return LB_ERR;
        w.entries[wParam].data = static_cast<LONG>(lParam);
        return TRUE;
    case LB_FINDSTRINGEXACT: return findEntry(w, wParam, lParam, true, LB_ERR);
    case LB_SELECTSTRING: {
        if (multiple(w))
            return LB_ERR;
        const LRESULT i = findEntry(w, wParam, lParam, false, LB_ERR);
        if (i != LB_ERR)
            w.current = static_cast<INT>(i);
        return i;
    }
    case LB_GETCURSEL: return w.current;
    case LB_SETCURSEL:
        if (multiple(w))
            return LB_ERR;
        if (wParam >= w.entries.size()) {
            w.current = -1;
            return LB_ERR;
        }
        w.current = static_cast<INT>(wParam);
        return w.current;
    case LB_SETSEL: {
        if (!multiple(w))
            return LB_ERR;
        // Here the index is in lParam and the on/off flag in wParam. Going through UINT keeps the
        // low 32 bits, so -1 is recognised whether or not it was sign-extended.
        const auto index = static_cast<INT>(static_cast<UINT>(lParam));
        // Index -1 sets or clears the flag on the whole list and leaves w.current where it was.
        if (index == -1) {
            for (Entry& e : w.entries)
                e.selected = wParam != 0;
            return 0;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= w.entries.size())
            return LB_ERR;
        w.entries[static_cast<std::size_t>(index)].selected = wParam != 0;
        // In a multiple-selection list w.current records the entry last touched, even when it was
        // just deselected.
        w.current = index;
        return 0;
    }
    case LB_GETSEL:
        if (wParam >= w.entries.size())
            return LB_ERR;
        return multiple(w) ? w.entries[wParam].selected : static_cast<INT>(wParam) == w.current;
    case LB_GETSELCOUNT:
        if (!multiple(w))
            return LB_ERR;
        return std::count_if(w.entries.begin(), w.entries.end(), [](const Entry& e) { return e.selected; });
    case LB_GETSELITEMS: {
        if (!multiple(w))
            return LB_ERR;
        auto* out = reinterpret_cast<INT*>(lParam);
        LRESULT n = 0;
        // Writes indices in ascending order and stops at the caller's capacity in wParam: with 0,
        // 2 and 3 selected and room for 2, it writes 0 and 2 and answers 2. A null buffer gives 0.
        for (std::size_t i = 0; i < w.entries.size() && out && static_cast<WPARAM>(n) < wParam; ++i)
            if (w.entries[i].selected)
                out[n++] = static_cast<INT>(i);
        return n;
    }
    default: return 0;
    }
}

// Button messages. Setting the check or the style changes the state silently; BM_CLICK is the one
// that tells the parent.
LRESULT buttonMessage(Window& w, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case BM_GETCHECK: return w.check;
    case BM_SETCHECK: w.check = static_cast<UINT>(wParam); return 0;
    case BM_GETSTATE: return w.check;
    case BM_SETSTYLE:
        // Replaces just the type bits, so the other style flags survive a change such as push
        // button to default push button.
        w.style = (w.style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        return 0;
    case BM_CLICK:
        // A program-made click behaves as the user's, as on Windows.
        if (w.enabled && find(w.parent)) {
            const UINT kind = w.style & BS_TYPEMASK;
            const HWND self = w.handle;
            // The mark flips before the parent is told, so a handler of BN_CLICKED that asks for
            // the check gets the new state. Other button types are left for the program to update.
            if (kind == BS_AUTOCHECKBOX)
                w.check = w.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            // The handler may destroy this button, so w is not used after the call.
            notifyParent(self, BN_CLICKED);
        }
        return 0;
    default: return 0;
    }
}

// Edit control messages. The selection is kept as selStart <= selEnd, both within the text length.
LRESULT editMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case EM_LIMITTEXT: w.limit = wParam ? static_cast<DWORD>(wParam) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return w.limit;
    case EM_SETSEL: {
        const auto length = static_cast<DWORD>(w.text.size());
        auto start = static_cast<INT>(wParam);
        auto end = static_cast<INT>(lParam);
        // A negative start drops the selection and puts the caret at the end of the text.
        if (start < 0) {
            w.selStart = w.selEnd = length;
            return 0;
        }
        // A negative end means up to the end of the text, so the pair 0, -1 selects everything.
        if (end < 0)
            end = static_cast<INT>(length);
        // The ends may come in either order and are cut to the length: for 5 characters, 4 and 2
        // give 2 to 4, while 3 and 99 give 3 to 5.
        w.selStart = std::min<DWORD>(static_cast<DWORD>(std::min(start, end)), length);
        w.selEnd = std::min<DWORD>(static_cast<DWORD>(std::max(start, end)), length);
        return 0;
    }
    case EM_GETSEL:
        if (auto* s = reinterpret_cast<DWORD*>(wParam))
            *s = w.selStart;
        if (auto* e = reinterpret_cast<DWORD*>(lParam))
            *e = w.selEnd;
        // The packed answer has 16 bits for each end and is capped at 65535. The optional pointers
        // receive the full values.
        return MAKELONG(std::min<DWORD>(w.selStart, 0xFFFF), std::min<DWORD>(w.selEnd, 0xFFFF));
    default: return 0;
    }
}

// Up-down control messages. The 16-bit forms pack their values into words, the 32-bit forms use
// whole parameters, and both work on the same fields.
LRESULT upDownMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UDM_SETRANGE:
        // The low word carries the upper bound and the high word the lower one, the reverse of the
        // parameter order in UDM_SETRANGE32. The SHORT casts keep negative bounds negative.
        w.udHigh = static_cast<SHORT>(LOWORD(lParam));
        w.udLow = static_cast<SHORT>(HIWORD(lParam));
        return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(w.udHigh), static_cast<WORD>(w.udLow));
    case UDM_SETRANGE32:
        w.udLow = static_cast<INT>(wParam);
        w.udHigh = static_cast<INT>(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (auto* low = reinterpret_cast<INT*>(wParam))
            *low = w.udLow;
        if (auto* high = reinterpret_cast<INT*>(lParam))
            *high = w.udHigh;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const INT old = w.udPos;
        const INT asked = message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<INT>(lParam);
        // udLow may be greater than udHigh, for a control that counts backwards, and std::clamp
        // needs its bounds in order. With udLow 100 and udHigh 0, a request for 120 gives 100.
        w.udPos = std::clamp(asked, std::min(w.udLow, w.udHigh), std::max(w.udLow, w.udHigh));
        return old;
    }
    // A high word of 0 reports success; the low word holds the position cut to 16 bits.
    case UDM_GETPOS: return MAKELONG(static_cast<WORD>(w.udPos), 0);
    case UDM_GETPOS32:
        if (auto* error = reinterpret_cast<BOOL*>(lParam))
            *error = FALSE;
        return w.udPos;
    case UDM_SETBUDDY: {
        const HWND old = w.buddy;
        w.buddy = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(w.buddy);
    default: return 0;
    }
}

// Passes the scroll bar messages to the public scroll functions, so both routes share the same
// state and clamping. SB_CTL is valid because controlProc sends just Kind::ScrollBar windows here.
LRESULT scrollMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND self = w.handle;
    switch (message) {
    case SBM_SETSCROLLINFO: return SetScrollInfo(self, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lParam), FALSE);
    case SBM_GETSCROLLINFO: return GetScrollInfo(self, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam));
    case SBM_SETPOS: return SetScrollPos(self, SB_CTL, static_cast<INT>(wParam), FALSE);
    case SBM_GETPOS: return GetScrollPos(self, SB_CTL);
    case SBM_SETRANGE: {
        // The mask names the range alone, so the zero page and position are ignored. SetScrollInfo
        // still moves the current position into the new range.
        SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<INT>(wParam), static_cast<INT>(lParam), 0, 0, 0};
        SetScrollInfo(self, SB_CTL, &si, FALSE);
        return 0;
    }
    default: return 0;
    }
}

// Text of a window: a list-only combo box shows its selected entry.
LRESULT textMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // A separate flag is needed because 0 is also a real answer, for instance the length of an
    // empty text.
    handled = true;
    switch (message) {
    case WM_SETTEXT:
        w.text = std::u16string(wideView(reinterpret_cast<const WCHAR*>(lParam)));
        // The old selection could lie past the end of the new text, so it goes back to the start.
        if (w.kind == Kind::Edit)
            w.selStart = w.selEnd = 0;
        return TRUE;
    case WM_GETTEXT: return copyText(w.text, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w.text.size());
    default: handled = false; return 0;
    }
}

} // namespace

// The built-in procedure of controls. Focus comes first, then the text messages that the kinds
// have in common, then the messages of the particular kind. An unknown handle or message gives 0.
LRESULT controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = find(window);
    if (!w)
        return 0;
    // A control tells its dialog about the focus from its own procedure, so
    // a procedure that replaced it decides whether the dialog hears of it.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        focusNotify(window, message == WM_SETFOCUS);
        return 0;
    }
    bool handled = false;
    const LRESULT r = textMessage(*w, message, wParam, lParam, handled);
    if (handled)
        return r;
    switch (w->kind) {
    case Kind::ComboBox: return comboMessage(*w, message, wParam, lParam);
    case Kind::ListBox: return listMessage(*w, message, wParam, lParam);
    case Kind::Button: return buttonMessage(*w, message, wParam, lParam);
    case Kind::Edit: return editMessage(*w, message, wParam, lParam);
    case Kind::UpDown: return upDownMessage(*w, message, wParam, lParam);
    case Kind::ScrollBar: return scrollMessage(*w, message, wParam, lParam);
    default: return 0;
    }
}

// The dialog's own procedure sees each message first, and a nonzero answer from it is returned as
// it is. Zero lets the built-in text and default-button handling run.
LRESULT dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = find(window);
    if (!w)
        return 0;
    if (const DLGPROC procedure = w->dlgProc) {
        const INT_PTR r = procedure(window, message, wParam, lParam);
        if (r != 0)
            return r;
        // The procedure may have destroyed the dialog, so the handle is looked up again before w
        // is used.
        w = find(window);
        if (!w)
            return 0;
    }
    bool handled = false;
    const LRESULT r = textMessage(*w, message, wParam, lParam, handled);
    if (handled)
        return r;
    switch (message) {
    // The high word says that the low word is a default id, as callers of DM_GETDEFID expect.
    case DM_GETDEFID: return MAKELONG(static_cast<WORD>(w->defId), DC_HASDEFID);
    case DM_SETDEFID: {
        // The old default button goes back to a plain push button and the
        // new one becomes the default, as the dialog manager does.
        const INT old = w->defId;
        w->defId = static_cast<INT>(wParam);
        for (HWND child : w->children) {
            Window* c = find(child);
            if (!c || c->kind != Kind::Button)
                continue;
            // The type is read once, before either change, so both tests below see the button as
            // it was on entry.
            const UINT kind = c->style & BS_TYPEMASK;
            // The last condition keeps the button as default when the same id is set again.
            // Changing from 1 to 2 turns button 1 plain and button 2 into the default; other
            // types, such as owner-drawn ones, are left alone.
            if (c->id == old && kind == BS_DEFPUSHBUTTON && old != w->defId)
                c->style = (c->style & ~BS_TYPEMASK) | BS_PUSHBUTTON;
            if (c->id == w->defId && kind == BS_PUSHBUTTON)
                c->style = (c->style & ~BS_TYPEMASK) | BS_DEFPUSHBUTTON;
        }
        return TRUE;
    }
    default: return 0;
    }
}

} // namespace winshim::ui::detail

using namespace winshim::ui::detail;

// Answers 0 to any message; the built-in dialog behaviour is in dialogProc above.
LRESULT DefDlgProcW(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}
