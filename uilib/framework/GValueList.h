#pragma once
// The 16-bit option values an accessor gathers and a control shows, in the
// order they were added. Owned by whoever made it; empty when made.

#include <cstddef>
#include <cstdint>
#include <vector>

class GValueList {
public:
    using const_iterator = std::vector<std::int16_t>::const_iterator;

    void append(std::int16_t value) { values_.push_back(value); }
    void clear() noexcept { values_.clear(); }
    bool isEmpty() const noexcept { return values_.empty(); }
    std::size_t entries() const noexcept { return values_.size(); }
    /// The value at `index`; `index` must be below entries().
    std::int16_t at(std::size_t index) const { return values_.at(index); }
    bool contains(std::int16_t value) const noexcept;
    const std::vector<std::int16_t>& values() const noexcept { return values_; }
    const_iterator begin() const noexcept { return values_.begin(); }
    const_iterator end() const noexcept { return values_.end(); }

private:
    std::vector<std::int16_t> values_;
};
