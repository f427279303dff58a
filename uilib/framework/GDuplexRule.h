#pragma once
// Two-sided printing needs the duplex unit, a paper it can turn and a
// medium it can take; the user is asked before it is turned off.

#include "GConstraintRule.h"
#include "GPaperGeometry.h"

#include <cstdint>

class GDuplexRule : public GConstraintRule {
public:
    /// Reads capability 611 once.
    explicit GDuplexRule(GSettingsSession& session);

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;

    /// Whether the duplex unit can take the paper (an id as stored in 260
    /// or 272).
    static bool isDuplexable(GSettingsSession& session, std::int16_t paperId);

private:
    std::int16_t capability611_ = 0;
    /// The size test's message of this evaluation, kept for the passes
    /// that skip the test.
    std::int16_t sizeMessage_ = 0;
    paperRules::Questions questions_;
};
