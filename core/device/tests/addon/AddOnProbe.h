#pragma once
// Counters the test add-on writes and the tests read; one set per process.

#include <atomic>
#include <cstdint>

namespace drvtest {

struct AddOnProbe {
    std::atomic<std::uint32_t> created{0};      ///< add-ons the create entry made
    std::atomic<std::uint32_t> copied{0};       ///< add-ons made by copying one
    std::atomic<std::uint32_t> destroyed{0};    ///< add-ons the destroy entry took back
    std::atomic<std::uint32_t> processed{0};    ///< commands the add-ons were given
    std::atomic<std::uint32_t> badArguments{0}; ///< entry calls with an unexpected argument block

    /// Number of add-ons alive.
    std::uint32_t live() const noexcept { return created + copied - destroyed; }
    void clear() noexcept
    {
        created = 0;
        copied = 0;
        destroyed = 0;
        processed = 0;
        badArguments = 0;
    }
};

/// The process's counters.
AddOnProbe& addOnProbe() noexcept;

} // namespace drvtest
