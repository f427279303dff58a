#pragma once
// Folds 16-bit character codes onto the back-end's 8-bit sub-fonts: codes
// 0-255 stay, every other code gets, in the order first met, the next free
// code of sub-fonts 1 to 255, codes 0x21 to 0xFF of each (223 per
// sub-font). A code keeps its value for the life of the map. When every
// sub-font is full, further new codes map to 0 (nothing is shown for them)
// rather than wrapping into sub-font 0.

#include "GCharCodeMap.h"

#include <array>
#include <cstdint>
#include <memory>

class GPostScriptCharCodeMap : public GCharCodeMap {
public:
    /// The value a code gets once the code space is used up.
    static constexpr std::uint16_t exhausted = 0;

    GPostScriptCharCodeMap() noexcept = default;
    ~GPostScriptCharCodeMap() override;

    std::uint16_t mapCode(std::uint16_t code) override;
    /// Frees the banks; the next code goes back to 256.
    void clear() override;
    /// With the switch set, raising the next code to 128 makes it 0x8000.
    void setSwitch(std::int32_t value) noexcept { switch_ = value; }

protected:
    /// Raises the next code by one (see setSwitch).
    void nextCode() override;

private:
    using Bank = std::array<std::uint16_t, 256>;
    std::unique_ptr<std::unique_ptr<Bank>[]> banks_;
    std::uint32_t next_ = firstCode;
    std::int32_t switch_ = 0;
};
