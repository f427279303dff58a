#pragma once
// The PCL XL back-end's character-code map (not persistable).

#include "GCharCodeMap.h"

#include <cstdint>

/// Mapped codes run 256 to 8191 and 8448 to 0xFEFF, past 0x2000-0x20FF
/// (which map to themselves). The identity range 0xFF00-0xFFFF is never
/// handed out: once 0xFEFF is gone every new character gets 0xFFFF, the
/// code under which glyph 0 is downloaded. The back-end restarts the map
/// (and the downloads in its codes) before a text that might not fit.
class GZephrinCodeMap : public GCharCodeMap {
public:
    static constexpr std::uint16_t lastMappedCode = 0xFEFF;
    /// Codes a cleared map can hand out: all but the three kept ranges.
    static constexpr std::uint32_t capacity = (8191 - 256 + 1) + (lastMappedCode - 8448 + 1);

    GZephrinCodeMap() noexcept = default;
    void clear() override;
    /// Codes still free.
    std::uint32_t remaining() const noexcept { return remaining_; }

protected:
    void nextCode() override;

private:
    std::uint32_t remaining_ = capacity;
};
