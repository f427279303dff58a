#pragma once
// What a peripheral answers in place of a command it swallowed. The
// peripheral chain stops passing it on, and no peripheral merges or visits
// it. It never carries a state: every state handed to it is let go.
//
// Stored form: the command part, then u32 version (1).

#include "GClassRegistration.h"
#include "GCommand.h"

#include <cstddef>
#include <cstdint>

class GNoCommand : public GCommand {
    GOBJECT_DECLARE(GNoCommand)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 (unless given), no state.
    GNoCommand();
    explicit GNoCommand(const std::uint32_t& key);
    GNoCommand(const GNoCommand& other);
    GNoCommand& operator=(const GNoCommand& other);
    ~GNoCommand() override;

    /// The command part's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 for the same object; else the class ids and the command parts equal.
    int equalTo(const GObject* other) const override;
    /// Lets `state` go (deleted unless a counted holder still has it); the
    /// command keeps no state.
    void setState(GObject* state) override;
    /// Keeps no state: `state` is emptied, and its target deleted when that
    /// was its last reference.
    void assignState(GCountedPtr& state) override;
    /// 0; calls nothing.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    template <typename In> void dropRestoredState(In& in, std::size_t mark);
};
