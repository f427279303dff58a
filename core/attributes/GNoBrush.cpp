/*
 * Saves a brush that fills nothing as the base brush's bytes followed by a version word, and
 * restores them in that order.
 */
#include "GNoBrush.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GNoBrush)
GSTORED_FORM_DEFINE(GNoBrush)
GGRAPHIC_ACCEPT_DEFINE(GNoBrush, visitNoBrush)

GNoBrush::GNoBrush(const std::uint32_t& key) noexcept : GBrush(nullptr, key) {}

GNoBrush::~GNoBrush() = default;

std::uint32_t GNoBrush::binaryStoreSize() const
{
    // The 4 bytes are the version that saveParts appends, so both change together.
    return GBrush::binaryStoreSize() + 4;
}

template <typename Out> void GNoBrush::saveParts(Out& out) const
{
    GBrush::saveGuts(out);
    gfamily::put(out, version());
}

template <typename In> void GNoBrush::restoreParts(In& in)
{
    GBrush::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

int GNoBrush::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GNoBrush>(this, other);
    // A null from sameClass gives 0 before any key is read.
    return o && o->key() == key() ? 1 : 0;
}
