#pragma once
// The shared implementation behind GFont handles: what describes a realized
// font. Handles share it through counted references; the last one lets go
// of it. Only the platform font handle and the download number are here so
// far; the metrics, requests and glyph source join them with the font model.

#include "GObject.h"

#include <cstdint>

class GFontImp : public GObject {
public:
    static constexpr RWClassID classIsA() noexcept { return GClassId::GFontImp; }

    GFontImp() noexcept = default;
    GFontImp(const GFontImp& other) noexcept = default;
    GFontImp& operator=(const GFontImp& other) noexcept = default;
    ~GFontImp() override;

    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override;
    /// 1 for 852 and 751.
    int isKindOf(RWClassID id) const override;

    /// The platform font handle, passed first to every glyph-source call.
    std::uint32_t fontHandle() const noexcept { return fontHandle_; }
    void setFontHandle(std::uint32_t handle) noexcept { fontHandle_ = handle; }
    /// The number a back-end uses in download names.
    std::uint16_t fontNumber() const noexcept { return fontNumber_; }
    void setFontNumber(std::uint16_t number) noexcept { fontNumber_ = number; }

private:
    std::uint32_t fontHandle_ = 0;
    std::uint16_t fontNumber_ = 0;
};
