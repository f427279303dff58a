/*
 * Miter join that extends GJoint with a limit, stored after the complete GJoint form behind its
 * own version word.
 */
#include "GMiterJoint.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GMiterJoint)
GSTORED_FORM_DEFINE(GMiterJoint)
GGRAPHIC_ACCEPT_DEFINE(GMiterJoint, visitMiterJoint)

GMiterJoint::GMiterJoint() noexcept
{
    setJoinStyle(0);
}

GMiterJoint::GMiterJoint(float miterLimit, const std::uint32_t& key) noexcept
    : GJoint(0, key), miterLimit_(miterLimit)
{
    // The GJoint constructor turns a style of 0 into 3, so the miter style has to be set again
    // here.
    setJoinStyle(0);
}

GMiterJoint::~GMiterJoint() = default;

std::uint32_t GMiterJoint::binaryStoreSize() const
{
    return GJoint::binaryStoreSize() + 8;
}

template <typename Out> void GMiterJoint::saveParts(Out& out) const
{
    GJoint::saveGuts(out);
    gfamily::put(out, version(), miterLimit_);
}

template <typename In> void GMiterJoint::restoreParts(In& in)
{
    GJoint::restoreGuts(in);
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        gfamily::get(in, miterLimit_);
}

int GMiterJoint::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GMiterJoint>(this, other);
    // The limits are compared exactly, with no tolerance for rounding.
    return o && GJoint::equalTo(other) && o->miterLimit_ == miterLimit_ ? 1 : 0;
}
