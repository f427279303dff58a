// The font database of a render session: registering and finding shared
// implementations, the conflict rules of a restore, font-state files (both
// forms, damaged input, the loaded-file shortcut, clean-up) and the unique
// ids.

#include "FontTestDoubles.h"
#include "GFont.h"
#include "GFontDatabase.h"
#include "GFontFilePool.h"
#include "GIdDictionary.h"
#include "GTextString.h"
#include "RWFile.h"
#include "RWbistream.h"
#include "RWbostream.h"
#include "StoredForms.h"
#include "TestPlatformFactory.h"
#include "TestRenderSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using drvtest::LeBytes;
using fonttest::TestFontImp;

// Sets a small fixed set of metrics and leaves the other fields at their defaults. Tests pass
// different face names so that, after a restore, they can tell which of two implementations with
// one id is held.
GFontInfo infoNamed(const char* face)
{
    GFontInfo i;
    i.height = 20;
    i.ascent = 16;
    i.firstChar = 32;
    i.lastChar = 126;
    i.faceName = RWCString(face);
    return i;
}

// Reads the bytes untranslated. A file that cannot be opened gives an empty string rather than an
// error, so callers that index into the result check its size first.
std::string readHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream's destructor flushes and closes it on return, so the
// bytes are in place before a test loads the file.
void writeHost(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A session, its database, a font-file pool and files in the platform's
// temporary directory.
class FontDatabaseTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the platform factory already exists when the
    // pool is created. The destructor's body likewise destroys the pool while platform_ is still
    // alive.
    FontDatabaseTest() { GFontFilePool::create(); }
    ~FontDatabaseTest() override { GFontFilePool::destroy(); }

    GFontDatabase& db() { return *session_.fontDatabase(); }
    std::string host(const std::string& name) const { return platform_.tempHostDirectory() + "/" + name; }
    // The system's spelling of the file that host() names. The database is given this form and
    // file helpers the host form, so both must lead to the same file.
    RWWString path(const std::string& name) const
    {
        return drvtest::TestPlatformFactory::systemPath(host(name));
    }

    /// A new implementation with `glyphs` prepared glyphs; `id` when given.
    TestFontImp* font(std::int32_t glyphs, bool* deleted = nullptr, const char* face = "Serif",
                      std::int64_t id = -1)
    {
        // An implementation takes its id from the counter when it is constructed, so the counter
        // has to be set before the next line. The parameter is signed and 64 bits wide so that -1
        // can mean "take the next id" while 0 remains a valid request.
        if (id >= 0)
            GFontDatabase::setUniqueIdCounter(static_cast<std::uint32_t>(id));
        // The new object starts with no share. Until a handle or a registration takes one, nothing
        // owns it, so callers register it or wrap it in a GFont.
        auto* imp = new TestFontImp(3, infoNamed(face), GFontRequest{}, deleted);
        imp->setGlyphCount(glyphs);
        return imp;
    }

    /// A font-state file of the given implementations under the given ids,
    /// written as the database writes one (an empty pool section first).
    void writeState(const std::string& name,
                    const std::vector<std::pair<std::uint32_t, const GFontImp*>>& entries)
    {
        RWFile f(host(name).c_str(), "wb");
        // An ASSERT in a helper returns from the helper, not from the calling test. The failure is
        // recorded, but the caller goes on and its own load then fails too.
        ASSERT_TRUE(f.isValid());
        f.Write(std::uint32_t{0});
        f.Write(static_cast<std::uint32_t>(entries.size()));
        for (const auto& [id, imp] : entries) {
            f.Write(id);
            // Going through the base class pointer writes the object as a polymorphic record. The
            // id written just before it is separate from the one inside the object, which lets a
            // test file an implementation under a wrong id.
            f << static_cast<const RWCollectable*>(imp);
        }
        ASSERT_FALSE(f.Error());
    }

    /// Every entry is a font implementation under its own id; the count.
    std::uint32_t checkEntries(GFontDatabase& d)
    {
        std::uint32_t found = 0;
        // The tests that call this use ids below 64. An entry beyond the range would be missed by
        // the loop, which is why the total is compared with entries() afterwards.
        for (std::uint32_t id = 0; id < 64; ++id) {
            if (!d.contains(id))
                continue;
            ++found;
            // Asking for 0 glyphs accepts whatever count the entry has, so a null result here
            // means the entry is broken, not that it has too few glyphs.
            GFontImp* imp = d.findImplementation(id, 0);
            EXPECT_NE(imp, nullptr) << id;
            if (imp) {
                EXPECT_EQ(imp->uniqueId(), id);
                // Finding added a share for the caller. Giving it back leaves the entry's count as
                // it was, so the check does not keep an implementation from being purged or
                // replaced later.
                imp->releaseShare();
            }
        }
        EXPECT_EQ(found, d.entries()) << "ids beyond the checked range";
        return found;
    }

    // Members are destroyed in reverse order, so the session and its database go first and the
    // platform factory last.
    drvtest::TestPlatformFactory platform_;
    fonttest::FontTestRegistration registration_;
    drvtest::TestRenderSession session_;
};

TEST_F(FontDatabaseTest, RegisterFindRemoveAndRelease)
{
    bool deleted = false;
    TestFontImp* imp = font(5, &deleted);
    EXPECT_EQ(db().registerImplementation(imp), 1);
    // Registering the same object again also answers 1 but takes no further share. Otherwise one
    // release could not undo repeated registrations, and the object would never reach a count of
    // zero.
    EXPECT_EQ(db().registerImplementation(imp), 1);
    EXPECT_EQ(imp->shareCount(), 1) << "a share only for the first registration";
    EXPECT_EQ(db().entries(), 1u);
    EXPECT_EQ(db().contains(imp->uniqueId()), 1);

    struct FindCase {
        const char* name;
        std::int32_t held;   // glyph count of the held implementation
        std::uint32_t asked; // glyph count a restored handle saw
        bool found;
    };
    // The rows agree with comparing both counts as unsigned numbers: held 5 satisfies 4 and 5 but
    // not 6, while a held -1 becomes 0xFFFFFFFF and so satisfies even a request for 0xFFFFFFFF.
    const FindCase finds[] = {
        {"fewer asked", 5, 4, true},
        {"as many asked", 5, 5, true},
        {"more asked", 5, 6, false},
        {"a handle that saw 'not counted' needs a held 'not counted'", 5, 0xFFFFFFFFu, false},
        {"'not counted' satisfies any count", -1, 0xFFFFFFFFu, true},
    };
    for (const FindCase& c : finds) {
        SCOPED_TRACE(c.name);
        imp->setGlyphCount(c.held);
        // Taken anew in each row, so the check sees just the effect of this one search: one share
        // more when found, none when refused.
        const std::int16_t before = imp->shareCount();
        GFontImp* got = db().findImplementation(imp->uniqueId(), c.asked);
        EXPECT_EQ(got, c.found ? imp : nullptr);
        EXPECT_EQ(imp->shareCount(), before + (c.found ? 1 : 0)) << "the finder's share";
        if (got)
            got->releaseShare();
    }
    EXPECT_EQ(db().findImplementation(imp->uniqueId() + 1, 0), nullptr);

    // Removing takes the entry out without counting down, so the share the database had now
    // belongs to the caller, who has to release it.
    EXPECT_EQ(db().removeImplementation(imp->uniqueId()), imp);
    EXPECT_EQ(imp->shareCount(), 1) << "remove hands over the count as it is";
    EXPECT_EQ(db().removeImplementation(imp->uniqueId()), nullptr);
    imp->releaseShare(); // the database's share came along
    // releaseShare only counts down and leaves deletion to the holder: imp is at 0 shares here and
    // still usable. Registering it again brings it back to 1.
    db().registerImplementation(imp);
    {
        GFont handle(imp, &session_);
        // The handle raised the count to 2, so the database's release brings it to 1 and must not
        // delete. The handle's destructor at the end of the block drops the last share and deletes
        // the object.
        EXPECT_EQ(db().releaseImplementation(imp->uniqueId()), 1);
        EXPECT_FALSE(deleted) << "the handle still holds it";
    }
    EXPECT_TRUE(deleted);
}

// The callback decides with distinct objects in each role (read, held).
TEST_F(FontDatabaseTest, ConflictRules)
{
    // One call of the callback: the counts going in, the answer, and the counts both objects must
    // have afterwards. heldSharesAfter and readSharesAfter show where the database's share ends
    // up.
    struct Case {
        const char* name;
        int operation;
        std::int32_t heldGlyphs;
        std::int16_t heldShares;
        std::int32_t readGlyphs;
        int answer;
        std::int32_t heldGlyphsAfter;
        std::int16_t heldSharesAfter;
        std::int16_t readSharesAfter;
        bool adopted;
    };
    // For a conflict, answer 1 puts the read object in the held one's place and moves the share:
    // held goes from 1 to 0, read from 0 to 1. Answer 0 keeps the held object. With 3 shares on
    // the held one, replacing would leave handles on the old object, so its count rises from 2 to
    // 5 through adoption instead.
    const Case cases[] = {
        {"purge: only the database holds it", 1, 3, 1, 0, 1, 3, 0, 0, false},
        {"purge: a handle holds it too", 1, 3, 2, 0, 0, 3, 2, 0, false},
        {"restored entry gets the database's share", 3, 0, 0, 4, 1, 0, 0, 1, false},
        {"read one with as many glyphs is dropped", 5, 5, 1, 5, 0, 5, 1, 0, false},
        {"read one with fewer glyphs is dropped", 5, 7, 2, 3, 0, 7, 2, 0, false},
        {"held 'not counted' beats any count", 5, -1, 1, 9, 0, -1, 1, 0, false},
        {"more glyphs replace a held one only the database holds", 5, 2, 1, 5, 1, 2, 0, 1, false},
        {"more glyphs are absorbed by a held one handles share", 5, 2, 3, 5, 0, 5, 3, 0, true},
        {"an unknown operation", 7, 2, 1, 5, 0, 2, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both objects live on the stack, so the callback may change counts and give an answer but
        // must not delete either one. Acting on the answer is left to the code that calls it.
        TestFontImp held(0, infoNamed("A"), GFontRequest{});
        TestFontImp read(0, infoNamed("A"), GFontRequest{});
        held.setGlyphCount(c.heldGlyphs);
        held.setShareCount(c.heldShares);
        read.setGlyphCount(c.readGlyphs);
        int answer = 0;
        // The role that does not exist in an operation is passed as null: a purge query has no
        // read object, and an insertion has no held one. The callback must not touch the null
        // side.
        if (c.operation == GIdDictionary::purgeQuery)
            answer = GFontDatabase::resolveConflict(nullptr, &held, c.operation);
        else if (c.operation == GIdDictionary::inserted)
            answer = GFontDatabase::resolveConflict(&read, nullptr, c.operation);
        else
            answer = GFontDatabase::resolveConflict(&read, &held, c.operation);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(held.glyphCount(), c.heldGlyphsAfter);
        EXPECT_EQ(held.shareCount(), c.heldSharesAfter);
        EXPECT_EQ(read.shareCount(), c.readSharesAfter);
        // The log proves how the count rose: "adopt 5" carries the read object's glyph count, and
        // in the other rows the held object must not have been asked to adopt at all.
        EXPECT_EQ(held.log, c.adopted ? std::vector<std::string>{"adopt 5"} : std::vector<std::string>{});
    }
}

// The edges of the database as whole scenarios, each on a fresh database.
TEST_F(FontDatabaseTest, Edges)
{
    struct Case {
        const char* name;
        // Runs the scenario as a callable of its own. A failed ASSERT returns from that callable
        // alone, so the scenarios after it still run.
        std::function<void()> run;
    };
    const Case cases[] = {
        {"saving with nothing marked writes an empty pool section and a count of 0",
         [&] {
             GFontDatabase d(&session_);
             TestFontImp* imp = font(2);
             // Declared after the database, the handle is destroyed before it. The database then
             // holds the last share when it goes.
             GFont handle(imp, &session_);
             d.registerImplementation(imp);
             ASSERT_EQ(d.saveToFile(path("empty.fnt")), 1);
             // Two 32-bit zeros make the eight bytes: the empty pool section and the number of
             // entries. The registered implementation is not written because it was never marked.
             EXPECT_EQ(readHost(host("empty.fnt")), std::string(8, '\0'));
             EXPECT_EQ(d.entries(), 1u) << "held by a handle, so not purged";
         }},
        {"releasing an absent id gives 0; one held once is deleted",
         [&] {
             GFontDatabase d(&session_);
             bool deleted = false;
             TestFontImp* imp = font(2, &deleted);
             d.registerImplementation(imp);
             EXPECT_EQ(d.releaseImplementation(imp->uniqueId() + 100), 0);
             EXPECT_EQ(d.releaseImplementation(imp->uniqueId()), 1);
             EXPECT_TRUE(deleted);
             EXPECT_EQ(d.entries(), 0u);
         }},
        {"the file loaded last is not read again, even when it changed on disk",
         [&] {
             writeState("last.fnt", {});
             GFontDatabase d(&session_);
             ASSERT_EQ(d.loadFromFile(path("last.fnt")), 1);
             EXPECT_EQ(d.loadedFileName(), path("last.fnt"));
             // The new content could not be loaded, so the 1 that the next load answers shows that
             // the name alone decided and the file was not opened for reading its entries.
             writeHost(host("last.fnt"), "damaged");
             EXPECT_EQ(d.loadFromFile(path("last.fnt")), 1);
             EXPECT_EQ(d.loadFromFile(path("other.fnt")), 0) << "missing";
             EXPECT_EQ(d.loadedFileName(), path("last.fnt"))
                 << "a file that cannot be opened changes nothing";
         }},
        {"saving over the file loaded last makes the next load read it",
         [&] {
             writeState("again.fnt", {});
             GFontDatabase d(&session_);
             ASSERT_EQ(d.loadFromFile(path("again.fnt")), 1);
             TestFontImp* imp = font(2);
             GFont handle(imp, &session_);
             d.registerImplementation(imp);
             // Without the mark the save would write a count of 0, and the check for the id at the
             // end of this scenario would fail.
             imp->markForSaving(0x51);
             ASSERT_EQ(d.saveToFile(path("again.fnt")), 1);
             // Saving over the loaded file must forget its name. If it stayed, the next load would
             // take the shortcut for the last file and skip the new content.
             EXPECT_TRUE(d.loadedFileName().isNull());
             // Takes the entry out so that finding the id after the load can only come from the
             // file. The handle still has a share, so imp stays alive and its id can be read.
             ASSERT_EQ(d.releaseImplementation(imp->uniqueId()), 1);
             ASSERT_EQ(d.loadFromFile(path("again.fnt")), 1);
             EXPECT_EQ(d.contains(imp->uniqueId()), 1) << "the rewritten file was read";
         }},
        {"clear deletes exactly the files it saved",
         [&] {
             // A second database writes this file, so the one under test knows it only from
             // loading it.
             GFontDatabase writer(&session_);
             ASSERT_EQ(writer.saveToFile(path("foreign.fnt")), 1);
             writeHost(host("unrelated.fnt"), "x");
             GFontDatabase d(&session_);
             // one.fnt is saved once and two.fnt three times, once under the host's spelling. The
             // list must still hold two names in the order of their first save, or clear would try
             // to delete a file twice.
             ASSERT_EQ(d.saveToFile(path("one.fnt")), 1);
             ASSERT_EQ(d.saveToFile(path("two.fnt")), 1);
             ASSERT_EQ(d.saveToFile(path("two.fnt")), 1);
             // The same file under the host's spelling of its path.
             ASSERT_EQ(d.saveToFile(RWWString(host("two.fnt").c_str(), RWWString::multiByte)), 1);
             // The directory does not exist, so the save fails, and a failed save must not enter
             // the list of files to delete.
             EXPECT_EQ(d.saveToFile(path("missing/three.fnt")), 0);
             ASSERT_EQ(d.loadFromFile(path("foreign.fnt")), 1);
             EXPECT_EQ(d.savedFiles(), (std::vector<RWWString>{path("one.fnt"), path("two.fnt")}));
             d.clear();
             EXPECT_FALSE(std::filesystem::exists(host("one.fnt")));
             EXPECT_FALSE(std::filesystem::exists(host("two.fnt")));
             EXPECT_TRUE(std::filesystem::exists(host("foreign.fnt"))) << "loaded, not saved";
             EXPECT_TRUE(std::filesystem::exists(host("unrelated.fnt")));
             EXPECT_TRUE(d.savedFiles().empty());
             EXPECT_TRUE(d.loadedFileName().isNull());
             writer.clear();
             EXPECT_FALSE(std::filesystem::exists(host("foreign.fnt")));
             // No database saved this file, so no clear removes it and the test has to.
             std::filesystem::remove(host("unrelated.fnt"));
         }},
        {"a restored implementation with no more glyphs than the held one is dropped",
         [&] {
             GFontDatabase d(&session_);
             TestFontImp* held = font(5, nullptr, "Held", 40);
             GFont handle(held, &session_);
             d.registerImplementation(held);
             // Constructing held moved the counter past 40. Setting it back gives the stored
             // object the same id, which is what makes the load run into a conflict.
             GFontDatabase::setUniqueIdCounter(40);
             TestFontImp stored(0, infoNamed("Stored"), GFontRequest{});
             stored.setGlyphCount(3);
             writeState("fewer.fnt", {{40, &stored}});
             // Dropping the read implementation is a normal outcome of a conflict, not a failure,
             // so the load still answers 1.
             ASSERT_EQ(d.loadFromFile(path("fewer.fnt")), 1);
             EXPECT_EQ(d.findImplementation(40, 0), held);
             held->releaseShare();
             EXPECT_EQ(held->glyphCount(), 5);
             // The handle's share and the database's. A count of 3 here would mean that the
             // dropped object's restore had left a share behind.
             EXPECT_EQ(held->shareCount(), 2);
         }},
        {"more glyphs are absorbed by a held one that handles share",
         [&] {
             GFontDatabase d(&session_);
             TestFontImp* held = font(2, nullptr, "Held", 41);
             GFont handle(held, &session_);
             d.registerImplementation(held);
             GFontDatabase::setUniqueIdCounter(41);
             TestFontImp stored(0, infoNamed("Stored"), GFontRequest{});
             stored.setGlyphCount(6);
             writeState("absorb.fnt", {{41, &stored}});
             ASSERT_EQ(d.loadFromFile(path("absorb.fnt")), 1);
             // Asking for 6 succeeds only because the held object took over the stored glyphs; its
             // own count was 2. The pointer is unchanged, so the handle sees the new glyphs as
             // well.
             EXPECT_EQ(d.findImplementation(41, 6), held);
             held->releaseShare();
             EXPECT_EQ(held->log, std::vector<std::string>{"adopt 6"});
             EXPECT_EQ(held->shareCount(), 2);
         }},
        {"more glyphs replace one that only the database holds (an id twice in a file)",
         [&] {
             GFontDatabase d(&session_);
             GFontDatabase::setUniqueIdCounter(42);
             TestFontImp first(0, infoNamed("First"), GFontRequest{});
             first.setGlyphCount(1);
             GFontDatabase::setUniqueIdCounter(42);
             TestFontImp second(0, infoNamed("Second"), GFontRequest{});
             second.setGlyphCount(4);
             // The first entry is inserted with 1 glyph and just the database's share. The second
             // then meets it with 4 glyphs, and since no handle holds the first, it is replaced
             // rather than made to adopt.
             writeState("twice.fnt", {{42, &first}, {42, &second}});
             ASSERT_EQ(d.loadFromFile(path("twice.fnt")), 1);
             // Asking for 4 glyphs already rules out the first object, which has 1. The face name
             // below confirms that the second took its place.
             GFontImp* entry = d.findImplementation(42, 4);
             ASSERT_NE(entry, nullptr);
             EXPECT_EQ(entry->faceName(), RWCString("Second"));
             EXPECT_EQ(entry->shareCount(), 2) << "the database's and the finder's";
             entry->releaseShare();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

// Marked implementations go to the file with their marks consumed; what only
// the database holds is purged after a file save, not after a stream save;
// a fresh database loads them back, each held once.
TEST_F(FontDatabaseTest, SaveAndLoadInBothForms)
{
    bool deletedB = false;
    bool deletedC = false;
    // Three roles: A is marked and held by a handle, B is marked but held by the database alone, C
    // is neither marked nor held elsewhere. C is therefore purged without having been written.
    TestFontImp* a = font(4, nullptr, "A");
    TestFontImp* b = font(7, &deletedB, "B");
    TestFontImp* c = font(1, &deletedC, "C");
    GFont handle(a, &session_);
    for (TestFontImp* imp : {a, b, c})
        db().registerImplementation(imp);
    a->markForSaving(0x51);
    b->markForSaving(0x51);
    // The ids are copied now because the file save further down deletes B. Reading them from the
    // object after that would touch freed memory.
    const std::uint32_t idA = a->uniqueId();
    const std::uint32_t idB = b->uniqueId();

    std::ostringstream os;
    {
        // The block ends the binary stream's life before the text of os is used by the load below.
        RWbostream out(os);
        ASSERT_EQ(db().saveToStream(out), 1);
    }
    EXPECT_EQ(db().entries(), 3u) << "a stream save does not purge";
    EXPECT_EQ(a->markedForSaving(), 0);
    EXPECT_EQ(b->markedForSaving(), 0);
    // The stream save consumed the marks. Without marking again, the file save would write no
    // entries and still purge B and C.
    a->markForSaving(0x51);
    b->markForSaving(0x51);

    ASSERT_EQ(db().saveToFile(path("page.fnt")), 1);
    EXPECT_EQ(a->markedForSaving(), 0);
    EXPECT_TRUE(deletedB);
    EXPECT_TRUE(deletedC);
    EXPECT_EQ(db().entries(), 1u);

    const std::string bytes = readHost(host("page.fnt"));
    // Three 32-bit values are compared next. The ASSERT stops here on a short file instead of
    // comparing a truncated string.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 12), LeBytes{}.u32(0).u32(2).u32(idA).out) << "pool, count, first id";

    for (const char* form : {"file", "stream"}) {
        SCOPED_TRACE(form);
        // A new database for each form starts with no entries and no remembered file name, so the
        // content must really be read and no conflict rule can hide a loss.
        GFontDatabase fresh(&session_);
        if (std::string(form) == "file") {
            ASSERT_EQ(fresh.loadFromFile(path("page.fnt")), 1);
        } else {
            std::istringstream is(os.str());
            RWbistream in(is);
            ASSERT_EQ(fresh.loadFromStream(in), 1);
        }
        EXPECT_EQ(fresh.entries(), 2u);
        // The searches ask for exactly the counts that were saved, 4 and 7, so a result other than
        // null also proves that the glyph counts survived.
        GFontImp* backA = fresh.findImplementation(idA, 4);
        GFontImp* backB = fresh.findImplementation(idB, 7);
        ASSERT_NE(backA, nullptr);
        ASSERT_NE(backB, nullptr);
        // The original A is still alive through its handle and can be compared directly. B was
        // deleted by the purge, so its face name stands in for a comparison.
        EXPECT_EQ(backA->equalTo(a), 1);
        EXPECT_EQ(backB->faceName(), RWCString("B"));
        EXPECT_EQ(backA->shareCount(), 2);
        backA->releaseShare();
        backB->releaseShare();
    }
}

// Spooled pages of one font hold equal font-state files, loaded one after
// the other. Bytes equal to those just loaded, with the database and the
// pool untouched since, leave everything as that load did; any use in
// between, or other bytes, are read as ever.
TEST_F(FontDatabaseTest, EqualBytesRightAfterALoadChangeNothing)
{
    // Files held in memory, as the spooled pages' files are.
    RWFile::addPrivateDirectory(platform_.tempHostDirectory());
    // Undoes the registration in its destructor. The ASSERTs below can leave the test early, and
    // the directory must not stay registered for the tests that follow.
    struct Unregister {
        std::string dir;
        ~Unregister() { RWFile::removePrivateDirectory(dir); }
    } unregister{platform_.tempHostDirectory()};
    TestFontImp* a = font(4, nullptr, "A", 5);
    TestFontImp* b = font(2, nullptr, "B", 6);
    GFont ha(a, &session_);
    GFont hb(b, &session_);
    writeState("one.fnt", {{5, a}, {6, b}});
    const std::string bytes = readHost(host("one.fnt"));
    // Copies with equal bytes under other names, so a load that reads nothing must be due to the
    // content and not to the name of the file loaded last.
    for (const char* name : {"two.fnt", "three.fnt"})
        writeHost(host(name), bytes);
    writeHost(host("cut.fnt"), bytes.substr(0, bytes.size() - 1));
    GFontFilePool& pool = *GFontFilePool::instance();

    GFontDatabase d(&session_);
    ASSERT_EQ(d.loadFromFile(path("one.fnt")), 1);
    // The pool's stamp serves as a witness for reading: it stays equal when a load is skipped and
    // differs after one that really went through the file.
    std::uint64_t stamp = pool.changeStamp();
    ASSERT_EQ(d.loadFromFile(path("two.fnt")), 1);
    EXPECT_EQ(pool.changeStamp(), stamp) << "nothing was read";
    // Though nothing was read, the name moves on to the new file, so the shortcut by name now
    // applies to two.fnt.
    EXPECT_EQ(d.loadedFileName(), path("two.fnt"));

    // A use that leaves an entry other than the file has it: the next load
    // of the same bytes restores the file's version.
    GFontImp* held = d.findImplementation(5, 4);
    ASSERT_NE(held, nullptr);
    // Lowers the entry from the file's 4 glyphs to 1. Skipping the next load would leave it at 1,
    // and a handle that saw 4 glyphs could no longer find its implementation.
    held->setGlyphCount(1);
    held->releaseShare();
    stamp = pool.changeStamp();
    // The entry has just the database's share by now, so the file's version with 4 glyphs replaces
    // it. The pointer held must not be used after this load.
    ASSERT_EQ(d.loadFromFile(path("three.fnt")), 1);
    EXPECT_NE(pool.changeStamp(), stamp) << "read again";
    GFontImp* back = d.findImplementation(5, 4);
    ASSERT_NE(back, nullptr) << "the file's glyph count";
    back->releaseShare();

    // Other bytes are read, so damage still fails the load; after a failed
    // load nothing counts as loaded.
    EXPECT_EQ(d.loadFromFile(path("cut.fnt")), 0);
    stamp = pool.changeStamp();
    // These are the bytes that loaded well before the failure. They must be read again, since a
    // failed load may have changed entries part of the way through.
    ASSERT_EQ(d.loadFromFile(path("one.fnt")), 1);
    EXPECT_NE(pool.changeStamp(), stamp);
    EXPECT_EQ(checkEntries(d), 2u);
    for (const char* name : {"one.fnt", "two.fnt", "three.fnt", "cut.fnt"})
        std::filesystem::remove(host(name));
}

// Every prefix of a real file and a table of forged ones fail the load; the
// database then holds only whole implementations under their own ids.
TEST_F(FontDatabaseTest, DamagedFilesFailTheLoad)
{
    TestFontImp* a = font(4, nullptr, "A", 5);
    TestFontImp* b = font(2, nullptr, "B", 6);
    GFont ha(a, &session_);
    GFont hb(b, &session_);
    writeState("good.fnt", {{5, a}, {6, b}});
    const std::string good = readHost(host("good.fnt"));

    // Starts with an empty file and ends one byte short of the whole, so a cut inside the counts,
    // an id or an object is covered.
    for (std::size_t n = 0; n < good.size(); ++n) {
        writeHost(host("cut.fnt"), good.substr(0, n));
        // A new database per prefix keeps earlier entries and a remembered file name from
        // influencing the result, since the file's name is the same each time.
        GFontDatabase d(&session_);
        ASSERT_EQ(d.loadFromFile(path("cut.fnt")), 0) << "prefix " << n;
        EXPECT_TRUE(d.loadedFileName().isNull());
        // The number of entries is not asserted here: a cut after the first object may leave that
        // one in the database. What is there must still be whole and filed under its own id.
        checkEntries(d);
    }

    GTextString notAFont;
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case forged[] = {
        {"an object that is not a font implementation",
         [&] {
             RWFile f(host("f.fnt").c_str(), "wb");
             f.Write(std::uint32_t{0});
             f.Write(std::uint32_t{1});
             f.Write(std::uint32_t{7});
             f << static_cast<const RWCollectable*>(&notAFont);
         }},
        {"an implementation filed under another id",
         [&] {
             // The object's own id is 5, but the file lists it under 9. Accepting it would let a
             // search for 9 return an implementation that answers with 5.
             writeState("f.fnt", {{9, a}});
         }},
        {"an unknown class",
         [&] {
             writeHost(host("f.fnt"), LeBytes{}.u32(0).u32(1).u32(3).object(0x7FF0, std::string(8, 'x')).out);
         }},
        {"a count the file cannot hold",
         [&] { writeHost(host("f.fnt"), LeBytes{}.u32(0).u32(1000000).out); }},
        {"a pool section the file cannot hold",
         [&] { writeHost(host("f.fnt"), LeBytes{}.u32(77).u32(0).out); }},
    };
    for (const Case& c : forged) {
        SCOPED_TRACE(c.name);
        c.write();
        GFontDatabase d(&session_);
        EXPECT_EQ(d.loadFromFile(path("f.fnt")), 0);
        EXPECT_EQ(checkEntries(d), 0u);
    }

    // The counter-check: the same two entries load when the file is whole, so the failures above
    // come from the damage and not from the way the files are built.
    GFontDatabase d(&session_);
    EXPECT_EQ(d.loadFromFile(path("good.fnt")), 1);
    EXPECT_EQ(checkEntries(d), 2u);
}

// A save that does not reach the disk fails and drops nothing: what only
// the database holds is still needed for the page.
TEST_F(FontDatabaseTest, AFailedWriteKeepsWhatOnlyTheDatabaseHolds)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no device that is always full";
    bool deleted = false;
    TestFontImp* imp = font(3, &deleted);
    db().registerImplementation(imp);
    imp->markForSaving(0x51);
    // On Linux this device can be opened, but writes to it fail for lack of space. With buffering
    // the error may not appear before a flush, so saveTo has to find it before it purges.
    RWFile full("/dev/full", "wb");
    ASSERT_TRUE(full.isValid());
    EXPECT_EQ(db().saveTo(full), 0);
    // This implementation has no share besides the database's, so a purge after the failed write
    // would have deleted it and lost the glyphs the page needs.
    EXPECT_FALSE(deleted);
    EXPECT_EQ(db().entries(), 1u);
    // The font tells `deleted` when it goes: let it go while `deleted` lives.
    db().clear();
    EXPECT_TRUE(deleted);
}

TEST_F(FontDatabaseTest, WithoutFontFilePoolSaveAndLoadFail)
{
    writeState("state.fnt", {});
    // The state file was written while the pool existed, so the load below fails for want of a
    // pool and not of a file. The fixture's destructor destroys the pool once more, so a repeated
    // destroy must be harmless.
    GFontFilePool::destroy();
    GFontDatabase d(&session_);
    EXPECT_EQ(d.saveToFile(path("new.fnt")), 0);
    EXPECT_EQ(d.loadFromFile(path("state.fnt")), 0);
    EXPECT_TRUE(d.loadedFileName().isNull());
    d.clear();
    EXPECT_FALSE(std::filesystem::exists(host("new.fnt")));
}

TEST(FontDatabaseIds, FirstIdOfAProcessIsZero)
{
    // A fresh process: the test is run again on its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The two calls run in order because && evaluates its left side first: 0, then 1. _Exit ends
    // the child with that verdict and skips its static destructors.
    EXPECT_EXIT(std::_Exit(GFontDatabase::nextUniqueId() == 0 && GFontDatabase::nextUniqueId() == 1 ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

class FontDatabaseLock : public ::testing::Test {
protected:
    // Runs before platform_ is destroyed, so the lock goes while the factory that made it still
    // exists. It also clears up after a test that stopped early.
    ~FontDatabaseLock() override { GFontDatabase::destroyLock(); }
    drvtest::TestPlatformFactory platform_;
};

TEST_F(FontDatabaseLock, IdsUnderTheLockAndFatalLockFailures)
{
    // The factory may have made other locks before, so the checks compare with this starting value
    // and not with fixed totals.
    const std::uint32_t before = platform_.locksCreated();
    GFontDatabase::createLock();
    EXPECT_EQ(platform_.locksCreated(), before + 1);
    GFontDatabase::createLock();
    EXPECT_EQ(platform_.locksCreated(), before + 1) << "one lock";
    const std::uint32_t first = GFontDatabase::nextUniqueId();
    EXPECT_EQ(GFontDatabase::nextUniqueId(), first + 1);
    // A failure mode applies to locks made after it is set. If this lock stayed, createLock would
    // keep it and the death tests would not meet a failing one.
    GFontDatabase::destroyLock();

    platform_.setNewLockFailure(drvtest::TestLock::Failure::acquire);
    // The statement runs in a child process, so the failing lock never exists in this one. That is
    // why the second death test can create a new lock with the other failure without destroying
    // one first.
    EXPECT_DEATH(
        {
            GFontDatabase::createLock();
            GFontDatabase::nextUniqueId();
        },
        "id=301 severity=2 source=ftdtabse");
    platform_.setNewLockFailure(drvtest::TestLock::Failure::release);
    EXPECT_DEATH(
        {
            GFontDatabase::createLock();
            GFontDatabase::nextUniqueId();
        },
        "id=302 severity=2 source=ftdtabse");
}

} // namespace
