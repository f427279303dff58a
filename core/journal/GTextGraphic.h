#pragma once
// The commands of one text output grouped as one drawing command: a graphic
// composite that a peripheral plays child by child, and that a peripheral
// dispatching it directly visits through visitTextGraphic.
//
// Stored form: the graphic-composite part, then u32 version (1), which
// restore reads and does not check.

#include "GClassRegistration.h"
#include "GGraphicComposite.h"

#include <cstdint>

class GTextGraphic : public GGraphicComposite {
    GOBJECT_DECLARE(GTextGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no children.
    GTextGraphic();
    /// A counted reference to `state` (null allowed; its key becomes 244).
    GTextGraphic(GObject* state, const std::uint32_t& key);
    /// The command part as the command base copies it; the children shared.
    GTextGraphic(const GTextGraphic& other);
    GTextGraphic& operator=(const GTextGraphic& other);
    ~GTextGraphic() override;

    /// The graphic composite's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// visitTextGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;
};
