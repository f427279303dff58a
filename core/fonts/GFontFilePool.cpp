/*
 * Keeps shared readers alive while a file handle or the id-keyed dictionary holds them, and moves
 * them in and out of stored font state. Outside the destructor, dictionary work runs between lock
 * and unlock, with a reader's own lock nested inside, and the objects collected as no longer held
 * are deleted after the unlock. The dictionary calls back into the static visitReader and
 * saveFilter, which settle use counts, merges and session marks; two file-level atomics carry the
 * session number to visitReader. A separate mutex serializes replacing the process-wide pointer,
 * which instance reads without taking it.
 */
#include "GFontFilePool.h"

#include "GFatalError.h"
#include "GFontStateWriting.h"
#include "GIdDictionary.h"
#include "GInputStreamHolder.h"
#include "GLock.h"
#include "GOSFactory.h"
#include "GObject.h"
#include "GOutputStreamHolder.h"
#include "GTTFontFile.h"
#include "GTrueTypeReader.h"
#include "RWByteOrder.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {
constinit std::atomic<GFontFilePool*> pool{nullptr};
std::mutex creation;

// Non-zero only while the pool runs a dictionary operation, under its lock.
std::atomic<std::uint32_t> loadingSessionKey{0};
std::atomic<std::uint32_t> releasingSessionKey{0};

// The core deletes the pool when it unloads.
struct PoolUnload {
    // Exchanging null in first makes this harmless after destroy, and instance() already answers
    // null while the pool's destructor runs.
    ~PoolUnload() { delete pool.exchange(nullptr, std::memory_order_acq_rel); }
} poolUnload;

// The pool made when no rendering side published one: it hands out no files.
class BarePool final : public GFontFilePool {
public:
    GTTFontFile* fontFileFor(std::uint32_t) override { return nullptr; }
};

GTrueTypeReader* asReader(GObject* o) noexcept
{
    return dynamic_cast<GTrueTypeReader*>(o);
}

std::int16_t lowered(std::int16_t count) noexcept
{
    // The subtraction is done in int, so the result has to be narrowed back to the 16-bit use
    // count.
    return static_cast<std::int16_t>(count - 1);
}

} // namespace

GFontFilePool::Entry::~Entry() = default;

GFontFilePool* GFontFilePool::instance() noexcept
{
    return pool.load(std::memory_order_acquire);
}

GFontFilePool* GFontFilePool::create()
{
    // Check and store happen under one mutex, so two callers cannot each make a pool, and
    // setInstance cannot slip in between. The pointer returned is good only until setInstance or
    // destroy replaces the pool.
    const std::lock_guard<std::mutex> guard(creation);
    GFontFilePool* p = pool.load(std::memory_order_acquire);
    if (p == nullptr) {
        p = new BarePool;
        pool.store(p, std::memory_order_release);
    }
    return p;
}

void GFontFilePool::setInstance(GFontFilePool* newPool) noexcept
{
    const std::lock_guard<std::mutex> guard(creation);
    // The new pool is visible to instance() before the old one is deleted. The mutex is still held
    // during that deletion and is not recursive, so a pool's destructor must not call create,
    // setInstance or destroy.
    GFontFilePool* old = pool.exchange(newPool, std::memory_order_acq_rel);
    // Publishing the same pool again must not delete it.
    if (old != newPool)
        delete old;
}

void GFontFilePool::destroy() noexcept
{
    const std::lock_guard<std::mutex> guard(creation);
    delete pool.exchange(nullptr, std::memory_order_acq_rel);
}

GFontFilePool::GFontFilePool() : readers_(newDictionary())
{
    // Without platform services lock_ stays null, and lockPool and unlockPool then do no locking.
    if (GOSFactory* factory = GOSFactory::instance())
        factory->ensureLock(lock_);
}

GFontFilePool::~GFontFilePool()
{
    std::vector<GObject*> doomed;
    // Runs without the pool's lock: nobody else may be using the pool once its destruction has
    // begun.
    dropDictionary(doomed);
    for (GObject* o : doomed)
        delete o;
    entries_.clear();
    // The lock goes last, after the readers and entries whose destructors run above.
    delete lock_.exchange(nullptr);
}

std::unique_ptr<GIdDictionary> GFontFilePool::newDictionary()
{
    return std::make_unique<GIdDictionary>(&GFontFilePool::visitReader);
}

void GFontFilePool::lockPool(int line)
{
    // The stamp moves before the lock is acquired, so it also counts callers that are still
    // waiting.
    changes_.fetch_add(1, std::memory_order_relaxed);
    if (GLock* l = lock_.load(); l != nullptr && l->acquire() != 0)
        reportFatalError(2, 301, "ttflpool", line, "");
}

void GFontFilePool::unlockPool(int line)
{
    if (GLock* l = lock_.load(); l != nullptr && l->release() == GLock::releaseFailed)
        reportFatalError(2, 302, "ttflpool", line, "");
}

std::uint32_t GFontFilePool::nextId() noexcept
{
    // fetch_add returns the value before the addition, so the first id is 1. After 4294967295 the
    // counter wraps and yields 0, which the second fetch passes over to give 1.
    std::uint32_t id = idCounter_.fetch_add(1, std::memory_order_relaxed);
    if (id == 0)
        id = idCounter_.fetch_add(1, std::memory_order_relaxed);
    return id;
}

GTTFontFile* GFontFilePool::newFileHandle(GTrueTypeReader* reader)
{
    // The pool does not touch the use count here; the reader counts its handles itself.
    return new GTTFontFile(this, reader);
}

void GFontFilePool::adopt(std::unique_ptr<Entry> entry)
{
    if (!entry)
        return;
    // Room is made before the lock is taken, so nothing allocates under it.
    for (;;) {
        // Each pass either stores the entry or leaves with more room. Another thread may use up
        // that room between the unlock and the next pass, hence the loop.
        lock(__LINE__);
        if (entries_.size() < entries_.capacity()) {
            entries_.push_back(std::move(entry));
            unlock(__LINE__);
            return;
        }
        // Capacity grows 0, 4, 12, 28 when reserve gives exactly what is asked for.
        const std::size_t want = entries_.capacity() * 2 + 4;
        unlock(__LINE__);
        std::vector<std::unique_ptr<Entry>> grown;
        grown.reserve(want);
        lock(__LINE__);
        // Another thread may have grown the vector while the lock was free; a buffer that is no
        // larger is then thrown away.
        if (want > entries_.capacity()) {
            for (auto& e : entries_)
                grown.push_back(std::move(e));
            // After the swap, grown owns the old buffer, which is freed at the end of the pass,
            // when the lock has been released.
            entries_.swap(grown);
        }
        unlock(__LINE__);
    }
}

std::size_t GFontFilePool::entries()
{
    lock(__LINE__);
    const std::size_t n = entries_.size();
    unlock(__LINE__);
    return n;
}

void GFontFilePool::removeEntry(std::uintptr_t readerAddress)
{
    // Takes no lock, because releaseReader calls it with the pool's lock already held. Null
    // elements are skipped, and the entry found is destroyed on the spot, still under the lock.
    auto it = std::find_if(entries_.begin(), entries_.end(), [readerAddress](const auto& e) {
        return e && e->readerAddress() == readerAddress;
    });
    if (it != entries_.end())
        entries_.erase(it);
}

// ---- Holders ---------------------------------------------------------------------------

std::int32_t GFontFilePool::add(GTrueTypeReader* reader)
{
    if (!reader)
        return 0;
    lock(__LINE__);
    reader->lock();
    // The count rises only when insert reports a new entry, so adding the same reader twice does
    // not count the dictionary as two holders.
    if (readers_->insert(reader->id(), reader))
        reader->setUseCount(static_cast<std::int16_t>(reader->useCount() + 1));
    reader->unlock();
    unlock(__LINE__);
    return 1;
}

GTrueTypeReader* GFontFilePool::find(std::uint32_t id, std::uint32_t minimumVersion)
{
    lock(__LINE__);
    // The count is raised before the pool's lock is released. Otherwise another thread could give
    // back the last hold and delete the reader before the caller receives it.
    GTrueTypeReader* r = asReader(readers_->find(id));
    if (r) {
        r->lock();
        if (r->version() >= minimumVersion)
            r->setUseCount(static_cast<std::int16_t>(r->useCount() + 1));
        else
            r = (r->unlock(), nullptr);
        if (r)
            r->unlock();
    }
    unlock(__LINE__);
    return r;
}

GTrueTypeReader* GFontFilePool::take(std::uint32_t id)
{
    lock(__LINE__);
    // The use count still includes the dictionary's hold, so the caller takes that hold over and
    // must give it back.
    GTrueTypeReader* r = asReader(readers_->remove(id));
    unlock(__LINE__);
    return r;
}

std::int32_t GFontFilePool::releaseLocked(GTrueTypeReader* r)
{
    r->lock();
    // The answer rests on the count before lowering: 1 means the last holder has just gone and the
    // caller must delete the reader, while 2 leaves one holder and answers 0.
    const std::int16_t count = r->useCount();
    r->setUseCount(lowered(count));
    r->unlock();
    return count <= 1 ? 1 : 0;
}

std::int32_t GFontFilePool::release(std::uint32_t id)
{
    lock(__LINE__);
    GObject* held = readers_->remove(id);
    GTrueTypeReader* r = asReader(held);
    // A reader is deleted only with its last hold, but an object of another class has no count and
    // is always deleted.
    const bool doomed = r ? releaseLocked(r) != 0 : held != nullptr;
    unlock(__LINE__);
    if (doomed)
        delete held;
    // Tells whether the id was present, not whether anything was deleted: a reader with count 3
    // goes to 2, lives on with its handles, and the answer is still 1.
    return held ? 1 : 0;
}

std::int32_t GFontFilePool::contains(std::uint32_t id)
{
    lock(__LINE__);
    const std::int32_t held = readers_->contains(id);
    unlock(__LINE__);
    return held;
}

std::int32_t GFontFilePool::releaseReader(GTrueTypeReader* reader)
{
    if (!reader)
        return 0;
    lock(__LINE__);
    reader->lock();
    const auto address = reinterpret_cast<std::uintptr_t>(reader);
    // Compared by address, since a different reader may be filed under the same id; that one must
    // not be removed in this reader's place.
    const bool inDictionary = readers_->find(reader->id()) == reader;
    const std::int16_t count = reader->useCount();
    std::int32_t deleted = 0;
    // With the reader in the dictionary, 2 means this handle and the dictionary, so no handle is
    // left and the platform entry goes while the reader stays at 1. Outside the dictionary, 2
    // means another handle remains and the entry is kept.
    if (count == 2) {
        if (inDictionary)
            removeEntry(address);
        reader->setUseCount(1);
        reader->unlock();
    } else if (count <= 1) {
        removeEntry(address);
        // Never leave the dictionary pointing at a deleted reader.
        if (inDictionary)
            readers_->remove(reader->id());
        reader->setUseCount(0);
        reader->unlock();
        deleted = 1;
    } else {
        reader->setUseCount(lowered(count));
        reader->unlock();
    }
    unlock(__LINE__);
    // By now the reader is out of the dictionary and both locks are free, so find can no longer
    // hand it out.
    if (deleted)
        delete reader;
    return deleted;
}

void GFontFilePool::dropDictionary(std::vector<GObject*>& doomed)
{
    // The ids are copied first because the loop removes from the dictionary as it goes.
    const std::vector<std::uint32_t> ids = readers_->ids();
    const auto n = rwbytes::clampTo<std::uint32_t>(ids.size());
    doomed.reserve(doomed.size() + n);
    for (std::uint32_t i = 0; i < n; ++i) {
        GObject* held = readers_->remove(ids[i]);
        GTrueTypeReader* r = asReader(held);
        // A reader that handles still hold only loses the dictionary's share and is not collected;
        // its last releaseReader deletes it.
        if (!r || releaseLocked(r))
            doomed.push_back(held);
    }
}

void GFontFilePool::releaseAll()
{
    std::vector<GObject*> doomed;
    // Unlike clear, this leaves the platform entries in place.
    lock(__LINE__);
    dropDictionary(doomed);
    unlock(__LINE__);
    for (GObject* o : doomed)
        delete o;
}

void GFontFilePool::clear()
{
    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<GObject*> doomed;
    lock(__LINE__);
    // Swapping empties the member at once while the entries themselves survive until the lock is
    // released.
    entries.swap(entries_);
    dropDictionary(doomed);
    unlock(__LINE__);
    // Deleted with the lock released: a destructor may free memory through
    // paths that take other locks.
    entries.clear();
    for (GObject* o : doomed)
        delete o;
}

void GFontFilePool::releaseSession(std::uint32_t session)
{
    lock(__LINE__);
    // visitReader is static and gets no session argument, so the number reaches it through this
    // variable. The pool's lock keeps two releases from mixing, and the reset to 0 makes a later
    // plain purge keep everything.
    releasingSessionKey = session;
    readers_->purge();
    releasingSessionKey = 0;
    unlock(__LINE__);
}

void GFontFilePool::purge()
{
    lock(__LINE__);
    readers_->purge();
    unlock(__LINE__);
}

// ---- Stored form -----------------------------------------------------------------------

std::int32_t GFontFilePool::save(RWvostream& s, std::uint32_t session)
{
    lock(__LINE__);
    // The filter gets the address of the parameter and reads the session through it, so it is
    // valid only during this call.
    const std::int32_t result = readers_->save(s, &GFontFilePool::saveFilter, &session);
    unlock(__LINE__);
    return result;
}

void GFontFilePool::dropSavingMarks(std::uint32_t session)
{
    lock(__LINE__);
    for (const std::uint32_t id : readers_->ids()) {
        if (GTrueTypeReader* r = asReader(readers_->find(id))) {
            r->lock();
            // The mark is dropped whatever GFontStateWriting::keepsMarks says, unlike in
            // saveFilter.
            r->removeSavingSession(session);
            r->unlock();
        }
    }
    unlock(__LINE__);
}

std::int32_t GFontFilePool::save(RWFile& f, std::uint32_t session)
{
    lock(__LINE__);
    const std::int32_t result = readers_->save(f, &GFontFilePool::saveFilter, &session);
    unlock(__LINE__);
    return result;
}

template <typename In> std::int32_t GFontFilePool::restoreSection(In& in, std::uint32_t session)
{
    // Read with no lock held: restoring a record may ask this pool for a
    // reader (a file handle does), and the lock is not re-entrant. Duplicate
    // ids within the section: the later record wins.
    GIdDictionary read;
    // This dictionary is built without visitReader, so use counts and session marks are not
    // settled until absorb below.
    std::int32_t result = read.restore(in);

    // Only readers filed under their own id belong in the pool.
    std::vector<GObject*> dropped;
    const std::vector<std::uint32_t> ids = read.ids();
    const auto n = rwbytes::clampTo<std::uint32_t>(ids.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        const GTrueTypeReader* r = asReader(read.find(ids[i]));
        // A record filed under 7 whose reader says its id is 9 is rejected: releaseReader looks
        // readers up by their own id and would not find it under 7.
        if (!r || r->id() != ids[i]) {
            dropped.push_back(read.remove(ids[i]));
            result = 0;
        }
    }
    // Room for one object per remaining record is made before the lock is taken.
    dropped.reserve(dropped.size() + read.entries());

    lock(__LINE__);
    // Set only around absorb, where visitReader's inserted and conflict cases read it; 0 records
    // no loading session.
    loadingSessionKey = session;
    readers_->absorb(read, dropped);
    loadingSessionKey = 0;
    unlock(__LINE__);
    // A dropped file handle gives its reader back through this pool.
    for (GObject* o : dropped)
        delete o;
    // Can be 0 even though good readers were absorbed, so a caller must not take 0 to mean that
    // the pool is unchanged.
    return result;
}

std::int32_t GFontFilePool::restore(RWvistream& s)
{
    // Session 0 means that these readers are not tied to a loading session; restoreFromFile is the
    // path that passes one.
    return restoreSection(s, 0);
}

std::int32_t GFontFilePool::restore(RWFile& f)
{
    return restoreSection(f, 0);
}

std::int32_t GFontFilePool::saveToFile(const RWWString& fileName, std::uint32_t session)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return 0;
    const std::unique_ptr<GOutputStreamHolder> out(factory->openOutputFile(fileName, 1));
    if (!out || !out->stream() || !out->stream()->good())
        return 0;
    lock(__LINE__);
    std::int32_t result = readers_->save(*out->stream(), &GFontFilePool::saveFilter, &session);
    unlock(__LINE__);
    // Flushed before the last check, so that a write error showing up only now still turns the
    // result into 0. The pool's lock is already free during the flush.
    out->stream()->flush();
    if (!out->stream()->good())
        result = 0;
    return result;
}

std::int32_t GFontFilePool::restoreFromFile(const RWWString& fileName, std::uint32_t session)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return 0;
    const std::unique_ptr<GInputStreamHolder> in(factory->openInputFile(fileName, 1));
    if (!in || !in->stream() || !in->stream()->good())
        return 0;
    return restoreSection(*in->stream(), session);
}

// ---- Dictionary callbacks ---------------------------------------------------------------

int GFontFilePool::visitReader(GObject* first, GObject* second, int operation)
{
    // Runs inside dictionary operations with the pool's lock held, so it may lock readers but must
    // not call a pool method that locks.
    switch (operation) {
    case 0:
    case 2:
    case 4:
        return 1;
    case GIdDictionary::purgeQuery: {
        GTrueTypeReader* r = asReader(second);
        if (!r)
            return 0;
        int answer = 0;
        r->lock();
        if (const std::uint32_t session = releasingSessionKey.load()) {
            r->removeLoadingSession(session);
            // A reader loaded by sessions 5 and 8 survives the release of 5 and goes with the
            // release of 8, provided its count is 1. With a handle outstanding the count is at
            // least 2, so the session mark goes but the reader stays.
            if (r->loadingSessionCount() == 0 && r->useCount() == 1) {
                r->setUseCount(0);
                answer = 1;
            }
        }
        r->unlock();
        return answer;
    }
    case GIdDictionary::inserted: {
        GTrueTypeReader* r = asReader(first);
        if (!r)
            return 0;
        r->lock();
        // Set rather than raised: whatever count came with the reader, the dictionary is now its
        // only holder.
        r->setUseCount(1);
        if (const std::uint32_t session = loadingSessionKey.load())
            r->addLoadingSession(session);
        r->unlock();
        return 1;
    }
    case GIdDictionary::conflict: {
        GTrueTypeReader* restored = asReader(first);
        GTrueTypeReader* pooled = asReader(second);
        if (!restored || !pooled)
            return 0;
        const std::uint32_t session = loadingSessionKey.load();
        int answer = 0;
        pooled->lock();
        restored->lock();
        // Pooled version 3 with count 1 against restored version 5: the pooled reader drops to 0,
        // the restored one starts at 1, and the answer 1 goes with the replacement.
        if (pooled->version() < restored->version() && pooled->useCount() <= 1) {
            pooled->setUseCount(lowered(pooled->useCount()));
            restored->setUseCount(1);
            if (session)
                restored->addLoadingSession(session);
            answer = 1;
        } else {
            // Handles keep pointing at the pooled object, so a newer restored version is merged
            // into it instead of replacing it. A pooled reader that is as new or newer keeps its
            // contents and only gains the session.
            if (pooled->version() < restored->version()) {
                pooled->merge(*restored);
                pooled->setVersion(restored->version());
            }
            if (session)
                pooled->addLoadingSession(session);
        }
        restored->unlock();
        pooled->unlock();
        return answer;
    }
    case 6: {
        GTrueTypeReader* a = asReader(first);
        GTrueTypeReader* b = asReader(second);
        if (!a || !b)
            return 0;
        // Tested before locking, so that one reader is not locked twice.
        if (a == b)
            return 1;
        a->lock();
        b->lock();
        // Readers of different versions count as different without a comparison of their contents.
        const int answer = a->version() == b->version() ? b->equalTo(a) : 0;
        b->unlock();
        a->unlock();
        return answer;
    }
    default:
        return 0;
    }
}

int GFontFilePool::saveFilter(GObject* value, int operation, void* session)
{
    GTrueTypeReader* r = asReader(value);
    if (!r || !session)
        return 0;
    const std::uint32_t s = *static_cast<const std::uint32_t*>(session);
    switch (operation) {
    // Only looks at the mark; using it up here would make filterBefore refuse the same reader.
    case GIdDictionary::filterCount: {
        r->lock();
        const int answer = r->isSavingFor(s);
        r->unlock();
        return answer;
    }
    case GIdDictionary::filterBefore:
        r->lock();
        // Answering 1 keeps the reader locked, so filterAfter must follow to unlock it; answering
        // 0 unlocks it here.
        if (r->isSavingFor(s))
            return 1; // stays locked while it is written
        r->unlock();
        return 0;
    case GIdDictionary::filterAfter:
        // While marks are being kept, the same readers can be written again for this session.
        if (!GFontStateWriting::keepsMarks())
            r->removeSavingSession(s);
        r->unlock();
        return 0;
    default:
        return 0;
    }
}
