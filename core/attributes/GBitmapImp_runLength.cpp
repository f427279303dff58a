// Decoding of 4-bit and 8-bit run-length bits (the encodings of the Windows
// bitmap format) into plain rows. The data come from the application, so
// every read is checked against the byte size and every write against the
// output buffer.
#include "GBitmapImp.h"

#include <cstring>
#include <new>

namespace {

class RunLengthDecoder {
public:
    RunLengthDecoder(std::uint8_t* out, std::uint64_t outSize, std::uint32_t stride, std::int32_t width,
                     std::int32_t height, bool fourBits) noexcept
        : out_(out), outSize_(outSize), stride_(stride), width_(width), height_(height), four_(fourBits)
    {
    }

    void run(const std::uint8_t* in, std::uint32_t size) noexcept
    {
        std::uint32_t pos = 0;
        while (y_ < height_ && size - pos >= 2) {
            const std::uint8_t count = in[pos];
            const std::uint8_t value = in[pos + 1];
            pos += 2;
            if (count != 0) {
                // A repeated pair; 4-bit data alternate its two nibbles.
                for (std::uint32_t i = 0; i < count && y_ < height_; ++i)
                    put(four_ ? ((i & 1) ? value & 0x0F : value >> 4) : value);
                continue;
            }
            switch (value) {
            case 0: // end of row
                if (x_ != 0)
                    nextRow();
                break;
            case 1: // end of bitmap
                return;
            case 2: { // move down dy, then right dx
                if (size - pos < 2)
                    return;
                const std::int64_t dx = in[pos];
                const std::int64_t dy = in[pos + 1];
                pos += 2;
                const std::int64_t x = x_ + dx;
                const std::int64_t y = y_ + dy + x / width_;
                x_ = static_cast<std::int32_t>(x % width_);
                y_ = static_cast<std::int32_t>(y < height_ ? y : height_);
                break;
            }
            default: { // literal pixels, padded to an even length
                const std::uint32_t bytes = four_ ? (value + 1u) / 2 : value;
                for (std::uint32_t i = 0; i < value && y_ < height_; ++i) {
                    const std::uint32_t at = pos + (four_ ? i / 2 : i);
                    if (at >= size)
                        return;
                    put(four_ ? ((i & 1) ? in[at] & 0x0F : in[at] >> 4) : in[at]);
                }
                pos += bytes + (bytes & 1);
                if (pos > size)
                    return;
                break;
            }
            }
        }
    }

private:
    void nextRow() noexcept
    {
        x_ = 0;
        ++y_;
    }

    void put(std::uint32_t pixel) noexcept
    {
        const std::uint64_t at =
            static_cast<std::uint64_t>(y_) * stride_ + static_cast<std::uint64_t>(four_ ? x_ / 2 : x_);
        if (at < outSize_) {
            if (!four_)
                out_[at] = static_cast<std::uint8_t>(pixel);
            else if (x_ & 1)
                out_[at] = static_cast<std::uint8_t>((out_[at] & 0xF0) | (pixel & 0x0F));
            else
                out_[at] = static_cast<std::uint8_t>((out_[at] & 0x0F) | (pixel << 4));
        }
        if (++x_ >= width_)
            nextRow();
    }

    std::uint8_t* out_;
    std::uint64_t outSize_;
    std::uint32_t stride_;
    std::int32_t width_;
    std::int32_t height_;
    bool four_;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
};

} // namespace

void GBitmapImp::decodeRunLength()
{
    const std::int32_t w = width();
    const std::int32_t h = height();
    // One spare row, as the rows were always sized; nothing is written there.
    const std::uint64_t size =
        h >= 0 ? static_cast<std::uint64_t>(stride_) * (static_cast<std::uint64_t>(h) + 1) : 0;
    std::uint8_t* out = nullptr;
    if (size > 0 && size <= 0xFFFFFFFFu) {
        out = new (std::nothrow) std::uint8_t[size];
        if (out) {
            std::memset(out, 0, size);
            if (w > 0 && h > 0 && bits_)
                RunLengthDecoder(out, size, stride_, w, h, compression_ == 1).run(bits_, byteSize_);
        }
    }
    freeBits();
    bits_ = out;
    byteSize_ = out ? static_cast<std::uint32_t>(size) : 0;
    ownsBits_ = 1;
    compression_ = 0;
}
