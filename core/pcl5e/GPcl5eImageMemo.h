#pragma once
// The coded rows of the last image the PCL 5e back-end sent, kept with a
// copy of its bitmap and everything else the rows were made from. A figure
// or a logo comes again on every page: when the next image is the same
// bitmap, placed, clipped and converted the same way, its rows are sent
// again instead of being shrunk, dithered and coded anew. Never stored; a
// copy of the back-end starts without one.

#include "GBitmapSnapshot.h"
#include "GCountedPtr.h"
#include "GRect.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GBitmap;
class GClip;
class GPaletteTable;

class GPcl5eImageMemo {
public:
    /// What, beside the bitmap, the rows of an image are made from.
    struct Making {
        GRect source;
        GRect destination;
        /// The clip as the pipeline reads it: whether there is one, the
        /// side it keeps, and its box when it gives one.
        bool clipped = false;
        std::int32_t region = 0;
        bool boxed = false;
        GRect box;
        std::int32_t colourMode = 0;
        std::int32_t preScaled = 0;
        /// The dither matrix, compared by identity and kept alive.
        GCountedPtr matrix;
    };
    /// How the kept rows went out: the raster start and palette they need.
    struct Layout {
        std::int32_t bitsPerPixel = 0;
        /// A copy of the pipeline's palette; null without one.
        std::unique_ptr<GPaletteTable> palette;
        /// The destination as the pipeline placed it.
        GRect placed;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool deviceSize = false;
        /// Compression method: 2 (a transfer command inside each row's
        /// bytes) or 5 (one transfer command before each block).
        std::int32_t method = 0;
    };
    /// One block of rows: where its bytes lie in bytes().
    struct Block {
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    /// Coded rows beyond this many bytes are not kept.
    static constexpr std::size_t largestKeptRows = 8u << 20;

    GPcl5eImageMemo() noexcept;
    ~GPcl5eImageMemo();
    GPcl5eImageMemo(const GPcl5eImageMemo&) = delete;
    GPcl5eImageMemo& operator=(const GPcl5eImageMemo&) = delete;

    static Making making(const GClip* clip, const GRect& source, const GRect& destination,
                         std::int32_t colourMode, std::int32_t preScaled, const GCountedPtr& matrix);

    /// Whether the rows kept are those of `bitmap` made as `how` says, all
    /// of them.
    bool holds(const GBitmap& bitmap, const Making& how) const;
    const Layout& layout() const noexcept { return layout_; }
    const std::vector<Block>& blocks() const noexcept { return blocks_; }
    const std::uint8_t* bytes() const noexcept { return bytes_.data(); }

    /// Starts keeping the rows of `bitmap` made as `how` says, dropping
    /// what was kept; false (nothing kept) for a bitmap too large, or
    /// without memory for its copy.
    bool begin(const GBitmap& bitmap, const Making& how);
    /// The image's layout, once its pipeline is built; false, and nothing
    /// kept, without memory for the palette's copy.
    bool setLayout(std::int32_t bitsPerPixel, const GPaletteTable* palette, const GRect& placed,
                   std::int32_t width, std::int32_t height, bool deviceSize, std::int32_t method);
    /// Adds a block sent since begin; false, and nothing kept, past the
    /// limit or without memory.
    bool add(const std::uint8_t* data, std::size_t length);
    /// Every row was sent: the rows kept may be sent again.
    void finish() noexcept;
    /// Drops what is kept (an image left unfinished).
    void clear() noexcept;

private:
    GBitmapSnapshot image_;
    Making how_;
    Layout layout_;
    std::vector<Block> blocks_;
    std::vector<std::uint8_t> bytes_;
    bool laidOut_ = false;
    bool complete_ = false;
};
