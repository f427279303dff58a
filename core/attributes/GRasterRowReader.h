#pragma once
// Reads a begun raster chain as a back-end sends it: each delivered row as
// often as its repeat count says, each send standing for the row's covered
// image rows, until the image's height is covered or the chain has no row
// left. A chain that reports a non-zero status has no row left either.
// Rows can be taken one by one or gathered into blocks of whole rows.
//
// Its buffers come from the platform allocator (GOSFactory::allocate),
// without throwing: a reader that could not have them (isReady false)
// delivers nothing, and the back-end leaves the image out and reports out
// of memory.
//
// A reader is made, read and destroyed by one thread, with its chain.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class GOSFactory;
class GRasterStage;

/// How a GRasterRowReader gathers and completes rows.
struct GRasterRowReaderOptions {
    /// Blocks stay below this many bytes while room for one more row is
    /// left, and hold at least one row (0: rows one by one only).
    std::uint32_t blockLimit = 0;
    /// Most bytes the prefix of one row in a block takes.
    std::uint32_t prefixRoom = 0;
    /// Sent for the image rows a chain that ran dry still owes (a
    /// language whose image must get every row it was promised); empty:
    /// the image ends short.
    std::vector<std::uint8_t> padRow;
};

class GRasterRowReader {
public:
    using Options = GRasterRowReaderOptions;
    /// Rows of a block, with the image rows they stand for.
    struct Block {
        std::span<const std::uint8_t> bytes;
        /// Image rows before the block.
        std::uint32_t firstRow = 0;
        /// Image rows it stands for; 0 when no row was left.
        std::uint32_t rows = 0;
    };
    /// Writes the bytes that go before a row of `rowBytes` bytes into `out`
    /// (prefixRoom bytes at most) and returns their count.
    using Prefix = std::function<std::uint32_t(std::uint32_t rowBytes, std::uint8_t* out)>;

    /// Over `chain` (not owned; begun) for an image of `height` rows.
    GRasterRowReader(GRasterStage& chain, std::uint32_t height, const Options& options = {});
    ~GRasterRowReader();

    /// False when the buffers could not be had.
    bool isReady() const noexcept { return row_ != nullptr && (options_.blockLimit == 0 || block_ != nullptr); }
    /// Moves to the next row to send; false once the image's rows are
    /// covered or the chain has none left (and no padding is asked).
    bool next();
    /// The current row.
    std::span<const std::uint8_t> row() const noexcept;
    /// Gathers the next rows into a block (see Options).
    Block nextBlock(const Prefix& prefix = {});
    /// Image rows the rows taken so far stand for.
    std::uint32_t rowsDone() const noexcept { return done_; }
    /// Bytes of the largest row the chain delivers (at least 1).
    std::uint32_t rowCapacity() const noexcept { return capacity_; }
    /// True once the chain ran dry or failed.
    bool chainEnded() const noexcept { return ended_; }

private:
    GRasterStage& chain_;
    std::uint32_t height_;
    Options options_;
    std::uint32_t capacity_;
    /// Gives a buffer back to the allocator it came from.
    struct Release {
        GOSFactory* platform;
        void operator()(std::uint8_t* bytes) const noexcept;
    };
    using Buffer = std::unique_ptr<std::uint8_t[], Release>;
    static Buffer buffer(std::uint64_t bytes);

    Buffer row_;
    Buffer block_;
    std::uint32_t rowBytes_ = 0;
    std::uint32_t covered_ = 1;
    std::uint32_t repeatsLeft_ = 0;
    std::uint32_t done_ = 0;
    bool ended_ = false;
};
