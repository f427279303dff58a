#pragma once
// What the two tools (qvjob, uisheet) share about ending: their exit codes,
// and a run guard that leaves nothing behind. A run keeps its temporary
// files in a folder of its own under $TMPDIR, named with its process id;
// an interrupt (SIGINT, SIGTERM, SIGHUP) removes that folder and every
// output part file being written, then ends the process with 128 + the
// signal's number; running out of memory says so and ends with
// exitOutOfMemory. What a run killed outright (SIGKILL) left is removed by
// the next run once its process is gone.

#include <string>

namespace toolrun {

/// One exit code per kind of failure, the same for both tools.
enum ExitCode : int {
    exitDone = 0,
    /// uisheet: an act of the script was refused by the sheet.
    exitActRefused = 1,
    exitOutOfMemory = 123,
    /// A file or folder that cannot be read or written (the job or script
    /// file, a DEVMODE file, the output, the state folder), with the reason.
    exitFileProblem = 124,
    /// The printer failed (its error code and meaning are printed).
    exitPrinterFailure = 125,
    /// A refused job text, sheet script or DEVMODE file's contents.
    exitRefusedInput = 126,
    exitBadCommandLine = 127,
};

/// The tools' version, as --version prints it ("qvjob 1.0").
inline constexpr const char* toolVersion = "1.0";

/// The lines of --help that list the exit codes.
const char* exitCodeHelp();

/// Set up first thing in main, once a process.
class RunGuard {
public:
    /// `tool` names the run folder ("qvjob" gives $TMPDIR/qv-qvjob-PID-XXXXXX).
    explicit RunGuard(const char* tool);
    /// Removes the run folder.
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    /// The run folder; empty when none could be made (then $TMPDIR is used).
    const std::string& folder() const noexcept { return folder_; }

private:
    std::string folder_;
    std::string previousTmp_;
    bool hadTmp_ = false;
};

/// Says "TOOL: out of memory" and ends the process as an interrupt does,
/// with exitOutOfMemory.
[[noreturn]] void endOutOfMemory();

/// A file the interrupt handlers remove: a part file being written. Up to
/// a few at once; answers a slot for forgetFile (-1: not watched).
int watchFile(const std::string& path);
void forgetFile(int slot);

/// Whether process `pid` is gone (no such process).
bool processGone(long pid);

} // namespace toolrun
