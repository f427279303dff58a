#pragma once
// An output file of the tools (a job's printer bytes, a sheet's DEVMODE),
// written whole or not at all. A regular file, or a name not there yet, is
// written as ".NAME.part-PID-N" beside it and renamed into place by
// commit(), so a failed or interrupted run leaves the earlier file as it
// was; a symbolic link leads to the file it names; anything else (a
// device, a FIFO) is written in place, as a printer port or a pipe to a
// reader takes it. Part files of runs whose process is gone are removed
// when the next run writes the same output. "-" is standard output.

#include <string>
#include <string_view>

namespace renderer {

class OutputFile {
public:
    /// Decides where the bytes for `path` go; nothing is made yet.
    explicit OutputFile(const std::string& path);
    /// Removes the part file when it was not committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// The path as the user gave it.
    const std::string& path() const noexcept { return path_; }
    /// Where the bytes are to be written: the part file, or the target itself.
    const std::string& writePath() const noexcept { return writePath_; }
    bool inPlace() const noexcept { return writePath_ == target_; }

    /// Puts the written part file in place (keeping an earlier file's
    /// permissions); "" when done, else what failed and why.
    std::string commit();
    /// Removes the part file (nothing is changed in place).
    void discard();

    /// Writes `bytes` as a whole output file: "" when done, else what
    /// failed, naming the file and the system's reason.
    static std::string write(const std::string& path, std::string_view bytes);

private:
    std::string path_;
    std::string target_;
    std::string writePath_;
    int watchSlot_ = -1;
    bool done_ = false;
};

} // namespace renderer
