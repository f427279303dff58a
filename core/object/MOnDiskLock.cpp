#include "MOnDiskLock.h"

#include "GCriticalSection.h"

MOnDiskLock::MOnDiskLock()
{
    section().enter();
}

MOnDiskLock::~MOnDiskLock()
{
    section().leave();
}

GCriticalSection& MOnDiskLock::section()
{
    // Deliberately never freed: static handles may detach during exit.
    static GCriticalSection* lock = new GCriticalSection;
    return *lock;
}
