#pragma once
// A file whose space is handed out in blocks: allocate() gives a block,
// deallocate() returns it for reuse, and one persistent root slot (start())
// lets a structure such as an RWBTreeOnDisk be found again after reopening.
//
// File layout, all fields little-endian:
//   offset 0   file header (32 bytes): magic "TLFMGR\r\n", version 1, header
//              size 32, first free block, root slot, end of data, reserved
//   offset 32  blocks, back to back up to the end of data. Each block is an
//              8-byte block header (usable size, check word) and its payload;
//              offsets handed out are payload offsets, always multiples of 8.
// Free blocks form a list in ascending offset order; the first 4 bytes of a
// free block's payload hold the next free block. Neighbouring free blocks
// are merged, and a free block that reaches the end of data is given back to
// the end, so rewriting values of one size does not grow the file. Offsets
// are stored as 32 bits (0xFFFFFFFF for RWNIL), which caps a file at 4 GiB.
//
// The file is untrusted: opening checks the header and walks the whole free
// list (it must ascend, stay inside the data and describe free blocks), and
// refuses the file with a status when anything is wrong. Offsets passed to
// deallocate, blockSize and readBlock must name a block header written for
// that very offset and lie outside free space; writeBlock checks the bounds
// and the free list in memory. A header that stops starting a block (merged
// into a neighbour or given back to the end of data) is cleared at once, so
// an old offset never passes for a block when its space is handed out again.
// Every structure change is written through at once; nothing is cached that
// the file does not also hold. Except on a file held in memory (a private
// file, see RWFile): there the file header and the end of a block allocated
// past the end of the file wait for Flush or close, which write them back
// with the rest, so the file gets the same bytes.

#include "RWFile.h"

#include <cstdint>
#include <map>
#include <span>

class RWFileManager : public RWFile {
public:
    /// Why the manager is unusable or why its last operation was refused.
    enum class Status : std::uint8_t {
        ok = 0,
        notOpen,     ///< the file could not be opened or created
        badHeader,   ///< not a managed file: magic, version or header fields wrong
        truncated,   ///< the file is shorter than its header or data claim
        badFreeList, ///< a free-list entry is outside the data, out of order or not a free block
        badBlock,    ///< an offset passed in is not an allocated block (not sticky)
        full,        ///< the 32-bit offset range is exhausted
        ioError      ///< a read or write of the file failed
    };

    /// Opens `name` for update, or creates it; `mode` as for RWFile (the
    /// default opens an existing file "rb+" and creates a missing one "wb+").
    /// A new or empty file gets a fresh header. A damaged file is refused:
    /// isValid() is 0, Error() is 1 and status() says why.
    explicit RWFileManager(const char* name, const char* mode = nullptr);
    /// Flushes; the file holds every change already.
    ~RWFileManager();

    /// Writes what a held file keeps back (the file header, the end of
    /// data), then flushes the file. Hides RWFile::Flush.
    RWBoolean Flush();
    /// RWFile::Close, keeping the system's reason when it fails (a held
    /// file reaches the disk only here). Hides RWFile::Close.
    RWBoolean Close();
    /// The system's reason (an errno value, such as ENOSPC) for the first
    /// failure of opening, flushing or closing the file; 0 when none came
    /// from the file system.
    int systemError() const noexcept { return systemError_; }

    /// 1 when the file is open and its header and free list were accepted.
    /// Hides RWFile::isValid so users of the manager see a refused file as
    /// not valid.
    RWBoolean isValid() const noexcept { return RWFile::isValid() && ready_; }

    /// Why the file was refused at opening; on an accepted file, the result
    /// of the last allocate, deallocate, blockSize, readBlock, writeBlock or
    /// setStart (ok on success).
    Status status() const noexcept { return status_; }
    /// Short English text for a status, for messages.
    static const char* statusText(Status s) noexcept;

    /// A block of at least `size` usable bytes (payload offset), reusing
    /// free space first. Its contents are unspecified. RWNIL when the
    /// manager is not valid, the file has failed, or the space is exhausted;
    /// a failure marks the file failed (Error() is 1), so writes that a
    /// caller makes "while the file reports no error" cannot land elsewhere.
    RWoffset allocate(std::uint32_t size);
    /// Gives a block back. Returns 0, changing nothing, when `offset` is not
    /// an allocated block (a damaged value or a second free): status() is
    /// then badBlock and the file is not marked failed.
    RWBoolean deallocate(RWoffset offset);
    /// Usable bytes of the allocated block at `offset` (at least what was
    /// asked for), or 0 when it is not one.
    std::uint32_t blockSize(RWoffset offset);

    /// Reads `bytes.size()` bytes from the start of the allocated block at
    /// `offset`. Returns 0 when `offset` is not an allocated block holding
    /// that many bytes (status badBlock) or the file failed; `bytes` is then
    /// unspecified.
    RWBoolean readBlock(RWoffset offset, std::span<std::uint8_t> bytes);
    /// Writes `bytes` at `offset`, which must be a block from allocate() or
    /// one readBlock() or blockSize() accepted. The bytes must lie inside the
    /// data and outside free space (checked in memory; the block header is
    /// not read again), else 0 and status badBlock, nothing written.
    RWBoolean writeBlock(RWoffset offset, std::span<const std::uint8_t> bytes);

    /// The persistent root slot: RWNIL until set.
    RWoffset start() const noexcept { return start_; }
    /// Sets the root slot (RWNIL or a block offset) and writes it through.
    RWBoolean setStart(RWoffset offset);
    /// Offset just past the last block; the file holds at least this much.
    RWoffset endData() const noexcept { return endData_; }
    /// Offset of the first payload a new file hands out.
    static constexpr RWoffset firstBlock = 40;
    /// The payload offset of a block allocated past the end of data: where
    /// allocate() puts a block no free block has room for. A caller may
    /// write there before it allocates (nothing of the data lies there).
    RWoffset tailBlock() const noexcept { return endData_ + static_cast<RWoffset>(blockHeaderSize); }
    /// The bytes in front of every block's payload.
    static constexpr std::uint32_t blockHeaderSize = 8;

    /// Empties the file and writes a fresh header: every block is gone and
    /// the root slot is RWNIL. Hides RWFile::Erase so the manager stays
    /// consistent with its file. Returns 0 when the file could not be reset.
    RWBoolean Erase();

private:
    bool initialise();
    bool load();
    bool readAt(std::uint64_t offset, std::uint8_t* p, std::uint64_t n);
    bool writeAt(std::uint64_t offset, const std::uint8_t* p, std::uint64_t n);
    /// The header, or on a held file a note that it changed.
    bool writeHeader();
    bool writeHeaderNow();
    /// The file header and the end of data of a held file, written now.
    bool writeKeptBack();
    /// The end of data alone, before a read that reaches past the file.
    bool padEnd();
    bool writeUsedHeader(std::uint32_t payload, std::uint32_t size);
    bool writeFreeBlock(std::uint32_t payload, std::uint32_t size);
    bool linkInto(std::uint32_t payload);
    bool clearHeader(std::uint32_t payload);
    bool usedBlock(RWoffset offset, std::uint32_t minSize, std::uint32_t& size, std::uint8_t* payloadOut);
    bool fail(Status s) noexcept;
    bool usable() noexcept;
    bool inData(RWoffset offset, std::uint64_t bytes) const noexcept;
    bool outsideFree(std::uint32_t payload, std::uint64_t bytes) const noexcept;

    std::map<std::uint32_t, std::uint32_t> free_; // payload offset -> usable size
    RWoffset start_ = RWNIL;
    RWoffset endData_ = 0;
    /// Keeps errno as the system's reason unless one is kept already.
    void noteSystemError() noexcept;

    Status status_ = Status::ok;
    int systemError_ = 0;
    bool ready_ = false;
    // A held file keeps its header back, and the file's end (a zero byte at
    // keptEnd_ - 1) for as long as nothing else reaches that far.
    bool holdBack_ = false;
    bool headerKept_ = false;
    std::uint64_t keptEnd_ = 0;
};
