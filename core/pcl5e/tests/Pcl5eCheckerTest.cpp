// The PCL 5e checker itself: sound sequences pass (and decode as they
// should), mutated ones fail with the rule that catches them.

#include "Pcl5eChecker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using drvtest::pcl5e::checkPcl5e;
using drvtest::pcl5e::Options;

namespace {

// Kept as a string of its own so that the text after it starts a new literal: written as "\x1bE",
// the E would be read as a further hex digit of the escape.
const std::string E = "\x1b";
const std::string uel = E + "%-12345X";

// Copies by length, not to a terminator, so zero bytes inside the sequences reach the checker.
std::vector<std::uint8_t> b(const std::string& s)
{
    return {s.begin(), s.end()};
}

// Puts a UEL before the job, one between the PCL and the closing PJL line, and one at the end. The
// rows checked under the default options need this frame; the bare ones are passed without it.
std::string framed(const std::string& pcl)
{
    return uel + "@PJL JOB NAME=\"t\"\r\n@PJL ENTER LANGUAGE=PCL\r\n" + pcl + uel + "@PJL EOJ\r\n" + uel;
}

// The length 8 is given because the literal holds a zero byte, at which a plain conversion would
// stop after "PA". The bytes are the id (2), a big-endian size of 4 (2) and four data bytes.
const std::string paSegment("PA\0\x04\x01\x02\x03\x04", 8);

// A format-15 font header: a 72-byte descriptor, the segments, the null
// segment, a reserved byte and the checksum byte.
std::string fontHeader(bool goodChecksum, const std::string& segments = paSegment)
{
    std::string h(72, '\0');
    h[0] = 0;
    h[1] = 72;
    h[2] = 15;
    // Starts at 3 to leave the descriptor size (0, 72) and the format (15) alone. The filler is
    // not zero, so bytes 64 to 71 really add to the checksum.
    for (int i = 3; i < 72; ++i)
        h[static_cast<std::size_t>(i)] = static_cast<char>(i);
    h += segments;
    h += std::string("\xff\xff\0\0", 4);
    h += '\0';
    // The checksum brings the sum from byte 64 onwards to 0 modulo 256. With the default segment
    // the bytes before it add up to 540 + 159 + 510 = 1209, which leaves 185, so the byte is 256 -
    // 185 = 71, or 72 for the bad variant. The outer modulo turns 256 into 0 when the sum is
    // already a multiple.
    unsigned sum = 0;
    for (std::size_t i = 64; i < h.size(); ++i)
        sum += static_cast<unsigned char>(h[i]);
    h += static_cast<char>((256 - sum % 256) % 256 + (goodChecksum ? 0 : 1));
    // The count is taken after the checksum byte is added: 72 + 8 + 4 + 1 + 1 = 86 for the default
    // segment.
    return E + "*c5D" + E + ")s" + std::to_string(h.size()) + "W" + h;
}

struct Case {
    const char* name;
    std::string bytes;
    // Picks the checker options and adds nothing to the bytes: a row with true has to bring its
    // own PJL and UEL frame, whole or deliberately damaged.
    bool framed;
    const char* error; // nullptr: passes
};

} // namespace

TEST(Pcl5eChecker, SoundSequencesPassAndMutationsFail)
{
    const std::string start = E + "E" + E + "&u600D" + E + "*t600R";
    // Ten data bytes to match the count in "a10W"; the explicit length keeps the zeros among them.
    const std::string logicalPage =
        E + "&a10W" + std::string("\0\0\0\0\x01\0\x16\x80\x1d\x88", 10) + E + "&l0E";
    // Ends while still in the vector language, so a row using it has to add the return to PCL (ESC
    // %0A).
    const std::string vector = E + "*c5760x7560Y" + E + "*p0x75Y" + E + "*cT" + E +
                               "%BSC0,1.6934,0,-1.6934,2RO0IR0,100,0,100WUAC1,4SP1PW0TD1IW";
    // Sound rows come first, and the mutations mostly spoil one thing in a similar sequence. For
    // example, the packbits row 01 AA BB needs W3 to fill 16 pixels, so W2 leaves one byte of the
    // literal run missing. "dPlain" is 6 bytes, so a count of 9 also swallows the ESC & l of the
    // next command.
    const std::vector<Case> cases = {
        {"job start, page and form feed",
         framed(start + E + "&l0O" + E + "&l2A" + E + "*p1x14Y" + E + "*pR" + E + "&l1X\f"), true, nullptr},
        {"logical page data", start + logicalPage, false, nullptr},
        {"media type by name", start + E + "&n6WdPlain" + E + "&l2A", false, nullptr},
        {"vector entry and exit", start + vector + "PM0PD1,2,3,4PM2FP0" + E + "%0A\f", false, nullptr},
        {"Bezier in threes", start + E + "%BPDBZ1,2,3,4,5,6;" + E + "%0A", false, nullptr},
        {"label to its terminator", start + E + "%BLBHello\x03" + E + "%0A", false, nullptr},
        {"polyline encoded", start + E + "%BPE=<" + std::string("\xbf\xbf\xc5\xc6;", 5) + E + "%0A", false,
         nullptr},
        {"raster packbits",
         start + E + "*r16s1A" + E + "*b2M" + E + "*b3W" + std::string("\x01\xaa\xbb", 3) + E + "*rC", false,
         nullptr},
        {"soft font header", fontHeader(true), false, nullptr},
        {"mnemonic parameters with a fraction", start + E + "%BPW0.501SP1" + E + "%0A", false, nullptr},
        // Mutations.
        {"W count too short for its row",
         start + E + "*r16s1A" + E + "*b2M" + E + "*b2W" + std::string("\x01\xaa\xbb", 3), false, "raster"},
        {"W count past the data", start + E + "*b9W" + "abc", false, "truncated"},
        {"media type count swallowing a command", start + E + "&n9WdPlain" + E + "&l2A", false, "data"},
        {"byte count out of range", start + E + "*b40000W", false, "range"},
        {"bad font checksum", fontHeader(false), false, "checksum"},
        // The interpreter reads every format-15 size in two bytes.
        {"format-15 segment with a 4-byte size",
         fontHeader(true, std::string("CE\0\0\0\x08\0\0\0\x02\xff\xff\0\0", 14) + paSegment), false,
         "font"},
        {"Bezier of four points", start + E + "%BPDBZ1,2,3,4,5,6,7,8;" + E + "%0A", false, "bezier"},
        {"polygon left open at the page end", start + E + "%BPM0PD1,2" + E + "%0A\f", false, "polygon"},
        {"polygon closed without opening", start + E + "%BPM2" + E + "%0A", false, "polygon"},
        {"label without terminator", start + E + "%BLBHello", false, "label"},
        {"polyline encoded without ';'", start + E + "%BPE" + std::string("\xbf\xbf", 2), false, "encoded"},
        {"row wider than the raster", start + E + "*r8s1A" + E + "*b0M" + E + "*b2W" + "ab" + E + "*rC",
         false, "raster"},
        {"bad byte after ESC", start + E + "\x05", false, "escape"},
        {"PCL command inside the vector language", start + E + "%BPD" + E + "&l0O", false, "mode"},
        {"job without closing UEL", uel + "@PJL ENTER LANGUAGE=PCL\r\n" + start, true, "framing"},
        {"PJL line without line feed", uel + "@PJL JOB", true, "framing"},
        {"sequence cut short", start + E + "&l2", false, "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = checkPcl5e(b(c.bytes), c.framed ? Options{} : Options::bare());
        if (c.error) {
            // Other errors may be reported beside the expected one; the row requires just that the
            // named rule is among them.
            EXPECT_TRUE(report.hasError(c.error)) << report.summary() << report.dump;
        } else {
            EXPECT_TRUE(report.ok()) << report.summary() << report.dump;
        }
    }
}

TEST(Pcl5eChecker, DecodesRasterFramingPagesAndEncodedNumbers)
{
    // Adaptive: unencoded, two duplicates, one empty, packbits, delta row.
    const std::string block = std::string("\x00\x00\x02\xaa\xbb", 5) + std::string("\x05\x00\x02", 3) +
                              std::string("\x04\x00\x01", 3) + std::string("\x02\x00\x02\xff\x11", 5) +
                              std::string("\x03\x00\x02\x00\x22", 5);
    // Two pages: the first form feed is sent in PCL after the raster, the second after a visit to
    // the vector language. The copy count is sent once, before the first, and has to hold for
    // both.
    const std::string pcl = E + "E" + E + "*r16s1A" + E + "*b5M" + E + "*b" + std::to_string(block.size()) +
                            "W" + block + E + "*rC" + E + "&l3X\f" + E + "%BPE>" + std::string("\xc0", 1) +
                            "=" + std::string("\x3f\xc0\xc6;", 4) + E + "%0A\f";
    const auto report = checkPcl5e(b(framed(pcl)));
    ASSERT_TRUE(report.ok()) << report.summary();
    // An assertion, because the rows of element 0 are read next.
    ASSERT_EQ(report.rasters.size(), 1u);
    // Five records give six rows, since the duplicate record counts for two. Packbits FF 11
    // repeats 11 twice. The delta record 00 22 replaces one byte at offset 0 of the row above,
    // turning 11 11 into 22 11.
    const std::vector<std::vector<std::uint8_t>> rows = {{0xaa, 0xbb}, {0xaa, 0xbb}, {0xaa, 0xbb},
                                                         {0, 0},       {0x11, 0x11}, {0x22, 0x11}};
    EXPECT_EQ(report.rasters[0].rows, rows);
    EXPECT_EQ(report.pages, 2);
    EXPECT_EQ(report.copies, (std::vector<int>{3, 3}));
    // The low digit comes first: 3F is digit 0 with more to follow, C0 is the final digit 1,
    // giving 0 + 1 x 64 = 64. The lowest bit is the sign, so 64 means 32. C6 alone is 7, which is
    // 3 with the sign bit set, so -3.
    EXPECT_EQ(report.encodedValues, (std::vector<std::int64_t>{32, -3}));
    EXPECT_EQ(report.pjl.size(), 3u);
    EXPECT_NE(report.dump.find("ESC *b5M"), std::string::npos);
}

TEST(Pcl5eChecker, WarnsOnRasterLeftOpenAtThePageEnd)
{
    const auto report =
        checkPcl5e(b(E + "E" + E + "*r8s1A" + E + "*b0M" + E + "*b1W" + "a" + "\f"), Options::bare());
    // A form feed with the raster still open counts as a warning, so the report stays ok and
    // callers that look at errors alone do not see it.
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_TRUE(report.hasWarning("deviation"));
}
