// The job-text reader: what each line becomes, and bad lines refused with
// their number.
#include "JobText.h"
#include "TestCodePageConverter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace jobtext {
namespace {

using Kind = JobEntry::Kind;

TEST(JobText, ReadsEntriesSplitBySemicolonsAndSkipsComments)
{
    const JobText job = readJobText("# a comment\n"
                                    "printer trace   # trailing\n"
                                    "set 362/329/266 4 ; set 364/261 \"Pl;ain#\"\n"
                                    "\n"
                                    "pen 2 rgb 0 0 255 ; join 0 4.5\n"
                                    "passthrough 767 hex 1B 45\n"
                                    "text enc 16 pos \"ab\" 1 2 3 4\n"
                                    "path end close\n");
    ASSERT_EQ(job.error, "");
    ASSERT_EQ(job.entries.size(), 8u);
    EXPECT_EQ(job.entries[0].kind, Kind::printer);
    EXPECT_EQ(job.entries[0].line, 2u);
    EXPECT_EQ(job.entries[1].keys, (std::vector<std::uint32_t>{362, 329, 266}));
    EXPECT_EQ(job.entries[1].numbers, std::vector<std::int32_t>{4});
    EXPECT_TRUE(job.entries[2].stringValue);
    EXPECT_EQ(job.entries[2].text, "Pl;ain#");
    EXPECT_EQ(job.entries[2].line, 3u);
    EXPECT_EQ(job.entries[3].numbers, (std::vector<std::int32_t>{2, 0, 0, 255}));
    EXPECT_FLOAT_EQ(job.entries[4].real, 4.5f);
    EXPECT_EQ(job.entries[5].bytes, (std::vector<std::uint8_t>{0x1B, 0x45}));
    EXPECT_EQ(job.entries[6].kind, Kind::textPositions);
    EXPECT_EQ(job.entries[6].numbers, (std::vector<std::int32_t>{16, 1, 2, 3, 4}));
    EXPECT_EQ(job.entries[7].numbers, std::vector<std::int32_t>{1});
}

TEST(JobText, RefusesBadLinesWithTheirNumber)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"frobnicate", "unknown entry 'frobnicate'"},
        {"printer /etc/passwd", "unknown profile '/etc/passwd'"},
        {"rect 1 2 3", "missing bottom"},
        {"rect 1 2 3 4 5", "unexpected '5'"},
        {"rect 1 2 3 40000", "bad bottom '40000'"},
        {"pen 2 rgb 0 0 256", "bad blue '256'"},
        {"polyline 1 2", "at least 2 points needed"},
        {"polyline 1 2 3", "missing y"},
        {"bezier 1 1 2 2 3 3 4 4 5 5", "a bezier takes three points per segment"},
        {"set 362 4", "a key path names a group and a key"},
        {"set 362/x 4", "bad key path '362/x'"},
        {"set 362/329 70000", "bad value '70000'"},
        {"document \"open", "unterminated string"},
        {"passthrough 767 hex 1B4", "pass-through data of 1 to 65535 bytes in hex pairs"},
        {"passthrough 767 hex 1G", "bad hex '1G'"},
        {"text enc 1 pos \"ab\" 1 2", "one position per character"},
        {"text enc 1 at 1 2 \"\"", "text of 1 to 32767 characters"},
        {"clip circle", "clip takes rect, page or path"},
        {"join 1 nan", "bad miter limit 'nan'"},
        {"\"rect\" 1 2 3 4", "an entry starts with a word"},
        {"copies 0x", "bad copies '0x'"},
        // One sign at most, before any base prefix.
        {"copies --5", "bad copies '--5'"},
        {"copies +-5", "bad copies '+-5'"},
        {"copies 0x-5", "bad copies '0x-5'"},
        {"set 362/329 -+5", "bad value '-+5'"},
        {"set 362/--329 5", "bad key path '362/--329'"},
    };
    for (const auto& c : cases) {
        const JobText job = readJobText(std::string("page\n\n") + c.line + "\nendpage\n");
        EXPECT_EQ(job.error, std::string("line 3: ") + c.message) << c.line;
        EXPECT_TRUE(job.entries.empty()) << c.line;
    }
    EXPECT_EQ(readJobText(std::string("page\nrect 1 2\0 3 4\n", 17)).error, "line 2: NUL byte in the line");
}

TEST(JobText, ReadsEscapesInStringsAndNumbersInEveryForm)
{
    const char* const unknownEscape = R"( (a string takes \", \\, \xHH or \uHHHH))";
    const struct {
        const char* line;
        const char* text;
        std::string refusal; // empty: read
    } strings[] = {
        {R"(document "a\"b")", "a\"b", ""},
        {R"(document "\\x")", "\\x", ""},
        {R"(document "\"" )", "\"", ""},
        {R"(document "p q;r#s" # gone)", "p q;r#s", ""},
        // A code in a name is that character.
        {R"(document "Caf\u00E9 \x41\x7e")", "Caf\xC3\xA9 A~", ""},
        {R"(font ttf "\u0444.ttf" 9)", "ttf", ""},
        {R"(document "a\")", nullptr, "unterminated string"}, // the quote is taken by the backslash
        {R"(document "a\)", nullptr, "unterminated string"},
        // Never the letter after the backslash.
        {R"(document "\y")", nullptr, std::string("unknown escape '\\y'") + unknownEscape},
        {R"(document "C:\fonts")", nullptr, std::string("unknown escape '\\f'") + unknownEscape},
        {"document \"\\\xC3\xA9\"", nullptr, std::string("unknown escape \\ before byte 0xC3") + unknownEscape},
        {R"(document "\x4")", nullptr, "the escape \\x takes 2 hex digits"},
        // A name holds characters: no NUL, no half of a surrogate pair.
        {R"(document "a\x00")", nullptr, "a name takes characters: \\x00 and \\uD800-\\uDFFF give none"},
        {R"(set 364/261 "\uD800")", nullptr, "a name takes characters: \\x00 and \\uD800-\\uDFFF give none"},
    };
    for (const auto& c : strings) {
        const JobText job = readJobText(c.line);
        if (c.text) {
            ASSERT_EQ(job.error, "") << c.line;
            ASSERT_EQ(job.entries.size(), 1u) << c.line;
            EXPECT_EQ(job.entries[0].text, c.text) << c.line;
        } else {
            EXPECT_EQ(job.error, "line 1: " + c.refusal) << c.line;
        }
    }
    EXPECT_EQ(readJobText(R"(font ttf "\u0444.ttf" 9)").entries.at(0).text2, "\xD1\x84.ttf");
    const struct {
        const char* word;
        std::int32_t value; // 0: refused
    } numbers[] = {{"12", 12}, {"-12", -12}, {"+7", 7}, {"007", 7}, {"0x1F", 31}, {"-0x10", -16},
                   {"32767", 32767}, {"-32768", -32768}, {"1e3", 0}, {"12a", 0}, {"", 0}, {"-", 0},
                   {"32768", 0}, {"999999999999", 0}, {"9999999999999", 0}};
    for (const auto& c : numbers) {
        const JobText job = readJobText(std::string("copies ") + c.word);
        if (c.value != 0) {
            ASSERT_EQ(job.error, "") << c.word;
            EXPECT_EQ(job.entries.at(0).numbers, std::vector<std::int32_t>{c.value}) << c.word;
        } else {
            EXPECT_NE(job.error, "") << c.word;
        }
    }
}

// A text is UTF-8: each character one code, escapes marked as codes given
// as they are; anything else is refused with the line.
TEST(JobText, ReadsTextAsUtf8WithEscapes)
{
    const std::uint32_t raw = rawCode;
    const struct {
        const char* text; // between the quotes
        std::vector<std::uint32_t> codes;
        const char* refusal; // null: read
    } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC", {'G', 'r', 0xFC, 0xDF, 0x20AC}, nullptr},
        {"\xF0\x9F\x98\x80", {0x1F600}, nullptr},
        {R"(\x48\u0416\uFFFF)", {raw | 0x48, raw | 0x416, raw | 0xFFFF}, nullptr},
        {R"(a\"b\\c)", {'a', '"', 'b', '\\', 'c'}, nullptr},
        {R"(a\q)", {}, R"(unknown escape '\q' (a string takes \", \\, \xHH or \uHHHH))"},
        {R"(\x00\uD83D)", {raw, raw | 0xD83D}, nullptr}, // codes a name could not hold
        {"\xC3", {}, "the text is not UTF-8: byte 0xC3 at character 1"},
        {"ab\x80", {}, "the text is not UTF-8: byte 0x80 at character 3"},
        {"\xC0\xAF", {}, "the text is not UTF-8: byte 0xC0 at character 1"},         // overlong '/'
        {"\xE0\x80\xAF", {}, "the text is not UTF-8: byte 0xE0 at character 1"},     // overlong '/'
        {"\xED\xA0\x80", {}, "the text is not UTF-8: byte 0xED at character 1"},     // a surrogate
        {"\xF4\x90\x80\x80", {}, "the text is not UTF-8: byte 0xF4 at character 1"}, // beyond U+10FFFF
        {"\xFF", {}, "the text is not UTF-8: byte 0xFF at character 1"},
        {R"(\x4)", {}, "the escape \\x takes 2 hex digits"},
        {R"(\u12G4)", {}, "the escape \\u takes 4 hex digits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JobText job = readJobText(std::string("text enc 16 at 1 2 \"") + c.text + "\"\n");
        if (c.refusal) {
            EXPECT_EQ(job.error, std::string("line 1: ") + c.refusal);
            continue;
        }
        ASSERT_EQ(job.error, "");
        EXPECT_EQ(job.entries.at(0).codes, c.codes);
    }
    // One position per character, not per byte.
    EXPECT_EQ(readJobText("text enc 16 pos \"\xC3\xA9\\x41\" 1 2 3 4\n").error, "");
}

// Sizes to 1/100 point, kept in hundredths.
TEST(JobText, ReadsFontSizesToAHundredthOfAPoint)
{
    const struct {
        const char* size;
        std::int32_t hundredths; // 0: refused
    } cases[] = {{"12", 1200},  {"9.5", 950}, {"11.04", 1104}, {"0.01", 1}, {"1000", 100000}, {"007.50", 750},
                 {"9.", 0},     {".5", 0},    {"9.125", 0},    {"0", 0},    {"1000.01", 0},  {"-1", 0},
                 {"1e1", 0},    {"9,5", 0},   {"\"9\"", 0},    {"9.5.1", 0},
                 // Past what the sum of digits holds.
                 {"11111111111111111111", 0}, {"99999999999999999999.99", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const JobText job = readJobText(std::string("font bitmap ") + c.size);
        if (c.hundredths == 0) {
            EXPECT_NE(job.error, "");
            continue;
        }
        ASSERT_EQ(job.error, "");
        EXPECT_EQ(job.entries.at(0).numbers, std::vector<std::int32_t>{c.hundredths});
    }
}

// Characters go into the encoding's code page, or as 16-bit Unicode;
// escapes as they are; what cannot go that way is refused by name.
TEST(JobText, EncodesTextIntoTheCodesOfItsEncoding)
{
    drvtest::TestCodePageConverter converter;
    const std::uint32_t raw = rawCode;
    const struct {
        const char* font;
        std::int32_t encoding;
        std::vector<std::uint32_t> codes;
        std::vector<std::uint16_t> encoded;
        const char* refusal; // null: encoded
    } cases[] = {
        {"ttf", 16, {'A', 0x3A9, 0x20AC, raw | 0xD83D}, {'A', 0x3A9, 0x20AC, 0xD83D}, nullptr},
        {"ttf", 14, {0x416, 'a', raw | 0xC4}, {0xC6, 'a', 0xC4}, nullptr},     // Cyrillic 1251
        {"ttf", 7, {0x3A9, 0x3B1}, {0xD9, 0xE1}, nullptr},                     // Greek 1253
        {"ttf", 5, {0x141, 0x15B}, {0xA3, 0x9C}, nullptr},                     // Central European 1250
        {"ttf", 4, {0x20AC, 0x153, 0xE9}, {0x80, 0x9C, 0xE9}, nullptr},        // Western 1252
        {"ttf", 1, {'H', raw | 0x123}, {'H', 0x123}, nullptr},                 // glyph indices as given
        {"ttf", 3, {'a', 0xF041}, {'a', 0x41}, nullptr},                       // symbol codes
        {"bitmap", 1, {0x20AC, 0x178, 0x2014}, {0x80, 0x9F, 0x97}, nullptr},   // Windows ANSI
        {"resident", 4, {0x160, 'x'}, {0x8A, 'x'}, nullptr},
        {"ttf", 14, {0xE9}, {}, "Windows 1251 (encoding 14) has no '\xC3\xA9' (U+00E9)"},
        {"resident", 4, {0x416}, {}, "Windows 1252 (encoding 4) has no '\xD0\x96' (U+0416)"},
        {"bitmap", 1, {0x3A9}, {}, "Windows 1252 (encoding 1) has no '\xCE\xA9' (U+03A9)"},
        {"ttf", 4, {0x80}, {}, "Windows 1252 (encoding 4) has no U+0080"},
        {"ttf", 14, {raw | 0x416}, {}, "the escape \\u0416 is beyond the byte codes of encoding 14 (use \\xHH)"},
        {"ttf", 16, {0x1F600}, {}, "'\xF0\x9F\x98\x80' (U+1F600) lies beyond U+FFFF, which encoding 16 cannot print"},
        {"ttf", 3, {0x416}, {}, "symbol codes take characters up to U+00FF or U+F020-U+F0FF, not '\xD0\x96' (U+0416)"},
        {"ttf", 24, {'a'}, {}, "a ttf font takes encoding 1, 3-9, 12 or 14-16, not 24"},
        {"ttf", 10, {'a'}, {}, "a ttf font takes encoding 1, 3-9, 12 or 14-16, not 10"},
        {"resident", 16, {'a'}, {}, "a resident font takes encoding 1 or 4, not 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.encoding));
        const EncodedText out = encodeText(c.codes, c.font, c.encoding, &converter);
        EXPECT_EQ(out.error, c.refusal ? c.refusal : "");
        EXPECT_EQ(out.codes, c.encoded);
    }
}

// Drawing lines in their plain form are read by a quicker path than the
// rest; a trailing comment sends the same line down the full one. Both
// must give the same entries, or the same refusal.
const char* const plainAndNearlyPlainLines[] = {
    "page", "endpage", "nopen", "nobrush", "page ; endpage", ";; page ;", "\tpage\r",
    "pen 4 rgb 0 0 0", "pen 0 rgb 255 255 255", "pen 32767 rgb 1 2 3", "brush rgb 70 70 70",
    "  brush rgb 1 2 3 ; ellipse 12 10 292 270", "rect -32768 -0 32767 007", "ellipse 1 2 3 4",
    "polygon 472 10 612 110 562 270 382 270 332 110", "polyline 1 2 3 4", "polylineto 5 6",
    "bezier 1 1 2 2 3 3 4 4", "bezierto 1 1 2 2 3 3", "path begin ; bezier 652 140 692 -10 892 -10 932 140 ; path end close",
    "path end", "path end 3", "path end 0", "rect 000000001 2 3 4",
    // Numbers with eight bytes or more after them are read a word at a time:
    // seven and eight digits, and the characters on either side of the digits.
    "rect 0000007 2 3 4 ; nopen", "rect 00000007 -0000032 3 4 ; nopen", "polygon 32767 -32768 1 2 3 4 ; nopen",
    "rect 12:4 2 3 4 ; nopen", "rect 1/2 3 4 5 ; nopen", "rect 9\xC3\xA9 2 3 4 ; nopen", "rect 1\xFF 2 3 4 ; nopen",
    // From here each is refused, or needs the full reader for its form.
    "pen 32768 rgb 0 0 0", "pen 4 rgb 0 0 256", "pen 4 rgb 0 0", "pen 4 cmyk 0 0 0", "pen -1 rgb 0 0 0",
    "brush rgb 1 2", "brush rgb 1 2 3 4", "brush pattern \"x.pbm\"", "rect 1 2 3", "rect 1 2 3 40000",
    "rect 1 2 3 -32769", "rect 1 2 3 4 5", "rect 1 2 3 +4", "rect 1 2 3 0x4", "rect 1 2 3 0000000004",
    "rect 1 2 3 4x", "rect 1 2 3 -", "rect 1 2 3 --4", "rect 1 2 3 99999999999999", "ellipse 1 2 3 \"4\"",
    "polygon 1 2", "polygon 1 2 3", "bezier 1 1 2 2 3 3 4 4 5 5", "bezierto 1 1", "polyline", "path",
    "path end 4", "path end closed", "path end close 1", "path middle", "page 1", "Page", "rect;1 2 3 4",
    "rect 1 2 3 4;rect", "endpage ; frobnicate", "units 300",
    // Text in plain ASCII is read quickly too; anything else in it by the full reader.
    "text enc 1 at 1 2 \"a\"", "text enc 4 at 700 -1000 \"Dear Ann, ~{}!\"", "text enc 16 at 1 2 \" \" ; rect 1 2 3 4",
    "text enc 1 at 1 2 \"\"", "text enc 1 at 1 2 \"a\\\"b\"", "text enc 1 at 1 2 \"a\\x41\"", "text enc 1 at 1 2 \"caf\xC3\xA9\"",
    "text enc 1 at 1 2 \"a\tb\"", "text enc 256 at 1 2 \"a\"", "text enc 1 at 1 2 \"a", "text enc 1 at 1 2 \"a\"b",
    "text enc 1 at 1 \"a\"", "text enc 1 at 1 2 3 \"a\"", "text enc 1 at 1 40000 \"a\"", "text enc 1 pos 1 2 \"a\"",
    "text at 1 2 \"a\"", "text enc 1 at 1 2 \"a\" \"b\"",
    // A text colour, its "rgb" said or not.
    "textcolor rgb 0 110 40", "textcolor 255 0 7 ; text enc 16 at 1 2 \"a\"", "textcolor rgb 1 2",
    "textcolor rgb 1 2 256", "textcolor cmyk 1 2 3", "textcolor rgb 1 2 3 4", "textcolor rgbx 1 2 3", "textcolor",
    // A TrueType font named by a plain word at whole points too.
    "font ttf /usr/share/f.ttf 6", "font ttf a.ttf 1000", "font ttf d/f-1_2.ttf 012 ; text enc 16 at 1 2 \"a\"",
    "font ttf a.ttf 1001", "font ttf a.ttf 0", "font ttf a.ttf -6", "font ttf a.ttf 9.5", "font ttf a.ttf 9.50",
    "font ttf \"a b.ttf\" 6", "font ttf a\xC3\xA9.ttf 6", "font ttf a.ttf", "font ttf 6", "font ttf a.ttf 6 7",
    "font ttf a.ttf 6x", "font ttf a\"b\".ttf 6", "font ttf a.ttf \"6\"", "font resident \"Courier\" 10",
    "font bitmap 10", "font TTF a.ttf 6",
};

TEST(JobText, PlainDrawingLinesReadAsTheFullReaderReadsThem)
{
    for (const char* line : plainAndNearlyPlainLines) {
        const JobText quick = readJobText(line);
        const JobText full = readJobText(std::string(line) + " # full reader");
        EXPECT_EQ(quick.error, full.error) << line;
        ASSERT_EQ(quick.entries.size(), full.entries.size()) << line;
        for (std::size_t i = 0; i < quick.entries.size(); ++i) {
            EXPECT_EQ(quick.entries[i].kind, full.entries[i].kind) << line;
            EXPECT_EQ(quick.entries[i].numbers, full.entries[i].numbers) << line;
            EXPECT_EQ(quick.entries[i].text, full.entries[i].text) << line;
            EXPECT_EQ(quick.entries[i].text2, full.entries[i].text2) << line;
            EXPECT_EQ(quick.entries[i].codes, full.entries[i].codes) << line;
            EXPECT_EQ(quick.entries[i].line, 1u) << line;
        }
    }
    EXPECT_EQ(readJobText("rect 1 2 3 4 ; rect 1 2").error, "line 1: missing right");
    EXPECT_EQ(readJobText(std::string("pen 4 rgb 0 0 0\0", 16)).error, "line 1: NUL byte in the line");
}

// A file printed in place is checked whole before it is played, by a pass
// that keeps no entries: it must refuse exactly what reading refuses, with
// the same words and line number, and take what reading takes.
TEST(JobText, CheckingAStreamRefusesWhatReadingItRefuses)
{
    for (const char* line : plainAndNearlyPlainLines) {
        for (const std::string& text : {std::string(line), "page\nrect 1 2 3 4\n" + std::string(line) + "\nendpage\n",
                                        std::string(line) + " # full reader\npage"}) {
            std::istringstream in(text);
            JobTextStream stream(in);
            EXPECT_EQ(stream.checkRest(), readJobText(text).error.empty()) << text;
            EXPECT_EQ(stream.error(), readJobText(text).error) << text;
        }
    }
    // Checking the rest after a page counts lines on from it; a stream that
    // refused stays refused.
    std::istringstream in("page\nendpage\npage ; rect 1 2 3 4\n\nellipse 1 2 3 40000\n");
    JobTextStream stream(in);
    std::vector<JobEntry> entries;
    ASSERT_TRUE(stream.next(entries));
    EXPECT_FALSE(stream.checkRest());
    EXPECT_EQ(stream.error(), "line 5: bad bottom '40000'");
    EXPECT_FALSE(stream.checkRest());
    EXPECT_FALSE(stream.next(entries));
}

TEST(JobText, AStreamHandsOutAPageAtATimeAndRefusesABadLineWithItsNumber)
{
    const std::string text = "document \"d\"\npage\nrect 1 2 3 4\nendpage\npage ; ellipse 1 2 3 4 ; endpage\n"
                             "enddocument";
    std::istringstream in(text);
    JobTextStream stream(in);
    std::vector<std::vector<JobEntry>> chunks;
    std::vector<JobEntry> entries;
    while (stream.next(entries))
        chunks.push_back(entries);
    EXPECT_EQ(stream.error(), "");
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].size(), 4u);
    EXPECT_EQ(chunks[0].back().kind, Kind::endPage);
    EXPECT_EQ(chunks[1].size(), 3u);
    EXPECT_EQ(chunks[1][1].line, 5u);
    // The last line needs no line end.
    ASSERT_EQ(chunks[2].size(), 1u);
    EXPECT_EQ(chunks[2][0].kind, Kind::endDocument);
    EXPECT_EQ(chunks[2][0].line, 6u);
    std::size_t total = 0;
    for (const auto& c : chunks)
        total += c.size();
    EXPECT_EQ(total, readJobText(text).entries.size());

    // A long page goes in parts of a bounded size: lines that run over the
    // stream's read blocks, a long one among them, and lines of many
    // entries each (one longer than a read block).
    std::string blocks = "page\n";
    std::size_t rects = 0;
    std::size_t polylines = 0;
    while (blocks.size() < 200 * 1024) {
        blocks += "rect 1 2 3 " + std::to_string(rects++ % 1000) + "\n";
        if (rects % 5000 == 0) {
            blocks += "polyline" + std::string(70 * 1024, ' ') + "1 2 3 4\n";
            ++polylines;
        }
    }
    for (const std::size_t perLine : {std::size_t{3000}, std::size_t{20000}}) {
        for (std::size_t i = 0; i < perLine; ++i)
            blocks += "rect 1 2 3 " + std::to_string(rects++ % 1000) + (i + 1 < perLine ? " ; " : " # many\n");
    }
    blocks += "endpage\n";
    std::istringstream blockIn(blocks);
    JobTextStream blockStream(blockIn);
    std::vector<JobEntry> read;
    while (blockStream.next(entries)) {
        EXPECT_TRUE(entries.size() >= maxStreamEntries || entries.back().kind == Kind::endPage) << read.size();
        EXPECT_LT(entries.size(), 8 * maxStreamEntries) << read.size();
        read.insert(read.end(), entries.begin(), entries.end());
    }
    EXPECT_EQ(blockStream.error(), "");
    const JobText whole = readJobText(blocks);
    ASSERT_EQ(whole.error, "");
    EXPECT_EQ(read, whole.entries);
    EXPECT_EQ(read.size(), rects + polylines + 2);

    std::istringstream bad("page\nrect 1 2 3 4\nendpage\npage\nrect 1 2\n");
    JobTextStream refused(bad);
    EXPECT_TRUE(refused.next(entries));
    EXPECT_FALSE(refused.next(entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(refused.error(), "line 5: missing right");
    EXPECT_FALSE(refused.next(entries));
}

// Editors may write a byte-order mark before a UTF-8 text: it is skipped
// there, and nowhere else.
TEST(JobText, AByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    const std::string mark = "\xEF\xBB\xBF";
    const std::string text = "document \"d\"\npage\nendpage\nenddocument\n";
    const JobText plain = readJobText(text);
    const JobText marked = readJobText(mark + text);
    ASSERT_EQ(marked.error, "");
    EXPECT_EQ(marked.entries, plain.entries);
    std::istringstream in(mark + text);
    JobTextStream stream(in);
    std::vector<JobEntry> entries;
    ASSERT_TRUE(stream.next(entries)) << stream.error();
    EXPECT_EQ(entries.front().kind, Kind::document);
    std::istringstream check(mark + text);
    JobTextStream checked(check);
    checked.checkOrder(true);
    EXPECT_TRUE(checked.checkRest()) << checked.error();
    EXPECT_EQ(readJobText("page\n" + mark + "endpage\n").error, "line 2: unknown entry '" + mark + "endpage'");
}

// Pages hold the drawing: what draws stands between a page and its end, a
// page ends before the next begins and before the document ends.
TEST(JobText, ADrawingAndAPageEndStandInAPage)
{
    const struct {
        const char* body; // between "document" (line 1) and "enddocument"
        const char* refusal; // empty: taken
    } cases[] = {
        {"page\nrect 1 1 2 2\nendpage\npage\nendpage\n", ""},
        // Between pages: the state, printer bytes, the first half's mark, a clip saved.
        {"pen 2 rgb 0 0 0\nfont bitmap 9\npassthrough 767 hex 1B45\nclip path 0\npage\nendpage\nfirsthalf\n"
         "page\nendpage\n",
         ""},
        {"rect 1 1 2 2\npage\nendpage\n", "line 2: rect outside a page (no page line before it)"},
        {"text enc 1 at 1 1 \"a\"\n", "line 2: text outside a page (no page line before it)"},
        {"page\nendpage\nimage pbm x.pbm src 0 0 1 1 dst 0 0 1 1\n",
         "line 4: image outside a page (the page before ended on line 3)"},
        {"path begin\n", "line 2: path begin outside a page (no page line before it)"},
        {"endpage\n", "line 2: endpage without a page (no page line before it)"},
        {"page\nendpage\nendpage\n", "line 4: endpage without a page (the page before ended on line 3)"},
        {"page\nrect 1 1 2 2\npage\nendpage\n", "line 4: a page inside the page begun on line 2 (endpage ends it)"},
        {"page\nrect 1 1 2 2\n", "line 4: enddocument inside the page begun on line 2 (endpage ends it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string text = std::string("document\n") + c.body + "enddocument\n";
        const JobText job = readJobText(text);
        ASSERT_EQ(job.error, "");
        EXPECT_EQ(checkJobOrder(job.entries), c.refusal);
        std::istringstream in(text);
        JobTextStream stream(in);
        stream.checkOrder(true);
        EXPECT_EQ(stream.checkRest(), std::string(c.refusal).empty());
        EXPECT_EQ(stream.error(), c.refusal);
        // Read page by page, or a page read and the rest only checked, as
        // a job file is played: the same refusal.
        for (const bool restChecked : {false, true}) {
            std::istringstream again(text);
            JobTextStream read(again);
            read.checkOrder(true);
            std::vector<JobEntry> entries;
            while (read.next(entries) && !restChecked) {
            }
            if (restChecked) {
                EXPECT_EQ(read.checkRest(), std::string(c.refusal).empty());
            }
            EXPECT_EQ(read.error(), c.refusal);
        }
    }
    // A document left open without a page is refused at the text's end.
    std::istringstream open("printer postscript\ndocument\n");
    JobTextStream unfinished(open);
    unfinished.checkOrder(true);
    std::vector<JobEntry> entries;
    EXPECT_FALSE(unfinished.next(entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(unfinished.error(), "line 2: the document has no page");
    // An abort drops the open page.
    EXPECT_EQ(checkJobOrder(readJobText("document\npage\nrect 1 1 2 2\nabort\n").entries), "");
}

} // namespace
} // namespace jobtext
