/*
 * Saves a pen that strokes nothing as the base pen's bytes plus a version word, restored in the
 * same order.
 */
#include "GNoPen.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GNoPen)
GSTORED_FORM_DEFINE(GNoPen)
GGRAPHIC_ACCEPT_DEFINE(GNoPen, visitNoPen)

GNoPen::GNoPen() noexcept : GPen(0, nullptr, 0) {}

GNoPen::GNoPen(const std::uint32_t& key) noexcept : GPen(1, nullptr, key) {}

GNoPen::~GNoPen() = default;

std::uint32_t GNoPen::binaryStoreSize() const
{
    return GPen::binaryStoreSize() + 4;
}

template <typename Out> void GNoPen::saveParts(Out& out) const
{
    GPen::saveGuts(out);
    gfamily::put(out, version());
}

template <typename In> void GNoPen::restoreParts(In& in)
{
    GPen::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

int GNoPen::equalTo(const GObject* other) const
{
    // Once this pen holds paint the result is 0, even when other is this same pen.
    return GPen::equalTo(other) && !paint() ? 1 : 0;
}
