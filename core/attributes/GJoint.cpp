/*
 * Line join attribute whose style is stored after the GGraphicAttribute part, behind a version
 * word.
 */
#include "GJoint.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GJoint)
GSTORED_FORM_DEFINE(GJoint)
GGRAPHIC_ACCEPT_DEFINE(GJoint, visitJoint)

GJoint::GJoint(std::int32_t joinStyle, const std::uint32_t& key) noexcept
    : GGraphicAttribute(key), joinStyle_(joinStyle == 0 ? 3 : joinStyle)
{
}

GJoint::~GJoint() = default;

std::int32_t GJoint::setJoinStyle(std::int32_t style)
{
    joinStyle_ = style;
    return joinStyle_;
}

std::uint32_t GJoint::binaryStoreSize() const
{
    // Four bytes for the version and four for the join style.
    return GGraphicAttribute::binaryStoreSize() + 8;
}

template <typename Out> void GJoint::saveParts(Out& out) const
{
    GGraphicAttribute::saveGuts(out);
    gfamily::put(out, version(), joinStyle_);
}

template <typename In> void GJoint::restoreParts(In& in)
{
    GGraphicAttribute::restoreGuts(in);
    // The style is read only once the version is accepted; otherwise the object keeps the style it
    // had.
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        gfamily::get(in, joinStyle_);
}

int GJoint::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // A null result here, for an object of another class, gives 0.
    const auto* o = gfamily::sameClass<GJoint>(this, other);
    return o && o->key() == key() && o->joinStyle_ == joinStyle_ ? 1 : 0;
}
