// A printer's driver data file read as the driver server loads it, then the
// instance asked what it offers.
#include "GDriverServer.h"
#include "GInputStreamHolder.h"
#include "GMediaPool.h"
#include "TestDriverInstance.h"

#include <cstdint>

namespace {
int count(GMedia*, GResourceMapping*, std::int32_t, void*, std::int32_t*)
{
    return 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GInputStreamHolder in(data, size, 1);
    drvtest::TestDriverInstance instance;
    if (GDriverServer::loadConfiguration(&instance, in) == 0)
        return 0;
    static_cast<void>(instance.colorCapability());
    static_cast<void>(instance.isResolutionSupported(600, 600));
    static_cast<void>(instance.resourceLibraryName());
    if (GMediaPool* pool = instance.mediaList())
        static_cast<void>(pool->entries());
    std::int32_t n = 0;
    static_cast<void>(instance.enumeratePaperSizes(&count, nullptr, 0, 600, 1, 0, n));
    return 0;
}
