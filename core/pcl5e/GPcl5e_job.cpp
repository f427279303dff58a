// Job and page control of the PCL 5e back-end: document and page start and
// end, abort, pass-through, the manual-duplex marker and the transform.

#include "GPcl5e.h"

#include "GAttributeComposite.h"
#include "GCapabilities.h"
#include "GClipToPath.h"
#include "GColorMap.h"
#include "GColorPaint.h"
#include "GCountedPtr.h"
#include "GDirectMember.h"
#include "GDitherMatrix.h"
#include "GDocumentStart.h"
#include "GEnumAttribute.h"
#include "GGraphicBundle.h"
#include "GHalftone.h"
#include "GLanguageSettings.h"
#include "GMediaPool.h"
#include "GObjectIterator.h"
#include "GOutputChannel.h"
#include "GPJL.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "GPathGraphic.h"
#include "GPcl5ePatternTable.h"
#include "GRangeAttribute.h"
#include "GRenderSession.h"
#include "GSelectionString.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "RWByteOrder.h"

#include <array>
#include <memory>
#include <optional>

namespace {

constexpr std::int32_t defaultPaperSource = 7;
constexpr std::int32_t mediaTypeNameRoom = 256;
constexpr std::int16_t customSizeCodeLimit = 0x3FFF;

std::int32_t decipoints(std::int32_t dots, std::int32_t dpi)
{
    return dpi > 0 ? dots * 720 / dpi : 0;
}

// Halving takes the 16-bit difference.
std::int32_t halve(std::int32_t difference)
{
    return static_cast<std::int16_t>(difference) / 2;
}

} // namespace

// ---- Document -------------------------------------------------------------------

void GPcl5e::chooseDitherMatrix(const GObject* settings)
{
    // The first selection is keyed differently per language.
    const auto s1 = static_cast<std::uint8_t>(memberValueOf(settings, SettingKey::bitsPerPixel).value_or(0));
    const auto s2 =
        static_cast<std::uint8_t>(memberValueOf(settings, SettingKey::ditherSelection2).value_or(0));
    const std::int16_t s3 = memberValueOf(settings, SettingKey::ditherSelection3).value_or(0);
    ditherMatrix_ = GCountedPtr(
        findDitherMatrix(xResolution_, yResolution_, s1, s2, s3, configured(SettingKey::ditherMatrices)));
}

std::int16_t GPcl5e::visitDocumentStart(GDocumentStart* command)
{
    // Without its buffer the back-end could write nothing: fail before any
    // channel is opened.
    if (!buffer_)
        createBuffer();
    if (!buffer_)
        return noOutputBuffer;
    if (const std::int16_t code = GPrinterLanguage::visitDocumentStart(command); code != 0)
        return code;

    // A new job writes again, whatever became of the last one.
    sink_.restart();
    buffer_->error = 0;
    buffer_->room = buffer_->size;
    buffer_->position = buffer_->start;
    languageMode_ = pclMode;
    vectorReady_ = 0;
    // A job aborted inside a figure leaves nothing open for the next one.
    figureFlags_ = 0;
    pendingPolygon_.clear();
    readCapabilities();

    GAttribute* merged = stateFor(SettingKey::documentState);
    GObject* own = command ? command->state() : nullptr;
    // The command's settings first, then those merged here.
    documentSettings_ = std::make_unique<GState>(SettingKey::documentState);
    GState& settingsView = *documentSettings_;
    GState* settings = &settingsView;
    mergeSettingsInto(settingsView, own, merged);
    GObject* group = directMember(settings, SettingKey::resolution);
    const auto xr = memberValueOf(group, SettingKey::resolutionX);
    const auto yr = memberValueOf(group, SettingKey::resolutionY);
    if (xr && yr && *xr > 0 && *yr > 0) {
        xResolution_ = static_cast<std::uint16_t>(*xr);
        yResolution_ = static_cast<std::uint16_t>(*yr);
    } else {
        xResolution_ = 600;
        yResolution_ = 600;
    }
    // The back side's offsets only where the job header asked for duplex.
    const std::optional<std::int16_t> duplex = memberValueOf(settings, SettingKey::duplex);
    duplex_ = GPJL::hasDuplexUnit(command ? command->session() : nullptr, configuration()) ? duplex.value_or(0) : 0;
    // Absent, pattern enlarging stays as it was (on at first), as the other
    // languages keep it: an opaque pattern prints the same size in each.
    if (const auto enlarge = memberValueOf(settings, SettingKey::patternScaling))
        key277Flag_ = *enlarge == 1 ? 1 : 0;
    logicalPage_ = memberValueOf(settings, SettingKey::extendedPrintArea).value_or(0) == 1 ? 1 : 0;
    chooseDitherMatrix(settings);

    send(capabilityBit1_ ? Tpl::resetExtendedUnitResolution : Tpl::resetUnitResolution, {yResolution_});
    // The reset made the printer's pattern transparent, whatever the last
    // job left it.
    pendingPcl_ = (pendingPcl_ & ~std::uint32_t{pendingPatternTransparency}) |
                  (patternTransparent_ != 1 ? std::uint32_t{pendingPatternTransparency} : 0);
    // The sides as the job header says them (the reset returned to the
    // printer's own): one, or two bound at the long (1) or short (2) edge.
    if (duplex && *duplex >= 0 && *duplex <= 2)
        sendText("#1B&l%fA%A0S", {duplex_ == 1 ? 2 : duplex_ == 2 ? 1 : 0});
    if (const auto v = memberValueOf(settings, SettingKey::qualityLevel))
        send(Tpl::jobSetting901, {*v});
    if (const auto v = memberValueOf(settings, SettingKey::vendorValue))
        send(Tpl::jobSetting900, {*v});
    if (const auto v = memberValueOf(settings, SettingKey::downloadOverhead))
        memoryBudget().setDownloadOverheadKB(static_cast<std::uint16_t>(*v > 0 ? *v : 0));

    paperSource_ = -1;
    paperSizeCode_ = -1;
    landscapeShift_ = 0; // the printer reset cleared it
    leftShift_ = 0;
    mediaTypeName_.clear();
    pageCounter_ = 0;
    text_.startDocument();
    startWatermarkMacros();
    setInDocument();
    return takeWriteError();
}

std::int16_t GPcl5e::visitDocumentEnd(GDocumentEnd*)
{
    setIdle();
    deleteWatermarkMacros();
    unloadFonts();
    flush();
    setDocumentStarted(0);
    pageMedium_ = nullptr;
    if (ownsOutputChannel() && outputChannel())
        if (const std::uint16_t status = outputChannel()->endJob(); status != 0) {
            (void)sink_.takeError();
            return static_cast<std::int16_t>(status);
        }
    return takeWriteError();
}

std::int16_t GPcl5e::visitJobAbort(GJobAbort* command)
{
    setIdle();
    if (isDocumentStarted()) {
        deleteWatermarkMacros();
        unloadFonts();
        flush();
        setDocumentStarted(0);
        setInScanLines(0);
        while (isInPath())
            leavePath();
        setBuildingClipPath(0);
    }
    pageMedium_ = nullptr;
    const std::int16_t aborted = GPeripheral::visitJobAbort(command);
    const std::int16_t error = takeWriteError();
    return error != 0 ? error : aborted;
}

std::int16_t GPcl5e::visitManualDuplexFirstHalf(GManualDuplexFirstHalf*)
{
    const std::array<std::uint8_t, 200> zeros{};
    writeBytes(zeros.data(), rwbytes::clampTo<std::int32_t>(zeros.size()));
    flush();
    return takeWriteError();
}

std::int16_t GPcl5e::visitPassThroughCommand(GPassThroughCommand* command)
{
    if (!command || command->targetClassId() != GClassId::GPcl5e)
        return 0;
    flush();
    // While the job's output is stopped the data would leave a hole: it is
    // dropped too.
    GOutputChannel* channel = outputChannel();
    const std::uint16_t status =
        channel ? sink_.writeDirect(*channel, command->data(), command->length()) : std::uint16_t{0};
    return status != 0 ? static_cast<std::int16_t>(status) : takeWriteError();
}

// ---- Page -----------------------------------------------------------------------

void GPcl5e::resetPageCaches()
{
    fillType_ = 0;
    penWidth_ = -1;
    dashedLine_ = 0;
    for (auto* cache : {penColorCache_, brushColorCache_}) {
        cache[0] = cache[1] = cache[2] = 0;
        cache[3] = 10;
    }
    currentPatternId_ = 1;
    penPatternId_ = 1;
    brushPatternId_ = 1;
    selectedPatternId_ = 0;
    vectorRotation_ = -1;
    cursorXUnknown_ = 1;
    cursorYUnknown_ = 1;
    pageColorFlag_ = 1;
    renderMode_ = 10;
    paletteRenderMode_ = 10;
    transformFrame_ = 0;
    brushPaintHasColour_ = false;
    vectorFillSelected_ = 0;
    pclPatternSelected_ = 0;
}

void GPcl5e::sendMediaType(const GMedia& medium)
{
    const RWCString& name = medium.mediaTypeName();
    const std::string text(name.data(), name.length());
    if (text.empty() || text != mediaTypeName_)
        setupColourTreatments();
    if (text.empty() || text == mediaTypeName_)
        return;
    if (GObject* table = configured(SettingKey::mediaTypeTable)) {
        if (auto* list = dynamic_cast<MAssociationList*>(table)) {
            const GStringAttribute probe(name, 0);
            if (auto* v = dynamic_cast<GValueAttribute*>(list->findValue(&probe)))
                send(Tpl::mediaTypeNumber, {v->value()});
        }
    } else {
        // The name is run as a template into a bounded buffer, and the count
        // is that of the bytes it gave.
        std::array<std::uint8_t, mediaTypeNameRoom> produced{};
        TplInterpreter nameRun;
        tplInit(&nameRun);
        nameRun.templateText = text.c_str();
        const std::int32_t n = tplRunToBuffer(&nameRun, produced.data(), mediaTypeNameRoom);
        send(Tpl::mediaTypeName, {n + 1});
        writeBytes(produced.data(), n);
    }
    mediaTypeName_ = text;
}

void GPcl5e::sendCustomSizeOffsets(const GMedia& medium, std::int32_t p)
{
    const std::int32_t code = p;
    const std::int32_t W = medium.size().x(), H = medium.size().y();
    const std::int32_t PW = medium.printableSize().x(), PH = medium.printableSize().y();
    const std::int32_t XR = medium.xResolution(), YR = medium.yResolution();
    const GMedia* bounds = &medium;
    if (auto* pool = dynamic_cast<GMediaPool*>(configured(SettingKey::mediaPool))) {
        std::unique_ptr<GObjectIterator> it(pool->newIterator());
        while (it && (*it)()) {
            auto* m = dynamic_cast<GMedia*>(it->key());
            if (m && m->sizeCode() == customBoundsSizeCode && m->orientation() == medium.orientation() &&
                m->xResolution() == medium.xResolution() && m->yResolution() == medium.yResolution()) {
                bounds = m;
                break;
            }
        }
    }
    const std::int32_t FW = bounds->size().x(), FH = bounds->size().y();
    const std::int32_t FX = bounds->xResolution(), FY = bounds->yResolution();
    if (capability(3) && (p == 1 || p == 3))
        p = 4 - p;
    const bool full = capability(4) != 0;
    const bool back = duplex_ != 0 && pageCounter_ % 2 == 0;
    const std::int32_t w = decipoints(W, XR), h = decipoints(H, YR);
    const std::int32_t wMargin = XR > 0 ? (W + XR / 6) * 720 / XR : 0;
    const std::int32_t fw = decipoints(FW, FX), fh = decipoints(FH, FY);
    const auto halfUnlessFull = [full](std::int32_t d) { return full ? d : halve(d); };
    std::int32_t a = 0, b = 0, i = 0, j = 0;
    switch (p) {
    case 0:
        a = w;
        b = decipoints(PH, YR);
        i = back ? halfUnlessFull(wMargin - fw) : (full ? 0 : halve(fw - wMargin));
        j = back ? fh - h : 0;
        break;
    case 1:
        a = h;
        b = decipoints(PW, XR);
        i = back ? (full ? 0 : halve(fh - h)) : halfUnlessFull(-fh + h);
        j = back ? fw - w : 0;
        break;
    case 2:
        a = w;
        b = decipoints(PH, YR);
        i = back ? (full ? 0 : halve(fw - wMargin)) : (full ? fw - wMargin : halve(wMargin - fw));
        j = back ? 0 : -fh + h;
        break;
    default:
        a = h;
        b = decipoints(PW, XR);
        i = back ? halfUnlessFull(-fh + h) : (full ? 0 : halve(fh - h));
        j = back ? 0 : -fw + w;
        break;
    }
    // A printer that turns a custom page on the paper itself (bit 8), not in
    // its widest paper path, needs no offset on either side: offsets taken
    // from the widest paper put a turned page's picture off the sheet.
    if (capability(8) && full)
        i = j = 0;
    send(Tpl::registrationOffsets, {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), i, j});
    // A printer's logical page on a custom paper sits where it chooses (a
    // quarter inch in), where the medium's printable area may reach the
    // paper's edge: the page is defined at the printable area itself, so the
    // cursor's origin is the one the job's coordinates start from.
    // The definition measures the paper as it is fed, whatever the page's
    // turn: a medium turned sideways gives its sizes the other way round.
    const std::int32_t ox = medium.printableOrigin().x(), oy = medium.printableOrigin().y();
    const std::int32_t turn = ((medium.orientation() % 360) + 360) % 360;
    if (!logicalPage_ && (turn == 90 || turn == 270))
        send(Tpl::customLogicalPage, {code, PH, PW, YR, XR, oy, ox});
    else if (!logicalPage_)
        send(Tpl::customLogicalPage, {code, PW, PH, XR, YR, ox, oy});
}

void GPcl5e::sendTopOffset(const GMedia& medium, std::int32_t p, bool customSize)
{
    const bool landscape = p == 1 || p == 3;
    const std::int32_t b5 = capability(5), b6 = capability(6), b7 = capability(7);
    if ((b5 || b6) && landscape) {
        send(Tpl::topOffset, {decipoints(medium.farMargins().x(), medium.xResolution())});
        landscapeShift_ = 0;
        return;
    }
    if ((b5 || b7) && !landscape) {
        send(Tpl::topOffset, {decipoints(medium.printableOrigin().y(), medium.yResolution())});
        landscapeShift_ = 0;
        return;
    }
    // A printer's landscape logical page begins a fifth of an inch along the
    // paper (A4 and its kin 59/300 inch), where the medium's printable area
    // may begin further in: the page is moved so that the job's origin is the
    // printable area's, as on a portrait page. A custom page is defined at its
    // printable area already. A reversed landscape page's logical page
    // begins as far along from the paper's other end, so it moves the other
    // way.
    std::int32_t shift = 0;
    if ((p == 1 || p == 3) && !customSize && medium.xResolution() > 0) {
        const std::int32_t logicalLeft = logicalPageOffset(medium, p) * 720 / 300;
        shift = std::max(0, decipoints(medium.printableOrigin().x(), medium.xResolution()) - logicalLeft);
        if (p == 1)
            shift = -shift;
        // The back of a sheet bound at its short edge is turned end over
        // end: its registration runs the other way along the paper.
        if (duplex_ == 1 && pageCounter_ % 2 == 0)
            shift = -shift;
    }
    if (shift != landscapeShift_) {
        if (shift > 0)
            send(Tpl::signedTopOffset, {shift});
        else
            send(Tpl::topOffset, {-shift});
    }
    landscapeShift_ = shift;
}

std::int32_t GPcl5e::portraitShift(const GMedia& m, std::int32_t p, bool customSize) const
{
    if ((p != 0 && p != 2) || customSize || m.xResolution() <= 0 || logicalPage_)
        return 0;
    return std::max(0, m.printableOrigin().x() - m.xResolution() * logicalPageOffset(m, p) / 300);
}

std::int32_t GPcl5e::logicalPageOffset(const GMedia& m, std::int32_t p) const
{
    // The metric papers by their Windows codes (A4, A4 small, A5, B5) or
    // by their PCL page sizes (A5, A4, A3, B5, B4, and the DL, C5 and B5
    // envelopes): the paper's own code may be neither (a profile's A4).
    const std::int16_t code = m.sizeCode();
    const std::int32_t pcl = pageSizeEntryCode_;
    const bool metric = code == 9 || code == 10 || code == 11 || code == 13 || pcl == 25 || pcl == 26 ||
                        pcl == 27 || pcl == 45 || pcl == 46 || pcl == 90 || pcl == 91 || pcl == 100;
    const bool landscape = p == 1 || p == 3;
    return landscape ? (metric ? 59 : 60) : (metric ? 71 : 75);
}

void GPcl5e::sendLeftOffset(const GMedia& medium, std::int32_t p, bool customSize)
{
    // A printer's portrait logical page on A4 and its kin begins 71/300 inch
    // across the paper, short of the printable area's quarter inch: the page
    // is moved across to it, so that the job's origin is the printable
    // area's corner on every paper. The registration is the paper's own way
    // round, so a page turned end over end moves the other way.
    if (customSize) {
        // The custom size's offsets replaced whatever was in force.
        leftShift_ = unknownLeftShift;
        return;
    }
    const std::int32_t shift = portraitShift(medium, p, customSize);
    const std::int32_t physical = p == 2 ? -shift : shift;
    if (physical != leftShift_)
        sendText("#1B&l%fA720*B/%F2U", {physical, medium.xResolution()});
    leftShift_ = physical;
}

void GPcl5e::logicalPageEdges(const GMedia& m, std::int32_t p, bool customSize)
{
    const std::int32_t L = m.printableOrigin().x(), T = m.printableOrigin().y();
    const std::int32_t PW = m.printableSize().x(), PH = m.printableSize().y();
    if (logicalPage_) {
        logicalPageRight_ = PW;
        logicalPageBottom_ = PH;
        return;
    }
    if (customSize) {
        // Defined at the printable area.
        logicalPageRight_ = L + PW;
        logicalPageBottom_ = T + PH;
        return;
    }
    // A standard paper's logical page runs its whole length down the page
    // and stops short of its sides by the printer's own offset (1/4 inch
    // portrait, 1/5 inch landscape, a little less on A sizes); a landscape
    // page moved to the printable area moves its right edge as far.
    const bool landscape = p == 1 || p == 3;
    const std::int32_t offset = m.xResolution() * logicalPageOffset(m, p) / 300;
    const std::int32_t moved =
        landscape ? (landscapeShift_ != 0 ? std::max(0, L - offset) : 0) : portraitShift(m, p, customSize);
    logicalPageRight_ = m.size().x() - offset + moved;
    logicalPageBottom_ = m.size().y();
}

void GPcl5e::startGraphicState(GPageStart* command)
{
    // The page starts from the default graphic state, as a bundle, so that
    // a drawing's bundle replaces its members one by one (the page's
    // transform by the watermark's).
    GState* current = state();
    if (GState* defaults = defaultState(); current && defaults)
        for (int i = 0, n = defaults->entries(); i < n; ++i) {
            GAttribute* member = defaults->at(static_cast<std::uint32_t>(i));
            if (!member || member->key() != SettingKey::graphicState)
                continue;
            GAttribute* copy = nullptr;
            if (dynamic_cast<GGraphicBundle*>(member)) {
                copy = static_cast<GAttribute*>(member->deepCopy());
            } else {
                auto* bundle = new GGraphicBundle(SettingKey::graphicState);
                if (auto* members = dynamic_cast<GAttributeComposite*>(member))
                    for (int j = 0, m = members->entries(); j < m; ++j)
                        if (GAttribute* a = members->at(static_cast<std::uint32_t>(j)))
                            bundle->append(a->deepCopy());
                copy = bundle;
            }
            current->append(copy);
            setState(current);
            configurationChanged(this);
            break;
        }
    current = state();
    if (current && !dynamic_cast<GGraphicBundle*>(stateFor(SettingKey::graphicState))) {
        // Released when the last holder lets go.
        if (GAttribute* old = stateFor(SettingKey::graphicState)) {
            const GCountedPtr dropped(current->remove(old));
        }
        current->append(new GGraphicBundle(SettingKey::graphicState));
        setState(current);
    }
    // The page's own transform (a later page's origin), marked changed so
    // that the first drawing sends it.
    GTransformAttribute* transform = nullptr;
    for (GObject* page : {static_cast<GObject*>(command ? command->state() : nullptr),
                          static_cast<GObject*>(stateFor(SettingKey::pageState))})
        if (page && !transform)
            transform = dynamic_cast<GTransformAttribute*>(page->findByClassId(GClassId::GTransformAttribute));
    auto* graphic = dynamic_cast<GAttributeComposite*>(stateFor(SettingKey::graphicState));
    if (transform && graphic) {
        auto* copy = static_cast<GTransformAttribute*>(transform->deepCopy());
        copy->setChanged(1);
        graphic->append(copy);
        // An equal transform kept from the page before stays in place of the
        // copy: it is sent again all the same.
        if (auto* kept = dynamic_cast<GTransformAttribute*>(graphic->findByClassId(GClassId::GTransformAttribute)))
            kept->setChanged(1);
    }
}

std::int16_t GPcl5e::visitPageStart(GPageStart* command)
{
    GPrinterLanguage::visitPageStart(command);
    enterPclMode(0, 1);

    // The configuration change of the graphic state may replace the page
    // state; the lookup's states are held until the page start is done.
    const GCountedPtr commandState(command ? command->state() : nullptr);
    const GCountedPtr pageState(stateFor(SettingKey::pageState));
    const GPageSettingsLookUp pageSettings(commandState.get(), pageState.get());
    startGraphicState(command);
    const std::int32_t code = orientationCodeOf(pageSettings.value(SettingKey::orientation).value_or(0));
    resetPageCaches();
    // The pen, brush and line the caches just forgot are still the page's:
    // the first drawing takes them again, not only what it changes.
    markAllChanged(stateFor(SettingKey::graphicState));
    text_.startPage();
    pageFirstSequence_ = backEndWord(0) + 1;
    orientation_ = static_cast<std::uint8_t>(~code);
    setOrientation(code);
    printDirection_ = 0; // the orientation command turns it back

    if (const auto source = pageSettings.value(SettingKey::paperSource); source && *source != paperSource_) {
        paperSource_ = *source;
        auto* entry =
            dynamic_cast<GValueAttribute*>(associationFor(configured(SettingKey::paperSourceCodes), *source));
        send(Tpl::paperSource, {entry ? entry->value() : defaultPaperSource});
    }

    auto* medium = dynamic_cast<GMedia*>(pageSettings.member(SettingKey::medium));
    GObject* sizeTable = configured(SettingKey::pageSizeTable);
    bool customSize = false;
    pageSizeEntryCode_ = 0;
    if (medium && sizeTable) {
        // A medium of another orientation than the page's (a booklet sheet)
        // is turned by the render session: the picture frame and the
        // printable area are the page's way round.
        const std::int32_t angle = code * 90;
        GRenderSession* renderSession = session();
        if (renderSession && ((medium->orientation() % 360) + 360) % 360 != angle) {
            GMedia* turned = new GMedia(*medium);
            renderSession->setMediumOrientation(turned, angle);
            if (turned)
                medium = turned;
        }
        pageMedium_ = medium;
        // The page start may be released before the page's drawing arrives.
        pageMediumHold_ = GCountedPtr(medium);
        sendMediaType(*medium);

        GObject* entry = associationFor(sizeTable, medium->sizeCode());
        const char* commandText = nullptr;
        std::int32_t entryCode = 0;
        if (auto* selection = dynamic_cast<GSelectionString*>(entry)) {
            commandText = selection->text().data();
            entryCode = selection->code();
        } else if (auto* text = dynamic_cast<GStringAttribute*>(entry)) {
            commandText = text->value().data();
        }
        ++pageCounter_;
        if (medium->sizeCode() != paperSizeCode_) {
            paperSizeCode_ = medium->sizeCode();
            if (commandText)
                sendText(commandText);
            else
                send(Tpl::customPaperSize);
            if (duplex_ && pageCounter_ % 2 == 0)
                ++pageCounter_;
        }
        customSize = !entry || entryCode > customSizeCodeLimit;
        pageSizeEntryCode_ = entryCode;
        if (customSize)
            sendCustomSizeOffsets(*medium, code);
    }

    send(Tpl::topMarginZero);
    const std::int32_t w = ditherWidth();
    const std::int32_t left = pageMedium_ ? pageMedium_->printableOrigin().x() : 0;
    moveCursor(w - floorMod(left - 1, w), 14, 1, 1);
    send(Tpl::patternReference);
    if (logicalPage_ && pageMedium_)
        send(Tpl::logicalPage, {code, pageMedium_->printableSize().x(), pageMedium_->printableSize().y(),
                                pageMedium_->xResolution(), pageMedium_->yResolution()});
    if (pageMedium_) {
        sendTopOffset(*pageMedium_, code, customSize);
        sendLeftOffset(*pageMedium_, code, customSize);
        logicalPageEdges(*pageMedium_, code, customSize);
    }
    pageCopies_ = pageSettings.value(SettingKey::pageCopies).value_or(1);
    setInPage();
    return takeWriteError();
}

std::int16_t GPcl5e::visitPageEnd(GPageEnd* command)
{
    enterPclMode(0, 0);
    setInDocument();
    const std::int16_t copies =
        memberValueOf(command ? command->state() : nullptr, SettingKey::pageCopies).value_or(pageCopies_);
    send(Tpl::copiesFormFeed, {copies});
    flush();
    pendingPolygon_.clear();
    figureFlags_ = 0;
    while (isInPath())
        leavePath();
    setBuildingClipPath(0);
    pageMedium_ = nullptr;
    pageMediumHold_ = GCountedPtr();
    return takeWriteError();
}

// ---- Transform ------------------------------------------------------------------

std::int16_t GPcl5e::visitTransformAttribute(GTransformAttribute* transform)
{
    if (!transform || !isInPage() || !pageMedium_) {
        if (transform)
            transform->setChanged(0);
        return takeWriteError();
    }
    GScaleFactors scale;
    transform->scale(scale);
    GPoint origin;
    transform->origin(origin);
    scaleX_ = scale.x();
    scaleY_ = scale.y();
    const std::int32_t ox = origin.x(), oy = origin.y();
    // Angles off the quarter turns count as 0.
    std::int32_t angle = transform->angle();
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        angle = 0;
    const GMedia& m = *pageMedium_;
    enterPclMode(0, 0);
    send(Tpl::printDirectionZero);
    // Each turn of the print direction moves the margins with the page:
    // the top margin taken away under a half turn comes back as half an
    // inch when the page turns back.
    if (printDirection_ == 180)
        send(Tpl::topMarginZero);
    printDirection_ = 0;
    send(Tpl::pictureFrameSize,
         {m.printableSize().x(), m.printableSize().y(), m.xResolution(), m.yResolution()});
    moveCursor(0, m.printableOrigin().y(), 1, 1);
    send(Tpl::pictureFrameAnchor);
    transformFrame_ = 1;
    send(Tpl::printDirection, {angle});
    // Turning the page over makes the printer's half-inch bottom margin
    // the top one, which no cursor move may pass: a page printable to its
    // edge needs it gone to place anything in that half inch.
    if (angle == 180)
        send(Tpl::topMarginZero);
    printDirection_ = static_cast<std::int16_t>(angle);
    enterVectorMode(0);
    const float sx = scaleX_ != 0.0f ? scaleX_ : 1.0f;
    const float sy = scaleY_ != 0.0f ? scaleY_ : 1.0f;
    const std::int32_t left = m.printableOrigin().x(), top = m.printableOrigin().y();
    const std::int32_t width = m.printableSize().x(), height = m.printableSize().y();
    const auto q = [](std::int32_t v, float s) { return tplTruncate(static_cast<float>(v) / s); };
    std::int32_t e = 0, f = 0;
    switch (angle) {
    case 90:
        e = q(oy - top - height, sy);
        f = q(left - ox, sx);
        break;
    case 180:
        e = q(ox - left - width, sx);
        f = q(oy - top - height, sy);
        break;
    case 270:
        e = q(top - oy, sy);
        f = q(ox - left - width, sx);
        break;
    default:
        e = q(left - ox, sx);
        f = q(top - oy, sy);
        break;
    }
    const std::int32_t a = xResolution_ ? tplTruncate(scaleX_ / xResolution_ * 10160000.0f) : 0;
    const std::int32_t b = yResolution_ ? tplTruncate(scaleY_ / yResolution_ * 10160000.0f) : 0;
    send(Tpl::vectorScaleTransform, {a, b, 0, 0, e, f});
    if (vectorRotation_ != angle) {
        send(Tpl::rotation, {angle});
        vectorRotation_ = static_cast<std::int16_t>(angle);
    }
    send(Tpl::vectorInputRelative);
    // A page shrunk into a cell starts its pattern tiles at its own origin,
    // as the other printers do; unscaled pages keep the dither's anchor.
    if (sx != 1.0f || sy != 1.0f)
        sendText("AC0,0");
    transform->setChanged(0);
    return takeWriteError();
}

// ---- Attributes that only need their flag cleared -------------------------------

namespace {

std::int16_t cleared(GAttribute* attribute, std::int16_t error)
{
    if (attribute)
        attribute->setChanged(0);
    return error;
}

} // namespace

std::int16_t GPcl5e::visitHalftone(GHalftone* halftone)
{
    return cleared(halftone, takeWriteError());
}

std::int16_t GPcl5e::visitColorMap(GColorMap* colorMap)
{
    return cleared(colorMap, takeWriteError());
}

std::int16_t GPcl5e::visitValueAttribute(GValueAttribute* attribute)
{
    return cleared(attribute, takeWriteError());
}

std::int16_t GPcl5e::visitStringAttribute(GStringAttribute* attribute)
{
    return cleared(attribute, takeWriteError());
}

std::int16_t GPcl5e::visitRangeAttribute(GRangeAttribute* attribute)
{
    return cleared(attribute, takeWriteError());
}

void GPcl5e::mergeState(GAttribute* state)
{
    GPrinterBackEnd<GPcl5e>::mergeState(state);
    markInstalledBundlesChanged(state);
}

std::int16_t GPcl5e::visitClipToPath(GClipToPath* clip)
{
    // The window carries one upright rectangle: any other outline is a
    // region, what is drawn under it cut here.
    if (clip) {
        std::vector<Figure> figures;
        GRect bounds;
        const bool outside = clip->region() == 1;
        if (clip->path() && figuresOf(clip->path(), figures) && !figures.empty()) {
            ClipRegion::Rings rings;
            for (Figure& f : figures)
                rings.push_back(std::move(f.points));
            clipTo(rings, clip->fillRule() == 0 ? ClipRegion::Rule::evenOdd : ClipRegion::Rule::nonZero,
                   outside);
        } else if (!outside && clip->bounds(bounds)) {
            setClip(1, bounds);
        } else {
            setClip(0, GRect());
        }
    }
    return cleared(clip, takeWriteError());
}

std::int16_t GPcl5e::visitEnumAttribute(GEnumAttribute* attribute)
{
    if (attribute)
        attribute->clearAllChanged();
    return cleared(attribute, takeWriteError());
}

// ---- Current transform ----------------------------------------------------------

GScaleFactors GPcl5e::currentScale()
{
    GAttribute* graphic = stateFor(SettingKey::graphicState);
    auto* transform =
        graphic ? dynamic_cast<GTransformAttribute*>(graphic->findByClassId(GClassId::GTransformAttribute))
                : nullptr;
    GScaleFactors scale(1.0f, 1.0f);
    if (transform)
        transform->scale(scale);
    return GScaleFactors(scale.x() != 0.0f ? scale.x() : 1.0f, scale.y() != 0.0f ? scale.y() : 1.0f);
}

GPcl5e::Transform GPcl5e::currentTransform()
{
    if (runTransformKept_)
        return runTransform_;
    Transform t;
    t.scale = currentScale();
    GAttribute* graphic = stateFor(SettingKey::graphicState);
    auto* transform =
        graphic ? dynamic_cast<GTransformAttribute*>(graphic->findByClassId(GClassId::GTransformAttribute))
                : nullptr;
    std::int32_t ox = 0, oy = 0;
    if (transform) {
        GPoint origin;
        transform->origin(origin);
        ox = origin.x();
        oy = origin.y();
        t.angle = transform->angle();
    }
    t.x = ox;
    t.y = oy;
    if (!pageMedium_)
        return t;
    const GMedia& m = *pageMedium_;
    const std::int16_t L = m.printableOrigin().x(), T = m.printableOrigin().y();
    switch (t.angle) {
    case 90:
        t.x = rwbytes::clampTo<std::int16_t>(m.size().y() - oy + L + 1);
        t.y = static_cast<std::int16_t>(ox - L);
        break;
    case 180:
        // The cursor's 0 lies at the logical page's far corner (its top
        // margin is 0 there too). The printable area's corners would serve
        // only on a paper whose logical page and printable area share their
        // edges.
        t.x = static_cast<std::int16_t>(logicalPageRight_ - ox);
        t.y = static_cast<std::int16_t>(logicalPageBottom_ - T - oy);
        break;
    case 270:
        t.x = static_cast<std::int16_t>(L + oy);
        t.y = rwbytes::clampTo<std::int16_t>(m.size().x() - L - ox);
        break;
    default:
        // A transform's origin is a point of the paper, as the picture
        // frame's scaling places it for the shapes; text and images count
        // from the printable area's corner, where they start without one
        // (a later page's origin transform moved them by that corner).
        if (transform) {
            t.x = ox - L;
            t.y = oy - T;
        }
        break;
    }
    return t;
}
