#pragma once
// A DEVMODE file (include/GDevModeFileHeader.h) as a job's settings: the
// reader of the job text's `devmode FILE` entries (and of `--devmode`).

#include <cstdint>
#include <string>
#include <vector>

class GAttributeComposite;
class GDriverInstance;

namespace qvjob {

/// The "set" entries of the DEVMODE in `bytes` (a whole file): the
/// orientation, copies and duplex its fields mark, one per line; false with
/// `error` set for a file that is not a sound DEVMODE file.
bool devModeSettings(const std::vector<std::uint8_t>& bytes, std::string& entries, std::string& error);

/// Puts the settings of the DEVMODE file at `path` (only read) into a job's
/// `settings` for its printer `instance`. This driver's own DEVMODE gives
/// its whole settings tree, read through the DEVMODE class (its public
/// fields merged in), every document group replacing the job's; another
/// driver's DEVMODE gives what devModeSettings reads. Empty when done, else why not.
std::string readDevModeFile(const std::string& path, GDriverInstance& instance, GAttributeComposite& settings);
/// readDevModeFile for a DEVMODE file's bytes, already read.
std::string applyDevModeFile(const std::vector<std::uint8_t>& bytes, GDriverInstance& instance,
                             GAttributeComposite& settings);

} // namespace qvjob
