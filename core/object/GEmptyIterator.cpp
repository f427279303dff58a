/*
 * Answers both iterator forms with nothing: moves return 0 and current items are null, so a loop
 * over a leaf ends before its first pass.
 */
#include "GEmptyIterator.h"

GEmptyIterator::~GEmptyIterator() = default;

GObject* GEmptyIterator::key() const
{
    return nullptr;
}

void GEmptyIterator::replaceCurrent(GObject*) {}

int GEmptyIterator::operator()()
{
    return 0;
}

void GEmptyIterator::reset() {}

GCountedPtr GEmptyIterator::current()
{
    return GCountedPtr();
}

void GEmptyIterator::removeCurrent() {}

void GEmptyIterator::replaceCurrent(const GCountedPtr&) {}

int GEmptyIterator::previous()
{
    return 0;
}
