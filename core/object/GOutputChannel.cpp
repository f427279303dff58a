/*
 * Keeps the state of a print job and can frame its bytes with a PJL start and end line. startJob
 * moves idle to jobOpen, endJob moves back, and abort ends in a state where startJob always fails.
 * Framing lines reach the subclass's write through writeString.
 */
#include "GOutputChannel.h"

#include "GPJLText.h"
#include "GStringConversion.h"
#include "RWByteOrder.h"

namespace {

const char universalExit[] = "\x1b%-12345X";

} // namespace

GOutputChannel::GOutputChannel(const RWWString& targetName) : targetName_(targetName) {}

GOutputChannel::~GOutputChannel() = default;

RWCString GOutputChannel::pjlJobName() const
{
    // Cleaned at each use, so jobName() still returns the name as converted.
    return RWCString(GPJLText::carried(std::string_view(jobName_.data(), jobName_.length())));
}

std::uint16_t GOutputChannel::startJob(const RWWString& name, std::int32_t wrap)
{
    if (state_ != idle)
        return 1;
    toNarrowString(name, jobName_);
    wrap_ = wrap;
    // Opened before the job line goes out, since write needs an open job; after a short line the
    // job still has to be ended.
    state_ = jobOpen;
    if (!wrap_)
        return 0;

    RWCString line(universalExit);
    line += "@PJL JOB NAME=\"";
    line += pjlJobName();
    line += "\"\r\n";
    std::uint32_t written = 0;
    // The write's own status is not looked at: a short line is the failure.
    (void)writeString(line, written);
    // With the name abc the line is 9 + 15 + 3 + 3 = 30 bytes, so a count of 29 returns 1.
    return written != line.length() ? 1 : 0;
}

std::uint16_t GOutputChannel::status()
{
    return state_ == jobOpen ? 0 : 1;
}

std::uint16_t GOutputChannel::writeString(const RWCString& text, std::uint32_t& written)
{
    return write(reinterpret_cast<const std::uint8_t*>(text.data()),
                 rwbytes::clampTo<std::uint32_t>(text.length()), written);
}

std::uint16_t GOutputChannel::endJob()
{
    if (state_ != jobOpen)
        return 1;
    if (!wrap_) {
        state_ = idle;
        return 0;
    }
    RWCString trailer(universalExit);
    trailer += "@PJL EOJ NAME=\"";
    trailer += pjlJobName();
    trailer += "\"\r\n";
    trailer += universalExit;
    std::uint32_t written = 0;
    (void)writeString(trailer, written);
    // Set after the trailer, whose write needs the open job; a short trailer still ends it.
    state_ = idle;
    return written != trailer.length() ? 1 : 0;
}

std::uint16_t GOutputChannel::abort()
{
    if (state_ == jobOpen)
        (void)endJob();
    state_ = aborted;
    return 0;
}
