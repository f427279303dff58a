#pragma once
// The order in which the state memos of a page store (GStateWriteMemo,
// GRepeatedStateMemo) ask the few states they keep. A job's shapes take
// turns with a few states in the same order again and again: the entry
// that came after the one used last, the last time, is asked first. A new
// entry takes a free place, else the one used longest ago.

#include <array>
#include <cstddef>
#include <cstdint>

template <std::size_t N> class KeptInTurns {
public:
    static constexpr std::size_t none = N;

    /// The entry to ask first: the one that came after the entry used last,
    /// the last time; none when not known.
    std::size_t guess() const noexcept { return last_ == none ? none : next_[last_]; }
    /// Entry `entry` (below N) was used or filled now.
    void use(std::size_t entry) noexcept
    {
        if (last_ != none)
            next_[last_] = entry;
        last_ = entry;
        used_[entry] = ++clock_;
    }
    /// What came now is no kept entry: the next one is not guessed.
    void lose() noexcept { last_ = none; }
    /// The place for a new entry: the first for which `isFree` holds, else
    /// the one used longest ago. Nothing follows it yet.
    template <typename IsFree> std::size_t placeFor(IsFree isFree) noexcept
    {
        std::size_t place = 0;
        for (std::size_t i = 0; i < N; ++i) {
            if (isFree(i)) {
                place = i;
                break;
            }
            if (used_[i] < used_[place])
                place = i;
        }
        next_[place] = none;
        return place;
    }
    /// Forgets every order learnt.
    void reset() noexcept
    {
        next_.fill(none);
        last_ = none;
    }

private:
    std::array<std::size_t, N> next_ = filled(none);
    std::array<std::uint64_t, N> used_{};
    std::size_t last_ = none;
    std::uint64_t clock_ = 0;

    static constexpr std::array<std::size_t, N> filled(std::size_t value) noexcept
    {
        std::array<std::size_t, N> a{};
        a.fill(value);
        return a;
    }
};
