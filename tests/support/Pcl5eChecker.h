#pragma once
// A structural checker and dumper of PCL 5e streams with embedded vector
// (QV-GL/2) sections, written from the published PCL 5 and HP-GL/2
// references rather than from the back-end's templates, so that a
// misreading there is not mirrored here.
//
// It reads the UEL / @PJL framing and, in PCL:
//  - escape syntax: two-character commands, parameterised sequences
//    (parameter, group, values, lower-case continuation, upper-case end);
//  - commands carrying data skip exactly their byte count, which must be in
//    0..32767 and present;
//  - raster blocks between start and end: methods 0, 1, 2, 3 and 5 decoded,
//    the pixel depth taken from the configure-image-data of the render mode
//    in force,
//    each row checked against the raster width;
//  - soft-font headers (format, segment chain, checksum of formats 15 and
//    16) and character descriptors;
//  - user-defined patterns: header format and data size, and no selection
//    of a pattern id before its definition;
//  - form feeds as pages, with the copy count in force.
// In the vector language: two-letter mnemonics with their parameters, label
// text to its terminator, polyline-encoded numbers decoded, Bezier points in
// threes and polygon-mode balance; the pen is followed through PU, PD, BZ
// and PE, relative steps made absolute.
// The dump has one command per line, so two dumps diff well.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace drvtest::pcl5e {

/// One finding: the byte offset, a rule name ("framing", "escape", "data",
/// "truncated", "range", "raster", "font", "checksum", "vector", "label",
/// "encoded", "bezier", "polygon", "mode", "deviation") and a message.
struct Issue {
    std::size_t offset = 0;
    std::string rule;
    std::string message;
};

struct Options {
    /// Expect a whole job in UEL / @PJL framing; off for the back-end's
    /// bytes alone.
    bool framed = true;

    static Options bare()
    {
        Options o;
        o.framed = false;
        return o;
    }
};

/// A raster graphic as decoded: rows without padding.
struct Raster {
    std::int32_t width = -1; ///< pixels, -1 when not set
    std::int32_t bitsPerPixel = 1;
    std::vector<std::vector<std::uint8_t>> rows;
};

struct SoftFont {
    std::int32_t id = -1;
    std::uint8_t format = 0;
    std::vector<std::uint8_t> header;
    std::int32_t characters = 0;
};

/// A point the vector pen went to, absolute, in plotter units.
struct VectorPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool down = false; ///< drawn to (pen down), not moved to
    bool operator==(const VectorPoint&) const = default;
};

struct Report {
    std::vector<Issue> errors;
    std::vector<Issue> warnings;
    std::string dump;
    std::vector<std::string> pjl;
    int pages = 0;
    std::vector<int> copies; ///< copy count in force at each form feed
    std::vector<Raster> rasters;
    std::vector<SoftFont> fonts;
    /// Points of every polyline-encoded command, decoded (x, y pairs).
    std::vector<std::int64_t> encodedValues;
    /// Every point of PU, PD, BZ (control points too) and PE in order, the
    /// relative ones made absolute from the pen position.
    std::vector<VectorPoint> vectorPoints;

    bool ok() const { return errors.empty(); }
    std::string summary() const;
    bool hasError(const std::string& rule) const;
    bool hasWarning(const std::string& rule) const;
};

Report checkPcl5e(std::span<const std::uint8_t> bytes, const Options& options = {});

/// The command-per-line dump of a stream (framed or not).
std::string dumpPcl5e(std::span<const std::uint8_t> bytes);

/// Success when the checker finds no error; the summary otherwise.
::testing::AssertionResult passesPcl5eChecker(std::span<const std::uint8_t> bytes,
                                              const Options& options = {});

} // namespace drvtest::pcl5e
