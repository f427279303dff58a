#pragma once
// One rectangle as the clip shape.
//
// Stored form: the GClip part, u32 version (1), i16 left, top, right, bottom.

#include "GClassRegistration.h"
#include "GClip.h"
#include "GRect.h"

class GClipToSingleRectangle : public GClip {
    GOBJECT_DECLARE(GClipToSingleRectangle)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Rectangle (0, 0, 0, 0), region 2, fill rule 2, key 0.
    GClipToSingleRectangle() noexcept = default;
    GClipToSingleRectangle(const GRect& rectangle, std::int32_t region, std::int32_t fillRule,
                           const std::uint32_t& key) noexcept;
    GClipToSingleRectangle(const GClipToSingleRectangle& other) noexcept = default;
    GClipToSingleRectangle& operator=(const GClipToSingleRectangle& other) noexcept = default;
    ~GClipToSingleRectangle() override;

    const GRect& rectangle() const noexcept { return rectangle_; }
    void setRectangle(const GRect& rectangle) noexcept { rectangle_ = rectangle; }

    /// Writes the rectangle; 1.
    int bounds(GRect& out) const override;
    /// Same class, GClip equality and equal rectangles.
    int equalTo(const GObject* other) const override;
    /// visitClipToSingleRectangle.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    GRect rectangle_;
};
