// Spooled pages and their font state: a replayed page reloads the font
// state saved with it into its session's font database, a damaged state
// stops the page with error 2, and text in two TrueType fonts printed in
// reverse order finds its fonts again.

#include "GColorPaint.h"
#include "GCommandCompositeOnDisk.h"
#include "GDataBuffer.h"
#include "GDriverServer.h"
#include "GErrorCommand.h"
#include "GFontDatabase.h"
#include "GFontInfo.h"
#include "GFontRequest.h"
#include "GGraphicBundle.h"
#include "GOSFactory.h"
#include "GObjectIterator.h"
#include "GPageStart.h"
#include "GPen.h"
#include "GPrinterKey.h"
#include "GRGBColor.h"
#include "GRectangleGraphic.h"
#include "GReverseFilter.h"
#include "GSettingKeys.h"
#include "GSpoolContext.h"
#include "GStringAttribute.h"
#include "GTTFont.h"
#include "GTextStringGraphic.h"
#include "GTrueTypeReader.h"
#include "PrinterFixture.h"
#include "SfntMemoryReader.h"
#include "SpoolTestSupport.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace {

using Log = std::vector<std::string>;

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Key : public GPrinterKey {
public:
    int isSameDriver(const GPrinterKey& other) const override
    {
        return dynamic_cast<const Key*>(&other) ? 1 : 0;
    }
};

class RegisteredSession : public spooltest::SpoolSession {
public:
    GPrinterKey* makeKey() override { return new Key; }
};

// Records, for every text run the printer draws, whether its font found its
// implementation and the glyph of 'A' in its file.
class TextTrace : public drvtest::RecordingPeripheral {
public:
    std::int16_t visitTextStringGraphic(GTextStringGraphic* text) override
    {
        auto* font = dynamic_cast<GTTFont*>(text->font());
        std::string line = "text";
        if (font && font->implementation())
            line += " font " + std::to_string(font->implementation()->uniqueId()) + " glyph " +
                    std::to_string(font->glyphIndex('A', 16));
        else
            line += " without its font";
        runs.push_back(line);
        return RecordingPeripheral::visitTextStringGraphic(text);
    }
    std::vector<std::string> runs;
};

// A reverse filter in front of a text trace (owned by the chain).
struct ReversedTrace {
    GPeripheralComposite chain;
    TextTrace* trace = new TextTrace();

    ReversedTrace()
    {
        chain.append(new GReverseFilter());
        chain.append(trace);
    }
    GCommandRef play(GCommand* c)
    {
        GCommandRef in(c);
        return GCommandRef(chain.process(in.get()));
    }
};

// A render session registered with a driver server, and a font-file pool
// holding two TrueType files.
class SpoolFontState : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform_.setRenderSessionMaker(
            [](const GPrinterKey&) -> GRenderSession* { return new RegisteredSession; });
        ASSERT_TRUE(drvtest::PrinterFixture::write(drvtest::PrinterFixture::monochromePclXl(),
                                                   platform_.dataFilePath(nullptr)));
        server_ = std::make_unique<GDriverServer>();
        session_ = dynamic_cast<RegisteredSession*>(server_->acquireRenderSession(new Key, handle_));
        ASSERT_NE(session_, nullptr);
        session_->setHandle(static_cast<std::uint32_t>(handle_));
        pool_ = new renderer::StandInFontFilePool;
        GFontFilePool::setInstance(pool_);
    }
    void TearDown() override
    {
        if (session_)
            session_->clearFontDatabase();
        if (server_)
            server_->releaseRenderSession(handle_);
        server_.reset();
        GFontFilePool::destroy();
        EXPECT_EQ(platform_.tempHostFiles(), std::vector<std::string>{});
    }

    std::string tempHost(const std::string& name) const { return platform_.tempHostDirectory() + "/" + name; }
    // Font files 1 and 2: DejaVu Sans and its bold face; false when either
    // is not installed.
    bool registerTwoFaces()
    {
        const std::string dir = "/usr/share/fonts/truetype/dejavu/";
        const std::string files[] = {dir + "DejaVuSans.ttf", dir + "DejaVuSans-Bold.ttf"};
        for (const std::string& f : files)
            if (!std::filesystem::exists(f))
                return false;
        pool_->registerFont(1, renderer::readFontFile(files[0]));
        pool_->registerFont(2, renderer::readFontFile(files[1]));
        return true;
    }
    static GFontInfo textInfo()
    {
        GFontInfo info{};
        info.height = 40;
        info.ascent = 32;
        info.characterSet = 16;
        return info;
    }
    static GFontRequest textRequest()
    {
        GFontRequest request{};
        request.requestValue1 = 16;
        return request;
    }
    static RWWString wide(const std::string& text)
    {
        return RWWString(std::u16string(text.begin(), text.end()).c_str());
    }

    // A page file holding one page start, whose state names `fontFile` (a
    // file-system path) and `handle`.
    GCommandRef page(const std::string& fontFile, const std::string& handle)
    {
        auto* state = new GGraphicBundle();
        state->append(new GStringAttribute(fontFile.c_str(), 407));
        state->append(new GStringAttribute(handle.c_str(), 408));
        auto* result = new GCommandCompositeOnDisk(wide(tempHost("page.rpg")), state, 1, 0u);
        GCommandRef held(result);
        result->appendRef(GCountedPtr(new GPageStart(1u)));
        result->detach();
        return held;
    }

    // Plays `page` into `recorder`; the result.
    static GCommandRef play(drvtest::RecordingPeripheral& recorder, const GCommandRef& page)
    {
        return GCommandRef(recorder.process(page.get()));
    }

    drvtest::TestPlatformFactory platform_;
    std::unique_ptr<GDriverServer> server_;
    RegisteredSession* session_ = nullptr;
    std::int32_t handle_ = 0;
    renderer::StandInFontFilePool* pool_ = nullptr;
    renderer::TrueTypeRegistration registration_;
};

TEST_F(SpoolFontState, AReplayedPageReloadsTheFontStateOfItsSession)
{
    GFontDatabase* database = session_->fontDatabase();
    const std::string saved = tempHost("state.rft");
    ASSERT_EQ(database->saveToFile(wide(saved)), 1);
    const std::string handle = GSpoolContext::hex(static_cast<std::uint32_t>(handle_));

    struct Case {
        const char* name;
        std::string file, handle;
    };
    const Case skipped[] = {
        {"no font-state file named", "", handle},
        {"no session handle", saved, ""},
        {"a session that is gone", saved, GSpoolContext::hex(static_cast<std::uint32_t>(handle_) + 1)},
    };
    for (const Case& c : skipped) {
        SCOPED_TRACE(c.name);
        auto p = page(c.file, c.handle);
        std::unique_ptr<GObjectIterator> it(p->newIterator());
        EXPECT_TRUE((*it)());
        EXPECT_EQ(database->loadedFileName(), RWWString());
    }
    auto p = page(saved, handle);
    {
        // A page read back from a stored form names no file to load.
        GCommandRef restored(static_cast<GCommand*>(drvtest::restoreRecord(drvtest::storeRecord(p.get()))));
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->isA(), GClassId::GCommandCompositeOnDisk);
        std::unique_ptr<GObjectIterator> it(restored->newIterator());
        EXPECT_EQ(database->loadedFileName(), RWWString());
    }
    std::unique_ptr<GObjectIterator>(p->newIterator()).reset();
    EXPECT_EQ(database->loadedFileName(), wide(saved));
}

TEST_F(SpoolFontState, ADamagedFontStateStopsThePageWithError2)
{
    const std::string damaged = tempHost("damaged.rft");
    std::ofstream(damaged) << "not a font state";
    const std::string handle = GSpoolContext::hex(static_cast<std::uint32_t>(handle_));
    {
        drvtest::RecordingPeripheral recorder;
        auto p = page(damaged, handle);
        GCommandRef out = play(recorder, p);
        auto* error = dynamic_cast<GErrorCommand*>(out.get());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->errorCode(), 2);
        EXPECT_EQ(spooltest::commandLog(recorder), Log{});
        EXPECT_EQ(session_->failure(), "a spooled page's font state could not be read back: " + damaged);
    }
    {
        // A file that is not there was never saved: the page plays.
        drvtest::RecordingPeripheral recorder;
        auto p = page(tempHost("missing.rft"), handle);
        EXPECT_EQ(play(recorder, p).get(), p.get());
        EXPECT_EQ(spooltest::commandLog(recorder), Log{"PageStart 1"});
    }
    std::filesystem::remove(damaged);
}

TEST_F(SpoolFontState, ADamagedPageFileStopsThePageAndTellsItsSessionWhy)
{
    const std::string handle = GSpoolContext::hex(static_cast<std::uint32_t>(handle_));
    drvtest::RecordingPeripheral recorder;
    auto p = page("", handle);
    {
        std::fstream file(tempHost("page.rpg"), std::ios::in | std::ios::out | std::ios::binary);
        file.write("damaged!", 8);
    }
    GCommandRef out = play(recorder, p);
    auto* error = dynamic_cast<GErrorCommand*>(out.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCode(), 2);
    EXPECT_EQ(spooltest::commandLog(recorder), Log{});
    EXPECT_EQ(session_->failure(), "a spooled page could not be read back: the file's header is damaged");
    out.release();
    p.release();
    std::filesystem::remove(tempHost("page.rpg"));
}

// A page whose records name a pen written once for the page file, damaged
// after it was written so that one record names a member the file does not
// hold: the records before it play, then the page stops with error 2 and
// its session hears why.
TEST_F(SpoolFontState, ARecordNamingAMemberThatIsNotThereStopsThePage)
{
    const std::string handle = GSpoolContext::hex(static_cast<std::uint32_t>(handle_));
    const std::uint8_t names[] = {0x53, 0x6D, 1, 0, 0, 0}; // the pen's name
    const std::vector<std::pair<const char*, std::uint32_t>> cases = {{"a number no member has", 0x00ABCDEF},
                                                                      {"number 0", 0}};
    for (const auto& [what, number] : cases) {
        SCOPED_TRACE(what);
        GCountedPtr pen(new GPen(1, new GColorPaint(new GRGBColor(0, 0, 0, 0)), SettingKey::pen));
        GCommandRef p = page("", handle);
        auto* page = static_cast<GCommandCompositeOnDisk*>(p.get());
        for (std::uint32_t i = 0; i < 5; ++i) {
            auto* bundle = new GGraphicBundle;
            bundle->setPen(static_cast<GAttribute*>(pen.get()));
            page->appendRef(GCountedPtr(new GRectangleGraphic(GRect(0, 0, 10, 10), bundle, i)));
        }
        page->detach();
        std::string bytes = bytesOf(tempHost("page.rpg"));
        const std::size_t at = bytes.find(std::string(std::begin(names), std::end(names)));
        ASSERT_NE(at, std::string::npos);
        for (int b = 0; b < 4; ++b)
            bytes[at + 2 + static_cast<std::size_t>(b)] = static_cast<char>(number >> (8 * b));
        std::ofstream(tempHost("page.rpg"), std::ios::binary | std::ios::trunc) << bytes;

        drvtest::RecordingPeripheral recorder;
        GCommandRef out = play(recorder, p);
        auto* error = dynamic_cast<GErrorCommand*>(out.get());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->errorCode(), 2);
        // The two shapes written before the pen was shared.
        EXPECT_EQ(spooltest::commandLog(recorder), Log{"PageStart 1"});
        const std::vector<std::string> visits = recorder.operations();
        EXPECT_EQ(std::count(visits.begin(), visits.end(), "visitRectangleGraphic"), 2);
        EXPECT_EQ(session_->failure().rfind("a spooled page could not be read back: ", 0), 0u)
            << session_->failure();
        out.release();
        p.release();
    }
}

TEST_F(SpoolFontState, ReversedTextInTwoTrueTypeFontsFindsItsFonts)
{
    if (!registerTwoFaces())
        GTEST_SKIP() << "the DejaVu Sans faces are not installed";
    const GFontInfo info = textInfo();
    const GFontRequest request = textRequest();

    ReversedTrace reversed;
    TextTrace* trace = reversed.trace;
    auto play = [&reversed](GCommand* c) { return reversed.play(c); };

    play(new GDocumentStart(u"doc", u"out", session_,
                            spooltest::documentState({{SettingKey::reverseOrder, 1}}), 0u));
    static const char text[] = "AB";
    std::vector<std::string> expected;
    for (std::uint32_t n = 1; n <= 2; ++n) {
        auto* font = new GTTFont(n, info, request, session_);
        ASSERT_NE(font->implementation(), nullptr);
        const std::string line = "text font " + std::to_string(font->implementation()->uniqueId()) +
                                 " glyph " + std::to_string(font->glyphIndex('A', 16));
        EXPECT_NE(font->glyphIndex('A', 16), 0);
        expected.insert(expected.begin(), line);
        play(new GPageStart(n));
        play(new GTextStringGraphic(font, 0, text, nullptr, 2, GPoint(100, 100), nullptr,
                                    new GGraphicBundle()));
        play(new GPageEnd(n));
    }
    EXPECT_EQ(trace->runs, std::vector<std::string>{});
    play(new GDocumentEnd()).release();
    EXPECT_EQ(trace->runs, expected);
}

// Pages whose font state is the same as the page before's get their
// font-state file as a link to that page's instead of writing it again;
// replayed in reverse, every run still finds its font, and no file is left
// behind.
TEST_F(SpoolFontState, PagesWithTheSameFontStateShareOneFile)
{
    if (!registerTwoFaces())
        GTEST_SKIP() << "the DejaVu Sans faces are not installed";
    const GFontInfo info = textInfo();
    const GFontRequest request = textRequest();

    ReversedTrace reversed;
    TextTrace* trace = reversed.trace;
    auto play = [&reversed](GCommand* c) { return reversed.play(c); };
    auto count = [this](const std::string& extension) {
        std::size_t n = 0;
        for (const std::string& f : platform_.tempHostFiles())
            n += f.size() >= extension.size() && f.compare(f.size() - extension.size(), extension.size(), extension) == 0;
        return n;
    };

    play(new GDocumentStart(u"doc", u"out", session_,
                            spooltest::documentState({{SettingKey::reverseOrder, 1}}), 0u));
    static const char text[] = "AB";
    const std::uint32_t fonts[] = {1, 1, 1, 2, 2};
    // One implementation per face, made where the face is first used, as a
    // job's text shares its fonts: two font states in all.
    std::unique_ptr<GTTFont> faces[2];
    std::vector<std::string> expected;
    for (std::uint32_t n = 0; n < std::size(fonts); ++n) {
        std::unique_ptr<GTTFont>& face = faces[fonts[n] - 1];
        if (!face)
            face = std::make_unique<GTTFont>(fonts[n], info, request, session_);
        auto* font = static_cast<GTTFont*>(face->copy());
        ASSERT_NE(font->implementation(), nullptr);
        expected.insert(expected.begin(), "text font " + std::to_string(font->implementation()->uniqueId()) +
                                              " glyph " + std::to_string(font->glyphIndex('A', 16)));
        play(new GPageStart(n + 1));
        play(new GTextStringGraphic(font, 0, text, nullptr, 2, GPoint(100, 100), nullptr, new GGraphicBundle()));
        play(new GPageEnd(n + 1));
    }
    EXPECT_EQ(count(".rpg"), std::size(fonts));
    EXPECT_EQ(count(".rft"), std::size(fonts));
    // Each font state is written once; its repeats are links of that file.
    std::set<ino_t> written;
    for (const std::string& f : platform_.tempHostFiles()) {
        struct stat st {};
        if (f.size() > 4 && f.compare(f.size() - 4, 4, ".rft") == 0 && ::stat(tempHost(f).c_str(), &st) == 0)
            written.insert(st.st_ino);
    }
    EXPECT_EQ(written.size(), 2u);
    play(new GDocumentEnd()).release();
    EXPECT_EQ(trace->runs, expected);
    EXPECT_EQ(count(".rpg"), 0u);
}

// A state compared in memory before any file is made is written with the
// very bytes a save straight into its file gives, marked implementations
// and font files included; a file already under the new name is replaced,
// never written through, and a state with no file under the name it links
// to is written again.
TEST_F(SpoolFontState, AStateSavedUnlessSameHasTheBytesOfAFileSave)
{
    if (!registerTwoFaces())
        GTEST_SKIP() << "the DejaVu Sans faces are not installed";
    namespace fs = std::filesystem;
    GTTFont face(1, textInfo(), textRequest(), session_);
    GFontImp* implementation = face.implementation();
    ASSERT_NE(implementation, nullptr);
    (void)face.glyphIndex('A', 16);
    GFontDatabase* database = session_->fontDatabase();
    const std::uint32_t handle = session_->jobHandle();
    const std::string a = tempHost("a.rft"), b = tempHost("b.rft"), c = tempHost("c.rft");

    implementation->markForSaving(handle);
    ASSERT_EQ(database->saveToFile(wide(a)), 1);
    std::ofstream(b, std::ios::binary) << "an older file of that name";
    fs::create_hard_link(b, c);
    implementation->markForSaving(handle);
    ASSERT_EQ(database->saveToFileUnlessSame(wide(b), RWWString()), 1);
    const std::string saved = bytesOf(a);
    EXPECT_GT(saved.size(), 100u);
    EXPECT_EQ(bytesOf(b), saved);
    EXPECT_EQ(bytesOf(c), "an older file of that name") << "another name of the old file stays as it was";
    fs::remove(c);

    // Linked when the same again, also over a file of the new name.
    implementation->markForSaving(handle);
    std::ofstream(c, std::ios::binary) << "stale";
    ASSERT_EQ(database->saveToFileUnlessSame(wide(c), wide(b)), 2);
    EXPECT_TRUE(fs::equivalent(b, c));
    ASSERT_EQ(database->loadFromFile(wide(c)), 1);
    EXPECT_EQ(bytesOf(c), saved);
}

// The database's side: a state with the bytes of the one it saved last to
// `previous` is a link to that file; any other previous file writes. A
// link of the file loaded last loads as that file, and rewriting one name
// leaves the other's bytes alone.
TEST_F(SpoolFontState, SavingTheSameStateAgainLinksTheFile)
{
    namespace fs = std::filesystem;
    GFontDatabase* database = session_->fontDatabase();
    const std::string a = tempHost("a.rft"), b = tempHost("b.rft"), c = tempHost("c.rft");
    EXPECT_EQ(database->saveToFileUnlessSame(wide(a), RWWString()), 1);
    EXPECT_EQ(database->saveToFileUnlessSame(wide(b), wide(a)), 2);
    EXPECT_TRUE(fs::equivalent(a, b));
    EXPECT_EQ(database->saveToFileUnlessSame(wide(c), wide(a)), 1) << "b was saved last";
    EXPECT_FALSE(fs::equivalent(a, c));

    ASSERT_EQ(database->loadFromFile(wide(a)), 1);
    EXPECT_EQ(database->loadFromFile(wide(b)), 1);
    EXPECT_EQ(database->loadedFileName(), wide(b));
    const auto size = fs::file_size(a);
    std::ofstream(c, std::ios::app) << "more";
    EXPECT_EQ(database->saveToFileUnlessSame(wide(b), RWWString()), 1);
    EXPECT_FALSE(fs::equivalent(a, b)) << "b is a file of its own again";
    EXPECT_EQ(fs::file_size(a), size);
    EXPECT_EQ(database->loadedFileName(), RWWString()) << "its next load reads it";
    // Cleared, the database removes what it saved and compares with nothing.
    session_->clearFontDatabase();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(database->saveToFileUnlessSame(wide(a), wide(c)), 1);
    EXPECT_TRUE(fs::exists(a));
}

} // namespace

// Page ends whose font state changes on some pages and not on others: each
// page's file has the bytes a whole save of that state gives, and is a link
// of the page before's exactly when those bytes are the same. Each state is
// then loaded back as its page would be.
TEST_F(SpoolFontState, AnUnchangedStateIsKnownWithoutWritingItWhole)
{
    if (!registerTwoFaces())
        GTEST_SKIP() << "the DejaVu Sans faces are not installed";
    namespace fs = std::filesystem;
    GTTFont regular(1, textInfo(), textRequest(), session_);
    GTTFont bold(2, textInfo(), textRequest(), session_);
    const auto use = [](GTTFont& f) { (void)f.glyphIndex('A', 16); };
    const auto outline = [](GTTFont& f, std::uint16_t glyph) {
        GDataBuffer* b = nullptr;
        (void)f.glyphData(1, glyph, b);
        delete b;
    };
    const auto table = [](GTTFont& f, std::uint32_t index) {
        GDataBuffer* b = nullptr;
        (void)f.readTable(index, 1, b);
        delete b;
    };
    struct Page {
        const char* what;
        std::function<void()> change;
        std::vector<GTTFont*> fonts;
    };
    const std::vector<Page> pages = {
        {"the regular face", [&] { use(regular); }, {&regular}},
        {"the same", [] {}, {&regular}},
        {"an outline more", [&] { outline(regular, 36); }, {&regular}},
        {"the same again", [] {}, {&regular}},
        {"a table more", [&] { table(regular, GTrueTypeReader::hmtx); }, {&regular}},
        {"a glyph counted", [&] { (void)regular.implementation()->countNewGlyph(); }, {&regular}},
        {"both faces", [&] { use(bold); }, {&regular, &bold}},
        {"both again", [] {}, {&regular, &bold}},
        {"the bold face alone", [] {}, {&bold}},
        {"an outline of the bold face", [&] { outline(bold, 37); }, {&bold}},
        {"the regular face again", [] {}, {&regular}},
    };
    GFontDatabase* database = session_->fontDatabase();
    const std::uint32_t handle = session_->jobHandle();
    std::vector<std::string> saved, whole;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].what);
        pages[i].change();
        saved.push_back(tempHost("p" + std::to_string(i) + ".rft"));
        whole.push_back(tempHost("w" + std::to_string(i) + ".rft"));
        // What saving the page's text commands does.
        const auto mark = [&] {
            for (GTTFont* f : pages[i].fonts) {
                f->implementation()->markForSaving(handle);
                database->registerImplementation(f->implementation());
            }
        };
        mark();
        const int result =
            database->saveToFileUnlessSame(wide(saved[i]), i ? wide(saved[i - 1]) : RWWString());
        // The same marks again, for a whole save of the same state.
        mark();
        ASSERT_EQ(database->saveToFile(wide(whole[i])), 1);
        const std::string bytes = bytesOf(whole[i]);
        EXPECT_EQ(bytesOf(saved[i]), bytes);
        const bool same = i > 0 && bytes == bytesOf(whole[i - 1]);
        EXPECT_EQ(result, same ? 2 : 1);
        EXPECT_EQ(i > 0 && fs::equivalent(saved[i], saved[i - 1]), same);
    }
    const std::vector<bool> linked = {false, true, false, true,  false, false,
                                      false, true, false, false, false};
    for (std::size_t i = 1; i < pages.size(); ++i)
        EXPECT_EQ(fs::equivalent(saved[i], saved[i - 1]), linked[i]) << pages[i].what;

    // Played back last page first, each state loads whole.
    for (std::size_t i = pages.size(); i-- > 0;)
        EXPECT_EQ(database->loadFromFile(wide(saved[i])), 1) << pages[i].what;
}
