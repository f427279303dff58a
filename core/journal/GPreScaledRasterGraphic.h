#pragma once
// A raster image whose rectangles are already in device units: a back-end
// that scales page coordinates leaves them unscaled and only moves them by
// the page origin. Everything else, the stored form included, is
// GRasterGraphic's; it is visited through visitRasterGraphic too.

#include "GClassRegistration.h"
#include "GRasterGraphic.h"

#include <cstdint>

class GPreScaledRasterGraphic : public GRasterGraphic {
    GOBJECT_DECLARE(GPreScaledRasterGraphic)
public:
    /// As GRasterGraphic's constructors.
    GPreScaledRasterGraphic() noexcept;
    GPreScaledRasterGraphic(const GBitmap& image, GObject* state, const GRect& source,
                            const GRect& destination, const GBitmap& secondBitmap);
    GPreScaledRasterGraphic(const GBitmap& image, const GRect& source, const GRect& destination,
                            const GBitmap& secondBitmap, GObject* state, const std::uint32_t& key);
    GPreScaledRasterGraphic(const GPreScaledRasterGraphic& other);
    GPreScaledRasterGraphic& operator=(const GPreScaledRasterGraphic& other);
    ~GPreScaledRasterGraphic() override;

    /// 1.
    std::int32_t isPreScaled() const override;
};
