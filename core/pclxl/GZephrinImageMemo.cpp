#include "GZephrinImageMemo.h"

#include "GBitmap.h"
#include "GBitmapImp.h"
#include "GClipToSingleRectangle.h"
#include "GPaletteTable.h"

#include <cstring>
#include <new>

namespace {

// Every field the rows are read from, the bits and the palette (both
// without one, or equal ones); not the caches the pipeline may fill.
bool sameBitmap(const GBitmapImp& a, const GBitmapImp& b)
{
    if (a.bounds() != b.bounds() || a.storedBitsPerPixel() != b.storedBitsPerPixel() ||
        a.planes() != b.planes() || a.channelOrder() != b.channelOrder() || a.compression() != b.compression() ||
        a.isBottomUp() != b.isBottomUp() || a.rowAlignment() != b.rowAlignment() || a.rowBytes() != b.rowBytes() ||
        a.stride() != b.stride() || a.rowsPerBand() != b.rowsPerBand() || a.bandStep() != b.bandStep() ||
        a.bandExtra() != b.bandExtra() || a.hasMasks() != b.hasMasks() || a.redMask() != b.redMask() ||
        a.greenMask() != b.greenMask() || a.blueMask() != b.blueMask() || a.bitsSize() != b.bitsSize())
        return false;
    if ((a.palette() == nullptr) != (b.palette() == nullptr) ||
        (a.palette() && a.palette()->notEqualTo(b.palette())))
        return false;
    if ((a.bits() == nullptr) != (b.bits() == nullptr))
        return false;
    return a.bitsSize() == 0 || !a.bits() || std::memcmp(a.bits(), b.bits(), a.bitsSize()) == 0;
}

bool sameMaking(const GZephrinImageMemo::Making& a, const GZephrinImageMemo::Making& b)
{
    return a.source == b.source && a.destination == b.destination && a.clipped == b.clipped &&
           (!a.clipped || a.clip == b.clip) && a.settings == b.settings && a.matrix.get() == b.matrix.get();
}

} // namespace

GZephrinImageMemo::GZephrinImageMemo() noexcept = default;
GZephrinImageMemo::~GZephrinImageMemo() = default;

GZephrinImageMemo::Making GZephrinImageMemo::making(const GRect& source, const GRect& destination,
                                                    const GClipToSingleRectangle* clip, std::uint64_t settings,
                                                    const GCountedPtr& matrix)
{
    Making how;
    how.source = source;
    how.destination = destination;
    how.clipped = clip != nullptr;
    if (clip)
        how.clip = clip->rectangle();
    how.settings = settings;
    how.matrix = matrix;
    return how;
}

bool GZephrinImageMemo::holds(const GBitmap& bitmap, const Making& how) const
{
    return image_ && bitmap.imp() && sameMaking(how_, how) && sameBitmap(*image_, *bitmap.imp());
}

bool GZephrinImageMemo::begin(const GBitmap& bitmap, const Making& how)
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
    how_ = how;
    return true;
}

bool GZephrinImageMemo::add(std::uint32_t firstRow, std::uint32_t rows, const std::uint8_t* data,
                            std::size_t length)
{
    if (!image_)
        return false;
    try {
        blocks_.push_back({firstRow, rows, bytes_.size(), length});
        bytes_.insert(bytes_.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    return true;
}

void GZephrinImageMemo::clear() noexcept
{
    image_.reset();
    how_ = Making{};
    blocks_.clear();
    bytes_.clear();
}
