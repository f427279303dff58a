// Spilling many children to a store: they come back in order and equal to
// the originals, also after the file was closed and opened again, while no
// more than one of them is ever in memory, whatever their number.

#include "DiskStoreSupport.h"
#include "MAttachedCompositeIterator.h"
#include "MPersistentCompositeOnDisk.h"

#include <gtest/gtest.h>

using namespace disktest;

namespace {

TEST(DiskSpill, ChildrenComeBackInOrderWithOneInMemoryAtATime)
{
    for (std::uint32_t count : {1000u, 10000u}) {
        SCOPED_TRACE(count);
        StoreDir dir;
        const std::string path = dir.name();
        std::vector<std::uint32_t> serials;
        serials.reserve(count);
        ASSERT_EQ(CountedLeaf::live.load(), 0);
        {
            auto h = openStore(path);
            for (std::uint32_t i = 0; i < count; ++i) {
                GCountedPtr child(new CountedLeaf(i, i * 7 + 1));
                serials.push_back(child->serial());
                h->appendRef(child);
            }
            EXPECT_EQ(CountedLeaf::live.load(), 0) << "the store kept no child in memory";
            EXPECT_EQ(h->entries(), static_cast<int>(count));
            EXPECT_EQ(h->errorState(), 0);
        }

        auto h = openStore(path);
        MAttachedCompositeIterator it(*h);
        std::uint32_t i = 0;
        int peak = 0;
        bool allEqual = true;
        while (it()) {
            GCountedPtr got = it.current();
            peak = std::max(peak, CountedLeaf::live.load());
            CountedLeaf original(i, i * 7 + 1);
            original.setSerial(serials[i]);
            if (!got || got->serial() != serials[i] || !got->equalTo(&original)) {
                allEqual = false;
                ADD_FAILURE() << "child " << i << " is " << describe(got.get());
                break;
            }
            ++i;
        }
        EXPECT_TRUE(allEqual);
        EXPECT_EQ(i, count);
        EXPECT_EQ(peak, 1) << "one child in memory at a time";
    }
    EXPECT_EQ(CountedLeaf::live.load(), 0);
}

} // namespace
