#pragma once
// The output-paper switch is unavailable while pages per sheet, the
// exclusive layout option (on printers without it), booklet printing or
// scaling is in use.

#include "GConstraintRule.h"

#include <cstdint>

class GOutputPaperRule : public GConstraintRule {
public:
    explicit GOutputPaperRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;
};
