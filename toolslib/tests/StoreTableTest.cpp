// The identity table of one store operation: a second store of an object
// becomes a reference only when the table finds it.

#include "RWStoreTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// Addresses only: the table never reads what they point at.
alignas(16) std::array<std::byte, 16 * 4096> arena;

const RWCollectable* objectAt(std::size_t i)
{
    return reinterpret_cast<const RWCollectable*>(arena.data() + 16 * i);
}

} // namespace

// Every object numbered is found under its number and every other object
// (here the neighbour between two numbered ones) is not: below and past
// the objects the table scans, and with far more objects than its quick
// check for new ones has bits.
TEST(StoreTable, FindsEveryNumberedObjectAndNoOther)
{
    for (std::uint32_t count : {0u, 1u, 31u, 32u, 33u, 300u, 2000u}) {
        SCOPED_TRACE(count);
        RWStoreTable table;
        for (std::uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(table.add(objectAt(2 * i)), i);
        for (std::uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(table.find(objectAt(2 * i)), std::int64_t{i});
            ASSERT_EQ(table.find(objectAt(2 * i + 1)), -1);
            ASSERT_EQ(table.at(i), objectAt(2 * i));
        }
        EXPECT_EQ(table.find(objectAt(2 * count)), -1);
        EXPECT_EQ(table.numbered(), count);
    }
}
