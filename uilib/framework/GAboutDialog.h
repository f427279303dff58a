#pragma once
// The about box: its binding (the names of the installed components), the
// dialog and the owner-drawn button every page carries.

#include "GOptionBinding.h"
#include "GOptionControl.h"

#include "RWWString.h"

#include <cstdint>
#include <vector>

class GSettingsSession;
struct HWND__;

class GAboutBinding : public GOptionBinding {
public:
    explicit GAboutBinding(GSettingsSession& session);
    std::int16_t state() override;

    /// Reads the names of the components from the capabilities again.
    void collectComponents();
    std::vector<RWWString>& components() noexcept { return components_; }

private:
    std::vector<RWWString> components_;
};

/// "- Bld. " + the build string with blanks for underscores; empty for a
/// build string beginning with "-".
RWWString aboutBuildText(const RWWString& build);
/// Runs the about dialog modally over `parent`; the dialog's result.
std::intptr_t runAboutDialog(GAboutBinding* binding, HWND__* parent, std::uint16_t templateId);
std::intptr_t aboutDialogProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam);

/// Item 0 is the owner-drawn about button.
class GAboutButton : public GOptionControl {
public:
    static constexpr std::uint16_t aboutTemplate = 11520;
    static constexpr std::uint16_t bitmapId = 11251;
    static constexpr std::uint16_t maskId = 11252;

    GAboutButton(GAboutBinding* binding, const GControlTableEntry* table);

    /// Draws the button and opens the about box; never changes a setting (0).
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void load(bool) override {}
    void store() override {}
    void updateState() override {}
    virtual void reserved1() {}
    virtual void reserved2() {}
};
