#pragma once
// Identity table of one store operation: the number given to each object
// whose record was written, so a second store of it becomes a reference.
// Numbers are given in order from 0. Most records hold a few objects: those
// are found by a scan, and only a table that grows past that gets a hash
// index.

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
        // Most objects asked about are new to the store: their bit is clear.
        const unsigned bit = seenBit(p);
        if ((seen_[bit / 64] >> (bit % 64) & 1u) == 0)
            return -1;
        if (next_ <= scanLimit) {
            for (std::uint32_t i = 0; i < next_; ++i)
                if (first_[i] == p)
                    return static_cast<std::int64_t>(i);
            return -1;
        }
        return lookup(p);
    }
    std::uint32_t add(const RWCollectable* p)
    {
        const unsigned bit = seenBit(p);
        seen_[bit / 64] |= std::uint64_t{1} << (bit % 64);
        // The first few live in place, without allocating; past them every
        // object is indexed.
        if (next_ < scanLimit)
            first_[next_] = p;
        else
            addIndexed(p);
        return next_++;
    }
    /// Numbers an object whose record is not written here but named (the
    /// reader numbers it as it takes it): it is left out of the count of
    /// objects a body holds.
    std::uint32_t addNamed(const RWCollectable* p)
    {
        ++named_;
        return add(p);
    }
    /// How many objects were numbered so far.
    std::uint32_t numbered() const noexcept { return next_; }
    /// How many of them had their records written.
    std::uint32_t written() const noexcept { return next_ - named_; }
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
    // The index past scanLimit: open addressing over a power-of-two table at
    // most half full, so an entry costs no allocation of its own.
    struct Slot {
        const RWCollectable* object = nullptr;
        std::uint32_t number = 0;
    };
    static std::size_t hash(const RWCollectable* p) noexcept
    {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull);
    }
    // One bit of seen_ per object (a bit may stand for several): the top
    // bits of the hash, which the index's low bits do not use.
    static unsigned seenBit(const RWCollectable* p) noexcept
    {
        return static_cast<unsigned>(static_cast<std::uint64_t>(hash(p)) >> (64 - seenBitsLog2));
    }
    // Kept out of add, which most stores inline and few take this far.
    [[gnu::noinline]] void addIndexed(const RWCollectable* p)
    {
        if (next_ == scanLimit)
            for (std::uint32_t i = 0; i < scanLimit; ++i)
                insert(first_[i], i);
        insert(p, next_);
        later_.push_back(p);
    }
    std::int64_t lookup(const RWCollectable* p) const noexcept
    {
        if (slots_.empty() || !p)
            return -1;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(p) & mask;; i = (i + 1) & mask) {
            if (slots_[i].object == p)
                return static_cast<std::int64_t>(slots_[i].number);
            if (!slots_[i].object)
                return -1;
        }
    }
    void insert(const RWCollectable* p, std::uint32_t number)
    {
        if (2 * (filled_ + 1) > slots_.size()) {
            std::vector<Slot> old(std::max<std::size_t>(2 * slots_.size(), 4 * scanLimit));
            old.swap(slots_);
            filled_ = 0;
            for (const Slot& s : old)
                if (s.object)
                    place(s.object, s.number);
        }
        place(p, number);
    }
    void place(const RWCollectable* p, std::uint32_t number) noexcept
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash(p) & mask;
        while (slots_[i].object && slots_[i].object != p)
            i = (i + 1) & mask;
        if (!slots_[i].object) {
            slots_[i].object = p;
            slots_[i].number = number;
            ++filled_;
        }
    }

    static constexpr std::uint32_t scanLimit = 32;
    static constexpr unsigned seenBitsLog2 = 8;
    std::uint64_t seen_[(1u << seenBitsLog2) / 64] = {};
    const RWCollectable* first_[scanLimit];
    std::vector<Slot> slots_; // filled past scanLimit
    std::size_t filled_ = 0;
    std::vector<const RWCollectable*> later_; // numbers from scanLimit on
    std::uint32_t next_ = 0;
    std::uint32_t references_ = 0;
    std::uint32_t named_ = 0;
};
