#pragma once
// The abstract base of every graphic attribute: line caps and joins, fill
// modes, raster operations, pens, brushes, clips and colour settings. A
// command's graphic state holds one of each family under a fixed key, and
// each hands itself to a peripheral through the one visit operation of its
// class.
//
// The family id is what graphic states match on, so a subclass replaces
// another of its kind (a GMiterJoint replaces a GJoint): it comes from the
// class table.
//
// Stored form: the GAttribute part, u32 version (1; read back and not
// checked).

#include "GAttribute.h"
#include "GraphicAttributeFamily.h"

#include <cstdint>

class GGraphicAttribute : public GAttribute {
public:
    static constexpr RWClassID classIsA() noexcept { return GClassId::GGraphicAttribute; }
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    ~GGraphicAttribute() override;

    /// GAttribute's + 4.
    std::uint32_t binaryStoreSize() const override;
    /// Reads the version word whatever it is; stops only when the
    /// GAttribute part was refused.
    GSTORED_FORM
    /// 1 for 754, 753 and 751.
    int isKindOf(RWClassID id) const override;
    /// 1 for the same object or equal keys.
    int equalTo(const GObject* other) const override;
    /// The class's family from the class table.
    RWClassID familyId() const override;

protected:
    GGraphicAttribute() noexcept = default;
    explicit GGraphicAttribute(const std::uint32_t& key) noexcept : GAttribute(key) {}
    GGraphicAttribute(const GGraphicAttribute& other) noexcept = default;
    GGraphicAttribute& operator=(const GGraphicAttribute& other) noexcept = default;
};
