#pragma once
// The per-printer object of the printer-interface module. The driver server
// makes it through the platform services the first time a printer key is
// bound, keeps it cached after release and rebinds it to the next printer of
// the same driver. It is an interface session (the core's view of the
// printer) and the module's UI object (GDriverUIInstance), on one shared
// driver instance. Reach it from a GDriverInstance with dynamic_cast: the
// driver instance is a virtual base.
//
// The operations the entry points call are filled in as the module grows;
// until then each answers its entry point's failure value.

#include "DriverRecords.h"
#include "GDriverUIInstance.h"
#include "GInterfaceSession.h"

#include "winshim/types.h"

#include <cstdint>

class GAttributeComposite;

class GPrinterUI : public GDriverUIInstance, public GInterfaceSession {
public:
    /// Access asked for by openPrinter.
    static constexpr DWORD adminAccess = 0xF000C;

    GPrinterUI(HANDLE printer, const RWWString& printerName, const RWWString& driverName,
               const RWWString& portName);
    ~GPrinterUI() override;

    // ---- Own operations, in slot order ------------------------------------------
    /// The administrator handle while selected, else the printer handle.
    HANDLE printerHandle() override;
    virtual std::int32_t installForms();
    virtual std::int32_t deviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, void* output,
                                            DEVMODEW* devMode);
    virtual LONG documentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                    DEVMODEW* in, DWORD mode);
    virtual LONG documentPropertySheets(nt40::PROPSHEETUI_INFO* info, LPARAM lParam);
    virtual LONG advancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                            DEVMODEW* in);
    virtual BOOL convertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* cbNeeded, DWORD mode);
    virtual LONG devicePropertySheets(nt40::PROPSHEETUI_INFO* info, LPARAM lParam);
    virtual BOOL printerProperties(HWND window, HANDLE printer);
    virtual BOOL devQueryPrintEx(nt40::DEVQUERYPRINT_INFO* info);
    virtual BOOL upgradePrinter(DWORD level, LPBYTE info);
    virtual BOOL printerEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
    virtual INT documentEvent(HANDLE printer, HDC dc, INT escape, ULONG cbIn, void* in, ULONG cbOut, void* out);
    /// The printer name, the printer handle and 0.
    virtual void keyInfo(RWWString& name, HANDLE& handle, std::int32_t& reserved);
    /// Closes an open administrator handle, then opens the printer by name
    /// with adminAccess: 1, or 0 with the handle cleared.
    virtual std::int32_t openPrinter();
    /// Closes the administrator handle when open and deselects it; 1.
    virtual std::int32_t closePrinter();
    /// Selects the administrator handle for `on` 1 when it is open;
    /// deselects for any other value.
    virtual void useAdminHandle(std::int32_t on);

    /// The server handle of a property-sheet binding.
    void setServerHandle(std::int32_t handle) noexcept { serverHandle_ = handle; }
    std::int32_t serverHandle() const noexcept { return serverHandle_; }

    /// The handles as they are, for inspection.
    HANDLE ownPrinterHandle() const noexcept { return printer_; }
    HANDLE adminHandle() const noexcept { return admin_; }
    bool adminSelected() const noexcept { return adminSelected_ != 0; }

    // ---- GDriverInstance --------------------------------------------------------
    /// The application flags from appflags32 beside this module, with the
    /// short-DEVMODE bits cleared when the registry switch says no.
    void loadApplicationFlags() override;
    GRenderSession* renderSession() override;
    GInterfaceSession* interfaceSession() override;
    void onRelease() override;
    /// Takes the key's handle and names, then reloads the flags.
    void rebind(const GPrinterKey* key) override;
    /// Not yet available: null.
    GAttributeComposite* createDefaultSettings() override;
    GAttributeComposite* loadPrinterSettings() override;
    GAttributeComposite* currentDocumentSettings() override;
    /// The core's name, prefixed with this module's folder.
    RWWString resourceLibraryName() override;
    /// A new key from the handle, the three names and kind 0.
    GPrinterKey* makeKey() override;

    /// "EnableDevmodeAppflag": the current user's, else the machine's, else on.
    static bool isDevmodeAppflagEnabled();

private:
    HANDLE printer_ = nullptr;
    HANDLE admin_ = nullptr;
    std::int32_t adminSelected_ = 0;
    void* sheetRequest_ = nullptr;
    void* pageSet_ = nullptr;
    void* keyServiceClient_ = nullptr;
    std::int32_t pageCounter_ = 0;
    std::int32_t watermarkMode_ = 0;
    std::int32_t watermarkSuppressed_ = 0;
    void* watermark_ = nullptr;
    std::int32_t serverHandle_ = 0;
};
