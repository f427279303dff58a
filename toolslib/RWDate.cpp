/*
 * Converts between calendar dates and Julian day numbers. The three-field constructor checks its
 * input and keeps just the day number; each calendar getter works its field out again through
 * civil(). Zero marks an invalid date and reads back as zero fields.
 */
#include "RWDate.h"

#include <ctime>

namespace {

// Julian day number of a Gregorian date (Fliegel and Van Flandern), in
// 64-bit arithmetic so that no year that fits in unsigned overflows.
std::int64_t toJulian(std::int64_t d, std::int64_t m, std::int64_t y)
{
    // Counts the year from March, so the leap day falls at its end: January 1901 gives a = 1, yy =
    // 6700, mm = 10.
    std::int64_t a = (14 - m) / 12;
    std::int64_t yy = y + 4800 - a;
    std::int64_t mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

unsigned daysInMonth(unsigned month, unsigned year)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && RWDate::leapYear(year) ? 29 : days[month - 1];
}

} // namespace

RWDate::RWDate()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the conversion fails, the date stays invalid.
    if (localtime_r(&now, &local))
        *this = RWDate(static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_mon + 1),
                       static_cast<unsigned>(local.tm_year + 1900));
}

RWDate::RWDate(unsigned dayOfMonth, unsigned month, unsigned year) noexcept
{
    // The month is checked before daysInMonth() uses it as an index.
    if (year < 1 || month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > daysInMonth(month, year))
        return;
    std::int64_t j = toJulian(dayOfMonth, month, year);
    // A day number too big for 32 bits leaves the date invalid instead of wrapping.
    if (j > 0 && j <= 0xFFFFFFFF)
        jdn_ = static_cast<std::uint32_t>(j);
}

bool RWDate::leapYear(unsigned year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

RWDate::Civil RWDate::civil() const noexcept
{
    if (jdn_ == 0)
        return {0, 0, 0};
    // Day 0 is now 1 March of year -4800, matching toJulian().
    std::int64_t a = static_cast<std::int64_t>(jdn_) + 32044;
    std::int64_t b = (4 * a + 3) / 146097;
    std::int64_t c = a - 146097 * b / 4;
    std::int64_t d = (4 * c + 3) / 1461;
    std::int64_t e = c - 1461 * d / 4;
    std::int64_t m = (5 * e + 2) / 153;
    Civil r;
    r.day = static_cast<unsigned>(e - (153 * m + 2) / 5 + 1);
    // m counts from March = 0, so 10 becomes January and m / 10 carries into the next year.
    r.month = static_cast<unsigned>(m + 3 - 12 * (m / 10));
    r.year = static_cast<unsigned>(100 * b + d - 4800 + m / 10);
    return r;
}

unsigned RWDate::dayOfMonth() const noexcept
{
    return civil().day;
}

unsigned RWDate::month() const noexcept
{
    return civil().month;
}

unsigned RWDate::year() const noexcept
{
    return civil().year;
}

unsigned RWDate::dayOfYear() const noexcept
{
    if (jdn_ == 0)
        return 0;
    Civil c = civil();
    return static_cast<unsigned>(jdn_ - toJulian(1, 1, c.year) + 1);
}
