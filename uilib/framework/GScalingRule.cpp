/*
 * Picks at most one reason why scaling is unavailable and reports it through the shared rule
 * helpers.
 */
#include "GScalingRule.h"

#include "GRuleSupport.h"
#include "GSettingKeys.h"

using namespace ruleSupport;

void GScalingRule::reset()
{
    resetMessage(session(), SettingKey::scalingRuleMessage);
    clearUIState(SettingKey::scalingRuleState);
}

void GScalingRule::check(const GKeyList&, bool)
{
    GSettingsSession& s = session();
    std::int16_t message = 0;
    // The first match wins: 266 at 2 gives 5109 even if 270 is 1. An absent 266 reads as 0 and
    // also gives 5109.
    if (settingValue(s, 266) != 1)
        message = 5109;
    else if (settingValue(s, 293) != 0 && !capabilityBit(s))
        message = 5110;
    else if (settingValue(s, 279) != 0)
        message = 5115;
    else if (settingValue(s, 270) == 1)
        message = 5135;
    reportConflict(*this, SettingKey::scalingRuleState, SettingKey::scalingRuleMessage, message);
}
