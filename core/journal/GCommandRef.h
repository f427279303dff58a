#pragma once
// Counted one-pointer handle to a journal command. Peripherals, page
// filters and spooled-page iterators hand commands around in this form.
// Holding a command means holding one of its references; the holder that
// drops the last reference deletes the command. Reference counts are
// atomic (they live in the command's object part).

#include <cstdint>

class GCommand;

class GCommandRef {
public:
    /// No command.
    GCommandRef() noexcept = default;
    /// Holds `command` (null allowed), which gains one reference. A command
    /// that had none is from now on owned by its counted holders.
    GCommandRef(GCommand* command) noexcept;
    /// Shares the other's command (one reference more).
    GCommandRef(const GCommandRef& other) noexcept;
    /// Takes over the other's reference; the other holds nothing afterwards.
    GCommandRef(GCommandRef&& other) noexcept;
    /// Drops the reference; deletes the command when it was the last.
    ~GCommandRef();

    /// Drops the held command (deleting it at its last reference) and shares
    /// the other's; nothing happens when both hold the same command.
    GCommandRef& operator=(const GCommandRef& other) noexcept;
    GCommandRef& operator=(GCommandRef&& other) noexcept;

    /// Drops the held command (deleting it at its last reference) and holds
    /// nothing.
    void release() noexcept;
    /// Holds `command` with a new reference. When the command held before
    /// lost its last reference by this, it is returned undeleted and without
    /// references: the caller owns it. Otherwise null (the old command lives
    /// on with its other holders, or there was none).
    [[nodiscard]] GCommand* exchange(GCommand* command) noexcept;

    /// The held command, owned by its counted holders; null when none.
    GCommand* get() const noexcept { return command_; }
    GCommand* operator->() const noexcept { return command_; }
    GCommand& operator*() const noexcept { return *command_; }
    explicit operator bool() const noexcept { return command_ != nullptr; }

private:
    GCommand* command_ = nullptr;
};
