/*
 * Looks for a setting that clashes with option 293 and, at the first one found, reports it and
 * sets value 220 to 0. Each pass tests everything anew without regard to the changed keys, and no
 * question is asked. A pass without a clash clears nothing; that is left to reset.
 */
#include "GExclusiveOptionRule.h"

#include "GRuleSupport.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

using namespace ruleSupport;

void GExclusiveOptionRule::reset()
{
    resetMessage(session(), SettingKey::exclusiveOptionRuleMessage);
    clearUIState(SettingKey::exclusiveOptionRuleState);
}

void GExclusiveOptionRule::check(const GKeyList&, bool)
{
    GSettingsSession& s = session();
    // A printer that does not offer the option has nothing to conflict with
    // it, and no indicator beside its hidden box.
    if (s.settingsAccessor().findValueAttribute(293) == nullptr)
        return;
    std::int16_t message = 0;
    // The order decides the message: with 269 at 90 and 279 nonzero the answer is 5108, not 5115.
    if (capabilityBit(s)) {
        if (settingValue(s, 255) == 3)
            message = 5153;
    } else if (settingValue(s, 269) != 100) {
        message = 5108;
    } else if (settingValue(s, 266) != 1) {
        message = 5109;
    } else if (settingValue(s, 270) == 1) {
        message = 5135;
    } else if (settingValue(s, 279) != 0) {
        message = 5115;
    }
    if (message == 0)
        return;
    reportConflict(*this, SettingKey::exclusiveOptionRuleState, SettingKey::exclusiveOptionRuleMessage,
                   message);
    s.settingsAccessor().setValue(220, 0);
}
