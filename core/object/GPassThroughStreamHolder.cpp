/*
 * Forwards pass-through traffic to the one stream it owns and decides when that stream must be
 * emptied. Writes go to the stream, beforePlay empties it ahead of the next command, and attach
 * and checkAccepts retire a stream by flushing and then deleting it. The hold set by holdCommand
 * lasts until beforePlay sees that same command.
 */
#include "GPassThroughStreamHolder.h"

#include "GPassThroughStream.h"

GPassThroughStreamHolder::~GPassThroughStreamHolder()
{
    delete stream_;
}

std::uint16_t GPassThroughStreamHolder::control(std::uint32_t value)
{
    return stream_ != nullptr ? stream_->control(value) : noStream;
}

std::uint16_t GPassThroughStreamHolder::write(const std::uint8_t* data, std::uint32_t length,
                                              std::uint16_t classId, std::uint32_t withState)
{
    return stream_ != nullptr ? stream_->write(data, length, classId, withState) : noStream;
}

void GPassThroughStreamHolder::attach(GPassThroughStream* stream, GRenderSession* sink)
{
    if (stream != stream_) {
        // The previous stream would otherwise leak; its pending bytes still
        // belong to the job, so they go out first.
        GPassThroughStream* previous = stream_;
        // Cleared before the flush, so that a call coming back into the holder while the old
        // stream sends finds no stream.
        stream_ = nullptr;
        if (previous != nullptr) {
            previous->flush();
            delete previous;
        }
        stream_ = stream;
    }
    // Also runs when the same stream is attached again, which is how its sink can be replaced.
    if (stream_ != nullptr)
        stream_->setOwner(this, sink);
}

std::uint16_t GPassThroughStreamHolder::beforePlay(const GCommand* command)
{
    if (held_ == nullptr)
        return flush();
    // Any other command passes without a flush and leaves the hold in place.
    if (command == held_)
        held_ = nullptr;
    return 0;
}

std::uint16_t GPassThroughStreamHolder::flush()
{
    return stream_ != nullptr ? stream_->flush() : 0;
}

GCommand* GPassThroughStreamHolder::holdCommand(GCommand* command)
{
    held_ = command;
    return command;
}

std::int32_t GPassThroughStreamHolder::checkAccepts(std::uint16_t classId)
{
    if (stream_ == nullptr)
        return 2;
    if (stream_->accepts(classId) != 0)
        return 1;
    GPassThroughStream* dropped = stream_;
    stream_ = nullptr;
    dropped->flush();
    delete dropped;
    return 2;
}

GPassThroughStream* GPassThroughStreamHolder::streamFor(std::uint16_t classId) const
{
    return stream_ != nullptr && stream_->accepts(classId) != 0 ? stream_ : nullptr;
}
