/*
 * Builds the bytes of metrics files in memory for tests to write out, damage or nest. Each builder
 * lays down a zeroed header, appends strings and blocks after it, and writes the offsets of later
 * pieces back into earlier fields as little-endian numbers. append() returns the offset where its
 * string begins, which is what goes into those fields. The total size comes last, once the buffer
 * has stopped growing.
 */
#include "FontMetricsSupport.h"

namespace metricstest {

// Overwrites four existing bytes, low byte first; the buffer must already reach at + 4.
void putDword(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

namespace {

void putWord(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint32_t append(std::vector<std::uint8_t>& b, const std::string& s)
{
    const auto at = static_cast<std::uint32_t>(b.size());
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return at;
}

} // namespace

std::vector<std::uint8_t> pfmBytes(const Pfm& pfm)
{
    std::vector<std::uint8_t> b(117, 0);
    b[0] = 0;
    b[1] = 1;
    b[80] = pfm.italic;
    putWord(b, 83, pfm.weight);
    b[85] = pfm.charSet;
    putWord(b, 88, pfm.height);
    b[90] = pfm.pitchAndFamily;
    b[95] = pfm.firstChar;
    b[96] = pfm.lastChar;
    // One word per character and one more: 32 to 255 gives 225 words, or 450 bytes. A last
    // character below the first gets no table.
    if ((pfm.pitchAndFamily & 1) != 0 && pfm.device != "PostScript" && pfm.lastChar >= pfm.firstChar)
        b.resize(b.size() + 2 * (static_cast<std::size_t>(pfm.lastChar - pfm.firstChar) + 2), 0);
    const std::size_t extension = b.size();
    b.resize(extension + 30, 0);
    putWord(b, extension, 30);
    putDword(b, 101, append(b, pfm.device));
    putDword(b, 105, append(b, pfm.face));
    const std::size_t driverInfo = b.size();
    b.resize(driverInfo + 12, 0);
    putDword(b, extension + 22, static_cast<std::uint32_t>(driverInfo));
    putDword(b, driverInfo + 8, append(b, pfm.escape));
    b.insert(b.end(), pfm.afterEscape.begin(), pfm.afterEscape.end());
    if (pfm.totalSize > b.size())
        b.resize(pfm.totalSize, 0);
    putDword(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

std::vector<std::uint8_t> pcmBytes(const std::string& title, const std::vector<std::vector<std::uint8_t>>& records)
{
    std::vector<std::uint8_t> b(16, 0);
    putDword(b, 8, append(b, title));
    putDword(b, 12, static_cast<std::uint32_t>(b.size()));
    for (const auto& r : records)
        b.insert(b.end(), r.begin(), r.end());
    putDword(b, 4, static_cast<std::uint32_t>(b.size()));
    return b;
}

} // namespace metricstest
