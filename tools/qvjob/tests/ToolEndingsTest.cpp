// How the two tools end: outputs put in place whole (or written in place
// to a device, a FIFO or a descriptor of the process), interrupts that leave
// nothing behind, sweeps that take only what no run holds, running out of
// memory or past a file-size limit, one exit code per kind of failure,
// messages that name the file or option and the reason, and the custom form
// list shared by runs on two printers at once.
#include "SheetToolSupport.h"

#include "FifoGuard.h"
#include "GErrorCodes.h"
#include "GFatalError.h"
#include "JobRunner.h"
#include "OutputFile.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using uisheet::readFile;
using uisheet::runProgram;
using uisheet::writeFile;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

const char* const oneDocument = "printer postscript\ndocument \"d\"\npage\nrect 600 600 1200 1200\nendpage\nenddocument\n";

/// The names in a folder (hidden ones too).
std::set<std::string> listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

/// Starts `command` through the shell with $TMPDIR set, its output into
/// `log`; answers the tool's process id (the shell execs it).
pid_t start(const std::string& command, const std::string& tmp, const std::string& log)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int waitStatus(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
}

/// Whether a hidden part file of `name` is in `folder`, waiting up to 60 s.
bool partAppears(const std::string& folder, const std::string& name)
{
    for (int i = 0; i < 6000; ++i) {
        for (const std::string& n : listing(folder))
            if (n.starts_with("." + name + ".part-"))
                return true;
        ::usleep(10000);
    }
    return false;
}

/// A job long enough to be interrupted while it prints.
std::string longJob()
{
    std::string text = "printer postscript\ndocument \"long\"\n";
    for (int i = 0; i < 20000; ++i)
        text += "page\nrect 600 600 1200 1200\nellipse 100 100 2000 3000\nendpage\n";
    return text + "enddocument\n";
}

// Interrupted by SIGINT, SIGTERM or SIGHUP, a run removes its temporary
// folder and its unfinished output, and ends with 128 + the signal: $TMPDIR
// and the output folder are as they were before it.
TEST(ToolEndings, AnInterruptedRunLeavesTheTemporaryAndOutputFoldersAsTheyWere)
{
    drvtest::TempDir folder{"endings"};
    const std::string f = folder.path();
    fs::create_directories(f + "/tmp");
    fs::create_directories(f + "/out");
    writeFile(f + "/long.job", longJob());
    writeFile(f + "/out/job.prn", "the earlier printout");
    const std::set<std::string> tmpBefore = listing(f + "/tmp");
    const std::set<std::string> outBefore = listing(f + "/out");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t pid = start(std::string(QVJOB_PATH) + " run --state " + f + "/state -o " + f + "/out/job.prn " +
                                    f + "/long.job",
                                f + "/tmp", f + "/log");
        ASSERT_TRUE(partAppears(f + "/out", "job.prn"));
        ::kill(pid, signal);
        EXPECT_EQ(waitStatus(pid), 128 + signal) << readFile(f + "/log");
        EXPECT_EQ(listing(f + "/tmp"), tmpBefore);
        EXPECT_EQ(listing(f + "/out"), outBefore);
        EXPECT_EQ(readFile(f + "/out/job.prn"), "the earlier printout");
    }

    // What a run killed outright leaves is removed by the next run on that
    // temporary folder and output, its process being gone.
    const pid_t killed = start(std::string(QVJOB_PATH) + " run --state " + f + "/state -o " + f + "/out/job.prn " +
                                   f + "/long.job",
                               f + "/tmp", f + "/log");
    ASSERT_TRUE(partAppears(f + "/out", "job.prn"));
    ::kill(killed, SIGKILL);
    EXPECT_EQ(waitStatus(killed), 1000 + SIGKILL);
    EXPECT_NE(listing(f + "/tmp"), tmpBefore) << "the killed run's folder is left";
    EXPECT_NE(listing(f + "/out"), outBefore) << "the killed run's part file is left";
    writeFile(f + "/short.job", oneDocument);
    const pid_t next = start(std::string(QVJOB_PATH) + " run --state " + f + "/state -o " + f + "/out/job.prn " + f +
                                 "/short.job",
                             f + "/tmp", f + "/log");
    EXPECT_EQ(waitStatus(next), 0) << readFile(f + "/log");
    EXPECT_EQ(listing(f + "/tmp"), tmpBefore);
    EXPECT_EQ(listing(f + "/out"), outBefore);
    EXPECT_TRUE(contains(readFile(f + "/out/job.prn"), "%!PS"));
}

// A job whose part file is gone before the rename (removed, its folder
// removed, or taken by another run's sweep) printed nothing the user gets:
// the run fails as a file it could not write and names no output.
TEST(ToolEndings, AnOutputWhosePartFileVanishedFailsTheRun)
{
    drvtest::TempDir folder{"vanished"};
    const std::string f = folder.path();
    writeFile(f + "/long.job", longJob());
    for (const bool wholeFolder : {false, true}) {
        SCOPED_TRACE(wholeFolder ? "the folder removed" : "the part file removed");
        fs::create_directories(f + "/out");
        const pid_t pid = start(std::string(QVJOB_PATH) + " run --state " + f + "/state -o " + f + "/out/job.prn " +
                                    f + "/long.job",
                                f, f + "/log");
        ASSERT_TRUE(partAppears(f + "/out", "job.prn"));
        if (wholeFolder)
            fs::remove_all(f + "/out");
        else
            for (const std::string& name : listing(f + "/out"))
                fs::remove(f + "/out/" + name);
        EXPECT_EQ(waitStatus(pid), toolrun::exitFileProblem) << readFile(f + "/log");
        EXPECT_EQ(readFile(f + "/log"), "qvjob: cannot put the output in place as " + f +
                                            "/out/job.prn: what was written for it was removed before it was "
                                            "finished (its folder removed, or its part file taken by another run)\n");
        EXPECT_FALSE(fs::exists(f + "/out/job.prn"));
        fs::remove_all(f + "/out");
    }
}

// A run marks its folder and its part files with a lock it holds while it
// lives, and the next run sweeps only what it can lock: a process id in a
// name means nothing across PID namespaces or hosts sharing a folder.
TEST(ToolEndings, OnlyWhatNoRunHoldsIsSwept)
{
    drvtest::TempDir folder{"sweep"};
    const std::string f = folder.path();
    fs::create_directories(f + "/tmp");
    fs::create_directories(f + "/out");
    writeFile(f + "/short.job", oneDocument);
    // A process id that is gone, and one that lives (this test's).
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(waitStatus(gone), 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
    const std::string held[] = {f + "/out/.job.prn.part-" + dead + "-1", f + "/tmp/qv-qvjob-" + dead + "-aaaaaa"};
    const std::string unheld[] = {f + "/out/.job.prn.part-" + alive + "-2", f + "/tmp/qv-uisheet-" + alive + "-bbbbbb"};
    writeFile(held[0], "held");
    writeFile(unheld[0], "left");
    fs::create_directories(held[1]);
    fs::create_directories(unheld[1]);
    writeFile(unheld[1] + "/spooled", "left");
    std::vector<int> locks;
    for (const std::string& path : held) {
        locks.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0) << path;
    }
    const pid_t run = start(std::string(QVJOB_PATH) + " run --state " + f + "/state -o " + f + "/out/job.prn " + f +
                                "/short.job",
                            f + "/tmp", f + "/log");
    EXPECT_EQ(waitStatus(run), 0) << readFile(f + "/log");
    for (const std::string& path : held)
        EXPECT_TRUE(fs::exists(path)) << path << " is in use, whatever its process id says";
    for (const std::string& path : unheld)
        EXPECT_FALSE(fs::exists(path)) << path << " is no run's, whatever its process id says";
    EXPECT_TRUE(contains(readFile(f + "/out/job.prn"), "%!PS"));
    for (const int fd : locks)
        ::close(fd);
}

// A sheet run keeps its printer in a private folder in its run folder; a
// sweep of a shared temporary folder (an older tool's, a cleaner's) that
// removes it while the sheet is open loses what the sheet stored: the run
// fails as its printer and writes no DEVMODE.
TEST(ToolEndings, ASheetWhosePrivateFolderIsSweptFailsWithThePrinter)
{
    drvtest::TempDir folder{"swept"};
    const std::string f = folder.path();
    fs::create_directories(f + "/tmp");
    fs::create_directories(f + "/pages");
    writeFile(f + "/ok.sheet", "ok\n");
    // The sheet's first picture goes to a FIFO: the run waits there, its
    // printer installed, until the test reads it.
    const std::string fifo = f + "/pages/page-3000.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const drvtest::FifoGuard guard(fifo, std::chrono::seconds(120));
    const pid_t pid = start(std::string(UISHEET_PATH) + " --pages " + f + "/pages -o " + f + "/out.dm " + f +
                                "/ok.sheet",
                            f + "/tmp", f + "/log");
    bool waiting = false;
    for (int i = 0; i < 6000 && !waiting; ++i, ::usleep(10000))
        waiting = readFile("/proc/" + std::to_string(pid) + "/wchan") == "wait_for_partner";
    if (waiting)
        for (const std::string& name : listing(f + "/tmp"))
            fs::remove_all(f + "/tmp/" + name);
    std::string picture;
    std::thread reader([&] { picture = readFile(fifo); });
    const int status = waitStatus(pid);
    guard.release();
    reader.join();
    if (!waiting)
        GTEST_SKIP() << "the run's wait at the FIFO cannot be seen here (/proc/PID/wchan)";
    EXPECT_EQ(status, toolrun::exitPrinterFailure) << readFile(f + "/log");
    EXPECT_TRUE(contains(readFile(f + "/log"), "was removed while the sheet was open")) << readFile(f + "/log");
    EXPECT_FALSE(fs::exists(f + "/out.dm"));
    EXPECT_TRUE(listing(f + "/tmp").empty());
}

// $TMPDIR missing, or a file, cannot hold a run's folder: both tools say so
// before anything is played (a job on standard input included); an empty
// $TMPDIR is the platform's own folder.
TEST(ToolEndings, AnUnusableTemporaryFolderIsSaid)
{
    drvtest::TempDir folder{"tmpdir"};
    const std::string f = folder.path();
    writeFile(f + "/one.job", oneDocument);
    writeFile(f + "/ok.sheet", "ok\n");
    writeFile(f + "/afile", "");
    const struct {
        std::string tmp;
        std::string reason;
    } cases[] = {{f + "/missing", "No such file or directory"}, {f + "/afile", "Not a directory"}};
    for (const auto& c : cases) {
        std::string said;
        EXPECT_EQ(runProgram("TMPDIR=" + c.tmp + " " + QVJOB_PATH,
                             "run --state " + f + "/state -o " + f + "/x.prn - < " + f + "/one.job", said),
                  toolrun::exitFileProblem)
            << said;
        EXPECT_EQ(said, "qvjob: cannot make a folder for the run's temporary files in " + c.tmp + " ($TMPDIR): " +
                            c.reason + "\n");
        EXPECT_EQ(runProgram("TMPDIR=" + c.tmp + " " + UISHEET_PATH, f + "/ok.sheet", said), toolrun::exitFileProblem)
            << said;
        EXPECT_EQ(said, "uisheet: cannot make a folder for the run's temporary files in " + c.tmp + " ($TMPDIR): " +
                            c.reason + "\n");
    }
    EXPECT_FALSE(fs::exists(f + "/x.prn"));
    std::string said;
    EXPECT_EQ(runProgram("TMPDIR= " + std::string(QVJOB_PATH),
                         "run --state " + f + "/state -o " + f + "/x.prn - < " + f + "/one.job", said),
              0)
        << said;
    EXPECT_TRUE(contains(readFile(f + "/x.prn"), "%!PS"));
}

// Standard output by another name (/dev/stdout, /dev/fd/1) is written as it
// stands, as "-" is: a pipe takes the bytes, a file opened for appending is
// appended to, and no path is printed into it.
TEST(ToolEndings, StandardOutputByAnyNameIsWrittenAsItStands)
{
    drvtest::TempDir folder{"stdout"};
    const std::string f = folder.path();
    writeFile(f + "/one.job", oneDocument);
    writeFile(f + "/ok.sheet", "ok\n");
    const std::string job = std::string(QVJOB_PATH) + " run --state " + f + "/state ";
    const std::string sheet = std::string(UISHEET_PATH) + " --state " + f + "/state ";
    std::string said;
    // Standard output a pipe (and standard error with it).
    ASSERT_EQ(runProgram(job + "-o /dev/stdout " + f + "/one.job", "", said), 0) << said;
    EXPECT_EQ(said.rfind("\x1B%-12345X@PJL", 0), 0u) << said.substr(0, 200);
    EXPECT_TRUE(said.ends_with("\x1B%-12345X")) << "nothing after the job: " << said.substr(said.size() - 40);
    const struct {
        std::string command;
        std::string starts;
    } appended[] = {
        {job + "-o /dev/stdout " + f + "/one.job", "\x1B%-12345X@PJL"},
        {job + "-o /dev/fd/1 " + f + "/one.job", "\x1B%-12345X@PJL"},
        {job + "-o - " + f + "/one.job", "\x1B%-12345X@PJL"},
        {sheet + "-o /dev/stdout " + f + "/ok.sheet", "QVDM"},
        {sheet + "-o - " + f + "/ok.sheet", "QVDM"},
    };
    for (const auto& c : appended) {
        writeFile(f + "/appended", "earlier\n");
        EXPECT_EQ(runProgram("sh -c 'exec " + c.command + " >> " + f + "/appended'", "", said), 0) << c.command << said;
        EXPECT_EQ(readFile(f + "/appended").rfind("earlier\n" + c.starts, 0), 0u) << c.command;
    }
    EXPECT_EQ(listing(f), (std::set<std::string>{"appended", "ok.sheet", "one.job", "state"}));
}

// -o onto what is not a regular file writes it in place, as a printer port
// or a pipe takes a job; a symbolic link leads to the file it names.
TEST(ToolEndings, AnOutputThatIsNoRegularFileIsWrittenInPlace)
{
    drvtest::TempDir folder{"endings"};
    const std::string f = folder.path();
    writeFile(f + "/one.job", oneDocument);
    const std::string run = "run --state " + f + "/state ";
    std::string said;

    // A FIFO delivers the job to its reader and stays a FIFO. A tool that
    // never opened it would leave the reader waiting: the guard lets it go.
    ASSERT_EQ(::mkfifo((f + "/fifo").c_str(), 0600), 0);
    std::string received;
    int status = -1;
    {
        const drvtest::FifoGuard guard(f + "/fifo", std::chrono::seconds(120));
        std::thread reader([&] {
            std::ifstream in(f + "/fifo", std::ios::binary);
            received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
        status = runProgram("timeout 120 " + std::string(QVJOB_PATH), run + "-o " + f + "/fifo " + f + "/one.job",
                            said);
        guard.release(); // the tool is done: a reader still waiting has nothing to get
        reader.join();
    }
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(received.rfind("\x1B%-12345X@PJL", 0), 0u);
    EXPECT_TRUE(contains(received, "%!PS"));
    EXPECT_TRUE(fs::is_fifo(f + "/fifo"));
    EXPECT_EQ(listing(f), (std::set<std::string>{"fifo", "one.job", "state"})) << "no part file left";

    // A device: /dev/null stays the device.
    EXPECT_EQ(runProgram(QVJOB_PATH, run + "-o /dev/null " + f + "/one.job", said), 0) << said;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A symbolic link: its target is replaced, the link stays.
    fs::create_directories(f + "/real");
    writeFile(f + "/real/target.prn", "old");
    fs::create_symlink("real/target.prn", f + "/link.prn");
    EXPECT_EQ(runProgram(QVJOB_PATH, run + "-o " + f + "/link.prn " + f + "/one.job", said), 0) << said;
    EXPECT_TRUE(fs::is_symlink(f + "/link.prn"));
    EXPECT_TRUE(contains(readFile(f + "/real/target.prn"), "%!PS"));
    EXPECT_EQ(listing(f + "/real"), (std::set<std::string>{"target.prn"}));
}

/// The state folder's files and folders, hidden ones too, by relative path.
std::set<std::string> tree(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

/// Whether any name in `names` is a part or temporary file a write left.
bool leftovers(const std::set<std::string>& names)
{
    for (const std::string& n : names)
        if (contains(n, ".part-") || contains(n, ".tmp.") || contains(n, ".probe-"))
            return true;
    return false;
}

// The tools' outputs (the sheet tool's DEVMODE file, a job's printout) are
// written beside their place and renamed: a write that fails, here past a
// file-size limit, is a failed write (124, "File too large"), not the end
// of the process, and leaves the last good file as it was and no part or
// temporary file, in the output's folder or the state folder.
TEST(ToolEndings, AnOutputIsReplacedWholeOrNotAtAll)
{
    drvtest::TempDir folder{"endings"};
    const std::string f = folder.path();
    writeFile(f + "/ok.sheet", "ok\n");
    writeFile(f + "/long.job", longJob());
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, "--state " + f + "/state -o " + f + "/settings.dm " + f + "/ok.sheet", said),
              0)
        << said;
    const std::string good = readFile(f + "/settings.dm");
    ASSERT_GT(good.size(), 1000u);
    ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state -o " + f + "/job.prn " + f + "/long.job", said), 0)
        << said;
    writeFile(f + "/job.prn", "the earlier printout");
    const std::set<std::string> before = listing(f);
    const std::string limited = "prlimit --fsize=1000:1000 ";
    const struct {
        std::string command;
        std::string said;
    } cases[] = {
        {limited + UISHEET_PATH + " --state " + f + "/state -o " + f + "/settings.dm " + f + "/ok.sheet",
         "uisheet: cannot write " + f + "/settings.dm: File too large\n"},
        {limited + QVJOB_PATH + " run --state " + f + "/state -o " + f + "/job.prn " + f + "/long.job",
         "qvjob: cannot write the output file " + f + "/job.prn: File too large\n"},
        // A state folder to install the printer in: its modules do not fit.
        {limited + UISHEET_PATH + " --state " + f + "/fresh " + f + "/ok.sheet", ": File too large\n"},
        {limited + QVJOB_PATH + " run --state " + f + "/fresh --printer mono-pclxl -o " + f + "/job.prn " + f +
             "/long.job",
         ": File too large\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runProgram(c.command, "", said), toolrun::exitFileProblem) << c.command << "\n" << said;
        EXPECT_TRUE(said.ends_with(c.said)) << said;
        EXPECT_EQ(readFile(f + "/settings.dm"), good);
        EXPECT_EQ(readFile(f + "/job.prn"), "the earlier printout");
        std::set<std::string> now = listing(f);
        now.erase("fresh");
        EXPECT_EQ(now, before) << c.command;
        if (fs::exists(f + "/fresh")) {
            EXPECT_FALSE(leftovers(tree(f + "/fresh"))) << c.command;
            fs::remove_all(f + "/fresh");
        }
    }
    // A state file that no longer fits (data.txt, changed by the device
    // sheet) is a failed write too, and leaves no temporary file beside it.
    writeFile(f + "/device.sheet", "page 7000\nuncheck 7023\nok\n");
    const int status = runProgram(limited + UISHEET_PATH, "--state " + f + "/state --device " + f + "/device.sheet", said);
    EXPECT_NE(status, 128 + SIGXFSZ) << said;
    EXPECT_FALSE(leftovers(tree(f + "/state"))) << said;
}

// An interrupt that comes as the last output is put in place ends the run
// one way or the other, never both: before the rename nothing is put in
// place and the run ends with the signal's code; after it, the output is
// the run's and the run ends done.
TEST(ToolEndings, AnInterruptAtTheLastOutputEndsTheRunOneWayOrTheOther)
{
    drvtest::TempDir folder{"atrename"};
    const std::string f = folder.path();
    const auto runCommitting = [&](bool signalFirst) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("TMPDIR", f.c_str(), 1);
            int code = 0;
            {
                const toolrun::RunGuard guard("qvjob");
                toolrun::OutputFile out(f + "/out.prn");
                writeFile(out.writePath(), "the finished printout");
                // The signal lands just before the rename (held back until
                // the run looks), or just after it.
                if (signalFirst) {
                    sigset_t terminate;
                    sigemptyset(&terminate);
                    sigaddset(&terminate, SIGTERM);
                    ::sigprocmask(SIG_BLOCK, &terminate, nullptr);
                    ::raise(SIGTERM);
                }
                code = out.commit().empty() ? 0 : 1;
                if (!signalFirst)
                    ::raise(SIGTERM);
            }
            ::_exit(code);
        }
        return waitStatus(pid);
    };
    writeFile(f + "/out.prn", "the earlier printout");
    EXPECT_EQ(runCommitting(true), 128 + SIGTERM);
    EXPECT_EQ(readFile(f + "/out.prn"), "the earlier printout");
    EXPECT_EQ(listing(f), (std::set<std::string>{"out.prn"}));
    EXPECT_EQ(runCommitting(false), 0);
    EXPECT_EQ(readFile(f + "/out.prn"), "the finished printout");
    EXPECT_EQ(listing(f), (std::set<std::string>{"out.prn"}));
}

// Each kind of failure has its own exit code, listed by --help, and its
// message names the job line only for a job-text mistake: a file or an
// option is named with the system's reason.
TEST(ToolEndings, EveryFailureSaysWhyWithTheExitCodeOfItsKind)
{
    drvtest::TempDir folder{"endings"};
    const std::string f = folder.path();
    writeFile(f + "/one.job", oneDocument);
    writeFile(f + "/ok.sheet", "ok\n");
    writeFile(f + "/notafolder", "");
    writeFile(f + "/garbled.dm", std::string(300, 'x'));
    // The printer's driver data file cannot be put in place.
    fs::create_directories(f + "/blocked/postscript.drv");
    const std::string run = std::string(QVJOB_PATH) + " run --state " + f + "/state ";
    const struct {
        std::string command;
        int status;
        std::string said;
    } cases[] = {
        {run + "--frob " + f + "/one.job", toolrun::exitBadCommandLine, "qvjob: unknown option '--frob'"},
        {std::string(UISHEET_PATH) + " --frob x", toolrun::exitBadCommandLine, "uisheet: unknown option '--frob'"},
        {run + "-o " + f + "/no/such/x.prn " + f + "/one.job", toolrun::exitFileProblem,
         "qvjob: cannot create the output file " + f + "/no/such/x.prn: No such file or directory\n"},
        {run + "--devmode " + f + "/missing.dm " + f + "/one.job", toolrun::exitFileProblem,
         "qvjob: --devmode " + f + "/missing.dm: cannot read it: No such file or directory\n"},
        {run + "--devmode " + f + "/garbled.dm " + f + "/one.job", toolrun::exitRefusedInput,
         "qvjob: --devmode " + f + "/garbled.dm: not a DEVMODE file\n"},
        {std::string(QVJOB_PATH) + " run --state " + f + "/blocked -o " + f + "/x.prn " + f + "/one.job",
         toolrun::exitFileProblem,
         "qvjob: cannot write the printer's driver data file " + f + "/blocked/postscript.drv: Is a directory\n"},
        {run + f + "/missing.job", toolrun::exitFileProblem,
         "qvjob: " + f + "/missing.job: cannot read it: No such file or directory\n"},
        {std::string(QVJOB_PATH) + " run --state " + f + "/notafolder/state --printer postscript " + f + "/one.job",
         toolrun::exitFileProblem, "qvjob: the printer postscript in " + f + "/notafolder/state: cannot make the state folder"},
        {std::string(UISHEET_PATH) + " --state " + f + "/notafolder/state " + f + "/ok.sheet", toolrun::exitFileProblem,
         "uisheet: cannot make the state folder " + f + "/notafolder/state"},
        {run + "-o " + f + "/x.prn --fail-after 10 " + f + "/one.job", toolrun::exitFileProblem,
         "qvjob: cannot write the output file " + f + "/x.prn: No space left on device\n"},
        // Without a printer too, a state folder that cannot be made is a folder, not the job text.
        {std::string(QVJOB_PATH) + " run --state " + f + "/notafolder/state -o " + f + "/x.prn " + f + "/one.job",
         toolrun::exitFileProblem, "qvjob: cannot make the state folder " + f + "/notafolder/state: Not a directory\n"},
    };
    for (const auto& c : cases) {
        std::string said;
        EXPECT_EQ(runProgram(c.command, "", said), c.status) << c.command << "\n" << said;
        EXPECT_EQ(said.substr(0, c.said.size()), c.said) << c.command;
        EXPECT_FALSE(contains(said, "one.job:")) << "no job line: " << said;
    }
    EXPECT_FALSE(fs::exists(f + "/x.prn"));
    for (const char* tool : {QVJOB_PATH, UISHEET_PATH}) {
        std::string said;
        EXPECT_EQ(runProgram(tool, "--help", said), 0);
        for (const toolrun::EndingCode& e : toolrun::endings)
            EXPECT_TRUE(contains(said, "\n  " + std::to_string(e.code) + " " + e.meaning + "\n")) << tool << ": " << e.code;
        EXPECT_TRUE(contains(said, "129, 130, 143 ended by SIGHUP, SIGINT, SIGTERM")) << tool;
        EXPECT_EQ(runProgram(tool, "--version", said), 0);
        EXPECT_EQ(said, fs::path(tool).filename().string() + " " + toolrun::toolVersion + "\n");
    }
}

// A printer error is said with its code and the meaning the core's table
// gives it, and the job line that met it; the output's or the spool's is a
// file the run could not write.
TEST(ToolEndings, APrinterErrorIsSaidWithItsMeaningFromTheCoresTable)
{
    for (const gerrorcodes::ErrorMeaning& e : gerrorcodes::errorMeanings) {
        SCOPED_TRACE(e.code);
        const jobtext::JobFailure failure = jobtext::JobFailure::printerError(e.code, 7, "job.txt");
        const bool file = e.code == gerrorcodes::channelFailed || e.code == gerrorcodes::spoolFailed;
        EXPECT_EQ(toolrun::exitCode(failure.kind), file ? toolrun::exitFileProblem : toolrun::exitPrinterFailure);
        EXPECT_EQ(failure.text(), std::string(file ? "" : "job.txt:7: ") + "the printer failed with error " +
                                      std::to_string(e.code) + " (" + e.meaning + ")");
    }
}

// Job-text mistakes are refused before anything is written, with the line
// and a plain reason.
// A run that needs to change nothing in the state folder writes nothing
// there, so it prints from a read-only one.
TEST(ToolEndings, ARunThatChangesNothingPrintsFromAReadOnlyStateFolder)
{
    drvtest::TempDir folder{"readonly"};
    const std::string f = folder.path();
    writeFile(f + "/one.job", oneDocument);
    const std::string run = std::string(QVJOB_PATH) + " run --state " + f + "/state -o " + f + "/out.prn " + f + "/one.job";
    std::string said;
    ASSERT_EQ(runProgram(run, "", said), 0) << said;
    const std::string first = readFile(f + "/out.prn");
    struct stat before {};
    ASSERT_EQ(::stat((f + "/state/postscript.drv").c_str(), &before), 0);
    ASSERT_EQ(runProgram(run, "", said), 0) << said;
    struct stat after {};
    ASSERT_EQ(::stat((f + "/state/postscript.drv").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the unchanged data file was written again";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // The same state mounted read-only, where the system allows a private
    // mount (root runs a chmod'd folder as writable).
    fs::create_directories(f + "/ro");
    const std::string mount = "unshare -m sh -c 'mount --bind " + f + "/state " + f + "/ro && mount -o remount,bind,ro " +
                              f + "/ro && touch " + f + "/ro/probe 2>/dev/null; test ! -e " + f + "/ro/probe && exec " +
                              QVJOB_PATH + " run --state " + f + "/ro -o " + f + "/ro.prn " + f + "/one.job'";
    if (runProgram("unshare -m sh -c 'mount --bind " + f + " " + f + "/ro'", "", said) != 0)
        GTEST_SKIP() << "no private read-only mount here: " << said;
    ASSERT_EQ(runProgram(mount, "", said), 0) << said;
    EXPECT_EQ(readFile(f + "/ro.prn"), first);
}

// Every state file as the run that installed the printer left it, once more:
// the run after it writes none of them again. The modules it installed are
// copies, never links to the build's files.
TEST(ToolEndings, TheRunAfterTheInstallingOneWritesNoStateFile)
{
    drvtest::TempDir folder{"settled"};
    const std::string f = folder.path();
    const auto written = [&f] {
        std::map<std::string, std::pair<ino_t, long>> files;
        for (const auto& entry : fs::recursive_directory_iterator(f + "/state"))
            if (struct stat st {}; entry.is_regular_file() && ::stat(entry.path().c_str(), &st) == 0)
                files[entry.path().string()] = {st.st_ino, st.st_mtim.tv_nsec};
        return files;
    };
    for (const std::string profile : {"postscript", "mono-pclxl", "colour-pcl5e"}) {
        SCOPED_TRACE(profile);
        const std::string document = oneDocument;
        writeFile(f + "/one.job", "printer " + profile + document.substr(document.find('\n')));
        const std::string run = "run --state " + f + "/state --printer " + profile + " -o " + f + "/out.prn " + f + "/one.job";
        std::string said;
        ASSERT_EQ(runProgram(QVJOB_PATH, run, said), 0) << said;
        const auto installed = written();
        // The driver's modules are copies of their own: a write there never
        // reaches the build's libraries the tools run with.
        for (const char* module : {"libdrvui6.so", "libdrvuilib6.so", "libdrvuires.so"}) {
            struct stat st {};
            const std::string path = f + "/state/fs/c/WINNT/system32/spool/drivers/w32x86/2/" + module;
            ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
            EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << path << " is linked, not copied";
        }
        ASSERT_EQ(runProgram(QVJOB_PATH, run, said), 0) << said;
        const auto after = written();
        for (const auto& [path, stamp] : installed) {
            const auto again = after.find(path);
            EXPECT_TRUE(again != after.end() && again->second == stamp) << path << " was written again";
        }
    }
}

// The same on a spooler printer: reading it under its lock, installed as it
// is, writes nothing; a run that would change it says which file and why.
TEST(ToolEndings, APrinterRunThatChangesNothingPrintsFromAReadOnlyStateFolder)
{
    drvtest::TempDir folder{"readonly-printer"};
    const std::string f = folder.path();
    std::string said;
    fs::create_directories(f + "/ro");
    if (runProgram("unshare -m sh -c 'mount --bind " + f + " " + f + "/ro'", "", said) != 0)
        GTEST_SKIP() << "no private read-only mount here: " << said;
    // `arguments` run with the state folder `state` mounted read-only at ro/.
    const auto readOnlyRun = [&](const std::string& state, const std::string& arguments, std::string& told) {
        return runProgram("unshare -m sh -c 'mount --bind " + f + "/" + state + " " + f + "/ro && mount -o remount,bind,ro " +
                              f + "/ro && touch " + f + "/ro/probe 2>/dev/null; test ! -e " + f + "/ro/probe && exec " +
                              QVJOB_PATH + " run --state " + f + "/ro " + arguments + "'",
                          "", told);
    };
    const std::string driverFolder = "/fs/c/WINNT/system32/spool/drivers/w32x86/2";
    for (const std::string profile : {"postscript", "mono-pclxl", "colour-pcl5e"}) {
        SCOPED_TRACE(profile);
        const std::string document = oneDocument;
        writeFile(f + "/one.job", "printer " + profile + document.substr(document.find('\n')));
        const std::string arguments = "--printer " + profile + " -o " + f + "/out.prn " + f + "/one.job";
        // The run that installs the printer leaves every file as the next run would write it.
        ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state " + arguments, said), 0) << said;
        const std::string printed = readFile(f + "/out.prn");
        fs::remove(f + "/out.prn");
        ASSERT_EQ(readOnlyRun("state", arguments, said), 0) << said;
        EXPECT_EQ(readFile(f + "/out.prn"), printed);
        fs::remove(f + "/out.prn");

        // A driver data file that is not the profile's must be written again.
        const std::string data = driverFolder + "/qv-" + profile + ".dat";
        ASSERT_EQ(runProgram("cp -a " + f + "/state " + f + "/changed", "", said), 0) << said;
        writeFile(f + "/changed" + data, readFile(f + "/changed" + data) + "x");
        EXPECT_EQ(readOnlyRun("changed", arguments, said), toolrun::exitFileProblem) << said;
        EXPECT_TRUE(contains(said, "cannot write the printer's driver data file " + f + "/ro" + data +
                                       ": Read-only file system\n"))
            << said;
        EXPECT_FALSE(fs::exists(f + "/out.prn"));
        fs::remove_all(f + "/changed");
    }
}

// A state folder on a full disk: the run that must install the printer says
// which file it could not write and that the disk is full.
TEST(ToolEndings, AFullStateFolderSaysNoSpaceIsLeft)
{
    drvtest::TempDir folder{"full"};
    const std::string f = folder.path();
    writeFile(f + "/one.job", oneDocument);
    fs::create_directories(f + "/disk");
    std::string said;
    // A small private disk, filled all but a few blocks.
    const int status = runProgram("unshare -m sh -c 'mount -t tmpfs -o size=300k tmpfs " + f +
                                      "/disk || exit 99; dd if=/dev/zero of=" + f +
                                      "/disk/fill bs=1k count=280 2>/dev/null; exec " + QVJOB_PATH + " run --state " +
                                      f + "/disk/state --printer postscript -o " + f + "/out.prn " + f + "/one.job'",
                                  "", said);
    if (status == 99 || contains(said, "unshare: "))
        GTEST_SKIP() << "no private disk here: " << said;
    EXPECT_EQ(status, toolrun::exitFileProblem) << said;
    EXPECT_TRUE(contains(said, f + "/disk/state")) << said;
    EXPECT_TRUE(contains(said, ": No space left on device\n")) << said;
    EXPECT_FALSE(fs::exists(f + "/out.prn"));
}

// A state folder that cannot be made on a read-only disk is named with that
// reason by every run that needs one: the sheet tool's, and the job tool's
// with a printer and on a bare profile.
TEST(ToolEndings, AStateFolderOnAReadOnlyDiskSaysSo)
{
    drvtest::TempDir folder{"readonly-new"};
    const std::string f = folder.path();
    writeFile(f + "/one.job", oneDocument);
    writeFile(f + "/ok.sheet", "ok\n");
    fs::create_directories(f + "/ro");
    std::string said;
    if (runProgram("unshare -m sh -c 'mount --bind " + f + " " + f + "/ro'", "", said) != 0)
        GTEST_SKIP() << "no private read-only mount here: " << said;
    const std::string readOnly = "unshare -m sh -c 'mount --bind " + f + " " + f + "/ro && mount -o remount,bind,ro " +
                                 f + "/ro && exec ";
    const std::string state = f + "/ro/state";
    const struct {
        std::string command;
        std::string said;
    } cases[] = {
        {std::string(UISHEET_PATH) + " --state " + state + " " + f + "/ok.sheet",
         "uisheet: cannot make the state folder " + state + ": Read-only file system\n"},
        {std::string(QVJOB_PATH) + " run --state " + state + " -o " + f + "/x.prn " + f + "/one.job",
         "qvjob: cannot make the state folder " + state + ": Read-only file system\n"},
        {std::string(QVJOB_PATH) + " run --state " + state + " --printer postscript -o " + f + "/x.prn " + f +
             "/one.job",
         "qvjob: the printer postscript in " + state + ": cannot make the state folder " + state +
             ": Read-only file system\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runProgram(readOnly + c.command + "'", "", said), toolrun::exitFileProblem) << said;
        EXPECT_EQ(said, c.said);
    }
    EXPECT_FALSE(fs::exists(f + "/x.prn"));
}

// The sheet's pictures on a full disk: the run says which file and that the
// disk is full, and leaves every picture whole or not there.
TEST(ToolEndings, SheetPicturesOnAFullDiskSayNoSpaceIsLeft)
{
    drvtest::TempDir folder{"fullpages"};
    const std::string f = folder.path();
    writeFile(f + "/ok.sheet", "ok\n");
    fs::create_directories(f + "/disk");
    std::string said;
    const int status = runProgram("unshare -m sh -c 'mount -t tmpfs -o size=100k tmpfs " + f +
                                      "/disk || exit 99; dd if=/dev/zero of=" + f +
                                      "/disk/fill bs=1k count=88 2>/dev/null; " + UISHEET_PATH + " --state " + f +
                                      "/state --pages " + f + "/disk/pages -o " + f + "/out.dm " + f +
                                      "/ok.sheet; echo status $?; ls -a " + f + "/disk/pages; for p in " + f +
                                      "/disk/pages/*.png; do [ -e $p ] || continue; echo picture; tail -c 8 $p | od -An -c; done'",
                                  "", said);
    if (status == 99 || contains(said, "unshare: "))
        GTEST_SKIP() << "no private disk here: " << said;
    EXPECT_TRUE(contains(said, ": No space left on device\nstatus 124\n")) << said;
    EXPECT_TRUE(contains(said, "uisheet: cannot write " + f + "/disk/pages/")) << said;
    EXPECT_FALSE(contains(said, ".part-")) << said;
    // Each picture there ends with its IEND chunk (its CRC after the name).
    std::size_t pictures = 0, whole = 0;
    for (std::size_t at = 0; (at = said.find("picture\n", at)) != std::string::npos; at += 8)
        ++pictures;
    for (std::size_t at = 0; (at = said.find("I   E   N   D", at)) != std::string::npos; at += 4)
        ++whole;
    EXPECT_EQ(whole, pictures) << said;
    EXPECT_FALSE(fs::exists(f + "/out.dm"));
}

TEST(ToolEndings, JobTextMistakesAreRefusedWithTheLineBeforeAnythingIsWritten)
{
    drvtest::TempDir folder{"endings"};
    const std::string f = folder.path();
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"printer postscript\npage\nrect 1 1 2 2\nendpage\n", ":2: a page outside a document (no document line"},
        {"printer postscript\ndocument \"d\"\npage\nendpage\nenddocument\npage\n",
         ":6: a page outside a document (it ended before this line)"},
        {"printer postscript\ndocument \"d\"\nenddocument\n", ":3: the document begun on line 2 has no page"},
        {"printer postscript\ndocument \"d\"\n", ":2: the document has no page"},
        {"printer postscript\ndocument \"d\"\npage\nendpage\nenddocument\ndocument \"e\"\npage\nendpage\nenddocument\n",
         ":6: a second document: the job holds one (line 2 began it)"},
        {"printer postscript\ndocument \"d\"\npage\nset 362/253 1\nendpage\nenddocument\n",
         ":4: set comes after the document began (line 2)"},
    };
    for (const auto& c : cases) {
        writeFile(f + "/mistake.job", c.text);
        std::string said;
        EXPECT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state -o " + f + "/x.prn " + f + "/mistake.job", said),
                  toolrun::exitRefusedInput)
            << c.text;
        EXPECT_TRUE(contains(said, "qvjob: " + f + "/mistake.job" + c.said)) << said;
        EXPECT_EQ(listing(f), (std::set<std::string>{"mistake.job", "state"})) << c.text;
    }
}

// A job on standard input is read as the same file by name is, beyond the
// size a whole text may have.
TEST(ToolEndings, StandardInputIsReadAsAFileIs)
{
    drvtest::TempDir folder{"endings"};
    const std::string f = folder.path();
    std::string text = "printer postscript\ndocument \"big\"\npage\nrect 600 600 1200 1200\n";
    const std::string comment = "# " + std::string(97, 'c') + "\n";
    while (text.size() <= (17u << 20))
        text += comment;
    writeFile(f + "/big.job", text + "endpage\nenddocument\n");
    std::string said;
    ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state -o " + f + "/file.prn " + f + "/big.job", said), 0)
        << said;
    ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state -o " + f + "/stdin.prn - < " + f + "/big.job", said),
              0)
        << said;
    EXPECT_EQ(readFile(f + "/stdin.prn"), readFile(f + "/file.prn"));
}

void throwBadAlloc()
{
    throw std::bad_alloc();
}

// As an allocation failing where no one catches it: the exception escapes a
// function that throws nothing.
void failUncaught(void (*fail)()) noexcept
{
    fail();
}

// Running out of memory, whether an allocation's exception reaches no one or
// the core's memory reserve gives up, says so and ends with its own code;
// the output being written is removed and the run's folder with it.
TEST(ToolEndings, OutOfMemorySaysSoAndEndsWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    drvtest::TempDir folder{"endings"};
    const std::string f = folder.path();
    const auto runOutOfMemory = [&](bool uncaught) {
        ::setenv("TMPDIR", f.c_str(), 1);
        const toolrun::RunGuard guard("qvjob");
        toolrun::OutputFile out(f + "/out.prn");
        writeFile(out.writePath(), "half a printout");
        if (uncaught)
            failUncaught(&throwBadAlloc);
        reportFatalError(2, 101, "gbnewhnd", 148, "");
    };
    for (const bool uncaught : {true, false}) {
        EXPECT_EXIT(runOutOfMemory(uncaught), ::testing::ExitedWithCode(toolrun::exitOutOfMemory),
                    "qvjob: out of memory: the run stopped");
        EXPECT_TRUE(listing(f).empty()) << "neither the part file nor the run's folder is left";
    }
}

// Runs on two printers at once save the same custom form and choose it:
// none fails, and each leaves the DEVMODE it leaves alone. A save that meets
// the name replaces the form where it stands, in one change of the form list,
// so a run on the other printer never reads the list without it or finds it
// at another place (its DEVMODE would lose DM_FORMNAME).
TEST(ToolEndings, CustomFormsSavedByRunsOnTwoPrintersAtOnce)
{
    drvtest::TempDir folder{"endings"};
    const std::string f = folder.path();
    writeFile(f + "/card.sheet", "page 2000\n"
                                 "dialog 8000\ntype 2050 \"Card\"\ntype 11411 \"5\"\ntype 11421 \"7\"\n"
                                 "click 2051\nok\nend\nclick 2016\n"
                                 "choose 2015 \"Card\"\nok\n");
    const char* printers[] = {"mono-pclxl", "colour-pcl5e"};
    const auto sheet = [&](const std::string& state, int i, const std::string& out, std::string& said) {
        return runProgram(UISHEET_PATH, "--state " + state + " --printer " + printers[i % 2] + " -o " + out + " " +
                                            f + "/card.sheet",
                          said);
    };
    for (int i = 0; i < 2; ++i) {
        std::string said;
        ASSERT_EQ(sheet(f + "/solo" + std::to_string(i), i, f + "/solo" + std::to_string(i) + ".dm", said), 0) << said;
    }
    const char* env = std::getenv("QV_STRESS_ROUNDS");
    const int rounds = env && std::atoi(env) > 0 ? std::atoi(env) : 3;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        // A fresh state each round: the first save adds the form, the others
        // meet it saved.
        const std::string state = f + "/round" + std::to_string(round);
        std::vector<std::string> said(8);
        std::vector<int> status(8, -1);
        std::vector<std::thread> runs;
        for (int i = 0; i < 8; ++i)
            runs.emplace_back([&, i] {
                status[i] = sheet(state, i, f + "/run" + std::to_string(i) + ".dm", said[i]);
            });
        for (std::thread& t : runs)
            t.join();
        for (int i = 0; i < 8; ++i) {
            failures += status[i] != 0 || contains(said[i], "could not be saved");
            EXPECT_EQ(status[i], 0) << said[i];
            EXPECT_FALSE(contains(said[i], "could not be saved")) << said[i];
            EXPECT_EQ(readFile(f + "/run" + std::to_string(i) + ".dm"), readFile(f + "/solo" + std::to_string(i % 2) + ".dm"))
                << "round " << round << ", run " << i;
        }
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
