#include "GOutputSizeRule.h"

#include "GRuleSupport.h"

using namespace ruleSupport;

void GOutputSizeRule::reset()
{
    resetMessage(session(), messageKey);
    clearUIState(stateKey);
}

void GOutputSizeRule::check(const GKeyList&, bool)
{
    GSettingsSession& s = session();
    if (settingValue(s, 270) == 1 && uiStateValue(s, outputSizeStateKey) != 2 &&
        settingValue(s, 260) != settingValue(s, 272))
        reportConflict(*this, stateKey, messageKey, 5301);
}
