#pragma once
// A raster image on a page: part of a bitmap (the source rectangle, in
// bitmap pixels) placed into a rectangle of the page (the destination, in
// page coordinates), with a second bitmap that travels with it (copied,
// compared and stored; no back-end reads it). GPreScaledRasterGraphic is
// the same command whose rectangles are already in device units.
//
// The bitmaps are handles: a raster command shares its bitmaps'
// implementations with the recorder and copies no pixels when it is built,
// copied or assigned. ownData makes both bitmaps own their bits; call it
// before the command outlives the recorder's buffers.
//
// Stored form: the graphic-command part, u32 version (1), the image as one
// GBitmap record, source and destination (4 x i16 each: left, top, right,
// bottom), the second bitmap as one GBitmap record. Another version word
// stops the restore there: empty bitmaps and zero rectangles.

#include "GBitmap.h"
#include "GClassRegistration.h"
#include "GGraphic.h"
#include "GRect.h"

#include <cstdint>

class GClip;

class GRasterGraphic : public GGraphic {
    GOBJECT_DECLARE(GRasterGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, empty bitmaps, both rectangles (0, 0, 0, 0).
    GRasterGraphic() noexcept;
    /// Shares the bitmaps' implementations; key 0. `state` is a graphic
    /// bundle or null (its key becomes 244).
    GRasterGraphic(const GBitmap& image, GObject* state, const GRect& source, const GRect& destination,
                   const GBitmap& secondBitmap);
    GRasterGraphic(const GBitmap& image, const GRect& source, const GRect& destination,
                   const GBitmap& secondBitmap, GObject* state, const std::uint32_t& key);
    /// The command base's copy (key 0, the state shared); the bitmaps shared.
    GRasterGraphic(const GRasterGraphic& other);
    GRasterGraphic& operator=(const GRasterGraphic& other);
    ~GRasterGraphic() override;

    /// Copies of the bitmap handles (sharing the implementations) and of
    /// the rectangles, each written to `out` and returned.
    GBitmap& bitmap(GBitmap& out) const;
    GBitmap& secondBitmap(GBitmap& out) const;
    GRect& sourceRect(GRect& out) const;
    GRect& destinationRect(GRect& out) const;
    /// The same without a copy.
    const GBitmap& image() const noexcept { return image_; }
    const GBitmap& second() const noexcept { return second_; }
    const GRect& source() const noexcept { return source_; }
    const GRect& destination() const noexcept { return destination_; }

    /// 1 when the rectangles are already in device units (the pre-scaled
    /// command), else 0.
    virtual std::int32_t isPreScaled() const;

    /// The visible part of the image under `clip` (null allowed): writes the
    /// source and destination rectangles to send into `outSource` and
    /// `outDestination`, and returns 1, or 0 when the destination scaled back
    /// from the clipped source is not exactly the clipped destination (its
    /// edges are rounded outward; intersect again when exactness matters).
    /// Nothing visible (an empty rectangle, or a clip box that misses the
    /// destination) gives all zeros and 1. A null clip, a clip without a
    /// box or one that keeps its outside, and inverted rectangles leave both
    /// rectangles unchanged with 1. Computed in 64 bits, so no size of
    /// rectangle overflows.
    std::int32_t clipRects(const GClip* clip, GRect& outSource, GRect& outDestination) const;

    /// Both bitmaps take private copies of bits they only borrowed.
    void ownData() override;

    /// The graphic part's + 20 + the records of both bitmaps.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 for the same object; else the same class, equal graphic parts,
    /// equal images, rectangles and second bitmaps.
    int equalTo(const GObject* other) const override;
    /// visitRasterGraphic, for both raster classes.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    /// The bitmaps are stored inside this record.
    void clearEmbeddedSerials() override;

private:
    GBitmap image_;
    GRect source_;
    GRect destination_;
    GBitmap second_;
};
