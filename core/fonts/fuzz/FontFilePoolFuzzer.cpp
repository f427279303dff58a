// Reads fuzz input as the reader section of a font state, the way the pool
// restores it from a file for a loading session, over a pooled reader of id
// 40 that is unused in one pass and held by a handle in the other (saved
// readers of that id replace it, merge into it or are discarded). Then every
// reader it holds is marked by a second session, saved, restored again, and
// both sessions are released. The pool and the readers have real locks.

#include "GTTFontFile.h"
#include "RWbistream.h"
#include "RWbostream.h"
#include "SfntMemoryReader.h"
#include "TestPlatformFactory.h"

#include <fstream>
#include <memory>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static renderer::TrueTypeRegistration readers;
    const auto noTables = std::make_shared<const std::vector<std::uint8_t>>();
    drvtest::TestPlatformFactory platform;
    const std::string file = platform.tempHostDirectory() + "/state.fnt";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    for (const bool inUse : {false, true}) {
        auto* pool = new renderer::StandInFontFilePool;
        GFontFilePool::setInstance(pool);
        auto* pooled = new renderer::SfntMemoryReader(40, noTables);
        pooled->setVersion(2);
        pool->add(pooled);
        std::unique_ptr<GTTFontFile> handle(inUse ? pool->newFileHandle(pooled) : nullptr);
        pool->restoreFromFile(drvtest::TestPlatformFactory::systemPath(file), 7);
        for (std::uint32_t id = 0; id < 64; ++id)
            if (GTrueTypeReader* r = pool->find(id, 0)) {
                GTTFontFile(pool, r).markForSaving(9);
                pool->releaseReader(r);
            }
        std::ostringstream os;
        {
            RWbostream out(os);
            pool->save(out, 9);
        }
        std::istringstream is(os.str());
        RWbistream in(is);
        pool->restore(in);
        pool->releaseSession(7);
        pool->releaseSession(9);
        handle.reset();
        GFontFilePool::destroy();
    }
    return 0;
}
