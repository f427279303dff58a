#pragma once
// The shared implementation behind GBitmap handles: the pixel rows, their
// geometry and format, an optional palette, and the conversions the raster
// pipeline needs (any span of any row, bit-aligned, planes interleaved, in
// either colour byte order, or reduced to 8-bit grey).
//
// Layout: row r of plane k starts at offset (r * planes + k) * stride from
// the bits. Banded storage (band step not 0) puts row r of band
// b = r / rowsPerBand at offset bandStep * b * 65536
// + ((planes * (r mod rowsPerBand) * stride) mod 65536) + k * stride.
// Every read is checked against the byte size: a row, span or format that
// the bits cannot deliver comes out as zero bytes, never as a read outside.
//
// Handles share an implementation through its reference count (the
// GObject count); the last handle to let go deletes it.
//
// Stored form: the GObject part, u32 version (1), i32 owns-bits, u32 byte
// size, i16 left, top, right, bottom, u8 bits per pixel, u8 planes, i32
// channel order, i32 compression, i32 bottom-up, u8 row alignment, i16 rows
// per band, u32 band extra, u16 band step, u32 expanded size, i32 expanded
// size known, u32 stride, u32 row bytes, i32 masks given, then for red,
// green and blue: u32 mask, u8 shift, u8 bit count; then the palette as a
// polymorphic record (null allowed), then the bits (byte-size bytes, only
// when there are bits; a bitmap without bits stores byte size 0).
// Written into a page file (GBitmapPixelShelf::Writing), bits held on the
// shelf go as version word 0x80000001 and a token (two u32, high first) in
// place of the bits; the restored bitmap shares the held bytes, which
// nobody may write into. Kept stores never see that form.

#include "GBitmapDescription.h"
#include "GClassRegistration.h"
#include "GObject.h"
#include "GRect.h"

#include <cstdint>
#include <memory>
#include <optional>

class GPaletteTable;
struct GBitmapHeldPixels;

class GBitmapImp : public GObject {
    GOBJECT_DECLARE(GBitmapImp)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The version word of a record whose bits are held for this run (a
    /// page file's form of version 1, kept apart from later versions).
    static constexpr std::uint32_t heldVersion() noexcept { return 0x80000001u; }
    /// Bytes of the fixed fields of the stored form after the GObject part,
    /// the version word included.
    static constexpr std::uint32_t fixedStoreSize = 81;
    /// Conversion modes of extractRow.
    enum Mode : std::int32_t {
        greyMode = 0,
        invertedGreyMode = 1,
        bgrMode = 2,
        rgbMode = 3,
        invertedMode = 4
    };

    /// No bits, no palette, every field 0.
    GBitmapImp() noexcept;
    /// Takes every field of `d`, adopting its palette (and its bits when it
    /// owns them). Compression codes 1 and 2 are decoded at once into owned
    /// rows (stride * (height + 1) bytes, zero where the data end early);
    /// when that buffer cannot be allocated the bitmap is left without bits.
    explicit GBitmapImp(const GBitmapDescription& d);
    /// Copies every field; the bits into a new buffer the copy owns, the
    /// palette with its copy(). The copy starts without references.
    GBitmapImp(const GBitmapImp& other);
    /// Frees this bitmap's owned bits and palette, then copies as above.
    GBitmapImp& operator=(const GBitmapImp& other);
    /// Frees owned bits; always deletes the palette.
    ~GBitmapImp() override;

    // ---- Format -----------------------------------------------------------

    const GRect& bounds() const noexcept { return bounds_; }
    std::int16_t width() const noexcept { return bounds_.width(); }
    std::int16_t height() const noexcept { return bounds_.height(); }
    std::uint32_t bitsSize() const noexcept { return byteSize_; }
    const std::uint8_t* bits() const noexcept { return bits_; }
    std::uint8_t* bits() noexcept { return bits_; }
    std::int32_t ownsBits() const noexcept { return ownsBits_; }
    /// The held bytes the bits are, or null (see GBitmapPixelShelf).
    const GBitmapHeldPixels* heldPixels() const noexcept { return held_.get(); }
    /// Bits per pixel of one plane, as stored.
    std::uint8_t storedBitsPerPixel() const noexcept { return bitsPerPixel_; }
    std::uint8_t planes() const noexcept { return planes_; }
    /// Bits per pixel that extractRow delivers: 4 for 1 bit with 3 planes,
    /// 24 for 16 and 32, otherwise bits per pixel * planes (8-bit).
    std::uint8_t deliveredBitsPerPixel() const noexcept;
    /// (delivered bits per pixel * (b - a) + 7) / 8; 0 when b <= a.
    std::uint32_t rowBytesFor(std::int16_t a, std::int16_t b) const noexcept;
    std::int32_t channelOrder() const noexcept { return channelOrder_; }
    std::int32_t compression() const noexcept { return compression_; }
    std::int32_t isCompressed() const noexcept { return compression_ != 0; }
    std::int32_t isBottomUp() const noexcept { return bottomUp_; }
    std::uint8_t rowAlignment() const noexcept { return rowAlignment_; }
    std::uint32_t rowBytes() const noexcept { return rowBytes_; }
    std::uint32_t stride() const noexcept { return stride_; }
    std::int16_t rowsPerBand() const noexcept { return rowsPerBand_; }
    std::uint16_t bandStep() const noexcept { return bandStep_; }
    std::uint32_t bandExtra() const noexcept { return bandExtra_; }
    std::int32_t isBanded() const noexcept { return bandStep_ != 0; }
    std::int32_t hasMasks() const noexcept { return masksGiven_; }
    std::uint32_t redMask() const noexcept { return channels_[0].mask; }
    std::uint32_t greenMask() const noexcept { return channels_[1].mask; }
    std::uint32_t blueMask() const noexcept { return channels_[2].mask; }
    /// The palette (owned by this bitmap) or null.
    GPaletteTable* palette() const noexcept { return palette_; }
    /// Deletes the current palette and adopts `palette` (null allowed).
    void setPalette(GPaletteTable* palette) noexcept;
    /// The byte size, doubled (32-bit) when compressed; cached on first use,
    /// and the cache takes part in equalTo.
    std::uint32_t expandedSize() noexcept;

    /// When the bits are the caller's: copies them into a new buffer this
    /// bitmap owns and returns it (null when there were none to copy). When
    /// they are already owned: changes nothing and returns null.
    std::uint8_t* ensureOwnBits();

    // ---- Conversion --------------------------------------------------------

    /// Delivers columns a (inclusive) to b (exclusive) of `row` into
    /// `buffer`, which holds at least rowBytesFor(a, b) bytes, converted as
    /// `mode` says, and returns the bytes delivered (a third of them for
    /// 16, 24 and 32 bits and for 8 bits in three planes, which the grey
    /// modes 0, 1 and 4 turn into one grey byte a pixel). A row or span
    /// outside the bitmap, bits that cannot hold it, or a format without a
    /// conversion deliver zero bytes of the same length.
    std::uint32_t extractRow(std::uint8_t* buffer, std::int16_t a, std::int16_t b, std::int16_t row,
                             std::int32_t mode) const noexcept;

    // ---- Collectable protocol ----------------------------------------------

    /// 1 for the same object; 0 for another class id; otherwise 1 when
    /// every stored field but the owns-bits flag is equal (the expanded-size
    /// cache included), the palettes when both have one, and the bits.
    int equalTo(const GObject* other) const override;
    /// The GObject part + 81 + the bits stored (8 for a token) + the
    /// palette's record size.
    std::uint32_t binaryStoreSize() const override;
    /// Leaves the bitmap as it was when a version word is refused. Stride,
    /// row bytes, mask shifts and counts are recomputed from the geometry;
    /// stored values that disagree, a negative size, too few bits for the
    /// rows, or bytes that are not there fail the input and leave the
    /// bitmap as it was.
    GSTORED_FORM

private:
    struct Channel {
        std::uint32_t mask = 0;
        std::uint8_t shift = 0;
        std::uint8_t count = 0;
    };
    struct Geometry {
        std::uint32_t rowBytes = 0;
        std::uint32_t stride = 0;
        Channel channels[3];
    };

    /// Row bytes, stride and the mask fields as the constructor derives
    /// them from bounds, depth, alignment and masks.
    static Geometry derive(const GRect& bounds, std::uint8_t bitsPerPixel, std::uint8_t rowAlignment,
                           std::int32_t masksGiven, const std::uint32_t (&masks)[3]) noexcept;
    void applyGeometry(const Geometry& g) noexcept;
    void decodeRunLength();
    void freeBits() noexcept;
    void copyFrom(const GBitmapImp& other);
    /// The token standing for the bits in a page file being written, if any.
    std::optional<std::uint64_t> heldToken() const;
    /// Offset of plane `plane` of stored row `r` from the bits, or -1 when
    /// that row (rowBytes_ long) does not lie inside the byte size.
    std::int64_t rowOffset(std::int32_t r, std::uint32_t plane) const noexcept;

    std::int32_t ownsBits_ = 0;
    std::uint32_t byteSize_ = 0;
    GRect bounds_;
    std::uint8_t bitsPerPixel_ = 0;
    std::uint8_t planes_ = 0;
    std::int32_t compression_ = 0;
    std::int32_t channelOrder_ = 0;
    std::int32_t bottomUp_ = 0;
    std::uint8_t* bits_ = nullptr;
    // The shared bytes bits_ points into, for bits restored from a token.
    std::shared_ptr<const GBitmapHeldPixels> held_;
    std::uint8_t rowAlignment_ = 0;
    GPaletteTable* palette_ = nullptr;
    std::int16_t rowsPerBand_ = 0;
    std::uint32_t bandExtra_ = 0;
    std::uint16_t bandStep_ = 0;
    std::uint32_t expandedSize_ = 0;
    std::int32_t expandedSizeKnown_ = 0;
    std::uint32_t rowBytes_ = 0;
    std::uint32_t stride_ = 0;
    std::int32_t masksGiven_ = 0;
    Channel channels_[3];
};
