#pragma once
// The printer key of the printer-interface module: what an entry point was
// given (a printer handle, a printer name or both), completed from the
// spooler's level-2 printer information. The driver server compares keys
// to find the per-printer object bound to a printer.

#include "GPrinterKey.h"
#include "RWWString.h"

#include "winshim/types.h"

#include <cstdint>

class GDriverUIPrinterKey : public GPrinterKey {
public:
    /// From what the caller gave. Without a handle the printer is opened by
    /// name for the question and closed again; a handle given is never
    /// closed. When the spooler answers, its printer, driver and port names
    /// replace the name given; otherwise the driver and port names stay
    /// empty.
    GDriverUIPrinterKey(HANDLE printer, const RWWString& printerName, std::int32_t kind);
    /// All five values as they are, without asking the spooler.
    GDriverUIPrinterKey(HANDLE printer, const RWWString& printerName, const RWWString& driverName,
                        const RWWString& portName, std::int32_t kind);
    ~GDriverUIPrinterKey() override;

    /// 1 when handle, the three names (case-sensitive) and kind are equal.
    int isSame(const GPrinterKey& other) const override;
    /// 1 when the driver names are equal.
    int isSameDriver(const GPrinterKey& other) const override;

    HANDLE printerHandle() const noexcept { return printer_; }
    const RWWString& printerName() const noexcept { return printerName_; }
    const RWWString& driverName() const noexcept { return driverName_; }
    const RWWString& portName() const noexcept { return portName_; }
    std::int32_t kind() const noexcept { return kind_; }

private:
    HANDLE printer_ = nullptr;
    RWWString printerName_;
    RWWString driverName_;
    RWWString portName_;
    std::int32_t kind_ = 0;
};
