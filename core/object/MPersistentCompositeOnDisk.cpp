/*
 * Binds a handle to the store of one file and forwards composite operations to it. An operation
 * calls imp(), which attaches a detached handle under fileName_, and works through the counted
 * reference it gets back. attach() shares the registry's store for the name or builds one;
 * detach() gives up the entry before the store. Both take the on-disk lock, also when their caller
 * already holds it, so the same thread must be able to take that lock repeatedly.
 */
#include "MPersistentCompositeOnDisk.h"

#include "GEmptyIterator.h"
#include "GStoredFields.h"
#include "GStringConversion.h"
#include "MOnDiskLock.h"
#include "MOnDiskRegistry.h"
#include "MPersistentCompositeOnDiskImp.h"
#include "RWByteOrder.h"

GOBJECT_DEFINE(MPersistentCompositeOnDisk)

namespace {

// The cast is unchecked: the pointer must hold a store of this class, and callers test for an
// empty one first.
MPersistentCompositeOnDiskImp* storeIn(const GCountedPtr& p)
{
    return static_cast<MPersistentCompositeOnDiskImp*>(p.get());
}

} // namespace

MPersistentCompositeOnDisk::MPersistentCompositeOnDisk() = default;

MPersistentCompositeOnDisk::MPersistentCompositeOnDisk(const std::int32_t& deleteOnDestroy)
    : deleteOnDestroy_(deleteOnDestroy)
{
}

MPersistentCompositeOnDisk::MPersistentCompositeOnDisk(const RWWString& file,
                                                       const std::int32_t& deleteOnDestroy,
                                                       const std::uint32_t& key)
    : GObject(key), deleteOnDestroy_(deleteOnDestroy)
{
    RWCString narrow;
    toNarrowString(file, narrow);
    rename(narrow);
    // Passing fileName_ makes the rename inside attach a no-op; an empty name leaves the handle
    // detached.
    attach(fileName_);
}

MPersistentCompositeOnDisk::MPersistentCompositeOnDisk(const MPersistentCompositeOnDisk& other)
    : GObject(other), deleteOnDestroy_(other.deleteOnDestroy_), fromStoredData_(other.fromStoredData_)
{
    // Held from naming to attaching, so no other thread can act under the lock between the two.
    // The attach state is not copied: a handle that began as attached would make attach return at
    // once and get no entry.
    MOnDiskLock lock;
    rename(other.fileName_);
    // Every copy is attached, with an entry of its own.
    attach(fileName_);
}

MPersistentCompositeOnDisk& MPersistentCompositeOnDisk::operator=(const MPersistentCompositeOnDisk& other)
{
    MOnDiskLock lock;
    // Two detached handles both have an empty imp_, which must not count as a shared store; hence
    // the test that imp_ is set.
    if (this == &other || (imp_ && imp_ == other.imp_))
        return *this;
    // Leave the old file properly before naming the new one, so the
    // registry never holds an entry for a store this handle no longer has.
    detach();
    GObject::operator=(other);
    deleteOnDestroy_ = other.deleteOnDestroy_;
    fromStoredData_ = other.fromStoredData_;
    rename(other.fileName_);
    // A detached source leaves this handle detached but named, so its first operation attaches it.
    if (other.state_ == attached)
        attach(fileName_);
    return *this;
}

MPersistentCompositeOnDisk::~MPersistentCompositeOnDisk()
{
    MOnDiskLock lock;
    // Must precede the removal request, because a file is not removed while a store has it open.
    detach();
    MOnDiskRegistry& registry = MOnDiskRegistry::instance();
    if (deleteOnDestroy_ == 1)
        registry.removeWhenUnused(fileName_, fromStoredData_ ? MOnDiskRegistry::Asker::storedData
                                                             : MOnDiskRegistry::Asker::program);
    // Comes last: the handle still names the file while it asks for removal, and this release may
    // be what lets the file go.
    registry.nameReleased(fileName_);
}

void MPersistentCompositeOnDisk::rename(const RWCString& name)
{
    // Also covers a caller that passes fileName_ itself, so below this point the argument never
    // aliases the member being overwritten.
    if (name == fileName_)
        return;
    MOnDiskRegistry& registry = MOnDiskRegistry::instance();
    // The new name is announced before the old one is released, so the handle is never without a
    // registered name in between.
    registry.nameUsed(name);
    RWCString old = fileName_;
    fileName_ = name;
    registry.nameReleased(old);
}

// ---- Attachment --------------------------------------------------------------------

void MPersistentCompositeOnDisk::attach(const RWCString& name)
{
    MOnDiskLock lock;
    if (state_ == attached || name.isNull())
        return;
    rename(name);
    MOnDiskRegistry& registry = MOnDiskRegistry::instance();
    GCountedPtr store = registry.storeOf(name);
    if (!store && fromStoredData_) {
        // A name from stored data opens a store file that is there, or
        // nothing: a refused file gets no store that others would share.
        store = new MPersistentCompositeOnDiskImp(name, key(),
                                                  MPersistentCompositeOnDiskImp::OpenMode::existingStoreOnly);
        // Leaves before state_ changes, so the handle stays detached, the refused store is dropped
        // on return, and a later operation tries the file again.
        if (const std::int32_t error = storeIn(store)->errorState(); error != 0) {
            errorState_ = error;
            return;
        }
    }
    // Still empty only for a name given by the program. Here a store in error is kept and
    // attached, and errorState reads the failure from it.
    if (!store) {
        store = new MPersistentCompositeOnDiskImp(name, key());
        // A file that goes with its handle is read in this run only.
        if (deleteOnDestroy_ == 1 && !fromStoredData_)
            storeIn(store)->shareStateMembers();
    }
    state_ = attached;
    imp_ = store;
    // The entry is tied to this handle's address, which is how detach later removes this one and
    // leaves other handles on the file alone.
    registry.add(name, store, this);
}

void MPersistentCompositeOnDisk::detach()
{
    MOnDiskLock lock;
    if (state_ == detached)
        return;
    state_ = detached;
    // Goes before the reference count is read, so that a reference held by the entry cannot hide
    // that this handle is the last holder.
    MOnDiskRegistry::instance().remove(this);
    // The last holder closes the store here, so what its close could not
    // write (a full disk) is this handle's error, not lost with the store.
    if (imp_ && imp_->references() == 1) {
        // Only the last holder gets here; with two handles on a file, the first to detach keeps
        // the error value it had.
        MPersistentCompositeOnDiskImp* store = storeIn(imp_);
        store->close();
        errorState_ = store->errorLocked();
        systemError_ = errorState_ != 0 ? store->systemError() : 0;
    }
    // Dropped inside the lock: a store that closes now is closed before
    // anyone can attach to its file again.
    imp_ = GCountedPtr();
}

// Tries to attach on each call while detached, so an operation after detach() opens the file
// again. The returned reference keeps the store alive until the caller drops it, even if the
// handle detaches meanwhile.
GCountedPtr MPersistentCompositeOnDisk::imp()
{
    MOnDiskLock lock;
    if (state_ != attached)
        attach(fileName_);
    // A handle without a file name has nowhere to store: say so rather
    // than drop what it is given in silence.
    if (!imp_ && errorState_ == 0)
        errorState_ = static_cast<std::int32_t>(MPersistentCompositeOnDiskImp::Error::notOpen);
    return imp_;
}

RWCString MPersistentCompositeOnDisk::fileName()
{
    GCountedPtr s = imp();
    return s ? storeIn(s)->fileName() : fileName_;
}

std::int32_t MPersistentCompositeOnDisk::errorState()
{
    MOnDiskLock lock;
    if (state_ == attached && imp_) {
        errorState_ = storeIn(imp_)->errorLocked();
        systemError_ = errorState_ != 0 ? storeIn(imp_)->systemError() : 0;
    }
    return errorState_;
}

std::string MPersistentCompositeOnDisk::errorCause()
{
    // Must run before systemError_ is read, since it refreshes both values from an attached store.
    const std::int32_t error = errorState();
    return error != 0 ? MPersistentCompositeOnDiskImp::describe(error, systemError_) : std::string();
}

// ---- Stored form ---------------------------------------------------------------------

std::uint32_t MPersistentCompositeOnDisk::binaryStoreSize() const
{
    // The 16 is four words of 4 bytes: version, state, name length and delete flag. A name of 12
    // bytes therefore adds 28 to the GObject size.
    return GObject::binaryStoreSize() + rwbytes::clampTo<std::uint32_t>(fileName_.length()) + 16;
}

// The order of the puts must match the gets in restoreParts.
template <typename Out> void MPersistentCompositeOnDisk::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, state_);
    gstored::put(out, fileName_);
    gstored::put(out, deleteOnDestroy_);
}

template <typename In> void MPersistentCompositeOnDisk::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    std::int32_t storedState = 0;
    RWCString name;
    std::int32_t deleteFlag = 0;
    // All three fields go into locals first, so a short input leaves the handle's name, flag and
    // attachment untouched.
    if (!gstored::get(in, storedState) || !gstored::get(in, name) || !gstored::get(in, deleteFlag))
        return;
    // Whatever state was stored, a restored handle is attached; but the
    // name comes from stored data, so it may open an existing store only.
    MOnDiskLock lock;
    // Without this, attach would return at once on a handle already attached and keep the old
    // file's store.
    detach();
    rename(name);
    deleteOnDestroy_ = deleteFlag;
    // Set before attach, which reads it to choose the mode that opens existing stores only.
    fromStoredData_ = 1;
    attach(fileName_);
}

GSTORED_FORM_DEFINE(MPersistentCompositeOnDisk)

int MPersistentCompositeOnDisk::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA())
        return 0;
    const auto* o = dynamic_cast<const MPersistentCompositeOnDisk*>(other);
    // Two detached handles with the same name and flag are equal, but an attached and a detached
    // one on the same file are not.
    return o && o->fileName_ == fileName_ && o->state_ == state_ && o->imp_ == imp_ &&
                   o->deleteOnDestroy_ == deleteOnDestroy_
               ? 1
               : 0;
}

GObject* MPersistentCompositeOnDisk::deepCopy() const
{
    return static_cast<GObject*>(copy());
}

// ---- Forwarding ----------------------------------------------------------------------

void MPersistentCompositeOnDisk::appendRef(const GCountedPtr& ref)
{
    // With no store the object is not kept, and imp() has left the reason in errorState_.
    if (GCountedPtr s = imp())
        storeIn(s)->appendRef(ref);
}

void MPersistentCompositeOnDisk::insertRef(const GCountedPtr& ref)
{
    if (GCountedPtr s = imp())
        storeIn(s)->insertRef(ref);
}

GCountedPtr MPersistentCompositeOnDisk::extract(const GObject* object)
{
    GCountedPtr s = imp();
    return s ? storeIn(s)->extract(object) : GCountedPtr();
}

GCountedPtr MPersistentCompositeOnDisk::extractByKey(const std::uint32_t& key)
{
    GCountedPtr s = imp();
    return s ? storeIn(s)->extractByKey(key) : GCountedPtr();
}

GCountedPtr MPersistentCompositeOnDisk::extractByClassId(const RWClassID& id)
{
    GCountedPtr s = imp();
    return s ? storeIn(s)->extractByClassId(id) : GCountedPtr();
}

int MPersistentCompositeOnDisk::replaceStoredByKey(const std::uint32_t& key, const GObject* replacement)
{
    GCountedPtr s = imp();
    // 0 can mean no store as well as nothing replaced; errorState tells the two apart.
    return s ? storeIn(s)->replaceStoredByKey(key, replacement) : 0;
}

int MPersistentCompositeOnDisk::replaceStoredByClassId(const RWClassID& id, const GObject* replacement)
{
    GCountedPtr s = imp();
    return s ? storeIn(s)->replaceStoredByClassId(id, replacement) : 0;
}

int MPersistentCompositeOnDisk::replaceStored(const GObject* old, const GObject* replacement)
{
    GCountedPtr s = imp();
    return s ? storeIn(s)->replaceStored(old, replacement) : 0;
}

void MPersistentCompositeOnDisk::clear()
{
    if (GCountedPtr s = imp())
        storeIn(s)->clear();
}

GCountedPtr MPersistentCompositeOnDisk::fetchByKey(const std::uint32_t& key) const
{
    // The cast is needed because even a lookup may attach the handle, which changes its state,
    // store and error.
    GCountedPtr s = const_cast<MPersistentCompositeOnDisk*>(this)->imp();
    return s ? storeIn(s)->fetchByKey(key) : GCountedPtr();
}

GCountedPtr MPersistentCompositeOnDisk::fetchByClassId(const RWClassID& id) const
{
    GCountedPtr s = const_cast<MPersistentCompositeOnDisk*>(this)->imp();
    return s ? storeIn(s)->fetchByClassId(id) : GCountedPtr();
}

GCountedPtr MPersistentCompositeOnDisk::fetch(const GObject* object) const
{
    GCountedPtr s = const_cast<MPersistentCompositeOnDisk*>(this)->imp();
    return s ? storeIn(s)->fetch(object) : GCountedPtr();
}

GObject* MPersistentCompositeOnDisk::isComposite() const
{
    return const_cast<MPersistentCompositeOnDisk*>(this);
}

int MPersistentCompositeOnDisk::entries() const
{
    GCountedPtr s = const_cast<MPersistentCompositeOnDisk*>(this)->imp();
    // A count of 0 does not prove an empty file, since a handle without a store gives it too.
    return s ? storeIn(s)->entries() : 0;
}

int MPersistentCompositeOnDisk::treeSize() const
{
    return entries();
}

GObjectIterator* MPersistentCompositeOnDisk::newIterator() const
{
    GCountedPtr s = const_cast<MPersistentCompositeOnDisk*>(this)->imp();
    // Without a store the caller still gets an iterator to own and delete. The local reference
    // ends on return, so the handle's attachment has to keep the store alive while the iterator is
    // used.
    return s ? storeIn(s)->newIterator() : new GEmptyIterator;
}
