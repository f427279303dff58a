// Polymorphic records: identity within one store operation, exact size
// accounting, skipping of refused and unknown records, damaged input.

#include "GoldenBytes.h"
#include "RWFile.h"
#include "RWbistream.h"
#include "RWbostream.h"
#include "RWeistream.h"
#include "RWeostream.h"
#include "RWpistream.h"
#include "RWpostream.h"
#include "TempDir.h"
#include "TestCollectables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

using namespace tcoll;
using drvtest::Bytes;
using drvtest::sameBytes;
using drvtest::toBytes;

namespace {

struct Deleter {
    void operator()(RWCollectable* p) const
    {
        auto* c = dynamic_cast<Counted*>(p);
        if (c && c->refs.references() > 0)
            release(c);
        else
            delete p;
    }
};
using Owned = std::unique_ptr<RWCollectable, Deleter>;

Leaf* leaf(std::int32_t v, std::initializer_list<std::uint8_t> bytes = {})
{
    auto* l = new Leaf;
    l->value = v;
    l->bytes = bytes;
    return l;
}

// root -> [shared, inner -> [shared, leaf 3]]
Node* sharedTree()
{
    Leaf* shared = leaf(1, {0xAA});
    auto* inner = new Node;
    inner->add(shared);
    inner->add(leaf(3));
    auto* root = new Node;
    root->add(shared);
    root->add(inner);
    return root;
}

class CollectableTest : public ::testing::Test {
protected:
    void SetUp() override { registerClasses(); }
};

TEST_F(CollectableTest, NullRecordIsSixBytes)
{
    std::ostringstream os;
    RWbostream s(os);
    s << static_cast<const RWCollectable*>(nullptr);
    EXPECT_TRUE(sameBytes(Bytes{0, 0, 0, 0, 0, 0}, toBytes(os.str())));
    EXPECT_EQ(RWCollectable::recordStoreSize(nullptr), 6u);

    std::istringstream is(os.str());
    RWbistream in(is);
    RWCollectable* p = leaf(0);
    Owned old(p);
    in >> p;
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(in.good());
}

namespace {

// The binary record of sharedTree(), whatever it is stored into.
Bytes sharedTreeRecord()
{
    return {
        0x01, 0x00, 0x62, 0xEA, 0x53, 0x00, 0x00, 0x00, // object 0: node, 83 bytes,
        0x03, 0x00, 0x00, 0x00,                         //   3 objects inside
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, //   version 1, 2 children
        0x01, 0x00, 0x61, 0xEA, 0x0D, 0x00, 0x00, 0x00, //   object 1: leaf, 13 bytes,
        0x00, 0x00, 0x00, 0x00,                         //     none inside
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, //     version 1, value 1
        0x01, 0x00, 0x00, 0x00, 0xAA,                   //     1 byte
        0x01, 0x00, 0x62, 0xEA, 0x26, 0x00, 0x00, 0x00, //   object 2: node, 38 bytes,
        0x01, 0x00, 0x00, 0x00,                         //     1 object inside
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, //     version 1, 2 children
        0x02, 0x00, 0x01, 0x00, 0x00, 0x00,             //     reference to object 1
        0x01, 0x00, 0x61, 0xEA, 0x0C, 0x00, 0x00, 0x00, //     object 3: leaf, 12 bytes,
        0x00, 0x00, 0x00, 0x00,                         //       none inside
        0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, //       version 1, value 3
        0x00, 0x00, 0x00, 0x00,                         //       no bytes
    };
}

} // namespace

TEST_F(CollectableTest, GoldenBinaryRecordOfASharedTree)
{
    Owned root(sharedTree());
    std::ostringstream os;
    RWbostream s(os);
    s << root.get();
    const Bytes expected = sharedTreeRecord();
    EXPECT_TRUE(sameBytes(expected, toBytes(os.str())));
    EXPECT_EQ(root->recursiveStoreSize(), expected.size());
}

// A file patches each record's length and count after its body. A file
// held in memory (every spooled page) takes the values straight into its
// image: its bytes are still the stream's (GoldenRecordInEveryForm checks
// a file written through to disk).
TEST_F(CollectableTest, HeldFileRecordOfASharedTreeIsTheStreamRecord)
{
    Owned root(sharedTree());
    RWFile f{RWFile::InMemory{}};
    f << static_cast<const RWCollectable*>(root.get());
    ASSERT_FALSE(f.Error());
    const Bytes expected = sharedTreeRecord();
    ASSERT_EQ(f.CurOffset(), static_cast<RWoffset>(expected.size()));
    Bytes got(expected.size());
    ASSERT_TRUE(f.SeekTo(0));
    ASSERT_TRUE(f.Read(got.data(), got.size()));
    EXPECT_TRUE(sameBytes(expected, got));
}

// A size asked outside any store counts what a store of the object writes:
// every object met again is a reference. Asked twice, and of an inner node
// too, so a table left over from an earlier question would show.
TEST_F(CollectableTest, SizeAskedOutsideAStoreCountsWhatAStoreWrites)
{
    tltest::TempDir dir("coll-sizes");
    Owned tree(sharedTree());
    auto* twice = new Node;
    Owned twiceOwner(twice);
    Leaf* l = leaf(7, {'A'});
    twice->add(l);
    twice->add(l);
    auto* root = static_cast<Node*>(tree.get());
    for (const Node* node :
         std::initializer_list<const Node*>{root, static_cast<Node*>(root->children[1]), twice}) {
        std::ostringstream binary, endian;
        {
            RWbostream b(binary);
            RWeostream e(endian);
            b << static_cast<const RWCollectable*>(node);
            e << static_cast<const RWCollectable*>(node);
        }
        const std::string path = dir.file("node.bin");
        std::uint64_t fileBytes = 0;
        {
            RWFile f(path.c_str(), "wb+");
            f << static_cast<const RWCollectable*>(node);
            ASSERT_FALSE(f.Error());
            fileBytes = static_cast<std::uint64_t>(f.CurOffset());
        }
        for (int ask = 0; ask < 2; ++ask) {
            const std::uint32_t body = node->binaryStoreSize();
            EXPECT_EQ(binary.str().size(), RWCollectable::objectHeaderSize + body);
            EXPECT_EQ(endian.str().size(), RWeostream::headerSize + RWCollectable::objectHeaderSize + body);
            EXPECT_EQ(fileBytes, RWCollectable::objectHeaderSize + body);
            EXPECT_EQ(node->recursiveStoreSize(), RWCollectable::objectHeaderSize + body);
        }
    }
    // 8 + the shared leaf (12 + 13) + a reference (6).
    EXPECT_EQ(twice->binaryStoreSize(), 39u);
}

class CollectableFormats : public ::testing::TestWithParam<RWStreamFormat> {
protected:
    void SetUp() override { registerClasses(); }
    std::string store(const RWCollectable* p, int times = 1)
    {
        std::ostringstream os;
        std::unique_ptr<RWvostream> s;
        if (GetParam() == RWStreamFormat::portable)
            s = std::make_unique<RWpostream>(os);
        else if (GetParam() == RWStreamFormat::binary)
            s = std::make_unique<RWbostream>(os);
        else
            s = std::make_unique<RWeostream>(os);
        for (int i = 0; i < times; ++i)
            *s << p;
        *s << std::uint32_t{0x5EED}; // something after, to check alignment
        EXPECT_TRUE(s->good());
        return os.str();
    }
    std::unique_ptr<RWvistream> reader(std::istream& is)
    {
        if (GetParam() == RWStreamFormat::portable)
            return std::make_unique<RWpistream>(is);
        if (GetParam() == RWStreamFormat::binary)
            return std::make_unique<RWbistream>(is);
        return std::make_unique<RWeistream>(is);
    }
};

TEST_P(CollectableFormats, SharedChildRestoresAsOneObject)
{
    Owned root(sharedTree());
    std::istringstream is(store(root.get()));
    auto in = reader(is);
    Owned back(RWCollectable::tryRecursiveRestore(*in));
    std::uint32_t tail = 0;
    *in >> tail;
    ASSERT_TRUE(in->good());
    EXPECT_EQ(tail, 0x5EEDu);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(root.get()));
    auto* r = static_cast<Node*>(back.get());
    auto* inner = static_cast<Node*>(r->children[1]);
    EXPECT_EQ(r->children[0], inner->children[0]);
    EXPECT_EQ(r->children[0]->refs.references(), 2u);
}

namespace {
struct FilterLog {
    std::vector<RWClassID> asked;
    RWClassID refused = 0;
};
int logAndRefuse(RWClassID id, void* user)
{
    auto* log = static_cast<FilterLog*>(user);
    log->asked.push_back(id);
    return id == log->refused ? 0 : 1;
}
} // namespace

TEST_P(CollectableFormats, AClassFilterIsAskedBeforeAnyObjectIsMade)
{
    Owned root(sharedTree());
    const std::string stored = store(root.get());
    {
        // Allowing everything changes nothing; a shared object is asked once.
        FilterLog log;
        RWCollectable::ClassFilterScope scope(&logAndRefuse, &log);
        std::istringstream is(stored);
        auto in = reader(is);
        Owned back(RWCollectable::tryRecursiveRestore(*in));
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(root.get()));
        EXPECT_EQ(log.asked, (std::vector<RWClassID>{nodeId, leafId, nodeId, leafId}));
    }
    {
        // A refused class fails the restore there: nothing after it is read.
        FilterLog log;
        log.refused = leafId;
        RWCollectable::ClassFilterScope scope(&logAndRefuse, &log);
        std::istringstream is(stored);
        auto in = reader(is);
        Owned back(RWCollectable::tryRecursiveRestore(*in));
        EXPECT_FALSE(back);
        EXPECT_FALSE(in->good());
        EXPECT_EQ(log.asked, (std::vector<RWClassID>{nodeId, leafId}));
    }
    // Out of scope the filter is gone.
    std::istringstream is(stored);
    auto in = reader(is);
    Owned back(RWCollectable::tryRecursiveRestore(*in));
    EXPECT_TRUE(back);
}

TEST_P(CollectableFormats, SeparateStoreOperationsDoNotShareIdentity)
{
    Owned one(leaf(4));
    std::istringstream is(store(one.get(), 2));
    auto in = reader(is);
    Owned a(RWCollectable::tryRecursiveRestore(*in));
    Owned b(RWCollectable::tryRecursiveRestore(*in));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a->isEqual(b.get()));
}

TEST_P(CollectableFormats, RefusedVersionAndUnknownClassAreSkipped)
{
    auto* root = new Node;
    root->add(new Future);
    root->add(new Unknown);
    root->add(leaf(8, {1, 2}));
    Owned owner(root);
    std::istringstream is(store(root));
    auto in = reader(is);
    Owned back(RWCollectable::tryRecursiveRestore(*in));
    std::uint32_t tail = 0;
    *in >> tail;
    ASSERT_TRUE(in->good());
    EXPECT_EQ(tail, 0x5EEDu);
    auto* r = dynamic_cast<Node*>(back.get());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->children.size(), 2u) << "the unknown class restores as nothing";
    EXPECT_EQ(static_cast<Leaf*>(r->children[0])->value, 0) << "refused version keeps constructed state";
    EXPECT_TRUE(r->children[1]->isEqual(root->children[2]));
}

TEST_P(CollectableFormats, EveryTruncationFailsCleanly)
{
    Owned root(sharedTree());
    std::string all = store(root.get());
    for (std::size_t cut = 0; cut + 1 < all.size(); ++cut) {
        std::istringstream is(all.substr(0, cut));
        auto in = reader(is);
        Owned back(RWCollectable::tryRecursiveRestore(*in));
        if (back) { // only a prefix that holds the whole record restores
            EXPECT_TRUE(back->isEqual(root.get()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, CollectableFormats,
                         ::testing::Values(RWStreamFormat::portable, RWStreamFormat::binary,
                                           RWStreamFormat::endianNeutral));

TEST_F(CollectableTest, FileFormMatchesTheBinaryStreamAndSizes)
{
    tltest::TempDir dir("coll");
    std::string path = dir.file("tree.bin");
    Owned root(sharedTree());
    std::ostringstream os;
    RWbostream s(os);
    s << root.get();
    {
        RWFile f(path.c_str());
        f.Write(std::uint32_t{0xCAFE}); // records need not start at offset 0
        f << root.get();
        f.Write(std::uint32_t{0xF00D});
        EXPECT_EQ(static_cast<std::uint32_t>(f.CurOffset()), 8 + root->recursiveStoreSize());
    }
    std::ifstream raw(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 8 + os.str().size());
    EXPECT_TRUE(sameBytes(toBytes(os.str()), Bytes(bytes.begin() + 4, bytes.end() - 4)));

    RWFile f(path.c_str());
    std::uint32_t head = 0, tail = 0;
    f.Read(head);
    Owned back(RWCollectable::tryRecursiveRestore(f));
    f.Read(tail);
    EXPECT_FALSE(f.Error());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(root.get()));
    EXPECT_EQ(tail, 0xF00Du);
}

// A record of more objects than the identity table scans: references to
// objects numbered far past the first ones, written in place in a held file
// and through stdio alike, with the same bytes as the stream.
TEST_F(CollectableTest, WideRecordsKeepTheirReferencesInEveryFile)
{
    constexpr int distinct = 300;
    auto* root = new Node;
    std::vector<Leaf*> leaves;
    for (int i = 0; i < distinct; ++i) {
        leaves.push_back(leaf(i));
        root->add(leaves.back());
    }
    for (int i = distinct; i-- > 0;) // every one again, the last first
        root->add(leaves[static_cast<std::size_t>(i)]);
    Owned owned(root);
    std::ostringstream os;
    RWbostream s(os);
    s << root;
    ASSERT_EQ(os.str().size(), root->recursiveStoreSize());

    tltest::TempDir plain("coll-wide");
    tltest::TempDir held("coll-wide-held");
    RWFile::addPrivateDirectory(held.file(""));
    for (const std::string& path : {plain.file("wide.bin"), held.file("wide.bin")}) {
        {
            RWFile f(path.c_str());
            f << root;
            EXPECT_FALSE(f.Error()) << path;
        }
        std::ifstream raw(path, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(sameBytes(toBytes(os.str()), bytes)) << path;

        RWFile f(path.c_str());
        Owned back(RWCollectable::tryRecursiveRestore(f));
        ASSERT_TRUE(back) << path;
        const auto& children = static_cast<Node*>(back.get())->children;
        ASSERT_EQ(children.size(), 2u * distinct);
        for (int i = 0; i < distinct; ++i) {
            EXPECT_EQ(children[static_cast<std::size_t>(i)],
                      children[static_cast<std::size_t>(2 * distinct - 1 - i)]);
            EXPECT_EQ(static_cast<Leaf*>(children[static_cast<std::size_t>(i)])->value, i);
        }
    }
    RWFile::removePrivateDirectory(held.file(""));
}

TEST_F(CollectableTest, RestoreIntoAnExistingObject)
{
    Leaf src;
    src.value = 42;
    std::ostringstream os;
    RWbostream s(os);
    s << src;
    std::istringstream is(os.str());
    RWbistream in(is);
    Leaf dst;
    in >> dst;
    EXPECT_TRUE(in.good());
    EXPECT_EQ(dst.value, 42);

    std::istringstream again(os.str());
    RWbistream in2(again);
    Node wrongClass;
    in2 >> wrongClass;
    EXPECT_TRUE(in2.fail());
}

// Damaged framing: every case fails, and nothing leaks or overruns.
TEST_F(CollectableTest, DamagedFramingFails)
{
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"unknown tag", {0x07, 0x00, 0, 0, 0, 0}},
        {"reference to nothing yet", {0x02, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"nil with a non-zero word", {0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {"length past the end", {0x01, 0x00, 0x61, 0xEA, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"body reads past its own length",
         {0x01, 0x00, 0x61, 0xEA, 0x08, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0xAA}},
        {"child count beyond the input",
         {0x01, 0x00, 0x62, 0xEA, 0x08, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        // An unknown class, so only the inner count decides.
        {"inner count more than the body can hold",
         {0x01, 0x00, 0xC3, 0xEA, 0x18, 0, 0, 0, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0,    0,    0,    0,    0,    0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"inner count of all ones", {0x01, 0x00, 0xC3, 0xEA, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text(c.bytes.begin(), c.bytes.end());
        std::istringstream is(text);
        RWbistream in(is);
        Owned back(RWCollectable::tryRecursiveRestore(in));
        EXPECT_EQ(back, nullptr);
        EXPECT_TRUE(in.fail());
    }
}

TEST_F(CollectableTest, DeepNestingIsRefused)
{
    // Nodes nested far deeper than any stored tree, each claiming one child.
    Bytes bytes;
    const int depth = 5000;
    for (int i = 0; i < depth; ++i) {
        std::uint32_t len = static_cast<std::uint32_t>((depth - i) * 20 - 12);
        std::uint32_t inner = static_cast<std::uint32_t>(depth - i - 1);
        Bytes head = {0x01,
                      0x00,
                      0x62,
                      0xEA,
                      Bytes::value_type(len),
                      Bytes::value_type(len >> 8),
                      Bytes::value_type(len >> 16),
                      0,
                      Bytes::value_type(inner),
                      Bytes::value_type(inner >> 8),
                      0,
                      0,
                      1,
                      0,
                      0,
                      0,
                      1,
                      0,
                      0,
                      0};
        bytes.insert(bytes.end(), head.begin(), head.end());
    }
    std::string text(bytes.begin(), bytes.end());
    std::istringstream is(text);
    RWbistream in(is);
    Owned back(RWCollectable::tryRecursiveRestore(in));
    EXPECT_EQ(back, nullptr);
    EXPECT_TRUE(in.fail());
}

TEST_F(CollectableTest, FactoryKeepsTheFirstClassOnAnId)
{
    rwAddToFactory([]() -> RWCollectable* { return new Leaf; }, 60010, RWStringID("FirstOn60010"));
    rwAddToFactory([]() -> RWCollectable* { return new Node; }, 60010, RWStringID("SecondOn60010"));
    Owned byId(rwCreateFromFactory(60010));
    Owned second(rwCreateFromFactory(RWStringID("SecondOn60010")));
    EXPECT_NE(dynamic_cast<Leaf*>(byId.get()), nullptr);
    EXPECT_NE(dynamic_cast<Node*>(second.get()), nullptr);
    EXPECT_EQ(rwNameOfClassId(60010).name(), "FirstOn60010");
    rwRemoveFromFactory(60010);
    rwRemoveFromFactory(RWStringID("FirstOn60010"));
    rwRemoveFromFactory(RWStringID("SecondOn60010"));
    EXPECT_FALSE(rwIsRegistered(60010));
    EXPECT_EQ(rwCreateFromFactory(60010), nullptr);
}

TEST_F(CollectableTest, BaseProtocolDefaults)
{
    RWCollectable a, b;
    EXPECT_EQ(a.compareTo(&a), 0);
    EXPECT_EQ(a.compareTo(&b), -b.compareTo(&a));
    EXPECT_TRUE(a.isEqual(&a));
    EXPECT_FALSE(a.isEqual(&b));
    EXPECT_EQ(a.isA(), RWCollectableID);
    EXPECT_EQ(a.newSpecies(), nullptr);
}

} // namespace

namespace {

TEST_F(CollectableTest, ReferenceIntoAnObjectStillBeingReadIsRefused)
{
    // A node whose child is a reference to the node itself.
    const Bytes bytes = {0x01, 0x00, 0x62, 0xEA, 0x0E, 0, 0, 0,    0,    0, 0, 0, 1,
                         0,    0,    0,    1,    0,    0, 0, 0x02, 0x00, 0, 0, 0, 0};
    std::string text(bytes.begin(), bytes.end());
    std::istringstream is(text);
    RWbistream in(is);
    Owned back(RWCollectable::tryRecursiveRestore(in));
    EXPECT_EQ(back, nullptr);
    EXPECT_TRUE(in.fail());
}

} // namespace

namespace {

// A stream that cannot seek or tell its size, as a pipe.
class OneWayBuf : public std::streambuf {
public:
    explicit OneWayBuf(std::string text) : text_(std::move(text))
    {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

private:
    std::string text_;
};

// root -> [skipped -> [y], x, z, x again, y again, skipped again]. The
// writer numbers y inside the skipped record; a reader that lost count
// would resolve the later references to the wrong objects.
struct SkipFixture {
    Owned owner;
    Node* root;
    Counted* x;
    Counted* z;
    explicit SkipFixture(Node* skipped)
    {
        Leaf* y = leaf(1);
        skipped->add(y);
        root = new Node;
        owner.reset(root);
        x = leaf(2, {0x22});
        z = leaf(3);
        root->add(skipped);
        root->add(x);
        root->add(z);
        root->add(x);
        root->add(y);
        root->add(skipped);
    }
};

struct SkipCase {
    const char* name;
    Node* (*make)();
    bool keepsEmptyShell; ///< a refused version still gives an (empty) object
};

const SkipCase skipCases[] = {
    {"unknown class", [] { return static_cast<Node*>(new UnknownNode); }, false},
    {"refused version", [] { return static_cast<Node*>(new FutureNode); }, true},
};

// The references to the skipped objects restore as nothing (the node drops
// them); the reference to x is x again. A refused version leaves an empty
// shell of its class, which its own reference reaches.
void expectXZX(const RWCollectable* back, const SkipFixture& fx, const SkipCase& c)
{
    auto* r = dynamic_cast<const Node*>(back);
    ASSERT_TRUE(r);
    std::size_t first = c.keepsEmptyShell ? 1 : 0;
    ASSERT_EQ(r->children.size(), first + 3 + first);
    if (c.keepsEmptyShell) {
        auto* shell = dynamic_cast<const Node*>(r->children[0]);
        ASSERT_TRUE(shell);
        EXPECT_TRUE(shell->children.empty());
        EXPECT_EQ(r->children[4], shell) << "the reference to the refused record is its shell";
    }
    EXPECT_TRUE(r->children[first]->isEqual(fx.x));
    EXPECT_TRUE(r->children[first + 1]->isEqual(fx.z));
    EXPECT_EQ(r->children[first + 2], r->children[first]);
}

TEST_P(CollectableFormats, LaterReferencesStayRightAfterASkippedRecord)
{
    for (const auto& c : skipCases) {
        SCOPED_TRACE(c.name);
        SkipFixture fx(c.make());
        std::string stored = store(fx.root);
        std::istringstream seekable(stored);
        OneWayBuf pipeBuf(stored);
        std::istream pipe(&pipeBuf);
        for (std::istream* is : {static_cast<std::istream*>(&seekable), &pipe}) {
            auto in = reader(*is);
            Owned back(RWCollectable::tryRecursiveRestore(*in));
            std::uint32_t tail = 0;
            *in >> tail;
            ASSERT_TRUE(in->good());
            EXPECT_EQ(tail, 0x5EEDu);
            expectXZX(back.get(), fx, c);
        }
    }
}

TEST_F(CollectableTest, FileReferencesStayRightAfterASkippedRecord)
{
    tltest::TempDir dir("coll-skip");
    std::string path = dir.file("tree.bin");
    for (const auto& c : skipCases) {
        SCOPED_TRACE(c.name);
        SkipFixture fx(c.make());
        {
            RWFile f(path.c_str(), "wb+");
            f << fx.root;
            EXPECT_EQ(static_cast<std::uint32_t>(f.CurOffset()), fx.root->recursiveStoreSize());
        }
        RWFile f(path.c_str());
        Owned back(RWCollectable::tryRecursiveRestore(f));
        EXPECT_FALSE(f.Error());
        expectXZX(back.get(), fx, c);
    }
}

// A record whose body is still arriving through a pipe may claim a length
// and an inner count as large as their fields hold: the reader must find
// the body missing before it gives the count any room.
TEST_F(CollectableTest, HugeClaimsOnAPipeFailWithoutTakingRoom)
{
    const std::string text = "1\n60099\n4294967295\n536870911\n1\n";
    OneWayBuf buf(text);
    std::istream is(&buf);
    RWpistream in(is);
    Owned back(RWCollectable::tryRecursiveRestore(in));
    EXPECT_EQ(back, nullptr);
    EXPECT_TRUE(in.fail());
}

// root -> [leaf 7 "A", the same leaf again], in every form.
TEST_F(CollectableTest, GoldenRecordInEveryForm)
{
    auto* root = new Node;
    Owned owner(root);
    Leaf* l = leaf(7, {'A'});
    root->add(l);
    root->add(l);

    std::ostringstream portable, binary, endian;
    {
        RWpostream p(portable);
        RWbostream b(binary);
        RWeostream e(endian, RWeostream::BigEndian);
        for (RWvostream* s : std::initializer_list<RWvostream*>{&p, &b, &e})
            *s << static_cast<const RWCollectable*>(root);
    }

    EXPECT_EQ(portable.str(), "1\n60002\n29\n1\n" // object 0: node, 29 characters, 1 object inside
                              "1\n2\n"            //   version 1, 2 children
                              "1\n60001\n9\n0\n"  //   object 1: leaf, 9 characters, none inside
                              "1\n7\n1\n:A\n"     //     version 1, value 7, 1 byte
                              "2\n1\n");          //   reference to object 1
    const Bytes binaryBytes = {
        0x01, 0x00, 0x62, 0xEA, 0x27, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // node, 39 bytes, 1 inside
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,                         //   version 1, 2 children
        0x01, 0x00, 0x61, 0xEA, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //   leaf, 13 bytes, none
                                                                                //   inside
        0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'A',
        0x02, 0x00, 0x01, 0x00, 0x00, 0x00, //   reference to object 1
    };
    EXPECT_TRUE(sameBytes(binaryBytes, toBytes(binary.str())));
    EXPECT_EQ(root->recursiveStoreSize(), binaryBytes.size());
    const Bytes endianBytes = {
        'E',  'N',  0x01, 0x01,                                                 // big-endian stream
        0x00, 0x01, 0xEA, 0x62, 0x00, 0x00, 0x00, 0x27, 0x00, 0x00, 0x00, 0x01, // node, 39 bytes, 1 inside
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02,                         //   version 1, 2 children
        0x00, 0x01, 0xEA, 0x61, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x00, //   leaf, 13 bytes, none
                                                                                //   inside
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 'A',
        0x00, 0x02, 0x00, 0x00, 0x00, 0x01, //   reference to object 1
    };
    EXPECT_TRUE(sameBytes(endianBytes, toBytes(endian.str())));

    tltest::TempDir dir("coll-golden");
    std::string path = dir.file("tree.bin");
    {
        RWFile f(path.c_str(), "wb+");
        f << static_cast<const RWCollectable*>(root);
    }
    std::ifstream raw(path, std::ios::binary);
    EXPECT_TRUE(sameBytes(binaryBytes,
                          Bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>())));
}

} // namespace
