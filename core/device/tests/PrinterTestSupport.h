#pragma once
// What the printer tests share: the recording test language (kept with
// the test support) and builders of settings.

#include "GState.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "TestLanguage.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace printertest {

using drvtest::TestLanguage;

/// One document setting: a value or a text under its key.
struct Setting {
    std::uint32_t key;
    std::variant<std::int16_t, std::string> value;
};

/// A document state (key 246) holding the settings.
inline GState* documentState(const std::vector<Setting>& settings)
{
    auto* state = new GState(246);
    for (const Setting& s : settings) {
        if (const auto* v = std::get_if<std::int16_t>(&s.value))
            state->append(new GValueAttribute(*v, s.key));
        else
            state->append(new GStringAttribute(RWCString(std::get<std::string>(s.value)), s.key));
    }
    return state;
}

} // namespace printertest
