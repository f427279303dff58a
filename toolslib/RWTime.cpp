#include "RWTime.h"

#include <algorithm>
#include <ctime>

RWTime::RWTime() : RWTime(fromUnixSeconds(static_cast<std::int64_t>(std::time(nullptr)))) {}

RWTime RWTime::fromUnixSeconds(std::int64_t unixSeconds) noexcept
{
    // Clamping rather than wrapping keeps times in order after 2037.
    std::int64_t s = std::clamp<std::int64_t>(unixSeconds + unixEpochOffset, 0, 0xFFFFFFFF);
    return RWTime(static_cast<std::uint32_t>(s));
}
