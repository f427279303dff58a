#pragma once
// Renumbers the 16-bit character codes of a job's text densely, in the
// order they are first met, so that a font the back-end downloads needs
// only as many glyph slots as the job uses. Codes 0x0000-0x00FF,
// 0x2000-0x20FF and 0xFF00-0xFFFF keep their codes. A renumbered character
// keeps its new code until clear.
//
// Abstract: each back-end derives its own map and decides in nextCode how
// the next code moves on (and how it skips ranges or stops at the top). The
// base keeps the new codes in up to 255 banks of 256 entries, allocated on
// first use.

#include <array>
#include <cstdint>
#include <memory>

class GCharCodeMap {
public:
    /// The next code after construction and after clear.
    static constexpr std::uint16_t firstCode = 256;

    /// No banks; the next code is firstCode.
    GCharCodeMap() noexcept;
    /// Frees every bank.
    virtual ~GCharCodeMap();
    GCharCodeMap(const GCharCodeMap&) = delete;
    GCharCodeMap& operator=(const GCharCodeMap&) = delete;

    /// The code `code` is downloaded under. A code in a kept range comes
    /// back unchanged and nothing is recorded. Otherwise a code met before
    /// returns its recorded code; a new one receives the next code, then
    /// nextCode() is called, and the received code is returned.
    virtual std::uint16_t mapCode(std::uint16_t code);
    /// Forgets every recorded code and frees the banks; the next code
    /// becomes firstCode.
    virtual void clear();

protected:
    /// Called right after a character received the next code: the subclass
    /// moves the next code on (setNext).
    virtual void nextCode() = 0;
    /// The code the next new character receives.
    std::uint16_t next() const noexcept { return next_; }
    void setNext(std::uint16_t code) noexcept { next_ = code; }
    /// For a subclass that numbers its banks itself: `bankCount` banks
    /// (at most 256) in place of the base's 255. One table serves both the
    /// subclass and clear, so neither can run past the other's size.
    explicit GCharCodeMap(std::size_t bankCount) noexcept;
    /// Entry `slot` of bank `bank` (0 = not yet mapped), allocating the
    /// table and the bank on first need; null for a bank past the table.
    std::uint16_t* bankEntry(std::size_t bank, std::uint8_t slot);

private:
    using Bank = std::array<std::uint16_t, 256>;
    static constexpr std::size_t baseBankCount = 255;

    std::size_t bankCount_ = baseBankCount;
    std::unique_ptr<std::unique_ptr<Bank>[]> banks_;
    std::uint16_t next_ = firstCode;
};
