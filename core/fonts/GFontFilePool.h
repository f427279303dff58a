#pragma once
// The process-wide pool of shared TrueType readers. The rendering side
// creates the one pool (a subclass that supplies fontFileFor) and publishes
// it with setInstance; the driver server empties it when the last render
// session is given back.
//
// The pool counts the holders of every reader (each GTTFontFile handle,
// plus 1 while its id-keyed dictionary holds it), keeps the readers that
// spooled pages still need in that dictionary, saves and restores them with
// a session's font state, and deletes a reader when nobody holds it.
//
// Lock order: the pool's lock first, a reader's lock second, everywhere
// (also when a handle gives its reader back). The pool's lock is otherwise
// the innermost lock: the driver server may hold its render-table lock
// while it clears the pool, and nothing holding the pool's lock calls into
// the driver server or back into the pool (stored records are restored,
// and objects other than readers deleted, with the lock released). A lock
// that cannot be acquired or released is fatal (301, 302, source
// "ttflpool").
//
// Stored form: the dictionary's (u32 count, then per saved reader its u32
// id and the reader as a polymorphic record).
//
// Threads: one pool serves every render session of the process, from any
// thread. Its operations take the pool's lock (restore reads its records
// before), except instance, create, setInstance and destroy (a mutex of
// their own over an atomic pointer), nextId (atomic) and newFileHandle (the
// reader counts its handles under its own lock).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GIdDictionary;
class GLock;
class GObject;
class GTTFontFile;
class GTrueTypeReader;
class RWFile;
class RWWString;
class RWvistream;
class RWvostream;

class GFontFilePool {
public:
    /// A record the rendering side keeps per reader, known by the reader's
    /// address (0 for records that belong to no reader); deleted by the pool.
    class Entry {
    public:
        explicit Entry(std::uintptr_t readerAddress = 0) noexcept : readerAddress_(readerAddress) {}
        virtual ~Entry();
        std::uintptr_t readerAddress() const noexcept { return readerAddress_; }

    private:
        std::uintptr_t readerAddress_;
    };

    /// The pool, or null when none was created.
    static GFontFilePool* instance() noexcept;
    /// The pool; when there is none, a bare one whose fontFileFor answers null.
    static GFontFilePool* create();
    /// Makes `pool` the process-wide pool (null allowed); a different pool
    /// published before is deleted.
    static void setInstance(GFontFilePool* pool) noexcept;
    /// Deletes the pool (the core's unload does it); instance() is null after.
    static void destroy() noexcept;
    static void destroyInstance() noexcept { destroy(); }

    GFontFilePool(const GFontFilePool&) = delete;
    GFontFilePool& operator=(const GFontFilePool&) = delete;
    /// Deletes the platform entries and the readers only the dictionary holds.
    virtual ~GFontFilePool();

    /// A new handle on the shared reader of the platform font (its use count
    /// raised), or null. Supplied by the rendering side.
    virtual GTTFontFile* fontFileFor(std::uint32_t fontHandle) = 0;
    /// Rises whenever what a handle names may have changed; 0 for a pool
    /// whose handles never change.
    virtual std::uint64_t generation() const noexcept { return 0; }
    /// Removes and deletes the first platform entry of the reader at
    /// `readerAddress`; called with the pool's lock held.
    virtual void removeEntry(std::uintptr_t readerAddress);

    /// The next reader id; never 0 (a handle stored without a reader keeps
    /// id 0), and never reused within the pool's life, clear included.
    std::uint32_t nextId() noexcept;
    /// A new handle on `reader` for this pool.
    GTTFontFile* newFileHandle(GTrueTypeReader* reader);

    /// Takes `entry` (null ignored) under the pool's lock.
    void adopt(std::unique_ptr<Entry> entry);
    /// The number of platform entries held.
    std::size_t entries();

    /// Enters `reader` in the dictionary under its id (a new id counts one
    /// more holder); 1.
    std::int32_t add(GTrueTypeReader* reader);
    /// The reader kept under `id` whose change counter is at least
    /// `minimumVersion`, with one more holder counted; null otherwise.
    GTrueTypeReader* find(std::uint32_t id, std::uint32_t minimumVersion);
    /// Takes the reader out of the dictionary unchanged (null when absent).
    GTrueTypeReader* take(std::uint32_t id);
    /// Takes the reader out and gives back the dictionary's hold (deleting
    /// it when that was the last); 1, or 0 when absent.
    std::int32_t release(std::uint32_t id);
    std::int32_t contains(std::uint32_t id);
    /// Gives back one handle's hold on `reader`, which the caller must not
    /// have locked (the pool locks itself, then the reader). 1 when the
    /// reader was deleted.
    std::int32_t releaseReader(GTrueTypeReader* reader);
    /// Gives back the dictionary's hold on every reader and empties it.
    void releaseAll();
    /// Deletes every platform entry and gives back the dictionary's hold on
    /// every reader (those no handle holds are deleted). Ids keep rising.
    void clear();
    /// Drops the readers that only `session` had loaded and that only the
    /// dictionary holds.
    void releaseSession(std::uint32_t session);
    /// A purge without a releasing session: removes nothing.
    void purge();

    /// Uses up the marks `session` put on readers for saving, as a save does,
    /// without writing anything.
    void dropSavingMarks(std::uint32_t session);
    /// Writes the readers `session` marked for saving (each mark is used up).
    std::int32_t save(RWvostream& s, std::uint32_t session);
    std::int32_t save(RWFile& f, std::uint32_t session);
    /// Reads saved readers, merging with those in memory by id and version.
    /// The records are read before the pool's lock is taken; a record that
    /// is not a reader filed under its own id is deleted and makes the
    /// result 0, the other readers being kept.
    std::int32_t restore(RWvistream& s);
    std::int32_t restore(RWFile& f);
    /// The same through a file of the platform services; 0 when it cannot
    /// be opened.
    std::int32_t saveToFile(const RWWString& fileName, std::uint32_t session);
    std::int32_t restoreFromFile(const RWWString& fileName, std::uint32_t session);

    /// The dictionary's conflict callback and save filter.
    /// Moves on with every locked operation of the pool: a caller that saw
    /// the same value twice knows nothing went through the pool in between.
    std::uint64_t changeStamp() const noexcept { return changes_.load(std::memory_order_relaxed); }

    static int visitReader(GObject* first, GObject* second, int operation);
    static int saveFilter(GObject* value, int operation, void* session);

protected:
    GFontFilePool();
    /// For the subclass: the pool's lock and the entries it guards.
    void lockPool(int line);
    void unlockPool(int line);
    std::vector<std::unique_ptr<Entry>>& platformEntries() noexcept { return entries_; }

private:
    void lock(int line) { lockPool(line); }
    void unlock(int line) { unlockPool(line); }
    std::int32_t releaseLocked(GTrueTypeReader* reader);
    std::unique_ptr<GIdDictionary> newDictionary();
    /// Empties the dictionary under the pool's lock; what nobody holds any
    /// more goes to `doomed`, for deletion once the lock is released.
    void dropDictionary(std::vector<GObject*>& doomed);
    template <typename In> std::int32_t restoreSection(In& in, std::uint32_t session);

    std::atomic<GLock*> lock_{nullptr};
    std::vector<std::unique_ptr<Entry>> entries_;
    std::unique_ptr<GIdDictionary> readers_;
    std::atomic<std::uint32_t> idCounter_{1};
    std::atomic<std::uint64_t> changes_{0};
};
