#pragma once
// The base of the page commands (page start and end, the page composite).
// It holds nothing of its own; its state is always a page state: a GState
// with key 256 carrying the page's settings, which peripherals merge at the
// page boundaries. A constructor without a state makes an empty one; a
// constructor given a state writes 256 into its key without checking its
// class; setState accepts only GStates (kind 758) and deletes anything else.
//
// Stored form: the command part, then u32 version (1).

#include "GCommand.h"
#include "GSettingKeys.h"

#include <cstdint>

class GPageCommand : public GCommand {
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GPageCommand; }

    ~GPageCommand() override;

    /// GCommand's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 for 708, 601 and 751.
    int isKindOf(RWClassID id) const override;
    /// Only a GState (kind 758) is adopted, with key 256; see GCommand.
    void setState(GObject* state) override;

protected:
    /// Key 0 (unless given) and a new empty page state.
    GPageCommand();
    explicit GPageCommand(const std::uint32_t& key);
    /// `state` gets key 256 (a new empty page state when null).
    GPageCommand(GObject* state, const std::uint32_t& key);
    GPageCommand(const GPageCommand& other);
    GPageCommand& operator=(const GPageCommand& other);
};
