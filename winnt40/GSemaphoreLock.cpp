#include "GSemaphoreLock.h"

#include "winshim/kernel.h"

GSemaphoreLock::GSemaphoreLock() : semaphore_(CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

GSemaphoreLock::~GSemaphoreLock()
{
    if (semaphore_)
        CloseHandle(semaphore_);
}

std::int32_t GSemaphoreLock::release()
{
    return ReleaseSemaphore(semaphore_, 1, nullptr) ? 0 : releaseFailed;
}

std::int32_t GSemaphoreLock::acquire()
{
    return WaitForSingleObject(semaphore_, INFINITE) == WAIT_OBJECT_0 ? 0 : -1;
}
