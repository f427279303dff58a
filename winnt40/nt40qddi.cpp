// Printer-interface entry points of drvui6, its start-up and shutdown, and
// the document-event table. Every entry point binds the per-printer object
// through the driver server, calls one operation of it and gives it back;
// nothing thrown below crosses an entry point.

#include "DriverRecords.h"
#include "GDriverUIModule.h"
#include "GDriverUIOSFactory.h"
#include "GDriverUIPrinterKey.h"
#include "GPelorixProvider.h"
#include "GPrinterUI.h"

#include "GDriverServer.h"
#include "GFatalError.h"
#include "GLock.h"
#include "GMemoryReserve.h"
#include "GProviderRegistry.h"
#include "GUnicodeConverter.h"

#include "winshim/dllmain.h"

#include <clocale>
#include <cstring>
#include <new>
#include <typeinfo>

// Arguments come in through C entry points and go on to a GPrinterUI session that the driver
// server hands out. How long a session is held differs: withPrinter() holds it for one call, a
// property sheet from INIT to DESTROY through UserData, and a device context from CREATEDCPRE to
// DELETEDC through the table, keyed by printer handle. moduleState holds the server, the table,
// its lock and the provider; until processAttach() has set the server, bindings come back empty
// and the calls answer their failure value. processDetach() takes all this down in an order that
// matters.
#define DRVUI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace nt40;

constexpr const char* sourceFile = ".\\winnt40\\nt40qddi";
constexpr std::uint32_t memoryReserveBytes = 1024;

// Constant-initialised: the module's load hook may run DllMain before the
// module's other static objects are constructed.
constinit GDriverUIModuleState moduleState;
constinit char startupSteps[96] = {};

// ---- Binding ---------------------------------------------------------------------

RWWString nameOf(LPCWSTR name)
{
    // A null name becomes the empty string, so callers that know the printer only by its handle
    // can pass nullptr.
    return name ? RWWString(name) : RWWString();
}

// One binding of a printer's object, given back when it ends (unless kept).
class Binding {
public:
    // Failure is not thrown: without a server, a session or a session of the right type, ui()
    // stays null, and callers must test it before use.
    Binding(HANDLE printer, const RWWString& name)
    {
        GDriverServer* server = moduleState.server;
        if (!server)
            return;
        auto* key = new GDriverUIPrinterKey(printer, name, 0);
        std::int32_t handle = 0;
        GInterfaceSession* session = server->acquireInterfaceSession(key, handle);
        if (!session)
            return;
        // Stored before the type is tested, so that release() can give back a session that turns
        // out not to be a GPrinterUI.
        handle_ = handle;
        ui_ = dynamic_cast<GPrinterUI*>(session);
        if (!ui_)
            release();
    }
    ~Binding() { release(); }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    GPrinterUI* ui() const noexcept { return ui_; }
    std::int32_t handle() const noexcept { return handle_; }
    /// The binding outlives this object (a sheet or a device context).
    void keep() noexcept { handle_ = 0; }
    // A zero handle means nothing is owed. Clearing it makes a second call harmless, such as the
    // destructor's after the constructor has already released, and keep() uses the same zero to
    // leave the session held.
    void release()
    {
        if (handle_ != 0 && moduleState.server)
            moduleState.server->releaseInterfaceSession(handle_);
        handle_ = 0;
    }

private:
    GPrinterUI* ui_ = nullptr;
    std::int32_t handle_ = 0;
};

// Binds, calls `call(ui)` and gives back; `failure` when nothing is bound or
// something is thrown.
template <typename R, typename Call> R withPrinter(HANDLE printer, LPCWSTR name, R failure, Call call) noexcept
{
    // Building the name and binding are inside the try as well, so running out of memory there
    // also answers `failure`.
    try {
        Binding binding(printer, nameOf(name));
        if (!binding.ui())
            return failure;
        // The session is given back by the Binding's destructor, after the call has produced its
        // result.
        return call(*binding.ui());
    } catch (...) {
        return failure;
    }
}

// ---- The document-event table's lock ---------------------------------------------

void lockTable(int line)
{
    // A lock that was never made is treated like one that cannot be taken. The callers pass fixed
    // numbers as `line`, so these do not follow edits to this file.
    GLock* lock = moduleState.lock.load();
    if (!lock || lock->acquire() != 0)
        reportFatalError(2, 301, sourceFile, line, "");
}

void unlockTable(int line)
{
    GLock* lock = moduleState.lock.load();
    // Only releaseFailed counts as an error here, whereas lockTable() takes any nonzero answer of
    // acquire() as one.
    if (!lock || lock->release() == GLock::releaseFailed)
        reportFatalError(2, 302, sourceFile, line, "");
}

// Keeps the module loaded while device contexts exist (called under the lock).
void holdSelf()
{
    // One extra load serves all device contexts together: the first sets selfLoad, and
    // DrvDocumentEvent frees it when the table becomes empty.
    if (moduleState.selfLoad || !moduleState.instance)
        return;
    WCHAR path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(moduleState.instance, path, MAX_PATH);
    // An answer of MAX_PATH means the path was cut, and a cut path could name another file. The
    // module is then not held and the event goes on; the next CREATEDCPRE tries again.
    if (n == 0 || n >= MAX_PATH)
        return;
    moduleState.selfLoad = LoadLibraryW(path);
}

// Property-sheet binding: from INIT to DESTROY, the object in UserData.
template <typename Sheet> LONG sheetCall(PROPSHEETUI_INFO* info, HANDLE printer, LPARAM lParam, Sheet sheet) noexcept
{
    GPrinterUI* ui = nullptr;
    try {
        if (info->Reason == PROPSHEETUI_REASON_INIT) {
            Binding binding(printer, RWWString());
            if (!binding.ui())
                return 0;
            ui = binding.ui();
            // Later messages bring only UserData, so the object itself carries the handle that
            // DESTROY needs to give the session back.
            ui->setServerHandle(binding.handle());
            info->UserData = reinterpret_cast<UINT_PTR>(ui);
            const LONG result = sheet(*ui, info, lParam);
            // Comes after the sheet call on purpose: if that throws, the Binding still owns the
            // session and returns it.
            binding.keep();
            return result;
        }
        ui = reinterpret_cast<GPrinterUI*>(info->UserData);
        // A failed INIT leaves no object; the sheet may still send DESTROY.
        if (!ui)
            return -1;
        const LONG result = sheet(*ui, info, lParam);
        if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
            // Read and cleared before the release, because the object may be gone after it. With
            // UserData zero, a message after DESTROY gets -1 and does not reach the old object.
            const std::int32_t handle = ui->serverHandle();
            ui->setServerHandle(0);
            info->UserData = 0;
            if (moduleState.server && handle != 0)
                moduleState.server->releaseInterfaceSession(handle);
        }
        return result;
    } catch (...) {
        // The binding of an INIT that threw was given back by its Binding.
        if (info->Reason == PROPSHEETUI_REASON_INIT)
            info->UserData = 0;
        return -1;
    }
}

// ---- Start-up and shutdown ------------------------------------------------------------

void step(const char* name)
{
    // Appends to the text already there: "factory" and then "reserve" give "factory,reserve". The
    // bounds keep one byte for the terminator, so a text longer than 95 characters is cut; the
    // seven steps of a full start take 49.
    std::size_t at = std::strlen(startupSteps);
    if (at != 0 && at + 1 < sizeof startupSteps)
        startupSteps[at++] = ',';
    for (; *name && at + 1 < sizeof startupSteps; ++name)
        startupSteps[at++] = *name;
    startupSteps[at] = 0;
}

// The order counts: the factory must exist before it can take the module handle and make the
// table's lock. A step is noted once it is done, so a text ending in "reserve" shows that the
// attach stopped at the server.
BOOL processAttach(HINSTANCE instance)
{
    startupSteps[0] = 0;
    moduleState.instance = instance;
    createPlatformServices();
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return FALSE;
    step("factory");
    installMemoryReserve(memoryReserveBytes);
    step("reserve");
    factory->setModuleHandle(instance);
    GDriverServer* server = GDriverServer::create();
    // The server just answered must also be the one instance() reports; otherwise the attach is
    // refused before anything is stored in moduleState.server.
    if (server != GDriverServer::instance() || !server)
        return FALSE;
    // A server that outlived an earlier load of this module has no locks.
    server->ensureLocks();
    moduleState.server = server;
    step("server");
    moduleState.table = new (std::nothrow) GDocumentEventTable;
    if (!moduleState.table)
        return FALSE;
    step("table");
    // lockTable() and unlockTable() report a fatal error without this lock, so it must be in place
    // before the first document event.
    factory->ensureLock(moduleState.lock);
    step("lock");
    moduleState.provider = new (std::nothrow) GPelorixProvider;
    // The provider is optional: if it cannot be allocated, the attach still succeeds and
    // "provider" is absent from the step text.
    if (moduleState.provider) {
        static_cast<void>(
            GProviderRegistry::instance().registerProvider(moduleState.provider, GPelorixProvider::registeredName, 0));
        step("provider");
    }
    // The low byte of the language identifier picks the branch. Japanese, 0x0411, gives 0x11 and
    // sets every locale category; US English, 0x0409, gives 0x09 and sets character handling only,
    // so number and date formats stay as they were.
    const unsigned primary = GetSystemDefaultLangID() & 0xFFu;
    if (primary == 0x04 || primary == 0x11 || primary == 0x12)
        crt_setlocale(LC_ALL, ".ACP");
    else
        crt_setlocale(LC_CTYPE, ".ACP");
    step("locale");
    return TRUE;
}

// The table, lock, server and provider may each be null here, so an attach that stopped part way
// can be taken down too.
void processDetach()
{
    delete moduleState.table;
    moduleState.table = nullptr;
    delete moduleState.lock.exchange(nullptr);
    if (GDriverServer* server = moduleState.server) {
        // Sessions end while the provider, the factory and the server's locks still exist; those
        // go further down.
        static_cast<void>(server->dropCachedSessions());
        server->destroyAllSessions();
    }
    if (moduleState.provider) {
        // Taken out of the registry before the delete, so the registry is not left with a pointer
        // to a dead provider.
        static_cast<void>(GProviderRegistry::instance().unregisterProvider(GPelorixProvider::registeredName));
        delete moduleState.provider;
        moduleState.provider = nullptr;
    }
    moduleState.instance = nullptr;
    removeMemoryReserve();
    // Nothing the core keeps may point into this module once it is unloaded:
    // the converter's lock, the factory (and its global lock) and the
    // server's table locks are all of this module's making.
    GUnicodeConverter::destroyInstance();
    GOSFactory* factory = GOSFactory::instance();
    // The exact type is compared, so a factory of another class, even a derived one, is left to
    // whoever made it.
    if (factory && typeid(*factory) == typeid(GDriverUIOSFactory))
        delete factory;
    // The server object is not deleted, only its locks, so a later load can meet it again and has
    // to call ensureLocks().
    if (GDriverServer* server = moduleState.server)
        server->dropLocks();
    moduleState.server = nullptr;
}

} // namespace

GDriverUIModuleState& driverUIModule() noexcept
{
    return moduleState;
}

DRVUI_EXPORT const char* drvui6_startupSteps()
{
    // Points into the module's own buffer: the caller must not free it or use it after the module
    // is unloaded.
    return startupSteps;
}

// ---- DllMain ------------------------------------------------------------------------

DRVUI_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, void*)
{
    try {
        if (reason == DLL_PROCESS_ATTACH)
            return processAttach(instance);
        if (reason == DLL_PROCESS_DETACH)
            processDetach();
        return TRUE;
    } catch (...) {
        // Only a failed attach is reported as FALSE. Thread notifications fall through to TRUE
        // without any work.
        return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
    }
}

WINSHIM_DLLMAIN_HOOKS(DllMain)

// ---- Entry points -----------------------------------------------------------------

DRVUI_EXPORT DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, void* pvOutput,
                                         DEVMODEW* pDevMode) noexcept
{
    return withPrinter<DWORD>(hPrinter, pDeviceName, 0, [&](GPrinterUI& ui) {
        return static_cast<DWORD>(ui.deviceCapabilities(hPrinter, pDeviceName, iDevCap, pvOutput, pDevMode));
    });
}

DRVUI_EXPORT LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                        DEVMODEW* pdmInput, DWORD fMode) noexcept
{
    return withPrinter<LONG>(hPrinter, pDeviceName, 0, [&](GPrinterUI& ui) {
        return ui.documentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
    });
}

DRVUI_EXPORT LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                DEVMODEW* pdmOutput, DEVMODEW* pdmInput) noexcept
{
    return withPrinter<LONG>(hPrinter, pDeviceName, 0, [&](GPrinterUI& ui) {
        return ui.advancedDocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput);
    });
}

DRVUI_EXPORT BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) noexcept
{
    return withPrinter<BOOL>(hPrinter, nullptr, FALSE,
                             [&](GPrinterUI& ui) { return ui.printerProperties(hWnd, hPrinter); });
}

DRVUI_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) noexcept
{
    // The header is found in lParamInit when there is a sheet and in lParam itself when there is
    // none. It is read on every message, because sheetCall() is handed its printer handle each
    // time.
    const auto* header = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(pPSUIInfo ? pPSUIInfo->lParamInit : lParam);
    if (!header)
        return -1;
    const auto sheet = [](GPrinterUI& ui, PROPSHEETUI_INFO* info, LPARAM l) {
        return ui.documentPropertySheets(info, l);
    };
    if (!pPSUIInfo) {
        // The request for a DEVMODE without a dialog.
        return withPrinter<LONG>(header->hPrinter, nullptr, -1,
                                 [&](GPrinterUI& ui) { return sheet(ui, nullptr, lParam); });
    }
    return sheetCall(pPSUIInfo, header->hPrinter, lParam, sheet);
}

DRVUI_EXPORT BOOL DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                    DWORD fMode) noexcept
{
    // The caller gives no printer handle, so the session is bound by name alone.
    return withPrinter<BOOL>(nullptr, pPrinterName, FALSE, [&](GPrinterUI& ui) {
        return ui.convertDevMode(pPrinterName, pdmIn, pdmOut, pcbNeeded, fMode);
    });
}

DRVUI_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) noexcept
{
    // Unlike the document sheets, there is no request without a dialog here, so a null info is
    // refused.
    if (!pPSUIInfo)
        return -1;
    const auto* header = reinterpret_cast<const DEVICEPROPERTYHEADER*>(pPSUIInfo->lParamInit);
    if (!header)
        return -1;
    return sheetCall(pPSUIInfo, header->hPrinter, lParam, [](GPrinterUI& ui, PROPSHEETUI_INFO* info, LPARAM l) {
        return ui.devicePropertySheets(info, l);
    });
}

DRVUI_EXPORT BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* pDQPInfo) noexcept
{
    if (!pDQPInfo)
        return FALSE;
    return withPrinter<BOOL>(pDQPInfo->hPrinter, nullptr, FALSE,
                             [&](GPrinterUI& ui) { return ui.devQueryPrintEx(pDQPInfo); });
}

DRVUI_EXPORT BOOL DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo) noexcept
{
    const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(pDriverUpgradeInfo);
    // Checked before binding, since the printer name is read from the record. The last error is
    // set for these refusals only; a failed binding answers FALSE without setting it here.
    if (dwLevel != 1 || !info || !info->pPrinterName || !info->pOldDriverDirectory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return withPrinter<BOOL>(nullptr, info->pPrinterName, FALSE,
                             [&](GPrinterUI& ui) { return ui.upgradePrinter(dwLevel, pDriverUpgradeInfo); });
}

DRVUI_EXPORT BOOL DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam) noexcept
{
    return withPrinter<BOOL>(nullptr, pPrinterName, FALSE, [&](GPrinterUI& ui) {
        return ui.printerEvent(pPrinterName, DriverEvent, Flags, lParam);
    });
}

DRVUI_EXPORT INT DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, void* pvIn, ULONG cbOut,
                                  void* pvOut) noexcept
{
    try {
        // CREATEDCPRE binds a session and enters it in the table; every other event must find that
        // entry or it fails. The table lock covers only the table and selfLoad, never the call
        // into the object.
        GDriverServer* server = moduleState.server;
        if (!server || !moduleState.table)
            return DOCUMENTEVENT_FAILURE;
        GPrinterUI* ui = nullptr;
        std::int32_t handle = 0;
        if (iEsc == DOCUMENTEVENT_CREATEDCPRE) {
            Binding binding(hPrinter, RWWString());
            if (!binding.ui())
                return DOCUMENTEVENT_FAILURE;
            std::int32_t replaced = 0;
            bool hadEntry = false;
            lockTable(1533);
            try {
                hadEntry = moduleState.table->set(hPrinter, binding.handle(), replaced);
                holdSelf();
            } catch (...) {
                // The lock has no guard object, so it is released by hand before the exception
                // goes on to the outer handler.
                unlockTable(1562);
                throw;
            }
            unlockTable(1562);
            ui = binding.ui();
            handle = binding.handle();
            // Until here a throw gives the session back through the Binding; from here on the
            // table entry stands for it.
            binding.keep();
            // The binding the entry held is over: give it back, or its
            // object would stay registered for good.
            if (hadEntry && replaced != handle)
                server->releaseInterfaceSession(replaced);
        } else {
            lockTable(1567);
            const bool found = moduleState.table->find(hPrinter, handle);
            unlockTable(1569);
            if (!found)
                return DOCUMENTEVENT_FAILURE;
            // The table stores only a handle, so the object is asked for anew at each event, and a
            // session that has ended since then is a failure.
            ui = dynamic_cast<GPrinterUI*>(server->interfaceSession(handle));
            if (!ui)
                return DOCUMENTEVENT_FAILURE;
        }
        INT result = DOCUMENTEVENT_FAILURE;
        bool thrown = false;
        // Caught here and not by the outer handler, so that the clean-up below still runs when the
        // object throws.
        try {
            result = ui->documentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
        } catch (...) {
            thrown = true;
        }
        // A CREATEDCPRE that answers 0 or throws ends its entry at once; after other answers the
        // entry stays until DELETEDC.
        const bool ends = (iEsc == DOCUMENTEVENT_CREATEDCPRE && (result == 0 || thrown)) ||
                          iEsc == DOCUMENTEVENT_DELETEDC;
        if (ends) {
            HMODULE self = nullptr;
            lockTable(1625);
            static_cast<void>(moduleState.table->remove(hPrinter));
            if (moduleState.table->count() == 0 && moduleState.selfLoad) {
                // Taken out under the lock, so two threads ending their device contexts cannot
                // both free the same load.
                self = moduleState.selfLoad;
                moduleState.selfLoad = nullptr;
            }
            unlockTable(1636);
            // Done after unlocking but before FreeLibrary, because this code must still be loaded
            // while the session is given back.
            server->releaseInterfaceSession(handle);
            // Last: this may be the module's last reference.
            if (self)
                FreeLibrary(self);
        }
        return thrown ? DOCUMENTEVENT_FAILURE : result;
    } catch (...) {
        return DOCUMENTEVENT_FAILURE;
    }
}
