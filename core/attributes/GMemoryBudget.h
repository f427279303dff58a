#pragma once
// The printer-memory account a printer-language back-end keeps for the
// fonts it downloads: bytes used out of a total, plus an overhead in
// kilobytes that the back-end adds to each font-download estimate. It never
// fails: reserving more than is free fills it, and an available() of 0
// tells the caller that the printer's memory is exhausted.

#include <cstdint>

class GMemoryBudget {
public:
    /// The total of a default budget: 1 MiB.
    static constexpr std::uint32_t defaultTotal = 0x100000;
    /// The download overhead of a new budget, in kilobytes.
    static constexpr std::uint16_t defaultOverheadKB = 1024;

    /// Used 0, total 1 MiB, overhead 1024 KB.
    GMemoryBudget() noexcept = default;
    /// Used 0, the given total, overhead 1024 KB.
    explicit GMemoryBudget(std::uint32_t total) noexcept : total_(total) {}
    GMemoryBudget(const GMemoryBudget&) noexcept = default;
    GMemoryBudget& operator=(const GMemoryBudget&) noexcept = default;

    /// Equal used, total and overhead.
    bool operator==(const GMemoryBudget& other) const noexcept
    {
        return used_ == other.used_ && total_ == other.total_ && overheadKB_ == other.overheadKB_;
    }
    bool operator!=(const GMemoryBudget& other) const noexcept { return !(*this == other); }

    /// Adds `bytes` to what is used, or fills the budget when fewer are
    /// free; returns what is free afterwards.
    std::uint32_t reserve(std::uint32_t bytes) noexcept;
    /// Takes `bytes` off what is used, down to 0; returns what is free afterwards.
    std::uint32_t release(std::uint32_t bytes) noexcept;
    /// Used 0 and the given total; returns the total.
    std::uint32_t reset(std::uint32_t total) noexcept;
    /// Used 0; returns the total.
    std::uint32_t clear() noexcept;
    /// Total minus used, or 0 when more is used than the total.
    std::uint32_t available() const noexcept { return used_ > total_ ? 0 : total_ - used_; }
    std::uint32_t used() const noexcept { return used_; }
    std::uint32_t total() const noexcept { return total_; }
    void setDownloadOverheadKB(std::uint16_t kilobytes) noexcept { overheadKB_ = kilobytes; }
    std::uint16_t downloadOverheadKB() const noexcept { return overheadKB_; }

private:
    std::uint32_t used_ = 0;
    std::uint32_t total_ = defaultTotal;
    std::uint16_t overheadKB_ = defaultOverheadKB;
};
