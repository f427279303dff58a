#include "GRuleCatalogue.h"

#include "GAccessRule.h"
#include "GExclusiveOptionRule.h"
#include "GInstalledOptionsRule.h"
#include "GJobHoldRule.h"
#include "GOutputPaperRule.h"
#include "GOutputSizeRule.h"
#include "GResolutionRule.h"
#include "GScalingRule.h"
#include "GSettingsSession.h"

namespace {

template <typename Rule> GConstraintRule* make(GSettingsSession& session)
{
    return new Rule(session);
}

constexpr GRuleCatalogue::Entry kRuleSet[] = {
    {"GOutputSizeRule", &make<GOutputSizeRule>},
    {"GOutputBinMediaRule", nullptr},
    {"GPaperSourceRule", nullptr},
    {"GDuplexRule", nullptr},
    {"GBookletRule", nullptr},
    {"GFinishingRule", nullptr},
    {"GResolutionRule", &make<GResolutionRule>},
    {"GJobHoldRule", &make<GJobHoldRule>},
    {"GAccessRule", &make<GAccessRule>},
    {"GScalingRule", &make<GScalingRule>},
    {"GOutputPaperRule", &make<GOutputPaperRule>},
    {"GInstalledOptionsRule", &make<GInstalledOptionsRule>},
    {"GExclusiveOptionRule", &make<GExclusiveOptionRule>},
    {"GBinderRule", nullptr},
    {"GFormToTrayMediaRule", nullptr},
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
            session.addRule(entry.create(session));
            ++added;
        }
    return added;
}
