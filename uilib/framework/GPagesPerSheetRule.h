#pragma once
// Pages per sheet is unavailable while scaling, the exclusive layout option
// (on printers without it), booklet printing or the output-paper switch is
// in use. The page that holds the option lays its rows out itself, once
// every rule has said which of them show (GItemPlacementControl).

#include "GConstraintRule.h"

#include <cstdint>

class GPagesPerSheetRule : public GConstraintRule {
public:
    explicit GPagesPerSheetRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;
};
