// A job through a printer: the PJL header and trailer from the document
// settings, the back-end's bytes between them, the output channel the
// printer opens, and how the printer routes commands to its two children.

#include "CaptureChannel.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GJobAbort.h"
#include "GManualDuplexFirstHalf.h"
#include "GMedia.h"
#include "GPJL.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPaperHandlingDevice.h"
#include "GPeripheralComposite.h"
#include "GPrinter.h"
#include "GProviderRegistry.h"
#include "GSelectionString.h"
#include "GSettingKeys.h"
#include "GSpoolerProvider.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "PrinterTestSupport.h"
#include "RecordingPeripheral.h"
#include "StoredForms.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using printertest::documentState;
using printertest::Setting;
using printertest::TestLanguage;

namespace {

// The universal exit sequence of PJL: the escape byte followed by %-12345X, nine bytes in all. The
// hex escape ends at the percent sign because that is not a hex digit.
const std::string uel = "\x1b%-12345X";

// Gives one complete SET line. The CR LF is part of it, so expected headers are built by joining
// these pieces without separators.
std::string set(const std::string& text)
{
    return "@PJL SET " + text + "\r\n";
}

// Widens byte by byte. The loop variable is unsigned so that a byte such as 0xF6 becomes 0x00F6
// and not a sign-extended 0xFFF6.
RWWString wide(const std::string& s)
{
    RWWString w;
    for (unsigned char c : s)
        w.append(static_cast<char16_t>(c));
    return w;
}

// Plays one command through `p` and hands back what came out.
GCommandRef play(GPeripheral& p, GCommand* command)
{
    // Holds the command for the length of the call. On return this reference is gone, so a test
    // that looks at its command afterwards has to keep a GCommandRef of its own, as those with a
    // variable named held do.
    GCommandRef in(command);
    return GCommandRef(p.process(in.get()));
}

// Gives 0 for whatever is not an error command, an empty result included, so a 0 tells that no
// error came back and not that a command did.
std::uint16_t errorOf(const GCommandRef& result)
{
    auto* error = dynamic_cast<GErrorCommand*>(result.get());
    return error ? error->errorCode() : 0;
}

std::string captured(const drvtest::CaptureChannel& channel)
{
    return std::string(channel.bytes().begin(), channel.bytes().end());
}

// A printer with a PJL stage and the test language "TESTLANG".
std::unique_ptr<GPrinter> makePrinter()
{
    // The PJL stage is appended ahead of the language, and the expected output has the same order
    // at the start: header first, then the language's bytes. At the end the order turns round,
    // with the trailer last.
    auto printer = std::make_unique<GPrinter>();
    printer->append(new GPJL(SettingKey::pjl));
    printer->append(new TestLanguage("TESTLANG", SettingKey::printerLanguage));
    return printer;
}

// Each test gets a registered provider, a registered test language and a directory of its own. A
// test that swaps the provider must put this one back under the same name before it ends, so that
// TearDown finds what SetUp left.
class PrinterJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry is given the address of a fixture member, so TearDown has to unregister it
        // before the fixture is destroyed. A failure here skips the test body, but TearDown still
        // runs.
        ASSERT_EQ(GProviderRegistry::instance().registerProvider(&provider_, "printer-test"), 0);
        TestLanguage::registerWithFactory();
        directory_ = drvtest::makeTempDir("printer");
    }
    void TearDown() override
    {
        TestLanguage::unregisterFromFactory();
        GProviderRegistry::instance().unregisterProvider("printer-test");
        std::filesystem::remove_all(directory_);
    }

    drvtest::TestPlatformFactory platform_;
    GSpoolerProvider provider_;
    std::string directory_;
};

std::string contentsOf(const std::string& path)
{
    // Binary mode keeps CR LF as two bytes on platforms that would translate line ends, since the
    // results are compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

// The whole chain, stored and restored as configuration is, plays a job
// into a file: the PJL header, the back-end's bytes, the trailer.
TEST_F(PrinterJob, StoredChainPlaysAJobIntoAFile)
{
    GPeripheralComposite chain;
    // The composite takes over the printer, hence the release. The job is then played through the
    // restored chain, so the stages, their keys and their order all have to survive the stored
    // form.
    chain.append(makePrinter().release());
    bool ok = false;
    std::unique_ptr<RWCollectable> back(
        drvtest::restoreRecord(drvtest::storeRecord(&chain), RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restored = dynamic_cast<GPeripheralComposite*>(back.get());
    ASSERT_NE(restored, nullptr);
    auto* printer = dynamic_cast<GPrinter*>(restored->childAt(0));
    ASSERT_NE(printer, nullptr);
    ASSERT_NE(printer->pjl(), nullptr);
    ASSERT_NE(printer->language(), nullptr);

    const std::string path = directory_ + "/job.prn";
    // Each command is played and let go in turn. The file is read only after the document end,
    // when the printer has closed the channel it opened for the path.
    for (GCommand* command : std::vector<GCommand*>{
             new GDocumentStart(u"Quarterly report", wide(path), nullptr,
                                documentState({{247, std::int16_t{2}}, {253, std::int16_t{1}}}), 0),
             new GPageStart(), new GPageEnd(), new GDocumentEnd()}) {
        GCommandRef out = play(*restored, command);
        EXPECT_EQ(errorOf(out), 0);
    }

    const std::string file = contentsOf(path);
    // Setting 247 with 2 gives QTY=2, and setting 253 with 1 gives the two lines DUPLEX=ON and
    // BINDING=SHORTEDGE. The resolution line comes without any setting for it. The page end
    // contributes the form feed ahead of END.
    EXPECT_EQ(file, uel + "@PJL JOB NAME=\"Quarterly report\"\r\n" + set("QTY=2") + set("DUPLEX=ON") +
                        set("BINDING=SHORTEDGE") + set("RESOLUTION=600") +
                        "@PJL ENTER LANGUAGE=TESTLANG\r\n" + "START\nPAGE\n\fEND\n" + uel +
                        "@PJL EOJ NAME=\"Quarterly report\"\r\n" + uel);
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/device/tests/golden/printer.job.copies2-duplex.fragment.prn",
                                           drvtest::toBytes(file)));
}

namespace {

// Three of these change the configuration that configurationFor builds. The value pjlOff changes
// only the expected text, because setting 579 in the same row does the switching.
enum class Extra { none, stacker, paperNames, pjlOff, noDuplexUnit };

// Rows are filled by position, so a row that needs a late field must also spell out those before
// it. The last three have defaults and can be left off.
struct HeaderCase {
    const char* name;
    std::vector<Setting> settings;
    std::string lines; // what comes between the JOB line and ENTER LANGUAGE
    Extra extra = Extra::none;
    // Minutes east of Greenwich. 90 prints as +01:30 and -300 as -05:00; a row without a value
    // leaves the platform's clock as it is.
    std::optional<std::int16_t> zoneOffset = std::nullopt;
    std::u16string documentName = u"doc";
};

// The resolution line appears in every row except the one with PJL switched off. It normally
// closes the block, and the edge-to-edge line is the one that follows it.
const std::string R = set("RESOLUTION=600");

// Turns an int literal into the 16-bit type that the settings use for numbers, which keeps the
// rows below short.
std::int16_t v(std::int16_t x)
{
    return x;
}

// Builds the configuration for one row. With none and pjlOff it stays empty apart from its key, so
// those rows show what the stage writes when the configuration says nothing.
GConfiguration* configurationFor(Extra extra)
{
    auto* configuration = new GConfiguration(198);
    if (extra == Extra::stacker) {
        // The device list goes under key 90 and holds one output device with a variant 5. Its
        // presence changes the bin names: setting 248 with 2 gives LOWER here but OPTIONALOUTBIN1
        // without it.
        auto* devices = new MPersistentComposite(90);
        auto* stacker =
            new GPaperHandlingDevice("Stacker", GPaperHandlingDevice::outputDevice, 1, 1, 0, 0, 0);
        stacker->addVariant(5, new GState(0));
        devices->append(stacker);
        configuration->append(devices);
    } else if (extra == Extra::noDuplexUnit) {
        // A 0 under key 204 is how a missing duplex unit is told. An absent 204 does not count as
        // missing: the plain duplex rows have none and still get DUPLEX=ON.
        configuration->append(new GValueAttribute(0, 204));
    } else if (extra == Extra::paperNames) {
        auto* names = new MAssociationList(192);
        // The list under key 192 leads from a paper to its name. With it, setting 259 with 0 gives
        // PAPER=LETTER; without it, the same setting writes no line at all.
        names->replace(
            new MPersistentAssociation(new GValueAttribute(1, 0), new GSelectionString("LETTER", 1, 0), 0));
        configuration->append(names);
    }
    return configuration;
}

} // namespace

// One table drives every header line the settings can give.
TEST_F(PrinterJob, HeaderLinesFollowTheSettings)
{
    // Each row gives settings and the exact lines they produce, in output order, which need not be
    // the order of the settings: the private hold row lists 284 before 440, and its ready-made
    // text has HOLDTYPE ahead of both. Rows also pin what writes nothing, such as one copy, or a
    // value outside the known ones. A line whose setting is missing is either dropped (HOLDKEY
    // without 290) or filled in (USERNAME becomes a question mark). A new line in the header must
    // be added here at its place in the order.
    const std::vector<HeaderCase> cases = {
        {"no settings", {}, R},
        {"copies 1 writes no QTY", {{247, v(1)}}, R},
        {"copies 2", {{247, v(2)}}, set("QTY=2") + R},
        {"raw text of 240 kept as it stands, without a line end",
         {{240, std::string("@PJL SET JOBATTR=\"A\"\r\n@PJL COMMENT X")}},
         "@PJL SET JOBATTR=\"A\"\r\n@PJL COMMENT X" + R},
        {"retention 2", {{250, v(2)}}, set("RET=MEDIUM") + R},
        {"retention 7 names nothing after the equals sign", {{250, v(7)}}, set("RET=") + R},
        {"retention below 0 writes nothing", {{250, v(-1)}}, R},
        {"duplex off", {{253, v(0)}}, set("DUPLEX=OFF") + R},
        {"duplex 1: short edge", {{253, v(1)}}, set("DUPLEX=ON") + set("BINDING=SHORTEDGE") + R},
        {"duplex 2: long edge", {{253, v(2)}}, set("DUPLEX=ON") + set("BINDING=LONGEDGE") + R},
        // Without a duplex unit the sheets come out one-sided (manual duplex
        // turns them by hand): the header says so.
        {"duplex 1 without a duplex unit", {{253, v(1)}}, set("DUPLEX=OFF") + R, Extra::noDuplexUnit},
        {"duplex 2 without a duplex unit", {{253, v(2)}}, set("DUPLEX=OFF") + R, Extra::noDuplexUnit},
        {"duplex 3 writes nothing", {{253, v(3)}}, R},
        {"print on back side", {{245, v(1)}}, set("PRINTONBACKSIDE=ON") + R},
        {"cleaning off", {{703, v(0)}}, set("CLEANING=OFF") + R},
        {"economy on", {{252, v(1)}}, set("ECONOMODE=ON") + R},
        {"economy 2 writes nothing", {{252, v(2)}}, R},
        {"output bin 1", {{248, v(1)}}, set("OUTBIN=UPPER") + R},
        {"output bin 2 without an output device", {{248, v(2)}}, set("OUTBIN=OPTIONALOUTBIN1") + R},
        {"output bin 3 without an output device", {{248, v(3)}}, set("OUTBIN=OPTIONALOUTBIN7") + R},
        {"output bin 2 with an installed stacker", {{248, v(2)}}, set("OUTBIN=LOWER") + R, Extra::stacker},
        {"output bin 3 with an installed stacker",
         {{248, v(3)}},
         set("OUTBIN=OPTIONALOUTBIN2") + R,
         Extra::stacker},
        {"output bin 9", {{248, v(9)}}, set("OUTBIN=OPTIONALOUTBIN4") + R},
        {"output bin 0", {{248, v(0)}}, set("OUTBIN=OPTIONALOUTBIN-5") + R},
        {"staple, two", {{278, v(1)}, {289, v(3)}}, set("FINISH=STAPLE") + set("STAPLEOPTION=TWO") + R},
        {"no staple", {{278, v(0)}, {289, v(1)}}, set("FINISH=NONE") + set("STAPLEOPTION=NONE") + R},
        {"no staple, option 7", {{278, v(0)}, {289, v(7)}}, set("FINISH=NONE") + R},
        {"thermal binder",
         {{612, v(1)}},
         set("FINISH=ON") + set("FINISHERTYPE=THERMALBINDER") + set("FINISHEROPTION=REGULARBIND") + R},
        {"finisher 3", {{612, v(3)}}, set("FINISH=NONE") + R},
        {"page protect 5", {{251, v(5)}}, set("PAGEPROTECT=A4") + R},
        {"page protect beyond the names", {{251, v(9)}}, set("PAGEPROTECT=AUTO") + R},
        {"paper without size names writes nothing", {{259, v(0)}}, R},
        {"paper named by the configuration", {{259, v(0)}}, set("PAPER=LETTER") + R, Extra::paperNames},
        {"hold 1",
         {{287, v(1)}, {440, std::string("ann")}},
         set("HOLD=ON") + set("HOLDTYPE=PUBLIC") + set("USERNAME=\"ann\"") + set("JOBNAME=\"\"") + R},
        {"hold 3 without 290: no HOLDKEY line, missing user is ?",
         {{287, v(3)}, {282, std::string("Payroll")}, {284, std::string("1234")}},
         set("HOLD=STORE") + set("USERNAME=\"?\"") + set("JOBNAME=\"Payroll\"") + R},
        {"hold 3, private",
         {{287, v(3)}, {290, v(1)}, {284, std::string("1234")}, {440, std::string("ann")}},
         set("HOLD=STORE") + set("HOLDTYPE=PRIVATE") + set("HOLDKEY=\"1234\"") + set("USERNAME=\"ann\"") +
             set("JOBNAME=\"\"") + R},
        {"hold 4, empty user name",
         {{287, v(4)}, {284, std::string("99")}, {440, std::string("")}},
         set("HOLD=ON") + set("HOLDTYPE=PRIVATE") + set("HOLDKEY=\"99\"") + set("USERNAME=\"?\"") +
             set("JOBNAME=\"\"") + R},
        {"hold 5", {{287, v(5)}}, set("HOLD=OFF") + R},
        {"edge to edge", {{442, v(1)}}, R + set("EDGETOEDGE=YES")},
        {"ready message", {{800, std::string("Hello")}}, "@PJL RDYMSG DISPLAY = \"Hello\"\r\n" + R},
        {"operator message",
         {{800, std::string("Load A4")}, {801, v(1)}},
         "@PJL OPMSG DISPLAY = \"Load A4\"\r\n" + R},
        {"display text with a quote", {{800, std::string("a\"b")}}, "@PJL RDYMSG DISPLAY = \"a'b\"\r\n" + R},
        {"time zone east",
         {{596, v(1)}},
         set("DATE=12-12-2026") + set("TIME=(GMT+01:30)07:05") + R,
         Extra::none,
         90},
        {"time zone 0 takes the minus sign",
         {{596, v(1)}},
         set("DATE=12-12-2026") + set("TIME=(GMT-00:00)07:05") + R,
         Extra::none,
         0},
        {"time zone west",
         {{596, v(1)}},
         set("DATE=12-12-2026") + set("TIME=(GMT-05:00)07:05") + R,
         Extra::none,
         -300},
        {"596 other than 1 writes no date", {{596, v(2)}}, R, Extra::none, 90},
        {"quote in the document name", {}, R, Extra::none, std::nullopt, u"say \"hi\""},
        {"PJL switched off", {{579, v(0)}, {247, v(2)}}, "", Extra::pjlOff},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.zoneOffset) {
            GOSFactory::DateTimeRecord first;
            // Only the hour 7 and the minute 5 have one digit, and the expected time 07:05 shows
            // that both are padded. The offset is set separately from the clock reading, so the
            // time itself is the same in all zone rows.
            first.words = {2026, 12, 12, 7, 5, 0, 0, 0};
            platform_.setLocalDateTime(first, GOSFactory::DateTimeRecord{}, *c.zoneOffset);
        }
        std::unique_ptr<GPrinter> printer = makePrinter();
        // The configuration goes to the PJL stage itself and must be there before the document
        // start, since the header is written while that command is played.
        printer->pjl()->setConfiguration(configurationFor(c.extra));
        drvtest::CaptureChannel channel;
        // The test opens the job on the channel because the printer does not start a channel that
        // the document start brings along.
        ASSERT_EQ(channel.startJob(u"", 0), 0);
        auto* start = new GDocumentStart(RWWString(c.documentName.c_str()), u"unused", nullptr,
                                         documentState(c.settings), 0);
        start->setOutputChannel(&channel);
        GCommandRef held(start);
        // After this call the channel is taken out of the command again, so the command holds no
        // pointer to a stack object when it is released.
        EXPECT_EQ(errorOf(play(*printer, start)), 0);
        (void)start->takeOutputChannel();

        // Only one row has a quote in its name. PJL strings have no way to escape a quote, so it
        // is expected as an apostrophe: say 'hi'.
        const std::string jobName = c.documentName.find(u'"') == std::u16string::npos ? "doc" : "say 'hi'";
        const std::string header = c.extra == Extra::pjlOff
                                       ? std::string()
                                       : uel + "@PJL JOB NAME=\"" + jobName + "\"\r\n" + c.lines +
                                             "@PJL ENTER LANGUAGE=TESTLANG\r\n";
        // Checked once before the document end, so a header that came late or after the language's
        // START would fail here rather than be hidden in the full text.
        EXPECT_EQ(captured(channel), header + "START\n");

        // The trailer repeats the job name; switched off, there is none.
        GCommandRef end = play(*printer, new GDocumentEnd());
        // The start command no longer has the channel at this point, and the trailer still reaches
        // it: the printer and its children work from their own pointer until the document ends.
        EXPECT_EQ(errorOf(end), 0);
        const std::string trailer =
            c.extra == Extra::pjlOff ? std::string() : uel + "@PJL EOJ NAME=\"" + jobName + "\"\r\n" + uel;
        EXPECT_EQ(captured(channel), header + "START\nEND\n" + trailer);
    }
}

// A custom paper's size reaches the printer only through the header: without
// it the page comes out on the printer's default paper. The size is the
// paper's upright, in decipoints, whichever way the medium is turned.
TEST_F(PrinterJob, CustomPaperSizeIsWrittenInDecipoints)
{
    // Decipoints are 720 to the inch. The portrait row gives 1800 / 600 * 720 = 2160 and 3000 /
    // 600 * 720 = 3600. The landscape row is 1500 by 900 at 300 dpi and turned by 90, so the sides
    // are swapped first: 900 / 300 * 720 = 2160 and 1500 / 300 * 720 = 3600. Both rows must give
    // the same two lines. The last two rows have a size too, but their codes, 1 and 17384, keep it
    // out of the header.
    const struct {
        const char* name;
        std::int16_t code;
        GPoint size;
        std::int32_t orientation;
        std::uint16_t dpi;
        std::string lines;
    } cases[] = {
        {"custom, portrait", 16384, GPoint(1800, 3000), 0, 600, set("PAPERWIDTH=2160") + set("PAPERLENGTH=3600")},
        {"custom, landscape", 16385, GPoint(1500, 900), 90, 300, set("PAPERWIDTH=2160") + set("PAPERLENGTH=3600")},
        {"standard size writes no size", 1, GPoint(5100, 6600), 0, 600, ""},
        {"custom-size limits are no paper", 17384, GPoint(5100, 8400), 0, 600, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GPrinter> printer = makePrinter();
        drvtest::CaptureChannel channel;
        ASSERT_EQ(channel.startJob(u"", 0), 0);
        GState* settings = documentState({});
        // The medium is added under key 259, the same key the header table uses for a plain paper
        // number. The size is given twice, so no margin enters the numbers.
        settings->append(new GMedia("Paper", c.size, c.size, GPoint(0, 0), c.orientation, c.code, c.dpi, c.dpi, 259));
        auto* start = new GDocumentStart(u"doc", u"", nullptr, settings, 0);
        start->setOutputChannel(&channel);
        GCommandRef held(start);
        EXPECT_EQ(errorOf(play(*printer, start)), 0);
        (void)start->takeOutputChannel();
        EXPECT_EQ(captured(channel), uel + "@PJL JOB NAME=\"doc\"\r\n" + c.lines + R +
                                         "@PJL ENTER LANGUAGE=TESTLANG\r\nSTART\n");
        // Ends the document before the channel on the stack goes away, so that the printer is not
        // left in a job with it.
        EXPECT_EQ(errorOf(play(*printer, new GDocumentEnd())), 0);
    }
}

// A manual-duplex first half that carries a panel message (800, 801) has
// it written where the first half ends: the language's job ends, the PJL
// message goes out and the language starts again for the second half.
TEST_F(PrinterJob, PanelMessageGoesOutBetweenTheHalves)
{
    const std::string page = "PAGE\n\f";
    const std::string header = uel + "@PJL JOB NAME=\"doc\"\r\n" + R + "@PJL ENTER LANGUAGE=TESTLANG\r\n";
    const std::string trailer = uel + "@PJL EOJ NAME=\"doc\"\r\n" + uel;
    // What follows a message: the language is entered and started anew, but there is no second JOB
    // line, because both halves belong to one PJL job with one trailer.
    const std::string again = "@PJL ENTER LANGUAGE=TESTLANG\r\nSTART\n";
    // The text goes in under 800 and the wait value under 801. Wait 1 makes it an operator message
    // (OPMSG), 0 a ready message (RDYMSG). In the third row the quote turns into an apostrophe and
    // the escape byte is dropped; the characters after it stay, since without the escape byte they
    // are plain text.
    const struct {
        const char* name;
        std::optional<std::string> text;
        std::optional<std::int16_t> wait;
        std::string between;
    } cases[] = {
        {"operator message", "test", 1, uel + "@PJL OPMSG DISPLAY = \"test\"\r\n" + again},
        {"ready message", "test", 0, uel + "@PJL RDYMSG DISPLAY = \"test\"\r\n" + again},
        {"what would break the line is left out", "a\"\x1b%-12345X@PJL", 1,
         uel + "@PJL OPMSG DISPLAY = \"a'%-12345X@PJL\"\r\n" + again},
        {"no message", std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GPrinter> printer = makePrinter();
        drvtest::CaptureChannel channel;
        ASSERT_EQ(channel.startJob(u"", 0), 0);
        auto* start = new GDocumentStart(u"doc", u"", nullptr, documentState({}), 0);
        start->setOutputChannel(&channel);
        GCommandRef held(start);
        EXPECT_EQ(errorOf(play(*printer, start)), 0);
        EXPECT_EQ(errorOf(play(*printer, new GPageStart(0u))), 0);
        EXPECT_EQ(errorOf(play(*printer, new GPageEnd(new GState(256), 0u))), 0);
        auto* firstHalf = new GManualDuplexFirstHalf();
        auto* state = new GState(246);
        // A missing value leaves the key out of the state altogether, which is the case the last
        // row tests. An empty string under 800 would be a different input.
        if (c.text)
            state->append(new GStringAttribute(c.text->c_str(), 800));
        if (c.wait)
            state->append(new GValueAttribute(*c.wait, 801));
        firstHalf->setState(state);
        // The state must be set before this call, because the message is written while the command
        // is played, between the two pages.
        EXPECT_EQ(errorOf(play(*printer, firstHalf)), 0);
        EXPECT_EQ(errorOf(play(*printer, new GPageStart(0u))), 0);
        EXPECT_EQ(errorOf(play(*printer, new GPageEnd(new GState(256), 0u))), 0);
        EXPECT_EQ(errorOf(play(*printer, new GDocumentEnd())), 0);
        (void)start->takeOutputChannel();
        // The language's job is closed early only when there is a message to write. Without one
        // the second page follows the first directly, and END comes once, ahead of the trailer.
        const std::string firstJobEnd = c.between.empty() ? "" : "END\n";
        // With a message the order is START, page, END, exit sequence, message, ENTER LANGUAGE,
        // START, page, END, trailer. The language must have ended before the exit sequence, or its
        // first half would be cut off unfinished.
        EXPECT_EQ(captured(channel),
                  header + "START\n" + page + firstJobEnd + c.between + page + "END\n" + trailer);
    }
}

// Finisher 3 is written as FINISH=NONE and leaves 612 at 0 in the settings.
TEST_F(PrinterJob, FinisherThreeResetsTheSetting)
{
    std::unique_ptr<GPrinter> printer = makePrinter();
    drvtest::CaptureChannel channel;
    ASSERT_EQ(channel.startJob(u"", 0), 0);
    auto* start = new GDocumentStart(u"doc", u"", nullptr, documentState({{612, v(3)}}), 0);
    start->setOutputChannel(&channel);
    GCommandRef held(start);
    play(*printer, start);
    (void)start->takeOutputChannel();
    // Looks in the document sub-state (246) of the PJL stage, not in the state the test passed in,
    // since this is where the settings are found once the start has been played. The setting must
    // still exist, with 3 replaced by 0.
    auto* setting = dynamic_cast<GValueAttribute*>(printer->pjl()->stateFor(246)->findByKey(612));
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->value(), 0);
}

// Text from outside cannot close a PJL string or start a command of its
// own: every header line is one PJL line with its quotes paired.
TEST_F(PrinterJob, HostileNamesLeaveTheHeaderWellFormed)
{
    // Holds a quote, a CR LF, what looks like a PJL command and an escape byte. The same text is
    // used for the document name and for four settings, so each quoted line is tried with it.
    const std::string hostile = "x\"\r\n@PJL SET JOBATTR=\"\x1b%-12345X";
    std::unique_ptr<GPrinter> printer = makePrinter();
    drvtest::CaptureChannel channel;
    ASSERT_EQ(channel.startJob(u"", 0), 0);
    auto* start = new GDocumentStart(
        wide(hostile), u"", nullptr,
        documentState({{287, v(4)}, {282, hostile}, {284, hostile}, {440, hostile}, {800, hostile}}), 0);
    start->setOutputChannel(&channel);
    GCommandRef held(start);
    EXPECT_EQ(errorOf(play(*printer, start)), 0);
    EXPECT_EQ(errorOf(play(*printer, new GDocumentEnd())), 0);
    (void)start->takeOutputChannel();

    std::string bytes = captured(channel);
    const std::string body = "START\nEND\n";
    // No page is played, so START and END stand next to each other and mark the border between
    // header and trailer.
    const std::size_t split = bytes.find(body);
    ASSERT_NE(split, std::string::npos);
    std::string header = bytes.substr(0, split);
    const std::string trailer = bytes.substr(split + body.size());
    // Kept: all but what PJL cannot carry (a quote becomes an apostrophe,
    // control bytes go); the hold key goes empty.
    const std::string carried = "x'@PJL SET JOBATTR='%-12345X";
    EXPECT_EQ(trailer, uel + "@PJL EOJ NAME=\"" + carried + "\"\r\n" + uel);

    // A search from the end that may only match at position 0 is a test for a prefix. The sequence
    // is then cut off because its escape byte is the one that belongs there; after that, none may
    // be left in the header.
    ASSERT_EQ(header.rfind(uel, 0), 0u);
    header.erase(0, uel.size());
    EXPECT_EQ(header.find('\x1b'), std::string::npos);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < header.size();) {
        const std::size_t end = header.find("\r\n", at);
        // This has to stop the test and not just note a failure: npos + 2 wraps round to 1, and
        // the loop would start again near the front without end.
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        lines.push_back(header.substr(at, end - at));
        at = end + 2;
    }
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.rfind("@PJL ", 0), 0u);
        // The split above takes only CR LF pairs away, so a lone CR or LF would still be inside a
        // line and is caught here and in the next check.
        EXPECT_EQ(line.find('\r'), std::string::npos);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // Apostrophes are not counted, so a line with a carried name has just its opening and
        // closing quote. An odd count would mean that the text had closed the string early.
        EXPECT_EQ(std::count(line.begin(), line.end(), '"') % 2, 0);
    }
    // Fixes the order and the number of lines as well: one line too many, made from the text,
    // would fail here even if it were well formed. Hold 4 gives HOLD=ON and HOLDTYPE=PRIVATE, and
    // the key line stays but with nothing between its quotes.
    const std::vector<std::string> expected = {
        "@PJL JOB NAME=\"" + carried + "\"",
        "@PJL RDYMSG DISPLAY = \"" + carried + "\"",
        "@PJL SET HOLD=ON",
        "@PJL SET HOLDTYPE=PRIVATE",
        "@PJL SET HOLDKEY=\"\"",
        "@PJL SET USERNAME=\"" + carried + "\"",
        "@PJL SET JOBNAME=\"" + carried + "\"",
        "@PJL SET RESOLUTION=600",
        "@PJL ENTER LANGUAGE=TESTLANG"};
    EXPECT_EQ(lines, expected);
}

// Names with bytes from 128 up are accepted and written as they are.
TEST_F(PrinterJob, HighBytesPassTheCheck)
{
    std::unique_ptr<GPrinter> printer = makePrinter();
    drvtest::CaptureChannel channel;
    ASSERT_EQ(channel.startJob(u"", 0), 0);
    // The name has the byte 0xF6 and a tab. The tab stays although it is a control byte, unlike
    // the CR, LF and escape bytes of the test before. Hold 2 is there because the user name is
    // written as part of the hold lines.
    auto* start = new GDocumentStart(u"doc", u"", nullptr,
                                     documentState({{287, v(2)}, {440, std::string("J\xF6rg\tM")}}), 0);
    start->setOutputChannel(&channel);
    GCommandRef held(start);
    play(*printer, start);
    (void)start->takeOutputChannel();
    EXPECT_NE(captured(channel).find(set("USERNAME=\"J\xF6rg\tM\"")), std::string::npos);
}

// No channel for the document: 601, passed on to both children.
TEST_F(PrinterJob, UnopenableOutputGives601)
{
    std::unique_ptr<GPrinter> printer = makePrinter();
    // The folder does not exist, so the provider cannot open the file. The printer must end up
    // without a channel and must not have created the path on the way.
    const std::string path = directory_ + "/no such folder/job.prn";
    GCommandRef out = play(*printer, new GDocumentStart(u"doc", wide(path), nullptr, 0));
    EXPECT_EQ(errorOf(out), 601);
    EXPECT_EQ(printer->outputChannel(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Without any provider the registry has no channel either.
    GProviderRegistry::instance().unregisterProvider("printer-test");
    // The path could be opened this time, so the 601 can only come from the registry having no
    // provider.
    out = play(*printer, new GDocumentStart(u"doc", wide(directory_ + "/job.prn"), nullptr, 0));
    EXPECT_EQ(errorOf(out), 601);
    // TearDown unregisters this name, and the registration it expects has to be restored first.
    ASSERT_EQ(GProviderRegistry::instance().registerProvider(&provider_, "printer-test"), 0);
}

namespace {

// A provider whose channels report themselves unusable.
class ClosedChannelProvider : public GSpoolerProvider {
public:
    // Returns a real channel that is not open, so a null check alone is not enough for the caller.
    // The channel belongs to the caller from here on, and the flag shows whether it was let go.
    GOutputChannel* openChannel(GRenderSession*, const RWCString&, std::uint32_t, const RWWString&) override
    {
        auto* channel = new drvtest::CaptureChannel();
        channel->setOpen(false);
        channel->setDeletionFlag(&deleted);
        return channel;
    }
    // Kept in the provider because it has to outlive the channel that sets it.
    bool deleted = false;
};

} // namespace

TEST_F(PrinterJob, ChannelThatIsNotOpenIsReleased)
{
    // Both providers use the same name, so the fixture's one makes room first. The replacement is
    // a local object and has to be unregistered again before the test returns.
    GProviderRegistry::instance().unregisterProvider("printer-test");
    ClosedChannelProvider closed;
    ASSERT_EQ(GProviderRegistry::instance().registerProvider(&closed, "printer-test"), 0);
    std::unique_ptr<GPrinter> printer = makePrinter();
    auto* start = new GDocumentStart(u"doc", u"port", nullptr, 0);
    GCommandRef held(start);
    EXPECT_EQ(errorOf(play(*printer, start)), 601);
    EXPECT_TRUE(closed.deleted);
    // The printer had a channel in hand and deleted it. The command, kept alive by held, must not
    // be left with a pointer to it.
    EXPECT_EQ(start->outputChannel(), nullptr);
    GProviderRegistry::instance().unregisterProvider("printer-test");
    ASSERT_EQ(GProviderRegistry::instance().registerProvider(&provider_, "printer-test"), 0);
}

// A channel the document start brings is used but never started, ended
// or deleted by the printer.
TEST_F(PrinterJob, LentChannelIsNotEndedByThePrinter)
{
    std::unique_ptr<GPrinter> printer = makePrinter();
    drvtest::CaptureChannel channel;
    bool deleted = false;
    channel.setDeletionFlag(&deleted);
    ASSERT_EQ(channel.startJob(u"", 0), 0);
    auto* start = new GDocumentStart(u"doc", u"", nullptr, 0);
    start->setOutputChannel(&channel);
    GCommandRef held(start);
    EXPECT_EQ(errorOf(play(*printer, start)), 0);
    EXPECT_EQ(printer->ownsOutputChannel(), 0);
    // Calls the visit directly and without a command, so the result comes from the printer alone.
    // The job on the channel has to be open afterwards, since the test started it and the test
    // ends it.
    EXPECT_EQ(printer->visitDocumentEnd(nullptr), 0);
    EXPECT_TRUE(channel.isJobOpen());
    EXPECT_FALSE(deleted);
    (void)start->takeOutputChannel();
}

// A page end before any document start has no channel to ask.
TEST_F(PrinterJob, PageEndWithoutChannelGives601)
{
    std::unique_ptr<GPrinter> printer = makePrinter();
    // The channel is asked for first: with none, the answer is 601 even though no command was
    // passed.
    EXPECT_EQ(printer->visitPageEnd(nullptr), 601);
}

// Routing: the PJL stage sees no page start and no drawing command; a
// missing child is skipped; the printer owns and closes its channel.
TEST_F(PrinterJob, MissingChildrenAreSkipped)
{
    // Each run has just one child. Both write to the same path, and the second run is compared
    // with the whole file, so it must replace the first run's output and not add to it.
    for (bool withPjl : {false, true}) {
        SCOPED_TRACE(withPjl ? "language missing" : "PJL stage missing");
        GPrinter printer;
        if (withPjl)
            printer.append(new GPJL(SettingKey::pjl));
        else
            printer.append(new TestLanguage("TESTLANG", SettingKey::printerLanguage));
        const std::string path = directory_ + "/part.prn";
        // The job ends with an abort instead of a document end, so neither END nor a trailer is
        // written, yet the printer has to let go of the channel it opened.
        for (GCommand* command : std::vector<GCommand*>{new GDocumentStart(u"d", wide(path), nullptr, 0),
                                                        new GPageStart(), new GPageEnd(), new GJobAbort()})
            EXPECT_EQ(errorOf(play(printer, command)), 0);
        EXPECT_EQ(printer.outputChannel(), nullptr);
        const std::string file = contentsOf(path);
        // With the PJL stage alone there is no ENTER LANGUAGE line, as no language is there to
        // name. Page start and page end add nothing to its output. With the language alone the
        // output begins at START.
        EXPECT_EQ(file,
                  withPjl ? uel + "@PJL JOB NAME=\"d\"\r\n" + set("RESOLUTION=600") : "START\nPAGE\n\f");
    }
}

// After a configuration change the printer and both children share one
// state, and the language's name is in it.
TEST_F(PrinterJob, PrinterAndChildrenShareOneState)
{
    std::unique_ptr<GPrinter> printer = makePrinter();
    // Reports the change by hand, with the printer as its own source, to run the step that shares
    // the state. The checks compare pointers, so equal copies would not do.
    printer->configurationChanged(printer.get());
    GState* state = printer->state();
    EXPECT_EQ(printer->pjl()->state(), state);
    EXPECT_EQ(printer->language()->state(), state);
    EXPECT_EQ(printer->pjl()->defaultState(), printer->defaultState());
    // The language's name is stored under key 373 in the shared state, which is how the PJL stage
    // can name the language without knowing the other child.
    auto* name = dynamic_cast<GStringAttribute*>(state->findByKey(373));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name->value().data()), "TESTLANG");
}

// The printer closes the channel it opened and the document start that
// carried it no longer refers to it.
TEST_F(PrinterJob, DocumentStartForgetsTheChannelThePrinterClosed)
{
    std::unique_ptr<GPrinter> printer = makePrinter();
    auto* start = new GDocumentStart(u"doc", wide(directory_ + "/job.prn"), nullptr, 0);
    GCommandRef held(start);
    EXPECT_EQ(errorOf(play(*printer, start)), 0);
    EXPECT_NE(start->outputChannel(), nullptr);
    // The printer opened the channel for the path and put it into the command as well, so the two
    // pointers are the same. When the document ends, both have to be cleared, because the channel
    // is deleted then.
    EXPECT_EQ(printer->outputChannel(), start->outputChannel());
    EXPECT_EQ(errorOf(play(*printer, new GDocumentEnd())), 0);
    EXPECT_EQ(start->outputChannel(), nullptr);
    EXPECT_EQ(printer->outputChannel(), nullptr);
}

// A PJL stage on its own opens, ends and deletes a channel of its own. With
// no language name in its state it leaves the language to the printer.
TEST_F(PrinterJob, PjlStageOnItsOwn)
{
    GPJL pjl;
    const std::string path = directory_ + "/pjl.prn";
    EXPECT_EQ(errorOf(play(pjl, new GDocumentStart(u"solo", wide(path), nullptr, 0))), 0);
    EXPECT_EQ(pjl.ownsOutputChannel(), 1);
    EXPECT_EQ(pjl.jobMode(), GPeripheral::inDocument);
    // A page end is accepted without a page start before it and leaves no trace in the file, as
    // the expected text below shows.
    EXPECT_EQ(errorOf(play(pjl, new GPageEnd())), 0);
    EXPECT_EQ(errorOf(play(pjl, new GDocumentEnd())), 0);
    EXPECT_EQ(pjl.outputChannel(), nullptr);
    // The job name and the media collected since stay with the stage when it is stored.
    GMedia medium;
    // Visited after the document end, so the medium is still held as collected when the stage is
    // stored. That gives the restored job state its one entry.
    EXPECT_EQ(pjl.visitMedia(&medium), 0);
    const std::string bytes = drvtest::storeRecord(&pjl);
    EXPECT_EQ(bytes.size(), pjl.recursiveStoreSize());
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes));
    auto* restored = dynamic_cast<GPJL*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(std::string(restored->jobName().data()), "solo");
    EXPECT_EQ(restored->jobState().entries(), 1);
    // The trailer follows the resolution line directly: nothing between them names a language or
    // comes from one.
    EXPECT_EQ(contentsOf(path), uel + "@PJL JOB NAME=\"solo\"\r\n" + set("RESOLUTION=600") + uel +
                                    "@PJL EOJ NAME=\"solo\"\r\n" + uel);
}

namespace {

// Lists the keys in the order the state holds them, so a comparison checks the order as well as
// the members. A null state gives an empty list.
std::vector<std::uint32_t> memberKeys(const GState* state)
{
    std::vector<std::uint32_t> keys;
    for (std::uint32_t i = 0; state && i < static_cast<std::uint32_t>(state->entries()); ++i)
        keys.push_back(state->at(i)->key());
    return keys;
}

} // namespace

// Every way of making a PJL stage gives it the graphic, page and document
// sub-states; the full constructor keeps a document state the state has.
// A copy takes the job name and the media collected since the last header.
TEST_F(PrinterJob, PjlStageConstructionAndCopies)
{
    const std::vector<std::uint32_t> subStates = {244, 256, 246};
    GPJL plain;
    GPJL keyed(SettingKey::pjl);
    // The state passed in has no members and the third argument is null, and still both the state
    // and the default state must come out with the three sub-states.
    GPJL full(RWCString("PJL"), new GState(243), nullptr, SettingKey::pjl, 0, 0, 0);
    for (GPJL* pjl : {&plain, &keyed, &full}) {
        EXPECT_EQ(memberKeys(pjl->state()), subStates);
        EXPECT_EQ(memberKeys(pjl->defaultState()), subStates);
        EXPECT_TRUE(pjl->jobName().isNull());
        EXPECT_EQ(pjl->jobState().entries(), 0);
    }
    EXPECT_EQ(keyed.key(), SettingKey::pjl);
    EXPECT_EQ(plain.isA(), 769);
    for (RWClassID id : {769, 770, 760, 753, 751})
        EXPECT_EQ(plain.isKindOf(id), 1) << id;
    EXPECT_EQ(plain.isKindOf(761), 0);

    (void)plain.buildHeader(u"kept", nullptr);
    // Visited after the header was built, and therefore counted as collected since it. The copy
    // and the assignment below must each take this one entry along with the name.
    GMedia medium;
    EXPECT_EQ(plain.visitMedia(&medium), 0);
    std::unique_ptr<GPJL> copy(static_cast<GPJL*>(plain.copy()));
    EXPECT_EQ(std::string(copy->jobName().data()), "kept");
    EXPECT_EQ(copy->jobState().entries(), 1);
    // The copy shares the state object, while its name and job state are its own record of the
    // job.
    EXPECT_EQ(copy->state(), plain.state());
    keyed = plain;
    EXPECT_EQ(std::string(keyed.jobName().data()), "kept");
    EXPECT_EQ(keyed.jobState().entries(), 1);
}

// A stage part of another version is not read: the restored stage keeps
// the chain part and an empty job name and job state.
TEST_F(PrinterJob, PjlStageOfAnotherVersionIsNotRead)
{
    GPJL pjl(SettingKey::pjl);
    (void)pjl.buildHeader(u"older", nullptr);
    GMedia medium;
    EXPECT_EQ(pjl.visitMedia(&medium), 0);
    std::string bytes = drvtest::storeRecord(&pjl);
    // The stage's own part is stored last, so its start is found from the end: four bytes of
    // version, the record of the job state and the job name. This sum has to follow any change to
    // what the stage stores.
    const std::size_t tail =
        4 + RWCollectable::recordStoreSize(&pjl.jobState()) + pjl.jobName().binaryStoreSize();
    ASSERT_GT(bytes.size(), tail);
    const std::size_t versionAt = bytes.size() - tail;
    // Makes sure that the computed place really holds version 1, low byte first, before it is
    // changed. The length 4 is given because the literal has zero bytes in it, at which a string
    // would otherwise end.
    ASSERT_EQ(bytes.substr(versionAt, 4), std::string("\x01\0\0\0", 4));
    bytes[versionAt] = 2;
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    auto* restored = dynamic_cast<GPJL*>(back.get());
    ASSERT_NE(restored, nullptr);
    // The key belongs to the part stored ahead of the version, so it is read as usual. Only what
    // comes after the version stays as constructed.
    EXPECT_EQ(restored->key(), SettingKey::pjl);
    EXPECT_TRUE(restored->jobName().isNull());
    EXPECT_EQ(restored->jobState().entries(), 0);
}

// The PJL stage, too, leaves no command pointing at a channel it deleted.
TEST_F(PrinterJob, PjlStageForgetsItsClosedChannel)
{
    GPJL pjl;
    auto* start = new GDocumentStart(u"solo", wide(directory_ + "/own.prn"), nullptr, 0);
    GCommandRef held(start);
    EXPECT_EQ(errorOf(play(pjl, start)), 0);
    // On its own the stage opens the channel and places it in the command, as the printer does, so
    // it also has to clear that pointer when it deletes the channel at the document end.
    EXPECT_EQ(start->outputChannel(), pjl.outputChannel());
    EXPECT_EQ(errorOf(play(pjl, new GDocumentEnd())), 0);
    EXPECT_EQ(start->outputChannel(), nullptr);
}

// A channel that stops taking bytes fails the document start: the job
// reports the failure, never success.
TEST_F(PrinterJob, ShortHeaderWriteFailsTheJob)
{
    std::unique_ptr<GPrinter> printer = makePrinter();
    drvtest::CaptureChannel channel;
    ASSERT_EQ(channel.startJob(u"", 0), 0);
    // Five bytes are fewer than the nine of the exit sequence that opens the header, so the write
    // already falls short there. The result is error 1, not the 601 for a channel that could not
    // be opened.
    channel.acceptOnly(5);
    auto* start = new GDocumentStart(u"doc", u"", nullptr, 0);
    start->setOutputChannel(&channel);
    GCommandRef held(start);
    EXPECT_EQ(errorOf(play(*printer, start)), 1);
    (void)start->takeOutputChannel();
}

// PJL add-ons chained under the stage see the document start and end; what
// they answer does not change the job.
TEST_F(PrinterJob, PjlAddOnsSeeTheDocumentCommands)
{
    std::unique_ptr<GPrinter> printer = makePrinter();
    auto* addOn = new drvtest::RecordingPeripheral(7);
    // The answer 9 would be an error if it counted; the document start below must still come back
    // with 0.
    addOn->answerOperation("visitDocumentStart", 9);
    printer->pjl()->append(addOn);
    drvtest::CaptureChannel channel;
    ASSERT_EQ(channel.startJob(u"", 0), 0);
    auto* start = new GDocumentStart(u"doc", u"", nullptr, 0);
    start->setOutputChannel(&channel);
    GCommandRef held(start);
    EXPECT_EQ(errorOf(play(*printer, start)), 0);
    EXPECT_EQ(errorOf(play(*printer, new GPageStart())), 0);
    EXPECT_EQ(errorOf(play(*printer, new GDocumentEnd())), 0);
    (void)start->takeOutputChannel();
    // A page start was played as well but is not in the list, because the PJL stage above the
    // add-on does not get it from the printer.
    EXPECT_EQ(addOn->operations(), (std::vector<std::string>{"visitDocumentStart", "visitDocumentEnd"}));
    EXPECT_NE(captured(channel).find("@PJL EOJ NAME=\"doc\""), std::string::npos);
}
