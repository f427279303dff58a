/*
 * Writes an output job to a file named by the channel's target. startJob creates or empties the
 * file, write appends and counts bytes, and endJob or abort closes it. good_ links these steps:
 * opening the file sets it, and a short write or a failed close clears it, after which write
 * refuses data until a new job starts.
 */
#include "GFileChannel.h"

#include "GOSFactory.h"
#include "GStringConversion.h"

#include <ios>
#include <string>

namespace {

std::string fileSystemName(const RWWString& target)
{
    if (GOSFactory* platform = GOSFactory::instance())
        return platform->hostPath(target);
    RWCString narrow;
    toNarrowString(target, narrow);
    std::string name = narrow.str();
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

} // namespace

GFileChannel::GFileChannel(const RWWString& targetName) : GOutputChannel(targetName) {}

GFileChannel::~GFileChannel()
{
    // A destructor calls this class's own endJob, and file_ still exists at this point; the base
    // destructor could do neither.
    if (isJobOpen())
        (void)endJob();
    file_.close();
}

std::uint16_t GFileChannel::startJob(const RWWString& name, std::int32_t wrap)
{
    if (jobState() != idle)
        return 1;
    setByteCount(0);
    // Opening a file buffer that is already open fails, so a leftover file is closed first.
    if (file_.is_open())
        file_.close();
    good_ = file_.open(fileSystemName(targetName()), std::ios::out | std::ios::trunc | std::ios::binary) !=
            nullptr;
    if (!good_)
        return 1;
    // The base job starts only once the file is open, so a failed open does not start a job.
    return GOutputChannel::startJob(name, wrap);
}

std::uint16_t GFileChannel::write(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t& written)
{
    written = 0;
    if (!isJobOpen() || !good_)
        return 1;
    if (length == 0)
        return 0;
    if (!bytes)
        return 1;
    // Count what the file really took: after a failure a stream position says nothing.
    std::streamsize put =
        file_.sputn(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
    if (put < 0)
        put = 0;
    written = static_cast<std::uint32_t>(put);
    addToByteCount(written);
    if (written != length) {
        good_ = false;
        return 1;
    }
    return 0;
}

std::uint16_t GFileChannel::endJob()
{
    if (!isJobOpen())
        return 1;
    // The base job ends before the file is closed, so a failed close changes the result but does
    // not keep the job from ending.
    std::uint16_t result = GOutputChannel::endJob();
    if (file_.is_open() && !file_.close()) {
        // Bytes still buffered did not reach the file: the job is not complete.
        good_ = false;
        result = 1;
    }
    return result != 0 ? 1 : 0;
}

std::uint16_t GFileChannel::abort()
{
    if (file_.is_open()) {
        file_.pubsync();
        file_.close();
    }
    markAborted();
    return 0;
}

std::int32_t GFileChannel::isOpen()
{
    return good_ ? 1 : 0;
}
