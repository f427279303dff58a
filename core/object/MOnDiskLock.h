#pragma once
// The on-disk lock: the one process-wide critical section that guards the
// disk-backed composite stores and their registry. It is re-entrant (a
// store operation that reaches a nested store takes it again) and it is not
// the global page lock. An MOnDiskLock object holds it for its lifetime.

class GCriticalSection;

class MOnDiskLock {
public:
    /// Enters the on-disk lock; waits while another thread holds it.
    MOnDiskLock();
    /// Leaves it once.
    ~MOnDiskLock();
    MOnDiskLock(const MOnDiskLock&) = delete;
    MOnDiskLock& operator=(const MOnDiskLock&) = delete;

    /// The section itself, created on first use. It is never destroyed, so
    /// handles that outlive the library's other statics can still detach.
    static GCriticalSection& section();

private:
    // Taken about ten times a stored or read record: looked up once.
    GCriticalSection& section_;
};
