#pragma once
// Objects that several controls of one settings session share. The
// UI-state group keeps only a small id for each (two 16-bit values), never
// an address: the settings travel in the DEVMODE, which any application
// can write, so an id read back is looked up here and an unknown id, or
// one of another kind, finds nothing.
//
// Ids start at 1 and are not reused within one registry, so an id that
// outlives its object stays unknown.

#include <cstdint>
#include <map>
#include <memory>

class GSharedObject {
public:
    virtual ~GSharedObject();
    /// Bindings attached; the first creates the object, the last deletes it.
    std::int32_t users = 0;
};

class GSharedObjectRegistry {
public:
    /// Takes `object` and answers its id (never 0); 0 for null or when
    /// every id is used.
    std::uint32_t add(std::unique_ptr<GSharedObject> object);
    /// The object with `id`, or null.
    GSharedObject* find(std::uint32_t id) const;
    /// The object with `id` when it is a T, else null.
    template <typename T> T* findAs(std::uint32_t id) const { return dynamic_cast<T*>(find(id)); }
    /// Deletes the object with `id`; false when there is none.
    bool remove(std::uint32_t id);
    /// Deletes `object` wherever it is kept; false when it is not here.
    bool remove(const GSharedObject* object);
    /// The id under which `object` is kept, 0 when it is not here.
    std::uint32_t idOf(const GSharedObject* object) const;
    std::size_t entries() const noexcept { return objects_.size(); }

private:
    std::map<std::uint32_t, std::unique_ptr<GSharedObject>> objects_;
    std::uint32_t nextId_ = 1;
};
