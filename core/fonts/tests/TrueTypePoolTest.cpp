// The font-file pool with TrueType readers: holder counting, the
// dictionary of saved readers, saving and restoring font state with
// version conflicts, the table cache's stored form, and readers shared by
// several threads.

#include "BoundedCall.h"
#include "GDataBuffer.h"
#include "GFontInfo.h"
#include "GIdDictionary.h"
#include "GTTFontFile.h"
#include "GTTTableCache.h"
#include "SfntBuilder.h"
#include "SfntMemoryReader.h"
#include "StoredForms.h"
#include "TempDir.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using renderer::SfntMemoryReader;
using renderer::StandInFontFilePool;
using T = GTrueTypeReader::Table;

// Keeps `bytes` as a seed of the reader-section fuzz target (with UPDATE_GOLDEN).
void writeSeed(const std::string& name, const std::string& bytes)
{
    // Only a run with UPDATE_GOLDEN set writes to the source tree; in an ordinary run the bytes
    // are dropped here. trunc replaces an older seed of the same name, so no tail of longer old
    // content is left behind.
    if (std::getenv("UPDATE_GOLDEN"))
        std::ofstream(std::string(DRV_SOURCE_DIR) + "/core/fonts/fuzz/corpus-fontfilepool/" + name,
                      std::ios::binary | std::ios::trunc)
            << bytes;
}

// Glyph 0 is empty, glyph 1 is simple and glyph 2 is a composite naming glyph 1 twice, so
// preparing glyph 2 also brings in glyph 1's outline. Each call returns a new buffer. That matters
// because the pool shares readers by buffer, not by content: equal bytes from a second call get a
// second reader.
renderer::FontBytes smallFont()
{
    return std::make_shared<const std::vector<std::uint8_t>>(sfnt::build(sfnt::fontTables(
        {sfnt::Bytes{}, sfnt::simpleGlyph(3), sfnt::compositeGlyph({1, 1})}, {{'A', 1}, {'B', 2}})));
}

// Each test gets a new pool installed as the shared instance, with platform fonts 1 and 2 on the
// same bytes. Ownership is checked by counting live readers against the number taken in SetUp: a
// handle has one hold on its reader, the dictionary of saved readers has one, and the reader is
// deleted when the last hold goes.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool_ = new StandInFontFilePool;
        GFontFilePool::setInstance(pool_);
        pool_->registerFont(1, font_);
        pool_->registerFont(2, font_);
        live_ = SfntMemoryReader::liveCount();
    }
    // One test calls destroy() in its own body, so this call must also work when no pool is left.
    void TearDown() override { GFontFilePool::destroy(); }

    int created() const { return SfntMemoryReader::liveCount() - live_; }

    // The saved-reader section of a font state for `session`.
    std::string saved(GFontFilePool& pool, std::uint32_t session)
    {
        std::ostringstream os;
        {
            auto out = drvtest::openOutput(os, RWStreamFormat::binary);
            pool.save(*out, session);
        }
        return os.str();
    }
    int restore(GFontFilePool& pool, const std::string& bytes)
    {
        std::istringstream is(bytes);
        auto in = drvtest::openInput(is, RWStreamFormat::binary);
        return pool.restore(*in);
    }

    drvtest::TestPlatformFactory platform_;
    renderer::TrueTypeRegistration registration_;
    renderer::FontBytes font_ = smallFont();
    StandInFontFilePool* pool_ = nullptr;
    int live_ = 0;
};

TEST_F(PoolTest, HandlesOnOneFileShareOneReader)
{
    std::unique_ptr<GTTFontFile> a(pool_->fontFileFor(1));
    std::unique_ptr<GTTFontFile> b(pool_->fontFileFor(2));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->reader(), b->reader());
    EXPECT_EQ(a->reader()->useCount(), 2);
    EXPECT_EQ(pool_->entries(), 1u);
    EXPECT_EQ(pool_->fontFileFor(99), nullptr) << "an unknown platform font";
    EXPECT_NE(a->reader()->id(), 0u) << "id 0 stands for no reader";
    a.reset();
    EXPECT_EQ(created(), 1);
    b.reset();
    EXPECT_EQ(created(), 0) << "the last handle deletes the reader";
    EXPECT_EQ(pool_->entries(), 0u);
}

TEST_F(PoolTest, TheDictionaryKeepsMarkedReadersUntilTheirSessionGoes)
{
    std::unique_ptr<GTTFontFile> file(pool_->fontFileFor(1));
    GTrueTypeReader* reader = file->reader();
    const std::uint32_t id = reader->id();
    EXPECT_EQ(file->markForSaving(5), 1);
    // The first mark puts the reader in the dictionary and takes the count from 1 to 2. The second
    // finds it there and must not add a hold, because the dictionary gives back only one and the
    // reader would then never be deleted.
    EXPECT_EQ(file->markForSaving(5), 1);
    EXPECT_EQ(reader->useCount(), 2) << "the dictionary counts once";
    EXPECT_TRUE(pool_->contains(id));

    file.reset();
    EXPECT_EQ(created(), 1);
    EXPECT_EQ(reader->useCount(), 1);
    EXPECT_EQ(pool_->entries(), 0u) << "the platform entry goes with the last handle";

    // find takes the lowest version the caller accepts and adds a hold when it succeeds. A refused
    // call has to leave the count as it was, here at 1.
    GTrueTypeReader* found = pool_->find(id, reader->version() + 1);
    EXPECT_EQ(found, nullptr) << "an older reader is not found";
    EXPECT_EQ(reader->useCount(), 1);

    {
        // A handle restored by id and version finds the pooled reader.
        GTTFontFile original(pool_, reader);
        // The restored handle looks its reader up in the installed pool and takes a hold of its
        // own. The dictionary, original and restored make 3; both handles end with this block,
        // which leaves the dictionary's 1.
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(drvtest::storeRecord(&original)));
        auto* restored = dynamic_cast<GTTFontFile*>(back.get());
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->reader(), reader);
        EXPECT_EQ(reader->useCount(), 3);
    }
    EXPECT_EQ(reader->useCount(), 1);

    // A purge without a session, or for a session that loaded nothing but
    // others did, keeps it.
    reader->addLoadingSession(8);
    pool_->purge();
    pool_->releaseSession(9);
    EXPECT_EQ(created(), 1);
    // Session 8 is the only one recorded as loading the reader, so its release ends the
    // dictionary's hold and the count goes from 1 to 0. The saving mark for session 5 does not
    // keep the reader alive.
    pool_->releaseSession(8);
    EXPECT_EQ(created(), 0);
    EXPECT_FALSE(pool_->contains(id));
}

TEST_F(PoolTest, ReleaseAllGivesBackTheDictionarysShareOfEveryReader)
{
    std::unique_ptr<GTTFontFile> held(pool_->fontFileFor(1));
    GTrueTypeReader* reader = held->reader();
    EXPECT_EQ(held->markForSaving(5), 1);
    pool_->registerFont(3, smallFont()); // another file: a reader of its own
    std::unique_ptr<GTTFontFile> other(pool_->fontFileFor(3));
    ASSERT_NE(other->reader(), reader);
    const std::uint32_t otherId = other->reader()->id();
    EXPECT_EQ(other->markForSaving(5), 1);
    other.reset(); // now only the dictionary holds it
    EXPECT_EQ(created(), 2);

    // The first reader has two holds here, the handle's and the dictionary's, and the second has
    // only the dictionary's. Each loses one: 2 becomes 1, and 1 becomes 0, which deletes the
    // second reader. Its id was copied earlier because the reader can no longer be asked for it.
    pool_->releaseAll();
    EXPECT_FALSE(pool_->contains(reader->id()));
    EXPECT_FALSE(pool_->contains(otherId));
    EXPECT_EQ(reader->useCount(), 1) << "the handle's share stays";
    EXPECT_EQ(created(), 1) << "the reader only the dictionary held is deleted";
    pool_->releaseAll();
    EXPECT_EQ(reader->useCount(), 1) << "nothing left to give back";
}

TEST_F(PoolTest, SavingWritesOnlyTheSessionsMarksOnce)
{
    std::unique_ptr<GTTFontFile> file(pool_->fontFileFor(1));
    EXPECT_EQ(saved(*pool_, 5), std::string(4, '\0')) << "nothing marked: a count of 0";
    file->markForSaving(5);
    const std::string first = saved(*pool_, 5);
    EXPECT_GT(first.size(), 4u);
    // The section opens with a 32-bit count, low byte first. The length 4 is passed because the
    // literal contains zero bytes and would otherwise end after the first byte.
    EXPECT_EQ(first.substr(0, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(saved(*pool_, 5), std::string(4, '\0')) << "the first save used the mark";
    EXPECT_FALSE(file->reader()->isLocked());
}

TEST_F(PoolTest, RestoringMeetsReadersInMemoryByVersion)
{
    // The saved reader: id 40 with a cached cmap and the version given.
    auto savedReader = [this](std::uint32_t version) {
        // The reader is built in a pool of its own, so pool_ meets it only as bytes. source takes
        // r over in add() and deletes it when the lambda returns, which the created() check at the
        // end of the test depends on. Deleting view leaves the cached cmap in the reader.
        StandInFontFilePool source;
        auto* r = new SfntMemoryReader(40, font_);
        GDataBuffer* view = nullptr;
        r->readTable(0, T::cmap, 1, view);
        delete view;
        r->setVersion(version);
        // save() writes only the readers marked for the session it is given, so this number must
        // match the one passed to saved().
        r->addSavingSession(3);
        source.add(r);
        return saved(source, 3);
    };
    struct Case {
        const char* name;
        std::uint32_t pooledVersion;
        bool inUse;
        std::uint32_t savedVersion;
        bool replaced;
        bool merged;
    };
    // The first two rows differ only in whether a handle points at the pooled reader. Unused,
    // version 2 is deleted and the restored version 5 takes its place. In use, the object has to
    // stay for its handle, so it takes over version 5 and the cached cmap instead. In the last two
    // rows the pooled reader stays without a cmap.
    const Case cases[] = {
        {"higher version over an unused reader replaces it", 2, false, 5, true, false},
        {"higher version over a reader in use merges into it", 2, true, 5, false, true},
        {"equal version is discarded", 5, false, 5, false, false},
        {"lower version is discarded", 6, true, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = savedReader(c.savedVersion);
        if (c.savedVersion > c.pooledVersion)
            writeSeed("reader-40-version-5-with-cmap", bytes);
        auto* pooled = new SfntMemoryReader(40, font_);
        pooled->setVersion(c.pooledVersion);
        pool_->add(pooled);
        std::unique_ptr<GTTFontFile> handle(c.inUse ? pool_->newFileHandle(pooled) : nullptr);
        const int before = SfntMemoryReader::liveCount();

        std::istringstream is(bytes);
        auto in = drvtest::openInput(is, RWStreamFormat::binary);
        EXPECT_EQ(pool_->restore(*in), 1);
        EXPECT_EQ(SfntMemoryReader::liveCount(), before) << "one of the two is deleted";
        // take removes the reader from the dictionary without lowering its count, so the
        // dictionary's hold passes to the test, which gives it back by hand below. With a handle,
        // 2 becomes 1 and handle.reset() deletes the reader. Without one, 1 becomes 0 and the test
        // has to delete it.
        GTrueTypeReader* now = pool_->take(40);
        ASSERT_NE(now, nullptr);
        // After a replacement pooled points at a deleted reader, so it is compared here and not
        // dereferenced.
        EXPECT_EQ(now == pooled, !c.replaced);
        EXPECT_EQ(now->version(), std::max(c.pooledVersion, c.savedVersion));
        EXPECT_EQ(now->tableCache() && now->tableCache()->holds(T::cmap), c.replaced || c.merged);
        EXPECT_EQ(now->useCount(), c.inUse ? 2 : 1);
        now->setUseCount(static_cast<std::int16_t>(now->useCount() - 1));
        handle.reset();
        if (!c.inUse)
            delete now;
    }
    EXPECT_EQ(created(), 0);
}

// A reader section may hold any record. Those that are not readers filed
// under their own id are refused and fail the restore; the readers beside
// them are kept. A file handle asks the pool for its reader while it is
// restored, so the section must be read without the pool's lock.
TEST_F(PoolTest, RestoringRefusesRecordsThatAreNotReaders)
{
    auto* pooled = new SfntMemoryReader(40, font_);
    pool_->add(pooled);
    GTTFontFile handle(pool_, pooled);
    SfntMemoryReader misfiled(41, font_);
    GTTTableCache cache;
    struct Case {
        const char* name;
        GObject* record;
        std::uint32_t key;
    };
    const Case cases[] = {
        {"a file handle on a pooled reader", &handle, 40},
        {"a reader filed under another id", &misfiled, 42},
        {"a table cache", &cache, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SfntMemoryReader kept(50, font_);
        GIdDictionary section;
        section.insert(c.key, c.record);
        section.insert(50, &kept);
        std::ostringstream os;
        section.save(*drvtest::openOutput(os, RWStreamFormat::binary));
        // Both records are locals of the test, so they are taken out before the dictionary's
        // destructor runs.
        section.remove(c.key);
        section.remove(50);
        const int before = SfntMemoryReader::liveCount();
        if (c.record == &handle)
            writeSeed("file-handle-beside-reader-50", os.str());

        // Restoring the file handle calls back into the pool from inside restore. If restore held
        // the pool's lock at that moment, the call would never return, so the first attempt runs
        // under a time limit, and a failure ends the test before the unbounded call below can
        // hang.
        fonttest::expectReturnsWithin(
            1, [&] { return restore(*pool_, os.str()); }, 0);
        if (HasFailure())
            return;
        // This second restore finds reader 50 already pooled from the first at the same version
        // and discards the new copy. That is why the live count rises by 1 over the two calls, not
        // by 2.
        EXPECT_EQ(restore(*pool_, os.str()), 0);
        EXPECT_EQ(pooled->useCount(), 2) << "the dictionary's and the handle's";
        GTrueTypeReader* found = pool_->find(40, 0);
        EXPECT_EQ(found, pooled) << "still the pooled reader";
        pool_->releaseReader(found);
        EXPECT_FALSE(pool_->contains(42));
        EXPECT_FALSE(pool_->contains(43));
        EXPECT_EQ(SfntMemoryReader::liveCount(), before + 1) << "only the reader filed under its id came in";
        EXPECT_EQ(pool_->release(50), 1);
    }
    EXPECT_FALSE(pooled->isLocked());
}

TEST_F(PoolTest, AFontStateFileRecordsTheLoadingSession)
{
    std::unique_ptr<GTTFontFile> file(pool_->fontFileFor(1));
    const std::uint32_t id = file->reader()->id();
    file->markForSaving(5);
    drvtest::TempDir dir("ttpool");
    const RWWString path = drvtest::TestPlatformFactory::systemPath(dir / "state.fnt");
    EXPECT_EQ(pool_->saveToFile(path, 5), 1);
    file.reset();
    pool_->clear();
    EXPECT_EQ(created(), 0) << "clear gives back the dictionary's hold";
    EXPECT_GT(pool_->nextId(), id) << "ids keep rising after clear";

    EXPECT_EQ(pool_->restoreFromFile(path, 12), 1);
    GTrueTypeReader* r = pool_->find(id, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->useCount(), 2);
    EXPECT_EQ(r->loadingSessionCount(), 1u);
    // The count of 2 is the dictionary's hold plus the one find added. Setting it to 1 gives back
    // find's, so releasing session 12 can delete the reader.
    r->setUseCount(1);
    pool_->releaseSession(12);
    EXPECT_EQ(created(), 0);
    EXPECT_EQ(pool_->restoreFromFile(drvtest::TestPlatformFactory::systemPath(dir / "missing.fnt"), 12), 0);
}

TEST_F(PoolTest, AHandleOutlivingThePoolReleasesItsReaderDirectly)
{
    // A raw pointer is used because the handle has to be deleted after the pool. Its hold keeps
    // the reader alive through destroy(), and the handle must then drop the last hold without any
    // pool to ask.
    GTTFontFile* file = pool_->fontFileFor(1);
    GFontFilePool::destroy();
    EXPECT_EQ(created(), 1);
    delete file;
    EXPECT_EQ(created(), 0);
}

TEST_F(PoolTest, AReaderWithBothCachesHasAGoldenStoredForm)
{
    GObject::setSerialCounter(0x100); // the caches take serials as they are made
    SfntMemoryReader reader(77, font_);
    reader.setSerial(0x51);
    GDataBuffer* raw = nullptr;
    reader.readTable(0, T::maxp, 1, raw);
    delete raw;
    GFontInfo info{};
    // The 0 for rendering loads outlines only. Glyph 2 is a composite of glyph 1, so both outlines
    // enter the glyph cache; this is why glyph 1 can be read from the restored reader below
    // although it is not asked for here.
    reader.prepareGlyph(0, 2, 'B', 0, 16, info, 0);
    std::uint16_t advance = 0;
    std::int16_t bearing = 0;
    reader.horizontalMetrics(0, 1, advance, bearing);
    reader.extraMetrics2 = {1, -2, 3, 4};

    const std::string bytes = drvtest::storeRecord(&reader);
    EXPECT_EQ(bytes.size(), reader.recursiveStoreSize());
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/fonts/tests/golden/tt-reader.table-and-glyph-caches.bin",
                                           drvtest::toBytes(bytes)));
    for (const auto& f : drvtest::allStreamFormats) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<RWCollectable> back(
            drvtest::restoreRecord(drvtest::storeRecord(&reader, f.format), f.format));
        auto* r = dynamic_cast<SfntMemoryReader*>(back.get());
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->equalTo(&reader));
        EXPECT_EQ(r->id(), 77u);
        EXPECT_EQ(r->version(), reader.version());
        GDataBuffer* outline = nullptr;
        EXPECT_EQ(r->glyphData(0, 1, 1, outline), sfnt::simpleGlyph(3).size()) << "from the restored cache";
        delete outline;
    }
}

TEST_F(PoolTest, HandlesWithoutAReaderAnswerFailureAndStoreZeros)
{
    GTTFontFile none;
    none.setSerial(3);
    // The pointer starts as a non-null value that is never dereferenced, so finding null
    // afterwards proves that the failing call wrote to it.
    GDataBuffer* raw = reinterpret_cast<GDataBuffer*>(1);
    EXPECT_EQ(none.readTable(0, T::cmap, 1, raw), 0u);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(none.hasRequiredTables(0), 0);
    EXPECT_EQ(none.markForSaving(1), 0);
    drvtest::LeBytes body;
    body.objectPart(0, 3).u32(1).u32(0).u32(0);
    EXPECT_EQ(drvtest::storeRecord(&none), drvtest::LeBytes{}.object(859, body.out).out);
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(drvtest::storeRecord(&none)));
    EXPECT_EQ(dynamic_cast<GTTFontFile*>(back.get())->reader(), nullptr);
}

TEST(TableCache, StoredFormEntriesAndMerge)
{
    drvtest::TestPlatformFactory platform;
    GTTTableCache cache;
    cache.setSerial(9);
    auto* bytes = new std::uint8_t[3]{1, 2, 3};
    cache.put(T::head, new GDataBuffer(bytes, 3, GDataBuffer::Ownership::owned));
    cache.put(T::mort, new GDataBuffer(nullptr, 0, GDataBuffer::Ownership::owned));

    drvtest::LeBytes body;
    body.objectPart(0, 9).u32(1).u8(26).u32(2);
    // The 26 slots are written in table order. A slot starts with 1 if a table is held and 0 if
    // not, and a held one goes on with its size and bytes. So head takes 4 + 4 + 3 = 11 bytes,
    // mort 4 + 4 = 8, and the other 24 take 4 each. With the 9 opening bytes that makes 124.
    for (int i = 0; i < 26; ++i) {
        if (i == T::head)
            body.u32(1).u32(3).u8(1).u8(2).u8(3);
        else if (i == T::mort)
            body.u32(1).u32(0);
        else
            body.u32(0);
    }
    EXPECT_EQ(drvtest::storeRecord(&cache), drvtest::LeBytes{}.object(872, body.out).out);
    EXPECT_EQ(cache.binaryStoreSize() - 12, 9u + 24 * 4 + 11 + 8);

    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(drvtest::storeRecord(&cache)));
    auto* restored = dynamic_cast<GTTTableCache*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->equalTo(&cache));
    EXPECT_EQ(restored->count(), 2u);
    // A table known to be missing comes back as an empty buffer, not as null, so callers can tell
    // it from one that was never looked up.
    std::unique_ptr<GDataBuffer> missing(restored->get(T::mort));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->length(), 0u);

    // Merge moves what the taker lacks; a table held by both stays.
    GTTTableCache taker;
    auto* other = new std::uint8_t[1]{9};
    taker.put(T::head, new GDataBuffer(other, 1, GDataBuffer::Ownership::owned));
    // The two head tables have different sizes, 1 and 3, so a size of 1 afterwards shows that
    // taker kept its own. mort changes hands instead of being copied, so it leaves restored.
    taker.merge(*restored);
    EXPECT_EQ(taker.sizeOf(T::head), 1u);
    EXPECT_EQ(taker.holds(T::mort), 1);
    EXPECT_EQ(restored->holds(T::mort), 0);
    EXPECT_EQ(restored->holds(T::head), 1);
    EXPECT_EQ(taker.count(), 1u);

    // Damaged stored forms: another version leaves it empty; a size past
    // the input fails it; entries past the 26th are read and dropped.
    drvtest::LeBytes v2;
    v2.objectPart(0, 1).u32(2).u8(26).u32(0);
    std::unique_ptr<RWCollectable> two(drvtest::restoreRecord(drvtest::LeBytes{}.object(872, v2.out).out));
    if (auto* c = dynamic_cast<GTTTableCache*>(two.get())) {
        EXPECT_EQ(c->holds(T::head), 0);
    }
    drvtest::LeBytes huge;
    // One slot claims 0x7FFFFFFF bytes and the input ends right there. The test accepts no object
    // at all or one without the table, but not a slot marked as held.
    huge.objectPart(0, 1).u32(1).u8(1).u32(0).u32(1).u32(0x7FFFFFFF);
    std::unique_ptr<RWCollectable> bad(drvtest::restoreRecord(drvtest::LeBytes{}.object(872, huge.out).out));
    if (auto* c = dynamic_cast<GTTTableCache*>(bad.get())) {
        EXPECT_EQ(c->holds(0), 0);
    }
    drvtest::LeBytes many;
    // Slot i carries the single byte i, so finding 25 in slot 25 shows that the surplus slots 26
    // and 27 did not overwrite the last one.
    many.objectPart(0, 1).u32(1).u8(28).u32(0);
    for (int i = 0; i < 28; ++i)
        many.u32(1).u32(1).u8(static_cast<std::uint8_t>(i));
    std::unique_ptr<RWCollectable> extra(
        drvtest::restoreRecord(drvtest::LeBytes{}.object(872, many.out).out));
    auto* c = dynamic_cast<GTTTableCache*>(extra.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->bytesOf(25)[0], 25);
}

TEST_F(PoolTest, FourThreadsOnOneReaderNeverDeadlock)
{
    // This handle keeps one hold for the whole run, so the reader is not deleted between rounds
    // and all four threads keep meeting on the same object.
    std::unique_ptr<GTTFontFile> keep(pool_->fontFileFor(1));
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            GFontInfo info{};
            for (int n = 0; n < 150; ++n) {
                // Even threads ask for font 1 and then 2, odd ones for 2 and then 1. Both fonts
                // lead to one reader, so equalTo below compares that reader with itself while
                // other threads are using it, and must not block on a lock it already has.
                std::unique_ptr<GTTFontFile> a(pool_->fontFileFor(1 + t % 2));
                std::unique_ptr<GTTFontFile> b(pool_->fontFileFor(2 - t % 2));
                GDataBuffer* raw = nullptr;
                a->glyphData(0, 1, static_cast<std::uint16_t>(n % 3), raw);
                delete raw;
                a->prepareGlyph(0, 2, 'B', 1, 16, info, 0);
                EXPECT_TRUE(a->equalTo(b.get()));
                a->markForSaving(100 + t);
                // Six times per thread, at n = 0, 25 and so on to 125, a thread saves its own
                // session and restores it over the reader that is still in use.
                if (n % 25 == 0) {
                    std::string bytes = saved(*pool_, 100 + t);
                    restore(*pool_, bytes);
                    pool_->releaseSession(100 + t);
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(keep->reader()->isLocked(), 0);
    keep.reset();
    pool_->clear();
    EXPECT_EQ(created(), 0);
}

} // namespace
