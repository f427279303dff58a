// Job and page control of the PCL XL back-end: document and page start and
// end, abort, the manual-duplex marker and pass-through data.

#include "GZephrin.h"

#include "GDirectMember.h"
#include "GDitherMatrix.h"
#include "GDocumentStart.h"
#include "GDownloadedFontList.h"
#include "GGraphicBundle.h"
#include "GLanguageSettings.h"
#include "GLibraryVersion.h"
#include "GMedia.h"
#include "GObjectIterator.h"
#include "GOutputChannel.h"
#include "GPJL.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "GSelectionString.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "RWByteOrder.h"
#include "XlOperators.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr std::uint16_t defaultResolution = 600;

void writeUByteAttribute(XlStream* s, std::uint8_t value, std::uint8_t id)
{
    xlWriteUByte(s, value);
    xlWriteAttributeId(s, id);
}

void writeTextAttribute(XlStream* s, const RWCString& text, std::uint8_t id)
{
    xlWriteUByteArray(s, reinterpret_cast<const std::uint8_t*>(text.data()),
                      rwbytes::clampTo<std::uint32_t>(text.length()));
    xlWriteAttributeId(s, id);
}

} // namespace

// ---- Document -------------------------------------------------------------------

void GZephrin::chooseDitherMatrix(const GObject* settings)
{
    // The first selection is keyed differently per language.
    const auto s1 = static_cast<std::uint8_t>(memberValueOf(settings, SettingKey::bitsPerPixel).value_or(0));
    const auto s2 =
        static_cast<std::uint8_t>(memberValueOf(settings, SettingKey::ditherSelection2).value_or(0));
    const std::int16_t s3 = memberValueOf(settings, SettingKey::ditherSelection3).value_or(0);
    ditherMatrix_ = GCountedPtr(
        findDitherMatrix(xResolution_, yResolution_, s1, s2, s3, configured(SettingKey::ditherMatrices)));
}

void GZephrin::resetFontSelection()
{
    fontSelection_ = FontSelection();
}

std::int16_t GZephrin::visitDocumentStart(GDocumentStart* command)
{
    // Without a stream nothing could be written: fail before the channel
    // opens. A stream the library poisoned in an earlier job is replaced.
    if (!stream_ || stream_->error != 0)
        createStream();
    if (!stream_)
        return noOutputStream;
    if (const std::int16_t code = GPrinterLanguage::visitDocumentStart(command); code != 0)
        return code;

    // A new job writes again, whatever became of the last one.
    sink_.restart();
    stream_->room = stream_->size;
    stream_->position = stream_->start;

    std::uint32_t first = 0, second = 0;
    getLibraryVersion(first, second);
    char comment[96];
    const int n = std::snprintf(comment, sizeof comment, " QV printer driver core, Version %u.%u.%u.%u",
                                first >> 16, first & 0xFFFFu, second >> 16, second & 0xFFFFu);
    xlWriteStreamHeader(stream_, 2, 0, reinterpret_cast<const std::uint8_t*>(comment),
                        n > 0 ? std::min<std::int32_t>(n, sizeof comment - 1) : 0);

    // The command's settings first, then those merged here.
    GAttribute* merged = stateFor(SettingKey::documentState);
    GObject* own = command ? command->state() : nullptr;
    GState settings(SettingKey::documentState);
    mergeSettingsInto(settings, own, merged);
    if (const auto mode = memberValueOf(&settings, SettingKey::colourMode))
        colorOutput_ = *mode == 0 ? 1 : 0;
    GObject* group = directMember(&settings, SettingKey::resolution);
    const auto xr = memberValueOf(group, SettingKey::resolutionX);
    const auto yr = memberValueOf(group, SettingKey::resolutionY);
    if (xr && yr) {
        xResolution_ = static_cast<std::uint16_t>(*xr);
        yResolution_ = static_cast<std::uint16_t>(*yr);
    } else {
        xResolution_ = defaultResolution;
        yResolution_ = defaultResolution;
    }
    if (const auto v = memberValueOf(&settings, SettingKey::patternScaling))
        patternScaling_ = *v == 1 ? 1 : 0;
    if (memberValueOf(&settings, SettingKey::bitsPerPixel).value_or(0) == 2)
        twoBits_ = 1;
    if (const auto v = memberValueOf(&settings, SettingKey::rasterCompression))
        rasterCompression_ = *v;
    chooseDitherMatrix(&settings);
    // A printer without a duplex unit is not asked about sides at all.
    sheetSides_ = -1;
    if (const auto duplex = memberValueOf(&settings, SettingKey::duplex);
        duplex && *duplex >= 0 && *duplex <= 2 &&
        GPJL::hasDuplexUnit(command ? command->session() : nullptr, configuration()))
        sheetSides_ = *duplex;
    sideCount_ = 0;
    lastSideSizeCode_ = -1;

    xlBeginSession(stream_, xResolution_, yResolution_, 0, 3);
    xlOpenDataSource(stream_, 0, 1);
    lastMediaSource_ = -1;
    lastMediaType_ = RWCString();
    if (const auto v = memberValueOf(&settings, SettingKey::vendorValue))
        xlVendorUnique(stream_, static_cast<std::uint8_t>(*v));
    if (const auto v = memberValueOf(&settings, SettingKey::downloadOverhead))
        memoryBudget().setDownloadOverheadKB(static_cast<std::uint16_t>(*v > 0 ? *v : 0));

    if (auto* documentState = dynamic_cast<GAttributeComposite*>(merged))
        documentState->clearAllChanged();
    setInDocument();
    return takeWriteError();
}

std::int16_t GZephrin::visitDocumentEnd(GDocumentEnd*)
{
    setIdle();
    if (GDownloadedFontList* fonts = downloadedFontList())
        fonts->unloadAll();
    xlCloseDataSource(stream_);
    xlEndSession(stream_);
    resetFontSelection();
    flushStream();
    setDocumentStarted(0);
    currentMedium_ = GCountedPtr();
    std::int16_t result = takeWriteError();
    if (ownsOutputChannel() && outputChannel())
        if (const std::uint16_t status = outputChannel()->endJob(); status != 0)
            result = static_cast<std::int16_t>(status);
    return result;
}

std::int16_t GZephrin::visitJobAbort(GJobAbort* command)
{
    const bool inPage = isInPage() != 0;
    setIdle();
    if (isDocumentStarted()) {
        // The page in progress is ended first, so that the trailer does
        // not close a data source around an open page.
        if (inPage)
            xlEndPage(stream_, 1);
        if (GDownloadedFontList* fonts = downloadedFontList())
            fonts->unloadAll();
        xlCloseDataSource(stream_);
        xlEndSession(stream_);
        flushStream();
        while (isInPath())
            leavePath();
        setDocumentStarted(0);
        setInScanLines(0);
        setBuildingClipPath(0);
        setBackEndWord(0, 0);
        setBackEndWord(1, 0);
        pageFirstSequence_ = 0;
    }
    currentMedium_ = GCountedPtr();
    (void)GPeripheral::visitJobAbort(command);
    return takeWriteError();
}

std::int16_t GZephrin::visitManualDuplexFirstHalf(GManualDuplexFirstHalf*)
{
    std::uint8_t marker[126];
    marker[0] = 0xC8;
    marker[1] = 0xC0;
    marker[2] = 0x78;
    for (int i = 3; i < 123; ++i)
        marker[i] = 0x48;
    marker[123] = 0xF8;
    marker[124] = 0x81;
    marker[125] = 0x47;
    xlWriteRawBytes(stream_, marker, sizeof marker);
    flushStream();
    return takeWriteError();
}

std::int16_t GZephrin::visitPassThroughCommand(GPassThroughCommand* command)
{
    if (!command || command->targetClassId() != GClassId::GZephrin)
        return 0;
    flushStream();
    // While the job's output is stopped the data would leave a hole in the
    // stream: it is dropped too.
    GOutputChannel* channel = outputChannel();
    const std::uint16_t status =
        channel ? sink_.writeDirect(*channel, command->data(), command->length()) : std::uint16_t{0};
    return status != 0 ? static_cast<std::int16_t>(status) : takeWriteError();
}

// ---- Graphic state ---------------------------------------------------------------

void GZephrin::mergeState(GAttribute* state)
{
    GPrinterBackEnd<GZephrin>::mergeState(state);
    markInstalledBundlesChanged(state);
}

// ---- Page -----------------------------------------------------------------------

void GZephrin::sendBeginPage(GPageStart* command)
{
    const GPageSettingsLookUp pageSettings(command ? command->state() : nullptr,
                                           stateFor(SettingKey::pageState));

    const std::uint8_t orientation =
        orientationCodeOf(pageSettings.value(SettingKey::orientation).value_or(0));
    writeUByteAttribute(stream_, orientation, xaOrientation);

    if (const auto source = pageSettings.value(SettingKey::paperSource);
        source && *source != lastMediaSource_) {
        lastMediaSource_ = *source;
        auto* entry =
            dynamic_cast<GValueAttribute*>(associationFor(configured(SettingKey::paperSourceCodes), *source));
        writeUByteAttribute(stream_, entry ? static_cast<std::uint8_t>(entry->value()) : 0, xaMediaSource);
    }

    auto* medium = dynamic_cast<GMedia*>(pageSettings.member(SettingKey::medium));
    GObject* sizeTable = configured(SettingKey::pageSizeTable);
    if (medium && sizeTable) {
        currentMedium_ = GCountedPtr(medium);
        const RWCString& type = medium->mediaTypeName();
        if (type.length() > 0 && !(type == lastMediaType_)) {
            lastMediaType_ = type;
            writeTextAttribute(stream_, type, xaMediaType);
        }
        GObject* entry = associationFor(sizeTable, medium->sizeCode());
        if (auto* text = dynamic_cast<GStringAttribute*>(entry)) {
            writeTextAttribute(stream_, text->value(), xaMediaSize);
        } else if (auto* selection = dynamic_cast<GSelectionString*>(entry)) {
            writeTextAttribute(stream_, selection->text(), xaMediaSize);
        } else {
            // A medium without a resolution is measured at the job's.
            const float xUnits = medium->xResolution() ? medium->xResolution() : xResolution_;
            const float yUnits = medium->yResolution() ? medium->yResolution() : yResolution_;
            float width = xUnits > 0 ? medium->size().x() / xUnits : 0.0f;
            float height = yUnits > 0 ? medium->size().y() / yUnits : 0.0f;
            if (orientation == 1 || orientation == 3)
                std::swap(width, height);
            xlWriteReal32XY(stream_, width, height);
            xlWriteAttributeId(stream_, xaCustomMediaSize);
            writeUByteAttribute(stream_, 0, xaCustomMediaSizeUnits);
        }
    }
    sendPageSides(medium ? medium->sizeCode() : lastSideSizeCode_);
    xlWriteOperator(stream_, opBeginPage);
}

void GZephrin::sendPageSides(std::int16_t sizeCode)
{
    if (sheetSides_ < 0)
        return;
    if (sheetSides_ == 0) {
        writeUByteAttribute(stream_, 0, xaSimplexPageMode); // front side only
        return;
    }
    // The binding as the job header's BINDING names it: horizontal for the
    // short edge, vertical for the long one. A page of another size than
    // the last begins a sheet.
    ++sideCount_;
    if (sizeCode != lastSideSizeCode_ && sideCount_ % 2 == 0)
        ++sideCount_;
    lastSideSizeCode_ = sizeCode;
    writeUByteAttribute(stream_, sheetSides_ == 1 ? 0 : 1, xaDuplexPageMode);
    writeUByteAttribute(stream_, sideCount_ % 2 == 0 ? 1 : 0, xaDuplexPageSide);
}

std::int16_t GZephrin::visitPageStart(GPageStart* command)
{
    GPrinterLanguage::visitPageStart(command);

    // The page starts from a bundle of the default graphic state: a
    // drawing's bundle merges into it member by member, so a pen equal to
    // the one sent is not sent again when only the brush changed, and what
    // the page before left in it is not sent again.
    if (GState* current = state()) {
        auto* fresh = new GGraphicBundle();
        if (GState* defaults = defaultState())
            if (GObject* bundle = directMember(defaults, SettingKey::graphicState)) {
                std::unique_ptr<GObjectIterator> it(bundle->newIterator());
                while (it && (*it)())
                    if (GObject* member = it->key())
                        fresh->append(static_cast<GObject*>(member->deepCopy()));
            }
        // The old bundle is a direct member of the same family nearly always:
        // the new one takes its place without a search of the whole tree
        // (a watermark's definition in the document state makes that long).
        const GCountedPtr held(fresh);
        GAttribute* old = stateFor(SettingKey::graphicState);
        bool placed = false;
        if (old && old->key() == fresh->key() && old->familyId() == fresh->familyId())
            for (int i = 0, n = current->entries(); i < n; ++i)
                if (current->at(static_cast<std::uint32_t>(i)) == old) {
                    const GCountedPtr dropped(old);
                    current->append(fresh);
                    // An equal old bundle stays where it is: taken out below.
                    placed = current->at(static_cast<std::uint32_t>(i)) == fresh;
                    break;
                }
        if (!placed) {
            if (old) {
                const GCountedPtr dropped(current->remove(old));
            }
            current->append(fresh);
        }
        setState(current);
    }
    // And from the page's transform, marked changed so that the next
    // drawing sends it.
    GAttribute* graphic = stateFor(SettingKey::graphicState);
    const bool graphicComposite = graphic && graphic->isComposite();
    if (GAttribute* page = stateFor(SettingKey::pageState); page && graphicComposite) {
        GObject* transform = page->findByClassId(GClassId::GTransformAttribute);
        if (!transform && command && command->state())
            transform = command->state()->findByClassId(GClassId::GTransformAttribute);
        if (auto* t = dynamic_cast<GTransformAttribute*>(transform)) {
            auto* copy = static_cast<GTransformAttribute*>(t->deepCopy());
            copy->setChanged(1);
            graphic->append(copy);
        }
    }
    // BeginPage resets the printer's graphic state (pen, brush, line width,
    // raster operation, clip, transform): everything goes out again before
    // this page uses it.
    markAllChanged(graphic);
    sentTransform_ = false;
    resetFontSelection();
    pageFirstSequence_ = backEndWord(0) + 1;

    const GDitherMatrix* matrix = ditherMatrix();
    if (matrix && matrix->downloadFlag() == 0 && matrix->selection1() == 2 && matrix->xResolution() == 600 &&
        (matrix->selection2() == 18 || matrix->selection2() == 22)) {
        xlWriteUInt32(stream_, matrix->selection2() == 18 ? 0x71762008u : 0x71762009u);
        xlWriteAttributeId(stream_, xaVUExtension);
        xlWriteOperator(stream_, opVendorUnique);
    }
    sendBeginPage(command);
    if (matrix && matrix->downloadFlag() != 0 && matrix->width() > 0 && matrix->height() > 0) {
        const std::uint32_t size = std::uint32_t{matrix->width()} * matrix->height();
        std::unique_ptr<std::uint8_t[]> thresholds(new std::uint8_t[size]);
        (void)matrix->copyTo(thresholds.get(), matrix->width(), matrix->height());
        xlSetHalftoneMethod(stream_, matrix->width(), matrix->height(), 2, 0);
        xlWriteDataLength(stream_, size);
        xlWriteRawBytes(stream_, thresholds.get(), size);
    }
    xlSetClipMode(stream_, 0);

    if (auto* pageState = dynamic_cast<GAttributeComposite*>(stateFor(SettingKey::pageState)))
        pageState->clearAllChanged();
    setInPage();
    return takeWriteError();
}

std::int16_t GZephrin::visitPageEnd(GPageEnd* command)
{
    setInDocument();
    GObject* own = command ? command->state() : nullptr;
    std::optional<std::int16_t> copies = memberValueOf(own, SettingKey::pageCopies);
    if (!copies)
        copies = memberValueOf(stateFor(SettingKey::pageState), SettingKey::pageCopies);
    xlEndPage(stream_, static_cast<std::uint16_t>(copies.value_or(1)));
    flushStream();
    while (isInPath())
        leavePath();
    setBuildingClipPath(0);
    currentMedium_ = GCountedPtr();
    return takeWriteError();
}
