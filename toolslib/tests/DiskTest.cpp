// The disk allocator and the on-disk B-tree: the tree against std::map over
// many random operations with reopening, the exact bytes of a new file,
// reuse and merging of freed space, and damaged files refused cleanly.

#include "DiskExercise.h"
#include "GoldenBytes.h"
#include "RWBTreeOnDisk.h"
#include "RWByteOrder.h"
#include "RWFileManager.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using drvtest::Bytes;
using drvtest::sameBytes;

namespace {

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using rwbytes::le32;
using rwbytes::putLe16;
using rwbytes::putLe32;

// Offsets inside the file header, the tree header and a node of a tree with
// 16-byte keys and half order 10.
constexpr std::size_t fileFreeList = 16, fileStart = 20, fileEndData = 24;
constexpr std::size_t treeRoot = 16, treeHeight = 14;
constexpr std::size_t nodeCount = 4, nodeValues16 = 8 + 20 * 16, nodeKids16 = nodeValues16 + 20 * 4;
constexpr std::uint32_t treeHeaderBlock = 32;

struct TreeConfig {
    const char* name;
    unsigned keyLength;
    RWBoolean ignoreNull;
    bool writeBehind = false;
    bool textOrder = false; // setTextOrder instead of strncmp
};

void PrintTo(const TreeConfig& c, std::ostream* os)
{
    *os << c.name;
}

// The two configurations the stores use: text keys compared with strncmp,
// and 48-byte binary keys compared with memcmp.
const TreeConfig textKeys{"text16", 16, 0};
const TreeConfig byteKeys{"bytes48", 48, 1};
// Text keys with the changed nodes and the header kept back until the tree
// ends (as on a page file of the spool).
const TreeConfig textKeysBehind{"text16behind", 16, 0, true};
// The page files' own: text order compared in place.
const TreeConfig textOrderBehind{"text16order", 16, 0, true, true};

struct OpenTree {
    std::unique_ptr<RWFileManager> file;
    std::unique_ptr<RWBTreeOnDisk> tree;

    // The tree refers to the file manager, so it goes first.
    void close()
    {
        tree.reset();
        file.reset();
    }
};

OpenTree openTree(const std::string& path, const TreeConfig& c)
{
    OpenTree t;
    t.file = std::make_unique<RWFileManager>(path.c_str());
    t.tree =
        std::make_unique<RWBTreeOnDisk>(*t.file, 10, RWBTreeOnDisk::autoCreate, c.keyLength, c.ignoreNull);
    t.tree->setWriteBehind(c.writeBehind);
    if (c.ignoreNull)
        t.tree->setComparison(std::memcmp);
    else if (c.textOrder)
        t.tree->setTextOrder();
    else
        t.tree->setComparison(std::strncmp);
    return t;
}

using Walk = std::vector<std::pair<std::string, RWoffset>>;

Walk walkTree(RWBTreeOnDisk& tree)
{
    struct Ctx {
        Walk out;
        unsigned keyLength;
    } ctx{{}, tree.keyLength()};
    EXPECT_TRUE(tree.applyToKeyAndValue(
        [](const char* key, RWoffset value, void* user) {
            auto* c = static_cast<Ctx*>(user);
            c->out.emplace_back(std::string(key, c->keyLength), value);
        },
        &ctx));
    return ctx.out;
}

// The argument handed to the tree, and the key it stands for (padded to the
// key length, as the tree keeps it; std::string orders like memcmp).
struct Key {
    std::string arg;
    std::string stored;
};

Key makeKey(const TreeConfig& c, std::uint32_t r)
{
    Key k;
    if (!c.ignoreNull) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%x", r);
        k.arg = hex;
        if (r % 7 == 0)
            k.arg += std::string(18, 'x'); // longer than the key: cut at 16 bytes
        if (r % 11 == 0)
            k.arg += std::string(1, '\0') + "tail"; // text ends at the NUL
        std::string text(k.arg.c_str(), strnlen(k.arg.c_str(), c.keyLength));
        k.stored = text + std::string(c.keyLength - text.size(), '\0');
    } else {
        // Binary keys with zero bytes before the bytes that tell them apart,
        // and high bytes that must order as unsigned.
        k.arg.assign(c.keyLength, '\0');
        std::size_t at = (r % 4) * 14;
        for (int i = 0; i < 4; ++i)
            k.arg[at + i] = static_cast<char>((r >> (8 * i)) ^ (i == 0 ? 0x80 : 0));
        k.stored = k.arg;
    }
    return k;
}

class DiskTreeProperty : public ::testing::TestWithParam<TreeConfig> {};

TEST_P(DiskTreeProperty, MatchesStdMapAcrossReopens)
{
    const TreeConfig& c = GetParam();
    tltest::TempDir dir("disk-property");
    const std::string path = dir.file("tree.dat");
    std::map<std::string, RWoffset> model;
    OpenTree t = openTree(path, c);
    ASSERT_TRUE(t.tree->isValid());

    auto checkAll = [&] {
        ASSERT_EQ(t.tree->entries(), model.size());
        Walk expected(model.begin(), model.end());
        ASSERT_EQ(walkTree(*t.tree), expected);
    };

    std::mt19937 rng(20240611u + c.keyLength);
    constexpr int operations = 100000;
    constexpr std::uint32_t keySpace = 12000;
    char found[48];
    for (int i = 0; i < operations; ++i) {
        if (i == operations / 3 || i == 2 * operations / 3) {
            checkAll();
            t.close();
            t = openTree(path, c);
            ASSERT_TRUE(t.tree->isValid()) << RWBTreeOnDisk::statusText(t.tree->status());
            checkAll();
        }
        Key k = makeKey(c, rng() % keySpace);
        auto it = model.find(k.stored);
        RWoffset value = RWNIL;
        switch (rng() % 10) {
        case 0:
        case 1:
        case 2:
        case 3: {
            RWoffset v = rng() % 50 == 0 ? RWNIL : static_cast<RWoffset>(rng() % 0xFFFFFFFFu);
            ASSERT_EQ(t.tree->insertKeyAndValue(k.arg.c_str(), v), it == model.end() ? 1 : 0) << i;
            model.emplace(k.stored, v);
            break;
        }
        case 4:
        case 5:
        case 6:
            ASSERT_EQ(t.tree->findKeyAndValue(k.arg.c_str(), found, value), it != model.end() ? 1 : 0) << i;
            if (it != model.end()) {
                ASSERT_EQ(value, it->second);
                ASSERT_EQ(std::string(found, c.keyLength), k.stored);
            }
            break;
        case 7:
        case 8:
            ASSERT_EQ(t.tree->removeKeyAndValue(k.arg.c_str(), value), it != model.end() ? 1 : 0) << i;
            if (it != model.end()) {
                ASSERT_EQ(value, it->second);
                model.erase(it);
            }
            break;
        default: {
            RWoffset v = static_cast<RWoffset>(rng() % 1000);
            ASSERT_EQ(t.tree->replaceValue(k.arg.c_str(), v), it != model.end() ? 1 : 0) << i;
            if (it != model.end())
                it->second = v;
            break;
        }
        }
        ASSERT_EQ(t.tree->status(), RWBTreeOnDisk::Status::ok) << i;
    }
    checkAll();
    EXPECT_GE(t.tree->height(), 3u);

    // Emptying the tree gives every node block back: only the tree header
    // is left in the file.
    std::vector<std::string> keys;
    for (const auto& [stored, value] : model)
        keys.push_back(stored);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (const std::string& stored : keys) {
        RWoffset value = RWNIL;
        ASSERT_EQ(t.tree->removeKeyAndValue(stored.data(), value), 1);
    }
    EXPECT_EQ(t.tree->entries(), 0u);
    EXPECT_EQ(t.tree->height(), 0u);
    EXPECT_EQ(t.file->endData(), RWFileManager::firstBlock + treeHeaderBlock);
    t.close();
    t = openTree(path, c);
    ASSERT_TRUE(t.tree->isValid());
    EXPECT_EQ(t.tree->entries(), 0u);
}

// Look-ups in key order try the place beside the key found last: each must
// still see the changes made between them, next to that place or anywhere.
TEST_P(DiskTreeProperty, InOrderLookUpsSeeEveryChangeBetweenThem)
{
    const TreeConfig& c = GetParam();
    tltest::TempDir dir("disk-in-order");
    OpenTree t = openTree(dir.file("tree.dat"), c);
    std::map<std::string, RWoffset> model;
    for (std::uint32_t r = 1; r <= 600; ++r) {
        const Key k = makeKey(c, r * 3);
        if (t.tree->insertKeyAndValue(k.arg.c_str(), r) == 1)
            model.emplace(k.stored, r);
    }
    std::mt19937 rng(86u + c.keyLength);
    std::uint32_t fresh = 1;
    for (auto it = model.begin(); it != model.end(); ++it) {
        RWoffset value = RWNIL;
        ASSERT_TRUE(t.tree->findKeyAndValue(it->first.c_str(), nullptr, value)) << it->first;
        ASSERT_EQ(value, it->second);
        auto next = std::next(it);
        if (next == model.end())
            break;
        switch (rng() % 5) {
        case 0: // the next key's value, in place
            next->second = static_cast<RWoffset>(rng() % 1000);
            ASSERT_TRUE(t.tree->replaceValue(next->first.c_str(), next->second));
            break;
        case 1: // the next key goes: its neighbour moves into its place
            ASSERT_TRUE(t.tree->removeKeyAndValue(next->first.c_str(), value));
            model.erase(next);
            break;
        case 2: { // a key anywhere: nodes split and keys move
            const Key k = makeKey(c, 3 * 600 + fresh++);
            if (t.tree->insertKeyAndValue(k.arg.c_str(), 7) == 1)
                model.emplace(k.stored, 7);
            break;
        }
        default: // nothing between two look-ups
            break;
        }
        ASSERT_EQ(t.tree->status(), RWBTreeOnDisk::Status::ok);
    }
    ASSERT_EQ(walkTree(*t.tree), Walk(model.begin(), model.end()));
}

INSTANTIATE_TEST_SUITE_P(KeyConfigs, DiskTreeProperty,
                         ::testing::Values(textKeys, byteKeys, textKeysBehind, textOrderBehind),
                         [](const auto& info) { return std::string(info.param.name); });

// Text order in place must order every byte as strncmp does (high bytes
// unsigned, a text that ends first is less) in every position of the eight
// compared together, so a file made either way opens with the other.
TEST(DiskTree, TextOrderIsStrncmpOrderAcrossFiles)
{
    tltest::TempDir dir("disk-text-order");
    const std::string path = dir.file("tree.dat");
    std::mt19937 rng(86);
    std::vector<std::string> keys;
    for (int i = 0; i < 400; ++i) {
        std::string key(1 + rng() % 16, 'a');
        for (char& ch : key)
            ch = static_cast<char>(1 + rng() % 255);
        if (i % 3 == 0)
            key[key.size() / 2] = static_cast<char>(i % 2 ? 0x7F : 0x80); // across the sign of a char
        keys.push_back(key);
    }
    keys.push_back(keys[5].substr(0, 8)); // a prefix ending at a word's end
    keys.push_back(keys[9].substr(0, 3));

    Walk written;
    {
        OpenTree t = openTree(path, textKeys);
        for (std::size_t i = 0; i < keys.size(); ++i)
            (void)t.tree->insertKeyAndValue(keys[i].c_str(), static_cast<RWoffset>(i));
        written = walkTree(*t.tree);
        t.close();
    }
    OpenTree t = openTree(path, textOrderBehind);
    ASSERT_TRUE(t.tree->isValid());
    EXPECT_EQ(walkTree(*t.tree), written);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        RWoffset value = RWNIL;
        EXPECT_TRUE(t.tree->findKeyAndValue(keys[i].c_str(), nullptr, value)) << i;
    }
    std::map<std::string, RWoffset, bool (*)(const std::string&, const std::string&)> model(
        [](const std::string& a, const std::string& b) {
            return std::strncmp(a.c_str(), b.c_str(), 16) < 0;
        });
    for (const auto& [key, value] : written)
        model.emplace(key.c_str(), value);
    std::vector<std::string> inOrder;
    for (const auto& [key, value] : written)
        inOrder.emplace_back(key.c_str());
    std::vector<std::string> expected;
    for (const auto& [key, value] : model)
        expected.push_back(key);
    EXPECT_EQ(inOrder, expected);
}

TEST(DiskFile, NewFileAndFirstTreeBytes)
{
    tltest::TempDir dir("disk-golden");
    const std::string path = dir.file("tree.dat");
    {
        OpenTree t = openTree(path, textKeys);
        ASSERT_EQ(t.tree->insertKeyAndValue("a", 7), 1);
        EXPECT_EQ(t.tree->baseLocation(), 40);
    }
    Bytes file = readFile(path);
    ASSERT_EQ(file.size(), 32u + 8 + 32 + 8 + 496);
    const Bytes head = {
        // file header: magic, version 1, header size 32, no free block,
        // root slot 40, end of data 0x240
        'T', 'L', 'F', 'M', 'G', 'R', '\r', '\n', 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,       //
        0xFF, 0xFF, 0xFF, 0xFF, 0x28, 0x00, 0x00, 0x00, 0x40, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        // block header: 32 bytes, "USED" ^ 40
        0x20, 0x00, 0x00, 0x00, 0x7D, 0x53, 0x45, 0x44,
        // tree header: "BTRE", version 1, key length 16, half order 10,
        // minimum fill 10, flags 0, height 1, root 0x50, 1 entry, node 492 bytes
        'B', 'T', 'R', 'E', 0x01, 0x00, 0x10, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00,     //
        0x50, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xEC, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        // block header: 496 bytes, "USED" ^ 0x50
        0xF0, 0x01, 0x00, 0x00, 0x05, 0x53, 0x45, 0x44,
        // node: "BTND", 1 key, leaf, key "a" padded to 16 bytes
        'B', 'T', 'N', 'D', 0x01, 0x00, 0x00, 0x00, 'a', 0, 0, 0, 0, 0, 0, 0, //
        0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(sameBytes(head, std::span(file).first(head.size())));
    EXPECT_EQ(le32(file, 80 + nodeValues16), 7u);
}

TEST(DiskFile, FreedSpaceIsMergedReusedAndKeptAcrossReopen)
{
    tltest::TempDir dir("disk-free");
    const std::string path = dir.file("blocks.dat");
    {
        RWFileManager f(path.c_str());
        ASSERT_TRUE(f.isValid());
        EXPECT_EQ(f.allocate(1), 40); // rounded up to 8
        EXPECT_EQ(f.allocate(16), 56);
        EXPECT_EQ(f.allocate(20), 80); // rounded up to 24
        EXPECT_EQ(f.allocate(8), 112);
        EXPECT_EQ(f.endData(), 120);
        EXPECT_EQ(f.blockSize(80), 24u);

        ASSERT_TRUE(f.deallocate(56));
        ASSERT_TRUE(f.deallocate(40));  // merges with the block above: 8 + 8 + 16 bytes at 40
        EXPECT_FALSE(f.deallocate(56)); // already free, inside the merged block
        EXPECT_EQ(f.status(), RWFileManager::Status::badBlock);
        EXPECT_FALSE(f.deallocate(84)); // not a block start
        EXPECT_FALSE(f.deallocate(4096));
        EXPECT_EQ(f.blockSize(40), 0u);
        EXPECT_FALSE(f.Error()); // refused frees do not fail the file
    }
    {
        RWFileManager f(path.c_str());
        ASSERT_TRUE(f.isValid()) << RWFileManager::statusText(f.status());
        EXPECT_EQ(f.allocate(8), 40);  // first fit splits the merged block...
        EXPECT_EQ(f.allocate(16), 56); // ...and its rest fits exactly
        EXPECT_EQ(f.allocate(8), 128); // nothing free is left: the end grows

        // Freeing the blocks at the end gives the space back to the end.
        ASSERT_TRUE(f.deallocate(128));
        ASSERT_TRUE(f.deallocate(80));
        ASSERT_TRUE(f.deallocate(112));
        EXPECT_EQ(f.endData(), 80 - 8);
    }
    RWFileManager f(path.c_str());
    ASSERT_TRUE(f.isValid());
    EXPECT_EQ(f.endData(), 72);
    EXPECT_EQ(le32(readFile(path), fileFreeList), 0xFFFFFFFFu);
}

// A block freed and handed out again as part of a larger block must not be
// freed a second time through its old offset: its old header would make a
// free block inside the new one, and the next allocation would overlap it.
TEST(DiskFile, StaleOffsetOfSpaceHandedOutAgainIsRefused)
{
    struct Case {
        const char* name;
        bool reopen; ///< the second free comes after reopening the file
        bool keepLast; ///< a block after the pair keeps it off the end of data
    };
    const Case cases[] = {
        {"given back to the end", false, false},
        {"given back to the end, reopened", true, false},
        {"merged in the free list", false, true},
        {"merged in the free list, reopened", true, true},
    };
    tltest::TempDir dir("disk-stale");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("blocks.dat");
        std::filesystem::remove(path);
        auto f = std::make_unique<RWFileManager>(path.c_str());
        ASSERT_TRUE(f->isValid());
        const RWoffset a = f->allocate(16);
        const RWoffset b = f->allocate(16);
        if (c.keepLast) {
            ASSERT_NE(f->allocate(8), RWNIL);
        }
        ASSERT_TRUE(f->deallocate(b));
        ASSERT_TRUE(f->deallocate(a));
        const RWoffset big = f->allocate(40); // over both, b's old header inside
        ASSERT_EQ(big, a);
        if (c.reopen) {
            f.reset();
            f = std::make_unique<RWFileManager>(path.c_str());
            ASSERT_TRUE(f->isValid());
        }

        EXPECT_FALSE(f->deallocate(b));
        EXPECT_EQ(f->status(), RWFileManager::Status::badBlock);
        EXPECT_EQ(f->blockSize(b), 0u);
        EXPECT_FALSE(f->Error());
        EXPECT_EQ(f->blockSize(big), 40u);
        const RWoffset next = f->allocate(8);
        ASSERT_NE(next, RWNIL);
        EXPECT_GE(next, big + 40 + 8) << "a new block overlaps the live one";
        ASSERT_TRUE(f->deallocate(next));
        ASSERT_TRUE(f->deallocate(big));
        EXPECT_FALSE(f->deallocate(big)) << "a double free is refused";
    }
}

TEST(DiskFile, RewritingValuesOfOneSizeDoesNotGrowTheFile)
{
    // A store's update: write the new block, repoint the key, free the old.
    tltest::TempDir dir("disk-reuse");
    const std::string path = dir.file("values.dat");
    OpenTree t = openTree(path, byteKeys);
    std::vector<std::uint8_t> payload(101);
    RWoffset endAfterFirstRewrite = 0;
    for (int round = 0; round < 60; ++round) {
        for (std::uint32_t k = 0; k < 40; ++k) {
            Key key = makeKey(byteKeys, k);
            RWoffset block = t.file->allocate(static_cast<std::uint32_t>(payload.size()) - k % 3);
            ASSERT_NE(block, RWNIL);
            std::fill(payload.begin(), payload.end(), static_cast<std::uint8_t>(round));
            ASSERT_TRUE(t.file->writeBlock(block, std::span(payload).first(payload.size() - k % 3)));
            RWoffset old = t.tree->findValue(key.arg.data());
            if (old == RWNIL) {
                ASSERT_EQ(t.tree->insertKeyAndValue(key.arg.data(), block), 1);
            } else {
                ASSERT_TRUE(t.tree->replaceValue(key.arg.data(), block));
                ASSERT_TRUE(t.file->deallocate(old));
            }
        }
        if (round == 1)
            endAfterFirstRewrite = t.file->endData();
    }
    EXPECT_EQ(t.file->endData(), endAfterFirstRewrite);
    EXPECT_EQ(t.file->size(), endAfterFirstRewrite);

    std::vector<std::uint8_t> back(98);
    ASSERT_TRUE(t.file->readBlock(t.tree->findValue(makeKey(byteKeys, 5).arg.data()), back));
    EXPECT_EQ(back.front(), 59);
    EXPECT_EQ(back.back(), 59);
}

TEST(DiskFile, ClearFreesEveryNodeAndEraseResetsTheFile)
{
    tltest::TempDir dir("disk-clear");
    const std::string path = dir.file("tree.dat");
    OpenTree t = openTree(path, textKeys);
    for (std::uint32_t i = 0; i < 500; ++i)
        ASSERT_EQ(t.tree->insertKeyAndValue(makeKey(textKeys, i).arg.c_str(), i), 1);
    ASSERT_EQ(t.tree->height(), 3u);
    ASSERT_TRUE(t.tree->clear());
    EXPECT_EQ(t.tree->entries(), 0u);
    EXPECT_EQ(t.file->endData(), RWFileManager::firstBlock + treeHeaderBlock);
    EXPECT_EQ(t.tree->findValue("1"), RWNIL);
    ASSERT_EQ(t.tree->insertKeyAndValue("1", 1), 1);

    t.tree.reset();
    ASSERT_TRUE(t.file->Erase());
    EXPECT_EQ(t.file->start(), RWNIL);
    EXPECT_EQ(t.file->size(), 32);
    t.close();
    t = openTree(path, textKeys);
    EXPECT_TRUE(t.tree->isValid());
    EXPECT_EQ(t.tree->entries(), 0u);
}

TEST(DiskFile, TreeMustMatchTheParametersItWasMadeWith)
{
    tltest::TempDir dir("disk-params");
    const std::string path = dir.file("tree.dat");
    {
        OpenTree t = openTree(path, textKeys);
        ASSERT_EQ(t.tree->insertKeyAndValue("k", 1), 1);
    }
    OpenTree t = openTree(path, byteKeys);
    EXPECT_FALSE(t.tree->isValid());
    EXPECT_EQ(t.tree->status(), RWBTreeOnDisk::Status::badHeader);
    RWoffset value = 0;
    EXPECT_EQ(t.tree->insertKeyAndValue(makeKey(byteKeys, 1).arg.data(), 2), 0);
    EXPECT_FALSE(t.tree->findKeyAndValue(makeKey(byteKeys, 1).arg.data(), nullptr, value));

    // A second tree at its own start offset, beside the one in the root slot.
    RWFileManager f(path.c_str());
    RWBTreeOnDisk second(f, 10, RWBTreeOnDisk::alwaysCreate, 48, 1, f.start());
    ASSERT_TRUE(second.isValid());
    ASSERT_EQ(second.insertKeyAndValue(makeKey(byteKeys, 1).arg.data(), 2), 1);
    RWBTreeOnDisk again(f, 10, RWBTreeOnDisk::autoCreate, 48, 1, second.baseLocation());
    EXPECT_EQ(again.findValue(makeKey(byteKeys, 1).arg.data()), 2);
    RWBTreeOnDisk first(f, 10, RWBTreeOnDisk::autoCreate, 16, 0);
    EXPECT_EQ(first.findValue("k"), 1);
}

// A valid file to damage: a tree of 150 text keys whose values are blocks,
// with every tenth value freed again so the free list has entries in the
// middle of the data.
struct Sample {
    tltest::TempDir dir{"disk-damage"};
    std::string path;
    Bytes bytes;
    std::uint32_t root = 0;
    std::uint32_t leaf = 0;
    std::uint32_t valueBlock = 0;
};

Sample makeSample()
{
    Sample s;
    s.path = s.dir.file("sample.dat");
    {
        OpenTree t = openTree(s.path, textKeys);
        std::vector<RWoffset> blocks;
        for (std::uint32_t i = 0; i < 150; ++i) {
            blocks.push_back(t.file->allocate(24));
            EXPECT_EQ(t.tree->insertKeyAndValue(makeKey(textKeys, i).arg.c_str(), blocks.back()), 1);
        }
        for (std::size_t i = 5; i < blocks.size(); i += 10) {
            EXPECT_TRUE(t.file->deallocate(blocks[i]));
        }
        EXPECT_EQ(t.tree->height(), 2u);
    }
    s.bytes = readFile(s.path);
    std::uint32_t base = le32(s.bytes, fileStart);
    s.root = le32(s.bytes, base + treeRoot);
    s.leaf = le32(s.bytes, s.root + nodeKids16);
    s.valueBlock = le32(s.bytes, s.leaf + nodeValues16);
    return s;
}

TEST(DiskFile, DamagedFilesAreRefusedCleanly)
{
    using FM = RWFileManager::Status;
    using BT = RWBTreeOnDisk::Status;
    struct Case {
        const char* name;
        void (*damage)(Sample&);
        FM file; // status of the manager after opening
        BT tree; // status of the tree after opening
        BT walk; // status of the tree after a full walk
    };
    const Case cases[] = {
        {"intact", [](Sample&) {}, FM::ok, BT::ok, BT::ok},
        {"empty file is a new file", [](Sample& s) { s.bytes.clear(); }, FM::ok, BT::ok, BT::ok},
        {"shorter than the header", [](Sample& s) { s.bytes.resize(20); }, FM::truncated, BT::badFile,
         BT::badFile},
        {"bad magic", [](Sample& s) { s.bytes[0] = 'X'; }, FM::badHeader, BT::badFile, BT::badFile},
        {"unknown version", [](Sample& s) { putLe32(s.bytes, 8, 2); }, FM::badHeader, BT::badFile,
         BT::badFile},
        {"data cut short", [](Sample& s) { s.bytes.resize(le32(s.bytes, fileEndData) - 100); }, FM::truncated,
         BT::badFile, BT::badFile},
        {"end of data not aligned",
         [](Sample& s) { putLe32(s.bytes, fileEndData, le32(s.bytes, fileEndData) - 4); }, FM::badHeader,
         BT::badFile, BT::badFile},
        {"root slot outside the data", [](Sample& s) { putLe32(s.bytes, fileStart, 0x7FFFFFF0); },
         FM::badHeader, BT::badFile, BT::badFile},
        {"free list points past the end",
         [](Sample& s) { putLe32(s.bytes, fileFreeList, le32(s.bytes, fileEndData) + 64); }, FM::badFreeList,
         BT::badFile, BT::badFile},
        {"free list loops to itself",
         [](Sample& s) {
             std::uint32_t first = le32(s.bytes, fileFreeList);
             putLe32(s.bytes, first, first);
         },
         FM::badFreeList, BT::badFile, BT::badFile},
        {"free list loops back",
         [](Sample& s) {
             std::uint32_t first = le32(s.bytes, fileFreeList);
             std::uint32_t second = le32(s.bytes, first);
             putLe32(s.bytes, second, first);
         },
         FM::badFreeList, BT::badFile, BT::badFile},
        {"free block size past the end",
         [](Sample& s) { putLe32(s.bytes, le32(s.bytes, fileFreeList) - 8, 0x00100000); }, FM::badFreeList,
         BT::badFile, BT::badFile},
        {"free list points at a used block", [](Sample& s) { putLe32(s.bytes, fileFreeList, s.valueBlock); },
         FM::badFreeList, BT::badFile, BT::badFile},
        {"tree header magic", [](Sample& s) { s.bytes[le32(s.bytes, fileStart)] = 'X'; }, FM::ok,
         BT::badHeader, BT::badHeader},
        {"tree height beyond the root",
         [](Sample& s) { putLe16(s.bytes, le32(s.bytes, fileStart) + treeHeight, 3); }, FM::ok, BT::badNode,
         BT::badNode},
        {"root key count too large", [](Sample& s) { putLe16(s.bytes, s.root + nodeCount, 0xFFFF); }, FM::ok,
         BT::badNode, BT::badNode},
        {"leaf key count too large", [](Sample& s) { putLe16(s.bytes, s.leaf + nodeCount, 21); }, FM::ok,
         BT::ok, BT::badNode},
        {"child loops to its parent", [](Sample& s) { putLe32(s.bytes, s.root + nodeKids16, s.root); },
         FM::ok, BT::ok, BT::badNode},
        {"child points at a value block",
         [](Sample& s) { putLe32(s.bytes, s.root + nodeKids16 + 4, s.valueBlock); }, FM::ok, BT::ok,
         BT::badNode},
        {"child points outside the file",
         [](Sample& s) { putLe32(s.bytes, s.root + nodeKids16 + 8, 0xFFFFFFF0); }, FM::ok, BT::ok,
         BT::badNode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sample s = makeSample();
        c.damage(s);
        writeFile(s.path, s.bytes);
        {
            RWFileManager f(s.path.c_str());
            EXPECT_EQ(f.status(), c.file) << RWFileManager::statusText(f.status());
            EXPECT_EQ(static_cast<bool>(f.isValid()), c.file == FM::ok);
            EXPECT_EQ(static_cast<bool>(f.Error()), c.file != FM::ok);
            if (c.file != FM::ok) {
                EXPECT_EQ(f.allocate(8), RWNIL);
                EXPECT_FALSE(f.deallocate(s.valueBlock));
                EXPECT_EQ(f.status(), c.file); // the reason stays
            }
            RWBTreeOnDisk tree(f, 10, RWBTreeOnDisk::autoCreate, 16, 0);
            tree.setComparison(std::strncmp);
            EXPECT_EQ(tree.status(), c.tree) << RWBTreeOnDisk::statusText(tree.status());
            tree.applyToKeyAndValue(disktest::ignoreEntry, nullptr);
            EXPECT_EQ(tree.status(), c.walk) << RWBTreeOnDisk::statusText(tree.status());
            if (c.walk == BT::badNode) {
                // Damage is sticky until clear(), which starts an empty tree.
                EXPECT_EQ(tree.insertKeyAndValue("new", 1), 0);
                EXPECT_TRUE(tree.clear());
                EXPECT_EQ(tree.insertKeyAndValue("new", 1), 1);
                EXPECT_EQ(tree.findValue("new"), 1);
            }
        }
        writeFile(s.path, s.bytes);
        disktest::exerciseDiskStore(s.path.c_str());
    }
}

} // namespace

namespace {

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Registers a folder as private for one test and forgets it after.
struct PrivateFolder {
    explicit PrivateFolder(std::string path) : path_(std::move(path)) { RWFile::addPrivateDirectory(path_); }
    ~PrivateFolder() { RWFile::removePrivateDirectory(path_); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    std::string path_;
};

} // namespace

TEST(DiskFile, APrivateFolderHoldsFilesInMemoryWithTheSameBytesAndResults)
{
    // The allocator and the B-tree over the same operations: the same file
    // whether it lives in an ordinary or in a private folder.
    tltest::TempDir plain("disk-plain");
    tltest::TempDir held("disk-private");
    const PrivateFolder folder(held.file(""));
    disktest::exerciseDiskStore(plain.file("store.dat").c_str());
    disktest::exerciseDiskStore(held.file("store.dat").c_str());
    const std::string expected = fileBytes(plain.file("store.dat"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(fileBytes(held.file("store.dat")), expected);

    const std::string path = held.file("values.dat");
    {
        RWFile file(path.c_str());
        ASSERT_TRUE(file.isValid());
        EXPECT_TRUE(file.Write(std::uint32_t{0x11223344}));
        EXPECT_TRUE(file.SeekTo(10)); // past the end: the gap reads as zeros
        EXPECT_TRUE(file.Write(std::int16_t{-2}));
        EXPECT_EQ(file.size(), 12);
        EXPECT_EQ(fileBytes(path), ""); // nothing written back before Flush
        EXPECT_TRUE(file.Flush());
        EXPECT_EQ(fileBytes(path), std::string("\x44\x33\x22\x11\0\0\0\0\0\0\xFE\xFF", 12));
        std::uint32_t gap = 1;
        EXPECT_TRUE(file.SeekTo(4)); // and so it does through the file
        EXPECT_TRUE(file.Read(gap));
        EXPECT_EQ(gap, 0u);
        EXPECT_TRUE(file.SeekTo(2));
        EXPECT_TRUE(file.Write(std::uint8_t{0x55}));
        std::uint32_t v = 0;
        EXPECT_TRUE(file.SeekTo(0));
        EXPECT_TRUE(file.Read(v));
        EXPECT_EQ(v, 0x11553344u);
        // Reading past the end fails as on any file.
        EXPECT_TRUE(file.SeekTo(10));
        EXPECT_FALSE(file.Read(v));
        EXPECT_TRUE(file.Error());
    }
    // Closing writes back what changed.
    EXPECT_EQ(fileBytes(path), std::string("\x44\x33\x55\x11\0\0\0\0\0\0\xFE\xFF", 12));
    {
        RWFile reading(path.c_str(), "rb");
        std::int16_t last = 0;
        EXPECT_TRUE(reading.SeekTo(10));
        EXPECT_TRUE(reading.Read(last));
        EXPECT_EQ(last, -2);
        EXPECT_FALSE(reading.Write(std::uint8_t{1})); // opened for reading only
        EXPECT_TRUE(reading.Error());
    }
    {
        RWFile file(path.c_str());
        EXPECT_TRUE(file.Erase());
        EXPECT_EQ(file.size(), 0);
        EXPECT_TRUE(file.Write(std::uint8_t{7}));
    }
    EXPECT_EQ(fileBytes(path), "\x07");
    // Only files directly in the folder are held.
    std::filesystem::create_directory(held.file("sub"));
    {
        RWFile nested(held.file("sub/n.dat").c_str());
        EXPECT_TRUE(nested.Write(std::uint8_t{9}));
        EXPECT_TRUE(nested.Flush());
    }
    EXPECT_EQ(fileBytes(held.file("sub/n.dat")), "\x09");
}

// Closing is where the last bytes of a file reach the disk: its result
// tells an owner whether they did.
TEST(DiskFile, CloseReportsWhetherTheLastBytesWereWritten)
{
    tltest::TempDir plain("disk-close");
    tltest::TempDir held("disk-close-private");
    const PrivateFolder folder(held.file(""));
    for (const std::string& path : {plain.file("a.dat"), held.file("a.dat")}) {
        SCOPED_TRACE(path);
        RWFile file(path.c_str());
        ASSERT_TRUE(file.Write(std::uint32_t{0x01020304}));
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(file.isValid());
        EXPECT_EQ(fileBytes(path), std::string("\x04\x03\x02\x01", 4));
        EXPECT_TRUE(file.Close()) << "closing again has nothing to do";
    }
    // A full disk takes the bytes into stdio's buffer and refuses them at the close.
    RWFile full("/dev/full", "wb");
    ASSERT_TRUE(full.isValid());
    ASSERT_TRUE(full.Write(std::uint32_t{1}));
    EXPECT_FALSE(full.Close());
    EXPECT_TRUE(full.Error());
}

TEST(DiskFile, AManagerKeepsTheSystemsReasonForAFailure)
{
    tltest::TempDir dir("disk-reason");
    const PrivateFolder folder(dir.file(""));
    // A held file reaches the disk at the close: its reason shows there.
    RWFileManager held(dir.file("a.dat").c_str());
    ASSERT_TRUE(held.isValid());
    EXPECT_TRUE(held.Close());
    EXPECT_EQ(held.systemError(), 0);
    struct Case {
        const char* name;
        std::string path;
        const char* mode;
        int reason;
    };
    const Case cases[] = {
        {"a full disk", "/dev/full", "wb+", ENOSPC},
        {"a missing folder", dir.file("missing/a.dat"), "rb+", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::filesystem::exists("/dev/full") && c.reason == ENOSPC)
            continue;
        RWFileManager file(c.path.c_str(), c.mode);
        EXPECT_FALSE(file.isValid());
        EXPECT_EQ(file.systemError(), c.reason);
    }
}

TEST(DiskFile, AFileInMemoryGetsTheBytesOfAFileAndMakesNone)
{
    // One sequence of writes, overwrites, patches, a gap and an erase: the
    // same bytes and results whether a file or memory holds them.
    const auto writeAll = [](RWFile& f) {
        const std::int16_t shorts[] = {-1, 2, 3};
        const float floats[] = {1.5f, -0.25f};
        bool ok = f.Write(std::uint32_t{0xDEADBEEF}) && f.Write('x') && f.Write(2.5) && f.Write(shorts, 3) &&
                  f.Write("abc", 3) && f.Write(floats, 2);
        ok = ok && f.SeekTo(40) && f.Write(std::uint16_t{0x1234}) && f.patch(4, 7u, 9u) && f.SeekTo(1) &&
             f.Write(std::uint8_t{0x55}) && f.SeekToEnd() && f.Write(std::int32_t{-3});
        return ok && f.CurOffset() == 46 && f.size() == 46 && f.Flush();
    };
    tltest::TempDir dir("disk-memory");
    const std::string path = dir.file("plain.dat");
    {
        RWFile file(path.c_str(), "wb");
        ASSERT_TRUE(writeAll(file));
    }
    RWFile memory(RWFile::InMemory{});
    ASSERT_TRUE(memory.isValid());
    ASSERT_TRUE(writeAll(memory));
    std::size_t size = 0;
    const std::uint8_t* bytes = memory.heldBytes(size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), fileBytes(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")), {}), 1);

    // Read back, bounded as any file.
    std::uint32_t first = 0;
    std::uint16_t atGap = 0;
    EXPECT_TRUE(memory.SeekTo(0) && memory.Read(first));
    EXPECT_EQ(first, 0xDEAD55EFu);
    EXPECT_TRUE(memory.SeekTo(40) && memory.Read(atGap));
    EXPECT_EQ(atGap, 0x1234u);
    EXPECT_TRUE(memory.SeekTo(44));
    EXPECT_FALSE(memory.Read(first));
    EXPECT_TRUE(memory.Error());
    memory.ClearErr();
    EXPECT_TRUE(memory.Erase());
    EXPECT_EQ(memory.size(), 0);
    EXPECT_TRUE(memory.Eof());
    EXPECT_TRUE(memory.Write(std::uint8_t{7}));
    EXPECT_EQ(memory.heldBytes(size)[0], 7);
    EXPECT_EQ(size, 1u);
}

TEST(DiskFile, AHeldManagerKeepsItsHeaderBackAndEndsWithTheBytesOfAPlainFile)
{
    // Blocks read before their owner writes them, the root set and a last
    // block given back, a failed read outstanding at close: the held file
    // answers as the plain one and ends with its bytes, header included.
    const auto run = [](const std::string& path, bool fail) {
        std::vector<std::string> log;
        RWFileManager file(path.c_str());
        const RWoffset a = file.allocate(20);
        std::uint8_t read[24] = {1};
        log.push_back(std::to_string(file.readBlock(a, read)) + " " + std::to_string(read[23]));
        const std::uint8_t some[5] = {1, 2, 3, 4, 5};
        log.push_back(std::to_string(file.writeBlock(a, some)));
        const RWoffset b = file.allocate(100);
        log.push_back(std::to_string(file.setStart(b)) + " " + std::to_string(file.blockSize(b)));
        const RWoffset c = file.allocate(40);
        log.push_back(std::to_string(file.deallocate(c)) + " " + std::to_string(file.endData()));
        log.push_back(std::to_string(file.readBlock(a, read)) + " " + std::to_string(read[4]));
        if (fail) {
            std::uint8_t past[4];
            file.SeekTo(file.size());
            file.Read(past, sizeof past);
        }
        return log;
    };
    for (const bool fail : {false, true}) {
        tltest::TempDir plain("manager-plain");
        tltest::TempDir held("manager-held");
        const PrivateFolder folder(held.file(""));
        const auto expected = run(plain.file("m.dat"), fail);
        EXPECT_EQ(run(held.file("m.dat"), fail), expected);
        EXPECT_EQ(expected[0], "1 0");
        const std::string bytes = fileBytes(plain.file("m.dat"));
        EXPECT_EQ(fileBytes(held.file("m.dat")), bytes) << "with a failed read: " << fail;
        RWFileManager reopened(held.file("m.dat").c_str());
        ASSERT_TRUE(reopened.isValid());
        EXPECT_EQ(reopened.start(), RWFileManager::firstBlock + 24 + 8);
        EXPECT_EQ(reopened.blockSize(reopened.start()), 104u);
    }
}

TEST(DiskFile, HeldBytesAreTakenWithinTheFileAndTheLimitOnly)
{
    // What a reader takes in place: bytes within the file and the limit in
    // force; otherwise nothing is read, nothing fails and the position stays.
    RWFile memory(RWFile::InMemory{});
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(memory.Write(bytes, sizeof bytes) && memory.SeekTo(2));
    const std::uint8_t* p = memory.takeHeld(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(RWFile::le32(p), 0x06050403u);
    EXPECT_EQ(memory.CurOffset(), 6);
    EXPECT_EQ(memory.takeHeld(3), nullptr) << "past the end";
    EXPECT_EQ(memory.CurOffset(), 6);
    EXPECT_EQ(memory.remaining(), 2u);

    ASSERT_TRUE(memory.SeekTo(0));
    memory.pushLimit(3);
    EXPECT_EQ(memory.remaining(), 3u);
    EXPECT_EQ(memory.takeHeld(4), nullptr) << "past the limit";
    EXPECT_FALSE(memory.checkCount(2, 2));
    EXPECT_TRUE(memory.Error()) << "a count the limit cannot hold fails the file";
    memory.ClearErr();
    EXPECT_NE(memory.takeHeld(3), nullptr);
    EXPECT_EQ(memory.remaining(), 0u);
    memory.popLimit();
    p = memory.takeHeld(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(RWFile::le16(p), 0x0504u);
    EXPECT_FALSE(memory.Error());

    memory.SetError();
    ASSERT_TRUE(memory.SeekTo(0));
    EXPECT_EQ(memory.takeHeld(1), nullptr) << "after an error";

    // A file read through stdio holds nothing to take; reads go on as ever.
    tltest::TempDir dir("take-plain");
    RWFile plain(dir.file("plain.dat").c_str());
    ASSERT_TRUE(plain.Write(bytes, sizeof bytes) && plain.SeekTo(0));
    EXPECT_EQ(plain.takeHeld(1), nullptr);
    std::uint32_t first = 0;
    EXPECT_TRUE(plain.Read(first));
    EXPECT_EQ(first, 0x04030201u);
}
