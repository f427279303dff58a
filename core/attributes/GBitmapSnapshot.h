#pragma once
// A private copy of a bitmap's image, kept to tell whether a bitmap met
// later is the same image: every field its rows are read from, its palette
// and its bits, compared by content. A handle at the address of the one
// copied, or the same implementation changed in place since, is the same
// image only when its content is.

#include <cstdint>
#include <memory>

class GBitmap;
class GBitmapImp;

class GBitmapSnapshot {
public:
    /// Bitmaps larger than this are not kept: their copy costs more memory
    /// than what is saved by recognising them.
    static constexpr std::uint32_t largestKeptBitmap = 8u << 20;

    GBitmapSnapshot() noexcept;
    ~GBitmapSnapshot();
    GBitmapSnapshot(const GBitmapSnapshot&) = delete;
    GBitmapSnapshot& operator=(const GBitmapSnapshot&) = delete;

    /// Keeps a copy of `bitmap`'s image in place of the one kept; false,
    /// with nothing kept, for an empty handle, a bitmap too large, or
    /// without memory for the copy.
    bool take(const GBitmap& bitmap);
    /// Whether an image is kept and `bitmap` holds the same one.
    bool matches(const GBitmap& bitmap) const;
    bool isEmpty() const noexcept { return !image_; }
    void clear() noexcept;

private:
    std::unique_ptr<GBitmapImp> image_;
};
