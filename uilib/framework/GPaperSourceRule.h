#pragma once
// The paper source must be one the installed input devices offer and able
// to feed the media type and the paper size; otherwise the user is asked
// and the job finally goes to source 6, or an envelope to the envelope
// feeder (source 5) when it is installed.

#include "GConstraintRule.h"
#include "GPaperGeometry.h"

#include <cstdint>

class GPaperSourceRule : public GConstraintRule {
public:
    static constexpr std::int16_t automaticSource = 19;
    static constexpr std::int16_t fallbackSource = 6;
    static constexpr std::int16_t envelopeSource = 5;

    explicit GPaperSourceRule(GSettingsSession& session);

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;

    static bool refusesMedia(std::int16_t source, const RWCString& mediaType);
    /// With the input accessory of the settings (315).
    static bool refusesPaper(GSettingsSession& session, std::int16_t source, std::int16_t paperId);

private:
    /// Where a paper the chosen source refuses goes.
    static std::int16_t sourceFor(GSettingsSession& session, std::int16_t paperId);

    paperRules::Questions questions_;
};
