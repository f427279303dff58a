#include "GResolutionRule.h"

#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

void GResolutionRule::reset()
{
    clearUIState(stateKey);
}

void GResolutionRule::check(const GKeyList&, bool)
{
    GSettingsAccessor group = session().settingsAccessor();
    if (!group.enterGroup(GSettingsAccessor::resolutionGroupKey))
        return;
    std::int16_t x = 0;
    std::int16_t y = 0;
    if (group.getValue(GSettingsAccessor::xResolutionKey, x) && group.getValue(GSettingsAccessor::yResolutionKey, y) &&
        x == 1200 && y == 1200)
        raiseUIState(stateKey, 1);
}
