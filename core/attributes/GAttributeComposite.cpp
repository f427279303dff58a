#include "GAttributeComposite.h"

#include "AttributeStreamIO.h"
#include "ChildList.h"
#include "GAttributeCompositeIterator.h"
#include "GClassIds.h"
#include "GObjectIterator.h"
#include "GRepeatedStateMemo.h"
#include "GStateWriteMemo.h"
#include "RWBoundsErr.h"
#include "RWByteOrder.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <type_traits>

GOBJECT_DEFINE(GAttributeComposite)

namespace {

// Members a graphic bundle holds: its seven, a halftone and a colour map.
constexpr std::uint32_t firstRoom = 9;

} // namespace

GAttributeComposite::GAttributeComposite() = default;

GAttributeComposite::GAttributeComposite(const std::uint32_t& key) : GAttribute(key) {}

GAttributeComposite::GAttributeComposite(const GAttributeComposite& other)
    : GAttribute(other), capacity_(other.capacity_), restoredTreeSize_(other.restoredTreeSize_)
{
    // A copied state is usually given a member or two next (the colour
    // filter's): room up to the capacity it had, so that is no reallocation.
    const std::size_t n = other.children_.size();
    children_.reserve(std::max<std::size_t>(n, std::min<std::size_t>(capacity_, n + growth)));
    children_ = other.children_;
}

GAttributeComposite& GAttributeComposite::operator=(const GAttributeComposite& other)
{
    if (this == &other)
        return *this;
    GAttribute::operator=(other);
    std::vector<GCountedPtr> shared(other.children_); // before the old children go
    children_.swap(shared);
    capacity_ = other.capacity_;
    restoredTreeSize_ = other.restoredTreeSize_;
    return *this;
}

GAttributeComposite::~GAttributeComposite() = default;

GAttribute* GAttributeComposite::child(std::size_t index) const noexcept
{
    // Only attributes ever get into the list.
    return static_cast<GAttribute*>(children_[index].get());
}

void GAttributeComposite::throwIndexError(std::uint32_t index) const
{
    throw RWBoundsErr("GAttributeComposite: index " + std::to_string(index) + " is not below the count " +
                      std::to_string(children_.size()));
}

void GAttributeComposite::growIfFull()
{
    // The capacity is the object model's count; the vector's memory grows
    // on its own, so a list of three children never holds room for 74.
    if (children_.size() >= capacity_)
        capacity_ = rwbytes::clampTo<std::uint32_t>(children_.size()) + growth;
}

void GAttributeComposite::pushChild(GAttribute* child)
{
    growIfFull();
    // A state built member by member (every rectangle the reducing filter
    // rebuilds, every bundle made afresh) would otherwise grow its list
    // one reallocation at a time; room for a graphic bundle's members is
    // taken at once.
    if (children_.capacity() == 0)
        children_.reserve(std::min<std::uint32_t>(capacity_, firstRoom));
    children_.emplace_back(child);
}

void GAttributeComposite::setChild(std::size_t index, GAttribute* replacement)
{
    // The old child goes only after the subclass has heard of the change.
    GCountedPtr old = std::move(children_[index]);
    children_[index] = replacement;
    childReplaced(static_cast<const GAttribute*>(old.get()), replacement);
}

void GAttributeComposite::replaceAt(std::size_t index, GAttribute* replacement)
{
    setChild(index, replacement);
}

void GAttributeComposite::childReplaced(const GAttribute*, GAttribute*) {}

bool GAttributeComposite::keepRestoredChild(const GAttribute&) const
{
    return true;
}

std::int64_t GAttributeComposite::indexOf(const GObject* object) const noexcept
{
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == object)
            return static_cast<std::int64_t>(i);
    return -1;
}

GObject* GAttributeComposite::takeChild(std::size_t index)
{
    return childlist::take(children_, index);
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GAttributeComposite::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    return GAttribute::binaryStoreSize() + childlist::storeSize(children_);
}

void GAttributeComposite::saveGuts(RWvostream& s) const
{
    GAttribute::saveGuts(s);
    childlist::save(s, version(), children_);
}

namespace {

// A state's members as the write memo stores them.
const GStateWriteMemo::MemberKind attributeMembers{
    [](RWFile& f, const GObject* member) {
        // Only attributes are members; some write their record in one go.
        if (!static_cast<const GAttribute*>(member)->storeWhole(f))
            f << static_cast<const RWCollectable*>(member);
    },
    [](const GObject& object) noexcept -> std::int32_t {
        return object.isKindOf(GClassId::GAttribute) ? static_cast<const GAttribute&>(object).changed() : 0;
    }};

// A graphic bundle's and a plain state's records hold nothing of their own
// but the fields every attribute stores and their members.
const GStateWriteMemo::StateKind stateRecords{
    [](const GObject& state) noexcept -> std::int64_t {
        const RWClassID id = state.isA();
        if (id != GClassId::GGraphicBundle && id != GClassId::GState)
            return -1;
        return static_cast<const GAttributeComposite&>(state).GAttributeComposite::entries();
    },
    [](const GObject& state, std::size_t index) noexcept -> const GObject* {
        return static_cast<const GAttributeComposite&>(state).at(static_cast<std::uint32_t>(index));
    },
    attributeMembers.changed};
const bool statesKeptWhole = (GStateWriteMemo::setStateKind(&stateRecords), true);

} // namespace

void GAttributeComposite::saveGuts(RWFile& f) const
{
    GAttribute::saveGuts(f);
    GStateWriteMemo* members = GStateWriteMemo::claimMembers(f, *this);
    if (!members) {
        childlist::save(f, version(), children_);
        return;
    }
    gstored::put(f, version());
    gstored::put(f, rwbytes::clampTo<std::uint32_t>(children_.size()));
    for (std::size_t i = 0; i < children_.size(); ++i)
        members->writeMember(f, i, children_[i].get(), attributeMembers);
}

namespace {

template <typename Keep> GAttribute* restoreMember(RWvistream& s, Keep keep)
{
    return attrio::restoreAttribute(s, keep);
}

// A member whose class reads its record in one go is read so.
template <typename Keep> GAttribute* restoreMember(RWFile& f, Keep keep)
{
    bool named = false;
    if (GObject* shared = GRepeatedStateMemo::sharedMember(f, named); named) {
        // Held by the store and every state that names it: one refused is
        // left out, never dropped.
        auto* member = dynamic_cast<GAttribute*>(shared);
        if (!member && shared)
            f.SetError();
        return member && keep(member) ? member : nullptr;
    }
    const std::size_t mark = RWCollectable::restoreMark(f);
    if (GAttribute* member = GAttribute::restoreWhole(f)) {
        if (keep(member))
            return member;
        GObject::dropRestored(f, mark, member);
        return nullptr;
    }
    return attrio::restoreAttribute(f, keep);
}

} // namespace

template <typename In> void GAttributeComposite::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    clearChildren();
    restoredTreeSize_ = 1;
    std::uint32_t count = 0;
    if (!attrio::read(in, count) || !attrio::countFits(in, count, RWCollectable::nilStoreSize))
        return;
    children_.reserve(std::min<std::uint32_t>(count, restoreReserveLimit));
    const std::size_t mark = RWCollectable::restoreMark(in);
    GRepeatedStateMemo* members = nullptr;
    if constexpr (std::is_same_v<In, RWFile>)
        members = GRepeatedStateMemo::claimMembers(in, *this);
    const auto keep = [this](GAttribute* a) { return a != this && keepRestoredChild(*a); };
    for (std::uint32_t i = 0; i < count && attrio::good(in); ++i) {
        GAttribute* restored = nullptr;
        if constexpr (std::is_same_v<In, RWFile>) {
            if (members) {
                // Only attributes are kept as members.
                auto* again = static_cast<GAttribute*>(members->memberAt(in, i));
                if (again && keep(again)) {
                    members->takeMember(in, i);
                    restored = again;
                } else {
                    const GRepeatedStateMemo::MemberRead from = members->beginMember(in);
                    restored = restoreMember(in, keep);
                    members->endMember(in, i, from, restored);
                }
            }
        }
        if (!members)
            restored = restoreMember(in, keep);
        if (!restored)
            continue;
        if (!addRestoredTreeSize(restoredTreeSize_, *restored)) {
            // Everything read for this tree goes, so nothing later in the
            // input can reach it.
            GObject::dropRestored(in, mark, restored);
            clearChildren();
            restoredTreeSize_ = 1;
            attrio::fail(in);
            return;
        }
        pushChild(restored);
    }
}

std::uint32_t GAttributeComposite::restoredTreeSize() const
{
    return restoredTreeSize_;
}

void GAttributeComposite::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GAttributeComposite::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GAttributeComposite::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || other->key() != key())
        return 0;
    // Of this object's class (class ids are one class's each), so a composite.
    const auto* o = static_cast<const GAttributeComposite*>(other);
    return childlist::equal(children_, o->children_);
}

// ---- Changes -------------------------------------------------------------------

void GAttributeComposite::append(GObject* object)
{
    if (!object || object == this)
        return;
    auto* attribute = dynamic_cast<GAttribute*>(object);
    if (!attribute) {
        GCountedPtr refused(object); // deleted here unless someone else holds it
        return;
    }
    pushChild(attribute);
}

void GAttributeComposite::prepend(GObject*) {}

template <typename Match, typename Recurse>
GObject* GAttributeComposite::removeWhere(Match match, Recurse recurse)
{
    return childlist::change<GObject*>(
        children_, match, [this](std::size_t i) { return takeChild(i); }, recurse);
}

GObject* GAttributeComposite::remove(const GObject* object)
{
    if (!object)
        return nullptr;
    return removeWhere([object](const GObject* c) { return c == object; },
                       [object](GObject* c) { return c->remove(object); });
}

GObject* GAttributeComposite::removeByKey(const std::uint32_t& key)
{
    const std::uint32_t k = key; // the key may belong to the child that goes
    return removeWhere([k](const GObject* c) { return c->key() == k; },
                       [k](GObject* c) { return c->removeByKey(k); });
}

GObject* GAttributeComposite::removeByClassId(const RWClassID& id)
{
    const RWClassID wanted = id;
    return removeWhere([wanted](const GObject* c) { return c->isA() == wanted; },
                       [wanted](GObject* c) { return c->removeByClassId(wanted); });
}

template <typename Match, typename Recurse>
int GAttributeComposite::replaceWhere(Match match, Recurse recurse, const GObject* replacement)
{
    if (!replacement || !dynamic_cast<const GAttribute*>(replacement))
        return 0;
    auto place = [this, replacement](std::size_t i) {
        std::unique_ptr<GObject> copy(replacement->deepCopy());
        auto* attribute = dynamic_cast<GAttribute*>(copy.get());
        if (!attribute)
            return 0;
        copy.release();
        setChild(i, attribute);
        return 1;
    };
    return childlist::change<int>(children_, match, place, recurse);
}

int GAttributeComposite::replaceByKey(const std::uint32_t& key, const GObject* replacement)
{
    const std::uint32_t k = key;
    return replaceWhere([k](const GObject* c) { return c->key() == k; },
                        [&](GObject* c) { return c->replaceByKey(k, replacement); }, replacement);
}

int GAttributeComposite::replaceByClassId(const RWClassID& id, const GObject* replacement)
{
    const RWClassID wanted = id;
    return replaceWhere([wanted](const GObject* c) { return c->isA() == wanted; },
                        [&](GObject* c) { return c->replaceByClassId(wanted, replacement); }, replacement);
}

int GAttributeComposite::replace(const GObject* old, const GObject* replacement)
{
    return replaceWhere([old](const GObject* c) { return c == old; },
                        [&](GObject* c) { return c->replace(old, replacement); }, replacement);
}

int GAttributeComposite::replaceByKind(const RWClassID& id, const GObject* replacement)
{
    const RWClassID wanted = id;
    return replaceWhere([wanted](const GObject* c) { return c->isKindOf(wanted) != 0; },
                        [&](GObject* c) { return c->replaceByKind(wanted, replacement); }, replacement);
}

void GAttributeComposite::clearChildren()
{
    std::vector<GCountedPtr> old;
    old.swap(children_); // children may reach back into this list while they go
    // No room is taken for the 64: a restore clears every composite it
    // reads, and most hold a few children.
    capacity_ = clearedCapacity;
    old.clear();
}

void GAttributeComposite::clear()
{
    clearChildren();
}

// ---- Queries -------------------------------------------------------------------

GObject* GAttributeComposite::findByKey(const std::uint32_t& key) const
{
    return childlist::findByKey(children_, key);
}

GObject* GAttributeComposite::findByClassId(const RWClassID& id) const
{
    return childlist::find(
        children_, [&id](const GObject* c) { return c->isA() == id; },
        [&id](const GObject* c) { return c->findByClassId(id); });
}

GObject* GAttributeComposite::findByKind(const RWClassID& id) const
{
    return childlist::find(
        children_, [&id](const GObject* c) { return c->isKindOf(id) != 0; },
        [&id](const GObject* c) { return c->findByKind(id); });
}

GObject* GAttributeComposite::find(const GObject* object) const
{
    // A leaf child answers for itself with GObject's find (equality); a
    // composite child only searches its own children.
    return childlist::find(
        children_, [object](const GObject* c) { return c == object; },
        [object](const GObject* c) { return c->find(object); });
}

template <typename Collect> void GAttributeComposite::collectInto(Collect collect, GObject* target) const
{
    if (!target)
        return;
    // Bounded by the count at the start: the target may be this list. Each
    // child is held meanwhile, since the target's append may let objects go.
    for (std::size_t i = 0, n = children_.size(); i < n && i < children_.size(); ++i) {
        GCountedPtr c = children_[i];
        collect(*c);
    }
}

GObject* GAttributeComposite::collectByKey(const std::uint32_t& key, GObject* target) const
{
    const std::uint32_t k = key; // the key may belong to an object the target lets go
    collectInto([k, target](const GObject& c) { c.collectByKey(k, target); }, target);
    return target;
}

GObject* GAttributeComposite::collectByClassId(const RWClassID& id, GObject* target) const
{
    const RWClassID wanted = id;
    collectInto([wanted, target](const GObject& c) { c.collectByClassId(wanted, target); }, target);
    return target;
}

GObject* GAttributeComposite::collectByKind(const RWClassID& id, GObject* target) const
{
    const RWClassID wanted = id;
    collectInto([wanted, target](const GObject& c) { c.collectByKind(wanted, target); }, target);
    return target;
}

namespace {

GAttributeComposite* nonEmptyOrNull(std::unique_ptr<GAttributeComposite> result)
{
    return result->entries() == 0 ? nullptr : result.release();
}

} // namespace

GAttributeComposite* GAttributeComposite::selectByKey(const std::uint32_t& key) const
{
    auto result = std::make_unique<GAttributeComposite>();
    collectByKey(key, result.get());
    return nonEmptyOrNull(std::move(result));
}

GAttributeComposite* GAttributeComposite::selectByClassId(const RWClassID& id) const
{
    auto result = std::make_unique<GAttributeComposite>();
    collectByClassId(id, result.get());
    return nonEmptyOrNull(std::move(result));
}

GAttributeComposite* GAttributeComposite::selectByKind(const RWClassID& id) const
{
    auto result = std::make_unique<GAttributeComposite>();
    collectByKind(id, result.get());
    return nonEmptyOrNull(std::move(result));
}

GObject* GAttributeComposite::isComposite() const
{
    return const_cast<GAttributeComposite*>(this);
}

int GAttributeComposite::entries() const
{
    return rwbytes::clampTo<int>(children_.size());
}

int GAttributeComposite::treeSize() const
{
    std::int64_t size = 1;
    for (const GCountedPtr& c : children_) {
        size += c->treeSize();
        if (size >= INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(size);
}

GObjectIterator* GAttributeComposite::newIterator() const
{
    return new GAttributeCompositeIterator(const_cast<GAttributeComposite&>(*this));
}

// ---- Attribute operations --------------------------------------------------------

std::int32_t GAttributeComposite::merge(GAttribute* other)
{
    if (!other)
        return 0;
    if (other->familyId() == familyId() && other->key() == key()) {
        auto* o = dynamic_cast<GAttributeComposite*>(other);
        if (!o)
            return 0;
        // Count first: `other` may be this composite, which grows as we go.
        const std::size_t n = o->children_.size();
        for (std::size_t i = 0; i < n && i < o->children_.size(); ++i)
            append(static_cast<GObject*>(o->children_[i]->copy()));
        return 0;
    }
    append(static_cast<GObject*>(other->copy()));
    return 0;
}

std::int16_t GAttributeComposite::accept(GPeripheral* peripheral)
{
    if (!peripheral)
        return 0;
    std::int16_t result = 0;
    for (std::size_t i = 0, n = children_.size(); i < n && i < children_.size(); ++i) {
        GCountedPtr hold = children_[i];
        auto* c = static_cast<GAttribute*>(hold.get());
        if (!c->changed())
            continue;
        if (std::int16_t answer = c->accept(peripheral))
            result = answer;
    }
    setChanged(0);
    return result;
}

void GAttributeComposite::markAllChanged()
{
    for (std::size_t i = 0; i < children_.size(); ++i)
        child(i)->setChanged(1);
    setChanged(1);
}

void GAttributeComposite::clearAllChanged()
{
    for (std::size_t i = 0; i < children_.size(); ++i)
        child(i)->setChanged(0);
    setChanged(0);
}

void GAttributeComposite::apply(ApplyFunction fn, std::uintptr_t userValue)
{
    if (!fn)
        return;
    for (std::size_t i = 0, n = children_.size(); i < n && i < children_.size(); ++i) {
        GCountedPtr before = children_[i];
        fn(&children_[i], userValue);
        if (i >= children_.size())
            break;
        GObject* now = children_[i].get();
        if (now == before.get())
            continue;
        auto* attribute = dynamic_cast<GAttribute*>(now);
        if (!attribute || attribute == this) {
            children_[i] = before; // the list holds attributes only
            continue;
        }
        childReplaced(static_cast<const GAttribute*>(before.get()), attribute);
    }
}

GAttribute* GAttributeComposite::detect(DetectFunction fn, std::uintptr_t userValue)
{
    if (!fn)
        return nullptr;
    for (std::size_t i = 0, n = children_.size(); i < n && i < children_.size(); ++i) {
        // The function sees a handle of its own, so the list cannot change under it.
        GCountedPtr probe = children_[i];
        if (fn(&probe, userValue))
            return indexOf(probe.get()) >= 0 ? static_cast<GAttribute*>(probe.get()) : nullptr;
    }
    return nullptr;
}
