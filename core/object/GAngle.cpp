#include "GAngle.h"

#include <cmath>

GAngle::GAngle(float degrees) noexcept : degrees_(normalize(degrees)) {}

GAngle& GAngle::operator=(float degrees) noexcept
{
    degrees_ = normalize(degrees);
    return *this;
}

float GAngle::normalize(float degrees) noexcept
{
    if (!std::isfinite(degrees))
        return 0.0f;
    long double v = degrees;
    if (v >= 0 && v < 360)
        return degrees;
    if (v > -360 && v < 0)
        return static_cast<float>(v + 360);
    // Whole turns are removed exactly (fmodl is exact); stepping by 360
    // would give the same result but never end for large angles.
    long double r = std::fmod(v, 360.0L);
    if (r < 0)
        r += 360;
    if (r == 0)
        r = 0; // -720 comes out as +0, as stepping up from below would give
    return static_cast<float>(r);
}

double GAngle::sin() const noexcept
{
    return static_cast<double>(
        std::sin(static_cast<long double>(degrees_) * static_cast<long double>(degreeFactor)));
}

double GAngle::cos() const noexcept
{
    return static_cast<double>(
        std::cos(static_cast<long double>(degrees_) * static_cast<long double>(degreeFactor)));
}
