/*
 * Records the coded rows of one image while it is sent, so that they can be replayed later. The
 * calls must run begin, setLayout, add for each block, then finish; holds is true only after that.
 * A failure on the way empties the memo, and add then refuses until a new begin and setLayout.
 */
#include "GPcl5eImageMemo.h"

#include "GBitmap.h"
#include "GClip.h"
#include "GPaletteTable.h"

#include <new>

namespace {

bool sameMaking(const GPcl5eImageMemo::Making& a, const GPcl5eImageMemo::Making& b)
{
    // Boxes are compared only when both sides have one, so two clips without a box can still
    // match.
    return a.source == b.source && a.destination == b.destination && a.clipped == b.clipped &&
           a.region == b.region && a.boxed == b.boxed && (!a.boxed || a.box == b.box) &&
           a.colourMode == b.colourMode && a.preScaled == b.preScaled && a.matrix.get() == b.matrix.get();
}

} // namespace

GPcl5eImageMemo::GPcl5eImageMemo() noexcept = default;
GPcl5eImageMemo::~GPcl5eImageMemo() = default;

GPcl5eImageMemo::Making GPcl5eImageMemo::making(const GClip* clip, const GRect& source,
                                                const GRect& destination, std::int32_t colourMode,
                                                std::int32_t preScaled, const GCountedPtr& matrix)
{
    Making how;
    how.source = source;
    how.destination = destination;
    how.clipped = clip != nullptr;
    if (clip) {
        how.region = clip->region();
        how.boxed = clip->bounds(how.box) != 0;
    }
    how.colourMode = colourMode;
    how.preScaled = preScaled;
    how.matrix = matrix;
    return how;
}

bool GPcl5eImageMemo::holds(const GBitmap& bitmap, const Making& how) const
{
    return complete_ && sameMaking(how_, how) && image_.matches(bitmap);
}

bool GPcl5eImageMemo::begin(const GBitmap& bitmap, const Making& how)
{
    clear();
    if (!image_.take(bitmap))
        return false;
    how_ = how;
    return true;
}

bool GPcl5eImageMemo::setLayout(std::int32_t bitsPerPixel, const GPaletteTable* palette, const GRect& placed,
                                std::int32_t width, std::int32_t height, bool deviceSize, std::int32_t method)
{
    if (image_.isEmpty())
        return false;
    // The palette copy is the one step that can throw, so it comes before the plain fields.
    try {
        layout_.palette = palette ? std::make_unique<GPaletteTable>(*palette) : nullptr;
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    layout_.bitsPerPixel = bitsPerPixel;
    layout_.placed = placed;
    layout_.width = width;
    layout_.height = height;
    layout_.deviceSize = deviceSize;
    layout_.method = method;
    laidOut_ = true;
    return true;
}

bool GPcl5eImageMemo::add(const std::uint8_t* data, std::size_t length)
{
    if (!laidOut_)
        return false;
    // Subtracting avoids overflow in a sum, and cannot wrap because every kept block passed this
    // test. With 8,000,000 bytes kept, a block of 388,608 still fits; one byte more drops
    // everything.
    if (length > largestKeptRows - bytes_.size()) {
        clear();
        return false;
    }
    try {
        // Recorded before the bytes go in, so the offset is the old size; if the copy throws,
        // clear removes this block too.
        blocks_.push_back({bytes_.size(), length});
        bytes_.insert(bytes_.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    return true;
}

void GPcl5eImageMemo::finish() noexcept
{
    complete_ = laidOut_;
}

void GPcl5eImageMemo::clear() noexcept
{
    image_.clear();
    how_ = Making{};
    layout_ = Layout{};
    blocks_.clear();
    bytes_.clear();
    laidOut_ = false;
    complete_ = false;
}
