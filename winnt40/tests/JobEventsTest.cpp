// A job as an application prints it: the DEVMODE copy handed back to GDI,
// the key service told of the job and its pages, the watermark drawn into
// the pages and the escapes to the rendering module; the printer events,
// DevQueryPrintEx and the driver upgrade.
#include "DevModeFixture.h"

#include "GKeyService.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "GoldenBytes.h"

#include "winshim/control.h"
#include "winshim/gdi.h"
#include "winshim/gdilog.h"
#include "winshim/spooler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace nt40;

namespace drvuitest {
namespace {

/// One watermark definition (list 378 entry).
struct Watermark {
    std::string name = "Draft";
    std::string text = "DRAFT";
    std::int16_t pointSize = 40;
    // Chooses how the angle is found: 0 level, 1 rising along the page diagonal, 2 upright, 3
    // falling along the diagonal, 4 customAngle. AnglesOnATallPage expects level text for the
    // unknown value 7.
    std::int16_t angleMode = 0;
    // Whole degrees, used with angleMode 4 and allowed to be negative: -30 becomes 330 degrees.
    std::int16_t customAngle = 0;
    std::int16_t style = 1;
    bool r = false, g = false, b = false;
    // The value of the colour channels whose flag is off, or of all three when the flags are all
    // equal; ColourTable has the worked cases.
    std::int16_t shade = 128;
};

// Builds one list entry under the numeric keys the driver reads. The caller owns the result and
// must append it to a composite, as putWatermarks does, or hold it in a unique_ptr.
GAttributeComposite* watermarkDefinition(const Watermark& w)
{
    auto* entry = new GAttributeComposite(380);
    entry->append(new GStringAttribute(w.name.c_str(), 384));
    entry->append(new GStringAttribute(w.text.c_str(), 385));
    entry->append(new GStringAttribute("Arial", 386));
    entry->append(new GValueAttribute(0, 387));
    entry->append(new GValueAttribute(w.style, 388));
    entry->append(new GValueAttribute(w.pointSize, 390));
    entry->append(new GValueAttribute(0, 392));
    entry->append(new GValueAttribute(w.angleMode, 393));
    entry->append(new GValueAttribute(w.customAngle, 394));
    entry->append(new GValueAttribute(w.r, 398));
    entry->append(new GValueAttribute(w.g, 399));
    entry->append(new GValueAttribute(w.b, 400));
    entry->append(new GValueAttribute(w.shade, 403));
    return entry;
}

/// Replaces group 366 of `settings` by the definitions.
void putWatermarks(GAttributeComposite& settings, const std::vector<Watermark>& marks)
{
    // The old group goes first, so that the settings do not end up with two groups under the same
    // key. Deleting the result is harmless if it is null.
    delete settings.removeByKey(SettingKey::watermarkGroup);
    auto* group = new GAttributeComposite(SettingKey::watermarkGroup);
    // The nesting is group 366, list 378, then one entry 380 for each mark. With no marks the
    // empty list is still added.
    auto* list = new GAttributeComposite(378);
    for (const Watermark& w : marks)
        list->append(watermarkDefinition(w));
    group->append(list);
    settings.append(group);
}

/// The UI object recording the single-page dialog.
class EventPrinterUI : public FlagsPrinterUI {
public:
    using FlagsPrinterUI::FlagsPrinterUI;
    std::int32_t singlePageDialog() override
    {
        // Counts the request and answers 1 without showing anything, so a test can run the
        // end-of-document notice unattended.
        ++dialogs;
        return 1;
    }
    std::uint16_t queryInstalledOptions(std::uint32_t skipMapping) override
    {
        ++queries;
        // The count is added on top of the real behaviour: the base class still does the query and
        // supplies the answer.
        return FlagsPrinterUI::queryInstalledOptions(skipMapping);
    }
    int dialogs = 0;
    int queries = 0;
};

std::string hex(const std::vector<BYTE>& bytes)
{
    std::string out;
    // Two digits and the terminating null. The format pads to two digits, so byte 0x0A gives "0a"
    // and positions in the text stay fixed at two characters a byte.
    char b[3];
    for (const BYTE c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

// Replaces the base fixture's UI object by an EventPrinterUI on the same handle and sends it
// document events in the order GDI would. What the key service library logs, the escapes on the DC
// and the GDI call log are the evidence the tests read back.
class JobEvents : public DevModeTest {
protected:
    // The watermark's drawing is read back from the GDI call log.
    winshim::gdi::CallLogScope callLog_;

    void SetUp() override
    {
        DevModeTest::SetUp();
        // Destroys the base fixture's object before the new one is constructed; a plain reset(ui)
        // would have both alive on one handle for a while.
        ui_.reset();
        auto* ui = new EventPrinterUI(handle_, RWWString(testPrinter), RWWString(testDriver), RWWString(u"LPT1:"));
        ui_.reset(ui);
        // Same object as ui_, kept under its derived type to reach the counters. ui_ remains the
        // owner.
        events_ = ui;
        ASSERT_TRUE(drvtest::PrinterFixture::install(description_, *ui_));
    }
    void TearDown() override
    {
        winshim::gdi::reset();
        DevModeTest::TearDown();
    }

    /// Commits job settings choosing `chosen` (mode 0 every page, 1 first
    /// page) with `marks` defined, plus top-level values; the DEVMODE.
    std::vector<std::uint8_t> commitJob(const std::vector<Watermark>& marks, const std::string& chosen,
                                        std::int16_t selection = 0,
                                        const std::vector<std::pair<std::uint32_t, std::int16_t>>& top = {})
    {
        drvtest::JobSettingsDescription job;
        job.selectedEntry = chosen;
        job.selectionMode = selection;
        std::unique_ptr<GAttributeComposite> s = settings(job);
        // Has to follow settings(job), because it replaces whatever watermark group that call put
        // in.
        putWatermarks(*s, marks);
        for (const auto& [key, value] : top)
            s->append(new GValueAttribute(value, key));
        // Creates the DEVMODE object that the commit writes to and that copyOf reads afterwards,
        // so it must come first.
        EXPECT_EQ(ui_->makeDevMode(nullptr), 1);
        EXPECT_NE(ui_->commitSettings(s.get(), 1), 0);
        // The printer's own DEVMODE, as the device sheet stores it.
        std::vector<std::uint8_t> dm = copyOf(*ui_->devModeObject());
        // The events read the printer's stored DEVMODE as well as the one the application passes.
        // Without this step they would work from default settings.
        EXPECT_TRUE(winshim::setPrinterDevMode(testPrinter, dm));
        return dm;
    }

    INT event(HDC dc, INT escape, void* in = nullptr, void* out = nullptr)
    {
        // Both byte counts are passed as 0, so a test must itself supply pointers laid out as the
        // given escape expects.
        return ui_->documentEvent(handle_, dc, escape, 0, in, 0, out);
    }

    /// CREATEDC PRE and POST with `devMode`, STARTDOC and STARTDOCPOST.
    void startJob(HDC dc, std::vector<std::uint8_t>& devMode, const char16_t* document = u"Report")
    {
        // For CREATEDCPRE the DEVMODE pointer is the third element; RESETDCPRE takes it from the
        // first.
        DEVMODEW* in[3] = {nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devMode.data())};
        DEVMODEW* copy = nullptr;
        ASSERT_EQ(event(dc, DOCUMENTEVENT_CREATEDCPRE, in, &copy), 1);
        ASSERT_NE(copy, nullptr);
        // The POST event gets the address of the pointer that PRE handed out, and it rebuilds the
        // settings from that DEVMODE. Skipping it would leave the job without the application's
        // choices.
        ASSERT_EQ(event(dc, DOCUMENTEVENT_CREATEDCPOST, &copy), 1);
        DOCINFOW info{sizeof(DOCINFOW), document, nullptr, nullptr, 0};
        const DOCINFOW* pinfo = &info;
        // The input is a pointer to the DOCINFOW pointer, hence the extra variable and its
        // address.
        EXPECT_EQ(event(dc, DOCUMENTEVENT_STARTDOC, &pinfo), 1);
        EXPECT_EQ(event(dc, DOCUMENTEVENT_STARTDOCPOST), 0);
    }
    void pages(HDC dc, int n)
    {
        // One STARTPAGE and ENDPAGE pair a page. When a watermark is drawn the pair adds two
        // escapes to the DC, and with a key service job open it leads to one ksEndPage.
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(event(dc, DOCUMENTEVENT_STARTPAGE), 1);
            EXPECT_EQ(event(dc, DOCUMENTEVENT_ENDPAGE), 1);
        }
    }

    bool installKeyService(bool withEx = true)
    {
        // Installs one of two builds, with or without ksBeginJobEx, under the same library name,
        // so the driver finds either in the same place and has to adapt to what it exports.
        return state_->installModule(withEx ? KEYSVC32_FILE : KEYSVC32_NOEX_FILE, "libkeysvc32.so");
    }
    void setKeyHandle(std::uint32_t handle)
    {
        // Sets the handle the test service answers when a job begins; 0 stands for a job it did
        // not accept. Write it before startJob.
        std::ofstream(state_->path() + "/keysvc32.txt") << "handle=" << handle << "\n";
    }
    std::string keyLog() const
    {
        std::ifstream in(state_->path() + "/keysvc32.log");
        std::stringstream s;
        // If the service was never called there is no log file; nothing is then copied and the
        // result is an empty string.
        s << in.rdbuf();
        return s.str();
    }
    static std::string escapeLog(HDC dc)
    {
        std::string out;
        // The cast keeps an escape number with its top bit set from being printed as negative.
        for (const auto& e : winshim::gdi::escapes(dc))
            out += std::to_string(static_cast<unsigned>(e.escape)) + " " + hex(e.input) + "\n";
        return out;
    }

    // Does not own the object and is valid only while ui_ holds the one made in SetUp.
    EventPrinterUI* events_ = nullptr;
};

Watermark draft(std::int16_t angleMode = 1)
{
    Watermark w;
    w.angleMode = angleMode;
    return w;
}

// ---- The DEVMODE handed back ---------------------------------------------------------------

TEST_F(JobEvents, A220ByteDevModeComesBackAs264BytesWithFlagsAndZone)
{
    // The bias is negative east of UTC: -60 gives 60 minutes, and summer time adds 60 more, which
    // makes the 120 expected in the copy.
    ASSERT_TRUE(winshim::setSystemValue("Time", "Bias", "-60"));
    ASSERT_TRUE(winshim::setSystemValue("Time", "Dst", "1"));
    ui_->setApplicationFlags(0x40100);
    std::vector<std::uint8_t> dm = commitJob({draft()}, "Draft");
    // Shrinks the record only after commitJob has built it in full: 220 public bytes and no
    // private part, as an application that knows nothing of the driver data would pass it.
    setWord(dm, GDevModeView::offSize, 220);
    setWord(dm, GDevModeView::offDriverExtra, 0);
    // Bytes past the 220 must not reach the copy.
    std::fill(dm.begin() + 220, dm.end(), 0xEE);
    const std::vector<std::uint8_t> original(dm.begin(), dm.begin() + 220);

    for (const INT escape : {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_RESETDCPRE}) {
        SCOPED_TRACE(escape);
        DEVMODEW* in[3] = {nullptr, nullptr, nullptr};
        // The two PRE events keep the DEVMODE pointer at different places, the third element for
        // CREATEDC and the first for RESETDC.
        in[escape == DOCUMENTEVENT_CREATEDCPRE ? 2 : 0] = reinterpret_cast<DEVMODEW*>(dm.data());
        DEVMODEW* copy = nullptr;
        ASSERT_EQ(event(nullptr, escape, in, &copy), 1);
        ASSERT_NE(copy, nullptr);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(copy);
        // The 264 bytes are the 220 copied ones, 36 zeros up to 256, 4 bytes of application flags,
        // 2 bytes of UTC offset at 260 and 2 closing zeros.
        const std::vector<std::uint8_t> handed(bytes, bytes + 264);
        EXPECT_TRUE(std::equal(original.begin(), original.end(), handed.begin()));
        EXPECT_EQ(dword(handed, 256), 0x40100u);
        EXPECT_EQ(word(handed, 260), 120u) << "east of UTC by an hour, in summer time";
        // Every other byte is set: the padding once came from the heap.
        for (std::size_t i : {220u, 240u, 255u, 262u, 263u})
            EXPECT_EQ(handed[i], 0) << i;
        EXPECT_TRUE(drvtest::matchesGoldenFile("winnt40/tests/golden/handback.bin", handed));
        // Relies on each POST event being numbered directly after its PRE event.
        ASSERT_EQ(event(nullptr, escape + 1, &copy), 1);
    }
    // The POST event rebuilt the settings the DEVMODE carries.
    ASSERT_NE(ui_->printerSettings(), nullptr);
    // Serials can differ between two otherwise equal trees, so they are cleared on both sides
    // before the texts are compared.
    ui_->printerSettings()->clearSerials();
    const std::string restored = treeText(ui_->printerSettings());
    // Loads the same DEVMODE directly, without the events. The text of the restored settings is
    // taken beforehand, so this call cannot influence it.
    ASSERT_EQ(ui_->makeDevMode(reinterpret_cast<DEVMODEW*>(dm.data())), 1);
    std::unique_ptr<GAttributeComposite> direct(ui_->loadPrinterSettings());
    direct->clearSerials();
    EXPECT_EQ(restored, treeText(direct.get()));
}

TEST_F(JobEvents, WithoutADevModeNothingIsHandedBack)
{
    DEVMODEW* in[3] = {};
    // Starts as a non-null address, so finding null afterwards proves that the event wrote the
    // output and did not merely leave it alone.
    auto* copy = reinterpret_cast<DEVMODEW*>(&in);
    EXPECT_EQ(event(nullptr, DOCUMENTEVENT_CREATEDCPRE, in, &copy), 1);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(ui_->utcOffsetMinutes(), 0) << "no bias configured";
}

// ---- A job through every event ---------------------------------------------------------------

TEST_F(JobEvents, AThreePageJobTellsTheKeyServiceAndDrawsTheWatermark)
{
    ASSERT_TRUE(installKeyService());
    setKeyHandle(77);
    std::vector<std::uint8_t> dm = commitJob({draft()}, "Draft");
    // 4800 by 6600 units at 600 to the inch is a page of 8 by 11 inches, upright, which fixes the
    // diagonal angle checked below.
    HDC dc = winshim::gdi::createPrinterDC({4800, 6600, 600, 600, false, 1});
    startJob(dc, dm);
    // 2 means a watermark on every page and comes from selection mode 0. Selection mode 1 gives 1,
    // first page only, and an unusable selection gives 0.
    EXPECT_EQ(events_->watermarkMode(), 2);
    pages(dc, 3);
    EXPECT_EQ(event(dc, DOCUMENTEVENT_ENDDOC), 0);
    EXPECT_EQ(event(dc, DOCUMENTEVENT_ENDDOCPOST), 0);
    EXPECT_EQ(events_->dialogs, 0) << "no end-of-document notice without 245 and 253";
    ASSERT_NE(events_->watermark(), nullptr);
    EXPECT_EQ(events_->watermark()->font.lfEscapement, 530);

    std::string log = "-- key service\n" + keyLog() + "-- escapes\n" + escapeLog(dc) + "-- GDI\n";
    for (const auto& call : winshim::gdi::callLog(dc)) {
        // Object handles differ from run to run.
        if (call.name == "SelectObject" || call.name == "DeleteObject")
            log += call.name + "(object)\n";
        else
            log += call.text() + " = " + std::to_string(call.result) + "\n";
    }
    EXPECT_TRUE(drvtest::matchesGoldenFile("winnt40/tests/golden/jobevents.txt", drvtest::toBytes(log)));
    DeleteDC(dc);
}

TEST_F(JobEvents, TheKeyServiceAnswers)
{
    // With a non-zero handle each of the two pages is reported and the job is ended once, with its
    // handle and an abort flag. A zero handle stops all further calls, so neither pages nor an end
    // follow the begin.
    struct Case {
        const char* what;
        bool withEx;
        std::uint32_t handle;
        bool abort;
        const char* calls; // first letters of each call, in order
    };
    const Case cases[] = {
        {"preferred entry", true, 5, false, "ksBeginJobEx ksEndPage ksEndPage ksEndJob(5,0)"},
        {"older service", false, 6, false, "ksBeginJob ksEndPage ksEndPage ksEndJob(6,0)"},
        {"zero handle ends the job", true, 0, false, "ksBeginJobEx"},
        {"abort ends once", true, 9, true, "ksBeginJobEx ksEndPage ksEndPage ksEndJob(9,1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The service's log would otherwise still hold the calls of the case before.
        std::remove((state_->path() + "/keysvc32.log").c_str());
        ASSERT_TRUE(installKeyService(c.withEx));
        setKeyHandle(c.handle);
        // No watermark is defined, so the pages exercise the key service alone.
        std::vector<std::uint8_t> dm = commitJob({}, "");
        HDC dc = winshim::gdi::createPrinterDC({480, 660, 60, 60, false, 1});
        startJob(dc, dm);
        pages(dc, 2);
        if (c.abort) {
            EXPECT_EQ(event(dc, DOCUMENTEVENT_ABORTDOC), 0);
        }
        // Sent even after ABORTDOC: the job was already ended with flag 1, and the expected list
        // allows no second ksEndJob.
        EXPECT_EQ(event(dc, DOCUMENTEVENT_ENDDOC), 0);
        EXPECT_EQ(event(dc, DOCUMENTEVENT_ENDDOCPOST), 0);
        std::string calls;
        std::istringstream lines(keyLog());
        for (std::string line; std::getline(lines, line);) {
            // Keeps the name up to the bracket, but the whole line for ksEndJob, because its
            // handle and abort flag are part of the expectation, as in ksEndJob(9,1).
            std::string name = line.substr(0, line.find('('));
            if (name == "ksEndJob")
                name = line;
            calls += (calls.empty() ? "" : " ") + name;
        }
        EXPECT_EQ(calls, c.calls);
        DeleteDC(dc);
        // Removes the library so that the next case starts from its own variant.
        std::remove((state_->host(std::u16string(driverFolder) + u"\\libkeysvc32.so")).c_str());
    }
}

TEST_F(JobEvents, TheJobRecordIsFullySet)
{
    std::unique_ptr<GAttributeComposite> s = settings();
    BYTE record[GKeyServiceClient::jobRecordSize];
    // Fills the record with a value that occurs nowhere in the expected bytes, so a byte that
    // buildJobRecord leaves unset shows up as cc.
    std::memset(record, 0xCC, sizeof record);
    GKeyServiceClient::buildJobRecord(s.get(), *ui_, record);
    const std::vector<BYTE> bytes(record, record + sizeof record);
    // First word zero (it once held what the stack held), 4, version 4,
    // value 291 (1), value 434 (2 when absent), 14 zeros, the second version word.
    EXPECT_EQ(hex(bytes), "00000000" "04000000" "0400" "0100" "0200" "0000000000000000000000000000" "08000100");
}

// ---- The watermark ------------------------------------------------------------------------------

TEST_F(JobEvents, AnglesOnATallPage)
{
    struct Case {
        std::int16_t mode;
        std::int16_t custom;
        LONG escapement;
    };
    // Escapement counts tenths of a degree. The diagonal of this page rises at atan(6600/4800) =
    // 53.97 degrees, which the table expects as 530; falling, it is 360 - 53.97 = 306.03, expected
    // as 3060. A custom -30 turns into 330 degrees, so 3300, and unknown mode 7 gives 0.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 530}, Case{2, 0, 900}, Case{3, 0, 3060}, Case{4, 45, 450},
                          Case{4, -30, 3300}, Case{7, 0, 0}}) {
        SCOPED_TRACE(c.mode);
        Watermark w = draft(c.mode);
        w.customAngle = c.custom;
        std::vector<std::uint8_t> dm = commitJob({w}, "Draft");
        HDC dc = winshim::gdi::createPrinterDC({4800, 6600, 600, 600, false, 1});
        startJob(dc, dm);
        pages(dc, 1);
        ASSERT_NE(events_->watermark(), nullptr);
        EXPECT_EQ(events_->watermark()->font.lfEscapement, c.escapement);
        // 40 points at 600 units to the inch is 40 * 600 / 72 = 333.3, cut to 333. The minus sign
        // asks GDI for character height rather than cell height.
        EXPECT_EQ(events_->watermark()->font.lfHeight, -333);
        DeleteDC(dc);
    }
}

TEST_F(JobEvents, WatermarkPagesAsPng)
{
    for (std::int16_t mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        Watermark w = draft(mode);
        // Takes effect in mode 4 only; the other four images must come out the same whatever it
        // holds.
        w.customAngle = 20;
        w.r = true;
        std::vector<std::uint8_t> dm = commitJob({w}, "Draft");
        // At 72 units to the inch one point is one pixel, so the 40-point text is 40 pixels high
        // on a page of 300 by 400.
        HDC dc = winshim::gdi::createPrinterDC({300, 400, 72, 72, true, 1});
        startJob(dc, dm);
        pages(dc, 1);
        auto surface = winshim::gdi::surfaceOf(dc);
        ASSERT_NE(surface, nullptr);
        const auto png = winshim::gdi::encodePng(*surface);
        EXPECT_TRUE(drvtest::matchesGoldenFile("winnt40/tests/golden/watermark" + std::to_string(mode) + ".png",
                                               png));
        DeleteDC(dc);
    }
}

TEST_F(JobEvents, FirstPageOnlyAndAgainInTheNextJob)
{
    // The chosen mark comes second in the list, so it has to be found by its name and not by its
    // position.
    std::vector<std::uint8_t> dm = commitJob({Watermark{.name = "Other"}, draft()}, "Draft", 1);
    HDC dc = winshim::gdi::createPrinterDC({480, 660, 60, 60, false, 1});
    for (int job = 0; job < 2; ++job) {
        SCOPED_TRACE(job);
        // Both jobs print on the same DC and its escape list keeps growing, so each job is
        // measured from its own starting count.
        const std::size_t before = winshim::gdi::escapes(dc).size();
        // Starting the second job must begin the page count again; otherwise its first page would
        // be taken for a later one and stay without the watermark.
        startJob(dc, dm);
        EXPECT_EQ(events_->watermarkMode(), 1);
        pages(dc, 1);
        EXPECT_EQ(winshim::gdi::escapes(dc).size(), before + 2) << "page 1 has the watermark";
        pages(dc, 2);
        EXPECT_EQ(winshim::gdi::escapes(dc).size(), before + 2) << "later pages have none";
        EXPECT_EQ(event(dc, DOCUMENTEVENT_ENDDOC), 0);
        EXPECT_EQ(event(dc, DOCUMENTEVENT_ENDDOCPOST), 0);
    }
    DeleteDC(dc);
}

// A printer without a stored DEVMODE of this driver's takes default settings
// at every event, but the watermark definitions stored stay.
TEST_F(JobEvents, WithoutAStoredDevModeTheStoredWatermarksStay)
{
    std::vector<std::uint8_t> dm = commitJob({draft()}, "Draft");
    // Must come after commitJob, which stores the DEVMODE. Only the printer's copy is emptied; dm
    // still carries the choice of "Draft" into the job.
    ASSERT_TRUE(winshim::setPrinterDevMode(testPrinter, {}));
    HDC dc = winshim::gdi::createPrinterDC({480, 660, 60, 60, false, 1});
    startJob(dc, dm);
    EXPECT_EQ(events_->watermarkMode(), 2);
    pages(dc, 1);
    EXPECT_EQ(winshim::gdi::escapes(dc).size(), 2u) << "the page has no watermark";
    EXPECT_EQ(event(dc, DOCUMENTEVENT_ENDDOC), 0);
    EXPECT_EQ(event(dc, DOCUMENTEVENT_ENDDOCPOST), 0);
    DeleteDC(dc);
    // Reads the stored group back apart from any DEVMODE and owns what it gets. Key 384 is a
    // definition's name, so finding it shows that an entry survived the events and not just an
    // empty group.
    std::unique_ptr<GAttributeComposite> stored(ui_->restoreObject(SettingKey::watermarkGroup));
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored->findByKey(384), nullptr) << "the definition was lost";
}

TEST_F(JobEvents, IncompleteSelectionsSwitchTheWatermarkOff)
{
    struct Case {
        const char* what;
        std::string chosen;
        std::int16_t index;
        std::int16_t mode;
    };
    // Each case breaks one condition: the name must match exactly, including case, the index must
    // be 0 and the mode must be 0 or 1. The single definition is valid throughout, so the
    // selection alone is at fault.
    for (const Case& c : {Case{"no such name", "Nothing", 0, 0}, Case{"index not 0", "Draft", 1, 0},
                          Case{"unknown mode", "Draft", 0, 5}, Case{"name differs in case", "draft", 0, 0}}) {
        SCOPED_TRACE(c.what);
        drvtest::JobSettingsDescription job;
        job.selectedEntry = c.chosen;
        job.selectionMode = c.mode;
        job.selectionIndex = c.index;
        std::unique_ptr<GAttributeComposite> s = settings(job);
        putWatermarks(*s, {draft()});
        // release() hands the tree over to the UI object, which selectWatermark then reads without
        // any job or DC.
        ui_->setPrinterSettings(s.release());
        ui_->selectWatermark();
        EXPECT_EQ(events_->watermarkMode(), 0);
    }
}

TEST_F(JobEvents, ColourTable)
{
    struct Case {
        bool r, g, b;
        std::int16_t shade;
        COLORREF colour;
    };
    // A flagged channel is 255 and the others take the shade: red with 100 gives 255, 100, 100. No
    // flags or all three give a grey of the shade. Shade 255 comes out as 232, and of 0x1A0 only
    // the low byte A0 counts.
    const Case cases[] = {
        {true, false, false, 255, RGB(255, 232, 232)}, {true, false, false, 100, RGB(255, 100, 100)},
        {true, true, false, 128, RGB(255, 255, 128)},  {false, true, false, 50, RGB(50, 255, 50)},
        {false, true, true, 60, RGB(60, 255, 255)},    {false, false, true, 70, RGB(70, 70, 255)},
        {true, false, true, 80, RGB(255, 80, 255)},    {false, false, false, 90, RGB(90, 90, 90)},
        {true, true, true, 0x1A0, RGB(0xA0, 0xA0, 0xA0)},
    };
    for (const Case& c : cases) {
        Watermark w;
        w.r = c.r, w.g = c.g, w.b = c.b, w.shade = c.shade;
        std::unique_ptr<GAttributeComposite> definition(watermarkDefinition(w));
        ui_->buildWatermarkFont(definition.get());
        EXPECT_EQ(events_->watermark()->colour, c.colour) << c.r << c.g << c.b << " " << c.shade;
    }
    // The style is 1 in all the cases, so checking the weight once, after the last of them, is
    // enough.
    EXPECT_EQ(events_->watermark()->font.lfWeight, 700);
    EXPECT_EQ(events_->watermark()->font.lfOutPrecision, 4);
    EXPECT_EQ(events_->watermark()->text, u"DRAFT");
}

TEST_F(JobEvents, TheEndOfDocumentNoticeNeedsBothSwitches)
{
    for (const auto& [a, b, sent] : {std::tuple{1, 1, true}, std::tuple{1, 0, false}, std::tuple{0, 1, false}}) {
        SCOPED_TRACE(std::to_string(a) + std::to_string(b));
        // The UI object serves all three cases, so its count has to start again for each.
        events_->dialogs = 0;
        // Keys 245 and 253 are added at the top level of the settings, not inside a group. No
        // watermark is defined, so the notice is the only escape that can appear.
        std::vector<std::uint8_t> dm = commitJob({}, "", 0, {{245, static_cast<std::int16_t>(a)},
                                                             {253, static_cast<std::int16_t>(b)}});
        HDC dc = winshim::gdi::createPrinterDC({480, 660, 60, 60, false, 1});
        startJob(dc, dm);
        pages(dc, 1);
        EXPECT_EQ(event(dc, DOCUMENTEVENT_ENDDOC), 0);
        // Compares the complete log, so an additional escape fails the test just as a missing one
        // does.
        EXPECT_EQ(escapeLog(dc), sent ? "809416942 1147c1cf0100000000000000\n" : "");
        EXPECT_EQ(events_->dialogs, sent ? 1 : 0);
        DeleteDC(dc);
    }
}

// ---- Printer events, DevQueryPrintEx, upgrade ---------------------------------------------------

TEST_F(JobEvents, PrinterEventsAnswer)
{
    std::u16string name(testPrinter);
    // Event 3, the initialisation, is left out because it installs forms and waits; the next test
    // covers it. The empty sleep log confirms that none of these events waits.
    for (const auto& [e, answer] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{4, 1}, std::pair{5, 1},
                                    std::pair{6, 1}, std::pair{7, 0}, std::pair{0, 0}}) {
        EXPECT_EQ(ui_->printerEvent(name.data(), e, 0, 0), answer) << e;
    }
    EXPECT_TRUE(winshim::sleepLog().empty());
}

TEST_F(JobEvents, InitialisationInstallsFormsAndWaits)
{
    std::u16string name(testPrinter);
    // Empties the sleep log, so that it holds only the pause of the call that follows.
    winshim::clearLogs();
    EXPECT_EQ(ui_->printerEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), 1);
    EXPECT_EQ(winshim::sleepLog(), std::vector<DWORD>{3000});
    // The event drops the DEVMODE and the settings it worked with, but the list of spooler forms
    // stays filled.
    EXPECT_EQ(ui_->devModeObject(), nullptr);
    EXPECT_EQ(ui_->printerSettings(), nullptr);
    EXPECT_FALSE(ui_->spoolerForms().empty());

    EXPECT_EQ(events_->queries, 0);

    // Value 306 of the job group asks for the installed options.
    drvtest::JobSettingsDescription job;
    job.jobValues = {{306, 1}};
    std::unique_ptr<GAttributeComposite> s = settings(job);
    // The event above left no DEVMODE object, so one has to be made again before the settings can
    // be committed.
    ASSERT_EQ(ui_->makeDevMode(nullptr), 1);
    ASSERT_NE(ui_->commitSettings(s.get(), 1), 0);
    ASSERT_TRUE(winshim::setPrinterDevMode(testPrinter, copyOf(*ui_->devModeObject())));
    EXPECT_EQ(ui_->printerEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), 1);
    EXPECT_EQ(events_->queries, 1);

    // A printer that cannot be opened answers 0 at once.
    winshim::clearLogs();
    std::u16string missing = u"No Such Printer";
    EXPECT_EQ(ui_->printerEvent(missing.data(), PRINTER_EVENT_INITIALIZE, 0, 0), 0);
    EXPECT_TRUE(winshim::sleepLog().empty());
}

TEST_F(JobEvents, DevQueryPrintExMapsTheMaskToAString)
{
    drvtest::PrinterDescription d = profile();
    d.resourceLibrary = "qvrestest.dll";
    bindPrinter(d);
    static_cast<void>(state_->installDriverFiles());
    std::vector<std::uint8_t> good = commitJob({}, "");

    constexpr WORD recordSize = sizeof(DEVQUERYPRINT_INFO);
    DEVQUERYPRINT_INFO info{recordSize, 1, handle_, nullptr, nullptr, 0, 0};
    EXPECT_EQ(ui_->devQueryPrintEx(&info), TRUE) << "no DEVMODE";
    info.pDevMode = reinterpret_cast<DEVMODEW*>(good.data());
    EXPECT_EQ(ui_->devQueryPrintEx(&info), TRUE) << "the record's own size";
    // The size must match exactly: smaller records are refused, and so is one a single byte too
    // long.
    for (const WORD other : {WORD{24}, WORD{28}, WORD(recordSize + 1)}) {
        info.cbSize = other;
        EXPECT_EQ(ui_->devQueryPrintEx(&info), FALSE) << other;
    }
    info.cbSize = recordSize;
    info.Level = 2;
    EXPECT_EQ(ui_->devQueryPrintEx(&info), FALSE);
    info.Level = 1;

    std::vector<std::uint8_t> bad = good;
    // Bit 1 marks the orientation as set. Without it the value 3, which is neither portrait (1)
    // nor landscape (2), would not count as given.
    setDword(bad, GDevModeView::offFields, dword(bad, GDevModeView::offFields) | 1);
    setWord(bad, GDevModeView::offOrientation, 3);
    info.pDevMode = reinterpret_cast<DEVMODEW*>(bad.data());
    WCHAR text[8];
    std::fill(std::begin(text), std::end(text), u'#');
    info.pszErrorStr = text;
    info.cchErrorStr = 8;
    EXPECT_EQ(ui_->devQueryPrintEx(&info), FALSE);
    // A buffer of 8 takes 7 characters and the terminating null. cchNeeded still tells the full
    // size of 11, so a caller can allocate that much and ask again.
    EXPECT_EQ(std::u16string(text), u"Upper T");
    EXPECT_EQ(info.cchNeeded, 11u);

    // No room: nothing written, the size still told.
    std::fill(std::begin(text), std::end(text), u'#');
    info.cchErrorStr = 0;
    info.cchNeeded = 0;
    EXPECT_EQ(ui_->devQueryPrintEx(&info), FALSE);
    EXPECT_EQ(text[0], u'#');
    EXPECT_EQ(info.cchNeeded, 11u);
    // A null buffer with a non-zero count is treated like a count of 0: nothing is written and the
    // size is still reported.
    info.pszErrorStr = nullptr;
    info.cchErrorStr = 8;
    info.cchNeeded = 0;
    EXPECT_EQ(ui_->devQueryPrintEx(&info), FALSE);
    EXPECT_EQ(info.cchNeeded, 11u);
    EXPECT_EQ(ui_->devModeObject(), nullptr);

    // Paper length (12003) and then copies (12001) at fault: the first names it.
    std::vector<std::uint8_t> twoFaults = good;
    setDword(twoFaults, GDevModeView::offFields,
             dword(twoFaults, GDevModeView::offFields) | GDriverDevMode::DM_PAPERLENGTH | GDriverDevMode::DM_COPIES);
    setWord(twoFaults, GDevModeView::offPaperLength, 2794);
    // Both field bits are set, so either value would be refused by itself. The text returned
    // belongs to the paper length, which shows that it is examined before the copies.
    setWord(twoFaults, GDevModeView::offCopies, 5000);
    info.pDevMode = reinterpret_cast<DEVMODEW*>(twoFaults.data());
    info.pszErrorStr = text;
    info.cchErrorStr = 8;
    EXPECT_EQ(ui_->devQueryPrintEx(&info), FALSE);
    EXPECT_EQ(std::u16string(text), u"0123456");
    EXPECT_EQ(info.cchNeeded, 256u) << "as loaded into 256 characters";
}

TEST_F(JobEvents, UpgradeKeepsItsOwnDevModeAndMergesAForeignOne)
{
    // Null pointers do not matter at this depth: level 2 is refused for its number, and the same
    // record succeeds at level 1 below. The exported entry point is what checks the name and
    // directory.
    DRIVER_UPGRADE_INFO_1W info{nullptr, nullptr};
    EXPECT_EQ(ui_->upgradePrinter(2, reinterpret_cast<LPBYTE>(&info)), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    ASSERT_EQ(ui_->makeDevMode(nullptr), 1);
    std::vector<std::uint8_t> own = copyOf(*ui_->devModeObject());
    // A copy count set by hand makes the stored DEVMODE distinguishable, so replacing it with
    // fresh defaults would fail the comparison.
    setWord(own, GDevModeView::offCopies, 3);
    ASSERT_TRUE(winshim::setPrinterDevMode(testPrinter, own));
    EXPECT_EQ(ui_->upgradePrinter(1, reinterpret_cast<LPBYTE>(&info)), TRUE);
    EXPECT_EQ(winshim::printerDevMode(testPrinter), own) << "unchanged";

    std::vector<std::uint8_t> foreign(220, 0);
    setName(foreign, 0, u"Other Printer");
    setWord(foreign, 32, 0x401);
    setWord(foreign, GDevModeView::offSize, 220);
    setDword(foreign, GDevModeView::offFields, 0x100);
    setWord(foreign, GDevModeView::offCopies, 4);
    ASSERT_TRUE(winshim::setPrinterDevMode(testPrinter, foreign));
    EXPECT_EQ(ui_->upgradePrinter(1, reinterpret_cast<LPBYTE>(&info)), FALSE);
    EXPECT_EQ(ui_->devModeObject(), nullptr);
}

} // namespace
} // namespace drvuitest
