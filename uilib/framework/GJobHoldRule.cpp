/*
 * Adjusts job-hold values from setting 239, reading defaults through one accessor and writing
 * through another; a mode other than 0 or 1 changes nothing.
 */
#include "GJobHoldRule.h"

#include "GRuleSupport.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

using namespace ruleSupport;

void GJobHoldRule::reset() {}

void GJobHoldRule::check(const GKeyList& changedKeys, bool force)
{
    if (!force && !changed(changedKeys, 239) && !changed(changedKeys, 441))
        return;
    GSettingsSession& s = session();
    GSettingsAccessor defaults = s.defaultsAccessor();
    std::int16_t defaultValue = 0;
    const std::int16_t mode = settingValue(s, 239);
    if (mode == 1) {
        // The result is not checked: defaultValue starts at 0, which is written if the call leaves
        // it untouched.
        defaults.getValue(441, defaultValue);
        s.settingsAccessor().setValue(441, defaultValue);
    } else if (mode == 0 && defaults.getValue(519, defaultValue) && defaultValue != 0) {
        s.settingsAccessor().setValue(287, 0);
    }
}
