/*
 * Holds the table that pairs each rule's name with a function creating it, and adds the rules to a
 * session by walking that table from top to bottom. The order of the entries is therefore the
 * order in which the session receives the rules.
 */
#include "GRuleCatalogue.h"

#include "GAccessRule.h"
#include "GBinderRule.h"
#include "GBookletRule.h"
#include "GDuplexRule.h"
#include "GExclusiveOptionRule.h"
#include "GFinishingRule.h"
#include "GFormToTrayMediaRule.h"
#include "GInstalledOptionsRule.h"
#include "GJobHoldRule.h"
#include "GOutputBinMediaRule.h"
#include "GOutputPaperRule.h"
#include "GOutputSizeRule.h"
#include "GPaperSourceRule.h"
#include "GResolutionRule.h"
#include "GScalingRule.h"
#include "GSettingsSession.h"

namespace {

// Gives every rule class a creator of the same signature, so that its address fits Factory. The
// class needs a constructor taking the session.
template <typename Rule> GConstraintRule* make(GSettingsSession& session)
{
    return new Rule(session);
}

constexpr GRuleCatalogue::Entry kRuleSet[] = {
    {"GOutputSizeRule", &make<GOutputSizeRule>},
    {"GOutputBinMediaRule", &make<GOutputBinMediaRule>},
    {"GPaperSourceRule", &make<GPaperSourceRule>},
    {"GDuplexRule", &make<GDuplexRule>},
    {"GBookletRule", &make<GBookletRule>},
    {"GFinishingRule", &make<GFinishingRule>},
    {"GResolutionRule", &make<GResolutionRule>},
    {"GJobHoldRule", &make<GJobHoldRule>},
    {"GAccessRule", &make<GAccessRule>},
    {"GScalingRule", &make<GScalingRule>},
    {"GOutputPaperRule", &make<GOutputPaperRule>},
    {"GInstalledOptionsRule", &make<GInstalledOptionsRule>},
    {"GExclusiveOptionRule", &make<GExclusiveOptionRule>},
    {"GBinderRule", &make<GBinderRule>},
    {"GFormToTrayMediaRule", &make<GFormToTrayMediaRule>},
};

} // namespace

std::span<const GRuleCatalogue::Entry> GRuleCatalogue::ruleSet() noexcept
{
    return kRuleSet;
}

std::size_t GRuleCatalogue::addRuleSet(GSettingsSession& session)
{
    std::size_t added = 0;
    for (const Entry& entry : kRuleSet)
        if (entry.create != nullptr) {
            // The new rule goes straight to the session; nothing here keeps or deletes it. With
            // all 15 entries filled the result is 15.
            session.addRule(entry.create(session));
            ++added;
        }
    return added;
}
