// Media and media pools: derived values, equality, the pool searches and
// the one rule for paper size codes.

#include "GCustomMediaSize.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GMediaPoolIterator.h"
#include "GPaperSizeCode.h"
#include "GSettingKeys.h"
#include "GValueAttribute.h"
#include "RWBoundsErr.h"
#include "RecordingPeripheral.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks what a medium derives from its geometry, how media compare, and how a pool finds its
// entries by orientation, resolution, size range or size code. Most pool tests start from
// samplePool, whose near-duplicate entries make a search that ignores one criterion return an
// extra or wrong name. Searches with select hand back an iterator that names() drains into a list,
// so order and content are compared together. The last test ties the ranges of size codes to a
// medium built from a custom size record. Widths and heights are in dots at the medium's own
// resolution.
GMedia* medium(const char* name, int w, int h, std::int32_t orientation, std::int16_t code,
               std::uint16_t xres = 600, std::uint16_t yres = 600)
{
    // The printable area is 200 dots smaller than the paper on both axes and starts at (100, 100),
    // which leaves a margin of 100 on every side. Letter at 5100 x 6600 gets 4900 x 6400.
    return new GMedia(name, GPoint(w, h), GPoint(w - 200, h - 200), GPoint(100, 100), orientation, code, xres,
                      yres, SettingKey::defaultMedium);
}

// A pool in which the searches have something to skip at every turn.
std::unique_ptr<GMediaPool> samplePool()
{
    auto pool = std::make_unique<GMediaPool>(189);
    // The order of appending matters: the searches report entries in pool order, and the tests
    // address Letter as index 0. Add new entries at the end, and check the expected lists for
    // portrait media at 600 dpi.
    pool->append(medium("Letter", 5100, 6600, 0, 1));
    pool->append(medium("Letter 300", 2550, 3300, 0, 1, 300, 300));
    pool->append(medium("Letter landscape", 6600, 5100, 90, 1));
    pool->append(medium("A4", 4960, 7015, 0, 9));
    pool->append(medium("Letter twin", 5100, 6600, 0, 1, 600, 600)); // the same code again
    pool->append(medium("Max", 7200, 10200, 0, GPaperSizeCode::maximumCustom));
    pool->append(medium("Min", 1800, 3000, 0, GPaperSizeCode::minimumCustom));
    pool->append(medium("Letter 600x300", 5100, 3300, 0, 1, 600, 300));
    // A width of -5 falls outside a size range that starts at 0, and the lookup by code 77 must
    // pass over it as well.
    pool->append(medium("Negative", -5, 6600, 0, 77));
    return pool;
}

std::vector<std::string> names(GMediaPoolIterator& it)
{
    std::vector<std::string> out;
    // Draining leaves the iterator past its end, where key() throws; the next advance() starts a
    // new walk from the first match.
    while (it.advance())
        out.push_back(it.medium()->name().data());
    return out;
}

TEST(Media, DefaultsDerivedValuesAndEquality)
{
    GMedia a, b;
    EXPECT_EQ(a.key(), 190u);
    EXPECT_EQ(a.xResolution(), 600);
    EXPECT_EQ(a.yResolution(), 600);
    EXPECT_EQ(a.sizeCode(), 0);
    EXPECT_TRUE(a.equalTo(&b));

    GMedia letter("Letter", GPoint(5100, 6600), GPoint(4900, 6400), GPoint(100, 100), 0, 1, 600, 600, 190);
    GRect r;
    // The far corner is the origin plus the printable size: 100 + 4900 = 5000 and 100 + 6400 =
    // 6500. The far margins are what remains of the paper beyond it, 5100 - 5000 and 6600 - 6500.
    EXPECT_EQ(letter.printableRect(r), GRect(100, 100, 5000, 6500));
    EXPECT_EQ(letter.printableFarCorner(), GPoint(5000, 6500));
    EXPECT_EQ(letter.farMargins(), GPoint(100, 100));
    // 16-bit arithmetic wraps.
    GMedia wide("w", GPoint(-32768, 0), GPoint(32767, 0), GPoint(1, 0), 0, 1, 600, 600, 190);
    // 1 + 32767 is 32768, which a signed 16-bit coordinate holds as -32768. The paper width is
    // also -32768, so the far margin below is the difference of two equal numbers, 0.
    EXPECT_EQ(wide.printableFarCorner().x(), -32768);
    EXPECT_EQ(wide.farMargins().x(), 0);

    // Rows below repeat these arguments with a single one changed, so a row that compares equal
    // points straight at the field equalTo leaves out.
    const GMedia base("P", GPoint(10, 20), GPoint(8, 18), GPoint(1, 1), 90, 5, 600, 600, 190, 7, "aux", "Plain");
    struct Case {
        const char* name;
        GMedia other;
    } differing[] = {
        {"name", GMedia("Q", GPoint(10, 20), GPoint(8, 18), GPoint(1, 1), 90, 5, 600, 600, 190, 7, "aux", "Plain")},
        {"size", GMedia("P", GPoint(11, 20), GPoint(8, 18), GPoint(1, 1), 90, 5, 600, 600, 190, 7, "aux", "Plain")},
        {"origin", GMedia("P", GPoint(10, 20), GPoint(8, 18), GPoint(1, 2), 90, 5, 600, 600, 190, 7, "aux", "Plain")},
        {"orientation", GMedia("P", GPoint(10, 20), GPoint(8, 18), GPoint(1, 1), 0, 5, 600, 600, 190, 7, "aux", "Plain")},
        {"x resolution", GMedia("P", GPoint(10, 20), GPoint(8, 18), GPoint(1, 1), 90, 5, 300, 600, 190, 7, "aux", "Plain")},
        {"key", GMedia("P", GPoint(10, 20), GPoint(8, 18), GPoint(1, 1), 90, 5, 600, 600, 259, 7, "aux", "Plain")},
        {"aux value", GMedia("P", GPoint(10, 20), GPoint(8, 18), GPoint(1, 1), 90, 5, 600, 600, 190, 8, "aux", "Plain")},
        {"aux name", GMedia("P", GPoint(10, 20), GPoint(8, 18), GPoint(1, 1), 90, 5, 600, 600, 190, 7, "Aux", "Plain")},
        {"media type", GMedia("P", GPoint(10, 20), GPoint(8, 18), GPoint(1, 1), 90, 5, 600, 600, 190, 7, "aux", "Bond")},
        {"size code", GMedia("P", GPoint(10, 20), GPoint(8, 18), GPoint(1, 1), 90, 6, 600, 600, 190, 7, "aux", "Plain")},
    };
    for (const Case& c : differing) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(base.equalTo(&c.other));
    }
    GMedia copy(base);
    EXPECT_TRUE(copy.equalTo(&base));
    // A copy carries the serial of its source along; it is not a fresh medium in that respect.
    EXPECT_EQ(copy.serial(), base.serial());
    // The aux name is set from a C string; null clears it.
    copy.setAuxName("Aux");
    EXPECT_EQ(std::string(copy.auxName().data()), "Aux");
    // Index 7 is the "aux name" row, so a row inserted before it breaks this check. \"Aux\"
    // against \"aux\" also shows that the comparison heeds case.
    EXPECT_TRUE(copy.equalTo(&differing[7].other));
    copy.setAuxName(nullptr);
    EXPECT_EQ(copy.auxName().length(), 0u);
    copy.setAuxName("aux");
    EXPECT_TRUE(copy.equalTo(&base));

    drvtest::RecordingPeripheral peripheral(1);
    // The answer 4 is set up in advance, so getting it back from accept shows that the visit
    // reached visitMedia and that its result was passed on unchanged.
    peripheral.answerOperation("visitMedia", 4);
    EXPECT_EQ(copy.accept(&peripheral), 4);
    EXPECT_EQ(peripheral.operations(), std::vector<std::string>{"visitMedia"});
}

TEST(Media, NormalizeDegrees)
{
    // Results lie in 0 to 359, also for negative input: -361 leaves a remainder of -1, and adding
    // 360 gives 359, while -360 must give 0 and not 360. INT32_MIN leaves -128, hence 232, and
    // INT32_MAX leaves 127.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 0},     {90, 90},   {359, 359}, {360, 0},    {450, 90},  {720, 0},
        {-90, 270}, {-360, 0},  {-361, 359}, {-1, 359},  {INT32_MIN, 232}, {INT32_MAX, 127},
    };
    for (auto [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(normalizeDegrees(in), out);
    }
}

TEST(MediaPool, SearchesByOrientationResolutionAndSizeRange)
{
    auto pool = samplePool();
    // Both ends of the range are inclusive, and width and height are tested separately. With a
    // minimum width of 5101, Letter (5100), A4 (4960) and Min (1800) drop out and only Max (7200)
    // is left; a range from -10 to 0 lets in the width -5.
    struct Case {
        const char* name;
        std::int32_t orientation;
        std::uint16_t x, y;
        GPoint min, max;
        std::vector<std::string> expected;
    } cases[] = {
        {"portrait at 600 over every size", 0, 600, 600, GPoint(0, 0), GPoint(32767, 32767),
         {"Letter", "A4", "Letter twin", "Max", "Min"}},
        {"range exactly one size, inclusive", 0, 600, 600, GPoint(5100, 6600), GPoint(5100, 6600),
         {"Letter", "Letter twin"}},
        {"landscape", 90, 600, 600, GPoint(0, 0), GPoint(32767, 32767), {"Letter landscape"}},
        {"300 dpi", 0, 300, 300, GPoint(0, 0), GPoint(32767, 32767), {"Letter 300"}},
        {"mixed resolutions must both match", 0, 600, 300, GPoint(0, 0), GPoint(32767, 32767), {"Letter 600x300"}},
        {"one dot too narrow", 0, 600, 600, GPoint(5101, 0), GPoint(32767, 32767), {"Max"}},
        {"negative range reaches the negative width", 0, 600, 600, GPoint(-10, 0), GPoint(0, 32767), {"Negative"}},
        {"no orientation tolerance", 180, 600, 600, GPoint(0, 0), GPoint(32767, 32767), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller owns the iterator that select returns, hence the unique_ptr; the pool has to
        // outlive it.
        std::unique_ptr<GMediaPoolIterator> it(pool->select(c.orientation, c.x, c.y, c.min, c.max));
        EXPECT_EQ(names(*it), c.expected);
    }
    // One resolution for both axes.
    std::unique_ptr<GMediaPoolIterator> it(pool->select(90, 600, GPoint(0, 0), GPoint(32767, 32767)));
    EXPECT_EQ(names(*it), std::vector<std::string>{"Letter landscape"});
}

TEST(MediaPool, IteratorRestartsAfterTheEndAndGuardsItsPosition)
{
    auto pool = samplePool();
    // This range matches two entries that are not neighbours, Letter at index 0 and Letter twin at
    // index 4, so a walk has to skip what lies between them.
    std::unique_ptr<GMediaPoolIterator> it(pool->select(0, 600, GPoint(5100, 6600), GPoint(5100, 6600)));
    // A new iterator stands before its first match, so there is no current entry until advance()
    // has returned 1. The same holds after the end and after reset().
    EXPECT_THROW(it->key(), RWBoundsErr);
    const std::vector<std::string> once = names(*it);
    EXPECT_THROW(it->key(), RWBoundsErr);
    EXPECT_EQ(names(*it), once);

    // Copies walk on their own.
    ASSERT_EQ(it->advance(), 1);
    // The copy takes over the position on Letter. Moving it on to Letter twin must leave the
    // original where it was.
    GMediaPoolIterator copy(*it);
    ASSERT_EQ(copy.advance(), 1);
    EXPECT_EQ(copy.medium()->name(), RWCString("Letter twin"));
    EXPECT_EQ(it->medium()->name(), RWCString("Letter"));
    it->reset();
    EXPECT_THROW(it->key(), RWBoundsErr);

    // Replacing: a medium takes the place, anything else changes nothing.
    ASSERT_EQ(it->advance(), 1);
    // The refused attribute must leave Letter in place, so the iterator still has a medium to
    // show.
    it->replaceCurrent(new GValueAttribute(1, 2));
    EXPECT_EQ(it->medium()->name(), RWCString("Letter"));
    it->replaceCurrent(medium("Letter new", 5100, 6600, 0, 1));
    // The replacement goes into the pool itself, at the index where the iterator stood. The class
    // is checked first because the cast on the next line is unchecked.
    EXPECT_EQ(pool->at(0)->isA(), GClassId::GMedia);
    EXPECT_EQ(static_cast<GMedia*>(pool->at(0))->name(), RWCString("Letter new"));
}

TEST(MediaPool, FindBySizeCode)
{
    auto pool = samplePool();
    struct Case {
        const char* name;
        std::int16_t code;
        std::int32_t orientation;
        std::uint16_t x, y;
        const char* expected; // null: none
    } cases[] = {
        {"first of two with the same code", 1, 0, 600, 600, "Letter"},
        {"other orientation", 1, 90, 600, 600, "Letter landscape"},
        {"other resolution", 1, 0, 300, 300, "Letter 300"},
        {"mixed resolution", 1, 0, 600, 300, "Letter 600x300"},
        {"largest custom size entry", GPaperSizeCode::maximumCustom, 0, 600, 600, "Max"},
        {"smallest custom size entry", GPaperSizeCode::minimumCustom, 0, 600, 600, "Min"},
        {"negative width is never found", 77, 0, 600, 600, nullptr},
        {"no such code", 42, 0, 600, 600, nullptr},
        {"code at no such orientation", 9, 270, 600, 600, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result still belongs to the pool and must not be deleted. Code, orientation and both
        // resolutions have to match, and among several matches the first in pool order wins, so
        // Letter hides Letter twin.
        GMedia* found = pool->findBySizeCode(c.code, c.orientation, c.x, c.y);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr);
            // Leaving here keeps the null expected name out of the RWCString comparison below.
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name(), RWCString(c.expected));
    }
    // With a single resolution it applies to both axes, so the 600 x 300 entry with the same code
    // is not a match for 300.
    EXPECT_EQ(pool->findBySizeCode(1, 0, 300)->name(), RWCString("Letter 300"));
    GMediaPool empty;
    EXPECT_EQ(empty.findBySizeCode(1, 0, 600), nullptr);
}

TEST(MediaPool, HoldsOnlyMediaAndCopiesAsAPool)
{
    GMediaPool pool;
    EXPECT_EQ(pool.key(), 0u);
    pool.append(new GValueAttribute(1, 2)); // refused: no medium
    EXPECT_EQ(pool.entries(), 0);
    pool.append(medium("Letter", 5100, 6600, 0, 1));
    pool.append(medium("A4", 4960, 7015, 0, 9));
    // A4 is made current so that the deep copy has a selection to carry over.
    pool.setCurrent(pool.at(1));
    EXPECT_EQ(pool.memberClassId(), GClassId::GMedia);

    std::unique_ptr<GObject> copy(pool.deepCopy());
    // The cast only succeeds if deepCopy built a real pool; a copy of a base class type would have
    // lost the searches.
    auto* copied = dynamic_cast<GMediaPool*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->equalTo(&pool));
    EXPECT_NE(copied->at(0), pool.at(0)); // deep: nothing shared
    // The copy's current entry has to be its own A4. Had the pointer been taken over as it was, it
    // would refer to an entry of the original pool.
    EXPECT_EQ(copied->current(), copied->at(1));
    EXPECT_EQ(copied->findBySizeCode(9, 0, 600), copied->at(1));

    // Unlike deepCopy, the copy constructor shares the entries, so a change to a medium shows in
    // both pools.
    GMediaPool shared(pool);
    EXPECT_EQ(shared.at(0), pool.at(0));
    // An enumeration of the same choices is not a pool.
    GEnumAttribute plain;
    plain.append(medium("Letter", 5100, 6600, 0, 1));
    EXPECT_FALSE(GMediaPool().equalTo(&plain));
}

// The paper size code means one thing wherever it is carried: a custom
// size's id is the code of the medium built for it, and the two limit
// entries are pool entries, never user sizes.
TEST(PaperSizeCode, OneRuleForEveryHolder)
{
    // The rows sit on the edges of the ranges: standard codes run from 1 to 16383 (0x3FFF), custom
    // ones from 16384 (0x4000) to 17383, and 17384 and 17385 are the two limits. Zero, negative
    // codes and 17386 belong to no group.
    struct Case {
        std::int16_t code;
        bool standard, custom, limit;
    } cases[] = {
        {0, false, false, false},      {1, true, false, false},       {0x3FFF, true, false, false},
        {0x4000, false, true, false},  {16385, false, true, false},   {17383, false, true, false},
        {17384, false, false, true},   {17385, false, false, true},   {17386, false, false, false},
        {-1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GPaperSizeCode::isStandard(c.code), c.standard);
        EXPECT_EQ(GPaperSizeCode::isCustom(c.code), c.custom);
        EXPECT_EQ(GPaperSizeCode::isCustomLimit(c.code), c.limit);
    }

    // A medium for a custom size carries the record's id, found again by it.
    GCustomMediaSize custom(GPaperSizeCode::firstUserCustom, "Card", GCustomMediaSize::millimetre, 100, 150, 0);
    // At 25.4 mm to the inch, 100 mm at 600 dpi is 2362.2 dots and 150 mm is 3543.3; the fractions
    // go, which gives the 2362 x 3543 expected below.
    const GCustomMediaSize::Size dots = custom.sizeInDots(600, 600);
    GMediaPool pool;
    pool.append(new GMedia(custom.name().data(),
                           GPoint(static_cast<int>(dots.width), static_cast<int>(dots.height)), GPoint(0, 0),
                           GPoint(0, 0), 0, custom.id(), 600, 600, SettingKey::defaultMedium));
    GMedia* found = pool.findBySizeCode(custom.id(), 0, 600);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->size(), GPoint(2362, 3543));
    EXPECT_TRUE(GPaperSizeCode::isCustom(found->sizeCode()));
}

} // namespace
