// qvjob: plays a job text through the driver server and a render session,
// as the rendering module that records jobs would (`qvjob --help` and
// renderer/JobText.cpp list the job text's entries).
//
//   qvjob run [--state DIR] [--printer PROFILE] [--devmode FILE] [-o OUTPUT] JOB
//                                               writes the printer's output
//   qvjob --trace [--state DIR] JOB             prints one line per visit
//   qvjob --help                                the printers and the job-text entries
//
// JOB is a file or "-" (standard input). DIR holds the driver data files
// and the printer values ($QV_STATE_DIR, else $XDG_STATE_HOME/qv, else
// ~/.local/state/qv). --printer replaces the job's printer line, -o its
// output line. --fail-after N makes the output channel fail after N bytes
// (a full disk, for tests). --devmode FILE takes a saved DEVMODE's settings
// (include/GDevModeFileHeader.h), as a `devmode FILE` line first in the
// job text would (tools/qvjob/DevModeFile.h says what is taken). `run` prints the output file's path. Exit status: 0 when the job went through; the
// session's first error code when the printer failed (codes above 125
// exit 125, the code is printed); 126 for a refused job text, an
// unreadable job or an unusable state folder; 127 for a bad command line.

#include "DevModeFile.h"
#include "JobRunner.h"
#include "StandInSession.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

constexpr const char* usageText = "usage: qvjob run [--state DIR] [--printer PROFILE] [--devmode FILE] [-o OUTPUT] JOB\n"
                                  "       qvjob --trace [--state DIR] JOB\n"
                                  "       qvjob --help\n";

int usage()
{
    std::cerr << usageText;
    return 127;
}

int help()
{
    std::cout << usageText
              << "\nPlays the job text JOB (a file, or - for standard input) through the driver\n"
                 "server and a render session, and writes the printer's output. --printer and\n"
                 "-o take the place of the job's printer and output lines.\n"
                 "\nPrinters (profiles):";
    for (const char* profile : renderer::jobProfiles)
        std::cout << ' ' << profile;
    std::cout << "\n\nJob-text entries, one per line or separated by ';', '#' starts a comment:\n"
              << renderer::jobTextEntries();
    return 0;
}

std::string printable(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\n' || (u >= 0x20 && u < 0x7F)) {
            out.push_back(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", u);
            out += buffer;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    bool run = false;
    bool trace = false;
    std::string state;
    std::string output;
    std::string printer;
    std::string jobPath;
    std::string devModePath;
    std::uint64_t failAfter = UINT64_MAX;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return help();
        if (arg == "run" && !run && !trace && jobPath.empty())
            run = true;
        else if (arg == "--trace")
            trace = true;
        else if (arg == "--state" && i + 1 < argc)
            state = argv[++i];
        else if (arg == "--fail-after" && i + 1 < argc)
            failAfter = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--devmode" && i + 1 < argc)
            devModePath = argv[++i];
        else if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (arg == "--printer" && i + 1 < argc && renderer::isKnownProfile(argv[i + 1]))
            printer = argv[++i];
        else if ((arg == "-" || arg[0] != '-') && jobPath.empty())
            jobPath = arg;
        else
            return usage();
    }
    if ((!run && !trace) || jobPath.empty() || (trace && !output.empty()))
        return usage();

    std::string text;
    if (jobPath == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else if (!std::ifstream(jobPath, std::ios::binary)) {
        std::cerr << "qvjob: cannot read " << jobPath << '\n';
        return 126;
    }
    if (!devModePath.empty()) {
        // Taken as the job text's own `devmode` entry, on its first line so
        // the job's line numbers stay.
        std::error_code ec;
        const std::string absolute = std::filesystem::absolute(devModePath, ec).string();
        if (ec || absolute.find_first_of("\n\r") != std::string::npos) {
            std::cerr << "qvjob: " << devModePath << ": cannot name this file in a job text\n";
            return 126;
        }
        std::string quoted = "devmode \"";
        for (const char c : absolute) {
            if (c == '"' || c == '\\')
                quoted.push_back('\\');
            quoted.push_back(c);
        }
        if (jobPath != "-") {
            std::ifstream job(jobPath, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(job), std::istreambuf_iterator<char>());
        }
        text = quoted + "\" ; " + text;
    }
    // The interface module, linked for its DEVMODE class, made the process's
    // driver server and platform services when it was loaded: the jobs use
    // its server, and the job environment's platform services take the place
    // of its own (the core deletes the factory a new one replaces).
    renderer::JobEnvironment environment(
        state.empty() ? renderer::StandInPlatformFactory::defaultStateDirectory() : state);
    renderer::JobOptions options;
    options.trace = trace;
    options.failAfterBytes = failAfter;
    options.printer = printer;
    options.devModeReader = &qvjob::readDevModeFile;
    if (!output.empty()) {
        std::error_code ec;
        options.outputPath = std::filesystem::absolute(output, ec).string();
    }
    if (jobPath != "-") {
        std::error_code ec;
        options.baseDirectory = std::filesystem::absolute(jobPath, ec).parent_path().string();
    }
    // A file is read and played a page at a time; standard input whole.
    const renderer::JobResult result =
        jobPath == "-" || !devModePath.empty() ? environment.run(text, options) : environment.runFile(jobPath, options);
    if (!result.refusal.empty()) {
        std::cerr << "qvjob: " << result.refusal << '\n';
        return 126;
    }
    if (trace)
        std::cout << printable(result.trace);
    if (result.firstError != 0) {
        if (!result.failure.empty())
            std::cerr << "qvjob: line " << result.errorLine << ": " << result.failure << '\n';
        else
            std::cerr << "qvjob: the printer failed with error " << result.firstError << " at line "
                      << result.errorLine << '\n';
        return result.firstError > 125 ? 125 : result.firstError;
    }
    if (run && !result.outputPath.empty())
        std::cout << result.outputPath << '\n';
    return 0;
}
