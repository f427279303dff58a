/*
 * Keeps mappings in a composite and looks them up by one of three numbers. Each find passes a
 * predicate and the address of the wanted number to the composite's detect, and each remove runs
 * the matching find and passes its result to take. addUnique uses two of the finds to refuse
 * duplicates before it appends.
 */
#include "GResourceMappingList.h"

#include "GResourceMapping.h"

GOBJECT_DEFINE(GResourceMappingList)

namespace {

// Predicates for the composite's detect; userData points at the code.
int hasSystemId(const GCountedPtr& child, void* code)
{
    // The cast gives null for a child of another class, which then counts as no match.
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

GResourceMappingList::GResourceMappingList(const std::uint32_t& key) : MEntryList(key) {}

GResourceMappingList::GResourceMappingList(const GResourceMappingList& other) = default;

GResourceMappingList& GResourceMappingList::operator=(const GResourceMappingList& other) = default;

GResourceMappingList::~GResourceMappingList() = default;

int GResourceMappingList::addUnique(GResourceMapping* mapping)
{
    if (!mapping)
        return 0;
    // System ids aren't checked, so several entries may share one. noResource counts like any
    // other id: once one entry has it, a second is refused even if its driver id is new.
    if (findByDriverId(mapping->driverId()) || findByResourceId(mapping->resourceId()))
        return 0;
    MPersistentComposite::append(mapping);
    return 1;
}

GResourceMapping* GResourceMappingList::findBySystemId(std::uint16_t code) const
{
    // The static_cast holds because the predicate accepts only GResourceMapping children. detect
    // gets the address of the parameter, which lives until this call returns.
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
    // A result that isn't a mapping can't be handed to the caller, so it is freed here; deleting
    // null does nothing.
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
