// The states, configuration, observers, channel and job bookkeeping of a
// peripheral.

#include "CaptureChannel.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDocumentStart.h"
#include "GJobAbort.h"
#include "GState.h"
#include "GValueAttribute.h"
#include "RecordingPeripheral.h"

#include <gtest/gtest.h>

#include <memory>

using drvtest::CaptureChannel;
using drvtest::RecordingPeripheral;

namespace {

// Stores the reporter and does not call the base, so a report ends here and is not passed to this
// peripheral's own observers. The pointers are only compared, not owned.
struct ObservingPeripheral : RecordingPeripheral {
    std::vector<GPeripheral*> told;
    void configurationChanged(GPeripheral* changed) override { told.push_back(changed); }
};

// Notes each report and passes it on as the base does.
struct RelayingPeripheral : RecordingPeripheral {
    std::vector<GPeripheral*> told;
    void configurationChanged(GPeripheral* changed) override
    {
        told.push_back(changed);
        RecordingPeripheral::configurationChanged(changed);
    }
};

} // namespace

TEST(PeripheralState, ConstructionDefaults)
{
    RecordingPeripheral p(17);
    EXPECT_EQ(p.key(), 17u);
    EXPECT_EQ(p.changed(), 1);
    EXPECT_EQ(p.state()->key(), 243u);
    EXPECT_EQ(p.defaultState()->key(), 243u);
    EXPECT_EQ(p.configuration()->key(), 198u);
    EXPECT_EQ(p.addOnListKey(), 64u);
    EXPECT_EQ(p.proxyKind(), 6);
    EXPECT_EQ(p.proxyMode(), 2);
    EXPECT_EQ(p.isActive(), 1);
    EXPECT_EQ(p.jobMode(), GPeripheral::idle);
    EXPECT_EQ(p.outputChannel(), nullptr);
    EXPECT_EQ(p.isKindOf(760), 1);
    EXPECT_EQ(p.isKindOf(753), 1);
    EXPECT_EQ(p.isKindOf(751), 1);
    // Class ids 760, 753 and 751 are answered with yes, but 770 is not. A GPJL stage, tested with
    // the printer job, answers yes to all four.
    EXPECT_EQ(p.isKindOf(770), 0);
    EXPECT_EQ(p.canReportPageScale(), 0);
    GScaleFactors scale = p.pageScale(nullptr, nullptr, 1, nullptr);
    EXPECT_EQ(scale, GScaleFactors(0.0f, 0.0f));
}

TEST(PeripheralState, StateForCreatesOneSubStatePerKeyAndRemembersIt)
{
    RecordingPeripheral p;
    // The state starts empty, so this first request has to build the sub-state: the entry count
    // goes to 1, and asking again must return the same pointer and leave the count at 1.
    GAttribute* page = p.stateFor(256);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->key(), 256u);
    EXPECT_EQ(page->isA(), 758);
    EXPECT_EQ(p.state()->entries(), 1);
    EXPECT_EQ(p.stateFor(256), page);
    EXPECT_EQ(p.state()->entries(), 1);
    EXPECT_EQ(p.stateFor(500), p.state()); // any other key: the state itself

    // A member already in the state is found, not duplicated.
    auto* state = new GState;
    // Built and filled before setState, so the lookup of 246 has to find this very object. A
    // second sub-state would show as two entries.
    auto* document = new GState(246);
    state->append(document);
    p.setState(state);
    EXPECT_EQ(p.stateFor(246), document);
    EXPECT_EQ(state->entries(), 1);
}

TEST(PeripheralState, ResetGivesAPrivateCopyOfASharedDefaultState)
{
    RecordingPeripheral p;
    // The test keeps a reference of its own, which makes the default state shared. The member
    // appended below, after the state was handed over, therefore also shows in the peripheral's
    // default state.
    GCountedPtr shared(new GState);
    p.setDefaultState(static_cast<GState*>(shared.get()));
    static_cast<GState*>(shared.get())->append(new GValueAttribute(1, 259));
    p.deactivate();
    p.reset();
    EXPECT_EQ(p.isActive(), 1);
    EXPECT_NE(p.state(), p.defaultState());
    EXPECT_TRUE(p.state()->equalTo(p.defaultState()));
    // Merging into the working state must leave the default alone: the default stays at its one
    // member (259) while the state grows to two (259 and 900).
    p.mergeState(new GValueAttribute(4, 900));
    EXPECT_EQ(p.defaultState()->entries(), 1);
    EXPECT_EQ(p.state()->entries(), 2);
}

TEST(PeripheralState, DeepCopyHoldsStatesOfItsOwn)
{
    RecordingPeripheral p(4);
    // One plain member and one nested sub-state, so the copy is checked on both levels. The last
    // check of the test looks up 256 on both sides and expects two objects, which a copy of the
    // outer state alone would not give.
    p.state()->append(new GValueAttribute(1, 259));
    (void)p.stateFor(256);
    std::unique_ptr<GObject> copy(p.deepCopy());
    auto* q = dynamic_cast<RecordingPeripheral*>(copy.get());
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q->state(), p.state());
    EXPECT_NE(q->defaultState(), p.defaultState());
    EXPECT_NE(q->configuration(), p.configuration());
    EXPECT_TRUE(q->state()->equalTo(p.state()));
    EXPECT_TRUE(q->equalTo(&p));
    EXPECT_NE(q->stateFor(256), p.stateFor(256));
}

TEST(PeripheralState, TakeHandsOverTheObjectOrACopyWhenShared)
{
    RecordingPeripheral p;
    GState* own = p.state();
    // Only the peripheral holds this state, so the object itself changes hands and a fresh one
    // with key 243 takes its place. The taken state is still alive here, so the new one cannot
    // have reused its address.
    std::unique_ptr<GState> taken(p.takeState());
    EXPECT_EQ(taken.get(), own);
    EXPECT_EQ(p.state()->key(), 243u);
    EXPECT_NE(p.state(), own);

    RecordingPeripheral sharer(p); // shares the state
    GState* sharedState = p.state();
    // The copy constructor left two holders of one state. Handing out the object itself would pull
    // it from under the other holder, so the caller gets a copy and the sharer keeps the original.
    std::unique_ptr<GState> copy(p.takeState());
    EXPECT_NE(copy.get(), sharedState);
    EXPECT_EQ(sharer.state(), sharedState);

    ObservingPeripheral parent;
    p.addObserver(&parent);
    std::unique_ptr<GConfiguration> configuration(p.takeConfiguration());
    EXPECT_NE(configuration, nullptr);
    EXPECT_EQ(p.configuration()->key(), 198u);
    // Taking the configuration counts as a change of it, so the observer is told once, with the
    // peripheral that lost it as the argument.
    EXPECT_EQ(parent.told, std::vector<GPeripheral*>{&p});
}

TEST(PeripheralState, ObserversAreToldInOrderAndCopiesStartWithoutThem)
{
    RecordingPeripheral child;
    ObservingPeripheral first, second;
    child.addObserver(&first);
    child.addObserver(&second);
    child.addObserver(&first); // duplicates allowed
    child.addObserver(&child); // never itself
    child.setConfiguration(new GConfiguration(198));
    // The first observer was added twice and is told twice, the second once. Adding the child to
    // itself had no effect.
    EXPECT_EQ(first.told.size(), 2u);
    EXPECT_EQ(second.told.size(), 1u);

    child.removeObserver(&first);
    // One call removes one entry, the earliest match: first, second, first becomes second, first.
    EXPECT_EQ(child.observers(), (std::vector<GPeripheral*>{&second, &first}));
    child.removeObserver(&child); // absent: nothing

    RecordingPeripheral copy(child);
    EXPECT_TRUE(copy.observers().empty());
    // A copy by constructor shares the state and configuration objects, unlike deepCopy, which
    // duplicates them. The observer list is the part that is left behind.
    EXPECT_EQ(copy.state(), child.state());
    EXPECT_EQ(copy.configuration(), child.configuration());
}

// Peripherals that observe each other: a change goes round the cycle once
// and ends instead of recursing until the stack runs out.
TEST(PeripheralState, ObserversInACycleAreToldOnce)
{
    RelayingPeripheral a, b, c;
    a.addObserver(&b);
    b.addObserver(&c);
    c.addObserver(&a);
    a.setConfiguration(new GConfiguration(198));
    // The change reaches a itself first, then b with a as the argument, c with b, and a again with
    // c. That second arrival at a is noted but not passed on, so b and c each have one entry.
    EXPECT_EQ(a.told, (std::vector<GPeripheral*>{&a, &c}));
    EXPECT_EQ(b.told, std::vector<GPeripheral*>{&a});
    EXPECT_EQ(c.told, std::vector<GPeripheral*>{&b});
    // The guard is over once the report has gone round: a second change is told again.
    b.told.clear();
    a.setConfiguration(new GConfiguration(198));
    EXPECT_EQ(b.told, std::vector<GPeripheral*>{&a});
}

TEST(PeripheralState, AcceptHandsEveryStateMemberToAnotherPeripheral)
{
    RecordingPeripheral source, target;
    source.state()->append(new GValueAttribute(1, 10));
    source.state()->append(new GValueAttribute(2, 11));
    target.answerOperation("visitValueAttribute", 3);
    // The answer 3 to the first member does not stop the walk, as the log shows both keys.
    // Afterwards the source's changed flag is 0, though it is 1 after construction.
    EXPECT_EQ(source.accept(&target), 3);
    EXPECT_EQ(target.log(), (std::vector<std::string>{"visitValueAttribute 10", "visitValueAttribute 11"}));
    EXPECT_EQ(source.changed(), 0);
    EXPECT_EQ(source.accept(nullptr), 0);
}

TEST(PeripheralState, OwnedChannelIsAbortedByJobAbortAndDeletedByReset)
{
    RecordingPeripheral p;
    bool deleted = false;
    auto* channel = new CaptureChannel;
    channel->setDeletionFlag(&deleted);
    // The channel needs a job under way for the abort to have something to end. The raw pointer
    // stays usable up to the reset below, which deletes the channel; from then on only the flag
    // may be read.
    ASSERT_EQ(channel->startJob(u"job", 0), 0);
    p.setOutputChannel(channel, GPeripheral::ChannelOwnership::owned);
    GCommandRef start(new GDocumentStart);
    (void)GCommandRef(p.process(start.get()));
    EXPECT_EQ(p.jobMode(), GPeripheral::inDocument);

    GCommandRef abort(new GJobAbort);
    GCommandRef out(p.process(abort.get()));
    EXPECT_EQ(out.get(), abort.get());
    EXPECT_EQ(p.jobMode(), GPeripheral::idle);
    EXPECT_EQ(channel->abortCalls(), 1u);
    EXPECT_FALSE(deleted);

    p.reset();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(p.outputChannel(), nullptr);

    // A borrowed channel is neither aborted nor deleted.
    CaptureChannel borrowed;
    // This channel lives on the stack, so a peripheral that deleted it on reset would free memory
    // that was not allocated on its own.
    p.setOutputChannel(&borrowed, GPeripheral::ChannelOwnership::borrowed);
    (void)GCommandRef(p.process(abort.get()));
    EXPECT_EQ(borrowed.abortCalls(), 0u);
    p.reset();
}

TEST(PeripheralState, AssignmentSharesStatesAndDropsTheJob)
{
    struct Assignable : RecordingPeripheral {
        using RecordingPeripheral::RecordingPeripheral;
        // Calls the GPeripheral part of the assignment directly, so what RecordingPeripheral adds,
        // such as its log, is not assigned.
        void assign(const Assignable& other) { GPeripheral::operator=(other); }
    };
    Assignable a(1), b(2);
    b.setName("other");
    b.state()->append(new GValueAttribute(1, 5));
    bool deleted = false;
    auto* channel = new CaptureChannel;
    channel->setDeletionFlag(&deleted);
    // The target holds an owned channel and is in a page, so the assignment has something to drop:
    // the channel is deleted and the mode falls back to idle, while key, name and state come from
    // the source.
    a.setOutputChannel(channel, GPeripheral::ChannelOwnership::owned);
    a.setInPage();
    a.assign(b);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(a.key(), 2u);
    EXPECT_EQ(a.name(), RWCString("other"));
    EXPECT_EQ(a.state(), b.state());
    EXPECT_EQ(a.jobMode(), GPeripheral::idle);
    EXPECT_TRUE(a.equalTo(&b));
}
