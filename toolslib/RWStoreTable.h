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
    RWStoreTable() noexcept {}
    RWStoreTable(const RWStoreTable&) = delete;
    RWStoreTable& operator=(const RWStoreTable&) = delete;

    /// The object's number, or -1 when it was not stored yet.
    std::int64_t find(const RWCollectable* p) const
    {
        if (next_ <= scanLimit) {
            for (std::uint32_t i = 0; i < next_; ++i)
                if (first_[i] == p)
                    return static_cast<std::int64_t>(i);
            return -1;
        }
        auto it = index_.find(p);
        return it == index_.end() ? std::int64_t{-1} : std::int64_t{it->second};
    }
    std::uint32_t add(const RWCollectable* p)
    {
        // The first few live in place, without allocating; past them every
        // object is indexed.
        if (next_ < scanLimit) {
            first_[next_] = p;
        } else {
            if (next_ == scanLimit)
                for (std::uint32_t i = 0; i < scanLimit; ++i)
                    index_.emplace(first_[i], i);
            index_.emplace(p, next_);
            later_.push_back(p);
        }
        return next_++;
    }
    /// How many objects were numbered so far.
    std::uint32_t numbered() const noexcept { return next_; }
    /// The object numbered `number` (below numbered()).
    const RWCollectable* at(std::uint32_t number) const noexcept
    {
        return number < scanLimit ? first_[number] : later_[number - scanLimit];
    }
    /// Counts a reference record written.
    void noteReference() noexcept { ++references_; }
    /// How many reference records were written so far.
    std::uint32_t references() const noexcept { return references_; }

private:
    static constexpr std::uint32_t scanLimit = 32;
    const RWCollectable* first_[scanLimit];
    std::unordered_map<const RWCollectable*, std::uint32_t> index_; // filled past scanLimit
    std::vector<const RWCollectable*> later_;                       // numbers from scanLimit on
    std::uint32_t next_ = 0;
    std::uint32_t references_ = 0;
};
