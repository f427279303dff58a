// The persistable base: serials, copy rules, the stored GObject part, the
// comparisons and the leaf defaults of the tree interface.

#include "GObject.h"

#include "GObjectIterator.h"
#include "MPersistentComposite.h"
#include "RWReference.h"
#include "StoredForms.h"
#include "TestLeaf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;
using namespace objtest;

namespace {

TEST(GObjectSerial, CounterSequenceTable)
{
    struct Case {
        const char* name;
        // The counter holds the next serial to be given out. 0 is never given: a counter of 0
        // yields 1.
        std::uint32_t counter;
        std::uint32_t first;
        std::uint32_t second;
    } cases[] = {
        {"fresh process: first object gets 1", 0, 1, 2},
        {"ordinary counter value", 41, 41, 42},
        {"last value before the wrap, then 0 is skipped", 0xFFFFFFFF, 0xFFFFFFFF, 1},
        {"one below the wrap", 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GObject::setSerialCounter(c.counter);
        // Two objects in this order, one from each constructor, take the two serials; the key
        // given to the second must not affect its serial.
        TestLeaf a;
        TestLeaf b(7);
        EXPECT_EQ(a.serial(), c.first);
        EXPECT_EQ(b.serial(), c.second);
        EXPECT_EQ(b.key(), 7u);
    }
}

TEST(GObjectSerial, ThreadsTakeUniqueSerialsAcrossTheWrap)
{
    // Saved and put back at the end, so that later tests go on from an undisturbed counter.
    const std::uint32_t resume = GObject::serialCounter();
    // Only 256 values lie between here and the wrap, while the four threads take 1001 serials
    // each, 4004 together, so the wrap is sure to be crossed.
    GObject::setSerialCounter(0xFFFFFF00);
    constexpr int perThread = 1000;
    // One list for each thread, so nothing but the serial counter itself is shared and the lists
    // need no lock.
    std::vector<std::uint32_t> serials[4];
    std::vector<std::thread> threads;
    for (auto& mine : serials)
        threads.emplace_back([&mine] {
            TestLeaf leaf;
            mine.push_back(leaf.serial());
            for (int i = 0; i < perThread; ++i)
                mine.push_back(leaf.assignSerial());
        });
    for (auto& t : threads)
        t.join();
    std::vector<std::uint32_t> all;
    for (const auto& mine : serials) {
        // Increasing within a thread, except once where the counter wraps.
        int wraps = 0;
        // A serial not above its predecessor marks the wrap, for example 0xFFFFFFFF followed by 1.
        for (std::size_t i = 1; i < mine.size(); ++i)
            if (mine[i] <= mine[i - 1])
                ++wraps;
        EXPECT_LE(wraps, 1);
        all.insert(all.end(), mine.begin(), mine.end());
    }
    // Sorting puts equal serials side by side, where adjacent_find sees them even if different
    // threads took them.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a serial handed out twice";
    EXPECT_NE(all.front(), 0u);
    // Shows that serials from before the wrap are in the list, so the run really spanned it.
    EXPECT_GE(all.back(), 0xFFFFFF00u);
    GObject::setSerialCounter(resume);
}

// Setting the counter holds for every thread: one that took serials
// before goes on from the counter too, past what the setting thread took,
// never through the numbers it held before.
TEST(GObjectSerial, SettingTheCounterReachesOtherThreads)
{
    const std::uint32_t resume = GObject::serialCounter();
    GObject::setSerialCounter(5000);
    // Passes the turn between the threads: 1 means the other has taken its first serial, 2 that
    // this one has taken its own. Without it the order of the serials would be left to chance.
    std::atomic<int> step{0};
    // Plain integers are enough. before is written ahead of step = 1 and read only after that 1 is
    // seen; after is read once the thread has been joined.
    std::uint32_t before = 0, after = 0;
    std::thread other([&] {
        TestLeaf leaf;
        before = leaf.serial();
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        after = TestLeaf().serial();
    });
    while (step.load() != 1)
        std::this_thread::yield();
    // Sets the counter to the value just after the other thread's serial, so a thread still using
    // numbers of its own would repeat those taken here.
    GObject::setSerialCounter(before + 1);
    const std::uint32_t here = TestLeaf().serial();
    const std::uint32_t next = TestLeaf().serial();
    step = 2;
    other.join();
    EXPECT_EQ(here, before + 1);
    EXPECT_EQ(next, before + 2);
    // Only a lower bound is checked: the other thread must be past this one's serials, but not at
    // one exact number.
    EXPECT_GT(after, next) << "the other thread goes on from the counter, past this one's";
    GObject::setSerialCounter(resume);
}

TEST(GObjectCopy, CopyAndAssignmentRules)
{
    // The leaf is held by a counted pointer so that its count is 1, which a copy must not take
    // over.
    GCountedPtr holder(new TestLeaf(5, 50));
    auto* source = static_cast<TestLeaf*>(holder.get());
    source->setSerial(1234);
    ASSERT_EQ(source->references(), 1u);

    // The copy constructor keeps key and serial and starts unshared.
    TestLeaf copied(*source);
    EXPECT_EQ(copied.key(), 5u);
    EXPECT_EQ(copied.serial(), 1234u);
    // The copy lives on the stack and nothing holds it, so its count is 0 although the source has
    // 1.
    EXPECT_EQ(copied.references(), 0u);

    // Assignment copies key and serial, never the reference count.
    GCountedPtr otherHolder(new TestLeaf(9));
    // A second holder brings the target's count to 2. It then differs from the source's 1, so an
    // assignment that copied the count would be noticed.
    GCountedPtr secondRef(otherHolder);
    auto* target = static_cast<TestLeaf*>(otherHolder.get());
    *target = *source;
    EXPECT_EQ(target->key(), 5u);
    EXPECT_EQ(target->serial(), 1234u);
    // Copying the count here would upset the two holders, which still expect to release two
    // references.
    EXPECT_EQ(target->references(), 2u);
    EXPECT_EQ(source->references(), 1u);

    // Self-assignment changes nothing.
    *target = *target;
    EXPECT_EQ(target->serial(), 1234u);
}

// Restores the GObject part (through a test leaf) from hand-built bytes.
struct RestoreCase {
    const char* name;
    std::uint32_t version;
    std::uint32_t storedKey;
    std::uint32_t storedSerial;
    // 3 is the key the leaf is constructed with, so a refused part must leave it in place of the
    // stored 11.
    std::uint32_t expectKey;
    bool expectStoredSerial; // else the constructor's serial stays
    bool expectValue;        // the subclass part was read
    // 20 bytes are five words of four: version, key, serial, the subclass's version and its value.
    // A refusal stops after the first word, at 4.
    std::uint64_t bytesRead; // of the body
};

TEST(GObjectRestore, VersionAndSerialTable)
{
    const RestoreCase cases[] = {
        {"stored serial 0 keeps the fresh serial", 1, 11, 0, 11, false, true, 20},
        {"stored serial 5 is taken, even if another object has 5", 1, 11, 5, 11, true, true, 20},
        {"refused version 2: only the version word is read", 2, 11, 5, 3, false, false, 4},
        {"refused version 0", 0, 11, 5, 3, false, false, 4},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps serial 5 in use while the leaf is restored, which shows that a stored serial is
        // taken without looking for other holders.
        TestLeaf existingFive(1);
        existingFive.setSerial(5);

        // The two words after the object part belong to the leaf: its version 1 and the value 77.
        std::string body = LeBytes().objectPart(c.version, c.storedKey, c.storedSerial).u32(1).u32(77).out;
        std::istringstream is(body);
        RWbistream s(is);
        TestLeaf leaf(3);
        // Noted before the restore, since a stored serial of 0 and a refused part must both leave
        // this number.
        const std::uint32_t fresh = leaf.serial();
        leaf.restoreGuts(s);
        // Refusing a version is not a stream error; the object reports it and the stream stays
        // usable.
        EXPECT_TRUE(s.good());
        EXPECT_EQ(s.position(), c.bytesRead);
        EXPECT_EQ(leaf.key(), c.expectKey);
        EXPECT_EQ(leaf.serial(), c.expectStoredSerial ? c.storedSerial : fresh);
        // A refused GObject version stops the subclass too: its field stays as constructed.
        EXPECT_EQ(leaf.value, c.expectValue ? 77u : 0u);
    }
}

TEST(GObjectRestore, RefusedVersionInsideARecordKeepsTheStreamAligned)
{
    // Two records in a row; the first one's GObject part is refused.
    std::string bytes = LeBytes()
                            .object(leafId, LeBytes().objectPart(2, 11, 5).u32(1).u32(77).out)
                            .object(leafId, LeBytes().objectPart(1, 12, 6).u32(1).u32(88).out)
                            .out;
    std::istringstream is(bytes);
    RWbistream s(is);
    RWCollectable* first = nullptr;
    RWCollectable* second = nullptr;
    // The refusal reads only 4 of the 20 body bytes. The length in the record's head lets the
    // reader skip the other 16, so the second record starts where it should.
    s >> first >> second;
    // Ownership is taken before the assertions, so a failing one leaks neither object.
    std::unique_ptr<RWCollectable> a(first), b(second);
    ASSERT_TRUE(s.good());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first object still exists with its default key 0; the stored 11 was never read.
    EXPECT_EQ(static_cast<TestLeaf*>(first)->key(), 0u);
    EXPECT_EQ(static_cast<TestLeaf*>(second)->key(), 12u);
    EXPECT_EQ(static_cast<TestLeaf*>(second)->value, 88u);
}

// Opens acceptVersion to the test; the leaf part itself is never restored.
struct VersionProbe : TestLeaf {
    using GObject::acceptVersion;
    using GObject::OnFailedRead;
    using GObject::refuseRestore;
    using GObject::restoreRefused;
};

TEST(GObjectRestore, AcceptVersionTable)
{
    using OnFailedRead = VersionProbe::OnFailedRead;
    struct Case {
        const char* name;
        std::string input;
        // Stands for a base part that was refused earlier. acceptVersion must then leave the input
        // alone, even though the right word is waiting there.
        bool refusedBefore;
        OnFailedRead onFailedRead;
        bool accepted;
        bool refusedAfter;
        bool inputGood;
        // Compared only where the input stays good. The short input has two bytes, less than the
        // four-byte word, and no position is checked after that failure.
        std::uint64_t bytesRead;
    };
    const Case cases[] = {
        {"the expected word", LeBytes().u32(3).out, false, OnFailedRead::stop, true, false, true, 4},
        {"another word refuses", LeBytes().u32(4).out, false, OnFailedRead::stop, false, true, true, 4},
        {"a refused base part: nothing is read", LeBytes().u32(3).out, true, OnFailedRead::stop, false, true,
         true, 0},
        {"short input, stop: input failed, not refused", std::string(2, '\0'), false, OnFailedRead::stop,
         false, false, false, 0},
        {"short input, refuse: input failed and refused", std::string(2, '\0'), false, OnFailedRead::refuse,
         false, true, false, 0},
    };
    const std::string path = drvtest::makeTempDir("object-acceptversion") + "/version.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::istringstream is(c.input);
            RWbistream s(is);
            VersionProbe probe;
            if (c.refusedBefore)
                probe.refuseRestore();
            // 3 is the version asked for. The result alone does not tell a wrong word from a short
            // input; the refused flag and the stream state do.
            EXPECT_EQ(probe.acceptVersion(s, 3, c.onFailedRead), c.accepted);
            EXPECT_EQ(probe.restoreRefused(), c.refusedAfter);
            EXPECT_EQ(s.good(), c.inputGood);
            if (c.inputGood) {
                EXPECT_EQ(s.position(), c.bytesRead);
            }
        }
        {
            // The temporary stream closes at the end of this statement, so the bytes are in the
            // file before RWFile opens it; trunc removes those of the case before.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.input;
            RWFile f(path.c_str(), "rb");
            ASSERT_TRUE(f.isValid());
            VersionProbe probe;
            if (c.refusedBefore)
                probe.refuseRestore();
            // The file overload has to give the same answers as the stream overload above, from
            // the same row.
            EXPECT_EQ(probe.acceptVersion(f, 3, c.onFailedRead), c.accepted);
            EXPECT_EQ(probe.restoreRefused(), c.refusedAfter);
            EXPECT_EQ(!f.Error(), c.inputGood);
            if (c.inputGood) {
                EXPECT_EQ(static_cast<std::uint64_t>(f.CurOffset()), c.bytesRead);
            }
        }
    }
}

TEST(GObjectStoredForm, BinaryBytesOfTheObjectPart)
{
    // Four different bytes in the key, so a wrong byte order would show in the comparison.
    TestLeaf leaf(0x01020304, 9);
    leaf.setSerial(0xA0B0C0D0);
    std::string expected =
        LeBytes().object(leafId, LeBytes().objectPart(1, 0x01020304, 0xA0B0C0D0).u32(1).u32(9).out).out;
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(expected), drvtest::toBytes(storeRecord(&leaf))));
    // The announced size covers the whole record, head included, not just the body.
    EXPECT_EQ(leaf.recursiveStoreSize(), expected.size());
}

TEST(GObjectCompare, IsEqualNeedsTheSameClassEqualToOnlyTheKey)
{
    TestLeaf a(4, 1);
    OtherLeaf b(4, 1);
    TestLeaf c(4, 1);
    EXPECT_EQ(a.isEqual(&b), 0);
    // The qualified call runs the base version, past any override in the leaf class, and that
    // version compares keys alone.
    EXPECT_EQ(a.GObject::equalTo(&b), 1);
    EXPECT_EQ(a.isEqual(&c), 1);
    EXPECT_EQ(a.notEqualTo(&c), 0);
    // A null argument is simply unequal and is not dereferenced.
    EXPECT_EQ(a.isEqual(nullptr), 0);
    EXPECT_EQ(a.equalTo(nullptr), 0);

    EXPECT_EQ(a.compareTo(&a), 0);
    // Two different objects with equal contents still have an order: the result is not 0 and
    // changes sign when the sides are swapped.
    EXPECT_EQ(a.compareTo(&c), -c.compareTo(&a));
    EXPECT_NE(a.compareTo(&c), 0);
}

TEST(GObjectCompare, SameIdentityUsesFamilyAndKey)
{
    TestLeaf a(4), b(4), c(5);
    OtherLeaf d(4);
    EXPECT_EQ(GObject::sameIdentity(&a, &b), 1);
    EXPECT_EQ(GObject::sameIdentity(&a, &c), 0);
    // The key 4 is the same, but the classes belong to different families.
    EXPECT_EQ(GObject::sameIdentity(&a, &d), 0);
    EXPECT_EQ(GObject::sameIdentity(&a, nullptr), 0);
}

TEST(GObjectTree, LeafDefaults)
{
    // The counted pointer holds the leaf at one reference throughout, so the temporary holders
    // below cannot delete it.
    GCountedPtr held(new TestLeaf(8, 1));
    GObject* leaf = held.get();

    EXPECT_EQ(leaf->findByKey(8), leaf);
    EXPECT_EQ(leaf->findByKey(9), nullptr);
    EXPECT_EQ(leaf->findByClassId(leafId), leaf);
    // A kind search also matches a base class, whereas findByClassId above is given the leaf's own
    // class.
    EXPECT_EQ(leaf->findByKind(GClassId::GObject), leaf);
    EXPECT_EQ(leaf->findByKind(GClassId::MPersistentComposite), nullptr);
    EXPECT_EQ(leaf->isComposite(), nullptr);
    EXPECT_EQ(leaf->entries(), 1);
    EXPECT_EQ(leaf->treeSize(), 1);
    // A leaf has no children, so removing, replacing or extracting finds nothing, even when asked
    // for the leaf itself.
    EXPECT_EQ(leaf->remove(leaf), nullptr);
    EXPECT_EQ(leaf->replaceByKey(8, leaf), 0);
    EXPECT_EQ(leaf->extractByKey(8).get(), nullptr);
    EXPECT_EQ(leaf->familyId(), leafId);

    // The iterator walks children and not the leaf, so it is at its end at once; the caller has to
    // delete it.
    std::unique_ptr<GObjectIterator> it(leaf->newIterator());
    EXPECT_EQ((*it)(), 0);
    EXPECT_EQ(it->key(), nullptr);
    EXPECT_EQ(it->current().get(), nullptr);
    EXPECT_EQ(it->previous(), 0);

    // select: null on a miss; on a match a new composite holding the leaf,
    // which gains one reference.
    EXPECT_EQ(leaf->selectByKey(9), nullptr);
    std::unique_ptr<GObject> selected(leaf->selectByKey(8));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->isA(), GClassId::MPersistentComposite);
    EXPECT_EQ(selected->entries(), 1);
    EXPECT_EQ(selected->findByKey(8), leaf);
    EXPECT_EQ(leaf->references(), 2u);
    // Destroying the selection gives back only its own reference. The leaf lives on through held.
    selected.reset();
    EXPECT_EQ(leaf->references(), 1u);

    // fetch adds one reference on a match.
    GCountedPtr fetched = leaf->fetchByKey(8);
    EXPECT_EQ(fetched.get(), leaf);
    // One reference belongs to held and one to fetched; fetched returns its own when it goes out
    // of scope.
    EXPECT_EQ(leaf->references(), 2u);
    EXPECT_EQ(leaf->fetchByClassId(GClassId::MPersistentComposite).get(), nullptr);
}

// root(1) [ inner(2) [ leaf(3), deeper(4) [ leaf(5) ] ], leaf(6) ]
std::unique_ptr<MPersistentComposite> makeTree()
{
    // Keys 1 to 6 are all different, so findByKey can pick out every node. Only the root is
    // returned as an owner; the other nodes hang below it.
    auto root = std::make_unique<MPersistentComposite>(1);
    auto* inner = new MPersistentComposite(2);
    auto* deeper = new MPersistentComposite(4);
    deeper->append(new TestLeaf(5, 50));
    inner->append(new TestLeaf(3, 30));
    inner->append(deeper);
    root->append(inner);
    root->append(new TestLeaf(6, 60));
    return root;
}

TEST(GObjectTree, DeepCopyGivesNewCompositesWithFreshSerials)
{
    auto tree = makeTree();
    std::unique_ptr<GObject> copy(tree->deepCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEqual(tree.get()));
    // Equal contents do not mean the same serial: a copied composite takes a new one.
    EXPECT_NE(copy->serial(), tree->serial());

    // Keys 2 and 4 are the composites at the first and second level below the root, so a copy that
    // shared the lower one would be caught.
    for (std::uint32_t key : {2u, 4u}) {
        SCOPED_TRACE(key);
        GObject* original = tree->findByKey(key);
        GObject* copied = copy->findByKey(key);
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, original);
        EXPECT_NE(copied->serial(), original->serial());
    }
    // A leaf's deep copy is its copy: key and serial as the copy constructor keeps them.
    GObject* leaf = tree->findByKey(5);
    GObject* leafCopy = copy->findByKey(5);
    EXPECT_NE(leafCopy, leaf);
    EXPECT_EQ(leafCopy->serial(), leaf->serial());
    // The copied leaf is held by its new parent alone and takes no count from the original.
    EXPECT_EQ(leafCopy->references(), 1u);
}

TEST(GObjectTree, ClearSerialsReachesEveryDepth)
{
    auto tree = makeTree();
    tree->clearSerials();
    for (std::uint32_t key : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(key);
        // The root is used directly; only the nodes below it are looked up by key.
        GObject* obj = key == 1 ? tree.get() : tree->findByKey(key);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->serial(), 0u);
    }
    // Restored from a form with cleared serials, every object takes a fresh one.
    std::unique_ptr<RWCollectable> restored(restoreRecord(storeRecord(tree.get()), RWStreamFormat::binary));
    // The restored object comes back as an RWCollectable. The cast checks that it is the composite
    // and gives access to its search methods.
    auto* root = dynamic_cast<MPersistentComposite*>(restored.get());
    ASSERT_NE(root, nullptr);
    // A stored 0 leaves the serial that the constructor gave. The leaf with key 5, the deepest
    // node, shows that this holds below the root too.
    EXPECT_NE(root->serial(), 0u);
    EXPECT_NE(root->findByKey(5)->serial(), 0u);
}

} // namespace
