#pragma once
// A raster command's picture as a printer takes it: neither rectangle
// mirrored and the source within the bitmap. Printers refuse a mirrored
// image rectangle or read it as empty, so a mirrored picture is sent as
// its bitmap turned over.

#include "GBitmap.h"
#include "GRect.h"

/// A plain copy of `bitmap` turned over left to right and/or top to
/// bottom (LZW-packed bits unpacked first); an empty handle for banded or
/// unreadable bits.
GBitmap turnedOverBitmap(const GBitmap& bitmap, bool acrossX, bool acrossY);

struct UprightRaster {
    GBitmap image;
    GRect source;
    GRect destination;
};

/// The picture `source` of `image` drawn into `destination` (either may
/// be mirrored), as an unmirrored source of the (turned) bitmap cut to its
/// bounds and the destination of that part. With `visible`, the picture
/// is cut to it too (source edges outward, so no visible pixel is lost).
/// False when nothing is left.
bool uprightRaster(const GBitmap& image, const GRect& source, const GRect& destination, UprightRaster& out,
                   const GRect* visible = nullptr);
