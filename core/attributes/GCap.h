#pragma once
// The line cap of strokes: 0 round, 1 square (projecting), 2 flat (butt).
//
// Stored form: the GGraphicAttribute part, u32 version (1), i32 cap style.

#include "GClassRegistration.h"
#include "GGraphicAttribute.h"

#include <cstdint>

class GCap : public GGraphicAttribute {
    GOBJECT_DECLARE(GCap)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Cap style 1, key 0.
    GCap() noexcept = default;
    GCap(std::int32_t capStyle, const std::uint32_t& key) noexcept;
    GCap(const GCap& other) noexcept = default;
    GCap& operator=(const GCap& other) noexcept = default;
    ~GCap() override;

    virtual std::int32_t capStyle() const { return capStyle_; }
    /// Values of capStyle.
    enum : std::int32_t { round = 0, square = 1, flat = 2 };
    /// The cap style of the cap `state` holds (a graphic state, searched by
    /// class), or flat, the printers' own default, when it holds none.
    static std::int32_t styleIn(GObject* state);

    /// Same class, equal keys and cap styles.
    int equalTo(const GObject* other) const override;
    /// visitCap.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int32_t capStyle_ = 1;
};
