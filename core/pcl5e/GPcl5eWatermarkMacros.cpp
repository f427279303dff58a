/*
 * Keeps a small table of macro drawings, compared by their full bytes, and chooses the id for a
 * new one. A caller tries find() first; when that gives 0, next() names an id and the memory its
 * old drawing gives back, and define() then stores the bytes there. A running call counter,
 * advanced by find() and define(), orders the macros by last use.
 */
#include "GPcl5eWatermarkMacros.h"

#include <algorithm>
#include <cstring>
#include <limits>

std::uint32_t GPcl5eWatermarkMacros::memoryFor(const std::vector<std::uint8_t>& bytes) noexcept
{
    // Capping the size first keeps the sum with the overhead from wrapping.
    const std::size_t limit = std::numeric_limits<std::uint32_t>::max() - overheadBytes;
    return static_cast<std::uint32_t>(std::min(bytes.size(), limit)) + overheadBytes;
}

std::int32_t GPcl5eWatermarkMacros::find(const std::vector<std::uint8_t>& bytes) noexcept
{
    for (Macro& m : macros_)
        if (m.bytes.size() == bytes.size() &&
            (bytes.empty() || std::memcmp(m.bytes.data(), bytes.data(), bytes.size()) == 0)) {
            m.called = ++calls_;
            return m.id;
        }
    return 0;
}

GPcl5eWatermarkMacros::Slot GPcl5eWatermarkMacros::next() const noexcept
{
    // The lowest free id is taken while there is room. Nothing is reserved: until define() runs,
    // another call gives the same slot.
    if (macros_.size() < capacity) {
        for (std::int32_t id = firstId; id < firstId + static_cast<std::int32_t>(capacity); ++id)
            if (std::none_of(macros_.begin(), macros_.end(), [id](const Macro& m) { return m.id == id; }))
                return Slot{id, 0};
    }
    // Each use has its own counter value, so there are no ties.
    const auto oldest = std::min_element(macros_.begin(), macros_.end(),
                                         [](const Macro& a, const Macro& b) { return a.called < b.called; });
    return oldest == macros_.end() ? Slot{firstId, 0} : Slot{oldest->id, memoryFor(oldest->bytes)};
}

void GPcl5eWatermarkMacros::define(std::int32_t id, const std::vector<std::uint8_t>& bytes)
{
    for (Macro& m : macros_)
        if (m.id == id) {
            m.bytes = bytes;
            m.called = ++calls_;
            return;
        }
    macros_.push_back(Macro{id, bytes, ++calls_});
}

std::vector<std::int32_t> GPcl5eWatermarkMacros::ids() const
{
    std::vector<std::int32_t> out;
    out.reserve(macros_.size());
    for (const Macro& m : macros_)
        out.push_back(m.id);
    return out;
}

std::uint32_t GPcl5eWatermarkMacros::memory() const noexcept
{
    // Summed in 64 bits and capped at the end, so a large total reads as the maximum and not as a
    // small wrapped number.
    std::uint64_t sum = 0;
    for (const Macro& m : macros_)
        sum += memoryFor(m.bytes);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}
