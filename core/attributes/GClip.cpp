/*
 * Keeps the region and fill rule that concrete clips share, storing them ahead of a subclass's own
 * part and comparing them for its equality.
 */
#include "GClip.h"

GSTORED_FORM_DEFINE(GClip)

GClip::GClip(std::int32_t region, std::int32_t fillRule, const std::uint32_t& key) noexcept
    : GGraphicAttribute(key), fillRule_(fillRule), region_(region)
{
}

GClip::~GClip() = default;

std::uint32_t GClip::binaryStoreSize() const
{
    return GGraphicAttribute::binaryStoreSize() + 12;
}

template <typename Out> void GClip::saveParts(Out& out) const
{
    GGraphicAttribute::saveGuts(out);
    // Fill rule comes before region, the reverse of the constructor's arguments; restoreParts has
    // to read in this same order.
    gfamily::put(out, version(), fillRule_, region_);
}

template <typename In> void GClip::restoreParts(In& in)
{
    GGraphicAttribute::restoreGuts(in);
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        gfamily::get(in, fillRule_, region_);
}

int GClip::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GClip, id);
}

int GClip::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // Class ids, not a dynamic cast: asked for every rectangle's state.
    const auto* o = kindCast<const GClip>(const_cast<GObject*>(other), GClassId::GClip);
    // Clips of different subclasses can match here, so a subclass adds its own class check.
    return o && o->key() == key() && o->fillRule_ == fillRule_ && o->region_ == region_ ? 1 : 0;
}
