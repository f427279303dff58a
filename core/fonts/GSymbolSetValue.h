#pragma once
// The symbol-set value the PCL printer languages give a font encoding.

#include <array>
#include <cstdint>
#include <utility>

/// The symbol-set value sent for `encoding`; 0 for an encoding without one.
inline std::uint16_t symbolSetValueOf(std::int32_t encoding) noexcept
{
    static constexpr std::array<std::pair<std::int32_t, std::uint16_t>, 23> table{{
        {1, 1},    {2, 2},    {3, 621},  {4, 629},  {5, 293},    {6, 180},    {7, 295},  {8, 296},
        {9, 310},  {12, 620}, {14, 306}, {15, 628}, {16, 590},   {17, 619},   {18, 579}, {19, 643},
        {20, 616}, {21, 616}, {22, 584}, {23, 596}, {53, 18540}, {54, 18604}, {55, 460},
    }};
    for (const auto& [id, value] : table)
        if (id == encoding)
            return value;
    return 0;
}
