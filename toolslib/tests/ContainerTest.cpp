// Ordered vectors, intrusive lists and the ordered dictionary.

#include "RWBTreeDictionary.h"
#include "RWBoundsErr.h"
#include "RWCString.h"
#include "RWCollectable.h"
#include "RWInternalErr.h"
#include "RWTIsvDlist.h"
#include "RWTIsvSlist.h"
#include "RWTIsvSlistIterator.h"
#include "RWTPtrOrderedVector.h"
#include "RWTValOrderedVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises the containers through short scripted sequences, checking after each group of changes
// both the returned value and what is left inside. The pointer vector, the lists and the
// dictionary hold addresses of objects that the tests own, on the stack or through unique_ptr;
// clear only lets go of them, while clearAndDestroy deletes them and so is used only with heap
// objects. Destructor counters shared through a pointer show how many deletions took place. Small
// helpers turn a list or dictionary into a plain vector, so that order can be compared in one
// step.
constexpr std::size_t npos = RW_NPOS;

// ---------------------------------------------------------------------------
// Ordered vectors

TEST(RWTValOrderedVectorTest, SearchAndRemoveByValue)
{
    RWTValOrderedVector<std::int32_t> v;
    for (std::int32_t x : {5, 7, 5, 9, 5})
        v.append(x);
    v.prepend(1);
    v.insertAt(2, 6);
    // 1 5 6 7 5 9 5
    EXPECT_EQ(v.entries(), 7u);
    EXPECT_EQ(v.index(5), 1u);
    EXPECT_EQ(v.index(42), npos);
    EXPECT_EQ(v.occurrencesOf(5), 3u);
    EXPECT_TRUE(v.contains(9));
    EXPECT_TRUE(v.remove(5)); // first match only
    // Removing the 5 at position 1 leaves 1 6 7 5 9 5, so the next 5 is now at 3.
    EXPECT_EQ(v.index(5), 3u);
    EXPECT_FALSE(v.remove(42));
    EXPECT_EQ(v.removeAll(5), 2u);
    EXPECT_EQ(v.removeAt(1), 6);
    // 1 7 9
    EXPECT_EQ(v.first(), 1);
    EXPECT_EQ(v.last(), 9);
    EXPECT_EQ(v[1], 7);
    EXPECT_EQ(v(2), 9);
    EXPECT_EQ(std::vector<std::int32_t>(v.begin(), v.end()), (std::vector<std::int32_t>{1, 7, 9}));
    // Removing every copy of an element passed by reference from the vector itself.
    v.append(1);
    // The argument refers to slot 0, which the removal itself overwrites. With 1 7 9 1, comparing
    // against the live slot after 7 has moved into it would miss the last 1, so the value has to
    // outlast the shifting.
    EXPECT_EQ(v.removeAll(v[0]), 2u);
    EXPECT_EQ(v.entries(), 2u);

    RWTValOrderedVector<RWCString> names;
    names.append("Letter");
    names.append("A4");
    EXPECT_EQ(names.index("A4"), 1u);
    names.clear();
    EXPECT_TRUE(names.isEmpty());
}

TEST(RWTValOrderedVectorTest, BoundsErrorsOnBadPositions)
{
    RWTValOrderedVector<std::int32_t> v;
    EXPECT_THROW((void)v.first(), RWBoundsErr);
    EXPECT_THROW((void)v.last(), RWBoundsErr);
    EXPECT_THROW(v.removeFirst(), RWBoundsErr);
    v.append(1);
    EXPECT_THROW((void)v[1], RWBoundsErr);
    // With one entry, positions 0 and 1 are open to insertion and 2 would leave a gap.
    EXPECT_THROW(v.insertAt(2, 0), RWBoundsErr);
    EXPECT_THROW(v.removeAt(1), RWBoundsErr);
    // The failed calls must leave the vector as it was, with its single entry.
    EXPECT_EQ(v.entries(), 1u);

    RWTPtrOrderedVector<std::int32_t> p;
    EXPECT_THROW((void)p[0], RWBoundsErr);
    EXPECT_THROW(p.insertAt(1, nullptr), RWBoundsErr);
    EXPECT_THROW(p.removeLast(), RWBoundsErr);
}

TEST(RWTValOrderedVectorTest, CapacityGrowsInStepsOf64)
{
    RWTValOrderedVector<std::int32_t> v;
    for (std::int32_t i = 0; i < 64; ++i)
        v.append(i);
    EXPECT_EQ(v.capacity(), 64u);
    // The 65th element finds 64 slots full, so an insertion in the middle has to grow the storage
    // as well as shift the tail.
    v.insertAt(10, -1);
    EXPECT_EQ(v.capacity(), 128u);
    // Appending an element of the vector itself while it grows.
    RWTValOrderedVector<std::string> s(1);
    s.append(std::string(40, 'x'));
    // The vector was made with room for one, so this append must grow to 1 + 64 = 65 while its
    // argument still lives in the old storage. Releasing or moving from that storage before the
    // copy is made would spoil the new element.
    s.append(s[0]);
    EXPECT_EQ(s.capacity(), 65u);
    EXPECT_EQ(s[1], std::string(40, 'x'));
}

TEST(RWTPtrOrderedVectorTest, SearchesCompareObjectsAndPointerFormsCompareAddresses)
{
    std::int32_t a = 1, b = 2, alsoOne = 1;
    RWTPtrOrderedVector<std::int32_t> v;
    v.append(&a);
    v.append(&b);
    v.append(nullptr);
    v.append(&alsoOne);
    EXPECT_EQ(v.index(&alsoOne), 0u); // equal object found first
    EXPECT_EQ(v.indexOfPointer(&alsoOne), 3u);
    EXPECT_EQ(v.occurrencesOf(&a), 2u);
    // A null entry matches only a null argument; the search has to pass over it without
    // dereferencing it, as the count of objects equal to a just did.
    EXPECT_EQ(v.index(nullptr), 2u);
    EXPECT_EQ(v.find(&alsoOne), &a);
    EXPECT_EQ(v.removePointer(&alsoOne), &alsoOne);
    // The entry at alsoOne's own address is already gone, so this removes by equality and hands
    // back a, the object actually held, not the argument.
    EXPECT_EQ(v.remove(&alsoOne), &a);
    EXPECT_EQ(v.entries(), 2u);
    EXPECT_EQ(v.removeAll(nullptr), 1u);
    EXPECT_EQ(v.first(), &b);
}

// Counts destructions, to check what the containers delete.
struct Tracked {
    explicit Tracked(int v, int* deaths) : value(v), deaths(deaths) {}
    // Writes through the pointer with no null test, so the counter must exist and outlive the
    // object.
    ~Tracked() { ++*deaths; }
    bool operator==(const Tracked& o) const { return value == o.value; }
    int value;
    int* deaths;
};

TEST(RWTPtrOrderedVectorTest, ClearAndDestroyDeletesEachObjectOnce)
{
    int deaths = 0;
    RWTPtrOrderedVector<Tracked> v;
    auto* shared = new Tracked(1, &deaths);
    {
        Tracked onStack(3, &deaths);
        v.append(shared);
        v.append(&onStack);
        v.append(nullptr);
        v.clear();
        // The stack object is still alive here, so any count above zero would mean that clear had
        // deleted something.
        EXPECT_EQ(deaths, 0);
    }
    // Leaving the block destroyed onStack and raised the counter to 1; start again so that only
    // deletions by the container count.
    deaths = 0;
    v.append(shared);
    v.append(new Tracked(2, &deaths));
    v.append(shared);
    v.clearAndDestroy();
    // Three entries name two objects. Deleting per entry would destroy shared twice, so repeated
    // pointers have to be recognised first.
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(v.isEmpty());
}

// ---------------------------------------------------------------------------
// Intrusive lists

struct Cell : RWIsvSlink {
    // Cells on the stack pass no counter, and the destructor then skips the count.
    explicit Cell(int v, int* deaths = nullptr) : value(v), deaths(deaths) {}
    ~Cell()
    {
        if (deaths)
            ++*deaths;
    }
    int value;
    int* deaths;
};

std::vector<int> valuesOf(const RWTIsvSlist<Cell>& l)
{
    std::vector<int> r;
    for (Cell* c : l)
        r.push_back(c->value);
    return r;
}

TEST(RWTIsvSlistTest, InsertGetAndRemoveKeepHeadAndTailRight)
{
    Cell c1(1), c2(2), c3(3), c4(4), c5(5);
    RWTIsvSlist<Cell> l;
    EXPECT_EQ(l.get(), nullptr);
    EXPECT_EQ(l.first(), nullptr);
    l.append(&c2);
    l.prepend(&c1);
    l.append(&c4);
    l.insertAt(2, &c3);
    l.insert(&c5);
    EXPECT_EQ(valuesOf(l), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(l.entries(), 5u);
    EXPECT_EQ(l.at(3), &c4);
    EXPECT_THROW((void)l.at(5), RWBoundsErr);
    // Five links make 6 an impossible position. c1 is also linked already, yet the error expected
    // is the one for the position.
    EXPECT_THROW(l.insertAt(6, &c1), RWBoundsErr);

    EXPECT_EQ(l.remove(&c5), &c5); // the tail: append must still work after
    // The tail has to step back to c4; if it still named c5, a later append would hang its link on
    // a cell outside the list.
    EXPECT_EQ(l.last(), &c4);
    EXPECT_EQ(l.remove(&c5), nullptr);
    EXPECT_EQ(l.remove([](Cell* c) { return c->value % 2 == 0; }), &c2); // first match only
    EXPECT_EQ(l.get(), &c1);
    EXPECT_EQ(l.removeLast(), &c4);
    EXPECT_EQ(valuesOf(l), (std::vector<int>{3}));
    // c5 was removed earlier, so its link must have been reset for the list to accept it again.
    l.append(&c5);
    EXPECT_EQ(valuesOf(l), (std::vector<int>{3, 5}));
    EXPECT_TRUE(l.contains(&c5));
    EXPECT_FALSE(l.contains(&c1));
    EXPECT_EQ(l.find([](Cell* c) { return c->value > 3; }), &c5);

    // The class library's callback form.
    auto isThree = [](const Cell* c, void* user) -> RWBoolean {
        return c->value == *static_cast<int*>(user);
    };
    int three = 3;
    // The callback receives its comparison value through the untyped pointer, so the variable
    // behind it must live until the call returns.
    EXPECT_EQ(l.remove(isThree, &three), &c3);
    l.clear();
    EXPECT_TRUE(l.isEmpty());
    // clear must reset the links as well as empty the list, or c5 would be refused as still linked
    // when it joins the next one.
    EXPECT_EQ(c5.next(), nullptr);
    // A removed link can join another list.
    RWTIsvSlist<Cell> other;
    other.append(&c5);
    EXPECT_EQ(other.first(), &c5);
}

TEST(RWTIsvSlistTest, LinkAlreadyInTheListIsRefused)
{
    Cell a(1), b(2);
    RWTIsvSlist<Cell> l;
    l.append(&a);
    l.append(&b);
    EXPECT_THROW(l.append(&a), RWInternalErr);  // linked in the middle
    EXPECT_THROW(l.prepend(&b), RWInternalErr); // the tail
    // Both refusals must come before any link is changed: appending a again could otherwise cut
    // off b or close the chain into a loop.
    EXPECT_EQ(valuesOf(l), (std::vector<int>{1, 2}));
    l.clear();
}

TEST(RWTIsvSlistTest, IteratorRemovesWhileWalking)
{
    // The list does not own its cells. This vector does, and being declared first it is destroyed
    // after the list.
    std::vector<std::unique_ptr<Cell>> cells;
    RWTIsvSlist<Cell> l;
    for (int i = 1; i <= 6; ++i) {
        cells.push_back(std::make_unique<Cell>(i));
        l.append(cells.back().get());
    }
    RWTIsvSlistIterator<Cell> it(l);
    // A new iterator stands before the first link, so there is no current key until it has
    // advanced.
    EXPECT_THROW((void)it.key(), RWBoundsErr);
    // The call operator advances and then returns the link, or null at the end, which stops the
    // loop.
    while (Cell* c = it()) {
        // Remove 1 (the head), 2 (right after a removal), 4 and 6 (the tail).
        if (c->value != 3 && c->value != 5) {
            // After a removal the iterator must stand so that the next advance yields the
            // follower: removing 1 is followed by 2, not 3.
            EXPECT_EQ(it.remove(), c);
        }
    }
    EXPECT_EQ(it(), nullptr);
    EXPECT_EQ(valuesOf(l), (std::vector<int>{3, 5}));
    EXPECT_EQ(l.last()->value, 5);
    // The walk removed the old tail, 6. Appending it again shows that the list's tail was moved
    // back to 5 and that the removed link is free.
    l.append(cells[5].get());
    EXPECT_EQ(valuesOf(l), (std::vector<int>{3, 5, 6}));
    it.reset();
    EXPECT_TRUE(++it);
    EXPECT_EQ(it.key()->value, 3);
    l.clear();
}

TEST(RWTIsvSlistTest, ClearAndDestroyDeletesEveryLink)
{
    int deaths = 0;
    RWTIsvSlist<Cell> l;
    for (int i = 0; i < 3; ++i)
        l.append(new Cell(i, &deaths));
    int sum = 0;
    l.forEach([&](Cell* c) { sum += c->value; });
    // The values are 0, 1 and 2, so a link skipped or visited twice by the walk would alter the
    // sum, except for the 0.
    EXPECT_EQ(sum, 3);
    l.clearAndDestroy();
    EXPECT_EQ(deaths, 3);
    EXPECT_TRUE(l.isEmpty());
}

struct Page : RWIsvDlink {
    explicit Page(int n, int* deaths = nullptr) : number(n), deaths(deaths) {}
    ~Page()
    {
        if (deaths)
            ++*deaths;
    }
    int number;
    int* deaths;
};

// Walks by next alone. Its counterpart walks by prev alone, so a change that mends only one
// direction makes the two results disagree.
std::vector<int> forwards(const RWTIsvDlist<Page>& l)
{
    std::vector<int> r;
    for (Page* p = l.first(); p; p = l.next(p))
        r.push_back(p->number);
    return r;
}

std::vector<int> backwards(const RWTIsvDlist<Page>& l)
{
    std::vector<int> r;
    for (Page* p = l.last(); p; p = l.prev(p))
        r.push_back(p->number);
    return r;
}

TEST(RWTIsvDlistTest, LinksStayConsistentBothWays)
{
    Page p1(1), p2(2), p3(3), p4(4), p5(5);
    RWTIsvDlist<Page> l;
    l.append(&p2);
    l.prepend(&p1);
    l.append(&p4);
    l.insertAfter(&p2, &p3);
    l.insertAfter(&p4, &p5);
    EXPECT_EQ(forwards(l), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(backwards(l), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(l.at(2), &p3);

    struct Step {
        const char* name;
        Page* remove;
        std::vector<int> left;
    };
    const Step steps[] = {
        {"middle", &p3, {1, 2, 4, 5}},
        {"head", &p1, {2, 4, 5}},
        {"tail", &p5, {2, 4}},
        {"not in the list", &p5, {2, 4}},
    };
    // The steps run on the same list, each starting from what the one before left. The last
    // removes p5 a second time and must change nothing.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        l.remove(s.remove);
        EXPECT_EQ(forwards(l), s.left);
        std::vector<int> reversed(s.left.rbegin(), s.left.rend());
        EXPECT_EQ(backwards(l), reversed);
        EXPECT_EQ(l.entries(), s.left.size());
    }
    EXPECT_EQ(l.remove(&p5), nullptr);
    // p2 is the head at this point, so the head itself has to move to p1.
    l.insertBefore(&p2, &p1);
    l.insertAfter(nullptr, &p5); // null position: the front
    EXPECT_EQ(forwards(l), (std::vector<int>{5, 1, 2, 4}));
    EXPECT_THROW(l.insertAfter(&p3, &p5), RWInternalErr); // p3 is not in the list
    EXPECT_THROW(l.append(&p1), RWInternalErr);           // p1 already is
    EXPECT_EQ(l.removeFirst(), &p5);
    EXPECT_EQ(l.removeLast(), &p4);
    std::vector<int> viaIterator;
    for (Page* p : l)
        viaIterator.push_back(p->number);
    EXPECT_EQ(viaIterator, (std::vector<int>{1, 2}));
    // Stepping back from the end must reach the last link, although the end position has no page
    // of its own.
    EXPECT_EQ(*--l.end(), &p2);
    l.clear();
    EXPECT_TRUE(l.isEmpty());
    EXPECT_EQ(p1.next(), nullptr);
    EXPECT_EQ(p2.prev(), nullptr);
}

TEST(RWTIsvDlistTest, ClearAndDestroyDeletesEveryLink)
{
    int deaths = 0;
    RWTIsvDlist<Page> l;
    for (int i = 0; i < 4; ++i)
        l.append(new Page(i, &deaths));
    l.clearAndDestroy();
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(l.first(), nullptr);
}

// ---------------------------------------------------------------------------
// Ordered dictionary

class Key : public RWCollectable {
public:
    explicit Key(std::uint32_t v, int* deaths = nullptr) : value(v), deaths(deaths) {}
    ~Key() override
    {
        if (deaths)
            ++*deaths;
    }
    // Orders by comparison instead of subtraction, since 10 - 30 in unsigned arithmetic wraps to
    // 4294967276. The cast is unchecked, so a dictionary holding these keys must be searched with
    // a Key.
    int compareTo(const RWCollectable* o) const override
    {
        std::uint32_t w = static_cast<const Key*>(o)->value;
        return value < w ? -1 : (value > w ? 1 : 0);
    }
    std::uint32_t value;
    int* deaths;
};

std::vector<std::uint32_t> keysInOrder(const RWBTreeDictionary& d)
{
    std::vector<std::uint32_t> r;
    // The callback captures nothing; the result vector reaches it through the user pointer.
    d.applyToKeyAndValue(
        [](RWCollectable* k, RWCollectable*, void* user) {
            static_cast<std::vector<std::uint32_t>*>(user)->push_back(static_cast<Key*>(k)->value);
        },
        &r);
    return r;
}

TEST(RWBTreeDictionaryTest, KeysAreUniqueAndWalkedInAscendingOrder)
{
    // Owns the keys and values, including those the dictionary refuses. Declared before the
    // dictionary, it outlives the pointers held there.
    std::vector<std::unique_ptr<Key>> keep;
    auto make = [&](std::uint32_t v) {
        keep.push_back(std::make_unique<Key>(v));
        return keep.back().get();
    };
    RWBTreeDictionary d;
    Key* k30 = make(30);
    Key* v30 = make(300);
    Key* k10 = make(10);
    Key* k20 = make(20);
    EXPECT_EQ(d.insertKeyAndValue(k30, v30), k30);
    EXPECT_EQ(d.insertKeyAndValue(k10, nullptr), k10);
    EXPECT_EQ(d.insertKeyAndValue(k20, make(200)), k20);
    // The refused pair must not replace anything: the later search for 30 still finds k30 with
    // v30, not 999.
    EXPECT_EQ(d.insertKeyAndValue(make(30), make(999)), nullptr); // equal key held
    EXPECT_EQ(d.insertKeyAndValue(nullptr, v30), nullptr);
    EXPECT_EQ(d.entries(), 3u);
    EXPECT_EQ(keysInOrder(d), (std::vector<std::uint32_t>{10, 20, 30}));

    Key probe(30);
    // Starts as an unrelated pointer so that both outcomes show: a hit overwrites it with v30 and
    // a miss resets it to null.
    RWCollectable* value = k10;
    EXPECT_EQ(d.find(&probe), k30); // the held key, not the probe
    EXPECT_EQ(d.findValue(&probe), v30);
    EXPECT_EQ(d.findKeyAndValue(&probe, value), k30);
    EXPECT_EQ(value, v30);
    Key absent(15);
    EXPECT_EQ(d.findKeyAndValue(&absent, value), nullptr);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(d.remove(&absent), nullptr);

    // Removal matches the probe by value but hands back the held key and its value, neither of
    // them deleted.
    EXPECT_EQ(d.removeKeyAndValue(&probe, value), k30);
    EXPECT_EQ(value, v30);
    EXPECT_EQ(d.remove(k10), k10);
    EXPECT_EQ(keysInOrder(d), (std::vector<std::uint32_t>{20}));
    EXPECT_EQ(d.begin()->first, k20);
    d.clear();
    EXPECT_TRUE(d.isEmpty());
}

TEST(RWBTreeDictionaryTest, ClearAndDestroyDeletesKeysAndValuesOnce)
{
    int deaths = 0;
    RWBTreeDictionary d;
    auto* shared = new Key(1000, &deaths);
    d.insertKeyAndValue(new Key(1, &deaths), shared);
    d.insertKeyAndValue(new Key(2, &deaths), shared);  // one value under two keys
    d.insertKeyAndValue(new Key(3, &deaths), nullptr); // no value
    auto* self = new Key(4, &deaths);
    d.insertKeyAndValue(self, self); // key is its own value
    d.clearAndDestroy();
    // Keys 1, 2 and 3, the shared value once, and the object that is its own value once: 3 + 1 + 1
    // = 5. Duplicates have to be found across keys and values together.
    EXPECT_EQ(deaths, 5);
    EXPECT_TRUE(d.isEmpty());
}

} // namespace
