#pragma once
// The exclusive layout option (293). On printers that have it as a
// capability it only clashes with colour mode 3; elsewhere it clashes with
// scaling, pages per sheet, the output-paper switch and booklet printing.
// A clash also switches value 220 off.

#include "GConstraintRule.h"

#include <cstdint>

class GExclusiveOptionRule : public GConstraintRule {
public:
    explicit GExclusiveOptionRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;
};
