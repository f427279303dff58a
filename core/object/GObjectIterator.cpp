/*
 * Fallback bodies that let an iterator without stored children implement just the pure virtual
 * operations.
 */
#include "GObjectIterator.h"

GObjectIterator::~GObjectIterator() = default;

GCountedPtr GObjectIterator::current()
{
    return GCountedPtr();
}

void GObjectIterator::removeCurrent() {}

void GObjectIterator::replaceCurrent(const GCountedPtr&) {}

int GObjectIterator::previous()
{
    return 0;
}

RWClassID GObjectIterator::currentClassId() const
{
    return noClassId;
}

bool GObjectIterator::currentMayHold(RWClassID) const
{
    // True commits to nothing, while false would rule out a child that may match.
    return true;
}
