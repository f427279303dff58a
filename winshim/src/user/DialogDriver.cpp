// The test's user: each act sends what Windows sends when a person does it.
#include "winshim/dialogdriver.h"

#include "Desktop.h"
#include "WinText.h"
#include "WindowDC.h"

#include <algorithm>

namespace winshim {

using namespace ui::detail;

namespace {

// Integer midpoint of the window's screen rectangle: left 10 and right 31 give x = 20. help and
// contextMenu use it as the place where the person points.
POINT centreOnScreen(HWND item)
{
    RECT r{};
    GetWindowRect(item, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The button type is a number held in the low style bits, not a set of flags, so it is masked out
// and compared whole. Both the plain and the automatic radio type count.
bool isRadio(const Window& w)
{
    const UINT kind = w.style & BS_TYPEMASK;
    return w.kind == Kind::Button && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
}

// The radio buttons of the item's group: from the last WS_GROUP item at or
// before it up to the next WS_GROUP item.
void checkInGroup(HWND dialog, HWND item)
{
    const Window* d = find(dialog);
    if (!d)
        return;
    // One copy of the child handles; every iterator below points into it, so the list must not be
    // fetched again halfway.
    const std::vector<HWND> children = d->children;
    const auto at = std::find(children.begin(), children.end(), item);
    if (at == children.end())
        return;
    auto first = at;
    // Walks back from the item itself, so an item that carries WS_GROUP starts its own group.
    // Without such a style anywhere before it, the group starts at the first child.
    while (first != children.begin()) {
        const Window* w = find(*first);
        if (w && (w->style & WS_GROUP))
            break;
        --first;
    }
    for (auto it = first; it != children.end(); ++it) {
        Window* w = find(*it);
        if (!w)
            continue;
        // The first item may itself carry WS_GROUP, so only a later one ends the group. With A
        // (group), B, C, D (group) and a click on B, the walk starts at A, clears A and C, checks
        // B and stops at D.
        if (it != first && (w->style & WS_GROUP))
            break;
        // Other controls that sit inside the group, such as labels or check boxes, keep their
        // state.
        if (isRadio(*w))
            w->check = *it == item ? BST_CHECKED : BST_UNCHECKED;
    }
}

// A strip of tabs says how many tabs it has; any other window answers 0.
INT tabCount(HWND h)
{
    // This sends a real message, so the window's own procedure runs. Callers should treat it as a
    // call into foreign code, not as a plain read.
    return h ? static_cast<INT>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0)) : 0;
}

std::u16string tabText(HWND h, INT index)
{
    // Room for 255 characters and the terminator. A tab that cannot be read gives an empty string,
    // the same as a tab with an empty label.
    char16_t buffer[256] = {};
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = buffer;
    tab.cchTextMax = static_cast<INT>(std::size(buffer));
    if (!SendMessageW(h, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab)))
        return {};
    return std::u16string(buffer);
}

} // namespace

// Only the handle is kept. Each act and read looks the window up again, so a driver may outlive
// its dialog: acts are then refused and reads give their empty values.
DialogDriver::DialogDriver(HWND dialog) : dialog_(dialog) {}

// Looks at direct children only. When several share an id, the first in child order is the one all
// acts and reads by id reach.
HWND DialogDriver::item(INT id) const
{
    const Window* d = find(dialog_);
    if (!d)
        return nullptr;
    for (HWND child : d->children)
        if (const Window* c = find(child); c && c->id == id)
            return child;
    return nullptr;
}

// Always returns false, so an act can record the reason and fail in one statement. A refused click
// on item 5 might read "refused click 5: disabled".
bool DialogDriver::refuse(const char* act, INT id, const char* why) const
{
    recordIncident(std::string("refused ") + act + " " + std::to_string(id) + ": " + why);
    return false;
}

// The gate for acts that need an item a person could reach. The first failed test gives the
// recorded reason, so an item both hidden and disabled is reported as hidden. A handle returned
// here is live, which is why callers use find(h) without a null test until they send their first
// message.
HWND DialogDriver::usable(const char* act, INT id) const
{
    if (!find(dialog_)) {
        refuse(act, id, "the dialog is closed");
        return nullptr;
    }
    const HWND h = item(id);
    if (!h) {
        refuse(act, id, "no such item");
        return nullptr;
    }
    if (!IsWindowVisible(h)) {
        refuse(act, id, "hidden");
        return nullptr;
    }
    if (!IsWindowEnabled(h)) {
        refuse(act, id, "disabled");
        return nullptr;
    }
    return h;
}

bool DialogDriver::click(INT id)
{
    const HWND h = usable("click", id);
    if (!h)
        return false;
    Window* w = find(h);
    // A static never takes the focus here; it only reports the click, and only when its style asks
    // for that.
    if (w->kind == Kind::Static) {
        if (!(w->style & SS_NOTIFY))
            return refuse("click", id, "a static without SS_NOTIFY");
        notifyParent(h, STN_CLICKED);
        return true;
    }
    if (w->kind != Kind::Button)
        return refuse("click", id, "not a button");
    const UINT kind = w->style & BS_TYPEMASK;
    if (kind == BS_GROUPBOX)
        return refuse("click", id, "a group box");
    // The focus change runs notification handlers in the dialog, and these may destroy the button.
    // The window is therefore looked up again, and a button that is gone counts as a click that
    // was carried out.
    SetFocus(h);
    if (!(w = find(h)))
        return true;
    // Automatic types change their own state before the notification, so a BN_CLICKED handler
    // already reads the new value. Three-state boxes go 0, 1, 2 and back to 0. The plain check box
    // and radio types are left as they are: changing them is the dialog's work.
    if (kind == BS_AUTOCHECKBOX)
        w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    else if (kind == BS_AUTO3STATE)
        w->check = (w->check + 1) % 3;
    else if (kind == BS_AUTORADIOBUTTON)
        checkInGroup(w->parent, h);
    notifyParent(h, BN_CLICKED);
    return true;
}

bool DialogDriver::select(INT id, INT index)
{
    const HWND h = usable("select", id);
    if (!h)
        return false;
    const Window* w = find(h);
    // Combo and list boxes are ruled out first, so only other kinds are asked for tabs. A strip
    // has no entries of its own in the window record and goes its own way through selectTab.
    if (w->kind != Kind::ComboBox && w->kind != Kind::ListBox && tabCount(h) > 0)
        return selectTab(id, index);
    if (w->kind != Kind::ComboBox && w->kind != Kind::ListBox)
        return refuse("select", id, "not a combo box, list box or strip of tabs");
    if (index < 0 || static_cast<std::size_t>(index) >= w->entries.size())
        return refuse("select", id, "no such entry");
    // Handlers run during this call, so both the window and the index are checked afresh before
    // anything is changed.
    SetFocus(h);
    Window* c = find(h);
    if (!c)
        return true;
    // The dialog may have refilled the list when the focus came.
    if (static_cast<std::size_t>(index) >= c->entries.size())
        return refuse("select", id, "the entry went away");
    // The selection and the shown text are both set before the notification, since the handler is
    // likely to read them.
    if (c->kind == Kind::ComboBox) {
        c->current = index;
        c->text = c->entries[static_cast<std::size_t>(index)].text;
        notifyParent(h, CBN_SELCHANGE);
        return true;
    }
    // In a multiple list each act flips one entry and leaves the others, so selecting the same
    // index twice clears it again. In a single list only the current index moves.
    if (c->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
        c->entries[static_cast<std::size_t>(index)].selected = !c->entries[static_cast<std::size_t>(index)].selected;
    c->current = index;
    if (c->style & LBS_NOTIFY)
        notifyParent(h, LBN_SELCHANGE);
    return true;
}

// Works through click, which carries no position. The cursor is thus the only thing that tells the
// strip which tab was meant, and it must be set before the click.
bool DialogDriver::selectTab(INT id, INT index)
{
    const HWND h = item(id);
    if (index < 0 || index >= tabCount(h))
        return refuse("select", id, "no such tab");
    RECT tab{};
    if (!SendMessageW(h, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab)))
        return refuse("select", id, "the tab has no place");
    // A person clicks the tab where it is drawn.
    POINT p{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    // The tab's rectangle is in the strip's client coordinates, while the cursor is placed in
    // screen coordinates.
    ClientToScreen(h, &p);
    SetCursorPos(p.x, p.y);
    if (!click(id))
        return false;
    // The click may have closed the dialog or removed the strip, and that counts as success. If
    // the strip is still there, it must report the asked tab as current.
    const HWND after = item(id);
    if (after && tabCount(after) > 0 && SendMessageW(after, TCM_GETCURSEL, 0, 0) != index)
        return refuse("select", id, "the tab did not take the click");
    return true;
}

// Finds the index by exact text, the first match winning, then leaves the visibility checks and
// the notifications to select. A missing item ends in the same refusal as a missing text.
bool DialogDriver::selectText(INT id, std::u16string_view text)
{
    const Window* w = find(item(id));
    if (w && w->kind != Kind::ComboBox && w->kind != Kind::ListBox)
        for (INT i = 0; i < tabCount(w->handle); ++i)
            if (tabText(w->handle, i) == text)
                return select(id, i);
    if (w)
        for (std::size_t i = 0; i < w->entries.size(); ++i)
            if (w->entries[i].text == text)
                return select(id, static_cast<INT>(i));
    return refuse("select", id, "no entry with that text");
}

// The first click selects and the second reports, so select runs first with its own notification.
// A missing item passes the kind test on purpose: select then records why it failed.
bool DialogDriver::doubleClick(INT id, INT index)
{
    const Window* w = find(item(id));
    if (w && w->kind != Kind::ListBox)
        return refuse("double-click", id, "not a list box");
    if (!select(id, index))
        return false;
    // Looked up again because the selection handler may have closed the dialog.
    const Window* c = find(item(id));
    if (c && (c->style & LBS_NOTIFY))
        notifyParent(c->handle, LBN_DBLCLK);
    return true;
}

// Replaces the whole text, it does not append, and sends one change notification for all of it,
// not one for each character.
bool DialogDriver::type(INT id, std::u16string_view text)
{
    const HWND h = usable("type", id);
    if (!h)
        return false;
    const Window* w = find(h);
    const bool edit = w->kind == Kind::Edit;
    // The low two style bits hold the combo type. A drop-down list has no edit field, so nothing
    // can be typed into it.
    if (!edit && !(w->kind == Kind::ComboBox && (w->style & 0x3u) != CBS_DROPDOWNLIST))
        return refuse("type", id, "not an edit or editable combo box");
    SetFocus(h);
    Window* c = find(h);
    if (!c)
        return true;
    // The limit is read after the focus change, so a handler may still alter it. With a limit of
    // 5, "example" becomes "examp". The caret then stands at the end with nothing selected.
    c->text = std::u16string(text.substr(0, std::min<std::size_t>(text.size(), c->limit)));
    c->selStart = c->selEnd = static_cast<DWORD>(c->text.size());
    notifyParent(h, edit ? EN_CHANGE : CBN_EDITCHANGE);
    return true;
}

bool DialogDriver::focus(INT id)
{
    const HWND h = usable("focus", id);
    if (!h)
        return false;
    SetFocus(h);
    return true;
}

// Uses item rather than usable, so a control that was hidden or disabled while it had the focus
// can still be left. The focus goes to the dialog window itself, not to the next control.
bool DialogDriver::leave(INT id)
{
    const HWND h = item(id);
    if (!h)
        return refuse("leave", id, "no such item");
    if (GetFocus() != h)
        return refuse("leave", id, "it does not have the focus");
    SetFocus(dialog_);
    return true;
}

bool DialogDriver::spin(INT id, INT delta)
{
    const HWND h = usable("spin", id);
    if (!h)
        return false;
    const Window* w = find(h);
    if (w->kind != Kind::UpDown)
        return refuse("spin", id, "not an up-down control");
    const HWND parent = w->parent;
    NMUPDOWN nm{};
    nm.hdr = NMHDR{h, static_cast<UINT_PTR>(id), UDN_DELTAPOS};
    nm.iPos = w->udPos;
    nm.iDelta = delta;
    const bool horizontal = (w->style & UDS_HORZ) != 0;
    // The dialog is asked before the position changes. A nonzero answer keeps the old position,
    // and no scroll message follows.
    if (SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&nm)) != 0)
        return true; // the dialog kept the position
    Window* c = find(h);
    if (!c)
        return true;
    // An up-down range may run backwards, with low 100 and high 0, so the bounds are sorted before
    // clamping.
    const INT lo = std::min(c->udLow, c->udHigh), hi = std::max(c->udLow, c->udHigh);
    // The delta is read back from the structure because the handler may have changed it. The sum
    // is made in 64 bits so a large delta cannot overflow: in a range of 0 to 100, position 98
    // with delta 5 gives 103 and is held at 100.
    c->udPos = static_cast<INT>(std::clamp<std::int64_t>(std::int64_t{c->udPos} + nm.iDelta, lo, hi));
    const UINT message = horizontal ? WM_HSCROLL : WM_VSCROLL;
    // The new position is stored before this message, so a handler that asks the control gets the
    // same value. The message has room for only the low 16 bits of it.
    SendMessageW(parent, message, MAKEWPARAM(SB_THUMBPOSITION, c->udPos), reinterpret_cast<LPARAM>(h));
    SendMessageW(parent, message, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(h));
    return true;
}

// Only tells the parent; the bar's stored position is not changed here. As on Windows, the handler
// has to set it, so position() shows the old value until it does.
bool DialogDriver::scroll(INT id, INT code, INT position)
{
    const HWND h = usable("scroll", id);
    if (!h)
        return false;
    const Window* w = find(h);
    if (w->kind != Kind::ScrollBar)
        return refuse("scroll", id, "not a scroll bar");
    const UINT message = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(w->parent, message, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(h));
    return true;
}

// A disabled item is accepted, unlike in the acts that go through usable. The message goes to the
// dialog, with the item named inside the structure.
bool DialogDriver::help(INT id)
{
    const HWND h = item(id);
    if (!h)
        return refuse("help", id, "no such item");
    if (!IsWindowVisible(h))
        return refuse("help", id, "hidden");
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = id;
    info.hItemHandle = h;
    info.MousePos = centreOnScreen(h);
    SendMessageW(dialog_, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return true;
}

bool DialogDriver::contextMenu(INT id)
{
    const HWND h = item(id);
    if (!h)
        return refuse("context menu", id, "no such item");
    if (!IsWindowVisible(h))
        return refuse("context menu", id, "hidden");
    const POINT p = centreOnScreen(h);
    // The message carries screen coordinates in two 16-bit halves. The casts keep the low bits, so
    // a negative coordinate such as -3 travels as 0xFFFD and can be sign-extended by the receiver.
    SendMessageW(dialog_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h),
                 MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    return true;
}

// The coordinates are the dialog's client coordinates. The range covers moves and the left and
// right buttons; middle button and wheel messages are refused. Refusals carry id 0 because no item
// is involved.
bool DialogDriver::mouse(UINT message, INT x, INT y, WPARAM keys)
{
    if (message < WM_MOUSEMOVE || message > WM_RBUTTONDBLCLK)
        return refuse("mouse", 0, "not a mouse message");
    if (!find(dialog_))
        return refuse("mouse", 0, "the dialog is closed");
    POINT screen{x, y};
    ClientToScreen(dialog_, &screen);
    // The cursor is moved first so that a handler asking for its position agrees with the message.
    SetCursorPos(screen.x, screen.y);
    SendMessageW(dialog_, message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    return true;
}

// The coordinates are relative to the item, and the message goes straight to the item instead of
// the dialog.
bool DialogDriver::mouseOn(INT id, UINT message, INT x, INT y, WPARAM keys)
{
    if (message < WM_MOUSEMOVE || message > WM_RBUTTONDBLCLK)
        return refuse("mouse", id, "not a mouse message");
    const HWND h = usable("mouse", id);
    if (!h)
        return false;
    POINT screen{x, y};
    ClientToScreen(h, &screen);
    SetCursorPos(screen.x, screen.y);
    // A press moves the focus before the message arrives, as a click by a person would. The
    // handlers may destroy the item, hence the test before sending.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
        SetFocus(h);
    if (find(h))
        SendMessageW(h, message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    return true;
}

// Sends key down and key up directly to the item. No character message is made, so use type to
// enter text.
bool DialogDriver::key(INT id, UINT virtualKey)
{
    const HWND h = usable("key", id);
    if (!h)
        return false;
    SetFocus(h);
    if (find(h))
        SendMessageW(h, WM_KEYDOWN, virtualKey, 1);
    // The key-down handler may have closed the window. The value has the top two bits set, which
    // mark a key that was down and is now released, with a repeat count of 1.
    if (find(h))
        SendMessageW(h, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
    return true;
}

bool DialogDriver::setCursorOver(INT id)
{
    const HWND h = item(id);
    if (!h)
        return refuse("cursor", id, "no such item");
    if (!IsWindowVisible(h))
        return refuse("cursor", id, "hidden");
    // The dialog is asked first, and a nonzero answer means it has dealt with the cursor.
    // Otherwise the item's class cursor is used; without one, the cursor stays as it was.
    if (SendMessageW(dialog_, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)) != 0)
        return true;
    if (const Window* w = find(h); w && w->classCursor)
        SetCursor(w->classCursor);
    return true;
}

// The control type comes from the window kind together with its owner-draw style. The entry index
// matters only for combo and list boxes and is ignored for buttons and statics.
bool DialogDriver::drawItem(INT id, UINT action, UINT state, UINT entry)
{
    const HWND h = item(id);
    if (!h)
        return refuse("draw", id, "no such item");
    if (!IsWindowVisible(h))
        return refuse("draw", id, "hidden");
    const Window* w = find(h);
    DRAWITEMSTRUCT dis{};
    if (w->kind == Kind::Button && (w->style & BS_TYPEMASK) == BS_OWNERDRAW)
        dis.CtlType = ODT_BUTTON;
    else if (w->kind == Kind::Static && (w->style & SS_TYPEMASK) == SS_OWNERDRAW)
        dis.CtlType = ODT_STATIC;
    else if (w->kind == Kind::ComboBox && (w->style & CBS_OWNERDRAWFIXED))
        dis.CtlType = ODT_COMBOBOX;
    else if (w->kind == Kind::ListBox && (w->style & LBS_OWNERDRAWFIXED))
        dis.CtlType = ODT_LISTBOX;
    else
        return refuse("draw", id, "not owner-drawn");
    const bool list = dis.CtlType == ODT_COMBOBOX || dis.CtlType == ODT_LISTBOX;
    if (list && entry >= w->entries.size())
        return refuse("draw", id, "no such entry");
    dis.CtlID = static_cast<UINT>(id);
    dis.itemID = list ? entry : 0;
    dis.itemAction = action;
    // The disabled flag is added from the window's real state, so callers need not pass it.
    dis.itemState = state | (w->enabled ? 0u : ODS_DISABLED);
    dis.hwndItem = h;
    // The rectangle is moved to the origin: 10 to 60 becomes 0 to 50. It covers the whole control,
    // also when a single list entry is drawn.
    dis.rcItem = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    // Going through the unsigned 32-bit type stops sign extension: data of -1 arrives as
    // 0xFFFFFFFF, not as a wider value with all bits set.
    dis.itemData = list ? static_cast<ULONG_PTR>(static_cast<std::uint32_t>(w->entries[entry].data)) : 0;
    // The device context is held only around the send, so a handler must not keep it.
    dis.hDC = winshim::detail::windowDC(h);
    SendMessageW(dialog_, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&dis));
    winshim::detail::releaseWindowDC(h, dis.hDC);
    return true;
}

void DialogDriver::advance(DWORD milliseconds)
{
    // The qualifier is needed: a plain advance here would call this method again without end.
    ui::advance(milliseconds);
}

// ---- Reads -------------------------------------------------------------------------

std::u16string DialogDriver::text(INT id) const
{
    // A missing item and an item with empty text both give an empty string; exists tells them
    // apart.
    const Window* w = find(item(id));
    return w ? w->text : std::u16string();
}

std::u16string DialogDriver::caption() const
{
    const Window* w = find(dialog_);
    return w ? w->text : std::u16string();
}

bool DialogDriver::exists(INT id) const
{
    return item(id) != nullptr;
}

bool DialogDriver::visible(INT id) const
{
    const HWND h = item(id);
    return h && IsWindowVisible(h);
}

bool DialogDriver::enabled(INT id) const
{
    const Window* w = find(item(id));
    return w && w->enabled;
}

UINT DialogDriver::checked(INT id) const
{
    const Window* w = find(item(id));
    return w ? w->check : BST_UNCHECKED;
}

std::vector<std::u16string> DialogDriver::items(INT id) const
{
    std::vector<std::u16string> out;
    if (const Window* w = find(item(id)))
        for (const Entry& e : w->entries)
            out.push_back(e.text);
    return out;
}

std::vector<LONG> DialogDriver::itemData(INT id) const
{
    std::vector<LONG> out;
    if (const Window* w = find(item(id)))
        for (const Entry& e : w->entries)
            out.push_back(e.data);
    return out;
}

INT DialogDriver::selection(INT id) const
{
    // For a multiple list this is the lowest selected index, not the caret that current holds.
    // Without a selection, or without the item, it is -1.
    const Window* w = find(item(id));
    if (!w)
        return -1;
    if (w->kind == Kind::ListBox && (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))) {
        const auto s = selections(id);
        return s.empty() ? -1 : s.front();
    }
    return w->current;
}

// Gives one form for both list types: a multiple list yields its selected indices in rising order,
// any other window at most its current index.
std::vector<INT> DialogDriver::selections(INT id) const
{
    std::vector<INT> out;
    const Window* w = find(item(id));
    if (!w)
        return out;
    if (w->kind == Kind::ListBox && (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))) {
        for (std::size_t i = 0; i < w->entries.size(); ++i)
            if (w->entries[i].selected)
                out.push_back(static_cast<INT>(i));
    } else if (w->current >= 0) {
        out.push_back(w->current);
    }
    return out;
}

INT DialogDriver::defaultButton() const
{
    const Window* w = find(dialog_);
    return w ? w->defId : 0;
}

UINT DialogDriver::buttonStyle(INT id) const
{
    // A missing item gives 0, which is also the value of an ordinary push button.
    const Window* w = find(item(id));
    return w ? (w->style & BS_TYPEMASK) : 0;
}

RECT DialogDriver::rect(INT id) const
{
    const Window* w = find(item(id));
    return w ? w->rect : RECT{};
}

INT DialogDriver::position(INT id) const
{
    const Window* w = find(item(id));
    if (!w)
        return 0;
    // SB_CTL picks the bar state of a scroll bar control, as distinct from a window's own
    // horizontal and vertical bars.
    return w->kind == Kind::UpDown ? w->udPos : w->bars[SB_CTL].pos;
}

std::string DialogDriver::cursor() const
{
    return ui::cursorName(GetCursor());
}

bool DialogDriver::open() const
{
    // A dialog marked as ended counts as closed even while its window can still be found, so the
    // other reads may go on answering after this turns false.
    const Window* w = find(dialog_);
    return w && !w->ended;
}

// Writes a header line, then one line for each child in child order, so that two states can be
// compared as text. A combo box might show as: 7 combobox "B" sel=1 items=[A|B].
std::string DialogDriver::dump() const
{
    const Window* d = find(dialog_);
    if (!d)
        return "dialog closed\n";
    // Quotes and backslashes are escaped and a line feed is written as \n, so a text with several
    // lines stays on one line of the dump.
    auto quoted = [](std::u16string_view t) {
        std::string out = "\"";
        for (char c : narrow(t)) {
            if (c == '"' || c == '\\')
                out += '\\';
            if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        return out + "\"";
    };
    std::string out = "dialog " + std::to_string(d->templateId) + " " + quoted(d->text) + " " +
                      std::to_string(d->rect.right - d->rect.left) + "x" + std::to_string(d->rect.bottom - d->rect.top) +
                      "\n";
    // Copied because asking a child for its tabs runs its procedure, which could change the
    // dialog's child list during the loop.
    const std::vector<HWND> children = d->children;
    for (HWND child : children) {
        const Window* peek = find(child);
        if (!peek)
            continue;
        // Asked first: the strip's procedure answers, and the window is then looked up again.
        std::string tabs;
        if (peek->kind != Kind::ComboBox && peek->kind != Kind::ListBox)
            if (const INT count = tabCount(child); count > 0) {
                tabs = " sel=" + std::to_string(SendMessageW(child, TCM_GETCURSEL, 0, 0)) + " tabs=[";
                for (INT i = 0; i < count; ++i)
                    tabs += (i ? "|" : "") + narrow(tabText(child, i));
                tabs += "]";
            }
        const Window* w = find(child);
        if (!w)
            continue;
        out += "  " + std::to_string(w->id) + " " + kindName(*w);
        if (!w->visible)
            out += " hidden";
        if (!w->enabled)
            out += " disabled";
        if (GetFocus() == child)
            out += " focus";
        out += " " + quoted(w->text);
        if (w->kind == Kind::Button && w->check == BST_CHECKED)
            out += " checked";
        if (w->kind == Kind::Button && w->check == BST_INDETERMINATE)
            out += " indeterminate";
        if (w->kind == Kind::ComboBox || w->kind == Kind::ListBox) {
            const auto s = selections(w->id);
            if (w->kind == Kind::ListBox && (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))) {
                out += " sel=[";
                for (std::size_t i = 0; i < s.size(); ++i)
                    out += (i ? "," : "") + std::to_string(s[i]);
                out += "]";
            } else {
                out += " sel=" + std::to_string(w->current);
            }
            out += " items=[";
            for (std::size_t i = 0; i < w->entries.size(); ++i)
                out += (i ? "|" : "") + narrow(w->entries[i].text);
            out += "]";
        }
        out += tabs;
        if (w->kind == Kind::UpDown)
            out += " pos=" + std::to_string(w->udPos);
        if (w->kind == Kind::ScrollBar)
            out += " pos=" + std::to_string(w->bars[SB_CTL].pos);
        out += "\n";
    }
    return out;
}

} // namespace winshim
