/*
 * Picks the first reason that blocks pages per sheet and hands it to reportConflict, with 0 when
 * there is none.
 */
#include "GPagesPerSheetRule.h"

#include "GRuleSupport.h"
#include "GSettingKeys.h"

using namespace ruleSupport;

void GPagesPerSheetRule::reset()
{
    resetMessage(session(), SettingKey::pagesPerSheetRuleMessage);
    clearUIState(SettingKey::pagesPerSheetRuleState);
}

void GPagesPerSheetRule::check(const GKeyList&, bool)
{
    GSettingsSession& s = session();
    std::int16_t message = 0;
    // The order sets the priority: with 269 at 50 and 279 on, 5108 is reported, not 5115.
    if (settingValue(s, 269) != 100)
        message = 5108;
    else if (settingValue(s, 293) != 0 && !capabilityBit(s))
        message = 5110;
    else if (settingValue(s, 279) != 0)
        message = 5115;
    else if (settingValue(s, 270) == 1)
        message = 5135;
    reportConflict(*this, SettingKey::pagesPerSheetRuleState, SettingKey::pagesPerSheetRuleMessage, message);
}
