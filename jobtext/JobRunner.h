#pragma once
// Plays a job text through a render session obtained from the driver
// server, as the rendering module would: each entry becomes the session
// call or the command it names. The printer is one of the fixture's
// profiles, written as the driver data file under the state directory.
// The job runs at the resolution of its settings (362/249/323 and 324, the
// printer's first one unless the job sets them), which the printer must
// list; the job's coordinates and widths, 1/600 inch unless a `units` line
// says otherwise, are mapped to it, so a job prints the same page on every
// printer. Before its pen and brush lines a job draws as a device context
// starts: a black pen one unit wide, a white solid brush, black text.
// `font resident NAME SIZE` takes the printer's resident font NAME
// ("NAME Bold" for its bold face), whose symbol set is Windows Latin 1:
// its text is `text enc 4`. A resolution or font the printer lacks refuses
// the job with the line.

#include "JobFailure.h"
#include "JobText.h"
#include "PrinterDescription.h"
#include "Refusal.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class GAttributeComposite;
class GDriverInstance;

namespace renderer {
class StandInFontFilePool;
class StandInPlatformFactory;
class StandInRenderSession;
} // namespace renderer

namespace jobtext {

/// Puts the settings of the DEVMODE file at `path` (a host path, only read)
/// into a job's `settings` for the job's printer (`instance`); empty when
/// done, else why not.
using DevModeReader =
    std::function<std::string(const std::string& path, GDriverInstance& instance, GAttributeComposite& settings)>;

/// Puts a printer's state into a job's session and its `settings` (the
/// profile's, before the job's own entries): a spooler printer's device
/// configuration, stored settings and printer values. Empty when done, else why not.
using PrinterReader = std::function<std::string(renderer::StandInRenderSession& session, GAttributeComposite& settings)>;

struct JobOptions {
    /// Takes the place of the job's output line when not empty.
    std::string outputPath;
    /// Takes the place of the job's printer line when not empty (a profile
    /// the job text may name).
    std::string printer;
    /// Where relative paths of the job text (output, image and font files) lead.
    std::string baseDirectory;
    /// Trace: the visit-log printer, whatever the job names, and the
    /// printer's bytes kept in `JobResult::trace` instead of a file.
    bool trace = false;
    /// How failures name the job text (FILE:LINE: ...); empty: runFile's
    /// path, or no name ("line N: ...") for run.
    std::string jobName;
    /// Refuses a job that names no output file (printer bytes would go to
    /// standard output) when standard output is a terminal.
    bool refuseTerminalOutput = false;
    /// The output channel takes this many bytes, then fails (a full disk).
    std::uint64_t failAfterBytes = UINT64_MAX;
    /// Takes the job text's `devmode FILE` entries, in their place among the
    /// `set` entries, and `devModePath`; without one such an entry refuses the job.
    DevModeReader devModeReader;
    /// A DEVMODE file (a host path) whose settings the job takes before its
    /// own `set` and `devmode` entries, as a first line of the job would;
    /// its refusal names it, not a line. Empty: none.
    std::string devModePath;
    /// When set, the job prints on the printer it reads (its installed
    /// fonts included) rather than on the bare profile, and a printer whose
    /// trays have forms assigned feeds each job from its paper's tray.
    PrinterReader printerReader;
};

struct JobResult {
    /// How the job failed: refused, with nothing printed (its text, a
    /// DEVMODE file, no printer), a file it needed or wrote (the output, the
    /// spool, a file of the state folder; named with the system's reason),
    /// or the printer's first error, with the line whose entry met it.
    JobFailure failure;
    /// The output file's host path (empty for trace runs and stdout).
    std::string outputPath;
    /// Trace runs: everything the printer wrote.
    std::string trace;
    /// What the job prints otherwise than its text says, each with the line
    /// that caused it (0: none): a resident face the printer lacks and the
    /// one it prints in; once per font, the characters it has no glyph for,
    /// which print as empty boxes. The job went through all the same.
    std::vector<Refusal> notices;
    /// Names left in the platform's temporary folder after the job.
    std::vector<std::string> leftTemporaryFiles;
};

/// What a process of the rendering module sets up once: the platform
/// factory (the only one: make one environment at a time), the class
/// registrations of the stand-ins and the output provider. Jobs may run on
/// several threads at once.
class JobEnvironment {
public:
    /// `stateDirectory` holds the driver data files and the printer values.
    explicit JobEnvironment(const std::string& stateDirectory);
    ~JobEnvironment();
    JobEnvironment(const JobEnvironment&) = delete;
    JobEnvironment& operator=(const JobEnvironment&) = delete;

    /// Empty when usable; else why not (a state folder that cannot be made
    /// is named with the system's reason, and each job's result says it as
    /// a file problem).
    const std::string& error() const noexcept { return error_; }
    renderer::StandInPlatformFactory& platform() noexcept { return *platform_; }
    renderer::StandInFontFilePool& fontFilePool() noexcept { return *pool_; }

    /// Plays `text`; never throws on bad input.
    JobResult run(const std::string& text, const JobOptions& options);
    /// Plays the job text in the file `path` as run does, reading it once a
    /// page at a time, so a long job's text is never held in memory. A
    /// refused text prints nothing, as run's: the output goes to a part file
    /// until the job ends, and an output written in place is not begun
    /// before the whole text is checked.
    JobResult runFile(const std::string& path, const JobOptions& options);

private:
    /// Puts error_ into `result`: a file problem for the state folder, else a refusal.
    void refuseAll(JobResult& result, const std::string& jobName) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    renderer::StandInPlatformFactory* platform_ = nullptr;
    renderer::StandInFontFilePool* pool_ = nullptr; // owned by the core once published
    std::string error_;
    bool stateFolderProblem_ = false;
};

/// Whether a printer (profile) of that name exists.
bool isKnownProfile(const std::string& name);
/// Puts a `set` entry's value into `settings` (replacing the value, or a
/// group in the way, under its key path).
void applySetting(GAttributeComposite& settings, const JobEntry& setEntry);
/// Puts `value` into `settings` under the key path `keys` (a group and a
/// key at least), as a `set` entry of that value does.
void setValue(GAttributeComposite& settings, std::initializer_list<std::uint32_t> keys, std::int16_t value);

} // namespace jobtext
