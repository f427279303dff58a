#pragma once
// The sink of a job's bytes. Every byte of a job leaves the system through
// one channel: the printer and the PJL stage start and end the job on it,
// the printer-language back-ends write into it and poll its byte count and
// status. A channel can frame the job with a PJL JOB line at its start and
// a PJL EOJ line at its end.
//
// Life of a channel: idle after construction; startJob opens a job; endJob
// returns to idle, from which another job may start; abort ends the
// channel for good (every later startJob and endJob fails, status fails).
// Writes are accepted only while a job is open.
//
// Every status is 0 for success and 1 for failure; channels report no
// other code and no text. Not persistable.
//
// Job names reach the PJL lines only when PJL accepts them inside a quoted
// string (GPJLText::isAcceptable); any other name is written as the empty
// name, so text from outside cannot inject PJL commands.

#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>

class GOutputChannel {
public:
    /// Job states.
    enum : std::int32_t { idle = 0, jobOpen = 1, aborted = 2 };

    /// Does not end an open job; subclasses that must, do so themselves.
    virtual ~GOutputChannel();
    GOutputChannel(const GOutputChannel&) = delete;
    GOutputChannel& operator=(const GOutputChannel&) = delete;

    /// Opens a job named `name`. 1 and no change when a job is open or the
    /// channel was aborted. Otherwise the job name becomes the narrow form of
    /// `name`, the wrap flag is kept and the job is open. With `wrap` non-zero
    /// the PJL job line ESC "%-12345X@PJL JOB NAME=" quote name quote CR LF
    /// is written through writeString; 1 when fewer bytes than the line's
    /// length were written (the job stays open), else 0.
    virtual std::uint16_t startJob(const RWWString& name, std::int32_t wrap);
    /// 0 while a job is open, else 1.
    virtual std::uint16_t status();
    /// Writes `length` bytes and sets `written` to how many reached the
    /// channel; 0 on success, 1 on failure (always 1 when no job is open).
    virtual std::uint16_t write(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t& written) = 0;
    /// write of the string's bytes; its status.
    virtual std::uint16_t writeString(const RWCString& text, std::uint32_t& written);
    /// Ends the open job: 1 and no change when none is open. A wrapped job
    /// gets the trailer ESC "%-12345X@PJL EOJ NAME=" quote name quote CR LF
    /// ESC "%-12345X" through writeString. The channel is idle afterwards;
    /// 1 when the trailer was written short, else 0.
    virtual std::uint16_t endJob();
    /// Ends an open job with endJob (so a wrapped job gets its trailer),
    /// ignoring its result, and makes the channel aborted for good; 0.
    virtual std::uint16_t abort();
    /// Non-zero while the channel's target is usable.
    virtual std::int32_t isOpen() = 0;

    /// True while a job is open.
    bool isJobOpen() const noexcept { return state_ == jobOpen; }
    /// Bytes written into the channel (what the concrete channel counts).
    std::uint32_t byteCount() const noexcept { return byteCount_; }
    /// The port or file name the channel was made for.
    const RWWString& targetName() const noexcept { return targetName_; }
    /// The narrow job name given to the last accepted startJob.
    const RWCString& jobName() const noexcept { return jobName_; }
    /// Non-zero when the open (or last) job was started with PJL framing.
    std::int32_t isWrapped() const noexcept { return wrap_; }
    /// idle, jobOpen or aborted.
    std::int32_t jobState() const noexcept { return state_; }

protected:
    /// Idle, no wrapping, byte count 0, empty job name.
    explicit GOutputChannel(const RWWString& targetName);

    void setByteCount(std::uint32_t count) noexcept { byteCount_ = count; }
    void addToByteCount(std::uint32_t count) noexcept { byteCount_ += count; }
    /// Makes the channel aborted for good.
    void markAborted() noexcept { state_ = aborted; }

private:
    /// The name as it may appear between the quotes of a PJL line.
    RWCString pjlJobName() const;

    std::int32_t wrap_ = 0;
    std::uint32_t byteCount_ = 0;
    RWCString jobName_;
    RWWString targetName_;
    std::int32_t state_ = idle;
};
