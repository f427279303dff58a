#pragma once
// A re-entrant critical section, and the one process-wide instance: the
// global page lock, held by a page filter from the start to the end of a
// page it spools and by the iterators of disk-backed command composites.
//
// The owner may enter again; each leave undoes one enter, and the section
// is free for other threads only after the owner has left as often as it
// entered. A leave by a thread that does not hold the section does nothing.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class GCriticalSection {
public:
    /// A free section.
    GCriticalSection() = default;
    /// The section must not be held.
    ~GCriticalSection();
    // The section's identity is what callers share, so it is not copied.
    GCriticalSection(const GCriticalSection&) = delete;
    GCriticalSection& operator=(const GCriticalSection&) = delete;

    /// Waits until no other thread holds the section, then holds it one
    /// level deeper.
    void enter();
    /// Gives up one level when the calling thread holds the section; frees
    /// it after the last. Otherwise does nothing.
    void leave();

    /// How many times the calling thread has entered without leaving; 0
    /// when it does not hold the section.
    std::uint32_t depth() const noexcept;
    /// 1 while some thread holds the section, else 0.
    int isHeld() const noexcept;

    /// The global page lock, created on first use and destroyed when the
    /// core unloads.
    static GCriticalSection& globalPageLock();

private:
    std::mutex mutex_; // taken once by the owner; deeper entries only count
    std::atomic<std::thread::id> owner_{};
    std::uint32_t depth_ = 0; // changed only by the owner
};
