#include "MPersistentCompositeIterator.h"

#include "MPersistentComposite.h"
#include "RWBoundsErr.h"

#include <string>

MPersistentCompositeIterator::MPersistentCompositeIterator(MPersistentComposite& composite) noexcept
    : composite_(&composite)
{
}

MPersistentCompositeIterator::~MPersistentCompositeIterator() = default;

void MPersistentCompositeIterator::checkPosition() const
{
    if (index_ < 0 || static_cast<std::size_t>(index_) >= composite_->children_.size())
        throw RWBoundsErr("MPersistentCompositeIterator: no current child at index " +
                          std::to_string(index_));
}

GObject* MPersistentCompositeIterator::key() const
{
    checkPosition();
    return composite_->children_[static_cast<std::size_t>(index_)].get();
}

void MPersistentCompositeIterator::replaceCurrent(GObject* object)
{
    checkPosition();
    if (!object || object == composite_)
        return;
    composite_->children_[static_cast<std::size_t>(index_)] = object;
}

int MPersistentCompositeIterator::operator()()
{
    ++index_;
    if (index_ >= 0 && static_cast<std::size_t>(index_) < composite_->children_.size())
        return 1;
    index_ = -1;
    return 0;
}

void MPersistentCompositeIterator::reset()
{
    index_ = -1;
}
