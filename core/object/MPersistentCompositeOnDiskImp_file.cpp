// The store's file: opening and closing, and storing, reading, removing and
// replacing objects in their blocks.
#include "MPersistentCompositeOnDiskImp.h"

#include "GObjectIterator.h"
#include "GRecordProxy.h"
#include "GResourceMapping.h"
#include "GResourceMappingList.h"
#include "MAssociationList.h"
#include "MOnDiskLock.h"
#include "MOnDiskRegistry.h"
#include "MPersistentAssociation.h"
#include "MPersistentCompositeOnDisk.h"
#include "RWBTreeOnDisk.h"
#include "RWFileManager.h"
#include "RWReadTable.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <typeinfo>

namespace {

// The store's memo rides on its file for one record (and the records of its
// children, read within it); whatever the file carried before comes back.
class MemoOnFile {
public:
    MemoOnFile(RWFile& file, RWRecordMemo* memo) noexcept : file_(file), previous_(file.recordMemo())
    {
        file_.setRecordMemo(memo);
    }
    ~MemoOnFile() { file_.setRecordMemo(previous_); }
    MemoOnFile(const MemoOnFile&) = delete;
    MemoOnFile& operator=(const MemoOnFile&) = delete;

private:
    RWFile& file_;
    RWRecordMemo* previous_;
};

constinit std::atomic<std::uint32_t> recordLimit{MPersistentCompositeOnDiskImp::maxRecords};

bool passesLimit(RWClassID id, RWClassID lastStored)
{
    if (id == GClassId::GPageEnd)
        return true;
    return id == GClassId::GEndScanLine &&
           (lastStored == GClassId::GStartScanLine || lastStored == GClassId::GScanLineGraphic);
}

// Whether a parent's class is neither of the lists that take their entries
// their own way. The answer depends on the dynamic type only, and a failed
// dynamic_cast walks the whole class hierarchy (names compared across
// libraries), so a small per-thread table keeps the types found plain; the
// class id is kept too, so a library unloaded and another loaded in its
// place cannot reuse an answer.
class PlainParents {
public:
    bool known(const GObject& parent) const noexcept
    {
        const Entry& e = slot(typeid(parent));
        return e.type == &typeid(parent) && e.id == parent.isA();
    }
    void note(const GObject& parent) noexcept
    {
        Entry& e = slot(typeid(parent));
        e.type = &typeid(parent);
        e.id = parent.isA();
    }

private:
    struct Entry {
        const std::type_info* type = nullptr;
        RWClassID id = 0;
    };
    static constexpr std::size_t slots = 16;
    Entry& slot(const std::type_info& type) noexcept
    {
        return table_[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % slots];
    }
    const Entry& slot(const std::type_info& type) const noexcept
    {
        return table_[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % slots];
    }
    std::array<Entry, slots> table_{};
};

thread_local PlainParents plainParents;

// Hands a child read back to the object of its composite record. The child
// stays counted here throughout, so whatever the parent does not adopt (a
// leaf in a damaged file, a refused entry) is let go, never leaked.
void adoptChild(GObject& parent, const GCountedPtr& child)
{
    // A disk-backed composite is stored by a proxy, never with children:
    // one under a composite record is damage, and must not write what it
    // is given into the file it names.
    if (GRecordProxy::isDiskComposite(parent.isA()))
        return;
    PlainParents& plain = plainParents;
    if (plain.known(parent)) {
        parent.append(child.get());
        return;
    }
    // Lists whose append adopts nothing take their entries their own way.
    if (auto* list = dynamic_cast<MAssociationList*>(&parent)) {
        if (auto* entry = dynamic_cast<MPersistentAssociation*>(child.get()))
            list->replace(entry);
        return;
    }
    if (auto* list = dynamic_cast<GResourceMappingList*>(&parent)) {
        if (auto* entry = dynamic_cast<GResourceMapping*>(child.get()))
            (void)list->addUnique(entry);
        return;
    }
    plain.note(parent);
    parent.append(child.get());
}

// The memory a record is written into before it is copied into its block,
// kept for the next record on this thread unless it grew large.
thread_local std::unique_ptr<RWFile> spareScratch;
constexpr std::size_t scratchKept = std::size_t{1} << 20;

class ScratchRecord {
public:
    // The thread's spare is looked up once: every record passes here.
    ScratchRecord() : spare_(spareScratch), file_(std::move(spare_))
    {
        if (!file_)
            file_ = std::make_unique<RWFile>(RWFile::InMemory{});
    }
    ~ScratchRecord()
    {
        std::size_t size = 0;
        if (!file_)
            return;
        (void)file_->heldBytes(size);
        if (size > scratchKept)
            return;
        file_->ClearErr();
        (void)file_->Erase();
        spare_ = std::move(file_);
    }
    ScratchRecord(const ScratchRecord&) = delete;
    ScratchRecord& operator=(const ScratchRecord&) = delete;
    RWFile& file() noexcept { return *file_; }
    /// Lets the memory go now.
    void drop() noexcept { file_.reset(); }

private:
    std::unique_ptr<RWFile>& spare_;
    std::unique_ptr<RWFile> file_;
};

} // namespace

void MPersistentCompositeOnDiskImp::setRecordLimit(std::uint32_t limit) noexcept
{
    recordLimit.store(limit ? limit : maxRecords, std::memory_order_relaxed);
}

bool MPersistentCompositeOnDiskImp::fileFailed() const
{
    return !file_ || !tree_ || file_->Error() || !tree_->isValid();
}

std::int32_t MPersistentCompositeOnDiskImp::errorLocked() const
{
    if (error_)
        return error_;
    return file_ && file_->Error() ? static_cast<std::int32_t>(causeFromFile()) : 0;
}

void MPersistentCompositeOnDiskImp::fail(Error cause) noexcept
{
    if (error_)
        return;
    error_ = static_cast<std::int32_t>(cause);
    if (file_)
        systemError_ = file_->systemError();
}

int MPersistentCompositeOnDiskImp::systemError() const
{
    MOnDiskLock lock;
    if (error_)
        return systemError_;
    return file_ && file_->Error() ? file_->systemError() : 0;
}

MPersistentCompositeOnDiskImp::Error MPersistentCompositeOnDiskImp::causeFromFile() const noexcept
{
    const Error reported = reportedCause();
    return reported != Error::none ? reported : Error::ioError;
}

MPersistentCompositeOnDiskImp::Error MPersistentCompositeOnDiskImp::reportedCause() const noexcept
{
    if (!file_)
        return Error::closed;
    switch (file_->status()) {
    case RWFileManager::Status::ok:
    case RWFileManager::Status::badBlock: // not sticky: the tree or the file says more
        break;
    case RWFileManager::Status::notOpen: return Error::notOpen;
    case RWFileManager::Status::badHeader: return Error::badHeader;
    case RWFileManager::Status::truncated: return Error::truncated;
    case RWFileManager::Status::badFreeList: return Error::badFreeList;
    case RWFileManager::Status::full: return Error::full;
    case RWFileManager::Status::ioError: return Error::ioError;
    }
    if (tree_) {
        switch (tree_->status()) {
        case RWBTreeOnDisk::Status::ok:
        case RWBTreeOnDisk::Status::badFile: break;
        case RWBTreeOnDisk::Status::badHeader: return Error::notAStore;
        case RWBTreeOnDisk::Status::badNode: return Error::badNode;
        case RWBTreeOnDisk::Status::noSpace: return Error::noSpace;
        }
    }
    return file_->Error() ? Error::ioError : Error::none;
}

void MPersistentCompositeOnDiskImp::failWith(Error otherwise) noexcept
{
    const Error reported = reportedCause();
    fail(reported != Error::none ? reported : otherwise);
}

void MPersistentCompositeOnDiskImp::setErrorFromFile()
{
    if (fileFailed())
        fail(causeFromFile());
}

bool MPersistentCompositeOnDiskImp::releaseHeldIndex()
{
    if (!indexHeld_)
        return true;
    indexHeld_ = false;
    RWoffset removed = RWNIL;
    if (fileFailed() || !tree_->removeKeyAndValue(indexKey(), removed) || !file_->deallocate(removed) ||
        fileFailed()) {
        failWith(Error::badIndex);
        return false;
    }
    return true;
}

bool MPersistentCompositeOnDiskImp::keyInFile(const char* keyText)
{
    RWoffset offset = RWNIL;
    return !fileFailed() && tree_->findKeyAndValue(keyText, nullptr, offset);
}

bool MPersistentCompositeOnDiskImp::holdsBlock(const GRecord& record)
{
    if (!record.placed())
        return keyInFile(record.keyChars().data());
    return !fileFailed() && file_->blockSize(record.block()) != 0;
}

bool MPersistentCompositeOnDiskImp::containsKey(const RWCString& keyText)
{
    MOnDiskLock lock;
    if (indexHeld_ && keyText == RWCString(indexKey()))
        return false;
    return keyInFile(keyText.data());
}

std::uint32_t MPersistentCompositeOnDiskImp::keyCount() const
{
    MOnDiskLock lock;
    if (fileFailed())
        return 0;
    const std::uint32_t keys = tree_->entries();
    return indexHeld_ && keys > 0 ? keys - 1 : keys;
}

// ---- Opening and closing -----------------------------------------------------------

int MPersistentCompositeOnDiskImp::open()
{
    MOnDiskLock lock;
    if (file_)
        return errorState();
    error_ = 0;
    systemError_ = 0;
    indexHeld_ = false;
    index_.clearChildren();

    // A name with a NUL would open a file of another name.
    bool usable = !fileName_.isNull() && fileName_.str().find('\0') == std::string::npos;
    Error cause = usable ? Error::none : Error::notOpen;
    MOnDiskRegistry& registry = MOnDiskRegistry::instance();
    if (usable && claimedPath_.empty() && !registry.claimFile(fileName_, claimedPath_)) {
        claimedPath_.clear(); // another store has this file open
        usable = false;
        cause = Error::inUse;
    }
    // A missing or empty file becomes a store of this process; names from
    // stored data may open only a file that already holds a store.
    bool created = false;
    bool regular = false;
    int openSystemError = 0;
    if (usable) {
        struct stat st {};
        const bool present = ::stat(fileName_.data(), &st) == 0;
        regular = present && S_ISREG(st.st_mode);
        if (mode_ == OpenMode::existingStoreOnly) {
            usable = present && S_ISREG(st.st_mode) && st.st_size > 0;
            if (!usable)
                cause = Error::notAStore;
        } else {
            created = !present || (S_ISREG(st.st_mode) && st.st_size == 0);
        }
    }
    if (usable) {
        // The mode the file manager would pick by looking again: a regular
        // file is opened, anything else is made.
        file_ = std::make_unique<RWFileManager>(fileName_.data(),
                                                mode_ == OpenMode::existingStoreOnly || regular ? "rb+" : "wb+");
        usable = file_->isValid() && !file_->Error();
        if (!usable) {
            cause = causeFromFile();
            openSystemError = file_->systemError();
        }
    }
    // Without a tree in it, the file is no store: only a file this store
    // may create gets a new one.
    if (usable && mode_ == OpenMode::existingStoreOnly && file_->start() == RWNIL) {
        usable = false;
        cause = Error::notAStore;
    }
    if (usable) {
        tree_ = std::make_unique<RWBTreeOnDisk>(*file_, 10, RWBTreeOnDisk::autoCreate, keyLength, 0, RWNIL, 0,
                                                10, 10);
        tree_->setTextOrder();
        // A file of this process's own, written back only when flushed:
        // the tree's nodes and header need not reach its image at every insert.
        if (file_->isHeld())
            tree_->setWriteBehind(true);
        usable = !fileFailed();
        if (!usable)
            cause = causeFromFile();
    }
    if (usable && std::strcmp(file_->Access(), "rb+") == 0) {
        // The index stays in the file until the first change, so a file
        // that cannot be read, or is only read, stays as it was.
        RWoffset at = RWNIL;
        if (tree_->findKeyAndValue(indexKey(), nullptr, at)) {
            std::uint32_t size = file_->blockSize(at);
            usable = size != 0 && file_->SeekTo(at);
            if (usable) {
                file_->pushLimit(static_cast<std::uint64_t>(at) + size);
                RWCollectable* got = RWCollectable::recursiveRestoreFrom(*file_, &index_);
                file_->popLimit();
                usable = got == &index_ && !index_.restoreRefused() && !fileFailed();
            }
            indexHeld_ = usable;
            if (!usable)
                cause = fileFailed() ? causeFromFile() : Error::badIndex;
        }
        if (usable && fileFailed()) {
            usable = false;
            cause = causeFromFile();
        }
    }
    if (!usable) {
        // Leave the file untouched: no B-tree, no file, nothing written at close.
        indexHeld_ = false;
        index_.clearChildren();
        tree_.reset();
        if (file_ && file_->systemError() != 0)
            openSystemError = file_->systemError();
        file_.reset();
        if (!claimedPath_.empty()) {
            registry.releaseFile(fileName_, claimedPath_);
            claimedPath_.clear();
        }
        fail(cause != Error::none ? cause : Error::notOpen);
        systemError_ = openSystemError;
        return error_;
    }
    registry.fileOpened(fileName_, created);
    return errorState();
}

void MPersistentCompositeOnDiskImp::close()
{
    MOnDiskLock lock;
    if (indexHeld_) {
        // Nothing changed since the open: the index in the file is this one.
        indexHeld_ = false;
    } else if (file_ && tree_) {
        const RWoffset at = writeBlock(index_);
        if (!fileFailed() && at != RWNIL && !tree_->insertKeyAndValue(indexKey(), at))
            failWith(Error::noSpace);
        if (!fileFailed() && !tree_->flush())
            failWith(Error::ioError);
        if (!fileFailed() && !file_->Flush())
            failWith(Error::ioError);
        setErrorFromFile();
    }
    writeMemo_.clear();
    forgetSharedMembers();
    tree_.reset();
    // The last bytes reach the disk only at the close.
    if (file_ && !file_->Close())
        fail(Error::ioError);
    file_.reset();
    if (!claimedPath_.empty()) {
        MOnDiskRegistry::instance().releaseFile(fileName_, claimedPath_);
        claimedPath_.clear();
    }
}

void MPersistentCompositeOnDiskImp::clear()
{
    MOnDiskLock lock;
    const bool isOpenedStore = !fileFailed();
    indexHeld_ = false;
    if (!fileFailed())
        tree_->clear();
    tree_.reset();
    if (file_ && !file_->Error())
        file_->Erase();
    file_.reset();
    // The claim is kept: the store opens the same file again at once. A
    // store that opened its file may make it a store again after erasing it.
    index_.clearChildren();
    writeMemo_.clear();
    forgetSharedMembers();
    nextShared_ = 1;
    if (isOpenedStore)
        mode_ = OpenMode::openOrCreate;
    open();
}

// ---- Storing -----------------------------------------------------------------------

GRecordPtr MPersistentCompositeOnDiskImp::storeObject(const GObject& object, RecordLimit limit)
{
    MOnDiskLock lock;
    if (error_)
        return {};
    if (!file_ || !tree_) {
        fail(Error::closed); // a closed store cannot keep anything
        return {};
    }
    if (!releaseHeldIndex())
        return {};
    const RWClassID id = object.isA();
    if (limit == RecordLimit::heeded && index_.count() > recordLimit.load(std::memory_order_relaxed) &&
        !passesLimit(id, lastStoredClassId_))
        return {};
    lastStoredClassId_ = id;

    GRecordPtr record;
    std::unique_ptr<GObject> species;
    const GObject* toWrite = &object;
    if (GRecordProxy::isDiskComposite(id)) {
        // A store that held a handle on its own file would keep itself open.
        const auto* handle = dynamic_cast<const MPersistentCompositeOnDisk*>(&object);
        if (handle && handle->name() == fileName_)
            return {};
        record = new GRecordProxy(object);
    } else if (object.isComposite()) {
        ++storingDepth_;
        auto* composite = new GRecordComposite(object);
        record = composite;
        std::unique_ptr<GObjectIterator> it(object.newIterator());
        while (it && (*it)()) {
            const GObject* child = it->key();
            if (!child)
                continue;
            GRecordPtr childRecord = storeObject(*child, limit);
            if (error_)
                break;
            composite->appendChild(childRecord);
        }
        if (!error_) {
            // The composite's own block holds an empty object of its class
            // that carries its key and serial.
            species.reset(static_cast<GObject*>(object.newSpecies()));
            if (species) {
                species->setKey(object.key());
                species->setSerial(object.serial());
                toWrite = species.get();
            }
        }
        --storingDepth_;
    } else {
        record = new GRecord(object);
    }
    if (!error_) {
        if (storingDepth_ == 0)
            index_.appendChild(record);
        (void)writeLocked(*record, *toWrite);
    }
    return record;
}

RWoffset MPersistentCompositeOnDiskImp::writeBlock(const RWCollectable& object)
{
    if (writesAtTail()) {
        RWoffset at = RWNIL;
        if (writeAtTail(object, at))
            return at;
        return fileFailed() ? RWNIL : writeReportedSize(object);
    }
    // One pass over the object: its record is written into memory, then
    // copied into a block of exactly its size. An object that reports a
    // wrong size cannot run into the next block this way.
    ScratchRecord scratch;
    {
        // The memo the file carries serves the record where it is written.
        const MemoOnFile carried(scratch.file(), file_->recordMemo());
        scratch.file() << &object;
    }
    std::size_t held = 0;
    const std::uint8_t* bytes = scratch.file().Error() ? nullptr : scratch.file().heldBytes(held);
    // A record too large for memory, or an object whose write failed: the
    // object is written in place, into a block of the size it reports.
    if (!bytes || held > std::numeric_limits<std::uint32_t>::max()) {
        scratch.drop();
        return writeReportedSize(object);
    }
    const auto size = static_cast<std::uint32_t>(held);
    RWoffset at = RWNIL;
    if (!fileFailed())
        at = file_->allocate(size);
    if (fileFailed() || !file_->SeekTo(at))
        return at;
    file_->Write(bytes, size);
    return file_->Error() ? refuseBlock(at) : at;
}

RWoffset MPersistentCompositeOnDiskImp::refuseBlock(RWoffset at)
{
    // Refused: this object is not stored, but the file is sound and what
    // was stored before must survive the close. The error stays on the
    // store; the block goes back.
    file_->ClearErr();
    if (!file_->deallocate(at))
        file_->SetError();
    fail(Error::refused);
    return RWNIL;
}

RWoffset MPersistentCompositeOnDiskImp::writeReportedSize(const RWCollectable& object)
{
    const std::uint32_t size = object.recursiveStoreSize();
    RWoffset at = RWNIL;
    if (!fileFailed())
        at = file_->allocate(size);
    if (fileFailed() || !file_->SeekTo(at))
        return at;
    {
        // A write that would pass the block's end fails here instead of
        // overwriting the next block; nothing else may be written into
        // the file meanwhile, so no member is shared.
        const MemoOnFile none(*file_, nullptr);
        file_->pushLimit(static_cast<std::uint64_t>(at) + size);
        static_cast<RWFile&>(*file_) << &object;
        file_->popLimit();
    }
    return file_->Error() ? refuseBlock(at) : at;
}

bool MPersistentCompositeOnDiskImp::writesAtTail() const noexcept
{
    // Kept stores keep the copy through memory: only a file of one run,
    // held whole, takes records in place.
    return sharesMembers_ && !fileFailed() && file_->isHeld() && !file_->storeTable();
}

bool MPersistentCompositeOnDiskImp::writeAtTail(const RWCollectable& object, RWoffset& at)
{
    // Past the end of data nothing is stored: the record is written there,
    // in the file's memory, and gets the block allocate() would have given
    // a copy of it, so the file holds what the copy would have made.
    const RWoffset tail = file_->tailBlock();
    // The block header's room first, so the record's values go on from
    // what the file holds (allocate writes the header itself).
    const std::uint8_t header[RWFileManager::blockHeaderSize] = {};
    bool written = file_->SeekTo(file_->endData()) && file_->Write(header, sizeof header);
    if (written) {
        deferShares_ = true;
        static_cast<RWFile&>(*file_) << &object;
        deferShares_ = false;
    }
    const RWoffset end = file_->CurOffset();
    written = written && !file_->Error() && end >= tail &&
              static_cast<std::uint64_t>(end - tail) <= std::numeric_limits<std::uint32_t>::max();
    if (!written)
        file_->ClearErr();
    const auto size = written ? static_cast<std::uint32_t>(end - tail) : 0u;
    if (written)
        at = file_->allocate(size);
    if (written && at != tail && !fileFailed()) {
        // A free block had room: the record moves into it.
        std::size_t held = 0;
        const std::uint8_t* bytes = file_->heldBytes(held);
        if (bytes && file_->SeekTo(at))
            file_->Write(bytes + tail, size);
        else
            file_->SetError();
        if (file_->Error())
            at = refuseBlock(at);
    }
    // Shared members take blocks only now: theirs would have gone where the
    // record was being written.
    if (!writeDeferredShares())
        failWith(Error::noSpace);
    return written;
}

GObject* MPersistentCompositeOnDiskImp::renamedCopy(const GObject& object)
{
    auto* copy = static_cast<GObject*>(object.copy());
    if (!copy)
        return nullptr;
    copy->setKey(object.key());
    // A store reopened by another process holds serials of that process, so
    // a fresh serial may be taken too; there are at most as many as keys.
    for (std::uint64_t tries = std::uint64_t{tree_->entries()} + 2; tries > 0; --tries) {
        copy->assignSerial();
        if (!keyInFile(GRecord::keyCharsOf(copy->serial()).data()))
            return copy;
    }
    delete copy;
    return nullptr;
}

int MPersistentCompositeOnDiskImp::writeObject(GRecord& record, const GObject& object)
{
    MOnDiskLock lock;
    return writeLocked(record, object);
}

int MPersistentCompositeOnDiskImp::writeLocked(GRecord& record, const GObject& object)
{
    if (!file_ || !tree_) {
        fail(Error::closed);
        return error_;
    }
    if (!releaseHeldIndex())
        return errorLocked();
    // Objects and their copies share a serial. A second block under one
    // key would never be reached, and its record would read the first
    // object: the newcomer takes a serial of its own instead. The tree's
    // insert finds such a key, so only a refused insert looks again.
    std::unique_ptr<GObject> renamed;
    const GObject* toWrite = &object;
    const MemoOnFile memo(*file_, &writeMemo_);
    if (sharesMembers_) {
        // A file of one run: the record names its block, and the tree
        // holds no key for it (nor need serials differ).
        const RWoffset at = writeBlock(object);
        if (at != RWNIL && !fileFailed())
            record.block() = at;
        setErrorFromFile();
        return errorLocked();
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        const GRecord::KeyChars keyText = record.keyChars();
        const RWoffset at = writeBlock(*toWrite);
        if (at == RWNIL && !fileFailed())
            return errorLocked(); // refused
        if (fileFailed())
            break;
        if (tree_->insertKeyAndValue(keyText.data(), at))
            break;
        if (!fileFailed())
            (void)file_->deallocate(at);
        if (attempt == 0 && !fileFailed() && keyInFile(keyText.data())) {
            renamed.reset(renamedCopy(object));
            if (renamed) {
                record.serial() = renamed->serial();
                toWrite = renamed.get();
                continue;
            }
        }
        failWith(Error::noSpace);
        break;
    }
    setErrorFromFile();
    return errorLocked();
}

// ---- Shared state members -----------------------------------------------------------

namespace {

// "m" and the number in hexadecimal: no record's key (hexadecimal digits
// only) and not the index's.
std::array<char, MPersistentCompositeOnDiskImp::keyLength> sharedKey(std::uint32_t number)
{
    std::array<char, MPersistentCompositeOnDiskImp::keyLength> key{};
    key[0] = 'm';
    auto [end, ec] = std::to_chars(key.data() + 1, key.data() + key.size() - 1, number, 16);
    (void)ec; // eight digits always fit
    *end = '\0';
    return key;
}

} // namespace

void MPersistentCompositeOnDiskImp::forgetSharedMembers() noexcept
{
    // What the state memo kept may name members of these numbers.
    stateMemo_.reset();
    sharedRead_.clear();
    sharedReadUpTo_ = 0;
    sharedLoaded_ = false;
}

std::uint32_t MPersistentCompositeOnDiskImp::shareMember(const std::uint8_t* bytes, std::size_t size)
{
    if (error_ || fileFailed() || size == 0 || size > std::numeric_limits<std::uint32_t>::max())
        return 0;
    // A file opened again holds the numbers an earlier store gave. The
    // tree's reads move the position of a record being written.
    const RWoffset writing = file_->CurOffset();
    std::array<char, keyLength> key = sharedKey(nextShared_);
    for (std::uint64_t tries = std::uint64_t{tree_->entries()} + 2; keyInFile(key.data()); --tries) {
        if (tries == 0 || fileFailed())
            return 0;
        if (++nextShared_ == 0)
            nextShared_ = 1;
        key = sharedKey(nextShared_);
    }
    if (deferShares_) {
        if (fileFailed() || !file_->SeekTo(writing))
            return 0;
        deferredShares_.push_back({nextShared_, std::vector<std::uint8_t>(bytes, bytes + size)});
        const std::uint32_t number = nextShared_;
        if (++nextShared_ == 0)
            nextShared_ = 1;
        return number;
    }
    const RWoffset at = file_->allocate(static_cast<std::uint32_t>(size));
    // A file that fails here fails the record being written, with its reason.
    if (fileFailed() || !file_->SeekTo(at) || !file_->Write(bytes, size) || fileFailed())
        return 0;
    if (!tree_->insertKeyAndValue(key.data(), at)) {
        if (!fileFailed())
            (void)file_->deallocate(at);
        return 0;
    }
    const std::uint32_t number = nextShared_;
    if (++nextShared_ == 0)
        nextShared_ = 1;
    sharedLoaded_ = false;
    return number;
}

bool MPersistentCompositeOnDiskImp::writeDeferredShares()
{
    bool written = true;
    for (const DeferredShare& share : deferredShares_) {
        const auto size = static_cast<std::uint32_t>(share.bytes.size());
        const RWoffset at = fileFailed() ? RWNIL : file_->allocate(size);
        written = written && !fileFailed() && file_->SeekTo(at) && file_->Write(share.bytes.data(), size) &&
                  !fileFailed() && tree_->insertKeyAndValue(sharedKey(share.number).data(), at);
    }
    if (!deferredShares_.empty())
        sharedLoaded_ = false;
    deferredShares_.clear();
    return written;
}

GObject* MPersistentCompositeOnDiskImp::sharedMember(std::uint32_t number, const std::vector<RWCollectable*>*& inner)
{
    const auto found = sharedRead_.find(number);
    if (found == sharedRead_.end())
        return nullptr;
    inner = &found->second.inner;
    return found->second.member.get();
}

void MPersistentCompositeOnDiskImp::loadSharedMembers()
{
    // Numbers are given from 1 up without a gap (a store that opens the
    // file again goes on after the last), so reading stops at the first
    // one the file does not hold. Read between records, as records of
    // their own: a record names members, it never holds their reading.
    if (sharedLoaded_ || fileFailed())
        return;
    sharedLoaded_ = true;
    RWFile& f = *file_;
    const MemoOnFile none(f, nullptr);
    for (std::uint32_t number = sharedReadUpTo_ + 1; number != 0; ++number) {
        RWoffset at = RWNIL;
        if (!tree_->findKeyAndValue(sharedKey(number).data(), nullptr, at))
            break;
        const std::uint32_t size = file_->blockSize(at);
        if (size == 0 || !f.SeekTo(at))
            break;
        RWReadTable own;
        f.setReadTable(&own);
        f.pushLimit(static_cast<std::uint64_t>(at) + size);
        SharedMember read;
        read.member = GCountedPtr(GObject::restoreChild(f, GObject::Holding::counted));
        f.popLimit();
        f.setReadTable(nullptr);
        // The member is its record's first object; anything else is damage,
        // and the records naming it fail.
        if (fileFailed() || !read.member || own.entries.empty() || own.entries.front().object != read.member.get())
            break;
        for (std::size_t i = 1; i < own.entries.size(); ++i)
            read.inner.push_back(own.entries[i].object);
        sharedRead_.emplace(number, std::move(read));
        sharedReadUpTo_ = number;
    }
}

// ---- Reading -----------------------------------------------------------------------

GCountedPtr MPersistentCompositeOnDiskImp::readObject(GRecord& record, bool remove)
{
    MOnDiskLock lock;
    if (fileFailed() || (remove && !releaseHeldIndex()))
        return {};
    RWoffset at = record.block();
    bool found = record.placed();
    if (!found) {
        const GRecord::KeyChars keyText = record.keyChars();
        found = remove ? tree_->removeKeyAndValue(keyText.data(), at)
                       : tree_->findKeyAndValue(keyText.data(), nullptr, at);
    }
    if (!found) {
        setErrorFromFile();
        return {};
    }

    GCountedPtr result;
    loadSharedMembers();
    stateMemo_.setLoader(this);
    const MemoOnFile memo(*file_, &stateMemo_);
    std::uint32_t size = file_->blockSize(at);
    if (size == 0) {
        fail(Error::badBlock); // the tree names something that is no block: damage
    } else if (file_->SeekTo(at)) {
        file_->pushLimit(static_cast<std::uint64_t>(at) + size);
        result = GObject::restoreChild(*file_, GObject::Holding::owned);
        file_->popLimit();
        if (remove && !fileFailed())
            (void)file_->deallocate(at);
    }
    if (remove)
        record.block() = RWNIL;

    if (GRecord* parent = record.children()) {
        auto& composite = static_cast<GRecordComposite&>(*parent);
        for (std::uint32_t i = 0; i < composite.count(); ++i) {
            GRecordPtr childRecord(composite.child(i));
            GCountedPtr child = readObject(*childRecord, remove);
            if (child && result)
                adoptChild(*result, child);
        }
    }
    setErrorFromFile();
    return result;
}

GCountedPtr MPersistentCompositeOnDiskImp::extractObject(GRecord& record)
{
    return readObject(record, true);
}

GCountedPtr MPersistentCompositeOnDiskImp::fetchObject(GRecord& record)
{
    return readObject(record, false);
}

namespace {

// A proxy's handle has effects of its own when read and let go.
bool holdsProxy(GRecord& record)
{
    if (GRecordProxy::isDiskComposite(record.classId()))
        return true;
    if (GRecord* parent = record.children()) {
        auto& composite = static_cast<GRecordComposite&>(*parent);
        for (std::uint32_t i = 0; i < composite.count(); ++i)
            if (holdsProxy(*composite.child(i)))
                return true;
    }
    return false;
}

} // namespace

bool MPersistentCompositeOnDiskImp::dropBlocks(GRecord& record)
{
    if (!sharesMembers_ || fileFailed() || holdsProxy(record))
        return false;
    RWoffset at = record.block();
    record.block() = RWNIL;
    if ((at != RWNIL || tree_->removeKeyAndValue(record.keyChars().data(), at)) && !fileFailed()) {
        if (file_->blockSize(at) == 0)
            fail(Error::badBlock);
        else if (!fileFailed())
            (void)file_->deallocate(at);
    }
    if (GRecord* parent = record.children()) {
        auto& composite = static_cast<GRecordComposite&>(*parent);
        for (std::uint32_t i = 0; i < composite.count() && !fileFailed(); ++i) {
            GRecordPtr child(composite.child(i));
            (void)dropBlocks(*child);
        }
    }
    setErrorFromFile();
    return true;
}

int MPersistentCompositeOnDiskImp::replaceObject(GRecord& record, const GObject* replacement)
{
    MOnDiskLock lock;
    if (!replacement || !holdsBlock(record) || !releaseHeldIndex())
        return 0;
    // What is replaced need not be read back to go.
    if (!dropBlocks(record))
        (void)extractObject(record);
    // Stored without the record limit; its record lands at the end of the
    // index, from where the calling record operation moves it.
    GRecordPtr stored = storeObject(*replacement, RecordLimit::ignored);
    return stored && !error_ ? 1 : 0;
}
