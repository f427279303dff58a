#pragma once
// Option 250 of the resolution group is unavailable at 1200 by 1200 dpi.
// Only the option's state; there is nothing to tell.

#include "GConstraintRule.h"

#include <cstdint>

class GResolutionRule : public GConstraintRule {
public:
    explicit GResolutionRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;
};
