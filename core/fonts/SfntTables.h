#pragma once
// The fixed records of a TrueType (sfnt) file that the driver reads and
// writes: the offset table and its table records, the headers and
// encoding records of `cmap`, `head`, `hhea`, `vhea`, `maxp`, `OS/2`,
// `PCLT`, the entries of `hmtx` and `vmtx`, and the heads of glyphs and of
// composite glyphs' components. Each is a byte record in the file's
// big-endian order, named and laid out as the format names and lays it
// out, so a field is read through its type and never at a bare offset.
//
// A table is parsed into its record once, by copying from the table's
// bytes: `parse` wants the whole record and refuses a shorter table with
// its error; `parsePrefix` takes what a short table holds, for the readers
// that have always read past a table's end as zeros.

#include "RWByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

namespace sfnttables {

/// A signed 16-bit field (FWORD, SHORT).
using BeInt16 = rwbytes::Field<std::int16_t, 2, rwbytes::ByteOrder::big>;

enum class Error : std::uint8_t {
    none,
    /// The font has no such table (or it is empty).
    missing,
    /// The table is shorter than its record.
    truncated,
};

/// What is wrong, to follow the table's name ("is cut short"; "" for none).
const char* describe(Error error) noexcept;
/// The sentence naming the table: "the head table is cut short".
std::string message(Error error, const char* tag);

/// The start of the file.
struct OffsetTable {
    static constexpr char tag[5] = "sfnt";
    Be32 sfntVersion;   ///< 0x00010000, or 'true'
    Be16 numTables;     ///< table records that follow
    Be16 searchRange;   ///< 16 x the largest power of two <= numTables
    Be16 entrySelector; ///< log2 of that power
    Be16 rangeShift;    ///< 16 x numTables - searchRange
};
static_assert(sizeof(OffsetTable) == 12);

/// One entry of the table directory.
struct TableRecord {
    static constexpr char tag[5] = "dir ";
    Be32 tableTag; ///< four characters in file order
    Be32 checksum; ///< sum of the table's big-endian words
    Be32 offset;   ///< from the start of the file
    Be32 length;   ///< without padding
};
static_assert(sizeof(TableRecord) == 16);

/// The header of `cmap`; numTables encoding records follow it.
struct CmapHeader {
    static constexpr char tag[5] = "cmap";
    Be16 version;   ///< 0
    Be16 numTables; ///< encoding records
};
static_assert(sizeof(CmapHeader) == 4);

/// One encoding record of `cmap`.
struct EncodingRecord {
    static constexpr char tag[5] = "cmap";
    Be16 platformID; ///< 3 for Windows, 1 for Macintosh
    Be16 encodingID; ///< 1 Unicode BMP, 0 symbol, 2-6 the multi-byte code pages
    Be32 offset;     ///< of the subtable, from the start of `cmap`
};
static_assert(sizeof(EncodingRecord) == 8);

/// The start of every `cmap` subtable.
struct CmapSubtableHeader {
    static constexpr char tag[5] = "cmap";
    Be16 format;   ///< 4, 2 and 0 are read
    Be16 length;   ///< of the subtable in bytes (formats 0 to 6)
    Be16 language; ///< 0 outside the Macintosh platform
};
static_assert(sizeof(CmapSubtableHeader) == 6);

/// The font header.
struct Head {
    static constexpr char tag[5] = "head";
    Be32 version;             ///< 0x00010000
    Be32 fontRevision;        ///< set by the maker
    Be32 checksumAdjustment;  ///< makes the file's sum 0xB1B0AFBA
    Be32 magicNumber;         ///< 0x5F0F3CF5
    Be16 flags;               ///< baseline and scaling bits
    Be16 unitsPerEm;          ///< 16 to 16,384
    std::uint8_t created[8];  ///< seconds since 1904
    std::uint8_t modified[8]; ///< seconds since 1904
    BeInt16 xMin;             ///< bounding box of every glyph, in font units
    BeInt16 yMin;
    BeInt16 xMax;
    BeInt16 yMax;
    Be16 macStyle;             ///< bit 0 bold, bit 1 italic
    Be16 lowestRecPPEM;        ///< smallest readable size in pixels
    BeInt16 fontDirectionHint; ///< deprecated, 2
    BeInt16 indexToLocFormat;  ///< 0 short `loca` offsets, 1 long
    BeInt16 glyphDataFormat;   ///< 0
};
static_assert(sizeof(Head) == 54);
static_assert(offsetof(Head, unitsPerEm) == 18 && offsetof(Head, xMin) == 36 &&
              offsetof(Head, indexToLocFormat) == 50);

/// The horizontal header.
struct Hhea {
    static constexpr char tag[5] = "hhea";
    Be32 version;         ///< 0x00010000
    BeInt16 ascender;     ///< typographic ascent, font units
    BeInt16 descender;    ///< typographic descent (negative)
    BeInt16 lineGap;      ///< typographic line gap
    Be16 advanceWidthMax; ///< largest advance in `hmtx`
    BeInt16 minLeftSideBearing;
    BeInt16 minRightSideBearing;
    BeInt16 xMaxExtent; ///< max of lsb + (xMax - xMin)
    BeInt16 caretSlopeRise;
    BeInt16 caretSlopeRun;
    BeInt16 caretOffset;
    BeInt16 reserved[4];      ///< 0
    BeInt16 metricDataFormat; ///< 0
    Be16 numberOfHMetrics;    ///< long entries at the start of `hmtx`
};
static_assert(sizeof(Hhea) == 36);
static_assert(offsetof(Hhea, numberOfHMetrics) == 34);

/// The vertical header: `hhea`'s layout for vertical metrics.
struct Vhea {
    static constexpr char tag[5] = "vhea";
    Be32 version; ///< 0x00010000 or 0x00011000
    BeInt16 vertTypoAscender;
    BeInt16 vertTypoDescender;
    BeInt16 vertTypoLineGap;
    Be16 advanceHeightMax; ///< largest advance in `vmtx`
    BeInt16 minTopSideBearing;
    BeInt16 minBottomSideBearing;
    BeInt16 yMaxExtent;
    BeInt16 caretSlopeRise;
    BeInt16 caretSlopeRun;
    BeInt16 caretOffset;
    BeInt16 reserved[4];      ///< 0
    BeInt16 metricDataFormat; ///< 0
    Be16 numOfLongVerMetrics; ///< long entries at the start of `vmtx`
};
static_assert(sizeof(Vhea) == 36);
static_assert(offsetof(Vhea, numOfLongVerMetrics) == 34);

/// One long entry of `hmtx` (numberOfHMetrics of them, then left side
/// bearings alone); `vmtx` has the same layout for advance heights.
struct LongHorMetric {
    static constexpr char tag[5] = "hmtx";
    Be16 advanceWidth; ///< font units
    BeInt16 lsb;       ///< left side bearing
};
static_assert(sizeof(LongHorMetric) == 4);

/// One of the left side bearings that follow the long entries of `hmtx`
/// (the glyphs from numberOfHMetrics on); `vmtx` the same for top ones.
struct LeftSideBearing {
    static constexpr char tag[5] = "hmtx";
    BeInt16 lsb;
};
static_assert(sizeof(LeftSideBearing) == 2);

/// The start of every glyph of `glyf`.
struct GlyphHeader {
    static constexpr char tag[5] = "glyf";
    BeInt16 numberOfContours; ///< negative for a composite glyph
    BeInt16 xMin;             ///< the glyph's bounding box, font units
    BeInt16 yMin;
    BeInt16 xMax;
    BeInt16 yMax;
};
static_assert(sizeof(GlyphHeader) == 10);

/// The start of each component record of a composite glyph; arguments
/// and a transformation of a size the flags give follow it.
struct ComponentGlyph {
    static constexpr char tag[5] = "glyf";
    Be16 flags;      ///< 0x0020 more components follow, 0x0200 use my metrics...
    Be16 glyphIndex; ///< the component glyph
};
static_assert(sizeof(ComponentGlyph) == 4);

/// The maximum profile as far as every version has it (0.5); version 1.0
/// goes on with limits the driver does not read.
struct Maxp {
    static constexpr char tag[5] = "maxp";
    Be32 version;   ///< 0x00005000 or 0x00010000
    Be16 numGlyphs; ///< glyphs in the font
};
static_assert(sizeof(Maxp) == 6);

/// The OS/2 and Windows metrics, version 0; later versions add fields at
/// the end.
struct Os2 {
    static constexpr char tag[5] = "OS/2";
    Be16 version;
    BeInt16 xAvgCharWidth; ///< average advance, font units
    Be16 usWeightClass;    ///< 100 to 900
    Be16 usWidthClass;     ///< 1 to 9
    Be16 fsType;           ///< embedding licence bits
    BeInt16 ySubscriptXSize;
    BeInt16 ySubscriptYSize;
    BeInt16 ySubscriptXOffset;
    BeInt16 ySubscriptYOffset;
    BeInt16 ySuperscriptXSize;
    BeInt16 ySuperscriptYSize;
    BeInt16 ySuperscriptXOffset;
    BeInt16 ySuperscriptYOffset;
    BeInt16 yStrikeoutSize;
    BeInt16 yStrikeoutPosition;
    BeInt16 sFamilyClass;
    std::uint8_t panose[10];   ///< the PANOSE classification
    Be32 ulUnicodeRange[4];    ///< Unicode blocks covered
    std::uint8_t achVendID[4]; ///< the maker's four letters
    Be16 fsSelection;          ///< italic, bold, regular... bits
    Be16 usFirstCharIndex;     ///< smallest code; 0xF0xx marks a symbol font
    Be16 usLastCharIndex;      ///< largest code
    BeInt16 sTypoAscender;
    BeInt16 sTypoDescender;
    BeInt16 sTypoLineGap;
    Be16 usWinAscent;  ///< clipping ascent
    Be16 usWinDescent; ///< clipping descent (positive)
};
static_assert(sizeof(Os2) == 78);
static_assert(offsetof(Os2, panose) == 32 && offsetof(Os2, usFirstCharIndex) == 64 &&
              offsetof(Os2, sTypoDescender) == 70);

/// The PCL 5 table.
struct Pclt {
    static constexpr char tag[5] = "PCLT";
    Be32 version; ///< 0x00010000
    Be32 fontNumber;
    Be16 pitch; ///< advance of the space, font units
    Be16 xHeight;
    Be16 style;
    Be16 typeFamily;
    Be16 capHeight;
    Be16 symbolSet;
    std::uint8_t typeface[16];
    std::uint8_t characterComplement[8];
    std::uint8_t fileName[6];
    std::uint8_t strokeWeight; ///< signed, -7 to 7
    std::uint8_t widthType;    ///< signed, -5 to 5
    std::uint8_t serifStyle;
    std::uint8_t reserved;
};
static_assert(sizeof(Pclt) == 54);
static_assert(offsetof(Pclt, pitch) == 8 && offsetof(Pclt, capHeight) == 16);

/// Where some fields of a record lie: from the start of the first to the
/// end of the last.
struct FieldRange {
    std::size_t offset = 0;
    std::size_t length = 0;
};

/// The fields `first` to `last` of `Record` (`last` not before `first`).
template <typename Record, typename First, typename Last>
FieldRange fieldRange(First Record::*first, Last Record::*last) noexcept
{
    const Record r{};
    const auto* base = static_cast<const unsigned char*>(static_cast<const void*>(&r));
    const auto* a = static_cast<const unsigned char*>(static_cast<const void*>(&(r.*first)));
    const auto* b = static_cast<const unsigned char*>(static_cast<const void*>(&(r.*last)));
    return {static_cast<std::size_t>(a - base), static_cast<std::size_t>(b - a) + sizeof(Last)};
}

/// The one field `field` of `Record`.
template <typename Record, typename Field> FieldRange fieldRange(Field Record::*field) noexcept
{
    return fieldRange(field, field);
}

/// A record read from a table.
template <typename Record> struct Parsed {
    static_assert(std::is_trivially_copyable_v<Record> && std::alignment_of_v<Record> == 1);
    /// The table's fields; zero where the table does not reach.
    Record fields{};
    Error error = Error::missing;
    /// Bytes of `fields` the table filled.
    std::size_t length = 0;

    bool ok() const noexcept { return error == Error::none; }
    /// The error's sentence, naming the table.
    std::string message() const { return sfnttables::message(error, Record::tag); }
    /// True when the table reaches the end of `field`, a member of `fields`.
    template <typename Field> bool holds(const Field& field) const noexcept
    {
        const auto* f = static_cast<const unsigned char*>(static_cast<const void*>(&field));
        const auto* r = static_cast<const unsigned char*>(static_cast<const void*>(&fields));
        return static_cast<std::size_t>(f - r) + sizeof(Field) <= length;
    }
};

/// The record at `at` of `bytes`: missing when `bytes` is empty, truncated
/// when the record does not lie wholly within them.
template <typename Record>
[[nodiscard]] Parsed<Record> parse(std::span<const std::uint8_t> bytes, std::size_t at = 0) noexcept
{
    Parsed<Record> p;
    if (bytes.empty())
        return p;
    if (!rwbytes::fits(bytes, at, sizeof(Record))) {
        p.error = Error::truncated;
        return p;
    }
    std::memcpy(&p.fields, bytes.data() + at, sizeof(Record));
    p.length = sizeof(Record);
    p.error = Error::none;
    return p;
}

/// As much of the record at `at` as a short table holds, in whole 16-bit
/// units so that a field the table cuts in half reads as zero. Missing
/// when nothing of `bytes` lies at `at`; a short table is no error (`holds`
/// tells the fields it has).
template <typename Record>
[[nodiscard]] Parsed<Record> parsePrefix(std::span<const std::uint8_t> bytes, std::size_t at = 0) noexcept
{
    Parsed<Record> p;
    if (at >= bytes.size())
        return p;
    const std::size_t left = bytes.size() - at;
    p.length = left >= sizeof(Record) ? sizeof(Record) : left & ~std::size_t{1};
    std::memcpy(&p.fields, bytes.data() + at, p.length);
    p.error = Error::none;
    return p;
}

/// Copies `record` to `at` of `bytes`; false, and nothing written, when it
/// does not lie wholly within them.
template <typename Record>
bool write(std::span<std::uint8_t> bytes, std::size_t at, const Record& record) noexcept
{
    static_assert(std::is_trivially_copyable_v<Record> && std::alignment_of_v<Record> == 1);
    if (!rwbytes::fits(bytes, at, sizeof(Record)))
        return false;
    std::memcpy(bytes.data() + at, &record, sizeof(Record));
    return true;
}

} // namespace sfnttables
