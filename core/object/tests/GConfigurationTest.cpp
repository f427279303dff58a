// Configuration composites: the duplicate rule of append, copies, and the
// stored form with its trailing version word.

#include "GConfiguration.h"

#include "GCapabilities.h"
#include "GCountedPtr.h"
#include "StoredForms.h"
#include "TestLeaf.h"

#include <gtest/gtest.h>

#include <memory>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;
using namespace objtest;

namespace {

TEST(GConfiguration, AppendDropsItemsEqualToAChild)
{
    GConfiguration config(3);
    config.append(nullptr);
    EXPECT_EQ(config.entries(), 0);

    config.append(new TestLeaf(1, 10));
    config.append(new TestLeaf(2, 20));
    const int destroyedBefore = TestLeaf::destroyed;
    config.append(new TestLeaf(2, 20)); // equal to the second child: deleted
    EXPECT_EQ(config.entries(), 2);
    EXPECT_EQ(TestLeaf::destroyed, destroyedBefore + 1);

    config.append(new TestLeaf(2, 21)); // differs in value: kept
    EXPECT_EQ(config.entries(), 3);

    // Nested configurations are appended even when equal to a child.
    config.append(new GConfiguration(9));
    config.append(new GConfiguration(9));
    EXPECT_EQ(config.entries(), 5);

    // Offering a child that is already held changes nothing and deletes nothing.
    GObject* held = config.findByKey(1);
    config.append(held);
    EXPECT_EQ(config.entries(), 5);
    EXPECT_EQ(config.findByKey(1), held);
}

TEST(GConfiguration, DuplicateSharedElsewhereIsNotDeleted)
{
    GConfiguration config;
    config.append(new TestLeaf(1, 10));
    // Another counted holder shares the duplicate: dropping it from the
    // configuration must leave it alive for that holder.
    GCountedPtr elsewhere(new TestLeaf(1, 10));
    const int destroyedBefore = TestLeaf::destroyed;
    config.append(elsewhere.get());
    EXPECT_EQ(config.entries(), 1);
    EXPECT_EQ(TestLeaf::destroyed, destroyedBefore);
    EXPECT_EQ(elsewhere->references(), 1u);
    EXPECT_EQ(static_cast<TestLeaf*>(elsewhere.get())->value, 10u);
}

TEST(GConfiguration, StoredFormRoundTripAndDeepCopy)
{
    GConfiguration config(0x11);
    config.setSerial(0x22);
    auto* caps = new GCapabilities(0x33, 4, 1u);
    caps->setSerial(0x44);
    config.append(caps);

    const std::string capsRecord =
        LeBytes().object(GClassId::GCapabilities, LeBytes().objectPart(1, 0x33, 0x44).u32(1).u32(4).raw("\x02").out).out;
    const std::string expected = LeBytes()
                                     .object(GClassId::GConfiguration,
                                             LeBytes().objectPart(1, 0x11, 0x22).u32(1).u32(1).raw(capsRecord).u32(1).out, 1)
                                     .out;
    const std::string bytes = storeRecord(&config);
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(expected), drvtest::toBytes(bytes)));
    EXPECT_EQ(config.recursiveStoreSize(), bytes.size());

    bool ok = false;
    std::unique_ptr<RWCollectable> back(restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEqual(&config));
    EXPECT_EQ(storeRecord(back.get()), bytes);

    // The trailing version word is read whatever its value.
    std::string otherVersion = expected;
    otherVersion[otherVersion.size() - 4] = 7;
    std::unique_ptr<RWCollectable> tolerant(restoreRecord(otherVersion, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    ASSERT_NE(tolerant, nullptr);
    EXPECT_TRUE(tolerant->isEqual(&config));

    // A stored configuration may hold equal items; a deep copy keeps them all.
    const std::string twoEqual =
        LeBytes()
            .object(GClassId::GConfiguration,
                    LeBytes().objectPart(1, 0, 1).u32(1).u32(2).raw(capsRecord).raw(capsRecord).u32(1).out)
            .out;
    std::unique_ptr<RWCollectable> restored(restoreRecord(twoEqual, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto& withTwo = static_cast<GConfiguration&>(*restored);
    ASSERT_EQ(withTwo.entries(), 2);
    std::unique_ptr<GObject> copy(withTwo.deepCopy());
    EXPECT_EQ(copy->isA(), GClassId::GConfiguration);
    EXPECT_EQ(copy->entries(), 2);
    EXPECT_EQ(copy->equalTo(&withTwo), 1);
}

TEST(GConfiguration, CopySharesItems)
{
    GConfiguration config(5);
    config.append(new TestLeaf(1, 10));
    GConfiguration copy(config);
    EXPECT_EQ(copy.key(), 5u);
    EXPECT_EQ(copy.findByKey(1), config.findByKey(1));
    EXPECT_EQ(config.findByKey(1)->references(), 2u);
    EXPECT_EQ(config.isKindOf(GClassId::MPersistentComposite), 1);
}

} // namespace
