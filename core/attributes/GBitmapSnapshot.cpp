#include "GBitmapSnapshot.h"

#include "GBitmap.h"
#include "GBitmapImp.h"
#include "GPaletteTable.h"

#include <cstring>
#include <new>

namespace {

// Every field the rows are read from, the bits and the palette (both
// without one, or equal ones); not the caches a pipeline may fill.
bool sameImage(const GBitmapImp& a, const GBitmapImp& b)
{
    if (a.bounds() != b.bounds() || a.storedBitsPerPixel() != b.storedBitsPerPixel() ||
        a.planes() != b.planes() || a.channelOrder() != b.channelOrder() ||
        a.compression() != b.compression() || a.isBottomUp() != b.isBottomUp() ||
        a.rowAlignment() != b.rowAlignment() || a.rowBytes() != b.rowBytes() || a.stride() != b.stride() ||
        a.rowsPerBand() != b.rowsPerBand() || a.bandStep() != b.bandStep() ||
        a.bandExtra() != b.bandExtra() || a.hasMasks() != b.hasMasks() || a.redMask() != b.redMask() ||
        a.greenMask() != b.greenMask() || a.blueMask() != b.blueMask() || a.bitsSize() != b.bitsSize())
        return false;
    if ((a.palette() == nullptr) != (b.palette() == nullptr) ||
        (a.palette() && a.palette()->notEqualTo(b.palette())))
        return false;
    if ((a.bits() == nullptr) != (b.bits() == nullptr))
        return false;
    // The same bytes (a copy sharing held bits) are equal without a look.
    return a.bitsSize() == 0 || !a.bits() || a.bits() == b.bits() ||
           std::memcmp(a.bits(), b.bits(), a.bitsSize()) == 0;
}

} // namespace

GBitmapSnapshot::GBitmapSnapshot() noexcept = default;
GBitmapSnapshot::~GBitmapSnapshot() = default;

bool GBitmapSnapshot::take(const GBitmap& bitmap)
{
    clear();
    const GBitmapImp* imp = bitmap.imp();
    if (!imp || imp->bitsSize() > largestKeptBitmap)
        return false;
    try {
        image_ = std::make_unique<GBitmapImp>(*imp);
    } catch (const std::bad_alloc&) {
        image_.reset();
    }
    // A copy that could not have its bits is no copy of the image.
    if (!image_ || (imp->bits() && imp->bitsSize() != 0 && !image_->bits())) {
        clear();
        return false;
    }
    return true;
}

bool GBitmapSnapshot::matches(const GBitmap& bitmap) const
{
    return image_ && bitmap.imp() && sameImage(*image_, *bitmap.imp());
}

void GBitmapSnapshot::clear() noexcept
{
    image_.reset();
}
