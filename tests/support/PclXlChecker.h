#pragma once
// A structural checker and dumper of PCL XL streams (little-endian binding),
// written from the published protocol rather than from the writer library,
// so that a misreading in the writer is not mirrored here.
//
// It reads the UEL / @PJL framing, the stream header line, every token
// (data types, attribute ids, embedded data, operators) and checks:
//  - each operator's attributes: allowed data types, enumeration ranges,
//    required and unknown attributes;
//  - session, data source and page nesting, drawing only inside a page,
//    PushGS / PopGS balance;
//  - Begin / Read / End sequences of images, raster patterns, scan lines,
//    font headers, characters and streams, with contiguous image lines;
//  - embedded data lengths: image blocks after run-length decoding, point
//    lists, scan lines, font header blocks, characters, vendor data;
//  - downloaded fonts (big-endian): header, segment chain ending in NULL,
//    the TrueType offset table, bitmap and TrueType character records.
// The dump has one token per line, so two dumps diff well.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace drvtest::pclxl {

/// One finding: the byte offset in the input, a short rule name
/// ("tag", "attribute", "type", "range", "missing", "nesting", "sequence",
/// "embedded", "font", "header", "framing", "truncated", "class",
/// "deviation") and a message.
struct Issue {
    std::size_t offset = 0;
    std::string rule;
    std::string message;
};

struct Options {
    /// Expect a whole job: optional UEL / @PJL framing and the header line.
    /// Off for a bare sequence of tokens (a single writer's output).
    bool framed = true;
    /// Check session, page and Begin/Read/End nesting. Off for fragments.
    bool nesting = true;
    /// Names SetFont may use without a download in the stream. When empty,
    /// an unknown font name is a warning rather than an error.
    std::vector<std::string> residentFonts;

    /// A bare token sequence, checked without framing and nesting.
    static Options fragment()
    {
        Options o;
        o.framed = false;
        o.nesting = false;
        return o;
    }
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

/// The points of one point-list path operator, as stored (relative values
/// for the relative operators).
struct PointList {
    std::uint8_t op = 0;
    std::uint8_t pointType = 0;
    std::vector<Point> points;
};

struct ScanLine {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::vector<std::uint16_t> pairs; ///< gap, length, gap, length, ...
};

/// A decoded image or raster pattern: rows without their padding.
struct Image {
    bool pattern = false;
    std::uint8_t colorMapping = 0;
    std::uint8_t colorDepth = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rowBytes = 0;
    std::vector<std::vector<std::uint8_t>> rows;
};

struct Glyph {
    std::uint16_t code = 0;
    std::vector<std::uint8_t> data; ///< the character record as sent
};

struct Font {
    std::string name;
    std::vector<std::uint8_t> header; ///< all header blocks joined
    std::uint8_t scaling = 0;         ///< 1 TrueType, 254 bitmap
    std::uint16_t numChars = 0;
    bool removed = false;
    std::vector<Glyph> chars;
};

struct Report {
    std::vector<Issue> errors;
    std::vector<Issue> warnings;
    std::string dump;
    int protocolClass = -1;
    int protocolRevision = -1;
    std::vector<std::string> pjl;
    int pages = 0;
    std::vector<Image> images;
    std::vector<PointList> paths;
    std::vector<ScanLine> scanLines;
    std::vector<Font> fonts;

    bool ok() const { return errors.empty(); }
    /// Errors and warnings, one per line, with offsets.
    std::string summary() const;
    /// True when an error of `rule` was reported at `offset`.
    bool hasError(const std::string& rule, std::size_t offset) const;
    bool hasError(const std::string& rule) const;
    bool hasWarning(const std::string& rule) const;
};

/// One character record taken apart (bitmap: format 0; TrueType: format 1).
struct CharInfo {
    bool valid = false;
    bool bitmap = false;
    std::int16_t left = 0, top = 0;     ///< bitmap offsets
    std::uint16_t width = 0, height = 0; ///< bitmap size
    std::int16_t leftSideBearing = 0;    ///< TrueType class 1 and 2
    std::uint16_t advance = 0;
    std::int16_t topSideBearing = 0; ///< TrueType class 2
    std::uint16_t glyphIndex = 0;
    std::span<const std::uint8_t> data; ///< bitmap rows or glyph outline
};
CharInfo parseChar(const Glyph& glyph);

/// The tables of a downloaded TrueType font's GT segment, by tag, each as
/// long as its directory entry says; empty when the header has no GT.
std::map<std::string, std::vector<std::uint8_t>> gtTables(const Font& font);
/// The tables of an sfnt file, by tag (a test's own reading of a font).
std::map<std::string, std::vector<std::uint8_t>> sfntTables(std::span<const std::uint8_t> file);
/// The glyph outlines of an sfnt file in glyph order (through head, loca and glyf).
std::vector<std::vector<std::uint8_t>> sfntGlyphs(std::span<const std::uint8_t> file);

Report checkPclXl(std::span<const std::uint8_t> bytes, const Options& options = {});

/// The token-per-line dump of a whole framed stream.
std::string dumpPclXl(std::span<const std::uint8_t> bytes);

/// Success when the checker finds no error; the summary otherwise.
::testing::AssertionResult passesPclXlChecker(std::span<const std::uint8_t> bytes,
                                              const Options& options = {});

} // namespace drvtest::pclxl
