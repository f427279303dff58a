/*
 * Maps single character codes between Windows-1252 and Unicode, passing them through unchanged
 * when the encoding or table is already Unicode. Both directions rest on one table for 0x80 to
 * 0x9F, read forwards by index and backwards by search, and 0 answers a code with no counterpart.
 */
#include "TestCodePageConverter.h"

#include <array>

namespace drvtest {
namespace {

// Unicode values of the bytes 0x80 to 0x9F; the other bytes are Latin-1.
constexpr std::array<std::uint16_t, 32> high1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

std::uint16_t byteToUnicode(std::uint16_t byte)
{
    return byte >= 0x80 && byte <= 0x9F ? high1252[byte - 0x80] : byte;
}

} // namespace

TestCodePageConverter::~TestCodePageConverter() = default;

std::uint16_t TestCodePageConverter::convert(std::uint16_t code, std::uint32_t encoding)
{
    if (encoding == unicode)
        return code;
    return code <= 0xFF ? byteToUnicode(code) : 0;
}

std::uint16_t TestCodePageConverter::convertByTable(std::uint16_t code, std::uint32_t table)
{
    if (table == unicode)
        return code;
    // Takes codes that map to themselves, such as 0x41 or 0x81; 0x80 does not, and ends as 0.
    if (code <= 0xFF && byteToUnicode(code) == code)
        return code;
    for (std::uint16_t i = 0; i < high1252.size(); ++i) {
        // 0x20AC sits at index 0 and gives 0x80; 0x0178 at index 31 gives 0x9F.
        if (high1252[i] == code)
            return static_cast<std::uint16_t>(0x80 + i);
    }
    return 0;
}

} // namespace drvtest
