/*
 * Keeps the seven graphic attributes of a drawing command as keyed children of a GState. The
 * setters and removers pass a fixed key to setMember and removeMember, while the getters look
 * theirs up through member. An attribute handed to a setter belongs to the bundle from then on,
 * and one returned by a remover belongs to the caller. Storing and restoring wrap the GState form
 * and add one version word.
 */
#include "GGraphicBundle.h"

#include "GSettingKeys.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GGraphicBundle)

GGraphicBundle::GGraphicBundle() : GState(SettingKey::graphicState) {}

GGraphicBundle::GGraphicBundle(const std::uint32_t&) : GState(SettingKey::graphicState) {}

GGraphicBundle::GGraphicBundle(const GGraphicBundle& other) = default;

GGraphicBundle& GGraphicBundle::operator=(const GGraphicBundle& other) = default;

GGraphicBundle::~GGraphicBundle() = default;

// Compares addresses, not contents, and looks only at the direct entries. An equal but distinct
// attribute therefore still reaches append, which decides between them.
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
    // The key has to be written before append, which matches on family id and key; with the old
    // key the attribute could land beside the member it should replace.
    attribute->setKey(memberKey);
    append(attribute);
}

GAttribute* GGraphicBundle::removeMember(std::uint32_t memberKey)
{
    GObject* removed = removeByKey(memberKey);
    if (!removed)
        return nullptr;
    // The caller can only be given a GAttribute, so any other object found under the key is
    // deleted here; returning null without that would leak it.
    if (auto* attribute = dynamic_cast<GAttribute*>(removed))
        return attribute;
    delete removed;
    return nullptr;
}

GAttribute* GGraphicBundle::member(std::uint32_t memberKey) const
{
    // The cast also turns a found object that is not a GAttribute into null.
    return dynamic_cast<GAttribute*>(findByKey(memberKey));
}

void GGraphicBundle::setBrush(GAttribute* attribute)
{
    setMember(attribute, SettingKey::brush);
}

void GGraphicBundle::setCap(GAttribute* attribute)
{
    setMember(attribute, SettingKey::lineCap);
}

void GGraphicBundle::setClip(GAttribute* attribute)
{
    setMember(attribute, SettingKey::clip);
}

void GGraphicBundle::setFillMode(GAttribute* attribute)
{
    setMember(attribute, SettingKey::fillMode);
}

void GGraphicBundle::setJoint(GAttribute* attribute)
{
    setMember(attribute, SettingKey::lineJoint);
}

void GGraphicBundle::setPen(GAttribute* attribute)
{
    setMember(attribute, SettingKey::pen);
}

void GGraphicBundle::setRasterOperation(GAttribute* attribute)
{
    setMember(attribute, SettingKey::rasterOperation);
}

GAttribute* GGraphicBundle::removeBrush()
{
    return removeMember(SettingKey::brush);
}

GAttribute* GGraphicBundle::removeCap()
{
    return removeMember(SettingKey::lineCap);
}

GAttribute* GGraphicBundle::removeClip()
{
    return removeMember(SettingKey::clip);
}

GAttribute* GGraphicBundle::removeFillMode()
{
    return removeMember(SettingKey::fillMode);
}

GAttribute* GGraphicBundle::removeJoint()
{
    return removeMember(SettingKey::lineJoint);
}

GAttribute* GGraphicBundle::removePen()
{
    return removeMember(SettingKey::pen);
}

GAttribute* GGraphicBundle::removeRasterOperation()
{
    return removeMember(SettingKey::rasterOperation);
}

GAttribute* GGraphicBundle::brush() const
{
    return member(SettingKey::brush);
}

GAttribute* GGraphicBundle::cap() const
{
    return member(SettingKey::lineCap);
}

GAttribute* GGraphicBundle::clip() const
{
    return member(SettingKey::clip);
}

GAttribute* GGraphicBundle::fillMode() const
{
    return member(SettingKey::fillMode);
}

GAttribute* GGraphicBundle::joint() const
{
    return member(SettingKey::lineJoint);
}

GAttribute* GGraphicBundle::pen() const
{
    return member(SettingKey::pen);
}

GAttribute* GGraphicBundle::rasterOperation() const
{
    return member(SettingKey::rasterOperation);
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
    // The restored GState part may carry another key, so the fixed one is put back before the
    // refusal check and holds even after a refused restore.
    setKey(SettingKey::graphicState);
    if (restoreRefused())
        return;
    // Read only to move the stream past the version word.
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GGraphicBundle)
