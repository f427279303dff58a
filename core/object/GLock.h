#pragma once
// A lock object made by the platform services (GOSFactory::createLock).
// It is not re-entrant: a thread that acquires a lock it already holds
// waits for ever, so no caller in the core takes a lock it holds, and no
// lock is held across a call that could take it again.
//
// Callers treat a failed acquire or release as fatal: they report error
// 301 or 302 through reportFatalError, which ends the process.

#include <cstdint>

class GLock {
public:
    /// The value release returns when it fails.
    static constexpr std::int32_t releaseFailed = -2;

    /// Frees the lock; it must not be held by anyone.
    virtual ~GLock();

    /// Lets one waiter in. 0 on success, releaseFailed (-2) on failure
    /// (for instance when the lock was not held).
    virtual std::int32_t release() = 0;
    /// Waits without a time limit until the lock is free and takes it.
    /// 0 on success, any other value on failure (the lock is then not held).
    virtual std::int32_t acquire() = 0;

protected:
    GLock() = default;
    GLock(const GLock&) = delete;
    GLock& operator=(const GLock&) = delete;
};
