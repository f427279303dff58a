#pragma once
// An output channel that keeps a job's bytes in memory. It can be told to
// take only so many more bytes (a full disk or a broken spooler: writes
// then come up short and fail) and to report itself unusable; it counts
// aborts and can tell a test that it was deleted.

#include "GOutputChannel.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace drvtest {

class CaptureChannel : public GOutputChannel {
public:
    explicit CaptureChannel(const RWWString& targetName = RWWString());
    /// Sets the deletion flag, when one was given.
    ~CaptureChannel() override;

    /// Every byte written while a job was open, jobs one after the other.
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
    /// Accept at most `count` more bytes; writes beyond come up short and fail.
    void acceptOnly(std::uint32_t count) noexcept { budget_ = count; }
    /// What isOpen answers (1 unless set).
    void setOpen(bool open) noexcept { open_ = open; }
    /// `*flag` becomes true when the channel is deleted.
    void setDeletionFlag(bool* flag) noexcept { deleted_ = flag; }
    std::uint32_t abortCalls() const noexcept { return aborts_; }

    std::uint16_t write(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t& written) override;
    std::uint16_t abort() override;
    std::int32_t isOpen() override;

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t budget_ = std::numeric_limits<std::uint32_t>::max();
    bool open_ = true;
    bool* deleted_ = nullptr;
    std::uint32_t aborts_ = 0;
};

} // namespace drvtest
