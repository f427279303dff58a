// Plays arbitrary bytes as a job text on each of the three printers, as the
// job tool plays one: every entry becomes the driver calls it names, into
// the printer's language (written to /dev/null), or the job is refused with
// its line. A text the reader or the order check refuses is refused alike on
// every printer, nothing reads out of bounds, and no temporary file is left;
// played from a file as the job tool plays it, a refused text writes nothing.
// Relative file names lead to the fidelity jobs' images.
#include "JobRunner.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

/// The job environment over a state folder of its own, made once.
struct Fixture {
    Fixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "job-player-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        state = pattern;
        environment = std::make_unique<jobtext::JobEnvironment>(state);
        if (!environment->error().empty())
            std::abort();
    }
    ~Fixture()
    {
        environment.reset();
        std::error_code ignored;
        std::filesystem::remove_all(state, ignored);
    }
    std::string state;
    std::unique_ptr<jobtext::JobEnvironment> environment;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A page of shapes a few thousand entries long plays in well under a second.
    if (size > 32768)
        return 0;
    static Fixture fixture;
    const std::string text(reinterpret_cast<const char*>(data), size);
    jobtext::JobText read = jobtext::readJobText(text);
    if (read.error.empty())
        read.error = jobtext::checkJobOrder(read.entries);
    for (const char* printer : {"mono-pclxl", "colour-pcl5e", "postscript"}) {
        jobtext::JobOptions options;
        options.printer = printer;
        options.outputPath = "/dev/null";
        options.baseDirectory = DRV_JOB_FILES;
        const jobtext::JobResult result = fixture.environment->run(text, options);
        if (!read.error.empty() &&
            result.failure != jobtext::JobFailure{jobtext::JobFailure::Kind::refusedInput, {}, read.error.line,
                                                   read.error.message})
            std::abort();
        if (!result.leftTemporaryFiles.empty())
            std::abort();
    }
    // Read from a file once as it plays, into a file: a text refused
    // anywhere is refused as the whole-file check refuses it, and leaves
    // no output.
    const std::string path = fixture.state + "/job.txt";
    const std::string output = fixture.state + "/job.out";
    std::ofstream(path, std::ios::binary) << text;
    std::ifstream in(path, std::ios::binary);
    jobtext::JobTextStream check(in);
    check.checkOrder(true);
    (void)check.checkRest();
    jobtext::JobOptions options;
    options.printer = "mono-pclxl";
    options.outputPath = output;
    options.baseDirectory = DRV_JOB_FILES;
    const jobtext::JobResult result = fixture.environment->runFile(path, options);
    if (!check.error().empty() &&
        (result.failure != jobtext::JobFailure{jobtext::JobFailure::Kind::refusedInput, path,
                                               check.error().line, check.error().message} ||
         std::filesystem::exists(output)))
        std::abort();
    if (!result.leftTemporaryFiles.empty())
        std::abort();
    std::filesystem::remove(output);
    return 0;
}
