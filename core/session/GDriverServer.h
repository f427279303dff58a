#pragma once
// The process-wide registry of per-printer objects. Every printer-interface
// entry point asks it for the object of one printer and gives it back when
// done; the rendering module asks it for the render-side object of a job.
// Objects are made through the platform services, filled from the
// printer's driver data file and registered under a 32-bit handle in one of
// two tables: table 1 for interface-side objects, table 2 for render-side
// ones. Render handles are also written into spooled journal data and
// resolved back within the same process.
//
// A handle given back does not destroy its object: the object becomes the
// one cached object of its table and is reused, after a rebind, for the
// next printer of the same driver. Under memory pressure and at shutdown the
// cached objects are deleted.
//
// Handles: never 0. The first candidate is the object's handle seed (0
// becomes 1); while the candidate is taken it goes up by 1, and from -1 on
// to 1. Unique within a table; both tables may hold the same value.
//
// Locks. One GLock per table guards the table and its cached slot; the two
// are never held together, and neither is re-entrant. No allocation happens
// while a table lock is held: an allocation failure runs the memory
// reserve, which calls releaseMemory, which takes the table locks. For the
// same reason the calls into an object that may allocate (makeKey,
// isSameDriver, rebind) and the deletion of objects run with no lock held.
// Under a table lock the server calls only onRelease and releaseMemory of
// its objects, and, under lock 2, GFontFilePool::clear, which takes the
// pool's lock: the order is always server lock, then pool lock, never the
// reverse (nothing holding the pool's lock calls into the server).
//
// Failures: a lock that cannot be acquired or released is fatal error 301
// or 302 (severity 2, source "drvrsrvr"); giving back a handle that is not
// registered is fatal error 501 (severity 1), except during shutdown, when
// it is ignored.
//
// Driver data file: a stored composite, binary stream format, whose items
// 353 (the printer peripheral), 191, 84 and 194 (paper-size, input-bin and
// media-type mappings) are taken out and handed to the instance. A file
// that cannot be read, whose root is not a composite, or that has no
// printer peripheral under 353, fails the load and changes nothing.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

class GDriverInstance;
class GInputStreamHolder;
class GInterfaceSession;
class GLock;
class GPrinterKey;
class GRenderSession;

class GDriverServer {
public:
    static constexpr std::size_t bucketCount = 64;

    /// Creates the process-wide server when none exists; returns it.
    static GDriverServer* create();
    /// The server, or null.
    static GDriverServer* instance() noexcept;
    /// Puts the server (when there is one) into shutdown and deletes it.
    /// The core's unload calls it before the platform services go, so the
    /// sessions still find the services they were made with.
    static void destroyInstance() noexcept;

    /// Deletes the server constructed before (if it still exists) and
    /// becomes the process-wide server; the core deletes the last one at
    /// unload. Installs the memory reserve's and the document start's
    /// calls into the server.
    GDriverServer();
    GDriverServer(const GDriverServer&) = delete;
    GDriverServer& operator=(const GDriverServer&) = delete;
    /// Destroys every registered and cached object.
    virtual ~GDriverServer();

    /// The interface session of an object for `key` (adopted), its table-1
    /// handle in `handleOut`; null (handle untouched) when no object could
    /// be made or its driver data file could not be loaded.
    GInterfaceSession* acquireInterfaceSession(GPrinterKey* key, std::int32_t& handleOut);
    /// The interface session registered under `handle`, or null.
    GInterfaceSession* interfaceSession(std::int32_t handle);
    void releaseInterfaceSession(std::int32_t handle);

    /// As the interface forms, for table 2 and render sessions.
    GRenderSession* acquireRenderSession(GPrinterKey* key, std::int32_t& handleOut);
    GRenderSession* renderSession(std::int32_t handle);
    /// Gives the handle back; when table 2 is then empty, clears the
    /// font-file pool (when one exists) and ends shutdown.
    void releaseRenderSession(std::int32_t handle);

    /// The handle under which `instance` is registered; 1 when found, else
    /// 0 with `handleOut` untouched.
    int interfaceSessionHandle(std::int32_t& handleOut, const GDriverInstance* instance);
    int renderSessionHandle(std::int32_t& handleOut, const GDriverInstance* instance);

    /// Deletes both cached objects; 1 when there was one.
    int dropCachedSessions();
    /// Deletes every registered object of both tables (render objects get
    /// onRelease first); the cached ones stay.
    void destroyAllSessions();
    /// Given-back objects are deleted from now on, until the last render
    /// handle is given back; returns dropCachedSessions().
    int beginShutdown();
    /// Makes the table locks that are missing through the platform services
    /// installed now (a server made before them has none).
    void ensureLocks();
    /// Deletes both table locks. Only while no other thread uses the server:
    /// a module that removes its platform services calls it, so that no lock
    /// of the server belongs to a module that is gone.
    void dropLocks();
    /// Frees what can be freed: the cached objects, else the first object
    /// of either table that frees something. Non-zero when something was.
    std::int32_t releaseMemory();
    /// Reads the driver data file of `instance` into it; 1 on success.
    int loadConfiguration(GDriverInstance* instance);
    /// The same from an open stream of driver data (binary format).
    static int loadConfiguration(GDriverInstance* instance, GInputStreamHolder& in);

    /// The first handle a seed gives (the seed, 0 taken as 1) and the one
    /// after a taken candidate.
    static std::int32_t firstCandidate(std::uint32_t seed) noexcept;
    static std::int32_t nextCandidate(std::int32_t handle) noexcept;
    /// The handle an object with `seed` gets while `taken(handle)` tells
    /// which handles the table holds.
    template <typename Taken> static std::int32_t freeHandle(std::uint32_t seed, Taken taken)
    {
        std::int32_t handle = firstCandidate(seed);
        while (taken(handle))
            handle = nextCandidate(handle);
        return handle;
    }

    /// Inspection: registered entries per table, the cached objects and the
    /// shutdown flag.
    std::uint32_t interfaceEntries() const noexcept { return interface_.count; }
    std::uint32_t renderEntries() const noexcept { return render_.count; }
    const GDriverInstance* cachedInterfaceObject() const noexcept { return interface_.cached; }
    const GDriverInstance* cachedRenderObject() const noexcept { return render_.cached; }
    int isShuttingDown() const noexcept { return shutdown_.load() != 0 ? 1 : 0; }

private:
    struct Entry;
    struct Bucket;
    struct Table {
        std::array<Bucket*, bucketCount> buckets{};
        std::uint32_t count = 0;
        std::atomic<GLock*> lock{nullptr};
        GDriverInstance* cached = nullptr;
    };
    /// Source line numbers reported when a lock operation fails.
    struct Lines {
        int acquire;
        int release;
    };
    class Locked;

    static std::size_t bucketOf(std::int32_t handle) noexcept;
    static Entry* find(const Table& table, std::int32_t handle) noexcept;
    std::int32_t registerObject(Table& table, GDriverInstance* object, Lines lines);
    GDriverInstance* acquire(Table& table, GPrinterKey* key, bool render, std::int32_t& handleOut);
    GDriverInstance* lookUp(Table& table, std::int32_t handle, Lines lines);
    void giveBack(Table& table, std::int32_t handle);
    int reverseLookUp(Table& table, std::int32_t& handleOut, const GDriverInstance* instance);
    /// Takes every entry out of `table` under its lock; the caller deletes them.
    Entry* detachAll(Table& table, Lines lines);
    GDriverInstance* takeCached(Table& table, Lines lines);
    std::uint32_t releaseObjectMemory(Table& table, Lines lines);

    Table interface_;
    Table render_;
    std::atomic<std::int32_t> shutdown_{0};
};
