#pragma once
// The table directory of a TrueType (sfnt) font file, checked once when the
// file is opened: the offset table, every directory record, and each
// table's place in the file. A file that passes is trusted afterwards: its
// tables lie inside it, apart from the directory and from each other, so
// later reads need check only their own offsets within a table. What the
// tables hold (loca entries, glyph records) is still outside data.
//
// A directory may hold up to 65,535 records: it is checked in n log n
// (sorted once by tag and once by offset) and a table is found by a binary
// search, so a padded directory costs a file no more than its size.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sfntdirectory {

enum class Error : std::uint8_t {
    none,
    /// Fewer than the 12 bytes of the offset table.
    truncatedHeader,
    /// The version is neither 1.0 nor 'true'.
    notTrueType,
    /// The directory records run past the end of the file.
    truncatedDirectory,
    /// A table's offset and length reach past the end of the file.
    tablePastEnd,
    /// A table starts inside the directory or inside another table.
    overlappingTables,
    /// Two records name the same table.
    duplicateTable,
};

/// A short sentence saying what is wrong ("" for none).
const char* describe(Error error) noexcept;

/// One table: its tag (the four bytes in file order as a big-endian word,
/// sfntsubset::tagOf), offset and length.
struct Table {
    std::uint32_t tag = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

struct Directory {
    Error error = Error::none;
    /// The tag of the table the error is about (0 for the header and the
    /// directory as a whole).
    std::uint32_t at = 0;
    /// In the file's order; empty when the file is refused.
    std::vector<Table> tables;
    /// The same records sorted by tag, for find.
    std::vector<Table> byTag;

    bool ok() const noexcept { return error == Error::none; }
    /// The error's sentence, naming the table it is about.
    std::string message() const;
    /// The record of `tag`, in O(log n); null when the file has no such table.
    const Table* find(std::uint32_t tag) const noexcept;
    /// The bytes of table `tag` inside `file` (the file parsed); empty
    /// when the file has no such table.
    std::span<const std::uint8_t> bytes(std::span<const std::uint8_t> file, std::uint32_t tag) const noexcept;
};

/// Reads and checks the directory of `file`.
[[nodiscard]] Directory parse(std::span<const std::uint8_t> file);

} // namespace sfntdirectory
