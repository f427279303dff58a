#pragma once
// Lines that are not stroked.
//
// Stored form: the GPen part, u32 version (1).

#include "GPen.h"

class GNoPen : public GPen {
    GOBJECT_DECLARE(GNoPen)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Width 0, no paint, key 0.
    GNoPen() noexcept;
    /// Width 1, no paint.
    explicit GNoPen(const std::uint32_t& key) noexcept;
    GNoPen(const GNoPen& other) noexcept = default;
    GNoPen& operator=(const GNoPen& other) noexcept = default;
    ~GNoPen() override;

    /// GPen equality, and this pen has no paint.
    int equalTo(const GObject* other) const override;
    /// visitNoPen.
    std::int16_t accept(GPeripheral* peripheral) override;
};
