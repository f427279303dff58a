#include "GColorMap.h"

#include "GPeripheral.h"
#include "GTintavoAttribute.h"

GOBJECT_DEFINE(GColorMap)
GGRAPHIC_STORED_FORM_DEFINE(GColorMap)
GGRAPHIC_ACCEPT_DEFINE(GColorMap, visitColorMap)

GColorMap::GColorMap(std::int32_t setting, const std::uint32_t& key) noexcept
    : GColorSettingAttribute(key), setting_(setting)
{
}

GColorMap::~GColorMap() = default;

std::int16_t GColorMap::deviceValue(const GCountedPtr& configuration) const
{
    return mapSettingValue(colorMapListKey, configuration, value());
}

std::uint32_t GColorMap::binaryStoreSize() const
{
    return GGraphicAttribute::binaryStoreSize() + 8;
}

template <typename Out> void GColorMap::saveParts(Out& out) const
{
    GGraphicAttribute::saveGuts(out);
    gfamily::put(out, version(), setting_);
}

template <typename In> void GColorMap::restoreParts(In& in)
{
    GGraphicAttribute::restoreGuts(in);
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        gfamily::get(in, setting_);
}

int GColorMap::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GColorMap>(this, other);
    return o && o->setting_ == setting_ ? 1 : 0;
}
