#pragma once
// The one reader of DEVMODE files (include/GDevModeFileHeader.h) both tools
// use: a file given on the command line, named by a job text, or piped in.
// Outside input: bounded to the largest file the header allows, and its
// header checked against its size before anything reads the DEVMODE.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvjob {

struct DevModeFileRead {
    std::vector<std::uint8_t> bytes; ///< the whole file, header included, when read
    std::string error;               ///< why not; empty when read
    bool fileProblem = false;        ///< the file could not be read (else its contents are refused)
};

/// Reads the DEVMODE file at `path` ("-": standard input; a FIFO reads as a
/// file, a folder or device does not). The error is "cannot read the file:
/// " with the system's reason (or "not a file", or the size limit), or the
/// header's fault.
DevModeFileRead readDevModeFileBytes(const std::string& path);

} // namespace qvjob
