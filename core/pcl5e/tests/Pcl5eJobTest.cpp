// The PCL 5e back-end on its own, with a configuration built here and a
// capturing channel: job start, page set-up, the custom-size offsets, the
// vector entry, the output path and its failures, and the stored form.

#include "CaptureChannel.h"
#include "GAttributeComposite.h"
#include "GCapabilities.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDitherMatrix.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "GPcl5e.h"
#include "GSelectionString.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "MPersistentComposite.h"
#include "Pcl5eChecker.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pcl5eTestJob.h"

using namespace pcl5etest;

namespace {

// The last registration-offset command of the output.
std::string lastOffsets(const std::string& out)
{
    const std::size_t at = out.rfind(ESC + "&f");
    if (at == std::string::npos)
        return {};
    return out.substr(at, out.find('Z', at) + 1 - at);
}

} // namespace

TEST(Pcl5eJob, StartWithoutResolutionUsesSixHundred)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    EXPECT_EQ(job.flushed(), ESC + "E" + ESC + "&u600D" + ESC + "*t600R");
}

TEST(Pcl5eJob, StartSendsResolutionCapabilityResetAndJobSettings)
{
    Job job(Backend().caps({1}));
    ASSERT_EQ(job.start({{900, 2}, {901, 3}}, 300), 0);
    EXPECT_EQ(job.flushed(),
              ESC + "E" + ESC + "*l1R" + ESC + "&u300D" + ESC + "*t300R" + ESC + "*o3M" + ESC + "&b2F");
    EXPECT_EQ(job.lang().xResolution(), 300);
}

TEST(Pcl5eJob, PageSetUpAndEnd)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    ASSERT_EQ(job.page(PageSetup().source(4).copy(2)), 0);
    ASSERT_EQ(job.endPage(), 0);
    const std::string page1 = job.bytes().substr(16);
    EXPECT_EQ(page1, ESC + "&l0O" + ESC + "&l7H" + ESC + "&l2A" + ESC + "&l0E" + ESC + "*p1x14Y" + ESC +
                         "*pR" + ESC + "&l2X\f");
    // The same size and source again: only the orientation is sent again.
    ASSERT_EQ(job.page(PageSetup().orient(90).source(4).copy(1)), 0);
    ASSERT_EQ(job.endPage(), 0);
    ASSERT_EQ(job.end(), 0);
    const std::string out = job.bytes();
    EXPECT_EQ(count(out, ESC + "&l2A"), 1u);
    EXPECT_EQ(count(out, ESC + "&l7H"), 1u);
    EXPECT_EQ(out.substr(16 + page1.size()),
              ESC + "&l1O" + ESC + "&l0E" + ESC + "*p1x14Y" + ESC + "*pR" + ESC + "&l1X\f");
    EXPECT_TRUE(drvtest::pcl5e::passesPcl5eChecker(job.channel().bytes(), drvtest::pcl5e::Options::bare()));
}

TEST(Pcl5eJob, PaperSourceTableAndDuplexCounter)
{
    Backend setup;
    setup.sizeCommands = {{1, "#1B&l2A"}, {5, "#1B&l3A"}};
    Job job(setup);
    ASSERT_EQ(job.start({{253, 1}}), 0);
    job.page(PageSetup().size(1));
    EXPECT_EQ(job.lang().pageCounter(), 1);
    job.endPage();
    job.page(PageSetup().size(5)); // a change on the even page makes it odd
    EXPECT_EQ(job.lang().pageCounter(), 3);
    job.endPage();
    job.page(PageSetup().size(5));
    EXPECT_EQ(job.lang().pageCounter(), 4);
}

// The body asks for the sides the job header names: ESC &l#S counts the
// long edge 1 and the short edge 2, where the setting's 1 is the short edge;
// a printer without a duplex unit is asked for one side.
TEST(Pcl5eJob, SidesAsTheJobHeaderSaysThem)
{
    struct Case {
        const char* name;
        std::optional<std::int16_t> duplex;
        bool unit;
        std::string expected; // after the reset, unit and resolution
    };
    const std::vector<Case> cases = {
        {"no setting", std::nullopt, true, ""},
        {"one side", 0, true, ESC + "&l0S"},
        {"short edge", 1, true, ESC + "&l2S"},
        {"long edge", 2, true, ESC + "&l1S"},
        {"no duplex unit", 1, false, ESC + "&l0S"},
        {"a value the header leaves out", 3, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backend setup;
        if (!c.unit)
            setup.more = [](GConfiguration* config) { config->append(new GValueAttribute(0, 204)); };
        Job job(setup);
        std::vector<std::pair<std::uint32_t, std::int16_t>> settings;
        if (c.duplex)
            settings.emplace_back(253, *c.duplex);
        ASSERT_EQ(job.start(settings), 0);
        EXPECT_EQ(job.flushed(), ESC + "E" + ESC + "&u600D" + ESC + "*t600R" + c.expected);
    }
}

TEST(Pcl5eJob, MediaTypeByTableOrByName)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::int16_t>> table;
        std::string mediaType;
        std::string expected; // what comes between the orientation and the size command
    };
    const std::vector<Case> cases = {
        {"name without table", {}, "Plain", ESC + "&n6WdPlain"},
        {"table entry", {{"Glossy", 3}, {"Plain", 1}}, "Plain", ESC + "&l1M"},
        {"no table entry", {{"Glossy", 3}}, "Plain", ""},
        // The name runs as a template: the count is that of the bytes it gives.
        {"name with escapes", {}, "A#42%%", ESC + "&n4WdAB%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job(Backend().types(c.table));
        ASSERT_EQ(job.start(), 0);
        job.page(PageSetup().type(c.mediaType));
        const std::string out = job.flushed();
        const std::string from = ESC + "&l0O";
        const std::size_t a = out.find(from) + from.size();
        EXPECT_EQ(out.substr(a, out.find(ESC + "&l2A") - a), c.expected);
        // The same name on the next page sends nothing.
        job.endPage();
        const std::size_t before = job.bytes().size();
        job.page(PageSetup().type(c.mediaType));
        EXPECT_EQ(job.flushed().substr(before).find(ESC + "&n"), std::string::npos);
        EXPECT_TRUE(
            drvtest::pcl5e::passesPcl5eChecker(job.channel().bytes(), drvtest::pcl5e::Options::bare()));
    }
}

// The pattern origin and the vector anchor use (L-1) and (L-4) modulo the
// matrix width as a mathematical modulo (0 .. w-1), also for small L;
// without a matrix the width counts as 1.
TEST(Pcl5eJob, PatternOriginAndVectorAnchorByDitherWidth)
{
    struct Case {
        std::optional<std::uint8_t> width;
        std::int32_t left;
        std::string cursor;
        std::string anchor;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 75, "*p1x14Y", "WUAC1,4"},
        {8, 75, "*p6x14Y", "WUAC1,4"},
        {8, 0, "*p1x14Y", "WUAC4,4"},
        {8, 2, "*p7x14Y", "WUAC2,4"},
        {8, 1, "*p8x14Y", "WUAC3,4"},
        {1, 0, "*p1x14Y", "WUAC1,4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width.value_or(0)) + " " + std::to_string(c.left));
        Job job(Backend().dither(c.width));
        ASSERT_EQ(job.start(), 0);
        job.page(PageSetup().margin(c.left));
        job.lang().enterVectorMode(GPcl5e::shapeVectorUpdates);
        const std::string out = job.flushed();
        EXPECT_NE(out.find(ESC + c.cursor + ESC + "*pR"), std::string::npos);
        EXPECT_NE(out.find(c.anchor + "SP1PW0TD1IW"), std::string::npos);
    }
}

TEST(Pcl5eJob, FirstVectorEntrySetsUpAndTheSecondSendsOnlyWhatIsPending)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    job.page();
    const std::size_t before = job.flushed().size();
    job.lang().enterVectorMode(GPcl5e::shapeVectorUpdates);
    EXPECT_EQ(job.flushed().substr(before), ESC + "*c5760x7560Y" + ESC + "*p0x75Y" + ESC + "*cT" + ESC +
                                                "%BSC0,1.6934,0,-1.6934,2RO0IR0,100,0,100WUAC1,4SP1PW0TD1IW");
    const std::size_t second = job.bytes().size();
    job.lang().enterVectorMode(GPcl5e::shapeVectorUpdates);
    EXPECT_EQ(job.flushed().substr(second), "");
    // A change of source transparency waits for PCL, then goes with it.
    job.lang().setSourceTransparent(0);
    job.lang().enterPclMode(GPcl5e::pendingSourceTransparency, 0);
    EXPECT_EQ(job.flushed().substr(second), ESC + "%0A" + ESC + "*v1N");
    // Back to vectors on the same page: no set-up again.
    const std::size_t third = job.bytes().size();
    job.lang().enterVectorMode(0);
    EXPECT_EQ(job.flushed().substr(third), ESC + "%B");
    job.endPage();
    job.end();
    EXPECT_TRUE(drvtest::pcl5e::passesPcl5eChecker(job.channel().bytes(), drvtest::pcl5e::Options::bare()));
}

// P x side x full/half x capability bit 3 on Letter against 5400 x 8400
// custom bounds, all at 600 dpi.
TEST(Pcl5eJob, CustomSizeRegistrationOffsets)
{
    struct Case {
        std::int16_t degrees;
        bool back;
        bool full;
        bool swap;
        std::string expected;
        bool turnedOnPaper = false;
    };
    const std::string p02 = ESC + "&f7560f6120G" + ESC + "&l";
    const std::string p13 = ESC + "&f5760f7920G" + ESC + "&l";
    const std::vector<Case> cases = {
        {0, false, false, false, p02 + "120u0Z"},
        {0, false, true, false, p02 + "0u0Z"},
        {0, true, false, false, p02 + "-120u2160Z"},
        {0, true, true, false, p02 + "-240u2160Z"},
        {90, false, false, false, p13 + "-1080u0Z"},
        {90, false, true, false, p13 + "-2160u0Z"},
        {90, true, false, false, p13 + "1080u360Z"},
        {90, true, true, false, p13 + "0u360Z"},
        {180, false, false, false, p02 + "-120u-2160Z"},
        {180, false, true, false, p02 + "240u-2160Z"},
        {180, true, false, false, p02 + "120u0Z"},
        {180, true, true, false, p02 + "0u0Z"},
        {270, false, false, false, p13 + "1080u-360Z"},
        {270, false, true, false, p13 + "0u-360Z"},
        {270, true, false, false, p13 + "-1080u0Z"},
        {270, true, true, false, p13 + "-2160u0Z"},
        // Bit 3 swaps 90 and 270.
        {90, false, false, true, p13 + "1080u-360Z"},
        {90, true, true, true, p13 + "-2160u0Z"},
        {270, false, false, true, p13 + "-1080u0Z"},
        {270, true, false, true, p13 + "1080u360Z"},
        {0, true, false, true, p02 + "-120u2160Z"},
        // Bit 8: a turned custom page is turned on its own paper: neither
        // side is moved by offsets taken from the widest paper.
        {90, false, true, false, p13 + "0u0Z", true},
        {180, false, true, false, p02 + "0u0Z", true},
        {270, false, true, false, p13 + "0u0Z", true},
        {180, false, false, false, p02 + "-120u-2160Z", true},
        {90, true, true, false, p13 + "0u0Z", true},
        {0, true, true, false, p02 + "0u0Z", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + (c.back ? " back" : " front") +
                     (c.full ? " full" : " half") + (c.swap ? " swapped" : "") +
                     (c.turnedOnPaper ? " turned on paper" : ""));
        Backend setup;
        setup.customBounds = true;
        if (c.full)
            setup.capabilities.push_back(4);
        if (c.swap)
            setup.capabilities.push_back(3);
        if (c.turnedOnPaper)
            setup.capabilities.push_back(8);
        Job job(setup);
        ASSERT_EQ(job.start(c.back ? std::vector<std::pair<std::uint32_t, std::int16_t>>{{253, 1}}
                                   : std::vector<std::pair<std::uint32_t, std::int16_t>>{}),
                  0);
        job.page(PageSetup().size(300).orient(c.degrees));
        if (c.back) {
            job.endPage();
            job.page(PageSetup().size(300).orient(c.degrees)); // page 2: the back side
        }
        const std::string out = job.flushed();
        EXPECT_EQ(count(out, ESC + "&l101A"), 1u);
        EXPECT_EQ(lastOffsets(out), c.expected);
    }
}

TEST(Pcl5eJob, TopOffsetByCapabilities)
{
    struct Case {
        std::vector<std::uint32_t> caps;
        std::int16_t degrees;
        std::string expected;
    };
    // Top margin 75 dots and right margin 225 dots, in decipoints.
    const std::vector<Case> cases = {
        {{}, 0, ""},   {{5}, 0, ESC + "&l-90Z"},   {{7}, 0, ESC + "&l-90Z"},
        {{6}, 0, ""},  {{5}, 90, ESC + "&l-270Z"}, {{6}, 270, ESC + "&l-270Z"},
        {{7}, 90, ""},
    };
    for (const Case& c : cases) {
        Job job(Backend().caps(c.caps));
        ASSERT_EQ(job.start(), 0);
        job.page(PageSetup().orient(c.degrees));
        const std::string out = job.flushed();
        const std::string after = ESC + "*pR";
        EXPECT_EQ(out.substr(out.find(after) + after.size()), c.expected);
    }
}

// A landscape page is moved along the paper so that the job's origin is the
// printable area's corner: the printer's logical page begins 60/300 inch
// in, 59/300 on a metric paper, known by its Windows code or by the PCL
// page size its table entry selects.
TEST(Pcl5eJob, LandscapeOriginIsThePrintableAreasOnLetterAndA4)
{
    struct Case {
        const char* name;
        std::int16_t sizeCode;
        std::string expected;
    };
    // Printable area 150 dots (180 decipoints) in from the paper's edge.
    const Case cases[] = {
        {"Letter", 2, ESC + "&l-36Z"},                    // 180 - 144
        {"A4 by its Windows code", 9, ESC + "&l-39Z"},    // 180 - 141
        {"A4 by its PCL page size", 26, ESC + "&l-39Z"},  // a profile's own code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backend setup;
        setup.sizeCommands = {{c.sizeCode, "#1B&l2A"}};
        Job job(setup);
        ASSERT_EQ(job.start(), 0);
        job.page(PageSetup().size(c.sizeCode).orient(90).margin(150));
        const std::string out = job.flushed();
        const std::string after = ESC + "*pR";
        EXPECT_EQ(out.substr(out.find(after) + after.size()), c.expected);
    }
}

TEST(Pcl5eJob, LogicalPageDefinition)
{
    Job job;
    ASSERT_EQ(job.start({{442, 1}}), 0);
    job.page(PageSetup().orient(90));
    const std::string out = job.flushed();
    const std::string expected =
        ESC + "&a10W" + std::string("\0\0\0\0\x01\0\x16\x80\x1d\x88", 10) + ESC + "&l0E" + ESC + "&a0L";
    EXPECT_NE(out.find(ESC + "*pR" + expected), std::string::npos);
    EXPECT_TRUE(drvtest::pcl5e::passesPcl5eChecker(job.channel().bytes(), drvtest::pcl5e::Options::bare()));
}

// A custom page is defined at the medium's printable area right after its
// offsets: a printer's own logical page on a custom paper sits a quarter
// inch in, where the job's coordinates may start at the paper's edge. With
// the logical-page setting the page's own definition stands alone.
TEST(Pcl5eJob, CustomSizePageIsDefinedAtItsPrintableArea)
{
    const auto decipoints = [](std::int32_t dots) {
        const std::int32_t d = dots * 720 / 600;
        return std::string{static_cast<char>(d >> 8), static_cast<char>(d & 0xFF)};
    };
    for (const bool logicalPage : {false, true}) {
        SCOPED_TRACE(logicalPage ? "logical-page setting" : "custom size alone");
        Job job;
        ASSERT_EQ(logicalPage ? job.start({{442, 1}}) : job.start(), 0);
        job.page(PageSetup().size(300));
        const std::string out = job.flushed();
        const GMedia* medium = job.lang().pageMedium();
        ASSERT_NE(medium, nullptr);
        const std::string definition = ESC + "&a10W" + decipoints(medium->printableOrigin().x()) +
                                       decipoints(medium->printableOrigin().y()) + std::string("\0\0", 2) +
                                       decipoints(medium->printableSize().x()) +
                                       decipoints(medium->printableSize().y()) + ESC + "&l0E" + ESC + "&a0L";
        const std::size_t offsets = out.find(lastOffsets(out));
        ASSERT_NE(offsets, std::string::npos);
        EXPECT_EQ(out.compare(offsets + lastOffsets(out).size(), definition.size(), definition) == 0, !logicalPage);
        EXPECT_EQ(count(out, ESC + "&a10W"), 1u);
        job.endPage();
        job.end();
        EXPECT_TRUE(drvtest::pcl5e::passesPcl5eChecker(job.channel().bytes(), drvtest::pcl5e::Options::bare()));
    }
}

// A sideways custom page is defined on the paper as it is fed: its sizes
// and margins the other way round from the turned medium's.
TEST(Pcl5eJob, SidewaysCustomPageIsDefinedOnThePaperAsFed)
{
    const auto decipoints = [](std::int32_t dots) {
        const std::int32_t d = dots * 720 / 600;
        return std::string{static_cast<char>(d >> 8), static_cast<char>(d & 0xFF)};
    };
    for (const std::int16_t degrees : {90, 270}) {
        SCOPED_TRACE(degrees);
        Job job;
        ASSERT_EQ(job.start(), 0);
        job.page(PageSetup().size(300).orient(degrees).mediumTurned(degrees));
        const std::string out = job.flushed();
        const GMedia* medium = job.lang().pageMedium();
        ASSERT_NE(medium, nullptr);
        ASSERT_GT(medium->printableSize().x(), medium->printableSize().y());
        const std::string definition = ESC + "&a10W" + decipoints(medium->printableOrigin().y()) +
                                       decipoints(medium->printableOrigin().x()) +
                                       std::string{static_cast<char>(degrees / 90), 0} +
                                       decipoints(medium->printableSize().y()) +
                                       decipoints(medium->printableSize().x());
        EXPECT_NE(out.find(definition), std::string::npos);
    }
}

TEST(Pcl5eJob, TransformSetsFrameAndScaleAndTreatsOddAnglesAsZero)
{
    const auto run = [](std::int16_t angle) {
        Job job;
        EXPECT_EQ(job.start(), 0);
        job.page();
        const std::size_t before = job.flushed().size();
        GTransformAttribute transform(angle, GPoint(0, 0), GScaleFactors(2.0f, 2.0f));
        EXPECT_EQ(job.lang().visitTransformAttribute(&transform), 0);
        EXPECT_EQ(transform.changed(), 0);
        return job.flushed().substr(before);
    };
    const std::string zero = run(0);
    EXPECT_EQ(zero, ESC + "&a0P" + ESC + "*c5760x7560Y" + ESC + "*p0x75Y" + ESC + "*c0T" + ESC + "&a0P" +
                        ESC + "%BWUAC1,4SP1PW0TD1IWSC37,3.3866,37,-3.3866,2RO0IR0,100,0,100AC0,0");
    EXPECT_EQ(run(45), zero);
    EXPECT_NE(run(90), zero);
}

TEST(Pcl5eJob, FailedWriteIsReportedOnceAndStopsTheJob)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    job.channel().acceptOnly(10);
    job.page();
    EXPECT_EQ(job.endPage(), 1); // the flush fails here, with the channel's status
    const std::size_t kept = job.bytes().size();
    EXPECT_EQ(job.page(), 0);
    EXPECT_EQ(job.endPage(), 0);
    EXPECT_EQ(job.end(), 0);
    EXPECT_EQ(job.bytes().size(), kept);
    EXPECT_EQ(job.lang().outputUsable(), 0);
}

// A later job on the same back-end writes again after a failed one.
TEST(Pcl5eJob, DocumentStartArmsTheOutputAgain)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    job.channel().acceptOnly(0);
    job.page();
    EXPECT_EQ(job.endPage(), 1);
    job.end();
    ASSERT_EQ(job.start(), 0);
    job.page();
    EXPECT_EQ(job.endPage(), 0);
    EXPECT_EQ(job.end(), 0);
    EXPECT_EQ(job.bytes().substr(0, 2), ESC + "E");
    EXPECT_NE(job.bytes().find("\f"), std::string::npos);
}

TEST(Pcl5eJob, DocumentStartFailsWithoutAnOutputBuffer)
{
    Job job;
    job.lang().setOptions({.outputBufferSize = 0});
    EXPECT_EQ(job.lang().outputBuffer(), nullptr);
    EXPECT_EQ(job.start(), GPcl5e::noOutputBuffer);
    EXPECT_EQ(job.lang().isDocumentStarted(), 0);
    EXPECT_EQ(job.bytes(), "");
    // Given a buffer again, the next document start goes ahead.
    job.lang().setOptions({});
    EXPECT_EQ(job.start(), 0);
    EXPECT_EQ(job.flushed().substr(0, 2), ESC + "E");
}

TEST(Pcl5eJob, PassThroughManualDuplexAndSmallBuffers)
{
    Job job;
    job.lang().setOptions({.outputBufferSize = 5});
    ASSERT_EQ(job.start(), 0);
    // Loads of 5 bytes reach the channel as the buffer fills.
    EXPECT_EQ(job.bytes(), ESC + "E" + ESC + "&u600D" + ESC + "*t600");
    const std::uint8_t data[] = {'a', 'b'};
    EXPECT_EQ(job.play(new GPassThroughCommand(data, 2, 767, 0)), 0); // another language's: ignored
    EXPECT_EQ(job.play(new GPassThroughCommand(data, 2, 788, 0)), 0);
    EXPECT_EQ(job.bytes(), ESC + "E" + ESC + "&u600D" + ESC + "*t600Rab");
    job.lang().visitManualDuplexFirstHalf(nullptr);
    EXPECT_EQ(job.bytes().size(), 18u + 200u);
    EXPECT_EQ(job.bytes().substr(18), std::string(200, '\0'));
}

TEST(Pcl5eJob, StoredFormRoundTripAndCopies)
{
    Job job;
    ASSERT_EQ(job.start({}, 300), 0);
    job.end();
    GPcl5e& lang = job.lang();
    EXPECT_EQ(lang.binaryStoreSize() - lang.GPrinterLanguage::binaryStoreSize(), 24u);
    bool ok = false;
    std::unique_ptr<RWCollectable> back(
        drvtest::restoreRecord(drvtest::storeRecord(&lang), RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restored = dynamic_cast<GPcl5e*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->xResolution(), 300);
    EXPECT_EQ(restored->yResolution(), 300);
    EXPECT_EQ(restored->outputUsable(), 1);
    EXPECT_EQ(restored->currentPatternId(), 1);
    EXPECT_NE(restored->outputBuffer(), nullptr);
    EXPECT_TRUE(restored->equalTo(&lang));
    GPcl5e copy(lang);
    EXPECT_NE(copy.outputBuffer(), lang.outputBuffer());
    EXPECT_EQ(copy.xResolution(), 300);
    EXPECT_EQ(lang.acceptsFontSelection("\x1b(8U"), 1);
    EXPECT_EQ(lang.acceptsFontSelection("Courier"), 0);
}

TEST(Pcl5eJob, CurrentTransformAdjustsTheOriginByAngle)
{
    struct Case {
        std::int16_t angle;
        std::int32_t x, y;
    };
    // Letter: 5100 x 6600, printable 4800 x 6300 from (75, 75); origin (10, 20).
    // Unturned (and off the quarter turns) the origin, a point of the paper,
    // counts from the printable area's corner as text and images do. Half
    // a turn counts from the logical page's far corner: 1/4 inch in from the
    // paper's right edge, at its foot (the top margin is 0 there).
    const std::vector<Case> cases = {
        {0, -65, -55}, {90, 6656, -65}, {180, 4940, 6505}, {270, 95, 5015}, {45, -65, -55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Job job;
        ASSERT_EQ(job.start(), 0);
        job.page();
        auto* graphic = dynamic_cast<GAttributeComposite*>(job.lang().stateFor(SettingKey::graphicState));
        ASSERT_NE(graphic, nullptr);
        graphic->append(new GTransformAttribute(c.angle, GPoint(10, 20), GScaleFactors(0.0f, 2.0f)));
        const GPcl5e::Transform t = job.lang().currentTransform();
        EXPECT_EQ(t.scale.x(), 1.0f);
        EXPECT_EQ(t.scale.y(), 2.0f);
        EXPECT_EQ(t.x, c.x);
        EXPECT_EQ(t.y, c.y);
    }
}

TEST(Pcl5eJob, SettingAttributesOnlyLoseTheirChangedFlag)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    const std::size_t before = job.flushed().size();
    GValueAttribute value(3, 900);
    GStringAttribute text("x", 901);
    EXPECT_EQ(job.lang().visitValueAttribute(&value), 0);
    EXPECT_EQ(job.lang().visitStringAttribute(&text), 0);
    EXPECT_EQ(value.changed(), 0);
    EXPECT_EQ(text.changed(), 0);
    EXPECT_EQ(job.flushed().size(), before);
}
