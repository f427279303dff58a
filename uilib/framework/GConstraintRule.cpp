/*
 * Supplies the rules' default behaviour and two ways to write a UI state, one that only raises it
 * and one that sets it to 0.
 */
#include "GConstraintRule.h"

#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GValueAttribute.h"

#include "winshim/user.h"

GConstraintRule::~GConstraintRule() = default;

void GConstraintRule::reset() {}

std::int32_t GConstraintRule::query(std::int32_t)
{
    return 0;
}

// With 2 stored, raising to 1 changes nothing; a key without a value attribute simply takes n.
void GConstraintRule::raiseUIState(std::uint32_t key, std::int16_t n)
{
    GSettingsAccessor uiState = session_.uiStateAccessor();
    if (const GValueAttribute* value = uiState.findValueAttribute(key)) {
        if (value->value() < n)
            uiState.setValue(key, n);
        return;
    }
    uiState.setValue(key, n);
}

void GConstraintRule::clearUIState(std::uint32_t key)
{
    session_.uiStateAccessor().setValue(key, 0);
}

std::int32_t GConstraintRule::messageBox(HWND__* owner, const char16_t* text, const char16_t* caption,
                                         std::uint32_t style)
{
    return MessageBoxW(owner, text, caption, style);
}
