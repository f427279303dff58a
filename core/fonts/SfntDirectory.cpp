/*
 * Reads a font file's table directory and either refuses it with one error or returns its records
 * in two orders, the file's and by tag. parse checks in stages: header, version, directory size,
 * then each table's extent, repeated tags and overlaps. Later stages rely on earlier ones, so
 * their order matters. find and bytes then look tables up in the tag-sorted copy, and message
 * words the error that parse stored.
 */
#include "SfntDirectory.h"

#include "RWByteOrder.h"
#include "SfntTables.h"

#include <algorithm>
#include <iterator>

namespace sfntdirectory {

namespace {

constexpr std::size_t headerSize = sizeof(sfnttables::OffsetTable);
constexpr std::size_t recordSize = sizeof(sfnttables::TableRecord);

Directory refused(Error error, std::uint32_t tag = 0)
{
    // Starting from a fresh Directory drops any records parse had gathered, so a refused file has
    // empty tables and byTag, and find returns null for every tag.
    Directory d;
    d.error = error;
    d.at = tag;
    return d;
}

std::string tagText(std::uint32_t tag)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(tag >> shift);
        // Bytes outside printable ASCII become '?'. A byte of 0x80 or more fails one of the two
        // tests whether char is signed or not.
        s += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return s;
}

} // namespace

const char* describe(Error error) noexcept
{
    // In the order of Error.
    constexpr const char* sentences[] = {
        "",
        "the file is too short for a font header",
        "the file is no TrueType font",
        "the table directory is cut short",
        "a table reaches past the end of the file",
        "a table overlaps the directory or another table",
        "a table is listed twice",
    };
    const auto i = static_cast<std::size_t>(error);
    return i < std::size(sentences) ? sentences[i] : "the font file is damaged";
}

std::string Directory::message() const
{
    std::string text = describe(error);
    if (at != 0 && !text.empty())
        text += " (" + tagText(at) + ")";
    return text;
}

const Table* Directory::find(std::uint32_t tag) const noexcept
{
    // The binary search needs byTag in ascending tag order, as parse builds it. It yields the
    // first record not below the tag, which may be a different table, hence the equality test.
    const auto it = std::lower_bound(byTag.begin(), byTag.end(), tag,
                                     [](const Table& t, std::uint32_t v) { return t.tag < v; });
    return it != byTag.end() && it->tag == tag ? &*it : nullptr;
}

std::span<const std::uint8_t> Directory::bytes(std::span<const std::uint8_t> file,
                                               std::uint32_t tag) const noexcept
{
    const Table* t = find(tag);
    // The extent is tested against the span passed in here, since subspan does no checking of its
    // own. A table of length 0 gives the same empty result as an absent one.
    if (!t || !rwbytes::fits(file, t->offset, t->length))
        return {};
    return file.subspan(t->offset, t->length);
}

Directory parse(std::span<const std::uint8_t> file)
{
    const auto header = sfnttables::parse<sfnttables::OffsetTable>(file);
    if (!header.ok())
        return refused(Error::truncatedHeader);
    const std::uint32_t version = header.fields.sfntVersion.get();
    if (version != 0x00010000u && version != 0x74727565u)
        return refused(Error::notTrueType);
    const std::size_t count = header.fields.numTables.get();
    // With 2 tables the directory ends at 12 + 16 * 2 = 44. This is checked before the loop
    // because the loop uses the parsed fields without looking at their error.
    const std::uint64_t directoryEnd = headerSize + std::uint64_t{recordSize} * count;
    if (directoryEnd > file.size())
        return refused(Error::truncatedDirectory);

    Directory d;
    d.tables.reserve(count);
    std::size_t pastEnd = count; // the first record reaching past the file
    for (std::size_t i = 0; i < count; ++i) {
        // Within the file: the directory's end was checked above.
        const sfnttables::TableRecord r =
            sfnttables::parse<sfnttables::TableRecord>(file, headerSize + recordSize * i).fields;
        const Table t{r.tableTag.get(), r.offset.get(), r.length.get()};
        // Only the first such record is noted, and the loop goes on: a repeated tag may stand
        // earlier in the file and must then be reported instead.
        if (pastEnd == count && !rwbytes::fits(t.offset, t.length, file.size()))
            pastEnd = i;
        d.tables.push_back(t);
    }

    // The first record in file order that names a table named before it;
    // a fault is told for the record the file meets first.
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    // Equal tags are ordered by file position, so in each run of one tag the first element is the
    // table's first naming and those after it are repeats.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return d.tables[a].tag != d.tables[b].tag ? d.tables[a].tag < d.tables[b].tag : a < b;
    });
    std::size_t repeated = count;
    // With tags A, B, B, A the order is 0, 3, 1, 2. The repeats found are records 3 and 2, and the
    // smaller, 2, is the one the file meets first.
    for (std::size_t k = 1; k < count; ++k)
        if (d.tables[order[k]].tag == d.tables[order[k - 1]].tag)
            repeated = std::min<std::size_t>(repeated, order[k]);
    // When one record has both faults, the extent is the one reported.
    if (pastEnd < count && pastEnd <= repeated)
        return refused(Error::tablePastEnd, d.tables[pastEnd].tag);
    if (repeated < count)
        return refused(Error::duplicateTable, d.tables[repeated].tag);
    d.byTag.reserve(count);
    // No tag repeats by now, so byTag is strictly ascending and find has one possible answer.
    for (const std::uint32_t i : order)
        d.byTag.push_back(d.tables[i]);

    // Tables in file order must each end before the next begins; an empty
    // table takes no room and may stand anywhere.
    std::vector<Table> placed;
    for (const Table& t : d.tables)
        if (t.length != 0)
            placed.push_back(t);
    std::sort(placed.begin(), placed.end(),
              [](const Table& a, const Table& b) { return a.offset < b.offset; });
    std::uint64_t end = directoryEnd;
    for (const Table& t : placed) {
        // As the tables are sorted by offset, comparing with the previous end is enough. After a
        // directory ending at 44 and a table at 44 of length 10, a table at 52 is refused, while
        // one at 54 just touches and passes. The tag reported is that of the later table by
        // offset.
        if (t.offset < end)
            return refused(Error::overlappingTables, t.tag);
        end = std::uint64_t{t.offset} + t.length;
    }
    return d;
}

} // namespace sfntdirectory
