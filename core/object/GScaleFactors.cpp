/*
 * Stores a pair of scale factors as given, without range checks.
 */
#include "GScaleFactors.h"

void GScaleFactors::set(float x, float y) noexcept
{
    x_ = x;
    y_ = y;
}
