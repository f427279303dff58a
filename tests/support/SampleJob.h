#pragma once
// The sample job: the fixture's monochrome PCL XL printer is written as a
// driver data file, a render session for it is obtained from the driver
// server, a two-page job is recorded through it and the printer writes the
// job's output file. Used by the driver server's end-to-end test alone.

#include <string>

namespace drvjob {

struct SampleJobOptions {
    /// Where the printer's driver data file is written; a private folder
    /// of the platform (removed afterwards) when empty.
    std::string stateDirectory;
    /// The host path of the output file.
    std::string outputPath;
};

/// Records the job and writes the output file; an empty string on success,
/// else what went wrong.
std::string recordSampleJob(const SampleJobOptions& options);

} // namespace drvjob
