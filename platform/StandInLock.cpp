#include "StandInLock.h"

namespace qvplatform {

StandInLock::~StandInLock() = default;

std::int32_t StandInLock::release()
{
    std::lock_guard guard(mutex_);
    if (failure_ == Failure::release || failure_ == Failure::both || !held_)
        return releaseFailed;
    held_ = false;
    freed_.notify_one();
    return 0;
}

std::int32_t StandInLock::acquire()
{
    std::unique_lock guard(mutex_);
    if (failure_ == Failure::acquire || failure_ == Failure::both)
        return -1;
    freed_.wait(guard, [this] { return !held_; });
    held_ = true;
    ++acquires_;
    return 0;
}

void StandInLock::setFailure(Failure failure)
{
    std::lock_guard guard(mutex_);
    failure_ = failure;
}

int StandInLock::isHeld() const
{
    std::lock_guard guard(mutex_);
    return held_ ? 1 : 0;
}

std::uint32_t StandInLock::acquireCount() const
{
    std::lock_guard guard(mutex_);
    return acquires_;
}

} // namespace qvplatform
