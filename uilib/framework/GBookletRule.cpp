/*
 * Turns booklet printing (279) off whenever another setting rules it out, and records the reason
 * as a message; each pass evaluates the settings afresh.
 */
#include "GBookletRule.h"

#include "GPaperGeometry.h"
#include "GRuleSupport.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"

using namespace ruleSupport;
using namespace paperRules;

void GBookletRule::reset()
{
    resetMessage(session(), SettingKey::bookletRuleMessage);
    clearUIState(SettingKey::bookletRuleState);
}

// Besides switching 279 off, this puts a nonzero 253 to 2; a 253 of 0 stays 0.
void GBookletRule::restrict(std::int16_t level)
{
    GSettingsSession& s = session();
    raiseUIState(SettingKey::bookletRuleState, level);
    if (settingValue(s, 279) != 0) {
        setSetting(s, 279, 0);
        if (settingValue(s, 253) != 0)
            setSetting(s, 253, 2);
    }
}

void GBookletRule::check(const GKeyList&, bool)
{
    GSettingsSession& s = session();
    if (settingValue(s, 308) != 1) {
        // This path writes no message and leaves 288 untouched.
        restrict(2);
        return;
    }
    const bool mailbox = settingString(s, 316) == RWCString("TRV-60");
    // The first match wins: with 253 at 0 and 269 at 50 the message is 11902, not 5108.
    std::int16_t message = 0;
    if (settingValue(s, 253) == 0)
        message = 11902;
    else if (settingValue(s, 269) != 100)
        message = 5108;
    else if (!mailbox && settingValue(s, 278) == 1)
        message = 5117;
    else if (settingValue(s, 612) == 1)
        message = 5406;
    else if (settingValue(s, 266) != 1)
        message = 5109;
    else if (settingValue(s, 293) != 0 && !capabilityBit(s))
        message = 5110;
    else if (settingValue(s, 270) == 1)
        message = 5135;
    else if (!isOneOf(settingValue(s, 260), {1, 23, 6}))
        message = 5116;
    if (message != 0) {
        restrict(1);
        writeMessage(s, SettingKey::bookletRuleMessage, message);
    } else {
        clearUIState(SettingKey::bookletRuleState);
    }
    // Written even when a conflict was found above.
    setSetting(s, 288, mailbox && settingValue(s, 248) == 4 ? 1 : 0);
}
