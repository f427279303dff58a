// Justification steps (the Bresenham spread, fixed extra, break steps) and
// the two-level code table.

#include "GCodeTable.h"
#include "GTextJustification.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives spacing counters one call at a time and compares the amounts they return, then fills a
// code table and reads it back. A step is written as amount, error, error step, remaining and
// reload. This helper takes its step by value, so only the copy counts down. GTextJustification
// pairs a character step with a break step, followed by two flags.
std::vector<int> run(GJustificationStep s, int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(s.step());
    return out;
}

TEST(JustificationTest, StepsSpreadExtraUnits)
{
    struct Case {
        const char* name;
        GJustificationStep step;
        int steps;
        std::vector<int> expected;
    };
    // In the third row the error goes 4, 2, 0; reaching 0 adds one unit and reloads 4, which gives
    // 1, 2, 1, 2, and then 0 once remaining is used up.
    const Case cases[] = {
        {"remaining 0 gives 0 at every step", {5, 1, 1, 0, 1}, 3, {0, 0, 0}},
        {"amount only", {2, 10, 0, 3, 0}, 4, {2, 2, 2, 0}},
        // 2 extra units over 4 steps: error 4, step 2, reload 4.
        {"two extra units over four steps", {1, 4, 2, 4, 4}, 5, {1, 2, 1, 2, 0}},
        {"error already out gives one more at once", {0, 0, 0, 2, 5}, 2, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.step, c.steps), c.expected);
    }
}

TEST(JustificationTest, FixedExtraNeverRunsOut)
{
    // With the first flag set, a remaining count of 0 does not end the steps, and an error of 9
    // less 9 adds no unit to the fixed 3.
    GTextJustification j({3, 9, 9, 0, 9}, {0, 1, 0, 0, 0}, 1, 0);
    EXPECT_EQ(j.hasExtraSpace(), 1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(j.nextCharStep(), 3) << i;
    EXPECT_EQ(j.charStep().remaining, 1);
}

TEST(JustificationTest, BreakStepAddsCharacterStepWhenAsked)
{
    const GJustificationStep chars{2, 1, 0, 5, 0};
    const GJustificationStep breaks{10, 1, 0, 5, 0};
    // The last flag makes a break use up a character step as well, so remaining drops from 5 to 4.
    GTextJustification both(chars, breaks, 0, 1);
    EXPECT_EQ(both.nextBreakStep(), 2 + 10);
    EXPECT_EQ(both.charStep().remaining, 4);
    GTextJustification breakOnly(chars, breaks, 0, 0);
    EXPECT_EQ(breakOnly.nextBreakStep(), 10);
    EXPECT_EQ(breakOnly.charStep().remaining, 5);
}

TEST(JustificationTest, DefaultHasNoExtraSpace)
{
    GTextJustification j;
    EXPECT_EQ(j.hasExtraSpace(), 0);
    EXPECT_EQ(j.nextCharStep(), 0);
    EXPECT_EQ(j.nextBreakStep(), 0);
    // Remaining steps with nothing to give are no extra space either.
    GTextJustification idle({0, 1, 0, 4, 0}, {0, 1, 0, 4, 0}, 0, 0);
    EXPECT_EQ(idle.hasExtraSpace(), 0);
    // The break amount is 0, but error 3 falling by 1 pays one unit on the third break, and that
    // counts as extra space.
    GTextJustification errorOnly({0, 1, 0, 0, 0}, {0, 3, 1, 4, 3}, 0, 0);
    EXPECT_EQ(errorOnly.hasExtraSpace(), 1);
}

TEST(CodeTableTest, LookupsAndPages)
{
    GCodeTable table(42);
    auto* page = new GCodeTable::Page{};
    (*page)[0x34] = 0xBEEF;
    // The high byte picks the page and the low byte the entry: 0x1234 is entry 0x34 of page 0x12.
    // The table owns the page from here on.
    EXPECT_EQ(table.setPage(0x1200, page), page);

    struct Case {
        const char* name;
        std::uint16_t code;
        std::int32_t found;
        std::uint16_t out;
    };
    const Case cases[] = {
        {"entry of a present page", 0x1234, 1, 0xBEEF},
        {"unset entry of a present page", 0x1235, 1, 0},
        {"absent page leaves the output", 0x1334, 0, 0x5555},
        {"absent page 0", 0x0034, 0, 0x5555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t out = 0x5555;
        EXPECT_EQ(table.lookup(c.code, out), c.found);
        EXPECT_EQ(out, c.out);
    }

    // Replacing a page frees the old one (ASan reports a leak otherwise).
    auto* second = new GCodeTable::Page{};
    (*second)[0x34] = 7;
    table.setPage(0x12FF, second);
    std::uint16_t out = 0;
    EXPECT_EQ(table.lookup(0x1234, out), 1);
    EXPECT_EQ(out, 7);
    // If the table freed its old page without comparing pointers, the next lookup would read
    // released memory.
    table.setPage(0x1200, second); // the same page again stays
    EXPECT_EQ(table.lookup(0x1234, out), 1);

    GCodeTable same(42);
    GCodeTable other(43);
    EXPECT_EQ(table.isEqual(&table), 1);
    // Equality goes by id: this table holds no pages and still matches.
    EXPECT_EQ(table.isEqual(&same), 1);
    EXPECT_EQ(table.isEqual(&other), 0);
    EXPECT_EQ(table.isEqual(nullptr), 0);
    EXPECT_EQ(table.id(), 42u);
}

} // namespace
