#include "GHalftone.h"

#include "GPeripheral.h"
#include "GTintavoAttribute.h"

GOBJECT_DEFINE(GHalftone)
GGRAPHIC_STORED_FORM_DEFINE(GHalftone)
GGRAPHIC_ACCEPT_DEFINE(GHalftone, visitHalftone)

GHalftone::GHalftone(std::int32_t setting, const std::uint32_t& key) noexcept
    : GColorSettingAttribute(key), setting_(setting)
{
}

GHalftone::~GHalftone() = default;

std::int16_t GHalftone::deviceValue(const GCountedPtr& configuration) const
{
    return mapSettingValue(halftoneListKey, configuration, value());
}

std::uint32_t GHalftone::binaryStoreSize() const
{
    return GGraphicAttribute::binaryStoreSize() + 8;
}

template <typename Out> void GHalftone::saveParts(Out& out) const
{
    GGraphicAttribute::saveGuts(out);
    gfamily::put(out, version(), setting_);
}

template <typename In> void GHalftone::restoreParts(In& in)
{
    GGraphicAttribute::restoreGuts(in);
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        gfamily::get(in, setting_);
}

int GHalftone::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GHalftone>(this, other);
    return o && o->setting_ == setting_ ? 1 : 0;
}
