#pragma once
// The one place the window layer asks for a window's drawing surface (owner
// drawing, painting, GetDC). Null until a drawing layer answers it.

#include "winshim/types.h"

namespace winshim::detail {

HDC windowDC(HWND window);
void releaseWindowDC(HWND window, HDC dc);

} // namespace winshim::detail
