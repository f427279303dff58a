/*
 * Shares ownership of a GObject through the reference count that the object itself carries. Taking
 * a target adds a reference, moving a handle passes its reference on, and drop gives one back and
 * deletes the object when the count reaches zero. release, reset and deepCopyTarget step outside
 * that scheme: they hand out objects without references, which the caller then owns.
 */
#include "GCountedPtr.h"

#include "GClassRegistration.h"
#include "GObject.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

namespace {

// The creator returns null, so the registration is written out by hand.
const GClassRegistration registrationOfGCountedPtr(&GCountedPtr::createForFactory, GClassId::GCountedPtr,
                                                   "GCountedPtr");

} // namespace

GCountedPtr::GCountedPtr(GObject* target) noexcept : target_(target)
{
    if (target_)
        target_->addReference();
}

GCountedPtr::GCountedPtr(const GCountedPtr& other) noexcept : RWCollectable(other), target_(other.target_)
{
    if (target_)
        target_->addReference();
}

GCountedPtr::GCountedPtr(GCountedPtr&& other) noexcept : RWCollectable(other), target_(other.target_)
{
    // The reference changes hands without touching the count, so the source must be emptied or its
    // destructor would give the same reference back again.
    other.target_ = nullptr;
}

GCountedPtr::~GCountedPtr()
{
    drop();
}

void GCountedPtr::drop() noexcept
{
    GObject* old = target_;
    // Cleared before the reference is given back, so the handle no longer points at an object that
    // may be deleted next.
    target_ = nullptr;
    if (old && old->removeReference() == 0)
        delete old;
}

GCountedPtr& GCountedPtr::operator=(const GCountedPtr& other) noexcept
{
    return *this = other.target_;
}

GCountedPtr& GCountedPtr::operator=(GCountedPtr&& other) noexcept
{
    // Without this test a self-move would drop the target and leave the handle empty.
    if (this != &other) {
        drop();
        target_ = other.target_;
        other.target_ = nullptr;
    }
    return *this;
}

GCountedPtr& GCountedPtr::operator=(GObject* target) noexcept
{
    if (target == target_)
        return *this;
    // Take the new reference first: the old target may own the new one.
    if (target)
        target->addReference();
    drop();
    target_ = target;
    return *this;
}

GObject* GCountedPtr::release()
{
    GObject* target = target_;
    if (!target)
        return nullptr;
    target_ = nullptr;
    // With a count of 1 the target itself goes out at 0. With 3, the caller gets a copy and the
    // target stays at 2 with its other holders.
    if (target->references() == 1) {
        target->removeReference(); // the last reference: the count is back to none
        return target;
    }
    // Copy while this handle still keeps the target alive.
    auto* owned = static_cast<GObject*>(target->copy());
    if (target->removeReference() == 0)
        delete target; // the other holders let go meanwhile
    if (owned)
        owned->resetReferences();
    return owned;
}

GObject* GCountedPtr::reset(GObject* target)
{
    // Holding the new target first keeps it alive through release. If it is the current target
    // with a count of 1, the count rises to 2, so release returns a copy and this handle keeps the
    // original.
    GCountedPtr incoming(target);
    GObject* old = release();
    *this = std::move(incoming);
    return old;
}

GObject* GCountedPtr::deepCopyTarget() const
{
    if (!target_)
        return nullptr;
    GObject* result = target_->deepCopy();
    if (result)
        result->resetReferences();
    return result;
}

RWCollectable* GCountedPtr::newSpecies() const
{
    return nullptr;
}

RWCollectable* GCountedPtr::copy() const
{
    return nullptr;
}

RWClassID GCountedPtr::isA() const
{
    return GClassId::GCountedPtr;
}

RWCollectable* GCountedPtr::createForFactory()
{
    return nullptr;
}

void GCountedPtr::addToFactory()
{
    GClassRegistration::add(&GCountedPtr::createForFactory, GClassId::GCountedPtr, "GCountedPtr");
}

void GCountedPtr::removeFromFactory()
{
    GClassRegistration::remove(GClassId::GCountedPtr, "GCountedPtr");
}

int GCountedPtr::isKindOf(RWClassID id) const noexcept
{
    return GClassTable::isKindOf(GClassId::GCountedPtr, id);
}

std::uint32_t GCountedPtr::binaryStoreSize() const
{
    return RWCollectable::binaryStoreSize() + RWCollectable::recordStoreSize(target_);
}

void GCountedPtr::saveGuts(RWvostream& s) const
{
    RWCollectable::saveGuts(s);
    s << static_cast<const RWCollectable*>(target_);
}

void GCountedPtr::saveGuts(RWFile& f) const
{
    RWCollectable::saveGuts(f);
    f << static_cast<const RWCollectable*>(target_);
}

void GCountedPtr::restoreGuts(RWvistream& s)
{
    RWCollectable::restoreGuts(s);
    *this = GObject::restoreChild(s, GObject::Holding::counted);
}

void GCountedPtr::restoreGuts(RWFile& f)
{
    RWCollectable::restoreGuts(f);
    *this = GObject::restoreChild(f, GObject::Holding::counted);
}

// A GCountedPtr record creates nothing; a record of any other class is
// read and dropped, so the result is always null.
RWvistream& operator>>(RWvistream& s, GCountedPtr*& p)
{
    // GCountedPtr is not derived from GObject, so restoreAs has only its dynamic_cast to go by,
    // which fails and drops the object.
    p = GClassRegistration::restoreAs<GCountedPtr>(s);
    return s;
}

RWFile& operator>>(RWFile& f, GCountedPtr*& p)
{
    p = GClassRegistration::restoreAs<GCountedPtr>(f);
    return f;
}
