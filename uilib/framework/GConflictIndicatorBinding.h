#pragma once
// The model side of a conflict indicator: whether the small button beside a
// restrictable option is shown, and the message it explains the restriction
// with. Both come from the option's pair of UI-state values, which the
// constraint rules and the option bindings write; the indicator never
// changes a setting.

#include "GOptionBinding.h"

#include <cstdint>

class GConflictIndicatorBinding : public GOptionBinding {
public:
    /// A restriction with nothing to tell: the indicator stays hidden.
    static constexpr std::int16_t silentMessage = 11902;
    /// Notes in this range are shown even while the option is not disabled.
    static constexpr std::int16_t firstNote = 5300;
    static constexpr std::int16_t lastNote = 5399;

    /// Copies both keys.
    GConflictIndicatorBinding(GSettingsSession& session, const std::uint32_t& stateKey,
                              const std::uint32_t& messageKey) noexcept
        : GOptionBinding(session), stateKey_(stateKey), messageKey_(messageKey)
    {
    }

    /// The indicator's own display state: 0 shown, 2 hidden (never 1).
    /// Hidden when bit 0 of the access flags is set; otherwise shown for a
    /// disabled option (state value 1) unless its message is silentMessage,
    /// and for a note whatever the option's state.
    std::int16_t state() override;
    /// The message value (a string id of the resource library), 0 when absent.
    std::int16_t message() const;
    /// Whether the option is shown disabled (its state value is 1).
    bool optionDisabled() { return settingValue(stateKey_) == 1; }

    std::uint32_t stateKey() const noexcept { return stateKey_; }
    std::uint32_t messageKey() const noexcept { return messageKey_; }

private:
    std::uint32_t stateKey_;
    std::uint32_t messageKey_;
};
