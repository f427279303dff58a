// Fonts across a spooled page, end to end through a render session that the
// driver server made: handles are saved with the page, the session's font
// database writes their implementations to a font-state file, the fonts in
// memory go, the file is loaded again and the restored handles bind to
// implementations equal to the ones saved, with their cached glyphs. The
// TrueType fonts come back with their readers: outlines and tables are then
// read from what the file carried, the pool having dropped the originals.

#include "BoundedCall.h"
#include "GBitmapFont.h"
#include "GBitmapFontImp.h"
#include "GDataBuffer.h"
#include "GDriverServer.h"
#include "GFontDatabase.h"
#include "GFontFilePool.h"
#include "GGlyphRasterizer.h"
#include "GIdDictionary.h"
#include "GPrinterKey.h"
#include "GTTFont.h"
#include "GTTFontFile.h"
#include "GTTFontImp.h"
#include "GTextString.h"
#include "PrinterFixture.h"
#include "RWFile.h"
#include "SfntBuilder.h"
#include "SfntMemoryReader.h"
#include "StandInRenderer.h"
#include "StoredForms.h"
#include "TestPlatformFactory.h"
#include "TestRenderSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keys of this class carry no data, so two of them always compare as the same driver. A key of
// another class does not match.
class StateKey : public GPrinterKey {
public:
    int isSameDriver(const GPrinterKey& other) const override
    {
        // Casting the address rather than the reference gives null for a foreign key, where a
        // reference cast would throw.
        return dynamic_cast<const StateKey*>(&other) ? 1 : 0;
    }
};

// The rendering module's session: its job handle is the one the driver
// server registered it under.
class ServerSession : public drvtest::TestRenderSession {
public:
    GPrinterKey* makeKey() override { return new StateKey; }
    std::uint32_t jobHandle() override
    {
        // Starts at 0 so that the result is defined when no server instance exists.
        std::int32_t handle = 0;
        if (GDriverServer* server = GDriverServer::instance())
            server->renderSessionHandle(handle, this);
        return static_cast<std::uint32_t>(handle);
    }
};

// Gives the tests metrics that differ only in face and height, unless a caller changes more fields
// afterwards.
GFontInfo bitmapInfo(const char* face, std::int16_t height)
{
    GFontInfo i;
    i.xResolution = 600;
    i.yResolution = 600;
    i.height = height;
    // Multiplying first keeps the fraction until the division: height 40 gives 32, and 64 gives
    // 256 / 5 = 51, cut down from 51.2. Dividing 4 by 5 first would give 0.
    i.ascent = static_cast<std::int16_t>(height * 4 / 5);
    i.internalLeading = 2;
    i.xScale = 1.0f;
    i.yScale = 1.0f;
    i.firstChar = 32;
    i.lastChar = 255;
    i.defaultChar = 32;
    i.faceName = RWCString(face);
    return i;
}

// Only the weight is set. The other fields keep their defaults, so two requests made here differ
// in weight alone.
GFontRequest boldRequest(std::uint16_t weight)
{
    GFontRequest r;
    r.requestedWeight = weight;
    return r;
}

std::string readHost(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an
    // empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// Prepares the glyphs of `text` (8-bit codes) for download of `kinds`.
void draw(GFont& font, const std::string& text, std::uint16_t kinds = 1, std::int32_t encoding = 0)
{
    // The text object below borrows this storage instead of copying it, so the vector has to
    // outlive it. Declaring it first ensures that, as locals are destroyed in reverse order.
    std::vector<std::uint8_t> codes(text.begin(), text.end());
    GTextString string(
        GArrayBuffer<std::uint8_t>::borrow(codes.data(), static_cast<std::uint32_t>(codes.size())),
        static_cast<std::uint16_t>(codes.size()), encoding);
    // A failed ASSERT returns from this helper only. The calling test records the failure but runs
    // on.
    ASSERT_EQ(font.prepareGlyphs(string, kinds), 1);
}

constexpr const char* dejaVuDirectory = "/usr/share/fonts/truetype/dejavu/";

// What a back-end reads of a TrueType font for the codes of a text: glyph
// index, outline bytes and horizontal metrics per code, and the head table.
std::vector<std::string> trueTypeView(GTTFont& font, const std::string& text)
{
    // Entry 0 is the head table, then each character adds two entries: its outline, then its
    // numbers. The nine characters of "mono 0123" therefore give 1 + 2 * 9 = 19 entries, and entry
    // 1 is the first outline.
    std::vector<std::string> view;
    // Copies the bytes and deletes the buffer, which the reading call handed over. A null buffer
    // still adds an empty string, so later entries keep their positions. The explicit length keeps
    // zero bytes inside the data.
    auto take = [&view](GDataBuffer* buffer, std::uint32_t length) {
        const auto* bytes =
            buffer ? static_cast<const char*>(static_cast<const void*>(buffer->data())) : nullptr;
        view.emplace_back(bytes ? std::string(bytes, length) : std::string());
        delete buffer;
    };
    GDataBuffer* head = nullptr;
    const std::uint32_t headLength = font.readTable(GTrueTypeReader::head, 1, head);
    take(head, headLength);
    for (char c : text) {
        // The cast to an unsigned byte comes first because plain char may be signed, and a code
        // above 127 would otherwise widen to a wrong 16-bit value.
        const std::uint16_t glyph = font.glyphIndex(static_cast<std::uint8_t>(c), 16);
        GDataBuffer* outline = nullptr;
        const std::uint32_t length = font.glyphData(1, glyph, outline);
        take(outline, length);
        std::uint16_t advance = 0;
        std::int16_t bearing = 0;
        font.horizontalMetrics(glyph, advance, bearing);
        // Glyph 3 with advance 500 and bearing 20 would read "3/500/20". The separators keep
        // different triples from giving the same string.
        view.push_back(std::to_string(glyph) + "/" + std::to_string(advance) + "/" + std::to_string(bearing));
    }
    return view;
}

// Sets up a whole driver environment for each test: platform, data file, font pool, server and one
// acquired session. The destructor takes it down in the opposite order. Tests reach the font
// database through session_ and the files through host() and path().
class FontState : public ::testing::Test {
protected:
    FontState()
    {
        platform_.setGlyphCacheMaker([] { return new renderer::PatternGlyphRasterizer; });
        platform_.setFontGlyphSourceMaker([] { return new renderer::StandInGlyphSource(12); });
        // The makers are set before the server exists, so the session acquired below is already a
        // ServerSession. Its job handle is the server's number for it, which lets a restored font
        // find its session again.
        platform_.setRenderSessionMaker(
            [](const GPrinterKey&) -> GRenderSession* { return new ServerSession; });
        // An EXPECT, because a fatal ASSERT cannot be used in a constructor. For the same reason
        // the tests check session_ themselves.
        EXPECT_TRUE(drvtest::PrinterFixture::write(drvtest::PrinterFixture::monochromePclXl(),
                                                   platform_.dataFilePath(nullptr)));
        pool_ = new renderer::StandInFontFilePool;
        // The pool is installed as the global instance and later ended through destroy(), so pool_
        // is just a typed view of it and must not be deleted.
        GFontFilePool::setInstance(pool_);
        server_ = std::make_unique<GDriverServer>();
        // Fills handle_ as well as returning the session. The handle is what gives the session
        // back later.
        session_ = server_->acquireRenderSession(new StateKey, handle_);
    }
    ~FontState() override
    {
        // A test that has released the session itself sets session_ to null, which prevents a
        // second release here.
        if (session_)
            server_->releaseRenderSession(handle_);
        server_.reset();
        GFontFilePool::destroy();
    }

    // The plain path, for streams and std::filesystem. path() turns the same name into the form
    // the database takes, so one name given to both means one file.
    std::string host(const std::string& name) const { return platform_.tempHostDirectory() + "/" + name; }
    RWWString path(const std::string& name) const
    {
        return drvtest::TestPlatformFactory::systemPath(host(name));
    }

    // Members are destroyed after the destructor body and in reverse order, so the platform and
    // the class registrations are still in place while the session, server and pool are taken
    // down.
    drvtest::TestPlatformFactory platform_;
    renderer::RendererRegistration registration_;
    renderer::TrueTypeRegistration trueTypeRegistration_;
    renderer::StandInFontFilePool* pool_ = nullptr;
    std::unique_ptr<GDriverServer> server_;
    GRenderSession* session_ = nullptr;
    std::int32_t handle_ = 0;
};

TEST_F(FontState, BitmapFontsSurviveASpooledPage)
{
    ASSERT_NE(session_, nullptr);
    GFontDatabase* db = session_->fontDatabase();
    ASSERT_NE(db, nullptr);

    std::vector<std::unique_ptr<GBitmapFont>> fonts;
    // The two fonts differ in id, face, height and weight, so a handle bound to the wrong
    // implementation would fail the comparison below.
    fonts.push_back(std::make_unique<GBitmapFont>(11, bitmapInfo("Sans", 40), boldRequest(400), session_));
    fonts.push_back(std::make_unique<GBitmapFont>(12, bitmapInfo("Serif", 64), boldRequest(700), session_));
    draw(*fonts[0], "Hello, page");
    draw(*fonts[1], "Bold heading");

    // The page's text commands store their handles; the page end saves the
    // database. Afterwards the first font prepares more glyphs, and a handle
    // saved now has seen more than the file holds.
    std::vector<std::string> handles;
    std::vector<std::string> references;
    for (const auto& font : fonts) {
        // Two records are kept per font. The handle record has to find its implementation through
        // the database, while the implementation record is a full copy that does not depend on the
        // saved file and serves as the expected value.
        handles.push_back(drvtest::storeRecord(font.get()));
        references.push_back(drvtest::storeRecord(font->implementation()));
        EXPECT_EQ(font->implementation()->markedForSaving(), 1);
    }
    EXPECT_EQ(db->entries(), 2u);
    ASSERT_EQ(db->saveToFile(path("page1.fnt")), 1);
    EXPECT_EQ(db->entries(), 2u) << "the handles still hold them";
    // None of these letters occurs in "Hello, page". The file was saved with nine distinct codes
    // drawn for this font, and the handle stored next has seen twelve.
    draw(*fonts[0], "xyz");
    const std::string tooNew = drvtest::storeRecord(fonts[0].get());
    // Setting the variable to any value, even an empty one, rewrites this fuzz corpus seed from
    // the file just saved. An ordinary run leaves the source tree alone.
    if (std::getenv("UPDATE_GOLDEN")) {
        std::ofstream seed(std::string(DRV_SOURCE_DIR) + "/core/fonts/fuzz/corpus-fontstate/two-bitmap-fonts",
                           std::ios::binary | std::ios::trunc);
        seed << readHost(host("page1.fnt"));
    }

    // The fonts in memory go; the file brings them back.
    fonts.clear();
    // The handles share the implementations with the database, so they have to be gone before the
    // purge can empty it. The count of 0 proves that what is found after the load came from the
    // file.
    db->purgeUnused();
    EXPECT_EQ(db->entries(), 0u);
    ASSERT_EQ(db->loadFromFile(path("page1.fnt")), 1);
    EXPECT_EQ(db->entries(), 2u);

    for (std::size_t i = 0; i < handles.size(); ++i) {
        SCOPED_TRACE(i);
        bool ok = false;
        std::unique_ptr<RWCollectable> restored(
            drvtest::restoreRecord(handles[i], RWStreamFormat::binary, &ok));
        std::unique_ptr<RWCollectable> reference(
            drvtest::restoreRecord(references[i], RWStreamFormat::binary, &ok));
        // The cast gives null both for a failed restore and for an object of another class, so the
        // assertion below covers the two cases.
        auto* font = dynamic_cast<GBitmapFont*>(restored.get());
        auto* expected = dynamic_cast<GBitmapFontImp*>(reference.get());
        ASSERT_NE(font, nullptr);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(font->session(), session_);
        GBitmapFontImp* imp = font->bitmapImplementation();
        ASSERT_NE(imp, nullptr) << "bound to its implementation";
        EXPECT_EQ(imp->equalTo(expected), 1) << "metrics, request, glyph source and cached glyphs";
        EXPECT_EQ(imp->glyphCount(), expected->glyphCount());
        ASSERT_NE(imp->rasterizer(), nullptr);
        EXPECT_EQ(imp->rasterizer()->cachedGlyphCount(), expected->rasterizer()->cachedGlyphCount());
        // The reference was restored as a separate object and adds no share to this one.
        EXPECT_EQ(imp->shareCount(), 2) << "the handle's and the database's";
        GGlyphMetrics metrics{};
        // 'H' and 'B' start the two texts, while 'z' and 'Q' are in neither. The 'z' drawn after
        // the save must not show up, which proves that the cache is the saved one.
        EXPECT_EQ(imp->rasterizer()->glyphMetrics(i == 0 ? 'H' : 'B', metrics), 1) << "a cached glyph";
        EXPECT_EQ(imp->rasterizer()->glyphMetrics(i == 0 ? 'z' : 'Q', metrics), 0)
            << "not drawn before the save";
    }

    std::unique_ptr<RWCollectable> stale(drvtest::restoreRecord(tooNew));
    auto* unbound = dynamic_cast<GBitmapFont*>(stale.get());
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->implementation(), nullptr) << "saved with more glyphs than the database holds";
    EXPECT_EQ(unbound->session(), session_);

    // The file loaded last is not read again; clearing deletes it.
    std::filesystem::rename(host("page1.fnt"), host("moved.fnt"));
    // With the file moved away, a result of 1 can only mean that the database recognised the path
    // and did not open it. The name is put back so that clearing has a file to delete.
    EXPECT_EQ(db->loadFromFile(path("page1.fnt")), 1);
    std::filesystem::rename(host("moved.fnt"), host("page1.fnt"));
    session_->clearFontDatabase();
    EXPECT_FALSE(std::filesystem::exists(host("page1.fnt")));
    EXPECT_EQ(db->entries(), 0u);
}

TEST_F(FontState, TrueTypeFontsSurviveASpooledPageWithTheirReaders)
{
    ASSERT_NE(session_, nullptr);
    const char* files[] = {"DejaVuSans.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"};
    const std::string texts[] = {"Spooled text", "mono 0123", "Serif & Co."};
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Fonts missing from the machine skip the test instead of failing it.
        renderer::FontBytes bytes = renderer::readFontFile(std::string(dejaVuDirectory) + files[i]);
        if (!bytes)
            GTEST_SKIP() << "DejaVu fonts are not installed";
        pool_->registerFont(31 + i, bytes);
    }
    GFontDatabase* db = session_->fontDatabase();
    GFontRequest request;
    // The same 16 is used for the character set, for draw() and for the glyph lookup in
    // trueTypeView(). Change them together.
    request.requestValue1 = 16;
    std::vector<std::unique_ptr<GTTFont>> fonts;
    std::vector<std::string> handles;
    std::vector<std::string> references;
    std::vector<std::vector<std::string>> views;
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Heights are 30, 40 and 50, so the three implementations differ in more than their face.
        GFontInfo info = bitmapInfo(files[i], static_cast<std::int16_t>(30 + 10 * i));
        info.characterSet = 16;
        fonts.push_back(std::make_unique<GTTFont>(31 + i, info, request, session_));
        draw(*fonts[i], texts[i], 2, 16);
        // Taken while the pool still holds the original bytes. This is the expected value for the
        // reading after the load.
        views.push_back(trueTypeView(*fonts[i], texts[i]));
        // These two checks keep the later comparison meaningful: if nothing could be read either
        // time, two empty views would compare equal.
        ASSERT_EQ(views[i][0].size(), 54u) << "the head table";
        ASSERT_FALSE(views[i][1].empty()) << "the first outline";
        handles.push_back(drvtest::storeRecord(fonts[i].get()));
        references.push_back(drvtest::storeRecord(fonts[i]->implementation()));
    }
    ASSERT_EQ(db->saveToFile(path("tt.fnt")), 1);
    if (std::getenv("UPDATE_GOLDEN")) {
        std::ofstream seed(std::string(DRV_SOURCE_DIR) +
                               "/core/fonts/fuzz/corpus-fontstate/three-dejavu-fonts",
                           std::ios::binary | std::ios::trunc);
        seed << readHost(host("tt.fnt"));
    }

    // Fonts, implementations and readers go: the pool keeps nothing.
    fonts.clear();
    db->purgeUnused();
    // The pool is emptied after the fonts and the database, and the live count of 0 below shows
    // that no old reader remains to answer for a restored one.
    pool_->clear();
    EXPECT_EQ(db->entries(), 0u);
    EXPECT_EQ(renderer::SfntMemoryReader::liveCount(), 0);

    ASSERT_EQ(db->loadFromFile(path("tt.fnt")), 1);
    EXPECT_EQ(db->entries(), 3u);
    EXPECT_EQ(renderer::SfntMemoryReader::liveCount(), 3) << "the readers came from the file";
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        std::unique_ptr<RWCollectable> restored(drvtest::restoreRecord(handles[i]));
        std::unique_ptr<RWCollectable> reference(drvtest::restoreRecord(references[i]));
        auto* font = dynamic_cast<GTTFont*>(restored.get());
        auto* expected = dynamic_cast<GFontImp*>(reference.get());
        ASSERT_NE(font, nullptr);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(font->trueTypeImplementation(), nullptr) << "bound to its implementation";
        EXPECT_EQ(font->implementation()->equalTo(expected), 1);
        // Reads everything anew through the restored handle, so the bytes now come from the
        // readers loaded with the file.
        EXPECT_EQ(trueTypeView(*font, texts[i]), views[i]) << "outlines, metrics and tables";
    }
}

// A font state whose reader section holds a file handle, or a TrueType
// implementation with one, in place of a reader: restoring such a record
// asks the pool for its reader, and the pool's lock is not re-entrant.
TEST_F(FontState, AReaderSectionOfOtherRecordsFailsTheLoad)
{
    ASSERT_NE(session_, nullptr);
    // A small font built in memory, with an empty glyph 0 and 'A' mapped to glyph 1, so this test
    // needs no installed fonts.
    pool_->registerFont(40, std::make_shared<const std::vector<std::uint8_t>>(sfnt::build(
                                sfnt::fontTables({sfnt::Bytes{}, sfnt::simpleGlyph(3)}, {{'A', 1}}))));
    GFontInfo info = bitmapInfo("small", 30);
    info.characterSet = 16;
    GTTFont font(40, info, GFontRequest{}, session_);
    ASSERT_NE(font.trueTypeImplementation(), nullptr);
    std::unique_ptr<GTTFontFile> handle(pool_->fontFileFor(40));
    GTrueTypeReader* reader = handle->reader();
    pool_->add(reader); // the restored handles find it
    // Taken after the pool was given the reader, so that any use this adds is part of the
    // baseline. Each failed load must return to this count.
    const std::int16_t uses = reader->useCount();
    struct Case {
        const char* name;
        GObject* record;
    };
    const Case cases[] = {
        {"a file handle", handle.get()},
        {"a TrueType implementation", font.implementation()},
    };
    GFontDatabase* db = session_->fontDatabase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The enclosing block closes the file before it is loaded, so the load sees all the
            // bytes.
            RWFile f(host("stray.fnt").c_str(), "wb");
            GIdDictionary section;
            // The record goes in under the reader's id, where the load expects a reader. It
            // belongs to the handle or the font, so it is taken out again before the dictionary is
            // destroyed.
            section.insert(reader->id(), c.record);
            section.save(f);
            section.remove(reader->id());
            GIdDictionary().save(f); // no implementations
        }
        if (std::getenv("UPDATE_GOLDEN") && c.record == handle.get()) {
            std::ofstream seed(std::string(DRV_SOURCE_DIR) +
                                   "/core/fonts/fuzz/corpus-fontstate/file-handle-in-reader-section",
                               std::ios::binary | std::ios::trunc);
            seed << readHost(host("stray.fnt"));
        }

        // The first load runs under a time limit, so a load stuck on the pool's lock is reported
        // as a failure instead of hanging the test run.
        fonttest::expectReturnsWithin(
            1, [&] { return db->loadFromFile(path("stray.fnt")); }, 0);
        // After a stuck load the lock may still be held, and the unguarded call below could then
        // block for good.
        if (HasFailure())
            return;
        // A second load must fail in the same way, which also shows that the first one left the
        // pool usable.
        EXPECT_EQ(db->loadFromFile(path("stray.fnt")), 0);
        EXPECT_EQ(reader->useCount(), uses) << "the restored handle gave its reader back";
    }
    EXPECT_FALSE(reader->isLocked());
}

// Giving the session back deletes its database and with it the files it
// saved; a handle restored afterwards finds no session.
TEST_F(FontState, ReleasingTheSessionDeletesItsFontState)
{
    ASSERT_NE(session_, nullptr);
    // Held outside the session so that it can outlive it. The test needs a font that is still
    // alive when its session goes.
    auto font = std::make_unique<GBitmapFont>(5, bitmapInfo("Sans", 30), boldRequest(400), session_);
    draw(*font, "abc");
    const std::string handle = drvtest::storeRecord(font.get());
    ASSERT_EQ(session_->fontDatabase()->saveToFile(path("page2.fnt")), 1);
    ASSERT_TRUE(std::filesystem::exists(host("page2.fnt")));

    server_->releaseRenderSession(handle_);
    // Tells the fixture's destructor that there is nothing left to release.
    session_ = nullptr;
    EXPECT_FALSE(std::filesystem::exists(host("page2.fnt")));
    EXPECT_NE(font->implementation(), nullptr) << "the handle keeps its own share";

    // The record still restores to a font object. Only its links to the session and the
    // implementation are missing.
    std::unique_ptr<RWCollectable> restored(drvtest::restoreRecord(handle));
    auto* back = dynamic_cast<GFont*>(restored.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->session(), nullptr);
    EXPECT_EQ(back->implementation(), nullptr);
}

// Without a driver server a restored handle stays unbound.
TEST(FontStateWithoutServer, RestoredHandleStaysUnbound)
{
    drvtest::TestPlatformFactory platform;
    ASSERT_EQ(GDriverServer::instance(), nullptr);
    // The record is put together by hand, as there is no session here from which a font could be
    // stored. It restores to a font that remembers session handle 1, although no server can
    // resolve that number.
    const std::string bytes =
        drvtest::LeBytes{}
            .object(857, drvtest::LeBytes{}.objectPart(0, 1).u32(1).u32(1).u32(0).u32(0).u32(1).out)
            .out;
    std::unique_ptr<RWCollectable> restored(drvtest::restoreRecord(bytes));
    auto* font = dynamic_cast<GFont*>(restored.get());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->restoredSessionHandle(), 1u);
    EXPECT_EQ(font->session(), nullptr);
    EXPECT_EQ(font->implementation(), nullptr);
}

} // namespace
