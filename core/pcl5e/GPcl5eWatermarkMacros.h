#pragma once
// The watermark drawings a PCL 5e job keeps in the printer as macros: the
// bytes of each, under an id of its own, and the printer memory each takes.
// Ids come from a range no other part of the driver defines macros in; when
// all are taken, the one called least recently is defined anew.

#include <cstdint>
#include <vector>

class GPcl5eWatermarkMacros {
public:
    /// Macro ids firstId .. firstId + capacity - 1.
    static constexpr std::int32_t firstId = 32760;
    static constexpr std::size_t capacity = 8;
    /// Printer memory a macro takes besides its bytes.
    static constexpr std::uint32_t overheadBytes = 64;

    /// The printer memory a macro of `bytes` takes.
    static std::uint32_t memoryFor(const std::vector<std::uint8_t>& bytes) noexcept;

    /// The id of the macro defined with `bytes` (marked as called), 0 when
    /// none is.
    std::int32_t find(const std::vector<std::uint8_t>& bytes) noexcept;

    /// Where new bytes go: a free id, or the least recently called macro's
    /// (whose memory `released` then says).
    struct Slot {
        std::int32_t id = 0;
        std::uint32_t released = 0;
    };
    Slot next() const noexcept;
    /// Keeps `bytes` as macro `id` (a Slot's).
    void define(std::int32_t id, const std::vector<std::uint8_t>& bytes);

    /// The ids defined.
    std::vector<std::int32_t> ids() const;
    /// The memory all of them take.
    std::uint32_t memory() const noexcept;
    void clear() noexcept { macros_.clear(); }

private:
    struct Macro {
        std::int32_t id = 0;
        std::vector<std::uint8_t> bytes;
        std::uint64_t called = 0;
    };
    std::vector<Macro> macros_;
    std::uint64_t calls_ = 0;
};
