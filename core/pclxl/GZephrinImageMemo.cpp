/*
 * Keeps the coded blocks of one image with a snapshot of its bitmap and the parameters they were
 * made with, and tells through holds whether another image would give the same blocks. A
 * successful begin must come before add, which refuses blocks while the snapshot is empty. The
 * bytes lie in one growing buffer, and blocks name their place by offset, which stays right when
 * the buffer moves.
 */
#include "GZephrinImageMemo.h"

#include "GBitmap.h"
#include "GClipToSingleRectangle.h"

#include <new>

namespace {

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
    // The few parameters go first, which spares the bitmap comparison when they differ.
    return sameMaking(how_, how) && image_.matches(bitmap);
}

bool GZephrinImageMemo::begin(const GBitmap& bitmap, const Making& how)
{
    clear();
    if (!image_.take(bitmap))
        return false;
    how_ = how;
    return true;
}

bool GZephrinImageMemo::add(std::uint32_t firstRow, std::uint32_t rows, const std::uint8_t* data,
                            std::size_t length)
{
    if (image_.isEmpty())
        return false;
    try {
        // The offset is the buffer's size before the bytes go in; if the insert fails, this record
        // has no bytes, hence the clear.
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
    image_.clear();
    how_ = Making{};
    blocks_.clear();
    bytes_.clear();
}
