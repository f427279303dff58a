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

#include <iosfwd>
#include <string>

namespace renderer {
struct JobResult;
}

namespace toolrun {

/// One exit code per kind of failure, the same for both tools.
enum ExitCode : int {
    exitDone = 0,
    /// uisheet: an act of the script was refused by the sheet.
    exitActRefused = 1,
    exitOutOfMemory = 123,
    /// A file or folder that cannot be read or written (the job or script
    /// file, a DEVMODE file, the output, the state folder, the run's
    /// temporary folder), with the reason.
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

/// Says on `err` what a played job's result tells went wrong, as the job
/// tool does ("qvjob: ..."): a refusal with the job's name `jobName` (which
/// replaces `playedPath`, the copy of standard input played), a file with
/// the system's reason, a printer error with its code and the meaning the
/// core's table gives it (no job line for the output or spool's). Answers
/// the exit status.
int reportJob(const renderer::JobResult& result, const std::string& jobName, const std::string& playedPath,
              std::ostream& err);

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
