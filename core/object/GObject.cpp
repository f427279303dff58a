#include "GObject.h"

#include "GEmptyIterator.h"
#include "MPersistentComposite.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <typeinfo>

namespace {

// Constant-initialised, so no object built during library load can see it
// before it is set up. Hosts call in from several threads: atomic.
constinit std::atomic<std::uint32_t> nextSerial{0};
// Each thread takes serials from the counter a block at a time and hands
// them out itself: one atomic step per block rather than per object. A
// block taken before the counter was last set is given up.
constexpr std::uint32_t serialBlockSize = 256;
constinit std::atomic<std::uint32_t> serialEpoch{0};
struct SerialBlock {
    std::uint32_t next = 0;
    std::uint32_t left = 0;
    std::uint32_t epoch = 0;
};
// The library is linked by its hosts, not opened late: its few bytes of
// thread storage are reached directly rather than through a look-up call.
[[gnu::tls_model("initial-exec")]] constinit thread_local SerialBlock serialBlock;

bool readU32(RWvistream& s, std::uint32_t& v)
{
    s >> v;
    return s.good();
}

bool readU32(RWFile& f, std::uint32_t& v)
{
    return f.Read(v) && !f.Error();
}

// Version, key and serial of an object part in one take from a held file,
// when the version is the one expected; false, nothing read, otherwise
// (the general reads then refuse or fail as they must).
bool takeObjectFields(RWFile& f, std::uint32_t expected, std::uint32_t& key, std::uint32_t& serial)
{
    constexpr std::size_t bytes = 12;
    const std::uint8_t* p = f.peekHeld(bytes);
    if (!p || RWFile::le32(p) != expected)
        return false;
    (void)f.takeHeld(bytes);
    key = RWFile::le32(p + 4);
    serial = RWFile::le32(p + 8);
    return true;
}

bool takeObjectFields(RWvistream&, std::uint32_t, std::uint32_t&, std::uint32_t&)
{
    return false;
}

// Forgets what was read since `mark` (the object a holder does not keep and
// all that was read inside its record), then deletes the object unless it
// is `shared` with a counted holder. Forgetting first: nothing may find the
// object in the identity table once it is gone.
template <typename In> void dropRead(In& in, std::size_t mark, RWCollectable* object, bool shared) noexcept
{
    RWCollectable::forgetRestoredSince(in, mark);
    if (!shared)
        delete object;
}

// dynamic_cast<GObject*> of every object read back costs a walk of the
// class hierarchy (names compared across libraries); the answer depends on
// the dynamic type only, so a small per-thread table keeps it by type. The
// class id is checked too, so a library unloaded and another loaded in its
// place cannot reuse an answer.
GObject* asObject(RWCollectable* got)
{
    struct Entry {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;
        RWClassID id = 0;
        bool object = false;
    };
    // Two ways per set: two classes a page alternates between may share a
    // set by their type's address, and would otherwise evict each other.
    constexpr std::size_t slots = 64;
    thread_local Entry table[slots];
    const std::type_info* type = &typeid(*got);
    const RWClassID id = got->isA();
    const std::size_t set = ((reinterpret_cast<std::uintptr_t>(type) >> 4) % (slots / 2)) * 2;
    Entry* e = &table[set];
    if (e->type != type || e->id != id) {
        Entry& other = table[set + 1];
        if (other.type == type && other.id == id) {
            std::swap(*e, other); // the latest first
        } else {
            GObject* cast = dynamic_cast<GObject*>(got);
            other = *e;
            e->type = type;
            e->id = id;
            e->object = cast != nullptr;
            e->offset = cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(got) : 0;
            return cast;
        }
    }
    return e->object ? reinterpret_cast<GObject*>(reinterpret_cast<char*>(got) + e->offset) : nullptr;
}

template <typename In> GObject* restoreChildFrom(In& in, GObject::Holding holding)
{
    // A record of an object read earlier in the same operation comes back as
    // that object again. It is new when the read numbered it: the mark grew
    // and the object at the old mark is this one. Inside a restore the mark
    // is never 0 (the object being read holds number 0 or later), so 0
    // means an outermost read, which can only give a new object.
    std::size_t before = RWCollectable::restoreMark(in);
    RWCollectable* got = RWCollectable::tryRecursiveRestore(in);
    if (!got)
        return nullptr;
    bool fresh = before == 0 ||
                 (RWCollectable::restoreMark(in) > before && RWCollectable::restoredAt(in, before) == got);
    GObject* obj = asObject(got);

    if (!fresh) {
        if (!obj)
            return nullptr; // someone else owns it
        // Sharing is sound only among counted holders. An object without a
        // counted holder is owned outright elsewhere: the caller gets a copy.
        if (holding == GObject::Holding::counted && obj->references() > 0)
            return obj;
        return static_cast<GObject*>(obj->copy());
    }
    if (!obj) {
        dropRead(in, before, got, false);
        return nullptr;
    }
    return obj;
}

} // namespace

GObject::GObject() noexcept
{
    assignSerial();
}

GObject::GObject(const std::uint32_t& key) noexcept : key_(key)
{
    assignSerial();
}

GObject::GObject(const GObject& other) noexcept
    : RWCollectable(other), key_(other.key_), serial_(other.serial_)
{
}

GObject& GObject::operator=(const GObject& other) noexcept
{
    if (this != &other) {
        key_ = other.key_;
        serial_ = other.serial_;
    }
    return *this;
}

GObject::~GObject() = default;

std::uint32_t GObject::assignSerial() noexcept
{
    SerialBlock& block = serialBlock;
    const std::uint32_t epoch = serialEpoch.load(std::memory_order_acquire);
    std::uint32_t serial;
    do {
        if (block.left == 0 || block.epoch != epoch) {
            block.next = nextSerial.fetch_add(serialBlockSize, std::memory_order_relaxed);
            block.left = serialBlockSize;
            block.epoch = epoch;
        }
        serial = block.next++;
        --block.left;
    } while (serial == 0); // the counter's start, and where it wraps
    serial_ = serial;
    return serial;
}

void GObject::setSerialCounter(std::uint32_t next) noexcept
{
    nextSerial.store(next, std::memory_order_relaxed);
    serialEpoch.fetch_add(1, std::memory_order_release);
}

// At or above every serial handed out since the counter was last set (the
// threads' blocks come from below it): a test sets it back to this value
// and no serial is handed out twice.
std::uint32_t GObject::serialCounter() noexcept
{
    return nextSerial.load(std::memory_order_relaxed);
}

void GObject::clearEmbeddedSerials() {}

void GObject::clearSerials()
{
    serial_ = 0;
    clearEmbeddedSerials();
    if (!isComposite())
        return;
    std::unique_ptr<GObjectIterator> it(newIterator());
    while (it && (*it)())
        if (GObject* child = it->key())
            child->clearSerials();
}

int GObject::sameIdentity(const GObject* a, const GObject* b) noexcept
{
    if (!a || !b)
        return 0;
    return a->familyId() == b->familyId() && a->key_ == b->key_ ? 1 : 0;
}

std::uint32_t GObject::binaryStoreSize() const
{
    return RWCollectable::binaryStoreSize() + 12;
}

int GObject::compareTo(const RWCollectable* other) const
{
    const RWCollectable* self = this;
    if (self == other)
        return 0;
    return std::less<const RWCollectable*>()(self, other) ? -1 : 1;
}

RWBoolean GObject::isEqual(const RWCollectable* other) const
{
    if (!other || other->isA() != isA())
        return 0;
    const GObject* o = dynamic_cast<const GObject*>(other);
    return o && equalTo(o) ? 1 : 0;
}

void GObject::saveGuts(RWvostream& s) const
{
    RWCollectable::saveGuts(s);
    s << version() << key_ << serial_;
}

void GObject::saveGuts(RWFile& f) const
{
    RWCollectable::saveGuts(f);
    // One write for the three: every object of every spooled record passes here.
    const std::uint32_t fields[] = {version(), key_, serial_};
    f.Write(fields, 3);
}

template <typename In> void GObject::restoreParts(In& in)
{
    restoreRefused_ = false;
    RWCollectable::restoreGuts(in);
    std::uint32_t key = 0;
    std::uint32_t serial = 0;
    if (!takeObjectFields(in, version(), key, serial) &&
        (!acceptVersionFrom(in, version(), OnFailedRead::stop) || !readU32(in, key) || !readU32(in, serial)))
        return;
    key_ = key;
    if (serial != 0)
        serial_ = serial;
}

void GObject::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GObject::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

template <typename In>
bool GObject::acceptVersionFrom(In& in, std::uint32_t expected, OnFailedRead onFailedRead)
{
    if (restoreRefused_)
        return false;
    std::uint32_t version = 0;
    if (!readU32(in, version)) {
        if (onFailedRead == OnFailedRead::refuse)
            restoreRefused_ = true;
        return false;
    }
    if (version != expected) {
        restoreRefused_ = true;
        return false;
    }
    return true;
}

bool GObject::acceptVersion(RWvistream& s, std::uint32_t expected, OnFailedRead onFailedRead)
{
    return acceptVersionFrom(s, expected, onFailedRead);
}

bool GObject::acceptVersion(RWFile& f, std::uint32_t expected, OnFailedRead onFailedRead)
{
    return acceptVersionFrom(f, expected, onFailedRead);
}

GObject* GObject::restoreChild(RWvistream& s, Holding holding)
{
    return restoreChildFrom(s, holding);
}

GObject* GObject::restoreChild(RWFile& f, Holding holding)
{
    return restoreChildFrom(f, holding);
}

void GObject::dropRestored(RWvistream& s, std::size_t mark, GObject* object) noexcept
{
    dropRead(s, mark, object, object && object->references() > 0);
}

void GObject::dropRestored(RWFile& f, std::size_t mark, GObject* object) noexcept
{
    dropRead(f, mark, object, object && object->references() > 0);
}

std::uint32_t GObject::restoredTreeSize() const
{
    if (!isComposite())
        return 1;
    int size = treeSize();
    return size < 1 ? 1u : static_cast<std::uint32_t>(size);
}

bool GObject::addRestoredTreeSize(std::uint32_t& total, const GObject& child)
{
    std::uint64_t sum = std::uint64_t{total} + child.restoredTreeSize();
    total = sum > maxRestoredTreeSize ? maxRestoredTreeSize + 1 : static_cast<std::uint32_t>(sum);
    return total <= maxRestoredTreeSize;
}

int GObject::isKindOf(RWClassID id) const
{
    return id == GClassId::GObject ? 1 : 0;
}

int GObject::equalTo(const GObject* other) const
{
    return other && other->key_ == key_ ? 1 : 0;
}

int GObject::notEqualTo(const GObject* other) const
{
    return equalTo(other) ? 0 : 1;
}

// ---- Leaf defaults of the tree interface ----------------------------------

void GObject::append(GObject*) {}

void GObject::prepend(GObject*) {}

GObject* GObject::remove(const GObject*)
{
    return nullptr;
}

GObject* GObject::removeByKey(const std::uint32_t&)
{
    return nullptr;
}

GObject* GObject::removeByClassId(const RWClassID&)
{
    return nullptr;
}

int GObject::replaceByKey(const std::uint32_t&, const GObject*)
{
    return 0;
}

int GObject::replaceByClassId(const RWClassID&, const GObject*)
{
    return 0;
}

int GObject::replace(const GObject*, const GObject*)
{
    return 0;
}

int GObject::replaceByKind(const RWClassID&, const GObject*)
{
    return 0;
}

void GObject::appendRef(const GCountedPtr&) {}

void GObject::insertRef(const GCountedPtr&) {}

GCountedPtr GObject::extract(const GObject*)
{
    return GCountedPtr();
}

GCountedPtr GObject::extractByKey(const std::uint32_t&)
{
    return GCountedPtr();
}

GCountedPtr GObject::extractByClassId(const RWClassID&)
{
    return GCountedPtr();
}

int GObject::replaceStoredByKey(const std::uint32_t&, const GObject*)
{
    return 0;
}

int GObject::replaceStoredByClassId(const RWClassID&, const GObject*)
{
    return 0;
}

void GObject::clear() {}

GObject* GObject::findByKey(const std::uint32_t& key) const
{
    keyLeaf_.store(true, std::memory_order_relaxed);
    return key_ == key ? const_cast<GObject*>(this) : nullptr;
}

GObject* GObject::findByClassId(const RWClassID& id) const
{
    return isA() == id ? const_cast<GObject*>(this) : nullptr;
}

GObject* GObject::find(const GObject* object) const
{
    return equalTo(object) ? const_cast<GObject*>(this) : nullptr;
}

GObject* GObject::findByKind(const RWClassID& id) const
{
    return isKindOf(id) ? const_cast<GObject*>(this) : nullptr;
}

GObject* GObject::collectByClassId(const RWClassID& id, GObject* target) const
{
    if (target && isA() == id)
        target->append(const_cast<GObject*>(this));
    return target;
}

GObject* GObject::collectByKey(const std::uint32_t& key, GObject* target) const
{
    if (target && key_ == key)
        target->append(const_cast<GObject*>(this));
    return target;
}

GObject* GObject::collectByKind(const RWClassID& id, GObject* target) const
{
    if (target && isKindOf(id))
        target->append(const_cast<GObject*>(this));
    return target;
}

namespace {

GObject* selectSelf(const GObject* self, bool matches)
{
    if (!matches)
        return nullptr;
    auto* result = new MPersistentComposite;
    result->append(const_cast<GObject*>(self));
    return result;
}

} // namespace

GObject* GObject::selectByKey(const std::uint32_t& key) const
{
    return selectSelf(this, key_ == key);
}

GObject* GObject::selectByClassId(const RWClassID& id) const
{
    return selectSelf(this, isA() == id);
}

GObject* GObject::selectByKind(const RWClassID& id) const
{
    return selectSelf(this, isKindOf(id) != 0);
}

GCountedPtr GObject::fetchByKey(const std::uint32_t& key) const
{
    return key_ == key ? GCountedPtr(const_cast<GObject*>(this)) : GCountedPtr();
}

GCountedPtr GObject::fetchByClassId(const RWClassID& id) const
{
    return isA() == id ? GCountedPtr(const_cast<GObject*>(this)) : GCountedPtr();
}

GCountedPtr GObject::fetch(const GObject* object) const
{
    return equalTo(object) ? GCountedPtr(const_cast<GObject*>(this)) : GCountedPtr();
}

GObject* GObject::isComposite() const
{
    return nullptr;
}

int GObject::entries() const
{
    return 1;
}

int GObject::treeSize() const
{
    return 1;
}

GObjectIterator* GObject::newIterator() const
{
    return new GEmptyIterator;
}

RWClassID GObject::familyId() const
{
    return isA();
}

GObject* GObject::deepCopy() const
{
    if (!isComposite())
        return static_cast<GObject*>(copy());
    auto* result = static_cast<GObject*>(newSpecies());
    if (!result)
        return nullptr;
    result->setKey(key_);
    std::unique_ptr<GObjectIterator> it(newIterator());
    while (it && (*it)())
        if (GObject* child = it->key())
            result->append(child->deepCopy());
    return result;
}
