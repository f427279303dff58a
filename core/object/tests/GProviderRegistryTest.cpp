// Output providers and the provider registry: registration by name into
// the output and query lists, lookups in registration order filtered by
// capability flags, and the query base.

#include "GProviderRegistry.h"

#include "GOutputProvider.h"
#include "GProviderQuery.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using drvtest::LeBytes;

namespace {

// A stand-in channel: the tests only compare pointers.
struct FakeChannelTag {};

// Returns zero from both operations, because the tests look only at what the base class keeps. The
// inherited constructors let FakeProvider::createQuery pass the provider, instance and text
// straight through.
class FakeQuery : public GProviderQuery {
public:
    using GProviderQuery::GProviderQuery;
    int test() const override { return 0; }
    std::uint16_t run(GConfiguration*, std::uint32_t) override { return 0; }
};

// A provider with given capabilities that records the calls it receives and
// answers only when told to.
class FakeProvider : public GOutputProvider {
public:
    // The call log is borrowed and must outlive the provider. Several providers may share one
    // vector, which then shows the order in which the registry asked them.
    FakeProvider(std::uint32_t caps, bool answers, std::vector<std::string>* calls = nullptr)
        : caps_(caps), answers_(answers), calls_(calls)
    {
    }
    // The new object gets the capabilities and the answering mode but no log, so its calls go
    // unrecorded. copy() below keeps the log pointer and writes to the same vector.
    RWCollectable* newSpecies() const override { return new FakeProvider(caps_, answers_); }
    RWCollectable* copy() const override { return new FakeProvider(*this); }
    RWClassID isA() const override { return 61101; }
    std::uint32_t capabilities() const override { return caps_; }

    GOutputChannel* openChannel(GRenderSession*, const RWCString& name, std::uint32_t flags,
                                const RWWString& outputName) override
    {
        // The name is the one the registry passes in, and the flags are written in decimal, so a
        // call reads like "open silent 0 LPT1:". The expected strings in the tests depend on this
        // exact layout.
        record("open " + name.str() + " " + std::to_string(flags) + " " + outputName.toAscii().str());
        // A null answer is what makes the registry go on to the next provider.
        return answers_ ? channel() : nullptr;
    }
    GProviderQuery* createQuery(GDriverInstance* instance, const RWCString& name, std::uint32_t flags,
                                const RWWString& text) override
    {
        // The text is left out of this record, so a query entry has two parts after the verb, as
        // in "query agent 65536".
        record("query " + name.str() + " " + std::to_string(flags));
        // The caller owns the new query; the tests take it into a unique_ptr.
        return answers_ ? new FakeQuery(this, instance, text) : nullptr;
    }
    // A distinct non-null pointer per provider, never dereferenced.
    GOutputChannel* channel() { return reinterpret_cast<GOutputChannel*>(&tag_); }

private:
    void record(const std::string& call)
    {
        // Providers built without a log come through here too, and their calls are dropped.
        if (calls_)
            calls_->push_back(call);
    }
    std::uint32_t caps_;
    bool answers_;
    std::vector<std::string>* calls_;
    // Only the address matters. It lies inside the provider, so two live providers cannot give the
    // same channel pointer.
    FakeChannelTag tag_;
};

TEST(GOutputProvider, SupportsAndBase)
{
    // The capabilities are the bits 0x10000, 2 and 1. Flags are supported when all their bits are
    // present: 0x10001 passes, 0x10004 fails because bit 4 is missing, and 0 passes because it
    // asks for nothing.
    FakeProvider p(0x10003, true);
    struct Case {
        std::uint32_t flags;
        int supported;
    } cases[] = {{0, 1}, {1, 1}, {3, 1}, {0x10001, 1}, {4, 0}, {0x20000, 0}, {0x10004, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(p.supports(c.flags), c.supported);
    }
    // The kind test has to answer for the base classes even though isA() gives this class an id of
    // its own.
    EXPECT_EQ(p.isKindOf(GClassId::GOutputProvider), 1);
    EXPECT_EQ(p.isKindOf(GClassId::GObject), 1);
    EXPECT_EQ(p.isKindOf(GClassId::GSpoolerProvider), 0);

    // The base's own operations answer nothing; equality is by key.
    class Bare : public GOutputProvider {
    public:
        std::uint32_t capabilities() const override { return 1; }
    } bare;
    EXPECT_EQ(bare.openChannel(nullptr, "x", 0, RWWString()), nullptr);
    EXPECT_EQ(bare.createQuery(nullptr, "x", 0, RWWString()), nullptr);
    // Two separate objects with their initial keys count as equal, and changing one key is enough
    // to part them.
    FakeProvider same(1, false);
    FakeProvider other(1, false);
    EXPECT_EQ(same.equalTo(&other), 1);
    other.setKey(2);
    EXPECT_EQ(same.equalTo(&other), 0);

    // Stored form: the GObject part and a version word that is not checked.
    p.setKey(1);
    p.setSerial(2);
    std::ostringstream os;
    RWbostream out(os);
    p.saveGuts(out);
    // The object part carries 1, the key 1 and the serial 2, and the provider adds one 32-bit word
    // with the value 1.
    EXPECT_EQ(os.str(), LeBytes().objectPart(1, 1, 2).u32(1).out);
    EXPECT_EQ(p.binaryStoreSize(), os.str().size());
    // The trailing word is 5 here, not the 1 that saveGuts writes. The stream must stay good and
    // the key must still become 7.
    std::istringstream is(LeBytes().objectPart(1, 7, 8).u32(5).out);
    RWbistream in(is);
    p.restoreGuts(in);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(p.key(), 7u);
}

TEST(GProviderRegistry, RegistrationByNameIntoBothLists)
{
    GProviderRegistry registry;
    // The capability bits choose the lists: 3 goes into the output list, 0x10003 into the output
    // and query lists, and 0 into neither.
    FakeProvider output(3, true);
    FakeProvider both(0x10003, true);
    FakeProvider none(0, true);

    EXPECT_EQ(registry.registerProvider(&output, "spool"), 0);
    EXPECT_EQ(registry.registerProvider(&both, "agent"), 0);
    EXPECT_EQ(registry.registerProvider(&none, "idle"), 0); // entered nowhere, still 0
    EXPECT_EQ(registry.findProvider("idle"), nullptr);

    // A name already present, with the same or another provider, is refused.
    EXPECT_EQ(registry.registerProvider(&output, "agent"), 1);
    // The name decides, so repeating the very same pair is refused as well and does not count as a
    // harmless success.
    EXPECT_EQ(registry.registerProvider(&both, "agent"), 1);
    EXPECT_EQ(registry.registerProvider(nullptr, "null"), 1);
    EXPECT_EQ(registry.findProvider("agent"), &both);
    // The output list holds "spool" and "agent", and the query list holds "agent" alone. A refused
    // registration that had still left an entry behind would raise these counts.
    EXPECT_EQ(registry.countSupporting(1), 2);
    EXPECT_EQ(registry.countSupporting(0x10000), 1);

    // Names compare byte for byte.
    EXPECT_EQ(registry.findProvider("Agent"), nullptr);

    // One unregister removes both entries of a name.
    EXPECT_EQ(registry.unregisterProvider("agent"), 0);
    EXPECT_EQ(registry.findProvider("agent"), nullptr);
    EXPECT_EQ(registry.countSupporting(1), 1);
    EXPECT_EQ(registry.countSupporting(0x10000), 0);
    // Removing an unknown name reports 0, the same as a real removal, so the result does not tell
    // whether anything was removed.
    EXPECT_EQ(registry.unregisterProvider("never registered"), 0);

    // A removed name may come back, at the end of its list.
    EXPECT_EQ(registry.registerProvider(&both, "agent"), 0);
    EXPECT_EQ(registry.findProvider("agent"), &both);
}

TEST(GProviderRegistry, OpenChannelAsksInRegistrationOrderByFlags)
{
    std::vector<std::string> calls;
    GProviderRegistry registry;
    // This provider has both low bits but gives no answer, so it shows up in the log of each case
    // it qualifies for without ending the walk.
    FakeProvider silent(3, false, &calls);
    FakeProvider onlyOne(1, true, &calls);
    FakeProvider two(2, true, &calls);
    FakeProvider last(3, true, &calls);
    registry.registerProvider(&silent, "silent");
    registry.registerProvider(&onlyOne, "one");
    registry.registerProvider(&two, "two");
    registry.registerProvider(&last, "last");
    const RWWString port(u"LPT1:");

    struct Case {
        const char* name;
        std::uint32_t flags;
        // Identifies the provider that answered, since each fake returns the address of its own
        // tag.
        GOutputChannel* expected;
        std::vector<std::string> asked;
    } cases[] = {
        {"flags 0: every provider in order until one answers", 0, onlyOne.channel(),
         {"open silent 0 LPT1:", "open one 0 LPT1:"}},
        {"flags 2 passes over a provider of capabilities 1", 2, two.channel(),
         {"open silent 2 LPT1:", "open two 2 LPT1:"}},
        {"flags 3 need both bits", 3, last.channel(), {"open silent 3 LPT1:", "open last 3 LPT1:"}},
        {"nobody has bit 4", 4, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole log is compared for each case, so entries from the case before must go first.
        calls.clear();
        EXPECT_EQ(registry.openChannel(nullptr, port, c.flags), c.expected);
        EXPECT_EQ(calls, c.asked);
    }
    // None of the four providers has bit 0x10000, so the query list is empty and even flags 0,
    // which would match any entry, find nobody.
    EXPECT_EQ(registry.createQuery(nullptr, port, 0), nullptr); // no query providers

    GProviderRegistry empty;
    EXPECT_EQ(empty.openChannel(nullptr, port, 0), nullptr);
    EXPECT_EQ(empty.createQuery(nullptr, port, 0x10000), nullptr);
    EXPECT_EQ(empty.findProvider("silent"), nullptr);
}

TEST(GProviderRegistry, CountSupportingAsksEachListWithTheWholeFlags)
{
    GProviderRegistry registry;
    // The output list ends up with "o" and "b", the query list with "q" and "b". For flags 1 the
    // answer is 2; if the query list were asked as well, "b" would be counted again and give 3.
    FakeProvider output1(1, true);
    FakeProvider query(0x10000, true);
    FakeProvider both(0x10001, true);
    registry.registerProvider(&output1, "o");
    registry.registerProvider(&query, "q");
    registry.registerProvider(&both, "b");
    struct Case {
        std::uint32_t flags;
        int count;
    } cases[] = {
        {0, 0},       // no bits: nothing counted
        {1, 2},       // output list only
        {0x10000, 2}, // query list only
        {0x10001, 2}, // both lists; only "b" holds both bits, counted in each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Flags 0 count nobody here, although supports(0) answers 1 and openChannel with flags 0
        // asks providers in turn.
        EXPECT_EQ(registry.countSupporting(c.flags), c.count);
    }
}

TEST(GProviderRegistry, CreateQueryReturnsTheFirstAnswerAndTheQueryKeepsItsText)
{
    std::vector<std::string> calls;
    GProviderRegistry registry;
    // Qualifies for 0x10000 but returns null, so the first lookup must go on to "agent". It lacks
    // 0x20000, so the second lookup must not ask it at all.
    FakeProvider silent(0x10000, false, &calls);
    FakeProvider agent(0x30000, true, &calls);
    registry.registerProvider(&silent, "silent");
    registry.registerProvider(&agent, "agent");

    RWWString port(u"\\\\server\\printer");
    std::unique_ptr<GProviderQuery> query(registry.createQuery(nullptr, port, 0x10000));
    ASSERT_NE(query, nullptr);
    // The log holds decimal flags: 65536 is 0x10000, and 131072 further down is 0x20000.
    EXPECT_EQ(calls, (std::vector<std::string>{"query silent 65536", "query agent 65536"}));
    EXPECT_EQ(query->provider(), &agent);
    EXPECT_EQ(query->instance(), nullptr);
    EXPECT_TRUE(query->firstText().isNull());
    EXPECT_TRUE(query->secondText().isNull());
    // Changing the caller's string after the query was made must not show in the query's text.
    port.append(u"-changed");
    EXPECT_EQ(query->text(), RWWString(u"\\\\server\\printer"));

    // Flags 0x20000 pass over the provider that lacks that bit.
    calls.clear();
    std::unique_ptr<GProviderQuery> second(registry.createQuery(nullptr, port, 0x20000));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"query agent 131072"}));
}

TEST(GProviderRegistry, TheProcessHasOneRegistry)
{
    EXPECT_EQ(&GProviderRegistry::instance(), &GProviderRegistry::instance());
    FakeProvider p(1, true);
    GProviderRegistry& process = GProviderRegistry::instance();
    // Stops the test on failure. Nothing has been registered then, so leaving early keeps no
    // pointer to the local provider in the process registry.
    ASSERT_EQ(process.registerProvider(&p, "test provider"), 0);
    EXPECT_EQ(process.findProvider("test provider"), &p);
    // The process registry outlives this test while p is a local object, so the entry has to go
    // before p does.
    process.unregisterProvider("test provider");
    EXPECT_EQ(process.findProvider("test provider"), nullptr);
}

} // namespace

namespace {

// A provider that, asked for a channel, registers another provider: the
// registry must ask providers outside its lock.
class ReentrantProvider : public FakeProvider {
public:
    // The answering mode given to the base has no effect on channels here, because openChannel is
    // overridden and returns null itself.
    ReentrantProvider(GProviderRegistry& registry, GOutputProvider& other)
        : FakeProvider(1, false), registry_(registry), other_(other)
    {
    }
    GOutputChannel* openChannel(GRenderSession*, const RWCString&, std::uint32_t, const RWWString&) override
    {
        // A second call finds the name "late" taken and is refused. The result is ignored, so
        // asking this provider repeatedly changes nothing more.
        registry_.registerProvider(&other_, "late");
        return nullptr;
    }

private:
    GProviderRegistry& registry_;
    GOutputProvider& other_;
};

TEST(GProviderRegistry, ProvidersMayCallBackAndOtherThreadsMayRegister)
{
    GProviderRegistry registry;
    FakeProvider late(1, true);
    ReentrantProvider first(registry, late);
    registry.registerProvider(&first, "first");
    // The walk covers "first" alone, which adds "late" and returns null. The second call below
    // starts with both entries, gets null from "first" again and then the channel of "late".
    EXPECT_EQ(registry.openChannel(nullptr, RWWString(u"x"), 1), nullptr) << "the snapshot predates 'late'";
    EXPECT_EQ(registry.findProvider("late"), &late);
    EXPECT_EQ(registry.openChannel(nullptr, RWWString(u"x"), 1), late.channel());

    // Registration churn beside lookups: nothing is lost or corrupted.
    std::vector<std::unique_ptr<FakeProvider>> providers;
    // Capability 2 keeps these apart from "first" and "late", which have 1. They return null, so a
    // lookup with flags 2 goes past each one that is registered at the time.
    for (int i = 0; i < 4; ++i)
        providers.push_back(std::make_unique<FakeProvider>(2, false));
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop variable changes while the threads
    // run; the rest is shared by reference and stays alive until the joins.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread works under its own name, p0 to p3, so no thread can be refused because
            // of another's entry.
            const RWCString name(("p" + std::to_string(t)).c_str());
            for (int i = 0; i < 500; ++i) {
                registry.registerProvider(providers[t].get(), name);
                registry.openChannel(nullptr, RWWString(u"x"), 2);
                registry.unregisterProvider(name);
            }
        });
    for (auto& th : threads)
        th.join();
    // Each round ends with an unregister, so no capability 2 entry may remain, while "first" and
    // "late" must both have survived the churn.
    EXPECT_EQ(registry.countSupporting(2), 0);
    EXPECT_EQ(registry.countSupporting(1), 2);
}

} // namespace

namespace {

// A one-way signal between threads.
class Gate {
public:
    // The flag is set under the mutex so that a waiter cannot test it, miss the change and then
    // sleep through the notification. The gate has no way to close, so later waits pass at once.
    void open()
    {
        {
            std::lock_guard guard(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait()
    {
        std::unique_lock guard(m_);
        // The predicate covers a gate opened before the wait began, and also spurious wakeups.
        cv_.wait(guard, [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Holds its caller inside openChannel until released.
class BlockingProvider : public FakeProvider {
public:
    BlockingProvider() : FakeProvider(1, false) {}
    GOutputChannel* openChannel(GRenderSession*, const RWCString&, std::uint32_t, const RWWString&) override
    {
        // Tells the test that the registry's walk is now inside this provider, then holds it there
        // until the test opens the release gate.
        entered.open();
        release.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // an unregister that does not wait returns now
        leaving = true;
        return nullptr;
    }
    Gate entered;
    Gate release;
    // Set on the thread that runs openChannel and read on the one that unregisters, hence atomic.
    std::atomic<bool> leaving{false};
};

// Notes a call that arrives after the test has declared it unregistered.
class WatchedProvider : public FakeProvider {
public:
    // Answers with a channel, so if the walk did reach it, the result of openChannel would show
    // that as well as the flag.
    WatchedProvider() : FakeProvider(1, true) {}
    GOutputChannel* openChannel(GRenderSession* s, const RWCString& n, std::uint32_t f,
                                const RWWString& o) override
    {
        if (gone)
            calledAfterRemoval = true;
        return FakeProvider::openChannel(s, n, f, o);
    }
    std::atomic<bool> gone{false};
    std::atomic<bool> calledAfterRemoval{false};
};

TEST(GProviderRegistry, UnregisterWaitsForCallsInFlightAndNoLookupReachesARemovedProvider)
{
    GProviderRegistry registry;
    BlockingProvider first;
    WatchedProvider second;
    registry.registerProvider(&first, "first");
    registry.registerProvider(&second, "second");

    // Starts as a non-null marker that is not dereferenced, so the null check at the end proves
    // that the thread stored a result.
    GOutputChannel* opened = reinterpret_cast<GOutputChannel*>(1);
    std::thread job([&] { opened = registry.openChannel(nullptr, RWWString(u"x"), 1); });
    // From here on the walk is known to have started and to be held in "first", with "second"
    // still ahead of it.
    first.entered.wait();

    // A provider not in flight goes at once, and the walk already under
    // way must not reach it afterwards (its module may delete it now).
    registry.unregisterProvider("second");
    second.gone = true;

    // A provider in flight: unregister returns only after its call ended.
    std::atomic<bool> firstLeftBeforeUnregisterReturned{false};
    std::thread unload([&] {
        registry.unregisterProvider("first");
        // Reads the flag right after unregister returns. If unregister did not wait for the call,
        // the flag would still be false, as the provider sets it last.
        firstLeftBeforeUnregisterReturned = first.leaving.load();
    });
    // Gives the unload thread time to enter unregister while the call is still held. Should it
    // start later, the checks still hold but no longer exercise the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    first.release.open();
    // Both joins come before the checks; opened is a plain pointer, and the join makes the
    // thread's write visible here.
    job.join();
    unload.join();

    EXPECT_FALSE(second.calledAfterRemoval);
    EXPECT_EQ(opened, nullptr);
    EXPECT_TRUE(firstLeftBeforeUnregisterReturned);
    EXPECT_EQ(registry.findProvider("first"), nullptr);
}

// Takes itself out of the registry from inside its own call.
class SelfRemovingProvider : public FakeProvider {
public:
    // The bits 0x10001 put it into both lists, so removing itself has to clear two entries.
    explicit SelfRemovingProvider(GProviderRegistry& registry) : FakeProvider(0x10001, true), registry_(registry) {}
    GOutputChannel* openChannel(GRenderSession* s, const RWCString& n, std::uint32_t f,
                                const RWWString& o) override
    {
        // Calls back into the registry during its own call, which would hang if the registry held
        // a non-recursive lock while asking providers. Flags 1 concern the output list alone, so
        // the count is 1.
        counted = registry_.countSupporting(1);
        // The name passed in is the one it was registered under. Unregister must not wait for
        // calls of the same thread, since this call cannot end before unregister returns.
        registry_.unregisterProvider(n);
        return FakeProvider::openChannel(s, n, f, o);
    }
    // Stays at -1 if openChannel was not reached, which the test can tell from any real count.
    int counted = -1;

private:
    GProviderRegistry& registry_;
};

TEST(GProviderRegistry, AProviderMayUnregisterItselfFromItsOwnCall)
{
    GProviderRegistry registry;
    SelfRemovingProvider provider(registry);
    registry.registerProvider(&provider, "self");
    // The channel returned after the removal still reaches the caller.
    EXPECT_EQ(registry.openChannel(nullptr, RWWString(u"x"), 1), provider.channel());
    EXPECT_EQ(provider.counted, 1);
    EXPECT_EQ(registry.findProvider("self"), nullptr);
    EXPECT_EQ(registry.countSupporting(0x10001), 0);
}

} // namespace
