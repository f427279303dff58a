#pragma once
// What the two tools (qvjob, uisheet) share about ending: their exit codes,
// and a run guard that leaves nothing behind. A run keeps its temporary
// files in a folder of its own under $TMPDIR (/tmp when unset or empty);
// an interrupt (SIGINT, SIGTERM, SIGHUP) removes that folder and every
// output part file being written, then ends the process with 128 + the
// signal's number; running out of memory says so and ends with
// exitOutOfMemory; a file-size limit (SIGXFSZ) is a failed write. A run
// holds a lock on its folder and on each part file while it lives: what a
// run killed outright (SIGKILL) left, no lock held on it any longer, is
// removed by the next run. A process id means nothing across PID
// namespaces or hosts sharing a folder, so only what can be locked is swept.

#include <cstdint>
#include <string>

namespace toolrun {

/// How a run of either tool ends; `endings` gives each its exit code.
enum class Ending : std::uint8_t {
    done,
    /// uisheet: an act of the script was refused by the sheet.
    actRefused,
    outOfMemory,
    /// A file or folder that cannot be read or written (the job or script
    /// file, a DEVMODE file, the output, the state folder, the run's
    /// temporary folder), with the reason.
    fileProblem,
    /// The printer failed (its error code and meaning are printed).
    printerFailure,
    /// A refused job text, sheet script or DEVMODE file's contents.
    refusedInput,
    badCommandLine,
};

/// One exit code per way of ending, the same for both tools, with what
/// --help says of it.
struct EndingCode {
    Ending ending;
    int code;
    const char* meaning;
};
inline constexpr EndingCode endings[] = {
    {Ending::done, 0, "done"},
    {Ending::actRefused, 1, "uisheet: an act of the sheet script was refused"},
    {Ending::outOfMemory, 123, "out of memory"},
    {Ending::fileProblem, 124, "a file or folder could not be read or written (named, with the reason)"},
    {Ending::printerFailure, 125, "the printer failed (its error code and meaning are printed)"},
    {Ending::refusedInput, 126, "a refused job text, sheet script or DEVMODE file"},
    {Ending::badCommandLine, 127, "a bad command line"},
};

constexpr int exitCode(Ending ending) noexcept
{
    for (const EndingCode& e : endings)
        if (e.ending == ending)
            return e.code;
    return 127;
}

inline constexpr int exitDone = exitCode(Ending::done);
inline constexpr int exitActRefused = exitCode(Ending::actRefused);
inline constexpr int exitOutOfMemory = exitCode(Ending::outOfMemory);
inline constexpr int exitFileProblem = exitCode(Ending::fileProblem);
inline constexpr int exitPrinterFailure = exitCode(Ending::printerFailure);
inline constexpr int exitRefusedInput = exitCode(Ending::refusedInput);
inline constexpr int exitBadCommandLine = exitCode(Ending::badCommandLine);

/// The tools' version, as --version prints it ("qvjob 1.0").
inline constexpr const char* toolVersion = "1.0";

/// The lines of --help that list the exit codes, from `endings`.
std::string exitCodeHelp();

/// Set up first thing in main, once a process.
class RunGuard {
public:
    /// `tool` names the run folder ("qvjob" gives $TMPDIR/qv-qvjob-PID-XXXXXX).
    explicit RunGuard(const char* tool);
    /// Removes the run folder.
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    /// The run folder; empty when none could be made.
    const std::string& folder() const noexcept { return folder_; }
    /// Why no run folder could be made (the temporary folder named, with
    /// the system's reason); empty when it was. A run that plays says it and
    /// ends with exitFileProblem.
    const std::string& error() const noexcept { return error_; }

private:
    std::string folder_;
    std::string error_;
    std::string previousTmp_;
    bool hadTmp_ = false;
    int lock_ = -1;
};

/// Says "TOOL: out of memory" and ends the process as an interrupt does,
/// with exitOutOfMemory.
[[noreturn]] void endOutOfMemory();

/// A file the interrupt handlers remove: a part file being written. Up to
/// a few at once; answers a slot for forgetFile (-1: not watched).
int watchFile(const std::string& path);
void forgetFile(int slot);

/// Takes the lock that marks the open file or folder `fd`, made at `path`,
/// as in use for as long as `fd` stays open (where the disk keeps no locks,
/// none); false when a sweep removed it before the lock was taken (make
/// another then).
bool markInUse(int fd, const std::string& path);
/// Removes the file or folder `path` (a folder with what it holds) when no
/// run holds the lock that marks it in use. What cannot be opened or
/// locked is left alone.
void sweepUnlocked(const std::string& path);

/// Whether an interrupt came before the run's last output was put in
/// place; when none did, interrupts are put aside for the rest of the run
/// (a run whose output is in place is done). Without a RunGuard (a test
/// playing jobs in its own process) nothing is put aside.
bool interruptedBeforeLastOutput();
/// After interruptedBeforeLastOutput answered true: lets the interrupt end
/// the run as it would have.
void endInterrupted();

} // namespace toolrun
