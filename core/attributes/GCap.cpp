/*
 * Gives the line cap attribute its stored form and equality, and looks a cap up in a graphic state
 * for callers that only need its style.
 */
#include "GCap.h"

#include "GClassIds.h"
#include "GPeripheral.h"

GOBJECT_DEFINE(GCap)
GSTORED_FORM_DEFINE(GCap)
GGRAPHIC_ACCEPT_DEFINE(GCap, visitCap)

GCap::GCap(std::int32_t capStyle, const std::uint32_t& key) noexcept
    : GGraphicAttribute(key), capStyle_(capStyle)
{
}

GCap::~GCap() = default;

std::uint32_t GCap::binaryStoreSize() const
{
    // The version word and the cap style, 4 bytes each, as saveParts writes them.
    return GGraphicAttribute::binaryStoreSize() + 8;
}

template <typename Out> void GCap::saveParts(Out& out) const
{
    GGraphicAttribute::saveGuts(out);
    gfamily::put(out, version(), capStyle_);
}

template <typename In> void GCap::restoreParts(In& in)
{
    GGraphicAttribute::restoreGuts(in);
    // A refused version leaves the current style in place.
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        gfamily::get(in, capStyle_);
}

int GCap::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GCap>(this, other);
    return o && o->key() == key() && o->capStyle_ == capStyle_ ? 1 : 0;
}

std::int32_t GCap::styleIn(GObject* state)
{
    // No state and no cap found both end as null, giving 2 rather than a default-made cap's 1.
    const auto* cap = state ? dynamic_cast<const GCap*>(state->findByClassId(GClassId::GCap)) : nullptr;
    return cap ? cap->capStyle() : flat;
}
