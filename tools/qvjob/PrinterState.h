#pragma once
// What a job printed on a spooler printer takes from it: read once, under
// the printer's lock, through the interface module, before the job's own
// platform services replace the module's. The device configuration the
// device sheet stored (installed options and form-to-tray assignments),
// the printer's DEVMODE, every DEVMODE the job names merged and validated
// against the printer as an application's would be, and the printer
// values of its installed fonts.

#include "JobRunner.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GAttributeComposite;

namespace qvjob {

class PrinterState {
public:
    /// Opens the printer `profile` stands for in the stand-in's state folder
    /// `stateDirectory` (installing it on first use) and reads it; the
    /// DEVMODE files `devModeFiles` (host paths) are merged against it.
    /// error() says what failed.
    PrinterState(const std::string& stateDirectory, const std::string& profile,
                 const std::vector<std::string>& devModeFiles);
    ~PrinterState();
    PrinterState(const PrinterState&) = delete;
    PrinterState& operator=(const PrinterState&) = delete;

    const std::string& error() const noexcept { return error_; }
    /// Whether the error is the state folder's (it cannot be made, read or
    /// written), not the printer's.
    bool errorIsFileProblem() const noexcept { return fileProblem_; }
    /// The driver folder's host path (where the installed fonts' files are).
    const std::string& driverFolder() const noexcept { return driverFolder_; }

    /// The job options' printer reader: the printer's device configuration
    /// and its DEVMODE's settings into the job's settings, its values into
    /// the session.
    jobtext::PrinterReader reader() const;
    /// The job options' DEVMODE reader: a DEVMODE file the job names, as the
    /// printer gave it back merged.
    jobtext::DevModeReader devModeReader() const;

private:
    /// Puts the printer's stored watermark definitions over whatever the
    /// settings took from a DEVMODE, and its users' saved paper sizes
    /// into their custom-size list.
    void keepPrinterData(GAttributeComposite& settings) const;

    std::string error_;
    bool fileProblem_ = false;
    std::string driverFolder_;
    /// The printer's own DEVMODE, and each named file's merged one, as DEVMODE files.
    std::vector<std::uint8_t> printerDevMode_;
    std::map<std::string, std::vector<std::uint8_t>> merged_;
    std::map<std::string, std::string> refused_;
    std::unique_ptr<GAttributeComposite> device_;
    std::unique_ptr<GAttributeComposite> watermarks_;
    std::unique_ptr<GAttributeComposite> userSizes_;
    std::map<std::string, std::pair<char, std::string>> values_;
};

/// The `devmode` files the job text in the file `path` names, as host paths
/// (relative ones under `baseDirectory`, as the job runner takes them).
std::vector<std::string> jobDevModeFiles(const std::string& path, const std::string& baseDirectory);

} // namespace qvjob
