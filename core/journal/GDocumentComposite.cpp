/*
 * Decides which objects may become children of a document held as one command, and leaves the
 * handling of those children to CommandChildren.
 */
#include "GDocumentComposite.h"

GOBJECT_DEFINE(GDocumentComposite)

bool GDocumentComposite::admits(const GObject* object)
{
    if (!object || !object->isKindOf(GClassId::GCommand))
        return false;
    // The id is compared exactly and not by kind, so a document command other than these three,
    // such as a nested GDocumentComposite, is admitted.
    const RWClassID id = object->isA();
    return id != GClassId::GDocumentStart && id != GClassId::GDocumentEnd &&
           id != GClassId::GManualDuplexFirstHalf;
}

GDocumentComposite::GDocumentComposite() = default;

GDocumentComposite::GDocumentComposite(const std::uint32_t& key) : CommandChildren(key) {}

GDocumentComposite::GDocumentComposite(GObject* state, const std::uint32_t& key) : CommandChildren(state, key)
{
}

GDocumentComposite::GDocumentComposite(const GDocumentComposite& other) = default;

GDocumentComposite& GDocumentComposite::operator=(const GDocumentComposite& other) = default;

GDocumentComposite::~GDocumentComposite() = default;

void GDocumentComposite::clear()
{
    childList().clear();
}
