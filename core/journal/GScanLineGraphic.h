#pragma once
// One raster row given as horizontal runs, between a GStartScanLine and a
// GEndScanLine. The y of point 0 is the row (its x is not used); every
// further point is one run on that row: x is the first pixel, y the x where
// the run ends (not included).
//
// Stored form: the point-list part, then u32 version (1).

#include "GClassRegistration.h"
#include "PointListShape.h"

#include <cstdint>
#include <vector>

class GScanLineGraphic : public PointListShape<GScanLineGraphic> {
    GOBJECT_DECLARE(GScanLineGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no points, direction 2, box not valid.
    GScanLineGraphic() noexcept;
    /// Adopts `list` unchanged.
    GScanLineGraphic(const Points& list, GObject* state, const std::uint32_t& key);
    /// The source's key and state, its fields and its points (see
    /// GPointListGraphic).
    GScanLineGraphic(const GScanLineGraphic& other);
    GScanLineGraphic& operator=(const GScanLineGraphic& other);
    ~GScanLineGraphic() override;

    /// The number of runs: pointCount - 1 (0 without points).
    std::uint32_t runCount() const noexcept { return pointCount() ? pointCount() - 1 : 0; }
    /// While the box is not valid, computed on every request and not
    /// cached: top = the row, bottom = the row plus the number of runs,
    /// left and right the smallest start and largest end of the runs;
    /// (0, 0, 0, 0) without runs. A valid box is returned unchanged.
    const GRect& boundingBox() const override;

    /// The pixels the runs cover, as runs left to right (x the first pixel,
    /// y the end, not included): runs that overlap or touch become one, and
    /// a run ending at or before its start covers nothing and is left out.
    /// So runs given out of order, overlapping or reversed print alike on
    /// every printer.
    std::vector<GPoint> coveredRuns() const;

    /// visitScanLineGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
