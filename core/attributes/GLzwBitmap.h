#pragma once
// Making an LZW-packed bitmap plain: its bits are a 32-bit little-endian
// expanded size and then the LZW stream. expandedLzwBitmap is the one rule
// the printer languages and the journal share; the pieces below it serve
// callers that still unpack by hand.

#include "GBitmap.h"

#include <cstdint>
#include <memory>
#include <streambuf>

class GBitmapImp;

/// The plain copy of an LZW-packed bitmap: rows aligned to 4 bytes, with
/// the packed bitmap's bounds, depth, planes, channel order, palette,
/// orientation and masks. A null handle when the packing does not hold:
/// fewer than 4 bytes of bits, an empty or oversized picture (over 2 GB),
/// a declared size of 0 or past what the bounds and depth need, a stream
/// the codec refuses (bad codes or widths, no end code), or one that gives
/// more or fewer bytes than declared. Rows a smaller declared size leaves
/// out stay 0. The stream is untrusted: nothing is read or written outside
/// the bits and the new rows.
GBitmap expandedLzwBitmap(const GBitmap& packed);

/// A read-only stream over bytes in memory.
class GByteSpanBuf : public std::streambuf {
public:
    GByteSpanBuf(const std::uint8_t* data, std::size_t size);
};

/// A stream into a block of fixed capacity; a put past its end fails, so
/// hostile data cannot overrun the block.
class GBoundedByteBuf : public std::streambuf {
public:
    GBoundedByteBuf(std::uint8_t* data, std::size_t capacity);
    std::size_t written() const { return static_cast<std::size_t>(pptr() - pbase()); }

protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

/// The expanded size the bits declare; 0 without bits or with fewer than 4.
std::uint32_t lzwDeclaredSize(const GBitmapImp& imp);

/// The bytes `imp`'s rows take when plain with rows aligned to 4 bytes
/// (all planes); 0 for an empty bitmap.
std::uint64_t plainSizeAligned4(const GBitmapImp& imp);

/// Expands the LZW stream that follows the declared size into `out`.
/// False without at least 4 bytes of bits or when the codec fails.
bool expandLzwBits(const GBitmapImp& imp, std::streambuf& out);

/// A plain (uncompressed) bitmap with `imp`'s bounds, depth, planes, channel
/// order, palette (copied), orientation and masks over `bits` (taken), of
/// `size` bytes in rows aligned to `rowAlignment`. `keepBands` also carries
/// the band layout over.
GBitmap plainBitmapLike(const GBitmapImp& imp, std::unique_ptr<std::uint8_t[]> bits, std::uint32_t size,
                        std::uint8_t rowAlignment, bool keepBands);
