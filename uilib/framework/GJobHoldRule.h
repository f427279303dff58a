#pragma once
// Keeps the job-hold values in step with the setting 239: on, value 441
// returns to the host's default; off, on printers whose default 519 is set,
// the hold mode 287 is switched off. Runs only when 239 or 441 changed or
// the evaluation is forced.

#include "GConstraintRule.h"

#include <cstdint>

class GJobHoldRule : public GConstraintRule {
public:
    explicit GJobHoldRule(GSettingsSession& session) : GConstraintRule(session) {}

    /// Nothing: the rule owns no UI-state values.
    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;
};
