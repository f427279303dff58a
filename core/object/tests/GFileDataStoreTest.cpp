/*
 * Drives a key-value store kept in one file, through its setters, getters and status, and checks
 * the file from outside as well. Tests write a value, read it back as its own and as other kinds,
 * then look at the status or the file size. Damage is made either by patching bytes of a finished
 * file or by building the file's tree directly with RawTree, and the store is then opened on the
 * result. Whoever made the file has to close it before the next opener or reader relies on its
 * bytes, which is why many tests keep their stores in inner blocks.
 */
#include "GFileDataStore.h"

#include "../fuzz/FileDataStoreExercise.h"
#include "FileDataStoreSample.h"
#include "GBinaryData.h"
#include "GoldenBytes.h"
#include "RWBTreeOnDisk.h"
#include "RWFileManager.h"
#include "TestLeaf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves the declaration of this variable to the program. It is passed to posix_spawn so
// that the tool runs with the environment of the test.
extern char** environ;

namespace {

using Status = GFileDataStore::Status;
using filestoresample::name;

// Byte order for the keys of a raw tree. memcmp compares unsigned bytes, so 0xAC sorts after 'a'
// even where char is signed.
int compareBytes(const void* a, const void* b, std::size_t n)
{
    return std::memcmp(a, b, n);
}

// The arguments are swapped, so larger keys come first. A tree filled with this order is well
// formed in itself but backwards for a reader that expects compareBytes.
int compareReversed(const void* a, const void* b, std::size_t n)
{
    return std::memcmp(b, a, n);
}

// Gives the whole file as bytes. The stream buffer iterators skip no white space, and a file that
// cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation matters when the new content is shorter than the old: without it the old tail would
// stay behind. The stream closes on return, so the bytes can be read by the next opener.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs the store tool in a process of its own; its exit status.
int runTool(const char* mode, const std::string& path)
{
    const std::string tool = DRV_FILEDATASTORE_TOOL;
    // The argument list has to end with a null pointer. The entries point into `tool`, `mode` and
    // `path`, which all outlive the spawn call; the casts are there because the parameter type
    // takes non-const char pointers.
    std::vector<char*> argv = {const_cast<char*>(tool.c_str()), const_cast<char*>(mode),
                               const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so anything but 0 means no process was started.
    // The -1 cannot be confused with an exit status, which lies between 0 and 255.
    if (::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A tool ended by a signal has no exit status and gives -1 too, so a crash matches neither the
    // 0 nor the 1 the tests expect.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A store file opened from outside the store, as a damaged file is made.
struct RawTree {
    // Builds the tree with the store's own key length unless a test asks for another one; a length
    // of 16 serves as a tree the store must refuse. The comparison set in the body applies to
    // later inserts until a test replaces it.
    explicit RawTree(const std::string& path, unsigned keyLength = GFileDataStore::keyLength)
        : file(path.c_str()), tree(file, 10, RWBTreeOnDisk::autoCreate, keyLength, 1, RWNIL, 0, 10, 10)
    {
        tree.setComparison(&compareBytes);
    }
    // Allocates a real block of 40 equal bytes and returns its offset, ready to be inserted as the
    // value of a key. The block is known to the allocator, but its content is no stored object.
    RWoffset valueBlock(std::uint8_t fill = 0xEE)
    {
        RWoffset at = file.allocate(40);
        std::vector<std::uint8_t> bytes(40, fill);
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and cannot be
        // used in a function that returns an offset.
        EXPECT_TRUE(file.writeBlock(at, bytes));
        return at;
    }
    // Declared before the tree, which is built on it: members are constructed in this order and
    // destroyed in reverse, so the file outlives the tree.
    RWFileManager file;
    RWBTreeOnDisk tree;
};

// A value that writes more than its stored size says: its block is too small.
class OversizedLeaf : public objtest::TestLeaf {
public:
    using objtest::TestLeaf::TestLeaf;
    // Answers with the size of the GObject part alone, so the store reserves too little room for
    // what the leaf then writes.
    std::uint32_t binaryStoreSize() const override { return GObject::binaryStoreSize(); }
};

// Gives each test a directory of its own, since the framework constructs a new fixture object for
// every test.
class GFileDataStoreTest : public ::testing::Test {
protected:
    ~GFileDataStoreTest() override
    {
        // The overload with an error code reports failure without throwing, as an exception
        // leaving a destructor would end the process. Stores local to a test body are already
        // closed by this point.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& tag = "store") const { return dir_ + "/" + tag + ".fds"; }
    static RWWString wide(const std::string& s) { return RWWString(s.c_str(), RWWString::ascii); }

    std::string dir_ = drvtest::makeTempDir("filedatastore");
};

// ---- Keys ----------------------------------------------------------------------

TEST_F(GFileDataStoreTest, KeysHoldTheNameUnitsOrTheDecimalDigits)
{
    // Spells out the first bytes of a key. The braces zero the whole key first, so bytes not
    // listed are expected to be 0.
    auto bytesOf = [](std::initializer_list<int> head) {
        GFileDataStore::Key key{};
        std::size_t i = 0;
        for (int b : head)
            key[i++] = static_cast<char>(b);
        return key;
    };
    struct Case {
        const char* name;
        GFileDataStore::Key actual;
        GFileDataStore::Key expected;
    };
    // 24 units of two bytes are exactly the 48 bytes of a key, so this is the longest name that
    // fits whole.
    const std::u16string long24(24, u'x');
    GFileDataStore::Key full{};
    // Steps by two to write the low byte of each unit; the high bytes stay 0 from the
    // initialisation, as 'x' needs in little-endian UTF-16.
    for (std::size_t i = 0; i < full.size(); i += 2)
        full[i] = 'x';
    const Case cases[] = {
        // The number 406: its digits, then 45 zero bytes.
        {"number 406", GFileDataStore::numberKey(406), bytesOf({'4', '0', '6'})},
        {"number 0", GFileDataStore::numberKey(0), bytesOf({'0'})},
        // Unsigned: no sign for the top bit.
        {"largest number", GFileDataStore::numberKey(0xFFFFFFFFu),
         bytesOf({'4', '2', '9', '4', '9', '6', '7', '2', '9', '5'})},
        // UTF-16 little-endian, unit by unit.
        {"name with a non-ASCII unit", GFileDataStore::nameKey(RWWString(std::u16string(u"a\u20AC"))),
         bytesOf({'a', 0, 0xAC, 0x20})},
        // 24 units fill the key; nothing beyond them counts, no terminator.
        {"24-unit name", GFileDataStore::nameKey(RWWString(long24)), full},
        {"25-unit name", GFileDataStore::nameKey(RWWString(long24 + u"y")), full},
        // Copying stops at a null unit, as a C string copy does.
        {"name with a null unit", GFileDataStore::nameKey(RWWString(std::u16string(u"ab\0cd", 5))),
         bytesOf({'a', 0, 'b', 0})},
        {"empty name", GFileDataStore::nameKey(RWWString()), bytesOf({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(
            drvtest::sameBytes(std::span(reinterpret_cast<const std::uint8_t*>(c.expected.data()), 48),
                               std::span(reinterpret_cast<const std::uint8_t*>(c.actual.data()), 48)));
    }
}

// ---- Values ----------------------------------------------------------------------

TEST_F(GFileDataStoreTest, EachKindOfValueReadsBackAndOtherKindsGiveTheDefault)
{
    GFileDataStore store(wide(path()));
    ASSERT_TRUE(store.isOpen()) << GFileDataStore::statusText(store.status());
    EXPECT_EQ(store.fileName(), wide(path()));

    ASSERT_EQ(store.setDword(name("Copies"), 3), 1);
    EXPECT_EQ(store.dword(name("Copies"), 7), 3u);
    // The default of 7 differs from the stored 3, so the result shows which of the two was
    // returned. The status then tells an absent name from a stored value that happens to equal the
    // default.
    EXPECT_EQ(store.dword(name("Never"), 7), 7u);
    EXPECT_EQ(store.status(), Status::notFound);

    // "abc" is a GBinaryData of the three units and a null unit.
    ASSERT_EQ(store.setString(name("Owner"), name("abc")), 1);
    EXPECT_EQ(store.string(name("Owner"), name("default")), name("abc"));
    {
        // The caller owns the restored object, hence the unique_ptr.
        std::unique_ptr<GObject> raw(store.restoreObject(name("Owner")));
        auto* block = dynamic_cast<GBinaryData*>(raw.get());
        ASSERT_NE(block, nullptr);
        // Three units and the null unit make four, at two bytes each: eight bytes.
        const std::uint8_t expected[] = {'a', 0, 'b', 0, 'c', 0, 0, 0};
        EXPECT_TRUE(drvtest::sameBytes(expected, std::span(block->data(), block->length())));
    }
    // An empty string is a value of its own, not the default.
    ASSERT_EQ(store.setString(name("Blank"), RWWString()), 1);
    EXPECT_EQ(store.string(name("Blank"), name("default")), RWWString());

    const std::uint8_t bytes[] = {9, 8, 7, 6, 5};
    ASSERT_EQ(store.setBinary(name("Blob"), bytes, 5), 1);
    // Starts at a value no call should give, so the 5 below must have been written by the size
    // query.
    std::uint32_t size = 99;
    EXPECT_EQ(store.binary(name("Blob"), nullptr, 0, size), 1); // size query
    EXPECT_EQ(size, 5u);
    std::uint8_t small[4] = {1, 1, 1, 1};
    EXPECT_EQ(store.binary(name("Blob"), small, 4, size), 0);
    EXPECT_EQ(store.status(), Status::bufferTooSmall);
    // The needed size is reported even when the buffer is too short, so a caller can allocate 5
    // bytes and ask again.
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(small[0], 1) << "a short buffer stays untouched";
    std::uint8_t exact[5] = {};
    EXPECT_EQ(store.binary(name("Blob"), exact, 5, size), 1);
    EXPECT_TRUE(drvtest::sameBytes(bytes, exact));

    // A getter of another kind answers its default and reports why.
    EXPECT_EQ(store.dword(name("Owner"), 7), 7u);
    EXPECT_EQ(store.status(), Status::wrongKind);
    EXPECT_EQ(store.string(name("Copies"), name("default")), name("default"));
    EXPECT_EQ(store.binary(name("Copies"), exact, 5, size), 0);
    // Unlike a short buffer, a value of another kind leaves no size to report, and the 5 from the
    // earlier call is cleared.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(store.binary(name("Never"), nullptr, 0, size), 0);
}

TEST_F(GFileDataStoreTest, StringOfAnyByteBlockStopsAtItsLength)
{
    GFileDataStore store(wide(path()));
    // No null unit and an odd last byte: nothing past the block is read.
    const std::uint8_t odd[] = {'h', 0, 'i', 0, '!'};
    ASSERT_EQ(store.setBinary(name("Odd"), odd, sizeof odd), 1);
    // Five bytes hold two whole units, 'h' and 'i'; the single '!' left over is half a unit and is
    // dropped.
    EXPECT_EQ(store.string(name("Odd"), name("default")), name("hi"));
    ASSERT_EQ(store.setBinary(name("Nothing"), nullptr, 0), 1);
    EXPECT_EQ(store.string(name("Nothing"), name("default")), RWWString());
    // A null pointer is accepted with length 0, as an empty block, but refused with any bytes to
    // copy.
    EXPECT_EQ(store.setBinary(name("Null"), nullptr, 3), 0);
}

TEST_F(GFileDataStoreTest, NamesSharingTheirFirst24UnitsShareOneValue)
{
    GFileDataStore store(wide(path()));
    // 24 characters fill the key completely, so "first" and "second" never reach it. The second
    // store replaces the first value, and the bare prefix finds it too.
    const std::string prefix(24, 'p');
    ASSERT_EQ(store.setDword(name((prefix + "first").c_str()), 1), 1);
    ASSERT_EQ(store.setDword(name((prefix + "second").c_str()), 2), 1);
    EXPECT_EQ(store.dword(name((prefix + "first").c_str()), 7), 2u);
    EXPECT_EQ(store.dword(name(prefix.c_str()), 7), 2u);
}

TEST_F(GFileDataStoreTest, ObjectsByNumberLiveUnderTheirDigits)
{
    {
        GFileDataStore store(wide(path()));
        const auto layout = filestoresample::layout();
        ASSERT_EQ(store.storeObject(406u, layout.get()), 1);
        std::unique_ptr<GObject> back(store.restoreObject(406u));
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(layout->equalTo(back.get()));
        EXPECT_EQ(store.restoreObject(407u), nullptr);
        // A null object is refused and must not disturb the value already stored under 406; the
        // entry count below would also show a stray key.
        EXPECT_EQ(store.storeObject(406u, nullptr), 0);
    }
    // From outside: the key is the digits 4, 0, 6 and 45 zero bytes.
    RawTree raw(path());
    // The elements not listed are zeroed by the initialisation, which supplies the 45 zero bytes.
    char key[48] = {'4', '0', '6'};
    RWoffset at = RWNIL;
    EXPECT_TRUE(raw.tree.findKeyAndValue(key, nullptr, at));
    EXPECT_EQ(raw.tree.entries(), 1u);
}

// ---- Replacing and reuse ---------------------------------------------------------

TEST_F(GFileDataStoreTest, RewritingValuesOfOneSizeDoesNotGrowTheFile)
{
    GFileDataStore store(wide(path()));
    const auto layout = filestoresample::layout();
    // Both strings have four characters, so each round stores values of the same sizes as the
    // round before. Only then can a freed block be expected to fit the next value.
    auto rewriteAll = [&](std::uint32_t i) {
        ASSERT_EQ(store.setDword(name("Copies"), i), 1);
        ASSERT_EQ(store.setString(name("Owner"), name(i % 2 ? "odd!" : "even")), 1);
        ASSERT_EQ(store.storeObject(406u, layout.get()), 1);
    };
    rewriteAll(0);
    rewriteAll(1); // the first replacement needs a block beside each old one
    // Measured after the second round, when each value has an old block and a new one to alternate
    // between. A block leaked in any of the 198 rounds that follow would show as growth.
    const auto settled = std::filesystem::file_size(path());
    for (std::uint32_t i = 2; i < 200; ++i)
        rewriteAll(i);
    EXPECT_EQ(std::filesystem::file_size(path()), settled);
    EXPECT_EQ(store.dword(name("Copies"), 7), 199u);
    EXPECT_EQ(store.string(name("Owner"), RWWString()), name("odd!"));
}

// A value that did not reach the disk is not reported stored. The file is
// held in memory (a private folder), so the setter's flush is what writes
// it, and a file-size limit refuses that write.
TEST_F(GFileDataStoreTest, AValueTheDiskRefusesIsNotStored)
{
    RWFile::addPrivateDirectory(dir_);
    // Removes the folder from the private list even when an ASSERT leaves the test early. It is
    // declared before the store, so the store is closed first.
    struct Forget {
        std::string folder;
        ~Forget() { RWFile::removePrivateDirectory(folder); }
    } forget{dir_};
    GFileDataStore store(wide(path()));
    ASSERT_EQ(store.setDword(name("Copies"), 3), 1);

    // Writing past the file-size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, and the store can report it.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit low = old;
    // Only the soft limit is lowered, because an unprivileged process may raise that one again. At
    // the present file size, any write that would extend the file is refused.
    low.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(path()));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    const std::vector<std::uint8_t> big(2000, 7);
    // The result is kept and checked only after limit and signal handler are restored, so the
    // framework's own output is not subject to the limit.
    const int stored = store.setBinary(name("Big"), big.data(), static_cast<std::uint32_t>(big.size()));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(store.status(), Status::writeFailed);
}

TEST_F(GFileDataStoreTest, FailedReplacementKeepsTheEarlierValue)
{
    GFileDataStore store(wide(path()));
    ASSERT_EQ(store.setDword(name("Copies"), 42), 1);
    const OversizedLeaf liar(5u, 77);
    ASSERT_EQ(store.storeObject(name("Copies"), &liar), 0);
    EXPECT_EQ(store.status(), Status::writeFailed);
    // The old value survives because its block is not given up before the new one has been
    // written.
    EXPECT_EQ(store.dword(name("Copies"), 7), 42u);
    EXPECT_EQ(store.storeObject(name("Fresh"), &liar), 0);
    EXPECT_EQ(store.restoreObject(name("Fresh")), nullptr);

    // The refused block is given back each time, and the store goes on.
    const auto size = std::filesystem::file_size(path());
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(store.storeObject(name("Copies"), &liar), 0);
    // Twenty refused writes leave the size as it was, so no attempt keeps the block it had taken.
    EXPECT_EQ(std::filesystem::file_size(path()), size);
    ASSERT_EQ(store.setDword(name("Copies"), 43), 1);
    store.close();
    // Reads through a fresh store, so the answers come from the file and not from state held by
    // the first one.
    GFileDataStore again(wide(path()));
    EXPECT_EQ(again.dword(name("Copies"), 7), 43u);
    EXPECT_EQ(again.restoreObject(name("Fresh")), nullptr);
}

// ---- Open and closed -------------------------------------------------------------

TEST_F(GFileDataStoreTest, ClosedStoreRefusesEverything)
{
    GFileDataStore store;
    EXPECT_EQ(store.status(), Status::closed);
    EXPECT_EQ(store.isOpen(), 0);
    EXPECT_EQ(store.fileName(), RWWString());
    // The arguments are all usable ones, so only the closed state can be the reason for a refusal.
    const std::uint8_t byte = 1;
    const GPersistableULong value(1);
    std::uint32_t size = 9;
    EXPECT_EQ(store.setDword(name("a"), 1), 0);
    EXPECT_EQ(store.setString(name("a"), name("b")), 0);
    EXPECT_EQ(store.setBinary(name("a"), &byte, 1), 0);
    EXPECT_EQ(store.storeObject(name("a"), &value), 0);
    EXPECT_EQ(store.storeObject(1u, &value), 0);
    EXPECT_EQ(store.dword(name("a"), 7), 7u);
    EXPECT_EQ(store.string(name("a"), name("d")), name("d"));
    EXPECT_EQ(store.binary(name("a"), nullptr, 0, size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(store.restoreObject(name("a")), nullptr);
    EXPECT_EQ(store.restoreObject(1u), nullptr);
    EXPECT_EQ(store.status(), Status::closed);
}

TEST_F(GFileDataStoreTest, OpenRefusesUnusableNamesAndReopeningSwitchesFiles)
{
    struct Case {
        const char* what;
        RWWString fileName;
        Status expected;
    };
    const Case cases[] = {
        {"empty name", RWWString(), Status::badName},
        // A null unit would open a file of another name.
        {"name with a null unit", RWWString(wide(path("x")).str() + std::u16string(1, u'\0') + u"y"),
         Status::badName},
        {"a directory", wide(dir_), Status::cannotOpen},
        {"missing directory", wide(dir_ + "/missing/store.fds"), Status::cannotOpen},
    };
    // Begins with an open store to show that a failed open also closes the file that was open
    // before.
    GFileDataStore store(wide(path("first")));
    ASSERT_EQ(store.setDword(name("Copies"), 1), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store.open(c.fileName), 0);
        EXPECT_EQ(store.status(), c.expected);
        EXPECT_EQ(store.isOpen(), 0);
    }
    // Cut at its null unit, the refused name would read as exactly this path; its absence shows
    // that no such file was created.
    EXPECT_FALSE(std::filesystem::exists(path("x")));

    ASSERT_EQ(store.open(wide(path("second"))), 1);
    EXPECT_EQ(store.dword(name("Copies"), 7), 7u);
    ASSERT_EQ(store.open(wide(path("first"))), 1);
    // The value written before the refused opens is still there, so switching away from the file
    // lost nothing.
    EXPECT_EQ(store.dword(name("Copies"), 7), 1u);
    EXPECT_EQ(store.close(), 1);
    EXPECT_EQ(store.fileName(), RWWString());
}

// ---- Across processes -------------------------------------------------------------

TEST_F(GFileDataStoreTest, ValuesWrittenInOneProcessReadBackInAnother)
{
    // Another process writes, this one reads.
    ASSERT_EQ(runTool("write", path("child")), 0);
    {
        GFileDataStore store(wide(path("child")));
        ASSERT_TRUE(store.isOpen()) << GFileDataStore::statusText(store.status());
        // The check returns a description of the first difference it meets, or an empty string
        // when the sample is complete.
        EXPECT_EQ(filestoresample::check(store), "");
    }
    // This process writes, another reads.
    {
        GFileDataStore store(wide(path("parent")));
        ASSERT_TRUE(filestoresample::write(store));
    }
    EXPECT_EQ(runTool("check", path("parent")), 0);
    // The tool notices a value that differs.
    {
        GFileDataStore store(wide(path("parent")));
        ASSERT_EQ(store.setDword(name("Copies"), 41), 1);
    }
    // Exit status 1 and not -1: the tool ran to its end and reported the difference itself.
    EXPECT_EQ(runTool("check", path("parent")), 1);
}

// ---- Damaged files -----------------------------------------------------------------

TEST_F(GFileDataStoreTest, DamagedFilesAreRefusedAndLeftAsTheyWere)
{
    // The store closes when the lambda returns, so the file is complete before its bytes are
    // patched or cut.
    auto sampleFile = [&](const std::string& p) {
        GFileDataStore store(wide(p));
        ASSERT_TRUE(filestoresample::write(store));
    };
    // Overwrites the first occurrence with text of the same length, so every later offset in the
    // file stays valid and the changed magic is the only damage.
    auto patch = [&](const std::string& p, const char* find, const char* with) {
        auto bytes = readFile(p);
        auto at = std::search(bytes.begin(), bytes.end(), find, find + std::strlen(find));
        // Without a match nothing would be damaged and the case would prove nothing.
        ASSERT_NE(at, bytes.end()) << find;
        std::copy(with, with + std::strlen(with), at);
        writeFile(p, bytes);
    };
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        Status expected;
    };
    const Case cases[] = {
        {"not a store file",
         [&](const std::string& p) { writeFile(p, std::vector<std::uint8_t>(200, 0xAB)); },
         Status::damagedFile},
        {"allocator magic broken",
         [&](const std::string& p) {
             sampleFile(p);
             patch(p, "TLFMGR", "TLFMGX");
         },
         Status::damagedFile},
        {"truncated",
         [&](const std::string& p) {
             sampleFile(p);
             auto bytes = readFile(p);
             bytes.resize(bytes.size() / 2);
             writeFile(p, bytes);
         },
         Status::damagedFile},
        {"tree header magic broken",
         [&](const std::string& p) {
             sampleFile(p);
             patch(p, "BTRE", "BTRX");
         },
         Status::damagedTree},
        {"node magic broken",
         [&](const std::string& p) {
             sampleFile(p);
             patch(p, "BTND", "BTNX");
         },
         Status::damagedTree},
        {"tree of another key length", [&](const std::string& p) { RawTree raw(p, 16); },
         Status::damagedTree},
        {"value names no block",
         [&](const std::string& p) {
             RawTree raw(p);
             // No block was ever allocated at this offset, so the key leads nowhere.
             ASSERT_EQ(raw.tree.insertKeyAndValue(GFileDataStore::nameKey(name("a")).data(), 12345), 1);
         },
         Status::damagedTree},
        {"two keys name one block",
         [&](const std::string& p) {
             RawTree raw(p);
             // One block under two keys: replacing either value would free the block that the
             // other key still names.
             RWoffset at = raw.valueBlock();
             ASSERT_EQ(raw.tree.insertKeyAndValue(GFileDataStore::nameKey(name("a")).data(), at), 1);
             ASSERT_EQ(raw.tree.insertKeyAndValue(GFileDataStore::nameKey(name("b")).data(), at), 1);
         },
         Status::damagedTree},
        {"value names the tree header",
         [&](const std::string& p) {
             RawTree raw(p);
             ASSERT_EQ(raw.tree.insertKeyAndValue(GFileDataStore::nameKey(name("a")).data(),
                                                  raw.tree.baseLocation()),
                       1);
         },
         Status::damagedTree},
        {"keys out of order",
         [&](const std::string& p) {
             RawTree raw(p);
             // Set before the first insert, so the whole tree is laid out as c, b, a. A search
             // that assumes byte order would take wrong turns in it.
             raw.tree.setComparison(&compareReversed);
             for (const char* n : {"a", "b", "c"})
                 ASSERT_EQ(
                     raw.tree.insertKeyAndValue(GFileDataStore::nameKey(name(n)).data(), raw.valueBlock()),
                     1);
         },
         Status::damagedTree},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path("damaged" + std::to_string(index++));
        c.make(p);
        // Taken after the damage is done and before the store sees the file, so the comparison
        // below covers both the open and the refused setter.
        const auto before = readFile(p);
        GFileDataStore store(wide(p));
        EXPECT_EQ(store.isOpen(), 0);
        EXPECT_EQ(store.status(), c.expected) << GFileDataStore::statusText(store.status());
        EXPECT_EQ(store.setDword(name("Copies"), 1), 0);
        EXPECT_TRUE(drvtest::sameBytes(before, readFile(p)));
        // Runs last, since anything it did to the file would spoil the byte comparison above.
        EXPECT_TRUE(filestoreexercise::exercise(p));
    }
}

TEST_F(GFileDataStoreTest, DamagedValueBlocksFailAloneAndAreNeverFreedAsValues)
{
    const std::string p = path();
    {
        RawTree raw(p);
        // A block of garbage under "Copies", and "Owner" naming the root
        // node of the tree itself.
        ASSERT_EQ(
            raw.tree.insertKeyAndValue(GFileDataStore::nameKey(name("Copies")).data(), raw.valueBlock()), 1);
        // Reads the file while the raw tree still has it open; the search below only succeeds if
        // the node has already reached the disk.
        const auto bytes = readFile(p);
        const char magic[] = "BTND";
        auto node = std::search(bytes.begin(), bytes.end(), magic, magic + 4);
        ASSERT_NE(node, bytes.end());
        // The distance from the start of the file to the magic is the node's offset, and it is
        // inserted as if it were the offset of a value.
        ASSERT_EQ(
            raw.tree.insertKeyAndValue(GFileDataStore::nameKey(name("Owner")).data(), node - bytes.begin()),
            1);
    }
    {
        GFileDataStore store(wide(p));
        // Opening succeeds here, unlike with a damaged tree: both offsets name existing blocks,
        // and the damage shows only when a value is read.
        ASSERT_TRUE(store.isOpen()) << GFileDataStore::statusText(store.status());
        EXPECT_EQ(store.dword(name("Copies"), 7), 7u);
        EXPECT_EQ(store.status(), Status::damagedValue);
        EXPECT_EQ(store.string(name("Owner"), name("default")), name("default"));
        EXPECT_EQ(store.status(), Status::damagedValue);
        // Replacing both must not free the node the damaged value named.
        ASSERT_EQ(store.setDword(name("Copies"), 5), 1);
        ASSERT_EQ(store.setString(name("Owner"), name("abc")), 1);
        // Thirty more values take new blocks. Had the node been freed with the damaged value, one
        // of them could land on it and destroy the tree.
        for (std::uint32_t i = 0; i < 30; ++i)
            ASSERT_EQ(store.setDword(name(("n" + std::to_string(i)).c_str()), i), 1);
    }
    GFileDataStore again(wide(p));
    // Opening again checks the tree from the file, so a node overwritten in the meantime would be
    // found here or in the lookups below.
    ASSERT_TRUE(again.isOpen()) << GFileDataStore::statusText(again.status());
    EXPECT_EQ(again.dword(name("Copies"), 7), 5u);
    EXPECT_EQ(again.string(name("Owner"), RWWString()), name("abc"));
    EXPECT_EQ(again.dword(name("n29"), 7), 29u);
}

} // namespace
