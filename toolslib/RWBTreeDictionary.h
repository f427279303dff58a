#pragma once
// Ordered dictionary from collectable keys to collectable values, in
// ascending key order by key->compareTo(). Keys are unique: two keys are the
// same when compareTo answers 0. The dictionary does not own keys or values;
// only clearAndDestroy() deletes them. compareTo must be a consistent order
// for the keys held.

#include <cstddef>
#include <map>

class RWCollectable;

/// Callback of applyToKeyAndValue.
using RWapplyKeyAndValue = void (*)(RWCollectable* key, RWCollectable* value, void* user);

class RWBTreeDictionary {
    struct KeyOrder {
        using is_transparent = void;
        bool operator()(const RWCollectable* a, const RWCollectable* b) const;
    };
    using Map = std::map<RWCollectable*, RWCollectable*, KeyOrder>;

public:
    using const_iterator = Map::const_iterator;

    RWBTreeDictionary() = default;
    RWBTreeDictionary(const RWBTreeDictionary&) = delete;
    RWBTreeDictionary& operator=(const RWBTreeDictionary&) = delete;
    RWBTreeDictionary(RWBTreeDictionary&&) noexcept = default;
    RWBTreeDictionary& operator=(RWBTreeDictionary&&) noexcept = default;
    /// Forgets the entries without deleting them.
    ~RWBTreeDictionary();

    /// Adds the pair and returns `key`. Returns null, and adds nothing, when
    /// `key` is null or an equal key is already held.
    RWCollectable* insertKeyAndValue(RWCollectable* key, RWCollectable* value);

    /// The held key equal to `key`, or null.
    RWCollectable* find(const RWCollectable* key) const;
    /// The value of the held key equal to `key`, or null (also for a null value).
    RWCollectable* findValue(const RWCollectable* key) const;
    /// The held key equal to `key` with its value in `value`; null (and
    /// `value` null) when absent.
    RWCollectable* findKeyAndValue(const RWCollectable* key, RWCollectable*& value) const;
    bool contains(const RWCollectable* key) const { return find(key) != nullptr; }

    /// Removes the entry whose key equals `key` and returns the held key (the
    /// caller takes over key and value); null when absent.
    RWCollectable* remove(const RWCollectable* key);
    RWCollectable* removeKeyAndValue(const RWCollectable* key, RWCollectable*& value);

    std::size_t entries() const noexcept { return map_.size(); }
    bool isEmpty() const noexcept { return map_.empty(); }
    /// Removes every entry without deleting anything.
    void clear() noexcept;
    /// Deletes every key and every value (each object once, even when it is
    /// both a key and a value or the value of several keys) and empties the
    /// dictionary.
    void clearAndDestroy();

    /// Calls `fn(key, value, user)` for each entry in ascending key order.
    /// `fn` must not insert or remove entries.
    void applyToKeyAndValue(RWapplyKeyAndValue fn, void* user) const;
    /// Entries in ascending key order, as (key, value) pairs; for a walk that
    /// stops early. Invalidated by removing the entry an iterator stands on.
    const_iterator begin() const noexcept { return map_.begin(); }
    const_iterator end() const noexcept { return map_.end(); }

private:
    Map map_;
};
