#pragma once
// The installed-options indicators of the device page, from the status
// 313: 0 no installed-options agent, 1 an agent is registered, 2 the
// options were read from the printer.

#include "GConstraintRule.h"

#include <cstdint>

class GInstalledOptionsRule : public GConstraintRule {
public:
    explicit GInstalledOptionsRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;
};
