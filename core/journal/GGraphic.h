#pragma once
// The base of every drawing command of a page: shapes, paths, raster images,
// scan lines and text. Its one rule beyond the command base: the state of a
// drawing command is always a graphic bundle (GGraphicBundle, kind 101),
// held under key 244, so whoever plays a drawing command finds its pen,
// brush, clip and the other graphic attributes there.
//
// Stored form: the command part, then u32 version (1), which restore reads
// and does not check.

#include "GCommand.h"
#include "GSettingKeys.h"

#include <cstdint>

class GGraphic : public GCommand {
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GGraphic; }

    ~GGraphic() override = default;

    /// The command part's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 for 602, 601 and 751.
    int isKindOf(RWClassID id) const override;
    /// The command base's comparison (keys and states).
    int equalTo(const GObject* other) const override;
    /// Adopts only a graphic bundle (kind 101), whose key becomes 244; any
    /// other object is let go (deleted unless a counted holder still has it)
    /// and the previous state stays. Null is ignored.
    void setState(GObject* state) override;

protected:
    // Defined here: every drawing command passes through them, and the
    // recorder makes millions.
    /// Key 0, no state.
    GGraphic() noexcept = default;
    /// A counted reference to `state` (null allowed; its class is not
    /// checked) whose key becomes 244.
    GGraphic(GObject* state, const std::uint32_t& key) noexcept : GCommand(state, key)
    {
        if (state)
            state->setKey(SettingKey::graphicState);
    }
    /// The command base's copy: key 0, a fresh serial, the state shared.
    GGraphic(const GGraphic& other) noexcept = default;
    GGraphic& operator=(const GGraphic& other) noexcept;
};
