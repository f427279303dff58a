#include "MPersistentCompositeOnDiskIterator.h"

#include "MPersistentCompositeOnDiskImp.h"

MPersistentCompositeOnDiskIterator::MPersistentCompositeOnDiskIterator(
    MPersistentCompositeOnDiskImp* store) noexcept
    : store_(store)
{
}

MPersistentCompositeOnDiskIterator::~MPersistentCompositeOnDiskIterator() = default;

bool MPersistentCompositeOnDiskIterator::onRecord() const
{
    return store_ && position_ >= 0 && position_ < static_cast<std::int64_t>(store_->recordCount());
}

GObject* MPersistentCompositeOnDiskIterator::key() const
{
    return nullptr;
}

void MPersistentCompositeOnDiskIterator::replaceCurrent(GObject* object)
{
    replaceCurrent(GCountedPtr(object));
}

int MPersistentCompositeOnDiskIterator::operator()()
{
    if (!store_)
        return 0;
    const auto count = static_cast<std::int64_t>(store_->recordCount());
    if (position_ < count)
        ++position_;
    return position_ < count ? 1 : 0;
}

void MPersistentCompositeOnDiskIterator::reset()
{
    position_ = -1;
}

// The store checks the position against its count under its own lock:
// asking for the count first would take the lock twice per record.
RWClassID MPersistentCompositeOnDiskIterator::currentClassId() const
{
    return store_ && position_ >= 0 ? store_->recordClassId(static_cast<std::uint32_t>(position_)) : noClassId;
}

bool MPersistentCompositeOnDiskIterator::currentMayHold(RWClassID id) const
{
    return onRecord() ? store_->recordMayHold(static_cast<std::uint32_t>(position_), id) : true;
}

GCountedPtr MPersistentCompositeOnDiskIterator::current()
{
    if (!store_ || position_ < 0)
        return {};
    return store_->fetchAt(static_cast<std::uint32_t>(position_));
}

void MPersistentCompositeOnDiskIterator::removeCurrent()
{
    // The store works on the record at this position itself rather than
    // searching by serial: a search could meet the same serial earlier,
    // inside a nested store.
    if (onRecord() && store_->extractAt(static_cast<std::uint32_t>(position_)))
        --position_;
}

void MPersistentCompositeOnDiskIterator::replaceCurrent(const GCountedPtr& object)
{
    if (onRecord() && object)
        (void)store_->replaceAt(static_cast<std::uint32_t>(position_), object.get());
}

int MPersistentCompositeOnDiskIterator::previous()
{
    if (!store_)
        return 0;
    const auto count = static_cast<std::int64_t>(store_->recordCount());
    if (position_ > count)
        position_ = count;
    if (position_ >= 0)
        --position_;
    return position_ >= 0 ? 1 : 0;
}
