// qvjob: plays a job text through the driver server and a render session,
// as the rendering module that records jobs would (`qvjob --help` and
// renderer/JobText.cpp list the job text's entries).
//
//   qvjob run [--state DIR] [--printer PROFILE] [--devmode FILE] [-o OUTPUT] JOB
//                                               writes the printer's output
//   qvjob --trace [--state DIR] [--printer PROFILE] JOB
//                                               prints one line per visit
//   qvjob --help                                the printers and the job-text entries
//
// JOB is a file or "-" (standard input). DIR holds the driver data files
// and the printer values ($QV_STATE_DIR, else $XDG_STATE_HOME/qv, else
// ~/.local/state/qv). --printer replaces the job's printer line, -o its
// output line ("-" is standard output); the printer --printer names is the
// state folder's spooler printer of that profile, as uisheet leaves it. The output is written beside its
// target and renamed into place when the job went through. --fail-after N
// makes the output channel fail after N bytes (a full disk, for tests).
// --devmode FILE takes a saved DEVMODE's settings (include/GDevModeFileHeader.h),
// as a `devmode FILE` line first in the job text would
// (tools/qvjob/DevModeFile.h says what is taken). `run` prints the output
// file's path. Exit status: one code per kind of failure, the same as
// uisheet's (renderer/ToolRun.h, listed by --help).

#include "DevModeFile.h"
#include "GErrorCodes.h"
#include "JobRunner.h"
#include "PrinterProfiles.h"
#include "PrinterState.h"
#include "StandInSession.h"
#include "ToolRun.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* usageText =
    "usage: qvjob run [--state DIR] [--printer PROFILE] [--devmode FILE] [-o OUTPUT] JOB\n"
    "       qvjob --trace [--state DIR] [--printer PROFILE] JOB\n"
    "       qvjob --help | --version\n";

/// Copies `in` to the file `path`; "" or the system's reason.
std::string copyToFile(std::istream& in, const std::string& path, const std::string& first)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << first;
    std::vector<char> block(1 << 16);
    while (out && in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        out.write(block.data(), in.gcount());
    }
    if (in.bad())
        return "cannot read it";
    out.flush();
    if (!out)
        return std::string("cannot copy it into ") + path + ": " + std::strerror(errno);
    return {};
}

/// Why `path` cannot be read as a job text or DEVMODE file ("" when it can).
std::string unreadable(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return "is a folder, not a file";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string("cannot read it: ") + std::strerror(errno);
    return {};
}

int badCommandLine(const std::string& why)
{
    std::cerr << "qvjob: " << why << "\n" << usageText << "(qvjob --help says more)\n";
    return toolrun::exitBadCommandLine;
}

std::string profileList()
{
    return qvplatform::PrinterProfiles::names(false);
}

int help()
{
    std::cout << usageText
              << "\nPlays the job text JOB (a file, or - for standard input) through the driver\n"
                 "server and a render session, and writes the printer's output: a file in the\n"
                 "printer's language framed by PJL, to print as it is (a raw queue, or port 9100).\n"
                 "\nOptions:\n"
                 "  --printer PROFILE  the printer, in place of the job's printer line: the\n"
                 "                     state folder's printer of that profile (the one uisheet\n"
                 "                     configures; installed on first use), whose installed\n"
                 "                     options, tray assignments, font images and DEVMODE the\n"
                 "                     job takes, a DEVMODE given merged with its own. Without\n"
                 "                     it the job prints on the bare profile its printer line names\n"
                 "  -o OUTPUT          the output file, in place of the job's output line;\n"
                 "                     - is standard output. With neither, the bytes go to\n"
                 "                     standard output, which must not be a terminal. The file\n"
                 "                     is written beside OUTPUT and renamed to it only when the\n"
                 "                     job went through: a failed run leaves OUTPUT as it was.\n"
                 "  --devmode FILE     the settings of a saved DEVMODE file (uisheet -o writes one)\n"
                 "  --state DIR        the state folder: the printers' driver data files and the\n"
                 "                     printer values. Default: $QV_STATE_DIR, else\n"
                 "                     $XDG_STATE_HOME/qv, else ~/.local/state/qv (here: "
              << renderer::StandInPlatformFactory::defaultStateDirectory()
              << ")\n"
                 "  --trace            print one line per command that reaches the printer\n"
                 "                     (on the printer the job or --printer names) instead of\n"
                 "                     writing its language\n"
                 "\nPrinters (profiles): "
              << profileList()
              << "\n" << qvplatform::PrinterProfiles::summaries(false)
              << "\nUnits: positions, sizes and pen widths are in 1/600 inch (a `units N` line\n"
                 "chooses N per inch for the lines after it), with (0, 0) at the top left corner\n"
                 "of the printable area; every printer prints the same page at its own\n"
                 "resolution. Font sizes are in points. Before any pen or brush line the pen is\n"
                 "black and one unit wide and the brush solid white; text prints in the text\n"
                 "colour (textcolor, black by default), whatever the brush.\n"
                 "\nJob-text entries, one per line or separated by ';', '#' starts a comment,\n"
                 "\"...\" quotes a string (\\\" and \\\\ inside), numbers may be 0x hex:\n"
              << renderer::jobTextEntries()
              << "\nEncodings of text (text enc N) by the font in use; the others are refused:\n"
              << renderer::jobTextEncodings()
              << "\nMessages about the job text name the job file and line (JOB:LINE: ...); those\n"
                 "about a file or an option name it and the system's reason.\n"
              << toolrun::exitCodeHelp();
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

// Where a message is: "JOB:LINE: " for a refusal the job text's line caused.
std::string located(const std::string& job, const std::string& message)
{
    // The runner's refusals begin "line N: " when a line caused them.
    constexpr std::string_view prefix = "line ";
    if (message.starts_with(prefix)) {
        const std::size_t colon = message.find(": ", prefix.size());
        if (colon != std::string::npos && colon > prefix.size() &&
            message.find_first_not_of("0123456789", prefix.size()) == colon)
            return job + ":" + message.substr(prefix.size(), colon - prefix.size()) + ": " +
                   message.substr(colon + 2);
    }
    return job + ": " + message;
}

} // namespace

namespace {

int fileProblem(const std::string& what)
{
    std::cerr << "qvjob: " << what << '\n';
    return toolrun::exitFileProblem;
}

int play(int argc, char** argv, const toolrun::RunGuard& guard)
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
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h")
            return help();
        if (arg == "--version") {
            std::cout << "qvjob " << toolrun::toolVersion << '\n';
            return toolrun::exitDone;
        }
        if (arg == "run" && !run && jobPath.empty()) {
            run = true;
        } else if (arg == "--trace") {
            trace = true;
        } else if (arg == "--state" || arg == "--fail-after" || arg == "--devmode" || arg == "-o" ||
                   arg == "--printer") {
            if (!hasValue)
                return badCommandLine(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--state") {
                state = value;
            } else if (arg == "--fail-after") {
                char* end = nullptr;
                failAfter = std::strtoull(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0')
                    return badCommandLine("bad --fail-after '" + value + "'");
            } else if (arg == "--devmode") {
                devModePath = value;
            } else if (arg == "-o") {
                output = value;
            } else if (!renderer::isKnownProfile(value)) {
                return badCommandLine("unknown printer '" + value + "' (printers: " + profileList() + ")");
            } else {
                printer = value;
            }
        } else if ((arg == "-" || arg.empty() || arg[0] != '-') && jobPath.empty()) {
            jobPath = arg;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return badCommandLine("unknown option '" + arg + "'");
        } else {
            return badCommandLine("one job file only ('" + jobPath + "', then '" + arg + "')");
        }
    }
    if (run && trace)
        return badCommandLine("run and --trace are two ways of playing: give one");
    if (!run && !trace)
        return badCommandLine(jobPath.empty() ? "nothing to do" : "run or --trace before the job file");
    if (jobPath.empty())
        return badCommandLine("no job file (- reads standard input)");
    if (trace && !output.empty())
        return badCommandLine("--trace prints to standard output: no -o");
    const std::string jobName = jobPath == "-" ? std::string("(standard input)") : jobPath;

    if (jobPath != "-")
        if (const std::string why = unreadable(jobPath); !why.empty())
            return fileProblem(jobName + ": " + why);
    std::string prefix;
    if (!devModePath.empty()) {
        if (const std::string why = unreadable(devModePath); !why.empty())
            return fileProblem("--devmode " + devModePath + ": " + why);
        // Taken as the job text's own `devmode` entry, on its first line so
        // the job's line numbers stay.
        std::error_code ec;
        const std::string absolute = std::filesystem::absolute(devModePath, ec).string();
        if (ec || absolute.find_first_of("\n\r") != std::string::npos)
            return badCommandLine("--devmode " + devModePath + ": cannot name this file in a job text");
        prefix = "devmode \"";
        for (const char c : absolute) {
            if (c == '"' || c == '\\')
                prefix.push_back('\\');
            prefix.push_back(c);
        }
        prefix += "\" ; ";
    }
    // Standard input, or a job given a DEVMODE, is played from a copy in the
    // run's folder: read as a file is, a page at a time, with no other limit.
    std::string playedPath = jobPath;
    if (jobPath == "-" || !prefix.empty()) {
        const std::string folder = guard.folder().empty() ? std::filesystem::temp_directory_path().string()
                                                          : guard.folder();
        playedPath = folder + "/job-" + std::to_string(::getpid()) + ".txt";
        std::ifstream file;
        if (jobPath != "-")
            file.open(jobPath, std::ios::binary);
        std::istream& in = jobPath == "-" ? std::cin : file;
        if (const std::string why = copyToFile(in, playedPath, prefix); !why.empty()) {
            std::remove(playedPath.c_str());
            return fileProblem(jobName + ": " + why);
        }
    }
    struct RemoveCopy {
        std::string path;
        ~RemoveCopy()
        {
            if (!path.empty())
                std::remove(path.c_str());
        }
    } removeCopy{playedPath != jobPath ? playedPath : std::string()};

    std::string baseDirectory;
    if (jobPath != "-") {
        std::error_code ec;
        baseDirectory = std::filesystem::absolute(jobPath, ec).parent_path().string();
    }
    // A named printer is the spooler's printer of that name in the state
    // folder: read through the interface module (which the job's platform
    // services replace below) before the job is played.
    const std::string stateDirectory =
        state.empty() ? renderer::StandInPlatformFactory::defaultStateDirectory() : state;
    std::unique_ptr<qvjob::PrinterState> spooler;
    if (!printer.empty() && printer != "trace") {
        spooler = std::make_unique<qvjob::PrinterState>(stateDirectory, printer,
                                                        qvjob::jobDevModeFiles(playedPath, baseDirectory));
        if (!spooler->error().empty()) {
            std::cerr << "qvjob: the printer " << printer << " in " << stateDirectory << ": " << spooler->error()
                      << '\n';
            return spooler->errorIsFileProblem() ? toolrun::exitFileProblem : toolrun::exitPrinterFailure;
        }
    }
    // The interface module, linked for its DEVMODE class, made the process's
    // driver server and platform services when it was loaded: the jobs use
    // its server, and the job environment's platform services take the place
    // of its own (the core deletes the factory a new one replaces).
    renderer::JobEnvironment environment(stateDirectory);
    if (spooler)
        environment.platform().setDriverHostDirectory(spooler->driverFolder());
    renderer::JobOptions options;
    options.trace = trace;
    options.failAfterBytes = failAfter;
    options.printer = printer;
    options.devModeReader = &qvjob::readDevModeFile;
    if (spooler) {
        options.printerReader = spooler->reader();
        options.devModeReader = spooler->devModeReader();
    }
    options.refuseTerminalOutput = ::isatty(STDOUT_FILENO) != 0;
    if (output == "-") {
        options.outputPath = "-";
    } else if (!output.empty()) {
        std::error_code ec;
        options.outputPath = std::filesystem::absolute(output, ec).string();
    }
    options.baseDirectory = baseDirectory;
    const renderer::JobResult result = environment.runFile(playedPath, options);
    if (!result.refusal.empty()) {
        // A refusal about reading the copy is about the job itself.
        std::string refusal = result.refusal;
        for (std::size_t at = 0; (at = refusal.find(playedPath, at)) != std::string::npos; at += jobName.size())
            refusal.replace(at, playedPath.size(), jobName);
        std::cerr << "qvjob: " << located(jobName, refusal) << '\n';
        return toolrun::exitRefusedInput;
    }
    if (trace)
        std::cout << printable(result.trace);
    if (result.firstError != 0) {
        // A file the job writes or spools is named with the system's reason,
        // not blamed on a job line.
        if (!result.failure.empty())
            return fileProblem(result.failure);
        const bool file =
            result.firstError == gerrorcodes::channelFailed || result.firstError == gerrorcodes::spoolFailed;
        const std::string where = file ? std::string() : jobName + ":" + std::to_string(result.errorLine) + ": ";
        std::cerr << "qvjob: " << where << "the printer failed with error " << result.firstError << " ("
                  << gerrorcodes::errorMeaning(result.firstError) << ")\n";
        return file ? toolrun::exitFileProblem : toolrun::exitPrinterFailure;
    }
    if (run && !result.outputPath.empty())
        std::cout << result.outputPath << '\n';
    return toolrun::exitDone;
}

} // namespace

int main(int argc, char** argv)
{
    const toolrun::RunGuard guard("qvjob");
    try {
        return play(argc, argv, guard);
    } catch (const std::bad_alloc&) {
        toolrun::endOutOfMemory();
    }
}
