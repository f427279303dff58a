#pragma once
// Small controls of pages 3000 and 6000: an item moved to the height its
// binding gives, the two-sided check box with its dependent flip box, and
// the watermark-mode check box.

#include "GOptionFamilies.h"
#include "GPageLayout.h"
#include "GWatermark.h"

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

/// Item 0 the watermark mode (382): 1 checked, 0 unchecked, 2 without a
/// watermark, when the box is unchecked and disabled.
class GWatermarkModeCheckBox : public GValueControl {
public:
    GWatermarkModeCheckBox(GWatermarkModeBinding* binding, const GControlTableEntry* table)
        : GValueControl(binding, table)
    {
    }
    void load(bool force) override;
    void store() override;
    /// The binding's display state is not used.
    void updateState() override;
    GWatermarkModeBinding& modeBinding() const { return *static_cast<GWatermarkModeBinding*>(binding()); }
};
