/*
 * Builds, copies, compares, stores and restores a bitmap's pixel bytes along with the numbers
 * needed to address them. derive turns bounds, depth, alignment and masks into row bytes, stride
 * and channel fields; the constructor applies its result, and restoreParts uses it to check what
 * was read. rowOffset then maps a stored row and plane to a byte offset, or refuses it. held_,
 * ownsBits_ and bits_ together decide who frees the pixels, so code that changes one has to keep
 * the other two in step. saveParts and restoreParts follow one field order and have to change
 * together.
 */
#include "GBitmapImp.h"

#include "GBitmapPixelShelf.h"
#include "GPaletteTable.h"
#include "GStoredFields.h"

#include <bit>
#include <cstring>
#include <new>

GOBJECT_DEFINE(GBitmapImp)

namespace {

// Returns null instead of a zero-length buffer, so callers can test the pointer to learn whether
// there are bytes. The buffer comes from new[], to match the delete[] in freeBits.
std::uint8_t* copyBytes(const std::uint8_t* from, std::uint32_t size)
{
    if (!from || size == 0)
        return nullptr;
    auto* to = new std::uint8_t[size];
    std::memcpy(to, from, size);
    return to;
}

} // namespace

// restoreParts uses an object in this state as its staging area; with both owned pointers null, it
// can be destroyed at any early return.
GBitmapImp::GBitmapImp() noexcept = default;

GBitmapImp::GBitmapImp(const GBitmapDescription& d)
    : ownsBits_(d.ownsBits), byteSize_(d.byteSize), bounds_(d.bounds), bitsPerPixel_(d.bitsPerPixel),
      planes_(d.planes), compression_(d.compression), channelOrder_(d.channelOrder), bottomUp_(d.bottomUp),
      bits_(d.bits), rowAlignment_(d.rowAlignment), palette_(d.palette), rowsPerBand_(d.rowsPerBand),
      bandExtra_(d.bandExtra), bandStep_(d.bandStep), masksGiven_(d.masksGiven)
{
    // Without bits the size is 0, whatever the description said: rowOffset, equalTo and the stored
    // form all take byteSize_ as the count of real bytes.
    if (!bits_)
        byteSize_ = 0;
    const std::uint32_t masks[3] = {d.redMask, d.greenMask, d.blueMask};
    // The geometry has to be in place before run-length data are decoded, because the decoded rows
    // are laid out by stride_.
    applyGeometry(derive(bounds_, bitsPerPixel_, rowAlignment_, masksGiven_, masks));
    if (compression_ == 1 || compression_ == 2)
        decodeRunLength();
}

GBitmapImp::GBitmapImp(const GBitmapImp& other) : GObject(other)
{
    copyFrom(other);
}

GBitmapImp& GBitmapImp::operator=(const GBitmapImp& other)
{
    // Self-assignment has to be caught here: the next lines free the very bits and palette that
    // copyFrom would read.
    if (this != &other) {
        freeBits();
        delete palette_;
        palette_ = nullptr;
        GObject::operator=(other);
        copyFrom(other);
    }
    return *this;
}

GBitmapImp::~GBitmapImp()
{
    freeBits();
    delete palette_;
}

void GBitmapImp::copyFrom(const GBitmapImp& other)
{
    // Fields first, then the two owned parts, so that a failed allocation
    // leaves no pointer shared with `other`.
    bits_ = nullptr;
    palette_ = nullptr;
    // The copy owns its bits even when `other` only borrowed them from a caller. For held bytes
    // the flag has no effect on freeing, since freeBits looks at held_ first.
    ownsBits_ = 1;
    byteSize_ = other.bits_ ? other.byteSize_ : 0;
    bounds_ = other.bounds_;
    bitsPerPixel_ = other.bitsPerPixel_;
    planes_ = other.planes_;
    compression_ = other.compression_;
    channelOrder_ = other.channelOrder_;
    bottomUp_ = other.bottomUp_;
    rowAlignment_ = other.rowAlignment_;
    rowsPerBand_ = other.rowsPerBand_;
    bandExtra_ = other.bandExtra_;
    bandStep_ = other.bandStep_;
    expandedSize_ = other.expandedSize_;
    expandedSizeKnown_ = other.expandedSizeKnown_;
    rowBytes_ = other.rowBytes_;
    stride_ = other.stride_;
    masksGiven_ = other.masksGiven_;
    for (int i = 0; i < 3; ++i)
        channels_[i] = other.channels_[i];
    if (other.held_) {
        // Held bytes are never written: the copy shares them.
        held_ = other.held_;
        bits_ = other.bits_;
    } else {
        bits_ = copyBytes(other.bits_, byteSize_);
    }
    // copy() makes a separate palette, because each bitmap deletes its own in the destructor.
    if (other.palette_)
        palette_ = static_cast<GPaletteTable*>(other.palette_->copy());
}

void GBitmapImp::freeBits() noexcept
{
    // held_ is tested before ownsBits_ because a bitmap with held bytes also has ownsBits_ set to
    // 1; delete[] on those would free memory that other bitmaps share. Dropping the reference is
    // enough.
    if (held_)
        held_.reset();
    else if (ownsBits_)
        delete[] bits_;
    bits_ = nullptr;
}

// Rounds a row up to whole bytes, then up to the alignment. With 24 bits, width 5 and alignment 4,
// a row has (120 + 7) / 8 = 15 bytes; the rest is 3, so the stride is 16. It is static and touches
// no member, so restoreParts can check values before anything is committed.
GBitmapImp::Geometry GBitmapImp::derive(const GRect& bounds, std::uint8_t bitsPerPixel,
                                        std::uint8_t rowAlignment, std::int32_t masksGiven,
                                        const std::uint32_t (&masks)[3]) noexcept
{
    Geometry g;
    const std::int32_t width = bounds.width();
    // A negative width has no rows to address; it gets none.
    if (width > 0)
        g.rowBytes = (static_cast<std::uint32_t>(bitsPerPixel) * static_cast<std::uint32_t>(width) + 7) / 8;
    const std::uint32_t alignment = rowAlignment ? rowAlignment : 1;
    const std::uint32_t rest = g.rowBytes % alignment;
    g.stride = rest ? g.rowBytes + (alignment - rest) : g.rowBytes;
    if (bitsPerPixel == 16 || bitsPerPixel == 32) {
        if (masksGiven) {
            for (int i = 0; i < 3; ++i) {
                g.channels[i].mask = masks[i];
                // countr_zero gives 32 for a zero mask, so that case is set to 0 by hand. Mask
                // 0xF800 gives shift 11 and count 5.
                g.channels[i].shift = masks[i] ? static_cast<std::uint8_t>(std::countr_zero(masks[i])) : 0;
                g.channels[i].count = static_cast<std::uint8_t>(std::popcount(masks[i]));
            }
        } else if (bitsPerPixel == 16) {
            // Without given masks, 16-bit pixels are split 5-5-5 with the top bit unused, and
            // 32-bit pixels 8-8-8 with the top byte unused.
            g.channels[0] = {0x7C00, 10, 5};
            g.channels[1] = {0x03E0, 5, 5};
            g.channels[2] = {0x001F, 0, 5};
        } else {
            g.channels[0] = {0xFF0000, 16, 8};
            g.channels[1] = {0x00FF00, 8, 8};
            g.channels[2] = {0x0000FF, 0, 8};
        }
    } else {
        // At other depths the masks are only carried along; shift and count stay 0, and
        // restoreParts expects them so.
        for (int i = 0; i < 3; ++i)
            g.channels[i].mask = masks[i];
    }
    return g;
}

void GBitmapImp::applyGeometry(const Geometry& g) noexcept
{
    rowBytes_ = g.rowBytes;
    stride_ = g.stride;
    for (int i = 0; i < 3; ++i)
        channels_[i] = g.channels[i];
}

std::uint8_t GBitmapImp::deliveredBitsPerPixel() const noexcept
{
    // Three one-bit planes would make 3 bits, but extractRow packs each pixel into a nibble.
    if (bitsPerPixel_ == 1 && planes_ == 3)
        return 4;
    // Both depths are split through the masks and come out as three bytes a pixel.
    if (bitsPerPixel_ == 16 || bitsPerPixel_ == 32)
        return 24;
    return static_cast<std::uint8_t>(bitsPerPixel_ * planes_);
}

std::uint32_t GBitmapImp::rowBytesFor(std::int16_t a, std::int16_t b) const noexcept
{
    // The difference is taken in 32 bits because two 16-bit columns can lie up to 65535 apart.
    const std::int32_t n = static_cast<std::int32_t>(b) - a;
    if (n <= 0)
        return 0;
    return (static_cast<std::uint32_t>(deliveredBitsPerPixel()) * static_cast<std::uint32_t>(n) + 7) / 8;
}

void GBitmapImp::setPalette(GPaletteTable* palette) noexcept
{
    // Setting the palette already in place must do nothing, or it would be deleted and then kept
    // as a dangling pointer.
    if (palette == palette_)
        return;
    delete palette_;
    palette_ = palette;
}

std::uint32_t GBitmapImp::expandedSize() noexcept
{
    if (!expandedSizeKnown_) {
        // The doubling wraps at 32 bits; restoreParts repeats the same arithmetic to check a
        // stored value, so the two must stay alike.
        expandedSize_ = compression_ ? byteSize_ * 2u : byteSize_;
        expandedSizeKnown_ = 1;
    }
    return expandedSize_;
}

std::uint8_t* GBitmapImp::ensureOwnBits()
{
    if (ownsBits_)
        return nullptr;
    std::uint8_t* own = copyBytes(bits_, byteSize_);
    // The caller's buffer is let go without being freed; it still belongs to the caller. A pointer
    // from an earlier bits() call does not refer to the new buffer.
    bits_ = own;
    if (!own)
        byteSize_ = 0;
    ownsBits_ = 1;
    return own;
}

// Takes a stored row number, so extractRow turns bottom-up rows round before calling. Contiguous
// example: one plane, stride 16 and row 2 give offset 32. The sum is made in 64 bits, so a large
// stride cannot wrap into a small offset that would pass the size check.
std::int64_t GBitmapImp::rowOffset(std::int32_t r, std::uint32_t plane) const noexcept
{
    if (!bits_ || r < 0)
        return -1;
    std::int64_t offset;
    if (bandStep_ == 0) {
        offset = (static_cast<std::int64_t>(r) * planes_ + plane) * stride_;
    } else {
        // Each band starts on a 64 KiB boundary of its own; the offset within
        // a band wraps at 64 KiB as the segmented layout did.
        if (rowsPerBand_ <= 0)
            return -1;
        // With one plane, stride 1024, 64 rows a band and band step 1, row 70 is row 6 of band 1:
        // 65536 + 6 * 1024 = 71680. The plane's own offset is added after the wrap, not inside it.
        const std::int64_t band = r / rowsPerBand_;
        const std::uint64_t within =
            (static_cast<std::uint64_t>(planes_) * static_cast<std::uint64_t>(r % rowsPerBand_) * stride_) %
            65536u;
        offset = static_cast<std::int64_t>(bandStep_) * band * 65536 + static_cast<std::int64_t>(within) +
                 static_cast<std::int64_t>(plane) * stride_;
    }
    // Only rowBytes_ must fit, not the whole stride, so a last row without its padding can still
    // be read.
    if (offset + rowBytes_ > byteSize_)
        return -1;
    return offset;
}

int GBitmapImp::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA())
        return 0;
    const auto* o = dynamic_cast<const GBitmapImp*>(other);
    if (!o)
        return 0;
    if (byteSize_ != o->byteSize_ || expandedSize_ != o->expandedSize_ ||
        expandedSizeKnown_ != o->expandedSizeKnown_ || bounds_ != o->bounds_ ||
        bitsPerPixel_ != o->bitsPerPixel_ || planes_ != o->planes_ || channelOrder_ != o->channelOrder_ ||
        compression_ != o->compression_ || bottomUp_ != o->bottomUp_ || rowAlignment_ != o->rowAlignment_ ||
        rowsPerBand_ != o->rowsPerBand_ || bandExtra_ != o->bandExtra_ || bandStep_ != o->bandStep_ ||
        stride_ != o->stride_ || rowBytes_ != o->rowBytes_ || masksGiven_ != o->masksGiven_)
        return 0;
    for (int i = 0; i < 3; ++i) {
        const Channel& a = channels_[i];
        const Channel& b = o->channels_[i];
        if (a.mask != b.mask || a.shift != b.shift || a.count != b.count)
            return 0;
    }
    // A palette on one side only does not make the bitmaps differ; the contents are compared when
    // both have one.
    if (palette_ && o->palette_ && palette_->notEqualTo(o->palette_))
        return 0;
    if (byteSize_ == 0)
        return 1;
    // Copies that share held bytes have the same pointer and are equal without a comparison. If
    // just one side is null, the pointers differ and the result is 0.
    if (!bits_ || !o->bits_ || bits_ == o->bits_)
        return bits_ == o->bits_;
    return std::memcmp(bits_, o->bits_, byteSize_) == 0;
}

// ---- Stored form -----------------------------------------------------------

std::optional<std::uint64_t> GBitmapImp::heldToken() const
{
    // binaryStoreSize and saveParts both ask here, and need the same answer for one record: a
    // token takes 8 bytes, while plain bits take byteSize_.
    return GBitmapPixelShelf::tokenFor(*this);
}

std::uint32_t GBitmapImp::binaryStoreSize() const
{
    const std::uint32_t bits = heldToken() ? 8 : bits_ ? byteSize_ : 0;
    // fixedStoreSize covers the fields that saveParts writes from the version word to the last
    // channel count; a field added there has to be added to that constant too.
    return GObject::binaryStoreSize() + fixedStoreSize + bits + RWCollectable::recordStoreSize(palette_);
}

template <typename Out> void GBitmapImp::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    const std::uint32_t size = bits_ ? byteSize_ : 0;
    const std::optional<std::uint64_t> token = heldToken();
    // The version word tells the reader in advance whether a token or the bytes themselves follow
    // the palette.
    gstored::put(out, token ? heldVersion() : version());
    gstored::put(out, ownsBits_);
    gstored::put(out, size);
    gstored::put(out, bounds_.left());
    gstored::put(out, bounds_.top());
    gstored::put(out, bounds_.right());
    gstored::put(out, bounds_.bottom());
    gstored::put(out, bitsPerPixel_);
    gstored::put(out, planes_);
    gstored::put(out, channelOrder_);
    gstored::put(out, compression_);
    gstored::put(out, bottomUp_);
    gstored::put(out, rowAlignment_);
    gstored::put(out, rowsPerBand_);
    gstored::put(out, bandExtra_);
    gstored::put(out, bandStep_);
    gstored::put(out, expandedSize_);
    gstored::put(out, expandedSizeKnown_);
    gstored::put(out, stride_);
    gstored::put(out, rowBytes_);
    gstored::put(out, masksGiven_);
    for (const Channel& c : channels_) {
        gstored::put(out, c.mask);
        gstored::put(out, c.shift);
        gstored::put(out, c.count);
    }
    out << static_cast<const RWCollectable*>(palette_);
    if (token) {
        gstored::put(out, static_cast<std::uint32_t>(*token >> 32));
        gstored::put(out, static_cast<std::uint32_t>(*token));
    } else {
        gstored::putBytes(out, bits_, size);
    }
}

template <typename In> void GBitmapImp::restoreParts(In& in)
{
    // The GObject part goes straight into this object, before the version word is known, and is
    // not undone by a later failure.
    GObject::restoreGuts(in);
    // As acceptVersion, for either word.
    std::uint32_t word = 0;
    if (restoreRefused() || !gstored::get(in, word))
        return;
    if (word != version() && word != heldVersion()) {
        refuseRestore();
        return;
    }
    // Everything is read into a fresh object first, so that damaged input
    // leaves this bitmap as it was.
    GBitmapImp r;
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    // These reads are not checked one by one; the single test after the channels catches a failure
    // in any of them before a value is used.
    gstored::get(in, r.ownsBits_);
    gstored::get(in, r.byteSize_);
    gstored::get(in, left);
    gstored::get(in, top);
    gstored::get(in, right);
    gstored::get(in, bottom);
    r.bounds_ = GRect(left, top, right, bottom);
    gstored::get(in, r.bitsPerPixel_);
    gstored::get(in, r.planes_);
    gstored::get(in, r.channelOrder_);
    gstored::get(in, r.compression_);
    gstored::get(in, r.bottomUp_);
    gstored::get(in, r.rowAlignment_);
    gstored::get(in, r.rowsPerBand_);
    gstored::get(in, r.bandExtra_);
    gstored::get(in, r.bandStep_);
    gstored::get(in, r.expandedSize_);
    gstored::get(in, r.expandedSizeKnown_);
    gstored::get(in, r.stride_);
    gstored::get(in, r.rowBytes_);
    gstored::get(in, r.masksGiven_);
    for (Channel& c : r.channels_) {
        gstored::get(in, c.mask);
        gstored::get(in, c.shift);
        gstored::get(in, c.count);
    }
    if (!gstored::good(in))
        return;

    // The geometry is derived again rather than trusted: extraction relies
    // on stride, row bytes and the mask shifts.
    const std::uint32_t masks[3] = {r.channels_[0].mask, r.channels_[1].mask, r.channels_[2].mask};
    const Geometry g = derive(r.bounds_, r.bitsPerPixel_, r.rowAlignment_, r.masksGiven_, masks);
    // A record whose stored numbers differ from the derived ones is refused, not corrected. Width
    // 5 at 24 bits with alignment 4 must say row bytes 15 and stride 16.
    bool sound = r.bounds_.width() >= 0 && r.bounds_.height() >= 0 && g.rowBytes == r.rowBytes_ &&
                 g.stride == r.stride_;
    for (int i = 0; i < 3; ++i)
        sound = sound && g.channels[i].shift == r.channels_[i].shift &&
                g.channels[i].count == r.channels_[i].count;
    if (r.expandedSizeKnown_)
        sound = sound && r.expandedSize_ == (r.compression_ ? r.byteSize_ * 2u : r.byteSize_);
    // Plain contiguous rows must all be there.
    if (r.byteSize_ != 0 && r.compression_ == 0 && r.bandStep_ == 0) {
        // Stride 4, three planes and height 10 need 120 bytes. Banded or compressed records skip
        // this test and rely on rowOffset checking each row as it is read.
        const std::uint64_t needed = static_cast<std::uint64_t>(r.stride_) * r.planes_ *
                                     static_cast<std::uint64_t>(r.bounds_.height());
        sound = sound && r.byteSize_ >= needed;
    }
    if (!sound) {
        gstored::fail(in);
        return;
    }

    // The mark is taken before the child is read, so that an object of another class than the
    // palette can be handed back to dropRestored from that point.
    const std::size_t mark = RWCollectable::restoreMark(in);
    GObject* object = GObject::restoreChild(in, Holding::owned);
    r.palette_ = dynamic_cast<GPaletteTable*>(object);
    if (object && !r.palette_)
        GObject::dropRestored(in, mark, object);
    if (!gstored::good(in))
        return;
    if (word == heldVersion()) {
        // Held bits name bytes of this run only; unknown ones fail the input.
        std::uint32_t high = 0, low = 0;
        if (!gstored::get(in, high) || !gstored::get(in, low))
            return;
        r.held_ = GBitmapPixelShelf::find(std::uint64_t{high} << 32 | low, r.byteSize_);
        if (!r.held_ || r.byteSize_ == 0) {
            gstored::fail(in);
            return;
        }
        // bits_ points into memory that r.held_ keeps alive, so the two have to move to this
        // bitmap together.
        r.bits_ = r.held_->bytes.get();
        r.ownsBits_ = 1;
    } else if (r.byteSize_) {
        // The size is checked against the input before the allocation, so a damaged size is
        // refused without asking for that much memory.
        if (!gstored::fits(in, r.byteSize_, 1))
            return;
        r.bits_ = new (std::nothrow) std::uint8_t[r.byteSize_];
        if (!r.bits_) {
            gstored::fail(in);
            return;
        }
        // Set before the bytes are read: if reading fails, r's destructor then frees the new
        // buffer, even if the record said the bits were not owned.
        r.ownsBits_ = 1;
        if (!gstored::getBytes(in, r.bits_, r.byteSize_))
            return;
    }

    // Commit: take r's fields and parts; the GObject part stays as read.
    freeBits();
    delete palette_;
    ownsBits_ = r.ownsBits_;
    byteSize_ = r.byteSize_;
    bounds_ = r.bounds_;
    bitsPerPixel_ = r.bitsPerPixel_;
    planes_ = r.planes_;
    compression_ = r.compression_;
    channelOrder_ = r.channelOrder_;
    bottomUp_ = r.bottomUp_;
    bits_ = r.bits_;
    held_ = std::move(r.held_);
    rowAlignment_ = r.rowAlignment_;
    palette_ = r.palette_;
    rowsPerBand_ = r.rowsPerBand_;
    bandExtra_ = r.bandExtra_;
    bandStep_ = r.bandStep_;
    expandedSize_ = r.expandedSize_;
    expandedSizeKnown_ = r.expandedSizeKnown_;
    rowBytes_ = r.rowBytes_;
    stride_ = r.stride_;
    masksGiven_ = r.masksGiven_;
    for (int i = 0; i < 3; ++i)
        channels_[i] = r.channels_[i];
    // Both pointers now belong to this bitmap; left in r, they would be freed a second time when r
    // is destroyed. held_ was moved, so r has no reference left to drop.
    r.bits_ = nullptr;
    r.palette_ = nullptr;
}

GSTORED_FORM_DEFINE(GBitmapImp)
