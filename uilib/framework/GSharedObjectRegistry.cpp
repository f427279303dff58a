/*
 * Maps increasing ids to owned objects: lookups by id search the map directly, while lookups by
 * address walk the entries, and removing an entry deletes its object.
 */
#include "GSharedObjectRegistry.h"

GSharedObject::~GSharedObject() = default;

std::uint32_t GSharedObjectRegistry::add(std::unique_ptr<GSharedObject> object)
{
    // After id 0xFFFFFFFF the counter wraps to 0, and from then on nothing more is accepted; a
    // refused object is deleted with the parameter.
    if (!object || nextId_ == 0)
        return 0;
    const std::uint32_t id = nextId_++;
    objects_.emplace(id, std::move(object));
    return id;
}

GSharedObject* GSharedObjectRegistry::find(std::uint32_t id) const
{
    const auto it = objects_.find(id);
    return it != objects_.end() ? it->second.get() : nullptr;
}

bool GSharedObjectRegistry::remove(std::uint32_t id)
{
    return objects_.erase(id) != 0;
}

std::uint32_t GSharedObjectRegistry::idOf(const GSharedObject* object) const
{
    for (const auto& [id, kept] : objects_)
        if (object != nullptr && kept.get() == object)
            return id;
    return 0;
}

bool GSharedObjectRegistry::remove(const GSharedObject* object)
{
    const std::uint32_t id = idOf(object);
    return id != 0 && remove(id);
}
