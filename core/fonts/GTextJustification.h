#pragma once
// Extra space spread over a text run: one step stream for ordinary
// characters and one for the font's break character. With fixed character
// extra every ordinary character gets exactly the amount, however many
// there are. Not persistable.

#include "GJustificationStep.h"

#include <cstdint>

class GTextJustification {
public:
    /// Both streams {amount 0, error 1, error step 0, remaining 0, reload 0};
    /// both flags 1.
    GTextJustification() noexcept;
    /// Copies both streams and flags. With `fixedCharExtra` set the ordinary
    /// stream keeps its amount and becomes error 1, error step 0,
    /// remaining 1, reload 1.
    GTextJustification(const GJustificationStep& charStep, const GJustificationStep& breakStep,
                       std::int32_t fixedCharExtra, std::int32_t breakGetsCharExtra) noexcept;
    virtual ~GTextJustification();

    /// 1 when either stream still has steps with a non-zero amount or error
    /// step; a text command adds steps to its advances only then.
    std::int32_t hasExtraSpace() const noexcept;
    /// The next step of the ordinary stream (for every character that is not
    /// the break character). With fixed character extra it never runs out.
    virtual std::int16_t nextCharStep();
    /// The next step of the break stream, after an ordinary step when the
    /// break character also gets character extra; the sum.
    virtual std::int16_t nextBreakStep();
    /// One step of `s`.
    virtual std::int16_t step(GJustificationStep& s);

    const GJustificationStep& breakStep() const noexcept { return break_; }
    const GJustificationStep& charStep() const noexcept { return char_; }

private:
    GJustificationStep break_;
    GJustificationStep char_;
    std::int32_t fixedCharExtra_ = 1;
    std::int32_t breakGetsCharExtra_ = 1;
};
