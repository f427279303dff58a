// Jobs played through the stand-in rendering module and the driver server:
// the visit log of the trace printer, the first error as the result, the
// page filters in the printer chain, and the job tool as the README runs it.
#include "GoldenBytes.h"
#include "JobRunner.h"
#include "StandInSession.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace renderer {
namespace {

// Both a source of job texts and the base directory handed to each traced run, so the job files
// and whatever they refer to are found in the source tree whatever the working directory is.
const std::string jobsDirectory = std::string(DRV_SOURCE_DIR) + "/renderer/tests/jobs";

std::string readFile(const std::string& path)
{
    // A file that can't be opened yields an empty string, not an error, so a wrong path shows up
    // only in the caller's comparison.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The visit lines of a trace: the PJL lines and the printer's framing dropped.
std::vector<std::string> visits(const std::string& trace)
{
    std::vector<std::string> out;
    std::istringstream lines(trace);
    std::string line;
    // Framing comes in two spellings: a raw escape byte, or the four characters \x1B written out
    // as text. Both are dropped, along with empty lines and lines starting with '@'; the order of
    // the rest is kept.
    while (std::getline(lines, line))
        if (!line.empty() && line[0] != '\x1B' && line[0] != '@' && line.rfind("\\x1B", 0) != 0)
            out.push_back(line);
    return out;
}

class JobTool : public ::testing::Test {
protected:
    // Must stay declared before the environment, whose state directory lies inside it: members are
    // built in this order and destroyed in reverse.
    drvtest::TempDir folder{"jobtool"};
    // Held by pointer so that a test can destroy it and build another on the same state directory.
    std::unique_ptr<JobEnvironment> environment = std::make_unique<JobEnvironment>(folder.path() + "/state");

    JobResult trace(const std::string& text)
    {
        JobOptions options;
        options.trace = true;
        options.baseDirectory = jobsDirectory;
        return environment->run(text, options);
    }
};

TEST_F(JobTool, TraceOfEveryCommandKindMatchesTheGoldenVisitLog)
{
    const JobResult result = trace(readFile(jobsDirectory + "/every-command.job"));
    ASSERT_EQ(result.refusal, "");
    EXPECT_EQ(result.firstError, 0);
    EXPECT_TRUE(result.leftTemporaryFiles.empty());
    EXPECT_TRUE(drvtest::matchesGoldenFile("renderer/tests/golden/every-command.trace",
                                           drvtest::toBytes(result.trace)));
}

TEST_F(JobTool, AChannelFailureIsTheJobsFirstErrorAndStopsTheJob)
{
    const std::string text = readFile(jobsDirectory + "/every-command.job");
    JobOptions options;
    options.trace = true;
    options.baseDirectory = jobsDirectory;
    // Same job as the golden test, but the output is cut short, so the error has to surface
    // partway through.
    options.failAfterBytes = 300;
    const JobResult result = environment->run(text, options);
    ASSERT_EQ(result.refusal, "");
    EXPECT_NE(result.firstError, 0);
    EXPECT_GT(result.errorLine, 6u);
    EXPECT_LE(result.trace.size(), 300u);
    EXPECT_TRUE(result.leftTemporaryFiles.empty());
}

TEST_F(JobTool, RefusesAJobTextBeforePlayingAnything)
{
    const JobResult result = trace("document \"x\"\npage\nrect 1 2 3\n");
    EXPECT_EQ(result.refusal, "line 3: missing bottom");
    EXPECT_EQ(result.trace, "");
    const JobResult late = trace("document \"x\"\npage\nrect 1 2 3 4\nset 364/291 2\n");
    EXPECT_EQ(late.refusal, "line 4: set must come before the job's first drawing entry");
}

TEST_F(JobTool, PrinterValuesOutliveThePlatformFactory)
{
    StandInPlatformFactory& platform = environment->platform();
    ASSERT_EQ(platform.setPrinterDword(nullptr, RWWString(u"TempDirectoryLocation"), 7), 1);
    const std::uint8_t blob[300] = {1, 2, 3};
    ASSERT_EQ(platform.setPrinterBinary(nullptr, RWWString(u"Blob"), blob, sizeof blob), 1);
    ASSERT_EQ(platform.setPrinterString(nullptr, RWWString(u"Name"), RWWString(u"Tr\u00e4y")), 1);
    // The reset has to come first. Assigning the new environment directly would construct it while
    // the old one still existed. It also ends the life of the platform reference above.
    environment.reset();
    environment = std::make_unique<JobEnvironment>(folder.path() + "/state");
    StandInPlatformFactory& again = environment->platform();
    // Names match regardless of case, and the default of 0 can't be mistaken for the stored 7.
    EXPECT_EQ(again.printerDword(nullptr, RWWString(u"tempdirectorylocation"), 0), 7u);
    EXPECT_EQ(again.printerString(nullptr, RWWString(u"NAME"), RWWString()).view(), u"Tr\u00e4y");
    std::uint32_t size = 0;
    // With a null buffer the call only reports a size, which may exceed the 300 stored bytes; the
    // second call, given room, must report exactly 300.
    EXPECT_EQ(again.printerBinary(nullptr, RWWString(u"Blob"), nullptr, 0, size), 1);
    EXPECT_GE(size, 300u);
    std::uint8_t back[600] = {};
    ASSERT_EQ(again.printerBinary(nullptr, RWWString(u"Blob"), back, sizeof back, size), 1);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(back[2], 3);
    // A damaged value file reads as no values rather than failing.
    std::ofstream(folder.path() + "/state/printer-values") << "d zz 12\nq 00 00\n";
    // The default 9 differs from the 7 stored earlier, so this also shows that the live factory
    // reads the file again instead of answering from memory.
    EXPECT_EQ(again.printerDword(nullptr, RWWString(u"TempDirectoryLocation"), 9), 9u);
}

TEST_F(JobTool, TwoJobsOnTwoThreadsLeaveNoTemporaryFile)
{
    const std::string text = "set 362/710 1\ndocument \"r\"\n"
                             "page ; rect 1 1 2 2 ; endpage\npage ; text enc 1 at 5 5 \"p2\" ; endpage\n"
                             "page ; ellipse 1 1 9 9 ; endpage\nenddocument\n";
    // Each thread writes only its own element, and the checks wait for both joins, so the array
    // needs no lock. The environment is what the two jobs share.
    JobResult results[2];
    std::thread a([&] { results[0] = trace(text); });
    std::thread b([&] { results[1] = trace(text); });
    a.join();
    b.join();
    for (const JobResult& r : results) {
        EXPECT_EQ(r.refusal, "");
        EXPECT_EQ(r.firstError, 0);
        // Equal to one line per entry after the set: 1 document, 3 page, 3 drawing, 3 endpage and
        // 1 enddocument make 11.
        EXPECT_EQ(visits(r.trace).size(), 11u);
    }
    EXPECT_TRUE(environment->platform().tempHostFiles().empty());
}

// Gives the tool's exit status, or -1 if it couldn't be started or didn't exit normally. The
// command passes through the shell, so callers may append redirections.
int runTool(const std::string& arguments, std::string* out = nullptr)
{
    const std::string command = std::string(QVJOB_PATH) + " " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t n = 0;
    // Output is read to the end even when nobody wants it, so the tool never blocks on a full pipe
    // or writes to a closed one.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (out)
            out->append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(JobTool, TheToolsTraceAndExitStatus)
{
    const std::string state = " --state " + folder.path() + "/state ";
    std::string out;
    EXPECT_EQ(runTool("--trace" + state + jobsDirectory + "/every-command.job", &out), 0);
    EXPECT_EQ(visits(out),
              visits(readFile(std::string(DRV_SOURCE_DIR) + "/renderer/tests/golden/every-command.trace")));
    // The first error code of the session is the exit status.
    const JobResult failed = [&] {
        JobOptions options;
        options.trace = true;
        options.baseDirectory = jobsDirectory;
        // Has to equal the --fail-after value below: this run inside the test process supplies the
        // error code expected from the tool.
        options.failAfterBytes = 300;
        return environment->run(readFile(jobsDirectory + "/every-command.job"), options);
    }();
    // Without an error here, the next check would accept a tool that ignored its failure limit.
    ASSERT_NE(failed.firstError, 0);
    // Codes above 125 are capped, so an error of 256 can't wrap to 0 in the eight-bit exit status,
    // nor be confused with 126 for a missing job file or 127 for a bad command line.
    EXPECT_EQ(runTool("--trace --fail-after 300" + state + jobsDirectory + "/every-command.job"),
              failed.firstError > 125 ? 125 : failed.firstError);
    EXPECT_EQ(runTool("--trace" + state + folder.path() + "/missing.job 2>/dev/null"), 126);
    EXPECT_EQ(runTool("bogus 2>/dev/null"), 127);
}

// What tools/sample-job.sh runs once the tool is built.
TEST_F(JobTool, TheReadmeSampleJobWritesItsOutput)
{
    const std::string output = folder.path() + "/out/sample-job.prn";
    std::filesystem::create_directories(folder.path() + "/out");
    std::string printed;
    ASSERT_EQ(runTool("run --state " + folder.path() + "/out/state -o " + output + " " + DRV_SOURCE_DIR +
                          "/tools/qvjob/sample.job",
                      &printed),
              0);
    // Standard output carries the output path and nothing else, so a script can capture it.
    EXPECT_EQ(printed, output + "\n");
    const std::string bytes = readFile(output);
    ASSERT_GT(bytes.size(), 100u);
    // Searching backwards from position 0 tests the prefix alone: no byte may precede the escape
    // sequence that opens the PJL header.
    EXPECT_EQ(bytes.rfind("\x1B%-12345X@PJL JOB NAME=\"Sample job\"", 0), 0u);
    EXPECT_NE(bytes.find("@PJL ENTER LANGUAGE=PCLXL"), std::string::npos);
    EXPECT_NE(bytes.find("@PJL EOJ"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/out/state/mono-pclxl.drv"));
}

} // namespace
} // namespace renderer
