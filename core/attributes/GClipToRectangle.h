#pragma once
// A list of rectangles as the clip shape, in the order added.
//
// Stored form: the GClip part, u32 version (1), u32 rectangle count, then
// per rectangle i16 left, top, right, bottom. A stored count larger than
// the input can hold fails the input.

#include "GClassRegistration.h"
#include "GClip.h"
#include "GRect.h"
#include "RWByteOrder.h"

#include <cstdint>
#include <vector>

class GClipToRectangle : public GClip {
    GOBJECT_DECLARE(GClipToRectangle)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No rectangles, region 2, fill rule 2, key 0.
    GClipToRectangle() noexcept = default;
    /// The list holds `rectangle`.
    GClipToRectangle(const GRect& rectangle, std::int32_t region, std::int32_t fillRule,
                     const std::uint32_t& key);
    /// The list is a copy of `rectangles`.
    GClipToRectangle(const std::vector<GRect>& rectangles, std::int32_t region, std::int32_t fillRule,
                     const std::uint32_t& key);
    GClipToRectangle(const GClipToRectangle& other) = default;
    GClipToRectangle& operator=(const GClipToRectangle& other) = default;
    ~GClipToRectangle() override;

    std::uint32_t rectangleCount() const noexcept
    {
        return rwbytes::clampTo<std::uint32_t>(rectangles_.size());
    }
    /// Copies rectangle `index` into `out` (all four edges 0 when `index` is
    /// not below the count) and returns `out`.
    GRect& rectangleAt(std::uint32_t index, GRect& out) const noexcept;

    /// Writes the union box (smallest left and top, largest right and
    /// bottom) and returns 1. An empty list gives (0, 0, 0, 0), a box
    /// around nothing.
    int bounds(GRect& out) const override;
    /// Same class, GClip equality, and the same rectangles in the same order.
    int equalTo(const GObject* other) const override;
    /// visitClipToRectangle.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::vector<GRect> rectangles_;
};
