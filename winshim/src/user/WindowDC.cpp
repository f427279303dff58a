#include "WindowDC.h"

#include "Desktop.h"

#include "winshim/gdi.h"

#include <algorithm>

namespace winshim::detail {

// Each window paints on a surface of its own, the size of its client area
// when first drawn on; it lives as long as the window, so a test reads what
// the window drew after the DC is gone. The screen (no window) is 1x1: its DC
// serves device capabilities, not pictures.
HDC windowDC(HWND window)
{
    if (!window)
        return gdi::createSurfaceDC(1, 1);
    ui::detail::Window* w = ui::detail::find(window);
    if (!w)
        return nullptr;
    if (!w->surface) {
        // Bounded: a rectangle comes from a template or a caller.
        const int width = std::clamp(static_cast<int>(w->rect.right - w->rect.left), 1, 4096);
        const int height = std::clamp(static_cast<int>(w->rect.bottom - w->rect.top), 1, 4096);
        w->surface = std::make_shared<gdi::Surface>(
            gdi::Surface::make(width, height, gdi::PixelFormat::Rgb32, GetSysColor(COLOR_BTNFACE)));
    }
    return gdi::createSurfaceDC(w->surface);
}

void releaseWindowDC(HWND, HDC dc)
{
    if (dc)
        DeleteDC(dc);
}

} // namespace winshim::detail

namespace winshim::ui {

std::shared_ptr<gdi::Surface> windowSurface(HWND window)
{
    const detail::Window* w = detail::find(window);
    return w ? w->surface : nullptr;
}

} // namespace winshim::ui
