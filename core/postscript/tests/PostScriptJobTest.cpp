// Jobs through the fixture's PostScript printer: golden jobs, the job
// structure the DSC checker reads, and the back-end's settings, modes,
// write errors and stored form.

#include "DscChecker.h"
#include "GConfiguration.h"
#include "GoldenBytes.h"
#include "GJobAbort.h"
#include "PsTestSupport.h"
#include "GTintavoAttribute.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "TestPlatformFactory.h"

#include <algorithm>

using pstest::PsPrinter;
using pstest::Setting;

namespace {

// Counts hits that may overlap, because the search resumes one character after the last hit: "aa"
// occurs twice in "aaa". An empty text would match at each position and once more at the end,
// giving the length plus one.
std::size_t count(const std::string& s, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

// A dump of a job for golden diffs: its lines, the procset texts elided.
std::string dumpJob(std::span<const std::uint8_t> bytes)
{
    // Carriage returns are dropped, so a diff of two dumps shows no difference between "\r\n" and
    // "\n". Other bytes outside 0x20 to 0x7E, a tab or a Ctrl-D among them, appear as a dot.
    std::string out;
    std::string line;
    for (std::uint8_t b : bytes) {
        if (b == '\n') {
            out += line + "\n";
            line.clear();
        } else if (b != '\r') {
            line += (b < 0x20 || b > 0x7E) ? '.' : static_cast<char>(b);
        }
    }
    // Whatever follows the last newline is still in line here. Adding it keeps an unterminated
    // last line in the dump: "a\nb" comes back as "a\nb", not just "a\n".
    return out + line;
}

// GoogleTest builds a new fixture for each test, so platform_ exists before a test body starts and
// outlives the printers, which are locals of that body.
class PostScriptJob : public ::testing::Test {
protected:
    drvtest::TestPlatformFactory platform_;
};

// The document settings every golden job shares.
const std::vector<Setting> jobSettings = {{247, 1}, {253, 0}, {581, 1}};

// Each case is played twice, on a new printer each time. The second run must repeat the first byte
// for byte before the first is compared with its golden file, so output that varies from run to
// run is told apart from output that merely changed.
TEST_F(PostScriptJob, GoldenJobs)
{
    struct Case {
        const char* file;
        std::vector<Setting> settings;
        int pages;
        // When true, each page also passes a small PostScript program through, between the page
        // start and the page end.
        bool raw;
    };
    const Case cases[] = {
        {"three-pages.ps", {{247, 2}, {253, 1}, {581, 1}, {577, 1}, {578, 1}}, 3, false},
        {"no-pages.ps", jobSettings, 0, false},
        {"no-error-handler.ps", {{247, 1}, {574, 0}, {296, 0}}, 1, false},
        {"application-postscript.ps", {{600, 1}, {581, 1}}, 1, true},
    };
    for (const Case& c : cases) {
        std::string first;
        for (int run = 0; run < 2; ++run) {
            PsPrinter p;
            ASSERT_NE(p.backEnd(), nullptr);
            ASSERT_EQ(p.start(c.settings), 0);
            for (int i = 0; i < c.pages; ++i) {
                // Setting 265 is 90 on the third page only, so just the three-page case covers it.
                // Both arms are cast so that the conditional stays a std::int16_t and does not
                // become a run-time int, which would be a narrowing conversion inside the braces.
                ASSERT_EQ(p.page({{258, 1}, {265, i == 2 ? std::int16_t{90} : std::int16_t{0}}}), 0);
                if (c.raw) {
                    EXPECT_EQ(p.raw("%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (raw) show showpage\n"),
                              0);
                }
                ASSERT_EQ(p.pageEnd(), 0);
            }
            ASSERT_EQ(p.end(), 0);
            if (run == 0) {
                first = p.output();
            } else {
                EXPECT_EQ(p.output(), first) << c.file << " differs between runs";
            }
        }
        // The golden file is matched against the first run's bytes; dumpJob is handed over to give
        // them a readable form.
        EXPECT_TRUE(drvtest::matchesGoldenFile(std::string("core/postscript/tests/golden/job.") + c.file,
                                               drvtest::toBytes(first), dumpJob))
            << c.file;
    }
}

TEST_F(PostScriptJob, ThreePageStructure)
{
    PsPrinter p;
    ASSERT_EQ(p.start({{581, 1}}), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(p.page(), 0);
        ASSERT_EQ(p.pageEnd(), 0);
    }
    ASSERT_EQ(p.end(), 0);
    const std::string out = p.output();
    const drvtest::DscReport report = drvtest::checkDsc(out);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_EQ(report.pages, 3);
    // Letter paper in points: 8.5 by 11 inches at 72 points to the inch is 612 by 792.
    EXPECT_EQ(report.boundingBox, (std::vector<int>{0, 0, 612, 792}));
    EXPECT_NE(out.find("%%Page: 3 3\r\n"), std::string::npos);
    EXPECT_NE(out.find("(%%[Page: 3]%%) =\r\n"), std::string::npos);
    EXPECT_NE(out.find("%%Title: Quarterly report\r\n"), std::string::npos);
    // The level check runs straight into the setup request, which is always there.
    EXPECT_NE(out.find("} stopped cleartomark[{\r\n<</DeferredMediaSelection true\r\n/HWResolution [600 600]"),
              std::string::npos);
    // The counts are exact: three pages share one embedded error handler, and the resource list
    // names it once as well.
    EXPECT_EQ(count(out, "%%BeginResource: file QV_PS_ErrorHandler 1.0 0\r\n"), 1u);
    EXPECT_EQ(count(out, "%%+ file QV_PS_ErrorHandler 1.0 0\r\n"), 1u);
    // One unbroken string pins the order of the ending: the dictionaries are closed, then comes
    // the page count, then the last-page message, then the end of file.
    EXPECT_NE(out.find("end\r\nend\r\n%%Pages: 3\r\n(%%[LastPage]%%) =\r\n%%EOF\r\n"), std::string::npos);
    // The same page on later pages requests nothing.
    const std::size_t page2 = out.find("%%Page: 2 2");
    // The search runs from the second page to the end of the job, so it covers the third page and
    // the trailer too.
    EXPECT_EQ(out.find("setpagedevice", page2), std::string::npos);
}

TEST_F(PostScriptJob, NoPagesIsOnlyTheTrailer)
{
    PsPrinter p;
    ASSERT_EQ(p.start(jobSettings), 0);
    ASSERT_EQ(p.end(), 0);
    const std::string ps = pstest::postScriptOf(p.output());
    // An exact comparison, so any extra line would fail. It shows that starting a job does not
    // write the header by itself, and that without pages the bounding box is all zeros and the
    // count is 0.
    EXPECT_EQ(ps, "%%Trailer\r\n%%BoundingBox: 0 0 0 0\r\n%%DocumentNeededResources:\r\n"
                  "%%DocumentSuppliedResources:\r\n%%Pages: 0\r\n(%%[LastPage]%%) =\r\n%%EOF\r\n");
    const drvtest::DscReport report = drvtest::checkDsc(p.output());
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_TRUE(report.trailerOnly);
}

TEST_F(PostScriptJob, WithoutTheErrorHandlerSettingNeitherResourceNorCheck)
{
    PsPrinter p;
    // An empty settings list means setting 581 is missing, which is a different case from 581
    // being 0: missing drops both the resource and the level check, while 0 drops only the
    // resource.
    ASSERT_EQ(p.start({}), 0);
    p.page();
    p.pageEnd();
    p.end();
    const std::string out = p.output();
    EXPECT_EQ(out.find("QV_PS_ErrorHandler"), std::string::npos);
    EXPECT_EQ(out.find("languagelevel"), std::string::npos);

    // Present but 0: no resource, the level check still written.
    PsPrinter q;
    ASSERT_EQ(q.start({{581, 0}}), 0);
    q.page();
    q.pageEnd();
    q.end();
    EXPECT_EQ(q.output().find("QV_PS_ErrorHandler"), std::string::npos);
    EXPECT_NE(q.output().find("languagelevel"), std::string::npos);
}

TEST_F(PostScriptJob, SettingsReachTheSetupSection)
{
    PsPrinter p;
    ASSERT_EQ(p.start({{247, 3}, {253, 2}, {252, 1}, {250, 0}, {325, 2}, {574, 0}, {576, 1}, {577, 1},
                       {578, 1}, {570, 0}, {571, 1}, {580, 1}, {277, 0}}),
              0);
    ASSERT_EQ(p.page({{257, 2}}), 0);
    p.pageEnd();
    p.end();
    const std::string out = p.output();
    // The getters are read after the job has ended, so these values must survive the end of the
    // document.
    GPostScript* b = p.backEnd();
    EXPECT_EQ(b->trueTypeDownloadMode(), 8);
    EXPECT_EQ(b->deviceFontRestriction(), 1);
    EXPECT_EQ(b->patternScaling(), 0);
    EXPECT_EQ(b->enhancement(), 1);
    EXPECT_EQ(b->finalStage(), 3);
    EXPECT_EQ(b->colorOutput(), 0);
    // Ctrl-D, then the TBCP switch, then the header.
    const std::size_t ps = out.find("%!PS-Adobe-3.0");
    // Stops the test when the header is missing, since the subtraction on the next line would then
    // work on npos.
    ASSERT_NE(ps, std::string::npos);
    // The three bytes directly before the header are 0x04, 0x01 and the letter M. The second
    // escape ends before the M because M is not a hexadecimal digit.
    EXPECT_EQ(out.substr(ps - 3, 3), "\x04\x01M");
    EXPECT_NE(out.find("%%EOF\r\n\x04"), std::string::npos);
    // Each text is looked for on its own, so their order in the job is not checked, and a failure
    // prints the text that was not found. The last one inverts grey levels: the transfer function
    // takes 0.2 to 0.8.
    for (const char* text : {"<< /CMYKInkSet 0 >> setpagedevice\r\n\r\n",
                             "<< /SpotColorMatching false >> setpagedevice\r\n\r\n",
                             "<</ProcessColorModel /DeviceGray>> setpagedevice\r\n",
                             "/PreRenderingEnhance true\r\n/PageSize [612 792] /ImagingBBox null\r\n",
                             "/NumCopies 2\r\n/Collate false\r\n",
                             "/Duplex true /Tumble false\r\n",
                             "/PostRenderingEnhance false\r\n/EconoMode true\r\n",
                             "{1 exch sub} settransfer erasepage\r\n"})
        EXPECT_NE(out.find(text), std::string::npos) << text;
    EXPECT_EQ(out.find("FieryXJdict"), std::string::npos);
}

TEST_F(PostScriptJob, APrinterWithoutADuplexUnitIsNotAskedForDuplex)
{
    // The job header says DUPLEX=OFF there; the page device says the same.
    PsPrinter p;
    GConfiguration* config = p.backEnd()->configuration();
    ASSERT_NE(config, nullptr);
    // Put into the configuration before the job starts, so it is in place when the page device
    // request is made. The new object is handed over; the test keeps no pointer to it.
    config->append(new GValueAttribute(0, 204));
    ASSERT_EQ(p.start({{253, 1}}), 0);
    ASSERT_EQ(p.page({}), 0);
    p.pageEnd();
    p.end();
    const std::string out = p.output();
    // Both checks are needed: the job must state false explicitly, and must not say true anywhere
    // else.
    EXPECT_NE(out.find("/Duplex false"), std::string::npos);
    EXPECT_EQ(out.find("/Duplex true"), std::string::npos);
}

TEST_F(PostScriptJob, PaperSourceAndMediumPerPage)
{
    PsPrinter p;
    GConfiguration* config = p.backEnd()->configuration();
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(p.start({}), 0);
    // No list 85: source settings request nothing.
    ASSERT_EQ(p.page({{258, 7}}, pstest::letter("Glossy")), 0);
    p.pageEnd();
    // The same medium type again: not requested again.
    ASSERT_EQ(p.page({{258, 7}}, pstest::letter("Glossy")), 0);
    p.pageEnd();
    // A landscape page of another size.
    ASSERT_EQ(p.page({{265, 90}},
                     new GMedia("Legal", GPoint(5100, 8400), GPoint(4800, 8100), GPoint(150, 150), 0, 5, 600, 600,
                                259)),
              0);
    p.pageEnd();
    p.end();
    const std::string out = p.output();
    // Two pages ask for Glossy in a row, but the request appears once, because the second page
    // changes nothing.
    EXPECT_EQ(count(out, "/MediaType (Glossy)"), 1u);
    EXPECT_EQ(out.find("/MediaPosition"), std::string::npos);
    EXPECT_EQ(out.find("/ManualFeed"), std::string::npos);
    EXPECT_NE(out.find("/PageSize [1008 612] /ImagingBBox null"), std::string::npos);
    const drvtest::DscReport report = drvtest::checkDsc(out);
    EXPECT_TRUE(report.ok()) << report.text();
    // The document's box encloses all its pages: the width 1008 comes from the landscape page and
    // the height 792 from the letter pages, so no single page has this size.
    EXPECT_EQ(report.boundingBox, (std::vector<int>{0, 0, 1008, 792}));
}

TEST_F(PostScriptJob, PaperSourcesThroughTheConfigurationList)
{
    PsPrinter p;
    GConfiguration* config = p.backEnd()->configuration();
    ASSERT_NE(config, nullptr);
    // List 85 translates a page's source setting into a position. The list and its associations
    // are handed on with each call, so nothing is deleted here.
    auto* sources = new MAssociationList(85);
    for (auto [setting, position] : {std::pair{1, 2}, std::pair{4, 253}, std::pair{5, 254}, std::pair{6, 255}})
        sources->replace(new MPersistentAssociation(new GValueAttribute(static_cast<std::int16_t>(setting), 0),
                                                    new GValueAttribute(static_cast<std::int16_t>(position), 0), 0));
    config->append(sources);
    ASSERT_EQ(p.start({}), 0);
    std::vector<std::string> pages;
    // The order matters: the repeated 1 tests that an unchanged source is not requested again, and
    // the final 1 tests the return to it after other sources.
    for (std::int16_t source : {1, 1, 4, 5, 6, 1}) {
        // Remembers how much the channel holds, so that the text cut out below belongs to this
        // page alone. This relies on the page end having sent the page's bytes to the channel.
        const std::size_t before = p.channel.bytes().size();
        ASSERT_EQ(p.page({{258, source}}), 0);
        p.pageEnd();
        pages.push_back(p.output().substr(before));
    }
    p.end();
    EXPECT_NE(pages[0].find("/ManualFeed false\r\n/MediaPosition 2\r\n"), std::string::npos);
    EXPECT_EQ(pages[1].find("setpagedevice"), std::string::npos);
    // Source 4 maps to 253, which is not written as a position: the page asks for manual feed with
    // position 3 instead.
    EXPECT_NE(pages[2].find("/ManualFeed true\r\n/MediaPosition 3\r\n"), std::string::npos);
    // Sources 5 and 6 map to 254 and 255, and pages that use them send no request.
    EXPECT_EQ(pages[3].find("setpagedevice"), std::string::npos);
    EXPECT_EQ(pages[4].find("setpagedevice"), std::string::npos);
    // The last position requested was 3, for source 4, so going back to source 1 has to request
    // position 2 again.
    EXPECT_NE(pages[5].find("/MediaPosition 2\r\n"), std::string::npos);
}

} // namespace

namespace {

// Colour setup: setting 304 picks the alternate attribute (208) for the
// first page (10) or for the later pages (9); each job starts counting anew.
TEST_F(PostScriptJob, ColourSetupChoiceOverTwoJobs)
{
    PsPrinter p;
    GConfiguration* config = p.backEnd()->configuration();
    // List 537 holds the colour map code by key, 1 for the normal and 2 for the alternate map. The
    // attributes passed to each job carry the matching numbers: 295 holds ones and 208 holds twos.
    auto* maps = new MAssociationList(537);
    maps->replace(new MPersistentAssociation(new GValueAttribute(1, 0), new GStringAttribute("normal-map", 0), 0));
    maps->replace(new MPersistentAssociation(new GValueAttribute(2, 0), new GStringAttribute("alternate-map", 0), 0));
    config->append(maps);
    // Plays a two-page job with the given choice on the same printer and names the map found on
    // each page.
    auto job = [&](std::int16_t choice) {
        const std::size_t before = p.channel.bytes().size();
        EXPECT_EQ(p.start({{304, choice}}, u"colour",
                          {new GTintavoAttribute(295, 1, 0, 1, 0, 1, 0), new GTintavoAttribute(208, 2, 0, 2, 0, 2, 0)}),
                  0);
        std::vector<std::string> pages;
        for (int i = 0; i < 2; ++i) {
            const std::size_t at = p.channel.bytes().size();
            p.page();
            p.pageEnd();
            const std::string page = p.output().substr(at);
            // The alternate map is looked for first, so a page containing both maps would count as
            // alternate.
            pages.push_back(page.find("alternate-map") != std::string::npos ? "alternate"
                            : page.find("normal-map") != std::string::npos  ? "normal"
                                                                             : "none");
        }
        p.end();
        (void)before;
        return pages;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(job(10), (V{"alternate", "normal"}));
    // The same job again shows that the page count restarts. Were it to run on, these would be the
    // third and fourth pages and both would be normal.
    EXPECT_EQ(job(10), (V{"alternate", "normal"}));
    EXPECT_EQ(job(9), (V{"normal", "alternate"}));
    // A choice that is neither 9 nor 10 leaves both pages with the normal map.
    EXPECT_EQ(job(0), (V{"normal", "normal"}));
    // Colour map code, "\r\n", halftone code (empty), "\r\n", per object kind.
    EXPECT_NE(p.output().find("gsave\r\nnormal-map\r\n\r\nnormal-map\r\n\r\nnormal-map\r\n\r\n/MOVE 1 def"),
              std::string::npos);
}

TEST_F(PostScriptJob, AChannelErrorIsReportedOnceAndTheNextJobWritesAgain)
{
    PsPrinter p;
    ASSERT_EQ(p.start({}), 0);
    p.channel.acceptOnly(100);
    // The job header fills the buffer: the first flush fails inside the page
    // start, which reports it; later visits do not.
    EXPECT_EQ(p.page(), 1);
    EXPECT_EQ(p.backEnd()->outputEnabled(), 0);
    // The failure was returned once by the page start. With output disabled, the following visits
    // return 0 although nothing of theirs is written.
    EXPECT_EQ(p.pageEnd(), 0);
    EXPECT_EQ(p.page(), 0);
    EXPECT_EQ(p.pageEnd(), 0);
    // The channel takes bytes again (for the PJL trailer); the back-end stays silent.
    p.channel.acceptOnly(0xFFFFFFFFu);
    const std::size_t silent = p.channel.bytes().size();
    EXPECT_EQ(p.end(), 0);
    EXPECT_EQ(p.output().substr(silent).find("%%Trailer"), std::string::npos);
    // Marks the end of the broken first job. The DSC check below must see only the second job, as
    // the first one is cut short.
    const std::size_t kept = p.channel.bytes().size();

    // The next job: output enabled again, the whole job written.
    ASSERT_EQ(p.start({}), 0);
    EXPECT_EQ(p.backEnd()->outputEnabled(), 1);
    p.page();
    p.pageEnd();
    EXPECT_EQ(p.end(), 0);
    const std::string second = p.output().substr(kept);
    EXPECT_NE(second.find("%!PS-Adobe-3.0"), std::string::npos);
    EXPECT_TRUE(drvtest::checkDsc(second).ok()) << drvtest::checkDsc(second).text();
}

// Application PostScript goes straight to the channel: a failed write is
// the pass-through's result, and not the next visit's as well.
TEST_F(PostScriptJob, AFailedApplicationPassThroughIsReportedOnce)
{
    PsPrinter p;
    ASSERT_EQ(p.start({{600, 1}}), 0);
    ASSERT_EQ(p.page(), 0);
    // A write that succeeds first, so that the failure of the next one can only come from the
    // channel's new limit.
    ASSERT_EQ(p.raw("1 pop\n"), 0);
    const std::size_t kept = p.channel.bytes().size();
    p.channel.acceptOnly(0);
    EXPECT_EQ(p.raw("2 pop\n"), 1);
    EXPECT_EQ(p.backEnd()->outputEnabled(), 0);
    EXPECT_EQ(p.pageEnd(), 0);
    // The page end after the failure must not add anything to the channel either.
    EXPECT_EQ(p.channel.bytes().size(), kept);
}

TEST_F(PostScriptJob, PassThroughData)
{
    // Another class's data is ignored.
    PsPrinter p;
    ASSERT_EQ(p.start({}), 0);
    ASSERT_EQ(p.page(), 0);
    const std::size_t before = p.channel.bytes().size();
    // The writer's buffer is measured as well as the channel, since ignored data could otherwise
    // be waiting unnoticed in the buffer.
    const std::uint32_t buffered = p.backEnd()->writer().length();
    EXPECT_EQ(p.raw("not for us", 788), 0);
    EXPECT_EQ(p.channel.bytes().size(), before);
    EXPECT_EQ(p.backEnd()->writer().length(), buffered);
    // Ours: the procedures once, then the data, quoted in binary mode.
    EXPECT_EQ(p.raw("1 2 add pop\r\n"), 0);
    EXPECT_EQ(p.raw("3 pop\r\n"), 0);
    p.pageEnd();
    p.end();
    const std::string out = p.output();
    // The block holds the Type 3 and Type 42 procedures.
    const std::size_t block = out.find("QV_Standard_Proc begin\r\n/T3FastDL 0 def");
    ASSERT_NE(block, std::string::npos);
    EXPECT_EQ(count(out, "QV_Standard_Proc begin\r\n/T3FastDL"), 1u);
    EXPECT_LT(block, out.find("/t42mF {"));
    // The two pieces of data stand directly behind each other after the procedures, so nothing is
    // inserted before the second one.
    EXPECT_NE(out.find("\r\n end\r\n1 2 add pop\r\n3 pop\r\n", block), std::string::npos);
    EXPECT_TRUE(drvtest::checkDsc(out).ok()) << drvtest::checkDsc(out).text();

    // Before the first page: the main procset is defined before the
    // procedures open it, and the job header still follows.
    PsPrinter q;
    // No page has been started when the raw data arrives. The expected order is the procset
    // resource, the procedures that open it, the data, and then the header brought by the first
    // page.
    ASSERT_EQ(q.start({}), 0);
    EXPECT_EQ(q.raw("/early 1 def\r\n"), 0);
    q.page();
    q.pageEnd();
    q.end();
    const std::string early = q.output();
    const std::size_t resource = early.find("/QV_Standard_Proc 200 dict");
    const std::size_t opened = early.find("QV_Standard_Proc begin\r\n/T3FastDL");
    EXPECT_NE(early.find("\r\n end\r\n/early 1 def", opened), std::string::npos);
    ASSERT_NE(resource, std::string::npos);
    ASSERT_NE(opened, std::string::npos);
    EXPECT_LT(resource, opened);
    EXPECT_NE(early.find("%!PS-Adobe-3.0", opened), std::string::npos);
}

TEST_F(PostScriptJob, ApplicationPostScriptOpensAndClosesTheProcSet)
{
    PsPrinter p;
    ASSERT_EQ(p.start({{600, 1}}), 0);
    ASSERT_EQ(p.page(), 0);
    EXPECT_EQ(p.backEnd()->outputMode(), GPostScript::rawMode);
    EXPECT_EQ(p.raw("%!PS\r\n"), 0);
    // Drawing after raw data: the procset resource and its dictionary.
    p.backEnd()->switchMode(GPostScript::drawingMode);
    // Switching modes only writes into the buffer; the flush moves it to the channel, where the
    // test can read it.
    p.backEnd()->writer().psFlush();
    const std::string drawing = p.output();
    EXPECT_NE(drawing.find("%%BeginResource: procset QV_Standard_Proc 1.0 0\r\n"), std::string::npos);
    // 39 is the length of the expected ending: 15 characters for the first line and 24 for the
    // second, line ends included. The dictionary must be the last thing opened.
    EXPECT_EQ(drawing.substr(drawing.size() - 39), "%%EndResource\r\nQV_Standard_Proc begin\r\n");
    // The next raw data closes it; no DSC anywhere.
    EXPECT_EQ(p.raw("showpage\r\n"), 0);
    p.pageEnd();
    p.end();
    const std::string out = p.output();
    // Nothing was drawn in between, so the closing end follows the opening line directly, and the
    // raw data comes after it.
    EXPECT_NE(out.find("QV_Standard_Proc begin\r\nend\r\nshowpage\r\n"), std::string::npos);
    EXPECT_EQ(out.find("%%Page"), std::string::npos);
    EXPECT_EQ(out.find("%%Trailer"), std::string::npos);
    EXPECT_EQ(out.find("%!PS-Adobe"), std::string::npos);
}

TEST_F(PostScriptJob, StoredFormCopyAndAssignment)
{
    GPostScript ps("POSTSCRIPT", nullptr, nullptr, 101, 0, 0, 0);
    EXPECT_EQ(ps.isA(), 768);
    EXPECT_TRUE(ps.isKindOf(765));
    RWCString name;
    EXPECT_EQ(ps.mainProcSetName(name), 1);
    EXPECT_EQ(std::string(name.view()), "QV_Standard_Proc");
    GPostScript bare;
    EXPECT_EQ(ps.binaryStoreSize(), GPostScript(ps).binaryStoreSize());
    for (RWStreamFormat format : {RWStreamFormat::binary, RWStreamFormat::portable}) {
        bool ok = false;
        // The restored object is owned by the unique_ptr, so it is freed even when an assertion
        // leaves the test early.
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(drvtest::storeRecord(&ps, format), format, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<GPostScript*>(back.get());
        ASSERT_NE(restored, nullptr);
        EXPECT_TRUE(restored->equalTo(&ps));
        EXPECT_EQ(restored->storedWord(), 1);
        EXPECT_EQ(restored->outputEnabled(), 1);
    }
    // The stored form is the language part + 20 bytes.
    GPrinterLanguage& asLanguage = ps;
    // The qualified call asks for the base class's own size. An unqualified virtual call would
    // reach the override and compare the size with itself plus 20.
    EXPECT_EQ(ps.binaryStoreSize(), asLanguage.GPrinterLanguage::binaryStoreSize() + 20);

    // A copy writes through its own writer; assignment of an equal object changes nothing.
    GPostScript copy(ps);
    EXPECT_NE(&copy.writer(), &ps.writer());
    copy.writer().psWriteString("x");
    EXPECT_EQ(ps.writer().length(), 0u);
    PSLIB* writer = &copy.writer();
    copy = ps;
    // Assignment keeps the target's writer, and the one character still buffered in it is not
    // lost.
    EXPECT_EQ(&copy.writer(), writer);
    EXPECT_EQ(copy.writer().length(), 1u);
}

} // namespace

namespace {

TEST_F(PostScriptJob, AbortFlushesWithoutTrailerAndHostileTitlesStayOneLine)
{
    PsPrinter p;
    // Each carriage return and each line feed in the title becomes one space, which is why two
    // spaces stand between the parts in the expected title line.
    ASSERT_EQ(p.start({{578, 1}}, u"Evil\r\n%%EOF\r\n%%Trailer"), 0);
    ASSERT_EQ(p.page(), 0);
    ASSERT_EQ(p.raw("1 pop\r\n"), 0);
    EXPECT_EQ(p.play(new GJobAbort()), 0);
    const std::string out = p.output();
    EXPECT_NE(out.find("%%Title: Evil  %%EOF  %%Trailer\r\n"), std::string::npos);
    // What was buffered went out; no page trailer, document trailer or Ctrl-D.
    EXPECT_NE(out.find("1 pop\r\n"), std::string::npos);
    // The title legitimately contains these words, so the search includes the preceding newline
    // and finds them only at the start of a line.
    EXPECT_EQ(out.find("\n%%EOF"), std::string::npos) << "the title's text starts no line";
    EXPECT_EQ(out.find("\n%%Trailer\r\n"), std::string::npos);
    EXPECT_EQ(out.find('\x04'), std::string::npos);
    // The abort also ends the document in the back-end's state, although no trailer was written.
    EXPECT_EQ(p.backEnd()->isDocumentStarted(), 0);
}

} // namespace
