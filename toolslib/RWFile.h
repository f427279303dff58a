#pragma once
// A binary file of little-endian values with random access. Errors are
// sticky: after the first failed read or write, Error() stays 1 and further
// reads and writes do nothing until ClearErr().

#include "RWDefs.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class RWReadTable;
class RWStoreTable;

namespace rwfile_detail {
// Leaves the bytes a resize adds unset: the file's own bytes overwrite them
// at once (and a write past the end sets its gap itself).
template <typename T> struct NoFillAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = NoFillAllocator<U>;
    };
    NoFillAllocator() = default;
    template <typename U> NoFillAllocator(const NoFillAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... A> void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
} // namespace rwfile_detail

class RWFile {
public:
    /// Opens `name`. With no mode: "rb+" when the file exists, else "wb+".
    explicit RWFile(const char* name, const char* mode = nullptr);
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
    RWBoolean isValid() const noexcept { return fp_ != nullptr; }
    const char* GetName() const noexcept { return name_.c_str(); }
    /// 1 when a file of this name exists.
    static RWBoolean Exists(const char* name);
    RWBoolean Exists() const { return Exists(name_.c_str()); }
    /// 1 when the file holds no byte.
    RWBoolean IsEmpty();
    /// The mode the file was opened with ("rb+" when an existing file was opened for update).
    const char* Access() const noexcept { return mode_.c_str(); }

    RWBoolean Read(char& v);
    RWBoolean Read(signed char& v);
    RWBoolean Read(unsigned char& v);
    RWBoolean Read(std::int16_t& v);
    RWBoolean Read(std::uint16_t& v);
    RWBoolean Read(std::int32_t& v);
    RWBoolean Read(std::uint32_t& v);
    RWBoolean Read(float& v);
    RWBoolean Read(double& v);
    RWBoolean Read(long&) = delete;
    RWBoolean Read(unsigned long&) = delete;
    RWBoolean Read(char* p, std::size_t n);
    RWBoolean Read(std::uint8_t* p, std::size_t n);
    RWBoolean Read(std::int16_t* p, std::size_t n);
    RWBoolean Read(std::uint16_t* p, std::size_t n);
    RWBoolean Read(std::int32_t* p, std::size_t n);
    RWBoolean Read(std::uint32_t* p, std::size_t n);
    RWBoolean Read(float* p, std::size_t n);

    RWBoolean Write(char v);
    RWBoolean Write(signed char v);
    RWBoolean Write(unsigned char v);
    RWBoolean Write(std::int16_t v);
    RWBoolean Write(std::uint16_t v);
    RWBoolean Write(std::int32_t v);
    RWBoolean Write(std::uint32_t v);
    RWBoolean Write(float v);
    RWBoolean Write(double v);
    RWBoolean Write(bool) = delete;
    RWBoolean Write(long) = delete;
    RWBoolean Write(unsigned long) = delete;
    RWBoolean Write(const char* p, std::size_t n);
    RWBoolean Write(const std::uint8_t* p, std::size_t n);
    RWBoolean Write(const std::int16_t* p, std::size_t n);
    RWBoolean Write(const std::uint16_t* p, std::size_t n);
    RWBoolean Write(const std::int32_t* p, std::size_t n);
    RWBoolean Write(const std::uint32_t* p, std::size_t n);
    RWBoolean Write(const float* p, std::size_t n);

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
    /// 1 once a read or write has failed.
    RWBoolean Error() const noexcept { return error_; }
    void ClearErr() noexcept { error_ = 0; }
    /// Marks the file failed; used by restore code that meets a bad value.
    void SetError() noexcept { error_ = 1; }
    /// Size of the file in bytes, including what is still buffered.
    RWoffset size();

    // Bounded reading, as on the virtual input streams.
    std::uint64_t remaining();
    int checkCount(std::uint64_t count, std::uint32_t minBytesEach);
    /// Until popLimit, reads and writes may not pass `end` (an offset); one
    /// that would fails and sets the error. Limits nest; the tighter wins.
    void pushLimit(std::uint64_t end);
    void popLimit();
    RWReadTable* readTable() const noexcept { return readTable_; }
    void setReadTable(RWReadTable* t) noexcept { readTable_ = t; }
    RWStoreTable* storeTable() const noexcept { return storeTable_; }
    void setStoreTable(RWStoreTable* t) noexcept { storeTable_ = t; }

private:
    static bool isPrivate(const std::string& name);
    void loadImage();
    RWBoolean writeBack();
    RWBoolean readRaw(void* p, std::size_t n);
    RWBoolean writeRaw(const void* p, std::size_t n);
    // Values of a few bytes, the bulk of every record: straight from and
    // into a held image when they fit, else through readRaw and writeRaw.
    template <std::size_t N> RWBoolean readValue(unsigned char (&bytes)[N]);
    template <std::size_t N> RWBoolean writeValue(const unsigned char (&bytes)[N]);
    void switchTo(int op);

    std::FILE* fp_ = nullptr;
    std::string name_;
    std::string mode_;
    RWoffset offset_ = 0;
    RWoffset extent_ = 0;
    int lastOp_ = 0;
    RWBoolean error_ = 0;
    std::vector<std::uint64_t> limits_;
    // A file of a private directory is held whole: read at open, written
    // back (the changed range) on Flush and on close.
    bool buffered_ = false;
    bool writable_ = false;
    std::vector<std::uint8_t, rwfile_detail::NoFillAllocator<std::uint8_t>> image_;
    std::size_t dirtyBegin_ = 0, dirtyEnd_ = 0;
    RWReadTable* readTable_ = nullptr;
    RWStoreTable* storeTable_ = nullptr;
};
