#pragma once
// A pen with a dash pattern: the lengths of alternate dashes and gaps and
// the phase at which the pattern starts. The pen owns its array of lengths.
//
// Stored form: the whole GPen form, u32 version (1), i16 dash offset,
// u32 dash count, count i16 lengths. A stored count larger than the input
// can hold fails the input.

#include "GPen.h"

#include <cstdint>
#include <memory>

class GDashedPen : public GPen {
    GOBJECT_DECLARE(GDashedPen)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Width 0, no paint, no dashes, count 0, offset 0, key 0.
    GDashedPen() noexcept;
    /// Adopts `dashes` (made with new[]; count 0 when it is null).
    GDashedPen(std::int16_t* dashes, std::uint32_t dashCount, std::int16_t width, GPaint* paint,
               std::int16_t dashOffset, const std::uint32_t& key);
    /// The pen part and an own copy of the lengths (none when count is 0).
    GDashedPen(const GDashedPen& other);
    GDashedPen& operator=(const GDashedPen& other);
    ~GDashedPen() override;

    /// The lengths, or null.
    const std::int16_t* dashes() const noexcept { return dashes_.get(); }
    std::uint32_t dashCount() const noexcept { return dashCount_; }
    std::int16_t dashOffset() const noexcept { return dashOffset_; }

    /// Same class, GPen equality, equal counts, offsets and lengths.
    int equalTo(const GObject* other) const override;
    /// visitDashedPen.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    void copyDashes(const GDashedPen& other);

    std::unique_ptr<std::int16_t[]> dashes_;
    std::uint32_t dashCount_ = 0;
    std::int16_t dashOffset_ = 0;
};
