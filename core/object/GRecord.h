#pragma once
// A record of a disk-backed store: it stands for one stored object and
// remembers the object's class id, serial and key, so that the object can
// be found by any of the three without reading the file. The record reads
// the object back, removes it or replaces it through the store it is given
// (the store that holds the object's block).
//
// Records are persistable but are not GObjects: they derive from
// RWCollectable directly and carry their own reference count, so that
// GRecordPtr can share them. GRecordComposite stands for a stored composite
// and GRecordProxy for a disk-backed composite stored inside another store.
//
// Matching: a record matches a class id when its class id equals it, a key
// when its key equals it, and an object when its serial equals the
// object's serial().
//
// Stored form (saveGuts; the same values in the same order on virtual
// streams), 14 bytes in the binary form:
//   u32 version (1), u16 class id, u32 serial, u32 key
// A record of a file of one run (a spooled page) names its object's block
// itself, so that file's tree holds no key per record: 18 bytes,
//   u32 version (2), u16 class id, u32 serial, u32 key, u32 block offset

#include "GClassIds.h"
#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "RWCString.h"
#include "RWCollectable.h"
#include "RWReference.h"

#include <cstdint>

class GObject;
class GRecordPtr;
class MPersistentCompositeOnDiskImp;
class RWFile;
class RWvistream;
class RWvostream;

class GRecord : public RWCollectable {
public:
    /// The version word of this class's stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The version word of a record that names its block (placed).
    static constexpr std::uint32_t placedVersion() noexcept { return 2; }

    /// Class id, serial and key 0, no references. Such a record is only
    /// ever filled by a restore or used as a store's record index.
    GRecord() noexcept = default;
    /// The class id (isA), serial and key of `object`; no references.
    explicit GRecord(const GObject& object) noexcept;
    /// The same class id, serial and key; the copy starts without references.
    GRecord(const GRecord& other) noexcept;
    GRecord& operator=(const GRecord& other) noexcept;
    ~GRecord() override;

    // ---- Identity --------------------------------------------------------

    RWClassID& classId() noexcept { return classId_; }
    const RWClassID& classId() const noexcept { return classId_; }
    std::uint32_t& serial() noexcept { return serial_; }
    const std::uint32_t& serial() const noexcept { return serial_; }
    std::uint32_t& key() noexcept { return key_; }
    const std::uint32_t& key() const noexcept { return key_; }
    /// The name of the object's block in the store's file: the serial in
    /// lowercase hexadecimal without prefix or leading zeros ("1a" for 26,
    /// "0" for 0).
    RWCString keyText() const;
    static RWCString keyTextOf(std::uint32_t serial);
    /// The same text, NUL-terminated in place: the store names a block on
    /// every record it writes or reads, so no string is made for it.
    struct KeyChars {
        char text[9];
        const char* data() const noexcept { return text; }
    };
    KeyChars keyChars() const noexcept { return keyCharsOf(serial_); }
    static KeyChars keyCharsOf(std::uint32_t serial) noexcept;
    /// The offset of the object's block when the record names it (a file
    /// of one run), else RWNIL: the store then finds it by keyText.
    RWoffset& block() noexcept { return block_; }
    const RWoffset& block() const noexcept { return block_; }
    bool placed() const noexcept { return block_ != RWNIL; }

    // ---- Reference count (for GRecordPtr) --------------------------------

    std::uint32_t references() const noexcept { return refs_.references(); }
    void addReference() noexcept { refs_.addReference(); }
    /// Drops one reference; returns how many remain (0: the caller deletes).
    std::uint32_t removeReference() noexcept { return refs_.removeReference(); }

    // ---- Collectable protocol ---------------------------------------------

    GCOLLECTABLE_DECLARE(GRecord)
    /// 14, or 18 for a placed record.
    std::uint32_t binaryStoreSize() const override;
    /// 1 when `other` is a record of the same class with the same class id,
    /// serial and key (subclasses add what they hold).
    RWBoolean isEqual(const RWCollectable* other) const override;
    /// Reads the version word; any value but 1 or 2 stops the restore there
    /// and the record keeps what it had. Otherwise reads the three fields
    /// (and for 2 the block offset).
    GSTORED_FORM

    // ---- Record operations --------------------------------------------------
    // Searches run depth first in store order: a record before its
    // children, a child's subtree before its next sibling, and for a proxy
    // the nested store before the proxy's next sibling. The extract and
    // fetch families return a counted pointer to a fresh object read from
    // the file (a handle without target when nothing matched or the block
    // could not be read); extract also removes the object from the file.
    // The replace family returns 1 when an object was replaced, else 0; the
    // caller keeps `replacement`. A record whose block is gone from the file
    // reads back as nothing and replaces nothing.

    /// The record itself when it holds child records (GRecordComposite), else null.
    virtual GRecord* children();
    /// Appends a child record; only GRecordComposite keeps it.
    virtual void appendChild(const GRecordPtr& child);

    virtual GCountedPtr extractByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store);
    virtual GCountedPtr extractByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store);
    virtual GCountedPtr extract(const GObject* object, MPersistentCompositeOnDiskImp& store);
    virtual int replaceStoredByClassId(const RWClassID& id, const GObject* replacement,
                                       MPersistentCompositeOnDiskImp& store);
    virtual int replaceStoredByKey(const std::uint32_t& key, const GObject* replacement,
                                   MPersistentCompositeOnDiskImp& store);
    virtual int replaceStored(const GObject* old, const GObject* replacement,
                              MPersistentCompositeOnDiskImp& store);
    virtual GCountedPtr fetchByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store);
    virtual GCountedPtr fetchByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store);
    virtual GCountedPtr fetch(const GObject* object, MPersistentCompositeOnDiskImp& store);
    /// Stored leaf records: 1 here and for a proxy; a composite record
    /// counts its children's entries and not itself.
    virtual int entries() const;

    /// Matching as described above; a null object matches nothing.
    bool matchesClassId(RWClassID id) const noexcept { return classId_ == id; }
    bool matchesKey(std::uint32_t key) const noexcept { return key_ == key; }
    bool matchesObject(const GObject* object) const noexcept;

    /// Reads one polymorphic record that a record holder keeps through a
    /// GRecordPtr: null for a null record, a failed read, or an object that
    /// is not a record (it is dropped, and later references to it restore
    /// as null). A reference to a record read earlier in the same operation
    /// is shared only while a counted holder has it; otherwise it is null.
    static GRecord* restoreRecord(RWvistream& s);
    static GRecord* restoreRecord(RWFile& f);
    /// True when the last restoreGuts of this record met a version word it
    /// does not accept (in any class part); the record then kept what it
    /// had from that part on.
    bool restoreRefused() const noexcept { return restoreRefused_; }

protected:
    /// The part of isEqual that compares the three fields.
    bool sameFields(const GRecord& other) const noexcept;
    /// Marks the restore in progress as refused (a subclass's own version
    /// word was not accepted).
    void refuseRestore() noexcept { restoreRefused_ = true; }

private:
    template <typename In> void restoreFields(In& in);
    /// A plain record read in place from a held file; null when the next
    /// bytes are anything else (the general restore then reads them).
    static GRecord* restorePlain(RWFile& f);

    RWReference refs_;
    RWClassID classId_ = 0;
    std::uint32_t serial_ = 0;
    std::uint32_t key_ = 0;
    RWoffset block_ = RWNIL;
    bool restoreRefused_ = false;
};
