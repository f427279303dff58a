/*
 * Copies, assigns and prepends to an in-memory list of commands, leaving storage of the children
 * to CommandChildren and carrying or setting the modified flag beside it.
 */
#include "GCommandComposite.h"

GOBJECT_DEFINE(GCommandComposite)

bool GCommandComposite::admits(const GObject* object)
{
    return object && object->isKindOf(GClassId::GCommand);
}

GCommandComposite::GCommandComposite() = default;

GCommandComposite::GCommandComposite(const std::uint32_t& key) : CommandChildren(key) {}

GCommandComposite::GCommandComposite(GObject* state, const std::uint32_t& key) : CommandChildren(state, key)
{
}

GCommandComposite::GCommandComposite(const GCommandComposite& other) = default;

GCommandComposite& GCommandComposite::operator=(const GCommandComposite& other)
{
    if (this != &other) {
        CommandChildren::operator=(other);
        modified_ = other.modified_;
    }
    return *this;
}

GCommandComposite::~GCommandComposite() = default;

void GCommandComposite::prepend(GObject* object)
{
    // A refused object changes neither the list nor the modified flag: childrenChanged runs only
    // after a real prepend.
    if (!admit(object))
        return;
    childList().prepend(object);
    childrenChanged();
}
