#pragma once
// A fresh state directory of the Windows stand-in for each test, with the
// driver's folder filled the way the spooler's installation fills it: the
// interface module (linked, so loading it again by path finds the module
// already in the process), the resource-library stand-in and the data files
// of fixture printers, each installed as a stand-in printer.

#include "PrinterFixture.h"
#include "TempDir.h"

#include "winshim/control.h"

#include <cstdint>
#include <string>

namespace drvuitest {

/// The driver's folder as the spooler names it.
inline constexpr const char16_t* driverFolder = u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2";

class StandInState {
public:
    /// Makes the folder and points the stand-in at it.
    StandInState();
    /// Points the stand-in back at its default and removes the folder.
    ~StandInState();
    StandInState(const StandInState&) = delete;
    StandInState& operator=(const StandInState&) = delete;

    const std::string& path() const noexcept { return dir_.path(); }
    /// The host path of a Windows path (empty when unmappable).
    std::string host(const std::u16string& windowsPath) const;
    /// Puts a host file into the driver's folder under `leaf`: a hard link
    /// when it can (the same file, so the loader sees one module), else a copy.
    bool installModule(const std::string& hostFile, const std::string& leaf) const;
    /// The interface module and the resource-library stand-in.
    bool installDriverFiles() const;
    /// The application-flags component beside the module.
    bool installAppFlags() const;
    /// The flags the component answers to every program.
    bool setApplicationFlags(std::uint32_t flags) const;

    /// Writes the printer's data file into the driver's folder (through the
    /// platform services installed) and adds a stand-in printer using it,
    /// with its "Base" printer data when the description names one.
    bool installPrinter(const drvtest::PrinterDescription& description, winshim::PrinterSetup setup) const;

private:
    drvtest::TempDir dir_{"drvui"};
};

/// Printer data written while it lives is kept in memory and dropped at its
/// end, so the printers' data is again what was stored before: a fuzz input
/// starts from the same printer without one written and read back.
class DiscardedPrinterData {
public:
    DiscardedPrinterData() = default;
    ~DiscardedPrinterData() { hold_.discard(); }
    DiscardedPrinterData(const DiscardedPrinterData&) = delete;
    DiscardedPrinterData& operator=(const DiscardedPrinterData&) = delete;
    bool held() const noexcept { return hold_.held(); }

private:
    winshim::StateHold hold_;
};

} // namespace drvuitest
