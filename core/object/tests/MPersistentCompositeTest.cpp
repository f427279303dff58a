// The in-memory composite: search order, collect and select, ownership of
// removed and replaced children, capacity, the iterator, equality and the
// restore of damaged child lists.

#include "MPersistentComposite.h"

#include "GObjectIterator.h"
#include "MPersistentCompositeIterator.h"
#include "RWBoundsErr.h"
#include "StoredForms.h"
#include "TestLeaf.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;
using namespace objtest;

namespace {

// root(1) [ a(10) [ a1 leaf(7, v1), a2(11) [ leaf(8, v2) ] ], b leaf(7, v3), c(12) [ ] ]
struct Tree {
    std::unique_ptr<MPersistentComposite> root = std::make_unique<MPersistentComposite>(1);
    MPersistentComposite* a = new MPersistentComposite(10);
    MPersistentComposite* a2 = new MPersistentComposite(11);
    TestLeaf* a1 = new TestLeaf(7, 1);
    TestLeaf* a21 = new TestLeaf(8, 2);
    OtherLeaf* b = new OtherLeaf(7, 3);
    MPersistentComposite* c = new MPersistentComposite(12);

    Tree()
    {
        a2->append(a21);
        a->append(a1);
        a->append(a2);
        root->append(a);
        root->append(b);
        root->append(c);
    }
};

TEST(MPersistentCompositeSearch, DepthFirstPreOrderTable)
{
    Tree t;
    TestLeaf probeForA21(8, 2);
    OtherLeaf probeForB(7, 3);
    struct Case {
        const char* name;
        GObject* found;
        GObject* expected;
    } cases[] = {
        {"by key: the match inside the first child wins over a direct match", t.root->findByKey(7), t.a1},
        {"by key: a composite child itself matches", t.root->findByKey(11), t.a2},
        {"by key: the composite itself is never tested", t.root->findByKey(1), nullptr},
        {"by key: at depth 3", t.root->findByKey(8), t.a21},
        {"by class id: first leaf of the class", t.root->findByClassId(otherLeafId), t.b},
        {"by class id: composite class finds the first composite child",
         t.root->findByClassId(GClassId::MPersistentComposite), t.a},
        {"by kind: every child is a GObject, the first wins", t.root->findByKind(GClassId::GObject), t.a},
        {"by kind: no match", t.root->findByKind(GClassId::GAttribute), nullptr},
        {"by object: equalTo at depth 3", t.root->find(&probeForA21), t.a21},
        {"by object: other class, same key and value", t.root->find(&probeForB), t.b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, c.expected);
    }
}

TEST(MPersistentCompositeSearch, CollectAndSelectGatherLeavesOnly)
{
    Tree t;
    // Composites are never collected, also when their class id is asked.
    EXPECT_EQ(t.root->selectByClassId(GClassId::MPersistentComposite), nullptr);
    EXPECT_EQ(t.root->selectByKey(11), nullptr);
    // A key no leaf has: null, nothing left behind (ASan sees leaks).
    EXPECT_EQ(t.root->selectByKey(99), nullptr);

    std::unique_ptr<MPersistentComposite> sevens(t.root->selectByKey(7));
    ASSERT_NE(sevens, nullptr);
    ASSERT_EQ(sevens->entries(), 2);
    std::unique_ptr<GObjectIterator> it(sevens->newIterator());
    ASSERT_TRUE((*it)());
    EXPECT_EQ(it->key(), t.a1);
    ASSERT_TRUE((*it)());
    EXPECT_EQ(it->key(), t.b);
    EXPECT_EQ(t.a1->references(), 2u); // the tree and the selection

    std::unique_ptr<MPersistentComposite> objects(t.root->selectByKind(GClassId::GObject));
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->entries(), 3); // a1, a21, b

    MPersistentComposite target;
    EXPECT_EQ(t.root->collectByClassId(leafId, &target), &target);
    EXPECT_EQ(target.entries(), 2);
    EXPECT_EQ(t.root->collectByKey(7, nullptr), nullptr);

    // Through the base interface: the selection is a composite of the same
    // kind, and a leaf as target keeps nothing (its append does nothing).
    const GObject& asObject = *t.root;
    std::unique_ptr<GObject> selected(asObject.selectByKind(GClassId::GObject));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->isA(), GClassId::MPersistentComposite);
    EXPECT_EQ(selected->entries(), 3);
    TestLeaf leafTarget(1);
    const std::uint32_t referencesBefore = t.a1->references();
    EXPECT_EQ(asObject.collectByKey(7, &leafTarget), &leafTarget);
    EXPECT_EQ(leafTarget.entries(), 1);
    EXPECT_EQ(t.a1->references(), referencesBefore);

    // Collecting into the list itself takes the children there were at the start.
    EXPECT_EQ(t.a->collectByKey(7, t.a), t.a);
    EXPECT_EQ(t.a->entries(), 3);
}

TEST(MPersistentCompositeOwnership, RemoveReplaceExtractTable)
{
    // remove of a shared child: a copy; the other holder keeps the child.
    {
        Tree t;
        GCountedPtr second(t.a1);
        std::unique_ptr<GObject> removed(t.root->removeByKey(7));
        ASSERT_NE(removed, nullptr);
        EXPECT_NE(removed.get(), t.a1);
        EXPECT_TRUE(removed->isEqual(t.a1));
        EXPECT_EQ(removed->references(), 0u);
        EXPECT_EQ(t.a1->references(), 1u);
        EXPECT_EQ(t.a->entries(), 1);
    }
    // remove of an unshared child: the child itself, without references.
    {
        Tree t;
        const int before = TestLeaf::destroyed;
        std::unique_ptr<GObject> removed(t.root->remove(t.a21));
        EXPECT_EQ(removed.get(), t.a21);
        EXPECT_EQ(removed->references(), 0u);
        EXPECT_EQ(t.a2->entries(), 0);
        EXPECT_EQ(TestLeaf::destroyed, before);
    }
    // removeByClassId takes the first in pre-order; a miss returns null.
    {
        Tree t;
        std::unique_ptr<GObject> removed(t.root->removeByClassId(otherLeafId));
        EXPECT_EQ(removed.get(), t.b);
        EXPECT_EQ(t.root->entries(), 2);
        EXPECT_EQ(t.root->removeByClassId(otherLeafId), nullptr);
    }
    // replace stores a deep copy: changing the replacement later does not reach the tree.
    {
        Tree t;
        TestLeaf replacement(8, 42);
        const int before = TestLeaf::destroyed;
        EXPECT_EQ(t.root->replaceByKey(8, &replacement), 1);
        EXPECT_EQ(TestLeaf::destroyed, before + 1); // the old child had only the tree
        replacement.value = 43;
        auto* stored = dynamic_cast<TestLeaf*>(t.root->findByKey(8));
        ASSERT_NE(stored, nullptr);
        EXPECT_NE(stored, &replacement);
        EXPECT_EQ(stored->value, 42u);
        EXPECT_EQ(stored->references(), 1u);
    }
    // replace by object address, by class id, by kind; misses and null replacements return 0.
    {
        Tree t;
        TestLeaf replacement(9, 9);
        EXPECT_EQ(t.root->replace(t.b, &replacement), 1);
        EXPECT_NE(t.root->findByKey(9), nullptr);
        EXPECT_EQ(t.root->replaceByClassId(leafId, &replacement), 1);
        EXPECT_EQ(t.root->replaceByKind(GClassId::GAttribute, &replacement), 0);
        EXPECT_EQ(t.root->replaceByKey(8, nullptr), 0);
        EXPECT_EQ(t.root->replace(&replacement, &replacement), 0);
    }
    // In memory the stored-reference operations do nothing.
    {
        Tree t;
        EXPECT_EQ(t.root->extractByKey(7).get(), nullptr);
        EXPECT_EQ(t.root->fetchByKey(7).get(), nullptr);
        EXPECT_EQ(t.root->replaceStoredByKey(7, t.a1), 0);
        t.root->appendRef(GCountedPtr(new TestLeaf(1)));
        EXPECT_EQ(t.root->entries(), 3);
    }
}

TEST(MPersistentCompositeCapacity, GrowthAndClear)
{
    MPersistentComposite c;
    EXPECT_EQ(c.capacity(), 10u);
    for (int i = 0; i < 10; ++i)
        c.append(new TestLeaf(i));
    EXPECT_EQ(c.capacity(), 10u);
    c.append(new TestLeaf(10)); // the eleventh
    EXPECT_EQ(c.capacity(), 74u);
    c.prepend(new TestLeaf(11));
    EXPECT_EQ(c.entries(), 12);

    MPersistentComposite copy(c);
    EXPECT_EQ(copy.capacity(), 74u);
    EXPECT_EQ(copy.entries(), 12);

    c.clear();
    EXPECT_EQ(c.capacity(), 64u);
    EXPECT_EQ(c.entries(), 0);
    EXPECT_EQ(copy.entries(), 12); // the children were shared
    MPersistentComposite small;
    small.clear();
    EXPECT_EQ(small.capacity(), 64u);
}

TEST(MPersistentCompositeCapacity, AppendRefusesNullAndItself)
{
    MPersistentComposite c;
    c.append(nullptr);
    c.prepend(nullptr);
    c.append(&c);
    c.prepend(&c);
    EXPECT_EQ(c.entries(), 0);
    EXPECT_EQ(c.references(), 0u);
}

// A composite whose count limit is 2, to reach the limit quickly.
class SmallComposite : public MPersistentComposite {
protected:
    std::uint32_t entryLimit() const noexcept override { return 2; }
};

TEST(MPersistentCompositeCapacity, AppendAtTheLimitLetsGoOnlyThroughCountedSemantics)
{
    SmallComposite c;
    c.append(new TestLeaf(1));
    c.append(new TestLeaf(2));

    // Held elsewhere: refused, and the other holder keeps it alive.
    GCountedPtr elsewhere(new TestLeaf(3));
    c.append(elsewhere.get());
    EXPECT_EQ(c.entries(), 2);
    EXPECT_EQ(elsewhere->references(), 1u);
    EXPECT_EQ(elsewhere->key(), 3u);

    // Offered for adoption and held by no one: refused and deleted.
    const int before = TestLeaf::destroyed;
    c.append(new TestLeaf(4));
    EXPECT_EQ(c.entries(), 2);
    EXPECT_EQ(TestLeaf::destroyed, before + 1);
}

TEST(MPersistentCompositeIterator, WrapsAfterTheEndAndChecksBounds)
{
    MPersistentComposite c;
    auto* first = new TestLeaf(1);
    auto* second = new TestLeaf(2);
    c.append(first);
    c.append(second);
    MPersistentCompositeIterator it(c);
    EXPECT_THROW(it.key(), RWBoundsErr);
    EXPECT_THROW(it.replaceCurrent(first), RWBoundsErr);
    ASSERT_EQ(it(), 1);
    EXPECT_EQ(it.key(), first);
    ASSERT_EQ(it(), 1);
    EXPECT_EQ(it.key(), second);
    EXPECT_EQ(it(), 0);
    EXPECT_THROW(it.key(), RWBoundsErr);
    ASSERT_EQ(it(), 1); // starts again
    EXPECT_EQ(it.key(), first);

    // replaceCurrent adopts the new child in place; the old one goes.
    auto* third = new TestLeaf(3);
    it.replaceCurrent(third);
    EXPECT_EQ(it.key(), third);
    EXPECT_EQ(third->references(), 1u);
    it.replaceCurrent(nullptr);
    EXPECT_EQ(it.key(), third);
    it.reset();
    EXPECT_EQ(it(), 1);
    EXPECT_EQ(it.key(), third);
    EXPECT_EQ(c.entries(), 2);
}

TEST(MPersistentCompositeEquality, OrderKeyAndCountMatter)
{
    auto build = [](std::uint32_t key, std::initializer_list<std::uint32_t> values) {
        auto c = std::make_unique<MPersistentComposite>(key);
        for (std::uint32_t v : values)
            c->append(new TestLeaf(v, v));
        return c;
    };
    auto base = build(1, {1, 2});
    struct Case {
        const char* name;
        std::unique_ptr<MPersistentComposite> other;
        int expected;
    } cases[] = {
        {"same children, same order", build(1, {1, 2}), 1},
        {"same children, other order", build(1, {2, 1}), 0},
        {"other key", build(2, {1, 2}), 0},
        {"fewer children", build(1, {1}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base->equalTo(c.other.get()), c.expected);
    }
    // Assignment from an equal composite does nothing (not even the serial).
    auto equal = build(1, {1, 2});
    equal->setSerial(777);
    *base = *equal;
    EXPECT_NE(base->serial(), 777u);
    // From an unequal one: key, serial and shared children.
    auto other = build(5, {9});
    other->setSerial(778);
    *base = *other;
    EXPECT_EQ(base->key(), 5u);
    EXPECT_EQ(base->serial(), 778u);
    EXPECT_EQ(base->findByKey(9), other->findByKey(9));
}

TEST(MPersistentCompositeVisit, ForEachAndDetect)
{
    Tree t;
    int visited = 0;
    t.root->forEach([](GCountedPtr&, void* n) { ++*static_cast<int*>(n); }, &visited);
    EXPECT_EQ(visited, 3);
    std::uint32_t wanted = 12;
    GObject* found = t.root->detect(
        [](const GCountedPtr& p, void* k) { return p->key() == *static_cast<std::uint32_t*>(k) ? 1 : 0; },
        &wanted);
    EXPECT_EQ(found, t.c);
    wanted = 8; // only direct children are tested
    EXPECT_EQ(t.root->detect([](const GCountedPtr& p,
                                void* k) { return p->key() == *static_cast<std::uint32_t*>(k) ? 1 : 0; },
                             &wanted),
              nullptr);
    EXPECT_EQ(t.root->treeSize(), 7);
    EXPECT_EQ(t.root->entries(), 3);
}

// The body of a composite record: GObject part, version, count.
std::string compositeHead(std::uint32_t key, std::uint32_t count, std::uint32_t version = 1)
{
    return LeBytes().objectPart(1, key, 100 + key).u32(version).u32(count).out;
}

std::string leafRecord(std::uint32_t key, std::uint32_t value)
{
    return LeBytes().object(leafId, LeBytes().objectPart(1, key, 200 + key).u32(1).u32(value).out).out;
}

TEST(MPersistentCompositeRestore, DamagedChildListsTable)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool restores;
        int entries;
    } cases[] = {
        {"a null child record is skipped",
         LeBytes()
             .object(752, compositeHead(1, 3) + leafRecord(2, 2) + LeBytes().nil().out + leafRecord(3, 3))
             .out,
         true, 2},
        {"a child of an unknown class is skipped, the stream stays aligned",
         LeBytes()
             .object(752, compositeHead(1, 2) + LeBytes().object(60999, "abcdef").out + leafRecord(3, 3))
             .out,
         true, 1},
        {"a GCountedPtr child restores as nothing and is skipped",
         LeBytes()
             .object(752,
                     compositeHead(1, 2) + LeBytes().object(773, LeBytes().nil().out).out + leafRecord(3, 3))
             .out,
         true, 1},
        {"the same child twice is shared",
         LeBytes().object(752, compositeHead(1, 2) + leafRecord(2, 2) + LeBytes().reference(1).out).out, true,
         2},
        {"a child that is the composite itself fails cleanly (no cycle)",
         LeBytes().object(752, compositeHead(1, 2) + LeBytes().reference(0).out + leafRecord(3, 3)).out,
         false, 0},
        {"a count larger than the input can hold fails cleanly",
         LeBytes().object(752, compositeHead(1, 0x10000000) + leafRecord(2, 2)).out, false, 0},
        {"a refused composite version leaves the list empty",
         LeBytes().object(752, compositeHead(1, 1, 9) + leafRecord(2, 2)).out, true, 0},
        {"a truncated child fails cleanly", LeBytes().object(752, compositeHead(1, 2) + leafRecord(2, 2)).out,
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        std::unique_ptr<RWCollectable> restored(restoreRecord(c.bytes, RWStreamFormat::binary, &ok));
        EXPECT_EQ(ok, c.restores);
        if (!c.restores) {
            EXPECT_EQ(restored, nullptr);
            continue;
        }
        auto* composite = dynamic_cast<MPersistentComposite*>(restored.get());
        ASSERT_NE(composite, nullptr);
        EXPECT_EQ(composite->entries(), c.entries);
        std::unique_ptr<GObjectIterator> it(composite->newIterator());
        while ((*it)()) {
            ASSERT_NE(it->key(), nullptr);
            EXPECT_NE(it->key(), composite);
        }
    }
}

TEST(MPersistentCompositeRestore, SharedChildKeepsItsIdentity)
{
    MPersistentComposite root(1);
    auto* shared = new TestLeaf(2, 2);
    auto* inner = new MPersistentComposite(3);
    root.append(shared);
    inner->append(shared);
    root.append(inner);
    std::string bytes = storeRecord(&root);
    EXPECT_EQ(bytes.size(), root.recursiveStoreSize());

    std::unique_ptr<RWCollectable> restored(restoreRecord(bytes, RWStreamFormat::binary));
    auto* copy = dynamic_cast<MPersistentComposite*>(restored.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEqual(&root));
    GObject* first = copy->findByKey(2);
    GObject* second = copy->findByKey(3)->findByKey(2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->references(), 2u);
}

// Asked directly, a composite's size counts a child it meets again as the
// reference a store writes, at any depth, in every stored form.
TEST(MPersistentCompositeRestore, SizesCountASharedChildOnce)
{
    drvtest::TempDir dir("object-sizes");
    MPersistentComposite root(1);
    auto* shared = new TestLeaf(2, 2);
    auto* inner = new MPersistentComposite(3);
    root.append(shared);
    inner->append(shared);
    inner->append(shared);
    root.append(inner);
    auto* outer = new MPersistentComposite(4);
    outer->append(inner);
    root.append(outer);
    // Each composite: GObject part 12 + list 8. Each object's record once
    // (header 12 + body), each repeat a 6-byte reference: the leaf, inner
    // with two references, outer with one.
    EXPECT_EQ(root.binaryStoreSize(), 20u + (12 + 20) + (12 + 20 + 6 + 6) + (12 + 20 + 6));
    for (const GObject* g : {static_cast<const GObject*>(&root), static_cast<const GObject*>(inner),
                             static_cast<const GObject*>(outer)}) {
        SCOPED_TRACE(g->key());
        drvtest::expectStoreSizesExact(*g, dir.path() + "/sizes.bin");
    }
}

} // namespace

namespace {

// A search of the configurations is remembered with changeStamp: every
// change to an ordinary list moves it, a list made outsideChangeStamp (a
// command's children) never does, nor does its end, while a list it holds
// still moves it. Copies keep the kind of their source.
TEST(MPersistentCompositeChangeStamp, OrdinaryListsMoveItOutsideListsDoNot)
{
    struct Step {
        const char* what;
        void (*change)(MPersistentComposite&);
    };
    const Step steps[] = {
        {"append", [](MPersistentComposite& l) { l.append(new TestLeaf(5, 1)); }},
        {"prepend", [](MPersistentComposite& l) { l.prepend(new TestLeaf(6, 2)); }},
        {"remove", [](MPersistentComposite& l) { delete l.removeByKey(5); }},
        {"replace", [](MPersistentComposite& l) { (void)l.replaceByKey(6, &*std::make_unique<TestLeaf>(6, 3)); }},
        {"forEach", [](MPersistentComposite& l) { l.forEach([](GCountedPtr&, void*) {}, nullptr); }},
        {"clear", [](MPersistentComposite& l) { l.clear(); }},
        {"restore", [](MPersistentComposite& l) {
             MPersistentComposite stored(MPersistentComposite::outsideChangeStamp); // its own end moves nothing
             stored.append(new TestLeaf(7, 4));
             std::stringstream bytes;
             stored.saveGuts(*drvtest::openOutput(bytes, RWStreamFormat::binary));
             l.restoreGuts(*drvtest::openInput(bytes, RWStreamFormat::binary));
         }},
    };
    for (const bool outside : {false, true}) {
        auto list = outside ? std::make_unique<MPersistentComposite>(MPersistentComposite::outsideChangeStamp)
                            : std::make_unique<MPersistentComposite>(2);
        for (const Step& step : steps) {
            const std::uint64_t before = MPersistentComposite::changeStamp();
            step.change(*list);
            EXPECT_EQ(MPersistentComposite::changeStamp() != before, !outside)
                << step.what << (outside ? " on an outside list" : "");
        }
        const MPersistentComposite copy(*list);
        std::uint64_t before = MPersistentComposite::changeStamp();
        const_cast<MPersistentComposite&>(copy).append(new TestLeaf(8, 5));
        EXPECT_EQ(MPersistentComposite::changeStamp() != before, !outside) << "a copy";

        auto* inner = new MPersistentComposite(9);
        list->append(inner);
        before = MPersistentComposite::changeStamp();
        inner->append(new TestLeaf(10, 6));
        EXPECT_NE(MPersistentComposite::changeStamp(), before) << "an ordinary list inside";

        before = MPersistentComposite::changeStamp();
        auto* alone = new MPersistentComposite(MPersistentComposite::outsideChangeStamp);
        alone->append(new TestLeaf(11, 7));
        delete alone;
        EXPECT_EQ(MPersistentComposite::changeStamp(), before) << "an outside list's life";
    }
}

} // namespace
