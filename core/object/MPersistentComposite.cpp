/*
 * Implements an ordered list of counted child handles that is itself a GObject, so lists can nest
 * into trees. Removals, replacements and searches by class, kind or object give the childlist
 * helpers two callables: one tests a child, the other passes the request on to that child. The
 * templates removeWhere, replaceWhere and selectWith hold the common steps, and the public methods
 * supply what differs. Operations that alter the list call changed(), and append and restore both
 * add children through pushChild.
 */
#include "MPersistentComposite.h"

#include "ChildList.h"
#include "MPersistentCompositeIterator.h"
#include "RWByteOrder.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <atomic>
#include <memory>

GOBJECT_DEFINE(MPersistentComposite)

namespace {

// The paired overloads here give the stream and the file the same interface, so restoreParts can
// be one template for both.
bool readU32(RWvistream& s, std::uint32_t& v)
{
    s >> v;
    return s.good();
}

bool readU32(RWFile& f, std::uint32_t& v)
{
    return f.Read(v) && !f.Error();
}

bool good(const RWvistream& s)
{
    return s.good();
}

bool good(const RWFile& f)
{
    return !f.Error();
}

void fail(RWvistream& s)
{
    s.setFail();
}

void fail(RWFile& f)
{
    f.SetError();
}

} // namespace

namespace {

// constinit sets the counter up before any run-time initialisation, so lists that are static
// objects can count changes at start-up.
constinit std::atomic<std::uint64_t> changes{0};

} // namespace

std::uint64_t MPersistentComposite::changeStamp() noexcept
{
    // The acquire load pairs with the increment in noteChange: a reader that sees a count also
    // sees what the counting thread wrote before it.
    return changes.load(std::memory_order_acquire);
}

void MPersistentComposite::noteChange() noexcept
{
    changes.fetch_add(1, std::memory_order_acq_rel);
}

MPersistentComposite::MPersistentComposite() = default;

MPersistentComposite::MPersistentComposite(const std::uint32_t& key) : GObject(key) {}

MPersistentComposite::MPersistentComposite(OutsideChangeStamp) noexcept : movesChangeStamp_(false) {}

MPersistentComposite::MPersistentComposite(const MPersistentComposite& other)
    : GObject(other), children_(other.children_), capacity_(other.capacity_),
      restoredTreeSize_(other.restoredTreeSize_), movesChangeStamp_(other.movesChangeStamp_)
{
}

MPersistentComposite& MPersistentComposite::operator=(const MPersistentComposite& other)
{
    // Lists that compare equal are left alone as well, so this list then keeps its own children
    // instead of sharing the source's.
    if (this == &other || equalTo(&other))
        return *this;
    GObject::operator=(other);
    changed();
    std::vector<GCountedPtr> shared(other.children_); // before the old children go
    // The old children are now in the local vector and are released on return, when this list
    // already has its new contents.
    children_.swap(shared);
    capacity_ = other.capacity_;
    restoredTreeSize_ = other.restoredTreeSize_;
    return *this;
}

MPersistentComposite::~MPersistentComposite()
{
    changed();
}

void MPersistentComposite::growIfFull()
{
    // Grows by a fixed step: with 10 children and capacity_ 10, room is reserved for 10 + growth.
    // Callers run this before inserting.
    if (children_.size() >= capacity_) {
        capacity_ = rwbytes::clampTo<std::uint32_t>(children_.size()) + growth;
        children_.reserve(capacity_);
    }
}

void MPersistentComposite::pushChild(GCountedPtr child)
{
    changed();
    growIfFull();
    children_.push_back(std::move(child));
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t MPersistentComposite::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    return GObject::binaryStoreSize() + childlist::storeSize(children_);
}

template <typename Out> void MPersistentComposite::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    childlist::save(out, version(), children_);
}

template <typename In> void MPersistentComposite::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    // Named explicitly so that a derived class's clear is not run in the middle of a restore.
    MPersistentComposite::clear();
    // The list itself counts as 1, as in treeSize, and the children are added to that.
    restoredTreeSize_ = 1;
    std::uint32_t count = 0;
    // If the count cannot be read or is refused, the list stays empty with a tree size of 1.
    if (!readU32(in, count) || !in.checkCount(count, RWCollectable::nilStoreSize))
        return;
    // Taken before the first child is read, so that a refusal further down can drop everything
    // restored since this point.
    const std::size_t mark = RWCollectable::restoreMark(in);
    for (std::uint32_t i = 0; i < count && good(in); ++i) {
        GObject* child = GObject::restoreChild(in, Holding::counted);
        if (!child)
            continue; // the list never holds a null child
        if (child == this)
            continue; // never hold itself, whatever the input says
        if (!addRestoredTreeSize(restoredTreeSize_, *child)) {
            // Everything read for this list goes, so nothing later in the
            // input can reach it.
            GObject::dropRestored(in, mark, child);
            MPersistentComposite::clear();
            restoredTreeSize_ = 1;
            fail(in);
            return;
        }
        // Uses pushChild rather than append, because a derived class may turn append into a no-op
        // and restored children would then be lost.
        pushChild(GCountedPtr(child));
    }
}

std::uint32_t MPersistentComposite::restoredTreeSize() const
{
    return restoredTreeSize_;
}

GSTORED_FORM_DEFINE(MPersistentComposite)

int MPersistentComposite::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || other->key() != key())
        return 0;
    const auto* o = dynamic_cast<const MPersistentComposite*>(other);
    return o ? childlist::equal(children_, o->children_) : 0;
}

// ---- Changes -------------------------------------------------------------------

void MPersistentComposite::append(GObject* object)
{
    // A list holding itself would keep its own count above zero and make tree walks endless.
    if (!object || object == this)
        return;
    if (children_.size() >= entryLimit()) {
        // Refused. Letting go through a counted handle deletes the object
        // only when nobody else holds it.
        GCountedPtr refused(object);
        return;
    }
    pushChild(GCountedPtr(object));
}

void MPersistentComposite::prepend(GObject* object)
{
    if (!object || object == this)
        return;
    growIfFull();
    changed();
    // Every existing child moves up one place, so the one at index 0 is then at index 1.
    children_.insert(children_.begin(), GCountedPtr(object));
}

template <typename Match, typename Recurse>
GObject* MPersistentComposite::removeWhere(Match match, Recurse recurse)
{
    // Called before the search, so it runs even when nothing matches.
    changed();
    return childlist::change<GObject*>(
        children_, match, [this](std::size_t i) { return childlist::take(children_, i); }, recurse);
}

GObject* MPersistentComposite::remove(const GObject* object)
{
    // Matches by address, unlike find, which accepts any object that compares equal.
    return removeWhere([object](const GObject* c) { return c == object; },
                       [object](GObject* c) { return c->remove(object); });
}

GObject* MPersistentComposite::removeByKey(const std::uint32_t& key)
{
    return removeWhere([&key](const GObject* c) { return c->key() == key; },
                       [&key](GObject* c) { return c->removeByKey(key); });
}

GObject* MPersistentComposite::removeByClassId(const RWClassID& id)
{
    return removeWhere([&id](const GObject* c) { return c->isA() == id; },
                       [&id](GObject* c) { return c->removeByClassId(id); });
}

template <typename Match, typename Recurse>
int MPersistentComposite::replaceWhere(Match match, Recurse recurse, const GObject* replacement)
{
    if (!replacement)
        return 0;
    auto place = [this, replacement](std::size_t i) {
        // Each place filled gets its own deep copy, so the caller keeps the replacement. If no
        // copy can be made, the old child stays and 0 is returned.
        GObject* copy = replacement->deepCopy();
        if (!copy)
            return 0;
        changed();
        // Assigning to the handle lets go of the old child, which survives only if something else
        // holds it.
        children_[i] = copy;
        return 1;
    };
    return childlist::change<int>(children_, match, place, recurse);
}

int MPersistentComposite::replaceByKey(const std::uint32_t& key, const GObject* replacement)
{
    return replaceWhere([&key](const GObject* c) { return c->key() == key; },
                        [&](GObject* c) { return c->replaceByKey(key, replacement); }, replacement);
}

int MPersistentComposite::replaceByClassId(const RWClassID& id, const GObject* replacement)
{
    return replaceWhere([&id](const GObject* c) { return c->isA() == id; },
                        [&](GObject* c) { return c->replaceByClassId(id, replacement); }, replacement);
}

int MPersistentComposite::replace(const GObject* old, const GObject* replacement)
{
    return replaceWhere([old](const GObject* c) { return c == old; },
                        [&](GObject* c) { return c->replace(old, replacement); }, replacement);
}

int MPersistentComposite::replaceByKind(const RWClassID& id, const GObject* replacement)
{
    // Tests with isKindOf, where replaceByClassId demands the exact class id.
    return replaceWhere([&id](const GObject* c) { return c->isKindOf(id) != 0; },
                        [&](GObject* c) { return c->replaceByKind(id, replacement); }, replacement);
}

void MPersistentComposite::clear()
{
    changed();
    std::vector<GCountedPtr> old;
    old.swap(children_); // children may reach back into this list while they go
    capacity_ = clearedCapacity;
    // The old children go only now, when this list is already empty and its capacity_ is reset, so
    // a child that calls back finds a consistent list.
    old.clear();
    children_.reserve(capacity_);
}

// ---- Queries -------------------------------------------------------------------

GObject* MPersistentComposite::findByKey(const std::uint32_t& key) const
{
    return childlist::findByKey(children_, key);
}

GObject* MPersistentComposite::findByClassId(const RWClassID& id) const
{
    return childlist::find(
        children_, [&id](const GObject* c) { return c->isA() == id; },
        [&id](const GObject* c) { return c->findByClassId(id); });
}

GObject* MPersistentComposite::find(const GObject* object) const
{
    // Uses the child's equalTo, so the result may be a different object with equal contents.
    return childlist::find(
        children_, [object](const GObject* c) { return c->equalTo(object) != 0; },
        [object](const GObject* c) { return c->find(object); });
}

GObject* MPersistentComposite::findByKind(const RWClassID& id) const
{
    return childlist::find(
        children_, [&id](const GObject* c) { return c->isKindOf(id) != 0; },
        [&id](const GObject* c) { return c->findByKind(id); });
}

GObject* MPersistentComposite::collectByClassId(const RWClassID& id, GObject* target) const
{
    // Indexed, and bounded by the count at the start: the target may be this list.
    for (std::size_t i = 0, n = children_.size(); i < n && i < children_.size(); ++i)
        children_[i]->collectByClassId(id, target);
    return target;
}

GObject* MPersistentComposite::collectByKey(const std::uint32_t& key, GObject* target) const
{
    // With three children and this list as the target, n stays 3 and anything appended from index
    // 3 on is not visited. The second test ends the loop if the list shrinks meanwhile.
    for (std::size_t i = 0, n = children_.size(); i < n && i < children_.size(); ++i)
        children_[i]->collectByKey(key, target);
    return target;
}

GObject* MPersistentComposite::collectByKind(const RWClassID& id, GObject* target) const
{
    for (std::size_t i = 0, n = children_.size(); i < n && i < children_.size(); ++i)
        children_[i]->collectByKind(id, target);
    return target;
}

template <typename Collect> MPersistentComposite* MPersistentComposite::selectWith(Collect collect) const
{
    // The unique_ptr deletes the result if nothing was collected or collect throws; otherwise the
    // caller receives ownership.
    auto result = std::make_unique<MPersistentComposite>();
    collect(result.get());
    if (result->entries() == 0)
        return nullptr;
    return result.release();
}

MPersistentComposite* MPersistentComposite::selectByKey(const std::uint32_t& key) const
{
    return selectWith([this, &key](GObject* t) { collectByKey(key, t); });
}

MPersistentComposite* MPersistentComposite::selectByClassId(const RWClassID& id) const
{
    return selectWith([this, &id](GObject* t) { collectByClassId(id, t); });
}

MPersistentComposite* MPersistentComposite::selectByKind(const RWClassID& id) const
{
    return selectWith([this, &id](GObject* t) { collectByKind(id, t); });
}

GObject* MPersistentComposite::isComposite() const
{
    return const_cast<MPersistentComposite*>(this);
}

int MPersistentComposite::entries() const
{
    return rwbytes::clampTo<int>(children_.size());
}

int MPersistentComposite::treeSize() const
{
    // A list with two children of tree size 1 gives 3, and a list holding only that list gives 4.
    // A child held in two places is counted twice.
    int size = 1;
    for (const GCountedPtr& child : children_)
        size += child->treeSize();
    return size;
}

GObjectIterator* MPersistentComposite::newIterator() const
{
    // The caller owns the iterator. The const is cast away because the iterator takes a list it
    // may change.
    return new MPersistentCompositeIterator(const_cast<MPersistentComposite&>(*this));
}

void MPersistentComposite::forEach(ForEachFn fn, void* userData)
{
    changed(); // fn may change what the handles hold
    // fn receives the handle itself and can put another object in it. Indexing keeps the loop
    // valid if fn adds or removes children, and children added at the end are not visited.
    for (std::size_t i = 0, n = children_.size(); i < n && i < children_.size(); ++i)
        fn(children_[i], userData);
}

GObject* MPersistentComposite::detect(DetectFn fn, void* userData) const
{
    // Unlike forEach, this walks with vector iterators, so fn must not add or remove children. The
    // object returned still belongs to the list.
    for (const GCountedPtr& child : children_)
        if (fn(child, userData))
            return child.get();
    return nullptr;
}
