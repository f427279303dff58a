/*
 * Holds the setting code shared by its derived classes, with its storing, restoring and
 * comparison; translation is left to those classes.
 */
#include "GColorSettingAttribute.h"

GSTORED_FORM_DEFINE(GColorSettingAttribute)

GColorSettingAttribute::~GColorSettingAttribute() = default;

std::uint32_t GColorSettingAttribute::binaryStoreSize() const
{
    // Version and setting, 4 bytes each.
    return GGraphicAttribute::binaryStoreSize() + 8;
}

template <typename Out> void GColorSettingAttribute::saveParts(Out& out) const
{
    GGraphicAttribute::saveGuts(out);
    gfamily::put(out, version(), setting_);
}

template <typename In> void GColorSettingAttribute::restoreParts(In& in)
{
    GGraphicAttribute::restoreGuts(in);
    // The setting is read only once the version is accepted; otherwise the present one stays.
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        gfamily::get(in, setting_);
}

int GColorSettingAttribute::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GColorSettingAttribute>(this, other);
    return o && o->setting_ == setting_ ? 1 : 0;
}
