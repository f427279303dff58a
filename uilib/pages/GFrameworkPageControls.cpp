#include "GFrameworkPageControls.h"

#include "winshim/user.h"

// ---- GItemPlacementControl ------------------------------------------------------------------

void GItemPlacementControl::updateState()
{
    HWND item = GetDlgItem(window(), controlId(0));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (item != nullptr && GetWindowPlacement(item, &placement)) {
        RECT position{0, placementBinding().verticalPosition(), 0, 0};
        MapDialogRect(window(), &position);
        placement.rcNormalPosition.top = position.top;
        SetWindowPlacement(item, &placement);
    }
    showItem(0, true);
}

// ---- GCheckPairControl ----------------------------------------------------------------------

void GCheckPairControl::load(bool force)
{
    if (!mustLoad(force))
        return;
    GDuplexBinding& b = duplexBinding();
    const std::int16_t v = b.value();
    check(0, v != 0);
    if (v == 0) {
        check(1, false);
        enableItem(1, false);
    } else if (b.lockedValue() != 0) {
        enableItem(1, false);
        check(1, !b.isUpright());
    } else {
        enableItem(1, true);
        check(1, v == 2);
    }
}

void GCheckPairControl::store()
{
    valueBinding().setValue(!checked(0) ? 0 : (checked(1) ? 2 : 1));
}

// ---- GWatermarkModeCheckBox -----------------------------------------------------------------

void GWatermarkModeCheckBox::load(bool force)
{
    if (mustLoad(force))
        check(0, valueBinding().value() == 1);
}

void GWatermarkModeCheckBox::store()
{
    if (!modeBinding().hasWatermark()) {
        valueBinding().setValue(2);
        return;
    }
    valueBinding().setValue(checked(0) ? 1 : 0);
}

void GWatermarkModeCheckBox::updateState()
{
    if (modeBinding().hasWatermark()) {
        load(true);
        enableItem(0, true);
        return;
    }
    check(0, false);
    enableItem(0, false);
}
