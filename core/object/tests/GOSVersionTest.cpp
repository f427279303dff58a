// Operating-system version records: values, order, families, and the
// classification of what an injected system source reports.

#include "GOSVersion.h"

#include "GOSVersionSource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GOSVersion, ValuesOrderAndFamilies)
{
    // The arguments are kind, major, minor, build high and build low. Each pair is packed into 32
    // bits with the first in the upper half, so 4.0 becomes 4 * 65536 and the build is plain 1381.
    GOSVersion nt4(6, 4, 0, 0, 1381);
    EXPECT_EQ(nt4.version(), 4u * 65536u);
    EXPECT_EQ(nt4.build(), 1381u);
    EXPECT_EQ(nt4.majorVersion(), 4);
    EXPECT_EQ(nt4.minorVersion(), 0);
    EXPECT_EQ(nt4.buildHigh(), 0);
    EXPECT_EQ(nt4.buildLow(), 1381);
    EXPECT_EQ(nt4.platformFamily(), 4);
    EXPECT_EQ(nt4.isKind(6), 1);
    // Each part is cut to its low 16 bits: 0x12345 becomes 0x2345 and 0x10002 becomes 2, giving
    // 0x23450002, and the build parts give 0x00030004.
    EXPECT_EQ(GOSVersion(6, 0x12345, 0x10002, 0x20003, 0x30004), GOSVersion(6, 0x23450002u, 0x00030004u));

    // The kind is compared first.
    GOSVersion win95(5, 4, 0, 0, 0);
    GOSVersion nt351(6, 3, 51, 0, 0);
    // 4.0 is the higher version, yet kind 5 sorts before kind 6, so the version does not count
    // here.
    EXPECT_LT(win95, nt351);
    EXPECT_GT(nt351, win95);
    EXPECT_LE(win95, win95);
    EXPECT_NE(win95, nt351);
    EXPECT_LT(GOSVersion(-1, 9, 9), GOSVersion(0, 0, 0)); // the kind is signed
    // Read as a signed number 0x80000000 would be negative and sort first.
    EXPECT_LT(GOSVersion(6, 0x7FFFFFFF, 0), GOSVersion(6, 0x80000000u, 0)); // the version is not

    // Pairs of kind and expected family. Kinds outside the known range, here 11 and -1, fall into
    // family 0.
    const int families[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 4}, {7, 4},
                               {8, 4}, {9, 6}, {10, 4}, {11, 0}, {-1, 0}};
    for (const auto& f : families) {
        SCOPED_TRACE(f[0]);
        EXPECT_EQ(GOSVersion(f[0], 0, 0).platformFamily(), f[1]);
    }
    // Kinds 7 and 6 both map to family 4, while kind 5 maps to family 3.
    EXPECT_EQ(GOSVersion(7, 0, 0).isSameFamily(nt4), 1);
    EXPECT_EQ(GOSVersion(5, 0, 0).isSameFamily(nt4), 0);
}

// A system that answers what the test case says.
class FakeSource : public GOSVersionSource {
public:
    // These defaults describe an NT 4.0 workstation; a case changes only what it is about.
    int exOk276 = 1;
    int exOk552 = 0;
    // Platform id, major, minor and build word. Only the low half of the build word reaches the
    // record: 0x12340565 gives build 0x0565, which is 1381.
    VersionAnswer answer{2, 4, 0, 0x12340565};
    // The lowest byte is the major version and the next the minor. On this path the expected
    // records have build 0.
    std::uint32_t simple = 0x05650004;
    int optionsOk = 1;
    std::u16string productType = u"WinNT";
    int suite = 0;
    int structureSizesAsked = 0;

    int versionEx(std::uint32_t size, VersionAnswer& a) override
    {
        structureSizesAsked += static_cast<int>(size);
        // Success is chosen by the structure size asked for, so the first try with 276 bytes and
        // the larger retry can fail separately.
        if (!(size == 276 ? exOk276 : exOk552))
            return 0;
        a = answer;
        return 1;
    }
    std::uint32_t simpleVersion() override { return simple; }
    int productOptions(RWWString& type, int& suiteReadable) override
    {
        if (!optionsOk)
            return 0;
        type = RWWString(productType);
        suiteReadable = suite;
        return 1;
    }
};

TEST(GOSVersion, QueryClassifiesWhatTheSystemReports)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing and get the source as
        // argument.
        void (*setUp)(FakeSource&);
        int result;
        GOSVersion expected; // unchanged record (9, 9, 9) when the query fails
    } cases[] = {
        {"NT 4.0 workstation", [](FakeSource&) {}, 1, GOSVersion(6, 4, 0, 0, 0x0565)},
        {"product type compared without case", [](FakeSource& s) { s.productType = u"wInNt"; }, 1,
         GOSVersion(6, 4, 0, 0, 0x0565)},
        {"server product type", [](FakeSource& s) { s.productType = u"ServerNT"; }, 1,
         GOSVersion(7, 4, 0, 0, 0x0565)},
        {"product suite readable", [](FakeSource& s) { s.suite = 1; }, 1, GOSVersion(10, 4, 0, 0, 0x0565)},
        {"NT 5 without suite", [](FakeSource& s) { s.answer.majorVersion = 5; }, 1, GOSVersion(6, 5, 0, 0, 0x0565)},
        {"NT 3.51: major neither 4 nor 5 still reads the product options",
         [](FakeSource& s) {
             s.answer.majorVersion = 3;
             s.answer.minorVersion = 51;
         },
         1, GOSVersion(6, 3, 51, 0, 0x0565)},
        {"Windows 95 family", [](FakeSource& s) { s.answer = {1, 4, 10, 0x04000457}; }, 1,
         GOSVersion(5, 4, 10, 0, 0x0457)},
        {"Win32s", [](FakeSource& s) { s.answer = {0, 3, 11, 0}; }, 1, GOSVersion(4, 3, 11, 0, 0)},
        {"unknown platform in the first answer fails", [](FakeSource& s) { s.answer.platformId = 3; }, 0,
         GOSVersion(9, 9, 9)},
        {"retry with the larger structure",
         [](FakeSource& s) {
             s.exOk276 = 0;
             s.exOk552 = 1;
         },
         1, GOSVersion(6, 4, 0, 0, 0x0565)},
        {"unknown platform on the retry falls back to the simple call",
         [](FakeSource& s) {
             s.exOk276 = 0;
             s.exOk552 = 1;
             s.answer.platformId = 3;
         },
         1, GOSVersion(6, 4, 0, 0, 0)},
        {"simple call, NT 4", [](FakeSource& s) { s.exOk276 = 0; }, 1, GOSVersion(6, 4, 0, 0, 0)},
        {"simple call, top bit and major 3 is Win32s",
         [](FakeSource& s) {
             s.exOk276 = 0;
             // The lowest byte is 3 and the next 0x0A, so with the top bit set this is Win32s
             // 3.10.
             s.simple = 0x80000A03;
         },
         1, GOSVersion(4, 3, 10, 0, 0)},
        {"simple call, top bit otherwise Windows 95",
         [](FakeSource& s) {
             s.exOk276 = 0;
             s.simple = 0x80000004;
         },
         1, GOSVersion(5, 4, 0, 0, 0)},
        {"product options unreadable fails", [](FakeSource& s) { s.optionsOk = 0; }, 0, GOSVersion(9, 9, 9)},
        {"product type longer than its 128-byte buffer fails",
         [](FakeSource& s) { s.productType = std::u16string(64, u'x'); }, 0, GOSVersion(9, 9, 9)},
        {"product type of 63 characters fits", [](FakeSource& s) { s.productType = std::u16string(63, u'x'); }, 1,
         GOSVersion(7, 4, 0, 0, 0x0565)},
    };
    // The two length rows meet at the buffer's edge: 63 characters and a terminator of two bytes
    // each make 128, 64 make 130. The accepted name is not WinNT, so it is classed as kind 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source for each case, so no change carries over to the next.
        FakeSource source;
        c.setUp(source);
        // Rows that fail expect this same 9, 9, 9 back: a failed query must not leave a
        // half-filled record.
        GOSVersion record(9, 9, 9);
        EXPECT_EQ(record.query(source), c.result);
        EXPECT_EQ(record, c.expected);
    }
}

TEST(GOSVersion, QueryUsesTheInstalledSource)
{
    GOSVersion standard;
    ASSERT_EQ(standard.query(), 1);
    EXPECT_EQ(standard, GOSVersion(6, 4, 0, 0, 1381));

    FakeSource server;
    server.productType = u"LanmanNT";
    // The source is a local object, so it has to be taken out again before the test returns.
    GOSVersionSource::install(&server);
    GOSVersion record;
    EXPECT_EQ(record.query(), 1);
    // Done before the checks below; null brings back the standard source.
    GOSVersionSource::install(nullptr);
    EXPECT_EQ(record.kind(), 7);
    EXPECT_EQ(&GOSVersionSource::current(), &GOSVersionSource::standard());
}

} // namespace
