/*
 * Holds a set of alternatives in the inherited child list, with a bare pointer to the chosen one.
 * The changing methods work together to keep that pointer on a direct child or null: removal by
 * key or by class goes through remove, which repairs the pointer afterwards, and append selects
 * the new choice when none is current. Saving writes the children before the current choice, and
 * restoring reads in the same order so that the choice can be matched to a child.
 */
#include "GEnumAttribute.h"

#include "AttributeStreamIO.h"
#include "GPeripheral.h"
#include "GStoredFields.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <memory>

GOBJECT_DEFINE(GEnumAttribute)

GEnumAttribute::GEnumAttribute() = default;

GEnumAttribute::GEnumAttribute(const std::uint32_t& key) : GAttributeComposite(key) {}

GEnumAttribute::GEnumAttribute(const GEnumAttribute& other) = default;

GEnumAttribute& GEnumAttribute::operator=(const GEnumAttribute& other)
{
    if (this != &other) {
        GAttributeComposite::operator=(other);
        current_ = other.current_;
        memberClassId_ = other.memberClassId_;
    }
    return *this;
}

GEnumAttribute::~GEnumAttribute() = default;

// Looks only at membership, so it can run after any removal: with A, B and C held and B current,
// taking out B selects A, while taking out C leaves B selected.
void GEnumAttribute::keepCurrentAChild()
{
    if (current_ && indexOf(current_) < 0)
        current_ = entries() > 0 ? at(0) : nullptr;
}

void GEnumAttribute::childReplaced(const GAttribute* old, GAttribute* replacement)
{
    if (old == current_)
        current_ = replacement;
}

GAttribute* GEnumAttribute::setCurrent(const GObject* object)
{
    if (!object)
        return nullptr;
    for (int i = 0, n = entries(); i < n; ++i) {
        GAttribute* c = at(static_cast<std::uint32_t>(i));
        // A leaf child matches by equality too; a composite only by address.
        if (c == object || c->find(object) == c) {
            // The child is stored, not the argument: an equal leaf from elsewhere is not held by
            // this list and could be deleted while still selected.
            current_ = c;
            return c;
        }
    }
    return nullptr;
}

void GEnumAttribute::selectNext()
{
    std::int64_t i = indexOf(current_);
    // With three choices, index 2 fails 2 + 1 < 3 and the selection stays; a negative index, for a
    // pointer not in the list, stops here too.
    if (current_ && i >= 0 && i + 1 < entries())
        current_ = at(static_cast<std::uint32_t>(i + 1));
}

void GEnumAttribute::selectPrevious()
{
    std::int64_t i = indexOf(current_);
    if (current_ && i > 0)
        current_ = at(static_cast<std::uint32_t>(i - 1));
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GEnumAttribute::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 6 bytes are the u32 version and the u16 member class id that saveParts writes around the
    // current choice's record.
    return GAttributeComposite::binaryStoreSize() + 6 + RWCollectable::recordStoreSize(current_);
}

template <typename Out> void GEnumAttribute::saveParts(Out& out) const
{
    GAttributeComposite::saveGuts(out);
    gstored::put(out, version());
    out << static_cast<const RWCollectable*>(current_);
    gstored::put(out, memberClassId_);
}

template <typename In> void GEnumAttribute::restoreParts(In& in)
{
    GAttributeComposite::restoreGuts(in);
    // The composite part may have replaced the children.
    if (current_ && indexOf(current_) < 0)
        current_ = nullptr;
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Only one of the children just read may become current.
    GAttribute* choice = attrio::restoreAttribute(in, [this](GAttribute* a) { return indexOf(a) >= 0; });
    // Read into a local first: current_ and memberClassId_ change together, after both reads, so a
    // failed id read leaves the member class id as it was.
    RWClassID member = 0;
    if (!attrio::read(in, member))
        return;
    current_ = choice;
    memberClassId_ = member;
}

GSTORED_FORM_DEFINE(GEnumAttribute)

int GEnumAttribute::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!GAttributeComposite::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GEnumAttribute*>(other);
    if (!o)
        return 0;
    if (!current_ && !o->current_)
        return memberClassId_ == o->memberClassId_ ? 1 : 0;
    if (!current_ || !o->current_)
        return 0;
    return current_->equalTo(o->current_) && memberClassId_ == o->memberClassId_ ? 1 : 0;
}

// ---- Changes -------------------------------------------------------------------

void GEnumAttribute::append(GObject* object)
{
    if (!object || object == this)
        return;
    // Already a choice: letting it go would delete a live child.
    if (indexOf(object) >= 0)
        return;
    GCountedPtr incoming(object); // lets the object go at the end unless it is adopted
    auto* attribute = dynamic_cast<GAttribute*>(object);
    if (!attribute)
        return;
    // Neither remove nor clear resets the id, so an emptied enumeration still refuses other
    // classes.
    if (memberClassId_ == 0)
        memberClassId_ = attribute->isA();
    else if (attribute->isA() != memberClassId_)
        return;
    if (find(attribute))
        return; // equal choices are held once
    if (!current_)
        current_ = attribute;
    pushChild(attribute);
}

GObject* GEnumAttribute::remove(const GObject* object)
{
    GObject* removed = GAttributeComposite::remove(object);
    keepCurrentAChild();
    return removed;
}

GObject* GEnumAttribute::removeByKey(const std::uint32_t& key)
{
    GObject* found = findByKey(key);
    return found ? remove(found) : nullptr;
}

GObject* GEnumAttribute::removeByClassId(const RWClassID& id)
{
    GObject* found = findByClassId(id);
    return found ? remove(found) : nullptr;
}

void GEnumAttribute::clear()
{
    // Dropped before the children are let go, so the pointer never refers to a deleted choice.
    current_ = nullptr;
    GAttributeComposite::clear();
}

GObject* GEnumAttribute::deepCopy() const
{
    // A clone keeps the class (a media pool stays a pool) and whatever a
    // subclass adds; only the shared choices are swapped for deep copies.
    std::unique_ptr<GEnumAttribute> result(dynamic_cast<GEnumAttribute*>(static_cast<RWCollectable*>(copy())));
    if (!result)
        return nullptr;
    // The clone shares this object's choices; they have to leave it before the copies go in, or it
    // would hold both.
    result->clearChildren();
    result->current_ = nullptr;
    result->assignSerial();
    result->setChanged(1);
    for (int i = 0, n = entries(); i < n; ++i) {
        const GAttribute* choice = at(static_cast<std::uint32_t>(i));
        auto* copied = dynamic_cast<GAttribute*>(choice->deepCopy());
        if (!copied)
            continue;
        // Goes past append's checks and its automatic selection, so the current choice is set only
        // by the address test below.
        result->pushChild(copied);
        if (choice == current_)
            result->current_ = copied;
    }
    return result.release();
}

RWClassID GEnumAttribute::familyId() const
{
    return GClassId::GEnumAttribute;
}

std::int32_t GEnumAttribute::merge(GAttribute*)
{
    return 0;
}

std::int16_t GEnumAttribute::accept(GPeripheral* peripheral)
{
    if (!peripheral)
        return 0;
    std::int16_t result = peripheral->visitEnumAttribute(this);
    // Cleared after the visit, so the peripheral can still see the flag, and whatever result the
    // visit gave.
    setChanged(0);
    return result;
}
