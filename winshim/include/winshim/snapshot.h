#pragma once
// A picture of a dialog as it stands, for golden-picture tests of pages:
// the dialog's face and its standard controls in their 3-D faces (round
// radio buttons, ticked check boxes, combo boxes with their drop-down
// button, arrows on up-down controls and scroll bars, captioned group
// boxes, the focus marked, disabled text embossed). Owner-drawn items are
// sent WM_DRAWITEM first, as when a dialog is painted, and show what they
// drew. Hidden items are left out.

#include "winshim/gdi.h"
#include "winshim/user.h"

#include <optional>
#include <string>
#include <vector>

namespace winshim::ui {

/// Nothing for a handle that is not a live window.
std::optional<gdi::Surface> snapshot(HWND dialog);

/// A visible item of a dialog where the picture draws it.
struct PlacedItem {
    INT id = 0;
    std::string kind; ///< as in DialogDriver::dump ("combobox", "groupbox", ...)
    RECT rect{};      ///< the dialog's client pixels
};
/// The dialog's visible items in their order; none for a handle that is
/// not a live window.
std::vector<PlacedItem> placedItems(HWND dialog);

} // namespace winshim::ui
