// RWDate and RWTime: the day-number and seconds conventions.

#include "RWDate.h"
#include "RWTime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Each row is checked in both directions against a fixed day number, so a matching error in the
// two conversions cannot cancel out.
TEST(RWDateTest, JulianDayNumbersOfKnownDates)
{
    struct Case {
        const char* name;
        unsigned day, month, year;
        std::uint32_t julian;
        // Counted from 1: 29 February is 31 + 29 = 60, and 31 December of a leap year is 366.
        unsigned dayOfYear;
    };
    const Case cases[] = {
        {"start of the class library's epoch", 1, 1, 1901, 2415386, 1},
        {"Unix epoch", 1, 1, 1970, 2440588, 1},
        {"J2000", 1, 1, 2000, 2451545, 1},
        {"leap day of a year divisible by 400", 29, 2, 2000, 2451604, 60},
        {"last day of a leap year", 31, 12, 2024, 2460676, 366},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RWDate d(c.day, c.month, c.year);
        EXPECT_EQ(d.julian(), c.julian);
        RWDate back(c.julian);
        EXPECT_EQ(back.dayOfMonth(), c.day);
        EXPECT_EQ(back.month(), c.month);
        EXPECT_EQ(back.year(), c.year);
        EXPECT_EQ(back.dayOfYear(), c.dayOfYear);
    }
}

TEST(RWDateTest, ImpossibleDatesAreInvalid)
{
    EXPECT_FALSE(RWDate(29, 2, 1900).isValid()); // century year, not a leap year
    EXPECT_FALSE(RWDate(31, 4, 2001).isValid());
    EXPECT_FALSE(RWDate(1, 13, 2001).isValid());
    EXPECT_FALSE(RWDate(0, 1, 2001).isValid());
    // Day number 0 gives month 0, which no real date has.
    EXPECT_EQ(RWDate(0u).month(), 0u);
    // The same day and month as the 1900 case, so that one fails because of its year.
    EXPECT_TRUE(RWDate(29, 2, 2004).isValid());
}

TEST(RWDateTest, TodayIsTheLocalCalendarDay)
{
    // Read before today is built, so today can be the same day or a later one, but not an earlier
    // one.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    RWDate today;
    // tm_mon counts from 0 and tm_year from 1900, hence the + 1 and + 1900.
    RWDate expected(static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_mon + 1),
                    static_cast<unsigned>(local.tm_year + 1900));
    // Allow for midnight passing between the two readings.
    EXPECT_LE(today.julian() - expected.julian(), 1u);
}

TEST(RWTimeTest, SecondsCountFrom1901Utc)
{
    // 2440588 - 2415386 = 25202 days, times 86400 is 2177452800.
    EXPECT_EQ(RWTime::fromUnixSeconds(0).seconds(), 2177452800u);
    EXPECT_EQ(RWTime(2177452800u).unixSeconds(), 0);
    // Seconds between two dates equal the day-number difference times 86400.
    EXPECT_EQ(std::int64_t{RWDate(1, 1, 1970).julian() - RWDate(1, 1, 1901).julian()} * 86400,
              RWTime::unixEpochOffset);
    // Outside the 32-bit range the value is clamped, never wrapped.
    EXPECT_EQ(RWTime::fromUnixSeconds(-RWTime::unixEpochOffset - 1).seconds(), 0u);
    // 8589934592 + 2177452800 is far above 4294967295, the 32-bit maximum.
    EXPECT_EQ(RWTime::fromUnixSeconds(std::int64_t{1} << 33).seconds(), 0xFFFFFFFFu);

    // Readings on both sides bound the value, so a second ticking over during the test does no
    // harm.
    std::int64_t before = std::time(nullptr);
    RWTime now;
    std::int64_t after = std::time(nullptr);
    EXPECT_GE(now.unixSeconds(), before);
    EXPECT_LE(now.unixSeconds(), after);
}

} // namespace
