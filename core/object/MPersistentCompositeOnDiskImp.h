#pragma once
// The store of one open disk-backed composite file. Handles
// (MPersistentCompositeOnDisk) attached to the same file share one store
// through counted references; the store closes its file when the last
// reference goes.
//
// The file is a disk-allocator file (RWFileManager) holding one B-tree
// (RWBTreeOnDisk: key length 16, text keys in strncmp order, 10 cache
// buffers, half order 10, minimum fill 10) that maps key texts to block
// offsets:
//   - the key text of a stored object's serial (GRecord::keyText) names the
//     block that holds the object as one polymorphic record; a composite is
//     written as an empty object of its class carrying its key and serial,
//     and each of its children, at every depth, has a block of its own;
//   - "IndexOfRecords" names the block of the record index, written with
//     recursiveSaveOn when the store closes, and read back when it opens;
//     the key and its block are freed at the first change after that, so
//     a store that only reads leaves its file as it found it, and the key
//     counts as absent while the file is open.
// Every block has exactly the size of the record it holds: a record is
// written into memory first and then copied into a block of its size, so
// an object whose binaryStoreSize is wrong cannot run into the next block.
// A file of one run held in memory takes the record past its end of data
// instead (nothing is stored there) and then gives it the same block.
// A record too large for memory is written in place into a block of the
// size the object reports; writing more than that fails and sets the
// store's error.
//
// A store asked to share state members (shareStateMembers: a file of one
// run, a spooled page) also writes a member of the graphic state that comes
// again from record to record once, into a block of its own under the key
// "m" and its number in hexadecimal; the records after it name it by number
// (GStateWriteMemo). Such a block is no record: no index entry names it,
// extracting or replacing a record leaves it, and it goes with the file.
// Any store reads a record that names one; the members are read before the
// next record after they were written. A name without its block fails the
// read, as damage does. Such a store's records also name their blocks
// themselves (GRecord::placed): the tree holds no key for them, so storing
// and reading a record costs no tree search. Any store reads such records.
//
// Only the record index (class id, serial and key of each stored object)
// and the members shared read back so far stay in memory; every other read
// goes to the file again.
//
// Errors are sticky: after the first file error the store refuses every
// further store, and reads find nothing, until clear() opens the file
// again. A file that is damaged is refused when it opens and left as it was.
//
// Searches (the extract, fetch and replaceStored families) reach into the
// files of nested disk-backed composites. A store met again within its own
// search (stores that hold handles of each other) adds nothing and ends
// that branch.
//
// Locking: every operation takes the on-disk lock (MOnDiskLock) for its
// whole length, reads included, since they move the file position that
// writes use.
//
// Stored form: the GObject part, then u32 version (1). Nothing else of the
// store is written; its restore reads the version word and ignores it.

#include "GClassRegistration.h"
#include "GObject.h"
#include "GRecordComposite.h"
#include "GRecordPtr.h"
#include "GRepeatedStateMemo.h"
#include "GStateWriteMemo.h"
#include "RWCString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class GObjectIterator;
class RWBTreeOnDisk;
class RWFileManager;

class MPersistentCompositeOnDiskImp : public GObject,
                                      private GStateWriteMemo::Sharer,
                                      private GRepeatedStateMemo::Loader {
    GOBJECT_DECLARE(MPersistentCompositeOnDiskImp)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The key of the record index's block while the file is closed.
    static constexpr const char* indexKey() noexcept { return "IndexOfRecords"; }
    /// A store refuses an object (other than the exceptions of storeObject)
    /// while its record index holds more top-level records than this.
    static constexpr std::uint32_t maxRecords = 0x3FFFFFEF;
    /// The B-tree's key length.
    static constexpr unsigned keyLength = 16;

    /// Why a store is in error: errorState's value. Sticky: the first cause
    /// stays until the store opens its file again.
    enum class Error : std::int32_t {
        none = 0,
        ioError = 1,  ///< a read or write of the file failed
        notOpen,      ///< the file could not be opened or created
        inUse,        ///< another store of this process has the file open
        notAStore,    ///< a name from stored data named a file that holds no store
        badHeader,    ///< the file's header is not a store's
        truncated,    ///< the file is shorter than its header or data claim
        badFreeList,  ///< the file's free list is damaged
        badBlock,     ///< the tree names something that is no block
        badNode,      ///< a node of the tree is damaged
        badIndex,     ///< the record index in the file cannot be read back
        full,         ///< the file's 32-bit offsets are exhausted
        noSpace,      ///< a block could not be allocated
        refused,      ///< an object's record could not be written whole
        closed        ///< the store has no file open
    };
    /// Short English text for an error, for messages.
    static const char* errorText(Error e) noexcept;
    /// Why a store failed, for a user: the system's reason when the file
    /// system gave one (`systemError`, an errno value), else errorText.
    static std::string describe(std::int32_t error, int systemError);

    /// How a store may open its file.
    enum class OpenMode : std::uint8_t {
        /// Opens the file, or creates it (an empty file becomes a store).
        openOrCreate,
        /// For names read from stored data: opens only a file that already
        /// holds a store's tree, and writes nothing into any other file.
        existingStoreOnly
    };
    /// Whether storeObject heeds the record limit (the no-limit flag 0)
    /// or stores regardless (1).
    enum class RecordLimit : std::uint8_t { heeded, ignored };

    /// A closed store: no file, an empty record index, no name, error flag 0.
    MPersistentCompositeOnDiskImp();
    /// Key `key`; opens the file `file` as `mode` allows (see open).
    MPersistentCompositeOnDiskImp(const RWCString& file, const std::uint32_t& key,
                                  OpenMode mode = OpenMode::openOrCreate);
    /// A closed store with the other's key and serial, no name and no records.
    MPersistentCompositeOnDiskImp(const MPersistentCompositeOnDiskImp& other);
    MPersistentCompositeOnDiskImp& operator=(const MPersistentCompositeOnDiskImp&) = delete;
    /// Closes the file (writing the record index), then lets go of the
    /// records; a file asked to be removed goes once nothing uses it.
    ~MPersistentCompositeOnDiskImp() override;

    // ---- File --------------------------------------------------------------

    /// Opens the store's file, or creates it (existingStoreOnly: opens only
    /// a non-empty file whose tree has the store's key length and kind,
    /// and refuses every other file untouched). On an existing file the
    /// record index is read back from "IndexOfRecords", whose key and block
    /// are then removed; on a new file the index starts empty. Returns the
    /// file's error state; on failure (no file, a damaged one, or a file
    /// another store of this process has open) the error flag is set, the
    /// file is left as it was and the store holds no records.
    int open();
    /// Writes the record index into a block of its size under
    /// "IndexOfRecords" and flushes, each step only while the file reports
    /// no error (an error sets the error flag); then lets go of the B-tree
    /// and the file. Safe to call on a closed store.
    void close();
    /// The name the store was opened with.
    RWCString fileName() const { return fileName_; }
    /// 0, or the Error value saying why the store failed (a file error, or
    /// no file could be opened).
    std::int32_t errorState() const;
    /// errorState with the on-disk lock held already.
    std::int32_t errorLocked() const;
    /// The system's reason (an errno value) kept with the error, 0 when the
    /// file system gave none (a damaged file, say).
    int systemError() const;
    /// True while the store has its file open.
    bool isOpen() const noexcept { return file_ != nullptr; }
    /// True when the open file's B-tree holds `keyText` (a record's key
    /// text, or indexKey()); false when the store is closed or in error.
    bool containsKey(const RWCString& keyText);
    /// True when the file holds the block of `record` (by its key, or for a
    /// placed record at its offset).
    bool holdsBlock(const GRecord& record);
    /// Number of keys in the open file's B-tree: one per stored object at
    /// every depth whose record does not name its block, and one per shared
    /// state member (the index has none while the file is open); 0 when
    /// closed.
    std::uint32_t keyCount() const;

    // ---- Storing and reading ------------------------------------------------

    /// From now on, members of graphic states that records share are
    /// written once for the file (only for a file no one reads after this
    /// run: older readers do not know the form).
    void shareStateMembers() noexcept
    {
        writeMemo_.setSharer(this);
        sharesMembers_ = true;
    }

    /// Stores `object` and returns its record; an empty record when the
    /// store is in error, has no file, or refuses the object for the record
    /// limit (RecordLimit::heeded only). A GPageEnd (710) is never refused, nor a
    /// GEndScanLine (703) right after a GStartScanLine (702) or a
    /// GScanLineGraphic (661). A disk-backed composite (781, 606) gets a
    /// GRecordProxy holding its copy; another composite gets a
    /// GRecordComposite with its children stored first, each in a block of
    /// its own; a leaf gets a GRecord. Only the outermost object's record
    /// joins the record index. Takes the on-disk lock.
    GRecordPtr storeObject(const GObject& object, RecordLimit limit);
    /// Writes `object` into a new block under `record`'s key text. When
    /// that key is already in the file (objects and their copies share a
    /// serial), the object is written with a fresh serial that no block of
    /// the file uses, and `record` takes that serial, so nothing stored
    /// before is shadowed. Returns the file's error state (an error sets
    /// the error flag; the block is freed when it was not entered). An
    /// object whose write fails (or, written in place, would pass the end
    /// of its block) is refused: no block is kept for it and the error flag
    /// is set, and the file stays usable, so close still writes the record
    /// index of everything stored before.
    int writeObject(GRecord& record, const GObject& object);
    /// Reads back the object of `record` and removes it, with the blocks
    /// of its stored descendants, from the file; a composite comes back as
    /// an object of its class with its children appended in order (an
    /// MAssociationList takes them with replace, a GResourceMappingList
    /// with addUnique; a child the object does not take is let go). Empty
    /// when the key is not in the file or the block cannot be read.
    GCountedPtr extractObject(GRecord& record);
    /// As extractObject, but everything stays stored.
    GCountedPtr fetchObject(GRecord& record);
    /// Removes the object of `record` (in a file of one run without
    /// reading it back) and stores `replacement` (without the
    /// record limit); the replacement's record is appended to the record
    /// index, from where the calling record operation moves it into the old
    /// record's place. 1 when replaced; 0 when the key is not in the file
    /// (nothing changes) or the replacement could not be stored.
    int replaceObject(GRecord& record, const GObject* replacement);
    /// The record index: its children are the top-level records in store order.
    GRecordComposite& index() noexcept { return index_; }
    const GRecordComposite& index() const noexcept { return index_; }

    // ---- Positional access for the iterator ---------------------------------

    /// Number of top-level records.
    std::uint32_t recordCount() const;
    /// The object of the top-level record at `position`; empty when there
    /// is none.
    GCountedPtr fetchAt(std::uint32_t position);
    /// The class id of the top-level record at `position` (nothing is
    /// read); GObjectIterator::noClassId when there is none.
    RWClassID recordClassId(std::uint32_t position) const;
    /// True when the top-level record at `position` or one of its child
    /// records, at any depth, has class `id`, or one of them is a nested
    /// disk-backed composite; true also when there is no such record.
    bool recordMayHold(std::uint32_t position, RWClassID id) const;
    /// Removes the object of the top-level record at `position` and its
    /// record; false when there is no such record.
    bool extractAt(std::uint32_t position);
    /// Replaces the object of the top-level record at `position`; the
    /// replacement's record takes its place. 1 when replaced, else 0.
    int replaceAt(std::uint32_t position, const GObject* replacement);

    // ---- GObject ---------------------------------------------------------------

    /// The GObject size + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 when the class ids and keys are equal, both stores count the same
    /// stored leaves and both indexes hold the same record objects in the
    /// same order (so two distinct stores are equal only while empty).
    int equalTo(const GObject* other) const override;

    /// storeObject of the target, the record limit heeded; the record is dropped.
    void appendRef(const GCountedPtr& ref) override;
    /// The same as appendRef.
    void insertRef(const GCountedPtr& ref) override;
    GCountedPtr extract(const GObject* object) override;
    GCountedPtr extractByKey(const std::uint32_t& key) override;
    GCountedPtr extractByClassId(const RWClassID& id) override;
    int replaceStoredByKey(const std::uint32_t& key, const GObject* replacement) override;
    int replaceStoredByClassId(const RWClassID& id, const GObject* replacement) override;
    /// Replaces the first stored object whose serial is old's serial.
    virtual int replaceStored(const GObject* old, const GObject* replacement);
    /// Empties the B-tree and the file, forgets every record and opens the
    /// file again, which clears the error flag.
    void clear() override;
    GCountedPtr fetchByKey(const std::uint32_t& key) const override;
    GCountedPtr fetchByClassId(const RWClassID& id) const override;
    GCountedPtr fetch(const GObject* object) const override;
    /// This store.
    GObject* isComposite() const override;
    /// Both: the number of stored leaf records (a stored composite counts
    /// its children, a nested disk-backed composite 1).
    int entries() const override;
    int treeSize() const override;
    /// A new MPersistentCompositeOnDiskIterator, owned by the caller; it
    /// must not outlive the attachment that keeps this store alive.
    GObjectIterator* newIterator() const override;

    /// Test-only: the record limit storeObject applies (maxRecords unless
    /// set); 0 restores the default.
    static void setRecordLimit(std::uint32_t limit) noexcept;

private:
    bool fileFailed() const;
    /// Before the first change of an opened file: frees the index's key and
    /// block (false, and the error set, when that fails).
    bool releaseHeldIndex();
    void setErrorFromFile();
    /// Keeps `cause` unless an earlier error is kept already.
    void fail(Error cause) noexcept;
    /// Why the file or its tree failed, from what they report (ioError
    /// when they fail without saying why).
    Error causeFromFile() const noexcept;
    /// What the file or its tree report, none when they report nothing.
    Error reportedCause() const noexcept;
    /// fail() with what the file or tree report, else with `otherwise`.
    void failWith(Error otherwise) noexcept;
    bool keyInFile(const char* keyText);
    GCountedPtr readObject(GRecord& record, bool remove);
    GObject* renamedCopy(const GObject& object);
    /// Writes the record of `object` into a new block; its offset, or
    /// RWNIL when the file failed or the object was refused (the error
    /// flag set, the file sound).
    RWoffset writeBlock(const RWCollectable& object);
    /// writeObject with the on-disk lock held already.
    int writeLocked(GRecord& record, const GObject& object);
    /// Whether a record may be written straight into the file past its end
    /// of data (a held file of one run, no record being written into it).
    bool writesAtTail() const noexcept;
    /// Writes the record of `object` past the end of data and gives it the
    /// block allocate() picks (moving it there when that is a free block);
    /// false, the file's error cleared, when the record could not be written.
    bool writeAtTail(const RWCollectable& object, RWoffset& at);
    /// Writes the record of `object` into a block of the size it reports,
    /// unable to pass its end (the error flag set when it would).
    RWoffset writeReportedSize(const RWCollectable& object);
    /// An object whose record could not be written into the block at `at`:
    /// the block goes back, the store keeps the error refused; RWNIL.
    RWoffset refuseBlock(RWoffset at);
    std::uint32_t shareMember(const std::uint8_t* bytes, std::size_t size) override;
    /// Writes the members shared while a record was being written at the
    /// tail; false when one could not be written.
    bool writeDeferredShares();
    /// In a file of one run: removes the blocks of `record` and its
    /// children without reading them back; false, nothing done, where they
    /// must be read to go (a proxy's handle has effects of its own).
    bool dropBlocks(GRecord& record);
    /// Reads the shared members written since the last call (before a record).
    void loadSharedMembers();
    void forgetSharedMembers() noexcept;
    GObject* sharedMember(std::uint32_t number, const std::vector<RWCollectable*>*& inner) override;

    std::unique_ptr<RWFileManager> file_;
    std::unique_ptr<RWBTreeOnDisk> tree_;
    GRecordComposite index_{GRecordComposite::Role::index};
    RWCString fileName_;
    std::string claimedPath_; // resolved path while this store has the file claimed
    std::int32_t error_ = 0;
    int systemError_ = 0; // the file system's reason for error_, when it gave one
    // The index block read at open, still in the file until the first change.
    bool indexHeld_ = false;
    std::uint32_t storingDepth_ = 0; // composites whose children storeObject is storing now
    // The class id storeObject stored last in this store: the record limit
    // lets a scan line's end through only right after a scan line.
    RWClassID lastStoredClassId_ = 0xFFFF;
    OpenMode mode_ = OpenMode::openOrCreate;
    mutable bool searching_ = false; // a search of this store is under way (stores may name each other)
    GRepeatedStateMemo stateMemo_; // the graphic state last read back
    GStateWriteMemo writeMemo_;    // the members of the graphic state last written
    // Shared state members: the next number to try, and those read back.
    std::uint32_t nextShared_ = 1;
    struct SharedMember {
        GCountedPtr member;
        std::vector<RWCollectable*> inner; // numbered within its record, in order
    };
    std::unordered_map<std::uint32_t, SharedMember> sharedRead_;
    std::uint32_t sharedReadUpTo_ = 0; // members 1 to this read back
    bool sharedLoaded_ = false;        // none written since they were read
    bool sharesMembers_ = false;       // a file of one run (shareStateMembers)
    // While a record is written at the file's tail, members it shares wait
    // for their blocks until its own block is placed.
    struct DeferredShare {
        std::uint32_t number = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<DeferredShare> deferredShares_;
    bool deferShares_ = false;
};
