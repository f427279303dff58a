// The attribute composite: adoption, depth-first search, removal of shared
// children, replacement by deep copy, accept and the changed flags, merge,
// and the restore of damaged trees.

#include "GAttributeComposite.h"
#include "AttributeTestSupport.h"
#include "GBrush.h"
#include "GColorPaint.h"
#include "GObjectIterator.h"
#include "GPersistableLong.h"
#include "GRGBColor.h"
#include "GState.h"
#include "MPersistentComposite.h"
#include "RWBoundsErr.h"
#include "RWFile.h"
#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace attrtest;

namespace {

GValueAttribute* value(std::int16_t v, std::uint32_t key)
{
    return new GValueAttribute(v, key);
}

// Counts its own deletions, to show what a composite deletes and what it keeps.
struct CountedLong : GPersistableLong {
    static inline int deleted = 0;
    ~CountedLong() override { ++deleted; }
};

TEST(GAttributeComposite, AppendAdoptsAttributesOnly)
{
    GAttributeComposite c(1);
    EXPECT_EQ(c.capacity(), 10u);
    c.append(nullptr);
    EXPECT_EQ(c.entries(), 0);

    // A non-attribute is deleted at once and changes nothing.
    CountedLong::deleted = 0;
    c.append(new CountedLong);
    EXPECT_EQ(CountedLong::deleted, 1);
    EXPECT_EQ(c.entries(), 0);

    // The same attribute twice is held twice; the composite never holds itself.
    auto* v = value(3, 7);
    c.append(v);
    c.append(v);
    c.append(&c);
    ASSERT_EQ(c.entries(), 2);
    EXPECT_EQ(c.at(0), v);
    EXPECT_EQ(c.at(1), v);
    EXPECT_EQ(v->references(), 2u);

    // prepend has no effect; the argument stays the caller's.
    GValueAttribute mine(1, 1);
    c.prepend(&mine);
    EXPECT_EQ(c.entries(), 2);
    EXPECT_EQ(mine.references(), 0u);

    EXPECT_THROW(c.at(2), RWBoundsErr);
}

TEST(GAttributeComposite, CapacityGrowsBy64AndIs64AfterClear)
{
    GAttributeComposite c;
    for (int i = 0; i < 11; ++i)
        c.append(value(0, i));
    EXPECT_EQ(c.capacity(), 74u);
    c.clear();
    EXPECT_EQ(c.entries(), 0);
    EXPECT_EQ(c.capacity(), 64u);
}

// A restore starts from a cleared list whatever the count it reads, and a
// long list (past the room a restore takes at once) comes back whole.
TEST(GAttributeComposite, RestoredListsHaveTheClearedCapacityAndEveryChild)
{
    for (const int count : {0, 3, 64, 300}) {
        GAttributeComposite original(9);
        for (int i = 0; i < count; ++i)
            original.append(value(static_cast<std::int16_t>(i), static_cast<std::uint32_t>(i + 1)));
        for (const auto& format : drvtest::allStreamFormats) {
            SCOPED_TRACE(std::to_string(count) + " children, " + format.name);
            std::unique_ptr<RWCollectable> back(
                drvtest::restoreRecord(drvtest::storeRecord(&original, format.format), format.format));
            auto* restored = dynamic_cast<GAttributeComposite*>(back.get());
            ASSERT_NE(restored, nullptr);
            EXPECT_EQ(restored->entries(), count);
            // 64, grown by 64 each time the list is full.
            EXPECT_EQ(restored->capacity(), 64u * static_cast<std::uint32_t>(std::max(1, (count + 63) / 64)));
            EXPECT_TRUE(restored->isEqual(&original));
        }
    }
}

// A member whose class reads its record in one go (a brush of a solid
// colour) is read by that class's own reader from a file held in memory:
// it comes back with the factory not knowing the class, and the composite
// stores again the bytes the object by object way writes.
TEST(GAttributeComposite, BrushMemberIsReadInOneGoByItsOwnClass)
{
    drvtest::TempDir held("composite-held");
    RWFile::addPrivateDirectory(held.path());
    struct Reset {
        std::string dir;
        ~Reset()
        {
            GBrush::addToFactory();
            RWFile::removePrivateDirectory(dir);
        }
    } reset{held.path()};

    GAttributeComposite original(9);
    original.append(value(4, 1));
    auto* paint = new GColorPaint(new GRGBColor(10, 20, 30, 7));
    paint->setKey(3);
    auto* brush = new GBrush(paint, 2);
    brush->setChanged(0);
    original.append(brush);
    original.append(value(5, 4));
    const std::string binary = drvtest::storeRecord(&original);
    const std::string path = held / "c.bin";
    ASSERT_EQ(drvtest::storeRecordInFile(&original, path), binary);

    GBrush::removeFromFactory();
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecordFromFile(path, &ok));
    GBrush::addToFactory();
    EXPECT_TRUE(ok);
    auto* restored = dynamic_cast<GAttributeComposite*>(back.get());
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->entries(), 3);
    ASSERT_EQ(restored->at(1)->isA(), GClassId::GBrush);
    EXPECT_EQ(restored->at(1)->changed(), 0);
    EXPECT_TRUE(restored->isEqual(&original));
    EXPECT_EQ(drvtest::storeRecord(restored), binary);
}

// A (composite holding X of key 5), then B (key 5), then C (a composite).
struct NestedTree {
    GAttributeComposite root{100};
    GAttributeComposite* a = new GAttributeComposite(1);
    GValueAttribute* x = value(10, 5);
    GValueAttribute* b = value(20, 5);
    GAttributeComposite* c = new GAttributeComposite(3);
    NestedTree()
    {
        a->append(x);
        root.append(a);
        root.append(b);
        root.append(c);
    }
};

TEST(GAttributeComposite, SearchIsDepthFirstAndNeverTestsItself)
{
    NestedTree t;
    // Twice: the second walk skips the children the first learnt are leaves.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(t.root.findByKey(5), t.x); // deep in an earlier child wins over a later direct child
        EXPECT_EQ(t.root.findByKey(3), t.c); // a composite answers for its own key
        EXPECT_EQ(t.root.findByKey(100), nullptr);
    }
    EXPECT_EQ(t.root.findByClassId(GClassId::GAttributeComposite), t.a);
    EXPECT_EQ(t.root.findByKind(GClassId::GAttribute), t.a);
    EXPECT_EQ(t.root.findByKind(GClassId::GValueAttribute), t.x);

    // find: identity at every level, equality only for leaves.
    GValueAttribute equalToB(20, 5);
    EXPECT_EQ(t.root.find(&equalToB), t.b);
    EXPECT_EQ(t.root.find(t.c), t.c);
    GAttributeComposite equalToC(3);
    EXPECT_EQ(t.root.find(&equalToC), nullptr);
    EXPECT_EQ(t.root.treeSize(), 5);
}

TEST(GAttributeComposite, CompositesAreFoundButNeverCollected)
{
    NestedTree t;
    GAttributeComposite target;
    t.root.collectByClassId(GClassId::GAttributeComposite, &target);
    EXPECT_EQ(target.entries(), 0);
    EXPECT_EQ(t.root.selectByClassId(GClassId::GAttributeComposite), nullptr);

    // Leaves are collected at every depth, in order, shared rather than copied.
    std::unique_ptr<GAttributeComposite> byKey(t.root.selectByKey(5));
    ASSERT_NE(byKey, nullptr);
    ASSERT_EQ(byKey->entries(), 2);
    EXPECT_EQ(byKey->at(0), t.x);
    EXPECT_EQ(byKey->at(1), t.b);

    // The target's own append decides: a state keeps one member per family and key.
    GState state;
    t.root.collectByKind(GClassId::GValueAttribute, &state);
    ASSERT_EQ(state.entries(), 1);
    EXPECT_EQ(state.at(0), t.b);

    // Through the base interface the selection is still an attribute composite.
    const GObject& asObject = t.root;
    std::unique_ptr<GObject> general(asObject.selectByKind(GClassId::GAttribute));
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->isA(), GClassId::GAttributeComposite);
    EXPECT_EQ(general->entries(), 2);

    // Any composite can be the target: a general one shares the leaves too.
    MPersistentComposite list;
    EXPECT_EQ(asObject.collectByKey(5, &list), &list);
    ASSERT_EQ(list.entries(), 2);
    EXPECT_EQ(list.findByKey(5), t.x);
}

// A general composite collecting into an attribute composite: the target's
// append keeps the attributes and lets go of the rest, which stay alive
// with the tree that holds them.
TEST(GAttributeComposite, CollectingFromAGeneralTreeKeepsOnlyAttributes)
{
    MPersistentComposite tree;
    auto* attribute = value(1, 5);
    auto* other = new CountedLong;
    other->setKey(5);
    tree.append(attribute);
    tree.append(other);
    CountedLong::deleted = 0;
    GAttributeComposite target;
    EXPECT_EQ(tree.collectByKey(5, &target), &target);
    ASSERT_EQ(target.entries(), 1);
    EXPECT_EQ(target.at(0), attribute);
    EXPECT_EQ(CountedLong::deleted, 0);
    EXPECT_EQ(other->references(), 1u);

    std::unique_ptr<MPersistentComposite> selected(tree.selectByKey(5));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->entries(), 2);
}

TEST(GAttributeComposite, RemovingASharedChildReturnsACopy)
{
    NestedTree t;
    GCountedPtr otherHolder(t.x);
    GObject* removed = t.root.removeByKey(5);
    ASSERT_NE(removed, nullptr);
    std::unique_ptr<GObject> owned(removed);
    EXPECT_NE(removed, t.x);
    EXPECT_TRUE(removed->equalTo(t.x));
    EXPECT_EQ(t.a->entries(), 0); // taken out of the vector that held it
    EXPECT_EQ(t.x->references(), 1u);
    EXPECT_EQ(static_cast<GValueAttribute*>(otherHolder.get())->value(), 10);

    // Held by the tree alone: the object itself, owned by the caller.
    GObject* b = t.root.remove(t.b);
    EXPECT_EQ(b, t.b);
    EXPECT_EQ(b->references(), 0u);
    delete b;
    EXPECT_EQ(t.root.remove(nullptr), nullptr);
    EXPECT_EQ(t.root.removeByClassId(GClassId::GRangeAttribute), nullptr);
    EXPECT_EQ(t.root.entries(), 2);
}

TEST(GAttributeComposite, ReplaceStoresADeepCopy)
{
    NestedTree t;
    GValueAttribute replacement(99, 5);
    EXPECT_EQ(t.root.replaceByKey(5, &replacement), 1);
    auto* stored = static_cast<GValueAttribute*>(t.a->at(0));
    EXPECT_NE(stored, &replacement);
    replacement.setValue(1);
    EXPECT_EQ(stored->value(), 99);

    EXPECT_EQ(t.root.replaceByKind(GClassId::GRangeAttribute, &replacement), 0);
    EXPECT_EQ(t.root.replace(t.c, &replacement), 1);
    EXPECT_EQ(t.root.at(2)->key(), 5u);
    // Only attributes go into a tree.
    GPersistableLong notAnAttribute;
    EXPECT_EQ(t.root.replaceByKey(5, &notAnAttribute), 0);
    EXPECT_EQ(t.root.replaceByKey(5, nullptr), 0);
}

TEST(GAttributeComposite, AcceptPassesChangedChildrenAndKeepsTheLastError)
{
    struct Case {
        const char* name;
        std::int16_t first, second, expected;
    } cases[] = {
        {"a later success keeps an earlier error", 3, 0, 3},
        {"the last error wins", 3, 7, 7},
        {"all succeed", 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GAttributeComposite c;
        auto* a = value(1, 1);
        auto* b = value(2, 2);
        c.append(a);
        c.append(b);
        RecordingPeripheral p;
        p.answers[a] = k.first;
        p.answers[b] = k.second;
        EXPECT_EQ(c.accept(&p), k.expected);
        EXPECT_EQ(p.visits.size(), 2u);
        EXPECT_EQ(c.changed(), 0);
        EXPECT_EQ(a->changed(), 1); // clearing the children's flags is the caller's business
    }

    // Nothing changed: no visit, result 0, only the composite's own flag cleared.
    GAttributeComposite c;
    auto* a = value(1, 1);
    c.append(a);
    c.clearAllChanged();
    c.setChanged(1);
    RecordingPeripheral p;
    p.answers[a] = 9;
    EXPECT_EQ(c.accept(&p), 0);
    EXPECT_TRUE(p.visits.empty());
    EXPECT_EQ(c.changed(), 0);
}

TEST(GAttributeComposite, MarkAndClearReachDirectChildrenOnly)
{
    NestedTree t;
    t.x->setChanged(0);
    t.root.clearAllChanged();
    EXPECT_EQ(t.root.changed(), 0);
    EXPECT_EQ(t.b->changed(), 0);
    t.root.markAllChanged();
    EXPECT_EQ(t.root.changed(), 1);
    EXPECT_EQ(t.a->changed(), 1);
    EXPECT_EQ(t.x->changed(), 0);
}

TEST(GAttributeComposite, MergeAppendsCopies)
{
    GAttributeComposite mine(4);
    mine.append(value(1, 1));
    GAttributeComposite sameKey(4);
    auto* theirs = value(2, 2);
    sameKey.append(theirs);

    mine.merge(&sameKey);
    ASSERT_EQ(mine.entries(), 2);
    EXPECT_NE(mine.at(1), theirs);
    EXPECT_TRUE(mine.at(1)->equalTo(theirs));

    GAttributeComposite otherKey(5);
    otherKey.append(value(3, 3));
    mine.merge(&otherKey);
    ASSERT_EQ(mine.entries(), 3);
    EXPECT_EQ(mine.at(2)->isA(), GClassId::GAttributeComposite);
    EXPECT_EQ(mine.at(2)->key(), 5u);

    // With itself: copies of the three children it had, once.
    mine.merge(&mine);
    EXPECT_EQ(mine.entries(), 6);
    mine.merge(nullptr);
    EXPECT_EQ(mine.entries(), 6);
}

TEST(GAttributeComposite, ApplyAndDetectWalkDirectChildren)
{
    GAttributeComposite c;
    c.append(value(1, 1));
    c.append(value(2, 2));
    c.append(value(3, 3));
    c.apply(
        [](GCountedPtr* child, std::uintptr_t add) {
            auto* v = static_cast<GValueAttribute*>(child->get());
            v->setValue(static_cast<std::int16_t>(v->value() + add));
        },
        10);
    EXPECT_EQ(static_cast<GValueAttribute*>(c.at(2))->value(), 13);

    // A handle left empty or holding a non-attribute gets its child back.
    c.apply([](GCountedPtr* child, std::uintptr_t) { *child = nullptr; }, 0);
    c.apply([](GCountedPtr* child, std::uintptr_t) { *child = new GPersistableLong; }, 0);
    EXPECT_EQ(c.entries(), 3);
    EXPECT_EQ(c.at(0)->key(), 1u);

    GAttribute* found =
        c.detect([](GCountedPtr* child, std::uintptr_t k) { return (*child)->key() == k ? 1 : 0; }, 2);
    EXPECT_EQ(found, c.at(1));
    EXPECT_EQ(c.detect([](GCountedPtr*, std::uintptr_t) { return 0; }, 0), nullptr);
}

TEST(GAttributeComposite, IteratorWalksAndReplacesChildren)
{
    GAttributeComposite c;
    c.append(value(1, 1));
    c.append(value(2, 2));
    std::unique_ptr<GObjectIterator> it(c.newIterator());
    EXPECT_THROW(it->key(), RWBoundsErr);
    ASSERT_TRUE((*it)());
    EXPECT_EQ(it->key(), c.at(0));
    it->replaceCurrent(value(9, 9));
    EXPECT_EQ(c.at(0)->key(), 9u);
    it->replaceCurrent(new GPersistableLong); // refused: only attributes
    EXPECT_EQ(c.at(0)->key(), 9u);
    ASSERT_TRUE((*it)());
    EXPECT_FALSE((*it)());
}

TEST(GAttributeComposite, EqualityIgnoresChangedFlags)
{
    NestedTree one;
    NestedTree two;
    two.x->setChanged(0);
    EXPECT_TRUE(one.root.equalTo(&two.root));
    two.x->setValue(11);
    EXPECT_FALSE(one.root.equalTo(&two.root));
    GState state(100);
    EXPECT_FALSE(GAttributeComposite(100).equalTo(&state)); // class ids differ
}

} // namespace
