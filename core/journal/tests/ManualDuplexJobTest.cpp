// Reverse order on top of manual duplex, played end to end: through the
// trace printer by the job tool's player, and through the PCL XL printer
// into bytes that the outside interpreter reads back.

#include "CaptureChannel.h"
#include "GPrinter.h"
#include "JobRunner.h"
#include "PageInterpreter.h"
#include "PrinterFixture.h"
#include "SpoolTestSupport.h"
#include "TempDir.h"
#include "TraceLanguage.h"
#include "TraceShape.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// What the outside interpreter complains of when it prints `bytes`.
std::vector<std::string> interpreterComplaints(drvtest::PageInterpreter::Language language, const std::string& bytes)
{
    drvtest::TempDir folder{"interpreter"};
    const std::string file = folder.path() + "/job.prn";
    std::ofstream(file, std::ios::binary) << bytes;
    drvtest::PageInterpreter::Rendering r = drvtest::PageInterpreter::render(language, file, 10);
    if (!r.error.empty())
        r.complaints.push_back(r.error);
    return r.complaints;
}



TEST(ReverseManualDuplexJob, TraceShowsEveryPageOnceAndTheMessageBetweenTheHalves)
{
    drvtest::TempDir folder{"reverseduplex"};
    jobtext::JobEnvironment environment(folder.path() + "/state");
    const struct {
        int pages;
        const char* expected;
    } cases[] = {
        // Manual duplex alone: 1 3 5 | blank 4 2; each half reversed.
        {5, "<[5][3][1]|>!<[2][4][]>"},
        {6, "<[5][3][1]|>!<[2][4][6]>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        jobtext::JobOptions options;
        options.trace = true;
        const jobtext::JobResult result = environment.run("units 300\nset 362/253 1 ; set 362/710 1\ndocument \"r\"\n" +
                                                               drvtest::tracePages(c.pages) + "firsthalf\nenddocument\n",
                                                           options);
        EXPECT_EQ(result.failure, "");
        EXPECT_EQ(drvtest::traceShape(result.trace), c.expected) << result.trace;
        EXPECT_TRUE(result.leftTemporaryFiles.empty());
        // The header announces what the printer does: one side per pass.
        EXPECT_NE(result.trace.find("@PJL SET DUPLEX=OFF"), std::string::npos);
        EXPECT_EQ(result.trace.find("DUPLEX=ON"), std::string::npos);
    }
}

// Each half is a job of the language of its own, with the panel message
// between them, and the interpreter reads the whole stream without error.
TEST(ReverseManualDuplexJob, StreamIsWholeForTheInterpreter)
{
    DRV_REQUIRE_INTERPRETER(drvtest::PageInterpreter::Language::pclXl);
    const struct {
        const char* name;
        drvtest::PageInterpreter::Language language;
        drvtest::PrinterDescription printer;
        const char* languageStart; // what each job of the language begins with
        const char* beforeTrailer; // what ends the last one
    } cases[] = {
        // The stream header; CloseDataSource and EndSession.
        {"PCL XL", drvtest::PageInterpreter::Language::pclXl, drvtest::PrinterFixture::monochromePclXl(), "PCL XL;", "\x49\x42"},
        // The printer reset; the last page's form feed.
        {"PCL 5", drvtest::PageInterpreter::Language::pcl5e, drvtest::PrinterFixture::colourPcl5e(), "\033E", "\f"},
    };
    for (const auto& c : cases)
        for (std::uint32_t count : {5u, 6u}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " pages");
            spooltest::Bench bench({});
            drvtest::PrinterDescription d = c.printer;
            d.manualDuplex = 1;
            GPrinter* printer = drvtest::PrinterFixture::buildPrinter(d);
            bench.session().setPrinter(printer);
            drvtest::CaptureChannel channel;
            ASSERT_EQ(channel.startJob(u"", 0), 0);
            auto* start = new GDocumentStart(u"doc", u"out", &bench.session(),
                                             spooltest::documentState({{253, 1}, {710, 1}}), 0u);
            start->setOutputChannel(&channel);
            GCommandRef held(start);
            auto play = [&](GCommand* command) {
                GCommandRef in(command);
                GCommandRef out(printer->process(in.get()));
                EXPECT_NE(out->isA(), GClassId::GErrorCommand);
            };
            play(start);
            for (std::uint32_t n = 1; n <= count; ++n) {
                play(new GPageStart(new GState(256), 0u));
                play(new GPageEnd(new GState(256), 0u));
            }
            play(new GManualDuplexFirstHalf());
            play(new GDocumentEnd());
            (void)start->takeOutputChannel();
            EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});

            const std::string bytes(channel.bytes().begin(), channel.bytes().end());
            const std::size_t message = bytes.find("@PJL OPMSG DISPLAY = \"test\"\r\n");
            ASSERT_NE(message, std::string::npos);
            EXPECT_LT(bytes.find(c.languageStart), message);
            EXPECT_NE(bytes.find(c.languageStart, message), std::string::npos);
            // The second job goes out whole, up to the PJL trailer.
            const std::size_t trailer = bytes.rfind("\x1b%-12345X@PJL EOJ");
            const std::string end = c.beforeTrailer;
            ASSERT_NE(trailer, std::string::npos);
            ASSERT_GE(trailer, end.size());
            EXPECT_EQ(bytes.substr(trailer - end.size(), end.size()), end);
            EXPECT_EQ(interpreterComplaints(c.language, bytes), std::vector<std::string>{});

            // The message belongs to that job alone: the next header has none.
            drvtest::CaptureChannel next;
            ASSERT_EQ(next.startJob(u"", 0), 0);
            auto* plain =
                new GDocumentStart(u"next", u"out", &bench.session(), spooltest::documentState({}), 0u);
            plain->setOutputChannel(&next);
            GCommandRef heldPlain(plain);
            play(plain);
            play(new GDocumentEnd());
            (void)plain->takeOutputChannel();
            const std::string nextBytes(next.bytes().begin(), next.bytes().end());
            EXPECT_NE(nextBytes.find("@PJL JOB NAME=\"next\""), std::string::npos);
            EXPECT_EQ(nextBytes.find("DISPLAY"), std::string::npos);
        }
}

} // namespace
