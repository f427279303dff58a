/*
 * Picks the first reason that blocks the output-paper switch and hands it to reportConflict, with
 * 0 when there is none.
 */
#include "GOutputPaperRule.h"

#include "GRuleSupport.h"
#include "GSettingKeys.h"

using namespace ruleSupport;

void GOutputPaperRule::reset()
{
    resetMessage(session(), SettingKey::outputPaperRuleMessage);
    clearUIState(SettingKey::outputPaperRuleState);
}

void GOutputPaperRule::check(const GKeyList&, bool)
{
    GSettingsSession& s = session();
    std::int16_t message = 0;
    // The order sets the priority: with 266 at 2 and 269 at 50, 5109 is reported, not 5108.
    if (settingValue(s, 266) != 1)
        message = 5109;
    else if (settingValue(s, 293) != 0 && !capabilityBit(s))
        message = 5110;
    else if (settingValue(s, 279) != 0)
        message = 5115;
    else if (settingValue(s, 269) != 100)
        message = 5108;
    reportConflict(*this, SettingKey::outputPaperRuleState, SettingKey::outputPaperRuleMessage, message);
}
