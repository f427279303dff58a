#pragma once
// The render session's slot for the rendering module's pass-through stream.
// It flushes pending pass-through bytes before any other command is
// played, and keeps the command that carries the buffer from flushing the
// stream a second time (the held command).

#include <cstdint>

class GCommand;
class GPassThroughStream;
class GRenderSession;

class GPassThroughStreamHolder {
public:
    /// What control, write and flush-free operations report with no stream.
    static constexpr std::uint16_t noStream = 501;

    GPassThroughStreamHolder() = default;
    GPassThroughStreamHolder(const GPassThroughStreamHolder&) = delete;
    GPassThroughStreamHolder& operator=(const GPassThroughStreamHolder&) = delete;
    /// Deletes the stream.
    virtual ~GPassThroughStreamHolder();

    /// The stream's control; 501 with no stream.
    virtual std::uint16_t control(std::uint32_t value);
    /// The stream's write; 501 with no stream.
    virtual std::uint16_t write(const std::uint8_t* data, std::uint32_t length, std::uint16_t classId,
                                std::uint32_t withState);
    /// Adopts `stream` (null allowed) and calls its setOwner with this holder
    /// and `sink`. The stream held before is flushed and deleted.
    virtual void attach(GPassThroughStream* stream, GRenderSession* sink);
    /// Called before any command is played: without a held command, flushes;
    /// with one, clears the hold when `command` is it and returns 0.
    virtual std::uint16_t beforePlay(const GCommand* command);
    /// The stream's flush, or 0 with no stream.
    virtual std::uint16_t flush();
    /// Makes `command` (not owned) the held command and returns it.
    virtual GCommand* holdCommand(GCommand* command);
    /// 1 when the stream accepts the class id; otherwise the stream (if any)
    /// is flushed and deleted, and the answer is 2.
    virtual std::int32_t checkAccepts(std::uint16_t classId);
    /// The stream when attached and accepting the class id, else null.
    virtual GPassThroughStream* streamFor(std::uint16_t classId) const;

    GPassThroughStream* stream() const noexcept { return stream_; }
    GCommand* heldCommand() const noexcept { return held_; }

private:
    GCommand* held_ = nullptr;
    GPassThroughStream* stream_ = nullptr;
};
