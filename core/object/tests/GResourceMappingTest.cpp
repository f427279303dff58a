// Resource mappings and their lists: uniqueness of driver and resource
// ids, the no-op append, the three lookups, removal and stored forms.

#include "GResourceMappingList.h"

#include "GCountedPtr.h"
#include "GResourceMapping.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;

namespace {

// Paper sizes: system code, driver id, resource id.
GResourceMappingList paperList()
{
    GResourceMappingList list(2);
    // Once accepted, a mapping belongs to the list, so the new objects are not deleted here. The
    // checks run again in each test that builds this list.
    EXPECT_EQ(list.addUnique(new GResourceMapping(1001, 1, 1)), 1);     // letter
    EXPECT_EQ(list.addUnique(new GResourceMapping(1009, 9, 26)), 1);    // A4
    EXPECT_EQ(list.addUnique(new GResourceMapping(1256, 0xFFFF, -5)), 1); // top system code, negative driver id
    return list;
}

TEST(GResourceMappingList, AddUniqueRefusesSharedDriverOrResourceIds)
{
    // The cases share this list and run in order, and accepted mappings stay in it. The last case
    // relies on that: it is refused because the case before it already brought in the default
    // resource id.
    GResourceMappingList list = paperList();
    struct Case {
        const char* name;
        std::uint32_t resourceId;
        std::uint16_t systemId;
        std::int16_t driverId;
        int added;
    } cases[] = {
        {"same driver id", 2000, 50, 26, 0},
        {"same resource id", 1009, 50, 60, 0},
        {"same system id only is allowed", 2001, 9, 61, 1},
        {"first default resource id", GResourceMapping::noResource, 70, 70, 1},
        {"second default resource id with other codes", GResourceMapping::noResource, 71, 71, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = list.entries();
        // The unique_ptr keeps ownership until the result is known, so a refused mapping is freed
        // at the end of the round.
        auto mapping = std::make_unique<GResourceMapping>(c.resourceId, c.systemId, c.driverId);
        // Passes the bare pointer without giving up ownership, because the list takes hold of the
        // mapping only when it returns 1.
        const int added = list.addUnique(mapping.get());
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(list.entries(), before + added);
        if (added)
            (void)mapping.release(); // the list holds it now
        else
            EXPECT_EQ(mapping->references(), 0u); // the caller keeps it
    }
    // A null mapping is refused with the same 0 as a duplicate.
    EXPECT_EQ(list.addUnique(nullptr), 0);
}

TEST(GResourceMappingList, AppendIsANoOp)
{
    GResourceMappingList list;
    // Stays the owner throughout, since append takes nothing; the reference count of 0 below
    // confirms that the list did not hold it even briefly without letting go.
    auto offered = std::make_unique<GResourceMapping>(1, 2, 3);
    list.append(offered.get());
    EXPECT_EQ(list.entries(), 0);
    EXPECT_EQ(offered->references(), 0u);
}

TEST(GResourceMappingList, LookupsCompareWithTheRightSignedness)
{
    GResourceMappingList list = paperList();
    // System ids are unsigned and driver ids signed, both 16 bits wide. 0xFFFF must not turn into
    // -1 in the comparison, and -5 must not turn into 0xFFFB.
    ASSERT_NE(list.findBySystemId(0xFFFF), nullptr);
    EXPECT_EQ(list.findBySystemId(0xFFFF)->resourceId(), 1256u);
    ASSERT_NE(list.findByDriverId(-5), nullptr);
    EXPECT_EQ(list.findByDriverId(-5)->systemId(), 0xFFFFu);
    EXPECT_EQ(list.findByResourceId(1009)->driverId(), 26);
    // No entry has 2 in any of its three ids, so each lookup gives null.
    EXPECT_EQ(list.findBySystemId(2), nullptr);
    EXPECT_EQ(list.findByDriverId(2), nullptr);
    EXPECT_EQ(list.findByResourceId(2), nullptr);

    // The first match in list order wins.
    ASSERT_EQ(list.addUnique(new GResourceMapping(3000, 9, 99)), 1);
    EXPECT_EQ(list.findBySystemId(9)->resourceId(), 1009u);
}

TEST(GResourceMappingList, RemoveHandsOverTheEntryOrACopy)
{
    GResourceMappingList list = paperList();
    // Keeps the address without holding a reference, so that the removal below can hand over this
    // very object.
    GResourceMapping* a4 = list.findBySystemId(9);
    // The caller owns whatever a removal returns, whether it is the entry itself or a copy.
    std::unique_ptr<GResourceMapping> removed(list.removeBySystemId(9));
    EXPECT_EQ(removed.get(), a4); // no other holder: the entry itself
    EXPECT_EQ(list.entries(), 2);
    EXPECT_EQ(list.removeBySystemId(9), nullptr);

    // Adds a second holder beside the list. Handing out the entry itself would then give the
    // unique_ptr an object that the counted pointer still refers to.
    GCountedPtr shared(list.findByDriverId(-5));
    std::unique_ptr<GResourceMapping> copy(list.removeByDriverId(-5));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), shared.get()); // still held elsewhere: a copy
    EXPECT_EQ(copy->equalTo(shared.get()), 1);

    std::unique_ptr<GResourceMapping> letter(list.removeByResourceId(1001));
    ASSERT_NE(letter, nullptr);
    // Three entries less the A4, the -5 and the letter mapping leave none, so handing out a copy
    // also took the original off the list.
    EXPECT_EQ(list.entries(), 0);
}

TEST(GResourceMapping, GoldenBytesAndRoundTrip)
{
    // The driver id -2 is stored as the 16-bit word 0xFFFE, the same as the system id, which is
    // why the expected bytes end in two equal words. The last argument is the key.
    GResourceMapping mapping(0x01020304, 0xFFFE, -2, 0x55);
    mapping.setSerial(0x66);
    const std::string expected =
        LeBytes()
            .object(GClassId::GResourceMapping,
                    LeBytes().objectPart(1, 0x55, 0x66).u32(1).u32(0x01020304).u16(0xFFFE).u16(0xFFFE).out)
            .out;
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(expected), drvtest::toBytes(storeRecord(&mapping))));
    EXPECT_EQ(mapping.recursiveStoreSize(), expected.size());

    // A refused version word leaves the fields as constructed.
    std::string refused = expected;
    // The offset skips the record header and the 12 bytes of the object part, landing on the low
    // byte of the mapping's own version word and changing it from 1 to 2.
    refused[RWCollectable::objectHeaderSize + 12] = 2;
    std::unique_ptr<RWCollectable> kept(restoreRecord(refused, RWStreamFormat::binary));
    // An object still comes back when its version is refused; it just keeps the default resource
    // id and driver id 0.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(static_cast<GResourceMapping&>(*kept).resourceId(), GResourceMapping::noResource);
    EXPECT_EQ(static_cast<GResourceMapping&>(*kept).driverId(), 0);
}

TEST(GResourceMappingList, StoredFormRoundTripInEveryFormat)
{
    GResourceMappingList list = paperList();
    for (RWStreamFormat format :
         {RWStreamFormat::portable, RWStreamFormat::binary, RWStreamFormat::endianNeutral}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string bytes = storeRecord(&list, format);
        bool ok = false;
        // The ok flag is checked apart from the pointer, because a restore can return an object
        // without having read all its fields, as the refused version above shows.
        std::unique_ptr<RWCollectable> back(restoreRecord(bytes, format, &ok));
        ASSERT_TRUE(ok);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEqual(&list));
        // Storing the restored list again must give identical bytes, which also catches
        // differences that isEqual might not look at.
        EXPECT_EQ(storeRecord(back.get(), format), bytes);
    }
    EXPECT_EQ(list.recursiveStoreSize(), storeRecord(&list).size());

    // Deep copies keep every entry despite the no-op append.
    std::unique_ptr<GObject> copy(list.deepCopy());
    EXPECT_EQ(copy->isA(), GClassId::GResourceMappingList);
    EXPECT_EQ(copy->entries(), 3);
    EXPECT_EQ(copy->equalTo(&list), 1);
}

} // namespace
