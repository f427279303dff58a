/*
 * Walks a composite's child list through the base iterator and routes replacement of the current
 * child through the composite itself.
 */
#include "GAttributeCompositeIterator.h"

#include "GAttributeComposite.h"

GAttributeCompositeIterator::GAttributeCompositeIterator(GAttributeComposite& composite) noexcept
    : GChildListIterator(composite.children_, "GAttributeCompositeIterator"), composite_(&composite)
{
}

GAttributeCompositeIterator::~GAttributeCompositeIterator() = default;

void GAttributeCompositeIterator::replaceCurrent(GObject* object)
{
    // Asked for before object is looked at, so a misplaced iterator raises without taking it over.
    const std::size_t index = currentIndex();
    if (!object || object == composite_)
        return;
    auto* attribute = dynamic_cast<GAttribute*>(object);
    if (!attribute) {
        GCountedPtr refused(object);
        return;
    }
    composite_->setChild(index, attribute);
}
