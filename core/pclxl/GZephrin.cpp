/*
 * Manages a printer back-end's output stream and the state around it: construction, copying,
 * restoring, settings lookup and the path bytes take to the output channel. Drawing commands fill
 * the stream's buffer; the writer library hands each load to flush, which passes it to the sink
 * for the channel and rewinds the buffer. The object is its own stream's callback, so a copy,
 * assignment or restore makes a new stream instead of sharing one. Settings are looked up in the
 * back-end's own configuration first, then through its observers.
 */
#include "GZephrin.h"

#include "GConfiguration.h"
#include "GDitherMatrix.h"
#include "GMedia.h"
#include "GOutputChannel.h"
#include "GPeripheral.h"
#include "GZephrinCodeMap.h"
#include "GZephrinDownloadedFontList.h"

#include <array>
#include <string_view>

GOBJECT_DEFINE(GZephrin)

namespace {

constexpr std::array<std::int16_t, 16> ropTable = {204, 1,   2,   3,   84,  221, 86,  87,
                                                   168, 169, 170, 171, 252, 253, 252, 51};

// Bounds the recursion in holderOf, so observers that refer back to each other cannot make it
// endless. The start is depth 0, so nine levels are searched.
constexpr int maxObserverDepth = 8;

// Depth-first search: a peripheral's own configuration wins over its observers', and among
// observers the first branch that holds the key wins.
GPeripheral* holderOf(const GPeripheral* peripheral, std::uint32_t key, int depth)
{
    if (!peripheral || depth > maxObserverDepth)
        return nullptr;
    if (GConfiguration* configuration = peripheral->configuration())
        if (configuration->findByKey(key))
            return const_cast<GPeripheral*>(peripheral);
    for (const GPeripheral* holder : peripheral->observers())
        if (GPeripheral* found = holderOf(holder, key, depth + 1))
            return found;
    return nullptr;
}

} // namespace

// ---- Construction ---------------------------------------------------------------

void GZephrin::setOptions(const Options& options)
{
    // Must be stored before createStream, which reads the buffer size from here.
    options_ = options;
    createStream();
}

GZephrin::GZephrin()
{
    createStream();
    createFontObjects();
}

GZephrin::GZephrin(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                   const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                   std::int32_t proxyMode)
    : GPrinterBackEnd(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode)
{
    createStream();
    createFontObjects();
}

GZephrin::GZephrin(const GZephrin& other) : GPrinterBackEnd(other), XlFlushCallback(), options_(other.options_)
{
    // These include the sink's stored fields, so a copy also takes over a pending write error and
    // a disabled output.
    storedFields() = other.storedFields();
    copyJobFields(other);
    createStream();
    createFontObjects();
}

GZephrin& GZephrin::operator=(const GZephrin& other)
{
    if (this != &other && !equalTo(&other)) {
        assignFrom(other);
        copyJobFields(other);
        createStream();
        createFontObjects();
        dropOutputChannel();
    }
    return *this;
}

GZephrin::~GZephrin()
{
    if (stream_)
        (void)xlDeleteStream(stream_);
}

void GZephrin::createStream()
{
    if (stream_)
        (void)xlDeleteStream(stream_);
    // May yield null, so users of stream_ test it first.
    stream_ = xlCreateStream(options_.streamBufferSize, this, 0);
    streamFailureReported_ = false;
}

void GZephrin::copyJobFields(const GZephrin& o)
{
    patternScaling_ = o.patternScaling_;
    twoBits_ = o.twoBits_;
    rasterCompression_ = o.rasterCompression_;
    ditherMatrix_ = o.ditherMatrix_;
    currentX_ = o.currentX_;
    currentY_ = o.currentY_;
    currentMedium_ = GCountedPtr();
    lastMediaType_ = RWCString();
}

// ---- Collectable protocol -------------------------------------------------------

void GZephrin::restoreGuts(RWvistream& s)
{
    GPrinterBackEnd::restoreGuts(s);
    createStream();
    createFontObjects();
}

void GZephrin::restoreGuts(RWFile& f)
{
    GPrinterBackEnd::restoreGuts(f);
    createStream();
    createFontObjects();
}

int GZephrin::equalTo(const GObject* other) const
{
    return GPrinterBackEnd::equalTo(other);
}

// ---- Peripheral ----------------------------------------------------------------------

std::int16_t GZephrin::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitZephrin(this) : 0;
}

GObject* GZephrin::configured(std::uint32_t key) const
{
    GPeripheral* holder = holderOf(this, key, 0);
    return holder ? holder->configuration()->findByKey(key) : nullptr;
}

GConfiguration* GZephrin::configurationHolding(std::uint32_t key) const
{
    const std::uint64_t stamp = MPersistentComposite::changeStamp();
    // With both slots current but for other keys, the first one is overwritten.
    HolderMemo* slot = &holderMemo_[0];
    for (HolderMemo& memo : holderMemo_) {
        if (memo.valid && memo.key == key) {
            if (memo.stamp == stamp)
                return memo.configuration;
            // A stale entry for this key is refilled in place, so a key never occupies both slots.
            slot = &memo;
            break;
        }
        if (!memo.valid || memo.stamp != stamp)
            slot = &memo;
    }
    GPeripheral* holder = holderOf(this, key, 0);
    // When nobody holds the key, the back-end's own configuration is the answer, possibly null,
    // and it is remembered like a real find.
    GConfiguration* found = holder ? holder->configuration() : configuration();
    slot->key = key;
    slot->stamp = stamp;
    slot->valid = true;
    slot->configuration = found;
    return found;
}

const GMedia* GZephrin::currentMedium() const noexcept
{
    return dynamic_cast<const GMedia*>(currentMedium_.get());
}

const GDitherMatrix* GZephrin::ditherMatrix() const noexcept
{
    return dynamic_cast<const GDitherMatrix*>(ditherMatrix_.get());
}

// ---- Printer-language operations -----------------------------------------------------

std::int16_t GZephrin::ropFromMixMode(std::int16_t mixMode)
{
    // The mask keeps the index in 0 to 15 for any input: mode 1 gives entry 0 (204), mode 16 entry
    // 15 (51), mode 0 wraps to entry 15 and mode 17 to entry 0.
    return ropTable[static_cast<std::uint32_t>(mixMode - 1) & 15u];
}

std::int32_t GZephrin::acceptsFontSelection(const RWCString& text)
{
    return std::string_view(text.data(), text.length()).find("!") != std::string_view::npos ? 1 : 0;
}

// ---- Output ---------------------------------------------------------------------

std::int32_t GZephrin::flush(XlStream* stream, std::uint32_t, const std::uint8_t* data, std::int32_t length)
{
    if (length <= 0)
        return 0;
    // Recorded ahead of the channel write, so the capture gets the bytes even when output has
    // stopped or there is no channel.
    if (capture_)
        capture_->insert(capture_->end(), data, data + length);
    std::int32_t delivered = 0;
    if (GOutputChannel* channel = outputChannel()) {
        // After a failed load these bytes cannot follow it: not delivered.
        const bool usable = sink_.usable() != 0;
        const std::uint16_t status = sink_.write(*channel, data, static_cast<std::uint32_t>(length));
        // Usability was read before the write because the write itself can end it: the failing
        // load returns its own status, later loads return 1.
        delivered = usable ? status : 1;
    }
    // Rewound whatever the outcome, so a failed load is dropped, not sent again.
    if (stream) {
        stream->room = stream->size;
        stream->position = stream->start;
    }
    return delivered;
}

void GZephrin::settleOutput() noexcept
{
    // The flag lets each stream report its error only once; createStream clears it for the next
    // stream.
    if (stream_ && stream_->error != 0 && !streamFailureReported_) {
        streamFailureReported_ = true;
        sink_.stop(static_cast<std::uint16_t>(outputStreamFailed));
    }
}

void GZephrin::flushStream()
{
    if (stream_)
        (void)xlFlushStream(stream_);
}
