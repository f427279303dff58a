#pragma once
// The printers fuzz targets run against: added to the stand-in spooler
// once per process, with data the user may write, and opened. Fuzz support
// only; nothing in a product links it.

#include "RWWString.h"

#include "winshim/control.h"
#include "winshim/spooler.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace fuzzprinter {

/// Adds the printer `setup` describes, its data writable with use access,
/// and opens it with `access` (0: the default rights). Aborts when either
/// step fails: a target without its printer would test nothing.
inline HANDLE addAndOpen(winshim::PrinterSetup setup, DWORD access = 0)
{
    setup.userCanWriteData = true;
    if (!winshim::addPrinter(setup))
        std::abort();
    PRINTER_DEFAULTSW rights{nullptr, nullptr, access};
    HANDLE handle = nullptr;
    if (OpenPrinterW(setup.name.data(), &handle, access != 0 ? &rights : nullptr) == 0)
        std::abort();
    return handle;
}

/// A UI object of class `UI` bound to `handle`, the printer `setup` added.
template <typename UI> std::unique_ptr<UI> uiFor(HANDLE handle, const winshim::PrinterSetup& setup)
{
    return std::make_unique<UI>(handle, RWWString(setup.name.c_str()), RWWString(setup.driverName.c_str()),
                                RWWString(setup.portName.c_str()));
}

} // namespace fuzzprinter
