#pragma once
// An output file of the tools (a job's printer bytes, a sheet's DEVMODE, a
// picture of a sheet), written whole or not at all. A regular file, or a
// name not there yet, is written as ".NAME.part-PID-N" beside it and
// renamed into place by commit(), so a failed or interrupted run leaves the
// earlier file as it was; a symbolic link leads to the file it names;
// anything else (a device, a FIFO) is written in place, as a printer port
// or a pipe to a reader takes it. A name for one of the process's open
// descriptors ("-", /dev/stdout, /dev/fd/N) is written to that descriptor
// as it stands, so a pipe or a file opened for appending takes the bytes
// as the shell gave it. The part file is locked while the run lives: part
// files no run holds any more are removed when the next run writes the
// same output.

#include <string>
#include <string_view>

namespace toolrun {

class OutputFile {
public:
    /// Whether putting this output in place ends the run's work: interrupts
    /// that come after it no longer undo the run (see commit).
    enum class Last : bool { no, yes };

    /// Decides where the bytes for `path` go, and makes the part file (an
    /// empty one, locked) when they go beside it; error() says why not.
    explicit OutputFile(const std::string& path);
    /// Removes the part file when it was not committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// The path as the user gave it.
    const std::string& path() const noexcept { return path_; }
    /// Where the bytes are to be written: the part file, the target itself,
    /// or "/dev/fd/N" for a descriptor of the process (written as it stands).
    const std::string& writePath() const noexcept { return writePath_; }
    bool inPlace() const noexcept { return writePath_ == target_; }
    /// Why the part file could not be made ("cannot create PATH: reason");
    /// empty when the bytes have their place.
    const std::string& error() const noexcept { return error_; }

    /// Puts the written part file in place (keeping an earlier file's
    /// permissions); "" when done, else what failed and why: a part file
    /// that is gone (its folder removed, or taken by another run) is a
    /// failure. For the Last output, an interrupt that came before it is
    /// put in place ends the run with nothing put in place; one that comes
    /// after is put aside, and the run ends done.
    std::string commit(Last last = Last::yes);
    /// Removes the part file (nothing is changed in place).
    void discard();

    /// Writes `bytes` as a whole output file: "" when done, else what
    /// failed, naming the file and the system's reason.
    static std::string write(const std::string& path, std::string_view bytes, Last last = Last::yes);

private:
    std::string path_;
    std::string target_;
    std::string writePath_;
    std::string error_;
    int partLock_ = -1;
    int watchSlot_ = -1;
    bool done_ = false;
};

} // namespace toolrun
