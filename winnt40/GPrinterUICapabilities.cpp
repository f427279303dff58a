// What the printer can do, as device-capability answers: read from the
// configuration, the DEVMODE object, the spooler's forms and the trays.
#include "GPrinterUI.h"

#include "GAttributeComposite.h"
#include "GConfiguration.h"
#include "GDevMode.h"
#include "GDevModeView.h"
#include "GDisplayString.h"
#include "GDisplayStringResolver.h"
#include "GFormToTrayDatabase.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GObjectIterator.h"
#include "GPaperSizeCode.h"
#include "GRangeAttribute.h"
#include "GResourceMapping.h"
#include "GSettingKeys.h"
#include "GTray.h"
#include "GValueAttribute.h"

#include "winshim/kernel.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Either bit is enough: the mask is tested with a plain AND, and extraSize() then answers 0
// instead of the driver's real extra size.
constexpr std::uint32_t shortDevModeBits = 0x40100;
// With this bit in applicationFlags_, resolutions() gives up with -1 at the first entry that
// carries a quality code.
constexpr std::uint32_t qualityListsNoResolutions = 0x20000000;
constexpr WORD formSourceBin = 15;
// Bin names and form names go out as fixed-size entries, 24 and 64 characters wide. The caller
// finds entry n by multiplication, so these widths are part of the interface and can't change.
constexpr std::size_t binNameLength = 24;
constexpr std::size_t formNameLength = 64;
constexpr std::size_t hintsFieldLength = 512;

// The values are the Windows capability indexes. They count up from 1 to DC_COPIES at 18, so an
// entry inserted in the middle would shift those after it; the two later ones are set explicitly.
enum : WORD {
    DC_FIELDS = 1, DC_PAPERS, DC_PAPERSIZE, DC_MINEXTENT, DC_MAXEXTENT, DC_BINS, DC_DUPLEX, DC_SIZE, DC_EXTRA,
    DC_VERSION, DC_DRIVER, DC_BINNAMES, DC_ENUMRESOLUTIONS, DC_FILEDEPENDENCIES, DC_TRUETYPE, DC_PAPERNAMES,
    DC_ORIENTATION, DC_COPIES, DC_COLLATE = 22, DC_COLORDEVICE = 32
};

// A null tree, a missing key and an attribute of another type all come back as null, so callers
// need one check for the three cases.
template <typename T> const T* itemOf(const GObject* in, std::uint32_t key)
{
    return in ? dynamic_cast<const T*>(in->findByKey(key)) : nullptr;
}

// Outputs are the caller's bytes, with no alignment promised.
template <typename T> void put(void* output, std::size_t index, T value)
{
    // The index counts elements of T, not bytes: a LONG at index 3 lands at byte 12. T must
    // therefore be spelled out where a literal would deduce a wider type.
    std::memcpy(static_cast<std::uint8_t*>(output) + index * sizeof(T), &value, sizeof(T));
}

// Up to `length` characters of `text` into the entry at `entry`, the rest
// of the entry zero.
void putName(void* output, std::size_t entry, std::size_t length, std::u16string_view text)
{
    // A text as long as the entry, or longer, fills it with no terminating zero. A form name of 64
    // characters takes up all 128 bytes, which is why binNames() cuts to one less beforehand.
    auto* at = static_cast<std::uint8_t*>(output) + entry * length * sizeof(WCHAR);
    std::memset(at, 0, length * sizeof(WCHAR));
    std::memcpy(at, text.data(), std::min(text.size(), length) * sizeof(WCHAR));
}

} // namespace

// Turns the caller's DEVMODE into devMode_, which the handlers below read as shared state, then
// sends the index to one of them. devMode_ lives for this one call and is dropped before the
// return. Handlers that take an output accept null, and then just count or report a size.
std::int32_t GPrinterUI::deviceCapabilities(HANDLE, LPWSTR, WORD index, void* output, DEVMODEW* devMode)
{
    const FormListHold forms(*this);
    std::int32_t made = 0;
    try {
        // An exception while building the DEVMODE object counts as failure, the same as a result
        // of 0, and is answered with -1.
        made = makeDevMode(devMode);
    } catch (...) {
        made = 0;
    }
    if (made == 0 || !devMode_) {
        devMode_.reset();
        return -1;
    }
    std::int32_t answer = -1;
    switch (index) {
    case DC_FIELDS: answer = fields(); break;
    case DC_PAPERS: answer = papers(output); break;
    case DC_PAPERSIZE: answer = paperSizes(output); break;
    case DC_MINEXTENT: answer = minExtent(); break;
    case DC_MAXEXTENT: answer = maxExtent(); break;
    case DC_BINS: answer = bins(output); break;
    case DC_DUPLEX: answer = duplex(); break;
    case DC_SIZE: answer = devModeSize(); break;
    case DC_EXTRA: answer = extraSize(); break;
    case DC_VERSION: answer = specVersion(); break;
    case DC_DRIVER: answer = driverVersion(); break;
    case DC_BINNAMES: answer = binNames(output); break;
    case DC_ENUMRESOLUTIONS: answer = resolutions(output); break;
    case DC_FILEDEPENDENCIES: answer = fileDependencies(output); break;
    case DC_TRUETYPE: answer = trueType(); break;
    case DC_PAPERNAMES: answer = paperNames(output); break;
    case DC_ORIENTATION: answer = orientation(); break;
    case DC_COPIES: answer = copies(); break;
    case DC_COLLATE: answer = collate(); break;
    case DC_COLORDEVICE: answer = colorDevice(); break;
    case helpHintsIndex: answer = helpHints(output); break;
    default: answer = unknownCapability(); break;
    }
    devMode_.reset();
    return answer;
}

// ---- Trays ------------------------------------------------------------------------------

namespace {

// The form-to-tray database of freshly loaded instance settings says
// whether the bins are trays or one form-selected source.
bool formsSelectTrays(GPrinterUI& ui)
{
    // This has a side effect: the printer settings held by the UI object are replaced, so pointers
    // taken from the earlier settings must not be used after the call.
    ui.setPrinterSettings(ui.loadPrinterSettings());
    const auto* db = itemOf<GFormToTrayDatabase>(ui.printerSettings(), SettingKey::formToTray);
    return db && db->hasAssignments();
}

} // namespace

std::int32_t GPrinterUI::bins(void* output)
{
    // When forms pick the trays, the application sees a single bin, number 15, and the real trays
    // are not listed. binNames() takes the same decision, so that numbers and names match up.
    if (formsSelectTrays(*this)) {
        if (output)
            put<WORD>(output, 0, formSourceBin);
        return 1;
    }
    // The result is dropped, so the enumeration below runs even if this call reports failure.
    static_cast<void>(applyDeviceConfiguration(nullptr));
    // The visitor captures nothing and gets the output pointer through `user`. With a null output
    // it writes nothing, and the count alone is the answer.
    const auto visit = [](GTray*, GResourceMapping* mapping, std::int32_t i, void* user, std::int32_t*) -> int {
        if (void* out = *static_cast<void**>(user); out && mapping)
            put<WORD>(out, static_cast<std::size_t>(i), mapping->systemId());
        return 1;
    };
    std::int32_t count = 0;
    void* out = output;
    static_cast<void>(enumerateInputBins(visit, &out, 1, count));
    // No bins gives -1 here, whereas binNames() returns its count as it is, 0 included.
    return count > 0 ? count : -1;
}

std::int32_t GPrinterUI::binNames(void* output)
{
    const RWWString libraryName = resourceLibraryName();
    // The library is needed before anything else, even for a call that just counts: without it the
    // answer is -1 on both paths below.
    HMODULE library = libraryName.isNull() ? nullptr : LoadLibraryW(libraryName.data());
    if (!library)
        return -1;
    std::int32_t count = 0;
    if (formsSelectTrays(*this)) {
        if (output)
            putName(output, 0, binNameLength, u"Form Select");
        count = 1;
    } else {
        static_cast<void>(applyDeviceConfiguration(nullptr));
        // Carries both values the visitor needs through its single `user` pointer. It stays on the
        // stack, as it is used only during the enumeration.
        struct Names {
            void* output;
            HMODULE library;
        } names{output, library};
        const auto visit = [](GTray* tray, GResourceMapping* mapping, std::int32_t i, void* user,
                              std::int32_t*) -> int {
            auto* n = static_cast<Names*>(user);
            // Returning 1 without writing lets a count-only call go through, and leaves the entry
            // alone where there is no tray.
            if (!n->output || !tray)
                return 1;
            RWWString text;
            GDisplayStringResolver resolver(n->library, tray->displayString());
            resolver.resolve(text);
            // The tray's own display string comes first, cut to 23 characters so that the
            // 24-character entry keeps a terminating zero. Only when it is empty is the mapping's
            // string resource tried.
            std::u16string name(text.view().substr(0, std::min(text.length(), binNameLength - 1)));
            if (name.empty() && mapping) {
                WCHAR loaded[binNameLength] = {};
                // LoadStringW counts the terminator in the buffer size but not in its result, so
                // at most 23 characters come back.
                const INT got = LoadStringW(n->library, mapping->resourceId(), loaded, binNameLength);
                if (got > 0)
                    name.assign(loaded, std::min<std::size_t>(static_cast<std::size_t>(got), binNameLength - 1));
            }
            // An entry with no name from either source is still written, as all zeros, so later
            // names keep their positions.
            putName(n->output, static_cast<std::size_t>(i), binNameLength, name);
            return 1;
        };
        static_cast<void>(enumerateInputBins(visit, &names, 1, count));
    }
    // Names are copied into the caller's buffer before this point, so nothing refers to the
    // library's resources any longer.
    FreeLibrary(library);
    return count;
}

// ---- Configuration answers -------------------------------------------------------------

std::int32_t GPrinterUI::copies()
{
    const auto* range = itemOf<GRangeAttribute>(configuration(), SettingKey::copyRange);
    // Without a copy range in the configuration the printer is taken to make one copy.
    return range ? range->maximum() : 1;
}

std::int32_t GPrinterUI::duplex()
{
    const auto* range = itemOf<GRangeAttribute>(configuration(), SettingKey::duplexRange);
    // One permitted duplex mode, 1 or 2, is enough for a yes. A range holding neither, or no
    // range, means no duplex.
    return range && (range->isInRange(2) || range->isInRange(1)) ? 1 : 0;
}

std::int32_t GPrinterUI::collate()
{
    const auto* value = itemOf<GValueAttribute>(configuration(), SettingKey::deviceCollates);
    return value && value->value() == 1 ? 1 : 0;
}

std::int32_t GPrinterUI::colorDevice()
{
    const auto* value = itemOf<GValueAttribute>(configuration(), SettingKey::colourCapability);
    return value && value->value() == 1 ? 1 : 0;
}

std::int32_t GPrinterUI::resolutions(void* output)
{
    // Writes pairs of LONGs, x then y, and counts them. A missing list or one that is not
    // composite gives -1, while an empty list gives 0.
    const GConfiguration* config = configuration();
    const GObject* list = config ? config->findByKey(SettingKey::resolutionList) : nullptr;
    if (!list || !list->isComposite())
        return -1;
    std::unique_ptr<GObjectIterator> it(list->newIterator());
    if (!it)
        return -1;
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;
    std::int32_t count = 0;
    while ((*it)()) {
        const GObject* entry = it->key();
        const auto* ex = itemOf<GValueAttribute>(entry, SettingKey::resolutionX);
        const auto* ey = itemOf<GValueAttribute>(entry, SettingKey::resolutionY);
        std::int32_t x = ex ? ex->value() : 0;
        std::int32_t y = ey ? ey->value() : 0;
        // An entry with x 600, no y and quality code -4 is listed as -4, -4. One with 600 by 600
        // keeps its numbers whatever the code says.
        if (const auto* quality = itemOf<GValueAttribute>(entry, SettingKey::qualityCode)) {
            if (applicationFlags_ & qualityListsNoResolutions)
                return -1;
            // Applications take the list as dots per inch: the quality code
            // stands in only for an entry without them.
            if (!ex || !ey || x <= 0 || y <= 0)
                x = y = quality->value();
        }
        // Only neighbours are compared: 300, 300, 600 gives two pairs, but 300, 600, 300 gives
        // three. Since the last pair starts as 0, 0, a leading entry without any resolution is
        // skipped as well.
        if (x == lastX && y == lastY)
            continue;
        if (output) {
            // Each pair takes two slots, so the third pair, at count 2, goes into slots 4 and 5.
            put<std::int32_t>(output, 2 * static_cast<std::size_t>(count), x);
            put<std::int32_t>(output, 2 * static_cast<std::size_t>(count) + 1, y);
        }
        lastX = x;
        lastY = y;
        ++count;
    }
    return count;
}

// ---- DEVMODE answers -------------------------------------------------------------------

std::int32_t GPrinterUI::fields()
{
    return devMode_ ? static_cast<std::int32_t>(devMode_->fields()) : -1;
}

std::int32_t GPrinterUI::devModeSize()
{
    // The unsigned cast keeps sizes with the top bit set positive: 0xFFFF is answered as 65535 and
    // can't be mistaken for the -1 that means failure. The next three answers do the same.
    return devMode_ ? static_cast<std::uint16_t>(devMode_->field16(GDevModeView::offSize)) : -1;
}

std::int32_t GPrinterUI::extraSize()
{
    // This is tested before devMode_, so the flag bits win even when there is no DEVMODE.
    if (applicationFlags_ & shortDevModeBits)
        return 0;
    return devMode_ ? static_cast<std::uint16_t>(devMode_->field16(GDevModeView::offDriverExtra)) : -1;
}

std::int32_t GPrinterUI::specVersion()
{
    return devMode_ ? static_cast<std::uint16_t>(devMode_->field16(GDevModeView::offSpecVersion)) : -1;
}

std::int32_t GPrinterUI::driverVersion()
{
    return devMode_ ? static_cast<std::uint16_t>(devMode_->field16(GDevModeView::offDriverVersion)) : -1;
}

std::int32_t GPrinterUI::orientation()
{
    // The restored settings belong to this function and are freed on return, so the value must be
    // read before then.
    std::unique_ptr<GAttributeComposite> settings(devMode_ ? devMode_->restoreSettings() : nullptr);
    const auto* value = itemOf<GValueAttribute>(settings.get(), SettingKey::orientation);
    if (!value)
        return 0;
    // The answer is the rotation from portrait to landscape. 180 and 270 give 270; any other
    // stored value, 0 included, gives 90. No orientation setting at all gives 0, which means no
    // landscape.
    return value->value() == 270 || value->value() == 180 ? 270 : 90;
}

std::int32_t GPrinterUI::fileDependencies(void* output)
{
    // The empty list is a single zero character, so a caller that reads the buffer finds an end at
    // once.
    if (output)
        put<WCHAR>(output, 0, 0);
    return 0;
}

std::int32_t GPrinterUI::trueType()
{
    return 0;
}

std::int32_t GPrinterUI::unknownCapability()
{
    return -1;
}

namespace {

// Answers both extent queries: finds the medium that stands for the limit at the DEVMODE's
// resolution and packs its size with the width in the low half and the height in the high half.
// Anything missing gives 0.
std::int32_t extent(GPrinterUI& ui, GNT40DevMode* dm, std::int16_t code)
{
    GMediaPool* pool = ui.mediaList();
    if (!pool || !dm)
        return 0;
    const std::int32_t x = dm->xResolution();
    const std::int32_t y = dm->field16(GDevModeView::offYResolution);
    const GMedia* medium = pool->findBySizeCode(code, 0, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    if (!medium)
        return 0;
    // Converts dots to tenths of a millimetre. At 300 dpi, 2550 by 3300 dots become 2159 by 2794,
    // and the packed answer is 0x0AEA086F.
    const auto width = static_cast<std::int16_t>(MulDiv(medium->size().x(), 254, x));
    const auto height = static_cast<std::int16_t>(MulDiv(medium->size().y(), 254, y));
    // MulDiv returns -1 on overflow or a zero divisor, so a resolution of 0 ends here as 0 rather
    // than as a bogus size.
    if (width == -1 || height == -1)
        return 0;
    // Both halves go through an unsigned 16-bit type first; otherwise a negative width would
    // spread its sign bits over the height.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(height)) << 16 |
                                     static_cast<std::uint16_t>(width));
}

} // namespace

std::int32_t GPrinterUI::maxExtent()
{
    return extent(*this, devMode_.get(), GPaperSizeCode::maximumCustom);
}

std::int32_t GPrinterUI::minExtent()
{
    return extent(*this, devMode_.get(), GPaperSizeCode::minimumCustom);
}

// ---- Forms -----------------------------------------------------------------------------

std::int32_t GPrinterUI::paperNames(void* output)
{
    return fittingForms(output, nullptr, nullptr);
}

std::int32_t GPrinterUI::papers(void* output)
{
    return fittingForms(nullptr, output, nullptr);
}

std::int32_t GPrinterUI::paperSizes(void* output)
{
    return fittingForms(nullptr, nullptr, output);
}

// Names, numbers and sizes come from this one loop with the same filter, so for an unchanged form
// list and DEVMODE, entry n of each answer is the same form. At most one output is given per call,
// and with none the forms are just counted.
std::int32_t GPrinterUI::fittingForms(void* names, void* paperNumbers, void* sizes)
{
    // Held in a local because `forms` refers into it for the whole loop.
    const SpoolerFormList kept = keptSpoolerForms();
    const std::vector<SpoolerForm>& forms = *kept;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t angle = 90;
    if (devMode_) {
        x = devMode_->xResolution();
        y = devMode_->field16(GDevModeView::offYResolution);
        // Orientation 1, portrait, is checked at angle 0. Other values, and a missing DEVMODE, are
        // checked at 90.
        angle = devMode_->field16(GDevModeView::offOrientation) == 1 ? 0 : 90;
    }
    const auto* noLimits = itemOf<GValueAttribute>(printerSettings(), SettingKey::uncheckedPaperSizes);
    // The sense is reversed: a nonzero setting switches the limit checks off, and a missing one
    // leaves them on.
    const std::int32_t checkLimits = noLimits && noLimits->value() != 0 ? 0 : 1;
    std::size_t count = 0;
    // The device group is read once for the whole list, not per form, and
    // so are the limit media.
    std::optional<std::shared_ptr<const GAttributeComposite>> device;
    // A guard object, so that the flag is cleared and the limit media dropped on every way out,
    // exceptions included. Limits left behind could be applied to a later DEVMODE.
    struct HoldLimits {
        GPrinterUI& ui;
        explicit HoldLimits(GPrinterUI& u) : ui(u) { ui.holdFormLimits_ = true; }
        ~HoldLimits()
        {
            ui.holdFormLimits_ = false;
            ui.formLimits_.reset();
        }
    } holdLimits(*this);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (!isFormUsable(forms, i, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), angle, checkLimits,
                          device))
            continue;
        if (names)
            putName(names, count, formNameLength, forms[i].name);
        // The number is the form's place in the full spooler list, not in the answer. If only the
        // first and third forms fit, slots 0 and 1 hold 1 and 3.
        if (paperNumbers)
            put<WORD>(paperNumbers, count, static_cast<WORD>(i + 1));
        if (sizes) {
            // Spooler forms are measured in thousandths of a millimetre and the answer in tenths:
            // an A4 width of 210000 becomes 2100.
            put<LONG>(sizes, 2 * count, forms[i].width / 100);
            put<LONG>(sizes, 2 * count + 1, forms[i].height / 100);
        }
        ++count;
    }
    return count > 0 ? static_cast<std::int32_t>(count) : -1;
}

// ---- Help hints ------------------------------------------------------------------------

std::int32_t GPrinterUI::helpHints(void* output)
{
    // Without a buffer the caller just learns how many bytes to provide. The size is the same
    // either way.
    if (output) {
        auto* at = static_cast<std::uint8_t*>(output);
        std::memset(at, 0, helpHintsSize);
        put<WORD>(at, 0, 0x5652);
        // Copies at most 511 characters without a terminator of its own: the zero fill above
        // supplies it, so it has to come first. The fields start after the leading WORD and lie
        // 512 bytes apart, at 2, 514 and 1026.
        const auto field = [at](std::size_t offset, const char* text) {
            for (std::size_t i = 0; text[i] != 0 && i + 1 < hintsFieldLength; ++i)
                at[offset + i] = static_cast<std::uint8_t>(text[i]);
        };
        field(2, "QVGDI6");
        field(514, "syshnts.hlp");
        field(1026, "hints_system");
    }
    return static_cast<std::int32_t>(helpHintsSize);
}
