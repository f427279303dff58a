#pragma once
// The image of a raster pattern paint, shared by every GRasterPaint that
// points to it. Its share count is the number of paints that hold it: each
// holds one counted reference (32-bit), and the last one to let go deletes
// it. A store writes it once however many paints share it, and a restore
// gives every paint that named it a share of the one object.
//
// Stored form: the GObject part, u32 version (1), the bitmap as one
// polymorphic record, i16 tag.

#include "GBitmap.h"
#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>

class GRasterPaintImp : public GObject {
    GOBJECT_DECLARE(GRasterPaintImp)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// An empty bitmap, tag 0, key 0.
    GRasterPaintImp() noexcept = default;
    /// Shares `bitmap`'s image (no pixels are copied); tag 0.
    explicit GRasterPaintImp(const GBitmap& bitmap) noexcept;
    /// Bitmap and tag; a new object that no paint holds yet.
    GRasterPaintImp(const GRasterPaintImp& other) noexcept;
    /// Key, serial, bitmap and tag; the share count stays.
    GRasterPaintImp& operator=(const GRasterPaintImp& other) noexcept;
    ~GRasterPaintImp() override;

    /// Copies the bitmap handle into `out` and returns it.
    virtual GBitmap& bitmap(GBitmap& out) const;
    /// The bitmap itself, shared by every paint that holds this object.
    GBitmap& bitmapRef() noexcept { return bitmap_; }
    std::int16_t tag() const noexcept { return tag_; }
    void setTag(std::int16_t tag) noexcept { tag_ = tag; }
    /// How many paints hold this object.
    std::uint32_t shareCount() const noexcept { return references(); }

    /// GObject's + 6 + the bitmap's record size.
    std::uint32_t binaryStoreSize() const override;
    /// Restores the bitmap in place and reads the tag; a null bitmap record
    /// leaves an empty bitmap, one of another class fails the input.
    GSTORED_FORM
    /// Same class, tag and bitmap; the key is not compared.
    int equalTo(const GObject* other) const override;

protected:
    void clearEmbeddedSerials() override;

private:
    GBitmap bitmap_;
    std::int16_t tag_ = 0;
};
