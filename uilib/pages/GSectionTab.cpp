/*
 * Draws a row of tabs on an owner-drawn dialog item and ties the selected tab to the paper section
 * setting. GTabStrip keeps labels, widths and selection and does the painting, while
 * GSectionTabControl fills it from the binding and replaces the item's window procedure to get
 * keys, focus and tab queries. A click changes the selection and is stored at once; an arrow key
 * changes it and asks for a repaint, and the control stores it when that repaint arrives. A shared
 * table leads from a window to its control, so an entry must be gone before its control is.
 */
#include "GSectionTab.h"

#include "GUiHelpers.h"

#include "winshim/gdi.h"
#include "winshim/user.h"

#include <algorithm>
#include <unordered_map>

namespace {

/// A memory DC with the dialog font, for measuring.
struct FontDC {
    // A DC made from nullptr matches the screen, so widths measured with it agree with what is
    // drawn on the page.
    FontDC() : dc(CreateCompatibleDC(nullptr))
    {
        if (dc != nullptr)
            previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    }
    ~FontDC()
    {
        if (dc == nullptr)
            return;
        // The DC's first font goes back before the DC is deleted. The dialog font is a stock
        // object and needs no deletion.
        if (previous != nullptr)
            SelectObject(dc, previous);
        DeleteDC(dc);
    }
    // A copy would delete the same DC a second time.
    FontDC(const FontDC&) = delete;
    FontDC& operator=(const FontDC&) = delete;

    HDC dc;
    HGDIOBJ previous = nullptr;
};

// Gives 0 for a null DC, empty text or a failed measurement, so callers can add the result without
// a check.
int textWidth(HDC dc, const char16_t* text, int length)
{
    SIZE size{};
    if (dc == nullptr || length <= 0 || !GetTextExtentPoint32W(dc, text, length, &size))
        return 0;
    return size.cx;
}

// LineTo leaves out the end point, so callers pass a point one pixel beyond the last one they
// want. A bottom edge that must reach column 0 therefore ends at -1.
void line(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    // A pen cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(dc, previous);
    DeleteObject(pen);
}

// FillRect leaves out the right column and the bottom row, which matches the half-open rectangles
// used by tabRect and hitTest.
void fill(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

constexpr COLORREF kBlack = RGB(0, 0, 0);

/// Each live strip item with its control and the procedure it had before.
struct StripEntry {
    GSectionTabControl* control;
    WNDPROC previous;
};
std::unordered_map<HWND, StripEntry>& strips()
{
    // Built on first use; 64 is the number of buckets to begin with, not a limit on strips.
    static std::unordered_map<HWND, StripEntry> table(64);
    return table;
}

LRESULT stripProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The address of this function also serves as a mark: unsubclass compares it with the window's
    // current procedure to see whether the replacement is still in place.
    return GSectionTabControl::subclassProcedure(window, message, wParam, lParam);
}

} // namespace

// ---- GTabStrip ------------------------------------------------------------------------------

void GTabStrip::attach(HWND__* window, int itemId)
{
    // Must run before tabs are added, since it sets the count back to 0. The client size is taken
    // once here, and drawing and clipping use that copy from then on.
    window_ = window;
    itemId_ = itemId;
    count_ = 0;
    selection_ = 0;
    RECT client{};
    GetClientRect(GetDlgItem(window, itemId), &client);
    clientRight_ = client.right;
    clientBottom_ = client.bottom;
}

HWND__* GTabStrip::item() const
{
    return GetDlgItem(window_, itemId_);
}

int GTabStrip::measure(const RWWString& label) const
{
    FontDC font;
    // Four spaces of padding are added to the label, and a short label still gets minTabWidth.
    const int width = textWidth(font.dc, label.data(), static_cast<int>(label.length())) +
                      textWidth(font.dc, u"    ", 4);
    return std::max(width, minTabWidth);
}

int GTabStrip::unitHeight() const
{
    FontDC font;
    SIZE size{};
    if (font.dc == nullptr || !GetTextExtentPoint32W(font.dc, u"Ag", 2, &size))
        return 0;
    return size.cy;
}

// Returns the new tab's index, or -1 when the strip is full. With two tabs present the new one
// gets index 2.
int GTabStrip::addTab(const RWWString& label)
{
    if (count_ >= maxTabs)
        return -1;
    labels_[count_] = label;
    widths_[count_] = measure(label);
    return count_++;
}

void GTabStrip::removeTab(int index)
{
    if (index < 0 || index >= count_)
        return;
    for (int i = index; i + 1 < count_; ++i) {
        labels_[i] = labels_[i + 1];
        widths_[i] = widths_[i + 1];
    }
    --count_;
    labels_[count_] = RWWString();
    widths_[count_] = 0;
    // Removing the selected tab, or leaving the selection past the end, falls back to the first
    // tab. With three tabs and the last selected, removing index 2 selects 0.
    if (selection_ == index || selection_ >= count_)
        selection_ = 0;
}

void GTabStrip::setLabel(int index, const RWWString& label)
{
    if (index < 0 || index >= count_)
        return;
    labels_[index] = label;
    widths_[index] = measure(label);
}

void GTabStrip::select(int index)
{
    // An index out of range leaves the selection alone. Nothing is repainted here, unlike in
    // selectNext and selectPrevious.
    if (index >= 0 && index < count_)
        selection_ = static_cast<std::int16_t>(index);
}

void GTabStrip::selectNext()
{
    if (selection_ + 1 >= count_)
        return;
    ++selection_;
    // The repaint does more than show the change: the control compares and stores the selection
    // while handling the resulting WM_DRAWITEM.
    InvalidateRect(item(), nullptr, TRUE);
}

void GTabStrip::selectPrevious()
{
    if (selection_ <= 0)
        return;
    --selection_;
    InvalidateRect(item(), nullptr, TRUE);
}

RWWString GTabStrip::label(int index) const
{
    return index >= 0 && index < count_ ? labels_[index] : RWWString();
}

int GTabStrip::width(int index) const
{
    return index >= 0 && index < count_ ? widths_[index] : 0;
}

// The selected tab reaches 2 pixels further left, right and up than it would unselected, so it
// overlaps its neighbours. With widths 60 and 50, tab 1 spans 62 to 112 unselected and 60 to 114
// selected. With a text height of 13 the bottom is 13 * 3 / 2 + 2 = 21.
void GTabStrip::tabRect(int index, RECT& rect) const
{
    const bool selected = index == selection_;
    int left = selected ? 0 : 2;
    for (int i = 0; i < index && i < count_; ++i)
        left += widths_[i];
    rect.left = left;
    rect.top = selected ? 0 : 2;
    rect.right = left + width(index) + (selected ? 4 : 0);
    rect.bottom = unitHeight() * 3 / 2 + 2;
}

int GTabStrip::hitTest()
{
    POINT point{};
    // The click arrives as WM_COMMAND, which carries no position, so the cursor is asked for
    // directly.
    GetCursorPos(&point);
    ScreenToClient(item(), &point);
    for (int i = 0; i < count_; ++i) {
        RECT rect{};
        tabRect(i, rect);
        // Where the selected tab overlaps its left neighbour the lower index is found first and
        // wins. A point outside the tabs keeps the old selection.
        if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom) {
            selection_ = static_cast<std::int16_t>(i);
            break;
        }
    }
    return selection_;
}

// An item that is not the strip only gets a raised one-pixel frame, lit at the left and top and
// shaded at the right and bottom.
void GTabStrip::drawItem(const DRAWITEMSTRUCT& item, bool isStrip)
{
    if (item.hDC == nullptr)
        return;
    if (isStrip) {
        drawAll(item.hDC, (item.itemState & ODS_FOCUS) != 0);
        return;
    }
    const RECT& r = item.rcItem;
    line(item.hDC, GetSysColor(COLOR_BTNHIGHLIGHT), r.left, r.bottom - 1, r.left, r.top);
    line(item.hDC, GetSysColor(COLOR_BTNHIGHLIGHT), r.left, r.top, r.right - 1, r.top);
    line(item.hDC, GetSysColor(COLOR_BTNSHADOW), r.right - 1, r.top, r.right - 1, r.bottom - 1);
    line(item.hDC, GetSysColor(COLOR_BTNSHADOW), r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1);
}

void GTabStrip::redraw(HWND__* window, bool focused)
{
    HDC dc = GetDC(window);
    if (dc == nullptr)
        return;
    drawAll(dc, focused);
    ReleaseDC(window, dc);
}

void GTabStrip::drawAll(HDC__* dc, bool focused)
{
    const int width = clientRight_;
    const int height = clientBottom_;
    fill(dc, RECT{0, 0, width, height}, GetSysColor(COLOR_BTNFACE));
    // The panel under the tabs: lit on the left and along its top, shaded
    // and black on the right and at the bottom.
    const int top = unitHeight() * 3 / 2 + 1;
    if (height > top + 2 && width > 2) {
        line(dc, GetSysColor(COLOR_BTNHIGHLIGHT), 0, height - 1, 0, top);
        line(dc, GetSysColor(COLOR_BTNHIGHLIGHT), 0, top, width - 1, top);
        line(dc, GetSysColor(COLOR_BTNSHADOW), width - 2, top + 1, width - 2, height - 2);
        line(dc, GetSysColor(COLOR_BTNSHADOW), width - 2, height - 2, 0, height - 2);
        line(dc, kBlack, width - 1, top, width - 1, height - 1);
        line(dc, kBlack, width - 1, height - 1, -1, height - 1);
    }
    // The selected tab is drawn last so that its wider rectangle covers the edges of its
    // neighbours.
    for (int i = 0; i < count_; ++i)
        if (i != selection_)
            drawTab(dc, i, false);
    if (selection_ < count_)
        drawTab(dc, selection_, focused);
}

void GTabStrip::drawTab(HDC__* dc, int index, bool focused)
{
    const bool selected = index == selection_;
    RECT r{};
    tabRect(index, r);
    // A tab too wide for the item is cut at its right edge, and one that lies wholly beyond it is
    // skipped. Tabs not selected stop 2 pixels earlier, leaving room for the selected tab's
    // overhang.
    r.right = std::min<LONG>(r.right, clientRight_ - (selected ? 0 : 2));
    if (r.right <= r.left)
        return;
    // This also wipes the panel's top line under the tab. The selected tab leaves it open and so
    // seems joined to the panel; the others draw it again below.
    fill(dc, r, GetSysColor(COLOR_BTNFACE));
    line(dc, GetSysColor(COLOR_BTNSHADOW), r.right - 2, r.top + 2, r.right - 2, r.bottom);
    line(dc, kBlack, r.right - 2, r.top + 1, r.right - 1, r.top + 2);
    line(dc, kBlack, r.right - 1, r.top + 2, r.right - 1, r.bottom);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    line(dc, light, r.left, r.bottom - 1, r.left, r.top + 2);
    line(dc, light, r.left, r.top + 2, r.left + 2, r.top);
    line(dc, light, r.left + 2, r.top, r.right - 2, r.top);
    if (!selected)
        line(dc, light, r.left, r.bottom - 1, r.right, r.bottom - 1);

    // Cut from the end until the label fits, down to no text at all.
    const RWWString& text = labels_[index];
    HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // The 6 pixels keep the text off the edges, 3 on each side when it fills the room.
    const int room = (r.right - r.left) - 6;
    int length = static_cast<int>(text.length());
    int extent = textWidth(dc, text.data(), length);
    while (length > 0 && extent > room)
        extent = textWidth(dc, text.data(), --length);
    if (length > 0) {
        const int previousMode = SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, r.left + ((r.right - r.left) - extent) / 2, r.top + 3, text.data(), length);
        SetBkMode(dc, previousMode);
    }
    SelectObject(dc, previousFont);
    if (focused) {
        // Its top row one pixel above the label's, which starts at top + 3:
        // drawn over the label it would hide the letters' top row.
        const RECT focus{r.left + 3, r.top + 2, r.right - 3, r.bottom - 2};
        // DrawFocusRect inverts pixels, so a second call on the same place would erase it; drawAll
        // has just repainted the background, so it appears.
        DrawFocusRect(dc, &focus);
    }
}

// ---- GSectionTabControl ---------------------------------------------------------------------

namespace {

RWWString tabLabel(std::uint16_t id)
{
    RWWString text;
    loadResourceString(id, text);
    if (text.length() > static_cast<std::size_t>(GSectionTabControl::labelLimit))
        text = text.subString(0, GSectionTabControl::labelLimit);
    return text;
}

} // namespace

GSectionTabControl::GSectionTabControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GPaperSectionBinding(session), table)
{
    // Read once here, so load goes by this number for as long as the control lives.
    sectionCount_ = sectionBinding().sectionCount();
}

GSectionTabControl::~GSectionTabControl()
{
    unsubclass();
}

void GSectionTabControl::unsubclass()
{
    // item_ is null before init and after a first call, so init and the destructor can both call
    // this freely.
    if (item_ == nullptr)
        return;
    const auto found = strips().find(item_);
    if (found != strips().end() && found->second.control == this) {
        // The old procedure goes back only if ours is still the current one; if other code has
        // replaced it since, writing here would cut that code off. The window may also have been
        // destroyed already.
        if (IsWindow(item_) &&
            GetWindowLongPtrW(item_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&stripProcedure))
            SetWindowLongPtrW(item_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found->second.previous));
        strips().erase(found);
    }
    item_ = nullptr;
}

void GSectionTabControl::init()
{
    focus_ = false;
    strip_.attach(window(), controlId(0));
    // load keeps tab 0 and only changes its label, so that tab has to exist before load is called.
    strip_.addTab(tabLabel(11023));
    load(true);
    // If init runs again on the same item, the first replacement must be undone. Otherwise
    // stripProcedure would be saved as its own previous procedure and call itself without end.
    unsubclass();
    item_ = GetDlgItem(window(), controlId(0));
    if (item_ == nullptr)
        return;
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(item_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&stripProcedure)));
    strips()[item_] = StripEntry{this, previous};
}

void GSectionTabControl::load(bool)
{
    GPaperSectionBinding& b = sectionBinding();
    // Tabs go from the end until tab 0 is left; they are then built anew, whatever the force
    // argument says.
    while (strip_.count() > 1)
        strip_.removeTab(strip_.count() - 1);
    if (!b.isAlternateOn()) {
        strip_.setLabel(0, tabLabel(11023));
        // With alternate sections off there is a single tab, and the back cover setting is reset
        // along with it.
        b.resetBackCover();
        return;
    }
    strip_.addTab(tabLabel(11025));
    if (sectionCount_ == 3)
        strip_.addTab(tabLabel(11098));
    strip_.setLabel(0, tabLabel(11024));
    // Comes after the tabs are added, because select ignores an index that does not exist yet. The
    // setting's value is used directly as the tab index.
    strip_.select(b.value());
}

void GSectionTabControl::refresh(bool force)
{
    // Done even when the value has not changed, since the state can change by itself.
    updateState();
    if (!force && !sectionBinding().isChanged())
        return;
    load(true);
    // load changes the strip's data without repainting it.
    InvalidateRect(GetDlgItem(window(), controlId(0)), nullptr, TRUE);
}

void GSectionTabControl::store()
{
    // Equal values are not written, so a repaint alone does not touch the settings.
    if (strip_.selection() != sectionBinding().value())
        sectionBinding().setValue(static_cast<std::int16_t>(strip_.selection()));
}

void GSectionTabControl::updateState()
{
    setState(sectionBinding().state());
}

int GSectionTabControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case WM_SETFOCUS:
        focus_ = true;
        return 0;
    case WM_KILLFOCUS:
        focus_ = false;
        return 0;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item == nullptr)
            return 0;
        strip_.drawItem(*item, item->CtlID == controlId(0));
        // This is where a selection made with the arrow keys reaches the setting. 1 tells the
        // caller that a setting changed, 0 that none did.
        if (strip_.selection() != sectionBinding().value()) {
            store();
            return 1;
        }
        return 0;
    }
    case WM_COMMAND: {
        if (LOWORD(wParam) != controlId(0) || HIWORD(wParam) != 0)
            return 0;
        // Kept beforehand because hitTest itself moves the selection.
        const int before = strip_.selection();
        if (strip_.hitTest() == before)
            return 0;
        store();
        return 1;
    }
    default:
        return 0;
    }
}

std::intptr_t GSectionTabControl::subclassProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                                    std::intptr_t lParam)
{
    const auto found = strips().find(window);
    if (found == strips().end())
        return DefWindowProcW(window, message, wParam, lParam);
    // Copied, not referenced, because the previous procedure may lead to the entry being erased
    // while it runs.
    const StripEntry entry = found->second;
    // The previous procedure runs first, so its answer is at hand for WM_GETDLGCODE to add to.
    LRESULT result = entry.previous != nullptr ? CallWindowProcW(entry.previous, window, message, wParam, lParam)
                                               : DefWindowProcW(window, message, wParam, lParam);
    // The previous procedure may have destroyed the control's page.
    const auto still = strips().find(window);
    if (still == strips().end())
        return result;
    GSectionTabControl* control = still->second.control;
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_LEFT)
            control->strip_.selectPrevious();
        else if (wParam == VK_RIGHT)
            control->strip_.selectNext();
        break;
    case WM_GETDLGCODE:
        // Without this flag the dialog would use the arrow keys to move the focus, and WM_KEYDOWN
        // would not see them.
        result |= DLGC_WANTARROWS;
        break;
    // What a tab control tells about its tabs, so that a reader of the page
    // (a screen reader, the sheet tool) finds them.
    case TCM_GETITEMCOUNT:
        return control->strip_.count();
    case TCM_GETCURSEL:
        return control->strip_.selection();
    case TCM_GETITEMRECT:
        // The comparison is unsigned, so an index of -1 becomes a huge number and is refused as
        // well.
        if (lParam == 0 || wParam >= static_cast<std::uintptr_t>(control->strip_.count()))
            return FALSE;
        control->strip_.tabRect(static_cast<int>(wParam), *reinterpret_cast<RECT*>(lParam));
        return TRUE;
    case TCM_GETITEMW: {
        auto* tab = reinterpret_cast<TCITEMW*>(lParam);
        if (tab == nullptr || wParam >= static_cast<std::uintptr_t>(control->strip_.count()))
            return FALSE;
        // A buffer size of 0 has to be kept out, as 0 - 1 would turn into a huge unsigned length
        // below.
        if ((tab->mask & TCIF_TEXT) != 0 && tab->pszText != nullptr && tab->cchTextMax > 0) {
            const RWWString label = control->strip_.label(static_cast<int>(wParam));
            // One place is kept for the terminator: a buffer of 8 takes 7 characters of a label of
            // 10.
            const std::size_t n = std::min<std::size_t>(label.length(), static_cast<std::size_t>(tab->cchTextMax - 1));
            std::copy_n(label.data(), n, tab->pszText);
            tab->pszText[n] = u'\0';
        }
        return TRUE;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The item receives the focus messages itself, so they are handed on here for the control
        // to keep focus_ current.
        control->onMessage(message, wParam, lParam);
        break;
    default:
        break;
    }
    return result;
}

std::size_t GSectionTabControl::liveStrips()
{
    // Counts the entries in the table; each control takes its own out in unsubclass, at the latest
    // when it is destroyed.
    return strips().size();
}
