// RWCString and RWWString: searching, comparing, editing, the multibyte
// conversions, and the stored forms in every stream format and RWFile.

#include "GoldenBytes.h"
#include "RWBoundsErr.h"
#include "RWCString.h"
#include "RWFile.h"
#include "RWWString.h"
#include "RWbistream.h"
#include "RWbostream.h"
#include "RWeistream.h"
#include "RWeostream.h"
#include "RWpistream.h"
#include "RWpostream.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

using drvtest::Bytes;
using drvtest::sameBytes;
using drvtest::toBytes;

namespace {

// Checks the two string classes against literal expected results, first in memory and then through
// storage. Many tests walk a table of cases under a SCOPED_TRACE, so a failure names its row. The
// storage tests get their streams from makeOut and makeIn, which choose the class for a format and
// so let one test body serve all three formats; StringFileTest repeats the main checks with RWFile
// in a temporary folder. Some tests pin exact bytes, some require a round trip, and others feed
// cut or oversized input and require both a reported failure and a null string. LocaleScope
// changes the C locale of the whole process, so its destructor has to run before another test
// starts.
constexpr std::size_t npos = RW_NPOS;

// ---------------------------------------------------------------------------
// Narrow string operations

TEST(RWCStringTest, IndexFindsPatternsFromStartWithBothCaseModes)
{
    struct Case {
        const char* name;
        const char* text;
        const char* pattern;
        std::size_t start;
        RWCString::caseCompare cmp;
        std::size_t expected;
    };
    // An empty pattern matches wherever start is no greater than the length: in "abc", start 3
    // gives 3 and start 4 gives npos. For "bcd" from position 1 only two bytes are left, so a
    // match is impossible although the first two agree.
    const Case cases[] = {
        {"first occurrence", "abcabc", "bc", 0, RWCString::exact, 1},
        {"start skips the first", "abcabc", "bc", 2, RWCString::exact, 4},
        {"match ending at the last byte", "abcabc", "abc", 3, RWCString::exact, 3},
        {"absent", "abcabc", "cb", 0, RWCString::exact, npos},
        {"case differs, exact", "Hello World", "WORLD", 0, RWCString::exact, npos},
        {"case differs, ignoreCase", "Hello World", "WORLD", 0, RWCString::ignoreCase, 6},
        {"pattern longer than the rest", "abc", "bcd", 1, RWCString::exact, npos},
        {"empty pattern at start", "abc", "", 2, RWCString::exact, 2},
        {"empty pattern at the end", "abc", "", 3, RWCString::exact, 3},
        {"start past the end", "abc", "", 4, RWCString::exact, npos},
        {"start far past the end", "abc", "a", npos, RWCString::ignoreCase, npos},
        {"non-ASCII bytes are not folded", "x\xC4y", "\xE4", 0, RWCString::ignoreCase, npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RWCString s(c.text);
        EXPECT_EQ(s.index(c.pattern, c.start, c.cmp), c.expected);
        // The C string and RWCString overloads have to agree on each row, including the ones that
        // expect npos.
        EXPECT_EQ(s.index(RWCString(c.pattern), c.start, c.cmp), c.expected);
    }
    RWCString s("Printer");
    // The second call leaves the mode out, which pins exact comparison as the default of contains.
    EXPECT_TRUE(s.contains("INT", RWCString::ignoreCase));
    EXPECT_FALSE(s.contains("INT"));
    EXPECT_EQ(s.first('r'), 1u);
    EXPECT_EQ(s.last('r'), 6u);
    EXPECT_EQ(s.first('z'), npos);
}

// The results are compared with exactly -1, 0 or 1, so compareTo may not return a raw byte
// difference. In the row "a" against "B", exact order gives 1 because 0x61 is above 0x42, while
// folding makes it a comparison of the letters a and b and gives -1.
TEST(RWCStringTest, CompareToOrdersBytesUnsignedAndFoldsOnlyAscii)
{
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        int exact;
        int ignoreCase;
    };
    const Case cases[] = {
        {"equal", "abc", "abc", 0, 0},
        {"case only", "ABC", "abc", -1, 0},
        {"prefix sorts first", "ab", "abc", -1, -1},
        {"high byte after ASCII", "\xFF", "a", 1, 1},
        {"fold happens before ordering", "a", "B", 1, -1},
        {"non-ASCII letters stay distinct", "\xC4", "\xE4", -1, -1},
        {"empty", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RWCString a(c.a), b(c.b);
        EXPECT_EQ(a.compareTo(b), c.exact);
        EXPECT_EQ(a.compareTo(b, RWCString::ignoreCase), c.ignoreCase);
        // Swapping the operands has to flip the sign. This call also goes through the overload
        // that takes a C string.
        EXPECT_EQ(b.compareTo(a.data(), RWCString::ignoreCase), -c.ignoreCase);
        // Strings that are equal when folded must hash alike. The reverse, different hashes for
        // different strings, is not a rule of hashing but only holds for these rows, so a new row
        // could fail here through a mere collision.
        EXPECT_EQ(a.hash(RWCString::ignoreCase) == b.hash(RWCString::ignoreCase), c.ignoreCase == 0);
    }
}

TEST(RWCStringTest, EqualityAndOrderingWithCStrings)
{
    RWCString s("abc");
    EXPECT_TRUE(s == "abc");
    EXPECT_TRUE("abc" == s);
    EXPECT_TRUE(s != "abd");
    EXPECT_TRUE(s < "abd");
    EXPECT_TRUE(RWCString("ab") < s);
    // A null pointer compares equal to an empty string, and the next check builds a null string
    // from one. The casts give the null a type, so that the C string overload is chosen.
    EXPECT_TRUE(RWCString() == static_cast<const char*>(nullptr));
    EXPECT_TRUE(RWCString(static_cast<const char*>(nullptr)).isNull());
    // Embedded NULs count: "a\0b" is neither "a" nor equal to another length.
    RWCString withNul("a\0b", 3);
    EXPECT_EQ(withNul.length(), 3u);
    EXPECT_FALSE(withNul == "a");
    EXPECT_EQ(withNul, RWCString("a\0b", 3));
    // The hash has to take in more than the text before the NUL, or these two strings would
    // collide.
    EXPECT_NE(withNul.hash(), RWCString("a").hash());
}

TEST(RWCStringTest, StripRemovesRunsAtTheChosenEnds)
{
    struct Case {
        const char* name;
        const char* text;
        RWCString::stripType where;
        char c;
        const char* expected;
    };
    // In the all-blanks row the runs from both ends cover the same characters, so stripping has to
    // stop at the empty string.
    const Case cases[] = {
        {"trailing by default", "  ab  ", RWCString::trailing, ' ', "  ab"},
        {"leading", "  ab  ", RWCString::leading, ' ', "ab  "},
        {"both", "  ab  ", RWCString::both, ' ', "ab"},
        {"inner blanks stay", " a b ", RWCString::both, ' ', "a b"},
        {"all blanks", "    ", RWCString::both, ' ', ""},
        {"other character", "xxaxx", RWCString::both, 'x', "a"},
        {"nothing to strip", "ab", RWCString::both, ' ', "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RWCString s(c.text);
        EXPECT_EQ(s.strip(c.where, c.c), c.expected);
        EXPECT_EQ(s, c.text); // strip returns a copy
    }
    // With no arguments, strip works on trailing blanks, so both defaults are pinned here.
    EXPECT_EQ(RWCString("ab  ").strip(), "ab");
}

TEST(RWCStringTest, EditsAndTheirBoundsErrors)
{
    RWCString s("World");
    // The edits can be chained, and each step below starts from the text the previous one left, so
    // changing one edit shifts the positions in those after it.
    s.prepend("Hello ").append('!', 2);
    EXPECT_EQ(s, "Hello World!!");
    s.insert(5, ",");
    EXPECT_EQ(s, "Hello, World!!");
    // Position 7 is the W, and the five bytes of "World" give way to six. The text before the
    // exclamation marks is then 13 bytes long, which is why remove(13) drops just those two.
    s.replace(7, 5, RWCString("#PITCH"));
    EXPECT_EQ(s, "Hello, #PITCH!!");
    s.remove(13);
    EXPECT_EQ(s, "Hello, #PITCH");
    s.remove(0, 7);
    EXPECT_EQ(s, "#PITCH");
    s.replace(0, 100, "12"); // count clipped to the end
    EXPECT_EQ(s, "12");
    s += RWCString("cpi");
    s += '.';
    EXPECT_EQ(s, "12cpi.");
    EXPECT_EQ("<" + s + ">", "<12cpi.>");
    EXPECT_EQ(s.subString(2, 3), "cpi");
    EXPECT_EQ(s.subString(2), "cpi.");
    // A position equal to the length is valid and gives an empty result; only a greater one
    // throws, as subString(7) shows below.
    EXPECT_EQ(s.subString(6), "");

    s.toUpper();
    EXPECT_EQ(s, "12CPI.");
    // The byte 0xC4 has to stay as it is, since only ASCII letters change case.
    RWCString accented("\xC4Z");
    accented.toLower();
    EXPECT_EQ(accented, "\xC4z");

    EXPECT_EQ(s[0], '1');
    s[0] = '9';
    EXPECT_EQ(s(0), '9');
    // The string has six characters here, so index 6 is the first invalid one. Editing positions
    // go one further: 6 would still be the end, hence the 7 in the calls below.
    EXPECT_THROW((void)s[6], RWBoundsErr);
    // std::as_const selects the const overload of operator[], which needs its own bounds check.
    EXPECT_THROW((void)std::as_const(s)[100], RWBoundsErr);
    EXPECT_THROW(s.insert(7, "x"), RWBoundsErr);
    EXPECT_THROW(s.remove(7), RWBoundsErr);
    EXPECT_THROW(s.replace(7, 1, "x"), RWBoundsErr);
    EXPECT_THROW((void)s.subString(7), RWBoundsErr);
    EXPECT_EQ(s, "92CPI."); // failed edits change nothing
}

// ---------------------------------------------------------------------------
// Wide string operations

TEST(RWWStringTest, SearchCompareAndStripWorkOnCodeUnits)
{
    RWWString s(u"Hello W\u00F6rld");
    EXPECT_EQ(s.index(u"W\u00D6RLD", 0, RWWString::ignoreCase), npos); // only ASCII letters fold
    EXPECT_EQ(s.index(u"w\u00F6RLD", 0, RWWString::ignoreCase), 6u);
    // The search starts at 4, past the pair at 2 and 3, so the next l is the one in the second
    // word, at 9. The o with diaeresis counts as a single unit at 7.
    EXPECT_EQ(s.index(u"l", 4), 9u);
    EXPECT_EQ(s.index(u"", 20), npos);
    EXPECT_TRUE(s.contains(u"HELLO", RWWString::ignoreCase));
    EXPECT_EQ(s.first(u'l'), 2u);
    EXPECT_EQ(s.last(u'l'), 9u);

    EXPECT_EQ(RWWString(u"abc").compareTo(u"ABC", RWWString::ignoreCase), 0);
    // Just the sign is checked here, so the size of the result is free.
    EXPECT_LT(RWWString(u"ABC").compareTo(u"abc"), 0);
    // Order is by code unit: a surrogate (0xD83D) sorts after U+4E2D.
    EXPECT_GT(RWWString(u"\U0001F600").compareTo(u"\u4E2D"), 0);
    EXPECT_TRUE(RWWString(u"a") < u"b");
    EXPECT_TRUE(u"a" == RWWString(u"a"));

    EXPECT_EQ(RWWString(u"  x  ").strip(RWWString::both), u"x");
    EXPECT_EQ(RWWString(u"  x  ").strip(), u"  x");
    EXPECT_EQ(RWWString(u"--x").strip(RWWString::leading, u'-'), u"x");

    RWWString e(u"bc");
    // At this point the text is "abcd", so inserting at 4 means inserting at the end, which is
    // allowed. Further down, with four units again, inserting at 5 throws.
    e.prepend(u"a").append(u'd').insert(4, RWWString(u"!"));
    EXPECT_EQ(e, u"abcd!");
    // Units 1 and 2 are replaced, giving "aXYd!", and remove(4) then drops everything from the
    // exclamation mark on.
    e.replace(1, 2, RWWString(u"XY")).remove(4);
    EXPECT_EQ(e, u"aXYd");
    EXPECT_EQ(e.subString(1, 2), u"XY");
    e.toLower();
    EXPECT_EQ(e, u"axyd");
    EXPECT_THROW((void)e[4], RWBoundsErr);
    EXPECT_THROW(e.insert(5, RWWString(u"z")), RWBoundsErr);
    EXPECT_THROW((void)e.subString(5), RWBoundsErr);
}

TEST(RWWStringTest, AsciiConversionsMapByteToUnit)
{
    // In ascii mode each byte becomes the unit of the same value, so 0xE9 turns into U+00E9
    // whatever the locale is. The way back is narrower: units above 0x7F become '?'.
    RWWString wide("A\xE9z", RWWString::ascii);
    EXPECT_EQ(wide, u"A\u00E9z");
    EXPECT_FALSE(wide.isAscii());
    EXPECT_EQ(wide.toAscii(), "A?z");
    EXPECT_TRUE(RWWString(u"plain").isAscii());
    EXPECT_TRUE(RWWString().isAscii());
    EXPECT_EQ(RWWString(u"plain").toAscii(), "plain");
    EXPECT_EQ(RWWString(u"\U0001F600").toAscii(), "??"); // one '?' per unit
    EXPECT_TRUE(RWWString(static_cast<const char*>(nullptr), RWWString::multiByte).isNull());
}

// Sets the C locale for one test and restores the previous one.
class LocaleScope {
public:
    explicit LocaleScope(const char* name)
    {
        // A null name only queries the current locale. The answer is copied into old_ because a
        // later setlocale call may overwrite the buffer it points to.
        const char* old = std::setlocale(LC_ALL, nullptr);
        old_ = old ? old : "C";
        // When the name is unknown, setlocale returns null and leaves the locale unchanged, so a
        // test can check ok() and skip.
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Being a destructor, this also runs when GTEST_SKIP or a failed ASSERT returns early from the
    // test.
    ~LocaleScope() { std::setlocale(LC_ALL, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

TEST(RWWStringTest, MultiByteRoundTripUnderUtf8)
{
    LocaleScope utf8("C.UTF-8");
    if (!utf8.ok())
        GTEST_SKIP() << "C.UTF-8 locale not available";

    struct Case {
        const char* name;
        const char* narrow;
        std::u16string wide;
    };
    // The letters e and b are written as \x65 and \x62 because they are hex digits: placed
    // directly after \x9F or \x80 they would be read as part of that escape. The surrogate row
    // takes four bytes to two units, 0xD83D and 0xDE00, and back.
    const Case cases[] = {
        {"ASCII", "Letter", u"Letter"},
        {"two-byte sequences", "Gr\xC3\xBC\xC3\x9F\x65", u"Gr\u00FC\u00DFe"}, // \x65 is 'e'
        {"three-byte sequence", "\xE2\x82\xAC 5", u"\u20AC 5"},
        {"surrogate pair", "a\xF0\x9F\x98\x80\x62", u"a\U0001F600b"}, // \x62 is 'b'
        {"empty", "", u""},
        {"controls and the edges of printable ASCII", "\t \x7E\x7F\n\xC3\xA9~", u"\t ~\x7F\n\u00E9~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RWWString w(c.narrow, RWWString::multiByte);
        EXPECT_EQ(w.str(), c.wide);
        // Encoding the decoded text must give back the same bytes, so each row checks both
        // directions.
        EXPECT_EQ(w.toMultiByte(), c.narrow);
    }
    // A byte that starts no valid sequence is taken as Latin-1, and decoding
    // goes on after it.
    EXPECT_EQ(RWWString("x\xFFy\xC3", RWWString::multiByte), u"x\u00FFy\u00C3");
    // Unpaired surrogates have no narrow form.
    EXPECT_EQ(RWWString(u"a\xD800z\xDC00").toMultiByte(), "a?z?");
    // An explicit length keeps an embedded NUL.
    EXPECT_EQ(RWWString("a\0b", 3, RWWString::multiByte).length(), 3u);
}

TEST(RWWStringTest, ToMultiByteSubstitutesWhatTheLocaleCannotEncode)
{
    // The outcome depends on the locale, so it is set explicitly instead of relying on what the
    // process started with.
    LocaleScope c("C");
    ASSERT_TRUE(c.ok());
    // The C locale encodes ASCII; the euro sign has no form there.
    EXPECT_EQ(RWWString(u"5\u20AC").toMultiByte(), "5?");
}

// ---------------------------------------------------------------------------
// Stored forms

std::unique_ptr<RWvostream> makeOut(RWStreamFormat f, std::ostream& os)
{
    // The default branch serves endianNeutral and fixes little-endian order for it; the big-endian
    // order has a test of its own.
    switch (f) {
    case RWStreamFormat::portable:
        return std::make_unique<RWpostream>(os);
    case RWStreamFormat::binary:
        return std::make_unique<RWbostream>(os);
    default:
        return std::make_unique<RWeostream>(os, RWeostream::LittleEndian);
    }
}

std::unique_ptr<RWvistream> makeIn(RWStreamFormat f, std::istream& is)
{
    // Unlike the writer, RWeistream is given no byte order here, so it has to learn the order from
    // the stream itself.
    switch (f) {
    case RWStreamFormat::portable:
        return std::make_unique<RWpistream>(is);
    case RWStreamFormat::binary:
        return std::make_unique<RWbistream>(is);
    default:
        return std::make_unique<RWeistream>(is);
    }
}

const RWStreamFormat allFormats[] = {RWStreamFormat::portable, RWStreamFormat::binary,
                                     RWStreamFormat::endianNeutral};

const char* formatName(RWStreamFormat f)
{
    switch (f) {
    case RWStreamFormat::portable:
        return "portable";
    case RWStreamFormat::binary:
        return "binary";
    default:
        return "endian-neutral";
    }
}

// Stores every value of each list, in order, on one stream of format `f`.
std::string storeAll(RWStreamFormat f, const std::vector<RWCString>& narrow,
                     const std::vector<RWWString>& wide)
{
    // The stream object lives in an inner block and is flushed and destroyed before os.str() is
    // read, so nothing it buffered can be missing from the result. The check inside is an EXPECT
    // because an ASSERT needs a function returning void.
    std::ostringstream os;
    {
        auto s = makeOut(f, os);
        for (const RWCString& v : narrow)
            *s << v;
        for (const RWWString& v : wide)
            *s << v;
        s->flush();
        EXPECT_TRUE(s->good());
    }
    return os.str();
}

// The third sample passes its length, 8, since a plain C string would end at the NUL. It mixes a
// NUL, a high byte, a backslash, a newline, a blank and a quote, which a text format cannot simply
// write out. The run of 300 needs more than one byte for its length.
const std::vector<RWCString> narrowSamples = {RWCString(), RWCString("ab"), RWCString("a\0\xFF\\\n \"x", 8),
                                              RWCString('z', 300)};
// The seven units of the third sample are the euro sign, a NUL, a surrogate pair, an unpaired
// surrogate, a blank and a backslash. Storage has to keep the lone surrogate, although toMultiByte
// replaces it.
const std::vector<RWWString> wideSamples = {
    RWWString(), RWWString(u"ab"), RWWString(u"\u20AC\0\U0001F600\xD800 \\", 7), RWWString(u'\u00E9', 200)};

TEST(StringStoreTest, RoundTripInEveryFormat)
{
    for (RWStreamFormat f : allFormats) {
        SCOPED_TRACE(formatName(f));
        std::istringstream is(storeAll(f, narrowSamples, wideSamples));
        auto s = makeIn(f, is);
        for (const RWCString& expected : narrowSamples) {
            // The target starts out filled, so reading the empty sample has to clear it and not
            // merely leave it alone.
            RWCString got("junk");
            *s >> got;
            EXPECT_EQ(got, expected);
        }
        for (const RWWString& expected : wideSamples) {
            RWWString got(u"junk");
            *s >> got;
            EXPECT_EQ(got, expected);
        }
        EXPECT_TRUE(s->good());
        // Nothing may be left over; a reader that consumed too little would fail here even if each
        // value matched.
        EXPECT_EQ(s->remaining(), 0u);
    }
}

TEST(StringStoreTest, GoldenBinaryBytesMatchTheStoreSize)
{
    struct Case {
        const char* name;
        std::function<void(RWvostream&)> store;
        std::uint32_t storeSize;
        Bytes expected;
    };
    // The length prefix is four bytes, low byte first, and for wide strings it counts units, not
    // bytes. The letter a with a euro sign is thus stored as 2 followed by four bytes, 8 in all.
    const Case cases[] = {
        {"narrow \"ab\"",
         [](RWvostream& s) { s << RWCString("ab"); },
         RWCString("ab").binaryStoreSize(),
         {0x02, 0x00, 0x00, 0x00, 0x61, 0x62}},
        {"narrow empty",
         [](RWvostream& s) { s << RWCString(); },
         RWCString().binaryStoreSize(),
         {0, 0, 0, 0}},
        {"wide a-euro",
         [](RWvostream& s) { s << RWWString(u"a\u20AC"); },
         RWWString(u"a\u20AC").binaryStoreSize(),
         {0x02, 0x00, 0x00, 0x00, 0x61, 0x00, 0xAC, 0x20}},
        {"wide surrogate pair counts two units",
         [](RWvostream& s) { s << RWWString(u"\U0001F600"); },
         RWWString(u"\U0001F600").binaryStoreSize(),
         {0x02, 0x00, 0x00, 0x00, 0x3D, 0xD8, 0x00, 0xDE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream os;
        {
            RWbostream s(os);
            c.store(s);
            s.flush();
        }
        EXPECT_TRUE(sameBytes(c.expected, toBytes(os.str())));
        // binaryStoreSize has to include the length prefix: "ab" gives 4 + 2 = 6, and an empty
        // string gives 4.
        EXPECT_EQ(c.storeSize, c.expected.size());
    }
}

TEST(StringStoreTest, BigEndianNeutralStreamSwapsLengthAndUnits)
{
    std::ostringstream os;
    {
        RWeostream s(os, RWeostream::BigEndian);
        s << RWCString("ab") << RWWString(u"a\u20AC");
        s.flush();
    }
    // Four header bytes come first, then each length with its high byte first. The bytes of the
    // narrow string keep their order, while each wide unit is swapped, so U+20AC appears as 0x20,
    // 0xAC.
    const Bytes expected = {'E', 'N', 1, 1, 0, 0, 0, 2, 'a', 'b', 0, 0, 0, 2, 0x00, 0x61, 0x20, 0xAC};
    EXPECT_TRUE(sameBytes(expected, toBytes(os.str())));
    std::istringstream is(os.str());
    RWeistream in(is);
    RWCString narrow;
    RWWString wide;
    in >> narrow >> wide;
    EXPECT_TRUE(in.good());
    EXPECT_EQ(narrow, "ab");
    EXPECT_EQ(wide, u"a\u20AC");
}

// Peak resident memory of the process, in kilobytes.
long peakKilobytes()
{
    // The value is a high-water mark that does not fall when memory is freed. A difference between
    // two calls therefore shows only growth beyond the earlier peak.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST(StringStoreTest, DamagedInputFailsCleanlyAndLeavesTheStringEmpty)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"length cut short", {0x02, 0x00}},
        {"body cut short", {0x05, 0x00, 0x00, 0x00, 'a', 'b'}},
        {"length far beyond the input", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'}},
        {"no bytes at all", {}},
    };
    // Taken before the loop so that the last check can limit the growth to 256 MiB, well above
    // what these tiny inputs need and far below the gigabytes that the 0xFFFFFFFF length asks for.
    long peakBefore = peakKilobytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string raw(c.bytes.begin(), c.bytes.end());
        {
            std::istringstream is(raw);
            RWbistream s(is);
            // The old content must be gone after a failed read, so a caller that ignores the error
            // doesn't mistake it for loaded data.
            RWCString str("previous");
            s >> str;
            EXPECT_TRUE(s.fail());
            EXPECT_TRUE(str.isNull());
        }
        {
            std::istringstream is(raw);
            RWbistream s(is);
            RWWString str(u"previous");
            s >> str;
            EXPECT_TRUE(s.fail());
            EXPECT_TRUE(str.isNull());
        }
    }
    // Had the lengths been trusted, 4 GiB (narrow) and 8 GiB (wide) would
    // have been allocated and filled.
    EXPECT_LT(peakKilobytes() - peakBefore, 256 * 1024);
}

TEST(StringStoreTest, EveryTruncationOfAStoredStringFailsInEveryFormat)
{
    for (RWStreamFormat f : allFormats) {
        SCOPED_TRACE(formatName(f));
        // In the portable form a cut in the white space after the last value
        // loses nothing, and a cut inside the last number leaves a shorter
        // number: check the cuts before the last token there.
        auto stored = [f](const std::vector<RWCString>& n, const std::vector<RWWString>& w) {
            std::string b = storeAll(f, n, w);
            if (f == RWStreamFormat::portable) {
                b.erase(b.find_last_not_of(" \t\r\n") + 1);
                // The +2 keeps the blank and one character of the last token. With "x 12 34" the
                // last blank is at 4, so "x 12 3" remains, and since cut stays below the size, the
                // longest prefix tried is "x 12 ".
                b.erase(b.find_last_of(" \t\r\n") + 2);
            }
            return b;
        };
        std::string narrow = stored({RWCString("Tray 2")}, {});
        std::string wide = stored({}, {RWWString(u"F\u00E4ch 2")});
        // Cuts start behind the header of the endian-neutral form, because this test is about
        // damage to the string and not to the header. The other two formats start at 0, which also
        // covers empty input.
        std::size_t header = f == RWStreamFormat::endianNeutral ? RWeostream::headerSize : 0;
        // In the binary form "Tray 2" takes 4 + 6 = 10 bytes, so the cuts run from 0 to 9; the
        // uncut text is left out because it would load.
        for (std::size_t cut = header; cut < narrow.size(); ++cut) {
            SCOPED_TRACE("narrow cut at " + std::to_string(cut));
            std::istringstream is(narrow.substr(0, cut));
            auto s = makeIn(f, is);
            RWCString str("previous");
            *s >> str;
            EXPECT_TRUE(s->fail());
            EXPECT_TRUE(str.isNull());
        }
        for (std::size_t cut = header; cut < wide.size(); ++cut) {
            SCOPED_TRACE("wide cut at " + std::to_string(cut));
            std::istringstream is(wide.substr(0, cut));
            auto s = makeIn(f, is);
            RWWString str(u"previous");
            *s >> str;
            EXPECT_TRUE(s->fail());
            EXPECT_TRUE(str.isNull());
        }
    }
}

class StringFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = drvtest::makeTempDir("rwstring");
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a path
        // without a folder.
        ASSERT_FALSE(dir_.empty());
        path_ = dir_ + "/strings.dat";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    Bytes fileBytes() const
    {
        // Binary mode avoids newline translation, which would spoil an exact comparison of bytes.
        std::ifstream in(path_, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void writeFile(const Bytes& b) const
    {
        // Truncating drops what an earlier case wrote. The stream closes when the method returns,
        // so the bytes are in the file before RWFile opens it.
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    std::string dir_;
    std::string path_;
};

TEST_F(StringFileTest, FileFormIsLittleEndianAndRoundTrips)
{
    {
        // The block closes the file before fileBytes() reads it through a separate stream.
        RWFile f(path_.c_str(), "wb");
        ASSERT_TRUE(f.isValid());
        f << RWCString("ab") << RWWString(u"a\u20AC");
        EXPECT_FALSE(f.Error());
    }
    // The file has no header: 6 bytes for the narrow string are followed directly by 8 for the
    // wide one, in the same layout as the binary stream.
    const Bytes expected = {0x02, 0, 0, 0, 'a', 'b', 0x02, 0, 0, 0, 0x61, 0x00, 0xAC, 0x20};
    EXPECT_TRUE(sameBytes(expected, fileBytes()));

    {
        // Opening with "wb" empties the file, so the samples don't follow the bytes checked above.
        RWFile f(path_.c_str(), "wb");
        for (const RWCString& s : narrowSamples)
            f << s;
        for (const RWWString& s : wideSamples)
            f << s;
    }
    RWFile f(path_.c_str(), "rb");
    for (const RWCString& expectedNarrow : narrowSamples) {
        RWCString got("junk");
        f >> got;
        EXPECT_EQ(got, expectedNarrow);
    }
    for (const RWWString& expectedWide : wideSamples) {
        RWWString got(u"junk");
        f >> got;
        EXPECT_EQ(got, expectedWide);
    }
    EXPECT_FALSE(f.Error());
    // Eof has to be true right after the last value, without a further read that runs past the
    // end, and Error stays false.
    EXPECT_TRUE(f.Eof());
}

TEST_F(StringFileTest, DamagedFileFailsCleanly)
{
    const Bytes cases[] = {
        {0x05, 0, 0, 0, 'a', 'b'},               // body cut short
        {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}, // length far beyond the file
        {0x01, 0x00},                            // length cut short
    };
    for (const Bytes& bytes : cases) {
        writeFile(bytes);
        {
            // Each string type opens the file anew, so the wide read starts at the first byte and
            // with no error left from the narrow one.
            RWFile f(path_.c_str(), "rb");
            RWCString str("previous");
            f >> str;
            EXPECT_TRUE(f.Error());
            EXPECT_TRUE(str.isNull());
        }
        RWFile f(path_.c_str(), "rb");
        RWWString str(u"previous");
        f >> str;
        EXPECT_TRUE(f.Error());
        EXPECT_TRUE(str.isNull());
    }
}

} // namespace
