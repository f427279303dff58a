#pragma once
// One holder's use of the process-wide page lock. The page lock serialises
// recording a page and saving its font state with the loading of
// font-state files by replaying iterators, in every render session of the
// process. The lock itself is re-entrant (GCriticalSection::globalPageLock);
// each holder (a spooling filter, an iterator) takes it at most once and
// gives back exactly what it took, so one holder's release never frees the
// lock for another and a nested take never leaves it owned for ever.
//
// A holder is used by one thread at a time; take and release belong on the
// same thread.

class GCriticalSection;

class GPageLock {
public:
    GPageLock() noexcept = default;
    /// Releases the lock when this holder still has it.
    ~GPageLock();
    GPageLock(const GPageLock&) = delete;
    GPageLock& operator=(const GPageLock&) = delete;

    /// Enters the page lock unless this holder already has it.
    void take();
    /// Leaves the page lock when this holder has it; otherwise nothing.
    void release() noexcept;
    /// True while this holder has the lock.
    bool isHeld() const noexcept { return held_; }

    /// The process-wide lock itself.
    static GCriticalSection& section() noexcept;

    /// Holds the page lock for one scope.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    bool held_ = false;
};
