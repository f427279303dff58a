/*
 * Builds a printer key and compares keys. The shorter constructor asks the spooler for the
 * printer's level-2 record, first for its size and then for its contents, and takes the names from
 * it; the longer one stores its arguments as they are. A failed spooler call raises no error and
 * leaves the names as they stood.
 */
#include "GDriverUIPrinterKey.h"

#include "winshim/spooler.h"

#include <vector>

namespace {

RWWString textOf(const WCHAR* s)
{
    return s ? RWWString(s) : RWWString();
}

} // namespace

GDriverUIPrinterKey::GDriverUIPrinterKey(HANDLE printer, const RWWString& printerName, std::int32_t kind)
    : printer_(printer), printerName_(printerName), kind_(kind)
{
    bool openedHere = false;
    if (!printer_) {
        std::u16string name = printerName_.str();
        if (!OpenPrinterW(name.data(), &printer_, nullptr)) {
            // The key stays usable with the given name, a null handle and empty driver and port
            // names.
            printer_ = nullptr;
            return;
        }
        openedHere = true;
    }
    DWORD needed = 0;
    const BOOL probe = GetPrinterW(printer_, 2, nullptr, 0, &needed);
    // The size must cover at least the fixed record, since its fields are read through a cast
    // below.
    if ((probe || GetLastError() == ERROR_INSUFFICIENT_BUFFER) && needed >= sizeof(PRINTER_INFO_2W)) {
        // Kept as pointer-sized words so the record inside is aligned.
        std::vector<void*> buffer((needed + sizeof(void*) - 1) / sizeof(void*));
        auto* bytes = reinterpret_cast<LPBYTE>(buffer.data());
        if (GetPrinterW(printer_, 2, bytes, needed, &needed)) {
            const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(bytes);
            // An empty name from the spooler does not displace the one the caller gave.
            if (info->pPrinterName && *info->pPrinterName)
                printerName_ = textOf(info->pPrinterName);
            driverName_ = textOf(info->pDriverName);
            portName_ = textOf(info->pPortName);
        }
    }
    if (openedHere) {
        ClosePrinter(printer_);
        // A closed handle must not stay in the key: printerHandle() would hand it out and isSame
        // would compare it.
        printer_ = nullptr;
    }
}

GDriverUIPrinterKey::GDriverUIPrinterKey(HANDLE printer, const RWWString& printerName, const RWWString& driverName,
                                         const RWWString& portName, std::int32_t kind)
    : printer_(printer), printerName_(printerName), driverName_(driverName), portName_(portName), kind_(kind)
{
}

GDriverUIPrinterKey::~GDriverUIPrinterKey() = default;

int GDriverUIPrinterKey::isSame(const GPrinterKey& other) const
{
    const auto* o = dynamic_cast<const GDriverUIPrinterKey*>(&other);
    if (!o)
        return 0;
    // The handle counts too, so a key made by name alone differs from one made with an open handle
    // to the same printer.
    return printer_ == o->printer_ && printerName_.str() == o->printerName_.str() && kind_ == o->kind_ &&
                   driverName_.str() == o->driverName_.str() && portName_.str() == o->portName_.str()
               ? 1
               : 0;
}

int GDriverUIPrinterKey::isSameDriver(const GPrinterKey& other) const
{
    const auto* o = dynamic_cast<const GDriverUIPrinterKey*>(&other);
    // Empty names are equal as well: two keys without a driver name match.
    return o && driverName_.str() == o->driverName_.str() ? 1 : 0;
}
