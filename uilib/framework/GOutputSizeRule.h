#pragma once
// A note (never a restriction of its own) while the output-paper switch
// prints on a paper size other than the document's.

#include "GConstraintRule.h"

#include <cstdint>

class GOutputSizeRule : public GConstraintRule {
public:
    explicit GOutputSizeRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;
};
