#pragma once
// The binding finisher exists only with accessory "R6219"; binding needs
// the binding bin 3, the duplex unit, a paper and media the binder takes,
// and no booklet.

#include "GConstraintRule.h"
#include "GPaperGeometry.h"

#include <cstdint>

class GBinderRule : public GConstraintRule {
public:
    explicit GBinderRule(GSettingsSession& session) : GConstraintRule(session), questions_(*this) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;

    static bool binderRefuses(GSettingsSession& session, std::int16_t paperId);
    /// Whether the paper of 260 at orientation 265 and the device resolution
    /// reaches 11.7 inches on either side; false when it cannot be told.
    static bool isLongPaper(GSettingsSession& session, bool& known);

private:
    paperRules::Questions questions_;
};
