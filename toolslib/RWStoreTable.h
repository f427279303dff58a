#pragma once
// Identity table of one store operation: the number given to each object
// whose record was written, so a second store of it becomes a reference.
// Numbers are given in order from 0. Most records hold a few objects: those
// are found by a scan, and only a table that grows past that gets a hash
// index.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class RWCollectable;

class RWStoreTable {
public:
    /// The object's number, or -1 when it was not stored yet.
    std::int64_t find(const RWCollectable* p) const
    {
        if (index_.empty()) {
            for (std::size_t i = 0; i < objects_.size(); ++i)
                if (objects_[i] == p)
                    return static_cast<std::int64_t>(i);
            return -1;
        }
        auto it = index_.find(p);
        return it == index_.end() ? std::int64_t{-1} : std::int64_t{it->second};
    }
    std::uint32_t add(const RWCollectable* p)
    {
        objects_.push_back(p);
        if (!index_.empty()) {
            index_.emplace(p, next_);
        } else if (objects_.size() > scanLimit) {
            for (std::size_t i = 0; i < objects_.size(); ++i)
                index_.emplace(objects_[i], static_cast<std::uint32_t>(i));
        }
        return next_++;
    }
    /// How many objects were numbered so far.
    std::uint32_t numbered() const noexcept { return next_; }

private:
    static constexpr std::size_t scanLimit = 32;
    std::vector<const RWCollectable*> objects_;
    std::unordered_map<const RWCollectable*, std::uint32_t> index_; // filled past scanLimit
    std::uint32_t next_ = 0;
};
