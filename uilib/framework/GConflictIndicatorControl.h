#pragma once
// The conflict indicator beside a restrictable option: an owner-drawn button
// shown while the option is restricted for a reason the user should know;
// a click shows that reason in a message box. It draws its picture from
// the resource library and sets the hand cursor itself.

#include "GConflictIndicatorBinding.h"
#include "GOptionControl.h"

#include <cstdint>

struct HCURSOR__;

class GConflictIndicatorControl : public GOptionControl {
public:
    /// Pictures: the plain pair, and the access-rights pair (variant 1);
    /// the second of each pair is drawn while the button is pressed.
    static constexpr std::uint16_t plainPicture = 11280;
    static constexpr std::uint16_t accessPicture = 11282;
    static constexpr std::uint16_t handCursor = 11270;
    /// Caption string of the message box.
    static constexpr std::uint16_t captionString = 11901;
    /// The caption of a note beside an option that is not disabled, which
    /// "why is this option unavailable?" would misdescribe.
    static constexpr std::uint16_t noteCaptionString = 11904;
    static constexpr std::int16_t accessVariant = 1;

    /// Adopts `binding`; `table` holds the indicator's one item.
    GConflictIndicatorControl(GConflictIndicatorBinding* binding, const GControlTableEntry* table,
                              std::int16_t variant);

    /// WM_SETCURSOR sets the hand cursor; WM_DRAWITEM of the item draws the
    /// picture (and the focus rectangle); a click (WM_COMMAND, notification
    /// 0) shows the message. Always 0: nothing changed.
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    /// Loads the hand cursor and takes the item's cursor over.
    void init() override;
    void load(bool force) override;
    void store() override;
    /// Shown or hidden as the binding says.
    void updateState() override;

    GConflictIndicatorBinding& indicatorBinding() const { return *static_cast<GConflictIndicatorBinding*>(binding()); }
    std::int16_t variant() const noexcept { return variant_; }
    /// The picture drawn for a WM_DRAWITEM item state: ODS_SELECTED (pressed)
    /// takes the second of the pair.
    std::uint16_t pictureId(std::uint32_t itemState) const noexcept;

private:
    void setHandCursor();

    std::int16_t variant_;
    HCURSOR__* cursor_ = nullptr;
};
