#pragma once
// A composite whose children live in a file instead of in memory: each
// child is written into the file when it is added and read back from the
// file when it is asked for. The page filters spool pages this way and
// replay them in the order they were added.
//
// The handle names a file and is either attached (it shares the store of
// that file, MPersistentCompositeOnDiskImp, with every other handle
// attached to the same name) or detached (it holds no store). Every
// composite operation attaches a detached handle first and then forwards
// to the store. What users may rely on:
//   - appendRef and insertRef store the object as it is now; iteration
//     gives the objects back in the order they were added;
//   - fetch returns a fresh object read from the file each time; extract
//     returns a fresh object and removes the stored one; replaceStored
//     stores a replacement in the old object's place;
//   - an object is found by class id, key or serial; the first match in
//     store order wins, a composite before its children, and a disk-backed
//     composite stored inside searched in its own file;
//   - a composite child is stored as its children plus an empty object of
//     its class carrying only its key and serial, and comes back as a
//     default-constructed object of that class with that key and serial
//     and its children appended in order;
//   - errors are sticky (see MPersistentCompositeOnDiskImp).
//
// Attachments: every attached handle, copies and assigned handles
// included, has its own entry in the process-wide registry
// (MOnDiskRegistry), so one file never has two stores in one process, and
// a store closes (writing its record index) when its last handle detaches.
// A detached handle holds no store.
//
// Removal: a handle built with the delete flag 1 asks, when destroyed, for
// its file to be removed. The file goes once no handle names it any more
// and no store has it open, so another handle's store never keeps writing
// to a file that is gone, and only when a store of this process opened it
// as a store file.
//
// Stored data: a handle restored from a stream (and every copy of it)
// carries a name and a delete flag from outside. It opens only a file that
// already is a store (see MPersistentCompositeOnDiskImp::OpenMode), never
// creates or initialises one, and its delete flag removes only a file that
// a store of this process created.
//
// Stored form (the same order on virtual streams and RWFiles): the GObject
// part, u32 version (1), s32 attach state, the file name (u32 length and
// the bytes), s32 delete flag. A restored handle is attached under the
// stored name, whatever state was stored (a handle with an empty name has
// no file and stays detached).

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GObject.h"
#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>
#include <string>

class MPersistentCompositeOnDiskImp;

class MPersistentCompositeOnDisk : public GObject {
    GOBJECT_DECLARE(MPersistentCompositeOnDisk)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// Attach states.
    static constexpr std::int32_t attached = 1;
    static constexpr std::int32_t detached = 2;

    /// Key 0, a fresh serial, no file name, detached, delete flag 0.
    MPersistentCompositeOnDisk();
    /// The same with the given delete flag.
    explicit MPersistentCompositeOnDisk(const std::int32_t& deleteOnDestroy);
    /// Key `key`; the name is converted with toNarrowString and kept, then
    /// the handle attaches under it, which opens or creates the file (a file
    /// that cannot be opened leaves the store in error, see errorState).
    MPersistentCompositeOnDisk(const RWWString& file, const std::int32_t& deleteOnDestroy,
                               const std::uint32_t& key);
    /// Key, serial, delete flag and file name of `other`; then attached
    /// under that name (with a registry entry of its own), also when
    /// `other` is detached.
    MPersistentCompositeOnDisk(const MPersistentCompositeOnDisk& other);
    /// Nothing when `other` is this handle or shares its store. Otherwise
    /// detaches, takes key, serial, delete flag and file name of `other`,
    /// and attaches when `other` is attached.
    MPersistentCompositeOnDisk& operator=(const MPersistentCompositeOnDisk& other);
    /// Detaches; with the delete flag 1 asks for the file to be removed once
    /// nothing uses it.
    ~MPersistentCompositeOnDisk() override;

    // ---- Attachment ----------------------------------------------------------

    /// attached (1) or detached (2).
    std::int32_t state() const noexcept { return state_; }
    /// Attaches under `name` (which becomes the handle's file name) unless
    /// already attached: shares the store of the first registry entry of
    /// that name, or builds a new store on the file; either way the handle
    /// gets a registry entry of its own. An empty name attaches nothing.
    /// Takes the on-disk lock.
    void attach(const RWCString& name);
    /// Removes the handle's registry entry and lets go of its store, which
    /// closes when nothing else holds it. Takes the on-disk lock.
    void detach();
    /// The store, attaching first when detached; one counted reference for
    /// the caller. Empty only for a handle without a file name, whose
    /// errorState then becomes 1 (so every composite operation on such a
    /// handle does nothing and leaves that error). The caller
    /// must not keep it past the handle's attachment (a store kept alive
    /// without an attached handle makes later stores on its file refuse).
    GCountedPtr imp();
    /// The store's file name, attaching first when detached.
    RWCString fileName();
    /// The handle's own file name; never attaches.
    const RWCString& name() const noexcept { return fileName_; }
    /// 1 when the handle's name came from stored data (a restore, or a copy
    /// of a restored handle).
    bool fromStoredData() const noexcept { return fromStoredData_ != 0; }
    /// When attached, the store's error state (kept as well); when detached,
    /// the value kept last, without attaching (0 for a handle never attached).
    std::int32_t errorState();
    /// Why the store failed, for a user ("no space left on device", "the
    /// file's header is damaged"); empty when errorState is 0.
    std::string errorCause();
    /// The delete flag given at construction (1: remove the file when destroyed).
    std::int32_t deleteOnDestroy() const noexcept { return deleteOnDestroy_; }

    // ---- GObject ---------------------------------------------------------------

    /// The GObject size + file name length + 16.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word, leaving the handle as it was.
    /// Otherwise detaches, takes the stored name and delete flag and attaches.
    GSTORED_FORM
    /// Same class id, file name, attach state, store object and delete flag.
    int equalTo(const GObject* other) const override;
    /// A copy(): a handle on the same file, not a copy of the file.
    GObject* deepCopy() const override;

    // The composite operations attach when detached and forward to the
    // store; see MPersistentCompositeOnDiskImp for their results.
    void appendRef(const GCountedPtr& ref) override;
    void insertRef(const GCountedPtr& ref) override;
    GCountedPtr extract(const GObject* object) override;
    GCountedPtr extractByKey(const std::uint32_t& key) override;
    GCountedPtr extractByClassId(const RWClassID& id) override;
    int replaceStoredByKey(const std::uint32_t& key, const GObject* replacement) override;
    int replaceStoredByClassId(const RWClassID& id, const GObject* replacement) override;
    /// Replaces the first stored object whose serial is old's serial by a
    /// copy of `replacement`; 1 when done.
    virtual int replaceStored(const GObject* old, const GObject* replacement);
    void clear() override;
    GCountedPtr fetchByKey(const std::uint32_t& key) const override;
    GCountedPtr fetchByClassId(const RWClassID& id) const override;
    GCountedPtr fetch(const GObject* object) const override;
    /// This handle.
    GObject* isComposite() const override;
    /// Both: the number of stored leaves.
    int entries() const override;
    int treeSize() const override;
    /// A new MPersistentCompositeOnDiskIterator over the store, owned by the
    /// caller; it must not outlive this handle's attachment (the journal
    /// wraps it in an MAttachedCompositeIterator, which keeps one).
    GObjectIterator* newIterator() const override;

private:
    void rename(const RWCString& name);

    RWCString fileName_;
    std::int32_t state_ = detached;
    GCountedPtr imp_;
    std::int32_t deleteOnDestroy_ = 0;
    std::int32_t errorState_ = 0;
    int systemError_ = 0; // the file system's reason for errorState_, when it gave one
    /// 1 for a handle whose name and delete flag came from stored data (and
    /// its copies): it opens only an existing store file, and removes only
    /// a file that this process created.
    std::int32_t fromStoredData_ = 0;
};
