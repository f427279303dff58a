#include "PbmImage.h"

#include "GBitmapDescription.h"
#include "GPaletteTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace jobtext {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

class Scanner {
public:
    explicit Scanner(std::string_view data) : data_(data) {}

    // White space and '#' comments up to the end of their line.
    void skip()
    {
        while (at_ < data_.size()) {
            if (data_[at_] == '#')
                while (at_ < data_.size() && data_[at_] != '\n')
                    ++at_;
            else if (isSpace(data_[at_]))
                ++at_;
            else
                break;
        }
    }
    bool number(std::uint32_t& v)
    {
        skip();
        v = 0;
        std::size_t digits = 0;
        while (at_ < data_.size() && data_[at_] >= '0' && data_[at_] <= '9') {
            if (++digits > 6)
                return false;
            v = v * 10 + static_cast<std::uint32_t>(data_[at_++] - '0');
        }
        return digits > 0;
    }
    std::size_t at() const noexcept { return at_; }
    void advance() noexcept { ++at_; }
    bool atEnd() const noexcept { return at_ >= data_.size(); }
    char peek() const noexcept { return data_[at_]; }
    std::size_t left() const noexcept { return data_.size() - at_; }

private:
    std::string_view data_;
    std::size_t at_ = 0;
};

} // namespace

namespace {

struct PbmHeader {
    bool binary = false;
    std::uint32_t width = 0, height = 0, rowBytes = 0;
    std::uint64_t size = 0;   ///< bytes of the bitmap's rows
    std::size_t rows = 0;     ///< where the rows (P4) or pixels (P1) begin
};

// The magic number, size and (P4) the one white-space byte before the rows.
std::string parseHeader(std::string_view data, PbmHeader& h)
{
    if (data.size() < 2 || data[0] != 'P' || (data[1] != '1' && data[1] != '4'))
        return "not a PBM image";
    h.binary = data[1] == '4';
    Scanner in(data);
    in.advance();
    in.advance();
    if (!in.number(h.width) || !in.number(h.height) || h.width == 0 || h.height == 0 || h.width > 32767 ||
        h.height > 32767)
        return "bad PBM size";
    h.rowBytes = (h.width + 7) / 8;
    h.size = std::uint64_t{h.rowBytes} * h.height;
    if (h.size > maxPbmBytes)
        return "the image is too large";
    if (h.binary) {
        // Exactly one white-space byte separates the height from the rows.
        if (in.atEnd() || !isSpace(in.peek()))
            return "the PBM image is short";
        in.advance();
    }
    h.rows = in.at();
    return {};
}

// Hands rows the caller filled (all of them) to `out`, as the palette asks.
void finish(std::unique_ptr<std::uint8_t[]> bits, const PbmHeader& h, GBitmap& out, PbmPalette palette)
{
    GBitmapDescription d;
    d.ownsBits = 1;
    d.bits = bits.release();
    d.byteSize = static_cast<std::uint32_t>(h.size);
    d.bounds = GRect(0, 0, static_cast<std::int16_t>(h.width), static_cast<std::int16_t>(h.height));
    d.bitsPerPixel = 1;
    if (palette == PbmPalette::withPalette) {
        d.palette = new GPaletteTable(); // 0 white, 1 black: the PBM meaning
    } else {
        // Padding bits turn too; nothing reads them.
        for (std::uint64_t i = 0; i < h.size; ++i)
            d.bits[i] = static_cast<std::uint8_t>(~d.bits[i]);
    }
    out = GBitmap(d);
}

// Reads until `size` bytes or the end of the file; how many, or -1 (errno).
::ssize_t readFully(int fd, void* into, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ::ssize_t n = ::read(fd, static_cast<char*>(into) + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<::ssize_t>(got);
}

} // namespace

std::string decodePbm(std::string_view data, GBitmap& out, PbmPalette palette)
{
    if (data.size() > maxPbmBytes)
        return "the image is too large";
    PbmHeader h;
    if (std::string why = parseHeader(data, h); !why.empty())
        return why;
    // Short data is refused before the rows are allocated: a raw row takes
    // its bytes, a plain pixel at least one byte.
    const std::size_t left = data.size() - h.rows;
    if (h.binary ? left < h.size : left < std::uint64_t{h.width} * h.height)
        return "the PBM image is short";
    std::unique_ptr<std::uint8_t[]> bits;
    if (h.binary) {
        // Every byte is copied over: no zero fill first.
        bits.reset(new std::uint8_t[h.size]);
        std::copy_n(data.data() + h.rows, h.size, bits.get());
    } else {
        bits.reset(new std::uint8_t[h.size]());
        Scanner in(data.substr(h.rows));
        for (std::uint32_t y = 0; y < h.height; ++y)
            for (std::uint32_t x = 0; x < h.width; ++x) {
                in.skip();
                if (in.atEnd() || (in.peek() != '0' && in.peek() != '1'))
                    return "the PBM image is short";
                if (in.peek() == '1')
                    bits[y * h.rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
                in.advance();
            }
    }
    finish(std::move(bits), h, out, palette);
    return {};
}

std::string readPbmFile(const std::string& path, GBitmap& out, PbmPalette palette)
{
    // Non-blocking, so opening a FIFO without a writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return "cannot read the image " + path + ": " + std::strerror(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return "cannot read the image " + path + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "the image " + path + " is not a regular file";
    if (static_cast<std::uint64_t>(info.st_size) > maxPbmBytes)
        return "the image " + path + " is too large";
    const auto failed = [&path] { return "cannot read the image " + path + ": " + std::strerror(errno); };

    // The head of the file: a raw image's rows then go straight into the
    // bitmap's own buffer, with no copy of the file and no zero fill.
    char head[4096];
    const ::ssize_t headBytes = readFully(fd, head, sizeof head);
    if (headBytes < 0)
        return failed();
    const std::string_view first(head, static_cast<std::size_t>(headBytes));
    if (first.size() < sizeof head)
        return decodePbm(first, out, palette); // the whole file
    PbmHeader h;
    if (parseHeader(first, h).empty() && h.binary && h.rows < first.size()) {
        std::unique_ptr<std::uint8_t[]> bits(new std::uint8_t[h.size]);
        const std::size_t have = std::min<std::uint64_t>(first.size() - h.rows, h.size);
        std::copy_n(first.data() + h.rows, have, bits.get());
        const ::ssize_t more = readFully(fd, bits.get() + have, h.size - have);
        if (more < 0)
            return failed();
        if (have + static_cast<std::size_t>(more) < h.size)
            return "the PBM image is short";
        finish(std::move(bits), h, out, palette);
        return {};
    }

    // A plain image, or a header longer than the head: the whole file. It
    // may grow while it is read: one byte past the limit tells.
    std::string data(first);
    data.resize(std::max<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, data.size() * 2));
    std::size_t got = first.size();
    while (got < data.size()) {
        const ::ssize_t n = readFully(fd, data.data() + got, data.size() - got);
        if (n < 0)
            return failed();
        got += static_cast<std::size_t>(n);
        if (got < data.size())
            break;
        if (data.size() > maxPbmBytes)
            break;
        data.resize(std::min<std::uint64_t>(data.size() * 2, maxPbmBytes + 1));
    }
    if (got > maxPbmBytes)
        return "the image " + path + " is too large";
    data.resize(got);
    return decodePbm(data, out, palette);
}

} // namespace jobtext
