/*
 * Implements a registry that hands out printer sessions by integer handle and keeps the last one
 * given back for reuse. An acquire takes the cached object of its table, rebinds it when the
 * driver matches or else builds and loads a new one, then registers it; a release unlinks the
 * entry and puts the object in the cache slot. The interface and render sides run the same private
 * code on separate tables, passing different line numbers for lock errors. Other modules reach the
 * server through function tables that the constructor installs and the destructor takes out.
 */
#include "GDriverServer.h"

#include "GDocumentStart.h"
#include "GDriverInstance.h"
#include "GDriverServerHook.h"
#include "GFatalError.h"
#include "GFontFilePool.h"
#include "GInputStreamHolder.h"
#include "GInterfaceSession.h"
#include "GLock.h"
#include "GOSFactory.h"
#include "GObject.h"
#include "GPeripheral.h"
#include "GPrinterKey.h"
#include "GRenderSession.h"
#include "GResourceMappingList.h"
#include "GSettingKeys.h"

#include <memory>

// A node owns neither its object nor its successor, so code that frees an entry must first decide
// what becomes of both.
struct GDriverServer::Entry {
    Entry* next = nullptr;
    std::int32_t handle = 0;
    GDriverInstance* object = nullptr;
};

// Made when its first handle arrives and kept, even when empty, until the server is destroyed; a
// null bucket pointer therefore reads as an empty chain.
struct GDriverServer::Bucket {
    Entry* head = nullptr;
};

namespace {

// Constant-initialised, so instance() gives a valid answer even while static objects of other
// units are still being constructed.
constinit std::atomic<GDriverServer*> currentServer{nullptr};

std::int32_t hookReleaseMemory()
{
    GDriverServer* server = GDriverServer::instance();
    return server ? server->releaseMemory() : 0;
}

void hookBeginShutdown()
{
    if (GDriverServer* server = GDriverServer::instance())
        static_cast<void>(server->beginShutdown());
}

// The handle crosses as unsigned and sessionFor casts it back, so a negative handle survives the
// round trip: -1 travels as 4294967295 and resolves as -1 again.
bool sessionHandle(const GRenderSession* session, std::uint32_t& handle)
{
    GDriverServer* server = GDriverServer::instance();
    std::int32_t h = 0;
    if (!server || !session || !server->renderSessionHandle(h, session))
        return false;
    handle = static_cast<std::uint32_t>(h);
    return true;
}

GRenderSession* sessionFor(std::uint32_t handle)
{
    GDriverServer* server = GDriverServer::instance();
    return server ? server->renderSession(static_cast<std::int32_t>(handle)) : nullptr;
}

// Both tables have static storage because only their addresses are handed over at installation.
constexpr GDocumentStart::SessionBinding documentBinding{&sessionHandle, &sessionFor};
constexpr GDriverServerHook::Calls serverCalls{&hookReleaseMemory, &hookBeginShutdown, &sessionFor, &sessionHandle,
                                               &GDriverServer::destroyInstance};

constexpr const char* source = "drvrsrvr";

} // namespace

// Holds a table lock for a scope; a failed acquire or release is fatal.
class GDriverServer::Locked {
public:
    // The lock pointer is read once and kept, so the release goes to the very lock that was
    // acquired even if the table's pointer is exchanged in between. A table without a lock makes
    // both steps do nothing.
    Locked(std::atomic<GLock*>& lock, Lines lines)
        : lock_(lock.load(std::memory_order_acquire)), lines_(lines)
    {
        if (lock_ && lock_->acquire() != 0)
            reportFatalError(2, 301, source, lines_.acquire, "");
    }
    ~Locked() { unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    // The flag is set before the release, so an early call followed by the destructor releases the
    // lock once.
    void unlock()
    {
        if (done_)
            return;
        done_ = true;
        if (lock_ && lock_->release() == GLock::releaseFailed)
            reportFatalError(2, 302, source, lines_.release, "");
    }

private:
    GLock* lock_;
    Lines lines_;
    bool done_ = false;
};

// ---- Process-wide state ------------------------------------------------------------

GDriverServer* GDriverServer::create()
{
    if (GDriverServer* server = instance())
        return server;
    // The pointer needs no storing here, since the constructor publishes the new server itself.
    return new GDriverServer;
}

GDriverServer* GDriverServer::instance() noexcept
{
    return currentServer.load(std::memory_order_acquire);
}

void GDriverServer::destroyInstance() noexcept
{
    if (GDriverServer* server = instance()) {
        // Shutdown is entered while instance() still finds this server; the destructor then
        // unpublishes it before it destroys the sessions.
        static_cast<void>(server->beginShutdown());
        delete server;
    }
}

GDriverServer::GDriverServer()
{
    // The new server is published before the old one is deleted. The old destructor then finds
    // another server in place and leaves the hooks alone, and the installs below point them at
    // this one.
    delete currentServer.exchange(this, std::memory_order_acq_rel);
    if (GOSFactory* factory = GOSFactory::instance()) {
        factory->ensureLock(interface_.lock);
        factory->ensureLock(render_.lock);
    }
    GDriverServerHook::install(&serverCalls);
    GDocumentStart::setSessionBinding(&documentBinding);
}

GDriverServer::~GDriverServer()
{
    // A failed compare-exchange overwrites its expected value, so it works on a copy of this.
    GDriverServer* self = this;
    if (currentServer.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel)) {
        GDriverServerHook::install(nullptr);
        GDocumentStart::setSessionBinding(nullptr);
    }
    // Sessions and cached objects go first because removing them takes the table locks. By the
    // time the locks and buckets are deleted the chains are empty, so no entry is lost with its
    // bucket.
    destroyAllSessions();
    static_cast<void>(dropCachedSessions());
    for (Table* table : {&interface_, &render_}) {
        delete table->lock.exchange(nullptr);
        for (Bucket*& bucket : table->buckets) {
            delete bucket;
            bucket = nullptr;
        }
    }
}

void GDriverServer::ensureLocks()
{
    if (GOSFactory* factory = GOSFactory::instance()) {
        factory->ensureLock(interface_.lock);
        factory->ensureLock(render_.lock);
    }
}

void GDriverServer::dropLocks()
{
    delete interface_.lock.exchange(nullptr);
    delete render_.lock.exchange(nullptr);
}

// ---- Handles -------------------------------------------------------------------------

std::int32_t GDriverServer::firstCandidate(std::uint32_t seed) noexcept
{
    const auto handle = static_cast<std::int32_t>(seed);
    return handle == 0 ? 1 : handle;
}

std::int32_t GDriverServer::nextCandidate(std::int32_t handle) noexcept
{
    // Zero is stepped over, and the top of the range is wrapped by hand because signed overflow is
    // undefined. The walk runs 1 to INT32_MAX, then INT32_MIN up to -1, then 1 again, and so
    // reaches each non-zero value.
    if (handle == -1)
        return 1;
    if (handle == INT32_MAX)
        return INT32_MIN;
    return handle + 1;
}

std::size_t GDriverServer::bucketOf(std::int32_t handle) noexcept
{
    // The cast keeps the index within 0 to 63 for negative handles: -1 becomes 4294967295 and
    // lands in bucket 63, while 65 lands in bucket 1.
    return static_cast<std::uint32_t>(handle) % bucketCount;
}

// The caller holds the table lock for as long as it uses the returned entry, since another thread
// could otherwise unlink and free it.
GDriverServer::Entry* GDriverServer::find(const Table& table, std::int32_t handle) noexcept
{
    const Bucket* bucket = table.buckets[bucketOf(handle)];
    for (Entry* e = bucket ? bucket->head : nullptr; e; e = e->next)
        if (e->handle == handle)
            return e;
    return nullptr;
}

std::int32_t GDriverServer::registerObject(Table& table, GDriverInstance* object, Lines lines)
{
    // Allocated before the lock: a failing allocation may call back into
    // releaseMemory, which takes this lock.
    auto entry = std::make_unique<Entry>();
    // Allocated even when the bucket turns out to exist. Being declared before the lock guard, an
    // unused spare is freed after the lock is released.
    auto spare = std::make_unique<Bucket>();
    Locked locked(table.lock, lines);
    // The search and the insertion share one lock scope, so two threads with equal seeds cannot
    // pick the same handle. With seed 100 while 100 and 101 are taken, the result is 102, in
    // bucket 38.
    const std::int32_t handle =
        freeHandle(object->handleSeed(), [&table](std::int32_t h) { return find(table, h) != nullptr; });
    Bucket*& bucket = table.buckets[bucketOf(handle)];
    if (!bucket)
        bucket = spare.release();
    entry->handle = handle;
    entry->object = object;
    entry->next = bucket->head;
    bucket->head = entry.release();
    ++table.count;
    return handle;
}

// ---- Acquire, resolve and give back ------------------------------------------------

GDriverInstance* GDriverServer::acquire(Table& table, GPrinterKey* key, bool render, std::int32_t& handleOut)
{
    // The key is owned from the first line, so every return path deletes it; the calls below only
    // borrow it.
    const std::unique_ptr<GPrinterKey> owned(key);
    if (!owned)
        return nullptr;
    const Lines lines = render ? Lines{909, 926} : Lines{687, 704};

    // The cached object is taken out of its slot while it is asked about
    // its driver and rebound: those calls allocate, and no lock may be held
    // then. Another thread finds the slot empty meanwhile, which only costs
    // it a fresh object.
    GDriverInstance* object = takeCached(table, lines);
    if (object) {
        // A null key from the object counts as a different driver. On a match the object keeps the
        // driver data it has already loaded, so only rebind runs and the file is not read again.
        const std::unique_ptr<GPrinterKey> made(object->makeKey());
        if (made && made->isSameDriver(*owned)) {
            object->rebind(owned.get());
        } else {
            GDriverInstance* displaced = nullptr;
            {
                // The object goes back for a later request of its own driver. If another thread
                // has filled the slot meanwhile, that newer object stays and this one is deleted
                // once the lock is released.
                Locked locked(table.lock, lines);
                if (table.cached)
                    displaced = object;
                else
                    table.cached = object;
            }
            delete displaced;
            object = nullptr;
        }
    }

    if (!object) {
        GOSFactory* factory = GOSFactory::instance();
        if (!factory)
            return nullptr;
        if (render) {
            if (GRenderSession* session = factory->createRenderSession(*owned))
                object = session;
        } else if (GInterfaceSession* session = factory->createInterfaceSession(*owned)) {
            object = session;
        }
        // Only a newly made object is loaded. On failure it is deleted before it was ever
        // registered, so handleOut stays untouched.
        if (!object || !loadConfiguration(object)) {
            delete object;
            return nullptr;
        }
    }

    handleOut = registerObject(table, object, Lines{307, 325});
    return object;
}

GInterfaceSession* GDriverServer::acquireInterfaceSession(GPrinterKey* key, std::int32_t& handleOut)
{
    GDriverInstance* object = acquire(interface_, key, false, handleOut);
    // The sessions inherit GDriverInstance virtually, which rules out a static_cast down to them;
    // the virtual call supplies the session pointer instead.
    return object ? object->interfaceSession() : nullptr;
}

GRenderSession* GDriverServer::acquireRenderSession(GPrinterKey* key, std::int32_t& handleOut)
{
    GDriverInstance* object = acquire(render_, key, true, handleOut);
    return object ? object->renderSession() : nullptr;
}

// The lock covers the search only. The returned object stays valid until its handle is given back
// or the sessions are destroyed, so callers must not use it beyond that.
GDriverInstance* GDriverServer::lookUp(Table& table, std::int32_t handle, Lines lines)
{
    Locked locked(table.lock, lines);
    const Entry* e = find(table, handle);
    return e ? e->object : nullptr;
}

GInterfaceSession* GDriverServer::interfaceSession(std::int32_t handle)
{
    GDriverInstance* object = lookUp(interface_, handle, {789, 791});
    return object ? object->interfaceSession() : nullptr;
}

GRenderSession* GDriverServer::renderSession(std::int32_t handle)
{
    GDriverInstance* object = lookUp(render_, handle, {1011, 1013});
    return object ? object->renderSession() : nullptr;
}

// Unlinks the entry under the lock, then either caches its object or marks it for deletion.
// Whatever has to be deleted, the object or the one it displaces from the cache, is collected in
// doomed and freed after the lock scope.
void GDriverServer::giveBack(Table& table, std::int32_t handle)
{
    std::unique_ptr<Entry> removed;
    GDriverInstance* doomed = nullptr;
    bool shuttingDown = false;
    {
        Locked locked(table.lock, {369, 410});
        Bucket* bucket = table.buckets[bucketOf(handle)];
        // The loop walks the addresses of the links rather than the entries, so removing the head
        // and removing a middle entry are the same step. In A, B, C, removing B writes C into A's
        // next field.
        for (Entry** link = bucket ? &bucket->head : nullptr; link && *link; link = &(*link)->next) {
            if ((*link)->handle == handle) {
                removed.reset(*link);
                *link = removed->next;
                --table.count;
                break;
            }
        }
        // Read under the table lock to pair with beginShutdown, which sets the flag before it
        // empties the cache slots under that lock.
        shuttingDown = shutdown_.load() != 0;
        if (removed) {
            if (!shuttingDown) {
                removed->object->onRelease();
                doomed = table.cached;
                table.cached = removed->object;
            } else {
                doomed = removed->object;
            }
        }
    }
    delete doomed;
    if (!removed && !shuttingDown)
        reportFatalError(1, 501, source, 432, "");
}

void GDriverServer::releaseInterfaceSession(std::int32_t handle)
{
    giveBack(interface_, handle);
}

void GDriverServer::releaseRenderSession(std::int32_t handle)
{
    giveBack(render_, handle);
    // giveBack has already released this lock, which is not re-entrant, so it is taken afresh. The
    // count therefore includes a session that another thread registered in between, and the pool
    // is then left alone.
    Locked locked(render_.lock, {1079, 1090});
    if (render_.count == 0) {
        // Server lock, then pool lock: the one order the two are taken in.
        if (GFontFilePool* pool = GFontFilePool::instance())
            pool->clear();
        shutdown_.store(0);
    }
}

// Entries are hashed by handle, not by object, so this scans all the buckets and its cost grows
// with the number of registered sessions.
int GDriverServer::reverseLookUp(Table& table, std::int32_t& handleOut, const GDriverInstance* instance)
{
    if (!instance)
        return 0;
    Locked locked(table.lock, {484, 500});
    for (const Bucket* bucket : table.buckets)
        for (const Entry* e = bucket ? bucket->head : nullptr; e; e = e->next)
            if (e->object == instance) {
                handleOut = e->handle;
                return 1;
            }
    return 0;
}

int GDriverServer::interfaceSessionHandle(std::int32_t& handleOut, const GDriverInstance* instance)
{
    return reverseLookUp(interface_, handleOut, instance);
}

int GDriverServer::renderSessionHandle(std::int32_t& handleOut, const GDriverInstance* instance)
{
    return reverseLookUp(render_, handleOut, instance);
}

// ---- Clean-up and memory -------------------------------------------------------------

GDriverServer::Entry* GDriverServer::detachAll(Table& table, Lines lines)
{
    Entry* all = nullptr;
    Locked locked(table.lock, lines);
    // Walks from the last bucket to the first and pushes each entry to the front of the result.
    // With A, B in bucket 0 and C in bucket 1, the list comes out as B, A, C. The emptied buckets
    // stay for reuse.
    for (std::size_t i = bucketCount; i-- > 0;) {
        Bucket* bucket = table.buckets[i];
        if (!bucket)
            continue;
        while (Entry* e = bucket->head) {
            bucket->head = e->next;
            e->next = all;
            all = e;
        }
    }
    table.count = 0;
    return all;
}

void GDriverServer::destroyAllSessions()
{
    // The objects are deleted with no lock held: their destructors may take
    // other locks (the font-file pool's) or allocate.
    for (Entry* e = detachAll(interface_, {533, 544}); e;) {
        const std::unique_ptr<Entry> entry(e);
        // The next pointer is read before the entry that holds it is freed at the end of the
        // iteration.
        e = e->next;
        delete entry->object;
    }
    Entry* renders = detachAll(render_, {547, 567});
    // A pass of its own, so every render object gets its onRelease while the others still exist.
    for (Entry* e = renders; e; e = e->next)
        e->object->onRelease();
    for (Entry* e = renders; e;) {
        const std::unique_ptr<Entry> entry(e);
        e = e->next;
        delete entry->object;
    }
}

// Ownership passes to the caller, who must register the object, put it back or delete it.
GDriverInstance* GDriverServer::takeCached(Table& table, Lines lines)
{
    Locked locked(table.lock, lines);
    GDriverInstance* object = table.cached;
    table.cached = nullptr;
    return object;
}

int GDriverServer::dropCachedSessions()
{
    GDriverInstance* first = takeCached(interface_, {594, 601});
    const bool any = first != nullptr;
    delete first;
    GDriverInstance* second = takeCached(render_, {603, 610});
    delete second;
    return any || second ? 1 : 0;
}

int GDriverServer::beginShutdown()
{
    // The flag must be set before the slots are emptied. A concurrent giveBack either cached its
    // object earlier, and it is dropped here, or takes the lock later, sees the flag and deletes
    // the object itself.
    shutdown_.store(1);
    return dropCachedSessions();
}

// Stops at the first object that frees something. The lock is held throughout, so no object can be
// given back during its call, and an object's releaseMemory must not call into this table.
std::uint32_t GDriverServer::releaseObjectMemory(Table& table, Lines lines)
{
    Locked locked(table.lock, lines);
    for (const Bucket* bucket : table.buckets)
        for (const Entry* e = bucket ? bucket->head : nullptr; e; e = e->next)
            if (const std::uint32_t freed = e->object->releaseMemory(); freed != 0)
                return freed;
    return 0;
}

std::int32_t GDriverServer::releaseMemory()
{
    // Cached objects go first because no handle refers to them; registered sessions are asked only
    // when both slots were empty.
    if (dropCachedSessions() != 0)
        return 1;
    if (releaseObjectMemory(interface_, {1523, 1535}) != 0)
        return 1;
    // The render side returns the object's own non-zero figure instead of 1, so callers should
    // test for non-zero only.
    return static_cast<std::int32_t>(releaseObjectMemory(render_, {1550, 1562}));
}

// ---- Driver data file ----------------------------------------------------------------

int GDriverServer::loadConfiguration(GDriverInstance* instance)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!instance || !factory)
        return 0;
    const std::unique_ptr<GInputStreamHolder> in(factory->openInputFile(factory->dataFilePath(instance), 1));
    return in ? loadConfiguration(instance, *in) : 0;
}

int GDriverServer::loadConfiguration(GDriverInstance* instance, GInputStreamHolder& in)
{
    if (!instance || !in.stream() || !in.stream()->good())
        return 0;
    // The root owns the whole restored tree; whatever is not removed from it below is deleted with
    // it on return.
    const std::unique_ptr<GObject> root(GObject::restoreChild(*in.stream(), GObject::Holding::owned));
    // Without a printer peripheral every later use of the instance would
    // have nothing to work on: the load fails and the instance is untouched.
    if (!root || !root->isComposite())
        return 0;
    auto* printer = dynamic_cast<GPeripheral*>(root->findByKey(SettingKey::printer));
    if (!printer)
        return 0;
    // Removing the list from the root transfers ownership, so it outlives the root. An absent or
    // mistyped item gives null.
    const auto take = [&root](std::uint32_t key) -> GResourceMappingList* {
        auto* list = dynamic_cast<GResourceMappingList*>(root->findByKey(key));
        return list ? static_cast<GResourceMappingList*>(root->remove(list)) : nullptr;
    };
    // The last step that can fail, placed ahead of every setter so that a failed load leaves the
    // instance as it was.
    auto* taken = static_cast<GPeripheral*>(root->remove(printer));
    if (!taken)
        return 0;
    instance->setPrinter(taken);
    // A missing paper-size or input-bin list is passed on as null and clears the previous one,
    // whereas missing media types are replaced by an empty list, so that mapping is non-null after
    // a successful load.
    instance->setPaperSizeMappings(take(SettingKey::paperSizeMappings));
    instance->setInputBinMappings(take(SettingKey::inputBinMappings));
    GResourceMappingList* types = take(SettingKey::mediaTypeMappings);
    instance->setMediaTypeMappings(types ? types : new GResourceMappingList(SettingKey::mediaTypeMappings));
    return 1;
}
