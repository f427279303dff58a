/*
 * Adds a list of child records to a record and searches the tree below it. The stored form is the
 * base record, then this class's own version, the child count and each child in order; restoring
 * follows the same steps. Extract, fetch and replace each have one template holding the walk, and
 * the public methods supply a test for a single record and a call that repeats the operation on a
 * child, which is how nested composites are reached. The store does the file work and may append
 * to its index meanwhile, so the loops check the list again after such a call.
 */
#include "GRecordComposite.h"

#include "GClassRegistration.h"
#include "GStoredFields.h"
#include "MPersistentCompositeOnDiskImp.h"
#include "RWFile.h"
#include "RWStoreTable.h"

GCOLLECTABLE_DEFINE(GRecordComposite)

namespace {

// A store's record index holds a plain record per stored object and is
// written at every close: a plain record met for the first time in the
// store operation is put down in one write, framing and fields, and
// numbered as the polymorphic store numbers it.
bool putPlainRecord(RWFile& f, const GRecord& record)
{
    RWStoreTable* table = f.storeTable();
    // Returns false before anything is written, so the caller can still use the polymorphic store.
    // That is needed for subclasses, which hold more than these fields, and for a record already
    // in the table, which has to go out as a reference.
    if (!table || record.isA() != GClassId::GRecord || table->find(&record) >= 0)
        return false;
    constexpr std::uint16_t objectTag = 1;
    const bool placed = record.placed();
    const std::uint32_t bodyBytes = placed ? 18 : 14;
    // Sized for the placed form; only the first `at` bytes are written, 4 fewer for an unplaced
    // record.
    std::uint8_t bytes[RWCollectable::objectHeaderSize + 18];
    std::size_t at = 0;
    // Puts the low byte first, as GRecord::restorePlain reads it: serial 26 in four bytes becomes
    // 1a 00 00 00.
    const auto put = [&bytes, &at](std::uint32_t value, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            bytes[at++] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(objectTag, 2);
    put(GClassId::GRecord, 2);
    // The length counts the bytes after the framing, from the version word on.
    put(bodyBytes, 4);
    put(0, 4); // no objects inside
    put(placed ? GRecord::placedVersion() : GRecord::version(), 4);
    put(record.classId(), 2);
    put(record.serial(), 4);
    put(record.key(), 4);
    if (placed)
        put(static_cast<std::uint32_t>(record.block()), 4);
    // Numbers the record, so that meeting it again in this operation finds it in the table. The
    // reading side adds an entry per record as well, and the two counts must stay in step.
    table->add(&record);
    f.Write(bytes, at);
    return true;
}

} // namespace

GRecordComposite::GRecordComposite(const GObject& object) noexcept : GRecord(object) {}

// Copies the handles and not the records: both composites then share the same children, and a
// change made to a child shows in both.
GRecordComposite::GRecordComposite(const GRecordComposite& other) : GRecord(other), children_(other.children_)
{
}

GRecordComposite& GRecordComposite::operator=(const GRecordComposite& other)
{
    if (this != &other) {
        GRecord::operator=(other);
        children_ = other.children_;
    }
    return *this;
}

GRecordComposite::~GRecordComposite() = default;

std::uint32_t GRecordComposite::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 8 bytes are this class's version word and the child count, written after the base part.
    std::uint32_t size = GRecord::binaryStoreSize() + 8;
    for (const GRecordPtr& child : children_)
        size += RWCollectable::recordStoreSize(child.get());
    return size;
}

RWBoolean GRecordComposite::isEqual(const RWCollectable* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA())
        return 0;
    const auto* o = dynamic_cast<const GRecordComposite*>(other);
    if (!o || !sameFields(*o) || o->children_.size() != children_.size())
        return 0;
    // Children are compared by content and in order, so the same two records in swapped positions
    // make the composites unequal.
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (!children_[i]->isEqual(o->children_[i].get()))
            return 0;
    return 1;
}

void GRecordComposite::saveGuts(RWvostream& s) const
{
    GRecord::saveGuts(s);
    gstored::put(s, version());
    gstored::put(s, count());
    for (const GRecordPtr& child : children_)
        s << static_cast<const RWCollectable*>(child.get());
}

void GRecordComposite::saveGuts(RWFile& f) const
{
    GRecord::saveGuts(f);
    gstored::put(f, version());
    gstored::put(f, count());
    // Children that putPlainRecord declines are stored polymorphically in their turn, which keeps
    // list order. The null test comes first because the helper takes a reference.
    for (const GRecordPtr& child : children_)
        if (!child || !putPlainRecord(f, *child))
            f << static_cast<const RWCollectable*>(child.get());
}

template <typename In> void GRecordComposite::restoreParts(In& in)
{
    // The base part clears the refused mark and may set it again. After a refusal the bytes that
    // follow cannot be interpreted, so reading stops and the old children stay.
    GRecord::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t ver = 0;
    if (!gstored::get(in, ver))
        return;
    if (ver != version()) {
        refuseRestore();
        return;
    }
    // The old children go only once the version is accepted. If the count then fails to read or
    // cannot fit in the input, the list stays empty.
    clearChildren();
    std::uint32_t n = 0;
    // The count is untrusted: each record takes at least a null record's
    // bytes, and the list grows only as records actually arrive.
    if (!gstored::get(in, n) || !gstored::fits(in, n, RWCollectable::nilStoreSize))
        return;
    for (std::uint32_t i = 0; i < n && gstored::good(in); ++i) {
        GRecord* child = GRecord::restoreRecord(in);
        // Null results are skipped because the searches dereference children without a test, and
        // this record is skipped because holding itself would keep it alive for good. The list can
        // therefore end shorter than `n`: three stored entries with one null give two children.
        if (child && child != this)
            children_.emplace_back(child);
    }
}

void GRecordComposite::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GRecordComposite::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

// ---- Child records ------------------------------------------------------------

GRecord* GRecordComposite::children()
{
    return this;
}

void GRecordComposite::appendChild(const GRecordPtr& child)
{
    if (child && child.get() != this)
        children_.push_back(child);
}

void GRecordComposite::clearChildren()
{
    // Swap first: a released record may reach back into this list.
    std::vector<GRecordPtr> old;
    old.swap(children_);
}

// The index must be in range; it is not checked. The handle is moved out before the erase, so the
// record outlives its slot and is released only when the caller lets go.
GRecordPtr GRecordComposite::removeChild(std::size_t i)
{
    GRecordPtr taken = std::move(children_[i]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
    return taken;
}

// An empty list gives an empty handle. replaceWhere uses this to take back a record just appended
// to the index.
GRecordPtr GRecordComposite::takeLast()
{
    if (children_.empty())
        return {};
    GRecordPtr taken = std::move(children_.back());
    children_.pop_back();
    return taken;
}

// The index must be in range, as for removeChild.
void GRecordComposite::replaceChild(std::size_t i, const GRecordPtr& child)
{
    children_[i] = child;
}

bool GRecordComposite::sameChildren(const GRecordComposite& other) const noexcept
{
    return children_ == other.children_;
}

// Nested composites add up their own leaves: two leaf records beside a composite of three make 5,
// and a composite without children counts 0.
int GRecordComposite::entries() const
{
    int total = 0;
    for (const GRecordPtr& child : children_)
        total += child->entries();
    return total;
}

// ---- Searches ------------------------------------------------------------------
// Children are held by a local handle while an operation runs on them: the
// operation may change this list (a replacement's record is appended to the
// store's index, which may be this record).

template <typename Match, typename Op>
GCountedPtr GRecordComposite::extractWhere(Match match, Op op, MPersistentCompositeOnDiskImp& store)
{
    // The store's index stands for no stored object, so it is not tested itself; with its fields
    // at 0, a search for key 0 would otherwise match it. For other composites, a match that yields
    // nothing lets the search go on to the children.
    if (!isIndex() && match(*this)) {
        if (GCountedPtr got = store.extractObject(*this))
            return got;
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        GRecordPtr child = children_[i];
        if (match(*child)) {
            GCountedPtr got = op(*child);
            // The matched record leaves the list even when no object came back. The slot is
            // checked again because the operation may have changed the list, and erasing by index
            // alone could then drop another record.
            if (i < children_.size() && children_[i] == child)
                removeChild(i);
            return got;
        }
        // For a child that does not match, the call searches below it. A record found there is
        // removed by the composite that holds it, so nothing is erased at this level.
        if (GCountedPtr got = op(*child))
            return got;
    }
    return {};
}

template <typename Match, typename Op>
GCountedPtr GRecordComposite::fetchWhere(Match match, Op op, MPersistentCompositeOnDiskImp& store)
{
    if (!isIndex() && match(*this)) {
        if (GCountedPtr got = store.fetchObject(*this))
            return got;
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        GRecordPtr child = children_[i];
        if (GCountedPtr got = op(*child))
            return got;
        // A matching child that gave nothing ends the search. With two children of key 5, an
        // unreadable block for the first returns an empty handle, and the second is not tried.
        if (match(*child))
            return {};
    }
    return {};
}

template <typename Match, typename Op>
int GRecordComposite::replaceWhere(Match match, Op op, const GObject* replacement,
                                   MPersistentCompositeOnDiskImp& store)
{
    if (!isIndex() && match(*this)) {
        // The new record is not placed here: when a parent composite made this call, its own loop
        // matched this record too and moves the new one into the slot.
        if (int done = store.replaceObject(*this, replacement))
            return done;
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        GRecordPtr child = children_[i];
        if (match(*child)) {
            // The count has to be taken before the operation, since growth is the only sign that a
            // record was added. With the index holding a, b, c and b replaced by d, the count goes
            // from 3 to 4, d is taken off the end and the list becomes a, d, c.
            GRecordComposite& index = store.index();
            std::uint32_t before = index.count();
            int done = op(*child);
            // The replacement's record arrived at the end of the index:
            // it takes the old record's place here.
            if (index.count() > before) {
                GRecordPtr moved = index.takeLast();
                if (i < children_.size() && children_[i] == child)
                    replaceChild(i, moved);
            }
            return done;
        }
        // A success below has already put the new record in place at the level that matched, so
        // this level only passes the result up.
        if (op(*child) == 1)
            return 1;
    }
    return 0;
}

// The first function tests one record and the second makes the same virtual call on a child, so
// each kind of record applies its own search.
GCountedPtr GRecordComposite::extractByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store)
{
    return extractWhere([id](const GRecord& r) { return r.matchesClassId(id); },
                        [&](GRecord& r) { return r.extractByClassId(id, store); }, store);
}

GCountedPtr GRecordComposite::extractByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store)
{
    return extractWhere([key](const GRecord& r) { return r.matchesKey(key); },
                        [&](GRecord& r) { return r.extractByKey(key, store); }, store);
}

// A null object matches none of the records, so the walk finds nothing and returns an empty
// handle.
GCountedPtr GRecordComposite::extract(const GObject* object, MPersistentCompositeOnDiskImp& store)
{
    return extractWhere([object](const GRecord& r) { return r.matchesObject(object); },
                        [&](GRecord& r) { return r.extract(object, store); }, store);
}

// Only the first matching child in list order is tried; later records of the same class id are
// left alone even if that replacement fails.
int GRecordComposite::replaceStoredByClassId(const RWClassID& id, const GObject* replacement,
                                             MPersistentCompositeOnDiskImp& store)
{
    return replaceWhere([id](const GRecord& r) { return r.matchesClassId(id); },
                        [&](GRecord& r) { return r.replaceStoredByClassId(id, replacement, store); },
                        replacement, store);
}

int GRecordComposite::replaceStoredByKey(const std::uint32_t& key, const GObject* replacement,
                                         MPersistentCompositeOnDiskImp& store)
{
    return replaceWhere([key](const GRecord& r) { return r.matchesKey(key); },
                        [&](GRecord& r) { return r.replaceStoredByKey(key, replacement, store); },
                        replacement, store);
}

// `old` serves only to supply the serial to look for.
int GRecordComposite::replaceStored(const GObject* old, const GObject* replacement,
                                    MPersistentCompositeOnDiskImp& store)
{
    return replaceWhere([old](const GRecord& r) { return r.matchesObject(old); },
                        [&](GRecord& r) { return r.replaceStored(old, replacement, store); }, replacement,
                        store);
}

// Unlike extraction, this leaves the child lists as they are, so the same object can be fetched
// again.
GCountedPtr GRecordComposite::fetchByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store)
{
    return fetchWhere([id](const GRecord& r) { return r.matchesClassId(id); },
                      [&](GRecord& r) { return r.fetchByClassId(id, store); }, store);
}

GCountedPtr GRecordComposite::fetchByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store)
{
    return fetchWhere([key](const GRecord& r) { return r.matchesKey(key); },
                      [&](GRecord& r) { return r.fetchByKey(key, store); }, store);
}

GCountedPtr GRecordComposite::fetch(const GObject* object, MPersistentCompositeOnDiskImp& store)
{
    return fetchWhere([object](const GRecord& r) { return r.matchesObject(object); },
                      [&](GRecord& r) { return r.fetch(object, store); }, store);
}
