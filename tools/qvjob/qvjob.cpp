// qvjob: plays a job text through the driver server and a render session,
// as the rendering module that records jobs would (`qvjob --help` and
// jobtext/JobText.cpp list the job text's entries).
//
//   qvjob run [--state DIR] [--printer PROFILE] [--devmode FILE] [-o OUTPUT] JOB
//                                               writes the printer's output
//   qvjob --trace [--state DIR] [--printer PROFILE] JOB
//                                               prints one line per visit
//   qvjob --help                                the printers and the job-text entries
//   qvjob keys | papers [--printer PROFILE]     the keys a set line takes; the
//                                               printers' paper sizes (Listing.h)
//
// JOB is a file or "-" (standard input). DIR holds the driver data files
// and the printer values ($QV_STATE_DIR, else $XDG_STATE_HOME/qv, else
// ~/.local/state/qv). --printer replaces the job's printer line, -o its
// output line ("-" is standard output); the printer --printer names is the
// state folder's spooler printer of that profile, as uisheet leaves it. The output is written beside its
// target and renamed into place when the job went through. --fail-after N
// makes the output channel fail after N bytes (a full disk, for tests).
// --devmode FILE takes a saved DEVMODE's settings (include/GDevModeFileHeader.h)
// before the job text's own, as a `devmode FILE` line first in it would
// (tools/qvjob/DevModeFile.h says what is taken). `run` prints the output
// file's path. Exit status: one code per kind of failure, the same as
// uisheet's (tools/common/ToolRun.h, listed by --help).

#include "DevModeFile.h"
#include "DevModeFileReader.h"
#include "JobRunner.h"
#include "Listing.h"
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
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* usageText =
    "usage: qvjob run [--state DIR] [--printer PROFILE] [--devmode FILE] [-o OUTPUT] JOB\n"
    "       qvjob --trace [--state DIR] [--printer PROFILE] JOB\n"
    "       qvjob keys | papers [--printer PROFILE]\n"
    "       qvjob --help | --version\n";

/// Copies `in` to the file `path`; "" or the system's reason.
std::string copyToFile(std::istream& in, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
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
                 "                     writing its language: where it draws in printer dots,\n"
                 "                     its pen (width/RRGGBB) and brush, text's colour and\n"
                 "                     font as the printer gets it (a resident face by name,\n"
                 "                     one sent: truetype or bitmap) with its height in dots\n"
                 "\nqvjob keys lists the keys a `set` line takes, with their meanings and values;\n"
                 "qvjob papers lists each printer's paper sizes: the number `set 362/260 N`\n"
                 "takes (A4 is 23), the size and the printable area (--printer PROFILE: one).\n"
                 "\nPrinters (profiles): "
              << profileList() << "\n"
              << qvplatform::PrinterProfiles::summaries(false)
              << "\nUnits: positions, sizes and pen widths are in 1/600 inch (a `units N` line\n"
                 "chooses N per inch for the lines after it), with (0, 0) at the top left corner\n"
                 "of the printable area; every printer prints the same page at its own\n"
                 "resolution. Font sizes are in points. Before any pen or brush line the pen is\n"
                 "black and one unit wide and the brush solid white; text prints in the text\n"
                 "colour (textcolor, black by default), whatever the brush.\n"
                 "\nJob-text entries, one per line or separated by ';', '#' starts a comment,\n"
                 "\"...\" quotes a string (\\\" and \\\\ inside; \\xHH and \\uHHHH a code, in a name\n"
                 "that character; no other backslash), numbers may be 0x hex; a byte-order\n"
                 "mark before the first line is skipped:\n"
              << jobtext::jobTextEntries()
              << "\nEncodings of text (text enc N) by the font in use; the others are refused:\n"
              << jobtext::jobTextEncodings()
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

} // namespace

namespace {

int fileProblem(const std::string& what)
{
    std::cerr << "qvjob: " << what << '\n';
    return toolrun::exitFileProblem;
}

/// The command line, read.
struct CommandLine {
    enum class Ask : std::uint8_t { play, help, version } ask = Ask::play;
    bool run = false;
    bool trace = false;
    std::string state;
    std::string output;
    std::string printer;
    std::string jobPath;
    std::string devModePath;
    std::uint64_t failAfter = UINT64_MAX;
};

/// Takes the value of the option `arg`; "" or why the command line is refused.
std::string takeValue(const std::string& arg, const std::string& value, CommandLine& c)
{
    if (arg == "--state") {
        c.state = value;
    } else if (arg == "--fail-after") {
        char* end = nullptr;
        c.failAfter = std::strtoull(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0')
            return "bad --fail-after '" + value + "'";
    } else if (arg == "--devmode") {
        // Checked before the job plays, then read where the job takes it: a file, read twice.
        if (value == "-")
            return "--devmode takes a file, not standard input";
        c.devModePath = value;
    } else if (arg == "-o") {
        c.output = value;
    } else if (!jobtext::isKnownProfile(value)) {
        return "unknown printer '" + value + "' (printers: " + profileList() + ")";
    } else {
        c.printer = value;
    }
    return {};
}

/// What the arguments ask for; "" or why the command line is refused.
std::string readCommandLine(int argc, char** argv, CommandLine& c)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            c.ask = arg == "--version" ? CommandLine::Ask::version : CommandLine::Ask::help;
            return {};
        }
        if (arg == "run" && !c.run && c.jobPath.empty()) {
            c.run = true;
        } else if (arg == "--trace") {
            c.trace = true;
        } else if (arg == "--state" || arg == "--fail-after" || arg == "--devmode" || arg == "-o" ||
                   arg == "--printer") {
            if (i + 1 >= argc)
                return arg + " needs a value";
            if (std::string why = takeValue(arg, argv[++i], c); !why.empty())
                return why;
        } else if ((arg == "-" || arg.empty() || arg[0] != '-') && c.jobPath.empty()) {
            c.jobPath = arg;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else {
            return "one job file only ('" + c.jobPath + "', then '" + arg + "')";
        }
    }
    if (c.run && c.trace)
        return "run and --trace are two ways of playing: give one";
    if (!c.run && !c.trace)
        return c.jobPath.empty() ? "nothing to do" : "run or --trace before the job file";
    if (c.jobPath.empty())
        return "no job file (- reads standard input)";
    if (c.trace && !c.output.empty())
        return "--trace prints to standard output: no -o";
    return {};
}

/// Standard input, copied into the run's folder to be played as a file
/// is, a page at a time, with no other limit; removed at the end.
class InputCopy {
public:
    ~InputCopy()
    {
        if (!path_.empty())
            std::remove(path_.c_str());
    }
    /// "" or why standard input cannot be copied.
    std::string make(const toolrun::RunGuard& guard)
    {
        path_ = guard.folder() + "/job-" + std::to_string(::getpid()) + ".txt";
        return copyToFile(std::cin, path_);
    }
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

/// How messages name the job text.
std::string jobNameOf(const CommandLine& c)
{
    return c.jobPath == "-" ? std::string("(standard input)") : c.jobPath;
}

/// The job's options from the command line and the printer read.
jobtext::JobOptions jobOptions(const CommandLine& c, const qvjob::PrinterState* spooler,
                                const std::string& baseDirectory)
{
    jobtext::JobOptions options;
    options.trace = c.trace;
    options.failAfterBytes = c.failAfter;
    options.printer = c.printer;
    options.devModePath = c.devModePath;
    options.devModeReader = &qvjob::readDevModeFile;
    if (spooler) {
        options.printerReader = spooler->reader();
        options.devModeReader = spooler->devModeReader();
    }
    options.refuseTerminalOutput = ::isatty(STDOUT_FILENO) != 0;
    if (c.output == "-") {
        options.outputPath = "-";
    } else if (!c.output.empty()) {
        std::error_code ec;
        options.outputPath = std::filesystem::absolute(c.output, ec).string();
    }
    options.baseDirectory = baseDirectory;
    options.jobName = jobNameOf(c);
    return options;
}

/// Says what the job's result tells went wrong, and what printed otherwise
/// than written whatever the job's end; answers the exit status.
int report(const jobtext::JobResult& result, const std::string& jobName)
{
    for (const toolrun::Refusal& notice : result.notices)
        std::cerr << "qvjob: " << notice.at(jobName) << '\n';
    if (!result.failure.ok())
        std::cerr << "qvjob: " << result.failure.text() << '\n';
    return toolrun::exitCode(result.failure.kind);
}

int play(const CommandLine& c, const toolrun::RunGuard& guard)
{
    const std::string jobName = jobNameOf(c);
    if (c.jobPath != "-")
        if (const std::string why = unreadable(c.jobPath); !why.empty())
            return fileProblem(jobName + ": " + why);
    // The DEVMODE file is checked as the sheet tool checks it, before anything
    // is played; a pipe is read once, where the job takes it, and checked there alike.
    struct stat devModeFile {};
    if (!c.devModePath.empty() && (::stat(c.devModePath.c_str(), &devModeFile) != 0 || !S_ISFIFO(devModeFile.st_mode))) {
        const qvjob::DevModeFileRead file = qvjob::readDevModeFileBytes(c.devModePath);
        if (!file.error.empty()) {
            std::cerr << "qvjob: --devmode " << c.devModePath << ": " << file.error << '\n';
            return file.fileProblem ? toolrun::exitFileProblem : toolrun::exitRefusedInput;
        }
    }
    InputCopy copy;
    if (c.jobPath == "-")
        if (const std::string why = copy.make(guard); !why.empty())
            return fileProblem(jobName + ": " + why);
    const std::string playedPath = c.jobPath == "-" ? copy.path() : c.jobPath;
    std::string baseDirectory;
    if (c.jobPath != "-") {
        std::error_code ec;
        baseDirectory = std::filesystem::absolute(c.jobPath, ec).parent_path().string();
    }
    // A named printer is the spooler's printer of that name in the state
    // folder: read through the interface module (which the job's platform
    // services replace below) before the job is played.
    const std::string stateDirectory =
        c.state.empty() ? renderer::StandInPlatformFactory::defaultStateDirectory() : c.state;
    std::unique_ptr<qvjob::PrinterState> spooler;
    const qvplatform::PrinterProfile* named = qvplatform::PrinterProfiles::find(c.printer);
    if (named && named->spooled) {
        std::vector<std::string> devModeFiles = qvjob::jobDevModeFiles(playedPath, baseDirectory);
        if (!c.devModePath.empty())
            devModeFiles.push_back(c.devModePath);
        spooler = std::make_unique<qvjob::PrinterState>(stateDirectory, c.printer, devModeFiles);
        if (!spooler->error().empty()) {
            std::cerr << "qvjob: the printer " << c.printer << " in " << stateDirectory << ": " << spooler->error()
                      << '\n';
            return spooler->errorIsFileProblem() ? toolrun::exitFileProblem : toolrun::exitPrinterFailure;
        }
    }
    // The interface module, linked for its DEVMODE class, made the process's
    // driver server and platform services when it was loaded: the jobs use
    // its server, and the job environment's platform services take the place
    // of its own (the core deletes the factory a new one replaces).
    jobtext::JobEnvironment environment(stateDirectory);
    if (spooler)
        environment.platform().setDriverHostDirectory(spooler->driverFolder());
    const jobtext::JobResult result =
        environment.runFile(playedPath, jobOptions(c, spooler.get(), baseDirectory));
    if (c.trace && result.failure.kind != jobtext::JobFailure::Kind::refusedInput)
        std::cout << printable(result.trace);
    const int status = report(result, jobName);
    if (status == toolrun::exitDone && c.run && !result.outputPath.empty())
        std::cout << result.outputPath << '\n';
    return status;
}

int playCommandLine(int argc, char** argv, const toolrun::RunGuard& guard)
{
    if (argc > 1 && qvjob::isListing(argv[1])) {
        const std::string why = qvjob::printListing(argc, argv, std::cout);
        return why.empty() ? toolrun::exitDone : badCommandLine(why);
    }
    CommandLine c;
    if (const std::string why = readCommandLine(argc, argv, c); !why.empty())
        return badCommandLine(why);
    if (c.ask == CommandLine::Ask::help)
        return help();
    if (c.ask == CommandLine::Ask::version) {
        std::cout << "qvjob " << toolrun::toolVersion << '\n';
        return toolrun::exitDone;
    }
    // Spooled pages, a job on standard input: a run plays only with its folder.
    if (!guard.error().empty())
        return fileProblem(guard.error());
    return play(c, guard);
}

} // namespace

int main(int argc, char** argv)
{
    const toolrun::RunGuard guard("qvjob");
    try {
        return playCommandLine(argc, argv, guard);
    } catch (const std::bad_alloc&) {
        toolrun::endOutOfMemory();
    }
}
