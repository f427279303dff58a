#include "GGraphicBundle.h"

#include "GStoredFields.h"

GOBJECT_DEFINE(GGraphicBundle)

GGraphicBundle::GGraphicBundle() : GState(bundleKey) {}

GGraphicBundle::GGraphicBundle(const std::uint32_t&) : GState(bundleKey) {}

GGraphicBundle::GGraphicBundle(const GGraphicBundle& other) = default;

GGraphicBundle& GGraphicBundle::operator=(const GGraphicBundle& other) = default;

GGraphicBundle::~GGraphicBundle() = default;

bool GGraphicBundle::holds(const GAttribute* attribute) const
{
    for (std::uint32_t i = 0, n = static_cast<std::uint32_t>(entries()); i < n; ++i)
        if (at(i) == attribute)
            return true;
    return false;
}

void GGraphicBundle::setMember(GAttribute* attribute, std::uint32_t memberKey)
{
    // Re-keying or re-installing a member would change or delete a live
    // object of this bundle.
    if (!attribute || holds(attribute))
        return;
    attribute->setKey(memberKey);
    append(attribute);
}

GAttribute* GGraphicBundle::removeMember(std::uint32_t memberKey)
{
    GObject* removed = removeByKey(memberKey);
    if (!removed)
        return nullptr;
    if (auto* attribute = dynamic_cast<GAttribute*>(removed))
        return attribute;
    delete removed;
    return nullptr;
}

GAttribute* GGraphicBundle::member(std::uint32_t memberKey) const
{
    return dynamic_cast<GAttribute*>(findByKey(memberKey));
}

void GGraphicBundle::setBrush(GAttribute* attribute)
{
    setMember(attribute, brushKey);
}

void GGraphicBundle::setCap(GAttribute* attribute)
{
    setMember(attribute, capKey);
}

void GGraphicBundle::setClip(GAttribute* attribute)
{
    setMember(attribute, clipKey);
}

void GGraphicBundle::setFillMode(GAttribute* attribute)
{
    setMember(attribute, fillModeKey);
}

void GGraphicBundle::setJoint(GAttribute* attribute)
{
    setMember(attribute, jointKey);
}

void GGraphicBundle::setPen(GAttribute* attribute)
{
    setMember(attribute, penKey);
}

void GGraphicBundle::setRasterOperation(GAttribute* attribute)
{
    setMember(attribute, rasterOperationKey);
}

GAttribute* GGraphicBundle::removeBrush()
{
    return removeMember(brushKey);
}

GAttribute* GGraphicBundle::removeCap()
{
    return removeMember(capKey);
}

GAttribute* GGraphicBundle::removeClip()
{
    return removeMember(clipKey);
}

GAttribute* GGraphicBundle::removeFillMode()
{
    return removeMember(fillModeKey);
}

GAttribute* GGraphicBundle::removeJoint()
{
    return removeMember(jointKey);
}

GAttribute* GGraphicBundle::removePen()
{
    return removeMember(penKey);
}

GAttribute* GGraphicBundle::removeRasterOperation()
{
    return removeMember(rasterOperationKey);
}

GAttribute* GGraphicBundle::brush() const
{
    return member(brushKey);
}

GAttribute* GGraphicBundle::cap() const
{
    return member(capKey);
}

GAttribute* GGraphicBundle::clip() const
{
    return member(clipKey);
}

GAttribute* GGraphicBundle::fillMode() const
{
    return member(fillModeKey);
}

GAttribute* GGraphicBundle::joint() const
{
    return member(jointKey);
}

GAttribute* GGraphicBundle::pen() const
{
    return member(penKey);
}

GAttribute* GGraphicBundle::rasterOperation() const
{
    return member(rasterOperationKey);
}

std::uint32_t GGraphicBundle::binaryStoreSize() const
{
    return GState::binaryStoreSize() + 4;
}

template <typename Out> void GGraphicBundle::saveParts(Out& out) const
{
    GState::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GGraphicBundle::restoreParts(In& in)
{
    GState::restoreGuts(in);
    setKey(bundleKey);
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GGraphicBundle)
