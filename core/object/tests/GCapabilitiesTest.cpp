// Capability bits: growth on set, the list tests, refused bit numbers, and
// the stored form (bits least significant first within each byte).

#include "GCapabilities.h"

#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;

namespace {

// Reads the bits back through test() from 0 to length() - 1. The result is ascending whatever
// order the bits were set in, so expected lists must be written sorted.
std::vector<std::uint32_t> setBitsOf(const GCapabilities& caps)
{
    std::vector<std::uint32_t> bits;
    for (std::uint32_t i = 0; i < caps.length(); ++i)
        if (caps.test(i))
            bits.push_back(i);
    return bits;
}

// Length and set bits are tracked separately: setting past the end extends the length to bit + 1,
// while clearing leaves the length alone even when the highest bit goes.
TEST(GCapabilities, SettingGrowsAndClearingDoesNot)
{
    GCapabilities empty;
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.test(0), 0);
    EXPECT_EQ(empty.count(), 0u);

    GCapabilities caps(0, 8);
    EXPECT_EQ(caps.setBit(8), 1); // one past the end: grows to 9 bits
    EXPECT_EQ(caps.length(), 9u);
    EXPECT_EQ(caps.test(8), 1);
    EXPECT_EQ(caps.count(), 1u);

    caps.clearBit(100); // beyond the length: nothing, no growth
    EXPECT_EQ(caps.length(), 9u);
    caps.clearBit(8);
    EXPECT_EQ(caps.test(8), 0);
    EXPECT_EQ(caps.length(), 9u);

    const std::uint32_t list[] = {3, 20, 5};
    GCapabilities listed;
    // The highest number decides the length, not the last one: 20 stands in the middle of the list
    // and gives 21.
    EXPECT_EQ(listed.setBits(list, 3), 1);
    EXPECT_EQ(listed.length(), 21u);
    EXPECT_EQ(setBitsOf(listed), (std::vector<std::uint32_t>{3, 5, 20}));
    // Only the first two entries, 3 and 20, are cleared, so 5 stays set.
    listed.clearBits(list, 2);
    EXPECT_EQ(setBitsOf(listed), (std::vector<std::uint32_t>{5}));

    // The constructors with bits.
    EXPECT_EQ(setBitsOf(GCapabilities(1, 4, 2u)), (std::vector<std::uint32_t>{2}));
    // The stated length of 4 is a starting size, not a limit; bit 20 in the list still grows it to
    // 21.
    EXPECT_EQ(GCapabilities(1, 4, list, 3).length(), 21u);
}

// The fixture has 8 bits with 1 and 4 set, so bit 8 is the first one out of range. An empty list
// passes testAll and allInRange, as nothing in it contradicts them, but fails testAny. Its pointer
// is null, so a count of 0 must be enough to keep the list from being read.
TEST(GCapabilities, ListTests)
{
    const std::uint32_t set[] = {1, 4};
    GCapabilities caps(0, 8, set, 2);
    const std::uint32_t both[] = {1, 4};
    const std::uint32_t oneClear[] = {1, 2};
    const std::uint32_t beyond[] = {1, 4, 8};
    const std::uint32_t noneSet[] = {0, 8};
    struct Case {
        const char* name;
        const std::uint32_t* bits;
        std::uint16_t count;
        int all, any, inRange;
    } cases[] = {
        {"empty list", nullptr, 0, 1, 0, 1},
        {"every bit set", both, 2, 1, 1, 1},
        {"one bit clear", oneClear, 2, 0, 1, 1},
        {"a bit beyond the length fails testAll although the others are set", beyond, 3, 0, 1, 0},
        {"nothing set, one beyond", noneSet, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(caps.testAll(c.bits, c.count), c.all);
        EXPECT_EQ(caps.testAny(c.bits, c.count), c.any);
        EXPECT_EQ(caps.allInRange(c.bits, c.count), c.inRange);
    }
}

// Growing to bit + 1 would wrap to 0 for 0xFFFFFFFF in 32 bits. A refused bit must return 0 and
// leave the length at 4, and test() must answer 0 for it without reading storage.
TEST(GCapabilities, HugeBitNumbersAreRefusedNeverWrapped)
{
    GCapabilities caps(0, 4, 1u);
    for (std::uint32_t bit : {0xFFFFFFFFu, GCapabilities::maxLength, 0x80000000u}) {
        SCOPED_TRACE(bit);
        EXPECT_EQ(caps.setBit(bit), 0);
        EXPECT_EQ(caps.length(), 4u);
        EXPECT_EQ(caps.test(bit), 0);
    }
    // A list with one refused bit sets none of its bits.
    const std::uint32_t list[] = {2, 0xFFFFFFFFu};
    EXPECT_EQ(caps.setBits(list, 2), 0);
    EXPECT_EQ(setBitsOf(caps), (std::vector<std::uint32_t>{1}));
    // The largest accepted bit.
    EXPECT_EQ(caps.setBit(GCapabilities::maxLength - 1), 1);
    EXPECT_EQ(caps.length(), GCapabilities::maxLength);
    // The constructor has no result to report a refusal with, so an oversized length shows up as
    // an empty object of length 0.
    EXPECT_EQ(GCapabilities(0, 0xFFFFFFFFu).length(), 0u);
}

TEST(GCapabilities, CopyEqualityAndAssignment)
{
    GCapabilities a(5, 10, 3u);
    a.setSerial(77);
    GCapabilities b(a);
    EXPECT_EQ(b.serial(), 77u);
    EXPECT_EQ(b.equalTo(&a), 1);
    b.setBit(4);
    EXPECT_EQ(b.equalTo(&a), 0);
    EXPECT_EQ(a.test(4), 0); // the copy has bits of its own

    // Bit 3 is the only one set in both, so the difference is one trailing clear bit: lengths 10
    // and 11 alone make them unequal.
    GCapabilities sameBitsLonger(5, 11, 3u);
    EXPECT_EQ(sameBitsLonger.equalTo(&a), 0);
    GCapabilities otherKey(6, 10, 3u);
    EXPECT_EQ(otherKey.equalTo(&a), 0);

    GCapabilities c;
    c = a;
    EXPECT_EQ(c.key(), 5u);
    EXPECT_EQ(c.serial(), 77u);
    EXPECT_EQ(c.equalTo(&a), 1);
    const auto& alias = c;
    // Self-assignment through the alias; the object must still hold its bits afterwards, which the
    // comparison with a shows.
    c = alias;
    EXPECT_EQ(c.equalTo(&a), 1);
}

// Pins the exact stored bytes, so a change of layout fails here even if storing and restoring
// still agree with each other. Ten bits take two bytes.
TEST(GCapabilities, GoldenBytesLeastSignificantBitFirst)
{
    const std::uint32_t list[] = {0, 3, 9};
    GCapabilities caps(7, 10, list, 3);
    caps.setSerial(9);
    // Bits 0 and 3 in byte 0 (0x09), bit 9 in byte 1 (mask 0x02).
    const std::string expected = LeBytes()
                                     .object(GClassId::GCapabilities,
                                             LeBytes().objectPart(1, 7, 9).u32(1).u32(10).raw("\x09\x02").out)
                                     .out;
    const std::string bytes = storeRecord(&caps);
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(expected), drvtest::toBytes(bytes)));
    // The size is computed without looking at the written record, so it has to be kept in step
    // with what storing really writes.
    EXPECT_EQ(caps.recursiveStoreSize(), bytes.size());

    // Each format is written and read back by the same format, since the golden bytes above cover
    // just one of them.
    for (RWStreamFormat format :
         {RWStreamFormat::portable, RWStreamFormat::binary, RWStreamFormat::endianNeutral}) {
        SCOPED_TRACE(static_cast<int>(format));
        bool ok = false;
        std::unique_ptr<RWCollectable> back(restoreRecord(storeRecord(&caps, format), format, &ok));
        ASSERT_TRUE(ok);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEqual(&caps));
        EXPECT_EQ(setBitsOf(static_cast<GCapabilities&>(*back)), (std::vector<std::uint32_t>{0, 3, 9}));
    }
}

TEST(GCapabilities, BitsPastTheLengthInTheLastByteAreStoredAsZero)
{
    // Input with stray high bits in the last byte restores the same
    // capabilities and stores them back clean.
    const std::string stored =
        LeBytes().object(GClassId::GCapabilities, LeBytes().objectPart(1, 0, 1).u32(1).u32(3).raw("\xFD").out).out;
    // 0xFD is 11111101 in binary. With a length of 3 only the low three bits, 101, count, which
    // leaves bits 0 and 2 and is stored back as 0x05.
    std::unique_ptr<RWCollectable> back(restoreRecord(stored, RWStreamFormat::binary));
    ASSERT_NE(back, nullptr);
    auto& caps = static_cast<GCapabilities&>(*back);
    EXPECT_EQ(setBitsOf(caps), (std::vector<std::uint32_t>{0, 2}));
    const std::string clean =
        LeBytes().object(GClassId::GCapabilities, LeBytes().objectPart(1, 0, 1).u32(1).u32(3).raw("\x05").out).out;
    EXPECT_EQ(storeRecord(back.get()), clean);
}

// The bytes of a capability record followed by a marker record, so a test
// can see whether the stream stayed aligned after the first record.
std::string withMarker(const std::string& capsBody)
{
    GCapabilities marker(0xABCD);
    marker.setSerial(3);
    return LeBytes().object(GClassId::GCapabilities, capsBody).raw(storeRecord(&marker)).out;
}

// Restores a damaged record and then the marker from one stream. A refused length or version must
// still consume the whole body, or the marker would be read from the wrong place. The last case
// differs: 4000 bits need 500 bytes and the body holds one, so the stream itself fails and no
// marker can follow.
TEST(GCapabilities, DamagedStoredLengths)
{
    struct Case {
        const char* name;
        std::string body;
        bool streamGood;        // the stream is still good afterwards
        bool markerFollows;     // the next record restores
        std::uint32_t length;   // length of the restored record
    } cases[] = {
        {"length 0 keeps the constructed bits", LeBytes().objectPart(1, 0, 1).u32(1).u32(0).out, true, true, 0},
        {"length beyond the cap is refused, the stream stays aligned",
         LeBytes().objectPart(1, 0, 1).u32(1).u32(0xFFFFFFFFu).raw("\x01\x02").out, true, true, 0},
        {"version 2 is refused", LeBytes().objectPart(1, 0, 1).u32(2).u32(8).raw("\xFF").out, true, true, 0},
        {"length larger than the bytes present fails the stream",
         LeBytes().objectPart(1, 0, 1).u32(1).u32(4000).raw("\xFF").out, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream is(withMarker(c.body));
        RWbistream s(is);
        RWCollectable* first = nullptr;
        s >> first;
        std::unique_ptr<RWCollectable> owned(first);
        // The failing case may give no object at all, so the length is checked only when there is
        // one.
        if (first) {
            EXPECT_EQ(static_cast<GCapabilities*>(first)->length(), c.length);
        }
        RWCollectable* second = nullptr;
        s >> second;
        std::unique_ptr<RWCollectable> ownedSecond(second);
        EXPECT_EQ(s.good(), c.streamGood);
        // The key is compared as well as the pointer, so an object read from misplaced bytes does
        // not pass for the marker.
        EXPECT_EQ(second != nullptr && static_cast<GCapabilities*>(second)->key() == 0xABCDu, c.markerFollows);
    }
}

// Restores into an object that already has bits, which a freshly made one cannot show. The key
// changes from 0 to 4, yet the 16 bits and bit 12 stay, so a stored length of 0 means "leave the
// bits", not "clear them".
TEST(GCapabilities, RestoringLengthZeroKeepsExistingBits)
{
    GCapabilities target(0, 16, 12u);
    // restoreGuts reads the body alone, so these bytes carry no surrounding object record.
    const std::string body = LeBytes().objectPart(1, 4, 5).u32(1).u32(0).out;
    std::istringstream is(body);
    RWbistream s(is);
    target.restoreGuts(s);
    EXPECT_TRUE(s.good());
    EXPECT_EQ(target.key(), 4u);
    EXPECT_EQ(target.length(), 16u);
    EXPECT_EQ(target.test(12), 1);
}

} // namespace
