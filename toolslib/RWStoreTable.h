#pragma once
// Identity table of one store operation: the number given to each object
// whose record was written, so a second store of it becomes a reference.

#include <cstdint>
#include <unordered_map>

class RWCollectable;

class RWStoreTable {
public:
    /// The object's number, or -1 when it was not stored yet.
    std::int64_t find(const RWCollectable* p) const
    {
        auto it = numbers_.find(p);
        return it == numbers_.end() ? std::int64_t{-1} : std::int64_t{it->second};
    }
    std::uint32_t add(const RWCollectable* p)
    {
        numbers_.emplace(p, next_);
        return next_++;
    }
    /// How many objects were numbered so far.
    std::uint32_t numbered() const noexcept { return next_; }

private:
    std::unordered_map<const RWCollectable*, std::uint32_t> numbers_;
    std::uint32_t next_ = 0;
};
