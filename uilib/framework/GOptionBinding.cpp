/*
 * Gives options access to the session: current values are read and written through the settings
 * accessor, while limits come from the capabilities accessor. A failed read yields a fallback
 * value rather than an error.
 */
#include "GOptionBinding.h"

#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

GOptionBinding::~GOptionBinding() = default;

std::int16_t GOptionBinding::state()
{
    return 0;
}

std::uint32_t GOptionBinding::accessFlags()
{
    return session_.accessFlags();
}

std::int16_t GOptionBinding::settingValue(std::uint32_t key) const
{
    std::int16_t value = 0;
    // A key that cannot be read looks the same to the caller as one holding 0.
    if (!session_.settingsAccessor().getValue(key, value))
        return 0;
    return value;
}

std::int16_t GValueBinding::state()
{
    return 0;
}

bool GValueBinding::setValue(std::int16_t value)
{
    return session().settingsAccessor().setValue(key_, value);
}

bool GValueBinding::isChanged()
{
    return session().wasChanged(key_, nullptr);
}

std::int16_t GValueBinding::value()
{
    return settingValue(key_);
}

std::int16_t GRangeBinding::rangeMax() const
{
    std::int16_t value = absentMaximum;
    // Failure gives absentMaximum, whereas the minimum, step and value below fall back to 0.
    if (!session().capabilitiesAccessor().getRangeMax(rangeKey_, value))
        return absentMaximum;
    return value;
}

std::int16_t GRangeBinding::rangeMin() const
{
    std::int16_t value = 0;
    // Returns a literal 0 on failure, so the result does not depend on what the call left in
    // value.
    return session().capabilitiesAccessor().getRangeMin(rangeKey_, value) ? value : std::int16_t{0};
}

std::int16_t GRangeBinding::rangeStep() const
{
    std::int16_t value = 0;
    return session().capabilitiesAccessor().getRangeStep(rangeKey_, value) ? value : std::int16_t{0};
}

std::int16_t GRangeBinding::rangeValue() const
{
    std::int16_t value = 0;
    return session().capabilitiesAccessor().getRangeValue(rangeKey_, value) ? value : std::int16_t{0};
}
