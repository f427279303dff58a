/*
 * Reads the selection of a multiple-selection list box into a buffer that is then read by
 * position. Call fetchSelection before selectedIndex.
 */
#include "GMultiSelectListBox.h"

#include "winshim/user.h"

#include <algorithm>

int GMultiSelectListBox::fetchSelection()
{
    const std::intptr_t count = send(LB_GETSELCOUNT);
    if (count <= 0) {
        selected_.clear();
        return 0;
    }
    // LB_GETSELITEMS writes up to count integers straight into the buffer, so it must have that
    // size beforehand.
    if (static_cast<std::size_t>(count) != selected_.size())
        selected_.assign(static_cast<std::size_t>(count), 0);
    const std::intptr_t read = send(LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected_.data()));
    // The box may answer fewer than it counted; keep only what it wrote.
    selected_.resize(read < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(read), selected_.size()));
    return static_cast<int>(selected_.size());
}

int GMultiSelectListBox::selectedIndex(int k) const
{
    if (k < 0 || static_cast<std::size_t>(k) >= selected_.size())
        return -1;
    return selected_[static_cast<std::size_t>(k)];
}

bool GMultiSelectListBox::setSelected(int index, bool selected)
{
    // The fetched indexes are not updated here; fetch again after a change.
    return send(LB_SETSEL, selected ? TRUE : FALSE, static_cast<LPARAM>(index)) != LB_ERR;
}
