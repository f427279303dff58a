#pragma once
// A DEVMODE file (include/GDevModeFileHeader.h) as job-text settings: the
// orientation, copies and duplex the DEVMODE's fields mark.

#include <cstdint>
#include <string>
#include <vector>

namespace qvjob {

/// The "set" entries of the DEVMODE in `bytes` (a whole file), one per
/// line; false with `error` set for a file that is not a sound DEVMODE file.
bool devModeSettings(const std::vector<std::uint8_t>& bytes, std::string& entries, std::string& error);

} // namespace qvjob
