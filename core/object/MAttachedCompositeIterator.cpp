/*
 * Wraps the iterator of a disk-backed composite together with a private handle that keeps the
 * store open. The constructor copies the given handle and asks the copy for the inner iterator,
 * and every later call is forwarded to that iterator. After a move the source has no inner
 * iterator, so each method tests for one first.
 */
#include "MAttachedCompositeIterator.h"

#include "MPersistentCompositeOnDisk.h"

MAttachedCompositeIterator::MAttachedCompositeIterator(const MPersistentCompositeOnDisk& handle)
    : handle_(std::make_unique<MPersistentCompositeOnDisk>(handle))
{
    // A copy of a detached handle is detached; newIterator attaches it.
    inner_.reset(handle_->newIterator());
}

MAttachedCompositeIterator::~MAttachedCompositeIterator()
{
    release();
}

void MAttachedCompositeIterator::release() noexcept
{
    // The inner iterator points into the store: it goes before the handle
    // that keeps the store alive.
    inner_.reset();
    handle_.reset();
}

MAttachedCompositeIterator::MAttachedCompositeIterator(MAttachedCompositeIterator&& other) noexcept
    : handle_(std::move(other.handle_)), inner_(std::move(other.inner_))
{
}

MAttachedCompositeIterator& MAttachedCompositeIterator::operator=(MAttachedCompositeIterator&& other) noexcept
{
    if (this != &other) {
        // The old iterator and handle go in release's order before the new ones arrive; assigning
        // handle_ first would drop the old handle while the old iterator still exists.
        release();
        handle_ = std::move(other.handle_);
        inner_ = std::move(other.inner_);
    }
    return *this;
}

GObject* MAttachedCompositeIterator::key() const
{
    return inner_ ? inner_->key() : nullptr;
}

void MAttachedCompositeIterator::replaceCurrent(GObject* object)
{
    if (inner_)
        inner_->replaceCurrent(object);
    else
        GCountedPtr dropped(object); // the caller handed it over
}

int MAttachedCompositeIterator::operator()()
{
    // Returns 0 without an inner iterator, which ends a loop at once.
    return inner_ ? (*inner_)() : 0;
}

void MAttachedCompositeIterator::reset()
{
    if (inner_)
        inner_->reset();
}

RWClassID MAttachedCompositeIterator::currentClassId() const
{
    return inner_ ? inner_->currentClassId() : noClassId;
}

bool MAttachedCompositeIterator::currentMayHold(RWClassID id) const
{
    // Without an inner iterator nothing can be ruled out, so the answer is true.
    return inner_ ? inner_->currentMayHold(id) : true;
}

GCountedPtr MAttachedCompositeIterator::current()
{
    return inner_ ? inner_->current() : GCountedPtr();
}

void MAttachedCompositeIterator::removeCurrent()
{
    if (inner_)
        inner_->removeCurrent();
}

void MAttachedCompositeIterator::replaceCurrent(const GCountedPtr& object)
{
    if (inner_)
        inner_->replaceCurrent(object);
}

int MAttachedCompositeIterator::previous()
{
    return inner_ ? inner_->previous() : 0;
}
