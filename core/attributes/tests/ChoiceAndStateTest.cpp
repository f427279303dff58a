// Enumerations (the current choice and its stepping) and states (one member
// per family and key; merge installs differing members and flags them).

#include "AttributeTestSupport.h"
#include "GEnumAttribute.h"
#include "GPersistableLong.h"
#include "GRangeAttribute.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace attrtest;

namespace {

// Choices A, B, C of keys 1, 2, 3, current B.
struct ThreeChoices {
    GEnumAttribute e{50};
    GValueAttribute* a = new GValueAttribute(10, 1);
    GValueAttribute* b = new GValueAttribute(20, 2);
    GValueAttribute* c = new GValueAttribute(30, 3);
    ThreeChoices()
    {
        e.append(a);
        e.append(b);
        e.append(c);
        e.setCurrent(b);
    }
};

TEST(GEnumAttribute, FirstChoiceFixesTheClassAndBecomesCurrent)
{
    GEnumAttribute e(5);
    auto* first = new GValueAttribute(1, 1);
    e.append(first);
    EXPECT_EQ(e.memberClassId(), GClassId::GValueAttribute);
    EXPECT_EQ(e.current(), first);

    e.append(new GStringAttribute("x", 2)); // another class: refused
    e.append(new GValueAttribute(1, 1));    // equal to a choice: refused
    e.append(first);                        // already a choice: nothing, and it stays alive
    ASSERT_EQ(e.entries(), 1);
    EXPECT_EQ(static_cast<GValueAttribute*>(e.at(0))->value(), 1);

    e.clear();
    EXPECT_EQ(e.current(), nullptr);
    EXPECT_EQ(e.memberClassId(), GClassId::GValueAttribute); // kept after clear
    e.append(new GStringAttribute("x", 2));
    EXPECT_EQ(e.entries(), 0);

    // A non-attribute never fixes the member class.
    GEnumAttribute fresh;
    fresh.append(new GPersistableLong(3));
    EXPECT_EQ(fresh.memberClassId(), 0);
}

// The current choice is one of the children: asked directly, the size
// counts it as the reference a store writes.
TEST(GEnumAttribute, SizeCountsTheCurrentChoiceAsAReference)
{
    ThreeChoices t;
    drvtest::TempDir dir("enum-sizes");
    drvtest::expectStoreSizesExact(t.e, dir / "enum.bin");
    // A reference is as long as the null record of an enumeration without
    // choices: only the three choices' records make the difference.
    const GEnumAttribute empty(50);
    EXPECT_EQ(t.e.binaryStoreSize() - empty.binaryStoreSize(),
              t.a->recursiveStoreSize() + t.b->recursiveStoreSize() + t.c->recursiveStoreSize());
}

TEST(GEnumAttribute, SteppingDoesNotWrap)
{
    ThreeChoices t;
    t.e.selectNext();
    EXPECT_EQ(t.e.current(), t.c);
    t.e.selectNext();
    EXPECT_EQ(t.e.current(), t.c);
    t.e.setCurrent(t.a);
    t.e.selectPrevious();
    EXPECT_EQ(t.e.current(), t.a);
    t.e.selectNext();
    EXPECT_EQ(t.e.current(), t.b);

    GEnumAttribute empty;
    empty.selectNext();
    empty.selectPrevious();
    EXPECT_EQ(empty.current(), nullptr);
}

TEST(GEnumAttribute, SetCurrentFindsTheEnumerationsOwnChild)
{
    ThreeChoices t;
    GValueAttribute equalToA(10, 1);
    EXPECT_EQ(t.e.setCurrent(&equalToA), t.a);
    EXPECT_EQ(t.e.current(), t.a);
    GValueAttribute stranger(99, 9);
    EXPECT_EQ(t.e.setCurrent(&stranger), nullptr);
    EXPECT_EQ(t.e.current(), t.a);
}

TEST(GEnumAttribute, RemovingTheCurrentChoiceMovesIt)
{
    ThreeChoices t;
    std::unique_ptr<GObject> removed(t.e.remove(t.b));
    EXPECT_EQ(removed.get(), t.b);
    EXPECT_EQ(t.e.current(), t.a);

    // Also when a copy comes back because someone else holds the choice.
    GCountedPtr shared(t.a);
    std::unique_ptr<GObject> copy(t.e.removeByKey(1));
    EXPECT_NE(copy.get(), t.a);
    EXPECT_EQ(t.e.current(), t.c);

    std::unique_ptr<GObject> last(t.e.removeByClassId(GClassId::GValueAttribute));
    EXPECT_EQ(t.e.current(), nullptr);
    EXPECT_EQ(t.e.remove(t.c), nullptr); // no longer a child
}

TEST(GEnumAttribute, ReplacingTheCurrentChoiceKeepsItAChild)
{
    ThreeChoices t;
    GValueAttribute replacement(21, 2);
    EXPECT_EQ(t.e.replaceByKey(2, &replacement), 1);
    ASSERT_NE(t.e.current(), nullptr);
    EXPECT_EQ(t.e.current(), t.e.at(1));
    EXPECT_TRUE(t.e.current()->equalTo(&replacement));
}

TEST(GEnumAttribute, EqualityComparesCurrentChoicesAndMemberClass)
{
    GEnumAttribute one(1), two(1);
    one.append(new GValueAttribute(1, 1));
    two.append(new GValueAttribute(1, 1));
    EXPECT_TRUE(one.equalTo(&two));
    one.append(new GValueAttribute(2, 2));
    two.append(new GValueAttribute(2, 2));
    two.setCurrent(two.at(1));
    EXPECT_FALSE(one.equalTo(&two));

    // No current choices: the member class ids decide.
    GEnumAttribute a(1), b(1);
    a.append(new GValueAttribute(1, 1));
    b.append(new GStringAttribute("s", 1));
    a.clear();
    b.clear();
    EXPECT_FALSE(a.equalTo(&b));
}

TEST(GEnumAttribute, ArrivesAsAWholeAndNeverMerges)
{
    ThreeChoices t;
    RecordingPeripheral p;
    p.answers[&t.e] = 4;
    EXPECT_EQ(t.e.accept(&p), 4);
    ASSERT_EQ(p.visits.size(), 1u);
    EXPECT_EQ(p.visits[0].operation, "enum");
    EXPECT_EQ(t.e.changed(), 0);
    GEnumAttribute other(50);
    other.append(new GValueAttribute(1, 1));
    EXPECT_EQ(t.e.merge(&other), 0);
    EXPECT_EQ(t.e.entries(), 3);
}

TEST(GEnumAttribute, CopiesShareChoicesAndDeepCopiesKeepThePosition)
{
    ThreeChoices t;
    std::unique_ptr<GEnumAttribute> shallow(static_cast<GEnumAttribute*>(t.e.copy()));
    EXPECT_EQ(shallow->current(), t.b);
    std::unique_ptr<GEnumAttribute> deep(static_cast<GEnumAttribute*>(t.e.deepCopy()));
    ASSERT_EQ(deep->entries(), 3);
    EXPECT_NE(deep->current(), t.b);
    EXPECT_EQ(deep->current(), deep->at(1));
    EXPECT_EQ(deep->memberClassId(), GClassId::GValueAttribute);
    EXPECT_TRUE(deep->equalTo(&t.e));
}

// An enumeration subclass, as the media pool is one.
class PoolLike : public GEnumAttribute {
public:
    using GEnumAttribute::GEnumAttribute;
    RWCollectable* newSpecies() const override { return new PoolLike; }
    RWCollectable* copy() const override { return new PoolLike(*this); }
};

TEST(GEnumAttribute, DeepCopyKeepsTheSubclassAndTheCurrentChoice)
{
    PoolLike pool(189);
    auto* b = new GValueAttribute(20, 2);
    pool.append(new GValueAttribute(10, 1));
    pool.append(b);
    pool.setCurrent(b);
    std::unique_ptr<GObject> deep(pool.deepCopy());
    auto* copied = dynamic_cast<PoolLike*>(deep.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->key(), 189u);
    ASSERT_EQ(copied->entries(), 2);
    EXPECT_EQ(copied->current(), copied->at(1));
    EXPECT_NE(copied->at(1), b); // choices are copies, not shared
    EXPECT_EQ(b->references(), 1u);
    EXPECT_NE(copied->serial(), pool.serial());
    EXPECT_TRUE(copied->equalTo(&pool));
}

TEST(GState, AppendKeepsOneMemberPerFamilyAndKey)
{
    GState s(243);
    auto* first = new GValueAttribute(5, 12);
    s.append(new GValueAttribute(1, 11));
    s.append(first);
    first->setChanged(0);

    // Equal: the newcomer goes, the member stays with its flag.
    s.append(new GValueAttribute(5, 12));
    ASSERT_EQ(s.entries(), 2);
    EXPECT_EQ(s.at(1), first);
    EXPECT_EQ(first->changed(), 0);

    // Different: replaced in place, the newcomer's flag as it comes.
    auto* replacement = new GValueAttribute(3, 12);
    replacement->setChanged(0);
    s.append(replacement);
    ASSERT_EQ(s.entries(), 2);
    EXPECT_EQ(s.at(1), replacement);
    EXPECT_EQ(replacement->changed(), 0);

    // Another family under the same key is a member of its own.
    s.append(new GRangeAttribute(0, 10, 1, 3, 12));
    EXPECT_EQ(s.entries(), 3);

    // Appending a member again changes nothing and deletes nothing.
    s.append(replacement);
    EXPECT_EQ(s.entries(), 3);
    EXPECT_EQ(static_cast<GValueAttribute*>(s.at(1))->value(), 3);
}

TEST(GState, MergeInstallsDifferingMembersAndFlagsExactlyThose)
{
    GState mine(243);
    auto* keep = new GValueAttribute(1, 1);
    auto* differ = new GValueAttribute(2, 2);
    auto* sub = new GState(244);
    auto* subMember = new GValueAttribute(7, 70);
    sub->append(subMember);
    mine.append(keep);
    mine.append(differ);
    mine.append(sub);
    mine.clearAllChanged();
    subMember->setChanged(0);

    auto other = std::make_unique<GState>(243);
    auto* same = new GValueAttribute(1, 1);
    auto* newer = new GValueAttribute(22, 2);
    auto* added = new GStringAttribute("new", 3);
    auto* otherSub = new GState(244);
    auto* otherSubMember = new GValueAttribute(8, 70);
    otherSub->append(otherSubMember);
    other->append(same);
    other->append(newer);
    other->append(added);
    other->append(otherSub);
    other->clearAllChanged();
    same->setChanged(0);
    otherSubMember->setChanged(0);

    mine.merge(other.get());
    ASSERT_EQ(mine.entries(), 4);
    EXPECT_EQ(mine.at(0), keep); // equal: untouched
    EXPECT_EQ(keep->changed(), 0);
    EXPECT_EQ(mine.at(1), newer); // differing: shared, in place, flagged
    EXPECT_EQ(newer->changed(), 1);
    EXPECT_EQ(newer->references(), 2u);
    EXPECT_EQ(mine.at(2), sub); // a sub-state merges by the same rules
    EXPECT_EQ(sub->at(0), otherSubMember);
    EXPECT_EQ(otherSubMember->changed(), 1);
    EXPECT_EQ(mine.at(3), added); // missing: appended, flagged
    EXPECT_EQ(added->changed(), 1);
    EXPECT_EQ(same->changed(), 0);

    // The other state and its members stay alive with their holder.
    other.reset();
    EXPECT_EQ(newer->references(), 1u);
    EXPECT_EQ(static_cast<GValueAttribute*>(mine.at(1))->value(), 22);
}

TEST(GState, MergeOfACopySharingItsMembersInstallsOnlyTheReplacedOne)
{
    // Commands carry copies of the state they were drawn with; the copies
    // share the members that did not change.
    GState mine(243);
    auto* pen = new GValueAttribute(1, 1);
    auto* brush = new GValueAttribute(2, 2);
    auto* sub = new GState(244);
    sub->append(new GValueAttribute(7, 70));
    mine.append(pen);
    mine.append(brush);
    mine.append(sub);
    mine.clearAllChanged();

    auto copy = std::make_unique<GState>(mine);
    ASSERT_EQ(copy->at(0), pen);
    auto* newBrush = new GValueAttribute(3, 2);
    copy->append(newBrush);
    ASSERT_EQ(copy->at(1), newBrush);
    newBrush->setChanged(0);

    mine.merge(copy.get());
    ASSERT_EQ(mine.entries(), 3);
    EXPECT_EQ(mine.at(0), pen);
    EXPECT_EQ(pen->changed(), 0);
    EXPECT_EQ(mine.at(1), newBrush);
    EXPECT_EQ(newBrush->changed(), 1);
    EXPECT_EQ(mine.at(2), sub);
    EXPECT_EQ(sub->changed(), 0);
}

TEST(GState, MergeOfAnotherKeyInstallsTheWholeState)
{
    GState mine(243);
    GCountedPtr held(new GState(256));
    auto* page = static_cast<GState*>(held.get());
    page->append(new GValueAttribute(1, 1));
    page->setChanged(0);
    mine.merge(page);
    ASSERT_EQ(mine.entries(), 1);
    EXPECT_EQ(mine.at(0), page);
    EXPECT_EQ(page->changed(), 1);

    // A second, equal state of that key leaves the first member in place.
    GCountedPtr second(new GState(256));
    auto* equalPage = static_cast<GState*>(second.get());
    equalPage->append(new GValueAttribute(1, 1));
    equalPage->setChanged(0);
    mine.merge(equalPage);
    EXPECT_EQ(mine.at(0), page);
    EXPECT_EQ(equalPage->changed(), 0);
    EXPECT_EQ(equalPage->references(), 1u);
}

TEST(GState, RestoreKeepsTheFirstOfTwoMembersOfOneFamilyAndKey)
{
    // Stored input may break the one-member rule; append cannot, so the
    // composite's own append builds such a state.
    GState stored(243);
    stored.GAttributeComposite::append(new GValueAttribute(5, 12));
    stored.GAttributeComposite::append(new GRangeAttribute(0, 9, 1, 2, 12)); // another family
    stored.GAttributeComposite::append(new GValueAttribute(3, 12));
    stored.GAttributeComposite::append(new GValueAttribute(4, 13));
    ASSERT_EQ(stored.entries(), 4);
    for (const auto& f : drvtest::allStreamFormats) {
        SCOPED_TRACE(f.name);
        bool ok = false;
        std::unique_ptr<GAttribute> restored = restoreAttribute(drvtest::storeRecord(&stored, f.format), f.format, &ok);
        EXPECT_TRUE(ok);
        auto* state = dynamic_cast<GState*>(restored.get());
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(state->entries(), 3);
        EXPECT_EQ(static_cast<GValueAttribute*>(state->at(0))->value(), 5);
        EXPECT_EQ(state->at(1)->isA(), GClassId::GRangeAttribute);
        EXPECT_EQ(state->at(2)->key(), 13u);
        // Copies and the original agree on what the state holds.
        std::unique_ptr<GObject> deep(state->deepCopy());
        EXPECT_EQ(deep->treeSize(), state->treeSize());
        EXPECT_TRUE(deep->equalTo(state));
    }
}

TEST(GState, RestoredFuzzInputWithTwoEqualKeysCopiesWhole)
{
    // A state (key 243) holding value attributes 5 and 3, both of key 12.
    const std::uint8_t bytes[] = {
        0x01, 0x00, 0xF6, 0x02, 0x6C, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xF3,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFB, 0x02, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0xFB, 0x02, 0x1A, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00,
        0x00};
    std::unique_ptr<GAttribute> restored = restoreAttribute(std::string(std::begin(bytes), std::end(bytes)));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->entries(), 1);
    std::unique_ptr<GObject> deep(restored->deepCopy());
    EXPECT_EQ(deep->treeSize(), restored->treeSize());
}

TEST(GState, MergeRefusesWhatWouldMakeTheTreeHoldItself)
{
    GCountedPtr mineHandle(new GState(243));
    auto* mine = static_cast<GState*>(mineHandle.get());
    GCountedPtr outerHandle(new GState(300));
    auto* outer = static_cast<GState*>(outerHandle.get());
    outer->append(mine);
    mine->merge(outer);
    EXPECT_EQ(mine->entries(), 0);
    mine->merge(mine);
    EXPECT_EQ(mine->entries(), 0);
    EXPECT_EQ(outer->treeSize(), 2);
}

// A state of the same family and key is merged member by member: one of
// its members that holds this state is refused with the whole merge, the
// members ahead of it included.
TEST(GState, MergeRefusesAMemberThatHoldsThisState)
{
    GCountedPtr mineHandle(new GState(243));
    auto* mine = static_cast<GState*>(mineHandle.get());
    auto* kept = new GValueAttribute(1, 1);
    mine->append(kept);
    GCountedPtr otherHandle(new GState(243));
    auto* other = static_cast<GState*>(otherHandle.get());
    other->append(new GValueAttribute(5, 1)); // would replace `kept`
    auto* group = new GState(300);
    group->append(mine);
    other->append(group);
    mine->merge(other);
    ASSERT_EQ(mine->entries(), 1);
    EXPECT_EQ(mine->at(0), kept);
    EXPECT_EQ(mine->treeSize(), 2);
}

// Commands read back from another page file carry members equal to ours
// but not ours: merged again and again, such a member changes nothing, as
// long as the member it was found equal to is still ours; once another has
// taken that place, it is installed as any differing member is.
TEST(GState, MergeOfAMemberEqualToOursChangesNothingWhileOursStays)
{
    GState mine(243);
    auto* pen = new GValueAttribute(1, 1);
    mine.append(pen);
    mine.append(new GValueAttribute(2, 2));
    mine.clearAllChanged();

    // Shared by the commands of one page, as a page file's reader shares it.
    GCountedPtr twinHeld(new GValueAttribute(1, 1));
    auto* twin = static_cast<GValueAttribute*>(twinHeld.get());
    GCountedPtr thickHeld(new GValueAttribute(5, 1));
    auto* thick = static_cast<GValueAttribute*>(thickHeld.get());
    const auto mergeWith = [&mine](GValueAttribute* first, std::int16_t brush) {
        auto other = std::make_unique<GState>(243);
        other->append(first);
        auto* newer = new GValueAttribute(brush, 2);
        other->append(newer);
        other->clearAllChanged();
        first->setChanged(0);
        mine.merge(other.get());
        EXPECT_EQ(mine.at(1), newer); // the differing member beside it goes in
        EXPECT_EQ(newer->changed(), 1);
        newer->setChanged(0);
    };

    struct Step {
        const char* name;
        GValueAttribute* first; // the other state's member under key 1
        GValueAttribute* expected;
        int changed;
    };
    const Step steps[] = {
        {"equal, found so", twin, pen, 0},
        {"equal, known", twin, pen, 0},
        {"differing: takes the place", thick, thick, 1},
        {"equal to the member that left", twin, twin, 1},
        {"the member that left, equal to the one in place", pen, twin, 0},
    };
    std::int16_t brush = 10;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        mergeWith(step.first, ++brush);
        ASSERT_EQ(mine.entries(), 2);
        EXPECT_EQ(mine.at(0), step.expected);
        EXPECT_EQ(mine.at(0)->changed(), step.changed);
        mine.at(0)->setChanged(0);
    }
    // A copy shares the members, and merges as the state it came from.
    GState copy(mine);
    auto other = std::make_unique<GState>(243);
    other->append(thick);
    copy.merge(other.get());
    EXPECT_EQ(copy.at(0), thick);
    EXPECT_EQ(mine.at(0), twin);
}

// Shared members are found where they sit, in or out of line with the
// other state's order: none of them is flagged or moved, and only the
// differing member is installed.
TEST(GState, MergeFindsSharedMembersInAnyOrder)
{
    struct Case {
        const char* name;
        std::vector<int> order; // members of the copy, as indices into mine's (2 always)
    };
    const Case cases[] = {
        {"in line, one member short", {1, 2, 3}},
        {"in line, all members", {0, 1, 2, 3}},
        {"reversed", {3, 2, 1, 0}},
        {"shifted", {2, 3, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GState mine(243);
        std::vector<GValueAttribute*> members;
        for (int key = 1; key <= 4; ++key) {
            members.push_back(
                new GValueAttribute(static_cast<std::int16_t>(key * 10), static_cast<std::uint32_t>(key)));
            mine.append(members.back());
        }
        mine.clearAllChanged();
        auto copy = std::make_unique<GState>(243);
        // The member under key 3 (index 2) differs in the copy.
        auto* newer = new GValueAttribute(33, 3);
        for (int i : k.order)
            copy->append(i == 2 ? static_cast<GObject*>(newer) : members[static_cast<std::size_t>(i)]);
        newer->setChanged(0);

        mine.merge(copy.get());
        ASSERT_EQ(mine.entries(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            if (i == 2) {
                EXPECT_EQ(mine.at(2), newer);
                EXPECT_EQ(newer->changed(), 1);
                continue;
            }
            EXPECT_EQ(mine.at(static_cast<std::uint32_t>(i)), members[static_cast<std::size_t>(i)]);
            EXPECT_EQ(members[static_cast<std::size_t>(i)]->changed(), 0);
        }
    }
}

} // namespace
