#include "SfntSubset.h"

#include "GCacheUse.h"
#include "GDataBuffer.h"
#include "GTTFont.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <memory>

namespace sfntsubset {

std::vector<std::uint8_t> wholeTable(const GTTFont& font, std::uint32_t index)
{
    GDataBuffer* raw = nullptr;
    const std::uint32_t n = font.readTable(index, kCacheUsed, raw);
    const std::unique_ptr<GDataBuffer> held(raw);
    if (n == 0 || !held || !held->data() || held->length() < n)
        return {};
    return std::vector<std::uint8_t>(held->data(), held->data() + n);
}

std::uint32_t tableChecksum(std::span<const std::uint8_t> data) noexcept
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? data[i + k] : 0u);
        sum += word;
    }
    return sum;
}

DirectoryFields directoryFields(std::uint16_t tables) noexcept
{
    DirectoryFields f;
    if (tables == 0)
        return f;
    std::uint32_t power = 1, log = 0;
    while (power * 2 <= tables) {
        power *= 2;
        ++log;
    }
    f.searchRange = rwbytes::clampTo<std::uint16_t>(16 * power);
    f.entrySelector = static_cast<std::uint16_t>(log);
    f.rangeShift = rwbytes::clampTo<std::uint16_t>(16u * tables - 16 * power);
    return f;
}

std::uint64_t fileSize(std::span<const Table> tables) noexcept
{
    std::uint64_t size = 12 + 16ull * tables.size();
    for (const Table& t : tables)
        if (t.listing == Listing::withData)
            size += padded(t.data.size());
    return size;
}

Subset build(std::span<const Table> tables, const Options& options)
{
    Subset out;
    const std::uint64_t size = fileSize(tables);
    if (tables.size() > 0xFFFF || size > 0xFFFFFFFFull)
        return out;
    const auto count = static_cast<std::uint16_t>(tables.size());
    out.directoryEnd = 12u + 16u * count;
    out.bytes.assign(static_cast<std::size_t>(size), 0);
    const std::span<std::uint8_t> b(out.bytes);
    rwbytes::putBe32(b, 0, 0x00010000);
    const DirectoryFields f = directoryFields(count);
    rwbytes::putBe16(b, 4, count);
    rwbytes::putBe16(b, 6, f.searchRange);
    rwbytes::putBe16(b, 8, f.entrySelector);
    rwbytes::putBe16(b, 10, f.rangeShift);

    std::size_t entry = 12;
    std::uint32_t at = out.directoryEnd;
    for (const Table& t : tables) {
        Placement p;
        rwbytes::putBe32(b, entry, t.tag);
        if (t.listing != Listing::tagOnly) {
            p = {at, rwbytes::clampTo<std::uint32_t>(t.data.size())};
            rwbytes::putBe32(b, entry + 4, options.checksums ? tableChecksum(t.data) : 0);
            rwbytes::putBe32(b, entry + 8, at);
            rwbytes::putBe32(b, entry + 12,
                             options.paddedLengths ? rwbytes::clampTo<std::uint32_t>(padded(p.length))
                                                   : p.length);
        }
        if (t.listing == Listing::withData) {
            std::copy(t.data.begin(), t.data.end(), out.bytes.begin() + at);
            at += static_cast<std::uint32_t>(padded(t.data.size()));
        }
        out.placements.push_back(p);
        entry += 16;
    }
    return out;
}

} // namespace sfntsubset
