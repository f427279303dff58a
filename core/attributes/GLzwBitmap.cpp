/*
 * Turns an LZW-packed bitmap into a plain one. expandedLzwBitmap checks the declared size against
 * the geometry, expands the stream into a bounded block, and hands the block to plainBitmapLike,
 * which copies the remaining properties. Any failed step yields an empty handle.
 */
#include "GLzwBitmap.h"

#include "GBitmapDescription.h"
#include "GBitmapImp.h"
#include "GLzwCodec.h"
#include "GPaletteTable.h"

#include <algorithm>
#include <istream>
#include <new>
#include <ostream>

GByteSpanBuf::GByteSpanBuf(const std::uint8_t* data, std::size_t size)
{
    // setg takes non-const pointers, though this buffer is only read from.
    char* p = const_cast<char*>(reinterpret_cast<const char*>(data));
    setg(p, p, p + size);
}

GBoundedByteBuf::GBoundedByteBuf(std::uint8_t* data, std::size_t capacity)
{
    char* p = reinterpret_cast<char*>(data);
    setp(p, p + capacity);
}

std::uint32_t lzwDeclaredSize(const GBitmapImp& imp)
{
    const std::uint8_t* p = imp.bits();
    if (!p || imp.bitsSize() < 4)
        return 0;
    // Each byte is widened before shifting; bytes 10 27 00 00 in hex give 0x2710, or 10000.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint64_t plainSizeAligned4(const GBitmapImp& imp)
{
    const std::uint64_t width = imp.width() > 0 ? static_cast<std::uint64_t>(imp.width()) : 0;
    const std::uint64_t height = imp.height() > 0 ? static_cast<std::uint64_t>(imp.height()) : 0;
    // Rounds each row up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32
    // = 8 words, so 32 bytes.
    const std::uint64_t stride = (width * imp.storedBitsPerPixel() + 31) / 32 * 4;
    // A plane count of 0 counts as one plane.
    return stride * height * std::max<std::uint8_t>(imp.planes(), 1);
}

bool expandLzwBits(const GBitmapImp& imp, std::streambuf& out)
{
    if (!imp.bits() || imp.bitsSize() < 4)
        return false;
    GByteSpanBuf inBuffer(imp.bits() + 4, imp.bitsSize() - 4);
    std::istream in(&inBuffer);
    std::ostream os(&out);
    GLzwCodec codec;
    return codec.expand(in, os);
}

GBitmap expandedLzwBitmap(const GBitmap& packed)
{
    const GBitmapImp* imp = packed.imp();
    if (!imp || !imp->isCompressed() || !imp->bits() || imp->bitsSize() < 4)
        return GBitmap();
    const std::uint64_t needed = plainSizeAligned4(*imp);
    const std::uint32_t declared = lzwDeclaredSize(*imp);
    // The upper limit also keeps the later cast of needed to 32 bits lossless.
    if (needed == 0 || needed > 0x7FFFFFFFu || declared == 0 || declared > needed)
        return GBitmap();
    std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow) std::uint8_t[needed]);
    if (!bits)
        return GBitmap();
    std::fill_n(bits.get(), needed, std::uint8_t{0});
    // The capacity is the declared size, not the allocated one, so surplus output fails, and the
    // written() test below catches a stream that ends short.
    GBoundedByteBuf out(bits.get(), declared);
    if (!expandLzwBits(*imp, out) || out.written() != declared)
        return GBitmap();
    return plainBitmapLike(*imp, std::move(bits), static_cast<std::uint32_t>(needed), 4, false);
}

GBitmap plainBitmapLike(const GBitmapImp& imp, std::unique_ptr<std::uint8_t[]> bits, std::uint32_t size,
                        std::uint8_t rowAlignment, bool keepBands)
{
    GBitmapDescription d;
    d.ownsBits = 1;
    // Ownership passes from the unique_ptr to the description, which ownsBits marks as the owner.
    d.bits = bits.release();
    d.byteSize = size;
    d.rowAlignment = rowAlignment;
    d.bounds = imp.bounds();
    d.bitsPerPixel = imp.storedBitsPerPixel();
    d.planes = imp.planes();
    d.channelOrder = imp.channelOrder();
    d.compression = 0;
    d.palette = imp.palette() ? new GPaletteTable(*imp.palette()) : nullptr;
    d.bottomUp = imp.isBottomUp();
    d.masksGiven = imp.hasMasks();
    d.redMask = imp.redMask();
    d.greenMask = imp.greenMask();
    d.blueMask = imp.blueMask();
    if (keepBands) {
        d.bandStep = imp.bandStep();
        d.rowsPerBand = imp.rowsPerBand();
        d.bandExtra = imp.bandExtra();
    }
    return GBitmap(d);
}
