// Jobs played through the stand-in rendering module and the driver server:
// the visit log of the trace printer, the first error as the result, the
// page filters in the printer chain, and the job tool as the README runs it.
#include "FifoGuard.h"
#include "GoldenBytes.h"
#include "GPaletteTable.h"
#include "JobRunner.h"
#include "PrinterProfiles.h"
#include "PbmImage.h"
#include "StandInSession.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace jobtext {
namespace {

const std::string jobsDirectory = std::string(DRV_SOURCE_DIR) + "/jobtext/tests/jobs";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The visit lines of a trace: the PJL lines and the printer's framing dropped.
std::vector<std::string> visits(const std::string& trace)
{
    std::vector<std::string> out;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] != '\x1B' && line[0] != '@' && line.rfind("\\x1B", 0) != 0)
            out.push_back(line);
    return out;
}

int runTool(const std::string& arguments, std::string* out = nullptr)
{
    const std::string command = std::string(QVJOB_PATH) + " " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (out)
            out->append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class JobTool : public ::testing::Test {
protected:
    drvtest::TempDir folder{"jobtool"};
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
    ASSERT_EQ(result.failure, "");
    EXPECT_TRUE(result.leftTemporaryFiles.empty());
    EXPECT_TRUE(drvtest::matchesGoldenFile("jobtext/tests/golden/every-command.trace",
                                           drvtest::toBytes(result.trace)));
}

TEST_F(JobTool, AChannelFailureIsTheJobsFirstErrorAndStopsTheJob)
{
    const std::string text = readFile(jobsDirectory + "/every-command.job");
    JobOptions options;
    options.trace = true;
    options.baseDirectory = jobsDirectory;
    options.failAfterBytes = 300;
    const JobResult result = environment->run(text, options);
    // The channel's own words name what failed; no job line is blamed.
    EXPECT_EQ(result.failure.kind, JobFailure::Kind::fileProblem);
    EXPECT_EQ(result.failure, "cannot keep the trace: No space left on device");
    EXPECT_LE(result.trace.size(), 300u);
    EXPECT_TRUE(result.leftTemporaryFiles.empty());
}

TEST_F(JobTool, ASpoolFailureTellsItsCause)
{
    // Reverse order spools every page; the temporary folder is gone.
    const std::string missing = folder.path() + "/gone";
    environment->platform().setTempHostDirectory(missing);
    const JobResult result =
        trace("set 362/710 1\ndocument \"x\"\npage\nrect 1 1 9 9\nendpage\nenddocument\n");
    EXPECT_EQ(result.failure.kind, JobFailure::Kind::fileProblem);
    EXPECT_EQ(result.failure,
              "a spooled page could not be written: no file could be made in the temporary folder " +
                  missing);
    EXPECT_TRUE(result.leftTemporaryFiles.empty());
}

TEST_F(JobTool, RefusesAJobTextBeforePlayingAnything)
{
    const JobResult result = trace("document \"x\"\npage\nrect 1 2 3\n");
    EXPECT_EQ(result.failure, "line 3: missing bottom");
    EXPECT_EQ(result.trace, "");
    const JobResult late = trace("document \"x\"\npage\nrect 1 2 3 4\nset 364/291 2\n");
    EXPECT_EQ(late.failure,
              "line 4: set comes after the document began (line 1): the printer's settings come before the document");
}

TEST_F(JobTool, AJobFileIsPlayedAPageAtATimeLikeTheSameText)
{
    // In reverse order, so pages and font states go through the spool files.
    const std::string text = "set 362/710 1\ndocument \"f\"\n"
                             "page\nfont ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 12\n"
                             "text enc 16 at 100 100 \"first\"\nrect 1 1 9 9\nendpage\n"
                             "page\ntext enc 16 at 100 200 \"second first\"\nendpage\nenddocument\n";
    const std::string path = folder.path() + "/two.job";
    std::ofstream(path, std::ios::binary) << text;
    JobOptions options;
    options.trace = true;
    const JobResult whole = environment->run(text, options);
    const JobResult paged = environment->runFile(path, options);
    ASSERT_EQ(paged.failure, "");
    EXPECT_FALSE(paged.trace.empty());
    EXPECT_EQ(paged.trace, whole.trace);
    EXPECT_TRUE(paged.leftTemporaryFiles.empty());

    // A bad line after the first page: the job is refused and nothing printed.
    std::ofstream(path, std::ios::binary) << "document \"x\"\npage\nrect 1 2 3 4\nendpage\npage\nrect 1\n";
    const JobResult refused = environment->runFile(path, options);
    EXPECT_EQ(refused.failure, path + ":6: missing top");
    options.jobName = "two.job";
    EXPECT_EQ(environment->runFile(path, options).failure, "two.job:6: missing top");
    EXPECT_EQ(refused.trace, "");
    options.jobName.clear();
    const JobResult missing = environment->runFile(folder.path() + "/missing.job", options);
    EXPECT_EQ(missing.failure.kind, JobFailure::Kind::fileProblem);
    EXPECT_EQ(missing.failure, folder.path() + "/missing.job: cannot read it: No such file or directory");
}

// A job file is read once, played as it is read: a line refused after
// pages went to the printer still prints nothing, wherever the output goes,
// and the text's refusal is told rather than a printer fault before it.
TEST_F(JobTool, AJobFileRefusedAfterItsPagesPrintsNothing)
{
    const std::string path = folder / "late.job";
    const std::string kept = folder / "kept.prn";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    const std::string pipe = "/dev/fd/" + std::to_string(ends[1]);
    const auto piped = [&ends] {
        std::string bytes;
        char buffer[4096];
        for (ssize_t n = 0; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    };
    const std::string firstPage = "printer mono-pclxl\ndocument \"l\"\npage\nrect 1 1 99 99\nendpage\npage\n";
    const std::string pages = firstPage + "rect 5 5 50 50\nendpage\n";
    const struct {
        std::string output;
        std::string text;
        std::string failure;
    } cases[] = {
        {kept, pages + "enddocument\nrect 1 2 3\n", path + ":10: missing bottom"},
        {pipe, pages + "enddocument\nrect 1 2 3\n", path + ":10: missing bottom"},
        {kept, pages + "enddocument\ndocument \"again\"\n",
         path + ":10: a second document: the job holds one (line 2 began it)"},
        {pipe, pages + "enddocument\ndocument \"again\"\n",
         path + ":10: a second document: the job holds one (line 2 began it)"},
        // The image the second page lacks fails the job first; its text is refused all the same.
        {kept,
         firstPage + "image pbm " + folder / "missing.pbm" +
             " src 0 0 1 1 dst 0 0 1 1\nendpage\nenddocument\nrect\n",
         path + ":10: missing left"},
        {pipe, pages + "enddocument\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output + "\n" + c.text);
        std::ofstream(path, std::ios::binary) << c.text;
        std::ofstream(kept, std::ios::binary) << "earlier";
        JobOptions options;
        options.outputPath = c.output;
        const JobResult result = environment->runFile(path, options);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(readFile(kept), "earlier");
        const std::string bytes = piped();
        if (c.failure.empty()) {
            EXPECT_EQ(bytes.rfind("\x1B%-12345X", 0), 0u) << bytes.substr(0, 40);
        } else {
            EXPECT_EQ(bytes, "");
            EXPECT_EQ(result.outputPath, "");
        }
        EXPECT_TRUE(result.leftTemporaryFiles.empty());
    }
    ::close(ends[0]);
    ::close(ends[1]);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"kept.prn", "late.job", "state"}));
}

TEST_F(JobTool, EachShapeIsFilledWithItsOwnBrushAsColoursComeBack)
{
    // Twelve greys, more than the player keeps brushes for, twice over, then
    // a few it still keeps; no grey follows itself, so each shape sets its
    // fill ("N F" in the PostScript, N the grey).
    std::vector<int> greys;
    for (int round = 0; round < 2; ++round)
        for (int g = 10; g <= 120; g += 10)
            greys.push_back(g);
    for (const int g : {110, 120, 110, 10})
        greys.push_back(g);
    // Grey output, whose fills name their grey ("N F").
    std::string text = "printer postscript\nset 362/296 1\ndocument \"b\"\npage\n";
    for (const int g : greys) {
        const std::string v = std::to_string(g);
        text += "brush rgb " + v + " " + v + " " + v + "\nrect 10 10 20 20\n";
    }
    // Colours that come back around other changes: a pen (the same again
    // changes nothing), no brush and a brush from a pattern in between.
    const std::string pattern = folder / "tile.pbm";
    std::ofstream(pattern, std::ios::binary) << "P1\n2 2\n1 0\n0 1\n";
    const std::string between[] = {"pen 3 rgb 0 0 0", "pen 3 rgb 0 0 0", "nopen", "nobrush\nrect 1 1 5 5",
                                   "brush pattern " + pattern + "\nrect 1 1 5 5"};
    // Apart, so none hides another; the shape after a change keeps the
    // grey before it, which sets no fill again.
    int x = 30;
    const auto apart = [&x] {
        x += 20;
        return "rect " + std::to_string(x) + " 30 " + std::to_string(x + 10) + " 40\n";
    };
    int a = 30;
    for (const std::string& change : between) {
        a += 20;
        for (const int g : {a, a + 10, a, a + 10, a}) {
            const std::string v = std::to_string(g);
            text += "brush rgb " + v + " " + v + " " + v + "\n" + apart();
            greys.push_back(g);
        }
        text += change + "\n" + apart();
    }
    text += "endpage\nenddocument\n";
    JobOptions options;
    options.outputPath = folder.path() + "/brushes.ps";
    const JobResult result = environment->run(text, options);
    ASSERT_EQ(result.failure, "");

    std::vector<int> fills;
    std::istringstream lines(readFile(options.outputPath));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 2 && line.compare(line.size() - 2, 2, " F") == 0)
            fills.push_back(std::atoi(line.c_str()));
    }
    EXPECT_EQ(fills, greys);
}

// A state line that repeats the state in force changes nothing, a clip
// rectangle included (the session keeps its own copy of it).
TEST_F(JobTool, AStateLineRepeatedChangesNothing)
{
    const std::string before =
        "document \"c\"\npage\nclip rect 0 0 50 50\npen 2 rgb 0 0 0\nbrush rgb 9 9 9\n";
    const std::string after =
        "rect 1 1 99 99\nclip path 0\nclip page\nclip path 1\nrect 5 5 60 60\nendpage\nenddocument\n";
    const JobResult once = trace(before + after);
    ASSERT_EQ(once.failure, "");
    const JobResult twice =
        trace(before + "clip rect 0 0 50 50\npen 2 rgb 0 0 0\nnopen\npen 2 rgb 0 0 0\n" + after);
    ASSERT_EQ(twice.failure, "");
    EXPECT_EQ(twice.trace, once.trace);
}

TEST_F(JobTool, AFontRealizedOnceServesItsKindFaceAndSizeOnly)
{
    // Regular and bold of one resident face at one size are two fonts.
    JobOptions options;
    options.outputPath = folder.path() + "/fonts.prn";
    options.printer = "mono-pclxl";
    const JobResult result = environment->run("document \"b\"\npage\n"
                                              "font resident \"Courier\" 12\ntext enc 4 at 10 10 \"a\"\n"
                                              "font resident \"Courier Bold\" 12\ntext enc 4 at 10 60 \"b\"\n"
                                              "font resident \"Courier\" 12\ntext enc 4 at 10 110 \"c\"\n"
                                              "endpage\nenddocument\n",
                                              options);
    ASSERT_EQ(result.failure, "");
    const std::string printed = readFile(options.outputPath);
    EXPECT_NE(printed.find("Courier         "), std::string::npos);
    EXPECT_NE(printed.find("Courier       Bd"), std::string::npos);
}

TEST_F(JobTool, PrinterValuesOutliveThePlatformFactory)
{
    renderer::StandInPlatformFactory& platform = environment->platform();
    ASSERT_EQ(platform.setPrinterDword(nullptr, RWWString(u"TempDirectoryLocation"), 7), 1);
    const std::uint8_t blob[300] = {1, 2, 3};
    ASSERT_EQ(platform.setPrinterBinary(nullptr, RWWString(u"Blob"), blob, sizeof blob), 1);
    ASSERT_EQ(platform.setPrinterString(nullptr, RWWString(u"Name"), RWWString(u"Tr\u00e4y")), 1);
    environment.reset();
    environment = std::make_unique<JobEnvironment>(folder.path() + "/state");
    renderer::StandInPlatformFactory& again = environment->platform();
    EXPECT_EQ(again.printerDword(nullptr, RWWString(u"tempdirectorylocation"), 0), 7u);
    EXPECT_EQ(again.printerString(nullptr, RWWString(u"NAME"), RWWString()).view(), u"Tr\u00e4y");
    std::uint32_t size = 0;
    EXPECT_EQ(again.printerBinary(nullptr, RWWString(u"Blob"), nullptr, 0, size), 1);
    EXPECT_GE(size, 300u);
    std::uint8_t back[600] = {};
    ASSERT_EQ(again.printerBinary(nullptr, RWWString(u"Blob"), back, sizeof back, size), 1);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(back[2], 3);
    // A damaged value file reads as no values rather than failing.
    std::ofstream(folder.path() + "/state/printer-values") << "d zz 12\nq 00 00\n";
    EXPECT_EQ(again.printerDword(nullptr, RWWString(u"TempDirectoryLocation"), 9), 9u);
    // Nor is a FIFO in its place waited on: it holds none, and the next value
    // stored takes its place.
    const std::string values = folder.path() + "/state/printer-values";
    std::filesystem::remove(values);
    ASSERT_EQ(::mkfifo(values.c_str(), 0644), 0);
    ::alarm(60); // a read that waits on the FIFO ends the test, failed
    EXPECT_EQ(again.printerDword(nullptr, RWWString(u"TempDirectoryLocation"), 9), 9u);
    EXPECT_EQ(again.setPrinterDword(nullptr, RWWString(u"TempDirectoryLocation"), 5), 1);
    ::alarm(0);
    EXPECT_EQ(again.printerDword(nullptr, RWWString(u"TempDirectoryLocation"), 9), 5u);
    EXPECT_TRUE(std::filesystem::is_regular_file(values));
}

TEST_F(JobTool, TwoJobsOnTwoThreadsLeaveNoTemporaryFile)
{
    const std::string text = "set 362/710 1\ndocument \"r\"\n"
                             "page ; rect 1 1 2 2 ; endpage\npage ; text enc 1 at 5 5 \"p2\" ; endpage\n"
                             "page ; ellipse 1 1 9 9 ; endpage\nenddocument\n";
    JobResult results[2];
    std::thread a([&] { results[0] = trace(text); });
    std::thread b([&] { results[1] = trace(text); });
    a.join();
    b.join();
    for (const JobResult& r : results) {
        EXPECT_EQ(r.failure, "");
        EXPECT_EQ(visits(r.trace).size(), 11u);
    }
    EXPECT_TRUE(environment->platform().tempHostFiles().empty());
}

TEST_F(JobTool, TheToolsTraceAndExitStatus)
{
    const std::string state = " --state " + folder.path() + "/state ";
    std::string out;
    EXPECT_EQ(runTool("--trace" + state + jobsDirectory + "/every-command.job", &out), 0);
    EXPECT_EQ(visits(out),
              visits(readFile(std::string(DRV_SOURCE_DIR) + "/jobtext/tests/golden/every-command.trace")));
    // An output channel that fails is a file that cannot be written.
    EXPECT_EQ(runTool("--trace --fail-after 300" + state + jobsDirectory + "/every-command.job"),
              toolrun::exitFileProblem);
    EXPECT_EQ(runTool("--trace" + state + folder.path() + "/missing.job 2>/dev/null"), toolrun::exitFileProblem);
    EXPECT_EQ(runTool("bogus 2>/dev/null"), toolrun::exitBadCommandLine);
}

TEST_F(JobTool, ThePbmReaderTakesPlainAndRawImagesAndRefusesBrokenOnes)
{
    GBitmap plain, raw;
    ASSERT_EQ(decodePbm("P1\n# c\n10 2\n1 0 1 1 0 0 0 0 0 1\n0000000011", plain), "");
    ASSERT_EQ(decodePbm(std::string("P4 10 2\n\xB0\x40\x00\xC0", 12), raw), "");
    for (const GBitmap* image : {&plain, &raw}) {
        ASSERT_FALSE(image->isNull());
        EXPECT_EQ(image->bitsPerPixel(), 1);
        EXPECT_EQ(image->bounds().right(), 10);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->bits()), image->bitsSize()),
                  std::string("\xB0\x40\x00\xC0", 4));
        // The PBM meaning, whatever the printer's convention: 0 white, 1 black.
        const GPaletteTable whiteThenBlack;
        ASSERT_NE(image->palette(), nullptr);
        EXPECT_TRUE(image->palette()->equalTo(&whiteThenBlack));
    }
    const struct {
        std::string bytes;
        const char* error;
    } bad[] = {
        {"P2\n1 1\n0", "not a PBM image"},
        {"P1\n0 1\n", "bad PBM size"},
        {"P1\n1234567 1\n1", "bad PBM size"},
        {"P1\n2 2\n1 0 1", "the PBM image is short"},
        {"P1\n1 1\n2", "the PBM image is short"},
        {"P4\n16 2\n\xFF\xFF\xFF", "the PBM image is short"},
        {"P4\n8 1", "the PBM image is short"},
        {"P4\n32767 32767\n", "the image is too large"},
    };
    for (const auto& c : bad) {
        GBitmap image;
        EXPECT_EQ(decodePbm(c.bytes, image), c.error) << c.bytes;
        EXPECT_TRUE(image.isNull());
    }
}

// A file reads as its bytes decode, whether its rows go straight into the
// bitmap (a raw image past the reader's first 4 KB), or the whole file is
// read (small files, plain images, headers longer than 4 KB).
TEST_F(JobTool, AnImageFileReadsAsItsBytesDecodeOnEveryReadingPath)
{
    const auto rows = [](std::size_t n) {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>(i * 37 + i / 251);
        return s;
    };
    const std::string longComment = "# " + std::string(5000, 'c') + "\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"small raw", "P4 16 3\n" + rows(6), ""},
        {"raw, head full", "P4\n8 4088\n" + rows(4088), ""},
        {"raw past the head", "P4\n1200 300\n" + rows(150 * 300), ""},
        {"raw, header past the head", "P4\n" + longComment + "1200 300\n" + rows(150 * 300), ""},
        {"plain past the head", "P1\n3000 1\n" + std::string(3000, '1'), ""},
        {"raw cut short past the head", "P4\n1200 300\n" + rows(150 * 300 - 1), "the PBM image is short"},
        {"raw with bytes after the rows", "P4\n1200 300\n" + rows(150 * 300) + "tail", ""},
        {"too large past the head", "P4\n32767 32767\n" + rows(5000), "the image is too large"},
    };
    for (const auto& c : cases) {
        const std::string path = folder / "image.pbm";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        for (const PbmPalette palette : {PbmPalette::withPalette, PbmPalette::bare}) {
            GBitmap fromFile, fromBytes;
            const std::string why = readPbmFile(path, fromFile, palette);
            EXPECT_EQ(why, c.error) << c.name;
            EXPECT_EQ(decodePbm(c.bytes, fromBytes, palette), c.error) << c.name;
            EXPECT_EQ(fromFile.isNull(), !why.empty()) << c.name;
            if (why.empty() && !fromBytes.isNull()) {
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(fromFile.bits()), fromFile.bitsSize()),
                          std::string(reinterpret_cast<const char*>(fromBytes.bits()), fromBytes.bitsSize()))
                    << c.name;
            }
        }
    }
}

TEST_F(JobTool, AnImageIsReadOnlyFromARegularFileWithinTheSizeLimit)
{
    ASSERT_EQ(::mkfifo((folder / "fifo.pbm").c_str(), 0600), 0);
    // A reader that opened the FIFO would wait for a writer: the guard lets it go.
    const drvtest::FifoGuard guard(folder / "fifo.pbm", std::chrono::seconds(60));
    std::ofstream(folder / "large.pbm") << "P4\n8 1\n";
    std::filesystem::resize_file(folder / "large.pbm", maxPbmBytes + 1);
    const struct {
        std::string path;
        std::string refusal;
    } cases[] = {
        {folder / "fifo.pbm", "the image " + folder / "fifo.pbm" + " is not a regular file"},
        {"/dev/zero", "the image /dev/zero is not a regular file"},
        {folder / "large.pbm", "the image " + folder / "large.pbm" + " is too large"},
        {folder / "missing.pbm", "cannot read the image " + folder / "missing.pbm" + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        const JobResult result =
            trace("document \"i\"\npage\nimage pbm " + c.path + " src 0 0 1 1 dst 0 0 1 1\nendpage\n");
        EXPECT_EQ(result.failure, "line 3: " + c.refusal);
    }
}

TEST_F(JobTool, AnOutputFileThatCannotBeMadeIsNamedWithTheReason)
{
    const std::string output = folder / "no-such-folder/out.prn";
    JobOptions options;
    options.outputPath = output;
    const JobResult result =
        environment->run("printer postscript\ndocument \"o\"\npage\nrect 1 1 9 9\nendpage\nenddocument\n", options);
    EXPECT_EQ(result.failure.kind, JobFailure::Kind::fileProblem);
    EXPECT_EQ(result.failure, "cannot create the output file " + output + ": No such file or directory");
    // The tool says the same, naming the file, not a job line.
    std::ofstream(folder / "o.job") << "printer postscript\ndocument \"o\"\npage\nrect 1 1 9 9\nendpage\nenddocument\n";
    std::string printed;
    EXPECT_EQ(runTool("run --state " + folder / "state" + " -o " + output + " " + folder / "o.job" + " 2>&1", &printed),
              toolrun::exitFileProblem);
    EXPECT_EQ(printed, "qvjob: " + result.failure.text() + "\n");
}

TEST_F(JobTool, HelpListsTheProfilesAndTheJobTextEntries)
{
    std::string printed;
    ASSERT_EQ(runTool("--help", &printed), 0);
    // Each printer is told with what its description gives it: a duplex
    // unit wherever one is installed (the PostScript printer's too).
    for (const qvplatform::PrinterProfile& profile : qvplatform::PrinterProfiles::all()) {
        const std::size_t at = printed.find("\n  " + std::string(profile.name) + "\n");
        ASSERT_NE(at, std::string::npos) << profile.name;
        // Up to the next line that is not indented further, or a blank line.
        std::size_t end = printed.find('\n', at + 1);
        while (end != std::string::npos && printed.compare(end, 5, "\n    ") == 0)
            end = printed.find('\n', end + 1);
        const std::string told = printed.substr(at, end - at);
        EXPECT_EQ(told.find("duplex unit") != std::string::npos,
                  qvplatform::PrinterProfiles::describe(profile).duplexUnit != 0)
            << told;
    }
    EXPECT_NE(printed.find("  postscript\n      PostScript level 2, colour, 600 dpi, duplex unit\n"), std::string::npos);
    // What a user needs to write a job: units, colours, encodings, the state folder.
    for (const char* told : {"1/600 inch", "units N", "textcolor R G B", "solid white", "enc 4", "enc 16",
                             "~/.local/state/qv", "$QV_STATE_DIR", "port 9100", "-o OUTPUT"})
        EXPECT_NE(printed.find(told), std::string::npos) << told;
    // Every entry kind the reader knows is named.
    for (const char* entry : {"printer", "set", "appflags", "copies", "output", "document", "endpage",
                              "firsthalf", "enddocument", "abort", "nopen", "nobrush", "rop", "fill", "cap",
                              "join", "clip rect", "clip page", "clip path", "rrect", "ellipse", "pie",
                              "polylineto", "bezierto", "path begin", "path end", "scan start", "scan end",
                              "image pbm", "font resident", "font ttf", "font bitmap", "text enc", "passthrough"})
        EXPECT_NE(printed.find(entry), std::string::npos) << entry;
}

// Every printer has a duplex unit: the job header, and the PostScript page
// device with it, ask for what the two-sided setting says.
TEST_F(JobTool, TwoSidedJobsAskForDuplexInTheHeaderAndThePageDevice)
{
    const struct {
        const char* printer;
        int setting;
        std::vector<const char*> present, absent;
    } cases[] = {
        {"colour-pcl5e", 0, {"@PJL SET DUPLEX=OFF\r\n"}, {"DUPLEX=ON"}},
        {"colour-pcl5e", 1, {"@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n"}, {"DUPLEX=OFF"}},
        {"colour-pcl5e", 2, {"@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=LONGEDGE\r\n"}, {"DUPLEX=OFF"}},
        {"postscript", 1, {"@PJL SET DUPLEX=ON\r\n", "/Duplex true"}, {"DUPLEX=OFF", "/Duplex false"}},
        {"postscript", 0, {"@PJL SET DUPLEX=OFF\r\n", "/Duplex false"}, {"DUPLEX=ON", "/Duplex true"}},
        {"mono-pclxl", 1, {"@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n"}, {"DUPLEX=OFF"}},
        {"mono-pclxl", 0, {"@PJL SET DUPLEX=OFF\r\n"}, {"DUPLEX=ON"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + std::to_string(c.setting));
        JobOptions options;
        options.printer = c.printer;
        options.outputPath = folder.path() + "/duplex.prn";
        const JobResult result = environment->run(
            "set 362/253 " + std::to_string(c.setting) + "\ndocument \"d\"\npage\nrect 1 1 9 9\nendpage\nenddocument\n",
            options);
        ASSERT_EQ(result.failure, "");
        const std::string printed = readFile(options.outputPath);
        for (const char* text : c.present)
            EXPECT_NE(printed.find(text), std::string::npos) << text;
        for (const char* text : c.absent)
            EXPECT_EQ(printed.find(text), std::string::npos) << text;
    }
}

// A booklet's sheets are two-sided, turned across the job's pages (bound at
// their short edge): the job header says so and the body asks for the same.
// Two pages a sheet turn the binding edge of a two-sided job the same way.
TEST_F(JobTool, LaidOutSheetsAskForTheSidesTheHeaderNames)
{
    const std::string booklet = "set 362/279 1 ; set 362/280 1\n";
    const std::string twoUpShort = "set 362/329/266 2 ; set 362/253 1\n";
    const std::string shortEdge = "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n";
    const std::string longEdge = "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=LONGEDGE\r\n";
    const struct {
        const char* printer;
        std::string settings;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"colour-pcl5e", booklet, {shortEdge, "\x1b&l2S"}, {"DUPLEX=OFF", "\x1b&l0S", "\x1b&l1S"}},
        {"postscript", booklet, {shortEdge, "/Duplex true"}, {"DUPLEX=OFF", "/Duplex false"}},
        // DuplexPageMode ubyte 0 (the short edge) on every BeginPage.
        {"mono-pclxl", booklet, {shortEdge, std::string("\xC0\x00\xF8\x35", 4)}, {"DUPLEX=OFF"}},
        {"mono-pclxl", twoUpShort, {longEdge, std::string("\xC0\x01\xF8\x35", 4)}, {"SHORTEDGE"}},
        {"colour-pcl5e", twoUpShort, {longEdge, "\x1b&l1S"}, {"SHORTEDGE", "\x1b&l2S"}},
        {"postscript", twoUpShort, {longEdge, "{/Duplex true /Tumble false} ifelse"}, {"SHORTEDGE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.settings);
        JobOptions options;
        options.printer = c.printer;
        options.outputPath = folder.path() + "/sheets.prn";
        std::string job = c.settings + "document \"d\"\n";
        for (int page = 0; page < 4; ++page)
            job += "page\nrect 1 1 9 9\nendpage\n";
        const JobResult result = environment->run(job + "enddocument\n", options);
        ASSERT_EQ(result.failure, "");
        const std::string printed = readFile(options.outputPath);
        for (const std::string& text : c.present)
            EXPECT_NE(printed.find(text), std::string::npos) << text;
        for (const std::string& text : c.absent)
            EXPECT_EQ(printed.find(text), std::string::npos) << text;
    }
}

// The job's coordinates are 1/600 inch (or what a units line says) on every
// printer; the visit log of each printer shows them in its own dots, and a
// trace is of the printer the job or the caller names.
TEST_F(JobTool, JobUnitsBecomeEachPrintersDots)
{
    const std::string body = "document \"u\"\npage\n"
                             "rect 600 300 1201 1800\n"
                             "text enc 1 at 300 900 \"t\"\n"
                             "image pbm logo.pbm src 0 0 8 4 dst 600 600 1200 1200\n"
                             "image pbm logo.pbm src 0 0 8 4 dst 300 300 308 304 prescaled\n"
                             "endpage\nenddocument\n";
    const struct {
        const char* printer;
        const char* units;
        std::vector<std::string> lines;
    } cases[] = {
        {"mono-pclxl", "",
         {"@PJL SET RESOLUTION=600", "Rect box=600,300,1201,1800", "Text at=300,900",
          "Raster src=0,0,8,4 dst=600,600,1200,1200", "PreScaledRaster src=0,0,8,4 dst=300,300,308,304"}},
        // Halves round to the nearest dot, up; a pre-scaled image keeps its size.
        {"colour-pcl5e", "",
         {"@PJL SET RESOLUTION=300", "Rect box=300,150,601,900", "Text at=150,450",
          "Raster src=0,0,8,4 dst=300,300,600,600", "PreScaledRaster src=0,0,8,4 dst=150,150,158,154"}},
        {"colour-pcl5e", "units 300\n",
         {"Rect box=600,300,1201,1800", "Text at=300,900", "Raster src=0,0,8,4 dst=600,600,1200,1200"}},
        {"postscript", "units 1200\n", {"Rect box=300,150,601,900", "Text at=150,450"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.units);
        JobOptions options;
        options.trace = true;
        options.printer = c.printer;
        options.baseDirectory = jobsDirectory;
        const JobResult result = environment->run(c.units + body, options);
        ASSERT_EQ(result.failure, "");
        for (const std::string& line : c.lines)
            EXPECT_NE(result.trace.find(line), std::string::npos) << line << "\n" << result.trace;
    }
    // The tool's trace takes the job's printer line, and --printer over it.
    std::ofstream(folder / "pcl5e.job") << "printer colour-pcl5e\n" << body;
    std::filesystem::copy_file(jobsDirectory + "/logo.pbm", folder / "logo.pbm");
    const std::string state = " --state " + folder / "state ";
    std::string out;
    ASSERT_EQ(runTool("--trace" + state + "--printer mono-pclxl " + folder / "pcl5e.job", &out), 0);
    EXPECT_NE(out.find("Rect box=600,300,1201,1800"), std::string::npos) << out;
    out.clear();
    ASSERT_EQ(runTool("--trace" + state + folder / "pcl5e.job", &out), 0);
    EXPECT_NE(out.find("Rect box=300,150,601,900"), std::string::npos) << out;
}

// `text enc N` takes what the font in use can take; a file that is not a
// TrueType font is no font.
TEST_F(JobTool, TextAndFontsTheFontCannotTakeAreRefusedWithTheLine)
{
    const struct {
        const char* font;
        int encoding;
        const char* refusal;
    } cases[] = {
        {"font bitmap 12", 1, ""},
        {"font bitmap 12", 16, ""},
        {"font bitmap 12", 4, "line 4: a bitmap font takes encoding 1 or 16, not 4 (qvjob --help lists them)"},
        {"font ttf sample.ttf 12", 4, ""},
        {"font ttf sample.ttf 12", 1, ""},
        {"font ttf sample.ttf 12", 16, ""},
        {"font ttf sample.ttf 12", 17,
         "line 4: a ttf font takes encoding 1, 3-9, 12 or 14-16, not 17 (qvjob --help lists them)"},
        {"font ttf sample.ttf 12", 2,
         "line 4: a ttf font takes encoding 1, 3-9, 12 or 14-16, not 2 (qvjob --help lists them)"},
        {"font resident \"Courier\" 12", 4, ""},
        {"font resident \"Courier\" 12", 1, ""},
        {"font resident \"Courier\" 12", 16,
         "line 4: a resident font takes encoding 1 or 4, not 16 (qvjob --help lists them)"},
        {"font ttf /etc/passwd 12", 16, "line 3: /etc/passwd is not a TrueType font file"},
        {"font ttf /tmp 12", 16, "line 3: the font file /tmp is not a regular file"},
    };
    for (const auto& c : cases) {
        const JobResult result = trace("document \"e\"\npage\n" + std::string(c.font) + "\ntext enc " +
                                       std::to_string(c.encoding) + " at 10 10 \"abc\"\nendpage\nenddocument\n");
        EXPECT_EQ(result.failure, c.refusal) << c.font << " " << c.encoding;
    }
}

// A font file whose table directory does not hold is refused when the job
// names it, saying what is wrong, before any of it is read.
TEST_F(JobTool, DamagedFontFilesAreRefusedWithTheirFault)
{
    const std::string sample = readFile(jobsDirectory + "/sample.ttf");
    ASSERT_GT(sample.size(), 12u);
    std::string cut = sample;
    cut[4] = '\x7F'; // numTables far beyond the records the file holds
    std::string past = sample;
    past[12 + 8] = '\x7F'; // the first table's offset far past the end
    const struct {
        const char* name;
        std::string bytes;
        std::string fault;
    } cases[] = {
        {"cut.ttf", cut, "the table directory is cut short"},
        {"past.ttf", past, "a table reaches past the end of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path() + "/" + c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        const JobResult result = trace("document \"e\"\npage\nfont ttf " + path +
                                       " 12\ntext enc 16 at 10 10 \"abc\"\nendpage\nenddocument\n");
        EXPECT_EQ(result.failure.line, 3u);
        EXPECT_TRUE(result.failure.message.starts_with(path + " is a damaged TrueType font file: " + c.fault))
            << result.failure.message;
    }
}

// A text that cannot print as typed is refused by the tool with the job
// file and line, and nothing is printed.
TEST_F(JobTool, TextsThatCannotPrintAsTypedAreRefusedWithTheJobFileAndLine)
{
    const struct {
        const char* name;
        std::string text;
        std::string said;
    } cases[] = {
        {"malformed.job", "text enc 16 at 10 10 \"Gr\xFC\xDF" "e\"", ":4: the text is not UTF-8: byte 0xFC at character 3"},
        {"lacks.job", "text enc 14 at 10 10 \"caf\xC3\xA9\"",
         ":4: Windows 1251 (encoding 14) has no '\xC3\xA9' (U+00E9)"},
        {"unconverted.job", "text enc 30 at 10 10 \"abc\"",
         ":4: a ttf font takes encoding 1, 3-9, 12 or 14-16, not 30 (qvjob --help lists them)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder / c.name) << "document \"e\"\npage\nfont ttf " << jobsDirectory
                                       << "/sample.ttf 12\n" << c.text << "\nendpage\nenddocument\n";
        std::string said;
        EXPECT_EQ(runTool("run --state " + folder / "state -o " + folder / "x.prn " + folder / c.name + " 2>&1",
                          &said),
                  126);
        EXPECT_EQ(said, "qvjob: " + folder / c.name + c.said + "\n");
        EXPECT_FALSE(std::filesystem::exists(folder / "x.prn"));
    }
}

// --trace shows the glyphs that print: under encoding 1 the indices as
// given, under a code page the glyph of the page's letter.
TEST_F(JobTool, TraceShowsTheGlyphsThatPrint)
{
    const JobResult result = trace("document \"g\"\npage\nfont ttf sample.ttf 12\n"
                                   "text enc 1 at 1 10 \"\\u0003\\x02\"\n"
                                   "text enc 16 at 1 20 \"P\"\n"
                                   "text enc 4 at 1 30 \"P\"\nendpage\nenddocument\n");
    ASSERT_EQ(result.failure, "");
    std::vector<std::string> runs;
    std::istringstream lines(result.trace);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Text", 0) == 0)
            runs.push_back(line);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NE(runs[0].find("enc=1 \"\\u0003\\u0002\" font=truetype height=50 glyphs=3,2 "), std::string::npos) << runs[0];
    EXPECT_NE(runs[1].find("glyphs=3 "), std::string::npos) << runs[1];
    EXPECT_NE(runs[2].find("glyphs=3 "), std::string::npos) << runs[2];
}

// --trace shows a font as the printer gets it: its own face by name, at
// its height in printer dots, and the colours text and shapes print in.
TEST_F(JobTool, TraceShowsFontsAndColoursAsThePrinterGetsThem)
{
    const char* job = "document \"f\"\npage\ntextcolor 255 0 0\n"
                      "font resident \"Arial Bold\" 12\ntext enc 4 at 10 10 \"A\"\n"
                      "font resident \"Times New Roman\" 10\ntext enc 4 at 10 10 \"A\"\n"
                      "font bitmap 9\ntext enc 16 at 10 10 \"A\"\n"
                      "pen 4 rgb 0 0 255 ; brush rgb 0 255 0\nrect 2 2 6 6\nnopen ; nobrush\nrect 2 2 6 6\n"
                      "endpage\nenddocument\n";
    for (const auto& [profile, dots] : {std::pair{"mono-pclxl", 600}, {"colour-pcl5e", 300}, {"postscript", 600}}) {
        SCOPED_TRACE(profile);
        const JobResult result = trace(std::string("printer ") + profile + "\n" + job);
        ASSERT_EQ(result.failure, "");
        const int scale = 600 / dots;
        std::vector<std::string> lines;
        for (const std::string& line : visits(result.trace))
            if (line.starts_with("Text") || line.starts_with("Rect"))
                lines.push_back(line.substr(0, line.find(" halftone")));
        const std::string at = "at=" + std::to_string(10 / scale) + "," + std::to_string(10 / scale);
        const std::string box = "box=" + std::to_string(2 / scale) + "," + std::to_string(2 / scale) + "," +
                                std::to_string(6 / scale) + "," + std::to_string(6 / scale);
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "Text " + at + " enc=4 \"A\" font=resident \"Arial\" bold height=" +
                                 std::to_string(100 / scale) + " colour=FF0000",
                             "Text " + at + " enc=4 \"A\" font=resident \"Times New Roman\" height=" +
                                 std::to_string((dots * 10 + 36) / 72) + " colour=FF0000",
                             "Text " + at + " enc=16 \"A\" font=bitmap height=" + std::to_string((dots * 9 + 36) / 72) +
                                 " colour=FF0000",
                             "Rect " + box + " pen=" + std::to_string(4 / scale) + "/0000FF brush=00FF00",
                             "Rect " + box + " pen=none brush=none"}));
    }
}

// A character the font has no glyph for prints as its empty box: the tool
// says so once for each font, with the first line that asked for one, and
// the job prints all the same. A resident font's characters are its
// symbol set's, which the printer keeps.
TEST_F(JobTool, CharactersAFontLacksAreToldOncePerFont)
{
    std::ofstream(folder / "lacks.job") << "document \"g\"\npage\nfont bitmap 12\n"
                                           "text enc 16 at 10 10 \"A\xE0\xB8\x81\xE0\xB8\x82\"\n"
                                           "text enc 16 at 10 20 \"\xE0\xB8\x81\xE6\x97\xA5\"\n"
                                           "font ttf "
                                        << jobsDirectory
                                        << "/sample.ttf 12\ntext enc 16 at 10 30 \"P\"\n"
                                           "text enc 4 at 10 40 \"PQ\xC3\xA9\"\n"
                                           "font resident \"Courier\" 12\ntext enc 4 at 10 50 \"\xC3\xA9\"\n"
                                           "endpage\nenddocument\n";
    std::string said;
    EXPECT_EQ(runTool("run --state " + folder / "state --printer mono-pclxl -o " + folder / "x.prn " +
                          folder / "lacks.job 2>&1 >/dev/null",
                      &said),
              0);
    EXPECT_EQ(said, "qvjob: " + folder / "lacks.job" +
                        ":4: the bitmap font (DejaVu Sans) has no glyph for 3 characters of the job, printed as "
                        "empty boxes: '\xE0\xB8\x81' (U+0E01), '\xE0\xB8\x82' (U+0E02), '\xE6\x97\xA5' (U+65E5)\n"
                        "qvjob: " + folder / "lacks.job" + ":8: the font " + jobsDirectory +
                        "/sample.ttf has no glyph for 2 characters of the job, printed as empty boxes: 'Q' (U+0051), "
                        "'\xC3\xA9' (U+00E9)\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "x.prn"));
}

// A run that fails leaves no file that looks complete and never spoils an
// earlier good one; the output goes in place only when the job went through.
TEST_F(JobTool, AFailedRunLeavesTheEarlierOutputAsItWas)
{
    const std::string state = " --state " + folder / "state ";
    const std::string output = folder / "out.prn";
    std::ofstream(folder / "good.job") << "document \"g\"\npage\nrect 1 1 99 99\nendpage\nenddocument\n";
    std::ofstream(folder / "cut.job") << "document \"c\"\npage\nrect 1 1 99 99\nendpage\n";
    std::ofstream(folder / "two.job") << "document \"a\"\npage\nendpage\nenddocument\n"
                                         "document \"b\"\npage\nendpage\nenddocument\n";
    std::string said;
    ASSERT_EQ(runTool("run" + state + "-o " + output + " " + folder / "good.job", &said), 0);
    const std::string good = readFile(output);
    ASSERT_GT(good.size(), 100u);
    const struct {
        std::string arguments;
        int status;
    } failing[] = {
        {"cut.job", toolrun::exitRefusedInput},
        {"--fail-after 300 " + folder / "good.job", toolrun::exitFileProblem},
        {"two.job", toolrun::exitRefusedInput},
    };
    for (const auto& c : failing) {
        const std::string job = c.arguments.find('/') == std::string::npos ? folder / c.arguments : c.arguments;
        const int status = runTool("run" + state + "-o " + output + " " + job + " 2>/dev/null");
        EXPECT_NE(status, 0) << c.arguments;
        if (c.status > 0) {
            EXPECT_EQ(status, c.status) << c.arguments;
        }
        EXPECT_EQ(readFile(output), good) << c.arguments;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().extension() != ".job" && entry.path().filename() != "state")
            left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"out.prn"});
}

// `-o -` is standard output, as an `output -` line is; without either,
// printer bytes are not written to a terminal.
TEST_F(JobTool, OutputToStandardOutputAndNeverToATerminal)
{
    std::ofstream(folder / "j.job") << "printer postscript\ndocument \"s\"\npage\nrect 1 1 99 99\nendpage\nenddocument\n";
    std::string out;
    ASSERT_EQ(runTool("run --state " + folder / "state -o - " + folder / "j.job", &out), 0);
    EXPECT_EQ(out.rfind("\x1B%-12345X@PJL JOB NAME=\"s\"", 0), 0u) << out.substr(0, 80);
    EXPECT_NE(out.find("%!PS"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("-"));

    JobOptions options;
    options.refuseTerminalOutput = true;
    const std::string text = "printer postscript\ndocument \"s\"\npage\nendpage\nenddocument\n";
    EXPECT_EQ(environment->run(text, options).failure,
              "line 2: no output file named (an output line or -o FILE), and printer bytes are not written to a "
              "terminal");
    options.outputPath = folder / "named.prn";
    EXPECT_EQ(environment->run(text, options).failure, "");
    EXPECT_TRUE(std::filesystem::exists(folder / "named.prn"));
}

// What a new user gets wrong is named with the job file and line, and the
// command line names its own fault.
TEST_F(JobTool, FaultsNameTheJobFileAndLine)
{
    std::filesystem::create_directories(folder / "folder.job");
    std::ofstream(folder / "empty.job") << "";
    std::ofstream(folder / "nodoc.job") << "printer postscript\n# nothing more\n";
    std::ofstream(folder / "bad.job") << "document \"x\"\npage\nrect 1 2 3\n";
    std::ofstream(folder / "ok.job") << "document \"x\"\npage\nendpage\nenddocument\n";
    const struct {
        std::string arguments;
        int status;
        std::string said;
    } cases[] = {
        {"run " + folder / "empty.job", 126, "qvjob: " + folder / "empty.job" + ": the job text is empty\n"},
        {"run " + folder / "folder.job", 124, "qvjob: " + folder / "folder.job" + ": is a folder, not a file\n"},
        {"run " + folder / "nodoc.job", 126, "qvjob: " + folder / "nodoc.job" + ": the job text has no document\n"},
        {"run " + folder / "bad.job", 126, "qvjob: " + folder / "bad.job" + ":3: missing bottom\n"},
        {"run --frob " + folder / "ok.job", 127, "qvjob: unknown option '--frob'\n"},
        {"run --printer laser " + folder / "ok.job", 127,
         "qvjob: unknown printer 'laser' (printers: mono-pclxl, colour-pcl5e, postscript, trace)\n"},
        {"run -o", 127, "qvjob: -o needs a value\n"},
        {"--trace -o x.prn " + folder / "ok.job", 127, "qvjob: --trace prints to standard output: no -o\n"},
    };
    for (const auto& c : cases) {
        std::string said;
        EXPECT_EQ(runTool("--state " + folder / "state " + c.arguments + " 2>&1 >/dev/null", &said), c.status)
            << c.arguments;
        EXPECT_EQ(said.substr(0, c.said.size()), c.said) << c.arguments;
    }
    // A page outside a document is refused with its line and why.
    std::ofstream(folder / "pages.job") << "page\nrect 1 1 2 2\nendpage\n";
    std::string said;
    EXPECT_EQ(runTool("run --state " + folder / "state -o " + folder / "p.prn " + folder / "pages.job 2>&1", &said),
              126);
    EXPECT_NE(said.find(folder / "pages.job" + ":1: a page outside a document (no document line before it)"),
              std::string::npos)
        << said;
}

// What tools/sample-job.sh runs once the tool is built: the sample job on
// each printer language, each run printing its output file's path.
TEST_F(JobTool, TheReadmeSampleJobWritesItsOutputInEveryLanguage)
{
    const struct {
        const char* printer;
        const char* language;
    } printers[] = {{"mono-pclxl", "PCLXL"}, {"colour-pcl5e", "PCL5E"}, {"postscript", "POSTSCRIPT"}};
    std::filesystem::create_directories(folder.path() + "/out");
    for (const auto& p : printers) {
        const std::string output = folder.path() + "/out/sample-job-" + p.printer + ".prn";
        std::string printed;
        ASSERT_EQ(runTool("run --state " + folder.path() + "/out/state --printer " + p.printer + " -o " + output +
                              " " + DRV_SOURCE_DIR + "/tools/qvjob/sample.job",
                          &printed),
                  0)
            << p.printer;
        EXPECT_EQ(printed, output + "\n");
        const std::string bytes = readFile(output);
        ASSERT_GT(bytes.size(), 100u) << p.printer;
        EXPECT_EQ(bytes.rfind("\x1B%-12345X@PJL JOB NAME=\"Sample job\"", 0), 0u) << p.printer;
        EXPECT_NE(bytes.find(std::string("@PJL ENTER LANGUAGE=") + p.language + "\r\n"), std::string::npos)
            << p.printer;
        EXPECT_NE(bytes.find("@PJL EOJ"), std::string::npos) << p.printer;
        EXPECT_TRUE(std::filesystem::exists(folder.path() + "/out/state/" + p.printer + ".drv")) << p.printer;
    }
    // An unknown printer is a bad command line.
    EXPECT_EQ(runTool("run --printer nonesuch " + std::string(DRV_SOURCE_DIR) + "/tools/qvjob/sample.job 2>/dev/null"),
              127);
}

} // namespace
} // namespace jobtext
