// Escapements from advance widths and an angle (right angles exactly, any
// other angle through the accumulated positions), setters, and the stored
// form.

#include "GTextEscapements.h"

#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Advances = GTextEscapements::Advances;

// Reads through xAt and not the raw array, so an object without an x array gives count() zeros and
// can be compared like one that has the array.
std::vector<std::int16_t> xs(const GTextEscapements& e)
{
    std::vector<std::int16_t> v;
    for (std::uint32_t i = 0; i < e.count(); ++i)
        v.push_back(e.xAt(i));
    return v;
}

// The same for y: a missing array reads as zeros, which is why the tests check yArray()
// separately.
std::vector<std::int16_t> ys(const GTextEscapements& e)
{
    std::vector<std::int16_t> v;
    for (std::uint32_t i = 0; i < e.count(); ++i)
        v.push_back(e.yAt(i));
    return v;
}

TEST(TextEscapementsTest, AnglesGiveAdvances)
{
    // hasX and hasY tell a missing array from one filled with zeros, a difference that the x and y
    // values cannot show.
    struct Case {
        const char* name;
        float degrees;
        std::vector<std::int16_t> widths;
        std::vector<std::int16_t> x;
        std::vector<std::int16_t> y;
        bool hasX;
        bool hasY;
    };
    // At a general angle the running width sum S gives the positions S * cos + 0.5 and -(S * sin +
    // 0.5), cut toward zero, and an advance is the difference of two neighbouring positions.
    // Widths of 10 at 30 degrees reach 9.16, 17.82 and 26.48, so x is 9, 8, 9. In the 90 degree
    // row -32768 has no 16-bit negative and stays -32768.
    const Case cases[] = {
        // Positions 9, 17, 26 and -5, -10, -15: rounding on the running sum.
        {"30 degrees", 30.0f, {10, 10, 10}, {9, 8, 9}, {-5, -5, -5}, true, true},
        {"0 degrees reuses the widths", 0.0f, {10, -3, 7}, {10, -3, 7}, {0, 0, 0}, true, false},
        {"270 degrees reuses the widths as y", 270.0f, {10, -3, 7}, {0, 0, 0}, {10, -3, 7}, false, true},
        {"90 degrees negates into y", 90.0f, {10, -3, -32768}, {0, 0, 0}, {-10, 3, -32768}, false, true},
        {"180 degrees negates into x", 180.0f, {10, -3, 7}, {-10, 3, -7}, {0, 0, 0}, true, false},
        // Not 90: the general rule, with a tiny x drift and y = -(S + 0.5).
        {"89.999 degrees is not a right angle", 89.999f, {1000, 1000}, {0, 0}, {-1000, -1000}, true, true},
        // A signed sum: positions -8, -16, -25 and 4, 9, 14.
        {"negative widths end on the rounded end point",
         30.0f,
         {-10, -10, -10},
         {-8, -8, -9},
         {4, 5, 5},
         true,
         true},
        {"mixed signs return to the start", 30.0f, {10, -10}, {9, -9}, {-5, 5}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate copy, because borrow takes a writable pointer; c.widths stays as the
        // reference for the check that the caller's array was not changed. It must outlive e,
        // which may keep pointing into it.
        std::vector<std::int16_t> widths = c.widths;
        GTextEscapements e(GAngle(c.degrees),
                           Advances::borrow(widths.data(), static_cast<std::uint32_t>(widths.size())));
        EXPECT_EQ(e.count(), c.widths.size());
        // Right angles leave one direction without an array, while a general angle makes both,
        // even where the values round to zero as at 89.999 degrees.
        EXPECT_EQ(e.xArray() != nullptr, c.hasX);
        EXPECT_EQ(e.yArray() != nullptr, c.hasY);
        EXPECT_EQ(xs(e), c.x);
        EXPECT_EQ(ys(e), c.y);
        // Only 0 and 270 keep borrowing; every rewrite works on a private copy.
        EXPECT_EQ(widths, c.widths);
    }
}

TEST(TextEscapementsTest, LongRunOfNegativeWidthsStaysExact)
{
    // 4000 widths of -30000 sum to -1.2e8: beyond 16 bits, far from wrapping
    // when the sum is signed and wide.
    std::vector<std::int16_t> widths(4000, -30000);
    GTextEscapements e(GAngle(45.0f), Advances::copyOf(widths.data(), 4000));
    // The totals need more than 16 bits although a single advance, about -30000 * 0.707 = -21213,
    // fits.
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (std::uint32_t i = 0; i < e.count(); ++i) {
        x += e.xAt(i);
        y += e.yAt(i);
    }
    // The factors are narrowed to float before the sum is multiplied. Near 0.707 that can move a
    // factor by up to about 3e-8, which over 120 million units is more than three units, so the
    // expected end point has to use the same narrowed factors.
    const double c = static_cast<float>(GAngle(45.0f).cos());
    const double s = static_cast<float>(GAngle(45.0f).sin());
    // The advances are differences of rounded positions, so they add up to the last position
    // exactly. Rounding the widths one by one would let the error grow over 4000 steps.
    EXPECT_EQ(x, static_cast<std::int64_t>(-120000000.0 * c + 0.5));
    EXPECT_EQ(y, static_cast<std::int64_t>(-(-120000000.0 * s + 0.5)));
}

TEST(TextEscapementsTest, SettersMakeArraysOnlyForNonZeroValues)
{
    // Without arrays the object still has a count of 3, and positions read as zero.
    GTextEscapements e(nullptr, nullptr, 3);
    // Storing zero where there is no array changes nothing that can be read, so no array is made.
    e.setXAt(1, 0);
    EXPECT_EQ(e.xArray(), nullptr);
    // The first non-zero value makes an array for the whole count, with the other entries zero.
    e.setXAt(1, 7);
    ASSERT_NE(e.xArray(), nullptr);
    EXPECT_EQ(xs(e), (std::vector<std::int16_t>{0, 7, 0}));
    e.setYAt(5, 4); // past the count: the array is made, nothing written
    EXPECT_EQ(ys(e), (std::vector<std::int16_t>{0, 0, 0}));
    // Reading past the count gives zero, not an error.
    EXPECT_EQ(e.xAt(9), 0);

    // A copy owns its arrays.
    GTextEscapements copy(e);
    e.setXAt(0, 5);
    EXPECT_EQ(copy.xAt(0), 0);
}

TEST(TextEscapementsTest, StoredForm)
{
    std::vector<std::int16_t> x{9, -8};
    GTextEscapements e(Advances::copyOf(x.data(), 2), nullptr, 2);
    e.setSerial(4);
    // After the object part with serial 4 come the version word 1, the count 2, the x flag 1 with
    // its two values (-8 as 0xFFF8), and the y flag 0 with nothing behind it.
    const std::string expected =
        drvtest::LeBytes{}
            .object(803,
                    drvtest::LeBytes{}.objectPart(1, 0, 4).u32(1).u16(2).u32(1).u16(9).u16(0xFFF8).u32(0).out)
            .out;
    EXPECT_EQ(drvtest::storeRecord(&e), expected);
    drvtest::TempDir golden("escapements-golden");
    EXPECT_EQ(drvtest::storeRecordInFile(&e, golden / "e.bin"), expected) << "a file takes the same bytes";

    // Three shapes are stored: both arrays present, a default object, and an x holder with no
    // entries.
    std::vector<std::int16_t> w{10, 10, 10};
    std::vector<std::unique_ptr<GTextEscapements>> all;
    all.emplace_back(new GTextEscapements(GAngle(30.0f), Advances::copyOf(w.data(), 3)));
    all.emplace_back(new GTextEscapements);
    all.emplace_back(new GTextEscapements(Advances::zeros(0), nullptr, 0));
    drvtest::TempDir dir("escapements");
    for (const auto& item : all) {
        // recursiveStoreSize must agree with the bytes really written in the default format,
        // including for the empty objects.
        EXPECT_EQ(drvtest::storeRecord(item.get()).size(), item->recursiveStoreSize());
        EXPECT_EQ(drvtest::storeRecordInFile(item.get(), dir / "e.bin"), drvtest::storeRecord(item.get()));
        bool read = false;
        std::unique_ptr<RWCollectable> fromFile(drvtest::restoreRecordFromFile(dir / "e.bin", &read));
        EXPECT_TRUE(read);
        EXPECT_TRUE(item->isEqual(fromFile.get()));
        // The other stream formats need not match any golden bytes here; they must restore an
        // equal object.
        for (const auto& f : drvtest::allStreamFormats) {
            SCOPED_TRACE(f.name);
            bool ok = false;
            std::unique_ptr<RWCollectable> back(
                drvtest::restoreRecord(drvtest::storeRecord(item.get(), f.format), f.format, &ok));
            ASSERT_TRUE(ok);
            EXPECT_TRUE(item->isEqual(back.get()));
        }
    }

    // A flag other than exactly 1 makes no array; a huge count is refused.
    const std::string flagTwo =
        drvtest::LeBytes{}
            .object(803, drvtest::LeBytes{}.objectPart(1, 0, 0).u32(1).u16(1).u32(2).u32(0).out)
            .out;
    // The flag 2 is followed directly by the y flag, with no x value between. A reader that took
    // any non-zero flag as an array would use up part of the y flag as data.
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(flagTwo));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<GTextEscapements*>(back.get())->xArray(), nullptr);
    const std::string huge =
        drvtest::LeBytes{}
            .object(803, drvtest::LeBytes{}.objectPart(1, 0, 0).u32(1).u16(0xFFFF).u32(1).u16(3).out)
            .out;
    // Starts as true so that the check below proves the restore reported the failure. The record
    // claims 65535 x values and holds one.
    bool ok = true;
    std::unique_ptr<RWCollectable> bad(drvtest::restoreRecord(huge, RWStreamFormat::binary, &ok));
    EXPECT_FALSE(ok);
}

} // namespace
