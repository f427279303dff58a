/*
 * Puts a watermark on pages by replacing the page end command with a composite of the watermark
 * graphic and that page end. A document start reads the mode and the description from the selected
 * definition through readMode and readSettings. Each page start is counted and, for a page to be
 * marked, its medium is copied; the page end then builds the graphic for that medium through the
 * render session. Document end and job abort release the graphic and the media. ditherPattern
 * stands apart and turns a colour into a two-colour 16 by 16 bitmap.
 */
#include "GWatermarkFilter.h"

#include "GAttributeComposite.h"
#include "GBitmap.h"
#include "GCommandComposite.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GJobAbort.h"
#include "GManualDuplexFirstHalf.h"
#include "GMedia.h"
#include "GPaletteTable.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GStoredFields.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "GValueAttribute.h"
#include "GWatermarkPlacement.h"
#include "PageFilterSupport.h"
#include "RWByteOrder.h"
#include "RWTPtrOrderedVector.h"

#include <algorithm>

GOBJECT_DEFINE(GWatermarkFilter)

namespace {

// A missing key and an attribute of another class both read as 0, so this suits only settings
// where absent and 0 mean the same. The definition must not be null.
std::int16_t valueOf(const GAttributeComposite* definition, std::uint32_t key)
{
    const auto* v = dynamic_cast<const GValueAttribute*>(definition->findByKey(key));
    return v != nullptr ? v->value() : 0;
}

RWWString wideStringOf(const GAttributeComposite* definition, std::uint32_t key)
{
    RWWString wide;
    if (const auto* s = dynamic_cast<const GStringAttribute*>(definition->findByKey(key)))
        toWideString(s->value(), wide);
    return wide;
}

// Thresholds of the dither pattern, row by row.
constexpr std::uint8_t ditherThresholds[16][16] = {
    {205, 255, 228, 171, 54, 4, 28, 82, 203, 255, 226, 169, 52, 3, 25, 81},
    {153, 220, 212, 126, 96, 37, 45, 118, 151, 218, 210, 124, 94, 34, 43, 116},
    {97, 62, 70, 104, 136, 181, 173, 127, 99, 65, 72, 106, 139, 185, 176, 131},
    {55, 5, 11, 83, 190, 240, 229, 154, 58, 7, 14, 86, 193, 244, 233, 158},
    {46, 1, 20, 77, 198, 252, 221, 163, 50, 2, 23, 79, 201, 255, 224, 167},
    {90, 29, 38, 111, 145, 213, 206, 119, 92, 32, 41, 114, 148, 216, 209, 122},
    {140, 186, 177, 132, 100, 66, 73, 107, 143, 188, 179, 134, 102, 68, 75, 109},
    {194, 246, 234, 159, 59, 8, 15, 87, 196, 249, 237, 161, 61, 10, 18, 88},
    {202, 255, 225, 168, 51, 2, 24, 80, 204, 255, 227, 170, 53, 3, 26, 82},
    {150, 217, 210, 123, 93, 33, 42, 115, 152, 219, 211, 125, 95, 36, 44, 117},
    {98, 64, 71, 106, 138, 184, 175, 129, 98, 63, 71, 105, 137, 183, 174, 128},
    {57, 6, 13, 85, 192, 242, 232, 157, 56, 5, 12, 84, 191, 241, 231, 155},
    {49, 1, 22, 78, 200, 255, 223, 166, 48, 1, 21, 77, 199, 254, 222, 165},
    {92, 31, 40, 113, 147, 215, 208, 121, 91, 30, 39, 112, 146, 214, 207, 120},
    {144, 189, 180, 135, 103, 69, 76, 110, 142, 187, 178, 133, 101, 67, 74, 108},
    {197, 251, 238, 162, 62, 11, 19, 89, 195, 247, 235, 160, 60, 9, 17, 87},
};

} // namespace

GWatermarkFilter::GWatermarkFilter() = default;

GWatermarkFilter::GWatermarkFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                   const std::uint32_t& key)
    : GPeripheral(name, defaultState, configuration, key, 0, 6, 2)
{
}

GWatermarkFilter::GWatermarkFilter(const GWatermarkFilter& other) : GPeripheral(other) {}

GWatermarkFilter::~GWatermarkFilter() = default;

// ---- Stored form ---------------------------------------------------------------------

std::uint32_t GWatermarkFilter::binaryStoreSize() const
{
    return GPeripheral::binaryStoreSize() + 4;
}

template <typename Out> void GWatermarkFilter::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GWatermarkFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Job data is not stored, so a restored filter starts idle. description_ is left alone, but
    // with settingsRead_ at 0 buildGraphic does not use it.
    resetJob();
}

GSTORED_FORM_DEFINE(GWatermarkFilter)

void GWatermarkFilter::resetJob()
{
    graphic_.release();
    pageCount_ = 0;
    mode_ = off;
    settingsRead_ = 0;
    renderHandle_ = 0;
    renderValue_ = 0;
}

// ---- Peripheral ------------------------------------------------------------------------

void GWatermarkFilter::mergeState(GAttribute*) {}

void GWatermarkFilter::applyStateChanges(const std::uint32_t&) {}

int GWatermarkFilter::canReportPageScale() const
{
    return 1;
}

GScaleFactors GWatermarkFilter::pageScale(GAttributeComposite*, GAttributeComposite*, std::uint32_t,
                                          std::uint32_t*)
{
    return GScaleFactors(1.0f, 1.0f);
}

std::uint32_t GWatermarkFilter::effectFlags() const
{
    return 0;
}

GCommandRef GWatermarkFilter::dispatch(GCommandRef& command)
{
    GCommand* visited = command.get();
    if (visited == nullptr)
        return command;
    if (std::optional<GCommandRef> handled = pagefilter::visitJobControl(*this, command))
        return *handled;
    switch (visited->isA()) {
    case GClassId::GPageStart:
    case GClassId::GPageComposite:
        pageStarted(visited);
        return command;
    case GClassId::GPageEnd:
        return pageEnded(command);
    default:
        return command;
    }
}

std::int16_t GWatermarkFilter::visitDocumentStart(GDocumentStart* command)
{
    GPeripheral::visitDocumentStart(command);
    pageCount_ = 0;
    // The session has to be in place before readMode, which answers off without one. A definition
    // that is missing or of another class arrives there as null and also means off.
    session_ = command != nullptr ? command->session() : nullptr;
    GAttributeComposite* definition = nullptr;
    if (command != nullptr && command->state() != nullptr)
        definition =
            dynamic_cast<GAttributeComposite*>(command->state()->findByKey(SettingKey::watermarkSelection));
    readMode(definition);
    if (mode_ == off)
        deactivate();
    else
        activate();
    return 0;
}

std::int16_t GWatermarkFilter::visitDocumentEnd(GDocumentEnd* command)
{
    GPeripheral::visitDocumentEnd(command);
    clearGraphic();
    return 0;
}

std::int16_t GWatermarkFilter::visitJobAbort(GJobAbort* command)
{
    GPeripheral::visitJobAbort(command);
    clearGraphic();
    return 0;
}

std::int16_t GWatermarkFilter::visitManualDuplexFirstHalf(GManualDuplexFirstHalf*)
{
    // The page count and the graphic are left alone, so pages that follow in the same document
    // continue the count and firstPageOnly does not mark a second page.
    return 0;
}

bool GWatermarkFilter::pageGetsWatermark() const noexcept
{
    // Page start and page end both ask this, and the count changes only at a start, so the two get
    // the same answer for one page.
    return mode_ == everyPage || (mode_ == firstPageOnly && pageCount_ == 1);
}

void GWatermarkFilter::pageStarted(GCommand* command)
{
    // Counting comes before the test, so that the first page is seen as number 1.
    ++pageCount_;
    if (!pageGetsWatermark() || command->state() == nullptr)
        return;
    const auto* medium = dynamic_cast<const GMedia*>(command->state()->findByKey(SettingKey::medium));
    // A copy is kept because the medium is needed again at the page end, when this command's state
    // may be gone.
    pageMedium_.reset(medium != nullptr ? new GMedia(*medium) : nullptr);
}

GCommandRef GWatermarkFilter::pageEnded(GCommandRef& command)
{
    if (!pageGetsWatermark())
        return command;
    // The move empties pageMedium_, so one page's medium does not carry over to the next. Without
    // a medium buildGraphic makes nothing, and the page end passes unchanged.
    currentMedium_ = std::move(pageMedium_);
    if (!graphic_)
        buildGraphic();
    if (!graphic_)
        return command;
    auto* composite = new GCommandComposite;
    // The graphic goes in ahead of the page end so that it is drawn while the page is still open.
    // It must be in the composite before release gives up the filter's own hold on it.
    composite->append(graphic_.get());
    composite->append(command.get());
    graphic_.release();
    return GCommandRef(composite);
}

// ---- Own operations ----------------------------------------------------------------------

void GWatermarkFilter::lightenColor(std::int32_t shade, std::int32_t& red, std::int32_t& green,
                                    std::int32_t& blue)
{
    // Components that are 0 are raised to the shade and the others become 255. A shade of 255
    // would turn every colour white, so 232 is used: (200, 0, 0) becomes (255, 128, 128) with
    // shade 128 and (255, 232, 232) with shade 255.
    const std::int32_t s = shade == 255 ? 232 : shade;
    const bool r = red != 0;
    const bool g = green != 0;
    const bool b = blue != 0;
    // Components that are all zero or all non-zero give a grey of the shade itself: (10, 20, 30)
    // with shade 128 becomes (128, 128, 128). The 232 limit does not apply here, so shade 255
    // gives white.
    if (r == g && g == b) {
        red = green = blue = shade;
        return;
    }
    red = r ? 255 : s;
    green = g ? 255 : s;
    blue = b ? 255 : s;
}

std::int32_t GWatermarkFilter::readMode(GAttributeComposite* definition)
{
    mode_ = off;
    settingsRead_ = 0;
    graphic_.release();
    if (session_ == nullptr || definition == nullptr)
        return 0;
    // The attribute is tested directly instead of through valueOf, whose 0 for a missing key would
    // select everyPage. Any value besides 0 and 1 leaves the mode off.
    const auto* modeValue = dynamic_cast<const GValueAttribute*>(definition->findByKey(382));
    if (modeValue != nullptr && modeValue->value() == 0)
        mode_ = everyPage;
    else if (modeValue != nullptr && modeValue->value() == 1)
        mode_ = firstPageOnly;
    if (mode_ == off)
        return 0;
    const auto* selected = dynamic_cast<const GValueAttribute*>(definition->findByKey(381));
    if (selected == nullptr || selected->value() != 0) {
        // mode_ has to go back to off as well, because page handling and activation look at it and
        // not at settingsRead_.
        mode_ = off;
        return 0;
    }
    settingsRead_ = 1;
    return readSettings(definition);
}

std::int32_t GWatermarkFilter::readSettings(GAttributeComposite* definition)
{
    GWatermarkDescription d;
    d.text = wideStringOf(definition, 385);
    d.textLength = rwbytes::clampTo<std::int32_t>(d.text.length());
    d.faceName = wideStringOf(definition, 386);
    // The height depends on the medium's resolution, so buildGraphic fills it in once a page
    // supplies one.
    d.height = 0;
    d.width = valueOf(definition, 392);
    d.characterSet = valueOf(definition, 387);
    d.outputPrecision = 4;
    d.clipPrecision = 0;
    d.quality = 0;
    d.pitchAndFamily = 0;
    // The style is a set of bits: 5, for example, gives bold and underline.
    const std::int16_t style = valueOf(definition, 388);
    d.weight = (style & 1) != 0 ? 700 : 0;
    d.italic = (style & 2) != 0 ? 1 : 0;
    d.underline = (style & 4) != 0 ? 1 : 0;
    d.strikeOut = (style & 8) != 0 ? 1 : 0;
    d.pointSize = valueOf(definition, 390);
    d.angleMode = valueOf(definition, 393);
    d.angle = valueOf(definition, 394);
    d.value396 = valueOf(definition, 396);
    d.value397 = valueOf(definition, 397);
    d.shade = valueOf(definition, 403);
    std::int32_t red = valueOf(definition, 398);
    std::int32_t green = valueOf(definition, 399);
    std::int32_t blue = valueOf(definition, 400);
    lightenColor(d.shade, red, green, blue);
    d.color = GRGBColor(static_cast<std::uint8_t>(red & 0xFF), static_cast<std::uint8_t>(green & 0xFF),
                        static_cast<std::uint8_t>(blue & 0xFF), 255);
    description_ = std::move(d);
    return 1;
}

void GWatermarkFilter::buildGraphic()
{
    graphic_.release();
    if (settingsRead_ != 1 || session_ == nullptr || currentMedium_ == nullptr)
        return;
    if (renderHandle_ == 0) {
        // Points become dots at 72 points to the inch, with a negative sign: 600 dots per inch and
        // 36 points give 21600 / -72 = -300. The division drops the fraction, so 300 and 10 points
        // give -41.
        const std::int32_t dots =
            static_cast<std::int32_t>(currentMedium_->xResolution()) * description_.pointSize;
        description_.height = dots / -72;
        std::int16_t size[2] = {currentMedium_->size().x(), currentMedium_->size().y()};
        renderHandle_ = session_->beginWatermark(&description_, size, &renderValue_);
    }
    if (renderHandle_ == 0)
        return;
    RWWString text(description_.text);
    graphic_ = GCommandRef(session_->renderWatermark(text, renderHandle_, renderValue_, &description_.color,
                                                     currentMedium_.get(), description_.characterSet));
    // The back-ends know it by its key and may send its drawing again as it
    // stands; a key the rendering side gave it stays.
    if (graphic_ && !graphic_->isComposite() && graphic_->key() == 0)
        graphic_->setKey(GWatermarkPlacement::commandKey);
    session_->endWatermark(&renderHandle_);
}

void GWatermarkFilter::releaseRendering()
{
    graphic_.release();
    if (settingsRead_ == 1 && session_ != nullptr)
        session_->endWatermark(&renderHandle_);
}

void GWatermarkFilter::clearGraphic()
{
    // The graphic was rendered with currentMedium_, so it is let go before the media are.
    releaseRendering();
    currentMedium_.reset();
    pageMedium_.reset();
}

GBitmap* GWatermarkFilter::ditherPattern(const GRGBColor& color)
{
    // The darkest component sets how many cells get ink. White gives 0, below the lowest table
    // entry of 1, so no cell is inked; a component of 0 gives 255 and inks them all; (255, 128,
    // 128) gives 127, about half.
    const std::int32_t threshold = 255 - std::min({color.red(), color.green(), color.blue()});
    auto* bits = new std::uint8_t[32];
    std::fill(bits, bits + 32, std::uint8_t{0xFF});
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            // Bits start as 1, which is white, and an inked cell is cleared to 0. Two bytes hold a
            // row, leftmost pixel in the high bit: column 10 is in the row's second byte under
            // mask 0x20.
            if (ditherThresholds[row][column] <= threshold)
                bits[row * 2 + column / 8] &= static_cast<std::uint8_t>(~(0x80u >> (column % 8)));
        }
    }
    // The ink keeps only components that are fully 255, so the lightened (255, 128, 128) is drawn
    // as dots of pure red, and a grey as dots of black.
    const auto pure = [](std::uint8_t c) { return c == 255 ? std::uint8_t{255} : std::uint8_t{0}; };
    GRGBColor ink(pure(color.red()), pure(color.green()), pure(color.blue()), 255);
    GRGBColor white(255, 255, 255, 255);
    RWTPtrOrderedVector<GColor> colours;
    // The order fixes the palette: ink is index 0 and white is index 1, matching the bits set
    // above.
    colours.append(&ink);
    colours.append(&white);

    GBitmapDescription d;
    // The bitmap takes over the array, so it is not freed here; the new bitmap itself goes to the
    // caller.
    d.ownsBits = 1;
    d.bits = bits;
    d.byteSize = 32;
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, 16, 16);
    d.bitsPerPixel = 1;
    d.planes = 1;
    d.compression = 0;
    d.palette = new GPaletteTable(colours);
    d.bottomUp = 0;
    return new GBitmap(d);
}
