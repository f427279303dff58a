/*
 * Adds a version word and its own visit call to a graphic composite, which does the work of
 * holding, copying and storing the children.
 */
#include "GTextGraphic.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GTextGraphic)

GTextGraphic::GTextGraphic() = default;

GTextGraphic::GTextGraphic(GObject* state, const std::uint32_t& key) : GGraphicComposite(state, key) {}

GTextGraphic::GTextGraphic(const GTextGraphic& other) = default;

GTextGraphic& GTextGraphic::operator=(const GTextGraphic& other)
{
    GGraphicComposite::operator=(other);
    return *this;
}

GTextGraphic::~GTextGraphic() = default;

std::uint32_t GTextGraphic::binaryStoreSize() const
{
    // The 4 bytes are the version word that saveParts writes after the composite; the two must
    // change together.
    return GGraphicComposite::binaryStoreSize() + 4;
}

template <typename Out> void GTextGraphic::saveParts(Out& out) const
{
    GGraphicComposite::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GTextGraphic::restoreParts(In& in)
{
    // The composite part comes first in the stream, and a refusal there ends the restore before
    // the version word is read.
    GGraphicComposite::restoreGuts(in);
    if (restoreRefused())
        return;
    // Any version is accepted: nothing follows the word.
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GTextGraphic)

std::int16_t GTextGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitTextGraphic(this) : std::int16_t{0};
}
