// The font implementation and its handle: width queries over a table-driven
// glyph source, share counting, glyph preparation, and both stored forms
// (a golden file of an implementation through a test subclass).

#include "FontTestDoubles.h"
#include "GFont.h"
#include "GFontDatabase.h"
#include "GoldenBytes.h"
#include "StoredForms.h"
#include "TempDir.h"
#include "TestRenderSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using fonttest::FakeGlyphSource;
using fonttest::TestFontImp;
using Widths = GFontImp::Widths;

// Gives nearly every field a value other than its default, so that a field lost or swapped in a
// stored form shows up in a comparison or in the golden bytes.
GFontInfo sampleInfo()
{
    GFontInfo i;
    i.yResolution = 600;
    i.xResolution = 300;
    i.ascent = 40;
    i.internalLeading = 6;
    i.externalLeading = 2;
    i.italic = 1;
    i.underline = 0;
    i.strikeOut = 1;
    i.weight = 700;
    i.characterSet = 4;
    i.xScale = 1.5f;
    i.yScale = 0.75f;
    i.height = 50;
    i.extraValue1 = 1;
    i.extraValue2 = -2;
    i.averageCharWidth = 20;
    i.maxCharWidth = 44;
    i.firstChar = 32;
    i.lastChar = 126;
    i.defaultChar = 63;
    i.breakChar = 32;
    i.faceName = RWCString("Serif");
    i.vertical = 0;
    i.downloadTag = 3;
    return i;
}

// The escapement angle is a parameter because it is stored in whole degrees: tests of equality
// pass whole values, and the golden test passes a fraction.
GFontRequest sampleRequest(float angle = 90.0f)
{
    GFontRequest r;
    r.escapementAngle = angle;
    r.orientationAngle = 180.0f;
    r.requestedWeight = 400;
    r.requestedItalic = 1;
    r.requestedUnderline = 0;
    r.requestedStrikeOut = 1;
    r.requestFlags = 1;
    r.thirdAngle = 45.0f;
    r.requestValue1 = 2;
    r.requestValue2 = 0x80000000u;
    return r;
}

// A font answering codes 32..126 with width (code % 10) + 1 and the
// default character '?' with 50.
class FontImpTest : public ::testing::Test {
protected:
    FontImpTest() : imp_(new TestFontImp(7, sampleInfo(), sampleRequest()))
    {
        // The fixture keeps a plain pointer to change answers and read the recorded queries.
        // Nothing here deletes it, and it must not be used once imp_ is gone.
        source_ = new FakeGlyphSource;
        for (std::uint16_t c = 32; c <= 126; ++c)
            source_->widths[c] = static_cast<std::int16_t>(c % 10 + 1);
        // Overrides the 4 that the loop's formula gives for code 63. With 50, a width filled in
        // from the default character cannot be mistaken for one of the table's own, which run from
        // 1 to 10.
        source_->widths[63] = 50;
        imp_->setGlyphSource(source_);
    }

    std::vector<std::int16_t> range(std::uint16_t first, std::uint16_t last, std::int32_t& result)
    {
        // The length is computed in 32 bits, so the full range 0 to 65535 gives 65536 elements
        // instead of wrapping to 0.
        std::unique_ptr<Widths> w(Widths::zeros(std::uint32_t{last} - first + 1));
        result = imp_->widthsForRange(first, last, *w);
        return {w->data(), w->data() + w->count()};
    }

    fonttest::FontTestRegistration registration_;
    std::unique_ptr<TestFontImp> imp_;
    FakeGlyphSource* source_;
};

// The widths a query should deliver, worked out without the code under test: 65 gives 65 % 10 + 1
// = 6, and codes outside 32..126 get the default character's 50.
std::int16_t tableWidth(std::uint32_t c)
{
    if (c == 63)
        return 50;
    return c >= 32 && c <= 126 ? static_cast<std::int16_t>(c % 10 + 1) : std::int16_t{50};
}

TEST_F(FontImpTest, WidthRanges)
{
    struct Case {
        const char* name;
        std::uint16_t first;
        std::uint16_t last;
        bool rangeAnswers;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> rangeQueries;
        std::vector<std::uint16_t> charQueries;
    };
    // For 30 to 128, the source is asked once for 32..126, and 30, 31, 127 and 128 are filled from
    // code 63. In the last row that range query fails, so 120 to 126 are asked one at a time,
    // after the default has been fetched.
    const Case cases[] = {
        {"wholly below firstChar asks only for the default", 0, 10, true, {}, {63}},
        {"wholly above lastChar asks only for the default", 200, 210, true, {}, {63}},
        {"inside the range needs no default", 40, 50, true, {{40, 50}}, {}},
        {"overlapping both ends", 30, 128, true, {{32, 126}}, {63}},
        {"single code at lastChar", 126, 126, true, {{126, 126}}, {}},
        {"the source's range fails: code by code",
         120,
         128,
         false,
         {{120, 126}},
         {63, 120, 121, 122, 123, 124, 125, 126}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_->rangeAnswers = c.rangeAnswers;
        // The source is shared by all rows, so its records are emptied to compare just this row's
        // queries.
        source_->rangeQueries.clear();
        source_->charQueries.clear();
        std::int32_t result = 0;
        const std::vector<std::int16_t> widths = range(c.first, c.last, result);
        EXPECT_EQ(result, 1);
        // A 32-bit counter lets the loop end even for a range whose last code is 65535, where a
        // 16-bit one would wrap.
        for (std::uint32_t code = c.first; code <= c.last; ++code)
            EXPECT_EQ(widths[code - c.first], tableWidth(code)) << "code " << code;
        EXPECT_EQ(source_->rangeQueries, c.rangeQueries);
        EXPECT_EQ(source_->charQueries, c.charQueries);
    }
}

TEST_F(FontImpTest, WidthQueriesRefuseWhatTheyCannotAnswer)
{
    std::unique_ptr<Widths> four(Widths::zeros(4));
    // Codes 40 to 44 are five widths for an array of four. The request is refused before the
    // source is asked, as the empty query record below confirms.
    EXPECT_EQ(imp_->widthsForRange(40, 44, *four), 0) << "array one short";
    EXPECT_EQ(imp_->widthsForRange(44, 40, *four), 0) << "first > last";
    EXPECT_TRUE(source_->rangeQueries.empty());

    std::vector<std::uint16_t> codes{65, 66, 67, 68, 69};
    // The buffer borrows the vector's memory, so codes has to live as long as text is used.
    GTextString text(GArrayBuffer<std::uint16_t>::borrow(codes.data(), 5), 5, 16);
    EXPECT_EQ(imp_->widthsForText(text, *four), 0) << "text longer than the array";

    // The default character unknown too: 0.
    source_->widths.erase(63);
    // Starts at 1 so that the 0 checked below must come from the query. The range 0 to 40 includes
    // codes below 32, which need the missing default.
    std::int32_t result = 1;
    range(0, 40, result);
    EXPECT_EQ(result, 0);

    // Without a glyph source (a copied implementation) every query answers 0.
    TestFontImp bare;
    // Eight elements are enough for the five codes of the text, so the 0 answers come from the
    // missing source and not from the size.
    std::unique_ptr<Widths> w(Widths::zeros(8));
    EXPECT_EQ(bare.widthsForRange(0, 3, *w), 0);
    EXPECT_EQ(bare.widthsForText(text, *w), 0);
    EXPECT_EQ(bare.queryAtCellHeight1(1, 2), 0);
}

TEST_F(FontImpTest, WidthsForText)
{
    std::vector<std::uint16_t> codes{65, 1, 66, 300};
    GTextString text(GArrayBuffer<std::uint16_t>::borrow(codes.data(), 4), 4, 16);
    std::vector<std::int16_t> callerWidths(4, -7);
    std::unique_ptr<Widths> w(Widths::borrow(callerWidths.data(), 4));
    EXPECT_EQ(imp_->widthsForText(text, *w), 1);
    // 65 gives 6 and 66 gives 7; codes 1 and 300 are unknown to the source and take the default's
    // 50.
    EXPECT_EQ(std::vector<std::int16_t>(w->data(), w->data() + 4), (std::vector<std::int16_t>{6, 50, 7, 50}));
    // The caller's borrowed array is left alone; the default is asked once.
    EXPECT_EQ(callerWidths, std::vector<std::int16_t>(4, -7));
    // The default is fetched at the first unknown code, 1, and kept for later ones: after 300
    // fails, 63 is not asked again.
    EXPECT_EQ(source_->charQueries, (std::vector<std::uint16_t>{65, 1, 63, 66, 300}));

    // All codes unknown and the default unknown: 0.
    source_->widths.clear();
    std::unique_ptr<Widths> w2(Widths::zeros(4));
    EXPECT_EQ(imp_->widthsForText(text, *w2), 0);
}

TEST_F(FontImpTest, CellHeightQueriesPassHeightPlusLeading)
{
    EXPECT_EQ(imp_->queryAtCellHeight1(3, 4), 11);
    EXPECT_EQ(imp_->queryAtCellHeight2(5, 6), 22);
    // The height passed is 50 plus the internal leading of 6. The external leading of 2 takes no
    // part.
    EXPECT_EQ(source_->cellQueries, (std::vector<std::int32_t>{56, 3, 4, 56, 5, 6}));
}

TEST_F(FontImpTest, ShareCountingAndFontHandle)
{
    bool deleted = false;
    auto* imp = new TestFontImp(0x77, sampleInfo(), sampleRequest(), &deleted);
    {
        GFont first(imp, nullptr);
        {
            // Copying shares the implementation instead of duplicating it, so the count goes to 2
            // and both handles see the same platform handle.
            GFont second(first);
            EXPECT_EQ(imp->shareCount(), 2);
            EXPECT_EQ(second.fontHandle(), 0x77u);
        }
        EXPECT_FALSE(deleted);
        EXPECT_EQ(imp->shareCount(), 1);
        // The implementation outlives second, yet its platform handle was reset when that handle
        // let go. Code that keeps a share must not expect the platform handle to last.
        EXPECT_EQ(imp->fontHandle(), 0u) << "a survivor's platform handle is gone with the call that made it";
        GFont third;
        third = first;
        EXPECT_EQ(imp->shareCount(), 2);
    }
    EXPECT_TRUE(deleted);
}

TEST_F(FontImpTest, GlyphCountAndIds)
{
    EXPECT_EQ(imp_->countNewGlyph(), 1);
    EXPECT_EQ(imp_->countNewGlyph(), 2);
    imp_->setGlyphCount(-1);
    // A count of -1 means "not counted" and has to stay so. Adding one would give 0, which claims
    // that no glyph has been prepared.
    EXPECT_EQ(imp_->countNewGlyph(), -1);

    GFontDatabase::setUniqueIdCounter(0xFFFFFFFFu);
    TestFontImp a(0, GFontInfo{}, GFontRequest{});
    TestFontImp b(0, GFontInfo{}, GFontRequest{});
    EXPECT_EQ(a.uniqueId(), 0xFFFFFFFFu);
    EXPECT_EQ(b.uniqueId(), 0u) << "the counter wraps to where a process starts";
}

TEST_F(FontImpTest, PrepareGlyphs)
{
    std::vector<std::uint8_t> codes{'b', 'a', 'b'};
    GTextString text(GArrayBuffer<std::uint8_t>::borrow(codes.data(), 3), 3, 4);

    struct Case {
        const char* name;
        std::uint32_t flags;
        std::int32_t download;
        std::int32_t textResult;
        std::int32_t rangeResult;
        std::vector<std::string> log;
    };
    // Only a download result of 1 lets preparation go on; the 2 in the last row counts as a
    // failure. Each row makes two calls, one for the text and one for a code range, so "download"
    // appears twice in the last two logs.
    const Case cases[] = {
        {"bit 1 prepares nothing", GFontRequest::noGlyphPreparation, 1, 1, 1, {}},
        {"bit 1 with bit 0", 3, 1, 1, 1, {}},
        {"download first, then the text or range",
         1,
         1,
         6,
         5,
         {"download", "text 3 kinds 1", "download", "range 1 set 9"}},
        {"a failed download stops", 0, 2, 0, 0, {"download", "download"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GFontRequest request = sampleRequest();
        request.requestFlags = c.flags;
        // A new implementation for each row starts with an empty log. The handle created below
        // takes the share and deletes it at the end of the row.
        auto* imp = new TestFontImp(1, sampleInfo(), request);
        imp->downloadResult = c.download;
        GFont font(imp, nullptr);
        EXPECT_EQ(font.prepareGlyphs(text, 1), c.textResult);
        EXPECT_EQ(font.prepareGlyphs(1, 9), c.rangeResult);
        EXPECT_EQ(imp->log, c.log);
    }
    GFont empty;
    EXPECT_EQ(empty.prepareGlyphs(text, 1), 0);
}

TEST_F(FontImpTest, PrepareUsedGlyphs)
{
    EXPECT_EQ(imp_->prepareUsedGlyphs(), 0) << "no code marked";
    EXPECT_TRUE(imp_->log.empty());

    std::vector<std::uint8_t> codes{'b', 'a', 'b'};
    GTextString text(GArrayBuffer<std::uint8_t>::borrow(codes.data(), 3), 3, 4);
    // Answers the number of codes in the text, 3, with the repeated 'b' included. Marking is by
    // code, so the preparation below handles 'b' once.
    EXPECT_EQ(imp_->markUsedCodes(text), 3);
    EXPECT_EQ(imp_->prepareUsedGlyphs(), 1);
    // Codes are prepared in ascending order, 97 before 98, whatever their order in the text. The
    // download follows the glyphs here, while prepareGlyphs downloads first.
    EXPECT_EQ(imp_->log, (std::vector<std::string>{"glyph 97 set 4", "glyph 98 set 4", "download"}));

    imp_->log.clear();
    imp_->failingCode = 'b';
    // No codes were marked again before this call, yet both are prepared once more, so a
    // preparation does not clear the marks. The failure of 'b' also keeps the download from
    // happening.
    EXPECT_EQ(imp_->prepareUsedGlyphs(), 0) << "the last preparation failed";
    EXPECT_EQ(imp_->log, (std::vector<std::string>{"glyph 97 set 4", "glyph 98 set 4"}));
}

TEST_F(FontImpTest, ForwardingWithoutImplementation)
{
    GFont font;
    GAngle angle(33.0f);
    // The angle passed in started at 33, so the 0 shows that a handle without an implementation
    // overwrites the argument and does not leave the caller's value.
    EXPECT_EQ(font.escapementAngle(angle).degrees(), 0.0f);
    EXPECT_EQ(font.faceName().length(), 0u);
    EXPECT_EQ(font.lastChar(), 0);
    std::unique_ptr<Widths> w(Widths::zeros(1));
    EXPECT_EQ(font.widthsForRange(0, 0, *w), 0);

    // release() hands the implementation to the handle. imp_ is null from here on, otherwise both
    // would delete the object.
    GFont real(imp_.release(), nullptr);
    EXPECT_EQ(real.thirdAngle(angle).degrees(), 45.0f);
    EXPECT_EQ(real.orientationAngle(angle).degrees(), 180.0f);
    EXPECT_EQ(real.faceName(), RWCString("Serif"));
    EXPECT_EQ(real.downloadKinds(), 1);
}

TEST_F(FontImpTest, ImplementationStoredFormGolden)
{
    // 12.7 degrees is stored as 12 and comes back as 12.0.
    GFontDatabase::setUniqueIdCounter(0x1234);
    TestFontImp imp(9, sampleInfo(), sampleRequest(12.7f));
    // Serial numbers are part of the stored bytes. Fixed ones, like the fixed unique id above,
    // keep the golden file independent of which objects were created before.
    imp.setSerial(0x21);
    auto* source = new FakeGlyphSource;
    source->setSerial(0x22);
    imp.setGlyphSource(source);
    imp.countNewGlyph();
    imp.countNewGlyph();
    const std::string bytes = drvtest::storeRecord(&imp);
    // The size is announced separately from the writing, so the two have to agree to the byte,
    // glyph source included.
    EXPECT_EQ(bytes.size(), imp.recursiveStoreSize());
    EXPECT_EQ(imp.binaryStoreSize(), 12u + 110 + 5 + 8 + 12 + 16);
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/fonts/tests/golden/font-imp.serif-12deg.bin",
                                           drvtest::toBytes(bytes)));

    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restored = dynamic_cast<TestFontImp*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->request().escapementAngle.degrees(), 12.0f);
    EXPECT_EQ(restored->uniqueId(), 0x1234u);
    EXPECT_EQ(restored->glyphCount(), 2);
    // The platform handle 9 is not restored; it would mean nothing in another process.
    EXPECT_EQ(restored->fontHandle(), 0u);
    EXPECT_EQ(restored->info(), sampleInfo());
    ASSERT_NE(restored->glyphSource(), nullptr);
    // The fraction is lost in the first save alone: 12.7 is stored as 12, comes back as 12.0 and
    // is stored as 12 again.
    EXPECT_EQ(drvtest::storeRecord(restored), bytes) << "save, restore, save is byte-identical";
}

TEST_F(FontImpTest, ImplementationRoundTripsEverywhere)
{
    // Whole degrees, so that the restored copy is equal.
    TestFontImp withSource(3, sampleInfo(), sampleRequest(30.0f));
    withSource.setGlyphSource(new FakeGlyphSource);
    GFontInfo noFace = sampleInfo();
    noFace.faceName = RWCString();
    TestFontImp withoutSource(3, noFace, sampleRequest(0.0f));
    withoutSource.setGlyphSource(nullptr);
    EXPECT_EQ(withoutSource.binaryStoreSize(), 12u + 110 + 14);

    drvtest::TempDir dir("fontimp");
    // The second implementation covers the smallest form, with no face name and a null glyph
    // source, in each stream format as well as in a file.
    for (TestFontImp* imp : {&withSource, &withoutSource}) {
        EXPECT_EQ(drvtest::storeRecord(imp).size(), imp->recursiveStoreSize());
        EXPECT_EQ(drvtest::storeRecordInFile(imp, dir / "imp.bin").size(), imp->recursiveStoreSize());
        for (const auto& f : drvtest::allStreamFormats) {
            SCOPED_TRACE(f.name);
            bool ok = false;
            std::unique_ptr<RWCollectable> back(
                drvtest::restoreRecord(drvtest::storeRecord(imp, f.format), f.format, &ok));
            ASSERT_TRUE(ok);
            auto* restored = dynamic_cast<GFontImp*>(back.get());
            ASSERT_NE(restored, nullptr);
            EXPECT_EQ(restored->equalTo(imp), 1);
        }
    }
    // Request flags and the third angle take no part in equality; a style does.
    GFontRequest r = sampleRequest(30.0f);
    r.requestFlags = 0;
    r.thirdAngle = 7.0f;
    // The platform handle differs too, 4 against 3, and likewise does not count in the comparison.
    TestFontImp other(4, sampleInfo(), r);
    other.setGlyphSource(new FakeGlyphSource);
    EXPECT_EQ(withSource.equalTo(&other), 1);
    TestFontImp bold(4, sampleInfo(), [] {
        GFontRequest b = sampleRequest(30.0f);
        b.requestedWeight = 900;
        return b;
    }());
    bold.setGlyphSource(new FakeGlyphSource);
    EXPECT_EQ(withSource.equalTo(&bold), 0);
    EXPECT_EQ(withoutSource.equalTo(&withSource), 0);
}

TEST_F(FontImpTest, HandleStoredForm)
{
    drvtest::TestRenderSession session;
    auto* imp = new TestFontImp(1, sampleInfo(), sampleRequest());
    imp->setGlyphCount(17);
    GFont bound(imp, &session);
    bound.setSerial(5);
    GFont unbound(imp, nullptr);
    unbound.setSerial(6);
    GFont empty(nullptr, &session);
    empty.setSerial(7);

    struct Case {
        const char* name;
        const GFont* font;
        std::uint32_t serial;
        std::uint32_t handle;
        std::uint32_t id;
        std::uint32_t count;
    };
    // The session's handle, the id and the glyph count are stored only when the font has both a
    // session and an implementation. If either is missing, all three are 0.
    const Case cases[] = {
        {"bound to a session", &bound, 5, 0x51, imp->uniqueId(), 17},
        {"without session", &unbound, 6, 0, 0, 0},
        {"without implementation", &empty, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the block because the temporary directory ends with it; the bytes have
        // to outlast the file.
        std::string bytes;
        {
            drvtest::TempDir dir("fonthandle");
            bytes = drvtest::storeRecordInFile(c.font, dir / "h.bin");
        }
        const std::string body =
            drvtest::LeBytes{}.objectPart(1, 0, c.serial).u32(1).u32(c.handle).u32(c.id).u32(c.count).out;
        // The first 12 bytes precede the handle's own data and are left out of the comparison. The
        // restore below skips the same 12.
        EXPECT_EQ(bytes.substr(12), body);
        EXPECT_EQ(bytes.size(), c.font->recursiveStoreSize());
    }
    EXPECT_EQ(imp->markedForSaving(), 1) << "saving a bound handle marks its implementation";
    EXPECT_EQ(session.fontDatabase()->contains(imp->uniqueId()), 1) << "and registers it once";
    EXPECT_EQ(imp->shareCount(), 3) << "two handles and the database";

    // A restored handle keeps the stored values for the font database and
    // has no implementation of its own.
    GFont restored(imp, nullptr);
    drvtest::TempDir dir("fontrestore");
    drvtest::storeRecordInFile(&bound, dir / "h.bin");
    RWFile in((dir / "h.bin").c_str(), "rb");
    // restoreGuts reads just the object's own data, so the file has to be placed behind the
    // leading 12 bytes first.
    in.SeekTo(12);
    restored.restoreGuts(in);
    EXPECT_FALSE(in.Error());
    EXPECT_EQ(restored.implementation(), nullptr);
    EXPECT_EQ(restored.restoredSessionHandle(), 0x51u);
    EXPECT_EQ(restored.restoredUniqueId(), imp->uniqueId());
    EXPECT_EQ(restored.restoredGlyphCount(), 17u);
    // Constructing restored had raised the count to 4. Back at 3, it shows that restoring let go
    // of the implementation the handle had before.
    EXPECT_EQ(imp->shareCount(), 3);
}

} // namespace
