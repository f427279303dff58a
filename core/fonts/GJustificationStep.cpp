/*
 * Gives out justification units one step at a time. With amount 4, error 3, errorStep 2 and
 * errorReload 5, successive calls return 4, 5, 4, 5.
 */
#include "GJustificationStep.h"

std::int16_t GJustificationStep::step() noexcept
{
    if (remaining == 0)
        return 0;
    std::int32_t result = amount;
    error = static_cast<std::int16_t>(error - errorStep);
    if (error <= 0) {
        ++result;
        error = static_cast<std::int16_t>(error + errorReload);
    }
    --remaining;
    return static_cast<std::int16_t>(result);
}
