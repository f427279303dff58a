/*
 * Swaps the child under the cursor directly in the composite's own vector, first moving the
 * composite's change stamp.
 */
#include "MPersistentCompositeIterator.h"

#include "MPersistentComposite.h"

MPersistentCompositeIterator::MPersistentCompositeIterator(MPersistentComposite& composite) noexcept
    : GChildListIterator(composite.children_, "MPersistentCompositeIterator"), composite_(&composite)
{
}

MPersistentCompositeIterator::~MPersistentCompositeIterator() = default;

void MPersistentCompositeIterator::replaceCurrent(GObject* object)
{
    // Runs before the null test, so an iterator on no child raises even then.
    const std::size_t index = currentIndex();
    if (!object || object == composite_)
        return;
    composite_->changed();
    composite_->children_[index] = object;
}
