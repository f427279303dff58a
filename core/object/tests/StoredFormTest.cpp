// Stored forms of the composite classes: golden bytes in the binary form and
// round trips in all three virtual-stream formats and through RWFile.

#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "MPersistentComposite.h"
#include "RWFile.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using drvtest::restoreRecord;
using drvtest::storeRecord;

namespace {

// composite(key 0x10, serial 0x20) [
//   composite(key 1, serial 2) [],
//   association(key 3, serial 4, composite(key 5, serial 6) -> composite(key 7, serial 8)) ]
std::unique_ptr<MPersistentComposite> twoChildComposite()
{
    auto root = std::make_unique<MPersistentComposite>(0x10);
    root->setSerial(0x20);
    auto* first = new MPersistentComposite(1);
    first->setSerial(2);
    auto* keyObject = new MPersistentComposite(5);
    keyObject->setSerial(6);
    auto* value = new MPersistentComposite(7);
    value->setSerial(8);
    auto* second = new MPersistentAssociation(keyObject, value, 3);
    second->setSerial(4);
    root->append(first);
    root->append(second);
    return root;
}

TEST(StoredForm, TwoChildCompositeGoldenBinary)
{
    auto root = twoChildComposite();
    std::string bytes = storeRecord(root.get());
    // 12 record header + 12 GObject part + 4 version + 4 count, then the children:
    // 12 + 20 for the empty composite, 12 + 12 + 4 + 2 * (12 + 20) for the association.
    EXPECT_EQ(bytes.size(), 32u + 32u + 92u);
    EXPECT_EQ(root->recursiveStoreSize(), bytes.size());
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/object/tests/golden/composite.two-children.binary.bin",
                                           drvtest::toBytes(bytes)));
}

TEST(StoredForm, RoundTripInEveryStreamFormat)
{
    auto root = twoChildComposite();
    auto* list = new MAssociationList(9);
    list->replace(new MPersistentAssociation(new MPersistentComposite(11), new MPersistentComposite(12), 10));
    root->append(list);

    struct Case {
        const char* name;
        RWStreamFormat format;
    } cases[] = {
        {"portable", RWStreamFormat::portable},
        {"binary", RWStreamFormat::binary},
        {"endian-neutral", RWStreamFormat::endianNeutral},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = storeRecord(root.get(), c.format);
        bool ok = false;
        std::unique_ptr<RWCollectable> restored(restoreRecord(bytes, c.format, &ok));
        ASSERT_TRUE(ok);
        ASSERT_NE(restored, nullptr);
        EXPECT_TRUE(restored->isEqual(root.get()));
        auto* back = static_cast<MPersistentComposite*>(restored.get());
        EXPECT_EQ(back->serial(), 0x20u);
        EXPECT_EQ(back->treeSize(), root->treeSize());
        // save -> load -> save gives the same bytes.
        EXPECT_EQ(storeRecord(restored.get(), c.format), bytes);
    }
    // The endian-neutral form is not the binary form with a header.
    EXPECT_NE(storeRecord(root.get(), RWStreamFormat::endianNeutral).substr(4),
              storeRecord(root.get(), RWStreamFormat::binary));
}

TEST(StoredForm, RoundTripThroughRWFile)
{
    auto root = twoChildComposite();
    std::string path = drvtest::makeTempDir("object-storedform") + "/composite.bin";
    {
        RWFile f(path.c_str(), "wb+");
        ASSERT_TRUE(f.isValid());
        f << static_cast<const RWCollectable*>(root.get());
        ASSERT_FALSE(f.Error());
        EXPECT_EQ(static_cast<std::uint32_t>(f.size()), root->recursiveStoreSize());
        ASSERT_TRUE(f.SeekToBegin());
        MPersistentComposite* back = nullptr;
        f >> back;
        std::unique_ptr<MPersistentComposite> owned(back);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEqual(root.get()));
    }
    // A file holds the same bytes as the binary stream.
    std::ifstream in(path, std::ios::binary);
    std::string fileBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(fileBytes, storeRecord(root.get()));
}

TEST(StoredForm, RestoreOperatorDropsARecordOfAnotherClass)
{
    MPersistentAssociation association;
    std::string bytes = storeRecord(&association);
    std::istringstream is(bytes);
    RWbistream s(is);
    MPersistentComposite sentinel;
    MPersistentComposite* composite = &sentinel;
    s >> composite;
    EXPECT_EQ(composite, nullptr);
    EXPECT_TRUE(s.good());
}

} // namespace
