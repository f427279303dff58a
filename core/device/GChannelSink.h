#pragma once
// The output path the printer-language back-ends share: the bytes of a job
// go to its output channel until the first write fails. That failure stops
// the job's output and is kept (sticky) until a visit takes it, so it is
// reported once, by the visit that finishes after it. The channel's status
// is queried after every write of the first statusQueryStep bytes and then
// once per further statusQueryStep bytes (a query costs a round trip to the
// spooler); its answer is not used.
//
// The kept error and the usable flag belong to the back-end's stored form
// (storedFields); the status count does not.
//
// One job is played by one thread; the sink is its back-end's.

#include <cstdint>
#include <tuple>

class GOutputChannel;

class GChannelSink {
public:
    /// Bytes after which the status is queried only once per as many again.
    static constexpr std::uint32_t statusQueryStep = 100000;
    /// A back-end's own result: a work buffer could not be had, and the
    /// drawing that needed it was not sent (the job goes on).
    static constexpr std::uint16_t outOfMemory = 6;

    /// While output is usable, writes `length` bytes to `channel`: a failed
    /// write stops output and its status is kept. Then, whether or not
    /// anything was written, the status is queried on the cadence above.
    /// Returns the write's status (0 when nothing was written).
    std::uint16_t write(GOutputChannel& channel, const std::uint8_t* data, std::uint32_t length);
    /// Pass-through data straight to `channel`, written only while output
    /// is usable (a hole in the job would break what follows). Returns the
    /// write's status: a failure stops output but is not kept, since the
    /// caller reports it. 0 when nothing was written.
    [[nodiscard]] std::uint16_t writeDirect(GOutputChannel& channel, const std::uint8_t* data,
                                            std::uint32_t length);
    /// Keeps `code` (non-zero) unless a failure is already kept; output goes on.
    void keep(std::uint16_t code) noexcept;
    /// Stops output and keeps `code` unless a failure is already kept.
    void stop(std::uint16_t code) noexcept;
    /// The kept failure, which is cleared; 0 when none.
    [[nodiscard]] std::uint16_t takeError() noexcept;
    /// A new job: output usable, nothing kept, the status cadence from the start.
    void restart() noexcept;

    std::uint16_t error() const noexcept { return error_; }
    /// 1 until a write fails (or stop), as stored.
    std::int32_t usable() const noexcept { return usable_; }
    /// The channel's byte count at the last status query.
    std::uint32_t lastStatusCount() const noexcept { return lastStatusCount_; }

    /// The stored fields, in stored order: the kept error (u16) and the
    /// usable flag (i32).
    auto storedFields() noexcept { return std::tie(error_, usable_); }
    auto storedFields() const noexcept { return std::tie(error_, usable_); }

private:
    void queryStatus(GOutputChannel& channel);

    std::uint16_t error_ = 0;
    std::int32_t usable_ = 1;
    std::uint32_t lastStatusCount_ = 0;
};
