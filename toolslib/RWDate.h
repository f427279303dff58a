#pragma once
// A calendar day held as its Julian day number (1 January 1901 is 2415386),
// on the proleptic Gregorian calendar. Day number 0 marks an invalid date.

#include <compare>
#include <cstdint>

class RWDate {
public:
    /// Today in the local time zone.
    RWDate();
    /// The day with Julian day number `julianDay` (0 gives an invalid date).
    explicit RWDate(std::uint32_t julianDay) noexcept : jdn_(julianDay) {}
    /// Day of month 1-31, month 1-12, full year (1901, not 1). An impossible
    /// date (31 April, 29 February 1900, month 13, year before 1) gives an
    /// invalid date.
    RWDate(unsigned dayOfMonth, unsigned month, unsigned year) noexcept;

    /// The Julian day number; 0 when invalid.
    std::uint32_t julian() const noexcept { return jdn_; }
    bool isValid() const noexcept { return jdn_ != 0; }
    /// Calendar fields; 0 for an invalid date.
    unsigned dayOfMonth() const noexcept;
    unsigned month() const noexcept;
    unsigned year() const noexcept;
    /// Day of the year, 1-366; 0 for an invalid date.
    unsigned dayOfYear() const noexcept;

    /// True when `year` is a Gregorian leap year.
    static bool leapYear(unsigned year) noexcept;

    friend bool operator==(const RWDate&, const RWDate&) noexcept = default;
    friend auto operator<=>(const RWDate&, const RWDate&) noexcept = default;

private:
    struct Civil {
        unsigned day, month, year;
    };
    Civil civil() const noexcept;

    std::uint32_t jdn_ = 0;
};
