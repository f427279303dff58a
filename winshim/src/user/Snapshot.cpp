// A dialog drawn as a person sees it: the standard controls in their
// familiar 3-D faces, owner-drawn items asked to paint themselves first.
// Everything is drawn pixel by pixel from fixed patterns, so equal dialogs
// give equal pictures.
#include "winshim/snapshot.h"

#include "Desktop.h"
#include "WindowDC.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace winshim::ui {

namespace {

using detail::Kind;
using detail::Window;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kLight = RGB(223, 223, 223);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSelection = RGB(0, 0, 128);
constexpr int kLineHeight = 14;
// Layout counts on a fixed cell 5 wide and 8 high. snapshot asks for a font of that height, so
// these values and its lfHeight must change together.
constexpr int kCharWidth = 5;
constexpr int kTextHeight = 8;

// Shapes are written straight into the surface while text goes through the device context, so both
// must stand for the same pixels. Rectangles leave out their right and bottom edges, as the
// platform's do.
class Painter {
public:
    Painter(gdi::Surface& surface, HDC dc) : surface_(surface), dc_(dc) {}

    void put(int x, int y, COLORREF c)
    {
        // The shapes built on put rely on this test: they may run past the picture's border and
        // simply lose those pixels.
        if (surface_.contains(x, y))
            surface_.at(x, y) = c;
    }

    void fill(const RECT& r, COLORREF c)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                put(x, y, c);
    }

    void hline(int x0, int x1, int y, COLORREF c)
    {
        for (int x = x0; x < x1; ++x)
            put(x, y, c);
    }

    void vline(int x, int y0, int y1, COLORREF c)
    {
        for (int y = y0; y < y1; ++y)
            put(x, y, c);
    }

    /// Top-left edges in one colour, bottom-right in the other.
    void edge(const RECT& r, COLORREF topLeft, COLORREF bottomRight)
    {
        // Nested edges shrink their rectangle by a pixel a side, so a tiny control can arrive here
        // with no area or a negative one.
        if (r.right - r.left < 1 || r.bottom - r.top < 1)
            return;
        hline(r.left, r.right - 1, r.top, topLeft);
        vline(r.left, r.top, r.bottom - 1, topLeft);
        // Drawn second and at full length, so the top-right and bottom-left corners take the
        // bottom-right colour.
        hline(r.left, r.right, r.bottom - 1, bottomRight);
        vline(r.right - 1, r.top, r.bottom, bottomRight);
    }

    // Two nested edges take two pixels on each side, which is why field hands back a rectangle
    // inset by 2.
    void sunken(const RECT& r)
    {
        edge(r, kShadow, kWhite);
        edge(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kBlack, kLight);
    }

    void raised(const RECT& r)
    {
        edge(r, kWhite, kBlack);
        edge(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kLight, kShadow);
    }

    /// A button face with its raised edge.
    void button(const RECT& r)
    {
        fill(r, kFace);
        raised(r);
    }

    /// Rows of characters: '#' in `ink`, other letters as given, ' ' left.
    void pattern(int left, int top, std::initializer_list<const char*> rows, COLORREF ink, COLORREF inside = kWhite)
    {
        int y = top;
        for (const char* row : rows) {
            // A row may be shorter than its neighbours or empty; it still moves y down by one,
            // which lets a caller skip rows with "".
            for (int x = 0; row[x] != '\0'; ++x) {
                switch (row[x]) {
                case '#': put(left + x, y, ink); break;
                case 'k': put(left + x, y, kBlack); break;
                case 'g': put(left + x, y, kShadow); break;
                case 'l': put(left + x, y, kLight); break;
                case 'w': put(left + x, y, kWhite); break;
                case 'i': put(left + x, y, inside); break;
                default: break;
                }
            }
            ++y;
        }
    }

    /// A small arrow pointing up, down, left or right, centred in `r`.
    void arrow(const RECT& r, char direction, bool enabled)
    {
        // The right and bottom edges are exclusive, hence the -1: a box from 0 to 16 has its
        // centre at 7.
        const int cx = (r.left + r.right - 1) / 2;
        const int cy = (r.top + r.bottom - 1) / 2;
        // A third of the shorter side, held between 1 and 4: a 14-pixel button gets 4 rows, the
        // widest 7 pixels across.
        const int size = std::clamp<int>(std::min(r.right - r.left, r.bottom - r.top) / 3, 1, 4);
        auto draw = [&](int dx, int dy, COLORREF c) {
            for (int i = 0; i < size; ++i) {
                const int span = i; // half-width of row i from the tip
                // Shifts the rows so the arrow straddles the centre: with size 4, along runs from
                // -2 to 1. Down and right subtract it instead, which turns the tip to the other
                // side.
                const int along = i - size / 2;
                for (int s = -span; s <= span; ++s) {
                    switch (direction) {
                    case 'u': put(cx + s + dx, cy + along + dy, c); break;
                    case 'd': put(cx + s + dx, cy - along + dy, c); break;
                    case 'l': put(cx + along + dx, cy + s + dy, c); break;
                    default: put(cx - along + dx, cy + s + dy, c); break;
                    }
                }
            }
        };
        // The white copy, one pixel down and right, has to come first so that the grey arrow
        // covers it and leaves just a highlight.
        if (!enabled)
            draw(1, 1, kWhite);
        draw(0, 0, enabled ? kBlack : kShadow);
    }

    /// Text at (x, y) clipped to `clip`; disabled text is embossed.
    void text(int x, int y, std::u16string_view s, const RECT& clip, bool enabled, COLORREF ink = kBlack)
    {
        if (s.empty())
            return;
        if (!enabled) {
            run(x + 1, y + 1, s, clip, kWhite);
            run(x, y, s, clip, kShadow);
            return;
        }
        run(x, y, s, clip, ink);
    }

    void focus(const RECT& r)
    {
        // The platform's dotted frame: every other pixel inverted.
        for (int x = r.left; x < r.right; ++x) {
            invertDot(x, r.top);
            invertDot(x, r.bottom - 1);
        }
        // The side runs start and stop one pixel inside, because the rows above have already done
        // the corners and a second inversion would undo them.
        for (int y = r.top + 1; y < r.bottom - 1; ++y) {
            invertDot(r.left, y);
            invertDot(r.right - 1, y);
        }
    }

private:
    void run(int x, int y, std::u16string_view s, const RECT& clip, COLORREF ink)
    {
        // The colour is set for each run since the context is shared by the whole picture and
        // keeps the last one used.
        SetTextColor(dc_, ink);
        ExtTextOutW(dc_, x, y, ETO_CLIPPED, &clip, s.data(), static_cast<UINT>(s.size()), nullptr);
    }

    void invertDot(int x, int y)
    {
        // Taking the parity of x + y keeps the dots alternating around the corners. The
        // exclusive-or flips the colour bits, so black turns white, and drawing the same frame
        // twice restores the picture.
        if (((x + y) & 1) == 0 && surface_.contains(x, y))
            surface_.at(x, y) ^= 0xFFFFFFu;
    }

    gdi::Surface& surface_;
    HDC dc_;
};

// Counts UTF-16 units at the fixed cell width, so "OK" is 10 pixels wide.
int textWidth(std::u16string_view s)
{
    return static_cast<int>(s.size()) * kCharWidth;
}

/// The lines a static's text breaks into at spaces to fit `width`.
std::vector<std::u16string> wrap(const std::u16string& s, int width)
{
    std::vector<std::u16string> lines;
    // At least one character per line, however narrow the control, so the loop below moves on and
    // ends.
    const std::size_t fits = static_cast<std::size_t>(std::max(1, width / kCharWidth));
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find(u'\n', start);
        if (end == std::u16string::npos)
            end = s.size();
        if (end - start > fits) {
            // The search includes the position just past the full line, since a space there needs
            // no room. "Save the file" at 40 pixels fits 8 characters, finds the space at 8 and
            // yields "Save the" and "file". A word with no usable space is cut at the limit.
            const std::size_t space = s.rfind(u' ', start + fits);
            end = space != std::u16string::npos && space > start ? space : start + fits;
        }
        lines.push_back(s.substr(start, end - start));
        start = end;
        // Swallows the break itself with any spaces and newlines after it, so several newlines in
        // a row act as one and blank lines between paragraphs are lost.
        while (start < s.size() && (s[start] == u' ' || s[start] == u'\n'))
            ++start;
    }
    return lines;
}

// The button and static types are numbers in the low style bits, not separate flags, so they are
// compared under the mask; testing single bits would also match other types.
bool ownerDrawn(const Window& w)
{
    return (w.kind == Kind::Button && (w.style & BS_TYPEMASK) == BS_OWNERDRAW) ||
           (w.kind == Kind::Static && (w.style & SS_TYPEMASK) == SS_OWNERDRAW);
}

bool ownerDrawnList(const Window& w)
{
    return (w.kind == Kind::ComboBox && (w.style & CBS_OWNERDRAWFIXED) != 0) ||
           (w.kind == Kind::ListBox && (w.style & LBS_OWNERDRAWFIXED) != 0);
}

void copySurface(gdi::Surface& target, const gdi::Surface& source, int left, int top, const RECT& r)
{
    // Copying stops at the end of the source, at the right and bottom of r and at the target's
    // border, so the sizes need not agree.
    for (int y = 0; y < source.height && top + y < r.bottom; ++y)
        for (int x = 0; x < source.width && left + x < r.right; ++x)
            if (target.contains(left + x, top + y))
                target.at(left + x, top + y) = source.colour(x, y);
}

/// WM_DRAWITEM to the item's dialog, as the platform sends when it paints.
void requestDraw(HWND dialog, const Window& w, UINT state, UINT entry, const RECT& area)
{
    DRAWITEMSTRUCT dis{};
    const bool list = ownerDrawnList(w);
    if (w.kind == Kind::Button)
        dis.CtlType = ODT_BUTTON;
    else if (w.kind == Kind::Static)
        dis.CtlType = ODT_STATIC;
    else
        dis.CtlType = w.kind == Kind::ComboBox ? ODT_COMBOBOX : ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(w.id);
    // A button or static has no entries and passes 0; for a list or combo box this is the entry's
    // index.
    dis.itemID = list ? entry : 0;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state | (w.enabled ? 0u : ODS_DISABLED);
    dis.hwndItem = w.handle;
    dis.rcItem = area;
    // The cast through 32 unsigned bits prevents sign extension: data of -1 reaches the owner as
    // 0xFFFFFFFF on a 64-bit build too. An index past the last entry gives 0.
    dis.itemData = list && entry < w.entries.size()
                       ? static_cast<ULONG_PTR>(static_cast<std::uint32_t>(w.entries[entry].data))
                       : 0;
    // The handle is kept apart because the owner's handler may destroy the window; w must not be
    // read once the message has been sent.
    const HWND item = w.handle;
    dis.hDC = winshim::detail::windowDC(item);
    if (dis.hDC == nullptr)
        return;
    // SendMessageW returns after the handler has run, so the owner's painting is finished when the
    // caller copies the item's surface.
    SendMessageW(dialog, WM_DRAWITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&dis));
    winshim::detail::releaseWindowDC(item, dis.hDC);
}

// Draws one item at a time through draw, which sets focused_ for the helpers to read; calling a
// helper directly would use the previous item's focus. A Window pointer holds only until an owner
// is asked to paint, and must then be looked up again.
class ItemPainter {
public:
    ItemPainter(Painter& p, gdi::Surface& surface, HWND dialog, HWND focus)
        : p_(p), surface_(surface), dialog_(dialog), focus_(focus)
    {
    }

    void draw(HWND handle)
    {
        const Window* w = detail::find(handle);
        if (w == nullptr || !w->visible)
            return;
        focused_ = w->handle == focus_;
        const RECT r = w->rect;
        if (ownerDrawn(*w)) {
            // The owner paints in the item's own coordinates, from (0, 0), into the item's
            // surface; the copy below moves the result to its place in the dialog.
            requestDraw(dialog_, *w, focused_ ? ODS_FOCUS : 0u, 0, RECT{0, 0, r.right - r.left, r.bottom - r.top});
            // The item's procedure may have closed the dialog or the item.
            w = detail::find(handle);
            if (w != nullptr && w->surface)
                copySurface(surface_, *w->surface, r.left, r.top, r);
            return;
        }
        switch (w->kind) {
        case Kind::Button: button(*w); break;
        case Kind::Static: staticText(*w); break;
        case Kind::Edit: edit(*w); break;
        // Gets the handle, not the reference, because an owner-drawn combo box sends a message
        // midway and has to find its window again.
        case Kind::ComboBox: combo(handle); break;
        case Kind::ListBox: list(*w); break;
        case Kind::ScrollBar: scrollBar(*w); break;
        case Kind::UpDown: upDown(*w); break;
        // A kind with no painter of its own shows as a sunken outline, its inside left as it was.
        default: p_.sunken(r); break;
        }
    }

private:
    void button(const Window& w)
    {
        const RECT r = w.rect;
        const DWORD type = w.style & BS_TYPEMASK;
        switch (type) {
        case BS_GROUPBOX: {
            // An etched frame, its caption set into the top edge.
            const int line = r.top + kTextHeight / 2;
            const RECT frame{r.left, line, r.right, r.bottom};
            // The white frame sits one pixel down and right of the grey one. Grey is drawn second
            // and wins where they cross, which gives the groove its look.
            p_.edge(RECT{frame.left + 1, frame.top + 1, frame.right, frame.bottom}, kWhite, kWhite);
            p_.edge(RECT{frame.left, frame.top, frame.right - 1, frame.bottom - 1}, kShadow, kShadow);
            if (!w.text.empty()) {
                const int width = std::min<int>(textWidth(w.text), r.right - r.left - 16);
                // Wipes both lines of the groove behind the caption, with 2 pixels to spare at
                // either side; without it the frame would strike through the text.
                p_.fill(RECT{r.left + 6, r.top, r.left + 10 + width, line + 2}, kFace);
                p_.text(r.left + 8, r.top, w.text, RECT{r.left + 8, r.top, r.left + 8 + width, r.top + kTextHeight},
                        w.enabled);
            }
            break;
        }
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: {
            RECT face = r;
            // The default or focused button gets a black frame, and its face shrinks by one pixel
            // to make room. The caption is still centred on the full rectangle, so it doesn't
            // shift with focus.
            if (type == BS_DEFPUSHBUTTON || focused_) {
                p_.edge(face, kBlack, kBlack);
                face = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            }
            p_.button(face);
            // "OK" in a 75-pixel button starts at (75 - 10) / 2 = 32. A caption too wide for the
            // button starts at 3 and loses its end to the clip.
            const int left = r.left + std::max(3, ((r.right - r.left) - textWidth(w.text)) / 2);
            const int top = r.top + ((r.bottom - r.top) - kTextHeight) / 2;
            p_.text(left, top, w.text, RECT{face.left + 2, face.top + 2, face.right - 2, face.bottom - 2}, w.enabled);
            if (focused_)
                p_.focus(RECT{face.left + 3, face.top + 3, face.right - 3, face.bottom - 3});
            break;
        }
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            choice(w, true);
            break;
        // The remaining button types are all drawn as check boxes.
        default:
            choice(w, false);
            break;
        }
    }

    /// A check box with its tick or a radio button with its dot, text to the right.
    void choice(const Window& w, bool radio)
    {
        const RECT r = w.rect;
        const int size = radio ? 12 : 13;
        // Centres the mark in the control's height: a 13-pixel box in a 20-pixel row starts 3
        // pixels down.
        const int top = r.top + ((r.bottom - r.top) - size) / 2;
        const COLORREF inside = w.enabled ? kWhite : kFace;
        const COLORREF ink = w.enabled ? kBlack : kShadow;
        if (radio) {
            p_.pattern(r.left, top,
                       {"    gggg    ", "  ggkkkkgg  ", " gkkiiiikkw ", " gkiiiiiiilw", "gkiiiiiiiilw",
                        "gkiiiiiiiilw", "gkiiiiiiiilw", "gkiiiiiiiilw", " gkiiiiiiilw", " gllliiilllw",
                        "  wwllllww  ", "    wwww    "},
                       ink, inside);
            // The four empty rows bring the dot down to the middle of the 12-row circle.
            if (w.check == BST_CHECKED)
                p_.pattern(r.left, top, {"", "", "", "", "     ##", "    ####", "    ####", "     ##"}, ink);
        } else {
            const RECT box{r.left, top, r.left + size, top + size};
            p_.fill(RECT{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, inside);
            p_.sunken(box);
            if (w.check == BST_CHECKED || w.check == BST_INDETERMINATE) {
                // The undetermined state has the same tick in grey, even when the item is enabled.
                // The 7-pixel tick sits 3 pixels in, which centres it in the 13-pixel box.
                const COLORREF tick = w.check == BST_CHECKED ? ink : kShadow;
                p_.pattern(box.left + 3, box.top + 3,
                           {"      #", "     ##", "#   ###", "## ### ", "#####  ", " ###   ", "  #    "}, tick);
            }
        }
        const int textLeft = r.left + size + 4;
        const int textTop = r.top + ((r.bottom - r.top) - kTextHeight) / 2;
        p_.text(textLeft, textTop, w.text, RECT{textLeft, r.top, r.right, r.bottom}, w.enabled);
        // The frame goes round the caption, not the mark, and stops at the control's right edge;
        // with no caption there is nothing to frame.
        if (focused_ && !w.text.empty())
            p_.focus(RECT{textLeft - 2, textTop - 1, std::min<int>(r.right, textLeft + textWidth(w.text) + 2),
                          textTop + kTextHeight + 1});
    }

    void staticText(const Window& w)
    {
        const RECT r = w.rect;
        // An empty static this low can't hold text, so it is taken for a separator.
        if (w.text.empty() && r.bottom - r.top <= 3) {
            // A rule between sections, etched like a group box's frame.
            p_.hline(r.left, r.right, r.top, kShadow);
            p_.hline(r.left, r.right, r.top + 1, kWhite);
            return;
        }
        int y = r.top;
        for (const std::u16string& line : wrap(w.text, r.right - r.left)) {
            // Lines are 10 pixels apart. One that starts inside the control is still drawn, and
            // the clip cuts what hangs below.
            if (y >= r.bottom)
                break;
            p_.text(r.left, y, line, r, w.enabled);
            y += kTextHeight + 2;
        }
    }

    /// The sunken white field of an edit, combo box or list; grey when disabled.
    RECT field(const RECT& r, bool enabled)
    {
        // The returned rectangle lies inside the two-pixel edge; callers place and clip their
        // contents by it, so the border stays whole.
        p_.fill(RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, enabled ? kWhite : kFace);
        p_.sunken(r);
        return RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    }

    void edit(const Window& w)
    {
        const RECT r = w.rect;
        const RECT inner = field(r, w.enabled);
        const int top = r.top + ((r.bottom - r.top) - kTextHeight) / 2;
        p_.text(inner.left + 2, top, w.text, inner, w.enabled);
        if (focused_) {
            // The caret stands after the last character. If the text is wider than the field, its
            // start is shown and the caret is held at the right edge.
            const int caret = std::min<int>(inner.right - 1, inner.left + 2 + textWidth(w.text));
            p_.vline(caret, top - 1, top + kTextHeight + 1, kBlack);
        }
    }

    void combo(HWND handle)
    {
        const Window* w = detail::find(handle);
        // The window's rectangle may be taller than the closed field, so at most 18 pixels of it
        // are drawn.
        const RECT r{w->rect.left, w->rect.top, w->rect.right, std::min<LONG>(w->rect.bottom, w->rect.top + 18)};
        const RECT inner = field(r, w->enabled);
        // The arrow button is square: 18 pixels less the two edges gives 14. A narrow control
        // shrinks it, and the lower limit of 0 keeps it from turning inside out.
        const int side = std::max<int>(0, std::min<int>(inner.bottom - inner.top, inner.right - inner.left));
        const RECT drop{inner.right - side, inner.top, inner.right, inner.bottom};
        p_.button(drop);
        p_.arrow(drop, 'd', w->enabled);
        const RECT text{inner.left, inner.top, drop.left, inner.bottom};
        const bool editable = (w->style & 0x3u) != CBS_DROPDOWNLIST;
        // Both ends are checked because current is signed and is used as an index below.
        const bool hasEntry = w->current >= 0 && static_cast<std::size_t>(w->current) < w->entries.size();
        if (ownerDrawnList(*w)) {
            // The owner may destroy the combo box while painting, so nothing after this call may
            // touch w.
            if (hasEntry)
                drawEntry(handle, text);
            return;
        }
        std::u16string shown = w->text;
        if (shown.empty() && hasEntry)
            shown = w->entries[static_cast<std::size_t>(w->current)].text;
        const int top = r.top + ((r.bottom - r.top) - kTextHeight) / 2;
        // A focused combo box without an edit part shows its choice as a selected band; one that
        // can be typed in keeps the plain field.
        if (focused_ && !editable && w->enabled) {
            const RECT band{text.left + 1, text.top + 1, text.right - 1, text.bottom - 1};
            p_.fill(band, kSelection);
            p_.text(text.left + 2, top, shown, band, true, kWhite);
            p_.focus(band);
            return;
        }
        p_.text(text.left + 2, top, shown, RECT{text.left, text.top, text.right - 1, text.bottom}, w->enabled);
    }

    /// An owner-drawn combo box's current entry, drawn by its owner into the field.
    void drawEntry(HWND handle, const RECT& area)
    {
        const Window* w = detail::find(handle);
        // From dialog to item coordinates, which the item's own context uses: with the item at 20,
        // an area starting at 22 becomes 2.
        const RECT local{area.left - w->rect.left, area.top - w->rect.top, area.right - w->rect.left,
                         area.bottom - w->rect.top};
        requestDraw(dialog_, *w, ODS_COMBOBOXEDIT | (focused_ ? ODS_FOCUS | ODS_SELECTED : 0u),
                    static_cast<UINT>(w->current), local);
        w = detail::find(handle);
        if (w == nullptr || !w->surface)
            return;
        const gdi::Surface& own = *w->surface;
        // Takes just the field's part of the item's surface, so whatever the owner painted
        // elsewhere can't cover the edge or the arrow button.
        for (int y = local.top; y < local.bottom; ++y)
            for (int x = local.left; x < local.right; ++x)
                if (own.contains(x, y))
                    p_.put(w->rect.left + x, w->rect.top + y, own.colour(x, y));
    }

    void list(const Window& w)
    {
        const RECT r = w.rect;
        RECT inner = field(r, w.enabled);
        // Counts whole rows: 66 pixels hold 4 of 14. The minimum of 1 gives the scroll bar a
        // usable page.
        const int rows = std::max(1, static_cast<int>((inner.bottom - inner.top) / kLineHeight));
        if (static_cast<int>(w.entries.size()) > rows && inner.right - inner.left > 32) {
            const RECT strip{inner.right - 16, inner.top, inner.right, inner.bottom};
            // The position is 0 because the entries are drawn from the first one on.
            bar(strip, Axis::vertical, 0, static_cast<int>(w.entries.size()) - 1, rows, 0, w.enabled);
            inner.right = strip.left;
        }
        const bool multiple = (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
        int y = inner.top;
        // A row is drawn if its top 8 pixels fit, so a partial row may follow the whole ones: in
        // 66 pixels the fifth starts at 56 and is cut short.
        for (std::size_t i = 0; i < w.entries.size() && y + kTextHeight <= inner.bottom; ++i, y += kLineHeight) {
            // With multiple selection the entries carry their own marks; otherwise current alone
            // decides.
            const bool selected = multiple ? w.entries[i].selected : static_cast<INT>(i) == w.current;
            const RECT line{inner.left, y, inner.right, std::min<int>(inner.bottom, y + kLineHeight)};
            if (selected && w.enabled)
                p_.fill(line, kSelection);
            p_.text(inner.left + 2, y + (kLineHeight - kTextHeight) / 2, w.entries[i].text, line, w.enabled,
                    selected && w.enabled ? kWhite : kBlack);
            // With no current entry, a negative value, the focus frame falls on the first row.
            if (focused_ && static_cast<INT>(i) == std::max(0, w.current))
                p_.focus(line);
        }
        if (focused_ && w.entries.empty())
            p_.focus(RECT{inner.left, inner.top, inner.right, std::min<int>(inner.bottom, inner.top + kLineHeight)});
    }

    enum class Axis { vertical, horizontal };

    /// Arrows at both ends and, where there is room, a thumb on a dotted track.
    void bar(const RECT& r, Axis axis, int low, int high, int page, int pos, bool enabled)
    {
        const bool vertical = axis == Axis::vertical;
        const int start = vertical ? r.top : r.left;
        const int end = vertical ? r.bottom : r.right;
        const int across = vertical ? r.right - r.left : r.bottom - r.top;
        // Square arrow buttons, unless the bar is too short for two; then they share its length
        // equally and leave no track.
        const int arrow = std::min<int>(across, (end - start) / 2);
        const auto part = [&](int from, int to) {
            return vertical ? RECT{r.left, from, r.right, to} : RECT{from, r.top, to, r.bottom};
        };
        const RECT before = part(start, start + arrow);
        const RECT after = part(end - arrow, end);
        track(part(start + arrow, end - arrow));
        p_.button(before);
        p_.button(after);
        p_.arrow(before, vertical ? 'u' : 'l', enabled);
        p_.arrow(after, vertical ? 'd' : 'r', enabled);
        const int room = end - start - 2 * arrow;
        const int thumb = std::min(room, std::max(8, across));
        // The thumb needs an enabled bar, a real range and at least 2 pixels to travel; otherwise
        // the track stays empty.
        if (room >= thumb + 2 && thumb >= 6 && enabled && high > low) {
            // The number of steps the position can take when a page is always in view: 0 to 9 with
            // a page of 4 leaves 6. The minimum of 1 covers a page larger than the range and keeps
            // the division below valid.
            const int span = std::max(1, high - low - std::max(0, page - 1));
            const int at = std::clamp(pos - low, 0, span);
            // With a 16-by-100 vertical bar, room is 68 and the thumb 16; at step 3 of 6 the thumb
            // sits 52 * 3 / 6 = 26 pixels into the track.
            const int from = start + arrow + (room - thumb) * at / span;
            p_.button(part(from, from + thumb));
        }
    }

    void track(const RECT& r)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                p_.put(x, y, ((x + y) & 1) != 0 ? kWhite : kFace);
    }

    void scrollBar(const Window& w)
    {
        const detail::ScrollState& s = w.bars[SB_CTL];
        // The page is unsigned, so it is limited to the largest int before the cast; a bigger
        // value could otherwise turn negative.
        bar(w.rect, (w.style & SBS_VERT) != 0 ? Axis::vertical : Axis::horizontal, s.min, s.max,
            static_cast<int>(std::min<UINT>(s.page, 0x7FFFFFFF)), s.pos, w.enabled);
    }

    void upDown(const Window& w)
    {
        const RECT r = w.rect;
        if ((w.style & UDS_HORZ) != 0) {
            // An odd size gives its spare pixel to the second button: 15 splits into 7 and 8.
            const int middle = r.left + (r.right - r.left) / 2;
            const RECT left{r.left, r.top, middle, r.bottom};
            const RECT right{middle, r.top, r.right, r.bottom};
            p_.button(left);
            p_.button(right);
            p_.arrow(left, 'l', w.enabled);
            p_.arrow(right, 'r', w.enabled);
            return;
        }
        const int middle = r.top + (r.bottom - r.top) / 2;
        const RECT up{r.left, r.top, r.right, middle};
        const RECT down{r.left, middle, r.right, r.bottom};
        p_.button(up);
        p_.button(down);
        p_.arrow(up, 'u', w.enabled);
        p_.arrow(down, 'd', w.enabled);
    }

    Painter& p_;
    gdi::Surface& surface_;
    HWND dialog_;
    HWND focus_;
    bool focused_ = false;
};

} // namespace

// Lays the dialog's own surface down first, then its children in their stored order, so later ones
// cover earlier ones. Owner-drawn items run the program's code on the way, so d must not be used
// once the loop has begun. An unknown dialog or a failed context gives no picture.
std::optional<gdi::Surface> snapshot(HWND dialog)
{
    const Window* d = detail::find(dialog);
    if (d == nullptr)
        return std::nullopt;
    RECT client{};
    GetClientRect(dialog, &client);
    // Keeps the surface at least one pixel in size and at most 4096 each way, whatever the client
    // area says.
    const int width = std::clamp<int>(client.right - client.left, 1, 4096);
    const int height = std::clamp<int>(client.bottom - client.top, 1, 4096);
    auto surface = std::make_shared<gdi::Surface>(
        gdi::Surface::make(width, height, gdi::PixelFormat::Rgb32, GetSysColor(COLOR_BTNFACE)));
    if (d->surface)
        copySurface(*surface, *d->surface, 0, 0, RECT{0, 0, width, height});
    // The context and the painter below share this one surface, so text and shapes land in the
    // same picture in the order they are drawn.
    HDC dc = gdi::createSurfaceDC(surface);
    if (dc == nullptr)
        return std::nullopt;
    // Without this, text would fill its cells with the background colour, over button faces and
    // selected rows.
    SetBkMode(dc, TRANSPARENT);
    // The items are laid out for text 8 pixels high and 5 wide: the
    // stand-in font's own grid, one pixel per dot.
    LOGFONTW face{};
    face.lfHeight = -8;
    HFONT font = CreateFontIndirectW(&face);
    HGDIOBJ before = font != nullptr ? SelectObject(dc, font) : nullptr;
    // A copy: an owner's drawing may add or remove items.
    const std::vector<HWND> children = d->children;
    const HWND focus = GetFocus();
    Painter painter(*surface, dc);
    ItemPainter items(painter, *surface, dialog, focus);
    for (HWND child : children) {
        // An owner may have closed the dialog while painting. The loop then stops, and what was
        // drawn so far is still returned.
        if (detail::find(dialog) == nullptr)
            break;
        items.draw(child);
    }
    // The old font goes back first, because a font should not be deleted while a context still has
    // it selected.
    if (before != nullptr)
        SelectObject(dc, before);
    if (font != nullptr)
        DeleteObject(font);
    DeleteDC(dc);
    return *surface;
}

// Lists the same visible children that snapshot draws, in the same order, but with their full
// rectangles: a combo box keeps its whole height here, though its picture stops at 18 pixels. An
// unknown dialog gives an empty list.
std::vector<PlacedItem> placedItems(HWND dialog)
{
    std::vector<PlacedItem> items;
    const Window* d = detail::find(dialog);
    if (d == nullptr)
        return items;
    for (HWND child : d->children) {
        const Window* w = detail::find(child);
        if (w != nullptr && w->visible)
            items.push_back(PlacedItem{w->id, detail::kindName(*w), w->rect});
    }
    return items;
}

} // namespace winshim::ui
