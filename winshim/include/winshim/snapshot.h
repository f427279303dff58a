#pragma once
// A picture of a dialog as it stands, for golden-picture tests of pages:
// the dialog's face, standard controls drawn plainly (frames, texts, check
// marks, list entries; disabled ones in grey) and owner-drawn items as
// they last drew on their own surfaces. Hidden items are left out.

#include "winshim/gdi.h"
#include "winshim/user.h"

#include <optional>

namespace winshim::ui {

/// Nothing for a handle that is not a live window.
std::optional<gdi::Surface> snapshot(HWND dialog);

} // namespace winshim::ui
