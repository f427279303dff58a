#include "RWFileManager.h"

#include "RWByteOrder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

constexpr std::uint8_t fileMagic[8] = {'T', 'L', 'F', 'M', 'G', 'R', '\r', '\n'};
constexpr std::uint32_t fileVersion = 1;

/// File header of a managed file, at offset 0.
struct FileManagerHeader {
    std::uint8_t magic[8]; ///< "TLFMGR\r\n"
    Le32 version;          ///< 1
    Le32 headerSize;       ///< 32: where the first block header starts
    Le32 freeList;         ///< payload offset of the lowest free block, 0xFFFFFFFF when none
    Le32 start;            ///< root slot: a block offset or 0xFFFFFFFF
    Le32 endData;          ///< offset just past the last block
    Le32 reserved;         ///< 0
};
static_assert(sizeof(FileManagerHeader) == 32);

/// In front of every block's payload.
struct BlockHeader {
    Le32 size;  ///< usable payload bytes, a multiple of 8, at least 8
    Le32 check; ///< usedTag or freeTag, exclusive-or the payload offset
};
static_assert(sizeof(BlockHeader) == RWFileManager::blockHeaderSize);

/// A free block's header and the start of its payload.
struct FreeBlock {
    BlockHeader header;
    Le32 next; ///< payload offset of the next higher free block, 0xFFFFFFFF at the end
};
static_assert(sizeof(FreeBlock) == 12);

constexpr std::uint32_t nil32 = 0xFFFFFFFFu;
constexpr std::uint32_t headerBytes = sizeof(FileManagerHeader);
constexpr std::uint32_t blockHeaderBytes = sizeof(BlockHeader);
constexpr std::uint32_t minPayload = 8; // room for the free-list link
constexpr std::uint64_t maxEnd = 0xFFFFFFF8u;
// The check word ties a header to its own offset, so a stale or forged
// header copied elsewhere does not pass for a block.
constexpr std::uint32_t usedTag = 0x44455355u; // "USED"
constexpr std::uint32_t freeTag = 0x45455246u; // "FREE"

template <typename T> void toBytes(const T& v, std::uint8_t* out) noexcept
{
    std::memcpy(out, &v, sizeof(T));
}

template <typename T> T fromBytes(const std::uint8_t* in) noexcept
{
    T v;
    std::memcpy(&v, in, sizeof(T));
    return v;
}

constexpr std::uint32_t toStored(RWoffset o) noexcept
{
    return o == RWNIL ? nil32 : static_cast<std::uint32_t>(o);
}

constexpr RWoffset fromStored(std::uint32_t v) noexcept
{
    return v == nil32 ? RWNIL : static_cast<RWoffset>(v);
}

} // namespace

RWFileManager::RWFileManager(const char* name, const char* mode) : RWFile(name, mode)
{
    if (!RWFile::isValid()) {
        // Still the open's errno: nothing ran since.
        noteSystemError();
        status_ = Status::notOpen;
    } else {
        ready_ = size() == 0 ? initialise() : load();
    }
    if (!ready_)
        SetError();
    const std::string access = Access();
    holdBack_ = ready_ && isHeld() && (access.find('+') != std::string::npos || access[0] == 'w');
}

RWFileManager::~RWFileManager()
{
    if (RWFile::isValid())
        Flush();
}

bool RWFileManager::padEnd()
{
    // Only a failed write leaves the file failed: what was kept back was
    // changed before any error, as it would have been written then.
    const bool failed = Error();
    ClearErr();
    bool ok = true;
    if (keptEnd_ > static_cast<std::uint64_t>(size())) {
        const std::uint8_t zero = 0;
        ok = writeAt(keptEnd_ - 1, &zero, 1);
    }
    keptEnd_ = 0;
    if (failed)
        SetError();
    return ok;
}

bool RWFileManager::writeKeptBack()
{
    bool ok = padEnd();
    if (headerKept_) {
        headerKept_ = false;
        const bool failed = Error();
        ClearErr();
        ok = writeHeaderNow() && ok;
        if (failed)
            SetError();
    }
    return ok;
}

RWBoolean RWFileManager::Flush()
{
    errno = 0;
    const bool kept = !RWFile::isValid() || writeKeptBack();
    const bool flushed = RWFile::Flush() && kept;
    if (!flushed)
        noteSystemError();
    return flushed;
}

RWBoolean RWFileManager::Close()
{
    errno = 0;
    const RWBoolean closed = RWFile::Close();
    if (!closed)
        noteSystemError();
    return closed;
}

void RWFileManager::noteSystemError() noexcept
{
    if (systemError_ == 0)
        systemError_ = errno;
}

const char* RWFileManager::statusText(Status s) noexcept
{
    switch (s) {
    case Status::ok:
        return "ok";
    case Status::notOpen:
        return "file could not be opened";
    case Status::badHeader:
        return "not a managed file";
    case Status::truncated:
        return "file shorter than its header claims";
    case Status::badFreeList:
        return "damaged free list";
    case Status::badBlock:
        return "not an allocated block";
    case Status::full:
        return "file offset range exhausted";
    case Status::ioError:
        return "read or write failed";
    }
    return "unknown";
}

bool RWFileManager::fail(Status s) noexcept
{
    status_ = s;
    return false;
}

bool RWFileManager::usable() noexcept
{
    // A refused file keeps the reason it was refused for.
    if (!ready_)
        return false;
    if (Error())
        return fail(Status::ioError);
    return true;
}

bool RWFileManager::readAt(std::uint64_t offset, std::uint8_t* p, std::uint64_t n)
{
    // Checked here so a request past the end is a refusal, not a sticky
    // read error of the file.
    if (keptEnd_ != 0 && !rwbytes::fits(offset, n, static_cast<std::uint64_t>(size())) && !padEnd())
        return false;
    if (!rwbytes::fits(offset, n, static_cast<std::uint64_t>(size())))
        return false;
    if (!SeekTo(static_cast<RWoffset>(offset)))
        return false;
    // Every record read back asks for its block's header: a held file
    // answers in place.
    if (const std::uint8_t* held = takeHeld(static_cast<std::size_t>(n))) {
        std::memcpy(p, held, static_cast<std::size_t>(n));
        return true;
    }
    return Read(p, n);
}

bool RWFileManager::writeAt(std::uint64_t offset, const std::uint8_t* p, std::uint64_t n)
{
    if (!SeekTo(static_cast<RWoffset>(offset))) {
        SetError();
        return false;
    }
    return Write(p, n);
}

bool RWFileManager::initialise()
{
    free_.clear();
    start_ = RWNIL;
    endData_ = headerBytes;
    headerKept_ = false;
    keptEnd_ = 0;
    // A held file writes its header back with everything else.
    if (!writeHeader() || (!isHeld() && !Flush()))
        return fail(Status::ioError);
    status_ = Status::ok;
    return true;
}

bool RWFileManager::load()
{
    if (static_cast<std::uint64_t>(size()) < headerBytes)
        return fail(Status::truncated);
    std::uint8_t raw[headerBytes];
    if (!readAt(0, raw, headerBytes))
        return fail(Status::ioError);
    auto h = fromBytes<FileManagerHeader>(raw);
    if (std::memcmp(h.magic, fileMagic, sizeof fileMagic) != 0 || h.version.get() != fileVersion ||
        h.headerSize.get() != headerBytes)
        return fail(Status::badHeader);

    std::uint32_t end = h.endData.get();
    if (end < headerBytes || end > maxEnd || end % 8 != 0)
        return fail(Status::badHeader);
    if (end > static_cast<std::uint64_t>(size()))
        return fail(Status::truncated);
    std::uint32_t root = h.start.get();
    if (root != nil32 && (root < firstBlock || root % 8 != 0 || root >= end))
        return fail(Status::badHeader);
    endData_ = end;
    start_ = fromStored(root);

    // Each entry must lie above the previous block, so the walk ends after
    // at most (end of data / 16) steps whatever the file says.
    std::uint64_t prevEnd = headerBytes;
    for (std::uint32_t off = h.freeList.get(); off != nil32;) {
        if (off % 8 != 0 || off < prevEnd + blockHeaderBytes || !rwbytes::fits(off, minPayload, end))
            return fail(Status::badFreeList);
        std::uint8_t fb[sizeof(FreeBlock)];
        if (!readAt(off - blockHeaderBytes, fb, sizeof fb))
            return fail(Status::ioError);
        auto f = fromBytes<FreeBlock>(fb);
        std::uint32_t sz = f.header.size.get();
        if (f.header.check.get() != (freeTag ^ off) || sz % 8 != 0 || sz < minPayload || sz > end - off)
            return fail(Status::badFreeList);
        free_.emplace(off, sz);
        prevEnd = static_cast<std::uint64_t>(off) + sz;
        off = f.next.get();
    }
    status_ = Status::ok;
    return true;
}

bool RWFileManager::writeHeader()
{
    if (holdBack_) {
        headerKept_ = true;
        return !Error();
    }
    return writeHeaderNow();
}

bool RWFileManager::writeHeaderNow()
{
    FileManagerHeader h{};
    std::memcpy(h.magic, fileMagic, sizeof fileMagic);
    h.version.set(fileVersion);
    h.headerSize.set(headerBytes);
    h.freeList.set(free_.empty() ? nil32 : free_.begin()->first);
    h.start.set(toStored(start_));
    h.endData.set(static_cast<std::uint32_t>(endData_));
    h.reserved.set(0);
    std::uint8_t raw[headerBytes];
    toBytes(h, raw);
    return writeAt(0, raw, sizeof raw);
}

bool RWFileManager::writeUsedHeader(std::uint32_t payload, std::uint32_t size)
{
    BlockHeader b;
    b.size.set(size);
    b.check.set(usedTag ^ payload);
    std::uint8_t raw[sizeof b];
    toBytes(b, raw);
    return writeAt(payload - blockHeaderBytes, raw, sizeof raw);
}

bool RWFileManager::writeFreeBlock(std::uint32_t payload, std::uint32_t size)
{
    auto next = free_.upper_bound(payload);
    FreeBlock f;
    f.header.size.set(size);
    f.header.check.set(freeTag ^ payload);
    f.next.set(next == free_.end() ? nil32 : next->first);
    std::uint8_t raw[sizeof f];
    toBytes(f, raw);
    return writeAt(payload - blockHeaderBytes, raw, sizeof raw);
}

bool RWFileManager::clearHeader(std::uint32_t payload)
{
    const std::uint8_t zeros[blockHeaderBytes] = {};
    return writeAt(payload - blockHeaderBytes, zeros, sizeof zeros);
}

bool RWFileManager::linkInto(std::uint32_t payload)
{
    // The free block below `payload` (or the file header) must point at the
    // first free block at or above it, as the in-memory list now says.
    auto at = free_.lower_bound(payload);
    std::uint32_t target = at == free_.end() ? nil32 : at->first;
    if (at == free_.begin())
        return writeHeader();
    Le32 next;
    next.set(target);
    return writeAt(std::prev(at)->first, next.bytes, sizeof next.bytes);
}

bool RWFileManager::usedBlock(RWoffset offset, std::uint32_t minSize, std::uint32_t& size,
                              std::uint8_t* payloadOut)
{
    size = 0;
    if (!usable())
        return false;
    if (!inData(offset, minSize))
        return fail(Status::badBlock);
    auto off = static_cast<std::uint32_t>(offset);

    std::uint8_t raw[blockHeaderBytes];
    if (!readAt(off - blockHeaderBytes, raw, sizeof raw))
        return fail(Error() ? Status::ioError : Status::badBlock);
    auto b = fromBytes<BlockHeader>(raw);
    std::uint32_t sz = b.size.get();
    if (b.check.get() != (usedTag ^ off) || sz % 8 != 0 || sz < minPayload || sz < minSize ||
        sz > endData_ - off)
        return fail(Status::badBlock);
    if (!outsideFree(off, sz))
        return fail(Status::badBlock);
    // The payload follows the header, so this read continues without a seek.
    if (payloadOut && keptEnd_ != 0 &&
        !rwbytes::fits(off, minSize, static_cast<std::uint64_t>(this->size())) && !(padEnd() && SeekTo(off)))
        return fail(Status::ioError);
    if (payloadOut && !Read(payloadOut, minSize))
        return fail(Status::ioError);
    size = sz;
    return true;
}

bool RWFileManager::inData(RWoffset offset, std::uint64_t bytes) const noexcept
{
    return offset >= firstBlock && offset % 8 == 0 &&
           offset <= endData_ - static_cast<RWoffset>(minPayload) &&
           rwbytes::fits(static_cast<std::uint64_t>(offset), bytes, static_cast<std::uint64_t>(endData_));
}

bool RWFileManager::outsideFree(std::uint32_t off, std::uint64_t bytes) const noexcept
{
    // A block may not reach into a free one: this refuses a second free of a
    // block that was merged into its neighbour, and a write to freed space.
    auto above = free_.upper_bound(off);
    if (above != free_.end() && above->first - blockHeaderBytes < static_cast<std::uint64_t>(off) + bytes)
        return false;
    if (above != free_.begin()) {
        auto below = std::prev(above);
        if (static_cast<std::uint64_t>(below->first) + below->second > off - blockHeaderBytes)
            return false;
    }
    return true;
}

RWoffset RWFileManager::allocate(std::uint32_t size)
{
    if (!usable()) {
        SetError();
        return RWNIL;
    }
    std::uint64_t need = (std::max<std::uint64_t>(size, minPayload) + 7) & ~std::uint64_t{7};

    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second < need)
            continue;
        std::uint32_t off = it->first;
        std::uint32_t have = it->second;
        free_.erase(it);
        bool ok;
        if (have - need >= blockHeaderBytes + minPayload) {
            // Split: the rest stays free in the same place of the list.
            auto rest = static_cast<std::uint32_t>(off + need + blockHeaderBytes);
            auto restSize = static_cast<std::uint32_t>(have - need - blockHeaderBytes);
            free_.emplace(rest, restSize);
            ok = writeFreeBlock(rest, restSize) && linkInto(rest) &&
                 writeUsedHeader(off, static_cast<std::uint32_t>(need));
        } else {
            ok = linkInto(off) && writeUsedHeader(off, have);
        }
        if (!ok) {
            fail(Status::ioError);
            return RWNIL;
        }
        status_ = Status::ok;
        return off;
    }

    std::uint64_t off = static_cast<std::uint64_t>(endData_) + blockHeaderBytes;
    if (off + need > maxEnd) {
        SetError();
        fail(Status::full);
        return RWNIL;
    }
    std::uint64_t end = off + need;
    bool ok = writeUsedHeader(static_cast<std::uint32_t>(off), static_cast<std::uint32_t>(need));
    // The file must hold the whole block even before its owner writes it.
    if (ok && end > static_cast<std::uint64_t>(this->size())) {
        if (holdBack_ && end <= RWFile::maxImageBytes) {
            keptEnd_ = std::max(keptEnd_, end);
        } else {
            const std::uint8_t zero = 0;
            ok = writeAt(end - 1, &zero, 1);
        }
    }
    endData_ = static_cast<RWoffset>(end);
    if (!ok || !writeHeader()) {
        fail(Status::ioError);
        return RWNIL;
    }
    status_ = Status::ok;
    return static_cast<RWoffset>(off);
}

RWBoolean RWFileManager::deallocate(RWoffset offset)
{
    std::uint32_t size = 0;
    if (!usedBlock(offset, 0, size, nullptr))
        return 0;
    auto off = static_cast<std::uint32_t>(offset);
    std::uint32_t first = off;
    std::uint64_t total = size;

    std::uint32_t absorbedAbove = 0;
    auto above = free_.upper_bound(off);
    if (above != free_.end() && static_cast<std::uint64_t>(off) + size + blockHeaderBytes == above->first) {
        absorbedAbove = above->first;
        total += blockHeaderBytes + above->second;
        above = free_.erase(above);
    }
    bool mergedBelow = false;
    if (above != free_.begin()) {
        auto below = std::prev(above);
        if (static_cast<std::uint64_t>(below->first) + below->second + blockHeaderBytes == off) {
            first = below->first;
            total += blockHeaderBytes + below->second;
            mergedBelow = true;
        }
    }

    // A header that no longer starts a block is cleared, so an old offset
    // never passes for a block again once its space is handed out anew
    // (inside a larger block, or past the end of data and then reused).
    bool ok = true;
    if (absorbedAbove != 0)
        ok = clearHeader(absorbedAbove);
    if (mergedBelow)
        ok = ok && clearHeader(off);
    if (first + total == static_cast<std::uint64_t>(endData_)) {
        // The last block goes back to the end of data.
        free_.erase(first);
        endData_ = first - blockHeaderBytes;
        ok = ok && clearHeader(first) && linkInto(first) && writeHeader();
    } else {
        free_[first] = static_cast<std::uint32_t>(total);
        ok = ok && writeFreeBlock(first, static_cast<std::uint32_t>(total)) &&
             (mergedBelow || linkInto(first));
    }
    if (!ok)
        return fail(Status::ioError);
    status_ = Status::ok;
    return 1;
}

std::uint32_t RWFileManager::blockSize(RWoffset offset)
{
    std::uint32_t size = 0;
    if (!usedBlock(offset, 0, size, nullptr))
        return 0;
    status_ = Status::ok;
    return size;
}

RWBoolean RWFileManager::readBlock(RWoffset offset, std::span<std::uint8_t> bytes)
{
    std::uint32_t size = 0;
    if (bytes.size() > maxEnd)
        return fail(Status::badBlock);
    if (!usedBlock(offset, static_cast<std::uint32_t>(bytes.size()), size, bytes.data()))
        return 0;
    status_ = Status::ok;
    return 1;
}

RWBoolean RWFileManager::writeBlock(RWoffset offset, std::span<const std::uint8_t> bytes)
{
    // No read of the block header here: writes go to blocks the caller got
    // from allocate() or checked with readBlock(), and the bounds and the
    // free list are checked in memory.
    if (!usable())
        return 0;
    if (bytes.size() > maxEnd || !inData(offset, bytes.size()) ||
        !outsideFree(static_cast<std::uint32_t>(offset), bytes.size()))
        return fail(Status::badBlock);
    if (!writeAt(static_cast<std::uint64_t>(offset), bytes.data(), bytes.size()))
        return fail(Status::ioError);
    status_ = Status::ok;
    return 1;
}

RWBoolean RWFileManager::setStart(RWoffset offset)
{
    if (!usable())
        return 0;
    std::uint32_t size = 0;
    if (offset != RWNIL && !usedBlock(offset, 0, size, nullptr))
        return 0;
    RWoffset old = start_;
    start_ = offset;
    if (!writeHeader()) {
        start_ = old;
        return fail(Status::ioError);
    }
    status_ = Status::ok;
    return 1;
}

RWBoolean RWFileManager::Erase()
{
    if (!RWFile::isValid() || !RWFile::Erase()) {
        ready_ = false;
        SetError();
        return fail(Status::ioError);
    }
    ClearErr();
    ready_ = initialise();
    if (!ready_)
        SetError();
    return ready_;
}
