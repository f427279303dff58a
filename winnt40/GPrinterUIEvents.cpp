// The UI object while an application prints and while the spooler installs
// or refreshes a printer: document and printer events, the watermark drawn
// into the application's pages, DevQueryPrintEx and the driver upgrade.
#include "GPrinterUI.h"

#include "GAttributeComposite.h"
#include "GConfiguration.h"
#include "GDevMode.h"
#include "GDevModeView.h"
#include "GDeviceFontListComposite.h"
#include "GKeyService.h"
#include "GObjectIterator.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "GValueAttribute.h"

#include "winshim/gdi.h"
#include "winshim/kernel.h"
#include "winshim/spooler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace nt40;

namespace {

// Milliseconds that onInitialize() sleeps before it returns.
constexpr DWORD initializeWait = 3000;

const GValueAttribute* valueAt(const GObject* tree, std::uint32_t key)
{
    return tree ? dynamic_cast<const GValueAttribute*>(tree->findByKey(key)) : nullptr;
}

// The fallback covers a null tree, a missing key and an attribute of another type alike, so a
// caller can't tell these from a stored value equal to it.
std::int16_t valueOr(const GObject* tree, std::uint32_t key, std::int16_t fallback)
{
    const GValueAttribute* v = valueAt(tree, key);
    return v ? v->value() : fallback;
}

const GStringAttribute* stringAt(const GObject* tree, std::uint32_t key)
{
    return tree ? dynamic_cast<const GStringAttribute*>(tree->findByKey(key)) : nullptr;
}

// A direct child by key (findByKey would also look inside the children).
const GObject* childAt(const GObject* tree, std::uint32_t key)
{
    if (!tree || !tree->isComposite())
        return nullptr;
    // The iterator is owned here, but the child returned still belongs to the tree and is valid
    // only as long as the tree is. If several children share the key, the first one wins.
    std::unique_ptr<GObjectIterator> it(tree->newIterator());
    while (it && (*it)()) {
        if (const GObject* c = it->key(); c && c->key() == key)
            return c;
    }
    return nullptr;
}

// Packs three DWORDs into the 12-byte input of a driver escape. No answer is read back and the
// result is dropped, so a driver that doesn't know the escape changes nothing for the caller.
void sendRecord(HDC dc, INT escape, DWORD a, DWORD b, DWORD c)
{
    BYTE record[12];
    const DWORD fields[3] = {a, b, c};
    std::memcpy(record, fields, sizeof record);
    static_cast<void>(ExtEscape(dc, escape, sizeof record, reinterpret_cast<LPCSTR>(record), 0, nullptr));
}

} // namespace

// ---- Document events ----------------------------------------------------------------------

std::int16_t GPrinterUI::utcOffsetMinutes()
{
    _timeb now{};
    _ftime(&now);
    if (now.time == 0)
        return 0;
    // The runtime gives minutes west of UTC without summer time; the result is minutes east with
    // it. A zone of -60 in summer makes west -120 and the result 120.
    const int west = now.timezone - (now.dstflag ? 60 : 0);
    return static_cast<std::int16_t>(-west);
}

// Gives the application's DEVMODE back as a heap copy with the application flags and the UTC
// offset written into it. Ownership passes out through the slot, and takeBackDevMode() frees the
// copy at the matching POST event. No DEVMODE is not an error: the slot is set to null and the
// result is 1.
INT GPrinterUI::handBackDevMode(const DEVMODEW* devMode, void* out)
{
    auto** slot = static_cast<DEVMODEW**>(out);
    if (!devMode) {
        if (slot)
            *slot = nullptr;
        return 1;
    }
    if (!slot)
        return 1;
    const auto* bytes = reinterpret_cast<const BYTE*>(devMode);
    // Reads the two sizes byte by byte, low byte first, so the DEVMODE needs no alignment: bytes
    // DC 00 give 220.
    const auto word = [bytes](std::size_t at) { return static_cast<std::size_t>(bytes[at] | bytes[at + 1] << 8); };
    const std::size_t size = word(GDevModeView::offSize) + word(GDevModeView::offDriverExtra);
    // The bytes between the DEVMODE and the flags are zeroed: they were once
    // handed out as the heap left them. Only those: the DEVMODE's own bytes
    // (up to 128 KB) are copied over at once.
    const std::size_t room = size > handBackMinimum ? size : std::size_t{handBackMinimum};
    // Must stay malloc, because takeBackDevMode() releases the block with free.
    auto* copy = static_cast<BYTE*>(std::malloc(room));
    if (!copy) {
        *slot = nullptr;
        return DOCUMENTEVENT_FAILURE;
    }
    std::memcpy(copy, bytes, size);
    std::memset(copy + size, 0, room - size);
    // The flags and the zone are written last, so that neither the copy nor the zero fill can wipe
    // them out.
    const std::uint32_t flags = applicationFlags_;
    std::memcpy(copy + handBackFlagsAt, &flags, sizeof flags);
    const std::int16_t zone = utcOffsetMinutes();
    std::memcpy(copy + handBackZoneAt, &zone, sizeof zone);
    *slot = reinterpret_cast<DEVMODEW*>(copy);
    return 1;
}

// Ends the life of the copy made by handBackDevMode(): it is turned into the DEVMODE object and
// then freed, on success and failure alike. Success also needs printer settings that could be
// loaded. A null slot is passed on as a null DEVMODE.
INT GPrinterUI::takeBackDevMode(void* in)
{
    DEVMODEW* copy = in ? *static_cast<DEVMODEW**>(in) : nullptr;
    INT result = DOCUMENTEVENT_FAILURE;
    try {
        if (makeDevMode(copy) != 0) {
            setPrinterSettings(loadPrinterSettings());
            if (printerSettings())
                result = 1;
        }
    } catch (...) {
        // The copy is a raw pointer, so it has to be freed here before the exception travels on.
        std::free(copy);
        throw;
    }
    std::free(copy);
    return result;
}

// Prepares the job and reports success whatever the single steps return, so none of them can stop
// the document from printing.
INT GPrinterUI::startDocument(void* in)
{
    if (!isRemotePrinter())
        static_cast<void>(probeRegistryWrite());
    // The call hands over an object that isn't needed here, so it is deleted at once.
    delete refreshAddedFonts();
    if (admin_)
        static_cast<void>(closePrinter());
    // The event passes the address of a pointer to the DOCINFOW, not the structure itself, hence
    // the extra dereference.
    const auto* docInfo = in ? *static_cast<const DOCINFOW* const*>(in) : nullptr;
    keyServiceClient_ = std::make_unique<GKeyServiceClient>();
    // A client that declines the job is dropped. The later events take a null client to mean that
    // there is nothing to report.
    if (!keyServiceClient_->beginJob(*this, printerSettings(), docInfo))
        keyServiceClient_.reset();
    return 1;
}

// Follows one print job through its events. The PRE events lend out a DEVMODE copy and the POST
// events take it back; STARTDOCPOST picks the watermark and zeroes the page count; STARTPAGE
// counts and ENDPAGE draws. A result of 1 means handled, 0 means unsupported or nothing to say.
INT GPrinterUI::documentEvent(HANDLE, HDC dc, INT escape, ULONG, void* in, ULONG, void* out)
{
    const FormListHold forms(*this);
    switch (escape) {
    case DOCUMENTEVENT_CREATEDCPRE:
        // Here `in` points to an array of pointers with the DEVMODE in third place; for RESETDCPRE
        // the DEVMODE pointer comes first.
        return handBackDevMode(in ? static_cast<DEVMODEW* const*>(in)[2] : nullptr, out);
    case DOCUMENTEVENT_RESETDCPRE:
        return handBackDevMode(in ? static_cast<DEVMODEW* const*>(in)[0] : nullptr, out);
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
        return takeBackDevMode(in);
    case DOCUMENTEVENT_STARTDOC:
        return startDocument(in);
    case DOCUMENTEVENT_STARTPAGE:
        ++pageCounter_;
        return 1;
    case DOCUMENTEVENT_ENDPAGE: {
        // Drawing at the end of the page puts the watermark over what the application has drawn.
        // It comes before the client's endPage(), so the mark is still part of the page being
        // reported.
        const std::int32_t drawn = drawPageWatermark(dc);
        if (keyServiceClient_)
            keyServiceClient_->endPage();
        return drawn != 0 ? 1 : DOCUMENTEVENT_FAILURE;
    }
    case DOCUMENTEVENT_ENDDOC:
        static_cast<void>(endOfDocument(dc, 1));
        return 0;
    case DOCUMENTEVENT_ABORTDOC:
    case DOCUMENTEVENT_ENDDOCPOST:
        // An aborted job is reported with 1 and a finished one with 0. Either way the client is
        // released, so the next document starts without one.
        if (keyServiceClient_)
            keyServiceClient_->endJob(escape == DOCUMENTEVENT_ABORTDOC ? 1 : 0);
        keyServiceClient_.reset();
        return 0;
    case DOCUMENTEVENT_STARTDOCPOST:
        selectWatermark();
        // Counting starts again for each document, so the first STARTPAGE makes it 1, the value
        // drawPageWatermark() looks for in first-page mode.
        pageCounter_ = 0;
        return 0;
    default:
        return 0;
    }
}

std::int32_t GPrinterUI::endOfDocument(HDC dc, std::int32_t showDialog)
{
    // The settings are loaded afresh, replacing those held since the DC was created, so the
    // decision below uses the current values.
    setPrinterSettings(loadPrinterSettings());
    const GAttributeComposite* settings = printerSettings();
    // Both values must be nonzero, and a missing one counts as 0. Otherwise no record is sent and
    // no dialog appears, yet the result is still 1.
    if (valueOr(settings, 253, 0) != 0 && valueOr(settings, 245, 0) != 0) {
        sendRecord(dc, endOfDocumentEscape, endOfDocumentTag, static_cast<DWORD>(showDialog), 0);
        if (showDialog == 1)
            static_cast<void>(singlePageDialog());
    }
    return 1;
}

// ---- Printer events -----------------------------------------------------------------------

BOOL GPrinterUI::printerEvent(LPWSTR printerName, INT event, DWORD, LPARAM)
{
    switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION: return onAddConnection(printerName);
    case PRINTER_EVENT_DELETE_CONNECTION: return onDeleteConnection(printerName);
    case PRINTER_EVENT_INITIALIZE: return onInitialize(printerName);
    case PRINTER_EVENT_DELETE: return onDelete(printerName);
    case PRINTER_EVENT_CACHE_REFRESH: return onCacheRefresh(printerName);
    case PRINTER_EVENT_CACHE_DELETE: return onCacheDelete(printerName);
    default: return onOtherPrinterEvent(printerName, event);
    }
}

BOOL GPrinterUI::onAddConnection(LPWSTR name)
{
    // A null name is passed on as an empty one, since a string can't be built from a null pointer.
    copyDependentFiles(RWWString(name ? std::u16string(name) : std::u16string()));
    return 1;
}

BOOL GPrinterUI::onDeleteConnection(LPWSTR)
{
    return 1;
}

// Sets up a new printer: opens it with adminAccess, builds a default DEVMODE, commits the settings
// and installs the forms. The steps work through the members printer_, devMode_ and the printer
// settings, which are filled for this call and then put back or emptied.
BOOL GPrinterUI::onInitialize(LPWSTR name)
{
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, adminAccess};
    // OpenPrinterW takes a writable name, so it gets a private copy.
    std::u16string printer = name ? std::u16string(name) : std::u16string();
    HANDLE opened = nullptr;
    if (!OpenPrinterW(printer.data(), &opened, &defaults) || !opened)
        return 0;
    // The freshly opened handle stands in for the member during the setup. The catch below
    // swallows exceptions, so the line that puts the old one back is reached on failure too.
    const HANDLE previous = printer_;
    printer_ = opened;
    BOOL result = 0;
    try {
        installAddedFontFile();
        if (makeDevMode(nullptr) == 1) {
            setPrinterSettings(loadPrinterSettings());
            GAttributeComposite* settings = printerSettings();
            // childAt() restricts the search to the job group directly under the settings; the
            // printer is asked for its options only when the value there is exactly 1.
            if (valueOr(childAt(settings, SettingKey::jobGroup), SettingKey::queryOptionsAtInitialise, 0) ==
                1)
                static_cast<void>(queryInstalledOptions(0));
            static_cast<void>(commitSettings(settings, 1));
            static_cast<void>(installForms());
            devMode_.reset();
            // `settings` points to what the object holds, so the settings may be let go only after
            // the commit above.
            setPrinterSettings(nullptr);
            result = 1;
        }
    } catch (...) {
        result = 0;
    }
    ClosePrinter(opened);
    printer_ = previous;
    // The wait applies to failed setups as well, but not to a printer that could not be opened,
    // which returned earlier.
    Sleep(initializeWait);
    return result;
}

BOOL GPrinterUI::onDelete(LPWSTR)
{
    return 1;
}

BOOL GPrinterUI::onCacheRefresh(LPWSTR name)
{
    copyDependentFiles(RWWString(name ? std::u16string(name) : std::u16string()));
    return 1;
}

BOOL GPrinterUI::onCacheDelete(LPWSTR)
{
    return 1;
}

BOOL GPrinterUI::onOtherPrinterEvent(LPWSTR, INT)
{
    return 0;
}

// ---- DevQueryPrintEx and the upgrade --------------------------------------------------------

BOOL GPrinterUI::devQueryPrintEx(DEVQUERYPRINT_INFO* info)
{
    // A structure of another size or level is refused before any other field is used.
    if (!info || info->cbSize != sizeof(DEVQUERYPRINT_INFO) || info->Level != 1 || !info->hPrinter)
        return FALSE;
    // With no DEVMODE there is nothing to object to, so the job may print.
    if (!info->pDevMode)
        return TRUE;
    const FormListHold forms(*this);
    // Empties the shared state on each return below. It is declared after `forms`, so it runs
    // before the form list is let go.
    struct Cleanup {
        GPrinterUI& ui;
        ~Cleanup()
        {
            ui.setPrinterSettings(nullptr);
            ui.devMode_.reset();
        }
    } cleanup{*this};
    // A null argument builds the printer's own DEVMODE object, which then checks the caller's one.
    if (makeDevMode(nullptr) == 0 || !devMode_)
        return FALSE;
    setPrinterSettings(loadPrinterSettings());
    if (!printerSettings())
        return FALSE;
    static_cast<void>(applyDeviceConfiguration(nullptr));
    // Checks stop at the first faulty field, so that the message names it.
    std::uint32_t mask = 0;
    // Nonzero means the DEVMODE is acceptable. Otherwise the bits in mask say which field failed
    // and choose the message.
    if (devMode_->validate(0, info->pDevMode, 0, mask) != 0)
        return TRUE;
    // The own quality lookup may note 0x400 without failing; another
    // field's bits then name the failure.
    constexpr std::uint32_t qualityNote = 0x400;
    // A mask of 0x408 has another bit besides the note and becomes 8, which gives message 12003. A
    // mask of 0x2400 has none, stays as it is and gives 12002.
    if ((mask & ~(qualityNote | 0x2000u)) != 0)
        mask &= ~qualityNote;

    // The cases match whole masks, not single bits. Listed combinations such as 12, which is 4 and
    // 8, have a message of their own; an unlisted one such as 514 falls back to the general 12001.
    UINT id = 12001;
    switch (mask) {
    case 2: case 4: case 8: case 12: case 0x10000: id = 12003; break;
    case 512: id = 12004; break;
    case 1024: case 8192: case 9216: id = 12002; break;
    case 4096: id = 12005; break;
    case 0x8000: id = 12006; break;
    default: break;
    }
    const std::u16string libraryName = resourceLibraryName().str();
    HMODULE library = libraryName.empty() ? nullptr : LoadLibraryW(libraryName.c_str());
    if (!library)
        return FALSE;
    // At least 256 characters, even if the caller has less room, so that a message too long for
    // the caller can still be measured and its needed size reported.
    std::vector<WCHAR> text(std::max<std::size_t>(info->cchErrorStr, 256), 0);
    const INT n = LoadStringW(library, id, text.data(), static_cast<INT>(text.size()));
    FreeLibrary(library);
    if (n > 0) {
        // Without room nothing is written, but the caller learns the size.
        if (info->pszErrorStr && info->cchErrorStr > 0) {
            // One place is kept for the terminator. With room for 10 and a message of 40, the
            // caller gets 9 characters and a zero, and cchNeeded says 41.
            const std::size_t copied = std::min<std::size_t>(static_cast<std::size_t>(n), info->cchErrorStr - 1);
            std::memcpy(info->pszErrorStr, text.data(), copied * sizeof(WCHAR));
            info->pszErrorStr[copied] = 0;
        }
        info->cchNeeded = static_cast<DWORD>(n) + 1;
    } else if (info->pszErrorStr && info->cchErrorStr > 0) {
        // The message could not be loaded: the caller gets an empty string rather than whatever
        // the buffer held. The answer is still FALSE.
        info->pszErrorStr[0] = 0;
        info->cchNeeded = 1;
    }
    return FALSE;
}

BOOL GPrinterUI::upgradePrinter(DWORD level, LPBYTE info)
{
    // A wrong level, a null info and a printer that can't be opened all leave the same last-error
    // code for the spooler.
    if (level != 1 || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, adminAccess};
    std::u16string name = printerName_.str();
    HANDLE opened = nullptr;
    if (!OpenPrinterW(name.data(), &opened, &defaults) || !opened) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The admin handle replaces the member while the DEVMODE is dealt with. An exception is turned
    // into FALSE, so the restoring lines below always run.
    const HANDLE previous = printer_;
    printer_ = opened;
    BOOL result = FALSE;
    try {
        devMode_ = std::make_unique<GNT40DevMode>(this, printerHandle());
        // A DEVMODE that counts as adopted is kept, and nothing is written to the printer.
        if (devMode_->isAdopted()) {
            result = TRUE;
        } else {
            writeDefaultDevMode(1);
        }
    } catch (...) {
        result = FALSE;
    }
    // Released before the handle is closed, because it was constructed with the printer's handle.
    devMode_.reset();
    ClosePrinter(opened);
    printer_ = previous;
    return result;
}

// ---- The watermark --------------------------------------------------------------------------

void GPrinterUI::selectWatermark()
{
    // Starts from "no watermark" and leaves a nonzero mode only when a definition with the chosen
    // name was found and its font built. That way drawPageWatermark() never works from the record
    // of an earlier document.
    watermarkMode_ = 0;
    const GAttributeComposite* settings = printerSettings();
    const GObject* job = childAt(settings, SettingKey::jobGroup);
    const GObject* selection = childAt(job, SettingKey::watermarkSelection);
    if (!selection)
        return;
    // The stored value and the mode differ: 0 becomes mode 2, every page, and 1 becomes mode 1,
    // first page only. Anything else, or no value, draws nothing.
    const std::int16_t every = valueOr(selection, SettingKey::watermarkMode, -1);
    if (every == 0)
        watermarkMode_ = 2;
    else if (every == 1)
        watermarkMode_ = 1;
    const GValueAttribute* index = valueAt(selection, SettingKey::watermarkIndex);
    const GStringAttribute* chosen = stringAt(selection, SettingKey::watermarkSelectedName);
    // An index of exactly 0 together with a non-empty name selects a watermark. Any other
    // combination turns it off again, although a mode was just set.
    if (!index || index->value() != 0 || !chosen || chosen->value().isNull() || chosen->value().length() == 0) {
        watermarkMode_ = 0;
        return;
    }
    const GObject* list = childAt(childAt(settings, SettingKey::watermarkGroup), SettingKey::watermarkList);
    if (list && list->isComposite()) {
        std::unique_ptr<GObjectIterator> it(list->newIterator());
        while (it && (*it)()) {
            const GObject* definition = it->key();
            const auto* name =
                dynamic_cast<const GStringAttribute*>(childAt(definition, SettingKey::watermarkName));
            // The definition is looked up by name, and the first match wins. A name no longer in
            // the list falls through to the reset at the end.
            if (name && name->value() == chosen->value()) {
                buildWatermarkFont(definition);
                return;
            }
        }
    }
    watermarkMode_ = 0;
}

void GPrinterUI::buildWatermarkFont(const GObject* definition)
{
    // The record is reused from document to document, so each field must be set anew below, and
    // laidOut cleared to have the position worked out again.
    if (!watermark_)
        watermark_ = std::make_unique<GWatermarkRecord>();
    GWatermarkRecord& w = *watermark_;
    w.laidOut = 0;
    LOGFONTW& f = w.font;
    f.lfWidth = valueOr(definition, 392, 0);
    f.lfOutPrecision = 4;
    f.lfClipPrecision = 0;
    f.lfQuality = 0;
    f.lfPitchAndFamily = 0;
    f.lfCharSet = static_cast<BYTE>(valueOr(definition, SettingKey::watermarkCharset, 0));
    // Zeroed over its whole length before at most 31 characters are copied, so the face name is
    // terminated and no tail of a longer earlier name remains.
    std::memset(f.lfFaceName, 0, sizeof f.lfFaceName);
    if (const GStringAttribute* face = stringAt(definition, SettingKey::watermarkFace)) {
        RWWString wide;
        toWideString(face->value(), wide);
        const std::u16string s = wide.str();
        std::copy_n(s.begin(), std::min<std::size_t>(s.size(), LF_FACESIZE - 1), f.lfFaceName);
    }
    // The low four bits are separate switches: bold, italic, underline and strikeout, from the
    // lowest up. A style of 5 is bold and underlined.
    const std::int16_t style = valueOr(definition, SettingKey::watermarkStyle, 0);
    f.lfWeight = (style & 1) ? 700 : 0;
    f.lfItalic = (style >> 1) & 1;
    f.lfUnderline = (style >> 2) & 1;
    f.lfStrikeOut = (style >> 3) & 1;

    // Cleared first, so that a definition without text doesn't show the text of the one before.
    w.text.clear();
    if (const GStringAttribute* text = stringAt(definition, SettingKey::watermarkText)) {
        RWWString wide;
        toWideString(text->value(), wide);
        w.text = wide.str();
    }
    w.pointSize = valueOr(definition, 390, 0);
    w.angleMode = valueOr(definition, 393, 0);
    w.customAngle = valueOr(definition, 394, 0);
    w.shade = valueOr(definition, 403, 0);

    // Three switches choose the hue, and the shade fills the channels left off, so a higher shade
    // is paler. Red alone with shade 128 gives 255, 128, 128. All switches on or all off gives a
    // grey, here 128, 128, 128.
    const bool r = valueOr(definition, 398, 0) != 0;
    const bool g = valueOr(definition, 399, 0) != 0;
    const bool b = valueOr(definition, 400, 0) != 0;
    const std::uint32_t s = static_cast<std::uint32_t>(w.shade) & 0xFF;
    std::uint32_t red = s, green = s, blue = s;
    if (r && !g && !b) {
        // At shade 255 pure red would turn out white, so its other channels stop at 232 and a
        // light pink is left.
        const std::uint32_t t = w.shade == 255 ? 232 : s;
        red = 255, green = t, blue = t;
    } else if (r && g && !b) {
        red = 255, green = 255, blue = s;
    } else if (!r && g && !b) {
        green = 255;
    } else if (!r && g && b) {
        green = 255, blue = 255;
    } else if (!r && !g && b) {
        blue = 255;
    } else if (r && !g && b) {
        red = 255, blue = 255;
    }
    w.colour = RGB(red, green, blue);
}

std::int32_t GPrinterUI::drawPageWatermark(HDC dc)
{
    // Mode 2 draws on each page, mode 1 on the page that STARTPAGE counted as 1. Having nothing to
    // draw is reported as success, because 0 would make the ENDPAGE event fail.
    if (!(watermarkMode_ == 2 || (watermarkMode_ == 1 && pageCounter_ == 1)))
        return 1;
    const INT saved = SaveDC(dc);
    // Without a saved state the application's settings could not be put back, so the page goes out
    // without its watermark.
    if (saved == 0)
        return 1;
    // The application may have moved the origins or changed the text alignment. Both are reset
    // because drawWatermark() computes the upper left start of the text from the page's corner.
    static_cast<void>(SetGraphicsMode(dc, GM_COMPATIBLE));
    static_cast<void>(SetViewportOrgEx(dc, 0, 0, nullptr));
    static_cast<void>(SetWindowOrgEx(dc, 0, 0, nullptr));
    static_cast<void>(SetTextAlign(dc, 0));
    std::int32_t result = 1;
    if (!watermarkSuppressed_)
        result = drawWatermark(dc);
    static_cast<void>(RestoreDC(dc, saved));
    return result;
}

std::int32_t GPrinterUI::drawWatermark(HDC dc)
{
    // The one case that gives 0, which documentEvent() turns into a failed page.
    if (!watermark_)
        return 0;
    GWatermarkRecord& w = *watermark_;
    const INT width = GetDeviceCaps(dc, HORZRES);
    const INT height = GetDeviceCaps(dc, VERTRES);
    if (!w.laidOut) {
        double angle = 0;
        // The angle of the page's diagonal in degrees; the last factor is 1/pi. A page of 4800 by
        // 6600 dots gives about 53.97, and a page of zero width gives 0 instead of a division by
        // zero.
        const auto diagonal = [&] {
            const double ratio = width != 0 ? static_cast<double>(height) / static_cast<double>(width) : 0.0;
            return std::atan2(ratio, 1.0) * 180.0 * 0.3183098861837907;
        };
        switch (w.angleMode) {
        case 1: angle = diagonal(); break;
        case 2: angle = 90; break;
        case 3: angle = -diagonal(); break;
        case 4: angle = w.customAngle; break;
        default: angle = 0; break;
        }
        // Negative angles are brought into the positive range: -53.97 becomes 306.03.
        if (angle < 0)
            angle += 360;
        // The fraction is cut off before the change to GDI's tenths of a degree, so 53.97 becomes
        // 530.
        const LONG whole = static_cast<LONG>(angle);
        w.font.lfEscapement = whole * 10;
        w.font.lfOrientation = whole * 10;
        // A negative height asks GDI for the character height without internal leading. It is
        // converted from points to dots: 72 points at 600 dpi give -600.
        w.font.lfHeight = -MulDiv(w.pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
    }
    const INT extra = GetTextCharacterExtra(dc);
    const INT mapMode = GetMapMode(dc);
    const COLORREF textColour = GetTextColor(dc);
    const INT background = GetBkMode(dc);
    // One unit must equal one dot, because the page size from GetDeviceCaps and the font height
    // above are in dots.
    static_cast<void>(SetMapMode(dc, MM_TEXT));
    HFONT font = CreateFontIndirectW(&w.font);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    static_cast<void>(SetTextColor(dc, w.colour));
    // Only the strokes of the letters are painted, so the page's contents stay visible between
    // them.
    static_cast<void>(SetBkMode(dc, TRANSPARENT));
    static_cast<void>(SetTextCharacterExtra(dc, 0));
    const INT count = static_cast<INT>(std::min<std::size_t>(w.text.size(), 0x7FFFFFFF));
    if (!w.laidOut) {
        // Can be measured only now that the font is selected. The start point is the page's centre
        // minus half the text's extent, turned by the angle: at 0 degrees it is half the width to
        // the left and half the height up, at 90 degrees half the height to the left and half the
        // width down.
        SIZE extent{};
        static_cast<void>(GetTextExtentPoint32W(dc, w.text.c_str(), count, &extent));
        const double a = extent.cx / 2.0;
        const double b = extent.cy / 2.0;
        const double theta = w.font.lfEscapement / 10 * 0.017453292519943295;
        w.x = static_cast<std::int32_t>(width / 2 - b * std::sin(theta) - a * std::cos(theta));
        w.y = static_cast<std::int32_t>(a * std::sin(theta) - b * std::cos(theta) + height / 2);
        w.laidOut = 1;
    }
    const INT saved = SaveDC(dc);
    // A long or slanted text may reach past the page, so it is cut off at the printable area.
    static_cast<void>(IntersectClipRect(dc, 0, 0, width, height));
    // Cleared for the next page, which then works out angle and position from its own size.
    w.laidOut = 0;
    // The same record is sent with 1 before the text and with 0 after it, so the driver can tell
    // where the watermark begins and ends.
    sendRecord(dc, watermarkEscape, watermarkTag, 1, w.colour);
    static_cast<void>(ExtTextOutW(dc, w.x, w.y, 0, nullptr, w.text.c_str(), static_cast<UINT>(count), nullptr));
    if (oldFont)
        static_cast<void>(SelectObject(dc, oldFont));
    static_cast<void>(SetTextColor(dc, textColour));
    static_cast<void>(SetMapMode(dc, mapMode));
    static_cast<void>(SetTextCharacterExtra(dc, extra));
    static_cast<void>(SetBkMode(dc, background));
    if (font)
        static_cast<void>(DeleteObject(font));
    sendRecord(dc, watermarkEscape, watermarkTag, 0, w.colour);
    if (saved != 0)
        static_cast<void>(RestoreDC(dc, saved));
    return 1;
}
