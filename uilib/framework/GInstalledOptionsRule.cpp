/*
 * Derives two indicator states and their messages from one status setting; reset empties them, and
 * check sets both states on every call, whatever keys changed.
 */
#include "GInstalledOptionsRule.h"

#include "GRuleSupport.h"
#include "GSettingKeys.h"

using namespace ruleSupport;

void GInstalledOptionsRule::reset()
{
    resetMessage(session(), SettingKey::optionsReadMessage);
    resetMessage(session(), SettingKey::optionsAgentMessage);
    clearUIState(SettingKey::optionsReadState);
    clearUIState(SettingKey::optionsAgentState);
}

void GInstalledOptionsRule::check(const GKeyList&, bool)
{
    raiseUIState(SettingKey::optionsReadState, 0);
    const std::int16_t status = settingValue(session(), SettingKey::installedOptionsStatus);
    // Status 1 writes no message here and clears none; removing an earlier one is left to reset.
    if (status != 0) {
        // A note without a raised state: its indicator stays hidden.
        if (status == 2)
            writeMessage(session(), SettingKey::optionsReadMessage, 5136);
        raiseUIState(SettingKey::optionsAgentState, 0);
    } else {
        raiseUIState(SettingKey::optionsAgentState, 1);
        writeMessage(session(), SettingKey::optionsAgentMessage, 5144);
    }
}
