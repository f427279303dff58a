/*
 * Walks a list of children by a signed index, where -1 means before the first. operator() must
 * have returned 1 before key is called, because currentIndex checks the index against the list's
 * present size and throws otherwise.
 */
#include "GChildListIterator.h"

#include "RWBoundsErr.h"

#include <string>

GChildListIterator::~GChildListIterator() = default;

std::size_t GChildListIterator::currentIndex() const
{
    if (index_ < 0 || static_cast<std::size_t>(index_) >= children_->size())
        throw RWBoundsErr(std::string(owner_) + ": no current child at index " + std::to_string(index_));
    return static_cast<std::size_t>(index_);
}

GObject* GChildListIterator::key() const
{
    return (*children_)[currentIndex()].get();
}

int GChildListIterator::operator()()
{
    ++index_;
    if (index_ >= 0 && static_cast<std::size_t>(index_) < children_->size())
        return 1;
    index_ = -1;
    return 0;
}

void GChildListIterator::reset()
{
    index_ = -1;
}
