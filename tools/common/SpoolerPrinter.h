#pragma once
// A job tool printer as a printer of the Windows stand-in's spooler: made
// from its profile on first use, as installing the driver would, in the
// stand-in's state folder. The sheet tool and the job tool both open their
// printer this way, so the job prints on the printer the sheets configured.

#include "winshim/control.h"

#include <string>

namespace qvprinter {

/// The spooler's names for a profile's printer ("QV mono-pclxl" and its
/// driver and data file). Its lock is GPrinterDataLock of `name`.
winshim::PrinterSetup printerSetup(const std::string& profile);

/// With the stand-in pointed at its state folder (winshim::setStateDir) and
/// the printer's lock held: puts the driver's modules and the profile's
/// driver data file into the driver's folder and adds the printer (its
/// printer data and stored DEVMODE kept when it is there already). A file
/// that holds what it would write is left alone, so a printer installed as
/// it is needs no write (its state folder may be read-only). `driverFolder`
/// gets the driver folder's host path. Empty when done, else what failed:
/// a file or folder that could not be made or written starts "cannot "
/// and names it, with the system's reason.
std::string installPrinter(const std::string& profile, const winshim::PrinterSetup& setup,
                           std::string& driverFolder);

/// Why the state folder `folder` cannot be changed (": the state folder
/// ... cannot be written (Read-only file system)", a full disk likewise),
/// for a message that says a state change failed; empty when it can.
std::string stateFolderProblem(const std::string& folder);

} // namespace qvprinter
