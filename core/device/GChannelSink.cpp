/*
 * Passes a job's bytes to its channel and stops at the first failed write, because what follows a
 * gap could not be understood. Both write methods obey the same usable flag, but only write keeps
 * the failure and queries the status. Taking the error does not make output usable again; only
 * restart does.
 */
#include "GChannelSink.h"

#include "GOutputChannel.h"

std::uint16_t GChannelSink::write(GOutputChannel& channel, const std::uint8_t* data, std::uint32_t length)
{
    std::uint16_t status = 0;
    if (length != 0 && usable_) {
        std::uint32_t written = 0;
        status = channel.write(data, length, written);
        if (status != 0)
            stop(status);
    }
    queryStatus(channel);
    return status;
}

std::uint16_t GChannelSink::writeDirect(GOutputChannel& channel, const std::uint8_t* data, std::uint32_t length)
{
    if (!usable_ || !data || length == 0)
        return 0;
    std::uint32_t written = 0;
    const std::uint16_t status = channel.write(data, length, written);
    if (status != 0)
        usable_ = 0;
    return status;
}

void GChannelSink::keep(std::uint16_t code) noexcept
{
    if (error_ == 0)
        error_ = code;
}

void GChannelSink::stop(std::uint16_t code) noexcept
{
    usable_ = 0;
    keep(code);
}

std::uint16_t GChannelSink::takeError() noexcept
{
    const std::uint16_t error = error_;
    error_ = 0;
    return error;
}

void GChannelSink::restart() noexcept
{
    error_ = 0;
    usable_ = 1;
    lastStatusCount_ = 0;
}

void GChannelSink::queryStatus(GOutputChannel& channel)
{
    const std::uint32_t count = channel.byteCount();
    // If the last early query came at 99000 bytes, the next one waits until the count passes
    // 199000.
    if (count < statusQueryStep || count - lastStatusCount_ > statusQueryStep) {
        (void)channel.status();
        lastStatusCount_ = count;
    }
}
