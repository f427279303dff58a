#pragma once
// Asks a back-end to download the header (a prologue resource) with a
// 32-bit id; only the PostScript back-end acts on it, and it treats id 19
// apart from every other.
//
// Stored form: the command part, u32 version (1), i32 header id.

#include "GClassRegistration.h"
#include "GCommand.h"

#include <cstdint>

class GDownloadHeaderCommand : public GCommand {
    GOBJECT_DECLARE(GDownloadHeaderCommand)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, no state, header id 0.
    GDownloadHeaderCommand();
    GDownloadHeaderCommand(std::int32_t headerId, const std::uint32_t& key);
    /// The command part's copy (key 0, the state shared) and the header id.
    GDownloadHeaderCommand(const GDownloadHeaderCommand& other);
    GDownloadHeaderCommand& operator=(const GDownloadHeaderCommand& other);
    ~GDownloadHeaderCommand() override;

    std::int32_t headerId() const noexcept { return headerId_; }

    /// The command part's + 8.
    std::uint32_t binaryStoreSize() const override;
    /// A version other than 1 stops after the version word and keeps the id.
    GSTORED_FORM
    /// 1 only for equal class ids, header ids and command parts (key and
    /// state included).
    int equalTo(const GObject* other) const override;
    /// The result of the peripheral's visitDownloadHeaderCommand.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int32_t headerId_ = 0;
};
