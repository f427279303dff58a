/*
 * Hands out the extra space of a text run one character at a time from two step streams, with a
 * break character able to draw on both. A call moves its stream on, so the calls have to follow
 * the characters of the run.
 */
#include "GTextJustification.h"

namespace {
constexpr GJustificationStep idle{0, 1, 0, 0, 0};
}

GTextJustification::GTextJustification() noexcept : break_(idle), char_(idle) {}

GTextJustification::GTextJustification(const GJustificationStep& charStep,
                                       const GJustificationStep& breakStep, std::int32_t fixedCharExtra,
                                       std::int32_t breakGetsCharExtra) noexcept
    : break_(breakStep), char_(charStep), fixedCharExtra_(fixedCharExtra),
      breakGetsCharExtra_(breakGetsCharExtra)
{
    if (fixedCharExtra_) {
        char_.error = 1;
        char_.errorStep = 0;
        char_.remaining = 1;
        char_.errorReload = 1;
    }
}

GTextJustification::~GTextJustification() = default;

std::int32_t GTextJustification::hasExtraSpace() const noexcept
{
    const auto active = [](const GJustificationStep& s) {
        return s.remaining != 0 && (s.amount != 0 || s.errorStep != 0);
    };
    return active(char_) || active(break_) ? 1 : 0;
}

std::int16_t GTextJustification::nextCharStep()
{
    const std::int16_t result = step(char_);
    // Puts back the count that the step uses up, so the fixed amount can be handed out without
    // end.
    if (fixedCharExtra_)
        ++char_.remaining;
    return result;
}

std::int16_t GTextJustification::nextBreakStep()
{
    std::int32_t sum = 0;
    // Taken through nextCharStep, not step, so the refill for fixed character extra happens for
    // break characters too.
    if (breakGetsCharExtra_ == 1)
        sum = nextCharStep();
    sum += step(break_);
    return static_cast<std::int16_t>(sum);
}

std::int16_t GTextJustification::step(GJustificationStep& s)
{
    return s.step();
}
