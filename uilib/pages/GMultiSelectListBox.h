#pragma once
// A list box that lets the user select several items: the selection is
// read in one go by fetchSelection and then walked by position.

#include "GListControls.h"

#include <vector>

class GMultiSelectListBox : public GListBox {
public:
    /// Reads the selected indexes afresh; the count, 0 when the box answers
    /// with an error (no box, or one that selects a single item).
    int fetchSelection();
    /// The k-th selected index as of the last fetch; -1 past the end.
    int selectedIndex(int k) const;
    /// Selects or deselects one item (-1: all of them).
    bool setSelected(int index, bool selected);
    /// The item's text; false on an error.
    bool itemText(int index, RWWString& text) { return GListControl::itemText(index, text); }

private:
    std::vector<int> selected_;
};
