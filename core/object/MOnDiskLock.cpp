#include "MOnDiskLock.h"

#include "GCriticalSection.h"

MOnDiskLock::MOnDiskLock() : section_(section())
{
    section_.enter();
}

MOnDiskLock::~MOnDiskLock()
{
    section_.leave();
}

GCriticalSection& MOnDiskLock::section()
{
    // Deliberately never freed: static handles may detach during exit.
    static GCriticalSection* lock = new GCriticalSection;
    return *lock;
}
