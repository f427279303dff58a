#pragma once
// Builders shared by the journal tests.

#include "GCommand.h"
#include "GCommandRef.h"
#include "GState.h"
#include "GValueAttribute.h"

#include <cstdint>

namespace journaltest {

/// A GState with `key` holding one value attribute (value, valueKey).
inline GState* stateWith(std::uint32_t key, std::int16_t value, std::uint32_t valueKey)
{
    auto* state = new GState(key);
    state->append(new GValueAttribute(value, valueKey));
    return state;
}

} // namespace journaltest
