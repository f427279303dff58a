/*
 * Answers the composite-tree calls of a disk-backed store by searching an in-memory record index,
 * which is handed the store so that matching objects can be read from, removed from or replaced in
 * the file. A call that may change the index takes the on-disk lock, then frees the index block
 * still held in the file, and only then looks anything up. The searches by object, key or class id
 * also pass a guard against re-entry, while the positional calls used for iteration go straight to
 * one top-level record. Read calls leave the held index block alone, so a store that is only read
 * does not alter its file.
 */
#include "MPersistentCompositeOnDiskImp.h"

#include "GRecordProxy.h"
#include "GStoredFields.h"
#include "MOnDiskLock.h"
#include "MOnDiskRegistry.h"
#include "MPersistentCompositeOnDiskIterator.h"
#include "RWBTreeOnDisk.h"
#include "RWFileManager.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

GOBJECT_DEFINE(MPersistentCompositeOnDiskImp)

namespace {

// Marks a store as being searched for the length of one search. Two stores
// that hold handles of each other would otherwise search each other
// without end; a store met again in its own search has nothing new to give.
// Every search holds the on-disk lock, so one thread at a time is inside.
class SearchGuard {
public:
    // entered_ takes its value before the body sets the flag, so the outermost guard sees false
    // and enters, while a nested guard on the same store sees true and does not.
    explicit SearchGuard(bool& searching) noexcept : searching_(searching), entered_(!searching)
    {
        searching_ = true;
    }
    ~SearchGuard()
    {
        // Only the guard that set the flag clears it. If a nested guard cleared it too, the outer
        // search would go on unprotected and could be entered again.
        if (entered_)
            searching_ = false;
    }
    // A copy would share entered_ and clear the flag when it died, while the first guard's search
    // was still running.
    SearchGuard(const SearchGuard&) = delete;
    SearchGuard& operator=(const SearchGuard&) = delete;
    /// False when the store was already being searched.
    explicit operator bool() const noexcept { return entered_; }

private:
    bool& searching_;
    bool entered_;
};

} // namespace

MPersistentCompositeOnDiskImp::MPersistentCompositeOnDiskImp() = default;

MPersistentCompositeOnDiskImp::MPersistentCompositeOnDiskImp(const RWCString& file, const std::uint32_t& key,
                                                             OpenMode mode)
    : GObject(key), fileName_(file), mode_(mode)
{
    // open takes no arguments and works from fileName_ and mode_, so both must be set by now. Its
    // result is dropped: a failed open still leaves a constructed store, and the caller has to ask
    // errorState.
    open();
}

MPersistentCompositeOnDiskImp::MPersistentCompositeOnDiskImp(const MPersistentCompositeOnDiskImp& other)
    : GObject(other)
{
}

MPersistentCompositeOnDiskImp::~MPersistentCompositeOnDiskImp()
{
    // Taken here and held to the end of the body, so no other thread can use the file between the
    // closing and the release of the records.
    MOnDiskLock lock;
    // Must come before the records are cleared, because closing writes the record index from them.
    close();
    // The records go while the lock is held: proxies detach nested handles.
    index_.clearChildren();
}

std::int32_t MPersistentCompositeOnDiskImp::errorState() const
{
    MOnDiskLock lock;
    return errorLocked();
}

const char* MPersistentCompositeOnDiskImp::errorText(Error e) noexcept
{
    switch (e) {
    case Error::none: return "no error";
    case Error::ioError: return "a read or write of the file failed";
    case Error::notOpen: return "the file could not be opened or created";
    case Error::inUse: return "another store has the file open";
    case Error::notAStore: return "the file holds no store";
    case Error::badHeader: return "the file's header is damaged";
    case Error::truncated: return "the file is shorter than it claims";
    case Error::badFreeList: return "the file's free list is damaged";
    case Error::badBlock: return "the file names a block that is not there";
    case Error::badNode: return "a node of the file's tree is damaged";
    case Error::badIndex: return "the file's record index cannot be read";
    case Error::full: return "the file is full";
    case Error::noSpace: return "no block could be allocated";
    case Error::refused: return "an object could not be written whole";
    case Error::closed: return "the store has no file open";
    }
    // Reached for a number that is no enumerator, which describe can pass on since it casts any
    // integer it is given.
    return "unknown error";
}

std::string MPersistentCompositeOnDiskImp::describe(std::int32_t error, int systemError)
{
    // The system's reason wins over the store's own. With systemError 0 the error number decides:
    // describe(5, 0) gives "the file's header is damaged".
    if (systemError != 0) {
        // The system's own words, in the sentence's case.
        std::string text = std::strerror(systemError);
        if (!text.empty())
            text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    return errorText(static_cast<Error>(error));
}

// ---- GObject protocol ----------------------------------------------------------

std::uint32_t MPersistentCompositeOnDiskImp::binaryStoreSize() const
{
    // The 4 bytes are the version word saveParts writes. The two must change together, since a
    // block can be sized from this number.
    return GObject::binaryStoreSize() + 4;
}

template <typename Out> void MPersistentCompositeOnDiskImp::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void MPersistentCompositeOnDiskImp::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (restoreRefused())
        return;
    // Read and not checked: nothing of the store follows it.
    std::uint32_t ver = 0;
    (void)gstored::get(in, ver);
}

GSTORED_FORM_DEFINE(MPersistentCompositeOnDiskImp)

int MPersistentCompositeOnDiskImp::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const MPersistentCompositeOnDiskImp*>(other);
    // The lock names no store, so taking it once covers the reading of both indexes.
    MOnDiskLock lock;
    return o && o->index_.entries() == index_.entries() && o->index_.sameChildren(index_) ? 1 : 0;
}

// ---- Tree interface --------------------------------------------------------------

void MPersistentCompositeOnDiskImp::appendRef(const GCountedPtr& ref)
{
    // storeObject takes the on-disk lock.
    if (ref)
        (void)storeObject(*ref, RecordLimit::heeded);
}

void MPersistentCompositeOnDiskImp::insertRef(const GCountedPtr& ref)
{
    appendRef(ref);
}

GCountedPtr MPersistentCompositeOnDiskImp::extract(const GObject* object)
{
    MOnDiskLock lock;
    (void)releaseHeldIndex(); // the index may change
    // Declared after the lock, so it is destroyed first and the flag is reset while the lock is
    // still held. The same order matters in the other searches.
    SearchGuard guard(searching_);
    if (!guard)
        return {};
    return index_.extract(object, *this);
}

GCountedPtr MPersistentCompositeOnDiskImp::extractByKey(const std::uint32_t& key)
{
    MOnDiskLock lock;
    (void)releaseHeldIndex(); // the index may change
    SearchGuard guard(searching_);
    if (!guard)
        return {};
    return index_.extractByKey(key, *this);
}

GCountedPtr MPersistentCompositeOnDiskImp::extractByClassId(const RWClassID& id)
{
    MOnDiskLock lock;
    (void)releaseHeldIndex(); // the index may change
    SearchGuard guard(searching_);
    if (!guard)
        return {};
    return index_.extractByClassId(id, *this);
}

int MPersistentCompositeOnDiskImp::replaceStoredByKey(const std::uint32_t& key, const GObject* replacement)
{
    MOnDiskLock lock;
    (void)releaseHeldIndex(); // the index may change
    SearchGuard guard(searching_);
    // 0 tells the search that led back here that nothing was replaced, so it can carry on
    // elsewhere.
    if (!guard)
        return 0;
    return index_.replaceStoredByKey(key, replacement, *this);
}

int MPersistentCompositeOnDiskImp::replaceStoredByClassId(const RWClassID& id, const GObject* replacement)
{
    MOnDiskLock lock;
    (void)releaseHeldIndex(); // the index may change
    SearchGuard guard(searching_);
    if (!guard)
        return 0;
    return index_.replaceStoredByClassId(id, replacement, *this);
}

int MPersistentCompositeOnDiskImp::replaceStored(const GObject* old, const GObject* replacement)
{
    MOnDiskLock lock;
    (void)releaseHeldIndex(); // the index may change
    SearchGuard guard(searching_);
    if (!guard)
        return 0;
    return index_.replaceStored(old, replacement, *this);
}

GCountedPtr MPersistentCompositeOnDiskImp::fetchByKey(const std::uint32_t& key) const
{
    MOnDiskLock lock;
    SearchGuard guard(searching_);
    if (!guard)
        return {};
    // The index needs a non-const store because reading a block moves the file position and
    // updates what the store remembers of earlier reads. The set of stored objects stays the same.
    auto* self = const_cast<MPersistentCompositeOnDiskImp*>(this);
    return self->index_.fetchByKey(key, *self);
}

GCountedPtr MPersistentCompositeOnDiskImp::fetchByClassId(const RWClassID& id) const
{
    MOnDiskLock lock;
    SearchGuard guard(searching_);
    if (!guard)
        return {};
    auto* self = const_cast<MPersistentCompositeOnDiskImp*>(this);
    return self->index_.fetchByClassId(id, *self);
}

GCountedPtr MPersistentCompositeOnDiskImp::fetch(const GObject* object) const
{
    MOnDiskLock lock;
    SearchGuard guard(searching_);
    if (!guard)
        return {};
    auto* self = const_cast<MPersistentCompositeOnDiskImp*>(this);
    return self->index_.fetch(object, *self);
}

GObject* MPersistentCompositeOnDiskImp::isComposite() const
{
    return const_cast<MPersistentCompositeOnDiskImp*>(this);
}

int MPersistentCompositeOnDiskImp::entries() const
{
    MOnDiskLock lock;
    return index_.entries();
}

int MPersistentCompositeOnDiskImp::treeSize() const
{
    return entries();
}

GObjectIterator* MPersistentCompositeOnDiskImp::newIterator() const
{
    return new MPersistentCompositeOnDiskIterator(const_cast<MPersistentCompositeOnDiskImp*>(this));
}

// ---- Positional access -------------------------------------------------------------

std::uint32_t MPersistentCompositeOnDiskImp::recordCount() const
{
    MOnDiskLock lock;
    return index_.count();
}

GCountedPtr MPersistentCompositeOnDiskImp::fetchAt(std::uint32_t position)
{
    MOnDiskLock lock;
    if (position >= index_.count())
        return {};
    // Holds a reference of its own, so the record stays alive for the whole read.
    GRecordPtr record(index_.child(position));
    return fetchObject(*record);
}

RWClassID MPersistentCompositeOnDiskImp::recordClassId(std::uint32_t position) const
{
    MOnDiskLock lock;
    if (position >= index_.count())
        return GObjectIterator::noClassId;
    return index_.child(position)->classId();
}

bool MPersistentCompositeOnDiskImp::recordMayHold(std::uint32_t position, RWClassID id) const
{
    MOnDiskLock lock;
    if (position >= index_.count())
        return true;
    // An explicit stack: an index read back from a file may nest deeply.
    std::vector<const GRecord*> pending{index_.child(position)};
    // False is a firm answer that lets a caller skip the record unread; true only means it has to
    // look. For a composite of class 5 with children 7 and 9 and a search for 7, the loop pops 5,
    // pushes 7 and 9, pops 9, then pops 7 and returns true.
    while (!pending.empty()) {
        const GRecord* record = pending.back();
        pending.pop_back();
        if (!record)
            continue;
        // The contents of a nested disk-backed composite are in its own file and not in these
        // records, so its presence alone rules out a firm no.
        if (record->classId() == id || GRecordProxy::isDiskComposite(record->classId()))
            return true;
        if (GRecord* children = const_cast<GRecord*>(record)->children()) {
            const auto& composite = static_cast<const GRecordComposite&>(*children);
            for (std::uint32_t i = 0; i < composite.count(); ++i)
                pending.push_back(composite.child(i));
        }
    }
    return false;
}

bool MPersistentCompositeOnDiskImp::extractAt(std::uint32_t position)
{
    MOnDiskLock lock;
    (void)releaseHeldIndex(); // the index may change
    if (position >= index_.count())
        return false;
    // The reference also keeps the record's address from being reused, which the pointer
    // comparison below relies on.
    GRecordPtr record(index_.child(position));
    (void)extractObject(*record);
    // Removes the entry only if it is still this record. Should the index have shifted during the
    // extraction, another object's record would otherwise be dropped.
    if (position < index_.count() && index_.child(position) == record.get())
        (void)index_.removeChild(position);
    return true;
}

int MPersistentCompositeOnDiskImp::replaceAt(std::uint32_t position, const GObject* replacement)
{
    MOnDiskLock lock;
    (void)releaseHeldIndex(); // the index may change
    if (position >= index_.count())
        return 0;
    GRecordPtr record(index_.child(position));
    std::uint32_t before = index_.count();
    int done = replaceObject(*record, replacement);
    // replaceObject appends the new record at the end, and growth is the sign that it did. With
    // records A, B, C and position 1, the count goes from 3 to 4, D is taken off the end and put
    // in B's place, giving A, D, C. Without the test, a failed replacement would take C off the
    // index.
    if (index_.count() > before) {
        GRecordPtr moved = index_.takeLast();
        if (position < index_.count() && index_.child(position) == record.get())
            index_.replaceChild(position, moved);
    }
    return done;
}
