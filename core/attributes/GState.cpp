#include "GState.h"

#include "AttributeStreamIO.h"
#include "GObjectIterator.h"
#include "GStoredFields.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <algorithm>
#include <memory>

GOBJECT_DEFINE(GState)

namespace {

// True when `node` is `target` or holds it at any depth (by address).
bool holds(const GObject* node, const GObject* target)
{
    if (node == target)
        return true;
    if (!node->isComposite())
        return false;
    if (const RWClassID id = node->isA();
        id == GClassId::GState || id == GClassId::GGraphicBundle || id == GClassId::GAttributeComposite) {
        // These walk their members in order: read them in place, no iterator.
        const auto* composite = static_cast<const GAttributeComposite*>(node);
        // Asked for every command's state: a member is compared before it
        // is asked whether it holds more.
        for (int i = 0, n = composite->entries(); i < n; ++i) {
            const GObject* c = composite->at(static_cast<std::uint32_t>(i));
            if (c == target)
                return true;
            if (c && c->isComposite() && holds(c, target))
                return true;
        }
        return false;
    }
    std::unique_ptr<GObjectIterator> it(node->newIterator());
    while (it && (*it)())
        if (const GObject* c = it->key(); c && holds(c, target))
            return true;
    return false;
}

// Where an attribute goes in a state: its own position when the state
// holds it already (held), else the first member of its family id and key
// (-1: none).
struct Place {
    std::int64_t index = -1;
    bool held = false;
};

// The place of `a` in `state`, in one walk: asked for the members each
// shape's state takes in. Inlined: a call of its own cost more than the
// walk in append.
[[gnu::always_inline]] inline Place placeOf(const GAttributeComposite& state, const GAttribute* a)
{
    const int n = state.GAttributeComposite::entries();
    const std::uint32_t k = a->key();
    Place place;
    RWClassID cls = 0;
    RWClassID family = 0;
    for (int j = 0; j < n; ++j) {
        const GAttribute* m = state.at(static_cast<std::uint32_t>(j));
        if (m == a)
            return {j, true};
        if (place.index >= 0 || m->key() != k)
            continue;
        // One class is one family: the class id, a plain answer, is asked
        // first (a new brush in place of the last).
        if (cls == 0)
            cls = a->isA();
        if (m->isA() == cls) {
            place.index = j;
            continue;
        }
        if (family == 0)
            family = a->familyId();
        if (m->familyId() == family)
            place.index = j;
    }
    return place;
}

// Whether member j of `other` sits in `state` at j + offset: a shared
// member found without a walk. A member not found there may still be held.
// `members` is the member count of `state`, renewed when it grows.
struct Aligned {
    const GAttributeComposite& state;
    const GAttributeComposite& other;
    std::int64_t offset;
    std::int64_t members;

    bool shared(int j) const
    {
        const std::int64_t i = j + offset;
        return i >= 0 && i < members &&
               state.at(static_cast<std::uint32_t>(i)) == other.at(static_cast<std::uint32_t>(j));
    }
};

// Whether a member of `other` that `state` does not hold already is
// `state` or holds it at any depth: what merging `other` member by member
// would make the tree hold itself by. Only a composite can hold anything,
// and one held already cannot hold `state` (the tree would hold itself now).
bool holdsThroughNewMember(const GAttributeComposite& state, const GAttributeComposite& other,
                           const Aligned& aligned)
{
    for (int j = 0, n = other.GAttributeComposite::entries(); j < n; ++j) {
        if (aligned.shared(j))
            continue;
        const GAttribute* member = other.at(static_cast<std::uint32_t>(j));
        if (member->isComposite() && !placeOf(state, member).held && holds(member, &state))
            return true;
    }
    return false;
}

} // namespace

GState::GState() = default;

GState::GState(const std::uint32_t& key) : GAttributeComposite(key) {}

GState::GState(const GState& other) : GAttributeComposite(other) {}

GState& GState::operator=(const GState& other)
{
    if (this != &other) {
        GAttributeComposite::operator=(other);
        equalMembers_.reset();
    }
    return *this;
}

GState::~GState() = default;

std::uint32_t GState::binaryStoreSize() const
{
    return GAttributeComposite::binaryStoreSize() + 4;
}

template <typename Out> void GState::saveParts(Out& out) const
{
    GAttributeComposite::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GState::restoreParts(In& in)
{
    GAttributeComposite::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    attrio::read(in, ignored);
}

GSTORED_FORM_DEFINE(GState)

bool GState::keepRestoredChild(const GAttribute& child) const
{
    return memberLike(&child) < 0;
}

std::int64_t GState::memberLike(const GObject* attribute) const
{
    // Asked for every member of every command's state: the key, a plain
    // field, rules out most members before the family (a virtual call) is
    // asked, and the family is asked of the incoming attribute only once.
    const std::uint32_t k = attribute->key();
    RWClassID family = 0;
    bool familyKnown = false;
    for (int i = 0, n = entries(); i < n; ++i) {
        const GAttribute* m = at(static_cast<std::uint32_t>(i));
        if (m->key() != k)
            continue;
        if (!familyKnown) {
            family = attribute->familyId();
            familyKnown = true;
        }
        if (m->familyId() == family)
            return i;
    }
    return -1;
}

void GState::append(GObject* attribute)
{
    if (!attribute || attribute == this)
        return;
    auto* a = kindCast<GAttribute>(attribute, GClassId::GAttribute);
    if (!a) {
        if (indexOf(attribute) < 0)
            GCountedPtr refused(attribute); // lets it go unless another holder has it
        return;
    }
    const auto [i, held] = placeOf(*this, a);
    if (held)
        return;
    if (i < 0) {
        // Most appends add a member (each shape's halftone and colour map):
        // the list's hold is the only one taken. A list that cannot grow
        // lets the attribute go, as adopting it requires.
        try {
            pushChild(a); // already known to be an attribute other than this
        } catch (...) {
            GCountedPtr refused(attribute);
            throw;
        }
        return;
    }
    GCountedPtr incoming(attribute); // lets it go at the end unless it is installed
    if (at(static_cast<std::uint32_t>(i))->equalTo(a))
        return;
    replaceAt(static_cast<std::size_t>(i), a);
}

void GState::install(GAttribute* a)
{
    installAt(a, memberLike(a));
}

bool GState::installAt(GAttribute* a, std::int64_t i)
{
    if (i >= 0 && at(static_cast<std::uint32_t>(i))->equalTo(a))
        return true;
    a->setChanged(1);
    if (i >= 0)
        replaceAt(static_cast<std::size_t>(i), a);
    else if (a != this)
        pushChild(a);
    return false;
}

bool GState::knownEqual(std::int64_t index, const GAttribute* member) const noexcept
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= equalMembers_->size() ||
        index >= GAttributeComposite::entries())
        return false;
    const EqualMember& pair = (*equalMembers_)[static_cast<std::size_t>(index)];
    return pair.other.get() == member && pair.ours.get() == at(static_cast<std::uint32_t>(index));
}

void GState::rememberEqual(std::int64_t index, GAttribute* member)
{
    if (index < 0 || index >= GAttributeComposite::entries())
        return;
    if (!equalMembers_)
        equalMembers_ = std::make_unique<std::vector<EqualMember>>();
    const auto i = static_cast<std::size_t>(index);
    if (equalMembers_->size() <= i)
        equalMembers_->resize(i + 1);
    (*equalMembers_)[i] = {GCountedPtr(member), GCountedPtr(at(static_cast<std::uint32_t>(index)))};
}

std::int32_t GState::merge(GAttribute* other)
{
    if (!other || other == this)
        return 0;
    // A counted `other` may be one of our own members: keep it alive while
    // its members move. One without counted holders belongs to the caller.
    GCountedPtr keep;
    if (other->references() > 0)
        keep = other;
    if (other->familyId() != familyId() || other->key() != key()) {
        if (!holds(other, this))
            install(other);
        return 0;
    }
    // Asked for every drawing: the kind test is cheaper than a cast.
    auto* o = kindCast<GAttributeComposite>(other, GClassId::GAttributeComposite);
    if (!o)
        return 0;
    // The member count is read directly: no composite class counts its
    // members its own way, and a virtual call per member adds up.
    const auto count = [o] { return o->GAttributeComposite::entries(); };
    int n = count();
    // A command's bundle is a copy of the last one with a new member or
    // two, and lacks only what the printer's state alone has (ahead of the
    // rest): with the ends lined up, a shared member is found where it sits.
    const int mine = GAttributeComposite::entries();
    Aligned aligned{*this, *o, mine - n, mine};
    if (holdsThroughNewMember(*this, *o, aligned))
        return 0;
    for (int j = 0; j < n; ++j) {
        GAttribute* member = o->at(static_cast<std::uint32_t>(j));
        // A member installed here already is equal to itself and changes
        // nothing (nothing asked, nothing held).
        if (aligned.shared(j))
            continue;
        // Equal to the member in its place (one read back from another
        // file): found so before, asked nothing now.
        if (equalMembers_ && knownEqual(j + aligned.offset, member))
            continue;
        const Place place = placeOf(*this, member);
        if (place.held)
            continue;
        GCountedPtr m(member); // kept alive while it is installed
        const std::int64_t i = place.index;
        if (i >= 0) {
            if (GAttribute* t = at(static_cast<std::uint32_t>(i)); t->isA() == GClassId::GState) {
                t->merge(member);
                n = std::min(n, count());
                continue;
            }
        }
        // The look-up is not repeated: nothing changed since. An equal
        // member is remembered only in line, where it is asked for again.
        if (installAt(member, i)) {
            if (i == j + aligned.offset)
                rememberEqual(i, member);
            continue;
        }
        n = std::min(n, count());
        aligned.members = GAttributeComposite::entries();
    }
    return 0;
}
