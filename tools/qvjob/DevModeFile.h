#pragma once
// A DEVMODE file (include/GDevModeFileHeader.h) as a job's settings: the
// reader of the job text's `devmode FILE` entries (and of `--devmode`).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class GAttributeComposite;
class GDriverInstance;

namespace qvjob {

/// A setting a DEVMODE's public fields give a job: a value under a group's key.
struct DevModeSetting {
    std::uint32_t group;
    std::uint32_t key;
    std::int16_t value;
    friend bool operator==(const DevModeSetting&, const DevModeSetting&) = default;
};

/// Why the DEVMODE file `bytes` (a whole file) is refused: its header's
/// fault or devModeFault's; empty when it is taken.
std::string devModeFileRefusal(const std::vector<std::uint8_t>& bytes);

/// The settings the public fields of the DEVMODE of `length` bytes at `dm`
/// mark (read through GDevModeView): its orientation, copies and duplex.
std::vector<DevModeSetting> publicSettings(const std::uint8_t* dm, std::size_t length);

/// Puts the settings of the DEVMODE file at `path` (only read) into a job's
/// `settings` for its printer `instance`. This driver's own DEVMODE gives
/// its whole settings tree, read through the DEVMODE class (its public
/// fields merged in), every document group replacing the job's; another
/// driver's DEVMODE gives its publicSettings. Empty when done, else why not.
std::string readDevModeFile(const std::string& path, GDriverInstance& instance, GAttributeComposite& settings);
/// readDevModeFile for a DEVMODE file's bytes, already read.
std::string applyDevModeFile(const std::vector<std::uint8_t>& bytes, GDriverInstance& instance,
                             GAttributeComposite& settings);

} // namespace qvjob
