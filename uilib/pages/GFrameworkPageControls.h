#pragma once
// Small controls of pages 3000 and 6000: an item moved to the height its
// binding gives, and the two-sided check box with its dependent flip box.
// (The watermark-mode check box of page 6000 joins them.)

#include "GOptionFamilies.h"
#include "GPageLayout.h"

#include <cstdint>

/// Item 0 moved so that its top edge lies at the binding's vertical
/// position (dialog units); its other edges stay.
class GItemPlacementControl : public GOptionControl {
public:
    GItemPlacementControl(GItemPlacementBinding* binding, const GControlTableEntry* table)
        : GOptionControl(binding, table)
    {
    }
    void load(bool) override {}
    void store() override {}
    void updateState() override;
    GItemPlacementBinding& placementBinding() const { return *static_cast<GItemPlacementBinding*>(binding()); }
};

/// Item 0 two-sided printing, item 1 the flip, over the two-level binding
/// of 253: 0 off, 1 on, 2 on and flipped.
class GCheckPairControl : public GValueControl {
public:
    GCheckPairControl(GDuplexBinding* binding, const GControlTableEntry* table) : GValueControl(binding, table) {}
    void load(bool force) override;
    void store() override;
    GDuplexBinding& duplexBinding() const { return *static_cast<GDuplexBinding*>(binding()); }
};
