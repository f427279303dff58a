// The driver server: handles, the cached object of each table, shutdown,
// memory pressure, the driver data file and a whole job through a render
// session obtained from the server.

#include "GDriverServer.h"
#include "GDocumentStart.h"
#include "GDriverServerHook.h"
#include "GFontFilePool.h"
#include "GInputStreamHolder.h"
#include "GInterfaceSession.h"
#include "GOutputStreamHolder.h"
#include "GPersistableLong.h"
#include "GPrinterKey.h"
#include "GResourceMappingList.h"
#include "GSettingKeys.h"
#include "GoldenBytes.h"
#include "MPersistentComposite.h"
#include "PrinterFixture.h"
#include "SampleJob.h"
#include "StoredForms.h"
#include "TempDir.h"
#include "TestInterfaceSession.h"
#include "TestPlatformFactory.h"
#include "TestRenderSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using drvtest::PrinterFixture;
using drvtest::TestPlatformFactory;

namespace {

// Tests acquire sessions by driver key, give them back, look them up and put the server under
// shutdown or memory pressure, then check what it kept. The makers installed on the platform turn
// a DriverKey into an InterfaceObject or RenderObject; the server registers it under a handle and
// may cache it after release for a key of the same driver. Two process-wide counters of live keys
// and live objects expose leaks and must be zero after the fixture has removed the server, the
// font pool and the platform in that order. They are atomic because one test works from several
// threads.
std::atomic<int> liveKeys{0};
// Counts the objects of both tables together, so tests that use both compare with an earlier
// reading instead of a fixed number.
std::atomic<int> liveObjects{0};

class DriverKey : public GPrinterKey {
public:
    // Inside the initialiser, std::move(driver) names the parameter, not the member. Only this
    // constructor counts up, so keys must be made through it and not copied, or the count would go
    // below zero.
    explicit DriverKey(std::string driver) : driver(std::move(driver)) { ++liveKeys; }
    ~DriverKey() override { --liveKeys; }
    int isSameDriver(const GPrinterKey& other) const override
    {
        // A key of another class counts as a different driver; the cast then gives null and the
        // answer is 0.
        const auto* o = dynamic_cast<const DriverKey*>(&other);
        return o && o->driver == driver ? 1 : 0;
    }
    std::string driver;
};

// What the objects of both tables record about their life.
struct Behaviour {
    std::string driver;
    int rebinds = 0;
    int releases = 0;
    std::uint32_t freed = 0; ///< what releaseMemory answers
};

class InterfaceObject : public drvtest::TestInterfaceSession {
public:
    explicit InterfaceObject(std::string driver)
    {
        b.driver = std::move(driver);
        ++liveObjects;
    }
    ~InterfaceObject() override { --liveObjects; }
    // Each call returns a new key that the caller must delete. A forgotten one shows up in the
    // liveKeys check of TearDown.
    GPrinterKey* makeKey() override { return new DriverKey(b.driver); }
    void rebind(const GPrinterKey* key) override
    {
        GInterfaceSession::rebind(key);
        // Needs a non-null DriverKey, because the cast result is used unchecked. The base class is
        // rebound first, then the record follows the new key.
        b.driver = dynamic_cast<const DriverKey*>(key)->driver;
        ++b.rebinds;
    }
    void onRelease() override { ++b.releases; }
    std::uint32_t releaseMemory() override { return b.freed; }
    Behaviour b;
};

class RenderObject : public drvtest::TestRenderSession {
public:
    explicit RenderObject(std::string driver)
    {
        b.driver = std::move(driver);
        ++liveObjects;
    }
    ~RenderObject() override
    {
        --liveObjects;
        // Checks at the moment of destruction whether the platform factory still exists, which a
        // test could not find out afterwards.
        if (GOSFactory::instance() == nullptr)
            ++withoutPlatform;
    }
    /// Render objects destroyed after the platform services had gone.
    static inline int withoutPlatform = 0;
    GPrinterKey* makeKey() override { return new DriverKey(b.driver); }
    void rebind(const GPrinterKey* key) override
    {
        TestRenderSession::rebind(key);
        ++b.rebinds;
    }
    void onRelease() override
    {
        TestRenderSession::onRelease();
        ++b.releases;
    }
    std::uint32_t releaseMemory() override { return b.freed; }
    Behaviour b;
};

// The test platform counting how often a driver data file is opened.
class CountingPlatform : public TestPlatformFactory {
public:
    GInputStreamHolder* openInputFile(const RWWString& path, int format) override
    {
        // Counted before the file is opened, so an attempt that fails counts as well.
        ++opens;
        return TestPlatformFactory::openInputFile(path, format);
    }
    // Worker threads of the concurrent tests open files too.
    std::atomic<int> opens{0};
};

class PoolEntry : public GFontFilePool::Entry {
public:
    // Keeps a reference to the test's counter, so the counter must outlive the entry and with it
    // the entry's stay in the pool.
    explicit PoolEntry(int& deleted) : deleted_(deleted) {}
    ~PoolEntry() override { ++deleted_; }

private:
    int& deleted_;
};

class DriverServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform_ = new CountingPlatform;
        // The cast to a reference throws std::bad_cast for a foreign key type, so a maker never
        // builds a session without a driver name.
        platform_->setInterfaceSessionMaker([](const GPrinterKey& key) -> GInterfaceSession* {
            return new InterfaceObject(dynamic_cast<const DriverKey&>(key).driver);
        });
        platform_->setRenderSessionMaker([](const GPrinterKey& key) -> GRenderSession* {
            return new RenderObject(dynamic_cast<const DriverKey&>(key).driver);
        });
        // The data file has to exist before the first acquire, which reads it. Tests for broken
        // files overwrite or remove it later.
        ASSERT_TRUE(
            PrinterFixture::write(PrinterFixture::monochromePclXl(), platform_->dataFilePath(nullptr)));
        // Comes after the platform, since the server takes its table locks from the platform
        // services.
        server_ = std::make_unique<GDriverServer>();
    }
    void TearDown() override
    {
        // The server goes first because its remaining sessions and locks still need the platform.
        // The pool may not exist at this point, and after the unload test both server_ and
        // platform_ are null, which reset() and delete accept.
        server_.reset();
        GFontFilePool::destroy();
        delete platform_;
        EXPECT_EQ(liveKeys.load(), 0);
        EXPECT_EQ(liveObjects.load(), 0);
    }

    InterfaceObject* acquireInterface(const std::string& driver, std::int32_t& handle)
    {
        // The server takes the new key over whether or not the acquire succeeds. A failed acquire
        // gives null, which the cast passes through.
        return dynamic_cast<InterfaceObject*>(
            server_->acquireInterfaceSession(new DriverKey(driver), handle));
    }
    RenderObject* acquireRender(const std::string& driver, std::int32_t& handle)
    {
        return dynamic_cast<RenderObject*>(server_->acquireRenderSession(new DriverKey(driver), handle));
    }
    // Writes `root` as the driver data file.
    void writeDataFile(const GObject* root)
    {
        // The holder is destroyed when this helper returns, before the test goes on to read the
        // file. A failed ASSERT here leaves the helper alone, not the calling test.
        const std::unique_ptr<GOutputStreamHolder> out(
            platform_->openOutputFile(platform_->dataFilePath(nullptr), 1));
        ASSERT_TRUE(out && out->stream());
        *out->stream() << static_cast<const RWCollectable*>(root);
        ASSERT_TRUE(out->stream()->good());
    }

    // A raw pointer because ownership can move: the unload test hands the platform to
    // GOSFactory::unloadCore and clears this member.
    CountingPlatform* platform_ = nullptr;
    std::unique_ptr<GDriverServer> server_;
};

TEST_F(DriverServer, UnloadingShutsTheServerDownBeforeThePlatformGoes)
{
    std::int32_t live = 0;
    std::int32_t cached = 0;
    ASSERT_NE(acquireRender("mono", live), nullptr);
    ASSERT_NE(acquireRender("mono", cached), nullptr);
    // Leaves one session registered and one cached, so the unload has to clean up both kinds.
    server_->releaseRenderSession(cached);
    ASSERT_NE(server_->cachedRenderObject(), nullptr);
    // The counter is static and would carry over a value from sessions destroyed earlier in the
    // process.
    RenderObject::withoutPlatform = 0;
    // What the core's unload does: the server it recorded and then the
    // platform factory go, in that order whatever the static objects' order.
    static_cast<void>(server_.release());
    // unloadCore deletes the factory, so TearDown must not delete it a second time. The server was
    // released from its unique_ptr for the same reason.
    platform_ = nullptr;
    GOSFactory::unloadCore();
    EXPECT_EQ(GDriverServer::instance(), nullptr);
    EXPECT_EQ(GOSFactory::instance(), nullptr);
    EXPECT_EQ(liveObjects.load(), 0) << "the registered and the cached session are gone";
    EXPECT_EQ(RenderObject::withoutPlatform, 0) << "each found the platform still there";
    // A second unload (the process's own at exit) finds nothing left.
    GOSFactory::unloadCore();
}

TEST(DriverServerHandles, SeedsAndCollisions)
{
    const auto none = [](std::int32_t) { return false; };
    // A seed of 0 cannot be used as it stands and becomes 1, which leaves 0 free to mean no
    // handle.
    EXPECT_EQ(GDriverServer::freeHandle(0, none), 1);
    EXPECT_EQ(GDriverServer::freeHandle(77, none), 77);
    // The seed's bits are read as a signed number, so negative handles are valid and callers must
    // not test for handle > 0.
    EXPECT_EQ(GDriverServer::freeHandle(0x80000000u, none), INT32_MIN);

    struct Case {
        std::uint32_t seed;
        std::vector<std::int32_t> taken;
        std::int32_t expected;
    };
    // In the fourth row the seed reads as -1, which is taken; 0 is stepped over, 1 and 2 are
    // taken, and the result is 3.
    const std::vector<Case> cases{
        {0, {1}, 2},                           // 0 is never handed out
        {77, {77, 78}, 79},                    // the next free value
        {0xFFFFFFFFu, {-1}, 1},                // -1 taken steps over 0
        {0xFFFFFFFFu, {-1, 1, 2}, 3},          //
        {0x7FFFFFFFu, {INT32_MAX}, INT32_MIN}, // wraps without overflow
    };
    for (const Case& c : cases) {
        const auto taken = [&c](std::int32_t h) {
            return std::find(c.taken.begin(), c.taken.end(), h) != c.taken.end();
        };
        EXPECT_EQ(GDriverServer::freeHandle(c.seed, taken), c.expected) << c.seed;
    }
}

TEST_F(DriverServer, AcquireReleaseAcquireReusesTheObjectWithoutReadingTheFileAgain)
{
    std::int32_t first = 0;
    InterfaceObject* a = acquireInterface("mono", first);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(first, 0);
    // Holds because the table is empty: the first candidate made from the object's seed meets no
    // other handle.
    EXPECT_EQ(first, GDriverServer::firstCandidate(static_cast<GDriverInstance*>(a)->handleSeed()));
    EXPECT_EQ(platform_->opens, 1);
    EXPECT_NE(a->printer(), nullptr);
    EXPECT_EQ(server_->interfaceSession(first), a);
    EXPECT_EQ(server_->renderSession(first), nullptr); // tables apart
    EXPECT_EQ(liveKeys.load(), 0);                     // the key was consumed

    server_->releaseInterfaceSession(first);
    EXPECT_EQ(a->b.releases, 1);
    // The released object moves from the table to the cache slot: the server still has it, but its
    // old handle no longer finds it.
    EXPECT_EQ(server_->cachedInterfaceObject(), a);
    EXPECT_EQ(server_->interfaceSession(first), nullptr);

    std::int32_t second = 0;
    EXPECT_EQ(acquireInterface("mono", second), a);
    EXPECT_EQ(second, first); // same address, same handle
    // One rebind and still one file opened show that the object was reused with its loaded
    // configuration, not built again.
    EXPECT_EQ(a->b.rebinds, 1);
    EXPECT_EQ(platform_->opens, 1);
    // Handing the object out empties the cache slot, so the same object cannot be given to a
    // second caller.
    EXPECT_EQ(server_->cachedInterfaceObject(), nullptr);
    server_->releaseInterfaceSession(second);
}

TEST_F(DriverServer, AnotherDriverGetsANewObjectAndItsReleaseEvictsTheCachedOne)
{
    for (const bool render : {false, true}) {
        SCOPED_TRACE(render ? "render" : "interface");
        std::int32_t h1 = 0, h2 = 0;
        GDriverInstance* mono = render ? static_cast<GDriverInstance*>(acquireRender("mono", h1))
                                       : static_cast<GDriverInstance*>(acquireInterface("mono", h1));
        ASSERT_NE(mono, nullptr);
        render ? server_->releaseRenderSession(h1) : server_->releaseInterfaceSession(h1);
        // Taken anew in each pass. In the second one the colour interface object is still cached,
        // so the count here is 2 instead of 1.
        const int objects = liveObjects.load();

        GDriverInstance* colour = render ? static_cast<GDriverInstance*>(acquireRender("colour", h2))
                                         : static_cast<GDriverInstance*>(acquireInterface("colour", h2));
        ASSERT_NE(colour, nullptr);
        EXPECT_NE(colour, mono);
        EXPECT_EQ(liveObjects.load(), objects + 1);
        // The cached object of the other driver is neither used nor deleted by the acquire; it
        // stays until the next release needs its slot.
        EXPECT_EQ(render ? server_->cachedRenderObject() : server_->cachedInterfaceObject(), mono);

        render ? server_->releaseRenderSession(h2) : server_->releaseInterfaceSession(h2);
        // Each table has one cache slot. Releasing colour deletes mono and puts colour there, so
        // the count falls from objects + 1 back to objects.
        EXPECT_EQ(liveObjects.load(), objects); // the mono object went
        EXPECT_EQ(render ? server_->cachedRenderObject() : server_->cachedInterfaceObject(), colour);
    }
    // The result says whether something was dropped, not how much: both tables held a cached
    // object, and the answer is still 1.
    EXPECT_EQ(server_->dropCachedSessions(), 1);
    EXPECT_EQ(server_->dropCachedSessions(), 0);
    EXPECT_EQ(liveObjects.load(), 0);
}

TEST_F(DriverServer, ReverseLookupsAndDestroyAll)
{
    std::int32_t i1 = 0, i2 = 0, r1 = 0;
    InterfaceObject* a = acquireInterface("mono", i1);
    // The first mono object is in use, not cached, so the same driver gets a second object with a
    // handle of its own.
    InterfaceObject* b = acquireInterface("mono", i2);
    RenderObject* r = acquireRender("mono", r1);
    ASSERT_TRUE(a && b && r);
    EXPECT_NE(i1, i2);
    // The value -7 shows that a failed reverse lookup leaves the output untouched.
    std::int32_t out = -7;
    EXPECT_EQ(server_->interfaceSessionHandle(out, b), 1);
    EXPECT_EQ(out, i2);
    EXPECT_EQ(server_->renderSessionHandle(out, r), 1);
    EXPECT_EQ(out, r1);
    out = -7;
    EXPECT_EQ(server_->renderSessionHandle(out, a), 0); // wrong table
    EXPECT_EQ(out, -7);
    EXPECT_EQ(server_->interfaceSessionHandle(out, nullptr), 0);
    EXPECT_EQ(out, -7);

    // Deletes objects that were never given back. Their handles are void afterwards, so the test
    // must not release them.
    server_->destroyAllSessions();
    EXPECT_EQ(server_->interfaceEntries(), 0u);
    EXPECT_EQ(server_->renderEntries(), 0u);
    EXPECT_EQ(liveObjects.load(), 0);
    EXPECT_EQ(server_->interfaceSession(i1), nullptr);
}

TEST_F(DriverServer, ShutdownDeletesGivenBackObjectsUntilTheLastRenderHandle)
{
    int poolDeleted = 0;
    GFontFilePool::create()->adopt(std::make_unique<PoolEntry>(poolDeleted));

    std::int32_t cachedHandle = 0, i = 0, r1 = 0, r2 = 0;
    ASSERT_NE(acquireRender("old", cachedHandle), nullptr);
    server_->releaseRenderSession(cachedHandle);
    // It was the only render handle open, so its release counts as the last one even though the
    // object itself stays cached.
    EXPECT_EQ(poolDeleted, 1); // the last render handle empties the pool
    GFontFilePool::instance()->adopt(std::make_unique<PoolEntry>(poolDeleted));

    ASSERT_NE(acquireInterface("mono", i), nullptr);
    ASSERT_NE(acquireRender("mono", r1), nullptr);
    ASSERT_NE(acquireRender("mono", r2), nullptr);
    // Four objects: the cached render object of driver old, one interface session and two render
    // sessions.
    const int objects = liveObjects.load();

    EXPECT_EQ(server_->beginShutdown(), 1); // dropped the cached render object
    EXPECT_EQ(liveObjects.load(), objects - 1);
    EXPECT_EQ(server_->isShuttingDown(), 1);

    server_->releaseInterfaceSession(i);
    // Outside shutdown the same call ends the process, as GivingBackAnUnknownHandleEndsTheProcess
    // shows.
    server_->releaseInterfaceSession(12345); // unknown: ignored in shutdown
    server_->releaseRenderSession(r1);
    // From four objects, one went with beginShutdown and two were deleted on release instead of
    // being cached. The session behind r2 is left.
    EXPECT_EQ(liveObjects.load(), objects - 3);
    EXPECT_EQ(server_->cachedInterfaceObject(), nullptr);
    EXPECT_EQ(server_->isShuttingDown(), 1);
    // The pool still holds its second entry because r2 is open; render sessions may need the fonts
    // until the last one goes.
    EXPECT_EQ(poolDeleted, 1);

    // The last render handle ends the shutdown: it clears the flag and empties the pool, which
    // itself stays in place with no entries.
    server_->releaseRenderSession(r2);
    EXPECT_EQ(liveObjects.load(), 0);
    EXPECT_EQ(server_->isShuttingDown(), 0);
    EXPECT_EQ(poolDeleted, 2);
    EXPECT_EQ(GFontFilePool::instance()->entries(), 0u);

    // Back to normal: given-back objects are cached again.
    std::int32_t r3 = 0;
    ASSERT_NE(acquireRender("mono", r3), nullptr);
    server_->releaseRenderSession(r3);
    EXPECT_NE(server_->cachedRenderObject(), nullptr);
}

TEST_F(DriverServer, LastRenderReleaseWithoutAPoolCreatesNone)
{
    std::int32_t r = 0;
    ASSERT_NE(acquireRender("mono", r), nullptr);
    server_->releaseRenderSession(r);
    // The release must look for an existing pool without calling create(), or each render job
    // would leave an empty pool behind.
    EXPECT_EQ(GFontFilePool::instance(), nullptr);
}

using DriverServerDeathTest = DriverServer;

TEST_F(DriverServerDeathTest, GivingBackAnUnknownHandleEndsTheProcess)
{
    std::int32_t h = 0;
    ASSERT_NE(acquireInterface("mono", h), nullptr);
    // EXPECT_DEATH runs its statement in a child process and matches the text against its error
    // output. The parent's server is unchanged, so h stays valid for the release further down.
    EXPECT_DEATH(server_->releaseInterfaceSession(h + 1), "id=501 severity=1 source=drvrsrvr line=432");
    // The handle is registered for an interface session, so the render table does not know it.
    EXPECT_DEATH(server_->releaseRenderSession(h), "id=501 severity=1 source=drvrsrvr line=432");
    server_->releaseInterfaceSession(h);
    // A second release of the same handle is as fatal as an unknown one, even though the object is
    // still in the cache.
    EXPECT_DEATH(server_->releaseInterfaceSession(h), "id=501");
}

TEST_F(DriverServerDeathTest, AFailingTableLockIsFatal)
{
    // Each server with failing locks lives and dies in the death test's
    // child only: its own destructor would take the locks again.
    const auto withFailingLocks = [this](drvtest::TestLock::Failure failure, auto call) {
        // Has to be set before the server is constructed, because it applies to the locks created
        // from then on.
        platform_->setNewLockFailure(failure);
        GDriverServer* failing = new GDriverServer; // deletes server_'s object in the child
        static_cast<void>(server_.release());
        call(*failing);
    };
    std::int32_t h = 0;
    EXPECT_DEATH(
        withFailingLocks(drvtest::TestLock::Failure::acquire,
                         [&](GDriverServer& s) { s.acquireRenderSession(new DriverKey("mono"), h); }),
        "id=301 severity=2 source=drvrsrvr line=909");
    // The lookup reports another line than the acquire above, which tells the two lock operations
    // apart.
    EXPECT_DEATH(withFailingLocks(drvtest::TestLock::Failure::acquire,
                                  [](GDriverServer& s) { s.interfaceSession(1); }),
                 "id=301 severity=2 source=drvrsrvr line=789");
    EXPECT_DEATH(
        withFailingLocks(drvtest::TestLock::Failure::release, [](GDriverServer& s) { s.renderSession(1); }),
        "id=302 severity=2 source=drvrsrvr line=1013");
}

TEST_F(DriverServer, LocksAreDroppedAndMadeAgainOnlyWhereMissing)
{
    // A module that takes its platform services away first takes back the
    // locks they made; the next services make new ones.
    const std::uint32_t made = platform_->locksCreated();
    server_->ensureLocks();
    EXPECT_EQ(platform_->locksCreated(), made) << "locks that exist are kept";
    server_->dropLocks();
    server_->ensureLocks();
    // Both locks were dropped, so exactly two have to be created again.
    EXPECT_EQ(platform_->locksCreated(), made + 2);
    std::int32_t h = 0;
    // A full acquire and release shows that the server works with the new locks, not just that
    // they were created.
    ASSERT_NE(acquireInterface("mono", h), nullptr);
    server_->releaseInterfaceSession(h);
}

TEST_F(DriverServer, MemoryPressureFreesCachedObjectsThenAskTheRegisteredOnes)
{
    EXPECT_EQ(server_->releaseMemory(), 0); // nothing at all
    std::int32_t i = 0, r = 0, spare = 0;
    InterfaceObject* a = acquireInterface("mono", i);
    RenderObject* b = acquireRender("mono", r);
    ASSERT_TRUE(a && b);
    // Both sessions are registered but report 0 bytes freed, so there is nothing to claim.
    EXPECT_EQ(server_->releaseMemory(), 0); // nobody frees anything

    ASSERT_NE(acquireRender("other", spare), nullptr);
    server_->releaseRenderSession(spare);
    const int objects = liveObjects.load();
    // The cached object is freed first and this alone gives 1. The two registered sessions are not
    // deleted.
    EXPECT_EQ(GDriverServerHook::releaseMemory(), 1); // through the reserve's hook
    EXPECT_EQ(liveObjects.load(), objects - 1);

    b->b.freed = 5;
    // With no cached object left, the render session's own amount is passed on.
    EXPECT_EQ(server_->releaseMemory(), 5);
    a->b.freed = 9;
    // The interface session reports 9, but the answer is a plain 1: its amount is not passed on,
    // and the render session's 5 does not show either.
    EXPECT_EQ(server_->releaseMemory(), 1);
    server_->releaseInterfaceSession(i);
    server_->releaseRenderSession(r);
}

TEST_F(DriverServer, AFileWithoutMediaTypeMappingsGivesAnEmptyList)
{
    const std::unique_ptr<MPersistentComposite> root(
        PrinterFixture::buildDriverData(PrinterFixture::monochromePclXl()));
    // The removed item belongs to the caller and is deleted here, so the file is written without
    // any list under that key.
    delete root->removeByKey(SettingKey::mediaTypeMappings);
    writeDataFile(root.get());
    std::int32_t h = 0;
    InterfaceObject* a = acquireInterface("mono", h);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->mediaTypeMappings(), nullptr);
    // The session must get an empty list rather than null, so that its users can search it without
    // a check.
    EXPECT_EQ(a->mediaTypeMappings()->entries(), 0u);
    EXPECT_NE(a->paperSizeMappings(), nullptr);
    server_->releaseInterfaceSession(h);
}

TEST_F(DriverServer, AnUnusableDriverDataFileFailsTheAcquireAndRegistersNothing)
{
    // Builds a valid tree and spoils the printer item: (false, true) leaves it out, (true, false)
    // puts a mapping list under the same key. The caller owns the returned tree.
    const auto composite = [](bool withPrinter, bool printerIsPeripheral) {
        auto* root = PrinterFixture::buildDriverData(PrinterFixture::monochromePclXl());
        if (!withPrinter || !printerIsPeripheral)
            delete root->removeByKey(SettingKey::printer);
        if (!printerIsPeripheral)
            root->append(new GResourceMappingList(SettingKey::printer));
        return std::unique_ptr<GObject>(root);
    };
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    // The lambdas refer to locals of this test and run inside it. Each one replaces or removes the
    // whole file, so the rows do not depend on each other.
    const std::vector<Case> cases{
        {"no file", [&] { std::filesystem::remove(platform_->driverHostDirectory() + "/printer.dat"); }},
        {"garbage",
         [&] {
             std::ofstream(platform_->driverHostDirectory() + "/printer.dat", std::ios::binary)
                 << "\x07garbage";
         }},
        {"not a composite",
         [&] {
             GPersistableLong leaf(5);
             writeDataFile(&leaf);
         }},
        {"no printer item", [&] { writeDataFile(composite(false, true).get()); }},
        {"printer item not a peripheral", [&] { writeDataFile(composite(true, false).get()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        // The value -3 proves that a failed acquire does not write a handle.
        std::int32_t h = -3;
        EXPECT_EQ(acquireInterface("mono", h), nullptr);
        EXPECT_EQ(acquireRender("mono", h), nullptr);
        EXPECT_EQ(h, -3);
        EXPECT_EQ(server_->interfaceEntries() + server_->renderEntries(), 0u);
        // The key is deleted on the failing path too, so callers need not clean it up.
        EXPECT_EQ(liveKeys.load(), 0);
        EXPECT_EQ(liveObjects.load(), 0);
    }
    // And the instance is left as it was.
    InterfaceObject untouched("mono");
    // The file still has the content of the last row, so this load fails as well. It checks that
    // nothing half loaded is put into the instance.
    EXPECT_EQ(server_->loadConfiguration(&untouched), 0);
    EXPECT_EQ(untouched.printer(), nullptr);
    EXPECT_EQ(untouched.mediaTypeMappings(), nullptr);
}

TEST_F(DriverServer, AStoredDocumentStartFindsItsSessionThroughTheServer)
{
    std::int32_t h = 0;
    RenderObject* session = acquireRender("mono", h);
    ASSERT_NE(session, nullptr);
    GDocumentStart start(u"Job", u"out", session, 0);
    // The same bytes are read back twice below, so a different result can come only from the state
    // of the server.
    const std::string bytes = drvtest::storeRecord(&start);
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<GDocumentStart*>(back.get())->session(), session);

    server_->releaseRenderSession(h);
    back.reset(drvtest::restoreRecord(bytes));
    // The object still exists in the cache after its release, but a stored record must not find
    // it: lookups go by registered handles.
    EXPECT_EQ(static_cast<GDocumentStart*>(back.get())->session(), nullptr);

    // Done early to check the binding. TearDown then resets a pointer that is already empty.
    server_.reset(); // the binding goes with the server
    EXPECT_EQ(GDocumentStart::sessionBinding(), nullptr);
}

TEST_F(DriverServer, ThreadsAcquireAndReleaseOnBothTables)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int n = 0; n < 100; ++n) {
                std::int32_t i = 0, r = 0;
                // Staggers the drivers: thread 0 asks for colour in rounds 0, 3 and 6, thread 1 in
                // rounds 2 and 5. Cached objects are thus both reused and evicted while other
                // threads work.
                const std::string driver = (n + t) % 3 == 0 ? "colour" : "mono";
                GInterfaceSession* a = server_->acquireInterfaceSession(new DriverKey(driver), i);
                GRenderSession* b = server_->acquireRenderSession(new DriverKey(driver), r);
                // Every 17th round, starting with round 0, cached objects may be freed while other
                // threads acquire and release.
                if (n % 17 == 0)
                    static_cast<void>(server_->releaseMemory());
                if (a) {
                    // The handle must keep naming this object for as long as it is held, whatever
                    // the other threads do to the table.
                    EXPECT_EQ(server_->interfaceSession(i), a);
                    server_->releaseInterfaceSession(i);
                }
                if (b) {
                    EXPECT_EQ(server_->renderSession(r), b);
                    server_->releaseRenderSession(r);
                }
            }
        });
    }
    // All threads must be finished before the tables are counted; they also use this test's server
    // and fixture.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(server_->interfaceEntries() + server_->renderEntries(), 0u);
}

// The sample job through a render session obtained from the server: the
// printer writes a PJL-framed file (the PCL XL body comes with the
// back-end).
TEST(DriverServerJob, TheSampleJobWritesTheGoldenFile)
{
    drvtest::TempDir directory("samplejob");
    drvjob::SampleJobOptions options;
    options.stateDirectory = directory.path() + "/state";
    options.outputPath = directory.path() + "/sample.prn";
    ASSERT_EQ(drvjob::recordSampleJob(options), "");
    EXPECT_TRUE(std::filesystem::exists(options.stateDirectory + "/printer.dat"));
    std::ifstream file(options.outputPath, std::ios::binary);
    // The empty braces make a default iterator, which marks the end of the stream, so the file is
    // read to its last byte without any text conversion.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/object/tests/golden/sample-job.prn", bytes));
    // The job has to take its own server down again; a server left behind would reach into
    // whichever test runs next.
    EXPECT_EQ(GDriverServer::instance(), nullptr);
}

} // namespace
