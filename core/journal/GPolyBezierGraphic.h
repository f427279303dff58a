#pragma once
// Bézier segments: start is the first point of the curve and the list holds
// three points per segment (two control points, then the segment end). The
// figure may be closed.
//
// Stored form: the point-list part, then u32 version (2) and i32 closed.
// A stored version 1 (written before the closed flag was kept) has no
// closed flag and restores open.

#include "GClassRegistration.h"
#include "GPointListGraphic.h"

#include <cstdint>

class GPolyBezierGraphic : public GPointListGraphic {
    GOBJECT_DECLARE(GPolyBezierGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 2; }

    /// No state, key 0, no points, open.
    GPolyBezierGraphic() noexcept;
    /// Start = point 0 of `list`, taken out of the list ((0, 0) for an empty
    /// list); open.
    GPolyBezierGraphic(const Points& list, GObject* state, const std::uint32_t& key);
    /// The source's key and state, its fields, its points (see
    /// GPointListGraphic) and its closed flag.
    GPolyBezierGraphic(const GPolyBezierGraphic& other);
    GPolyBezierGraphic& operator=(const GPolyBezierGraphic& other);
    ~GPolyBezierGraphic() override;

    /// Sets the closed flag and returns it.
    std::int32_t setClosed(std::int32_t closed) noexcept { return closed_ = closed; }
    std::int32_t isClosed() const noexcept { return closed_; }

    /// The point-list part's + 8.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// The point-list comparison and equal closed flags.
    int equalTo(const GObject* other) const override;
    /// visitPolyBezierGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int32_t closed_ = 0;
};
