#pragma once
// The output bin must suit the installed output accessory: special media,
// paper sizes and the mailbox's limits send the job to bin 1 after asking.
// Also clears the job hold mode on devices that cannot hold jobs.

#include "GConstraintRule.h"
#include "GPaperGeometry.h"

#include <cstdint>

class GOutputBinMediaRule : public GConstraintRule {
public:
    explicit GOutputBinMediaRule(GSettingsSession& session);

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;

    static bool refusesMedia(std::int16_t bin, const RWCString& mediaType);
    /// With the output accessory of the settings (316) and orientation 265.
    static bool refusesPaper(GSettingsSession& session, std::int16_t bin, std::int16_t paperId);

    enum class Window { A, B, C };
    /// Whether the paper's size lies in the window, at the orientation.
    static bool fitsWindow(GSettingsSession& session, std::int16_t paperId, std::int32_t orientation, Window window);

private:
    bool mailboxConflict();

    std::int16_t capability611_ = 0;
    paperRules::Questions questions_;
};
