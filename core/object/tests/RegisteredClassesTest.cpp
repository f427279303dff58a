// One test over every class registered with the factory, so each class
// that registers later is covered without a line here: the factory creates
// it by id, its ancestry and family agree with the class table, and its
// stored form round-trips with recursiveStoreSize equal to the bytes written
// (the disk stores allocate blocks of exactly that size).

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GClassRegistration.h"
#include "GObject.h"
#include "GTTFont.h"
#include "GTransformAttribute.h"
#include "MAssociationList.h"
#include "RWFactory.h"
#include "RWFile.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

// Classes whose default-constructed object is by design equal to no other
// object, so a restored copy cannot compare equal: an association without
// key and value objects.
const std::set<RWClassID> neverEqualWhenDefault = {GClassId::MPersistentAssociation};

class RegisteredClass : public ::testing::TestWithParam<RWClassID> {};

TEST_P(RegisteredClass, CreatesStoresAndRestores)
{
    const RWClassID id = GetParam();
    std::unique_ptr<RWCollectable> obj(rwCreateFromFactory(id));
    const int row = GClassTable::indexOf(id);
    if (row >= 0) {
        const GClassInfo& info = GClassTable::rows[row];
        EXPECT_NE(info.kind, GClassKind::abstractBase) << "abstract classes are never registered";
        EXPECT_EQ(rwNameOfClassId(id).name(), info.name);
        if (!obj) {
            EXPECT_EQ(info.kind, GClassKind::nullCreator);
            return;
        }
    }
    if (!obj)
        GTEST_SKIP() << "creator returns null";
    EXPECT_EQ(obj->isA(), id);

    // Ancestry and family exactly as the class table says.
    if (auto* g = dynamic_cast<GObject*>(obj.get()); g && row >= 0) {
        for (const GClassInfo& other : GClassTable::rows) {
            SCOPED_TRACE(std::string(other.name));
            EXPECT_EQ(g->isKindOf(other.id), GClassTable::isKindOf(id, other.id));
        }
        EXPECT_EQ(g->familyId(), GClassTable::familyId(id));
        // The table stands in for checked casts on the hot paths: both agree.
        EXPECT_EQ(kindCast<GAttribute>(g, GClassId::GAttribute), dynamic_cast<GAttribute*>(g));
        EXPECT_EQ(kindCast<GAttributeComposite>(g, GClassId::GAttributeComposite),
                  dynamic_cast<GAttributeComposite*>(g));
        EXPECT_EQ(kindCast<GTransformAttribute>(g, GClassId::GTransformAttribute),
                  dynamic_cast<GTransformAttribute*>(g));
        EXPECT_EQ(kindCast<GTTFont>(g, GClassId::GTTFont), dynamic_cast<GTTFont*>(g));
    }

    // The binary stream: bytes written == recursiveStoreSize.
    std::string bytes = drvtest::storeRecord(obj.get());
    EXPECT_EQ(bytes.size(), obj->recursiveStoreSize());

    // RWFile: the same size, and the object restores.
    std::string path = drvtest::makeTempDir("object-registered") + "/" + std::to_string(id) + ".bin";
    {
        RWFile f(path.c_str(), "wb+");
        ASSERT_TRUE(f.isValid());
        f << obj.get();
        ASSERT_FALSE(f.Error());
        EXPECT_EQ(static_cast<std::uint64_t>(f.size()), obj->recursiveStoreSize());
        ASSERT_TRUE(f.SeekToBegin());
        RWCollectable* back = nullptr;
        f >> back;
        std::unique_ptr<RWCollectable> owned(back);
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(f.Error());
        EXPECT_EQ(back->isA(), id);
        if (!neverEqualWhenDefault.count(id)) {
            EXPECT_TRUE(back->isEqual(obj.get()));
        }
    }

    // The binary stream: restore, equality, and save -> load -> save identical.
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    ASSERT_NE(back, nullptr);
    if (!neverEqualWhenDefault.count(id)) {
        EXPECT_TRUE(back->isEqual(obj.get()));
    }
    EXPECT_EQ(drvtest::storeRecord(back.get()), bytes);
}

std::string className(const ::testing::TestParamInfo<RWClassID>& info)
{
    std::string name = rwNameOfClassId(info.param).name();
    if (name.empty())
        name = "Unnamed";
    return name + "_" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Factory, RegisteredClass, ::testing::ValuesIn(rwRegisteredClassIds()), className);

TEST(ClassRegistry, ObjectClassesOfThisLibraryAreRegistered)
{
    for (RWClassID id : {GClassId::MPersistentComposite, GClassId::MPersistentAssociation,
                         GClassId::MAssociationList, GClassId::GCountedPtr}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(rwIsRegistered(id));
    }
    EXPECT_FALSE(rwIsRegistered(GClassId::GObject));
}

RWCollectable* createNothing()
{
    return nullptr;
}

TEST(ClassRegistry, OnDemandRegistrationAndSharedIds)
{
    // Removal and registration on demand, as the library does at unload and load.
    MAssociationList::removeFromFactory();
    EXPECT_FALSE(rwIsRegistered(GClassId::MAssociationList));
    EXPECT_EQ(rwCreateFromFactory(RWStringID("MAssociationList")), nullptr);
    MAssociationList::addToFactory();
    std::unique_ptr<RWCollectable> created(rwCreateFromFactory(GClassId::MAssociationList));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->isA(), GClassId::MAssociationList);

    // A second class on a taken id is reachable by name only, and removing it
    // leaves the id with the class that holds it.
    {
        GClassRegistration second(&createNothing, GClassId::MPersistentComposite, "SecondOnTheSameId");
        EXPECT_EQ(rwNameOfClassId(GClassId::MPersistentComposite).name(), "MPersistentComposite");
    }
    EXPECT_TRUE(rwIsRegistered(GClassId::MPersistentComposite));
    std::unique_ptr<RWCollectable> composite(rwCreateFromFactory(GClassId::MPersistentComposite));
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->isA(), GClassId::MPersistentComposite);
}

} // namespace
