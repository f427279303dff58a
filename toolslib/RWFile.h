#pragma once
// A binary file of little-endian values with random access. Errors are
// sticky: after the first failed read or write, Error() stays 1 and further
// reads and writes do nothing until ClearErr().

#include "RWByteOrder.h"
#include "RWDefs.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class RWReadTable;
class RWStoreTable;
class RWRecordMemo;

namespace rwfile_detail {
// The bytes of a held file. Growing leaves the new bytes unset (the file's
// own bytes, or the values written, overwrite them at once; a write past
// the end sets its gap itself) and keeps room ahead, so the values that
// append a record cost no more than those that overwrite one.
class Image {
public:
    std::uint8_t* data() noexcept { return bytes_.get(); }
    const std::uint8_t* data() const noexcept { return bytes_.get(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    void resize(std::size_t n)
    {
        if (n > capacity_)
            grow(n);
        size_ = n;
    }
    void clear() noexcept { size_ = 0; }
    /// Room for `n` bytes without growing again (the size stays).
    void reserve(std::size_t n)
    {
        if (n > capacity_)
            grow(n);
    }
    void release() noexcept
    {
        bytes_.reset();
        size_ = capacity_ = 0;
    }

private:
    void grow(std::size_t n)
    {
        const std::size_t capacity = std::max(n, std::max<std::size_t>(2 * capacity_, 128u << 10));
        std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[capacity]);
        if (size_ != 0)
            std::memcpy(bytes.get(), bytes_.get(), size_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0, capacity_ = 0;
};
} // namespace rwfile_detail

class RWFile {
public:
    /// Opens `name`. With no mode: "rb+" when the file exists, else "wb+".
    explicit RWFile(const char* name, const char* mode = nullptr);
    /// A file of no name, held in memory only, open for reading and
    /// writing and empty: the bytes a file would get, without the file
    /// system (heldBytes gives them). Flush and close write nothing.
    struct InMemory {};
    explicit RWFile(InMemory);
    /// Closes the file as Close does, dropping its result.
    ~RWFile();
    RWFile(const RWFile&) = delete;
    RWFile& operator=(const RWFile&) = delete;

    /// Files directly in `directory` (a host path) are private to this
    /// process, as its temporary files are: from then on a file opened
    /// there is read whole at open and kept in memory, every read and write
    /// served from there, and what changed is written back in one pass on
    /// Flush and when the file is closed. A write error then shows on Flush.
    static void addPrivateDirectory(const std::string& directory);
    static void removePrivateDirectory(const std::string& directory);
    /// The largest file held so (larger ones are read and written through stdio).
    static constexpr std::uint64_t maxImageBytes = 256u << 20;

    /// 1 when the file is open.
    RWBoolean isValid() const noexcept { return open(); }
    /// 1 when a file of this name exists.
    static RWBoolean Exists(const char* name);
    RWBoolean Exists() const { return Exists(name_.c_str()); }
    /// 1 when the file holds no byte.
    RWBoolean IsEmpty();
    /// The mode the file was opened with ("rb+" when an existing file was opened for update).
    const char* Access() const noexcept { return mode_.c_str(); }

    // Values of a few bytes, the bulk of every record, are inline: a held
    // image answers them in place.
    RWBoolean Read(char& v) { return readAs<1>(v); }
    RWBoolean Read(signed char& v) { return readAs<1>(v); }
    RWBoolean Read(unsigned char& v) { return readAs<1>(v); }
    RWBoolean Read(std::int16_t& v) { return readAs<2>(v); }
    RWBoolean Read(std::uint16_t& v) { return readAs<2>(v); }
    RWBoolean Read(std::int32_t& v) { return readAs<4>(v); }
    RWBoolean Read(std::uint32_t& v) { return readAs<4>(v); }
    RWBoolean Read(float& v) { return readAs<4>(v); }
    RWBoolean Read(double& v) { return readAs<8>(v); }
    RWBoolean Read(long&) = delete;
    RWBoolean Read(unsigned long&) = delete;
    RWBoolean Read(char* p, std::size_t n);
    RWBoolean Read(std::uint8_t* p, std::size_t n);
    RWBoolean Read(std::int16_t* p, std::size_t n);
    RWBoolean Read(std::uint16_t* p, std::size_t n);
    RWBoolean Read(std::int32_t* p, std::size_t n);
    RWBoolean Read(std::uint32_t* p, std::size_t n);
    RWBoolean Read(float* p, std::size_t n);

    RWBoolean Write(char v) { return writeAs<1>(v); }
    RWBoolean Write(signed char v) { return writeAs<1>(v); }
    RWBoolean Write(unsigned char v) { return writeAs<1>(v); }
    RWBoolean Write(std::int16_t v) { return writeAs<2>(v); }
    RWBoolean Write(std::uint16_t v) { return writeAs<2>(v); }
    RWBoolean Write(std::int32_t v) { return writeAs<4>(v); }
    RWBoolean Write(std::uint32_t v) { return writeAs<4>(v); }
    RWBoolean Write(float v) { return writeAs<4>(v); }
    RWBoolean Write(double v) { return writeAs<8>(v); }
    RWBoolean Write(bool) = delete;
    RWBoolean Write(long) = delete;
    RWBoolean Write(unsigned long) = delete;
    // Arrays too: most are a few values of a record, copied in place.
    RWBoolean Write(const char* p, std::size_t n) { return writeBytes(p, n); }
    RWBoolean Write(const std::uint8_t* p, std::size_t n) { return writeBytes(p, n); }
    RWBoolean Write(const std::int16_t* p, std::size_t n) { return writeArray(p, n); }
    RWBoolean Write(const std::uint16_t* p, std::size_t n) { return writeArray(p, n); }
    RWBoolean Write(const std::int32_t* p, std::size_t n) { return writeArray(p, n); }
    RWBoolean Write(const std::uint32_t* p, std::size_t n) { return writeArray(p, n); }
    RWBoolean Write(const float* p, std::size_t n) { return writeArray(p, n); }

    /// Writes `a` and `b` (little-endian) at `at`, over bytes written
    /// before, and leaves the position where it is: the length and count of
    /// a record, known once its body is written.
    RWBoolean patch(RWoffset at, std::uint32_t a, std::uint32_t b)
    {
        if (buffered_ && writable_ && !error_ && at >= 0 &&
            rwbytes::fits(static_cast<std::uint64_t>(at), 8, image_.size())) {
            unsigned char bytes[8];
            for (int i = 0; i < 4; ++i) {
                bytes[i] = static_cast<unsigned char>(a >> (8 * i));
                bytes[4 + i] = static_cast<unsigned char>(b >> (8 * i));
            }
            const auto from = static_cast<std::size_t>(at);
            std::memcpy(image_.data() + from, bytes, sizeof bytes);
            dirtyBegin_ = dirtyEnd_ > dirtyBegin_ ? std::min(dirtyBegin_, from) : from;
            dirtyEnd_ = std::max(dirtyEnd_, from + sizeof bytes);
            return 1;
        }
        const RWoffset back = offset_;
        const RWBoolean ok = SeekTo(at) && Write(a) && Write(b);
        return SeekTo(back) && ok;
    }

    /// 1 when the next `n` bytes, within the file and the limit in force,
    /// are those of `bytes`; the position stays where it was.
    RWBoolean nextBytesEqual(const void* bytes, std::size_t n);

    RWBoolean SeekTo(RWoffset offset);
    RWBoolean SeekToBegin() { return SeekTo(0); }
    RWBoolean SeekToEnd();
    RWoffset CurOffset() const noexcept { return offset_; }
    /// 1 when the position is at or past the end of the file.
    RWBoolean Eof();
    /// Truncates the file to zero length.
    RWBoolean Erase();
    RWBoolean Flush();
    /// Writes back what is held and closes the file: 1 when that and the
    /// close reached the file system (or nothing was open), else 0 with the
    /// error set. Afterwards the file is not open. The destructor closes as
    /// well but cannot report: an owner that wrote closes explicitly.
    RWBoolean Close();
    /// 1 once a read or write has failed.
    RWBoolean Error() const noexcept { return error_; }
    void ClearErr() noexcept { error_ = 0; }
    /// Marks the file failed; used by restore code that meets a bad value.
    void SetError() noexcept { error_ = 1; }
    /// Size of the file in bytes, including what is still buffered.
    RWoffset size();

    /// The whole file's bytes when they are held in memory (a file of a
    /// private directory), else null; `size` gets their count.
    const std::uint8_t* heldBytes(std::size_t& size) const noexcept
    {
        const bool whole = buffered_ && static_cast<RWoffset>(image_.size()) == extent_;
        size = whole ? image_.size() : 0;
        return whole ? image_.data() : nullptr;
    }

    /// 1 when the whole file is held in memory (heldBytes gives it).
    RWBoolean isHeld() const noexcept
    {
        std::size_t size = 0;
        return heldBytes(size) != nullptr;
    }

    /// The next `n` bytes in place when the file is held in memory and they
    /// lie within it and within the limit in force; null otherwise. Nothing
    /// is read and the position stays.
    const std::uint8_t* peekHeld(std::size_t n) const noexcept
    {
        return buffered_ && !error_ && offset_ >= 0 && fitsRead(n) ? image_.data() + offset_ : nullptr;
    }

    /// Takes the next `n` bytes in place, as peekHeld finds them, and moves
    /// past them; null, with nothing read and the position kept, when
    /// peekHeld would give null. Fixed fields of a record are taken so with
    /// one bounds check.
    const std::uint8_t* takeHeld(std::size_t n) noexcept
    {
        const std::uint8_t* p = peekHeld(n);
        if (p)
            offset_ += static_cast<RWoffset>(n);
        return p;
    }

    /// Little-endian values from bytes takeHeld gave: one load each on a
    /// little-endian host.
    static std::uint16_t le16(const std::uint8_t* p) noexcept { return loadLE<std::uint16_t>(p); }
    static std::uint32_t le32(const std::uint8_t* p) noexcept { return loadLE<std::uint32_t>(p); }

    // Bounded reading, as on the virtual input streams. Every record read
    // back checks its counts and sets its limits: these stay inline.
    std::uint64_t remaining() const noexcept
    {
        if (!open())
            return 0;
        const std::uint64_t end = std::min(static_cast<std::uint64_t>(extent_), limitEnd_);
        const auto here = static_cast<std::uint64_t>(offset_);
        return end > here ? end - here : 0;
    }
    int checkCount(std::uint64_t count, std::uint32_t minBytesEach) noexcept
    {
        if (error_)
            return 0;
        if (minBytesEach != 0 && count > remaining() / minBytesEach) {
            error_ = 1;
            return 0;
        }
        return 1;
    }
    /// Until popLimit, reads and writes may not pass `end` (an offset); one
    /// that would fails and sets the error. Limits nest; the tighter wins.
    void pushLimit(std::uint64_t end)
    {
        limits_.push_back(std::min(end, limitEnd_));
        refreshEnds();
    }
    void popLimit() noexcept
    {
        if (!limits_.empty())
            limits_.pop_back();
        refreshEnds();
    }
    RWReadTable* readTable() const noexcept { return readTable_; }
    void setReadTable(RWReadTable* t) noexcept { readTable_ = t; }
    RWStoreTable* storeTable() const noexcept { return storeTable_; }
    void setStoreTable(RWStoreTable* t) noexcept { storeTable_ = t; }
    /// The memo of the store writing or reading a record through this
    /// file, not owned; null outside a store's record (see RWRecordMemo).
    RWRecordMemo* recordMemo() const noexcept { return recordMemo_; }
    void setRecordMemo(RWRecordMemo* memo) noexcept { recordMemo_ = memo; }

private:
    template <typename T> static T loadLE(const std::uint8_t* p) noexcept
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        if constexpr (std::endian::native != std::endian::little) {
            unsigned char bytes[sizeof v];
            std::memcpy(bytes, &v, sizeof v);
            std::reverse(bytes, bytes + sizeof v);
            std::memcpy(&v, bytes, sizeof v);
        }
        return v;
    }
    bool open() const noexcept { return fp_ != nullptr || memory_; }
    static bool isPrivate(const std::string& name);
    void loadImage();
    RWBoolean writeBack();
    RWBoolean readRaw(void* p, std::size_t n);
    RWBoolean writeRaw(const void* p, std::size_t n);
    RWBoolean writeBytes(const void* p, std::size_t n)
    {
        return (n != 0 && n <= maxImageBytes && writeHeld(p, n)) || writeRaw(p, n);
    }
    // On a little-endian host the values are their own bytes: an array
    // that fits where values are written straight into a held image goes
    // in one copy, else value by value (writeValues).
    template <typename T> RWBoolean writeArray(const T* p, std::size_t n)
    {
        if constexpr (std::endian::native == std::endian::little)
            if (n != 0 && n <= maxImageBytes / sizeof(T) && writeHeld(p, n * sizeof(T)))
                return 1;
        return writeValues(p, n);
    }
    template <typename T> RWBoolean writeValues(const T* p, std::size_t n);
    // Values of a few bytes: straight from and into a held image when they
    // fit (a write may also extend it), else through readRaw and writeRaw.
    // The bytes are little-endian whatever the host.
    template <std::size_t N, typename T> RWBoolean readAs(T& v)
    {
        static_assert(sizeof(T) == N);
        unsigned char bytes[N];
        RWBoolean ok = 1;
        if (buffered_ && !error_ && offset_ >= 0 && fitsRead(N))
            std::memcpy(bytes, image_.data() + offset_, N), offset_ += static_cast<RWoffset>(N);
        else
            ok = readRaw(bytes, N);
        if constexpr (std::endian::native != std::endian::little)
            std::reverse(bytes, bytes + N);
        std::memcpy(&v, bytes, N);
        return ok;
    }
    template <std::size_t N, typename T> RWBoolean writeAs(T v)
    {
        static_assert(sizeof(T) == N);
        unsigned char bytes[N];
        std::memcpy(bytes, &v, N);
        if constexpr (std::endian::native != std::endian::little)
            std::reverse(bytes, bytes + N);
        // An error, a gap before the value (or a negative offset), a limit,
        // the size cap or a file not held writable: writeRaw decides.
        return writeHeld(bytes, N) || writeRaw(bytes, N);
    }
    // Writes `n` bytes straight into a held image when nothing stands in the
    // way (see writeAs); false, nothing written, otherwise.
    bool writeHeld(const void* p, std::size_t n)
    {
        const auto at = static_cast<std::uint64_t>(offset_);
        const std::uint64_t end = at + n;
        if (error_ || at > image_.size() || end > writeEnd_)
            return false;
        if (end > image_.size())
            image_.resize(end);
        std::memcpy(image_.data() + at, p, n);
        if (dirtyEnd_ > dirtyBegin_) {
            dirtyBegin_ = std::min(dirtyBegin_, at);
            dirtyEnd_ = std::max(dirtyEnd_, end);
        } else {
            dirtyBegin_ = at;
            dirtyEnd_ = end;
        }
        offset_ = static_cast<RWoffset>(end);
        extent_ = std::max(extent_, offset_);
        return true;
    }
    bool fitsRead(std::size_t n) const noexcept
    {
        const std::uint64_t end = std::min(static_cast<std::uint64_t>(extent_), limitEnd_);
        const auto here = static_cast<std::uint64_t>(offset_);
        return here <= end && n <= end - here;
    }
    void switchTo(int op);
    // After a change of the limits or of how the file is held.
    void refreshEnds() noexcept
    {
        limitEnd_ = limits_.empty() ? std::numeric_limits<std::uint64_t>::max() : limits_.back();
        writeEnd_ = buffered_ && writable_ ? std::min<std::uint64_t>(maxImageBytes, limitEnd_) : 0;
    }

    std::FILE* fp_ = nullptr;
    std::string name_;
    std::string mode_;
    RWoffset offset_ = 0;
    RWoffset extent_ = 0;
    int lastOp_ = 0;
    RWBoolean error_ = 0;
    std::vector<std::uint64_t> limits_;
    // The innermost limit (none: the largest offset), and where values may
    // be written straight into a held image (0 when none is held writable).
    std::uint64_t limitEnd_ = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t writeEnd_ = 0;
    // A file of a private directory is held whole: read at open, written
    // back (the changed range) on Flush and on close.
    bool buffered_ = false;
    bool writable_ = false;
    // No file behind the image (InMemory).
    bool memory_ = false;
    rwfile_detail::Image image_;
    std::size_t dirtyBegin_ = 0, dirtyEnd_ = 0;
    RWReadTable* readTable_ = nullptr;
    RWStoreTable* storeTable_ = nullptr;
    RWRecordMemo* recordMemo_ = nullptr;
};
