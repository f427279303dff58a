/*
 * Raises one UI-state value to 1 when the resolution group holds 1200 both ways. A missing group
 * or value raises nothing, and lowering the state is left to reset().
 */
#include "GResolutionRule.h"

#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

void GResolutionRule::reset()
{
    clearUIState(SettingKey::resolutionRuleState);
}

void GResolutionRule::check(const GKeyList&, bool)
{
    GSettingsAccessor group = session().settingsAccessor();
    if (!group.enterGroup(SettingKey::resolution))
        return;
    std::int16_t x = 0;
    std::int16_t y = 0;
    if (group.getValue(SettingKey::resolutionX, x) && group.getValue(SettingKey::resolutionY, y) &&
        x == 1200 && y == 1200)
        raiseUIState(SettingKey::resolutionRuleState, 1);
}
