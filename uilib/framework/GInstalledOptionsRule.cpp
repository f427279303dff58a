#include "GInstalledOptionsRule.h"

#include "GRuleSupport.h"

using namespace ruleSupport;

void GInstalledOptionsRule::reset()
{
    resetMessage(session(), readMessageKey);
    resetMessage(session(), agentMessageKey);
    clearUIState(readStateKey);
    clearUIState(agentStateKey);
}

void GInstalledOptionsRule::check(const GKeyList&, bool)
{
    raiseUIState(readStateKey, 0);
    const std::int16_t status = settingValue(session(), statusKey);
    if (status != 0) {
        // A note without a raised state: its indicator stays hidden.
        if (status == 2)
            writeMessage(session(), readMessageKey, 5136);
        raiseUIState(agentStateKey, 0);
    } else {
        raiseUIState(agentStateKey, 1);
        writeMessage(session(), agentMessageKey, 5144);
    }
}
