#pragma once
// The lock of the test platform: a binary semaphore (not re-entrant, like
// the platform's own) that can be told to fail its acquire, its release or
// both, so tests can reach the fatal paths (301 and 302).

#include "GLock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qvplatform {

class StandInLock : public GLock {
public:
    /// Which operations fail.
    enum class Failure : std::uint8_t {
        none,    ///< the lock works
        acquire, ///< acquire returns -1 and takes nothing
        release, ///< release returns -2 and lets nobody in
        both     ///< both fail
    };

    explicit StandInLock(Failure failure = Failure::none) : failure_(failure) {}
    ~StandInLock() override;

    /// 0, or -2 when failing releases or when the lock is not held.
    std::int32_t release() override;
    /// Waits until free and takes the lock: 0; -1 when failing acquires.
    std::int32_t acquire() override;

    /// Changes which operations fail from now on. Safe from any thread.
    void setFailure(Failure failure);
    /// 1 while some thread holds the lock.
    int isHeld() const;
    /// How many acquires succeeded so far.
    std::uint32_t acquireCount() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    bool held_ = false;
    Failure failure_;
    std::uint32_t acquires_ = 0;
};

} // namespace qvplatform
