#pragma once
// Reference count of a shared object. The stored value is the number of
// references minus one, so a new object holds 0xFFFFFFFF ("no reference").
// Updates are atomic: the hosts call in from several threads.

#include <atomic>
#include <cstdint>

class RWReference {
public:
    static constexpr std::uint32_t noReferences = 0xFFFFFFFFu;

    RWReference() noexcept = default;
    /// A copy of a shared object starts unshared.
    RWReference(const RWReference&) noexcept {}
    /// The count belongs to the object, never to the value assigned to it.
    RWReference& operator=(const RWReference&) noexcept { return *this; }

    /// Number of counted references held.
    std::uint32_t references() const noexcept { return count_.load(std::memory_order_acquire) + 1u; }
    void addReference() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    /// Drops one reference and returns how many remain; 0 means the caller
    /// held the last one and must delete the object.
    std::uint32_t removeReference() noexcept
    {
        return count_.fetch_sub(1, std::memory_order_acq_rel);
    }
    /// Forces the count back to "no reference" (for objects handed out owned).
    void resetReferences() noexcept { count_.store(noReferences, std::memory_order_release); }

private:
    std::atomic<std::uint32_t> count_{noReferences};
};
