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

#include "winshim/gdi.h"
#include "winshim/types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GAttributeComposite;
class GCustomMediaSize;
class GPropertySheetSession;
struct UI_SHEETREQUEST;
class GMedia;
class GNT40DevMode;
class GKeyServiceClient;

/// The watermark the module draws into an application's pages.
struct GWatermarkRecord {
    std::u16string text;
    LOGFONTW font{};
    std::int32_t laidOut = 0;
    std::int32_t pointSize = 0;
    COLORREF colour = 0;
    std::int32_t shade = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t angleMode = 0;
    std::int32_t customAngle = 0;
};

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

    // ---- Capability answers, in slot order --------------------------------------
    virtual std::int32_t binNames(void* output);
    virtual std::int32_t bins(void* output);
    virtual std::int32_t copies();
    virtual std::int32_t driverVersion();
    virtual std::int32_t duplex();
    virtual std::int32_t resolutions(void* output);
    virtual std::int32_t extraSize();
    virtual std::int32_t fields();
    virtual std::int32_t fileDependencies(void* output);
    virtual std::int32_t maxExtent();
    virtual std::int32_t minExtent();
    virtual std::int32_t orientation();
    virtual std::int32_t paperNames(void* output);
    virtual std::int32_t papers(void* output);
    virtual std::int32_t paperSizes(void* output);
    virtual std::int32_t devModeSize();
    virtual std::int32_t trueType();
    virtual std::int32_t specVersion();
    virtual std::int32_t unknownCapability();
    virtual std::int32_t collate();
    /// The help-hints record (helpHintsSize bytes) when output is given; its size.
    virtual std::int32_t helpHints(void* output);
    /// The usable spooler forms: 64-character names, 1-based form numbers
    /// and sizes in tenths of a millimetre, each list when given; the
    /// count, or -1 for none.
    virtual std::int32_t fittingForms(void* names, void* papers, void* sizes);
    virtual std::int32_t colorDevice();

    /// Closes an open administrator handle, then opens the printer by name
    /// with adminAccess: 1, or 0 with the handle cleared.
    virtual std::int32_t openPrinter();
    /// Closes the administrator handle when open and deselects it; 1.
    virtual std::int32_t closePrinter();
    /// Selects the administrator handle for `on` 1 when it is open;
    /// deselects for any other value.
    virtual void useAdminHandle(std::int32_t on);
    /// 1 when "RegWriteTest" can be written, through the administrator
    /// handle (left selected) when the user's handle cannot.
    virtual std::int32_t probeRegistryWrite();
    /// Hands the DEVMODE object's buffer to the spooler as the printer's
    /// DEVMODE; the spooler's result, 0 without a DEVMODE or handle.
    virtual std::int32_t setPrinterDevMode();
    // ---- Property sheets and DEVMODE requests -----------------------------------------
    /// A document sheet (DM_PROMPT) or the request without one.
    virtual LONG documentPropertiesDialog(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                          DEVMODEW* in, DWORD mode);
    /// A DEVMODE request without a dialog: the size, or the copy's result.
    virtual LONG documentPropertiesNoUI(nt40::DOCUMENTPROPERTYHEADER* header);
    /// A new sheet request: this object, the OS version, the printer
    /// settings (value 313: 1 when an agent can be asked), state 2; null
    /// when the settings or the version record cannot be made.
    virtual UI_SHEETREQUEST* makeUIContext();
    /// Frees the request with its settings (the open context's current ones).
    virtual void freeUIContext(UI_SHEETREQUEST* request);
    /// The end-of-document request for a single page; 1.
    virtual std::int32_t singlePageDialog();
    // ---- Printer events, in slot order ------------------------------------------------
    virtual BOOL onAddConnection(LPWSTR name);
    virtual BOOL onDeleteConnection(LPWSTR name);
    virtual BOOL onInitialize(LPWSTR name);
    virtual BOOL onDelete(LPWSTR name);
    virtual BOOL onCacheRefresh(LPWSTR name);
    virtual BOOL onCacheDelete(LPWSTR name);
    virtual BOOL onOtherPrinterEvent(LPWSTR name, INT event);
    /// Records the configuration's mass-storage font file (items 317, 445).
    virtual void installAddedFontFile();
    /// Copies the mass-storage font files of a connection from the server's
    /// driver share into the driver directory.
    virtual void copyDependentFiles(const RWWString& serverPrinterName);

    /// The private capability index of the help-hints record, and its size.
    static constexpr WORD helpHintsIndex = 0x5651;
    static constexpr std::size_t helpHintsSize = 1538;
    /// The DEVMODE size an application should reserve: 220 for one whose
    /// flags ask for the short DEVMODE (trimming the user's stored copy
    /// when `trim` is non-zero), else 1,172.
    std::int32_t devModeSizeForApplication(std::int32_t trim);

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
    /// The configuration's default settings (item 359) with the model's
    /// document and page defaults, the "Base" preset and the installed options.
    GAttributeComposite* createDefaultSettings() override;
    /// The DEVMODE object's settings (the defaults when they do not read)
    /// with the stored groups; a group that is missing or does not read is
    /// the defaults' alone.
    GAttributeComposite* loadPrinterSettings() override;
    /// The defaults with the printer's stored groups in place of the
    /// default ones wherever they read; the caller owns them.
    GAttributeComposite* defaultSettingsWithStoredGroups();
    /// For a DEVMODE object that did not adopt the printer's: commits
    /// defaultSettingsWithStoredGroups into it (storing the groups too with
    /// `storeGroups` 1; a store that fails is no change of the user's
    /// lost), then merges the stored DEVMODE's public part.
    void writeDefaultDevMode(std::int32_t storeGroups);
    GAttributeComposite* currentDocumentSettings() override;
    /// The core's query; the user-interface libraries' mapping is not made here.
    std::uint16_t queryInstalledOptions(std::uint32_t skipMapping) override;
    /// 1 when the spooler names a server for the printer.
    std::int32_t isRemotePrinter() override;
    /// The core's name, prefixed with this module's folder; empty when the
    /// configured name is not a bare file name.
    RWWString resourceLibraryName() override;
    /// A new key from the handle, the three names and kind 0.
    GPrinterKey* makeKey() override;

    /// This module's Windows path; empty when it cannot be read.
    static std::u16string modulePath();
    /// "EnableDevmodeAppflag": the current user's, else the machine's, else on.
    static bool isDevmodeAppflagEnabled();

    // ---- The DEVMODE object ---------------------------------------------------------
    /// A fresh DEVMODE object for this printer (the stored DEVMODE adopted
    /// when it is this driver's and its settings read; else the defaults
    /// with the stored groups, committed, and the stored DEVMODE's public
    /// part merged), then the caller's DEVMODE merged in; the merge's
    /// result when non-zero, else 1.
    std::int32_t makeDevMode(const DEVMODEW* devMode) override;

    // ---- Spooler forms ----------------------------------------------------------------
    /// One spooler form, level 1, sizes in thousandths of a millimetre.
    struct SpoolerForm {
        DWORD flags = 0;
        std::u16string name;
        LONG width = 0;
        LONG height = 0;
    };
    /// Forms past this 1-based index have no code of their own: 0x3FFF + n
    /// would reach the custom-size limit media (17384, 17385).
    static constexpr std::size_t maxFormIndex = 1000;
    /// Forms from spooler code 0x4000 on are spooler forms, lower ones the driver's papers.
    static constexpr std::uint16_t formCodeBase = 0x3FFF;

    using SpoolerFormList = std::shared_ptr<const std::vector<SpoolerForm>>;
    /// The spooler's forms in enumeration order; empty when they cannot be read.
    std::vector<SpoolerForm> spoolerForms();
    /// The same list, never null, shared with later calls while the spooler
    /// answers the same forms. Inside a FormListHold the spooler is asked
    /// once, and again after this object changed a form.
    SpoolerFormList keptSpoolerForms();

    /// One request's view of the spooler's forms: its DEVMODE merge,
    /// validation and paper look-ups ask for the list again and again.
    class FormListHold {
    public:
        explicit FormListHold(GPrinterUI& ui) : ui_(ui) { ++ui_.formHolds_; }
        ~FormListHold()
        {
            if (--ui_.formHolds_ == 0)
                ui_.formsHeld_ = false;
        }
        FormListHold(const FormListHold&) = delete;
        FormListHold& operator=(const FormListHold&) = delete;

    private:
        GPrinterUI& ui_;
    };
    /// 1 when the form lies within the custom-size limit media at that
    /// angle and resolution (always without `check`).
    std::int32_t formFitsLimits(const SpoolerForm& form, std::uint16_t xres, std::uint16_t yres, std::int32_t angle,
                                std::int32_t check);
    /// 1 for the form of 0-based index `i` when it fits and, with form-to-tray
    /// assignments, is assigned (built-in forms through their paper mapping).
    std::int32_t isFormUsable(const std::vector<SpoolerForm>& forms, std::size_t i, std::uint16_t xres,
                              std::uint16_t yres, std::int32_t angle, std::int32_t checkLimits);
    /// The same, with the device group (storedGroup) put into `device` on
    /// the first call that needs it and reused by later ones over the same
    /// list.
    std::int32_t isFormUsable(const std::vector<SpoolerForm>& forms, std::size_t i, std::uint16_t xres,
                              std::uint16_t yres, std::int32_t angle, std::int32_t checkLimits,
                              std::optional<std::shared_ptr<const GAttributeComposite>>& device);
    /// Appends one custom size per user or printer form; the count.
    std::int32_t collectUserForms(GObject* list);
    /// Refills list 276 of the settings from the spooler's forms; 0 without it.
    std::int32_t syncUserForms(GAttributeComposite* settings);
    /// Adds the size as a form, or changes an existing non-built-in one when
    /// `update` is 1; the spooler's result.
    std::int32_t addOrUpdateForm(HANDLE printer, const GCustomMediaSize& size, DWORD flags, std::int32_t update);
    std::int32_t addOrUpdateFormForMedium(HANDLE printer, const GMedia& medium, const std::u16string& name,
                                          std::int32_t update);
    /// The driver medium matching form `index` (1-based), else a custom
    /// medium made from it; null outside the forms. The caller owns it.
    GMedia* mediumForFormIndex(std::int32_t index, std::int32_t orientation, std::uint16_t x, std::uint16_t y);

    std::int32_t isPaperAvailable(std::int32_t orientation, std::uint16_t resolution, std::int32_t checkLimits,
                                  std::uint16_t systemPaperCode) override;
    std::int32_t driverPaperCode(std::uint16_t systemPaperCode, std::int16_t& codeOut) override;
    std::int32_t systemPaperCode(std::int16_t driverPaperCode, std::uint16_t& codeOut) override;
    std::int32_t addCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t reserved) override;
    std::int32_t removeCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t settings) override;
    std::int32_t replaceCustomPaperSize(GCustomMediaSize* old, GCustomMediaSize* size, GObject* list) override;
    /// Form report: (running number from 1, driver paper code, form name,
    /// user); anything but 1 stops.
    using FormCallback = std::int32_t (*)(std::int32_t number, std::int16_t code, const std::u16string& name,
                                          void* user);
    /// (FormCallback, user, checkLimits as an integer, settings): the count reported.
    std::int32_t enumerateSupportedForms(void* callback, void* user, void* checkLimits, void* settings) override;
    /// (FormCallback, user, settings): the count reported.
    std::int32_t enumerateForms(void* callback, void* user, void* settings) override;
    std::int32_t mediaSupportStatus(GAttributeComposite* settings, std::int16_t paperSizeCode, std::int32_t orientation,
                                    std::int16_t x, std::int16_t y) override;

    // ---- Document events and the watermark ---------------------------------------------
    /// The private escapes to the rendering module and their first fields.
    static constexpr INT watermarkEscape = 0x303EB8ED;
    static constexpr INT endOfDocumentEscape = 0x303EB8EE;
    static constexpr DWORD watermarkTag = 0xCFC14712;
    static constexpr DWORD endOfDocumentTag = 0xCFC14711;
    /// Bytes of the DEVMODE copy handed back at least, and where the
    /// application flags and the UTC offset go in it.
    static constexpr std::size_t handBackMinimum = 264;
    static constexpr std::size_t handBackFlagsAt = 256;
    static constexpr std::size_t handBackZoneAt = 260;

    /// The end-of-document escape (with 245 and 253 set) and the dialog; 1.
    virtual std::int32_t endOfDocument(HDC dc, std::int32_t showDialog);
    /// Chooses the job's watermark from the settings: mode 0 (none), 1
    /// (first page) or 2 (every page).
    virtual void selectWatermark();
    /// Draws the watermark on a page when the mode asks for it; the drawing's
    /// answer, 1 when nothing was drawn.
    virtual std::int32_t drawPageWatermark(HDC dc);
    /// (Re)builds the watermark record from a definition (list 378 entry).
    virtual void buildWatermarkFont(const GObject* definition);
    /// Draws the watermark text centred on the page; 0 without a record.
    virtual std::int32_t drawWatermark(HDC dc);
    /// The local offset from UTC in minutes, east positive.
    static std::int16_t utcOffsetMinutes();

    const GWatermarkRecord* watermark() const noexcept { return watermark_.get(); }
    std::int32_t watermarkMode() const noexcept { return watermarkMode_; }
    std::int32_t pageCounter() const noexcept { return pageCounter_; }

    /// The open sheet's request and session, for inspection.
    UI_SHEETREQUEST* sheetRequest() const noexcept { return sheetRequest_; }

private:
    /// Ends an open sheet's request and session (a sheet left without DESTROY).
    void releaseSheet();
    /// Whether the open request is that sheet's (a second sheet is refused).
    bool ownsSheet(const nt40::PROPSHEETUI_INFO* info) const;
    /// Access bits of a document sheet opened with `mode`.
    std::uint32_t documentAccessBits(DWORD mode);

    HANDLE printer_ = nullptr;
    HANDLE admin_ = nullptr;
    std::int32_t adminSelected_ = 0;
    UI_SHEETREQUEST* sheetRequest_ = nullptr;
    GPropertySheetSession* pageSet_ = nullptr;
    /// A DEVMODE copy for GDI (CREATEDCPRE, RESETDCPRE).
    INT handBackDevMode(const DEVMODEW* devMode, void* out);
    /// The POST half: the DEVMODE object from the copy, then the settings.
    INT takeBackDevMode(void* in);
    INT startDocument(void* in);

    std::unique_ptr<GKeyServiceClient> keyServiceClient_;
    std::int32_t pageCounter_ = 0;
    std::int32_t watermarkMode_ = 0;
    std::int32_t watermarkSuppressed_ = 0;
    std::unique_ptr<GWatermarkRecord> watermark_;
    std::int32_t serverHandle_ = 0;

    /// The limit media sizes formFitsLimits found last, kept while a walk
    /// over the form list holds them: the media list does not change during
    /// it, and every form asked for the same two sizes again.
    struct FormLimits {
        const void* pool = nullptr;
        std::int32_t angle = 0;
        std::uint16_t xres = 0;
        std::uint16_t yres = 0;
        std::int32_t low[2] = {-1, -1};
        std::int32_t high[2] = {-1, -1};
    };
    std::optional<FormLimits> formLimits_;
    SpoolerFormList keptForms_;
    std::vector<std::uintptr_t> formBlock_; ///< the last form enumeration's room
    bool holdFormLimits_ = false;
    int formHolds_ = 0;
    bool formsHeld_ = false; ///< keptForms_ is what the spooler answered inside the holds
};
