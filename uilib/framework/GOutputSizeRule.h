#pragma once
// A note (never a restriction of its own) while the output-paper switch
// prints on a paper size other than the document's.

#include "GConstraintRule.h"

#include <cstdint>

class GOutputSizeRule : public GConstraintRule {
public:
    static constexpr std::uint32_t stateKey = 0x40000046;
    static constexpr std::uint32_t messageKey = 0x40000047;
    /// The output paper size option's own display state.
    static constexpr std::uint32_t outputSizeStateKey = 0x40000054;

    explicit GOutputSizeRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;
};
