/*
 * Answers membership by a linear search of the stored values.
 */
#include "GValueList.h"

#include <algorithm>

bool GValueList::contains(std::int16_t value) const noexcept
{
    return std::find(values_.begin(), values_.end(), value) != values_.end();
}
