/*
 * Turns a PBM image, plain (P1) or raw (P4), into a 1-bit GBitmap. readPbmFile() loads a regular
 * file within the size limit and hands its bytes to decodePbm(), which can also be called on bytes
 * already in memory. The decoder reads the header through Scanner, checks the sizes against the
 * data left, and only then allocates and fills the rows. Both functions return an empty string on
 * success and a message otherwise, and `out` is assigned only at the very end, so a refused image
 * leaves it as it was.
 */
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

namespace renderer {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A cursor over the image's bytes. peek() and advance() check no bounds, so callers ask atEnd()
// first or know the bytes are there; left() relies on at_ never passing the end.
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
    // Skips white space and comments, then reads a decimal number. A seventh digit is refused,
    // leading zeros included, so the value stays at or below 999999 and cannot overflow; no digit
    // at all is refused too.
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

std::string decodePbm(std::string_view data, GBitmap& out, PbmPalette palette)
{
    if (data.size() > maxPbmBytes)
        return "the image is too large";
    if (data.size() < 2 || data[0] != 'P' || (data[1] != '1' && data[1] != '4'))
        return "not a PBM image";
    const bool binary = data[1] == '4';
    Scanner in(data);
    in.advance();
    in.advance();
    std::uint32_t width = 0, height = 0;
    // The bounds go into signed 16-bit fields further down, hence the limit of 32767 on each side.
    if (!in.number(width) || !in.number(height) || width == 0 || height == 0 || width > 32767 ||
        height > 32767)
        return "bad PBM size";
    // Rows are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes.
    const std::uint32_t rowBytes = (width + 7) / 8;
    const std::uint64_t size = std::uint64_t{rowBytes} * height;
    if (size > maxPbmBytes)
        return "the image is too large";
    // Short data is refused before the rows are allocated: a raw row takes
    // its bytes, a plain pixel at least one byte.
    if (binary) {
        // Exactly one white-space byte separates the height from the rows.
        if (in.atEnd() || !isSpace(in.peek()))
            return "the PBM image is short";
        in.advance();
        if (in.left() < size)
            return "the PBM image is short";
    } else if (in.left() < std::uint64_t{width} * height) {
        return "the PBM image is short";
    }
    // The buffer starts zeroed because the plain branch only sets the black pixels' bits.
    std::unique_ptr<std::uint8_t[]> bits(new std::uint8_t[size]());
    if (binary) {
        std::copy_n(data.data() + in.at(), size, bits.get());
    } else {
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                // Plain pixels need no space between them, so "0110" is four pixels. Comments may
                // have used up bytes counted earlier, so the end is checked again for each pixel.
                in.skip();
                if (in.atEnd() || (in.peek() != '0' && in.peek() != '1'))
                    return "the PBM image is short";
                // The leftmost pixel is the highest bit: x = 10 lands in byte 1 of its row with
                // the mask 0x80 >> 2 = 0x20.
                if (in.peek() == '1')
                    bits[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
                in.advance();
            }
    }
    GBitmapDescription d;
    d.ownsBits = 1;
    // The unique_ptr gives the buffer up here, and ownsBits tells the description that the bits
    // belong to it.
    d.bits = bits.release();
    d.byteSize = static_cast<std::uint32_t>(size);
    d.bounds = GRect(0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
    d.bitsPerPixel = 1;
    // Without a palette every bit is turned, so white becomes 1 and black 0: a byte 0xA0 is stored
    // as 0x5F.
    if (palette == PbmPalette::withPalette) {
        d.palette = new GPaletteTable(); // 0 white, 1 black: the PBM meaning
    } else {
        // Padding bits turn too; nothing reads them.
        for (std::uint64_t i = 0; i < size; ++i)
            d.bits[i] = static_cast<std::uint8_t>(~d.bits[i]);
    }
    out = GBitmap(d);
    return {};
}

std::string readPbmFile(const std::string& path, GBitmap& out, PbmPalette palette)
{
    // Non-blocking, so opening a FIFO without a writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return "cannot read the image " + path + ": " + std::strerror(errno);
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Asking the open descriptor, not the path, makes sure the file checked is the file read.
    if (::fstat(fd, &info) != 0)
        return "cannot read the image " + path + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "the image " + path + " is not a regular file";
    if (static_cast<std::uint64_t>(info.st_size) > maxPbmBytes)
        return "the image " + path + " is too large";
    // The file may grow while it is read: one byte past the limit tells.
    std::string data(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t got = 0;
    // The spare byte lets a file of unchanged size reach its end without growing the buffer. A
    // full buffer doubles up to maxPbmBytes + 1; once that is full too, the loop ends and the size
    // test below refuses the file.
    while (got < data.size()) {
        const ::ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return "cannot read the image " + path + ": " + std::strerror(errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got == data.size() && data.size() <= maxPbmBytes)
            data.resize(std::min<std::uint64_t>(data.size() * 2, maxPbmBytes + 1));
    }
    if (got > maxPbmBytes)
        return "the image " + path + " is too large";
    // Cuts the unused zero bytes off, which the decoder would otherwise count as image data.
    data.resize(got);
    return decodePbm(data, out, palette);
}

} // namespace renderer
