#pragma once
// The installed-options indicators of the device page, from the status
// 313: 0 no installed-options agent, 1 an agent is registered, 2 the
// options were read from the printer.

#include "GConstraintRule.h"

#include <cstdint>

class GInstalledOptionsRule : public GConstraintRule {
public:
    static constexpr std::uint32_t statusKey = 313;
    static constexpr std::uint32_t readStateKey = 0x4000003D;
    static constexpr std::uint32_t readMessageKey = 0x4000003E;
    static constexpr std::uint32_t agentStateKey = 0x40000040;
    static constexpr std::uint32_t agentMessageKey = 0x40000041;

    explicit GInstalledOptionsRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;
};
