#include "GResourceMappingList.h"

#include "GResourceMapping.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GResourceMappingList)

namespace {

// Predicates for the composite's detect; userData points at the code.
int hasSystemId(const GCountedPtr& child, void* code)
{
    auto* m = dynamic_cast<const GResourceMapping*>(child.get());
    return m && m->systemId() == *static_cast<const std::uint16_t*>(code);
}

int hasDriverId(const GCountedPtr& child, void* code)
{
    auto* m = dynamic_cast<const GResourceMapping*>(child.get());
    return m && m->driverId() == *static_cast<const std::int16_t*>(code);
}

int hasResourceId(const GCountedPtr& child, void* id)
{
    auto* m = dynamic_cast<const GResourceMapping*>(child.get());
    return m && m->resourceId() == *static_cast<const std::uint32_t*>(id);
}

} // namespace

GResourceMappingList::GResourceMappingList() = default;

GResourceMappingList::GResourceMappingList(const std::uint32_t& key) : MPersistentComposite(key) {}

GResourceMappingList::GResourceMappingList(const GResourceMappingList& other) = default;

GResourceMappingList& GResourceMappingList::operator=(const GResourceMappingList& other)
{
    MPersistentComposite::operator=(other);
    return *this;
}

GResourceMappingList::~GResourceMappingList() = default;

std::uint32_t GResourceMappingList::binaryStoreSize() const
{
    return MPersistentComposite::binaryStoreSize() + 4;
}

void GResourceMappingList::saveGuts(RWvostream& s) const
{
    MPersistentComposite::saveGuts(s);
    gstored::put(s, version());
}

void GResourceMappingList::saveGuts(RWFile& f) const
{
    MPersistentComposite::saveGuts(f);
    gstored::put(f, version());
}

template <typename In> void GResourceMappingList::restoreParts(In& in)
{
    MPersistentComposite::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

void GResourceMappingList::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GResourceMappingList::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GResourceMappingList::equalTo(const GObject* other) const
{
    return MPersistentComposite::equalTo(other);
}

void GResourceMappingList::append(GObject*) {}

GObject* GResourceMappingList::deepCopy() const
{
    auto* result = new GResourceMappingList(key());
    for (const GCountedPtr& child : children())
        if (GObject* copy = child->deepCopy())
            result->MPersistentComposite::append(copy);
    return result;
}

int GResourceMappingList::addUnique(GResourceMapping* mapping)
{
    if (!mapping)
        return 0;
    if (findByDriverId(mapping->driverId()) || findByResourceId(mapping->resourceId()))
        return 0;
    MPersistentComposite::append(mapping);
    return 1;
}

GResourceMapping* GResourceMappingList::findBySystemId(std::uint16_t code) const
{
    return static_cast<GResourceMapping*>(detect(&hasSystemId, &code));
}

GResourceMapping* GResourceMappingList::findByDriverId(std::int16_t code) const
{
    return static_cast<GResourceMapping*>(detect(&hasDriverId, &code));
}

GResourceMapping* GResourceMappingList::findByResourceId(std::uint32_t id) const
{
    return static_cast<GResourceMapping*>(detect(&hasResourceId, &id));
}

GResourceMapping* GResourceMappingList::take(GResourceMapping* found)
{
    if (!found)
        return nullptr;
    GObject* taken = MPersistentComposite::remove(found);
    auto* mapping = dynamic_cast<GResourceMapping*>(taken);
    if (!mapping)
        delete taken;
    return mapping;
}

GResourceMapping* GResourceMappingList::removeBySystemId(std::uint16_t code)
{
    return take(findBySystemId(code));
}

GResourceMapping* GResourceMappingList::removeByDriverId(std::int16_t code)
{
    return take(findByDriverId(code));
}

GResourceMapping* GResourceMappingList::removeByResourceId(std::uint32_t id)
{
    return take(findByResourceId(id));
}
