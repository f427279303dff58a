/*
 * A clip without a box of its own, adding only a version word to the stored clip part.
 */
#include "GClipToPage.h"

#include "GPeripheral.h"
#include "GSettingKeys.h"

GOBJECT_DEFINE(GClipToPage)
GSTORED_FORM_DEFINE(GClipToPage)
GGRAPHIC_ACCEPT_DEFINE(GClipToPage, visitClipToPage)

GClipToPage::GClipToPage() noexcept : GClipToPage(SettingKey::clip) {}

GClipToPage::GClipToPage(const std::uint32_t& key) noexcept : GClip(0, 1, key) {}

GClipToPage::~GClipToPage() = default;

int GClipToPage::bounds(GRect&) const
{
    // Makes GClipStage::begin return 0, so that stage cuts nothing for this clip.
    return 0;
}

std::uint32_t GClipToPage::binaryStoreSize() const
{
    return GClip::binaryStoreSize() + 4;
}

template <typename Out> void GClipToPage::saveParts(Out& out) const
{
    GClip::saveGuts(out);
    gfamily::put(out, version());
}

template <typename In> void GClipToPage::restoreParts(In& in)
{
    GClip::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

int GClipToPage::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // The class is checked here because GClip::equalTo would accept another kind of clip with
    // equal fields.
    return gfamily::sameClass<GClipToPage>(this, other) && GClip::equalTo(other) ? 1 : 0;
}
