#pragma once
// The lock the module's platform services hand out: an unnamed Windows
// semaphore with default security. Every lock of the core and of the module
// is one of these.

#include "GLock.h"

#include "winshim/types.h"

#include <cstdint>

/// A semaphore of count 1 (maximum 1); not re-entrant.
class GSemaphoreLock : public GLock {
public:
    GSemaphoreLock();
    ~GSemaphoreLock() override;
    /// 0, or -2 when the semaphore cannot be released (not held).
    std::int32_t release() override;
    /// 0, or -1 when the wait fails.
    std::int32_t acquire() override;

private:
    HANDLE semaphore_;
};
