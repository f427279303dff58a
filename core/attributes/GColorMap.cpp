/*
 * Translates a colour map setting into a device value by passing value(), the setting's low 16
 * bits, to the configuration lookup.
 */
#include "GColorMap.h"

#include "GPeripheral.h"
#include "GSettingKeys.h"
#include "GTintavoAttribute.h"

GOBJECT_DEFINE(GColorMap)
GGRAPHIC_ACCEPT_DEFINE(GColorMap, visitColorMap)

GColorMap::GColorMap(std::int32_t setting, const std::uint32_t& key) noexcept
    : GColorSettingAttribute(setting, key)
{
}

GColorMap::~GColorMap() = default;

std::int16_t GColorMap::deviceValue(const GCountedPtr& configuration) const
{
    return mapSettingValue(SettingKey::colourMapList, configuration, value());
}
