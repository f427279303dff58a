#pragma once
// The TrueType subsets the back-ends download: whole tables copied out of a
// font, and a new font file (offset table, table directory, tables) built
// from a chosen few of them. PCL 5e and PCL XL send such a file in their
// font header's GT segment, PostScript in a Type 42 font's sfnts strings;
// they differ only in the options below.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class GTTFont;

namespace sfntsubset {

/// The big-endian tag word of the four characters of a table name at
/// `name` ("cvt " gives 0x63767420).
constexpr std::uint32_t tagOf(const char* name) noexcept
{
    return std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8 | static_cast<std::uint8_t>(name[3]);
}

/// A copy of the whole table `index` (GTrueTypeReader::Table) read with
/// caching on; empty when the font has no such table, or when the reader
/// hands back fewer bytes than it says the table holds.
std::vector<std::uint8_t> wholeTable(const GTTFont& font, std::uint32_t index);

/// The sum of the big-endian 32-bit words of `data`; a last partial word
/// counts as padded with zeros.
std::uint32_t tableChecksum(std::span<const std::uint8_t> data) noexcept;

/// searchRange, entrySelector and rangeShift of a directory of `tables`
/// entries (0 entries give zeros).
struct DirectoryFields {
    std::uint16_t searchRange = 0;
    std::uint16_t entrySelector = 0;
    std::uint16_t rangeShift = 0;
};
DirectoryFields directoryFields(std::uint16_t tables) noexcept;

/// How a table appears in the file.
enum class Listing : std::uint8_t {
    /// A directory entry and its bytes, padded to 4 with zeros.
    withData,
    /// The tag alone, checksum, offset and length 0 (the empty `gdir` the
    /// printers expect).
    tagOnly,
    /// A directory entry for bytes the caller sends after the file: the
    /// offset is where the file ends, nothing is appended.
    following,
};

struct Table {
    std::uint32_t tag = 0;
    std::span<const std::uint8_t> data;
    Listing listing = Listing::withData;
};

struct Options {
    /// Directory entries carry each table's checksum; else 0.
    bool checksums = true;
    /// Directory lengths count the padding; else the table's own length.
    bool paddedLengths = false;
};

/// Where one table of the file went: its offset from the file's start and
/// its length without padding (both 0 for a tag-only entry).
struct Placement {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

struct Subset {
    std::vector<std::uint8_t> bytes;    ///< offset table, directory and appended tables
    std::uint32_t directoryEnd = 0;     ///< 12 + 16 x table count: where the first table starts
    std::vector<Placement> placements;  ///< one per table given, in their order
};

/// The bytes build gives for `tables`.
std::uint64_t fileSize(std::span<const Table> tables) noexcept;

/// The file of `tables`, directory entries in the order given (the caller
/// sorts them when the printer needs it). Empty bytes when more than
/// 65,535 tables are given or the file would pass 4 GB.
Subset build(std::span<const Table> tables, const Options& options = {});

/// Tables padded to 4 bytes.
constexpr std::uint64_t padded(std::uint64_t n) noexcept
{
    return (n + 3) & ~std::uint64_t{3};
}

} // namespace sfntsubset
