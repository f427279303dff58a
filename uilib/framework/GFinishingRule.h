#pragma once
// Stapling and the staple option follow the installed stapling accessory:
// stapling is coupled with the stapling bin and refused for special media,
// some paper sizes and booklets; the mailbox's output-bin processing
// command (240) follows stapling.

#include "GConstraintRule.h"
#include "GPaperGeometry.h"

#include <cstdint>

class GFinishingRule : public GConstraintRule {
public:
    /// Setting 240 while the mailbox staples.
    static constexpr const char* outputBinProcessing = "@PJL SET OUTBINPROCESS =0 \r\n";

    explicit GFinishingRule(GSettingsSession& session) : GConstraintRule(session), questions_(*this) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;

    static bool staplerRefuses(GSettingsSession& session, std::int16_t paperId);
    static bool mailboxRefuses(GSettingsSession& session, std::int16_t paperId);
    /// The staple-option test of the stapler unit; true when it allows.
    static bool stapleOptionAllowed(GSettingsSession& session);

private:
    paperRules::Questions questions_;
};
