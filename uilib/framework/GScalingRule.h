#pragma once
// Scaling is unavailable while pages per sheet, the exclusive layout
// option (on printers without it), booklet printing or the output-paper
// switch is in use.

#include "GConstraintRule.h"

#include <cstdint>

class GScalingRule : public GConstraintRule {
public:
    explicit GScalingRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;
};
