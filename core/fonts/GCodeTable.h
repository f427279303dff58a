#pragma once
// A two-level table from 16-bit codes to 16-bit codes: one page of 256
// entries per high byte, pages made only where the rendering side fills
// them. Not persistable.
//
// It also holds the one table of the encodings that text reaches the
// system in: how the codes of an encoding id are given (codeKind) and
// which bytes of a multi-byte encoding lead a two-byte character
// (isLeadByte). Text commands and font downloads both read it.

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

    /// Code kinds of codeKind.
    static constexpr std::int32_t byteCodes = 0;      ///< one 8-bit code per character
    static constexpr std::int32_t wideCodes = 1;      ///< one 16-bit code per character
    static constexpr std::int32_t multiByteCodes = 2; ///< single bytes and lead/trail pairs
    /// The kind of the codes of `encoding`: 1 for 1 and 16 (Unicode), 2 for
    /// the multi-byte encodings 17 to 23, 0 for every other id.
    static std::int32_t codeKind(std::int32_t encoding) noexcept;
    /// 1 when `byte` leads a two-byte character in multi-byte `encoding`
    /// (17: 0x81-0x9F and 0xE0-0xFC; 18, 20: 0xA1-0xFE; 19, 21, 23:
    /// 0x81-0xFE; 22: 0x84-0xF9); 0 otherwise and for every other encoding.
    static std::int32_t isLeadByte(std::int32_t encoding, std::uint8_t byte) noexcept;

private:
    std::uint32_t id_;
    std::array<std::unique_ptr<Page>, 256> pages_;
};
