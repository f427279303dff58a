#include "GState.h"

#include "AttributeStreamIO.h"
#include "GObjectIterator.h"
#include "GStoredFields.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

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

constexpr std::int64_t isMember = -2;

// Asked for what each shape's bundle takes in: one walk says whether `a` is
// a member already (isMember) or else gives the member memberLike finds for
// it (-1: none).
std::int64_t placeOf(const GAttributeComposite& state, const GAttribute* a)
{
    const std::uint32_t k = a->key();
    std::int64_t like = -1;
    RWClassID family = 0;
    bool familyKnown = false;
    for (int j = 0, n = state.GAttributeComposite::entries(); j < n; ++j) {
        const GAttribute* m = state.at(static_cast<std::uint32_t>(j));
        if (m == a)
            return isMember;
        if (like >= 0 || m->key() != k)
            continue;
        if (!familyKnown) {
            family = a->familyId();
            familyKnown = true;
        }
        if (m->familyId() == family)
            like = j;
    }
    return like;
}

} // namespace

GState::GState() = default;

GState::GState(const std::uint32_t& key) : GAttributeComposite(key) {}

GState::GState(const GState& other) = default;

GState& GState::operator=(const GState& other) = default;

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
    const std::int64_t i = placeOf(*this, a);
    if (i == isMember)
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

void GState::installAt(GAttribute* a, std::int64_t i)
{
    if (i >= 0 && at(static_cast<std::uint32_t>(i))->equalTo(a))
        return;
    a->setChanged(1);
    if (i >= 0)
        replaceAt(static_cast<std::size_t>(i), a);
    else if (a != this)
        pushChild(a);
}

std::int32_t GState::merge(GAttribute* other)
{
    if (!other || other == this)
        return 0;
    if (holds(other, this))
        return 0;
    // A counted `other` may be one of our own members: keep it alive while
    // its members move. One without counted holders belongs to the caller.
    GCountedPtr keep;
    if (other->references() > 0)
        keep = other;
    if (other->familyId() == familyId() && other->key() == key()) {
        // Asked for every drawing: the kind test is cheaper than a cast.
        auto* o = kindCast<GAttributeComposite>(other, GClassId::GAttributeComposite);
        if (!o)
            return 0;
        // The member count is read directly: no composite class counts its
        // members its own way, and a virtual call per member adds up.
        const auto count = [o] { return o->GAttributeComposite::entries(); };
        for (int j = 0, n = count(); j < n && j < count(); ++j) {
            GAttribute* member = o->at(static_cast<std::uint32_t>(j));
            // A copied state shares its members: one already installed here
            // is equal to itself and changes nothing (a pointer scan, no
            // family look-ups, nothing held).
            if (indexOf(member) >= 0)
                continue;
            GCountedPtr m(member); // kept alive while it is installed
            std::int64_t i = memberLike(member);
            if (i >= 0) {
                GAttribute* t = at(static_cast<std::uint32_t>(i));
                if (t->isA() == GClassId::GState) {
                    t->merge(member);
                    continue;
                }
            }
            installAt(member, i); // the look-up is not repeated: nothing changed since
        }
        return 0;
    }
    install(other);
    return 0;
}
