#include "WindowDC.h"

namespace winshim::detail {

HDC windowDC(HWND)
{
    return nullptr;
}

void releaseWindowDC(HWND, HDC) {}

} // namespace winshim::detail
