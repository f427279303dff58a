// The four setting attributes: range correction and clamping, the value
// helpers, string equality, dispatch, and the changed-flag rules.

#include "AttributeTestSupport.h"
#include "GRangeAttribute.h"
#include "GStringAttribute.h"
#include "GValue32Attribute.h"
#include "GValueAttribute.h"

#include <gtest/gtest.h>

using namespace attrtest;

namespace {

// The fields stand in the order of the first four constructor arguments of GRangeAttribute, and
// the case tables fill them by position, so reordering them would silently change every case.
struct Range {
    std::int16_t minimum, maximum, step, value;
};

// Uses EXPECT rather than ASSERT, so one wrong field doesn't hide the others.
void expectRange(const GRangeAttribute& r, Range want)
{
    EXPECT_EQ(r.minimum(), want.minimum);
    EXPECT_EQ(r.maximum(), want.maximum);
    EXPECT_EQ(r.step(), want.step);
    EXPECT_EQ(r.value(), want.value);
}

TEST(GRangeAttribute, ConstructorCorrectsItsArguments)
{
    // The first case also fixes the order of correction: the maximum 5 is raised to 10 before the
    // value 20 is clamped, which gives 10. Clamping against the uncorrected maximum would give 5.
    struct Case {
        const char* name;
        Range given, expected;
    } cases[] = {
        {"maximum below minimum is raised, value clamped, step 0 becomes 1", {10, 5, 0, 20}, {10, 10, 1, 10}},
        {"value below the range", {0, 100, 5, -3}, {0, 100, 5, 0}},
        {"value above the range", {0, 100, 5, 250}, {0, 100, 5, 100}},
        {"a negative step is kept", {-5, 5, -2, 1}, {-5, 5, -2, 1}},
        {"the extremes of 16 bits", {-32768, 32767, 1, -32768}, {-32768, 32767, 1, -32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GRangeAttribute r(c.given.minimum, c.given.maximum, c.given.step, c.given.value, 7);
        expectRange(r, c.expected);
        EXPECT_EQ(r.key(), 7u);
    }
    // The default range holds only 0, yet its step is 1, in line with the correction of a zero
    // step above.
    expectRange(GRangeAttribute(), {0, 0, 1, 0});
}

TEST(GRangeAttribute, SettersKeepTheBoundsOrderedButOnlySomeClampTheValue)
{
    GRangeAttribute r(0, 10, 1, 8, 1);
    r.setMaximum(5);
    EXPECT_EQ(r.value(), 8); // not corrected
    EXPECT_EQ(r.isInRange(8), 0);
    // Clamping happens when a value is set, against the bounds of that moment, so even storing the
    // same 8 again brings it down to 5.
    r.setValue(8);
    EXPECT_EQ(r.value(), 5);

    // A maximum below the minimum stops at the minimum, here 0, and leaves a range of one value.
    r.setMaximum(-4);
    EXPECT_EQ(r.maximum(), 0);
    GRangeAttribute s(0, 20, 1, 0, 1);
    // The mirror case: minimum 50 stops at maximum 20, so 20 is the only value left, both bounds
    // count as in range, and -100 is clamped up to 20.
    s.setMinimum(50);
    EXPECT_EQ(s.minimum(), 20);
    EXPECT_EQ(s.isInRange(20), 1);
    s.setValue(-100);
    EXPECT_EQ(s.value(), 20);
}

TEST(GRangeAttribute, StepsClampAtTheEnds)
{
    // In the wrap cases the sum needs more than 16 bits: 32767 + 32767 is 65534, which would wrap
    // to -2. That lies inside the range, so a clamp applied after the wrap could not catch it.
    // Going down, -65535 would wrap to 1.
    struct Case {
        const char* name;
        Range start;
        bool up;
        std::int16_t expected;
    } cases[] = {
        {"increment past the maximum stops at it", {0, 10, 3, 9}, true, 10},
        {"increment at the maximum", {0, 10, 3, 10}, true, 10},
        {"decrement at the minimum", {0, 10, 3, 0}, false, 0},
        {"an ordinary step", {0, 10, 3, 4}, false, 1},
        {"no 16-bit wrap before clamping", {-32768, 32767, 32767, 32767}, true, 32767},
        {"no 16-bit wrap going down", {-32768, 32767, 32767, -32768}, false, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GRangeAttribute r(c.start.minimum, c.start.maximum, c.start.step, c.start.value, 1);
        c.up ? r.increment() : r.decrement();
        EXPECT_EQ(r.value(), c.expected);
    }
    GRangeAttribute r(0, 10, 3, 4, 1);
    // Unlike the constructor, setStep keeps a zero step, so increment leaves 4 where a step
    // corrected to 1 would give 5.
    r.setStep(0);
    r.increment();
    EXPECT_EQ(r.value(), 4);
}

TEST(GValueAttribute, BooleanHelpers)
{
    GValueAttribute v(0, 1);
    EXPECT_EQ(v.isZero(), 1);
    // setBool stores 1 for any nonzero argument and returns what it stored, while setValue below
    // keeps -1 as it is and only asBool reduces it to 1.
    EXPECT_EQ(v.setBool(5), 1);
    EXPECT_EQ(v.value(), 1);
    EXPECT_EQ(v.setBool(0), 0);
    EXPECT_EQ(v.setValue(-1), -1);
    EXPECT_EQ(v.asBool(), 1);
    EXPECT_EQ(v.isZero(), 0);
}

TEST(GStringAttribute, NullGivesEmptyAndCaseCounts)
{
    GStringAttribute s("abc", 3);
    s.setValue(static_cast<const char*>(nullptr));
    EXPECT_EQ(s.value(), RWCString(""));
    EXPECT_EQ(GStringAttribute(static_cast<const char*>(nullptr), 1).value(), RWCString(""));
    // Each unequal object differs from lower in one respect only, letter case or key; the equal
    // one is built from an RWCString instead of a C string.
    GStringAttribute lower("abc", 3), upper("ABC", 3), otherKey("abc", 4), same(RWCString("abc"), 3);
    EXPECT_FALSE(lower.equalTo(&upper));
    EXPECT_FALSE(lower.equalTo(&otherKey));
    EXPECT_TRUE(lower.equalTo(&same));
}

TEST(SettingAttributes, EqualityNeedsClassKeyAndValue)
{
    // v, r and w share value 3 and key 12, so only their class can make them unequal.
    GValueAttribute v(3, 12), vSame(3, 12), vOther(4, 12);
    GRangeAttribute r(0, 10, 1, 3, 12);
    GValue32Attribute w(3, 12), wSame(3, 12);
    EXPECT_TRUE(v.equalTo(&vSame));
    EXPECT_FALSE(v.equalTo(&vOther));
    EXPECT_FALSE(v.equalTo(&r));
    EXPECT_FALSE(v.equalTo(&w));
    EXPECT_TRUE(w.equalTo(&wSame));
    EXPECT_FALSE(v.equalTo(nullptr));
    EXPECT_FALSE(GRangeAttribute(0, 10, 2, 3, 12).equalTo(&r)); // the step counts
}

TEST(SettingAttributes, EachClassCallsItsOwnVisitOrNone)
{
    GValueAttribute v(1, 1);
    GRangeAttribute r(0, 5, 1, 2, 2);
    GStringAttribute s("x", 3);
    GValue32Attribute w(9, 4);
    RecordingPeripheral p;
    // A nonzero answer shows that accept hands back the result of the visit.
    p.answers[&r] = 6;
    EXPECT_EQ(v.accept(&p), 0);
    EXPECT_EQ(r.accept(&p), 6);
    EXPECT_EQ(s.accept(&p), 0);
    EXPECT_EQ(w.accept(&p), 0);
    // ASSERT stops the test here, because the lines below index into visits.
    ASSERT_EQ(p.visits.size(), 3u); // a 32-bit value never reaches a peripheral
    EXPECT_EQ(p.visits[0].operation, "value");
    EXPECT_EQ(p.visits[0].object, &v);
    EXPECT_EQ(p.visits[1].operation, "range");
    EXPECT_EQ(p.visits[2].operation, "string");
    EXPECT_EQ(v.accept(nullptr), 0);
}

TEST(SettingAttributes, SettersLeaveTheChangedFlagAndMergeLeavesTheValue)
{
    GValueAttribute v(1, 1);
    EXPECT_EQ(v.changed(), 1); // a new setting is changed
    v.setChanged(0);
    v.setValue(5);
    // This also leaves the value at 0, which the merge below must preserve.
    v.setBool(0);
    EXPECT_EQ(v.changed(), 0);
    GRangeAttribute r(0, 5, 1, 2, 2);
    r.setChanged(0);
    r.setValue(3);
    r.increment();
    r.setMaximum(9);
    EXPECT_EQ(r.changed(), 0);

    // merge takes key, serial and flag of a different attribute, never its value.
    GValueAttribute other(7, 99);
    other.setSerial(1234);
    // The flag of v is 0 by now and that of other is still 1 from construction, so the 1 read
    // afterwards comes from the merge.
    EXPECT_EQ(v.merge(&other), 1);
    EXPECT_EQ(v.value(), 0);
    EXPECT_EQ(v.key(), 99u);
    EXPECT_EQ(v.serial(), 1234u);
    EXPECT_EQ(v.changed(), 1);
    // Equal attributes: nothing happens and 0 is returned.
    GValueAttribute a(7, 99), b(7, 99);
    // b keeps its flag of 1, so a merge that copied anything between equal attributes would show
    // in a.
    a.setChanged(0);
    EXPECT_EQ(a.merge(&b), 0);
    EXPECT_EQ(a.changed(), 0);
    EXPECT_EQ(a.merge(nullptr), 0);
}

} // namespace

namespace {

TEST(GPeripheral, IsAnAttributeWhoseVisitsAnswerZeroByDefault)
{
    RecordingPeripheral p;
    EXPECT_EQ(p.isKindOf(GClassId::GPeripheral), 1);
    EXPECT_EQ(p.isKindOf(GClassId::GAttribute), 1);
    EXPECT_EQ(p.isKindOf(GClassId::GObject), 1);
    EXPECT_EQ(p.isKindOf(GClassId::GAttributeComposite), 0);
    EXPECT_EQ(p.changed(), 1);
    EXPECT_EQ(p.visitCap(nullptr), 0);
    EXPECT_EQ(p.visitMedia(nullptr), 0);
    EXPECT_EQ(p.visitReserved(nullptr), 0);
    // The second peripheral records its visits, so its empty list proves that the 0 comes from no
    // visit being made, not from a visit that answered 0.
    RecordingPeripheral other;
    EXPECT_EQ(p.accept(&other), 0); // no current state yet: nothing to pass on
    EXPECT_TRUE(other.visits.empty());
}

} // namespace
