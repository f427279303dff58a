/*
 * Carries one integer fill rule as a graphic attribute, stored behind the base part and a version
 * word and compared by value.
 */
#include "GFillMode.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GFillMode)
GSTORED_FORM_DEFINE(GFillMode)
GGRAPHIC_ACCEPT_DEFINE(GFillMode, visitFillMode)

GFillMode::GFillMode(std::int32_t fillMode, const std::uint32_t& key) noexcept
    : GGraphicAttribute(key), fillMode_(fillMode)
{
}

GFillMode::~GFillMode() = default;

std::uint32_t GFillMode::binaryStoreSize() const
{
    // Four bytes of version and four of fill mode, as saveParts writes them.
    return GGraphicAttribute::binaryStoreSize() + 8;
}

template <typename Out> void GFillMode::saveParts(Out& out) const
{
    GGraphicAttribute::saveGuts(out);
    gfamily::put(out, version(), fillMode_);
}

template <typename In> void GFillMode::restoreParts(In& in)
{
    GGraphicAttribute::restoreGuts(in);
    // A version that is not accepted leaves the present fill mode in place.
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        gfamily::get(in, fillMode_);
}

int GFillMode::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GFillMode>(this, other);
    return o && o->fillMode_ == fillMode_ ? 1 : 0;
}
