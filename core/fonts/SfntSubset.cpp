/*
 * Copies whole tables out of a font and lays chosen tables out as a new font file. build sizes the
 * file with fileSize, fills the header from directoryFields, then writes each table's directory
 * entry and, where asked, its bytes in a single pass. fileSize and build must agree on which
 * listings take room and on the padding, because the buffer is allocated once at that size.
 */
#include "SfntSubset.h"

#include "GCacheUse.h"
#include "GDataBuffer.h"
#include "GTTFont.h"
#include "RWByteOrder.h"
#include "SfntTables.h"

#include <algorithm>
#include <memory>

namespace sfntsubset {

std::vector<std::uint8_t> wholeTable(const GTTFont& font, std::uint32_t index)
{
    GDataBuffer* raw = nullptr;
    const std::uint32_t n = font.readTable(index, kCacheUsed, raw);
    // Takes ownership straight after the call, so the buffer is freed on every way out, including
    // a failed copy.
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
        // Runs four rounds even at the end, feeding zeros past the data: bytes 01 02 03 04 05 sum
        // to 0x01020304 + 0x05000000 = 0x06020304. The sum wraps modulo 2^32.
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
    // Finds the largest power of two not above the count. For 10 tables power is 8 and log 3,
    // giving searchRange 128, entrySelector 3 and rangeShift 160 - 128 = 32.
    while (power * 2 <= tables) {
        power *= 2;
        ++log;
    }
    // From 4096 tables on, 16 * power is at least 65,536 and no longer fits the 16-bit field.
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
    // Must come before the narrowing casts below; it also keeps the 32-bit offset at from wrapping
    // while tables are appended.
    if (tables.size() > 0xFFFF || size > 0xFFFFFFFFull)
        return out;
    const auto count = static_cast<std::uint16_t>(tables.size());
    out.directoryEnd =
        static_cast<std::uint32_t>(sizeof(sfnttables::OffsetTable) + sizeof(sfnttables::TableRecord) * count);
    // Zero filling supplies the padding: a 5-byte table takes 8 bytes, and the last three are
    // never written.
    out.bytes.assign(static_cast<std::size_t>(size), 0);
    const std::span<std::uint8_t> b(out.bytes);
    const DirectoryFields f = directoryFields(count);
    sfnttables::OffsetTable header;
    header.sfntVersion.set(0x00010000);
    header.numTables.set(count);
    header.searchRange.set(f.searchRange);
    header.entrySelector.set(f.entrySelector);
    header.rangeShift.set(f.rangeShift);
    (void)sfnttables::write(b, 0, header);

    // Two cursors move through the file: entry advances one record for every table, at only for
    // tables whose bytes are appended.
    std::size_t entry = sizeof header;
    std::uint32_t at = out.directoryEnd;
    for (const Table& t : tables) {
        Placement p;
        sfnttables::TableRecord record{};
        record.tableTag.set(t.tag);
        if (t.listing != Listing::tagOnly) {
            // A following table takes the current end without moving it, so its offset is the
            // file's end only if no withData table with bytes comes after it.
            p = {at, rwbytes::clampTo<std::uint32_t>(t.data.size())};
            record.checksum.set(options.checksums ? tableChecksum(t.data) : 0);
            record.offset.set(at);
            // A 5-byte table is listed as 8 when padded, while its placement keeps 5. The checksum
            // holds for both, as zeros add nothing to it.
            record.length.set(options.paddedLengths ? rwbytes::clampTo<std::uint32_t>(padded(p.length))
                                                    : p.length);
        }
        (void)sfnttables::write(b, entry, record);
        if (t.listing == Listing::withData) {
            std::copy(t.data.begin(), t.data.end(), out.bytes.begin() + at);
            at += static_cast<std::uint32_t>(padded(t.data.size()));
        }
        out.placements.push_back(p);
        entry += sizeof record;
    }
    return out;
}

} // namespace sfntsubset
