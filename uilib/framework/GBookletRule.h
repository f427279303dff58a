#pragma once
// Booklet printing needs the duplex unit and two-sided printing and
// excludes the other layout options; it also sets the booklet ordering
// variant for the mailbox.

#include "GConstraintRule.h"

#include <cstdint>

class GBookletRule : public GConstraintRule {
public:
    explicit GBookletRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override;
    /// Runs fully on every pass: neither the changed keys nor the force
    /// flag matter.
    void check(const GKeyList& changedKeys, bool force) override;

private:
    void restrict(std::int16_t level);
};
