// Display strings, the booklet list and the page transform.

#include "AttributeTestSupport.h"
#include "GBookletComposite.h"
#include "GDisplayString.h"
#include "GDisplayStringAttribute.h"
#include "GTransformAttribute.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using drvtest::LeBytes;
using drvtest::restoreInto;
using drvtest::storeRecord;
using namespace attrtest;

namespace {

TEST(GDisplayString, NullTextsAreEmptyAndEqualityIsByteExact)
{
    // Null pointers are accepted for both texts and read back as empty strings.
    GDisplayString empty(0, nullptr, nullptr);
    EXPECT_EQ(empty.stringId(), 0);
    EXPECT_EQ(empty.text(), RWCString(""));
    EXPECT_EQ(empty.resourceLibrary(), RWCString(""));

    GDisplayString lower(12, "Tray 1", "res.dll"), upper(12, "TRAY 1", "res.dll"),
        same(12, "Tray 1", "res.dll");
    // The two differ only in letter case, which is enough to make them unequal.
    EXPECT_FALSE(lower.equalTo(&upper));
    EXPECT_TRUE(lower.equalTo(&same));
    same.setStringId(13);
    EXPECT_FALSE(lower.equalTo(&same));
}

TEST(GDisplayString, StoresTheLibraryBeforeTheText)
{
    GDisplayString d(0x1234, "Text", "Lib");
    d.setSerial(0x55);
    std::string bytes = storeRecord(&d);
    LeBytes body;
    // Strings are stored as a 32-bit length followed by their characters without a terminator, and
    // the string id comes last in 16 bits.
    body.u32(1).u32(0).u32(0x55).u32(1).u32(3).raw("Lib").u32(4).raw("Text").u16(0x1234);
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(LeBytes().object(GClassId::GDisplayString, body.out).out),
                                   drvtest::toBytes(bytes)));
    // The size covers the body without the object wrapper: 12 for the first three 32-bit values,
    // 14 for the next one, two lengths and the id, then 3 and 4 characters, 33 in all.
    EXPECT_EQ(d.binaryStoreSize(), 12u + 14u + 3u + 4u);
}

TEST(GDisplayStringAttribute, NeverReachesAPeripheralAndEditsInPlace)
{
    GDisplayStringAttribute a(7, "Bin", "lib", 40);
    RecordingPeripheral p;
    EXPECT_EQ(a.accept(&p), 0);
    EXPECT_TRUE(p.visits.empty());

    // Cleared first, so that a flag raised by the edit below would show.
    a.setChanged(0);
    // The pointer leads to the string the attribute holds, not to a copy. An edit through it
    // bypasses the attribute, so its changed flag stays 0 and a caller who needs the flag must set
    // it.
    a.displayString()->setText("Output bin");
    EXPECT_EQ(a.displayString()->text(), RWCString("Output bin"));
    EXPECT_EQ(a.changed(), 0);

    GDisplayStringAttribute b(7, "Output bin", "lib", 40);
    EXPECT_TRUE(a.equalTo(&b));
    GDisplayString other(8, "x", nullptr);
    other.setKey(3);
    b.setDisplayString(other);
    EXPECT_EQ(b.displayString()->key(), 3u); // assignment takes the key too
    EXPECT_FALSE(a.equalTo(&b));
    EXPECT_EQ(GDisplayStringAttribute(1, "t", "l").key(), 0u);
}

TEST(GBookletComposite, ValuesByIndex)
{
    GBookletComposite empty;
    EXPECT_EQ(empty.entries(), 0);
    EXPECT_EQ(empty.valueAt(0), -1);

    GBookletComposite list(4, 9);
    list.appendPair(3, 5);
    // Entries count single values, not pairs: one appended pair makes two.
    EXPECT_EQ(list.entries(), 2);
    EXPECT_EQ(list.valueAt(0), 3);
    EXPECT_EQ(list.valueAt(1), 5);
    EXPECT_EQ(list.valueAt(2), -1);
    EXPECT_EQ(list.valueAt(-1), -1);
    list.addPair(6, -1);
    // An index without a value also gives -1, so this result alone cannot tell a stored -1 from a
    // missing entry.
    EXPECT_EQ(list.valueAt(3), -1);
    EXPECT_EQ(list.selector(), 4);
    // The list offers no iterator, so callers must expect null and walk it with entries() and
    // valueAt().
    EXPECT_EQ(list.newIterator(), nullptr);
    RecordingPeripheral p;
    // Accept answers 1 without visiting the peripheral, where the display string attribute answers
    // 0.
    EXPECT_EQ(list.accept(&p), 1);
    EXPECT_TRUE(p.visits.empty());
}

TEST(GBookletComposite, EqualityIgnoresTheAuxiliaryValueAndCopiesAreIndependent)
{
    // Same selector, different auxiliary values: 100 and 200 must not affect equality.
    GBookletComposite a(1, 100), b(1, 200);
    a.appendPair(1, 2);
    b.appendPair(1, 2);
    EXPECT_TRUE(a.equalTo(&b));
    b.appendPair(3, 4);
    EXPECT_FALSE(a.equalTo(&b));

    // Held on the heap so that it can be destroyed before the copy is read; storage shared between
    // the two would then be gone.
    auto original = std::make_unique<GBookletComposite>(2, 0);
    original->appendPair(7, 8);
    GBookletComposite copy(*original);
    original->appendPair(9, 10);
    EXPECT_EQ(copy.entries(), 2);
    original.reset();
    EXPECT_EQ(copy.valueAt(1), 8);
}

TEST(GBookletComposite, RestoreReadsTheHeaderWhateverTheVersion)
{
    // attribute part, version, selector 11, auxiliary 22, count 2, values 5 and 6
    auto stored = [](std::uint32_t version) {
        LeBytes body;
        body.attributePart(0, 0, 1).u32(version).u16(11).u16(22).u32(2).u16(5).u16(6);
        return LeBytes().object(GClassId::GBookletComposite, body.out).out;
    };
    // In version 3 the selector and auxiliary are still taken from the record, but its values 5
    // and 6 are not: the list keeps 40 and 41.
    struct Case {
        const char* name;
        std::uint32_t version;
        std::vector<std::int16_t> values;
    } cases[] = {
        {"version 1 is read in full", 1, {5, 6}},
        {"version 2 is read in full", 2, {5, 6}},
        {"version 3 keeps the values it had", 3, {40, 41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBookletComposite list(1, 1);
        // Filled beforehand so that values left alone can be told from values read. Both sets have
        // two members, so the count alone would not show the difference.
        list.appendPair(40, 41);
        // The restore reports success even for version 3, so a caller cannot learn from the result
        // that the values were not read.
        ASSERT_TRUE(restoreInto(stored(c.version), list));
        EXPECT_EQ(list.selector(), 11);
        EXPECT_EQ(list.auxiliary(), 22);
        ASSERT_EQ(list.entries(), 2);
        EXPECT_EQ(list.valueAt(0), c.values[0]);
        EXPECT_EQ(list.valueAt(1), c.values[1]);
    }
}

TEST(GTransformAttribute, DefaultsAndDispatch)
{
    GTransformAttribute t;
    // The arguments start with values unlike the defaults, so a getter that handed them back
    // untouched would fail.
    GPoint origin(9, 9);
    GScaleFactors scale(3.0f, 3.0f);
    EXPECT_EQ(t.angle(), 0);
    EXPECT_EQ(t.origin(origin), GPoint(0, 0));
    EXPECT_EQ(t.scale(scale), GScaleFactors(1.0f, 1.0f));
    EXPECT_EQ(t.key(), 0u);
    RecordingPeripheral p;
    p.answers[&t] = 2;
    EXPECT_EQ(t.accept(&p), 2);
    // Stops the test here if nothing was recorded, since visits[0] would then be out of range.
    ASSERT_EQ(p.visits.size(), 1u);
    EXPECT_EQ(p.visits[0].operation, "transform");
}

TEST(GTransformAttribute, ComposeScalesTheInnerOriginAndTruncates)
{
    struct Case {
        const char* name;
        GTransformAttribute outer, inner;
        std::int16_t angle;
        GPoint origin;
        GScaleFactors scale;
    } cases[] = {
        {"5.5 and -3.5 truncate toward zero",
         GTransformAttribute(90, GPoint(100, 50), GScaleFactors(0.5f, 0.5f)),
         GTransformAttribute(180, GPoint(11, -7), GScaleFactors(2.0f, 1.0f)), 270, GPoint(105, 47),
         GScaleFactors(1.0f, 0.5f)},
        {"angles are not reduced modulo 360", GTransformAttribute(270, GPoint(0, 0), GScaleFactors()),
         GTransformAttribute(270, GPoint(0, 0), GScaleFactors()), 540, GPoint(0, 0), GScaleFactors()},
        {"origins wrap in 16 bits", GTransformAttribute(0, GPoint(32767, -32768), GScaleFactors()),
         GTransformAttribute(0, GPoint(1, -1), GScaleFactors()), 0, GPoint(-32768, 32767), GScaleFactors()},
        {"a product beyond 32 bits saturates before it wraps",
         GTransformAttribute(0, GPoint(0, 0), GScaleFactors(1e30f, std::numeric_limits<float>::quiet_NaN())),
         GTransformAttribute(0, GPoint(2, 3), GScaleFactors()), 0, GPoint(-1, 0),
         GScaleFactors(1e30f, std::numeric_limits<float>::quiet_NaN())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GTransformAttribute r = composeTransforms(c.outer, c.inner);
        GPoint origin;
        GScaleFactors scale;
        EXPECT_EQ(r.angle(), c.angle);
        EXPECT_EQ(r.origin(origin), c.origin);
        r.scale(scale);
        EXPECT_EQ(scale.x(), c.scale.x());
        if (c.scale.y() == c.scale.y()) { // NaN compares unequal to itself
            EXPECT_EQ(scale.y(), c.scale.y());
        }
        // The result is an attribute of its own, with key 0 and already marked changed.
        EXPECT_EQ(r.key(), 0u);
        EXPECT_EQ(r.changed(), 1);
    }
}

} // namespace
