/*
 * Connects the platform services to this module's GPrinterUI objects: it makes them from printer
 * keys and, given a driver instance, casts back to reach the printer behind it. An instance or key
 * of another kind yields null or an empty path. createPlatformServices must run before code that
 * relies on GOSFactory::instance.
 */
#include "GDriverUIOSFactory.h"

#include "GDriverUIPrinterKey.h"
#include "GPrinterUI.h"

#include "winshim/spooler.h"

#include <new>
#include <vector>

GDriverUIOSFactory::GDriverUIOSFactory() = default;

GDriverUIOSFactory::~GDriverUIOSFactory() = default;

GInterfaceSession* GDriverUIOSFactory::createInterfaceSession(const GPrinterKey& key)
{
    const auto* k = dynamic_cast<const GDriverUIPrinterKey*>(&key);
    if (!k)
        return nullptr;
    auto* ui = new (std::nothrow)
        GPrinterUI(k->printerHandle(), k->printerName(), k->driverName(), k->portName());
    return ui;
}

RWWString GDriverUIOSFactory::dataFilePath(GDriverInstance* instance)
{
    auto* ui = dynamic_cast<GPrinterUI*>(instance);
    if (!ui)
        return RWWString();
    RWWString name;
    HANDLE printer = nullptr;
    std::int32_t reserved = 0;
    ui->keyInfo(name, printer, reserved);
    bool openedHere = false;
    if (!printer) {
        // OpenPrinterW takes a writable string, hence the local copy.
        std::u16string n = name.str();
        if (!OpenPrinterW(n.data(), &printer, nullptr))
            return RWWString();
        openedHere = true;
    }
    RWWString path;
    DWORD needed = 0;
    // Asking without a buffer normally fails with ERROR_INSUFFICIENT_BUFFER and leaves the size in
    // `needed`; another error ends with an empty path.
    const BOOL probe = GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if ((probe || GetLastError() == ERROR_INSUFFICIENT_BUFFER) && needed >= sizeof(DRIVER_INFO_2W)) {
        // Pointer-sized words, so the record inside is aligned.
        std::vector<void*> words((needed + sizeof(void*) - 1) / sizeof(void*));
        auto* bytes = reinterpret_cast<LPBYTE>(words.data());
        if (GetPrinterDriverW(printer, nullptr, 2, bytes, needed, &needed)) {
            const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(bytes);
            if (info->pDataFile)
                path = RWWString(info->pDataFile);
        }
    }
    // A handle that came from the UI object stays open, since it is not this method's to close.
    if (openedHere)
        ClosePrinter(printer);
    return path;
}

HANDLE GDriverUIOSFactory::printerHandle(GDriverInstance* instance)
{
    auto* ui = dynamic_cast<GPrinterUI*>(instance);
    return ui ? ui->printerHandle() : nullptr;
}

void createPlatformServices()
{
    if (GOSFactory::instance())
        return;
    // When the allocation fails no instance is set, so a later call tries again.
    if (auto* factory = new (std::nothrow) GDriverUIOSFactory)
        GOSFactory::setInstance(factory);
}
