/*
 * Turns a stored angle of 0, 90, 180 or 270 into two radio buttons and a rotate check box, and
 * back again. Whether 180 is possible comes from the capabilities, and load and store both branch
 * on that answer, so they have to change together. Store also swaps the two-sided edge when the
 * angle moves to the other axis. A separate button runs the about dialog.
 */
#include "GOrientationCopies.h"

#include "GAboutDialog.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

#include "winshim/user.h"

bool GOrientationBinding::rotationSupported(std::int32_t angle)
{
    const std::int16_t resolution = session().deviceResolution();
    return session().capabilitiesAccessor().findMediaAt(settingValue(260), angle,
                                                        static_cast<std::uint16_t>(resolution)) != nullptr;
}

void GOrientationBinding::flipDuplexEdge()
{
    const std::int16_t v = settingValue(253);
    // 3 - v turns 1 into 2 and 2 into 1; another value, such as 0, stays as it is.
    if (v == 1 || v == 2)
        session().settingsAccessor().setValue(253, static_cast<std::int16_t>(3 - v));
}

void GOrientationControl::load(bool force)
{
    if (!mustLoad(force))
        return;
    GOrientationBinding& b = orientationBinding();
    const std::int16_t angle = b.value();
    if (b.rotationSupported(180)) {
        const bool landscape = angle == 90 || angle == 270;
        CheckRadioButton(window(), controlId(0), controlId(1), controlId(landscape ? 1 : 0));
        check(2, angle == 180 || angle == 270);
        return;
    }
    if (angle == 0) {
        CheckRadioButton(window(), controlId(0), controlId(1), controlId(0));
        check(2, false);
        // Portrait cannot be rotated here, so the box is cleared and locked.
        enableItem(2, false);
    } else {
        CheckRadioButton(window(), controlId(0), controlId(1), controlId(1));
        enableItem(2, true);
        check(2, angle == 270);
    }
}

void GOrientationControl::store()
{
    GOrientationBinding& b = orientationBinding();
    // Read before setValue replaces it, since the edge test below compares old and new.
    const std::int16_t old = b.value();
    const bool rotate = checked(2);
    std::int16_t angle = 0;
    if (checked(1))
        angle = rotate ? 270 : 90;
    else if (b.rotationSupported(180))
        angle = rotate ? 180 : 0;
    b.setValue(angle);
    // 90 and 270 are one axis: going from 90 to 270 keeps the edge, from 0 to 90 swaps it.
    const auto axis = [](std::int16_t a) { return a == 270 ? std::int16_t{90} : a; };
    if (axis(angle) != axis(old))
        b.flipDuplexEdge();
}

GAboutOpenerControl::GAboutOpenerControl(GAboutBinding* binding, const GControlTableEntry* table)
    : GOptionControl(binding, table)
{
}

int GAboutOpenerControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message == WM_COMMAND && LOWORD(wParam) == controlId(0) && HIWORD(wParam) == BN_CLICKED)
        runAboutDialog(static_cast<GAboutBinding*>(binding()), window(), 11520);
    return 0;
}
