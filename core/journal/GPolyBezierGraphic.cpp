/*
 * Keeps a poly-Bézier as a start point, a list of points in threes and a closed flag, and adds
 * that flag to the stored form. The points and their storage stay with the base; saveParts and
 * restoreParts run its part first, so the version word and the flag follow it.
 */
#include "GPolyBezierGraphic.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GPolyBezierGraphic)

GPolyBezierGraphic::GPolyBezierGraphic() noexcept = default;

GPolyBezierGraphic::GPolyBezierGraphic(const Points& list, GObject* state, const std::uint32_t& key)
    : GPointListGraphic(list, state, key)
{
    // Point 0 is read before it leaves the list: 7 points become a start and 6 points, two
    // segments.
    setStartPoint(leadingPoint(0));
    takeLeadingPoints(1);
}

GPolyBezierGraphic::GPolyBezierGraphic(const GPolyBezierGraphic& other) = default;

GPolyBezierGraphic& GPolyBezierGraphic::operator=(const GPolyBezierGraphic& other) = default;

GPolyBezierGraphic::~GPolyBezierGraphic() = default;

std::uint32_t GPolyBezierGraphic::binaryStoreSize() const
{
    return GPointListGraphic::binaryStoreSize() + 8;
}

template <typename Out> void GPolyBezierGraphic::saveParts(Out& out) const
{
    GPointListGraphic::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, closed_);
}

template <typename In> void GPolyBezierGraphic::restoreParts(In& in)
{
    GPointListGraphic::restoreGuts(in);
    // After a refusal by the base the input need not stand at this class's version word, so
    // nothing more is read.
    if (restoreRefused())
        return;
    std::uint32_t stored = 0;
    if (!gstored::get(in, stored))
        return;
    // Version 1 carries no flag: the figure was stored open. Any other
    // word but 2 is read like version 1, as shape versions are not checked.
    closed_ = 0;
    if (stored == version())
        (void)gstored::get(in, closed_);
}

GSTORED_FORM_DEFINE(GPolyBezierGraphic)

int GPolyBezierGraphic::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GPolyBezierGraphic*>(other);
    return o && o->closed_ == closed_ && GPointListGraphic::equalTo(other) ? 1 : 0;
}

std::int16_t GPolyBezierGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPolyBezierGraphic(this) : std::int16_t{0};
}
