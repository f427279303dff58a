/*
 * Writes printer output in two command languages, PCL and a vector language, while keeping a copy
 * of the state the printer was last given so that unchanged settings are not sent again. Commands
 * go from send or sendText through the template interpreter into a buffer, and flushBuffer passes
 * the bytes on to the output channel. Some settings are first marked in pendingPcl_ or
 * pendingVector_ and go out when enterPclMode or enterVectorMode is called with a mask that names
 * them. Code that writes in one language must therefore enter its mode first, since a switch can
 * also make the cursor position unknown.
 */
#include "GPcl5e.h"

#include "GCapabilities.h"
#include "GColorPaint.h"
#include "GConfiguration.h"
#include "GDitherMatrix.h"
#include "GDocumentStart.h"
#include "GMediaPool.h"
#include "GObjectIterator.h"
#include "GOutputChannel.h"
#include "GPassThroughCommand.h"
#include "GPcl5eCodeMap.h"
#include "GPcl5eDownloadedFontList.h"
#include "GPcl5eImageMemo.h"
#include "GPcl5ePatternTable.h"
#include "GPeripheral.h"
#include "GSelectionString.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "PclDecimal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

GOBJECT_DEFINE(GPcl5e)

namespace {

// Depth starts at 0, so the search visits at most nine levels; the limit also ends it when
// observers lead back to one another.
constexpr int maxObserverDepth = 8;

// Searches depth first: the peripheral's own configuration comes before those of its observers,
// and the first hit wins. A null peripheral or one without a configuration adds nothing, and the
// result is null when no level has the key.
GObject* searchConfiguration(const GPeripheral* peripheral, std::uint32_t key, int depth)
{
    if (!peripheral || depth > maxObserverDepth)
        return nullptr;
    if (GConfiguration* configuration = peripheral->configuration())
        if (GObject* found = configuration->findByKey(key))
            return found;
    for (const GPeripheral* holder : peripheral->observers())
        if (GObject* found = searchConfiguration(holder, key, depth + 1))
            return found;
    return nullptr;
}

} // namespace

// ---- Construction ---------------------------------------------------------------

GPcl5e::GPcl5e() : patternTable_(std::make_unique<GPcl5ePatternTable>(this))
{
    createBuffer();
    readCapabilities();
}

GPcl5e::GPcl5e(const RWCString& name, GState* defaultState, GConfiguration* configuration,
               const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
               std::int32_t proxyMode)
    : GPrinterBackEnd(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode),
      patternTable_(std::make_unique<GPcl5ePatternTable>(this))
{
    createBuffer();
    readCapabilities();
}

// The copy takes over the cached state but gets its own pattern table and buffer, since both are
// tied to the object they are made for. Capabilities are not read again because their values come
// with the caches.
GPcl5e::GPcl5e(const GPcl5e& other)
    : GPrinterBackEnd(other), TplFlushCallback(), options_(other.options_),
      patternTable_(std::make_unique<GPcl5ePatternTable>(this))
{
    copyCachesFrom(other);
    createBuffer();
}

// When the base class finds the two equal, the caches stay as they are too, because equalTo does
// not look at them.
GPcl5e& GPcl5e::operator=(const GPcl5e& other)
{
    if (this != &other && !equalTo(&other)) {
        assignFrom(other);
        copyCachesFrom(other);
    }
    return *this;
}

GPcl5e::~GPcl5e()
{
    tplDeleteBuffer(buffer_);
}

// The buffer's size comes from the options, so it has to be made again.
void GPcl5e::setOptions(const Options& options)
{
    options_ = options;
    createBuffer();
}

// The buffer is given `this` as the receiver of its flushes, so two objects must not share one.
// The interpreter is pointed at the new buffer after tplInit, as the old pointer no longer holds.
void GPcl5e::createBuffer()
{
    tplDeleteBuffer(buffer_);
    buffer_ = tplCreateBuffer(options_.outputBufferSize, this, 0, &bufferError_);
    tplInit(&interpreter_);
    interpreter_.buffer = buffer_;
}

// Copies the tracked printer state, not options_, patternTable_ or buffer_, which the callers deal
// with. A member added to the tracked state has to be added here as well, or initialiseCaches will
// not return it to its default either.
void GPcl5e::copyCachesFrom(const GPcl5e& o)
{
    pendingPcl_ = o.pendingPcl_;
    pendingVector_ = o.pendingVector_;
    languageMode_ = o.languageMode_;
    vectorReady_ = o.vectorReady_;
    transformFrame_ = o.transformFrame_;
    penAndBrush_ = o.penAndBrush_;
    fillRule_ = o.fillRule_;
    logicalOperation_ = o.logicalOperation_;
    patternTransparent_ = o.patternTransparent_;
    sourceTransparent_ = o.sourceTransparent_;
    clipKind_ = o.clipKind_;
    clipWindowSent_ = o.clipWindowSent_;
    std::memcpy(clipRect_, o.clipRect_, sizeof clipRect_);
    clipRegion_ = o.clipRegion_;
    penColorKind_ = o.penColorKind_;
    brushColorKind_ = o.brushColorKind_;
    paperSizeCode_ = o.paperSizeCode_;
    landscapeShift_ = o.landscapeShift_;
    leftShift_ = o.leftShift_;
    logicalPageBottom_ = o.logicalPageBottom_;
    logicalPageRight_ = o.logicalPageRight_;
    printDirection_ = o.printDirection_;
    pageCounter_ = o.pageCounter_;
    duplex_ = o.duplex_;
    logicalPage_ = o.logicalPage_;
    fontFormatCapability_ = o.fontFormatCapability_;
    logicalOperationCapability_ = o.logicalOperationCapability_;
    capabilityBit1_ = o.capabilityBit1_;
    renderMode_ = o.renderMode_;
    paletteRenderMode_ = o.paletteRenderMode_;
    selectedPen_ = o.selectedPen_;
    fillType_ = o.fillType_;
    penWidth_ = o.penWidth_;
    dashedLine_ = o.dashedLine_;
    std::memcpy(penColorCache_, o.penColorCache_, sizeof penColorCache_);
    std::memcpy(brushColorCache_, o.brushColorCache_, sizeof brushColorCache_);
    currentPatternId_ = o.currentPatternId_;
    orientation_ = o.orientation_;
    vectorRotation_ = o.vectorRotation_;
    cursorXUnknown_ = o.cursorXUnknown_;
    cursorYUnknown_ = o.cursorYUnknown_;
    // The page's medium is not taken over; until one is set, enterVectorMode works without a frame
    // and with a left origin of 0.
    pageMedium_ = nullptr;
    sink_ = o.sink_;
    pageColorFlag_ = o.pageColorFlag_;
    xResolution_ = o.xResolution_;
    yResolution_ = o.yResolution_;
    colorMode_ = o.colorMode_;
    colorCapability_ = o.colorCapability_;
    key277Flag_ = o.key277Flag_;
    ditherMatrix_ = o.ditherMatrix_;
    scaleX_ = o.scaleX_;
    scaleY_ = o.scaleY_;
    cursorX_ = o.cursorX_;
    cursorY_ = o.cursorY_;
    rasterPresentation_ = o.rasterPresentation_;
    paperSource_ = o.paperSource_;
    mediaTypeName_ = o.mediaTypeName_;
    penPatternId_ = o.penPatternId_;
    brushPatternId_ = o.brushPatternId_;
    selectedPatternId_ = o.selectedPatternId_;
    vectorFillSelected_ = o.vectorFillSelected_;
    pclPatternSelected_ = o.pclPatternSelected_;
    brushPaintHasColour_ = false;
    logicalOperationIgnoresPattern_ = o.logicalOperationIgnoresPattern_;
    figureFlags_ = o.figureFlags_;
    // A polygon still being collected stays with the object that collects it.
    pendingPolygon_.clear();
    keptPalette_ = o.keptPalette_;
}

// Takes the defaults from a newly built object, so they need not be listed a second time.
// Resolution, colour mode, colour capability and the sink's stored fields are saved first and put
// back, because the copy overwrites them.
void GPcl5e::initialiseCaches()
{
    const GPcl5e fresh;
    const GChannelSink sink = sink_;
    const std::uint16_t xr = xResolution_, yr = yResolution_;
    const std::int32_t mode = colorMode_, capability = colorCapability_;
    copyCachesFrom(fresh);
    // The stored fields are the object's, not the job's.
    sink_.storedFields() = sink.storedFields();
    xResolution_ = xr;
    yResolution_ = yr;
    colorMode_ = mode;
    colorCapability_ = capability;
    patternTable_ = std::make_unique<GPcl5ePatternTable>(this);
    documentSettings_.reset();
    // Has to come after the copy, which brought in capability values read by an object that was
    // given no configuration.
    readCapabilities();
}

// ---- Collectable protocol -------------------------------------------------------

void GPcl5e::restoreGuts(RWvistream& s)
{
    // The base data comes first: the capabilities read at the end are looked up in the
    // configuration, which belongs to the base.
    GPrinterBackEnd::restoreGuts(s);
    patternTable_ = std::make_unique<GPcl5ePatternTable>(this);
    createBuffer();
    readCapabilities();
}

void GPcl5e::restoreGuts(RWFile& f)
{
    GPrinterBackEnd::restoreGuts(f);
    patternTable_ = std::make_unique<GPcl5ePatternTable>(this);
    createBuffer();
    readCapabilities();
}

// Leaves out the tracked printer state and the options, so two objects in different modes can
// compare equal.
int GPcl5e::equalTo(const GObject* other) const
{
    return GPrinterBackEnd::equalTo(other);
}

// ---- Peripheral -----------------------------------------------------------------

std::int16_t GPcl5e::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPcl5e(this) : 0;
}

// The caches are renewed after the base class has reset, so the capabilities are read from the
// state it leaves.
void GPcl5e::reset()
{
    GPrinterBackEnd::reset();
    initialiseCaches();
    resetFonts();
}

GObject* GPcl5e::configured(std::uint32_t key) const
{
    return searchConfiguration(this, key, 0);
}

// The second key is tried when the first is absent or holds an object of another type. If neither
// gives a GCapabilities, the capability counts as missing.
std::int32_t GPcl5e::capability(std::uint32_t bit) const
{
    auto* caps = dynamic_cast<GCapabilities*>(configured(SettingKey::capabilities));
    if (!caps)
        caps = dynamic_cast<GCapabilities*>(configured(SettingKey::colourModeCapability));
    return caps && caps->test(bit) ? 1 : 0;
}

void GPcl5e::readCapabilities()
{
    // Bit 0 can raise fontFormatCapability_ but does not lower it; the return to the default comes
    // from the copy in initialiseCaches. The other two flags are set afresh on each call.
    if (capability(0))
        fontFormatCapability_ = 1;
    capabilityBit1_ = capability(1);
    logicalOperationCapability_ = capability(2);
}

// Accepts text that contains an escape character. The view is built with the length, so a zero
// byte does not end the search early.
std::int32_t GPcl5e::acceptsFontSelection(const RWCString& text)
{
    return std::string_view(text.data(), text.length()).find('\x1b') != std::string_view::npos ? 1 : 0;
}

// ---- Output ---------------------------------------------------------------------

void GPcl5e::flushBuffer(TplBuffer*, std::uint32_t, const std::uint8_t* data, std::int32_t length)
{
    if (length <= 0)
        return;
    // The capture gets its copy whether or not there is a channel to write to.
    if (capture_)
        capture_->insert(capture_->end(), data, data + length);
    if (GOutputChannel* channel = outputChannel())
        (void)sink_.write(*channel, data, static_cast<std::uint32_t>(length));
}

// Values go into the interpreter's slots by position, eight at most; further ones are dropped.
// Slots not given are not cleared here, so a template that reads a later slot needs the ones
// before it filled, as with the leading zeros in setRenderMode.
std::int32_t GPcl5e::sendText(const char* text, std::initializer_list<std::int32_t> variables)
{
    int i = 0;
    for (std::int32_t v : variables)
        if (i < 8)
            interpreter_.variables[i++] = v;
    interpreter_.buffer = buffer_;
    interpreter_.templateText = text;
    return tplRunToStream(&interpreter_);
}

// Uses the compiled form of the template when there is one and otherwise interprets its text; the
// slots are filled the same way in both cases.
std::int32_t GPcl5e::send(Tpl id, std::initializer_list<std::int32_t> variables)
{
    const TplProgram& program = tplProgram(id);
    if (!program.usable)
        return sendText(tplText(id), variables);
    int i = 0;
    for (std::int32_t v : variables)
        if (i < 8)
            interpreter_.variables[i++] = v;
    // A compiled run reads no template text: none is looked up.
    interpreter_.buffer = buffer_;
    return tplRunProgram(&interpreter_, program);
}

// Goes through the same buffer as the commands, so raw data keeps its place between them.
void GPcl5e::writeBytes(const std::uint8_t* bytes, std::int32_t length)
{
    tplWriteBytes(buffer_, bytes, length);
}

// ---- Modes and cursor -----------------------------------------------------------

std::int32_t GPcl5e::floorMod(std::int32_t value, std::int32_t w) noexcept
{
    if (w <= 0)
        return 0;
    // C++ gives the remainder the sign of the value: -4 % 16 is -4, which becomes 12 here. The
    // result lies from 0 to w - 1.
    const std::int32_t r = value % w;
    return r < 0 ? r + w : r;
}

// Falls back to 1 when there is no matrix or its width is not positive, so the result can be used
// as a divisor.
std::int32_t GPcl5e::ditherWidth() const noexcept
{
    const auto* matrix = dynamic_cast<const GDitherMatrix*>(ditherMatrix_.get());
    return matrix && matrix->width() > 0 ? matrix->width() : 1;
}

// Sends nothing yet; the command goes out at the next enterPclMode whose mask includes this bit.
void GPcl5e::setSourceTransparent(std::int32_t transparent)
{
    if (sourceTransparent_ != transparent) {
        sourceTransparent_ = transparent;
        pendingPcl_ |= pendingSourceTransparency;
    }
}

// Switches to PCL if needed, then sends the pending settings named in `mask`. A mask of 0 changes
// the language alone. A nonzero `forgetVector` makes the next switch to the vector language run
// its full initialisation again.
void GPcl5e::enterPclMode(std::uint32_t mask, std::int32_t forgetVector)
{
    if (forgetVector)
        vectorReady_ = 0;
    if (languageMode_ == vectorMode) {
        send(Tpl::enterPcl);
        // Vector drawing may have left the cursor anywhere, so the next move must give both
        // coordinates.
        cursorXUnknown_ = 1;
        cursorYUnknown_ = 1;
        languageMode_ = pclMode;
    }
    const std::uint32_t due = pendingPcl_ & mask;
    if (due & pendingLogicalOperation && logicalOperationCapability_)
        send(Tpl::logicalOperation, {logicalOperation_});
    if (due & pendingSourceTransparency)
        send(Tpl::sourceTransparency, {0, sourceTransparent_});
    if (due & pendingPatternTransparency)
        send(Tpl::patternTransparency, {0, 0, patternTransparent_});
    // Settings outside the mask stay pending. A logical operation is cleared here even when the
    // printer lacks the capability and nothing was sent.
    pendingPcl_ &= ~due;
}

// On a switch from PCL with vectorReady_ unset, sets up the vector environment once; later
// switches send just the change of language. Pending settings are sent last, so that the
// initialisation does not come after them.
void GPcl5e::enterVectorMode(std::uint32_t mask)
{
    if (mask & vectorSourceTransparent)
        applySourceTransparency(1);
    const GMedia* medium = pageMedium_;
    if (languageMode_ == pclMode) {
        if (!vectorReady_) {
            pendingPolygon_.clear();
            if (!transformFrame_ && medium)
                send(Tpl::defaultPictureFrame,
                     {medium->printableSize().x(), medium->printableSize().y(), medium->xResolution(),
                      medium->yResolution(), medium->printableOrigin().y()});
            // Called while still in PCL, so setRenderMode sends its command directly and does not
            // switch languages, which would lead back into this method.
            setRenderMode(2);
        }
        send(Tpl::enterVector);
        languageMode_ = vectorMode;
        if (!vectorReady_) {
            if (!transformFrame_) {
                send(Tpl::vectorScaleDots, {xResolution_, yResolution_});
                if (vectorRotation_ != 0) {
                    send(Tpl::rotation, {0});
                    vectorRotation_ = 0;
                }
                send(Tpl::vectorInputRelative);
            }
            const std::int32_t left = medium ? medium->printableOrigin().x() : 0;
            const std::int32_t w = ditherWidth();
            // The third value lies from 1 to w and shifts with the left margin. With left 50 and w
            // 16, 46 modulo 16 is 14 and the value is 2; with left 20 the remainder is 0 and the
            // value is 16.
            send(capabilityBit1_ ? Tpl::vectorInitPixelPlacement : Tpl::vectorInit,
                 {0, 0, w - floorMod(left - 4, w), 4});
            selectedPen_ = 1;
            // No real pen width equals -1, so the cached value cannot pass for one already sent.
            penWidth_ = -1;
            vectorReady_ = 1;
            // The selections sent before this initialisation no longer hold.
            vectorFillSelected_ = 0;
        }
    }
    const std::uint32_t due = pendingVector_ & mask;
    if (due & pendingMergeControl && logicalOperationCapability_)
        send(Tpl::mergeControl, {logicalOperation_});
    if (due & pendingTransparencyMode)
        send(Tpl::transparencyMode, {0, patternTransparent_});
    // Clip kind 1 sends the rectangle in slots 2 to 5. For the other kinds a bare IW returns the
    // window to its default. clipWindowSent_ then records which kind the printer holds.
    if (due & pendingClipWindow) {
        if (clipKind_ == 1)
            send(Tpl::inputWindow, {0, 0, clipRect_[0], clipRect_[1], clipRect_[2], clipRect_[3]});
        else
            sendText("IW");
        clipWindowSent_ = clipKind_;
    }
    pendingVector_ &= ~due;
}

// Both calls pass an empty mask, so pending settings wait for a caller that names them.
void GPcl5e::setLanguageMode(std::int32_t mode)
{
    if (mode == languageMode_)
        return;
    if (mode == pclMode)
        enterPclMode(0, 0);
    else
        enterVectorMode(0);
}

void GPcl5e::moveCursor(std::int32_t x, std::int32_t y, std::int32_t forceX, std::int32_t forceY)
{
    // Must come first: leaving the vector language marks the cursor as unknown, which the checks
    // below then see.
    enterPclMode(0, 0);
    if (cursorXUnknown_ || forceX) {
        cursorXUnknown_ = 0;
        // The complement differs from x in each bit, so the comparison below is bound to find a
        // change: for x = 100 the cache holds -101.
        cursorX_ = static_cast<std::int16_t>(~x);
    }
    if (cursorYUnknown_ || forceY) {
        cursorYUnknown_ = 0;
        cursorY_ = static_cast<std::int16_t>(~y);
    }
    const bool dx = cursorX_ != static_cast<std::int16_t>(x);
    const bool dy = cursorY_ != static_cast<std::int16_t>(y);
    if (dx && dy)
        send(Tpl::cursorXY, {x, y});
    else if (dx)
        send(Tpl::cursorX, {x});
    else if (dy)
        send(Tpl::cursorY, {y});
    cursorX_ = static_cast<std::int16_t>(x);
    cursorY_ = static_cast<std::int16_t>(y);
}

// Builds the same kind of move as moveCursor but appends it to the caller's text instead of
// sending it. If a switch to PCL is needed, that command still goes to the output buffer, not into
// the text.
void GPcl5e::formatCursorMove(char* text, std::int32_t capacity, std::int32_t& length, std::int32_t x,
                              std::int32_t y, std::int32_t forceX, std::int32_t forceY)
{
    if (languageMode_ != pclMode)
        enterPclMode(0, 0);
    const bool dx = forceX || cursorXUnknown_ || cursorX_ != static_cast<std::int16_t>(x);
    const bool dy = forceY || cursorYUnknown_ || cursorY_ != static_cast<std::int16_t>(y);
    // Each character of a text run may move the cursor: no printf here, and
    // straight into the text where the widest move fits.
    constexpr std::int32_t widest = 32;
    char spare[widest];
    // Two 32-bit numbers of up to 11 characters, three lead bytes and two letters come to 27,
    // within the 32 allowed for. With less room, or no text, the move is built in `spare` and
    // appendReadyMove receives it from there.
    char* const begin = text && length >= 0 && capacity - length > widest ? text + length : spare;
    char* end = begin;
    if (dx || dy) {
        *end++ = '\x1b';
        *end++ = '*';
        *end++ = 'p';
        // In PCL a lower-case letter lets the sequence go on and a capital ends it, so x is
        // written small when y follows: 120 and 45 give escape, then *p120x45Y.
        if (dx) {
            end = PclDecimal::write(end, x);
            *end++ = dy ? 'x' : 'X';
        }
        if (dy) {
            end = PclDecimal::write(end, y);
            *end++ = 'Y';
        }
    }
    // Called even when no move was needed; the piece passed is then empty.
    appendReadyMove(text, capacity, length, begin, static_cast<std::int32_t>(end - begin), x, y);
}

// The cache holds 8 bits, so codes are compared by their low byte.
void GPcl5e::setOrientation(std::int32_t code)
{
    if (orientation_ != static_cast<std::uint8_t>(code)) {
        send(Tpl::orientation, {code});
        orientation_ = static_cast<std::uint8_t>(code);
    }
}

// Does nothing in colour modes other than 0 and 1, or when the value is already in force. The
// command belongs to PCL, so a caller in the vector language is taken out and brought back again.
void GPcl5e::setRenderMode(std::int32_t value)
{
    if ((colorMode_ != 0 && colorMode_ != 1) || renderMode_ == static_cast<std::uint8_t>(value))
        return;
    const bool wasVector = languageMode_ == vectorMode;
    if (wasVector)
        enterPclMode(0, 0);
    renderMode_ = static_cast<std::uint8_t>(value);
    // Outside render mode 2 the cached pen is set to 255, so it no longer stands for the pen
    // chosen at initialisation.
    if (value != 2)
        selectedPen_ = 255;
    send(Tpl::renderMode, {0, 0, 0, 0, value});
    if (wasVector)
        enterVectorMode(0);
}
