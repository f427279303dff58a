#include "RWFactory.h"

#include "RWCollectable.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Factory {
    struct ById {
        RWuserCreator creator;
        std::string name;
    };
    struct ByName {
        RWuserCreator creator;
        RWClassID id;
    };
    std::mutex lock;
    std::map<RWClassID, ById> ids;
    std::map<std::string, ByName> names;
};

// The creators by class id again, read without the lock: every object read
// back from a store is made through here. Written only under the lock, in
// step with `ids`; the untouched part of the table costs no memory.
constinit std::atomic<RWuserCreator> creatorById[0x10000] = {};

// Created on first use and never destroyed, so registration and removal
// work from any static constructor or destructor, in any order.
Factory& factory()
{
    static Factory* f = new Factory;
    return *f;
}

} // namespace

void rwAddToFactory(RWuserCreator creator, RWClassID id, const RWStringID& name)
{
    Factory& f = factory();
    std::lock_guard guard(f.lock);
    // The first class on an id keeps it.
    if (f.ids.try_emplace(id, Factory::ById{creator, name.name()}).second)
        creatorById[id].store(creator, std::memory_order_release);
    if (!name.name().empty())
        f.names.try_emplace(name.name(), Factory::ByName{creator, id});
}

void rwAddNameToFactory(RWuserCreator creator, RWClassID id, const RWStringID& name)
{
    Factory& f = factory();
    std::lock_guard guard(f.lock);
    if (!name.name().empty())
        f.names.try_emplace(name.name(), Factory::ByName{creator, id});
}

void rwRemoveFromFactory(RWClassID id)
{
    Factory& f = factory();
    std::lock_guard guard(f.lock);
    f.ids.erase(id);
    creatorById[id].store(nullptr, std::memory_order_release);
}

void rwRemoveFromFactory(const RWStringID& name)
{
    Factory& f = factory();
    std::lock_guard guard(f.lock);
    f.names.erase(name.name());
}

RWCollectable* rwCreateFromFactory(RWClassID id)
{
    const RWuserCreator creator = creatorById[id].load(std::memory_order_acquire);
    return creator ? creator() : nullptr;
}

RWCollectable* rwCreateFromFactory(const RWStringID& name)
{
    RWuserCreator creator = nullptr;
    {
        Factory& f = factory();
        std::lock_guard guard(f.lock);
        auto it = f.names.find(name.name());
        if (it != f.names.end())
            creator = it->second.creator;
    }
    return creator ? creator() : nullptr;
}

RWBoolean rwIsRegistered(RWClassID id)
{
    Factory& f = factory();
    std::lock_guard guard(f.lock);
    return f.ids.count(id) != 0;
}

RWStringID rwNameOfClassId(RWClassID id)
{
    Factory& f = factory();
    std::lock_guard guard(f.lock);
    auto it = f.ids.find(id);
    return it == f.ids.end() ? RWStringID() : RWStringID(it->second.name);
}

std::vector<RWClassID> rwRegisteredClassIds()
{
    Factory& f = factory();
    std::lock_guard guard(f.lock);
    std::vector<RWClassID> out;
    out.reserve(f.ids.size());
    for (const auto& [id, entry] : f.ids)
        out.push_back(id);
    return out;
}
