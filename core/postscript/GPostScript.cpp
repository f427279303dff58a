/*
 * Turns the visits of a print job into PostScript: settings and page events go to the PSLIB
 * writer, whose bytes come back through writeOutput and on to the output channel. Document start
 * clears the job fields and reads the document state; each page start then adds the page's own
 * settings, and the first one also brings out the job header. appMode_ splits the path: at 0 the
 * writer frames the job and its pages, at other values headers and trailers are left out.
 * outputMode_ tells whether drawing or raw data is going out, and switchMode moves between the
 * two. Visits return 0 or an error code, mostly the one collected by takeWriteError.
 */
#include "GPostScript.h"

#include "GConfiguration.h"
#include "GDitherMatrix.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GGraphicBundle.h"
#include "GJobAbort.h"
#include "GLanguageSettings.h"
#include "GMedia.h"
#include "GObjectIterator.h"
#include "GOutputChannel.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "GPeripheral.h"
#include "GPostScriptCharCodeMap.h"
#include "GPostScriptFontList.h"
#include "GPJL.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "GTintavoAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "PSFontResources.h"
#include "RWByteOrder.h"

#include <cmath>
#include <limits>

GOBJECT_DEFINE(GPostScript)

namespace {

// A looked-up paper source with this value is not sent as it stands: visitPageStart turns it into
// position 3 with manual feed on.
constexpr std::int16_t manualFeedSource = 253;
// Pass-through commands for any other target class are ignored with result 0.
constexpr std::uint16_t passThroughTarget = 768;

// The Type 3 and Type 42 procedures inserted before raw data.
constexpr char procedureBegin[] = "QV_Standard_Proc begin\r\n";
// Closes the dictionary that procedureBegin opens, so the two must be written as a pair.
constexpr char procedureEnd[] = "\r\n end\r\n";

// Marks every attribute of a state new, down into the bundles merged into
// it, so that each is sent again.
void markTreeChanged(GAttributeComposite& state)
{
    // Members may be null and are skipped. A member that is itself a composite is marked through
    // the recursion, so a pen inside a bundle inside the state is reached too.
    for (int i = 0; i < state.entries(); ++i) {
        GAttribute* member = state.at(static_cast<std::uint32_t>(i));
        if (!member)
            continue;
        member->setChanged(1);
        if (auto* inner = dynamic_cast<GAttributeComposite*>(member))
            markTreeChanged(*inner);
    }
    state.setChanged(1);
}

// Looks up a code in one of the configuration's association lists. Without a configuration the
// result is null, which the callers' dynamic_cast turns into "not found".
const GObject* associated(GConfiguration* configuration, std::uint32_t listKey, std::int16_t code)
{
    return configuration ? associationFor(configuration->findByKey(listKey), code) : nullptr;
}

// The document name as header text: one line of printable bytes.
RWCString titleOf(const RWWString& name)
{
    RWCString narrow;
    toNarrowString(name, narrow);
    std::string text(narrow.view());
    // Control bytes become blanks, so "A" newline "B" gives "A B" and cannot break the header
    // line. The cast matters where char is signed: a byte such as 0xE4 would be negative there and
    // be blanked as well.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return RWCString(std::move(text));
}

} // namespace

// The writer holds a pointer back to this object for its output, so each GPostScript needs a
// writer of its own; copying and assigning make a new one instead of sharing.
GPostScript::GPostScript() : writer_(std::make_unique<PSLIB>(this)) {}

GPostScript::GPostScript(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                         const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                         std::int32_t proxyMode)
    : GPrinterBackEnd(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode),
      writer_(std::make_unique<PSLIB>(this))
{
}

GPostScript::GPostScript(const GPostScript& other)
    : GPrinterBackEnd(other), PSLIBCallback(), writer_(std::make_unique<PSLIB>(this))
{
    copyFields(other);
}

GPostScript& GPostScript::operator=(const GPostScript& other)
{
    // An equal object is left entirely alone, so it keeps its writer and its job state; only a
    // real change goes through the reset below.
    if (this == &other || equalTo(&other))
        return *this;
    GPrinterLanguage::operator=(other);
    // The old writer goes first, then the job fields, and the copied settings come last.
    writer_ = std::make_unique<PSLIB>(this);
    clearJobState();
    copyFields(other);
    return *this;
}

GPostScript::~GPostScript() = default;

// Carries over settings and the current position, but none of the fields that clearJobState
// resets: a copy does not take over a job in progress. The dither matrix is held by a counted
// pointer and so shared, not duplicated.
void GPostScript::copyFields(const GPostScript& other)
{
    storedFields() = other.storedFields();
    patternScaling_ = other.patternScaling_;
    enhancement_ = other.enhancement_;
    finalStage_ = other.finalStage_;
    ditherMatrix_ = other.ditherMatrix_;
    currentX_ = other.currentX_;
    currentY_ = other.currentY_;
    deviceFontRestriction_ = other.deviceFontRestriction_;
}

// Puts the per-job fields back to "nothing sent yet". With the type flags at 0,
// insertFontProcedures writes its procedures again for the next job.
void GPostScript::clearJobState()
{
    currentMedium_ = GCountedPtr();
    appMode_ = 0;
    outputMode_ = idleMode;
    coordinateSwitching_ = 0;
    isolateRawData_ = 0;
    type1Sent_ = 0;
    type3Sent_ = 0;
    type42Sent_ = 0;
}

// ---- Peripheral ----------------------------------------------------------------------

std::int16_t GPostScript::accept(GPeripheral* peripheral)
{
    // Double dispatch: the peripheral picks its PostScript visit. A null peripheral counts as
    // success.
    return peripheral ? peripheral->visitPostScript(this) : 0;
}

void GPostScript::reset()
{
    GPrinterBackEnd::reset();
    writer_->psResetWriter();
    clearJobState();
}

// Reads a small numeric setting. On a null state, a missing key or an attribute of another class
// it returns false and leaves value untouched, so a caller may preset a default, as
// chooseColorSetup does with 0.
bool GPostScript::settingOf(GObject* state, std::uint32_t key, std::int16_t& value)
{
    if (!state)
        return false;
    if (const auto* v = dynamic_cast<const GValueAttribute*>(state->findByKey(key))) {
        value = v->value();
        return true;
    }
    return false;
}

std::int32_t GPostScript::mainProcSetName(RWCString& name) const
{
    writer_->psProcSetName(0, name);
    return 1;
}

// Reads the document state into the writer and the job fields. Order matters in places: the
// negative setting overrides earlier colour settings, and the resolution must be known before the
// dither matrix is picked. The job header is not written here but at the first page.
std::int16_t GPostScript::visitDocumentStart(GDocumentStart* command)
{
    if (const std::int16_t opened = GPrinterLanguage::visitDocumentStart(command); opened != 0)
        return opened;
    // A new job: the writer, the job fields and the output start afresh,
    // whether or not the owner reset the back-end in between.
    writer_->psResetWriter();
    clearJobState();
    sink_.restart();
    pageCounter_ = 0;

    GObject* doc = stateFor(SettingKey::documentState);
    GConfiguration* config = configuration();
    PSLIB& w = *writer_;
    std::int16_t v = 0;

    GRenderSession* session = command ? command->session() : nullptr;
    // Only the lowest flag bit counts. When set, switchMode wraps raw data in gsave and grestore
    // instead of relying on coordinate changes alone.
    isolateRawData_ = session && (session->applicationFlags() & 1u) != 0 ? 1 : 0;
    // A missing setting means 0, the normal mode in which the writer produces the prolog, page
    // headers and trailers.
    appMode_ = settingOf(doc, SettingKey::applicationPostScript, v) ? v : 0;
    if (appMode_ == 0) {
        w.psSetTitle(command ? titleOf(command->documentName()) : RWCString());
        w.psSetDeferredMediaSelection(1);
    }
    if (settingOf(doc, SettingKey::errorHandler, v))
        w.psSetErrorHandler(v == 1);
    // Here 0 stands for CMYK, and colorOutput_ follows the same choice. Without the setting both
    // keep what they had.
    if (settingOf(doc, SettingKey::colourMode, v)) {
        w.psSetProcessColorCMYK(v == 0);
        colorOutput_ = v == 0 ? 1 : 0;
    }
    // The list maps the setting's code to PostScript text; a code without an entry sends an empty
    // string, clearing what the writer held.
    if (settingOf(doc, SettingKey::inkSet, v)) {
        const auto* s = dynamic_cast<const GStringAttribute*>(associated(config, SettingKey::inkSetList, v));
        w.psSetInkSetCode(s ? s->value() : RWCString());
    }
    if (settingOf(doc, SettingKey::spotColour, v)) {
        const auto* s =
            dynamic_cast<const GStringAttribute*>(associated(config, SettingKey::spotColourList, v));
        w.psSetSpotColorCode(s ? s->value() : RWCString());
    }
    if (settingOf(doc, SettingKey::mirror, v))
        w.psSetMirror(v == 1);
    // Must stay after the ink set, spot colour and colour mode: a negative job replaces the first
    // two with fixed code and switches CMYK and colour output off, whatever was chosen above.
    if (settingOf(doc, SettingKey::negative, v)) {
        if (v == 1) {
            w.psSetNegative(true);
            w.psSetInkSetCode("<< /CMYKInkSet 0 >> setpagedevice\r\n");
            w.psSetSpotColorCode("<< /SpotColorMatching false >> setpagedevice\r\n");
            w.psSetProcessColorCMYK(false);
            colorOutput_ = 0;
        } else {
            w.psSetNegative(false);
        }
    }
    // Binary data needs both the setting at 0 and the normal mode; with application PostScript it
    // is off.
    if (settingOf(doc, SettingKey::binaryData, v))
        w.psSetBinaryData(v == 0 && appMode_ == 0);
    if (settingOf(doc, SettingKey::ascii85, v))
        w.psSetAscii85(v == 1);
    // At 1 the writer's own screen is off and angle and frequency are not even read; at other
    // values each of them is passed on if present.
    if (settingOf(doc, SettingKey::halftoneMode, v)) {
        if (v == 1) {
            w.psSetHalftoneScreen(false);
        } else {
            w.psSetHalftoneScreen(true);
            if (settingOf(doc, SettingKey::screenAngle, v))
                w.psSetScreenAngle(static_cast<std::uint16_t>(v));
            if (settingOf(doc, SettingKey::screenFrequency, v))
                w.psSetScreenFrequency(static_cast<std::uint16_t>(v));
        }
    }
    // Maps 0 to 8, 2 to 2 and everything else to 1.
    if (settingOf(doc, SettingKey::trueTypeMode, v))
        trueTypeMode_ = v == 0 ? 8 : v == 2 ? 2 : 1;
    if (settingOf(doc, SettingKey::deviceFonts, v))
        deviceFontRestriction_ = v;

    // The default of 600 by 600 is replaced only as a pair: with 1200 for x and 0 for y both stay
    // at 600, so no zero resolution comes from here.
    std::int16_t x = 600;
    std::int16_t y = 600;
    if (GObject* item = doc ? doc->findByKey(SettingKey::resolution) : nullptr) {
        std::int16_t rx = 0;
        std::int16_t ry = 0;
        if (settingOf(item, SettingKey::resolutionX, rx) && settingOf(item, SettingKey::resolutionY, ry) &&
            rx > 0 && ry > 0) {
            x = rx;
            y = ry;
        }
    }
    xResolution_ = static_cast<std::uint16_t>(x);
    yResolution_ = static_cast<std::uint16_t>(y);
    w.psSetResolution(x, y);

    if (settingOf(doc, SettingKey::bitsPerPixel, v) && v == 2) {
        enhancement_ = 1;
        w.psSetPreRenderingEnhance(2);
    } else {
        w.psSetPreRenderingEnhance(1);
    }
    w.psSetEconoMode(settingOf(doc, SettingKey::economyMode, v) ? v : 0);
    if (session && session->layoutFiltersDisabled() != 0)
        w.psSetLayoutFiltersDisabled();
    // As the job header says: no duplex without a duplex unit.
    w.psSetDuplex(settingOf(doc, SettingKey::duplex, v) && GPJL::hasDuplexUnit(session, configuration()) ? v
                                                                                                         : 0);
    w.psSetPostRenderingEnhance(settingOf(doc, SettingKey::resolutionEnhancement, v) ? v : 4);
    // Collation goes with the count: 1 copy gives collate 0, 3 copies give collate 1. A page with
    // its own copy count can still override both in visitPageStart.
    const std::int16_t copies = settingOf(doc, SettingKey::jobCopies, v) ? v : 1;
    w.psSetNumCopies(copies);
    w.psSetCollate(copies > 1 ? 1 : 0);
    if (settingOf(doc, SettingKey::patternScaling, v))
        patternScaling_ = v == 1 ? 1 : 0;
    if (settingOf(doc, SettingKey::ascii85, v))
        finalStage_ = v != 0 ? 3 : 0;

    // Takes the first matrix whose x resolution equals the job's; the y resolution is not
    // compared. The counted pointer keeps the matrix alive beyond the iterator.
    if (config) {
        if (GObject* list = config->findByKey(SettingKey::ditherMatrices); list && list->isComposite()) {
            std::unique_ptr<GObjectIterator> it(list->newIterator());
            while (it && (*it)()) {
                auto* matrix = dynamic_cast<GDitherMatrix*>(it->key());
                if (matrix && matrix->xResolution() == xResolution_) {
                    ditherMatrix_ = GCountedPtr(matrix);
                    break;
                }
            }
        }
    }

    // These starting values make the first page's paper source and media type count as changed, so
    // that they are sent.
    lastPaperSource_ = -1;
    lastMediaType_ = RWCString();
    firstPagePending_ = 1;
    currentEncoding_ = 0;
    clearCurrentFont();
    // The document settings have just been handed over, so they no longer count as changed.
    if (auto* state = dynamic_cast<GAttributeComposite*>(doc))
        state->clearAllChanged();
    setInDocument();
    return takeWriteError();
}

// width and height come in as defaults and go out in points. Without a medium in the page state
// both stay as they were. The medium is kept in currentMedium_, where switchMode later finds its
// printable area.
void GPostScript::readMedium(GObject* pageState, std::int16_t& width, std::int16_t& height)
{
    GObject* member = pageState ? pageState->findByKey(SettingKey::medium) : nullptr;
    auto* medium = member && member->isA() == GClassId::GMedia ? dynamic_cast<GMedia*>(member) : nullptr;
    if (!medium)
        return;
    currentMedium_ = GCountedPtr(medium);
    // Points from dots, rounded; a resolution of 0 leaves the default size.
    auto points = [](std::int32_t dots, std::uint16_t dpi, std::int16_t fallback) {
        if (dpi == 0 || dots <= 0)
            return fallback;
        // For example, 5100 dots at 600 dpi give 8.5 * 72 = 612 points, and 4960 dots give 595.2,
        // rounded to 595. A result above 32767 would not fit the type and yields the default
        // instead.
        const double p = std::floor(static_cast<double>(dots) / dpi * 72.0 + 0.5);
        return p > std::numeric_limits<std::int16_t>::max() ? fallback : static_cast<std::int16_t>(p);
    };
    width = points(medium->size().x(), medium->xResolution(), width);
    height = points(medium->size().y(), medium->yResolution(), height);
}

// Passes six setting strings to the writer, a colour map and a halftone for each of three kinds.
// Without a colour attribute in the document state nothing is sent.
void GPostScript::chooseColorSetup(GObject* doc)
{
    GObject* attribute = doc ? doc->findByKey(SettingKey::colourOptimisation) : nullptr;
    if (!dynamic_cast<GTintavoAttribute*>(attribute))
        return;
    std::int16_t choice = 0;
    settingOf(doc, SettingKey::colourChoice, choice);
    // Relies on pageCounter_ still holding the number of pages before this one: choice 9 takes the
    // alternate from the second page on, choice 10 on the first page only. If no alternate exists,
    // the usual attribute serves.
    if ((choice == 9 && pageCounter_ > 0) || (choice == 10 && pageCounter_ == 0))
        if (GObject* alternate = doc->findByKey(SettingKey::alternateColourOptimisation))
            attribute = alternate;
    auto* tint = dynamic_cast<GTintavoAttribute*>(attribute);
    if (!tint)
        return;
    const GCountedPtr config(configuration());
    std::array<RWCString, 6> codes;
    for (int kind = 0; kind < 3; ++kind) {
        std::uint8_t map = 0;
        std::uint8_t halftone = 0;
        tint->setting(kind, 0, map);
        tint->setting(kind, 1, halftone);
        // Maps go to the even slots and halftones to the odd ones: kind 1 fills slots 2 and 3.
        codes[static_cast<std::size_t>(2 * kind)] = mapSettingString(SettingKey::colourMapList, config, map);
        codes[static_cast<std::size_t>(2 * kind + 1)] =
            mapSettingString(SettingKey::halftoneList, config, halftone);
    }
    writer_->psSetColorSetup(codes);
}

// Hands the page's settings to the writer first and only then writes headers: the job header on
// the first page, then the page header. The transform follows last, after the page header.
std::int16_t GPostScript::visitPageStart(GPageStart* command)
{
    if (const std::int16_t base = GPrinterLanguage::visitPageStart(command); base != 0)
        return base;
    // A printer whose language sits deeper in its chain merges the page
    // state into its own states only; the page's settings are the command's.
    if (auto* commandState = command ? dynamic_cast<GAttribute*>(command->state()) : nullptr;
        commandState && commandState->key() == SettingKey::pageState &&
        stateFor(SettingKey::pageState) != commandState)
        mergeState(commandState);
    // Needs the page state already merged, because the page's transform is copied out of it.
    rebuildGraphicState(stateFor(SettingKey::pageState));
    lastLayer_.reset();
    PSLIB& w = *writer_;
    GObject* doc = stateFor(SettingKey::documentState);
    GObject* page = stateFor(SettingKey::pageState);
    GConfiguration* config = configuration();
    const bool normal = appMode_ == 0;
    std::int16_t v = 0;

    std::int16_t width = 612;
    std::int16_t height = 792;
    std::int16_t mediaPosition = PSLIB::noMediaPosition;
    if (normal) {
        // More than one copy on the page replaces the document's copy count and turns collation
        // off; 1 or less leaves the document's choice in force.
        if (settingOf(page, SettingKey::pageCopies, v) && v > 1) {
            w.psSetNumCopies(v);
            w.psSetCollate(0);
        }
        std::uint8_t orientation = 0;
        // Degrees become quarter turns: 90 gives 1, 180 gives 2, 270 gives 3, and any other angle
        // counts as 0.
        if (settingOf(page, SettingKey::orientation, v))
            orientation = v == 90 ? 1 : v == 180 ? 2 : v == 270 ? 3 : 0;
        w.psSetOrientation(orientation);
        // The source is looked up only when it differs from the page before, and is remembered
        // even if the list has no entry for it.
        if (settingOf(page, SettingKey::paperSource, v) && v != lastPaperSource_) {
            lastPaperSource_ = v;
            bool manual = false;
            if (const auto* found = dynamic_cast<const GValueAttribute*>(
                    associated(config, SettingKey::paperSourceCodes, v))) {
                mediaPosition = found->value();
                if (mediaPosition == manualFeedSource) {
                    mediaPosition = 3;
                    manual = true;
                }
            }
            // Neither of the two special positions is sent, and the manual feed flag then stays as
            // it was too.
            if (mediaPosition != PSLIB::noMediaPosition && mediaPosition != PSLIB::anyMediaPosition) {
                w.psSetManualFeed(manual ? 1 : 0);
                w.psSetMediaPosition(mediaPosition);
            }
        }
    }
    readMedium(page, width, height);
    if (auto* medium = dynamic_cast<GMedia*>(currentMedium_.get())) {
        const RWCString& type = medium->mediaTypeName();
        // The name is remembered in every mode but sent only in normal mode, and only when it
        // changes from page to page.
        if (!type.isNull() && type.compareTo(lastMediaType_) != 0) {
            lastMediaType_ = type;
            if (normal)
                w.psSetMediaType(type);
        }
    }
    if (normal)
        w.psSetPageSize(width, height);
    chooseColorSetup(doc);
    // Counted up only after chooseColorSetup, which must see 0 on the first page.
    ++pageCounter_;

    // The header waits until here so that the first page's size, source and media type have
    // already reached the writer. Application PostScript gets no header and starts in raw mode.
    if (firstPagePending_) {
        if (normal) {
            if (settingOf(doc, SettingKey::extendedPrintArea, v) && v >= 0)
                w.psSetExtendedPrintArea(v != 0 ? 1 : 0);
            w.psWriteJobHeader(settingOf(doc, SettingKey::ctrlDAtStart, v) && v == 1);
            outputMode_ = drawingMode;
        } else {
            outputMode_ = rawMode;
        }
        firstPagePending_ = 0;
        type1Sent_ = 0;
        type3Sent_ = 0;
        type42Sent_ = 0;
    }
    clearCurrentFont();
    if (normal)
        w.psWritePageHeader();
    // What was sent for this page is no longer new; a later change marks itself again.
    if (auto* state = dynamic_cast<GAttributeComposite*>(page))
        state->clearAllChanged();
    setInPage();
    if (normal) {
        // A page without a transform of its own (the first page of a
        // recorded job has none) still draws in device dots.
        auto* transform =
            page ? dynamic_cast<GTransformAttribute*>(page->findByClassId(GClassId::GTransformAttribute)) : nullptr;
        if (transform)
            visitTransformAttribute(transform);
        else
            w.psSetDeviceTransform();
    }
    return takeWriteError();
}

void GPostScript::rebuildGraphicState(GObject* page)
{
    // Each page starts from the default graphic bundle, every member new.
    GState* current = state();
    GState* defaults = defaultState();
    if (current && defaults) {
        for (int i = 0; i < defaults->entries(); ++i) {
            GAttribute* member = defaults->at(static_cast<std::uint32_t>(i));
            if (member && member->key() == SettingKey::graphicState) {
                // A deep copy, since the state takes the member over and the default state must
                // stay intact for the next page.
                current->append(member->deepCopy());
                setState(current);
                configurationChanged(this);
                break;
            }
        }
    }
    // The graphic state is a bundle, so that a drawing command's bundle
    // merges into it attribute by attribute and an unchanged pen or brush
    // stays unsent. (The configuration change may have made a new state.)
    current = state();
    if (current) {
        GAttribute* member = nullptr;
        for (int i = 0; i < current->entries() && !member; ++i)
            if (GAttribute* m = current->at(static_cast<std::uint32_t>(i));
                m && m->key() == SettingKey::graphicState)
                member = m;
        // Anything else under this key, or nothing at all, is replaced by an empty bundle. remove
        // hands the old member back, so it has to be deleted here.
        if (!dynamic_cast<GGraphicBundle*>(member)) {
            if (member)
                delete current->remove(member);
            current->append(new GGraphicBundle());
            setState(current);
        }
    }
    auto* transform =
        page ? dynamic_cast<GTransformAttribute*>(page->findByClassId(GClassId::GTransformAttribute)) : nullptr;
    auto* graphic = dynamic_cast<GState*>(stateFor(SettingKey::graphicState));
    if (transform && graphic) {
        // The graphic state gets its own copy of the transform, marked as changed, while the page
        // state keeps the original.
        auto* copy = static_cast<GTransformAttribute*>(transform->deepCopy());
        copy->setChanged(1);
        graphic->append(copy);
    }
    // The page trailer's grestore dropped the line style and colours sent on
    // the page before: every attribute goes out again.
    if (graphic)
        markTreeChanged(*graphic);
}

std::int16_t GPostScript::visitPageEnd(GPageEnd*)
{
    // The object leaves page state before the trailer goes out; fonts kept for the page are
    // forgotten in the same step.
    setInDocument();
    forgetType3Fonts();
    if (appMode_ == 0) {
        writer_->psWritePageTrailer();
        writer_->psFlush();
    }
    setBuildingClipPath(0);
    // Paths can nest, so leavePath is repeated until none is open; otherwise the next page would
    // begin inside a path.
    while (isInPath())
        leavePath();
    // A following page without a medium of its own then falls back to the default size instead of
    // inheriting this one.
    currentMedium_ = GCountedPtr();
    return takeWriteError();
}

std::int16_t GPostScript::visitDocumentEnd(GDocumentEnd*)
{
    setIdle();
    // Fonts are finished before the trailer, while their output can still join the job. The abort
    // path passes false instead.
    finishFonts(true);
    std::int16_t v = 0;
    if (appMode_ == 0) {
        writer_->psWriteTrailer(settingOf(stateFor(SettingKey::documentState), SettingKey::ctrlDAtEnd, v) &&
                                v == 1);
    }
    writer_->psFlush();
    setDocumentStarted(0);
    // The write error is collected before the channel is closed; a failure of endJob then replaces
    // it. A channel owned by someone else is not ended here.
    std::int16_t error = takeWriteError();
    if (GOutputChannel* channel = outputChannel(); channel && ownsOutputChannel()) {
        if (const std::uint16_t ended = channel->endJob(); ended != 0)
            error = static_cast<std::int16_t>(ended);
    }
    outputMode_ = idleMode;
    clearCurrentFont();
    releaseFontTable();
    return error;
}

// Unlike a normal end, no trailer is written and the channel is not ended here. Without a started
// document only the base visit runs. A write error takes precedence over the base result.
std::int16_t GPostScript::visitJobAbort(GJobAbort* command)
{
    setIdle();
    if (isDocumentStarted()) {
        writer_->psFlush();
        while (isInPath())
            leavePath();
        setDocumentStarted(0);
        setBuildingClipPath(0);
        setInScanLines(0);
        // The printer drops the aborted job, fonts and all; the font numbers
        // go on counting so that no later record takes a name in use.
        finishFonts(false);
        releaseFontTable();
        useCounter_ = 0;
    }
    const std::int16_t aborted = GPeripheral::visitJobAbort(command);
    const std::int16_t error = takeWriteError();
    return error != 0 ? error : aborted;
}

// Writes both procedure sets inside one dictionary bracket. It is skipped only when both flags are
// set; if just one is, both sets go out again.
void GPostScript::insertFontProcedures(bool withEncodings)
{
    if (type3Sent_ && type42Sent_)
        return;
    writer_->psWriteString(procedureBegin);
    writeType3ProcSet();
    writeType42ProcSet();
    if (withEncodings)
        writeAllEncodings();
    writer_->psWriteString(procedureEnd);
    type3Sent_ = 1;
    type42Sent_ = 1;
}

std::int16_t GPostScript::visitPassThroughCommand(GPassThroughCommand* command)
{
    if (!command || command->targetClassId() != passThroughTarget)
        return 0;
    const bool normal = appMode_ == 0;
    if (normal) {
        // Before the first page the job has no prolog yet: the procset the
        // inserted procedures open must be defined first.
        if (firstPagePending_)
            writer_->psWriteProcSetResource(0);
        insertFontProcedures(false);
    }
    // Must come before the flush, so that any gsave or coordinate change precedes the raw bytes.
    // In normal mode the data goes through the writer; otherwise it goes straight to the channel,
    // which is why the writer's pending output is flushed first.
    switchMode(rawMode);
    writer_->psFlush();
    std::int16_t result = 0;
    if (normal) {
        result = rwbytes::clampTo<std::int16_t>(writer_->psWriteData(command->data(), command->length()));
    } else if (GOutputChannel* channel = outputChannel()) {
        // The failure is this visit's result: kept too, it would be reported twice.
        result =
            rwbytes::clampTo<std::int16_t>(sink_.writeDirect(*channel, command->data(), command->length()));
    }
    if (!normal) {
        // Every graphic attribute is sent again before the next drawing.
        if (auto* graphic = dynamic_cast<GAttributeComposite*>(stateFor(SettingKey::graphicState)))
            markTreeChanged(*graphic);
    }
    return result;
}

// Moves between drawing and raw output and writes what each side needs. Asking for the current
// mode does nothing; a transition not listed below is merely recorded.
std::int16_t GPostScript::switchMode(std::int32_t mode)
{
    if (mode == outputMode_)
        return 0;
    PSLIB& w = *writer_;
    auto* medium = dynamic_cast<GMedia*>(currentMedium_.get());
    // Without a medium the offsets are 0, and below a resolution of 0 counts as 600, so the scale
    // never gets a zero term.
    const std::int32_t originX = medium ? medium->printableOrigin().x() : 0;
    const std::int32_t originY = medium ? medium->printableOrigin().y() : 0;
    const std::int32_t pageHeight = medium ? medium->printableSize().y() : 0;
    const std::int32_t xr = xResolution_ ? xResolution_ : 600;
    const std::int32_t yr = yResolution_ ? yResolution_ : 600;
    if (mode == drawingMode && outputMode_ == rawMode) {
        if (appMode_ != 0)
            w.psBeginProcSet(0);
        if (isolateRawData_) {
            w.psWriteString("grestore\r");
        } else if (appMode_ != 2 && coordinateSwitching_) {
            // Sets device dots with y running downwards: at 600 dpi the factors are 72/600 = 0.12
            // and -0.12. The offset then moves to the printable corner, counted in dots.
            w.psScaleRatio(72, xr, -72, yr);
            w.psTranslate(originX, originY - pageHeight);
        }
    } else if (mode == rawMode && outputMode_ == idleMode) {
        // Raw data ahead of any drawing turns coordinate switching on for the job; until then both
        // transform branches are passed over.
        coordinateSwitching_ = 1;
    } else if (mode == rawMode && outputMode_ == drawingMode) {
        // With isolation, gsave must come before the clip is reset, so that the grestore on the
        // way back restores the clip and the coordinates.
        if (isolateRawData_) {
            w.psWriteString("gsave\r");
            w.psInitClip();
        }
        if (appMode_ != 2 && coordinateSwitching_) {
            // Undoes the drawing transform in reverse order, offset first and then scale with the
            // ratios turned over, for example 600/72 and -600/72. Swapping the two calls would
            // shift the page.
            w.psTranslate(-originX, pageHeight - originY);
            w.psScaleRatio(xr, 72, -yr, 72);
        }
        // The procset dictionary is closed while application PostScript runs and opened again on
        // return to drawing.
        if (appMode_ != 0)
            w.psEndDictionary(0);
    }
    outputMode_ = mode;
    return 0;
}

// Null when no matrix matched or the object held is of another class.
GDitherMatrix* GPostScript::ditherMatrix()
{
    return dynamic_cast<GDitherMatrix*>(ditherMatrix_.get());
}

// Receives the writer's bytes. An active capture gets a copy in addition to the channel, not
// instead of it, and without a channel the bytes go no further. The result is 0 even if the write
// fails, so callers must ask takeWriteError.
std::int32_t GPostScript::writeOutput(const std::uint8_t* bytes, std::uint32_t count)
{
    if (capture_)
        capture_->insert(capture_->end(), bytes, bytes + count);
    if (GOutputChannel* channel = outputChannel())
        (void)sink_.write(*channel, bytes, count);
    return 0;
}
