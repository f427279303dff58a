/*
 * Derives the indicator's visibility from the access flags and the option's state and message
 * values.
 */
#include "GConflictIndicatorBinding.h"

#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

std::int16_t GConflictIndicatorBinding::state()
{
    if ((accessFlags() & 1u) != 0)
        return 2;
    const std::int16_t text = message();
    if (settingValue(stateKey_) == 1)
        return text == silentMessage ? 2 : 0;
    // With a state value other than 1, message 5304 gives 0 and 5405 gives 2.
    return text >= firstNote && text <= lastNote ? 0 : 2;
}

std::int16_t GConflictIndicatorBinding::message() const
{
    std::int16_t value = 0;
    if (!session().uiStateAccessor().getValue(messageKey_, value))
        return 0;
    return value;
}
