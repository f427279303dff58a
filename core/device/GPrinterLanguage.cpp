/*
 * Runs the commands of a print job through a back-end and its children and keeps what the
 * back-ends share between commands. processAsBackEnd unpacks composites, merges each command's
 * state, dispatches it to the back-end's visit and hands the outcome to the children; at a page or
 * document end the children go first. visitDocumentStart has to run before anything relies on the
 * session, the channel or the memory budget. Copying, restoring and destroying follow one rule:
 * the list of downloaded fonts and the character-code map belong to one object and are not shared.
 */
#include "GPrinterLanguage.h"

#include "GCharCodeMap.h"
#include "GCommand.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDocumentStart.h"
#include "GDownloadedFontList.h"
#include "GErrorCommand.h"
#include "GJobChannel.h"
#include "GRangeAttribute.h"
#include "GSettingKeys.h"
#include "GStoredFields.h"
#include "GWatermarkPlacement.h"

#include <array>

namespace {

// Raster operations of the binary mix modes 1 to 16. Mode 15 gives 252.
constexpr std::array<std::int16_t, 16> ropTable = {0,   5,   10,  15,  80,  85,  90,  95,
                                                   160, 165, 170, 175, 240, 245, 252, 255};

bool isStopCommand(const GCommand* command)
{
    return command && (command->isA() == GClassId::GNoCommand || command->isA() == GClassId::GErrorCommand);
}

} // namespace

// ---- Construction ---------------------------------------------------------------

GPrinterLanguage::GPrinterLanguage() : GPeripheralComposite() {}

GPrinterLanguage::GPrinterLanguage(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                   const std::uint32_t& key, const std::uint32_t& addOnListKey,
                                   std::int32_t proxyKind, std::int32_t proxyMode)
    : GPeripheralComposite(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode)
{
}

// The two owned pointers start out null here: copying them would have both destructors delete the
// same objects.
GPrinterLanguage::GPrinterLanguage(const GPrinterLanguage& other)
    : GPeripheralComposite(other), documentStarted_(other.documentStarted_), inScanLines_(other.inScanLines_),
      pathNesting_(other.pathNesting_), clipPath_(other.clipPath_)
{
}

GPrinterLanguage& GPrinterLanguage::operator=(const GPrinterLanguage& other)
{
    // equalTo leaves the back-end objects, the session and the budget out of its comparison, so
    // assigning an equal object keeps this one's downloaded fonts and session as they are.
    if (this == &other || equalTo(&other))
        return *this;
    GPeripheralComposite::operator=(other);
    documentStarted_ = other.documentStarted_;
    inScanLines_ = other.inScanLines_;
    pathNesting_ = other.pathNesting_;
    clipPath_ = other.clipPath_;
    deleteBackEndObjects();
    backEndWords_[0] = 0;
    backEndWords_[1] = 0;
    session_ = nullptr;
    return *this;
}

GPrinterLanguage::~GPrinterLanguage()
{
    deleteBackEndObjects();
}

// Nulling the pointers lets this run more than once, as it does when an assignment is later
// followed by the destructor.
void GPrinterLanguage::deleteBackEndObjects()
{
    delete downloadedFonts_;
    downloadedFonts_ = nullptr;
    delete charCodeMap_;
    charCodeMap_ = nullptr;
}

void GPrinterLanguage::setDownloadedFontList(GDownloadedFontList* list)
{
    // Setting the list already held must not delete it, or the member would point to freed memory.
    if (list != downloadedFonts_)
        delete downloadedFonts_;
    downloadedFonts_ = list;
}

void GPrinterLanguage::setCharCodeMap(GCharCodeMap* map)
{
    if (map != charCodeMap_)
        delete charCodeMap_;
    charCodeMap_ = map;
}

// ---- Collectable protocol ---------------------------------------------------------

std::uint32_t GPrinterLanguage::binaryStoreSize() const
{
    // 4 bytes of version, 4 + 4 for the two flags, 2 for the nesting counter and 4 for the clip
    // flag make 18. A field added to saveParts has to be counted here too.
    return GPeripheralComposite::binaryStoreSize() + 18;
}

template <typename Out> void GPrinterLanguage::saveParts(Out& out) const
{
    GPeripheralComposite::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, documentStarted_);
    gstored::put(out, inScanLines_);
    gstored::put(out, pathNesting_);
    gstored::put(out, clipPath_);
}

template <typename In> void GPrinterLanguage::restoreParts(In& in)
{
    GPeripheralComposite::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Read into locals first, so that a short read leaves the four members and the back-end
    // objects as they were. The base part has already been restored by then.
    std::int32_t started = 0;
    std::int32_t scanLines = 0;
    std::int16_t nesting = 0;
    std::int32_t clip = 0;
    if (!gstored::get(in, started) || !gstored::get(in, scanLines) || !gstored::get(in, nesting) ||
        !gstored::get(in, clip))
        return;
    documentStarted_ = started;
    inScanLines_ = scanLines;
    pathNesting_ = nesting;
    clipPath_ = clip;
    deleteBackEndObjects();
}

GSTORED_FORM_DEFINE(GPrinterLanguage)

int GPrinterLanguage::isKindOf(RWClassID id) const
{
    return id == GClassId::GPrinterLanguage || GPeripheralComposite::isKindOf(id) ? 1 : 0;
}

int GPrinterLanguage::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!GPeripheralComposite::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPrinterLanguage*>(other);
    return o && o->documentStarted_ == documentStarted_ && o->inScanLines_ == inScanLines_ &&
                   o->pathNesting_ == pathNesting_ && o->clipPath_ == clipPath_
               ? 1
               : 0;
}

// ---- Peripheral ----------------------------------------------------------------------

std::int16_t GPrinterLanguage::visitDocumentStart(GDocumentStart* command)
{
    // Flag and session are set before the channel is opened, so they hold the new values even when
    // openFor fails; the budget is then left untouched.
    documentStarted_ = 1;
    session_ = command ? command->session() : nullptr;
    if (const std::int16_t code = GJobChannel::openFor(*this, command); code != 0)
        return code;
    GConfiguration* configuration = GPeripheral::configuration();
    auto* memory = configuration
                       ? dynamic_cast<GRangeAttribute*>(configuration->findByKey(SettingKey::printerMemory))
                       : nullptr;
    if (memory) {
        // A negative figure would wrap to a huge budget.
        const std::int32_t units = memory->value() > 0 ? memory->value() : 0;
        // A setting of 400 gives 400 x 10485 = 4,194,000 bytes.
        budget_.reset(static_cast<std::uint32_t>(units) * memoryUnitBytes);
    } else {
        budget_.clear();
    }
    return 0;
}

std::int16_t GPrinterLanguage::visitPageStart(GPageStart*)
{
    return 0;
}

std::int16_t GPrinterLanguage::visitStringAttribute(GStringAttribute*)
{
    return 0;
}

GCommand* GPrinterLanguage::processAsBackEnd(GCommand* command)
{
    GCommandRef current(command);
    if (command && isActive()) {
        // What a back-end returns is its output already sent: no one plays it after.
        if (command->isComposite())
            current = playComposite(current, true);
        GCommand* leaf = current.get();
        if (leaf && !leaf->isComposite() && !isStopCommand(leaf)) {
            const RWClassID id = leaf->isA();
            // Children may still have output for the page or document, so they see its end before
            // the back-end closes it.
            const bool childrenFirst = id == GClassId::GDocumentEnd || id == GClassId::GPageEnd;
            auto throughChildren = [&] {
                for (std::uint32_t i = 0; GPeripheral* child = childAt(i); ++i) {
                    // Tested before each child, since the visit or the previous child may have
                    // replaced the command by a stop.
                    if (isStopCommand(current.get()))
                        break;
                    if (child->isActive())
                        current = GCommandRef(child->process(current.get()));
                }
            };
            if (childrenFirst) {
                mergeLeafState(leaf);
                throughChildren();
                if (!isStopCommand(current.get()))
                    current = dispatch(current);
            } else {
                // When placeWatermark answers true, drawLeaf is left out: the graphic's state is
                // not merged and no visit is made, yet the children still get the command.
                if (!GWatermarkPlacement::marks(leaf) || !placeWatermark(current))
                    drawLeaf(current);
                throughChildren();
            }
        }
    }
    GCommand* result = current.get();
    (void)current.exchange(nullptr);
    return result;
}

void GPrinterLanguage::mergeLeafState(GCommand* leaf)
{
    if (auto* commandState = kindCast<GAttribute>(leaf->state(), GClassId::GAttribute)) {
        const std::uint32_t key = commandState->key();
        mergeState(commandState);
        applyStateChanges(key);
    }
}

void GPrinterLanguage::drawLeaf(GCommandRef& command)
{
    // The state goes in first, so that the visit draws with this command's attributes and not the
    // previous one's.
    mergeLeafState(command.get());
    command = dispatch(command);
}

bool GPrinterLanguage::placeWatermark(GCommandRef&)
{
    return false;
}

// ---- Printer-language operations -----------------------------------------------------

std::uint32_t GPrinterLanguage::releasePrinterMemory(std::uint32_t bytes)
{
    return budget_.release(bytes);
}

std::uint32_t GPrinterLanguage::reservePrinterMemory(std::uint32_t bytes)
{
    return budget_.reserve(bytes);
}

std::int32_t GPrinterLanguage::classifyFont(GFont*)
{
    return 1;
}

std::int32_t GPrinterLanguage::matchDeviceFont(GFont*, std::int32_t, std::int32_t, const char*& nameOut,
                                               std::int32_t, std::int32_t, GDeviceFontDescription*)
{
    nameOut = nullptr;
    return 1;
}

std::int16_t GPrinterLanguage::ropFromMixMode(std::int16_t mixMode)
{
    // Mode 1 reads index 0 and gives 0; mode 13 reads index 12 and gives 240. Mode 17 wraps to
    // index 0, and mode 0 wraps to index 15 and gives 255, so no value reads past the table.
    return ropTable[static_cast<std::uint32_t>(mixMode - 1) & 15u];
}

std::int32_t GPrinterLanguage::acceptsFontSelection(const RWCString&)
{
    return 0;
}

GObject* GPrinterLanguage::deviceFontList()
{
    GConfiguration* configuration = GPeripheral::configuration();
    // The configuration is asked on every call, so a list it gains later takes over from the owned
    // one, which is kept for when the configuration has none again.
    if (GObject* configured =
            configuration ? configuration->findByKey(SettingKey::deviceFontList) : nullptr) {
        currentDeviceFontList_ = configured;
        return configured;
    }
    if (!ownedDeviceFontList_)
        ownedDeviceFontList_ = new GDeviceFontListComposite();
    currentDeviceFontList_ = ownedDeviceFontList_;
    return currentDeviceFontList_.get();
}
