#pragma once
// A two-level table from 16-bit codes to 16-bit codes: one page of 256
// entries per high byte, pages made only where the rendering side fills
// them. Not persistable.

#include <array>
#include <cstdint>
#include <memory>

class GCodeTable {
public:
    using Page = std::array<std::uint16_t, 256>;

    /// No pages.
    explicit GCodeTable(std::uint32_t id) noexcept;
    GCodeTable(const GCodeTable&) = delete;
    GCodeTable& operator=(const GCodeTable&) = delete;
    /// Frees every page.
    virtual ~GCodeTable();

    /// Adopts `page` (null allowed) for the high byte of `code` and returns
    /// it; a page it replaces is freed.
    Page* setPage(std::uint16_t code, Page* page);
    /// 1 and the entry of `code` in `out` when its page is present; else 0
    /// and `out` unchanged.
    std::int32_t lookup(std::uint16_t code, std::uint16_t& out) const noexcept;
    std::uint32_t id() const noexcept { return id_; }
    /// 1 for the same table or an equal id.
    std::int32_t isEqual(const GCodeTable* other) const noexcept;

private:
    std::uint32_t id_;
    std::array<std::unique_ptr<Page>, 256> pages_;
};
