#pragma once
// The command that opens a page. Its page state carries the settings the
// page is printed under.
//
// Stored form: the page-command part, then u32 version (1).

#include "GClassRegistration.h"
#include "GPageCommand.h"

#include <cstdint>

class GPageStart : public GPageCommand {
    GOBJECT_DECLARE(GPageStart)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 (unless given) and a new empty page state.
    GPageStart();
    explicit GPageStart(const std::uint32_t& key);
    /// `state` as page state (its key becomes 256; a new empty one when null).
    GPageStart(GObject* state, const std::uint32_t& key);
    GPageStart(const GPageStart& other);
    GPageStart& operator=(const GPageStart& other);
    ~GPageStart() override;

    /// The page-command part's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 for the same object; else the class ids and the page-command parts equal.
    int equalTo(const GObject* other) const override;
    /// The result of the peripheral's visitPageStart.
    std::int16_t accept(GPeripheral* peripheral) override;
};
