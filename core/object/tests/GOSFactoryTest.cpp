// The platform services' own behaviour, run on the test platform: the
// instance record, lazily created locks, temporary names, objects kept in
// printer values, and the fatal ends of failing locks.

#include "GOSFactory.h"
#include "GLock.h"
#include "GOSVersion.h"
#include "GStringConversion.h"
#include "GUnicodeConverter.h"
#include "GValueStore.h"
#include "MPersistentComposite.h"
#include "StoredForms.h"
#include "TestLeaf.h"
#include "TestLock.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using drvtest::storeRecord;
using drvtest::TestLock;
using drvtest::TestPlatformFactory;
using namespace objtest;

namespace {

// Goes through toNarrowString into an RWCString and hands back its str(), so that a system path
// can be searched, compared and streamed into a failure message as an ordinary std::string.
std::string narrow(const RWWString& wide)
{
    RWCString n;
    toNarrowString(wide, n);
    return n.str();
}

// Eight base-36 characters, a point and three more.
bool hasDefaultTemplateForm(const std::string& name)
{
    // The size is tested first, so name[8] is read only when there are twelve characters.
    // "ABCDEFGH.TMP" passes; "ABCDEFG.TMP" fails on its length of 11.
    if (name.size() != 12 || name[8] != '.')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Index 8 is exempt because the point there was checked above. Lower-case letters fail,
        // and so would an & left unreplaced in the template.
        if (i != 8 && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

// Each test gets a factory of its own, built before it and destroyed after it. Where a count may
// already have moved, the tests take it first and compare the difference.
class GOSFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { platform = std::make_unique<TestPlatformFactory>(); }
    void TearDown() override { platform.reset(); }

    // Sole owner of the installed factory. A test of this fixture must not construct a second
    // factory: that would delete this one behind the pointer's back, and TearDown would delete it
    // again.
    std::unique_ptr<TestPlatformFactory> platform;
};

// ---- Instance record ---------------------------------------------------------

TEST(GOSFactoryInstance, SecondFactoryDeletesFirstAndClearsInstance)
{
    // Plain pointers and no fixture, because the second constructor deletes the first factory; an
    // owning pointer to it would delete it twice.
    auto* first = new TestPlatformFactory;
    ASSERT_EQ(GOSFactory::instance(), first);
    // The path is copied out now, since first may no longer be used once the second factory
    // exists.
    const std::string firstRoot = first->rootHostDirectory();
    ASSERT_TRUE(std::filesystem::exists(firstRoot));

    // Constructing the second deletes the first (its directory goes with
    // it); instance() must not keep pointing at the deleted factory.
    auto* second = new TestPlatformFactory(TestPlatformFactory::Install::notInstalled);
    // The vanished directory is the evidence of the deletion, as the deleted object itself cannot
    // be asked.
    EXPECT_FALSE(std::filesystem::exists(firstRoot));
    // The second factory was built as notInstalled, so it does not register itself. The null
    // therefore comes from clearing the record, and no new entry hides a stale one.
    EXPECT_EQ(GOSFactory::instance(), nullptr);
    EXPECT_NE(second->installedGlobalLock(), nullptr);

    // Installed by hand so that the delete below has something to clear. Without this call
    // instance() would be null already and the check after the delete would prove nothing.
    GOSFactory::setInstance(second);
    delete second;
    EXPECT_EQ(GOSFactory::instance(), nullptr);
    EXPECT_EQ(GOSFactory::globalLock(), nullptr);
}

// ---- ensureLock ----------------------------------------------------------------

TEST_F(GOSFactoryTest, EnsureLockCreatesOnceUnderTheGlobalLock)
{
    TestLock* global = platform->installedGlobalLock();
    ASSERT_NE(global, nullptr);
    // Taken as a baseline, so that locks made while the platform was built do not count.
    const std::uint32_t created = platform->locksCreated();

    std::atomic<GLock*> lock{nullptr};
    platform->ensureLock(lock);
    ASSERT_NE(lock.load(), nullptr);
    EXPECT_EQ(platform->locksCreated(), created + 1);
    // One acquire in all, and a held count back at 0, show that the creation ran inside one
    // balanced acquire and release.
    EXPECT_EQ(global->acquireCount(), 1u);
    EXPECT_EQ(global->isHeld(), 0);

    // A pointer that holds a lock: no new lock, the global lock untouched.
    GLock* first = lock.load();
    platform->ensureLock(lock);
    EXPECT_EQ(lock.load(), first);
    EXPECT_EQ(platform->locksCreated(), created + 1);
    EXPECT_EQ(global->acquireCount(), 1u);
    // ensureLock leaves a plain pointer in the atomic and nothing else frees it here, so the test
    // deletes the lock.
    delete lock.load();
}

TEST_F(GOSFactoryTest, EnsureLockWithoutGlobalLockCreatesUnlocked)
{
    // Takes away the lock that would guard the creation. ensureLock must then neither use the null
    // pointer nor refuse: the caller still gets a lock that can be acquired and released.
    GOSFactory::setGlobalLock(nullptr);
    std::atomic<GLock*> lock{nullptr};
    platform->ensureLock(lock);
    ASSERT_NE(lock.load(), nullptr);
    EXPECT_EQ(lock.load()->acquire(), 0);
    EXPECT_EQ(lock.load()->release(), 0);
    delete lock.load();
}

// ---- uniqueTempName ---------------------------------------------------------------

TEST_F(GOSFactoryTest, UniqueTempNamePatterns)
{
    // One row joins a directory and a pattern. The expected text pins the separator rule too: one
    // backslash is added where the directory has none at its end, and none at all for an empty
    // directory.
    struct Case {
        const char* edge;
        std::u16string directory;
        std::u16string pattern;
        std::u16string expected;
    } cases[] = {
        // Draws 0, 9, 10, 35, 36 give '0', '9', 'A', 'Z' and (36 mod 36) '0'.
        {"empty directory: just the template", u"", u"x&&-&&.&", u"x09-AZ.0"},
        {"separator added", u"\\spool", u"x&&-&&.&", u"\\spool\\x09-AZ.0"},
        {"separator not doubled", u"\\spool\\", u"x&&-&&.&", u"\\spool\\x09-AZ.0"},
        {"no & at all", u"C:\\t", u"plain.tmp", u"C:\\t\\plain.tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // The five & in x&&-&&.& take the five draws from left to right, while x, - and the point
        // pass through, which gives x09-AZ.0. The row without & uses none of them.
        platform->scriptRandom({0, 9, 10, 35, 36});
        // nameOnly asks for a name and makes no file, so directories such as \spool need not exist
        // for these rows.
        EXPECT_EQ(
            platform
                ->uniqueTempName(RWWString(c.directory), RWWString(c.pattern), GOSFactory::TempName::nameOnly)
                .str(),
            c.expected);
    }
}

TEST_F(GOSFactoryTest, UniqueTempNameDefaultTemplateAndCut)
{
    const RWWString dir = platform->tempDirectory(nullptr);
    // The empty pattern selects the default template. No draws are scripted here, so the
    // characters are unknown and only their form can be checked.
    const std::string name =
        narrow(platform->uniqueTempName(dir, RWWString(), GOSFactory::TempName::nameOnly));
    const std::string prefix = narrow(dir) + "\\";
    // An assertion and not an expectation: substr below would throw if the name were shorter than
    // the prefix.
    ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    EXPECT_TRUE(hasDefaultTemplateForm(name.substr(prefix.size()))) << name;

    // A template longer than 259 characters is cut to 259.
    const RWWString longTemplate(u'x', 300);
    // With an empty directory no path or separator is added, so the returned length is that of the
    // cut template alone: 300 characters go in, 259 come out.
    EXPECT_EQ(platform->uniqueTempName(RWWString(), longTemplate, GOSFactory::TempName::nameOnly).length(),
              GOSFactory::maxTemplateLength);
}

TEST_F(GOSFactoryTest, UniqueTempNameCreatesEmptyFileAndSkipsTakenNames)
{
    const RWWString dir = platform->tempDirectory(nullptr);
    const std::string hostDir = platform->tempHostDirectory();
    {
        // The inner block closes the stream, so the empty file is complete on disk before a name
        // is asked for.
        std::ofstream taken(hostDir + "/A.TMP");
    }
    // The first draw (10) names the taken file; the second (11) is free.
    platform->scriptRandom({10, 11});
    // The pattern has one &, so each attempt uses one draw: 10 gives A.TMP, which exists, and 11
    // gives B.TMP, which is then created.
    const RWWString name = platform->uniqueTempName(dir, RWWString(u"&.TMP"), GOSFactory::TempName::create);
    EXPECT_EQ(narrow(name), narrow(dir) + "\\B.TMP");
    // The name is a path of the simulated system; hostPath turns it into the real one that
    // std::filesystem can look at.
    const std::string host = platform->hostPath(name);
    EXPECT_EQ(host, hostDir + "/B.TMP");
    ASSERT_TRUE(std::filesystem::is_regular_file(host));
    EXPECT_EQ(std::filesystem::file_size(host), 0u);
    // The whole listing is compared, so a stray file left by the rejected first attempt would
    // show.
    EXPECT_EQ(platform->tempHostFiles(), (std::vector<std::string>{"A.TMP", "B.TMP"}));
}

TEST_F(GOSFactoryTest, UniqueTempNameGivesUpWithEmptyName)
{
    struct Case {
        const char* edge;
        RWWString directory;
        RWWString pattern;
        GOSFactory::TempName mode;
    } cases[] = {
        {"missing directory, file must be created",
         TestPlatformFactory::systemPath(platform->tempHostDirectory() + "/missing"), RWWString(),
         GOSFactory::TempName::create},
        {"the only possible name is taken", platform->tempDirectory(nullptr), RWWString(u"fixed.tmp"),
         GOSFactory::TempName::nameOnly},
    };
    {
        // Must exist before the loop runs. Its pattern has no &, so every further attempt would
        // build the same name and retrying cannot help.
        std::ofstream taken(platform->tempHostDirectory() + "/fixed.tmp");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // Giving up is reported as a null string, with no exception and no partial name.
        EXPECT_TRUE(platform->uniqueTempName(c.directory, c.pattern, c.mode).isNull());
    }
    // Create mode makes the file only; it must not create a missing directory on the way.
    EXPECT_FALSE(std::filesystem::exists(platform->tempHostDirectory() + "/missing"));
}

// The platform makes only new files: a name that exists, also as a link
// (dangling or not), is reported as existing and never opened, so nothing
// is truncated and no file appears where a link points.
TEST_F(GOSFactoryTest, TestPlatformCreatesOnlyNewFilesAndNeverFollowsLinks)
{
    namespace fs = std::filesystem;
    const std::string dir = platform->tempHostDirectory();
    {
        std::ofstream existing(dir + "/full.tmp");
        // Four bytes, so a truncation would show as a size of 0 in the check after the loop.
        existing << "kept";
    }
    // The first argument is the target and the second the link. elsewhere.tmp is never made, which
    // leaves dangling.tmp pointing at nothing.
    fs::create_symlink(dir + "/elsewhere.tmp", dir + "/dangling.tmp");
    fs::create_symlink(dir + "/full.tmp", dir + "/link.tmp");
    struct Case {
        const char* edge;
        const char* name;
        // Expected answer of fileExists; the next field is that of createFile. In these rows they
        // are opposites, since only a name that is not there can be created.
        int exists;
        int created;
    } cases[] = {
        {"a new name", "new.tmp", 0, 1},
        {"an existing file is not truncated", "full.tmp", 1, 0},
        {"a dangling link exists and is not followed", "dangling.tmp", 1, 0},
        {"a link to a file is not followed", "link.tmp", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        const RWWString path = TestPlatformFactory::systemPath(dir + "/" + c.name);
        // Asked before createFile, which would itself make new.tmp exist.
        EXPECT_EQ(platform->fileExists(path), c.exists);
        EXPECT_EQ(platform->createFile(path), c.created);
    }
    EXPECT_EQ(fs::file_size(dir + "/full.tmp"), 4u);
    // Opening the dangling link for writing would have made its target appear here.
    EXPECT_FALSE(fs::exists(dir + "/elsewhere.tmp"));
    EXPECT_EQ(fs::file_size(dir + "/new.tmp"), 0u);
}

// ---- Objects in printer values ---------------------------------------------------

// A leaf that claims a stored size of its choosing, to drive the buffer
// growth of storeObject. It stores and restores as a TestLeaf.
class SizedLeaf : public TestLeaf {
public:
    SizedLeaf(std::uint32_t key, std::uint32_t value, std::uint32_t claimedSize)
        : TestLeaf(key, value), claimed(claimedSize)
    {
    }
    // Only the claim changes; the bytes written remain those of a TestLeaf. This is what lets a
    // row report less than storing really needs.
    std::uint32_t binaryStoreSize() const override { return claimed; }
    std::uint32_t claimed;
};

TEST_F(GOSFactoryTest, StoreObjectRoundTripInPortableFormat)
{
    // The value appears in the portable record as decimal text: 0xDEADBEEF is 3735928559.
    TestLeaf leaf(7, 0xDEADBEEF);
    // A fixed serial, so that the text searched for below is known; a constructed serial depends
    // on the objects made before.
    leaf.setSerial(42);
    ASSERT_EQ(platform->storeObject(nullptr, RWWString(u"Leaf"), &leaf), 1);

    // The printer value is the portable record: tag 1, class id, body
    // length, then the GObject part (1, key 7, serial 42), version 1, value.
    auto stored = platform->printerValue(nullptr, RWWString(u"LEAF"));
    // The value was stored as "Leaf" and is looked up as "LEAF", so finding it also shows that
    // names are compared without case.
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->kind, TestPlatformFactory::PrinterValue::Kind::binary);
    const std::string bytes(stored->bytes.begin(), stored->bytes.end());
    EXPECT_EQ(bytes, storeRecord(&leaf, RWStreamFormat::portable));
    // Eight characters: the tag and its line end take two, the five digits of the class id and
    // their line end take six.
    EXPECT_EQ(bytes.substr(0, 8), "1\n61001\n");
    // The leading line end anchors the match just after the body length, whose digits are left
    // open here.
    EXPECT_NE(bytes.find("\n1\n7\n42\n1\n3735928559\n"), std::string::npos) << bytes;

    std::unique_ptr<GObject> back(platform->restoreObject(nullptr, RWWString(u"Leaf")));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->isA(), leafId);
    EXPECT_TRUE(back->equalTo(&leaf));
    EXPECT_EQ(back->serial(), 42u);
    // Equal counts after a store and a restore mean that both gave back their buffers.
    EXPECT_EQ(platform->allocations(), platform->deallocations());
}

TEST_F(GOSFactoryTest, StoreObjectRoundTripOfComposite)
{
    MPersistentComposite tree(3);
    // The children are made with new and handed to the tree; the test deletes none of them.
    tree.append(new TestLeaf(1, 100));
    tree.append(new OtherLeaf(2, 200));
    auto* inner = new MPersistentComposite(4);
    inner->append(new TestLeaf(5, 500));
    tree.append(inner);

    ASSERT_EQ(platform->storeObject(nullptr, RWWString(u"Tree"), &tree), 1);
    std::unique_ptr<GObject> back(platform->restoreObject(nullptr, RWWString(u"Tree")));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->treeSize(), tree.treeSize());
    EXPECT_TRUE(back->equalTo(&tree));
    // Stored again, the copy gives the same bytes.
    ASSERT_EQ(platform->storeObject(nullptr, RWWString(u"Again"), back.get()), 1);
    // Stronger than the comparison above: the bytes include serials, so this also shows that
    // restoring kept them.
    EXPECT_EQ(platform->printerValue(nullptr, RWWString(u"Again"))->bytes,
              platform->printerValue(nullptr, RWWString(u"Tree"))->bytes);
}

TEST_F(GOSFactoryTest, StoreObjectGrowsItsBufferThreeTimesAtMost)
{
    TestLeaf probe(7, 0xDEADBEEF);
    // The true record length, against which the claims are scaled. The row leaves take the probe's
    // serial, because its number of digits changes the length.
    const auto length = static_cast<std::uint32_t>(storeRecord(&probe, RWStreamFormat::portable).size());
    // Buffers are c + c/2 bytes for a claimed size c, then twice and four
    // times that.
    struct Case {
        const char* edge;
        // For a record of 30 bytes the claims are 30, 15, 6, 3 and 0. Claim 15 gives buffers of 22
        // and 44, so the second fits; 6 gives 9, 18 and 36; 3 gives 4, 8 and 16, all too small;
        // and 0 stays 0 when doubled.
        std::uint32_t claimed;
        int attempts;
        int result;
    } cases[] = {
        {"fits the first buffer", length, 1, 1},
        {"fits the second", length / 2, 2, 1},
        {"fits the third", length / 5, 3, 1},
        {"under-reports: fails after three", length / 8, 3, 0},
        {"claims nothing", 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // An earlier value is put in the slot so that a failed store can be seen to leave it
        // alone.
        platform->setPrinterBinary(nullptr, RWWString(u"Slot"), "old", 3);
        SizedLeaf leaf(7, 0xDEADBEEF, c.claimed);
        leaf.setSerial(probe.serial());
        // Read after the setup, so that the difference counts the buffers of storeObject alone.
        const std::uint64_t before = platform->allocations();
        EXPECT_EQ(platform->storeObject(nullptr, RWWString(u"Slot"), &leaf), c.result);
        EXPECT_EQ(platform->allocations() - before, static_cast<std::uint64_t>(c.attempts));
        // Buffers that proved too small must be freed as well, also when the last attempt fails.
        EXPECT_EQ(platform->allocations(), platform->deallocations());
        const auto stored = platform->printerValue(nullptr, RWWString(u"Slot"))->bytes;
        if (c.result) {
            EXPECT_EQ(std::string(stored.begin(), stored.end()),
                      storeRecord(&probe, RWStreamFormat::portable));
        } else {
            EXPECT_EQ(std::string(stored.begin(), stored.end()), "old"); // left unchanged
        }
    }
}

TEST_F(GOSFactoryTest, StoreObjectFailures)
{
    TestLeaf leaf(1, 2);
    // A null object is refused with 0 and must leave no value under its name, which the count
    // below confirms.
    EXPECT_EQ(platform->storeObject(nullptr, RWWString(u"Null"), nullptr), 0);
    // Makes the platform refuse the write, the path on which storeObject already holds a buffer
    // that it still has to free.
    platform->setPrinterWritesFail(true);
    EXPECT_EQ(platform->storeObject(nullptr, RWWString(u"Refused"), &leaf), 0);
    platform->setPrinterWritesFail(false);
    EXPECT_EQ(platform->printerValueCount(nullptr), 0u);
    EXPECT_EQ(platform->allocations(), platform->deallocations());
}

TEST_F(GOSFactoryTest, RestoreObjectRefusesMissingAndDamagedValues)
{
    TestLeaf leaf(7, 9);
    const std::string good = storeRecord(&leaf, RWStreamFormat::portable);
    struct Case {
        const char* edge;
        // An absent value and an empty one are separate cases: the empty string is stored as a
        // value of no bytes, nullopt stores nothing.
        std::optional<std::string> binary; // nullopt: no binary value
        // One allocation is the buffer for reading the value. It is 0 only in the first row, where
        // there is no binary value to make room for.
        std::uint64_t allocations;
    } cases[] = {
        {"missing value: nothing allocated", std::nullopt, 0},
        {"empty value", std::string(), 1},
        {"not a record", std::string("garbage\n"), 1},
        {"truncated record", good.substr(0, good.size() / 2), 1},
        {"binary form where portable is expected", storeRecord(&leaf, RWStreamFormat::binary), 1},
        {"length beyond the data", std::string("1\n61001\n4000000000\n1\n"), 1},
    };
    // Being different from the null printer also lets the last check show that values are kept
    // apart by printer.
    GDriverInstance* printer = reinterpret_cast<GDriverInstance*>(&leaf); // any distinct key
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // In the row without binary data this dword stays in place, so "missing" there means a
        // value of the wrong kind under the right name. In the other rows the binary value takes
        // its place.
        platform->setPrinterDword(printer, RWWString(u"Value"), 5); // another kind first
        if (c.binary)
            platform->setPrinterBinary(printer, RWWString(u"Value"), c.binary->data(),
                                       static_cast<std::uint32_t>(c.binary->size()));
        const std::uint64_t before = platform->allocations();
        EXPECT_EQ(platform->restoreObject(printer, RWWString(u"Value")), nullptr);
        EXPECT_EQ(platform->allocations() - before, c.allocations);
        EXPECT_EQ(platform->allocations(), platform->deallocations());
    }
    EXPECT_EQ(platform->restoreObject(nullptr, RWWString(u"Value")), nullptr); // another printer
}

TEST_F(GOSFactoryTest, TestPlatformBinaryProtocolAndValueStore)
{
    const std::string data(300, 'x');
    ASSERT_EQ(platform->setPrinterBinary(nullptr, RWWString(u"Blob"), data.data(), 300), 1);
    std::uint32_t size = 0;
    // A null buffer of size 0 asks how much room is needed. The name differs in case from the
    // stored one and must still match.
    ASSERT_EQ(platform->printerBinary(nullptr, RWWString(u"blob"), nullptr, 0, size), 1);
    EXPECT_EQ(size, 2 * TestPlatformFactory::chunkSize); // an upper bound, not the size
    std::string buffer(size, '\0');
    std::uint32_t read = 0;
    // One byte less than the 300 stored: the call fails and does not deliver a shortened value.
    EXPECT_EQ(platform->printerBinary(nullptr, RWWString(u"Blob"), buffer.data(), 299, read), 0);
    // Given the full bound, the call succeeds and read receives the exact length, which the caller
    // must use in place of the buffer's size.
    ASSERT_EQ(platform->printerBinary(nullptr, RWWString(u"Blob"), buffer.data(), size, read), 1);
    EXPECT_EQ(read, 300u);
    EXPECT_EQ(buffer.substr(0, read), data);
    EXPECT_EQ(platform->printerBinary(nullptr, RWWString(u"None"), nullptr, 0, size), 0);

    // The value store: objects under a number live under its decimal text.
    std::unique_ptr<GValueStore> store(platform->createValueStore(nullptr));
    TestLeaf leaf(3, 4);
    // The braces give the argument the exact unsigned type, so the overload that takes a number is
    // called and not the one that takes a name.
    ASSERT_EQ(store->storeObject(std::uint32_t{42}, &leaf), 1);
    std::unique_ptr<GObject> back(store->restoreObject(RWWString(u"42")));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->equalTo(&leaf));
    // A value of another kind counts as absent, so the caller's default 77 comes back; the string
    // below gets its default because nothing has that name.
    EXPECT_EQ(store->dword(RWWString(u"42"), 77), 77u); // a binary value is no dword
    EXPECT_EQ(store->string(RWWString(u"Nothing"), RWWString(u"dflt")).str(), u"dflt");
}

TEST_F(GOSFactoryTest, OSVersionIsClearedAndQueried)
{
    GOSVersion expected;
    ASSERT_EQ(expected.query(), 1);
    // Starts from numbers that no query here gives, so any field left unset would make the
    // comparison fail.
    GOSVersion version(99, 99, 99);
    // Addresses are compared: the result must be the caller's own record, not a copy.
    EXPECT_EQ(&platform->getOSVersion(version), &version);
    EXPECT_EQ(version, expected);
}

TEST_F(GOSFactoryTest, MapRenderSessionGivesItsArgumentBack)
{
    // Only an address is compared: no session is built or used.
    alignas(16) static char place[16];
    auto* session = reinterpret_cast<GRenderSession*>(place);
    EXPECT_EQ(platform->mapRenderSession(session), session);
    EXPECT_EQ(platform->mapRenderSession(nullptr), nullptr);
}

// ---- Fatal ends of failing locks --------------------------------------------------

struct LockFailureCase {
    // Becomes the last part of the test's name through the generator below, so it may hold only
    // letters, digits and underscores.
    const char* name;
    TestLock::Failure failure;
    bool converterLock; // the converter's own lock, else the global lock
    // A regular expression searched for in the error output of the dying process; it need not
    // match all of it.
    const char* report;
};

class LockFailureTest : public ::testing::TestWithParam<LockFailureCase> {};

TEST_P(LockFailureTest, EndsTheProcessNamingIdAndSource)
{
    // This style runs the test program afresh for the dying statement, so locks, threads and
    // singletons left by earlier tests are not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const LockFailureCase& c = GetParam();
    // The statement runs in a child process, so the instances it replaces are not those of the
    // parent, and its platform is never deleted because the process ends first.
    EXPECT_DEATH(
        {
            GUnicodeConverter::destroyInstance();
            auto* platform = new TestPlatformFactory;
            if (c.converterLock)
                platform->setNewLockFailure(c.failure);
            else
                platform->installedGlobalLock()->setFailure(c.failure);
            if (c.converterLock) {
                // The converter was destroyed above and new locks were set to fail, so instance()
                // has to build it again, this time with a failing lock.
                static_cast<void>(GUnicodeConverter::instance());
            } else {
                // An empty pointer is needed: with a lock already in it, ensureLock would leave
                // the global lock untouched and nothing would fail.
                std::atomic<GLock*> lock{nullptr};
                platform->ensureLock(lock);
            }
        },
        c.report);
}

// Identifier 301 belongs to a failing acquire and 302 to a failing release. Source and line are
// part of the expected text, so changing where or how a failure is reported breaks these rows. In
// the release rows the acquire before it has to succeed.
INSTANTIATE_TEST_SUITE_P(
    Locks, LockFailureTest,
    ::testing::Values(LockFailureCase{"GlobalAcquire", TestLock::Failure::acquire, false,
                                      "Error id = 301.*id=301 severity=2 source=osfactry line=578"},
                      LockFailureCase{"GlobalRelease", TestLock::Failure::release, false,
                                      "Error id = 302.*id=302 severity=2 source=osfactry line=587"},
                      LockFailureCase{"ConverterAcquire", TestLock::Failure::acquire, true,
                                      "id=301 severity=2 source=unicode line=138"},
                      LockFailureCase{"ConverterRelease", TestLock::Failure::release, true,
                                      "id=302 severity=2 source=unicode line=153"}),
    [](const ::testing::TestParamInfo<LockFailureCase>& info) { return std::string(info.param.name); });

} // namespace
