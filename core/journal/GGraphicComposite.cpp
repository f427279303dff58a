/*
 * Supplies the admission test and child release for a list of drawing commands; the list handling
 * itself comes from CommandChildren. The test goes by kind, so nested composites qualify as
 * children too.
 */
#include "GGraphicComposite.h"

GOBJECT_DEFINE(GGraphicComposite)

bool GGraphicComposite::admits(const GObject* object)
{
    return object && object->isKindOf(GClassId::GGraphic);
}

GGraphicComposite::GGraphicComposite() = default;

GGraphicComposite::GGraphicComposite(GObject* state, const std::uint32_t& key) : CommandChildren(state, key)
{
}

GGraphicComposite::GGraphicComposite(const GGraphicComposite& other) = default;

GGraphicComposite& GGraphicComposite::operator=(const GGraphicComposite& other)
{
    CommandChildren::operator=(other);
    return *this;
}

GGraphicComposite::~GGraphicComposite() = default;

void GGraphicComposite::clear()
{
    childList().clear();
}
