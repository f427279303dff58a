// The command-template interpreter: its formats, conditionals and fields on
// sound templates, the constant catalogue rendered whole, and malformed
// templates that must stay in bounds.

#include "TplInterpreter.h"
#include "GoldenBytes.h"
#include "TplBuffer.h"
#include "TplCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

using Vars = std::vector<std::pair<char, std::int32_t>>;

struct Collector : TplFlushCallback {
    std::string bytes;
    void flushBuffer(TplBuffer*, std::uint32_t, const std::uint8_t* data, std::int32_t length) override
    {
        bytes.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    }
};

// Runs `text` through the stream path and returns what reached the buffer.
std::string runToStream(const char* text, const Vars& vars, std::int32_t* count = nullptr)
{
    // With 16 bytes of room, longer results reach the collector in several loads, so the runs also
    // cross load edges.
    Collector collector;
    TplBuffer* buffer = tplCreateBuffer(16, &collector, 0);
    TplInterpreter t;
    tplInit(&t);
    t.buffer = buffer;
    t.templateText = text;
    for (auto [letter, value] : vars)
        t.variables[tplVariable(letter)] = value;
    const std::int32_t n = tplRunToStream(&t);
    if (count)
        *count = n;
    // The run has to leave the template pointer at its start, or the same interpreter could not
    // run it again.
    EXPECT_EQ(t.templateText, text);
    // Deleting a buffer does not write out its rest, so the flush must come first.
    tplFlushBuffer(buffer);
    tplDeleteBuffer(buffer);
    return collector.bytes;
}

std::string runToBuffer(const char* text, const Vars& vars, std::int32_t capacity = 256)
{
    // Eight bytes of 0xEE follow the capacity; a write that runs up to eight bytes past the end
    // changes them and shows.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(capacity) + 8, 0xEE);
    TplInterpreter t;
    tplInit(&t);
    t.templateText = text;
    for (auto [letter, value] : vars)
        t.variables[tplVariable(letter)] = value;
    const std::int32_t n = tplRunToBuffer(&t, out.data(), capacity);
    for (std::size_t i = static_cast<std::size_t>(capacity); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "written past the capacity";
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

std::string bytes(std::initializer_list<int> values)
{
    // Built value by value, so zero bytes survive; a plain C string would end at the first one.
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

struct Case {
    const char* name;
    const char* text;
    Vars vars;
    std::string expected;
};

// Readable form for the catalogue dump: printable bytes as they are, others as <hh>.
std::string readable(const std::string& s)
{
    std::string out;
    // The opening angle bracket is itself written as its hex code 3C, since it starts the escaped
    // form; otherwise text and escapes could not be told apart in the dump.
    for (unsigned char c : s) {
        if (c == 27) {
            out += "<ESC>";
        } else if (c >= 32 && c < 127 && c != '<') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            out += hex;
        }
    }
    return out;
}

// Decodes one polyline-encoded number (8-bit form) from `s` at `pos`.
bool decodeEncoded(const std::string& s, std::size_t& pos, std::int64_t& value)
{
    // Six bits a digit, the lowest first. A digit from 63 to 126 means more follow, one from 191
    // to 254 is the last. The lowest bit of the whole code is the sign: -3 is 3 * 2 + 1 = 7, sent
    // as 191 + 7 = 198, and 32 is 64, sent as 63 and 192.
    std::uint64_t code = 0;
    int shift = 0;
    while (pos < s.size()) {
        const auto b = static_cast<unsigned char>(s[pos++]);
        if (b >= 63 && b <= 126) {
            code |= static_cast<std::uint64_t>(b - 63) << shift;
            shift += 6;
        } else if (b >= 191 && b <= 254) {
            code |= static_cast<std::uint64_t>(b - 191) << shift;
            value = (code & 1) ? -static_cast<std::int64_t>(code >> 1) : static_cast<std::int64_t>(code >> 1);
            return true;
        } else {
            return false;
        }
    }
    return false;
}

} // namespace

TEST(TplInterpreter, SoundTemplatesGiveTheirBytes)
{
    // Expressions are postfix, and the percent that ends one also opens the field that prints it:
    // in %fA%A0, A is pushed and A0 writes it. In the vector scale case 1016 / 600 + 1 / 10000 =
    // 1.69343 is cut to 1.6934, as F writes no more than four digits.
    const std::vector<Case> cases = {
        {"escape and decimal", "#1B&u%fA%A0D", {{'A', 600}}, "\x1b&u600D"},
        {"lower-case hex", "#1b#0C#00", {}, bytes({27, 12, 0})},
        {"percent and NUL", "%%B%0", {}, bytes({'%', 'B', 0})},
        {"big-endian 2", "%fC%I2", {{'C', 3}}, bytes({0, 3})},
        {"big-endian 1, 3, 4, 0",
         "%fA%I1%fA%I3%fA%I4%fA%I0",
         {{'A', 0x01020304}},
         bytes({4, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4})},
        {"little-endian", "%fA%H2%fA%H0", {{'A', 0x0102}}, bytes({2, 1, 2, 1, 0, 0})},
        {"binary with another digit writes nothing", "%fA%I5%fA%H9x", {{'A', 7}}, "x"},
        {"fixed point from an expression", "LT1,%fA25*B/%F2,1", {{'A', 600}, {'B', 600}}, "LT1,25.00,1"},
        {"F0 of 12", "%f12%F0", {}, "12."},
        {"F2 truncates 0.699999", "%f0.699999%F2", {}, "0.69"},
        {"F4 of -0.25 keeps the sign", "%f0 0.25-%F4", {}, "-0.2500"},
        {"F4 of -1.5", "%f0 1.5-%F4", {}, "-1.5000"},
        {"F9 writes four digits", "%f1 3/%F9", {}, "0.3333"},
        {"vector scale at 600 dpi",
         "SC0,%f1016A/1 10000/+%F6,0,-%f1016B/1 10000/+%F6,2",
         {{'A', 600}, {'B', 600}},
         "SC0,1.6934,0,-1.6934,2"},
        {"pen width", "PW%fA24/1 1000/+%F3", {{'A', 12}}, "PW0.501"},
        {"A3 pads", "%f7%A3,%f0 5-%A3,%f12345%A3", {}, "007,0-5,12345"},
        {"A with a non-digit writes nothing", "%f7%Ax|", {}, "|"},
        // 46 / 10 / 10 in single precision, times 100, is just under 46.
        {"number with a point is built by tenths", "%f0.46 100*%A0", {}, "45"},
        {"space separates numbers", "%f1 10000/%F4", {}, "0.0001"},
        {"comparisons and not", "%f1 2<%A0%f2 2=%A0%f1 2>%A0%f0!%A0%f3!%A0", {}, "11010"},
        {"integer part truncates toward zero", "%f0 7-2/i%A0,%f7 2/i 2*%A0", {}, "-3,6"},
        {"G of -3", "%fA%G0", {{'A', -3}}, bytes({198})},
        {"G of 0, 31, 32", "%f0%G0%f31%G0%f32%G0", {}, bytes({191, 253, 63, 192})},
        {"G with fractional bits", "%f1 2/%G1", {}, bytes({193})},
        {"condition true", "%iA%sthen%eelse%E!", {{'A', 1}}, "then!"},
        {"condition false", "%iA%sthen%eelse%E!", {{'A', 0}}, "else!"},
        {"nested conditions inside a skipped part",
         "%iA%s%iB%sx%ey%E%e%iB%sp%eq%E%E.",
         {{'A', 0}, {'B', 1}},
         "p."},
        {"nested true", "%iA%s%iB%sx%ey%Ez%ew%E.", {{'A', 1}, {'B', 0}}, "yz."},
        {"a %% inside a skipped part", "%i0%s%%e%ee%E", {}, "e"},
        {"condition that also writes", "%iA%A0[%e]%E", {{'A', 5}}, "5["},
        {"direct variable and literal",
         "%B%A0,%42%I2,%C%H1",
         {{'B', -9}, {'C', 258}},
         bytes({'-', '9', ',', 0, 42, ',', 2})},
        {"direct literal of 11 digits saturates", "%99999999999%A0", {}, "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t count = -1;
        EXPECT_EQ(runToStream(c.text, c.vars, &count), c.expected);
        EXPECT_EQ(count, static_cast<std::int32_t>(c.expected.size()));
        // Both ways out share the expected bytes, so a difference between stream and plain buffer
        // shows as well.
        EXPECT_EQ(runToBuffer(c.text, c.vars), c.expected);
    }
}

TEST(TplInterpreter, DecimalsMatchPrintfAtEveryWidth)
{
    // The writer once went through printf: the bytes must not move.
    const std::int32_t values[] = {0,      1,       -1,      9,       10,       -10,     99,
                                   100,    -999,    12345,   -12345,  999999,   1000000, -1000000,
                                   65535,  -32768,  std::numeric_limits<std::int32_t>::max(),
                                   std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::min() + 1};
    for (const std::int32_t v : values) {
        for (int width = 0; width <= 7; ++width) {
            char printed[32];
            std::snprintf(printed, sizeof printed, "%d", static_cast<int>(v));
            std::string expected(printed);
            // The zeros go before the sign, so the text is padded by hand: -10 at width 4 is 0-10,
            // where %04d would give -010. A number longer than the width is not cut.
            if (expected.size() < static_cast<std::size_t>(width))
                expected.insert(0, static_cast<std::size_t>(width) - expected.size(), '0');
            const std::string text = "%B%A" + std::to_string(width) + "|";
            SCOPED_TRACE(std::to_string(v) + " at width " + std::to_string(width));
            EXPECT_EQ(runToStream(text.c_str(), {{'B', v}}), expected + "|");
            EXPECT_EQ(runToBuffer(text.c_str(), {{'B', v}}), expected + "|");
        }
    }
    // The sign has to come from the number itself: -0.0001 has the whole part 0, which carries
    // none. Digits beyond the last are dropped, so 2 / 3 gives 0.666.
    const std::vector<Case> fixed = {
        {"large negative with two digits", "%f0 12345.5-%F2", {}, "-12345.50"},
        {"zero at four digits", "%f0%F4", {}, "0.0000"},
        {"large positive", "%f9999999%F1", {}, "9999999.0"},
        {"fraction truncated, not rounded", "%f2 3/%F3", {}, "0.666"},
        {"small negative keeps its sign", "%f0 1 10000/-%F4", {}, "-0.0001"},
    };
    for (const Case& c : fixed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runToStream(c.text, c.vars), c.expected);
        EXPECT_EQ(runToBuffer(c.text, c.vars), c.expected);
    }
}

TEST(TplInterpreter, VariablesPersistAndRunsAreIndependent)
{
    TplInterpreter t;
    tplInit(&t);
    for (std::int32_t v : t.variables)
        EXPECT_EQ(v, 0);
    std::uint8_t out[32];
    const char* text = "#1B*p%fA%A0x%fB%A0Y";
    t.templateText = text;
    t.variables[0] = 10;
    t.variables[1] = 20;
    ASSERT_EQ(tplRunToBuffer(&t, out, sizeof out), 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 9), "\x1b*p10x20Y");
    EXPECT_EQ(t.templateText, text);
    // Only A is set again: B must still hold 20 from before the first run. -5 is as long as 10, so
    // the length stays 9.
    t.variables[0] = -5;
    ASSERT_EQ(tplRunToBuffer(&t, out, sizeof out), 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 9), "\x1b*p-5x20Y");
    EXPECT_EQ(t.variables[1], 20);
}

TEST(TplInterpreter, PolylineEncodingDecodesBack)
{
    // The range takes codes of one to three digits. For 100000 the code is 200000, which needs 18
    // bits, three digits of six.
    for (std::int32_t v = -100000; v <= 100000; ++v) {
        const std::string out = runToBuffer("%fA%G0", {{'A', v}});
        std::size_t pos = 0;
        std::int64_t decoded = 0;
        ASSERT_TRUE(decodeEncoded(out, pos, decoded)) << v;
        ASSERT_EQ(pos, out.size()) << v;
        ASSERT_EQ(decoded, v);
    }
    // Fractional bits: v / 2^n comes back as v at every digit.
    for (int n = 1; n <= 9; ++n) {
        // The template divides by 2^n and the digit n has G multiply by it again. A power of two
        // only moves the exponent and the values stay below 2^24, so no bit is lost and v must
        // come back exactly.
        const std::string text = "%fA" + std::to_string(1 << n) + "/%G" + std::to_string(n);
        for (std::int32_t v = -100000; v <= 100000; v += 997) {
            const std::string out = runToBuffer(text.c_str(), {{'A', v}});
            std::size_t pos = 0;
            std::int64_t decoded = 0;
            ASSERT_TRUE(decodeEncoded(out, pos, decoded));
            ASSERT_EQ(decoded, v) << "digit " << n;
        }
    }
}

// Every constant template with the same variables; the golden is the
// readable form, checked by hand once.
TEST(TplInterpreter, CatalogueRendersItsBytes)
{
    std::string dump;
    for (std::size_t i = 0; i < static_cast<std::size_t>(Tpl::count); ++i) {
        const TplEntry& e = tplCatalogue[i];
        // An id is also used as the index of its entry, so the table must keep the order of the
        // ids.
        ASSERT_EQ(static_cast<std::size_t>(e.id), i) << e.name;
        ASSERT_NE(e.text, nullptr);
        const std::string out =
            runToStream(e.text, {{'A', 600}, {'B', 300}, {'C', 3}, {'D', 4}, {'E', 5}, {'F', 6}});
        dump += std::string(e.name) + " " + readable(out) + "\n";
    }
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/pcl5e/tests/golden/catalogue.txt", drvtest::toBytes(dump)));
}

// Malformed templates: the run stays in bounds and ends; what it writes is
// the hardened interpreter's choice.
TEST(TplInterpreter, MalformedTemplatesStayInBounds)
{
    const std::string deep(250, '1');
    std::string spaced;
    for (int i = 0; i < 150; ++i)
        spaced += "1 ";
    // A number takes seven characters at most, so the 40 nines give 9999999 and the rest, the
    // point included, is dropped. The texts are kept in named strings because a Case holds only a
    // pointer to its template.
    const std::string longNumber = "%f" + std::string(40, '9') + ".5" + std::string(40, '9') + "%A0";
    const std::string overflow = "%f" + spaced + "+%A0";
    // Each result is defined: an empty stack gives 0, 0 / 0 gives 0, and other divisions by 0 end
    // at the limits of 32 bits. For G the limit 2147483647 doubles to 4294967294: the lowest six
    // bits are 62, sent as 125, four digits of 63 follow as 126, and the last two bits, 3, close
    // it as 191 + 3 = 194.
    const std::vector<Case> cases = {
        {"trailing percent", "AB%", {}, "AB"},
        {"trailing hash", "#", {}, bytes({0})},
        {"hash with one digit", "#4", {}, bytes({0x40})},
        {"expression without its closing percent", "%fA 2*", {{'A', 3}}, ""},
        {"format letter missing", "%fA%", {{'A', 3}}, ""},
        {"stack underflow pops zero", "%f+-*/%A0", {}, "0"},
        {"stack overflow drops the extra values", overflow.c_str(), {}, "2"},
        {"number longer than seven characters", longNumber.c_str(), {}, "9999999"},
        {"zero divided by zero", "%f0 0/%A0|%f0 0/%F2", {}, "0|0.00"},
        {"positive over zero saturates", "%fA 0/%A0", {{'A', 5}}, "2147483647"},
        {"negative over zero saturates", "%f0 5-0/%A0", {}, "-2147483648"},
        {"infinite G", "%f1 0/%G0", {}, bytes({125, 126, 126, 126, 126, 194})},
        {"huge F", "%f9999999 9999999*%F4", {}, "2147483647.0000"},
        {"condition without its else", "%i0%snever", {}, ""},
        {"else without condition", "a%eb%Ec", {}, "ac"},
        {"direct field without closing", "%A", {}, ""},
    };
    (void)deep;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runToStream(c.text, c.vars), c.expected);
        EXPECT_EQ(runToBuffer(c.text, c.vars), c.expected);
    }
}

TEST(TplInterpreter, RunIntoASmallBufferStopsAtItsCapacity)
{
    TplInterpreter t;
    tplInit(&t);
    t.templateText = "%f1234567%A0%f1234567%A0";
    std::uint8_t out[5] = {};
    // The return value counts the bytes stored, while emitted counts all the template made: two
    // numbers of seven digits, 14. The first number is cut after five digits and the second finds
    // no room at all.
    EXPECT_EQ(tplRunToBuffer(&t, out, 5), 5);
    EXPECT_EQ(t.emitted, 14);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "12345");
    EXPECT_EQ(tplRunToBuffer(&t, nullptr, 10), 0);
}

TEST(TplInterpreter, FailedBufferDropsBytesButCountsThem)
{
    Collector collector;
    TplBuffer* buffer = tplCreateBuffer(8, &collector, 0);
    buffer->error = tplErrorOutOfMemory;
    TplInterpreter t;
    tplInit(&t);
    t.buffer = buffer;
    t.templateText = "#1BE";
    // ESC and E count although the buffer refuses them, so the result is not a sign that bytes
    // were delivered.
    EXPECT_EQ(tplRunToStream(&t), 2);
    tplFlushBuffer(buffer);
    EXPECT_EQ(collector.bytes, "");
    tplDeleteBuffer(buffer);
}

// A compiled template writes what the interpreter writes for the same
// variables: the widest values, those a 32-bit real rounds, and a program
// filled to its capacity. Templates it cannot take stay unusable.
TEST(TplInterpreter, CompiledTemplatesGiveTheInterpretersBytes)
{
    // 16777217 is 2^24 + 1, the first whole number a 32-bit real cannot hold, and 2147483520 is
    // the largest such real below 2^31. The least value is written as a subtraction because
    // 2147483648 does not fit an int. The empty list runs with each variable at 0.
    const std::vector<Vars> values = {
        {},
        {{'A', 600}, {'B', -300}, {'C', 3}, {'D', 4}, {'E', 5}, {'F', 6}, {'G', 7}, {'H', 8}},
        {{'A', 2147483647}, {'B', -2147483647 - 1}, {'C', 16777217}, {'D', -16777219}, {'E', 2147483520}},
        {{'A', -1}, {'B', 99999999}, {'C', 123456789}, {'D', -7}, {'E', 0}, {'F', 65535}},
    };
    // 61 plain characters and a field still fit a program; 70 do not.
    const std::string longLiteral = std::string(61, 'x') + "%fA%A0";
    const std::string tooLong = std::string(70, 'x');
    std::vector<std::string> texts = {"%fA%A0%fB%A0", "%%%0#1b#FF%fH%A0", "%fA%G0%fB%G0%fC%G0%fD%G0%fE%G0;",
                                      "#1B*v6W%fB%I1#03%fD%I1%fF%I1",
                                      longLiteral, tooLong, "#1", "#GZ", "%fAB%A0", "%fA%A1", "%A0", "a%",
                                      "%fA%G1"};
    for (std::size_t i = 0; i < static_cast<std::size_t>(Tpl::count); ++i)
        texts.emplace_back(tplCatalogue[i].text);
    EXPECT_TRUE(tplCompile(longLiteral.c_str()).usable);
    for (const std::string& text : texts) {
        const TplProgram program = tplCompile(text.c_str());
        // A template that cannot be compiled is no fault here; the checks after the loop name the
        // ones that must be refused.
        if (!program.usable)
            continue;
        // A small buffer takes the text in pieces; a large one straight.
        for (const Vars& vars : values)
            for (const std::int32_t size : {16, tplBufferSize}) {
                SCOPED_TRACE(text + " into " + std::to_string(size));
                Collector collector;
                TplBuffer* buffer = tplCreateBuffer(size, &collector, 0);
                TplInterpreter t;
                tplInit(&t);
                t.buffer = buffer;
                for (auto [letter, value] : vars)
                    t.variables[tplVariable(letter)] = value;
                std::int32_t expectedCount = 0;
                // The interpreter, run apart on its own buffer, is the measure for both the bytes
                // and the count.
                const std::string expected = runToStream(text.c_str(), vars, &expectedCount);
                EXPECT_EQ(tplRunProgram(&t, program), expectedCount);
                tplFlushBuffer(buffer);
                EXPECT_EQ(tplDeleteBuffer(buffer), static_cast<std::int64_t>(expected.size()));
                EXPECT_EQ(collector.bytes, expected);
            }
    }
    // A failed buffer drops the bytes and counts them, as a run does.
    Collector dropped;
    TplBuffer* failed = tplCreateBuffer(tplBufferSize, &dropped, 0);
    failed->error = tplErrorOutOfMemory;
    TplInterpreter t;
    tplInit(&t);
    t.buffer = failed;
    // Variables count from A as 0, so this is E, the pen number that the template writes after SP.
    t.variables[4] = -25;
    EXPECT_EQ(tplRunProgram(&t, tplProgram(Tpl::selectPen)), 5) << "SP-25";
    tplFlushBuffer(failed);
    tplDeleteBuffer(failed);
    EXPECT_EQ(dropped.bytes, "");
    for (const char* unusable : {"#1", "#GZ", "%fAB%A0", "%fA%A1", "%A0", "a%", "%fA%G1", "%fA%I2"})
        EXPECT_FALSE(tplCompile(unusable).usable) << unusable;
    EXPECT_FALSE(tplCompile(tooLong.c_str()).usable);
    // The commands of every shape and character take the compiled path.
    for (Tpl id : {Tpl::penColour, Tpl::selectPen, Tpl::fillType, Tpl::penUpPoint, Tpl::cursorXY,
                   Tpl::fillPolygon, Tpl::vectorFillPattern, Tpl::pclPaletteColour, Tpl::labelFont,
                   Tpl::encodedFirstPoint, Tpl::renderModeDirect, Tpl::renderModeIndexed8})
        EXPECT_TRUE(tplProgram(id).usable) << tplCatalogue[static_cast<std::size_t>(id)].name;
}

// The font size fields (a height in 1/7200 inch in points to the quarter
// point, the pitch of that height) and fixed point fields, compiled, write
// what the interpreter's reals give: every height of a page and its
// rounding edges, fractions of a point, 0 (whose pitch divides by 0),
// negative and huge values. Near forms stay with the interpreter.
TEST(TplInterpreter, CompiledFontSizesGiveTheInterpretersBytes)
{
    // The height is rounded by (12.5 + v) / 25, cut toward zero. 12 gives 24.5 / 25 and so 0, 13
    // gives 25.5 / 25 and so one quarter point; -37 and -38 are the same edge below zero.
    std::vector<std::int32_t> values = {-2147483647 - 1, -16777217, -1000000, -38, -37, -13, -12, 12, 13,
                                        16777217, 99999999, 2147483520, 2147483647};
    for (std::int32_t v = -400; v <= 4000; ++v)
        values.push_back(v);
    // 97 and 25 share no factor, so the steps still meet each remainder of the rounding to quarter
    // points while covering heights up to 4,000 points.
    for (std::int32_t v = 4000; v <= 400000; v += 97)
        values.push_back(v);
    // The last text joins the height, the pitch and a fixed point field in one program. For a
    // height of 996 the pitch is 12000 / (40 * 25) = 12.00; for 0 the rounded height is 0 and the
    // division is by 0.
    const std::vector<std::string> texts = {
        tplText(Tpl::heightMarker),        tplText(Tpl::pitchMarker),   tplText(Tpl::trueTypeHeight),
        tplText(Tpl::trueTypePitchHeight), tplText(Tpl::labelHeight),   tplText(Tpl::massStorageFont),
        "%f25 2/H+25/i25*100/%F2%f12000 25 2/C+25/i25*/%F2%fE%F2;"};
    const auto twin = [](const std::string& text, const TplProgram& program, std::int32_t v) {
        Collector collector;
        TplBuffer* buffer = tplCreateBuffer(tplBufferSize, &collector, 0);
        TplInterpreter t;
        tplInit(&t);
        t.buffer = buffer;
        // All the variables get the same value, so it does not matter which letter a template
        // reads. The interpreter's run below sets just A, B, C, E and H, so a template added here
        // may read only those.
        for (std::int32_t& variable : t.variables)
            variable = v;
        std::int32_t expectedCount = 0;
        const std::string expected = runToStream(text.c_str(), {{'A', v}, {'B', v}, {'C', v}, {'E', v}, {'H', v}},
                                                 &expectedCount);
        const std::int32_t count = tplRunProgram(&t, program);
        tplFlushBuffer(buffer);
        tplDeleteBuffer(buffer);
        // An empty text means agreement. A count that differs is a fault too, even where the bytes
        // are the same.
        return count == expectedCount && collector.bytes == expected ? std::string()
                                                                      : collector.bytes + " against " + expected;
    };
    for (const std::string& text : texts) {
        const TplProgram program = tplCompile(text.c_str());
        ASSERT_TRUE(program.usable) << text;
        // Counts each fault, though only the first five are reported, so a broken template does
        // not flood the log.
        std::size_t wrong = 0;
        for (const std::int32_t v : values)
            if (const std::string fault = twin(text, program, v); !fault.empty() && ++wrong <= 5)
                ADD_FAILURE() << text << " with " << v << ": " << fault;
        EXPECT_EQ(wrong, 0u) << text;
    }
    // 996 is 83 dots of 12 units. (12.5 + 996) / 25 = 40.34 is cut to 40 quarter points, and 40 *
    // 25 / 100 writes 10.00.
    EXPECT_EQ(twin("%f25 2/A+25/i25*100/%F2", tplCompile("%f25 2/A+25/i25*100/%F2"), 996), "");
    EXPECT_EQ(runToStream(tplText(Tpl::heightMarker), {{'A', 996}}), "10.00") << "83 dots at 600 dpi";
    // Each text departs from the compiled forms, by another digit count, another constant, another
    // letter, a missing end or another field. The compiler must match a form whole: taking a near
    // one would write wrong bytes.
    for (const char* near : {"%f25 2/A+25/i25*100/%F3", "%f25 2/A+26/i25*100/%F2", "%f25 2/I+25/i25*100/%F2",
                             "%f25 2/A+25/i25*100/", "%f25 2/A", "%f12000 25 2/A+25/i25*/%A0", "%fA%F1"})
        EXPECT_FALSE(tplCompile(near).usable) << near;
}
