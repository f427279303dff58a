/*
 * Pairs each enter of the shared page lock with one leave, tracked per holder by held_.
 */
#include "GPageLock.h"

#include "GCriticalSection.h"

GPageLock::~GPageLock()
{
    release();
}

void GPageLock::take()
{
    if (held_)
        return;
    section().enter();
    held_ = true;
}

void GPageLock::release() noexcept
{
    if (!held_)
        return;
    // Cleared first, while the lock is still owned.
    held_ = false;
    section().leave();
}

GCriticalSection& GPageLock::section() noexcept
{
    return GCriticalSection::globalPageLock();
}

GPageLock::Scope::Scope()
{
    section().enter();
}

GPageLock::Scope::~Scope()
{
    section().leave();
}
