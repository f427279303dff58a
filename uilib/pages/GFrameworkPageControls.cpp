#include "GFrameworkPageControls.h"

#include "winshim/user.h"

#include <array>
#include <utility>

// ---- GItemPlacementControl ------------------------------------------------------------------

namespace {

/// One row of the group: its items with their offsets from the row's top,
/// and the row's height down to the next row, all in dialog units.
struct PlacedRow {
    PaperHandlingRow row;
    std::array<std::pair<int, int>, 5> items; ///< {item id, offset}; id 0 ends
    int height;
};

constexpr PlacedRow kPaperHandlingRows[] = {
    {PaperHandlingRow::twoSided, {{{3013, 0}, {3011, 1}}}, 13},
    {PaperHandlingRow::flip, {{{3012, 0}}}, 16},
    {PaperHandlingRow::booklet, {{{3025, 0}, {3024, 2}, {3026, 0}}}, 22},
    {PaperHandlingRow::finishing, {{{3029, 0}, {3027, 1}, {3028, 0}, {3036, 1}, {3037, 0}}}, 19},
    {PaperHandlingRow::pagesPerSheet, {{{3015, 0}, {3016, 0}, {3018, 0}, {3017, 1}}}, 16},
    {PaperHandlingRow::borders, {{{3019, 0}}}, 12},
    {PaperHandlingRow::orderLabel, {{{3040, 0}}}, 10},
    {PaperHandlingRow::order, {{{3041, 0}}}, 15},
};
/// From the group's top to its first row's.
constexpr int kFirstRow = 11;

/// The item's rectangle in the page's client coordinates; false when missing.
bool clientRect(HWND page, HWND item, RECT& rect)
{
    if (item == nullptr || !GetWindowRect(item, &rect))
        return false;
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    MapWindowPoints(nullptr, page, corners, 2);
    rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return true;
}

int toPixels(HWND page, int units)
{
    RECT r{0, 0, 0, units};
    MapDialogRect(page, &r);
    return static_cast<int>(r.bottom);
}

} // namespace

void GItemPlacementControl::updateState()
{
    // The group keeps its top; its rows close up over the hidden ones and
    // it ends under the last row, so no band of the page stays empty.
    HWND page = window();
    HWND group = GetDlgItem(page, controlId(0));
    RECT groupRect{};
    if (clientRect(page, group, groupRect)) {
        int y = kFirstRow;
        for (const PlacedRow& row : kPaperHandlingRows) {
            if (!placementBinding().rowShown(row.row))
                continue;
            for (const auto& [id, offset] : row.items) {
                RECT r{};
                if (id == 0 || !clientRect(page, GetDlgItem(page, id), r))
                    continue;
                MoveWindow(GetDlgItem(page, id), r.left, groupRect.top + toPixels(page, y + offset), r.right - r.left,
                           r.bottom - r.top, FALSE);
            }
            y += row.height;
        }
        MoveWindow(group, groupRect.left, groupRect.top, groupRect.right - groupRect.left, toPixels(page, y), FALSE);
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
