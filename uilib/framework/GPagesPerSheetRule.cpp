#include "GPagesPerSheetRule.h"

#include "GDialogPage.h"
#include "GRuleSupport.h"

#include "winshim/user.h"

using namespace ruleSupport;

namespace {

/// Item `moved` goes `distance` dialog units below the top of item
/// `anchor`, keeping its left edge and size.
void placeBelow(HWND window, int moved, int anchor, int distance)
{
    HWND item = GetDlgItem(window, moved);
    HWND reference = GetDlgItem(window, anchor);
    if (item == nullptr || reference == nullptr)
        return;
    RECT itemRect{};
    RECT referenceRect{};
    if (!GetWindowRect(item, &itemRect) || !GetWindowRect(reference, &referenceRect))
        return;
    POINT corners[2] = {{itemRect.left, itemRect.top}, {referenceRect.left, referenceRect.top}};
    MapWindowPoints(nullptr, window, corners, 2);
    RECT offset{0, 0, 0, distance};
    MapDialogRect(window, &offset);
    MoveWindow(item, corners[0].x, corners[1].y + offset.bottom, itemRect.right - itemRect.left,
               itemRect.bottom - itemRect.top, FALSE);
}

} // namespace

void GPagesPerSheetRule::reset()
{
    resetMessage(session(), messageKey);
    clearUIState(stateKey);
}

void GPagesPerSheetRule::check(const GKeyList&, bool)
{
    GSettingsSession& s = session();
    std::int16_t message = 0;
    if (settingValue(s, 269) != 100)
        message = 5108;
    else if (settingValue(s, 293) != 0 && !capabilityBit(s))
        message = 5110;
    else if (settingValue(s, 279) != 0)
        message = 5115;
    else if (settingValue(s, 270) == 1)
        message = 5135;
    reportConflict(*this, stateKey, messageKey, message);

    if (page_ == nullptr || page_->window() == nullptr)
        return;
    layOut(page_->window(), settingValue(s, 311) == 1 || settingValue(s, 613) == 1 ? wideGap : narrowGap);
}

void GPagesPerSheetRule::layOut(HWND__* window, int gap)
{
    // Each step measures from where the previous one put its anchor.
    placeBelow(window, 3015, 3036, gap);
    placeBelow(window, 3016, 3015, 0);
    placeBelow(window, 3018, 3015, 0);
    placeBelow(window, 3017, 3015, 1);
    placeBelow(window, 3019, 3015, 16);
    placeBelow(window, 3040, 3019, 12);
    placeBelow(window, 3041, 3040, 10);
}
