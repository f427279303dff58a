#pragma once
// The process-wide pool of shared TrueType file readers. It exists only once
// something created it; the driver server empties it when the last render
// session is given back.
//
// Lock order: the pool's lock is the innermost lock. The driver server may
// hold its render-table lock while it clears the pool; nothing holding the
// pool's lock ever calls into the driver server, and an entry's destructor
// must not either.

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

class GLock;

class GFontFilePool {
public:
    /// One shared reader; deleted by the pool.
    class Entry {
    public:
        virtual ~Entry();
    };

    /// The pool, or null when none was created.
    static GFontFilePool* instance() noexcept;
    /// The pool, created when there is none.
    static GFontFilePool* create();
    /// Deletes the pool (the core's unload does it); instance() is null after.
    static void destroy() noexcept;

    GFontFilePool(const GFontFilePool&) = delete;
    GFontFilePool& operator=(const GFontFilePool&) = delete;
    ~GFontFilePool();

    /// Takes `entry` (null ignored) under the pool's lock.
    void adopt(std::unique_ptr<Entry> entry);
    /// Under the pool's lock, deletes every entry and empties the pool. A
    /// lock that cannot be acquired or released is fatal (301, 302,
    /// source "ttflpool").
    void clear();
    /// The number of entries held.
    std::size_t entries();

private:
    GFontFilePool();
    void lock(int line);
    void unlock(int line);

    std::atomic<GLock*> lock_{nullptr};
    std::vector<std::unique_ptr<Entry>> entries_;
};
