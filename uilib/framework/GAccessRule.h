#pragma once
// Marks restricted access: with any access bit set (no permission, or
// device groups that will not be stored) every page's access indicator
// tells why, and the bindings that test the state disable themselves.

#include "GConstraintRule.h"

#include <cstdint>

class GAccessRule : public GConstraintRule {
public:
    static constexpr std::int16_t restrictedMessage = 5137;

    explicit GAccessRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;
};
