/*
 * Finds glyph ids for character codes in a raw cmap table, and vertical forms of glyphs in raw
 * mort and GSUB tables. A select function fills a GTTCmapChoice, which cmapSubtableGlyph then
 * needs together with the same cmap bytes, as the choice holds only an offset into them. The
 * format 4 and format 2 lookups take the data after the subtable's six-byte header. Code lookups
 * answer 0 for a missing glyph or damaged data, while the vertical lookups hand back the glyph
 * they were given. Nothing is kept between calls.
 */
#include "GTTCharacterMap.h"

#include "RWByteOrder.h"
#include "SfntTables.h"

#include <cstddef>
#include <utility>

namespace {

// Bounds-checked big-endian reads; positions are 64-bit so no sum wraps.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> b) noexcept : b_(b) {}
    bool has(std::uint64_t pos, std::uint64_t n) const noexcept
    {
        return pos <= b_.size() && n <= b_.size() - pos;
    }
    // On failure v keeps its value. Callers start it at 0 and drop the result where an earlier
    // has() covered the position.
    bool u16(std::uint64_t pos, std::uint16_t& v) const noexcept
    {
        if (!has(pos, 2))
            return false;
        v = rwbytes::loadBe16(b_.data() + pos);
        return true;
    }
    bool u32(std::uint64_t pos, std::uint32_t& v) const noexcept
    {
        if (!has(pos, 4))
            return false;
        v = rwbytes::loadBe32(b_.data() + pos);
        return true;
    }
    std::size_t size() const noexcept { return b_.size(); }

private:
    std::span<const std::uint8_t> b_;
};

// The position in the preference list, so 0 is the best match and a larger number a weaker one; -1
// means not listed.
int rank(const GTTCmapPreference& p, std::uint16_t encodingId) noexcept
{
    for (int i = 0; i < p.count; ++i)
        if (p.encodingIds[i] == encodingId)
            return i;
    return -1;
}

} // namespace

GTTCmapPreference cmapPreference(std::int32_t encoding) noexcept
{
    GTTCmapPreference p;
    // Lists the encoding's own id first and id 1 as the second choice: for encoding 18, id 3 ranks
    // 0 and id 1 ranks 1.
    auto two = [&p](std::uint16_t best) {
        p.encodingIds[0] = best;
        p.encodingIds[1] = 1;
        p.count = 2;
    };
    switch (encoding) {
    case 3:
        p.encodingIds[0] = 0;
        break;
    case 17:
        two(2);
        break;
    case 18:
    case 19:
        two(3);
        break;
    case 20:
    case 21:
        two(5);
        break;
    case 22:
        two(6);
        break;
    case 23:
        two(4);
        break;
    default:
        break;
    }
    return p;
}

std::int32_t selectCmapSubtable(std::span<const std::uint8_t> cmap, std::int32_t encoding,
                                GTTCmapChoice& choice) noexcept
{
    using sfnttables::EncodingRecord;
    choice = GTTCmapChoice{};
    const GTTCmapPreference pref = cmapPreference(encoding);
    const auto header = sfnttables::parse<sfnttables::CmapHeader>(cmap);
    if (!header.ok())
        return 0;
    const std::uint32_t records = header.fields.numTables.get();
    int chosenRank = -1;
    for (std::uint32_t i = 0; i < records; ++i) {
        const auto record =
            sfnttables::parse<EncodingRecord>(cmap, sizeof header.fields + sizeof(EncodingRecord) * i);
        // A record cut off by the end of the table ends the search, but a choice made from earlier
        // records stands.
        if (!record.ok())
            break;
        const std::uint16_t platform = record.fields.platformID.get();
        const std::uint16_t encodingId = record.fields.encodingID.get();
        const std::uint32_t offset = record.fields.offset.get();
        // Only the format field has to lie inside the table here; cmapSubtableGlyph checks the
        // full six bytes before it reads on.
        const auto subtable = sfnttables::parsePrefix<sfnttables::CmapSubtableHeader>(cmap, offset);
        if (platform != pref.platformId || !subtable.holds(subtable.fields.format))
            continue;
        const int r = rank(pref, encodingId);
        // The first usable record of the platform is taken even when unlisted, as a fallback.
        // After that only a listed id replaces it, and only with a better rank, so ties keep the
        // earlier record. With ids 2 and 1 preferred, records 10, 1, 2 are chosen in turn and the
        // last one stays.
        if (choice.found && (r < 0 || (chosenRank >= 0 && r >= chosenRank)))
            continue;
        choice = GTTCmapChoice{1, subtable.fields.format.get(), offset, platform, encodingId};
        chosenRank = r;
        if (r == 0)
            break;
    }
    return choice.found;
}

std::int32_t selectDownloadCmapSubtable(std::span<const std::uint8_t> cmap, GTTCmapChoice& choice) noexcept
{
    using sfnttables::EncodingRecord;
    choice = GTTCmapChoice{};
    const auto header = sfnttables::parse<sfnttables::CmapHeader>(cmap);
    const std::uint32_t records = header.fields.numTables.get();
    const std::size_t first = sizeof header.fields;
    // The count was fetched before this test but is used only after it. The whole record array
    // must fit, unlike in selectCmapSubtable, which keeps what it found before a cut.
    if (!header.ok() || !rwbytes::fits(cmap, first, std::uint64_t{sizeof(EncodingRecord)} * records))
        return 0;
    // The pairs form the outer loop, so 1/0 is taken only when no usable 3/1 record exists,
    // whatever their order in the table.
    for (const auto& [platform, encoding] : {std::pair<std::uint16_t, std::uint16_t>{3, 1}, {1, 0}}) {
        for (std::uint32_t i = 0; i < records; ++i) {
            // Within the table: the records' end was checked above.
            const EncodingRecord record =
                sfnttables::parse<EncodingRecord>(cmap, first + sizeof(EncodingRecord) * i).fields;
            const std::uint16_t p = record.platformID.get(), e = record.encodingID.get();
            const std::uint32_t offset = record.offset.get();
            const auto subtable = sfnttables::parse<sfnttables::CmapSubtableHeader>(cmap, offset);
            if (p != platform || e != encoding || !subtable.ok())
                continue;
            choice = GTTCmapChoice{1, subtable.fields.format.get(), offset, p, e};
            return 1;
        }
    }
    return 0;
}

std::uint16_t cmapSubtableGlyph(std::span<const std::uint8_t> cmap, const GTTCmapChoice& choice,
                                std::uint16_t code) noexcept
{
    const Bytes t(cmap);
    // Also keeps the subspan below valid, as its start may not lie past the end of the table.
    if (!choice.found || !t.has(choice.offset, 6))
        return 0;
    const auto data = cmap.subspan(choice.offset + 6u);
    // Format 0 has one byte per code, so code 300 gives 0 even when more data follows.
    if (choice.format == 0)
        return code < data.size() && code < 256 ? data[code] : 0;
    return choice.format == 4 ? cmapFormat4Glyph(data, code) : 0;
}

std::uint16_t cmapFormat4Glyph(std::span<const std::uint8_t> data, std::uint16_t code) noexcept
{
    const Bytes t(data);
    std::uint16_t segX2 = 0;
    if (!t.u16(0, segX2))
        return 0;
    const std::uint32_t segs = segX2 / 2u;
    // The arrays follow each other, with two spare bytes after the end codes. For 3 segments they
    // start at 8, 16, 22 and 28 and finish at 34.
    const std::uint64_t ends = 8, starts = ends + 2ull * segs + 2, deltas = starts + 2ull * segs,
                        ranges = deltas + 2ull * segs;
    // One check spans all four arrays, which is why the array reads below ignore their results.
    if (segs == 0 || !t.has(ends, ranges + 2ull * segs - ends))
        return 0;
    auto endAt = [&t](std::uint64_t pos) {
        std::uint16_t v = 0;
        (void)t.u16(pos, v);
        return v;
    };

    // Narrow the start by halving (powers of two from the count), then scan.
    std::uint32_t first = 0;
    if (segs >= 8) {
        std::uint32_t step = 1;
        while (step * 2 <= segs)
            step *= 2;
        // Needs end codes in ascending order: a step is taken only if the last segment it skips
        // ends below the code. With 10 segments the steps are 8, 4, 2, 1, and a step that would
        // pass the count is not tried.
        for (; step > 0; step /= 2)
            if (first + step <= segs && endAt(ends + 2ull * (first + step - 1)) < code)
                first += step;
    }
    std::uint32_t seg = first;
    for (; seg < segs; ++seg)
        if (endAt(ends + 2ull * seg) >= code)
            break;
    if (seg == segs)
        return 0;

    std::uint16_t start = 0, delta = 0, rangeOffset = 0;
    (void)t.u16(starts + 2ull * seg, start);
    (void)t.u16(deltas + 2ull * seg, delta);
    (void)t.u16(ranges + 2ull * seg, rangeOffset);
    // The code lies in the gap before this segment, so no segment maps it.
    if (code < start)
        return 0;
    // The sum is meant to wrap at 65536, which lets delta act as a negative number: code 65 with
    // delta 65508 gives glyph 37.
    if (rangeOffset == 0)
        return static_cast<std::uint16_t>(code + delta);
    std::uint16_t glyph = 0;
    // The offset counts from its own slot in the ranges array and may lead past the checked
    // arrays, hence the checked read. For 3 segments, segment 1, offset 4 and the third code of
    // the segment, the position is 28 + 2 + 4 + 4 = 38. A stored 0 means no glyph and must not
    // have delta added.
    if (!t.u16(ranges + 2ull * seg + rangeOffset + 2ull * (code - start), glyph) || glyph == 0)
        return 0;
    return static_cast<std::uint16_t>(glyph + delta);
}

std::uint16_t cmapFormat2Glyph(std::span<const std::uint8_t> data, std::uint16_t code) noexcept
{
    const Bytes t(data);
    const std::uint8_t high = static_cast<std::uint8_t>(code >> 8);
    std::uint16_t key = 0;
    if (!t.u16(2ull * high, key))
        return 0;
    // Key 0 under a nonzero high byte marks a one-byte code held in the high byte, so 0x4100 looks
    // up 0x41. With a nonzero key, 0x8140 looks up 0x40 in the subheader for 0x81.
    const std::uint8_t byte = key == 0 && high != 0 ? high : static_cast<std::uint8_t>(code & 0xFF);
    // The 256 two-byte keys fill the first 512 bytes, and a key is a byte offset into the
    // subheaders behind them.
    const std::uint64_t header = 512ull + key;
    std::uint16_t firstCode = 0, entryCount = 0, delta = 0, rangeOffset = 0;
    if (!t.u16(header, firstCode) || !t.u16(header + 2, entryCount) || !t.u16(header + 4, delta) ||
        !t.u16(header + 6, rangeOffset))
        return 0;
    // A byte below firstCode wraps to a large number, 0x20 - 0x40 giving 0xFFE0, so the one
    // comparison below covers both ends of the range.
    const std::uint16_t i = static_cast<std::uint16_t>(byte - firstCode);
    if (i >= entryCount)
        return 0;
    std::uint16_t glyph = 0;
    // The offset counts from its own field at header + 6, and a stored 0 stays 0 without delta.
    if (!t.u16(header + 6 + rangeOffset + 2ull * i, glyph) || glyph == 0)
        return 0;
    return static_cast<std::uint16_t>(glyph + delta);
}

namespace {

// The one `mort` layout a vertical font may carry: bytes 0-67 with the
// positions that are checked.
constexpr std::uint8_t mortTemplate[68] = {
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0,    0,    0,    0,    0x00,
    0x03, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x03,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0,    0,    0x80, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x04};

// Bytes 12-15 and 56-57 may differ from font to font, so the zeros the template has there are not
// compared.
bool mortChecked(std::size_t i) noexcept
{
    return !(i >= 12 && i < 16) && !(i >= 56 && i < 58);
}

// The lookup's pairs: their count at 68, the pairs from 76 on.
struct MortPair {
    Be16 glyph;
    Be16 substitute;
};
// Pairs are read straight from the table at a stride of this size, so padding would shift each one
// after the first.
static_assert(sizeof(MortPair) == 4);
constexpr std::size_t countAt = 68;
constexpr std::size_t pairsAt = 76;

std::size_t mortPairCount(std::span<const std::uint8_t> mort) noexcept
{
    return rwbytes::be16(mort, countAt);
}

} // namespace

std::int32_t mortMatchesLayout(std::span<const std::uint8_t> mort) noexcept
{
    // Puts the 68 compared bytes and the count at 68 in range before either is read.
    if (mort.size() <= pairsAt)
        return 0;
    for (std::size_t i = 0; i < sizeof mortTemplate; ++i)
        if (mortChecked(i) && mort[i] != mortTemplate[i])
            return 0;
    // The stated pairs must fit, and extra bytes behind them are accepted: 10 pairs need 76 + 40 =
    // 116 bytes.
    return mort.size() >= pairsAt + sizeof(MortPair) * mortPairCount(mort) ? 1 : 0;
}

std::uint16_t mortVerticalForm(std::span<const std::uint8_t> mort, std::uint16_t glyph) noexcept
{
    if (!mortMatchesLayout(mort))
        return glyph;
    const std::size_t count = mortPairCount(mort);
    // A plain scan that does not need sorted pairs; the first match wins.
    for (std::size_t i = 0; i < count; ++i) {
        // Within the table: the layout check counted the pairs.
        const MortPair pair = sfnttables::parse<MortPair>(mort, pairsAt + sizeof(MortPair) * i).fields;
        if (pair.glyph.get() == glyph)
            return pair.substitute.get();
    }
    return glyph;
}

namespace {

// The coverage index of `glyph`: -1 not covered, -2 a coverage of another
// format (the subtable is skipped), -3 damaged data (the search ends).
std::int64_t coverageIndex(const Bytes& t, std::uint64_t at, std::uint16_t glyph) noexcept
{
    std::uint16_t format = 0, count = 0;
    if (!t.u16(at, format))
        return -3;
    if (format != 1 && format != 2)
        return -2;
    if (!t.u16(at + 2, count))
        return -3;
    // Format 1 lists single glyphs in 2 bytes each, format 2 ranges in 6: first glyph, last glyph
    // and the index of the first.
    const std::uint64_t each = format == 1 ? 2 : 6;
    if (!t.has(at + 4, each * count))
        return -3;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t e = at + 4 + each * i;
        std::uint16_t a = 0, b = 0, c = 0;
        (void)t.u16(e, a);
        if (format == 1) {
            if (a == glyph)
                return i;
            continue;
        }
        (void)t.u16(e + 2, b);
        (void)t.u16(e + 4, c);
        // A range 100-110 whose first index is 5 gives glyph 103 the index 8.
        if (glyph >= a && glyph <= b)
            return std::int64_t{c} + (glyph - a);
    }
    return -1;
}

} // namespace

std::uint16_t gsubVerticalForm(std::span<const std::uint8_t> gsub, std::uint16_t glyph) noexcept
{
    const Bytes t(gsub);
    std::uint32_t version = 0;
    std::uint16_t featureList = 0, lookupList = 0, featureCount = 0, lookupCount = 0;
    if (gsub.size() < 10 || !t.u32(0, version) || (version != 0x00010000 && version != 0x00001000))
        return glyph;
    // Both lists are checked to their full stated length here, so the record and offset reads
    // below cannot run out of the table.
    if (!t.u16(6, featureList) || !t.u16(8, lookupList) || !t.u16(featureList, featureCount) ||
        !t.has(featureList + 2ull, 6ull * featureCount) || !t.u16(lookupList, lookupCount) ||
        !t.has(lookupList + 2ull, 2ull * lookupCount))
        return glyph;

    std::uint64_t feature = 0;
    bool found = false;
    // The first feature tagged vert is used. The table's scripts and languages are not consulted.
    for (std::uint32_t i = 0; i < featureCount && !found; ++i) {
        const std::uint64_t rec = featureList + 2ull + 6ull * i;
        if (gsub[rec] == 'v' && gsub[rec + 1] == 'e' && gsub[rec + 2] == 'r' && gsub[rec + 3] == 't') {
            std::uint16_t off = 0;
            (void)t.u16(rec + 4, off);
            feature = featureList + std::uint64_t{off};
            found = true;
        }
    }
    std::uint16_t indexCount = 0;
    if (!found || !t.u16(feature + 2, indexCount) || !t.has(feature + 4, 2ull * indexCount))
        return glyph;

    for (std::uint32_t li = 0; li < indexCount; ++li) {
        std::uint16_t lookupIndex = 0, lookupOffset = 0, type = 0, subCount = 0;
        (void)t.u16(feature + 4 + 2ull * li, lookupIndex);
        // An index past the lookup list ends the whole search instead of skipping to the next
        // lookup.
        if (lookupIndex >= lookupCount)
            return glyph;
        (void)t.u16(lookupList + 2ull + 2ull * lookupIndex, lookupOffset);
        const std::uint64_t lookup = lookupList + std::uint64_t{lookupOffset};
        // Only lookups of type 1, one glyph for one glyph, are followed; another type also ends
        // the search.
        if (!t.u16(lookup, type) || type != 1 || !t.u16(lookup + 4, subCount) ||
            !t.has(lookup + 6, 2ull * subCount))
            return glyph;
        for (std::uint32_t si = 0; si < subCount; ++si) {
            std::uint16_t subOffset = 0, format = 0, coverage = 0, value = 0;
            (void)t.u16(lookup + 6 + 2ull * si, subOffset);
            // Offsets nest: a subtable's counts from its lookup, and its coverage offset counts
            // from the subtable.
            const std::uint64_t sub = lookup + std::uint64_t{subOffset};
            if (!t.u16(sub, format) || (format != 1 && format != 2))
                return glyph;
            if (!t.u16(sub + 2, coverage) || !t.u16(sub + 4, value))
                return glyph;
            const std::int64_t index = coverageIndex(t, sub + coverage, glyph);
            if (index == -3)
                return glyph;
            // Not covered, or a coverage format that is not read: the next subtable or lookup may
            // still have the glyph.
            if (index < 0)
                continue;
            // Format 1 adds the same value to each covered glyph, wrapping at 65536: glyph 500
            // with value 0xFFFE becomes 498.
            if (format == 1)
                return static_cast<std::uint16_t>(glyph + value);
            // Format 2: `value` is the substitute count.
            std::uint16_t substitute = 0;
            // The index comes from the coverage data and may exceed the substitute count, so it is
            // tested before use.
            if (index >= value || !t.u16(sub + 6 + 2ull * static_cast<std::uint64_t>(index), substitute))
                return glyph;
            return substitute;
        }
    }
    return glyph;
}
