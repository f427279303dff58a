/*
 * Turns small option values into string-resource ids by scanning fixed value/id pairs, one table
 * per function. mappedStringId does the same for driver codes, but asks a mapping list instead of
 * a table. Both routes report a miss as noStringId, so a caller needs a single test before loading
 * the string.
 */
#include "GStringIdTables.h"

#include "GResourceMapping.h"
#include "GResourceMappingList.h"

#include <array>
#include <utility>

namespace GStringIdTables {

namespace {

using Entry = std::pair<std::int16_t, std::uint16_t>;

// Matches by value, not by position, so gaps and negative or too large values fall through to
// noStringId.
template <std::size_t N> std::uint16_t lookUp(const std::array<Entry, N>& table, std::int16_t value) noexcept
{
    for (const Entry& e : table)
        if (e.first == value)
            return e.second;
    return noStringId;
}

constexpr std::array<Entry, 2> twoStateATable{{{0, 11301}, {1, 11302}}};
constexpr std::array<Entry, 2> twoStateBTable{{{0, 11351}, {1, 11352}}};
constexpr std::array<Entry, 6> codes7To12Table{{{7, 13000}, {8, 13001}, {9, 13002}, {10, 13003}, {11, 13004},
                                                {12, 13005}}};
// The ids fall while the values rise from 3 (11159) to 5 (11157).
constexpr std::array<Entry, 5> sparseFiveStateTable{{{0, 11150}, {2, 11155}, {3, 11159}, {4, 11158}, {5, 11157}}};
constexpr std::array<Entry, 7> sevenStateTable{{{0, 12120}, {1, 12121}, {2, 12122}, {3, 12123}, {4, 12130},
                                                {5, 12131}, {6, 12132}}};
// The ids are not one run: 8 gives 11040 but 9 jumps to 13524, so adding the value to a base id
// could not replace the pairs.
constexpr std::array<Entry, 11> elevenStateTable{{{0, 11032}, {1, 11033}, {2, 11034}, {3, 11035}, {4, 11036},
                                                  {5, 11037}, {6, 11038}, {7, 11039}, {8, 11040}, {9, 13524},
                                                  {10, 13525}}};
constexpr std::array<Entry, 4> fourStateTable{{{0, 11047}, {1, 11048}, {2, 11049}, {3, 11050}}};

} // namespace

std::uint16_t twoStateA(std::int16_t value) noexcept { return lookUp(twoStateATable, value); }
std::uint16_t twoStateB(std::int16_t value) noexcept { return lookUp(twoStateBTable, value); }
std::uint16_t codes7To12(std::int16_t value) noexcept { return lookUp(codes7To12Table, value); }
std::uint16_t sparseFiveState(std::int16_t value) noexcept { return lookUp(sparseFiveStateTable, value); }
std::uint16_t sevenState(std::int16_t value) noexcept { return lookUp(sevenStateTable, value); }
std::uint16_t elevenState(std::int16_t value) noexcept { return lookUp(elevenStateTable, value); }
std::uint16_t fourState(std::int16_t value) noexcept { return lookUp(fourStateTable, value); }

std::uint16_t mappedStringId(const GResourceMappingList* mappings, std::int16_t code)
{
    if (mappings == nullptr)
        return noStringId;
    const GResourceMapping* mapping = mappings->findByDriverId(code);
    // The cast drops the upper bits: 0x12345 would come back as 0x2345.
    return mapping != nullptr ? static_cast<std::uint16_t>(mapping->resourceId()) : noStringId;
}

} // namespace GStringIdTables
