#pragma once
// Streams through which the rendering module hands raw printer-language
// bytes to a render session in the middle of a job. The buffered stream
// gathers consecutive small blocks meant for one back-end into one buffer
// and sends them as a single pass-through command; large blocks go out on
// their own, after whatever is pending.
//
// Every block leaves through the sink's sendPassThrough with hold 1 (the
// session holds the new command so playing it does not flush the stream
// again) and sendDirectly 0. A command's length is 16 bits wide, so a
// block longer than 65,535 bytes leaves as several commands, in order.
//
// Statuses are 16-bit; 0 is success.

#include <cstdint>

class GPassThroughStreamHolder;
class GRenderSession;

class GPassThroughStream {
public:
    /// The status of an operation the stream does not support.
    static constexpr std::uint16_t notSupported = 501;

    GPassThroughStream() = default;
    GPassThroughStream(const GPassThroughStream&) = default;
    GPassThroughStream& operator=(const GPassThroughStream&) = default;
    virtual ~GPassThroughStream();

    /// Stores both pointers (neither owned).
    virtual void setOwner(GPassThroughStreamHolder* owner, GRenderSession* sink);
    /// Sends whatever is pending.
    virtual std::uint16_t flush() = 0;
    virtual std::uint16_t control(std::uint32_t value);
    virtual std::uint16_t write(const std::uint8_t* data, std::uint32_t length, std::uint16_t classId,
                                std::uint32_t withState);
    /// Non-zero when the stream handles commands of the class id.
    virtual std::int32_t accepts(std::uint16_t classId) const = 0;
    /// Non-zero while bytes are waiting.
    virtual std::int32_t hasPendingData() const = 0;

    GPassThroughStreamHolder* owner() const noexcept { return owner_; }
    GRenderSession* sink() const noexcept { return sink_; }

protected:
    GPassThroughStreamHolder* owner_ = nullptr;
    GRenderSession* sink_ = nullptr;
};

class GBufferedPassThroughStream : public GPassThroughStream {
public:
    static constexpr std::int32_t bufferSize = 0x2C00;
    /// Blocks of this length and more are sent without being copied.
    static constexpr std::uint32_t largeBlock = 5632;
    /// The class id of the pass-through command, the only one accepted.
    static constexpr std::uint16_t passThroughClassId = 608;

    GBufferedPassThroughStream() = default;
    GBufferedPassThroughStream(const GBufferedPassThroughStream&) = default;
    GBufferedPassThroughStream& operator=(const GBufferedPassThroughStream&) = default;
    ~GBufferedPassThroughStream() override;

    /// Sends the pending bytes; the fill is reset whatever the status.
    std::uint16_t flush() override;
    std::uint16_t write(const std::uint8_t* data, std::uint32_t length, std::uint16_t classId,
                        std::uint32_t withState) override;
    std::int32_t accepts(std::uint16_t classId) const override;
    std::int32_t hasPendingData() const override;

    std::int32_t fill() const noexcept { return fill_; }

private:
    /// Sends `length` bytes in commands of at most 65,535 bytes each.
    std::uint16_t send(const std::uint8_t* data, std::uint32_t length, std::uint16_t classId,
                       std::uint32_t withState);

    std::uint8_t buffer_[bufferSize] = {};
    std::int32_t fill_ = 0;
    std::uint16_t classId_ = 0;
    std::uint32_t withState_ = 0;
};
