#pragma once
// Orientation and rotation of page 1000 (a turn between the axes swaps the
// two-sided binding edge), and the button that opens the about box.

#include "GOptionFamilies.h"

#include <cstdint>

class GAboutBinding;

class GOrientationBinding : public GValueBinding {
public:
    explicit GOrientationBinding(GSettingsSession& session) : GValueBinding(session, 265) {}
    /// The capabilities have the current paper at `angle` and the device resolution.
    bool rotationSupported(std::int32_t angle);
    /// Two-sided 1 and 2 trade places.
    void flipDuplexEdge();
};

/// Portrait radio 0, landscape radio 1, rotate check box 2.
class GOrientationControl : public GValueControl {
public:
    GOrientationControl(GSettingsSession& session, const GControlTableEntry* table)
        : GValueControl(new GOrientationBinding(session), table)
    {
    }
    void load(bool force) override;
    void store() override;
    GOrientationBinding& orientationBinding() const { return *static_cast<GOrientationBinding*>(binding()); }
};

/// Item 0 opens the about box; the click changes nothing.
class GAboutOpenerControl : public GOptionControl {
public:
    /// Adopts `binding`.
    GAboutOpenerControl(GAboutBinding* binding, const GControlTableEntry* table);
    void load(bool) override {}
    void store() override {}
    void updateState() override { setState(binding()->state()); }
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
};
