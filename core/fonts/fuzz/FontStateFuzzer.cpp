// Loads fuzz input as a font-state file the way a replayed page does (the
// file is an anonymous in-memory one), then reads and saves again whatever
// the database took in. The pool and the readers have real locks, as in the
// driver, so an input that makes the load call back into a locked pool hangs.

#include "GFontDatabase.h"
#include "GFontFilePool.h"
#include "GFontImp.h"
#include "RWFile.h"
#include "RWbostream.h"
#include "SfntMemoryReader.h"
#include "StandInRenderer.h"
#include "TestPlatformFactory.h"

#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static renderer::RendererRegistration rasterizers;
    static renderer::TrueTypeRegistration readers;
    // Each input starts from an empty pool.
    drvtest::TestPlatformFactory platform;
    GFontFilePool* pool = GFontFilePool::create();
    const int fd = memfd_create("fontstate", 0);
    if (fd < 0 || !pool || static_cast<std::size_t>(write(fd, data, size)) != size) {
        if (fd >= 0)
            close(fd);
        GFontFilePool::destroy();
        return 0;
    }
    {
        GFontDatabase database(nullptr);
        RWFile file(("/proc/self/fd/" + std::to_string(fd)).c_str(), "rb");
        if (database.loadFrom(file) == 1)
            for (std::uint32_t id = 0; id < 256; ++id)
                if (GFontImp* imp = database.findImplementation(id, 0)) {
                    imp->markForSaving(0);
                    imp->releaseShare();
                }
        std::ostringstream os;
        RWbostream out(os);
        (void)database.saveToStream(out);
    }
    GFontFilePool::destroy();
    close(fd);
    return 0;
}
