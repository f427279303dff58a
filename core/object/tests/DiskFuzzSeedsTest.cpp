// The seed inputs of the disk-composite and object-restore fuzz targets,
// made from library classes only (the targets register nothing else). They
// are written with UPDATE_GOLDEN=1, which is how they are regenerated after
// a change of the stored forms; otherwise each committed seed is checked to
// still read back as written, so a stale corpus shows up here.

#include "DiskStoreSupport.h"
#include "GColorPaint.h"
#include "GGraphicBundle.h"
#include "GPen.h"
#include "GPersistableLong.h"
#include "GRGBColor.h"
#include "GRectangleGraphic.h"
#include "GResourceMapping.h"
#include "GResourceMappingList.h"
#include "GSelectionString.h"
#include "GSettingKeys.h"
#include "MAssociationList.h"
#include "MAttachedCompositeIterator.h"
#include "MPersistentAssociation.h"
#include "MPersistentCompositeOnDiskImp.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

using namespace disktest;

namespace {

using Lines = std::vector<std::string>;

bool updating()
{
    const char* update = std::getenv("UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

std::string seedDir(const char* corpus)
{
    return std::string(DRV_SOURCE_DIR) + "/core/object/fuzz/" + corpus + "/";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Class id and key of each object, children in braces.
std::string shape(const GObject* obj)
{
    if (!obj)
        return "null";
    std::string s = std::to_string(obj->isA()) + ":" + std::to_string(obj->key());
    if (obj->isComposite() && !dynamic_cast<const MPersistentCompositeOnDisk*>(obj)) {
        s += "{";
        std::unique_ptr<GObjectIterator> it(obj->newIterator());
        bool first = true;
        while ((*it)()) {
            s += (first ? "" : ",") + shape(it->key());
            first = false;
        }
        s += "}";
    }
    return s;
}

Lines shapes(const std::string& path)
{
    Lines out;
    auto h = openStore(path);
    MAttachedCompositeIterator it(*h);
    while (it())
        out.push_back(shape(it.current().get()));
    return out;
}

GObject* number(std::int32_t value, std::uint32_t key)
{
    auto* n = new GPersistableLong(value);
    n->setKey(key);
    return n;
}

struct DiskSeed {
    const char* name;
    std::function<void(MPersistentCompositeOnDisk& h, const std::string& scratch)> fill;
    Lines expected;
};

TEST(DiskFuzzSeeds, DiskCompositeSeedsReadBackAsWritten)
{
    const std::vector<DiskSeed> seeds = {
        {"empty.dsk", [](MPersistentCompositeOnDisk&, const std::string&) {}, {}},
        {"three-leaves.dsk",
         [](MPersistentCompositeOnDisk& h, const std::string&) {
             for (std::uint32_t k = 1; k <= 3; ++k)
                 add(h, number(static_cast<std::int32_t>(k * 10), k));
         },
         {"777:1", "777:2", "777:3"}},
        {"nested-composite.dsk",
         [](MPersistentCompositeOnDisk& h, const std::string&) {
             auto* inner = new MPersistentComposite(11);
             inner->append(number(2, 2));
             inner->append(number(3, 3));
             auto* outer = new MPersistentComposite(10);
             outer->append(number(1, 1));
             outer->append(inner);
             add(h, outer);
             add(h, number(4, 4));
         },
         {"752:10{777:1,752:11{777:2,777:3}}", "777:4"}},
        {"lists.dsk",
         [](MPersistentCompositeOnDisk& h, const std::string&) {
             auto* associations = new MAssociationList(20);
             associations->replace(new MPersistentAssociation(number(1, 0), new GSelectionString("A4", 26, 0u), 0u));
             associations->replace(new MPersistentAssociation(number(2, 0), new GSelectionString("A5", 25, 0u), 0u));
             auto* mappings = new GResourceMappingList(21);
             (void)mappings->addUnique(new GResourceMapping(300, 30, 3));
             add(h, associations);
             add(h, mappings);
         },
         {"772:20{771:0,771:0}", "1005:21{1004:0}"}},
        {"proxy.dsk",
         [](MPersistentCompositeOnDisk& h, const std::string& scratch) {
             // The nested file is gone when the seed is used: its proxy names nothing.
             MPersistentCompositeOnDisk nested(wide(scratch), 1, 30u);
             add(nested, number(5, 5));
             add(h, number(1, 1));
             h.appendRef(GCountedPtr(new MPersistentCompositeOnDisk(nested)));
         },
         {"777:1", "781:30"}},
    };
    StoreDir dir;
    for (const DiskSeed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const std::string committed = seedDir("corpus-disk") + seed.name;
        if (updating()) {
            const std::string made = dir.name("seed");
            {
                auto h = openStore(made);
                seed.fill(*h, dir.name("nested"));
            }
            writeFile(committed, readFile(made));
        }
        // Opening a store rewrites its index: read a copy, not the seed.
        const std::string copy = dir.name("copy");
        writeFile(copy, readFile(committed));
        EXPECT_EQ(shapes(copy), seed.expected) << "regenerate the seeds with UPDATE_GOLDEN=1";
    }
    // A store cut short: refused or read cleanly by the target.
    const std::string truncated = seedDir("corpus-disk") + "truncated.dsk";
    if (updating()) {
        const std::string whole = readFile(seedDir("corpus-disk") + "three-leaves.dsk");
        writeFile(truncated, whole.substr(0, whole.size() / 2));
    }
    EXPECT_FALSE(readFile(truncated).empty());
}

TEST(DiskFuzzSeeds, ACompositeRecordOnALeafBlockIsReadCleanly)
{
    // Damage that once leaked the children read back for the record: the
    // composite's key text names a leaf's block.
    StoreDir dir;
    const std::string committed = seedDir("corpus-disk") + "composite-record-on-leaf-block.dsk";
    if (updating()) {
        const std::string made = dir.name("seed");
        GCountedPtr leaf(number(4, 4));
        auto* composite = new MPersistentComposite(10);
        composite->append(number(1, 1));
        composite->append(number(2, 2));
        GCountedPtr keep(composite);
        {
            auto h = openStore(made);
            h->appendRef(keep);
            h->appendRef(leaf);
        }
        ASSERT_TRUE(pointKeyAt(made, composite->serial(), leaf->serial()));
        writeFile(committed, readFile(made));
    }
    const std::string copy = dir.name("copy");
    writeFile(copy, readFile(committed));
    EXPECT_EQ(shapes(copy), (Lines{"777:4", "777:4"})) << "regenerate the seeds with UPDATE_GOLDEN=1";
}

// A spooled page whose shapes share a pen, written once in the page file
// and named by the records after the first two; and the same page with one
// name changed to a member the file does not hold: read whole, and read up
// to the damaged record, which fails cleanly.
TEST(DiskFuzzSeeds, PageSeedsWithSharedMembersReadBackOrFailCleanly)
{
    const std::string shared = seedDir("corpus-disk") + "shared-members.dsk";
    const std::string missing = seedDir("corpus-disk") + "shared-member-missing.dsk";
    const std::string name = {0x53, 0x6D, 1, 0, 0, 0}; // member 1, the pen
    StoreDir dir;
    if (updating()) {
        const std::string made = dir.name("page");
        std::string bytes;
        {
            MPersistentCompositeOnDisk h(wide(made), 1, 0u); // temporary: shares members
            GCountedPtr pen(new GPen(1, new GColorPaint(new GRGBColor(0, 0, 0, 0)), SettingKey::pen));
            for (std::uint32_t k = 0; k < 4; ++k) {
                auto* bundle = new GGraphicBundle;
                bundle->setPen(static_cast<GAttribute*>(pen.get()));
                add(h, new GRectangleGraphic(GRect(0, 0, 10, 10), bundle, k));
            }
            h.detach();
            bytes = readFile(made);
        }
        writeFile(shared, bytes);
        const std::size_t at = bytes.find(name);
        ASSERT_NE(at, std::string::npos);
        bytes[at + 2] = 9; // member 9: not there
        writeFile(missing, bytes);
    }
    const std::string rect = std::to_string(GClassId::GRectangleGraphic);
    const std::string copy = dir.name("copy");
    writeFile(copy, readFile(shared));
    EXPECT_NE(readFile(shared).find(name), std::string::npos) << "regenerate the seeds with UPDATE_GOLDEN=1";
    EXPECT_EQ(shapes(copy), (Lines{rect + ":0", rect + ":1", rect + ":2", rect + ":3"}));
    writeFile(copy, readFile(missing));
    const Lines read = shapes(copy);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0], rect + ":0");
    EXPECT_EQ(read[2], "null");
}

// A page file whose records name their blocks in the index (a store of one
// run), and the same file with one record's offset moved off its block:
// read whole, and read up to the damaged record, which fails cleanly.
TEST(DiskFuzzSeeds, PlacedRecordSeedsReadBackOrFailCleanly)
{
    const std::string placed = seedDir("corpus-disk") + "placed-records.dsk";
    const std::string offBlock = seedDir("corpus-disk") + "placed-record-off-block.dsk";
    StoreDir dir;
    if (updating()) {
        const std::string made = dir.name("page");
        std::string bytes;
        std::string field;
        {
            MPersistentCompositeOnDisk h(wide(made), 1, 0u); // temporary: places its records
            add(h, number(10, 1));
            add(h, number(20, 2));
            auto* composite = new MPersistentComposite(3);
            composite->append(number(30, 4));
            add(h, composite);
            const auto* store = static_cast<MPersistentCompositeOnDiskImp*>(h.imp().get());
            const GRecord& second = *store->index().child(1);
            ASSERT_TRUE(second.placed());
            field = drvtest::LeBytes()
                        .u32(second.serial())
                        .u32(second.key())
                        .u32(static_cast<std::uint32_t>(second.block()))
                        .out;
            h.detach();
            bytes = readFile(made);
        }
        writeFile(placed, bytes);
        const std::size_t at = bytes.find(field);
        ASSERT_NE(at, std::string::npos);
        bytes[at + 8] = static_cast<char>(bytes[at + 8] + 1); // inside the block, no block's start
        writeFile(offBlock, bytes);
    }
    const std::string copy = dir.name("copy");
    writeFile(copy, readFile(placed));
    EXPECT_EQ(shapes(copy), (Lines{"777:1", "777:2", "752:3{777:4}"})) << "regenerate the seeds with UPDATE_GOLDEN=1";
    writeFile(copy, readFile(offBlock));
    const Lines read = shapes(copy);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], "777:1");
    EXPECT_EQ(read[1], "null");
}

TEST(DiskFuzzSeeds, RestoreSeedsNameFilesThatAreNoStores)
{
    // Handles whose names and delete flags come from the input: the restore
    // target must neither touch nor remove what they name.
    struct HandleSeed {
        const char* name;
        const char* path;
    };
    const HandleSeed seeds[] = {
        {"disk-handle.dev-null.bin", "/dev/null"},
        {"disk-handle.directory.bin", "."},
    };
    for (const HandleSeed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const std::string committed = seedDir("corpus") + seed.name;
        if (updating()) {
            drvtest::LeBytes body;
            body.objectPart(1, 0, 0).u32(1).u32(1).narrow(seed.path).u32(1);
            std::unique_ptr<RWCollectable> handle(drvtest::restoreRecord(
                drvtest::LeBytes().object(GClassId::MPersistentCompositeOnDisk, body.out).out,
                RWStreamFormat::binary));
            ASSERT_NE(handle, nullptr);
            writeFile(committed, drvtest::storeRecord(handle.get()));
        }
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(readFile(committed), RWStreamFormat::binary));
        auto* handle = dynamic_cast<MPersistentCompositeOnDisk*>(back.get());
        ASSERT_NE(handle, nullptr) << "regenerate the seeds with UPDATE_GOLDEN=1";
        EXPECT_EQ(handle->name(), RWCString(seed.path));
        EXPECT_EQ(handle->deleteOnDestroy(), 1);
        EXPECT_EQ(handle->state(), MPersistentCompositeOnDisk::detached);
    }
}

} // namespace
