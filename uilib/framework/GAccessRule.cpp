#include "GAccessRule.h"

#include "GRuleSupport.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"

using namespace ruleSupport;

void GAccessRule::reset()
{
    resetMessage(session(), SettingKey::accessMessage);
    clearUIState(SettingKey::accessState);
}

void GAccessRule::check(const GKeyList&, bool)
{
    // Any bit restricts here, bit 1 (device groups not stored) included;
    // the indicators and the items themselves react to bit 0 only.
    if (session().accessFlags() != 0)
        reportConflict(*this, SettingKey::accessState, SettingKey::accessMessage, restrictedMessage);
    else
        clearUIState(SettingKey::accessState);
}
