#pragma once
// The coded rows of the last image the PCL XL back-end sent, kept with a
// copy of its bitmap and everything else its rows were made from. A letter
// head or a logo comes again on every page: when the next image is the
// same bitmap, placed and converted the same way, its blocks are sent again
// instead of being read, scaled and compressed anew. Never stored; a copy
// of the back-end starts without one.

#include "GBitmapSnapshot.h"
#include "GCountedPtr.h"
#include "GRect.h"

#include <cstdint>
#include <vector>

class GBitmap;
class GClipToSingleRectangle;

class GZephrinImageMemo {
public:
    /// What, beside the bitmap, the rows of an image are made from.
    struct Making {
        GRect source;
        GRect destination;
        bool clipped = false;
        GRect clip;
        /// The back-end's conversion settings (compression, colour, dither,
        /// resolution) packed by the caller; equal packs, equal conversions.
        std::uint64_t settings = 0;
        /// The dither matrix, compared by identity and kept alive.
        GCountedPtr matrix;
    };
    /// One ReadImage block: its rows and coded bytes.
    struct Block {
        std::uint32_t firstRow = 0;
        std::uint32_t rows = 0;
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    GZephrinImageMemo() noexcept;
    ~GZephrinImageMemo();
    GZephrinImageMemo(const GZephrinImageMemo&) = delete;
    GZephrinImageMemo& operator=(const GZephrinImageMemo&) = delete;

    static Making making(const GRect& source, const GRect& destination, const GClipToSingleRectangle* clip,
                         std::uint64_t settings, const GCountedPtr& matrix);

    /// Whether the blocks kept are those of `bitmap` made as `how` says.
    bool holds(const GBitmap& bitmap, const Making& how) const;
    /// The blocks kept and their bytes (valid until the next change).
    const std::vector<Block>& blocks() const noexcept { return blocks_; }
    const std::uint8_t* bytes() const noexcept { return bytes_.data(); }

    /// Starts keeping the blocks of `bitmap` made as `how` says, dropping
    /// what was kept; false (nothing kept) for a bitmap too large, or
    /// without memory for its copy.
    bool begin(const GBitmap& bitmap, const Making& how);
    /// Adds a block sent since begin; false, and nothing kept, without memory.
    bool add(std::uint32_t firstRow, std::uint32_t rows, const std::uint8_t* data, std::size_t length);
    /// Drops what is kept (an image left unfinished).
    void clear() noexcept;

private:
    GBitmapSnapshot image_;
    Making how_;
    std::vector<Block> blocks_;
    std::vector<std::uint8_t> bytes_;
};
