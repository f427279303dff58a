#pragma once
// The command that replaces a command whose processing failed. It carries
// the 16-bit result code and the failed command. The peripheral chain stops
// passing it on and no peripheral merges or dispatches it again; the render
// session takes the first non-zero code it finds as the job's result.
//
// Stored form: the command part, u32 version (1), u16 error code, i32
// present (1 when a failed command follows, else 0), and the failed command
// as one polymorphic record when present.

#include "GClassRegistration.h"
#include "GCommand.h"
#include "GCommandRef.h"

#include <cstdint>

class GErrorCommand : public GCommand {
    GOBJECT_DECLARE(GErrorCommand)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 (unless given), code 0, no failed command.
    GErrorCommand();
    explicit GErrorCommand(const std::uint32_t& key);
    /// Holds `failedCommand` (null allowed) through a counted reference.
    GErrorCommand(std::uint16_t code, GCommand* failedCommand, const std::uint32_t& key);
    /// The code copied; the failed command shared.
    GErrorCommand(const GErrorCommand& other);
    GErrorCommand& operator=(const GErrorCommand& other);
    /// Releases the failed command (deleted at its last reference).
    ~GErrorCommand() override;

    std::uint16_t errorCode() const noexcept { return code_; }
    /// Sets the code and returns this command.
    GErrorCommand& setErrorCode(std::uint16_t code) noexcept;
    /// Sets the code and returns the previous one.
    std::uint16_t exchangeErrorCode(std::uint16_t code) noexcept;
    /// The failed command, owned by its counted holders; null when none.
    GCommand* failedCommand() const noexcept { return failed_.get(); }
    /// Holds `command` (null allowed) in place of the failed command held.
    void setFailedCommand(GCommand* command);
    /// Clears the field and returns the failed command: undeleted and owned
    /// by the caller when this command held its last reference, otherwise
    /// still shared by its other holders. Hold it in a GCommandRef.
    GCommand* takeFailedCommand();

    /// The command part's + 10, plus the failed command's record size.
    std::uint32_t binaryStoreSize() const override;
    /// A stored failed command that is no command is dropped.
    GSTORED_FORM
    /// 1 for the same object; else the class ids, the command parts and the
    /// codes equal, and the failed commands the same object (or both none).
    int equalTo(const GObject* other) const override;
    /// The result of the peripheral's visitErrorCommand.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::uint16_t code_ = 0;
    GCommandRef failed_;
};
