/*
 * Supplies what drawing commands share: a version word after the command part, the graphic kind
 * test, and a state setter that admits graphic bundles under the graphic-state key. Comparison and
 * assignment add nothing to the command base.
 */
#include "GGraphic.h"

#include "GSettingKeys.h"
#include "GStoredFields.h"

GGraphic& GGraphic::operator=(const GGraphic& other) noexcept
{
    GCommand::operator=(other);
    return *this;
}

std::uint32_t GGraphic::binaryStoreSize() const
{
    return GCommand::binaryStoreSize() + 4;
}

template <typename Out> void GGraphic::saveParts(Out& out) const
{
    GCommand::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GGraphic::restoreParts(In& in)
{
    GCommand::restoreGuts(in);
    // Once the command part has been refused, no version word is read.
    if (restoreRefused())
        return;
    // Read only to stay aligned; every value is accepted.
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GGraphic)

int GGraphic::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GGraphic, id);
}

int GGraphic::equalTo(const GObject* other) const
{
    return GCommand::equalTo(other);
}

void GGraphic::setState(GObject* state)
{
    adoptTypedState(state, GClassId::GGraphicBundle, SettingKey::graphicState);
}
