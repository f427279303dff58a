#include "RWFactory.h"

#include "RWCollectable.h"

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
    f.ids.try_emplace(id, Factory::ById{creator, name.name()}); // the first class on an id keeps it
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
}

void rwRemoveFromFactory(const RWStringID& name)
{
    Factory& f = factory();
    std::lock_guard guard(f.lock);
    f.names.erase(name.name());
}

RWCollectable* rwCreateFromFactory(RWClassID id)
{
    RWuserCreator creator = nullptr;
    {
        Factory& f = factory();
        std::lock_guard guard(f.lock);
        auto it = f.ids.find(id);
        if (it != f.ids.end())
            creator = it->second.creator;
    }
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
