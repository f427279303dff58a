/*
 * Stores a job's bytes for tests, with write() drawing on a budget so that running out of space
 * can be imitated.
 */
#include "CaptureChannel.h"

#include <algorithm>

namespace drvtest {

CaptureChannel::CaptureChannel(const RWWString& targetName) : GOutputChannel(targetName) {}

CaptureChannel::~CaptureChannel()
{
    if (deleted_)
        *deleted_ = true;
}

std::uint16_t CaptureChannel::write(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t& written)
{
    written = 0;
    if (!isJobOpen())
        return 1;
    // With 3 left in the budget and 5 bytes offered, 3 are kept and the result is 1; null bytes
    // use no budget.
    std::uint32_t taken = std::min(length, budget_);
    if (taken > 0 && bytes)
        bytes_.insert(bytes_.end(), bytes, bytes + taken);
    else
        taken = 0;
    budget_ -= taken;
    written = taken;
    addToByteCount(taken);
    return taken == length ? 0 : 1;
}

std::uint16_t CaptureChannel::abort()
{
    ++aborts_;
    return GOutputChannel::abort();
}

std::int32_t CaptureChannel::isOpen()
{
    return open_ ? 1 : 0;
}

} // namespace drvtest
