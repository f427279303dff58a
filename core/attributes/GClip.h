#pragma once
// The abstract base of the clip attributes: the current clip of a graphic
// state restricts where later drawing may mark the page. Besides its shape
// a clip carries which side of the shape is kept (region: 0 inside,
// 1 outside, 2 not set) and how the inside is decided (fill rule: 0
// even-odd, 1 non-zero winding, 2 not set). All clips are one family.
//
// Stored form: the GGraphicAttribute part, u32 version (1), i32 fill rule,
// i32 region.

#include "GGraphicAttribute.h"
#include "GRect.h"

#include <cstdint>

class GClip : public GGraphicAttribute {
    GGRAPHIC_STORED_FORM
public:
    static constexpr RWClassID classIsA() noexcept { return GClassId::GClip; }
    static constexpr std::uint32_t version() noexcept { return 1; }

    ~GClip() override;

    std::int32_t region() const noexcept { return region_; }
    std::int32_t fillRule() const noexcept { return fillRule_; }
    /// Store the value passed and return it.
    std::int32_t setRegion(std::int32_t region) noexcept { return region_ = region; }
    std::int32_t setFillRule(std::int32_t fillRule) noexcept { return fillRule_ = fillRule; }

    /// Writes a box around the shape into `out` and returns 1, or returns 0
    /// without touching `out` when the clip has no box (each class says).
    virtual int bounds(GRect& out) const = 0;

    /// 1 for 756, 754, 753 and 751.
    int isKindOf(RWClassID id) const override;
    /// Equal keys, fill rules and regions; the class is not compared.
    int equalTo(const GObject* other) const override;

protected:
    /// Region 2, fill rule 2, key 0.
    GClip() noexcept = default;
    GClip(std::int32_t region, std::int32_t fillRule, const std::uint32_t& key) noexcept;
    GClip(const GClip& other) noexcept = default;
    GClip& operator=(const GClip& other) noexcept = default;

private:
    std::int32_t fillRule_ = 2;
    std::int32_t region_ = 2;
};
