#include "GRecord.h"

#include "GClassRegistration.h"
#include "GObject.h"
#include "GRecordPtr.h"
#include "GStoredFields.h"
#include "MPersistentCompositeOnDiskImp.h"

#include <charconv>

GCOLLECTABLE_DEFINE(GRecord)

namespace {

template <typename In> GRecord* restoreRecordFrom(In& in)
{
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

GRecord::GRecord(const GRecord& other) noexcept
    : RWCollectable(other), classId_(other.classId_), serial_(other.serial_), key_(other.key_)
{
}

GRecord& GRecord::operator=(const GRecord& other) noexcept
{
    if (this != &other) {
        classId_ = other.classId_;
        serial_ = other.serial_;
        key_ = other.key_;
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
    char text[9];
    auto [end, ec] = std::to_chars(text, text + sizeof text, serial, 16);
    (void)ec; // eight hex digits always fit
    return RWCString(text, static_cast<std::size_t>(end - text));
}

std::uint32_t GRecord::binaryStoreSize() const
{
    return RWCollectable::binaryStoreSize() + 14;
}

bool GRecord::sameFields(const GRecord& other) const noexcept
{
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

void GRecord::saveGuts(RWvostream& s) const
{
    RWCollectable::saveGuts(s);
    gstored::put(s, version());
    gstored::put(s, classId_);
    gstored::put(s, serial_);
    gstored::put(s, key_);
}

void GRecord::saveGuts(RWFile& f) const
{
    RWCollectable::saveGuts(f);
    gstored::put(f, version());
    gstored::put(f, classId_);
    gstored::put(f, serial_);
    gstored::put(f, key_);
}

template <typename In> void GRecord::restoreFields(In& in)
{
    restoreRefused_ = false;
    RWCollectable::restoreGuts(in);
    std::uint32_t ver = 0;
    if (!gstored::get(in, ver))
        return;
    if (ver != version()) {
        restoreRefused_ = true;
        return;
    }
    RWClassID id = 0;
    std::uint32_t serial = 0;
    std::uint32_t key = 0;
    if (gstored::get(in, id) && gstored::get(in, serial) && gstored::get(in, key)) {
        classId_ = id;
        serial_ = serial;
        key_ = key;
    }
}

void GRecord::restoreGuts(RWvistream& s)
{
    restoreFields(s);
}

void GRecord::restoreGuts(RWFile& f)
{
    restoreFields(f);
}

GRecord* GRecord::restoreRecord(RWvistream& s)
{
    return restoreRecordFrom(s);
}

GRecord* GRecord::restoreRecord(RWFile& f)
{
    return restoreRecordFrom(f);
}

bool GRecord::matchesObject(const GObject* object) const noexcept
{
    return object && object->serial() == serial_;
}

// ---- Record operations: a leaf record looks at itself only ------------------

GRecord* GRecord::children()
{
    return nullptr;
}

void GRecord::appendChild(const GRecordPtr&) {}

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
