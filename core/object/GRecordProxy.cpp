/*
 * Stands in for a composite that keeps its own file, and sends an operation to one of two places.
 * When the proxy's own fields match, the GRecord implementation works on the outer store;
 * otherwise the held composite gets the call without that store. replaceStored is the exception
 * and does neither. The held composite is the proxy's own copy(), made on construction and
 * assignment, swapped on restore and deleted with the proxy. saveParts, restoreParts and
 * binaryStoreSize describe one layout and have to change together.
 */
#include "GRecordProxy.h"

#include "GClassRegistration.h"
#include "GObject.h"
#include "GStoredFields.h"

GCOLLECTABLE_DEFINE(GRecordProxy)

namespace {

// A null source gives a null copy, so an empty proxy copies to an empty proxy.
GObject* copyOf(const GObject* object)
{
    return object ? static_cast<GObject*>(object->copy()) : nullptr;
}

} // namespace

// restoreParts keeps a composite only if its class passes this test. The constructor from an
// object does not apply it, so a proxy built from another class would come back from storage
// holding nothing.
bool GRecordProxy::isDiskComposite(RWClassID id) noexcept
{
    return id == GClassId::MPersistentCompositeOnDisk || id == GClassId::GCommandCompositeOnDisk;
}

GRecordProxy::GRecordProxy(const GObject& object) : GRecord(object), handle_(copyOf(&object)) {}

// Sharing the pointer instead would have both destructors delete the same object.
GRecordProxy::GRecordProxy(const GRecordProxy& other) : GRecord(other), handle_(copyOf(other.handle_)) {}

GRecordProxy& GRecordProxy::operator=(const GRecordProxy& other)
{
    if (this != &other) {
        GRecord::operator=(other);
        // The copy is made before the old composite is deleted, so handle_ still points to a live
        // object if copy() throws.
        GObject* replacement = copyOf(other.handle_);
        delete handle_;
        handle_ = replacement;
    }
    return *this;
}

GRecordProxy::~GRecordProxy()
{
    delete handle_;
}

std::uint32_t GRecordProxy::binaryStoreSize() const
{
    // The 4 bytes are the version word that saveParts puts between the GRecord form and the
    // composite.
    return GRecord::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(handle_);
}

RWBoolean GRecordProxy::isEqual(const RWCollectable* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA())
        return 0;
    const auto* o = dynamic_cast<const GRecordProxy*>(other);
    if (!o || !sameFields(*o))
        return 0;
    // With at least one side null, the pointers are equal only if both are: two empty proxies give
    // 1, one empty proxy gives 0.
    if (!handle_ || !o->handle_)
        return handle_ == o->handle_ ? 1 : 0;
    return handle_->isEqual(o->handle_);
}

template <typename Out> void GRecordProxy::saveParts(Out& out) const
{
    GRecord::saveGuts(out);
    gstored::put(out, version());
    // The cast selects the stream operator that writes a polymorphic record, which also covers a
    // null handle.
    out << static_cast<const RWCollectable*>(handle_);
}

template <typename In> void GRecordProxy::restoreParts(In& in)
{
    GRecord::restoreGuts(in);
    // After a refusal in the base form the position of the following bytes is unknown, so nothing
    // more is read and the held composite stays.
    if (restoreRefused())
        return;
    std::uint32_t ver = 0;
    if (!gstored::get(in, ver))
        return;
    if (ver != version()) {
        refuseRestore();
        return;
    }
    delete handle_;
    // Cleared before the read, so the destructor cannot delete the old composite a second time if
    // the read throws.
    handle_ = nullptr;
    // Taken before the child is read, because dropRestored needs the position from which the
    // rejected object was entered.
    std::size_t mark = RWCollectable::restoreMark(in);
    GObject* got = GObject::restoreChild(in, GObject::Holding::owned);
    if (got && !isDiskComposite(got->isA())) {
        GObject::dropRestored(in, mark, got);
        got = nullptr;
    }
    handle_ = got;
}

GSTORED_FORM_DEFINE(GRecordProxy)

// ---- Record operations ------------------------------------------------------

GCountedPtr GRecordProxy::extractByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store)
{
    if (matchesClassId(id))
        return GRecord::extractByClassId(id, store);
    return handle_ ? handle_->extractByClassId(id) : GCountedPtr();
}

GCountedPtr GRecordProxy::extractByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store)
{
    if (matchesKey(key))
        return GRecord::extractByKey(key, store);
    return handle_ ? handle_->extractByKey(key) : GCountedPtr();
}

GCountedPtr GRecordProxy::extract(const GObject* object, MPersistentCompositeOnDiskImp& store)
{
    if (matchesObject(object))
        return GRecord::extract(object, store);
    return handle_ ? handle_->extract(object) : GCountedPtr();
}

int GRecordProxy::replaceStoredByClassId(const RWClassID& id, const GObject* replacement,
                                         MPersistentCompositeOnDiskImp& store)
{
    if (matchesClassId(id))
        return GRecord::replaceStoredByClassId(id, replacement, store);
    return handle_ ? handle_->replaceStoredByClassId(id, replacement) : 0;
}

int GRecordProxy::replaceStoredByKey(const std::uint32_t& key, const GObject* replacement,
                                     MPersistentCompositeOnDiskImp& store)
{
    if (matchesKey(key))
        return GRecord::replaceStoredByKey(key, replacement, store);
    return handle_ ? handle_->replaceStoredByKey(key, replacement) : 0;
}

int GRecordProxy::replaceStored(const GObject*, const GObject*, MPersistentCompositeOnDiskImp&)
{
    return 0;
}

GCountedPtr GRecordProxy::fetchByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store)
{
    if (matchesClassId(id))
        return GRecord::fetchByClassId(id, store);
    return handle_ ? handle_->fetchByClassId(id) : GCountedPtr();
}

GCountedPtr GRecordProxy::fetchByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store)
{
    if (matchesKey(key))
        return GRecord::fetchByKey(key, store);
    return handle_ ? handle_->fetchByKey(key) : GCountedPtr();
}

// The proxy's own match wins, even if the nested composite holds a matching object too; without a
// held composite the result is empty.
GCountedPtr GRecordProxy::fetch(const GObject* object, MPersistentCompositeOnDiskImp& store)
{
    if (matchesObject(object))
        return GRecord::fetch(object, store);
    return handle_ ? handle_->fetch(object) : GCountedPtr();
}
