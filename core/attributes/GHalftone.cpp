/*
 * Halftone setting that visits a peripheral through visitHalftone and gets its device value by
 * looking up value() in the configuration's halftone list.
 */
#include "GHalftone.h"

#include "GPeripheral.h"
#include "GSettingKeys.h"
#include "GTintavoAttribute.h"

GOBJECT_DEFINE(GHalftone)
GGRAPHIC_ACCEPT_DEFINE(GHalftone, visitHalftone)

GHalftone::GHalftone(std::int32_t setting, const std::uint32_t& key) noexcept
    : GColorSettingAttribute(setting, key)
{
}

GHalftone::~GHalftone() = default;

std::int16_t GHalftone::deviceValue(const GCountedPtr& configuration) const
{
    return mapSettingValue(SettingKey::halftoneList, configuration, value());
}
