// The render session records a job: journal commands played into the
// printer's chain, with the page states, copies, paths and clips the job's
// settings and the rendering module's calls ask for.

#include "GAttributeComposite.h"
#include "GCap.h"
#include "GCapabilities.h"
#include "GClipToPage.h"
#include "GClipToPath.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GCustomMediaSize.h"
#include "GCustomMedium.h"
#include "GFileChannel.h"
#include "GFontDatabase.h"
#include "GGraphicBundle.h"
#include "GInterfaceSession.h"
#include "GMedia.h"
#include "GPassThroughStream.h"
#include "GPathGraphic.h"
#include "GPeripheralComposite.h"
#include "GPrinter.h"
#include "GProviderRegistry.h"
#include "GRGBColor.h"
#include "GScaleFactors.h"
#include "GSettingKeys.h"
#include "GSpoolerProvider.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "PrinterFixture.h"
#include "RecordingPeripheral.h"
#include "TempDir.h"
#include "TestInterfaceSession.h"
#include "TestLanguage.h"
#include "TestPlatformFactory.h"
#include "TestRenderSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using drvtest::JobSettingsDescription;
using drvtest::PrinterDescription;
using drvtest::PrinterFixture;
using drvtest::RecordingPeripheral;
using drvtest::TestPlatformFactory;
using drvtest::TestRenderSession;

namespace {

// Gives -999 when the state is null, has no entry under the key, or holds something other than a
// GValueAttribute there. A missing setting thus shows up as a failed comparison instead of a
// crash, and tests can expect -999 to prove a key is absent. No real expected value may be -999.
std::int16_t valueOf(const GObject* state, std::uint32_t key)
{
    const auto* v = state != nullptr ? dynamic_cast<const GValueAttribute*>(state->findByKey(key)) : nullptr;
    return v != nullptr ? v->value() : -999;
}

// Tests build their session through install, mark a document pending and then drive the session
// directly. Some tests install again with other settings, and most of those reset session_ first.
class RenderSessionJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordingPeripheral::registerWithFactory();
        // An id other than 0 means the provider was not registered. TearDown takes it out again
        // under the same name, so the two strings must stay equal.
        ASSERT_EQ(GProviderRegistry::instance().registerProvider(&provider_, "session-test"), 0);
        directory_ = drvtest::makeTempDir("session");
        // The job file lies inside the temporary directory, so removing that directory in TearDown
        // removes the job's output too.
        outputPath_ = directory_ + "/job.prn";
        // The spooler's channel for a session's job: the job's file.
        platform_.setOutputChannelMaker([](GRenderSession*, const RWWString& name, std::uint32_t) {
            // The cast makes the lambda's deduced return type the base pointer instead of
            // GFileChannel*.
            return static_cast<GOutputChannel*>(new GFileChannel(name));
        });
    }
    void TearDown() override
    {
        // The session goes first, while the provider is still registered and the output directory
        // still exists. Tests that already reset it lose nothing, since resetting an empty pointer
        // does nothing.
        session_.reset();
        GProviderRegistry::instance().unregisterProvider("session-test");
        RecordingPeripheral::unregisterFromFactory();
        std::filesystem::remove_all(directory_);
    }

    // The trace printer behind a recording stage: the session's printer is
    // a chain of the two, so the recorder sees every command the session
    // plays, in order, and the printer still writes the job.
    void install(PrinterDescription d = PrinterFixture::trace(), const JobSettingsDescription& j = {})
    {
        // If a test installs twice without a reset, the new session is built before the assignment
        // destroys the old one, so for a moment both exist.
        session_ = std::make_unique<TestRenderSession>();
        auto* chain = new GPeripheralComposite("session chain", nullptr, nullptr, 0, 0, 0, 2);
        // The fixture keeps this pointer only to read the log and to plant answers. The recorder
        // belongs to the chain given to the session and is not deleted here.
        recorder_ = new RecordingPeripheral(5u);
        chain->append(recorder_);
        chain->append(PrinterFixture::buildPrinter(d));
        session_->setPrinter(chain);
        // A fatal assertion in a helper leaves only the helper. The calling test goes on, with a
        // session that has no settings and no started job.
        ASSERT_NE(session_->configuration(), nullptr);
        // Printer and settings come from the same description, so paper codes and limits agree on
        // both sides. The job's own groups are then added to the same composite.
        GAttributeComposite* settings = PrinterFixture::buildPrinterSettings(d);
        PrinterFixture::addJobSettings(*settings, j);
        session_->setPrinterSettings(settings);
        // The job start comes last because it derives values such as the colour mode and the
        // PostScript mode from the settings. Changes to its inputs made afterwards need another
        // startJob, as the colour mode test shows.
        session_->startJob();
    }

    // This only marks the document as pending. The document start reaches the printer later, ahead
    // of the first page that draws something.
    void startDocument()
    {
        session_->setDocumentPending(u"Job", TestPlatformFactory::systemPath(outputPath_));
    }

    // One page holding one path; the status of sending the path.
    std::uint16_t drawPage()
    {
        // The page is only marked here as well. Completing the path with endPath(0) is what sends
        // it, and the pending document and page starts go out before it, so an error from either
        // start can surface in the returned path status.
        session_->setPagePending(1);
        session_->beginPath();
        session_->endPath(0);
        return session_->lastPathStatus();
    }

    // Reads the file in binary mode so that form feeds and line ends arrive unchanged. A job file
    // that was never created gives an empty string.
    std::string output() const
    {
        std::ifstream file(outputPath_, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // Members are destroyed in reverse order, so the platform, the language and the provider
    // outlive session_ even when a test leaves it set.
    TestPlatformFactory platform_;
    drvtest::TestLanguageRegistration language_;
    GSpoolerProvider provider_;
    std::string directory_;
    std::string outputPath_;
    // Tests that loop over cases reset this at the end of each round, so one case's session is
    // gone before the next is installed.
    std::unique_ptr<TestRenderSession> session_;
    // Not owned, and valid only while session_ holds the chain that contains it.
    RecordingPeripheral* recorder_ = nullptr;
};

TEST_F(RenderSessionJob, ATwoPageJobReachesThePrinterInOrder)
{
    JobSettingsDescription j;
    // Switching the later source on makes the second page differ from the first, which is why the
    // second page start has something to send besides the page itself.
    j.useLaterSource = 1;
    install(PrinterFixture::trace(), j);
    EXPECT_EQ(session_->languageClassId(), drvtest::TestLanguage::testClassId);
    startDocument();
    EXPECT_EQ(drawPage(), 0);
    // The new command is handed over to playCommand, which takes care of freeing it. Tests that
    // only inspect a command wrap it in a GCommandRef instead.
    EXPECT_EQ(session_->playCommand(session_->createPageEnd()), 0);
    EXPECT_EQ(drawPage(), 0);
    EXPECT_EQ(session_->playCommand(session_->createPageEnd()), 0);
    EXPECT_EQ(session_->playCommand(session_->createDocumentEnd()), 0);

    // Each command comes after the members of its state that changed: the
    // document state (orientation, resolution, copies, medium, named entry
    // selection, job value),
    // then per page its paper members (source 258, the origin transform and
    // the medium; the second page's equal the first's but for the source).
    const std::vector<std::string> expected{"visitValueAttribute 265",
                                            "visitValueAttribute 323",
                                            "visitValueAttribute 324",
                                            "visitValueAttribute 291",
                                            "visitValueAttribute 247",
                                            "visitMedia",
                                            "visitValueAttribute 382",
                                            "visitValueAttribute 601",
                                            "visitDocumentStart",
                                            "visitValueAttribute 257",
                                            "visitValueAttribute 265",
                                            "visitValueAttribute 323",
                                            "visitValueAttribute 324",
                                            "visitValueAttribute 258",
                                            "visitTransformAttribute",
                                            "visitMedia",
                                            "visitPageStart",
                                            "visitPathGraphic",
                                            "visitValueAttribute 257",
                                            "visitValueAttribute 265",
                                            "visitValueAttribute 258",
                                            "visitTransformAttribute",
                                            "visitMedia",
                                            "visitPageEnd",
                                            "visitValueAttribute 258",
                                            "visitMedia",
                                            "visitPageStart",
                                            "visitPathGraphic",
                                            "visitValueAttribute 258",
                                            "visitMedia",
                                            "visitPageEnd",
                                            "visitValueAttribute 265",
                                            "visitValueAttribute 291",
                                            "visitValueAttribute 247",
                                            "visitMedia",
                                            "visitValueAttribute 601",
                                            "visitDocumentEnd"};
    // The whole log is compared, so an extra, missing or reordered visit fails. For example, the
    // first page start is preceded by 257, 265, 323, 324, 258, the transform and the medium, while
    // the second is preceded only by 258 and the medium, because the other members did not change.
    EXPECT_EQ(recorder_->log(), expected);

    EXPECT_EQ(session_->pageCount(), 2);
    // A job that ran to its end is back at state 0, in contrast to jobFailed in the error tests.
    EXPECT_EQ(session_->jobState(), 0);
    // The trace language writes PAGE at a page start and a form feed at a page end. Searching for
    // the sequence allows other bytes before and after it, but none in between.
    EXPECT_NE(output().find("START\nPAGE\n\fPAGE\n\fEND\n"), std::string::npos) << output();
}

TEST_F(RenderSessionJob, AnErrorFromThePrinterEndsTheJobWithItsCode)
{
    install();
    // The recorder answers 77 in place of success when the page start visits it, which stands for
    // a device error in the middle of a job.
    recorder_->answerOperation("visitPageStart", 77);
    startDocument();
    // The page start is only played when the path is sent, so its error comes back as the status
    // of the path.
    EXPECT_EQ(drawPage(), 77);
    EXPECT_EQ(session_->jobState(), GRenderSession::jobFailed);
    const std::vector<std::string> ops = recorder_->operations();
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // recorded.
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back(), "visitJobAbort");
    // The abort follows the failed page start; the path was still played.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "visitJobAbort"), 1);
}

TEST_F(RenderSessionJob, StartingADocumentThatIsNotPendingFails)
{
    install();
    // Called directly, without setDocumentPending before it.
    EXPECT_EQ(session_->startDocument(), GRenderSession::noDocumentPending);
    EXPECT_EQ(session_->jobState(), GRenderSession::jobFailed);
    // The failure stays inside the session: not even an abort goes to the chain, since no job had
    // begun there.
    EXPECT_TRUE(recorder_->visits().empty());
}

// The first page uses source 1 and type Plain, later pages source 4 and type Bond. Without
// useLater the second page keeps source 1 but still takes Bond, with it the page takes source 4,
// and a first page switch of 1 keeps both source 1 and Plain on the second page.
struct SourceCase {
    std::int16_t useLater;
    std::int32_t firstPageSwitch;
    std::int16_t secondPageSource;
    const char* secondPageMediaType;
};

TEST_F(RenderSessionJob, PagePaperSourceMediaTypeAndOrigin)
{
    for (const SourceCase& c :
         {SourceCase{0, 0, 1, "Bond"}, SourceCase{1, 0, 4, "Bond"}, SourceCase{1, 1, 1, "Plain"}}) {
        SCOPED_TRACE(testing::Message() << "use later " << c.useLater << " switch " << c.firstPageSwitch);
        JobSettingsDescription j;
        j.firstSource = 1;
        j.laterSource = 4;
        j.useLaterSource = c.useLater;
        j.firstMediaType = "Plain";
        j.laterMediaType = "Bond";
        install(PrinterFixture::trace(), j);
        // The switch has to be set before the page starts are created, because their states are
        // filled in at creation.
        session_->setFirstPageSwitch(c.firstPageSwitch);
        // The two starts are created in page order and never played. Creation alone moves the
        // session on to the next page, so swapping these lines would swap the expectations.
        GCommandRef first(session_->createPageStart());
        GCommandRef second(session_->createPageStart());
        // The state pointers are borrowed from the commands and are good only as long as the two
        // references live.
        const GObject* s1 = first->state();
        const GObject* s2 = second->state();
        EXPECT_EQ(valueOf(s1, 258), 1);
        EXPECT_EQ(valueOf(s2, 258), c.secondPageSource);
        EXPECT_EQ(valueOf(s2, 265), 0);
        EXPECT_EQ(s2->findByKey(263), nullptr);
        const auto* m1 = dynamic_cast<const GMedia*>(s1->findByKey(259));
        const auto* m2 = dynamic_cast<const GMedia*>(s2->findByKey(259));
        ASSERT_NE(m1, nullptr);
        ASSERT_NE(m2, nullptr);
        EXPECT_EQ(m1->name(), RWCString("Letter"));
        EXPECT_EQ(m1->mediaTypeName(), RWCString("Plain"));
        EXPECT_EQ(m2->mediaTypeName(), RWCString(c.secondPageMediaType));
        // Key 260 carries a bare paper code and appears only when no medium could be found, so it
        // must be absent next to a medium under 259.
        EXPECT_EQ(s1->findByKey(260), nullptr);
        // Every page, the first too, draws from the printable origin, so
        // identical pages land at the same place.
        for (const auto& [state, medium] : {std::pair{s1, m1}, std::pair{s2, m2}}) {
            const auto* t =
                dynamic_cast<const GTransformAttribute*>(state->findByClassId(GTransformAttribute::classIsA()));
            ASSERT_NE(t, nullptr);
            GPoint origin;
            // The call fills the variable as well as returning the point, which lets the next
            // check use it.
            EXPECT_EQ(t->origin(origin), medium->printableOrigin());
            // With an origin of (0, 0) the comparison above would also pass for a transform that
            // does nothing.
            EXPECT_NE(origin, GPoint(0, 0));
        }
        // The document's state takes the medium without a page's transform.
        std::unique_ptr<GState> document(session_->buildDocumentState());
        EXPECT_NE(document->findByKey(259), nullptr);
        EXPECT_EQ(document->findByClassId(GTransformAttribute::classIsA()), nullptr);
        session_.reset();
    }
}

// The request is first brought into range: -5 becomes 1, 150 becomes 99, and 0 stays 0. The device
// makes the copies only if it can collate and collation is either requested or forced; otherwise
// the driver repeats the pages. The side that does not repeat gets 1, so 3 splits into 3 and 1 or
// into 1 and 3.
struct CopiesCase {
    std::int16_t requested, collate, deviceCollates, forceDeviceCopies;
    std::int16_t granted, deviceCopies, driverCopies;
};

TEST_F(RenderSessionJob, CopiesAreClampedAndSplitBetweenDeviceAndDriver)
{
    PrinterDescription d = PrinterFixture::trace();
    // This is the upper limit that turns the request for 150 into 99.
    d.maxCopies = 99;
    for (const CopiesCase& c :
         {CopiesCase{-5, 0, 0, 0, 1, 1, 1}, CopiesCase{150, 0, 0, 0, 99, 1, 99},
          CopiesCase{0, 0, 0, 0, 0, 1, 0}, CopiesCase{3, 1, 1, 0, 3, 3, 1}, CopiesCase{3, 1, 0, 0, 3, 1, 3},
          CopiesCase{3, 0, 1, 1, 3, 3, 1}, CopiesCase{3, 0, 1, 0, 3, 1, 3}}) {
        SCOPED_TRACE(testing::Message() << "request " << c.requested << " collate " << c.collate << " device "
                                        << c.deviceCollates << " force " << c.forceDeviceCopies);
        JobSettingsDescription j;
        j.copies = 2;
        j.collate = c.collate;
        j.deviceCollates = c.deviceCollates;
        j.forceDeviceCopies = c.forceDeviceCopies;
        install(d, j);
        // Starts at a value no case expects, so a call that leaves the reference untouched is
        // noticed.
        std::int16_t granted = -1;
        // The returned 2 is the count the job settings held before the call. The count actually
        // granted comes back through the reference.
        EXPECT_EQ(session_->setCopyCount(c.requested, granted), 2);
        EXPECT_EQ(granted, c.granted);
        const GObject* settings = session_->printerSettings();
        // The result is written back into the settings in three places: the granted count as 291
        // in group 364, the device's share as 247 in group 362 and the driver's share as 257 in
        // group 363.
        EXPECT_EQ(valueOf(settings->findByKey(364), 291), c.granted);
        EXPECT_EQ(valueOf(settings->findByKey(362), 247), c.deviceCopies);
        EXPECT_EQ(valueOf(settings->findByKey(363), 257), c.driverCopies);
        session_.reset();
    }
}

// The margins of 100 and 50 become 6 and 3 dots on a 600 dpi medium. Upright, that leaves 5100 -
// 12 = 5088 by 6600 - 6 = 6594 dots. At 90 degrees the two margins change places, giving 5094 by
// 6588.
TEST_F(RenderSessionJob, DeviceMarginsFollowTheOrientation)
{
    PrinterDescription d = PrinterFixture::trace();
    d.deviceMarginX = 100;
    d.deviceMarginY = 50;
    install(d);
    for (const std::int32_t angle : {0, 90}) {
        // The starting origin of (50, 50) and the key 259 differ from what is expected afterwards,
        // so a call that changes nothing fails the checks.
        GMedia* medium = new GMedia("Letter", GPoint(5100, 6600), GPoint(5000, 6500), GPoint(50, 50), angle,
                                    1, 600, 600, 259);
        session_->applyDeviceMargins(medium);
        ASSERT_NE(medium, nullptr);
        // Only the margins are exchanged for the turned page; the medium's own size is given the
        // same way for both angles.
        const GPoint origin = angle == 0 ? GPoint(6, 3) : GPoint(3, 6);
        EXPECT_EQ(medium->printableOrigin(), origin) << angle;
        EXPECT_EQ(medium->printableSize(), GPoint(5100 - 2 * origin.x(), 6600 - 2 * origin.y())) << angle;
        EXPECT_EQ(medium->key(), 190u);
        EXPECT_EQ(medium->orientation(), angle);
        // The test owns whatever the variable holds after the call and frees it in each round.
        delete medium;
    }
}

TEST_F(RenderSessionJob, NestedPathsMergeIntoTheOuterPathAndTheOutermostCompletes)
{
    install();
    // The returned number is the nesting level after the call, so it counts up to 2 here and back
    // down to 0 below.
    EXPECT_EQ(session_->beginPath(), 1);
    GPathGraphic* outer = session_->currentPath();
    EXPECT_EQ(session_->beginPath(), 2);
    EXPECT_NE(session_->currentPath(), outer);
    EXPECT_EQ(session_->endPath(1), 1); // mode 1 closes the inner path
    ASSERT_EQ(session_->currentPath(), outer);
    // The inner path arrives in the outer one as a single entry. A fatal check, because the rest
    // only makes sense after the merge.
    ASSERT_EQ(outer->entries(), 1);
    // Closing an inner path completes nothing; the count moves only when the level returns to 0.
    EXPECT_EQ(session_->completedPaths(), 0);
    EXPECT_EQ(session_->endPath(0), 0);
    EXPECT_EQ(session_->completedPaths(), 1);
    // Nothing open: the level stays at 0 and nothing more completes.
    EXPECT_EQ(session_->endPath(0), 0);
    EXPECT_EQ(session_->completedPaths(), 1);
}

// The second argument selects the operation: 0 saves the current clip, 1 restores the last saved
// one, and 2 and 3 set a clip. The steps share one session, so each depends on the clip and the
// saved states left by those before it.
TEST_F(RenderSessionJob, ClipsToPathOrPageAndRestoresSavedStates)
{
    install();
    // No path: the clip is the page.
    EXPECT_EQ(session_->clipToPath(0, 2), 1);
    EXPECT_EQ(session_->currentClip(), nullptr);
    // A missing bundle, another kind of clip or another key all count as false, so the helper can
    // be called at any point without a null check.
    const auto pageClipInBundle = [this] {
        GGraphicBundle* bundle = session_->heldGraphicBundle();
        const auto* clip = bundle != nullptr ? dynamic_cast<const GClipToPage*>(bundle->clip()) : nullptr;
        return clip != nullptr && clip->key() == 177;
    };
    EXPECT_TRUE(pageClipInBundle());
    // An operation the session does not know is refused with 0, while the accepted ones return 1.
    EXPECT_EQ(session_->clipToPath(0, 9), 0);

    // A path becomes the clip and is used up.
    session_->beginPath();
    EXPECT_EQ(session_->clipToPath(2, 3), 1);
    ASSERT_NE(dynamic_cast<GClipToPath*>(session_->currentClip()), nullptr);
    // Turning the path into a clip takes it away from the session, so the next beginPath starts
    // from nothing.
    EXPECT_EQ(session_->currentPath(), nullptr);

    // One saved state, restored twice: the second restore leaves no clip.
    EXPECT_EQ(session_->clipToPath(0, 0), 1);
    // Sets the page as clip after the save, so that the restore below has a real change to undo.
    EXPECT_EQ(session_->clipToPath(0, 2), 1);
    EXPECT_EQ(session_->currentClip(), nullptr);
    EXPECT_EQ(session_->clipToPath(0, 1), 1);
    EXPECT_NE(dynamic_cast<GClipToPath*>(session_->currentClip()), nullptr);
    // Restoring with nothing saved still reports 1 and falls back to the page as clip.
    EXPECT_EQ(session_->clipToPath(0, 1), 1);
    EXPECT_EQ(session_->currentClip(), nullptr);
    EXPECT_TRUE(pageClipInBundle());
}

// A null result means the attribute equals the last one sent and need not go out again. Only the
// last one is remembered: after 1 and then 2, asking for 1 again gives an attribute once more.
TEST_F(RenderSessionJob, RepeatedCapsAndJoinsAreNotSentAgain)
{
    install();
    GAttribute* round = session_->capFor(1);
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(dynamic_cast<GCap*>(round)->capStyle(), 1);
    EXPECT_EQ(session_->capFor(1), nullptr);
    EXPECT_NE(session_->capFor(2), nullptr);
    EXPECT_NE(session_->capFor(1), nullptr);

    EXPECT_NE(session_->jointFor(1, 10.0f), nullptr);
    EXPECT_EQ(session_->jointFor(1, 10.0f), nullptr);
    EXPECT_NE(session_->jointFor(0, 10.0f), nullptr);
    EXPECT_EQ(session_->jointFor(0, 10.0f), nullptr);
    // The style is the same as in the line before and only the second argument changed, so both
    // values take part in the comparison.
    EXPECT_NE(session_->jointFor(0, 4.0f), nullptr);
}

TEST_F(RenderSessionJob, ABlockBeyond64KiBArrivesWholeAndInOrder)
{
    install();
    startDocument();
    session_->setPagePending(1);
    // The holder is part of the session, so this reference must not be used after the session is
    // gone.
    auto& holder = session_->passThroughHolder();
    holder.attach(new GBufferedPassThroughStream, session_.get());
    // That makes 135536 bytes, two full stretches of 65536 and a rest of 4464, so more than one
    // boundary is crossed and the end does not fall on one.
    std::string block(70000 + 65536, '\0');
    // Multiplying by 31 alone would repeat every 26 bytes. The term i / 251 shifts the pattern as
    // it goes, so a lost, doubled or swapped piece is likely to show: index 0 gives a, index 1
    // gives f, and index 251 gives i.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>('a' + (i * 31 + i / 251) % 26);
    const std::string small = "<small>";
    // The short text before and after the block shows that buffered bytes are not overtaken by the
    // large write.
    ASSERT_EQ(holder.write(reinterpret_cast<const std::uint8_t*>(small.data()), small.size(),
                           drvtest::TestLanguage::testClassId, 0),
              0);
    ASSERT_EQ(holder.write(reinterpret_cast<const std::uint8_t*>(block.data()), block.size(),
                           drvtest::TestLanguage::testClassId, 0),
              0);
    ASSERT_EQ(holder.write(reinterpret_cast<const std::uint8_t*>(small.data()), small.size(),
                           drvtest::TestLanguage::testClassId, 0),
              0);
    // The page end flushes the pending tail before it is played.
    EXPECT_EQ(session_->playCommand(session_->createPageEnd()), 0);
    EXPECT_EQ(session_->playCommand(session_->createDocumentEnd()), 0);
    // The three writes must appear back to back between the page start and the form feed, which
    // checks content and order in one comparison.
    EXPECT_NE(output().find("START\nPAGE\n" + small + block + small + "\fEND\n"), std::string::npos);
}

TEST_F(RenderSessionJob, AFailedFlushStopsTheCommandAndReleasesIt)
{
    install();
    auto& holder = session_->passThroughHolder();
    holder.attach(new GBufferedPassThroughStream, session_.get());
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    // The write succeeds because the bytes are only buffered. The missing document is noticed when
    // something forces them out.
    ASSERT_EQ(holder.write(bytes, 4, drvtest::TestLanguage::testClassId, 0), 0);
    // No document is pending, so the pending bytes cannot go out: the page
    // end is refused with that status and freed (the leak checker sees it).
    EXPECT_EQ(session_->playCommand(session_->createPageEnd()), GRenderSession::noDocumentPending);
    // After the failed flush nothing may stay behind in the holder, or the command would be tried
    // again or leak.
    EXPECT_EQ(holder.heldCommand(), nullptr);
    EXPECT_TRUE(recorder_->visits().empty());
}

TEST_F(RenderSessionJob, ASessionGoesWithBytesStillPending)
{
    install();
    startDocument();
    session_->passThroughHolder().attach(new GBufferedPassThroughStream, session_.get());
    const std::uint8_t bytes[3] = {7, 8, 9};
    ASSERT_EQ(session_->passThroughHolder().write(bytes, 3, drvtest::TestLanguage::testClassId, 0), 0);
    session_.reset(); // nothing is played from the destructor
    // The recorder went with the session's chain, so the pointer must not be used by anything that
    // follows.
    recorder_ = nullptr;
}

TEST_F(RenderSessionJob, RebindAndReleaseRenewTheFontDatabase)
{
    install();
    GFontDatabase* first = session_->fontDatabase();
    ASSERT_NE(first, nullptr);
    // The database points back at its session, so it must not outlive it; this is one reason it is
    // dropped on release.
    EXPECT_EQ(first->session(), session_.get());
    session_->markJob();
    session_->rebind(nullptr);
    // Only presence is checked. A new database may be placed at the address of the old one, so
    // comparing it with the first pointer would prove nothing.
    EXPECT_NE(session_->fontDatabase(), nullptr);
    // Rebinding clears the mark set just before, so a marked job does not carry over.
    EXPECT_EQ(session_->isJobMarked(), 0);
    session_->clearFontDatabase();
    session_->onRelease();
    EXPECT_EQ(session_->fontDatabase(), nullptr);
    // Clearing is allowed when no database is left, here after the release.
    session_->clearFontDatabase();
    // A render session answers as itself when asked for the render side and gives null for the
    // interface side.
    EXPECT_EQ(session_->renderSession(), session_.get());
    EXPECT_EQ(session_->interfaceSession(), nullptr);
}

// The orientation and the paper size go in; size, origin and printable are the expected results in
// dots.
struct CustomCase {
    std::int32_t orientation;
    std::uint32_t width, height; // hundredths of an inch
    GPoint size, origin, printable;
};

// At 600 dpi a paper of 850 by 1100 hundredths becomes 5100 by 6600 dots, and the margins 2500,
// 1000, 1500 and 500 become 150, 60, 90 and 30. The printable width is then 5100 - 150 - 90 = 4860
// and the height 6600 - 60 - 30 = 6510. Turned, the paper's sides change places but the margins
// stay: 6600 - 240 = 6360 and 5100 - 90 = 5010.
TEST(CustomMedium, MarginsAndTurnedSizesInDots)
{
    PrinterDescription d = PrinterFixture::trace();
    d.customMarginLeft = 2500;
    d.customMarginTop = 1000;
    d.customMarginRight = 1500;
    d.customMarginBottom = 500;
    // The model and the configuration below are borrowed from this printer, so it has to live to
    // the end of the test.
    std::unique_ptr<GPrinter> printer(PrinterFixture::buildPrinter(d));
    const GObject* model = printer->findByKey(SettingKey::modelPeripheral);
    ASSERT_NE(model, nullptr);
    const GObject* config = dynamic_cast<const GPeripheral*>(model)->configuration();
    for (const CustomCase& c : {CustomCase{0, 850, 1100, {5100, 6600}, {150, 60}, {4860, 6510}},
                                CustomCase{90, 850, 1100, {6600, 5100}, {150, 60}, {6360, 5010}},
                                CustomCase{270, 850, 1100, {6600, 5100}, {150, 60}, {6360, 5010}},
                                // Margins wider than the paper leave no printable area, not a negative one.
                                CustomCase{0, 30, 1100, {180, 6600}, {150, 60}, {0, 6510}}}) {
        SCOPED_TRACE(c.orientation);
        const GCustomMediaSize size(16390, "Card", GCustomMediaSize::hundredthInch, c.width, c.height, 277);
        std::unique_ptr<GMedia> medium(makeCustomMedium(&size, config, 600, 600, c.orientation));
        ASSERT_NE(medium, nullptr);
        EXPECT_EQ(medium->size(), c.size);
        EXPECT_EQ(medium->printableOrigin(), c.origin);
        EXPECT_EQ(medium->printableSize(), c.printable);
        // Made this way, the medium keeps the code of its size. A page medium made by the session
        // carries customSizeCode instead.
        EXPECT_EQ(medium->sizeCode(), 16390);
        EXPECT_EQ(medium->orientation(), c.orientation);
        EXPECT_EQ(medium->key(), 190u);
        EXPECT_EQ(medium->name(), RWCString("Card"));
    }
    // Without a size there is nothing to build, and the answer is null.
    EXPECT_EQ(makeCustomMedium(nullptr, config, 600, 600, 0), nullptr);
}

// Upright, Legal is 2550 by 4200 dots with a left margin of 150 and 75 on the other sides, so 2550
// - 225 = 2325 by 4200 - 150 = 4050 can be printed. At 90 degrees width and height change places
// in the size, the origin and the printable area.
TEST_F(RenderSessionJob, ALandscapeJobTakesThePaperTurned)
{
    // Legal with 0.25" margins but a wider left one, at 300 dpi.
    PrinterDescription d = PrinterFixture::trace();
    // The new paper starts as a copy of the first one and changes only what follows, so its width
    // and other margins are the first paper's.
    d.papers.push_back(d.papers.front());
    d.papers.back().name = "Legal";
    // This is the code the job asks for below; the two numbers must match for the paper to be
    // found.
    d.papers.back().driverCode = 5;
    d.papers.back().height = 1400;
    // A left margin unlike the others is what makes the origin tell the two orientations apart.
    d.papers.back().left = 50;
    JobSettingsDescription j;
    j.paperSizeCode = 5;
    for (const std::int16_t degrees : {0, 90}) {
        SCOPED_TRACE(degrees);
        j.orientation = degrees;
        install(d, j);
        GCommandRef page(session_->createPageStart());
        EXPECT_EQ(valueOf(page->state(), 265), degrees);
        const auto* medium = dynamic_cast<const GMedia*>(page->state()->findByKey(259));
        ASSERT_NE(medium, nullptr);
        EXPECT_EQ(medium->name(), RWCString("Legal"));
        EXPECT_EQ(medium->orientation(), degrees);
        const bool turned = degrees == 90;
        EXPECT_EQ(medium->size(), turned ? GPoint(4200, 2550) : GPoint(2550, 4200));
        // Turned a quarter counter-clockwise, the paper's left edge is the page's top.
        EXPECT_EQ(medium->printableOrigin(), turned ? GPoint(75, 150) : GPoint(150, 75));
        EXPECT_EQ(medium->printableSize(), turned ? GPoint(4050, 2325) : GPoint(2325, 4050));
        session_.reset();
    }
}

TEST_F(RenderSessionJob, ACustomPaperSizeBecomesThePageMedium)
{
    PrinterDescription d = PrinterFixture::trace();
    // The code 16385 is what the job selects below. At 300 dpi the 400 by 600 hundredths become
    // 1200 by 1800 dots.
    d.customSizes = {{"Card", 16385, 0, 400, 600}};
    JobSettingsDescription j;
    j.paperSizeCode = 16385;
    install(d, j);
    GCommandRef page(session_->createPageStart());
    const auto* medium = dynamic_cast<const GMedia*>(page->state()->findByKey(259));
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->name(), RWCString("Card"));
    // The page medium carries the general custom code, not the 16385 under which the size was
    // listed.
    EXPECT_EQ(medium->sizeCode(), GRenderSession::customSizeCode);
    EXPECT_EQ(medium->size(), GPoint(1200, 1800)); // 300 dpi
    // An unknown custom code leaves the code in place of a medium.
    session_.reset();
    // No listed size has this code, so the page state keeps the number itself under key 260.
    j.paperSizeCode = 16999;
    install(d, j);
    GCommandRef other(session_->createPageStart());
    EXPECT_EQ(valueOf(other->state(), 260), 16999);
}

TEST_F(RenderSessionJob, TheSelectedNamedEntryGoesIntoTheDocumentState)
{
    JobSettingsDescription j;
    j.namedEntries = {"Draft", "Final"};
    j.selectedEntry = "Final";
    install(PrinterFixture::trace(), j);
    // The returned composite belongs to the caller, here and for the fallback below.
    std::unique_ptr<GAttributeComposite> entry(session_->namedEntryState());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key(), 379u);
    const auto* name = dynamic_cast<const GStringAttribute*>(entry->findByKey(384));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->value(), RWCString("Final"));
    // A found entry is marked by 1 under key 382 and comes with its name and index. The fallback
    // has 2 there and nothing else.
    EXPECT_EQ(valueOf(entry.get(), 382), 1);
    EXPECT_EQ(valueOf(entry.get(), 381), 0);

    // No match, mode 2 or a non-zero index give the default selection.
    for (const auto& [selected, mode, index] :
         {std::tuple{"Other", 1, 0}, std::tuple{"Final", 2, 0}, std::tuple{"Final", 1, 1}}) {
        // Each round changes the same description and sets all three selection fields, so nothing
        // is left over from the round before.
        session_.reset();
        j.selectedEntry = selected;
        j.selectionMode = static_cast<std::int16_t>(mode);
        j.selectionIndex = static_cast<std::int16_t>(index);
        install(PrinterFixture::trace(), j);
        EXPECT_EQ(session_->namedEntrySettings(), nullptr);
        std::unique_ptr<GAttributeComposite> fallback(session_->namedEntryState());
        EXPECT_EQ(fallback->entries(), 1);
        EXPECT_EQ(valueOf(fallback.get(), 382), 2);
    }
}

// A setting of 1, 2 or 3 decides alone, whatever the flags say. Any other tested value, 0 or 7,
// leaves it to the application: 0x200000 gives mode 3, 0x400000 gives mode 2, and no flag gives
// mode 1.
TEST_F(RenderSessionJob, ColourModeFromTheJobOrTheApplication)
{
    struct Case {
        std::int16_t setting;
        std::uint32_t flags;
        std::int16_t mode;
    };
    for (const Case& c : {Case{3, 0, 3}, Case{2, 0x200000, 2}, Case{1, 0x200000, 1}, Case{0, 0x200000, 3},
                          Case{0, 0x400000, 2}, Case{0, 0, 1}, Case{7, 0x400000, 2}}) {
        SCOPED_TRACE(testing::Message() << c.setting << " " << c.flags);
        JobSettingsDescription j;
        j.colorMode = c.setting;
        install(PrinterFixture::trace(), j);
        session_->setApplicationFlags(c.flags);
        // The start made by install ran before the flags were set, so the job is started again to
        // work out the mode from them.
        session_->startJob();
        EXPECT_EQ(session_->colorMode(), c.mode);
        // Test 0 holds for modes 2 and 3, test 1 only for mode 3.
        EXPECT_EQ(session_->colorModeTest(0), c.mode == 3 || c.mode == 2 ? 1 : 0);
        EXPECT_EQ(session_->colorModeTest(1), c.mode == 3 ? 1 : 0);
        session_.reset();
    }
}

// Without key 570 the mode stays -1 and flag A follows key 293. With it, 570 decides both: 0 gives
// mode 0 and clears the flag even though 293 is 1, 1 gives mode 1 and sets it, and 5 ends up as
// mode 2 with the flag clear. Key 571 is taken over as the option when it is 2 but becomes 0 when
// it is 7.
TEST_F(RenderSessionJob, PostScriptModeAndOptionAtJobStart)
{
    struct Case {
        std::vector<std::pair<std::uint32_t, std::int16_t>> values;
        std::int16_t mode, option;
        std::int32_t flagA;
    };
    for (const Case& c :
         {Case{{}, -1, 0, 0}, Case{{{293, 1}}, -1, 0, 1}, Case{{{293, 1}, {570, 0}}, 0, 0, 0},
          Case{{{570, 1}}, 1, 0, 1}, Case{{{570, 5}, {571, 2}}, 2, 2, 0}, Case{{{571, 7}}, -1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " option " << c.option);
        JobSettingsDescription j;
        j.jobValues = c.values;
        install(PrinterFixture::postScript(), j);
        EXPECT_EQ(session_->isPostScript(), 1);
        EXPECT_EQ(session_->postScriptMode(), c.mode);
        EXPECT_EQ(session_->postScriptOption(), c.option);
        EXPECT_EQ(session_->flagA(), c.flagA);
        session_.reset();
    }
    // Other languages ignore the PostScript settings.
    JobSettingsDescription j;
    j.jobValues = {{570, 1}, {571, 2}};
    install(PrinterFixture::trace(), j);
    EXPECT_EQ(session_->isPostScript(), 0);
    EXPECT_EQ(session_->postScriptMode(), -1);
    EXPECT_EQ(session_->postScriptOption(), 0);
}

TEST_F(RenderSessionJob, PostScriptPassThroughPlaysDirectlyUnlessAskedToSend)
{
    // No document is made pending in this test, so the two calls below differ only in their last
    // three arguments.
    install(PrinterFixture::postScript());
    const std::uint8_t bytes[3] = {'%', '!', '\n'};
    // Played at once: no document is started for it (outside a job the
    // chain passes it by).
    EXPECT_EQ(session_->sendPassThrough(bytes, 3, 768, 1, 0, 0), 0);
    EXPECT_EQ(session_->documentStarted(), 0);
    EXPECT_TRUE(recorder_->visits().empty());
    // Sent: the document must start first, and none is pending.
    EXPECT_EQ(session_->sendPassThrough(bytes, 3, 768, 0, 1, 1), GRenderSession::noDocumentPending);
    EXPECT_TRUE(recorder_->visits().empty());
    EXPECT_EQ(session_->passThroughHolder().heldCommand(), nullptr);
}

TEST_F(RenderSessionJob, TurningACustomMediumExchangesItsAxes)
{
    install();
    GMedia* medium = new GMedia("Card", GPoint(1200, 1800), GPoint(1100, 1700), GPoint(50, 40), 0,
                                GRenderSession::customSizeCode, 300, 300, 259);
    // Kept to tell an untouched medium from a replaced one. It is compared only after the call
    // that changes nothing and must not be used after the real turn.
    GMedia* const before = medium;
    session_->setMediumOrientation(medium, 0); // already upright: unchanged
    EXPECT_EQ(medium, before);
    // For a custom medium both coordinates of the size, the printable size and the origin are
    // exchanged, so the origin (50, 40) becomes (40, 50). Key and size code stay as they were.
    session_->setMediumOrientation(medium, 90);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->orientation(), 90);
    EXPECT_EQ(medium->size(), GPoint(1800, 1200));
    EXPECT_EQ(medium->printableSize(), GPoint(1700, 1100));
    EXPECT_EQ(medium->printableOrigin(), GPoint(40, 50));
    EXPECT_EQ(medium->key(), 259u);
    EXPECT_EQ(medium->sizeCode(), GRenderSession::customSizeCode);
    // A standard code the media list does not have at that angle stays as it was.
    GMedia* standard = new GMedia("Odd", GPoint(10, 10), GPoint(8, 8), GPoint(1, 1), 0, 77, 300, 300, 259);
    GMedia* const standardBefore = standard;
    session_->setMediumOrientation(standard, 90);
    EXPECT_EQ(standard, standardBefore);
    EXPECT_EQ(standard->orientation(), 0);
    // Both variables own what they hold after the calls, whether or not the medium was replaced.
    delete standard;
    delete medium;
}

TEST_F(RenderSessionJob, RefreshedDocumentSettingsReplaceTheJobGroups)
{
    install();
    // Handed over to the session below, so the test does not delete it.
    auto* fresh = new GAttributeComposite(0);
    JobSettingsDescription j;
    j.orientation = 1;
    j.copies = 4;
    PrinterFixture::addJobSettings(*fresh, j);
    // Removing a child gives it back to the caller, who has to delete it.
    delete fresh->removeByKey(SettingKey::deviceGroup);
    session_->setDocumentSettings(fresh);
    session_->refreshDocumentSettings();
    const GObject* settings = session_->printerSettings();
    // The entries are counted one by one because findByKey returns a single match and would hide a
    // second group left beside the old one.
    int pageSetups = 0;
    for (int i = 0; i < static_cast<const GAttributeComposite*>(settings)->entries(); ++i)
        pageSetups +=
            static_cast<const GAttributeComposite*>(settings)->at(static_cast<std::uint32_t>(i))->key() ==
            362;
    EXPECT_EQ(pageSetups, 1);
    EXPECT_EQ(valueOf(settings->findByKey(362), 265), 1);
    EXPECT_EQ(valueOf(settings->findByKey(364), 291), 4);
    // The four copies appear both as the granted count and as the driver's share.
    EXPECT_EQ(valueOf(settings->findByKey(363), 257), 4);
    EXPECT_NE(settings->findByKey(SettingKey::customPaperSizes), nullptr);
}

// Counts calls to release and does nothing else. The destructor must leave the counter alone: the
// companion is deleted with the session in TearDown, after the test body that holds the counter
// has ended.
class CountingCompanion : public GSessionCompanion {
public:
    explicit CountingCompanion(int& releases) : releases_(releases) {}
    void release() override { ++releases_; }

private:
    int& releases_;
};

TEST_F(RenderSessionJob, TheCompanionIsReleasedWithTheHandleAndDeletedWithTheSession)
{
    int releases = 0;
    GRenderSession* madeFor = nullptr;
    // Has to be set before install, because the maker runs while the session is being set up.
    platform_.setSessionCompanionMaker([&](GRenderSession* session) -> GSessionCompanion* {
        madeFor = session;
        return new CountingCompanion(releases);
    });
    install();
    EXPECT_EQ(madeFor, session_.get());
    ASSERT_NE(session_->companion(), nullptr);
    session_->onRelease();
    // Releasing the handle calls release once but does not delete the companion; that waits for
    // the session itself.
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(session_->defaultHookA(1, 2, 3), 0);
    EXPECT_EQ(session_->defaultHookC(u"x"), 0);
}

TEST_F(RenderSessionJob, JobColourFlagsAndSubclassSlotsAcrossAJob)
{
    install();
    // Puts the four channels into one vector, so a single comparison covers them and a failure
    // prints them all.
    const auto channels = [](const GRGBColor& c) {
        return std::vector<int>{c.red(), c.green(), c.blue(), c.alpha()};
    };
    EXPECT_EQ(channels(session_->defaultColor()), (std::vector<int>{255, 255, 255, 255}));
    session_->jobColor().set(10, 20, 30, 40);
    session_->startJob();
    EXPECT_EQ(channels(session_->jobColor()), (std::vector<int>{255, 255, 255, 255}))
        << "the job colour starts as the default at every job";

    // Each path and clip operation clears what the subclass flagged.
    struct Step {
        const char* name;
        std::function<void()> call;
        // True for a path operation, which clears only the path flag, and false for a clip
        // operation, which leaves the path flag alone.
        bool path;
    };
    // The order matters: endPath closes what beginPath opened, the page clip is set with no path
    // open, and the restore takes back the state the save stored.
    const std::vector<Step> steps = {
        {"beginPath", [&] { session_->beginPath(); }, true},
        {"endPath", [&] { session_->endPath(0); }, true},
        {"clip to the page", [&] { session_->clipToPath(0, 2); }, false},
        {"save", [&] { session_->clipToPath(0, 0); }, false},
        {"restore", [&] { session_->clipToPath(0, 1); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Both flags are raised before each step, so a step that clears the wrong one is caught as
        // well.
        session_->setPathChanged(1);
        session_->setClipChanged(1);
        step.call();
        EXPECT_EQ(session_->pathChanged(), step.path ? 0 : 1);
        // Saving is left out of the check on the clip flag; that it leaves the path flag alone is
        // still checked above.
        if (std::string(step.name) != "save") {
            EXPECT_EQ(session_->clipChanged(), step.path ? 1 : 0);
        }
    }

    // The seven slots hold what the subclass puts there until the handle
    // is given back.
    std::vector<GCountedPtr> watched;
    for (int i = 0; i < GRenderSession::subclassSlotCount; ++i) {
        auto* cap = new GCap(i, 0);
        session_->subclassSlot(i) = cap;
        // The extra reference keeps the cap alive after the slot lets go, so its count can still
        // be read. It falls from 2 to 1; without this the cap would be gone.
        watched.emplace_back(cap);
        EXPECT_EQ(cap->references(), 2u);
    }
    session_->onRelease();
    for (int i = 0; i < GRenderSession::subclassSlotCount; ++i) {
        EXPECT_EQ(session_->subclassSlot(i).get(), nullptr);
        EXPECT_EQ(watched[static_cast<std::size_t>(i)]->references(), 1u);
    }
}

// A chain that says how it scales each page: the factors of page n are
// the n-th pair (1, 1 after the last).
class ScalingChain : public GPeripheralComposite {
public:
    explicit ScalingChain(std::vector<GScaleFactors> factors)
        : GPeripheralComposite("scaling chain", nullptr, nullptr, 0, 0, 0, 2), factors_(std::move(factors))
    {
    }
    // With this answer the session scales pages unless a capability stops it, as set 135 does with
    // bit 1.
    int canReportPageScale() const override { return 1; }
    GScaleFactors pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                            std::uint32_t pageNumber, std::uint32_t*) override
    {
        asked.push_back(pageNumber);
        // Both flags are overwritten at each question, so after a run they describe the last page
        // asked about.
        sawDocument = documentSettings != nullptr && documentSettings->findByKey(601) != nullptr;
        sawPageMedium = pageState != nullptr && pageState->findByKey(259) != nullptr;
        // Pages count from 1. The subtraction is unsigned, so a page number of 0 would wrap to a
        // huge value and also get the factors 1, 1.
        return pageNumber - 1 < factors_.size() ? factors_[pageNumber - 1] : GScaleFactors(1.0f, 1.0f);
    }
    // The page numbers in the order they were asked, so a repeated or skipped question is visible.
    std::vector<std::uint32_t> asked;
    bool sawDocument = false;
    bool sawPageMedium = false;

private:
    std::vector<GScaleFactors> factors_;
};

class CapabilityJob : public RenderSessionJob {
protected:
    // The session over a scaling chain whose configuration holds the given
    // capability sets (key, set bits) in group 112.
    ScalingChain& installWith(const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& sets,
                              std::uint32_t flags = 0, std::vector<GScaleFactors> factors = {},
                              PrinterDescription d = PrinterFixture::trace(), const JobSettingsDescription& j = {})
    {
        session_ = std::make_unique<TestRenderSession>();
        auto* chain = new ScalingChain(std::move(factors));
        recorder_ = new RecordingPeripheral(5u);
        chain->append(recorder_);
        chain->append(PrinterFixture::buildPrinter(d));
        session_->setPrinter(chain);
        // The group joins the configuration before startJob, which reads the capabilities. It can
        // only be added after setPrinter, since the configuration comes with the printer.
        auto* group = new GConfiguration(112);
        for (const auto& [key, bits] : sets)
            group->append(new GCapabilities(key, 32, bits.data(), static_cast<std::uint16_t>(bits.size())));
        session_->configuration()->append(group);
        GAttributeComposite* settings = PrinterFixture::buildPrinterSettings(d);
        PrinterFixture::addJobSettings(*settings, j);
        session_->setPrinterSettings(settings);
        // Set before the one job start here, so unlike after install no second start is needed.
        session_->setApplicationFlags(flags);
        session_->startJob();
        // The reference is good only until the session is reset or installWith is called again.
        return *chain;
    }
};

TEST_F(CapabilityJob, CapabilitiesDecideTheJobStartSteps)
{
    using Sets = std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>;
    // The input is the sets, the flags and the printer; the rest are the values the session must
    // hold right after the job start.
    struct Case {
        const char* name;
        Sets sets;
        std::uint32_t flags;
        PrinterDescription printer;
        std::int16_t colorMode;
        std::int32_t scaling, flagC, deviceOption, deviceRule;
    };
    // The device rule needs set 120 with bit 9 and is broken by colour, by 0x800000 without the
    // option, and by 0x8 on PCL XL. The option needs set 113 with bit 1 and the rule as well, so
    // 113 alone gives 0 and 0, 120 alone gives 0 and 1, and both together give 1 and 1.
    const std::vector<Case> cases = {
        {"no capabilities: the chain scales", {}, 0, PrinterFixture::trace(), 1, 1, 0, 0, 0},
        {"565 with bit 0 clear sets flag C", {{565, {1}}}, 0, PrinterFixture::trace(), 1, 1, 1, 0, 0},
        {"565 with bit 0 set does not", {{565, {0}}}, 0, PrinterFixture::trace(), 1, 1, 0, 0, 0},
        {"135 bit 1 stops scaling in mode 1", {{135, {1}}}, 0, PrinterFixture::trace(), 1, 0, 0, 0, 0},
        {"135 bit 4 does not stop it in mode 1", {{135, {4}}}, 0, PrinterFixture::trace(), 1, 1, 0, 0, 0},
        {"135 bit 4 stops it in colour", {{135, {4}}}, 0x200000, PrinterFixture::trace(), 3, 0, 0, 0, 0},
        {"0x4000000 without 136 bit 1 forces colour", {{136, {2}}}, 0x4000000, PrinterFixture::trace(), 3, 1,
         0, 0, 0},
        {"0x4000000 with 136 bit 1 does not", {{136, {1}}}, 0x4000000, PrinterFixture::trace(), 1, 1, 0, 0, 0},
        {"0x8000000 without 136 bit 2 forces colour", {{136, {1}}}, 0x8000000, PrinterFixture::trace(), 3, 1,
         0, 0, 0},
        {"113 bit 1 and 120 bit 9: the device option", {{113, {1}}, {120, {9}}}, 0, PrinterFixture::trace(), 1,
         1, 0, 1, 1},
        {"120 bit 9 alone: the rule without the option", {{120, {9}}}, 0, PrinterFixture::trace(), 1, 1, 0, 0,
         1},
        {"0x800000 without the option breaks the rule", {{120, {9}}}, 0x800000, PrinterFixture::trace(), 1, 1,
         0, 0, 0},
        {"113 without the rule clears the option", {{113, {1}}}, 0, PrinterFixture::trace(), 1, 1, 0, 0, 0},
        {"colour breaks the rule", {{113, {1}}, {120, {9}}}, 0x200000, PrinterFixture::trace(), 3, 1, 0, 0, 0},
        {"PCL XL with 0x8 clears both", {{113, {1}}, {120, {9}}}, 0x8, PrinterFixture::monochromePclXl(), 1, 1,
         0, 0, 0},
        {"other languages keep them with 0x8", {{113, {1}}, {120, {9}}}, 0x8, PrinterFixture::trace(), 1, 1, 0,
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installWith(c.sets, c.flags, {}, c.printer);
        EXPECT_EQ(session_->colorMode(), c.colorMode);
        EXPECT_EQ(session_->pageScalingActive(), c.scaling);
        EXPECT_EQ(session_->capabilityFlagC(), c.flagC);
        EXPECT_EQ(session_->deviceOptionFlag(), c.deviceOption);
        EXPECT_EQ(session_->deviceOptionRule(), c.deviceRule);
        session_.reset();
    }
}

TEST_F(CapabilityJob, PageStartsAskTheChainForEachPagesScale)
{
    ScalingChain& chain = installWith({}, 0,
                                      {GScaleFactors(0.5f, 0.5f), GScaleFactors(1.0f, 1.0f),
                                       GScaleFactors(0.0f, 0.0f), GScaleFactors(1.0f, 0.75f)});
    ASSERT_EQ(session_->pageScalingActive(), 1);
    struct Expected {
        float x, y;
        std::int32_t scaled;
    };
    // One factor other than 1 is enough to scale a page, as 1 and 0.75 show. Factors of 0 are
    // stored as they came but do not count as a scale.
    const std::vector<Expected> pages = {{0.5f, 0.5f, 1}, {1.0f, 1.0f, 0}, {0.0f, 0.0f, 0}, {1.0f, 0.75f, 1}};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        GCommandRef start(session_->createPageStart());
        EXPECT_EQ(session_->scaleFactors().x(), pages[i].x);
        EXPECT_EQ(session_->scaleFactors().y(), pages[i].y);
        EXPECT_EQ(session_->pageScaled(), pages[i].scaled);
        // The page has its scale now: no further page start is forced.
        EXPECT_EQ(session_->ensurePageStarted(), 0);
        // Creating the end closes the page, so the next round's start is for a new page number.
        GCommandRef end(session_->createPageEnd());
    }
    // Each page was asked about exactly once, so ensurePageStarted put no second question. The
    // chain is read here, before the second installWith replaces the session that holds it.
    EXPECT_EQ(chain.asked, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(chain.sawDocument) << "the document state goes with the question";
    EXPECT_TRUE(chain.sawPageMedium) << "and the page's state with its medium";

    // Without page scaling nothing is asked and no page is scaled.
    ScalingChain& quiet = installWith({{135, {1}}}, 0, {GScaleFactors(0.5f, 0.5f)});
    GCommandRef start(session_->createPageStart());
    // The chain would have answered 0.5, so an empty list shows that the question was never put.
    EXPECT_TRUE(quiet.asked.empty());
    EXPECT_EQ(session_->pageScaled(), 0);
}

TEST_F(RenderSessionJob, TheDocumentStateCarriesWhatTheLanguageReads)
{
    JobSettingsDescription j;
    // Each key gets its own value, 2 for 572 up to 11 for 581, so two settings stored under each
    // other's keys would be noticed.
    for (std::uint32_t key = 572; key <= 581; ++key)
        j.jobValues.emplace_back(key, static_cast<std::int16_t>(key - 570));
    j.jobValues.emplace_back(600, 1);
    j.jobValues.emplace_back(277, 1);
    j.jobValues.emplace_back(325, 2);
    j.jobValues.emplace_back(901, 3);
    install(PrinterFixture::postScript(), j);
    // The caller owns the state, which is why it can stay in use while the session is replaced
    // below.
    std::unique_ptr<GState> state(session_->buildDocumentState());
    for (std::uint32_t key = 572; key <= 581; ++key)
        EXPECT_EQ(valueOf(state.get(), key), key - 570) << key;
    EXPECT_EQ(valueOf(state.get(), 600), 1);
    EXPECT_EQ(valueOf(state.get(), 277), 1);
    EXPECT_EQ(valueOf(state.get(), 325), 2);

    // Other languages take no PostScript settings.
    install(PrinterFixture::monochromePclXl(), j);
    state.reset(session_->buildDocumentState());
    // Here -999 is the helper's answer for a key that is not in the state.
    EXPECT_EQ(valueOf(state.get(), 581), -999);
    EXPECT_EQ(valueOf(state.get(), 600), -999);
    // This key is not tied to a language and is present for PostScript and PCL XL alike.
    EXPECT_EQ(valueOf(state.get(), 277), 1);
    EXPECT_EQ(valueOf(state.get(), 901), 3) << "the PCL job settings come along";
}

// The interface side of a printer, as the printer-interface module has it.
using InterfaceSession = drvtest::TestInterfaceSession;

TEST(InterfaceSessionText, ReservedCharactersFollowThePrintersLanguage)
{
    // Platform and language are declared ahead of the sessions in the loop, so they are in place
    // before a session exists and outlive each one.
    TestPlatformFactory platform;
    drvtest::TestLanguageRegistration language;
    struct Case {
        const char* name;
        // Left empty, the session gets no printer at all, and with no language to ask no character
        // is reserved.
        std::optional<PrinterDescription> printer;
        std::string text;
        std::int32_t reserved;
    };
    // The same two characters are tried against different languages, so each is seen both reserved
    // and ignored. The PCL 5e text is joined from two pieces because a 3 directly after the escape
    // code would be read as part of the hexadecimal number.
    const std::vector<Case> cases = {
        {"PCL XL: an exclamation mark", PrinterFixture::monochromePclXl(), "Univers!Bold", 1},
        {"PCL XL: an escape is no concern", PrinterFixture::monochromePclXl(), "Univers\x1b", 0},
        {"PCL XL: plain text", PrinterFixture::monochromePclXl(), "Univers Bold", 0},
        {"PCL 5e: an escape", PrinterFixture::colourPcl5e(), std::string("(s1\x1b") + "3T", 1},
        {"PCL 5e: an exclamation mark is no concern", PrinterFixture::colourPcl5e(), "Hello!", 0},
        {"PostScript reserves nothing", PrinterFixture::postScript(), "a!\x1b", 0},
        {"no printer, no language", std::nullopt, "a!\x1b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InterfaceSession session;
        if (c.printer)
            session.setPrinter(PrinterFixture::buildPrinter(*c.printer));
        EXPECT_EQ(session.containsReservedCharacter(RWCString(c.text.c_str())), c.reserved);
    }
}

} // namespace
