#pragma once
// What the feature-availability rules share: reads of the document
// settings, the printer's capability bit, and the UI-state message values.

#include "GConstraintRule.h"

#include <algorithm>
#include <cstdint>

class GSettingsSession;

namespace ruleSupport {

/// The value `key` of the document settings (found at any depth, the
/// UI-state group included); 0 when absent.
std::int16_t settingValue(GSettingsSession& session, std::uint32_t key);
/// The UI-state value `key`; 0 when absent.
std::int16_t uiStateValue(GSettingsSession& session, std::uint32_t key);
/// Bit 0 of the printer's capability set (configuration entry 112, inside
/// it entry 135); clear when any of it is missing.
bool capabilityBit(GSettingsSession& session);
/// Sets a message value to 0, creating it when absent.
void resetMessage(GSettingsSession& session, std::uint32_t key);
/// Writes a message id into a UI-state value.
void writeMessage(GSettingsSession& session, std::uint32_t key, std::int16_t message);

inline bool changed(const GKeyList& keys, std::uint32_t key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

/// The usual outcome of a conflict: the option disabled (state raised to
/// 1) and the message kept for its indicator. Nothing for message 0.
void reportConflict(GConstraintRule& rule, std::uint32_t stateKey, std::uint32_t messageKey, std::int16_t message);

} // namespace ruleSupport
