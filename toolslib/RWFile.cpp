#include "RWFile.h"

#include "RWByteOrder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
enum : int { opNone = 0, opRead = 1, opWrite = 2 };
} // namespace

RWFile::RWFile(const char* name, const char* mode) : name_(name ? name : "")
{
    if (!name)
        return;
    if (mode) {
        mode_ = mode;
    } else {
        mode_ = Exists(name) ? "rb+" : "wb+";
    }
    fp_ = std::fopen(name, mode_.c_str());
    if (fp_) {
        struct stat st;
        if (::fstat(fileno(fp_), &st) == 0)
            extent_ = st.st_size;
        if (mode_[0] == 'a')
            offset_ = extent_;
        if (mode_[0] != 'a' && isPrivate(name_)) {
            // A held file is read and written back in whole ranges: stdio's
            // buffer would only split those calls and ask for the size again.
            if (extent_ >= 0 && static_cast<std::uint64_t>(extent_) <= maxImageBytes)
                (void)std::setvbuf(fp_, nullptr, _IONBF, 0);
            loadImage();
        }
    }
}

RWFile::RWFile(InMemory) : mode_("wb+"), buffered_(true), writable_(true), memory_(true)
{
    refreshEnds();
}

namespace {
// The size of the held file past the first room closed last, up to a
// bound: the files of a spool are much alike, and one written from empty
// with room for that much and a quarter seldom grows (a copy of all it holds).
constexpr std::size_t heldSizeHintLeast = std::size_t{128} << 10;
constexpr std::size_t heldSizeHintMost = std::size_t{4} << 20;
std::atomic<std::size_t> heldSizeHint{0};
} // namespace

RWFile::~RWFile()
{
    // An owner that needs to know closes first.
    (void)Close();
}

RWBoolean RWFile::Close()
{
    if (!fp_)
        return 1;
    bool written = true;
    if (buffered_) {
        written = writeBack() != 0;
        if (image_.size() > heldSizeHintLeast && image_.size() <= heldSizeHintMost)
            heldSizeHint.store(image_.size(), std::memory_order_relaxed);
        buffered_ = false;
        image_.release();
    }
    // fclose pushes out what stdio still buffers: a full disk shows here.
    written = std::ferror(fp_) == 0 && written;
    written = std::fclose(fp_) == 0 && written;
    fp_ = nullptr;
    if (!written)
        error_ = 1;
    return written ? 1 : 0;
}

namespace {
std::mutex privateMutex;
std::vector<std::string>& privateDirectories()
{
    static std::vector<std::string> directories;
    return directories;
}
} // namespace

void RWFile::addPrivateDirectory(const std::string& directory)
{
    if (directory.empty())
        return;
    const std::lock_guard guard(privateMutex);
    privateDirectories().push_back(directory.back() == '/' ? directory : directory + '/');
}

void RWFile::removePrivateDirectory(const std::string& directory)
{
    const std::string key = !directory.empty() && directory.back() == '/' ? directory : directory + '/';
    const std::lock_guard guard(privateMutex);
    auto& all = privateDirectories();
    if (const auto found = std::find(all.begin(), all.end(), key); found != all.end())
        all.erase(found);
}

bool RWFile::isPrivate(const std::string& name)
{
    const std::lock_guard guard(privateMutex);
    for (const std::string& directory : privateDirectories())
        if (name.size() > directory.size() && name.compare(0, directory.size(), directory) == 0 &&
            name.find('/', directory.size()) == std::string::npos)
            return true;
    return false;
}

void RWFile::loadImage()
{
    // The whole file in one read; a file too large to hold stays on stdio.
    if (extent_ < 0 || static_cast<std::uint64_t>(extent_) > maxImageBytes)
        return;
    // A file opened again to be written goes on from its end (a spooled
    // page takes the records that replace its own): room ahead spares a
    // copy of all it holds at its first growth.
    const auto extent = static_cast<std::size_t>(extent_);
    if (extent != 0 && (mode_.find('+') != std::string::npos || mode_[0] == 'w'))
        image_.reserve(std::min<std::size_t>(extent + extent / 4, maxImageBytes));
    image_.resize(extent);
    if (image_.empty()) {
        const std::size_t hint = heldSizeHint.load(std::memory_order_relaxed);
        if (hint != 0) {
            image_.resize(hint + hint / 4); // room only: the file stays empty
            image_.clear();
        }
    }
    // Held, the stream's position no longer matters: writing back seeks.
    if (!image_.empty() && std::fread(image_.data(), 1, image_.size(), fp_) != image_.size()) {
        image_.release();
        std::rewind(fp_);
        return;
    }
    buffered_ = true;
    writable_ = mode_.find('+') != std::string::npos || mode_[0] == 'w';
    refreshEnds();
}

RWBoolean RWFile::writeBack()
{
    if (dirtyEnd_ <= dirtyBegin_)
        return 1;
    const std::size_t begin = dirtyBegin_, end = dirtyEnd_;
    dirtyBegin_ = dirtyEnd_ = 0;
    if (std::fseek(fp_, static_cast<long>(begin), SEEK_SET) != 0 ||
        std::fwrite(image_.data() + begin, 1, end - begin, fp_) != end - begin) {
        error_ = 1;
        return 0;
    }
    return 1;
}

RWBoolean RWFile::Exists(const char* name)
{
    struct stat st;
    return name && ::stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

RWBoolean RWFile::IsEmpty()
{
    return size() == 0;
}

RWoffset RWFile::size()
{
    // Every write through this object moves the extent, so the size known
    // at open plus our own writes is the size.
    return open() ? extent_ : 0;
}

void RWFile::switchTo(int op)
{
    // stdio needs a positioning call between reads and writes on one stream.
    if (lastOp_ != opNone && lastOp_ != op)
        std::fseek(fp_, static_cast<long>(offset_), SEEK_SET);
    lastOp_ = op;
}

RWBoolean RWFile::readRaw(void* p, std::size_t n)
{
    // Records are read a few bytes at a time: a held image that has them
    // answers here, with the same bounds remaining() gives.
    if (buffered_ && !error_ && n != 0) {
        std::uint64_t end = static_cast<std::uint64_t>(extent_);
        if (!limits_.empty())
            end = std::min(end, limits_.back());
        const auto here = static_cast<std::uint64_t>(offset_);
        if (here <= end && n <= end - here) {
            std::memcpy(p, image_.data() + here, n);
            offset_ += static_cast<RWoffset>(n);
            return 1;
        }
    }
    if (n == 0)
        return !error_ && open();
    if (!open() || error_) {
        std::memset(p, 0, n);
        return 0;
    }
    if (n > remaining()) {
        error_ = 1;
        std::memset(p, 0, n);
        return 0;
    }
    if (buffered_) {
        std::memcpy(p, image_.data() + offset_, n);
        offset_ += static_cast<RWoffset>(n);
        return 1;
    }
    switchTo(opRead);
    std::size_t got = std::fread(p, 1, n, fp_);
    offset_ += static_cast<RWoffset>(got);
    if (got != n) {
        error_ = 1;
        std::memset(static_cast<char*>(p) + got, 0, n - got);
        return 0;
    }
    return 1;
}

RWBoolean RWFile::writeRaw(const void* p, std::size_t n)
{
    if (n == 0)
        return !error_ && open();
    if (!open() || error_)
        return 0;
    // A limit bounds writes too: a record may never spill into the next block.
    if (!limits_.empty() && !rwbytes::fits(static_cast<std::uint64_t>(offset_), n, limits_.back())) {
        error_ = 1;
        return 0;
    }
    if (buffered_) {
        if (!writable_) {
            error_ = 1;
            return 0;
        }
        const auto at = static_cast<std::size_t>(offset_);
        if (!rwbytes::fits(at, n, maxImageBytes)) {
            error_ = 1;
            return 0;
        }
        if (at + n > image_.size()) {
            const std::size_t old = image_.size();
            image_.resize(at + n);
            if (at > old) // a write past the end: the gap reads as zeros, as on disk
                std::memset(image_.data() + old, 0, at - old);
        }
        std::memcpy(image_.data() + at, p, n);
        dirtyBegin_ = dirtyEnd_ > dirtyBegin_ ? std::min(dirtyBegin_, at) : at;
        dirtyEnd_ = std::max(dirtyEnd_, at + n);
        offset_ += static_cast<RWoffset>(n);
        extent_ = std::max(extent_, offset_);
        return 1;
    }
    switchTo(opWrite);
    std::size_t put = std::fwrite(p, 1, n, fp_);
    offset_ += static_cast<RWoffset>(put);
    extent_ = std::max(extent_, offset_);
    if (put != n) {
        error_ = 1;
        return 0;
    }
    return 1;
}

RWBoolean RWFile::Read(char* p, std::size_t n)
{
    return readRaw(p, n);
}

RWBoolean RWFile::Read(std::uint8_t* p, std::size_t n)
{
    return readRaw(p, n);
}

template <typename T> static RWBoolean readArray(RWFile& f, T* p, std::size_t n)
{
    if (!f.checkCount(n, sizeof(T))) {
        std::fill(p, p + n, T{});
        return 0;
    }
    // The stored form is little-endian: on such a host the values are the
    // bytes, read in one go.
    if constexpr (std::endian::native == std::endian::little)
        return n == 0 || f.Read(reinterpret_cast<char*>(p), n * sizeof(T));
    RWBoolean ok = 1;
    for (std::size_t i = 0; i < n; ++i)
        ok &= f.Read(p[i]);
    return ok;
}

RWBoolean RWFile::Read(std::int16_t* p, std::size_t n)
{
    return readArray(*this, p, n);
}

RWBoolean RWFile::Read(std::uint16_t* p, std::size_t n)
{
    return readArray(*this, p, n);
}

RWBoolean RWFile::Read(std::int32_t* p, std::size_t n)
{
    return readArray(*this, p, n);
}

RWBoolean RWFile::Read(std::uint32_t* p, std::size_t n)
{
    return readArray(*this, p, n);
}

RWBoolean RWFile::Read(float* p, std::size_t n)
{
    return readArray(*this, p, n);
}

// A limit stops it where it stopped.
template <typename T> RWBoolean RWFile::writeValues(const T* p, std::size_t n)
{
    RWBoolean ok = 1;
    for (std::size_t i = 0; i < n && ok; ++i)
        ok = Write(p[i]);
    return ok;
}

template RWBoolean RWFile::writeValues(const std::int16_t*, std::size_t);
template RWBoolean RWFile::writeValues(const std::uint16_t*, std::size_t);
template RWBoolean RWFile::writeValues(const std::int32_t*, std::size_t);
template RWBoolean RWFile::writeValues(const std::uint32_t*, std::size_t);
template RWBoolean RWFile::writeValues(const float*, std::size_t);

RWBoolean RWFile::nextBytesEqual(const void* bytes, std::size_t n)
{
    if (!open() || error_ || n > remaining())
        return 0;
    const auto here = static_cast<std::size_t>(offset_);
    if (buffered_)
        return std::memcmp(image_.data() + here, bytes, n) == 0;
    const RWoffset start = offset_;
    std::vector<std::uint8_t> next(n);
    const RWBoolean read = readRaw(next.data(), n);
    const RWBoolean back = SeekTo(start);
    return read && back && std::memcmp(next.data(), bytes, n) == 0;
}

RWBoolean RWFile::SeekTo(RWoffset offset)
{
    if (!open() || offset < 0)
        return 0;
    if (buffered_) {
        offset_ = offset;
        return 1;
    }
    if (std::fseek(fp_, static_cast<long>(offset), SEEK_SET) != 0)
        return 0;
    offset_ = offset;
    lastOp_ = opNone;
    return 1;
}

RWBoolean RWFile::SeekToEnd()
{
    if (open() && buffered_) {
        offset_ = extent_;
        return 1;
    }
    if (!fp_ || std::fseek(fp_, 0, SEEK_END) != 0)
        return 0;
    long pos = std::ftell(fp_);
    if (pos < 0)
        return 0;
    offset_ = pos;
    extent_ = std::max<RWoffset>(extent_, pos);
    lastOp_ = opNone;
    return 1;
}

RWBoolean RWFile::Eof()
{
    return !open() || offset_ >= size();
}

RWBoolean RWFile::Erase()
{
    if (!open())
        return 0;
    if (buffered_) {
        image_.clear();
        dirtyBegin_ = dirtyEnd_ = 0;
    }
    if (memory_) {
        extent_ = 0;
        return SeekTo(0);
    }
    std::fflush(fp_);
    if (::ftruncate(fileno(fp_), 0) != 0)
        return 0;
    extent_ = 0;
    return SeekTo(0);
}

RWBoolean RWFile::Flush()
{
    // A seek pushes buffered bytes out too; when that failed the stream
    // keeps its error, and the data is lost all the same.
    if (memory_) {
        dirtyBegin_ = dirtyEnd_ = 0;
        return !error_;
    }
    if (fp_ && buffered_ && !writeBack())
        return 0;
    return fp_ && std::fflush(fp_) == 0 && !std::ferror(fp_);
}
