/*
 * Implements the leaf record: copying, comparing, saving and restoring its identity fields, and
 * passing itself to a store when a search matches. Restoring from a file first tries to take a
 * plain record straight from held bytes, and otherwise goes through the general polymorphic
 * restore, as the stream form does from the start. Both ways number the record in the restore
 * operation, so later references to it resolve alike. The byte layout is written and read in
 * several places, which must agree on order and widths. The search operations only test the
 * record's own fields and leave the file work to the store.
 */
#include "GRecord.h"

#include "GClassRegistration.h"
#include "GObject.h"
#include "GRecordPtr.h"
#include "GStoredFields.h"
#include "MPersistentCompositeOnDiskImp.h"
#include "RWFile.h"
#include "RWReadTable.h"

#include <charconv>

GCOLLECTABLE_DEFINE(GRecord)

namespace {

template <typename In> GRecord* restoreRecordFrom(In& in)
{
    // The mark is taken before the restore so that a newly read object can be told from a
    // reference to an earlier one: a new object sits at the position the mark had. A mark of 0
    // means that nothing was read before, so the result counts as fresh.
    std::size_t before = RWCollectable::restoreMark(in);
    RWCollectable* got = RWCollectable::tryRecursiveRestore(in);
    if (!got)
        return nullptr;
    bool fresh = before == 0 ||
                 (RWCollectable::restoreMark(in) > before && RWCollectable::restoredAt(in, before) == got);
    auto* record = dynamic_cast<GRecord*>(got);
    if (!fresh) {
        // Someone read it earlier in this operation. Only a counted holder
        // can share it; anything else stays with its owner.
        return record && record->references() > 0 ? record : nullptr;
    }
    // A fresh object of another class is owned by nobody else, so it is deleted here. Its entries
    // are forgotten first, or the restore table would keep a pointer to a deleted object for later
    // references.
    if (!record) {
        RWCollectable::forgetRestoredSince(in, before);
        delete got;
    }
    return record;
}

} // namespace

GRecord::GRecord(const GObject& object) noexcept
    : classId_(object.isA()), serial_(object.serial()), key_(object.key())
{
}

// The reference count is left out of the initialisers and starts anew, because the holders of
// `other` do not hold the copy. The refused mark starts cleared too.
GRecord::GRecord(const GRecord& other) noexcept
    : RWCollectable(other), classId_(other.classId_), serial_(other.serial_), key_(other.key_),
      block_(other.block_)
{
}

// The reference count stays as it is: whoever holds this record goes on holding it after its
// fields change.
GRecord& GRecord::operator=(const GRecord& other) noexcept
{
    if (this != &other) {
        classId_ = other.classId_;
        serial_ = other.serial_;
        key_ = other.key_;
        block_ = other.block_;
    }
    return *this;
}

GRecord::~GRecord() = default;

RWCString GRecord::keyText() const
{
    return keyTextOf(serial_);
}

RWCString GRecord::keyTextOf(std::uint32_t serial)
{
    return RWCString(keyCharsOf(serial).data());
}

GRecord::KeyChars GRecord::keyCharsOf(std::uint32_t serial) noexcept
{
    KeyChars key;
    // to_chars writes no terminator, so one byte is kept back for it. The largest serial,
    // 4294967295, gives "ffffffff" and the NUL lands in the ninth byte.
    auto [end, ec] = std::to_chars(key.text, key.text + sizeof key.text - 1, serial, 16);
    (void)ec; // eight hex digits always fit
    *end = '\0';
    return key;
}

std::uint32_t GRecord::binaryStoreSize() const
{
    // 14 is 4 + 2 + 4 + 4 for version, class id, serial and key; a placed record adds 4 for its
    // block. Change it together with saveParts.
    return RWCollectable::binaryStoreSize() + (placed() ? 18 : 14);
}

bool GRecord::sameFields(const GRecord& other) const noexcept
{
    // The block offset is not compared, so a placed and an unplaced record of the same object are
    // equal.
    return classId_ == other.classId_ && serial_ == other.serial_ && key_ == other.key_;
}

RWBoolean GRecord::isEqual(const RWCollectable* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA())
        return 0;
    const auto* o = dynamic_cast<const GRecord*>(other);
    return o && sameFields(*o) ? 1 : 0;
}

// The version word goes out before the fields because it tells the reader whether a block offset
// follows the key. restoreFields, restorePlain and the composite's putPlainRecord rely on this
// same order.
template <typename Out> void GRecord::saveParts(Out& out) const
{
    RWCollectable::saveGuts(out);
    gstored::put(out, placed() ? placedVersion() : version());
    gstored::put(out, classId_);
    gstored::put(out, serial_);
    gstored::put(out, key_);
    if (placed())
        gstored::put(out, static_cast<std::uint32_t>(block_));
}

template <typename In> void GRecord::restoreFields(In& in)
{
    // Cleared on each restore, so that a refusal from an earlier one does not linger.
    restoreRefused_ = false;
    RWCollectable::restoreGuts(in);
    std::uint32_t ver = 0;
    if (!gstored::get(in, ver))
        return;
    if (ver != version() && ver != placedVersion()) {
        restoreRefused_ = true;
        return;
    }
    // Values are read into locals and assigned only once all have arrived; a read that fails
    // halfway leaves the record's old fields intact.
    RWClassID id = 0;
    std::uint32_t serial = 0;
    std::uint32_t key = 0;
    std::uint32_t block = 0;
    if (gstored::get(in, id) && gstored::get(in, serial) && gstored::get(in, key) &&
        (ver == version() || gstored::get(in, block))) {
        classId_ = id;
        serial_ = serial;
        key_ = key;
        // Version 1 carries no offset, so an offset from before the restore must be reset or the
        // record would still pass as placed.
        block_ = ver == version() ? RWNIL : static_cast<RWoffset>(block);
    }
}

template <typename In> void GRecord::restoreParts(In& in)
{
    restoreFields(in);
}

GSTORED_FORM_DEFINE(GRecord)

GRecord* GRecord::restoreRecord(RWvistream& s)
{
    return restoreRecordFrom(s);
}

GRecord* GRecord::restoreRecord(RWFile& f)
{
    // The quick path moves the file position only on success, so after a null the general restore
    // starts at the same byte.
    if (GRecord* plain = restorePlain(f))
        return plain;
    return restoreRecordFrom(f);
}

GRecord* GRecord::restorePlain(RWFile& f)
{
    // A record index holds a plain record per stored object, read at every
    // open of a store: the whole polymorphic record of one (its framing,
    // then version, class id, serial and key) is taken in place when it
    // lies in a held file, numbered as the general restore numbers it.
    constexpr std::uint16_t objectTag = 1;
    constexpr std::size_t bodyBytes = 14;
    constexpr std::size_t placedBodyBytes = bodyBytes + 4;
    constexpr std::size_t bytes = RWCollectable::objectHeaderSize + bodyBytes;
    RWReadTable* table = f.readTable();
    // Without a read table the record could not be numbered. The depth limit and a class filter
    // are left to the general restore to apply.
    if (!table || table->depth >= RWCollectable::maxRestoreDepth || RWCollectable::classFilterInForce())
        return nullptr;
    const std::uint8_t* p = f.peekHeld(bytes);
    // Captures `p` by reference, since the second peek below assigns it again.
    const auto u16 = [&p](std::size_t at) { return static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8)); };
    const auto u32 = [&p](std::size_t at) {
        return static_cast<std::uint32_t>(p[at]) | (static_cast<std::uint32_t>(p[at + 1]) << 8) |
               (static_cast<std::uint32_t>(p[at + 2]) << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24);
    };
    if (!p || u16(0) != objectTag || u16(2) != GClassId::GRecord || u32(8) != 0)
        return nullptr;
    // Body length and version must agree: 18 with version 2, or 14 with version 1. Any other
    // pairing goes to the general restore.
    const bool isPlaced = u32(4) == placedBodyBytes && u32(12) == placedVersion();
    if (!isPlaced && (u32(4) != bodyBytes || u32(12) != version()))
        return nullptr;
    const std::size_t whole = RWCollectable::objectHeaderSize + (isPlaced ? placedBodyBytes : bodyBytes);
    // The first peek covered only an unplaced record, so the longer one is asked for again before
    // its block offset is read.
    if (isPlaced && !(p = f.peekHeld(whole)))
        return nullptr;
    auto* record = new GRecord();
    record->classId_ = u16(16);
    record->serial_ = u32(18);
    record->key_ = u32(22);
    if (isPlaced)
        record->block_ = static_cast<RWoffset>(u32(26));
    // Takes the record's number in the operation; skipping this would shift the numbers of the
    // objects that follow.
    table->entries.push_back({record, false});
    f.SeekTo(f.CurOffset() + static_cast<RWoffset>(whole));
    return record;
}

bool GRecord::matchesObject(const GObject* object) const noexcept
{
    // Only the serial is compared; class id and key play no part.
    return object && object->serial() == serial_;
}

// ---- Record operations: a leaf record looks at itself only ------------------

GRecord* GRecord::children()
{
    return nullptr;
}

void GRecord::appendChild(const GRecordPtr&) {}

// A record that does not match returns an empty handle without calling the store.
GCountedPtr GRecord::extractByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store)
{
    return matchesClassId(id) ? store.extractObject(*this) : GCountedPtr();
}

GCountedPtr GRecord::extractByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store)
{
    return matchesKey(key) ? store.extractObject(*this) : GCountedPtr();
}

GCountedPtr GRecord::extract(const GObject* object, MPersistentCompositeOnDiskImp& store)
{
    return matchesObject(object) ? store.extractObject(*this) : GCountedPtr();
}

int GRecord::replaceStoredByClassId(const RWClassID& id, const GObject* replacement,
                                    MPersistentCompositeOnDiskImp& store)
{
    return matchesClassId(id) ? store.replaceObject(*this, replacement) : 0;
}

int GRecord::replaceStoredByKey(const std::uint32_t& key, const GObject* replacement,
                                MPersistentCompositeOnDiskImp& store)
{
    return matchesKey(key) ? store.replaceObject(*this, replacement) : 0;
}

int GRecord::replaceStored(const GObject* old, const GObject* replacement,
                           MPersistentCompositeOnDiskImp& store)
{
    return matchesObject(old) ? store.replaceObject(*this, replacement) : 0;
}

GCountedPtr GRecord::fetchByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store)
{
    return matchesClassId(id) ? store.fetchObject(*this) : GCountedPtr();
}

GCountedPtr GRecord::fetchByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store)
{
    return matchesKey(key) ? store.fetchObject(*this) : GCountedPtr();
}

GCountedPtr GRecord::fetch(const GObject* object, MPersistentCompositeOnDiskImp& store)
{
    return matchesObject(object) ? store.fetchObject(*this) : GCountedPtr();
}

int GRecord::entries() const
{
    return 1;
}
