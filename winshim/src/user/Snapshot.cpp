// Plain drawing of a dialog's items onto one surface.
#include "winshim/snapshot.h"

#include "Desktop.h"

#include <algorithm>
#include <memory>
#include <string>

namespace winshim::ui {

namespace {

using detail::Kind;
using detail::Window;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kLineHeight = 14;

void fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void frame(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

void text(HDC dc, int x, int y, const std::u16string& s, const RECT& clip, bool enabled)
{
    if (s.empty())
        return;
    SetTextColor(dc, enabled ? kBlack : kGrey);
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, s.c_str(), static_cast<UINT>(s.size()), nullptr);
}

bool ownerDrawn(const Window& w)
{
    return (w.kind == Kind::Button && (w.style & BS_TYPEMASK) == BS_OWNERDRAW) ||
           (w.kind == Kind::Static && (w.style & SS_TYPEMASK) == SS_OWNERDRAW);
}

void copySurface(gdi::Surface& target, const gdi::Surface& source, int left, int top, const RECT& r)
{
    for (int y = 0; y < source.height && top + y < r.bottom; ++y)
        for (int x = 0; x < source.width && left + x < r.right; ++x)
            if (target.contains(left + x, top + y))
                target.at(left + x, top + y) = source.colour(x, y);
}

void drawItem(HDC dc, gdi::Surface& surface, const Window& w)
{
    const RECT r = w.rect;
    const bool enabled = w.enabled;
    if (ownerDrawn(w)) {
        if (w.surface)
            copySurface(surface, *w.surface, r.left, r.top, r);
        return;
    }
    const RECT inner{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
    switch (w.kind) {
    case Kind::Button: {
        const DWORD type = w.style & BS_TYPEMASK;
        if (type == BS_GROUPBOX) {
            frame(dc, RECT{r.left, r.top + 4, r.right, r.bottom}, kGrey);
            text(dc, r.left + 6, r.top, w.text, r, enabled);
        } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            frame(dc, r, kBlack);
            if (type == BS_DEFPUSHBUTTON)
                frame(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kBlack);
            const int width = static_cast<int>(w.text.size()) * 5;
            text(dc, r.left + std::max(2, ((r.right - r.left) - width) / 2), r.top + ((r.bottom - r.top) - 8) / 2,
                 w.text, inner, enabled);
        } else {
            const int top = r.top + ((r.bottom - r.top) - 8) / 2;
            const RECT box{r.left, top, r.left + 8, top + 8};
            fill(dc, box, kWhite);
            frame(dc, box, enabled ? kBlack : kGrey);
            if (w.check == BST_CHECKED)
                fill(dc, RECT{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, enabled ? kBlack : kGrey);
            else if (w.check == BST_INDETERMINATE)
                fill(dc, RECT{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, kGrey);
            text(dc, r.left + 11, top, w.text, r, enabled);
        }
        break;
    }
    case Kind::Static:
        text(dc, r.left, r.top, w.text, r, enabled);
        break;
    case Kind::Edit:
    case Kind::ComboBox: {
        const RECT field{r.left, r.top, r.right, std::min<LONG>(r.bottom, r.top + 14)};
        fill(dc, field, enabled ? kWhite : RGB(224, 224, 224));
        frame(dc, field, kGrey);
        std::u16string shown = w.text;
        if (w.kind == Kind::ComboBox && shown.empty() && w.current >= 0 &&
            static_cast<std::size_t>(w.current) < w.entries.size())
            shown = w.entries[static_cast<std::size_t>(w.current)].text;
        text(dc, field.left + 2, field.top + 3, shown, field, enabled);
        break;
    }
    case Kind::ListBox: {
        fill(dc, r, enabled ? kWhite : RGB(224, 224, 224));
        frame(dc, r, kGrey);
        int y = r.top + 2;
        for (std::size_t i = 0; i < w.entries.size() && y + 8 <= r.bottom; ++i, y += kLineHeight) {
            const bool selected = w.entries[i].selected || static_cast<INT>(i) == w.current;
            if (selected)
                fill(dc, RECT{r.left + 1, y - 1, r.right - 1, y + kLineHeight - 1}, RGB(192, 192, 192));
            text(dc, r.left + 3, y, w.entries[i].text, inner, enabled);
        }
        break;
    }
    default:
        frame(dc, r, kGrey);
        break;
    }
}

} // namespace

std::optional<gdi::Surface> snapshot(HWND dialog)
{
    const Window* d = detail::find(dialog);
    if (d == nullptr)
        return std::nullopt;
    RECT client{};
    GetClientRect(dialog, &client);
    const int width = std::clamp<int>(client.right - client.left, 1, 4096);
    const int height = std::clamp<int>(client.bottom - client.top, 1, 4096);
    auto surface = std::make_shared<gdi::Surface>(
        gdi::Surface::make(width, height, gdi::PixelFormat::Rgb32, GetSysColor(COLOR_BTNFACE)));
    if (d->surface)
        copySurface(*surface, *d->surface, 0, 0, RECT{0, 0, width, height});
    HDC dc = gdi::createSurfaceDC(surface);
    if (dc == nullptr)
        return std::nullopt;
    SetBkMode(dc, TRANSPARENT);
    // The items are laid out for text 8 pixels high and 5 wide: the
    // stand-in font's own grid, one pixel per dot.
    LOGFONTW face{};
    face.lfHeight = -8;
    HFONT font = CreateFontIndirectW(&face);
    HGDIOBJ before = font != nullptr ? SelectObject(dc, font) : nullptr;
    for (HWND child : d->children) {
        const Window* w = detail::find(child);
        if (w != nullptr && w->visible)
            drawItem(dc, *surface, *w);
    }
    if (before != nullptr)
        SelectObject(dc, before);
    if (font != nullptr)
        DeleteObject(font);
    DeleteDC(dc);
    return *surface;
}

} // namespace winshim::ui
