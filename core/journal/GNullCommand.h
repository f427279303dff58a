#pragma once
// A command that carries only a state. A peripheral merges the state and
// passes the changed attributes on, but visits nothing: this is how a page
// filter changes settings between drawing commands.
//
// Stored form: the command part, then u32 version (1).

#include "GClassRegistration.h"
#include "GCommand.h"

#include <cstdint>

class GNullCommand : public GCommand {
    GOBJECT_DECLARE(GNullCommand)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 (unless given), no state.
    GNullCommand();
    explicit GNullCommand(const std::uint32_t& key);
    /// A counted reference to `state` (any class, null allowed); its key is
    /// left as it is.
    GNullCommand(GObject* state, const std::uint32_t& key);
    GNullCommand(const GNullCommand& other);
    GNullCommand& operator=(const GNullCommand& other);
    ~GNullCommand() override;

    /// The command part's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 for the same object; else the class ids and the command parts equal.
    int equalTo(const GObject* other) const override;
    /// 0; calls nothing.
    std::int16_t accept(GPeripheral* peripheral) override;
};
