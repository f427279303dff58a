/*
 * Decides which commands may become children of a page composite; the handling of those children
 * comes from CommandChildren.
 */
#include "GPageComposite.h"

GOBJECT_DEFINE(GPageComposite)

bool GPageComposite::admits(const GObject* object)
{
    if (!object || !object->isKindOf(GClassId::GCommand) || object->isKindOf(GClassId::GDocumentCommand))
        return false;
    const RWClassID id = object->isA();
    // Page boundaries are refused by exact class id, whereas document commands are refused by
    // kind, which covers derived classes too.
    return id != GClassId::GPageStart && id != GClassId::GPageEnd;
}

GPageComposite::GPageComposite() = default;

GPageComposite::GPageComposite(const std::uint32_t& key) : CommandChildren(key) {}

GPageComposite::GPageComposite(GObject* state, const std::uint32_t& key) : CommandChildren(state, key) {}

GPageComposite::GPageComposite(const GPageComposite& other) = default;

GPageComposite& GPageComposite::operator=(const GPageComposite& other) = default;

GPageComposite::~GPageComposite() = default;
