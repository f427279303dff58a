/*
 * Stores pointers to collectables in a std::map that orders them by their own compareTo, so
 * look-ups, removals and walks go by key content and not by address. The plain find and remove
 * forms go through the KeyAndValue forms, which turn away a null key before the map would call
 * compareTo on it.
 */
#include "RWBTreeDictionary.h"

#include "RWCollectable.h"

#include <algorithm>
#include <functional>
#include <vector>

bool RWBTreeDictionary::KeyOrder::operator()(const RWCollectable* a, const RWCollectable* b) const
{
    return a->compareTo(b) < 0;
}

RWBTreeDictionary::~RWBTreeDictionary() = default;

RWCollectable* RWBTreeDictionary::insertKeyAndValue(RWCollectable* key, RWCollectable* value)
{
    if (!key)
        return nullptr;
    // try_emplace leaves an equal entry untouched, so after a duplicate the held key and its value
    // are the old ones and both arguments stay with the caller.
    return map_.try_emplace(key, value).second ? key : nullptr;
}

RWCollectable* RWBTreeDictionary::find(const RWCollectable* key) const
{
    RWCollectable* value = nullptr;
    return findKeyAndValue(key, value);
}

RWCollectable* RWBTreeDictionary::findValue(const RWCollectable* key) const
{
    RWCollectable* value = nullptr;
    findKeyAndValue(key, value);
    return value;
}

RWCollectable* RWBTreeDictionary::findKeyAndValue(const RWCollectable* key, RWCollectable*& value) const
{
    value = nullptr;
    if (!key)
        return nullptr;
    auto it = map_.find(key);
    if (it == map_.end())
        return nullptr;
    value = it->second;
    return it->first;
}

RWCollectable* RWBTreeDictionary::remove(const RWCollectable* key)
{
    RWCollectable* value = nullptr;
    return removeKeyAndValue(key, value);
}

RWCollectable* RWBTreeDictionary::removeKeyAndValue(const RWCollectable* key, RWCollectable*& value)
{
    value = nullptr;
    if (!key)
        return nullptr;
    auto it = map_.find(key);
    if (it == map_.end())
        return nullptr;
    // Read out before the erase, which destroys the map node these pointers sit in.
    RWCollectable* held = it->first;
    value = it->second;
    map_.erase(it);
    return held;
}

void RWBTreeDictionary::clear() noexcept
{
    map_.clear();
}

void RWBTreeDictionary::clearAndDestroy()
{
    std::vector<RWCollectable*> doomed;
    doomed.reserve(map_.size() * 2);
    for (const auto& [key, value] : map_) {
        doomed.push_back(key);
        if (value)
            doomed.push_back(value);
    }
    // Empty first: a destructor must not find itself still listed here.
    map_.clear();
    // Sorting brings repeated pointers together for unique to drop: the entries (A, B) and (B, A)
    // give A, B, B, A, and each object is then deleted once.
    std::sort(doomed.begin(), doomed.end(), std::less<RWCollectable*>());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (RWCollectable* p : doomed)
        delete p;
}

void RWBTreeDictionary::applyToKeyAndValue(RWapplyKeyAndValue fn, void* user) const
{
    for (const auto& [key, value] : map_)
        fn(key, value, user);
}
