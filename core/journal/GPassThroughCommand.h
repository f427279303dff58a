#pragma once
// A block of bytes for one printer-language back-end: the back-end whose
// class id equals the command's target class id (767 PCL XL, 768
// PostScript, 788 PCL 5e) writes the bytes unchanged into its output;
// every other peripheral ignores them.
//
// The block is borrowed from the creator, who keeps it alive as long as
// the command lives, until ownData (or a restore) gives the command a copy
// of its own. A copy of a borrowing command borrows the same block; a copy
// of an owning command owns a copy of the bytes, so no copy ever outlives
// the block it points to.
//
// Stored form: the command part, u32 version (1), u16 length, u16 target
// class id, then the bytes, one u8 item each.

#include "GClassRegistration.h"
#include "GCommand.h"

#include <cstdint>
#include <memory>

class GPassThroughCommand : public GCommand {
    GOBJECT_DECLARE(GPassThroughCommand)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, no block, length 0, target 0.
    GPassThroughCommand();
    /// Borrows `data` (`length` bytes; null gives no block and length 0).
    /// Blocks longer than 65,535 bytes go in several commands.
    GPassThroughCommand(const std::uint8_t* data, std::uint16_t length, std::uint16_t targetClassId,
                        const std::uint32_t& key);
    GPassThroughCommand(const GPassThroughCommand& other);
    GPassThroughCommand& operator=(const GPassThroughCommand& other);
    /// Frees the block when the command owns it.
    ~GPassThroughCommand() override;

    /// The bytes (null when there is no block).
    const std::uint8_t* data() const noexcept { return data_; }
    std::uint16_t length() const noexcept { return length_; }
    std::uint16_t targetClassId() const noexcept { return target_; }
    /// Non-zero when the command owns its block.
    std::int32_t ownsData() const noexcept { return owned_ ? 1 : 0; }

    /// The command part's + 8 + the length.
    std::uint32_t binaryStoreSize() const override;
    /// Afterwards the command owns a copy of the stored bytes (or has no
    /// block for length 0).
    GSTORED_FORM
    /// 1 only for equal class ids, command parts, lengths, target class ids
    /// and owned flags, and blocks that are the same or hold the same bytes.
    int equalTo(const GObject* other) const override;
    /// Copies a borrowed block, so the command may outlive its creator's buffer.
    void ownData() override;
    /// The result of the peripheral's visitPassThroughCommand.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    void adoptCopyOf(const std::uint8_t* data, std::uint16_t length);

    const std::uint8_t* data_ = nullptr;
    std::uint16_t length_ = 0;
    std::uint16_t target_ = 0;
    std::unique_ptr<std::uint8_t[]> owned_;
};
