/*
 * Passes a handle's queries on to one reference-counted implementation and builds reduced copies
 * of its image. The constructors, assignment, adopt and release together keep one rule: a handle
 * with an implementation holds one reference to it, and whichever release brings the count to zero
 * deletes it. Colour reduction runs in up to two passes, 24-bit pixels to indices and then indices
 * to single bits, each filling a new buffer that is handed to a new implementation. Saving and
 * restoring follow the same field order.
 */
#include "GBitmap.h"

#include "GColorReducer.h"
#include "GPaletteTable.h"
#include "GStoredFields.h"

#include <cstring>
#include <memory>
#include <new>

GOBJECT_DEFINE(GBitmap)

GBitmap::GBitmap() noexcept = default;

GBitmap::GBitmap(const GBitmapDescription& d)
{
    // A failed allocation gives null, which adopt accepts, so the handle is then simply empty;
    // reduceColors tests for this with isNull.
    adopt(new (std::nothrow) GBitmapImp(d));
}

GBitmap::GBitmap(const GBitmap& other) noexcept : GObject(other)
{
    // The member initializer has already made imp_ null, so the release inside adopt lets go of
    // nothing here.
    adopt(other.imp_);
}

GBitmap& GBitmap::operator=(const GBitmap& other) noexcept
{
    if (this != &other) {
        GObject::operator=(other);
        GBitmapImp* shared = other.imp_;
        if (shared != imp_) {
            // Take the new reference first: the old implementation may be the
            // only thing keeping `other` alive.
            if (shared)
                shared->addReference();
            release();
            imp_ = shared;
        }
    }
    return *this;
}

GBitmap::~GBitmap()
{
    release();
}

void GBitmap::adopt(GBitmapImp* imp) noexcept
{
    // The old implementation goes first, so a caller must not pass one that only this handle keeps
    // alive.
    release();
    imp_ = imp;
    if (imp_)
        imp_->addReference();
}

void GBitmap::release() noexcept
{
    // removeReference returns the count that is left. With two handles on one implementation, the
    // first release sees 1 and leaves it, the second sees 0 and deletes it.
    if (imp_ && imp_->removeReference() == 0)
        delete imp_;
    // Cleared whether or not it was deleted, so a further release, such as the destructor's, drops
    // no second reference.
    imp_ = nullptr;
}

void GBitmap::addRef() noexcept
{
    if (imp_)
        imp_->addReference();
}

GRect GBitmap::bounds() const noexcept
{
    return imp_ ? imp_->bounds() : GRect();
}

std::uint32_t GBitmap::bitsSize() const noexcept
{
    return imp_ ? imp_->bitsSize() : 0;
}

std::uint8_t* GBitmap::bits() const noexcept
{
    return imp_ ? imp_->bits() : nullptr;
}

std::uint8_t GBitmap::bitsPerPixel() const noexcept
{
    return imp_ ? imp_->deliveredBitsPerPixel() : 0;
}

std::uint32_t GBitmap::rowBytesFor(std::int16_t a, std::int16_t b) const noexcept
{
    return imp_ ? imp_->rowBytesFor(a, b) : 0;
}

GPaletteTable* GBitmap::palette() const noexcept
{
    return imp_ ? imp_->palette() : nullptr;
}

// The palette belongs to the shared implementation, so every handle sharing it sees the change,
// and pointers obtained earlier from palette() no longer hold. Ownership passes in on both
// branches.
void GBitmap::setPalette(GPaletteTable* palette) noexcept
{
    if (imp_)
        imp_->setPalette(palette);
    else
        delete palette;
}

std::int32_t GBitmap::compression() const noexcept
{
    return imp_ ? imp_->compression() : 0;
}

std::int32_t GBitmap::isCompressed() const noexcept
{
    return imp_ ? imp_->isCompressed() : 0;
}

std::uint32_t GBitmap::expandedSize() const noexcept
{
    return imp_ ? imp_->expandedSize() : 0;
}

std::uint32_t GBitmap::extractRow(std::uint8_t* buffer, std::int16_t a, std::int16_t b, std::int16_t row,
                                  std::int32_t mode) const noexcept
{
    return imp_ ? imp_->extractRow(buffer, a, b, row, mode) : 0;
}

std::uint32_t GBitmap::redMask() const noexcept
{
    return imp_ ? imp_->redMask() : 0;
}

std::uint32_t GBitmap::greenMask() const noexcept
{
    return imp_ ? imp_->greenMask() : 0;
}

std::uint32_t GBitmap::blueMask() const noexcept
{
    return imp_ ? imp_->blueMask() : 0;
}

std::int32_t GBitmap::hasMasks() const noexcept
{
    return imp_ ? imp_->hasMasks() : 0;
}

std::uint8_t GBitmap::rowAlignment() const noexcept
{
    return imp_ ? imp_->rowAlignment() : 0;
}

std::int16_t GBitmap::rowsPerBand() const noexcept
{
    return imp_ ? imp_->rowsPerBand() : 0;
}

std::uint16_t GBitmap::bandStep() const noexcept
{
    return imp_ ? imp_->bandStep() : 0;
}

std::uint32_t GBitmap::bandExtra() const noexcept
{
    return imp_ ? imp_->bandExtra() : 0;
}

std::int32_t GBitmap::isBanded() const noexcept
{
    return imp_ ? imp_->isBanded() : 0;
}

std::int32_t GBitmap::isBottomUp() const noexcept
{
    return imp_ ? imp_->isBottomUp() : 0;
}

std::uint8_t* GBitmap::ensureOwnBits()
{
    return imp_ ? imp_->ensureOwnBits() : nullptr;
}

// ---- Colour reduction --------------------------------------------------------

namespace {

// Describes tightly packed rows, as both passes of reduceColors fill them. With ownsBits set, the
// buffer goes over to the implementation built from the description; if none could be built, the
// caller still has to free bits and palette.
GBitmapDescription reducedDescription(std::uint8_t* bits, std::uint32_t size, std::int32_t w, std::int32_t h,
                                      std::uint8_t bitsPerPixel, GPaletteTable* palette)
{
    GBitmapDescription d;
    d.ownsBits = 1;
    d.bits = bits;
    d.byteSize = size;
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
    d.bitsPerPixel = bitsPerPixel;
    d.planes = 1;
    d.channelOrder = 1;
    d.palette = palette;
    return d;
}

} // namespace

GBitmap GBitmap::reduceColors() const
{
    if (!imp_ || imp_->deliveredBitsPerPixel() < 8)
        return *this;
    // Starts as a share of this implementation, so each early return below hands back the image
    // unchanged at no cost.
    GBitmap reduced = *this;
    std::int32_t w = imp_->width();
    std::int32_t h = imp_->height();
    if (w <= 0 || h <= 0)
        return reduced;

    // Sources of 16 and 32 bits come this way too, since they deliver 24. An 8-bit image skips
    // this pass and goes straight to the palette test.
    if (imp_->deliveredBitsPerPixel() == 24) {
        const std::uint32_t size = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h);
        std::unique_ptr<std::uint8_t[]> indices(new (std::nothrow) std::uint8_t[size]);
        std::unique_ptr<std::uint8_t[]> bgr(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(w) * 3]);
        if (!indices || !bgr)
            return GBitmap();
        // One reducer serves all the rows, so an index means the same colour throughout the image;
        // its palette is asked for only after the last row.
        GColorReducer reducer;
        for (std::int32_t y = 0; y < h; ++y) {
            imp_->extractRow(bgr.get(), 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(y),
                             GBitmapImp::bgrMode);
            reducer.reduceRow(bgr.get(), static_cast<std::uint32_t>(w),
                              indices.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
        }
        GBitmapDescription d = reducedDescription(indices.release(), size, w, h, 8, reducer.newPalette());
        reduced = GBitmap(d);
        // No implementation took over the buffer and palette, and the unique_ptr has already let
        // go, so both are deleted by hand.
        if (reduced.isNull()) {
            delete[] d.bits;
            delete d.palette;
            return reduced;
        }
    }

    const GPaletteTable* palette = reduced.palette();
    // Looks at the result of the first pass as well: a 24-bit image with only two colours became
    // 8-bit above and goes on to 1 bit here.
    if (!palette || palette->entries() > 2 || reduced.bitsPerPixel() != 8)
        return reduced;
    w = reduced.imp_->width();
    h = reduced.imp_->height();
    // Rounded up to whole bytes: a width of 10 gives (10 + 7) / 8 = 2 bytes a row.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) + 7) / 8;
    const std::uint32_t size = rowBytes * static_cast<std::uint32_t>(h);
    // The trailing parentheses zero the buffer, which the loop below relies on because it only
    // ever sets bits.
    std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow) std::uint8_t[size]());
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(w)]);
    if (!bits || !row)
        return GBitmap();
    for (std::int32_t y = 0; y < h; ++y) {
        reduced.extractRow(row.get(), 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(y),
                           GBitmapImp::rgbMode);
        // The leftmost pixel takes the highest bit: x = 9 lands in byte 1 with mask 0x80 >> 1 =
        // 0x40.
        std::uint8_t* out = bits.get() + static_cast<std::size_t>(y) * rowBytes;
        for (std::int32_t x = 0; x < w; ++x)
            if (row[static_cast<std::size_t>(x)])
                out[x >> 3] = static_cast<std::uint8_t>(out[x >> 3] | (0x80 >> (x & 7)));
    }
    // The palette is copied because the original stays with the implementation that reduced holds,
    // and each implementation needs its own.
    GBitmapDescription d =
        reducedDescription(bits.release(), size, w, h, 1, static_cast<GPaletteTable*>(palette->copy()));
    GBitmap mono(d);
    if (mono.isNull()) {
        delete[] d.bits;
        delete d.palette;
    }
    return mono;
}

// ---- Collectable protocol ------------------------------------------------------

void GBitmap::clearEmbeddedSerials()
{
    if (imp_)
        imp_->clearSerials();
}

int GBitmap::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA())
        return 0;
    // The class ids already match; the cast is what gives access to the other handle's imp_.
    const auto* o = dynamic_cast<const GBitmap*>(other);
    if (!o)
        return 0;
    // Covers two empty handles as well, so the line after it only has to reject the case where
    // just one is empty.
    if (imp_ == o->imp_)
        return 1;
    return imp_ && o->imp_ && imp_->equalTo(o->imp_);
}

std::uint32_t GBitmap::binaryStoreSize() const
{
    // The 4 is the version word written between the base part and the implementation's record.
    return GObject::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(imp_);
}

// The order written here is the stored layout, and restoreParts must read it back in the same
// sequence.
template <typename Out> void GBitmap::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    out << static_cast<const RWCollectable*>(imp_);
}

template <typename In> void GBitmap::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    // Returning before release means a refused version leaves the present implementation in place,
    // although the GObject part has already been read.
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    release();
    // Taken before the child is read, since dropRestored needs the position from before it.
    const std::size_t mark = RWCollectable::restoreMark(in);
    GObject* object = GObject::restoreChild(in, Holding::counted);
    auto* imp = dynamic_cast<GBitmapImp*>(object);
    // Only an object of another class is dropped. A null record also fails the cast, but there is
    // nothing to drop, and the handle ends up empty.
    if (object && !imp)
        GObject::dropRestored(in, mark, object);
    adopt(imp);
}

GSTORED_FORM_DEFINE(GBitmap)
