// A state whose member list cannot grow when an attribute is appended: the
// append adopts the attribute, so a new one is let go (ASan's leak check
// sees one kept) and one another holder has stays with that holder; the
// state is left as it was and takes the attribute once memory is back.

#include "FailingAllocator.h"
#include "GCountedPtr.h"
#include "GState.h"
#include "GValueAttribute.h"

#include <gtest/gtest.h>

#include <new>

namespace {

// The first member takes room for a graphic bundle's nine at once.
constexpr std::size_t firstListBytes = 9 * sizeof(GCountedPtr);

TEST(StateAppendMemory, AttributeIsLetGoOrLeftWithItsHolderWhenTheListCannotGrow)
{
    const std::new_handler before = std::set_new_handler(nullptr);
    GState state(7u);

    objtest::failAllocationsOfSize(firstListBytes, 1);
    EXPECT_THROW(state.append(new GValueAttribute(3, 11u)), std::bad_alloc);
    EXPECT_EQ(state.entries(), 0);

    GCountedPtr held(new GValueAttribute(4, 12u));
    objtest::failAllocationsOfSize(firstListBytes, 1);
    EXPECT_THROW(state.append(held.get()), std::bad_alloc);
    EXPECT_EQ(held->references(), 1u);
    EXPECT_EQ(state.entries(), 0);

    objtest::failAllocationsOfSize(firstListBytes, 0);
    state.append(held.get());
    ASSERT_EQ(state.entries(), 1);
    EXPECT_EQ(state.at(0), held.get());
    EXPECT_EQ(held->references(), 2u);
    std::set_new_handler(before);
}

} // namespace
