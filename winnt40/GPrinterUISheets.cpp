// The UI object's property sheets, its DEVMODE requests without a dialog
// and DEVMODE conversion. The pages come from the user-interface libraries.
#include "GDevMode.h"
#include "GDevModeView.h"
#include "GDriverUIModule.h"
#include "GPrinterUI.h"
#include "GSettingKeys.h"
#include "GUILibrary.h"

#include "GAttributeComposite.h"
#include "GOSFactory.h"
#include "GOSVersion.h"
#include "GProviderRegistry.h"
#include "GValueAttribute.h"

#include "winshim/spooler.h"

#include <cstring>
#include <memory>
#include <new>

// Both are passed to CommonPropertySheetUIW below, which calls them back once for each stage of a
// sheet, with the stage in info->Reason.
extern "C" LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) noexcept;
extern "C" LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) noexcept;

namespace {

// fMode bits of the document requests.
constexpr DWORD outDefault = 0x1;
constexpr DWORD outBuffer = 0x2;
constexpr DWORD prompt = 0x4;
constexpr DWORD inBuffer = 0x8;
constexpr DWORD advanced = 0x10;
constexpr DWORD noPermission = 0x20;
constexpr DWORD userDefault = 0x40;
constexpr DWORD advancedMode = advanced | prompt | outBuffer;
// This is inBuffer | outBuffer plus bit 0x1000. It is compared for equality, so a request with one
// more bit, such as prompt, gets no stamp.
constexpr DWORD stampMode = 0x100A;

constexpr DWORD convertOwn = 1;
constexpr DWORD convert351 = 2;
constexpr DWORD driverDefault = 4;

constexpr std::uint32_t agentCapability = 0x10000;
constexpr WORD deviceIcon = 64082;
constexpr WORD deviceNoPermission = 1;

constexpr std::uint32_t stampBytes = 152;
constexpr std::uint32_t stampMark = 0x51565156;

// The single-page request's sheet: every page is taken, as its own handle.
LONG_PTR acceptEveryPage(HANDLE, UINT function, LPARAM page, LPARAM)
{
    // The page's own address serves as its handle. It is not zero, so addPagesToSheet counts the
    // page as added; other functions, such as CPSFUNC_SET_RESULT, are answered with 0.
    return function == CPSFUNC_ADD_PROPSHEETPAGEW ? page : 0;
}

void putLE(std::uint8_t* at, std::uint32_t value, std::size_t bytes)
{
    // Low byte first, whatever the machine's order: the value 152 in two bytes becomes 98 00 in
    // hexadecimal.
    for (std::size_t i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

// ---- Requests ------------------------------------------------------------------------------

UI_SHEETREQUEST* GPrinterUI::makeUIContext()
{
    // Builds the request that a sheet session works on. The unique_ptrs keep ownership until the
    // last step that can fail, so an early return leaves nothing behind. The caller owns the
    // result and gives it back to freeUIContext.
    GOSFactory* factory = GOSFactory::instance();
    auto request = std::make_unique<UI_SHEETREQUEST>();
    request->host = this;
    std::unique_ptr<GOSVersion> version(new (std::nothrow) GOSVersion());
    if (!version)
        return nullptr;
    if (factory)
        factory->getOSVersion(*version);
    std::unique_ptr<GAttributeComposite> settings(loadPrinterSettings());
    if (!settings)
        return nullptr;
    // The count of supporting providers is reduced to a yes or no, so three providers store 1 just
    // as one does. An existing value is overwritten in place; otherwise a new attribute joins the
    // tree.
    const std::int16_t status = GProviderRegistry::instance().countSupporting(agentCapability) > 0 ? 1 : 0;
    if (auto* value = dynamic_cast<GValueAttribute*>(settings->findByKey(SettingKey::installedOptionsStatus)))
        static_cast<void>(value->setValue(status));
    else
        settings->append(new GValueAttribute(status, SettingKey::installedOptionsStatus));
    request->osVersion = version.release();
    request->settings = settings.release();
    request->printer = printer();
    request->module = static_cast<HINSTANCE>(factory ? factory->moduleHandle() : nullptr);
    // GPropertySheetSession::pageHook changes this to 1 when a page is applied.
    request->state = 2;
    return request.release();
}

void GPrinterUI::freeUIContext(UI_SHEETREQUEST* request)
{
    // Deletes the version, the settings tree and the request, but not the context or its pages. A
    // session opened on this request must therefore be closed first, which also leaves
    // request->context null.
    if (!request)
        return;
    // A library may have replaced the tree while the sheet was open.
    if (request->context)
        request->settings = request->context->settings;
    delete request->osVersion;
    delete request->settings;
    delete request;
}

bool GPrinterUI::ownsSheet(const nt40::PROPSHEETUI_INFO* info) const
{
    // Tells the sheet that made the current request from one that was refused at INIT. Without the
    // handle comparison, the DESTROY of the refused sheet would tear down the one still open.
    return info && sheetRequest_ && sheetRequest_->sheet == info->hComPropSheet;
}

void GPrinterUI::releaseSheet()
{
    // The session is closed while the request still exists, because close reads its context and
    // writes the current settings tree back to it. Freeing the request first would leave close
    // with a dangling pointer. Both members end up null, so a second call does nothing.
    if (pageSet_) {
        static_cast<void>(pageSet_->close(sheetRequest_));
        delete pageSet_;
        pageSet_ = nullptr;
    }
    freeUIContext(sheetRequest_);
    sheetRequest_ = nullptr;
}

std::int32_t GPrinterUI::singlePageDialog()
{
    // Builds the page and discards it at once, without showing a sheet. The result is 1 whether or
    // not a request or a page could be made.
    if (UI_SHEETREQUEST* request = makeUIContext()) {
        request->pageKinds = 3;
        request->accessBits = 0;
        request->addFunction = &acceptEveryPage;
        request->sheet = static_cast<HANDLE>(request->module);
        GPropertySheetSession session;
        static_cast<void>(session.open(request, GUILibrarySet::singlePageRequest));
        // Closed whatever open returned: a failed open may already have attached a context with
        // names and pages to the request.
        static_cast<void>(session.close(request));
        freeUIContext(request);
    }
    if (admin_)
        static_cast<void>(closePrinter());
    return 1;
}

// ---- Document requests ---------------------------------------------------------------------

LONG GPrinterUI::documentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in,
                                    DWORD mode)
{
    // Without a mode or an output buffer this is a size query, and the result is a byte count
    // rather than a button code.
    if (mode == 0 || !out)
        return devModeSizeForApplication(1);
    const LONG result = documentPropertiesDialog(window, printer, deviceName, out, in, mode);
    // Turns the sheet's answer into dialog button codes: a positive result becomes 1 (IDOK), 0
    // (CPSUI_CANCEL) becomes 2 (IDCANCEL), and a negative error passes through unchanged.
    return result > 0 ? 1 : result == 0 ? 2 : result;
}

LONG GPrinterUI::advancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                            DEVMODEW* in)
{
    if (!out)
        return devModeSizeForApplication(1);
    // Only two outcomes are reported here: cancel and errors both become 0.
    return documentPropertiesDialog(window, printer, deviceName, out, in, advancedMode) > 0 ? 1 : 0;
}

LONG GPrinterUI::documentPropertiesDialog(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                          DEVMODEW* in, DWORD mode)
{
    // The header lives on this stack frame. That is enough because CommonPropertySheetUIW returns
    // only after the sheet has closed; no callback may keep the pointer longer.
    nt40::DOCUMENTPROPERTYHEADER header{28, 0, printer, deviceName, in, out, 0, mode};
    if ((mode & prompt) == 0)
        return documentPropertiesNoUI(&header);
    // Cancel unless the sheet says otherwise.
    DWORD result = CPSUI_CANCEL;
    static_cast<void>(
        CommonPropertySheetUIW(window, &DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result));
    return static_cast<LONG>(result);
}

LONG GPrinterUI::documentPropertiesNoUI(nt40::DOCUMENTPROPERTYHEADER* header)
{
    // Three kinds of answer leave here: -1 for a failure, a byte count for a size query, and
    // otherwise what copyTo returns, or 1 when no output bit was set.
    if (!header)
        return -1;
    if (header->fMode == 0 || !header->pdmOut)
        return devModeSizeForApplication(1);
    // The caller's DEVMODE counts when either inBuffer or prompt is set. The INIT step of the
    // sheet looks at inBuffer alone.
    static_cast<void>(makeDevMode((header->fMode & (inBuffer | prompt)) ? header->pdmIn : nullptr));
    if (!devMode_)
        return -1;
    LONG answer = 1;
    if (header->fMode & (outDefault | outBuffer))
        answer = devMode_->copyTo(header->pdmOut);
    // The stamp lies past the public part: a caller told the short size
    // reserved only that.
    if (header->fMode == stampMode && answer > 0 && devModeSizeForApplication(0) != 220) {
        // The stamp starts directly after dmSize bytes. The driver part is made to fill the
        // structure up to 1172 bytes when the stamp fits: dmSize 220 gives 952 extra bytes, while
        // dmSize 1100 would end at 1252 and gives just 152. The caller's buffer must reach that
        // far.
        auto* bytes = reinterpret_cast<std::uint8_t*>(header->pdmOut);
        const WORD size = header->pdmOut->dmSize;
        const WORD extra = size + stampBytes <= 1172 ? static_cast<WORD>(1172 - size) : static_cast<WORD>(stampBytes);
        header->pdmOut->dmDriverExtra = extra;
        std::memset(bytes + size, 0, stampBytes);
        // The mark takes bytes 0 to 3 of the stamp and its length bytes 4 and 5; the other 146
        // bytes stay zero.
        putLE(bytes + size, stampMark, 4);
        putLE(bytes + size + 4, stampBytes, 2);
    }
    return answer;
}

std::uint32_t GPrinterUI::documentAccessBits(DWORD mode)
{
    // The first match wins, so the order matters: 0x30 holds both noPermission and advanced and
    // yields 1. The registry is probed last, only for a local printer whose mode bits have not
    // settled the answer. A result of 0 makes SET_RESULT pass 1 to commitSettings, any other
    // result 0.
    if (mode & noPermission)
        return 1;
    if (mode & advanced)
        return 2;
    if (mode & userDefault)
        return 0;
    if (isRemotePrinter())
        return 2;
    return probeRegistryWrite() ? 0 : 2;
}

LONG GPrinterUI::documentPropertySheets(nt40::PROPSHEETUI_INFO* info, LPARAM lParam)
{
    // With an info record the header comes from lParamInit, since lParam then means something
    // different for each Reason. Without one, lParam is the header itself and the request runs
    // without a dialog.
    auto* header = reinterpret_cast<nt40::DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : lParam);
    if (!header)
        return -1;
    if (!info)
        return documentPropertiesNoUI(header);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        // Zero is CPSUI_CANCEL, so a sheet that closes without a SET_RESULT reports a cancel.
        info->Result = 0;
        // One sheet at a time: the object keeps one request.
        if (sheetRequest_)
            return 0;
        static_cast<void>(makeDevMode((header->fMode & inBuffer) ? header->pdmIn : nullptr));
        sheetRequest_ = makeUIContext();
        if (!sheetRequest_)
            return 0;
        pageSet_ = new GPropertySheetSession;
        sheetRequest_->sheet = info->hComPropSheet;
        // Having an add function makes the session put its pages into the sheet already being
        // built instead of opening another one.
        sheetRequest_->addFunction = info->pfnComPropSheet;
        sheetRequest_->pageKinds = 3;
        sheetRequest_->accessBits = documentAccessBits(header->fMode);
        // Nonzero means that the sheet accepted at least one page. The request and session then
        // stay alive until DESTROY.
        if (pageSet_->open(sheetRequest_, 0) != 0)
            return 1;
        // Nothing to show: the sheet ends here, and so does what INIT made,
        // the administrator handle included.
        releaseSheet();
        if (admin_)
            static_cast<void>(closePrinter());
        return 0;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* out = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        if (!out)
            return 0;
        GOSFactory* factory = GOSFactory::instance();
        // 22 is 6 with bit 0x10 added, the one difference for a user-default request.
        out->Flags = (header->fMode & userDefault) ? 22 : 6;
        out->pTitle = header->pszPrinterName;
        out->hInst = static_cast<HINSTANCE>(factory ? factory->moduleHandle() : nullptr);
        out->IconID = 0;
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        if (!ownsSheet(info))
            return 1;
        releaseSheet();
        if (admin_)
            static_cast<void>(closePrinter());
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        if (!result || !ownsSheet(info))
            return 0;
        if (UI_SHEETREQUEST* request = sheetRequest_) {
            // The pages' current tree: the one made at INIT may be gone.
            if (request->context)
                request->settings = request->context->settings;
            // Cancel skips the commit. The tree was refreshed from the context just before, so the
            // commit reads the tree the pages last worked on.
            if (result->Result == CPSUI_OK && request->settings)
                static_cast<void>(commitSettings(request->settings, request->accessBits == 0 ? 1 : 0));
        }
        // Comes after the commit, and does not depend on the button: the output buffer gets
        // devMode_ as it stands at this point.
        if ((header->fMode & (outDefault | outBuffer)) && header->pdmOut && devMode_)
            static_cast<void>(devMode_->copyTo(header->pdmOut));
        info->Result = static_cast<ULONG_PTR>(result->Result);
        return 1;
    }
    default:
        return 0;
    }
}

// ---- Device requests -----------------------------------------------------------------------

LONG GPrinterUI::devicePropertySheets(nt40::PROPSHEETUI_INFO* info, LPARAM lParam)
{
    // Unlike the document sheets, there is no form of this request without an info record, so a
    // missing one is an error.
    const auto* header = info ? reinterpret_cast<const nt40::DEVICEPROPERTYHEADER*>(info->lParamInit) : nullptr;
    if (!header)
        return -1;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        info->Result = 0;
        if (sheetRequest_)
            return 0;
        static_cast<void>(makeDevMode(nullptr));
        sheetRequest_ = makeUIContext();
        if (!sheetRequest_)
            return 1;
        pageSet_ = new GPropertySheetSession;
        sheetRequest_->sheet = info->hComPropSheet;
        sheetRequest_->addFunction = info->pfnComPropSheet;
        sheetRequest_->pageKinds = 4;
        // Never 0 here. Bit 1 stops SET_RESULT from storing anything.
        sheetRequest_->accessBits = (header->Flags & deviceNoPermission) ? 1 : 2;
        // The answer is not used: even with no page added the request is kept, and DESTROY
        // releases it.
        static_cast<void>(pageSet_->open(sheetRequest_, 0));
        return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* out = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        if (!out)
            return 0;
        out->Flags = 6;
        out->pTitle = header->pszPrinterName;
        // IconID is looked up as a resource of this module, so the two fields belong together.
        out->hInst = driverUIModule().instance;
        out->IconID = deviceIcon;
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        if (ownsSheet(info))
            releaseSheet();
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        if (!result || !ownsSheet(info))
            return 0;
        if (UI_SHEETREQUEST* request = sheetRequest_) {
            if (request->context)
                request->settings = request->context->settings;
            // Tested from left to right: OK pressed, storing permitted, a tree present, and then
            // the commit itself. The printer's DEVMODE is written only after a commit that
            // succeeded.
            if (result->Result == CPSUI_OK && (request->accessBits & 1) == 0 && request->settings &&
                commitSettings(request->settings, 1))
                static_cast<void>(setPrinterDevMode());
        }
        info->Result = static_cast<ULONG_PTR>(result->Result);
        return 1;
    }
    default:
        return 0;
    }
}

BOOL GPrinterUI::printerProperties(HWND window, HANDLE printer)
{
    nt40::DEVICEPROPERTYHEADER header{12, 0, printer, nullptr};
    // Starts at 1, where the document dialog starts at cancel, so the function returns TRUE unless
    // a result of 0 is written.
    DWORD result = 1;
    static_cast<void>(
        CommonPropertySheetUIW(window, &DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result));
    return result != 0 ? TRUE : FALSE;
}

// ---- Conversion ----------------------------------------------------------------------------

BOOL GPrinterUI::convertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* cbNeeded, DWORD mode)
{
    // The previous DEVMODE is dropped before any argument is checked, so even a call that fails
    // replaces it with a new object.
    devMode_.reset();
    devMode_ = std::make_unique<GNT40DevMode>(this, nullptr);
    if (!cbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The modes are compared for equality, so a combination such as 3 is refused. Converting
    // between own formats needs both buffers to be recognised as own already.
    if (mode == convertOwn) {
        if (!devMode_->isOwnDevMode(in) || !devMode_->isOwnDevMode(out)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    } else if (mode != convert351 && mode != driverDefault) {
        return FALSE;
    }
    // cbNeeded comes in as the size of the output buffer. If that is too small it goes out as the
    // required size, before a printer is opened.
    const auto needed = static_cast<LONG>(devMode_->totalSize());
    if (*cbNeeded < needed) {
        *cbNeeded = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    HANDLE opened = nullptr;
    if (!printerName || !OpenPrinterW(printerName, &opened, nullptr) || !opened)
        return FALSE;
    // Printer data is read through the UI object's handle while converting.
    HANDLE previous = printer_;
    // From here to the restore below there must be no early return, or the object would keep a
    // handle that is about to be closed.
    printer_ = opened;
    DWORD error = 0;
    // The base is the printer's DEVMODE, or defaults when that cannot be adopted. The input is
    // then laid over it, except in driverDefault mode, or in convert351 mode without an input,
    // where the base alone is the result.
    if (!devMode_->adoptPrinterDevMode(opened))
        writeDefaultDevMode(0);
    if ((mode == convertOwn || (mode == convert351 && in)) && devMode_->copyFrom(in) == 0)
        error = ERROR_INVALID_PARAMETER;
    if (error == 0) {
        if (out)
            static_cast<void>(devMode_->copyTo(out));
        *cbNeeded = needed;
    }
    printer_ = previous;
    ClosePrinter(opened);
    // The error was kept in a local and is set only now, because ClosePrinter may change the
    // thread's last error.
    if (error != 0) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
