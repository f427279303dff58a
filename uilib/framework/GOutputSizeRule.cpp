/*
 * Reports message 5301 when the switched-on output paper differs from the document's paper and the
 * paper section is not in state 2. Otherwise check writes nothing.
 */
#include "GOutputSizeRule.h"

#include "GRuleSupport.h"
#include "GSettingKeys.h"

using namespace ruleSupport;

void GOutputSizeRule::reset()
{
    resetMessage(session(), SettingKey::outputSizeRuleMessage);
    clearUIState(SettingKey::outputSizeRuleState);
}

void GOutputSizeRule::check(const GKeyList&, bool)
{
    GSettingsSession& s = session();
    if (settingValue(s, 270) == 1 && uiStateValue(s, SettingKey::paperSectionState) != 2 &&
        settingValue(s, 260) != settingValue(s, 272))
        reportConflict(*this, SettingKey::outputSizeRuleState, SettingKey::outputSizeRuleMessage, 5301);
}
