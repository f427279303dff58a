#pragma once
// Areas that are not filled. Its equality ignores any paint it was given.
//
// Stored form: the GBrush part, u32 version (1).

#include "GBrush.h"

class GNoBrush : public GBrush {
    GOBJECT_DECLARE(GNoBrush)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No paint, key 0.
    GNoBrush() noexcept = default;
    explicit GNoBrush(const std::uint32_t& key) noexcept;
    GNoBrush(const GNoBrush& other) noexcept = default;
    GNoBrush& operator=(const GNoBrush& other) noexcept = default;
    ~GNoBrush() override;

    /// Same class and key; the paint is not compared.
    int equalTo(const GObject* other) const override;
    /// visitNoBrush.
    std::int16_t accept(GPeripheral* peripheral) override;
};
