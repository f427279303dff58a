#pragma once
// The one reader of DEVMODE files (include/GDevModeFileHeader.h) both tools
// use: a file given on the command line, named by a job text, or piped in.
// Outside input: bounded to the largest file the header allows, its header
// checked against its size, and the DEVMODE checked against its own sizes
// before anything reads it. Both tools take or refuse a file alike, with
// the same words.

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
/// file, a folder or device does not). The error is "cannot read it: " with
/// the system's reason (or "not a file", or the size limit), the header's
/// fault, or devModeFault's. Needs the platform services (GOSFactory) the
/// interface module makes, to restore a private settings tree.
DevModeFileRead readDevModeFileBytes(const std::string& path);

/// Why the DEVMODE of `length` bytes at `dm` (what a DEVMODE file holds after
/// its header) is refused; empty when it is taken. Refused: fewer bytes than
/// reach dmFields, a public part (dmSize) that does not, dmSize plus
/// dmDriverExtra past its bytes, a version older than 0x30A, and this
/// driver's own DEVMODE whose private settings do not restore.
std::string devModeFault(const std::uint8_t* dm, std::size_t length);

/// Whether `dm` is this driver's whole DEVMODE, its private area included
/// (whatever printer model it names).
bool isOwnDevMode(const std::uint8_t* dm, std::size_t length);
/// Whether `dm` is this driver's own DEVMODE with a settings tree stored in
/// its private data (else its public fields are all it gives).
bool holdsPrivateSettings(const std::uint8_t* dm, std::size_t length);

} // namespace qvjob
