#pragma once
// One stream of justification steps: `remaining` steps each give `amount`
// units, and an error term spreads further units over them the way a
// Bresenham line spreads its slope, one extra unit whenever the error runs
// out.

#include <cstdint>

struct GJustificationStep {
    std::int16_t amount = 0;      ///< units given at each step
    std::int16_t error = 0;       ///< running error term
    std::int16_t errorStep = 0;   ///< subtracted from the error at each step
    std::int16_t remaining = 0;   ///< steps still to give
    std::int16_t errorReload = 0; ///< added back when the error runs out

    /// 0 once no step remains (the record is left alone). Otherwise the
    /// amount, plus 1 when the error falls to 0 or below (it is reloaded
    /// then); one step fewer remains.
    std::int16_t step() noexcept;
};
