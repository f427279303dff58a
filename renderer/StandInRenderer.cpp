/*
 * Draws and measures glyphs in two ways: an artificial pattern computed from code and size, and
 * real glyphs drawn by FreeType from font files in memory. Real drawing goes through
 * drawFaceGlyph, which borrows a face from a process-wide cache under that cache's lock; the
 * rasterizer and the glyph source made from drawn widths both use it. The rasterizer remembers the
 * size and pool handle it was last given, and its glyphBox measures with them, so a size must be
 * set before a box is asked for. The font makers fill a metrics record from the font file, attach
 * a source of advances and pass size and handle on to the rasterizer. The registration object has
 * to live as long as saved objects are to be restored through the class factory.
 */
#include "StandInRenderer.h"

#include "GBitmapFont.h"
#include "GDataBuffer.h"
#include "GFontInfo.h"
#include "GFontRequest.h"
#include "GStoredFields.h"
#include "GTTFont.h"
#include "GUnicodeConverter.h"
#include "RWByteOrder.h"
#include "SfntDirectory.h"
#include "SfntOutlineReader.h"
#include "SfntSubset.h"
#include "SfntTables.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace renderer {

namespace {

// Turns a computed size into whole pixels from 1 to maxExtent, dropping the fraction. NaN, the one
// value unequal to itself, gives 1: clamp would let it through, and casting it to an integer is
// undefined.
std::int32_t extent(double v) noexcept
{
    if (!(v == v))
        return 1;
    return static_cast<std::int32_t>(
        std::clamp(std::trunc(v), 1.0, double(PatternGlyphRasterizer::maxExtent)));
}

// The leftmost pixel is the top bit of its byte, so column 10 sets 0x20 in the row's second byte.
// The caller keeps row and col inside the bitmap.
void setPixel(std::uint8_t* bits, std::uint32_t rowBytes, std::int32_t row, std::int32_t col)
{
    bits[static_cast<std::size_t>(row) * rowBytes + static_cast<std::size_t>(col) / 8] |=
        static_cast<std::uint8_t>(0x80u >> (col % 8));
}

} // namespace

// Works out the pattern's metrics and, only when `bits` is given, its pixels, so that glyphBox and
// renderGlyph share one size rule. The byte count is returned either way, and the array put in
// `*bits` passes to the caller.
std::uint32_t PatternGlyphRasterizer::draw(std::uint16_t code, float angle, std::int32_t height, float xScale,
                                           float yScale, GGlyphMetrics& metrics, std::uint8_t** bits)
{
    // A zero, negative or NaN scale fails the comparison and counts as 1.
    const double ys = yScale > 0 ? yScale : 1.0;
    const double xs = xScale > 0 ? xScale : 1.0;
    std::int32_t rows = extent(std::fabs(double(height)) * ys);
    // Half the height plus the code modulo 5, so neighbouring codes differ in width: at height 20
    // and scale 1, code 65 is 10 pixels wide and code 66 is 11.
    std::int32_t width = extent((std::fabs(double(height)) / 2 + code % 5) * xs);
    // Only 90 and 270 degrees swap the sides; at any other angle the box stays as it is upright.
    const bool sideways = angle == 90.0f || angle == 270.0f;
    if (sideways)
        std::swap(rows, width);
    // The box starts at the pen position and its top lies three quarters of the rows above the
    // baseline: 20 rows give 15.
    metrics = GGlyphMetrics{0, static_cast<std::int16_t>(rows * 3 / 4), static_cast<std::int16_t>(width),
                            static_cast<std::int16_t>(rows)};
    const std::uint32_t rowBytes = GGlyphMetrics::rowBytes(width);
    const std::uint32_t size = rowBytes * static_cast<std::uint32_t>(rows);
    if (!bits)
        return size;
    // The trailing () zeroes the array, which setPixel relies on because it only ever turns bits
    // on.
    auto* b = new std::uint8_t[size]();
    for (std::int32_t c = 0; c < width; ++c) {
        setPixel(b, rowBytes, 0, c);
        setPixel(b, rowBytes, rows - 1, c);
    }
    // Besides the left and right edges, each row gets one pixel of a diagonal. Since r stays below
    // rows, r * width / rows stays below width; the product is taken in 64 bits so it cannot
    // overflow.
    for (std::int32_t r = 0; r < rows; ++r) {
        setPixel(b, rowBytes, r, 0);
        setPixel(b, rowBytes, r, width - 1);
        setPixel(b, rowBytes, r, static_cast<std::int32_t>(std::int64_t{r} * width / rows));
    }
    // The code's bits go into the second row, lowest bit leftmost, so that codes with boxes of
    // equal size still look different: 0x41 sets columns 0 and 6. A narrow glyph drops the high
    // bits, and with two rows or fewer there is only frame.
    if (rows > 2)
        for (std::int32_t bit = 0; bit < 16 && bit < width; ++bit)
            if (code & (1u << bit))
                setPixel(b, rowBytes, 1, bit);
    *bits = b;
    return size;
}

// Draws afresh on every call; the cache flag decides only whether the result is also kept.
std::uint32_t PatternGlyphRasterizer::renderGlyph(std::uint32_t, std::uint16_t code, std::int32_t cache,
                                                  float angle, std::int32_t height, float xScale,
                                                  float yScale, GGlyphMetrics& metrics, GDataBuffer*& bitmap,
                                                  std::int32_t bold)
{
    ++renders_;
    std::uint8_t* bits = nullptr;
    std::uint32_t size = draw(code, angle, height, xScale, yScale, metrics, &bits);
    if (bold) {
        GDataBuffer* result = nullptr;
        embolden(bits, metrics.width, metrics.height, angle, xScale, yScale, height, metrics, size, result);
        bitmap = result;
    } else {
        bitmap = new GDataBuffer(bits, size, GDataBuffer::Ownership::owned);
    }
    GGlyphMetrics cached;
    // A code that already has stored metrics is not stored again. The store is given its own copy
    // of the bits, because `bitmap` goes to the caller; a glyph without bits is stored as metrics
    // with a null buffer.
    if (cache && !glyphMetrics(code, cached)) {
        GDataBuffer* kept = nullptr;
        if (size && bitmap->data()) {
            auto* copyOf = new std::uint8_t[size];
            std::memcpy(copyOf, bitmap->data(), size);
            kept = new GDataBuffer(copyOf, size, GDataBuffer::Ownership::owned);
        }
        putGlyph(code, kept, metrics);
    }
    return size;
}

// The request carries no size, so the box is that of a pattern 20 pixels high at scale 1. Passing
// null for the bits ends draw once the metrics are known.
std::int32_t PatternGlyphRasterizer::glyphBox(std::uint32_t, std::uint16_t code, float angle,
                                              GGlyphMetrics& metrics)
{
    draw(code, angle, 20, 1.0f, 1.0f, metrics, nullptr);
    return 1;
}

// ---- Real glyphs ------------------------------------------------------------------------

namespace {

// The tables FreeType draws a TrueType glyph with.
constexpr const char* drawnTables[] = {"OS/2", "VDMX", "cmap", "cvt ", "fpgm", "gasp", "glyf",
                                       "hdmx", "head", "hhea", "hmtx", "kern", "loca", "maxp",
                                       "name", "post", "prep", "vhea", "vmtx"};

// FreeType looks each table up through the whole directory, and checks
// the directory in time that grows with its square: a file padded with
// thousands of records costs it seconds. Such a file is handed over
// rebuilt from the tables FreeType draws with; a file with a usual
// directory as it is. Null when the padded directory is damaged.
FontBytes drawnFile(const FontBytes& font)
{
    constexpr std::uint16_t mostRecords = 256;
    // Only the table count at the head of the file is read here, so a usual font costs no
    // directory parse: 256 records pass through unchanged, 257 lead to a rebuild.
    if (sfnttables::parsePrefix<sfnttables::OffsetTable>(*font).fields.numTables.get() <= mostRecords)
        return font;
    const sfntdirectory::Directory directory = sfntdirectory::parse(*font);
    if (!directory.ok())
        return nullptr;
    // Tables the font lacks come back empty and are left out of the rebuilt file.
    std::vector<sfntsubset::Table> kept;
    for (const char* tag : drawnTables)
        if (const auto bytes = directory.bytes(*font, sfntsubset::tagOf(tag)); !bytes.empty())
            kept.push_back({sfntsubset::tagOf(tag), bytes});
    sfntsubset::Subset rebuilt = sfntsubset::build(kept);
    if (rebuilt.bytes.empty())
        return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(rebuilt.bytes));
}

// FreeType faces over font files in memory, shared by every rasterizer and
// glyph source. FreeType objects are not safe across threads: one lock
// covers all use of them.
class FaceCache {
public:
    FaceCache() = default;
    FaceCache(const FaceCache&) = delete;
    FaceCache& operator=(const FaceCache&) = delete;
    // Faces go before the library: FT_Done_FreeType also frees the faces still open, so closing
    // one afterwards would touch freed memory.
    ~FaceCache()
    {
        for (const Entry& e : faces_)
            if (e.face)
                FT_Done_Face(e.face);
        if (library_)
            FT_Done_FreeType(library_);
    }

    // Public because the lock must outlast the lookup: a caller holds it until it has finished
    // with the face and its glyph slot, which another call could otherwise overwrite or close.
    std::mutex mutex;

    // The face over `font`, kept open with the bytes; null when FreeType
    // cannot read it. A file FreeType refused is remembered as such, so
    // it is not read again for every character. The caller holds `mutex`.
    FT_Face face(const FontBytes& font)
    {
        // FreeType takes the length as a signed long, which has 32 bits on Windows; a larger size
        // would not survive the cast.
        if (!font || font->empty() || font->size() > static_cast<std::size_t>(LONG_MAX))
            return nullptr;
        // Fonts are told apart by the address of their bytes, not by content, so two copies of one
        // file take two entries.
        for (auto it = faces_.begin(); it != faces_.end(); ++it)
            if (it->bytes.get() == font.get()) {
                // Moves the hit to the back and keeps the order of the rest, so the front is the
                // face unused for longest.
                std::rotate(it, it + 1, faces_.end());
                return faces_.back().face;
            }
        // The library is opened on first need. A failure here is not remembered, so the next call
        // tries again.
        if (!library_ && FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return nullptr;
        }
        FT_Face face = nullptr;
        FontBytes drawn = drawnFile(font);
        // FreeType reads from this memory for as long as the face is open and makes no copy, which
        // is why the entry below holds on to `drawn`.
        if (!drawn ||
            FT_New_Memory_Face(library_, drawn->data(), static_cast<FT_Long>(drawn->size()), 0, &face) != 0)
            face = nullptr;
        // With eight entries held, a ninth font closes the one unused for longest. A face returned
        // earlier may therefore be gone after the next call, so no caller keeps one beyond its
        // lock.
        if (faces_.size() >= maxFaces) {
            if (faces_.front().face)
                FT_Done_Face(faces_.front().face);
            faces_.erase(faces_.begin());
        }
        faces_.push_back({font, std::move(drawn), face});
        return face;
    }

private:
    struct Entry {
        // The lookup key. Holding it keeps the address in use, so no other font can appear at it
        // while the entry exists.
        FontBytes bytes;
        FontBytes drawn; ///< what FreeType reads: `bytes`, or their tables rebuilt
        FT_Face face;    ///< null when FreeType refused the file
    };
    static constexpr std::size_t maxFaces = 8;
    FT_Library library_ = nullptr;
    std::vector<Entry> faces_;
};

// The cache is made on the first call, once even if threads race for it, and its faces are closed
// at process exit.
FaceCache& faceCache()
{
    static FaceCache cache;
    return cache;
}

// A zero, negative, infinite or NaN scale counts as 1.
double usableScale(float scale) noexcept
{
    return std::isfinite(scale) && scale > 0 ? double(scale) : 1.0;
}

// The turn as a 16.16 matrix; quarter turns exact.
FT_Matrix turn(double degrees) noexcept
{
    // In 16.16 fixed point 0x10000 is 1. Positive degrees turn counter-clockwise, as FreeType's y
    // axis points up: at 90 the matrix is 0, -1, 1, 0 and takes the point (1, 0) to (0, 1).
    FT_Fixed c = 0x10000, s = 0;
    if (degrees == 90) {
        c = 0;
        s = 0x10000;
    } else if (degrees == 180) {
        c = -0x10000;
    } else if (degrees == 270) {
        c = 0;
        s = -0x10000;
    } else if (degrees != 0) {
        const double r = degrees * std::acos(-1.0) / 180;
        c = std::lround(std::cos(r) * 0x10000);
        s = std::lround(std::sin(r) * 0x10000);
    }
    return FT_Matrix{c, -s, s, c};
}

// FreeType positions count 64 to a pixel. The division drops the fraction towards zero, so less
// than one pixel beyond the limit still passes; drawFaceGlyph checks the finished bitmap's size
// again.
bool fitsExtent(FT_Pos v) noexcept
{
    return v / 64 >= -StandInGlyphRasterizer::maxExtent && v / 64 <= StandInGlyphRasterizer::maxExtent;
}

} // namespace

// The encoding id of Windows code page 1252.
constexpr std::uint32_t windowsAnsi = 4;

// The file is read once per process, and a missing or empty one is remembered as null. The pointer
// returned is the same each time, which lets drawFaceGlyph recognise this face by comparing
// pointers.
FontBytes bitmapFaceBytes()
{
    static const FontBytes bytes = [] {
        FontBytes b = readFontFile(bitmapFacePath);
        return b && !b->empty() ? b : nullptr;
    }();
    return bytes;
}

// Draws one glyph in black and white, or stops at its advance when `wantBits` is false. True with
// no bits means a blank glyph such as a space. After false `out` is not to be used, since the
// advance may already have been filled in.
bool drawFaceGlyph(const FontBytes& font, std::uint16_t code, float angle, std::int32_t height, float xScale,
                   float yScale, DrawnGlyph& out, bool wantBits)
{
    out = DrawnGlyph{};
    // A negative height counts by its magnitude. Going to double first keeps the most negative
    // integer from overflowing.
    const double em = std::fabs(double(height));
    const double emX = em * usableScale(xScale), emY = em * usableScale(yScale);
    constexpr double limit = StandInGlyphRasterizer::maxExtent;
    // The em has to measure 1 to maxExtent pixels both ways, so height 0 is refused here, before
    // the lock is taken.
    if (!(emX >= 1 && emX <= limit && emY >= 1 && emY <= limit))
        return false;
    // Brings the angle into one positive turn, so that -90 becomes 270 and 450 becomes 90, which
    // turn() then matches exactly. An infinite or NaN angle counts as upright.
    double degrees = std::isfinite(angle) ? std::fmod(double(angle), 360.0) : 0.0;
    if (degrees < 0)
        degrees += 360;

    // Held until return: size, transform, charmap and glyph slot all belong to the shared face,
    // and the pixels are copied into `out` before the lock goes.
    std::lock_guard guard(faceCache().mutex);
    FT_Face face = faceCache().face(font);
    // The size is set on every call because a cached face still has the last caller's. At 72 dots
    // per inch a point is a pixel, so the em is passed in 64ths of a pixel.
    if (!face || FT_Set_Char_Size(face, std::lround(emX * 64), std::lround(emY * 64), 72, 72) != 0)
        return false;
    // The rendering module's own face has the Windows ANSI characters at
    // 0x80-0x9F (the euro, the quotes and dashes), where Unicode has only
    // control codes: its codes are Windows ANSI up to 0xFF.
    if (code >= 0x80 && code <= 0x9F && font == bitmapFaceBytes())
        if (GUnicodeConverter* converter = GUnicodeConverter::instance())
            code = converter->toUnicode(code, windowsAnsi);
    // Glyph 0, the .notdef shape, is drawn when no charmap fits or the face lacks the code. Symbol
    // fonts keep their 8-bit codes from 0xF000 on, so 0x41 is looked up there as 0xF041.
    FT_UInt glyph = 0;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0)
        glyph = FT_Get_Char_Index(face, code);
    else if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0)
        glyph = FT_Get_Char_Index(face, code < 0x100 ? 0xF000u | code : code);
    FT_Matrix matrix = turn(degrees);
    FT_Set_Transform(face, degrees == 0 ? nullptr : &matrix, nullptr);
    // Embedded bitmaps are passed over, because only an outline can be turned and have its reach
    // checked before drawing.
    const FT_Error loaded = FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP);
    // A transform stays on the face until replaced, so it is taken off at once, even after a
    // failed load; otherwise the next caller's glyph would be turned too.
    FT_Set_Transform(face, nullptr, nullptr);
    FT_GlyphSlot slot = face->glyph;
    if (loaded != 0 || slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    // The advance along the baseline: hinted whole pixels when upright.
    const double advance = degrees == 0 ? slot->advance.x / 64.0 : slot->linearHoriAdvance / 65536.0;
    if (!(std::fabs(advance) <= limit))
        return false;
    out.advance = static_cast<std::int32_t>(std::lround(advance));
    // Callers that want only widths leave here and pay for no drawing.
    if (!wantBits)
        return true;
    // A hostile outline may reach far outside its em: refuse before drawing.
    FT_BBox box;
    // The control box also takes in the curves' control points, so it is never smaller than the
    // outline and can be had without following the curves.
    FT_Outline_Get_CBox(&slot->outline, &box);
    if (!fitsExtent(box.xMin) || !fitsExtent(box.xMax) || !fitsExtent(box.yMin) || !fitsExtent(box.yMax))
        return false;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return false;
    const FT_Bitmap& b = slot->bitmap;
    if (b.rows == 0 || b.width == 0)
        return true; // a blank glyph: zero metrics, no rows
    const auto width = static_cast<std::int32_t>(b.width);
    const auto rows = static_cast<std::int32_t>(b.rows);
    // Bytes that hold pixels in each row: 17 pixels take 3.
    const std::uint32_t used = (b.width + 7) / 8;
    // The copy below walks down the buffer by a positive pitch and reads `used` bytes from every
    // row, so a bitmap laid out otherwise is refused. The limits cover the placement as well as
    // the size.
    if (b.pixel_mode != FT_PIXEL_MODE_MONO || !b.buffer || b.pitch <= 0 ||
        static_cast<std::uint32_t>(b.pitch) < used || width > limit || rows > limit ||
        std::abs(slot->bitmap_left) > limit || std::abs(slot->bitmap_top) > limit)
        return false;
    out.metrics = GGlyphMetrics{static_cast<std::int16_t>(slot->bitmap_left),
                                static_cast<std::int16_t>(slot->bitmap_top), static_cast<std::int16_t>(width),
                                static_cast<std::int16_t>(rows)};
    // FreeType's row length may differ from the one used here, so the rows are copied one at a
    // time; bytes beyond `used` keep the zero from assign.
    const std::uint32_t rowBytes = GGlyphMetrics::rowBytes(width);
    out.bits.assign(std::size_t{rowBytes} * b.rows, 0);
    for (std::uint32_t r = 0; r < b.rows; ++r)
        std::memcpy(out.bits.data() + std::size_t{r} * rowBytes, b.buffer + std::size_t{r} * b.pitch, used);
    return true;
}

// Measured boxes need no clearing here, because the size is part of the stamp they are found by.
void StandInGlyphRasterizer::setSize(std::int32_t height, float xScale, float yScale) noexcept
{
    height_ = height;
    xScale_ = xScale;
    yScale_ = yScale;
}

// The 20 bytes are version, pool handle, height and the two scales, four bytes each. The sum has
// to change together with saveParts.
std::uint32_t StandInGlyphRasterizer::binaryStoreSize() const
{
    return GGlyphRasterizer::binaryStoreSize() + 20;
}

// One layout for both kinds of stream, in the order restoreParts reads it. Measured boxes are not
// stored; they are drawn again on demand.
template <typename Out> void StandInGlyphRasterizer::saveParts(Out& out) const
{
    GGlyphRasterizer::saveGuts(out);
    gstored::put(out, std::uint32_t{1});
    gstored::put(out, poolHandle_);
    gstored::put(out, height_);
    gstored::put(out, xScale_);
    gstored::put(out, yScale_);
}

// Everything is read into locals first, so a refused, short or differently versioned input leaves
// handle and size as they were.
template <typename In> void StandInGlyphRasterizer::restoreParts(In& in)
{
    GGlyphRasterizer::restoreGuts(in);
    std::uint32_t version = 0, handle = 0;
    std::int32_t height = 0;
    float xScale = 1.0f, yScale = 1.0f;
    if (restoreRefused() || !gstored::get(in, version) || version != 1 || !gstored::get(in, handle) ||
        !gstored::get(in, height) || !gstored::get(in, xScale) || !gstored::get(in, yScale))
        return;
    poolHandle_ = handle;
    setSize(height, xScale, yScale);
}

void StandInGlyphRasterizer::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void StandInGlyphRasterizer::saveGuts(RWFile& f) const
{
    saveParts(f);
}

void StandInGlyphRasterizer::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void StandInGlyphRasterizer::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

// Picks the font file to draw from. A handle the pool knows gives its own file and is remembered;
// handle 0 means the remembered one. An unknown handle clears the memory, so that later calls with
// 0 get the module's own face as well, which is also the answer whenever nothing else is found.
FontBytes StandInGlyphRasterizer::fontFor(std::uint32_t fontHandle)
{
    // Only StandInFontFilePool can give out font bytes; with another kind of pool, or none, the
    // module's own face is used.
    auto* pool = dynamic_cast<StandInFontFilePool*>(GFontFilePool::instance());
    if (fontHandle != 0) {
        poolHandle_ = 0;
        if (FontBytes bytes = pool ? pool->fontBytes(fontHandle) : nullptr) {
            poolHandle_ = fontHandle;
            return bytes;
        }
    } else if (poolHandle_ != 0 && pool) {
        if (FontBytes bytes = pool->fontBytes(poolHandle_))
            return bytes;
    }
    return bitmapFaceBytes();
}

// Answers from the glyph store when it has the code, else draws, emboldens on request and stores
// on request. A store hit returns before setSize and fontFor, so it leaves the remembered size and
// handle alone.
std::uint32_t StandInGlyphRasterizer::renderGlyph(std::uint32_t fontHandle, std::uint16_t code,
                                                  std::int32_t cache, float angle, std::int32_t height,
                                                  float xScale, float yScale, GGlyphMetrics& metrics,
                                                  GDataBuffer*& bitmap, std::int32_t bold)
{
    metrics = GGlyphMetrics{};
    bitmap = nullptr;
    GDataBuffer* view = nullptr;
    if (glyph(code, view, metrics)) {
        // The buffer returned by glyph() is released at the end of this branch, so the caller gets
        // a copy of its bytes. A stored glyph without bits becomes an empty buffer, not a null
        // one.
        const std::unique_ptr<GDataBuffer> held(view);
        const std::uint32_t size = view && view->data() ? view->length() : 0;
        std::uint8_t* bits = size ? new std::uint8_t[size] : nullptr;
        if (size)
            std::memcpy(bits, view->data(), size);
        bitmap = new GDataBuffer(bits, size, GDataBuffer::Ownership::owned);
        return size;
    }
    // Recorded before drawing, so glyphBox measures at this size even if the drawing fails.
    setSize(height, xScale, yScale);
    DrawnGlyph drawn;
    const FontBytes font = fontFor(fontHandle);
    // Failure leaves `bitmap` null. A blank glyph also returns 0 but comes with an empty buffer,
    // so the pointer tells the two apart.
    if (!font || !drawFaceGlyph(font, code, angle, height, xScale, yScale, drawn))
        return 0;
    metrics = drawn.metrics;
    auto size = static_cast<std::uint32_t>(drawn.bits.size());
    std::uint8_t* bits = size ? new std::uint8_t[size] : nullptr;
    if (size)
        std::memcpy(bits, drawn.bits.data(), size);
    if (bold && size) {
        GDataBuffer* result = nullptr;
        embolden(bits, metrics.width, metrics.height, angle, xScale, yScale, height, metrics, size, result);
        bitmap = result;
    } else {
        bitmap = new GDataBuffer(bits, size, GDataBuffer::Ownership::owned);
    }
    // What is kept is the finished bitmap, emboldening included, as a copy separate from the
    // caller's.
    if (cache) {
        GDataBuffer* kept = nullptr;
        if (size && bitmap && bitmap->data()) {
            auto* copyOf = new std::uint8_t[size];
            std::memcpy(copyOf, bitmap->data(), size);
            kept = new GDataBuffer(copyOf, size, GDataBuffer::Ownership::owned);
        }
        putGlyph(code, kept, metrics);
    }
    return size;
}

// Finds the boxes measured under `stamp`, or starts an empty set, and puts it at the front, where
// glyphBox looks first. The list runs from latest to oldest use, and a full one loses its last
// entry.
StandInGlyphRasterizer::KnownBoxes& StandInGlyphRasterizer::boxesFor(std::uint32_t fontHandle,
                                                                     const BoxStamp& stamp)
{
    auto found = std::find_if(known_.begin(), known_.end(), [&](const auto& k) { return k->stamp == stamp; });
    if (found == known_.end()) {
        if (known_.size() >= maxKnownFonts)
            known_.pop_back();
        auto made = std::make_unique<KnownBoxes>();
        made->stamp = stamp;
        // fontFor also updates poolHandle_, so it has to run before the handle is noted. A null
        // font is kept too, which spares later calls the search.
        made->font = fontFor(fontHandle);
        made->poolHandle = poolHandle_;
        known_.insert(known_.begin(), std::move(made));
        return *known_.front();
    }
    // Moves the found entry to the front and shifts those before it by one: A B C with C found
    // becomes C A B.
    std::rotate(known_.begin(), found, found + 1);
    // A known entry skips fontFor, so that call's effect on poolHandle_ is repeated here. Handle 0
    // leaves the memory as it is.
    if (fontHandle != 0)
        poolHandle_ = known_.front()->poolHandle;
    return *known_.front();
}

// Tries the glyph store, then the boxes measured before, and draws only when both lack the glyph.
// Returns 1 with the metrics, or 0 with zeroed metrics when the size is unset or the glyph cannot
// be drawn.
std::int32_t StandInGlyphRasterizer::glyphBox(std::uint32_t fontHandle, std::uint16_t code, float angle,
                                              GGlyphMetrics& metrics)
{
    if (glyphMetrics(code, metrics))
        return 1;
    metrics = GGlyphMetrics{};
    if (height_ == 0)
        return 0;
    // A back-end asks the box of every character it sends; drawing the
    // glyph each time would cost a hinting run per character. What was
    // drawn holds while the font asked for (a handle, or handle 0 for the
    // one last drawn), the pool's fonts and the size stay the same.
    const GFontFilePool* const pool = GFontFilePool::instance();
    // Handle 0 is replaced by the remembered handle, so both ways of asking for one font share an
    // entry. The generation changes when a font is registered, so boxes of a replaced file no
    // longer match.
    const BoxStamp stamp{fontHandle != 0 ? fontHandle : poolHandle_, pool, pool ? pool->generation() : 0u,
                         height_, xScale_, yScale_};
    // Text tends to stay in one font, so the front entry is tried before the list is searched.
    const bool same = !known_.empty() && known_.front()->stamp == stamp;
    KnownBoxes& known = same ? *known_.front() : boxesFor(fontHandle, stamp);
    if (same && fontHandle != 0)
        poolHandle_ = known.poolHandle; // as fontFor would leave it
    if (!known.font)
        return 0;
    // Upright glyphs with low codes sit in arrays indexed by code. Their state is 0 when not yet
    // tried, 1 when drawing failed and 2 when the box is known, so a failure is not tried again
    // either.
    const bool upright = angle == 0.0f && code < known.upright.size();
    if (upright && known.uprightState[code] != 0) {
        if (known.uprightState[code] == 2)
            metrics = known.upright[code];
        return known.uprightState[code] == 2 ? 1 : 0;
    }
    // The angle's bit pattern goes above the 16-bit code: 90 degrees is 0x42B40000, so with code
    // 0x41 the key is 0x42B400000041. Bits, unlike float values, compare equal even for NaN.
    const std::uint64_t key = std::uint64_t{std::bit_cast<std::uint32_t>(angle)} << 16 | code;
    if (!upright)
        if (const auto seen = known.others.find(key); seen != known.others.end()) {
            if (seen->second)
                metrics = *seen->second;
            return seen->second ? 1 : 0;
        }
    // Counts real drawings only; every answer from memory has returned by now.
    ++boxesDrawn_;
    DrawnGlyph drawn;
    const bool drew = drawFaceGlyph(known.font, code, angle, height_, xScale_, yScale_, drawn);
    if (drew)
        metrics = drawn.metrics;
    if (upright) {
        known.uprightState[code] = drew ? 2 : 1;
        known.upright[code] = metrics;
    } else {
        // A full map is emptied as a whole, which bounds its memory at the cost of drawing some
        // boxes again. An empty optional records a glyph that could not be drawn.
        if (known.others.size() >= maxKnownBoxes)
            known.others.clear();
        known.others.emplace(key, drew ? std::optional<GGlyphMetrics>(metrics) : std::nullopt);
    }
    return drew ? 1 : 0;
}

// ---- Glyph source -----------------------------------------------------------------------

std::int32_t StandInGlyphSource::widthsForRange(std::uint32_t, std::uint16_t first, std::uint16_t last,
                                                std::span<std::int16_t> widths)
{
    // The span must have one place per code, no more and no fewer: 0x20 to 0xFF needs 224. The sum
    // is done in size_t, so the full range of 65536 codes does not wrap.
    if (last < first || widths.size() != std::size_t{last} - first + 1u)
        return 0;
    std::fill(widths.begin(), widths.end(), advance_);
    return 1;
}

std::int32_t StandInGlyphSource::charWidth(std::uint32_t, std::uint16_t, std::int16_t& width)
{
    width = advance_;
    return 1;
}

std::int32_t StandInGlyphSource::queryAtCellHeight1(std::uint32_t, std::int16_t cellHeight, std::int32_t,
                                                    std::int32_t)
{
    return cellHeight;
}

std::int32_t StandInGlyphSource::queryAtCellHeight2(std::uint32_t, std::int16_t cellHeight, std::int32_t,
                                                    std::int32_t)
{
    return cellHeight;
}

// The two extra bytes are the 16-bit advance that saveGuts writes after the base part.
std::uint32_t StandInGlyphSource::binaryStoreSize() const
{
    return GFontGlyphSource::binaryStoreSize() + 2;
}

void StandInGlyphSource::saveGuts(RWvostream& s) const
{
    GFontGlyphSource::saveGuts(s);
    gstored::put(s, advance_);
}

void StandInGlyphSource::saveGuts(RWFile& f) const
{
    GFontGlyphSource::saveGuts(f);
    gstored::put(f, advance_);
}

void StandInGlyphSource::restoreGuts(RWvistream& s)
{
    GFontGlyphSource::restoreGuts(s);
    std::int16_t a = 0;
    // A refused or short input, or an advance of zero or less, leaves the present advance in
    // place.
    if (!restoreRefused() && gstored::get(s, a) && a > 0)
        advance_ = a;
}

void StandInGlyphSource::restoreGuts(RWFile& f)
{
    GFontGlyphSource::restoreGuts(f);
    std::int16_t a = 0;
    if (!restoreRefused() && gstored::get(f, a) && a > 0)
        advance_ = a;
}

int StandInGlyphSource::equalTo(const GObject* other) const
{
    // The cast gives null for a null pointer or an object of another class, and both compare
    // unequal.
    const auto* o = dynamic_cast<const StandInGlyphSource*>(other);
    return o && GObject::equalTo(other) && o->advance_ == advance_ ? 1 : 0;
}

// ---- Glyph source from a font file -----------------------------------------------------

namespace {

// The advance of the Unicode `code`'s glyph (.notdef's when the face
// lacks it) in whole pixels.
std::int16_t scaledAdvance(const SfntFont& font, std::uint16_t code, double unitsToPixels)
{
    std::uint16_t units = 0;
    if (!font.advance(font.glyphOf(code), units))
        units = 0;
    // With 2048 units per em at 12 pixels, 1229 units come to 7.2 and round to 7. Only the upper
    // end needs a cap, since units are unsigned.
    return static_cast<std::int16_t>(std::min(std::round(units * unitsToPixels), 32767.0));
}

} // namespace

// Scales the file's own advances linearly, without FreeType or its hinting. Null means a bad
// range, size or font; otherwise the new source passes to the caller.
SfntGlyphSource* SfntGlyphSource::fromMetrics(const ParsedFont& font, double pixelsPerEm, std::uint16_t first,
                                              std::uint16_t last)
{
    // Writing the size test as a negation refuses NaN as well.
    if (!font || last < first || !(pixelsPerEm > 0 && pixelsPerEm <= 32767))
        return nullptr;
    const SfntFacts& facts = font->facts();
    if (!facts.ok)
        return nullptr;
    const double unitsToPixels = pixelsPerEm / facts.unitsPerEm;
    std::vector<std::int16_t> advances;
    advances.reserve(std::size_t{last} - first + 1u);
    // The counter is wider than the codes: a 16-bit one would wrap at 0xFFFF and the loop would
    // not end.
    for (std::uint32_t c = first; c <= last; ++c)
        advances.push_back(scaledAdvance(*font, static_cast<std::uint16_t>(c), unitsToPixels));
    auto* source = new SfntGlyphSource(first, std::move(advances));
    // Kept so that charWidth can scale codes outside the stored range by the same rule.
    source->parsed_ = font;
    source->unitsToPixels_ = unitsToPixels;
    return source;
}

// Takes each advance from drawFaceGlyph, so the widths agree with the upright glyphs the
// rasterizer draws at this height. A single code that cannot be drawn gives up the whole source,
// and makeBitmapFont then falls back to one fixed advance.
SfntGlyphSource* SfntGlyphSource::fromDrawnGlyphs(const FontBytes& font, std::int32_t height,
                                                  std::uint16_t first, std::uint16_t last)
{
    if (!font || last < first)
        return nullptr;
    std::vector<std::int16_t> advances;
    for (std::uint32_t c = first; c <= last; ++c) {
        DrawnGlyph drawn;
        if (!drawFaceGlyph(font, static_cast<std::uint16_t>(c), 0.0f, height, 1.0f, 1.0f, drawn, false))
            return nullptr;
        advances.push_back(static_cast<std::int16_t>(std::clamp(drawn.advance, -32768, 32767)));
    }
    auto* source = new SfntGlyphSource(first, std::move(advances));
    source->font_ = font;
    source->drawnHeight_ = height;
    return source;
}

std::int32_t SfntGlyphSource::widthsForRange(std::uint32_t, std::uint16_t first, std::uint16_t last,
                                             std::span<std::int16_t> widths)
{
    // The range must lie wholly within the stored advances; nothing is measured here, unlike in
    // charWidth. Because last is not below first, nor first below first_, the subtractions cannot
    // go negative.
    if (last < first || first < first_ || std::size_t{last} - first_ >= advances_.size() ||
        widths.size() != std::size_t{last} - first + 1u)
        return 0;
    std::copy_n(advances_.begin() + (first - first_), widths.size(), widths.begin());
    return 1;
}

// Stored advances come first; other codes are measured the way the source was made, by FreeType at
// drawnHeight_ or by scaling the parsed metrics. A source freshly made by restoring has no font
// and returns 0 for them.
std::int32_t SfntGlyphSource::charWidth(std::uint32_t, std::uint16_t code, std::int16_t& width)
{
    if (code >= first_ && std::size_t{code} - first_ < advances_.size()) {
        width = advances_[code - first_];
        return 1;
    }
    if (drawnHeight_ != 0 && font_) {
        DrawnGlyph drawn;
        if (!drawFaceGlyph(font_, code, 0.0f, drawnHeight_, 1.0f, 1.0f, drawn, false))
            return 0;
        width = static_cast<std::int16_t>(std::clamp(drawn.advance, -32768, 32767));
        return 1;
    }
    if (!parsed_)
        return 0;
    width = scaledAdvance(*parsed_, code, unitsToPixels_);
    return 1;
}

std::int32_t SfntGlyphSource::queryAtCellHeight1(std::uint32_t, std::int16_t cellHeight, std::int32_t,
                                                 std::int32_t)
{
    return cellHeight;
}

std::int32_t SfntGlyphSource::queryAtCellHeight2(std::uint32_t, std::int16_t cellHeight, std::int32_t,
                                                 std::int32_t)
{
    return cellHeight;
}

// Eight bytes for the version (4), first code (2) and count (2), then two for every advance,
// matching saveParts.
std::uint32_t SfntGlyphSource::binaryStoreSize() const
{
    return GFontGlyphSource::binaryStoreSize() + 8 + 2 * static_cast<std::uint32_t>(advances_.size());
}

// Only the range and its advances are written, not the font they came from.
template <typename Out> void SfntGlyphSource::saveParts(Out& out) const
{
    GFontGlyphSource::saveGuts(out);
    gstored::put(out, std::uint32_t{1});
    gstored::put(out, first_);
    gstored::put(out, static_cast<std::uint16_t>(advances_.size()));
    for (const std::int16_t a : advances_)
        gstored::put(out, a);
}

template <typename In> void SfntGlyphSource::restoreParts(In& in)
{
    GFontGlyphSource::restoreGuts(in);
    std::uint32_t version = 0;
    std::uint16_t first = 0, count = 0;
    // The range must end by code 0xFFFF: a first code of 0xFF00 allows at most 0x100 advances.
    if (restoreRefused() || !gstored::get(in, version) || version != 1 || !gstored::get(in, first) ||
        !gstored::get(in, count) || std::uint32_t{first} + count > 0x10000u)
        return;
    std::vector<std::int16_t> advances(count);
    for (std::int16_t& a : advances)
        if (!gstored::get(in, a))
            return;
    // Set only after every advance was read, so a short input leaves the old range and widths
    // together.
    first_ = first;
    advances_ = std::move(advances);
}

void SfntGlyphSource::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void SfntGlyphSource::saveGuts(RWFile& f) const
{
    saveParts(f);
}

void SfntGlyphSource::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void SfntGlyphSource::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

// Compares the range and its advances but not the font behind them, so a restored source can equal
// the one that was saved.
int SfntGlyphSource::equalTo(const GObject* other) const
{
    const auto* o = dynamic_cast<const SfntGlyphSource*>(other);
    return o && GObject::equalTo(other) && o->first_ == first_ && o->advances_ == advances_ ? 1 : 0;
}

// ---- Fonts ------------------------------------------------------------------------------

namespace {

// The realized font's metrics from the font file at `height` pixels per
// em; false (the record untouched but for the size) without a usable head.
bool fillFromFace(GFontInfo& info, const SfntFont* font, std::int16_t height, std::int16_t resolution)
{
    // These hold even when the face proves unusable, so the callers' fallbacks need to add only
    // what is left.
    info.xResolution = resolution;
    info.yResolution = resolution;
    info.height = height;
    info.xScale = 1.0f;
    info.yScale = 1.0f;
    info.characterSet = 16;
    info.firstChar = 0x20;
    info.lastChar = 0xFF;
    if (!font)
        return false;
    const SfntFacts& f = font->facts();
    if (!f.ok)
        return false;
    const double k = double(height) / f.unitsPerEm;
    const auto scaled = [k](double units) {
        return static_cast<std::int16_t>(std::clamp(std::round(units * k), -32768.0, 32767.0));
    };
    // The cell as the platform reports it: the Windows ascent and descent
    // when OS/2 has them, else hhea's.
    const bool win = f.hasOs2 && f.winAscent + f.winDescent > 0;
    const double ascent = win ? f.winAscent : f.ascender;
    // hhea counts a descender below the baseline as negative, the Windows descent as positive,
    // hence the change of sign.
    const double descent = win ? f.winDescent : -double(f.descender);
    info.ascent = scaled(ascent);
    // The part of the cell beyond the em, never below 0. With ascent 1854, descent 434 and 2048
    // units per em, height 100 gives a cell of 112 and a leading of 12.
    info.internalLeading = static_cast<std::int16_t>(std::max(0, scaled(ascent + descent) - height));
    info.externalLeading = std::max<std::int16_t>(0, scaled(f.lineGap));
    // An italic bit in either table is enough. A weight class of 0 gives way to the bold bit of
    // macStyle, as 700 or 400.
    info.italic = (f.selection & 1) || (f.macStyle & 2) ? 1 : 0;
    info.weight = f.weightClass ? f.weightClass : (f.macStyle & 1) ? 700 : 400;
    info.averageCharWidth = scaled(f.averageWidth);
    info.maxCharWidth = scaled(f.advanceWidthMax);
    if (f.hasOs2) {
        // The 8-bit codes the job's text can carry, as far as the font maps
        // them. The space always: a face whose OS/2 range starts past it (at
        // '!') still has the space glyph, and the break character is it.
        info.lastChar = std::min<std::uint16_t>(f.lastChar, 0xFF);
        // Depends on lastChar being capped already, so the range cannot turn round. A symbol font
        // covering 0xF020 to 0xF0FF ends up with 0x20 to 0xFF.
        info.firstChar = std::min<std::uint16_t>({f.firstChar, 0x20, info.lastChar});
    }
    return true;
}

// The space if the range has it, else the first character, so the break character is one the font
// claims to cover.
std::uint16_t breakCharFor(const GFontInfo& info) noexcept
{
    return info.firstChar <= 0x20 && 0x20 <= info.lastChar ? 0x20 : info.firstChar;
}

// Gives the rasterizer size and handle in advance, so glyphBox can answer before anything has been
// drawn. Without an implementation, or with another kind of rasterizer, nothing happens.
void tellSize(GBitmapFontImp* imp, std::int16_t height)
{
    if (auto* r = imp ? dynamic_cast<StandInGlyphRasterizer*>(imp->rasterizer()) : nullptr) {
        r->setSize(height, 1.0f, 1.0f);
        r->setPoolHandle(imp->fontHandle());
    }
}

} // namespace

// The metrics must be complete before the font object is built from them; glyph source and size
// are then set on its bitmap implementation. The new font passes to the caller.
GTTFont* makeTrueTypeFont(std::uint32_t fontHandle, const ParsedFont& font, double points,
                          std::int16_t resolution, GRenderSession* session)
{
    if (resolution < 1)
        resolution = 300;
    // 12 points at 300 dots per inch make 50 pixels per em. The clamp works in 64 bits, before the
    // value is narrowed to 16.
    const auto height = static_cast<std::int16_t>(
        std::clamp<std::int64_t>(std::llround(points * resolution / 72), 1, 32767));
    GFontInfo info{};
    const bool known = fillFromFace(info, font.get(), height, resolution);
    // Without usable metrics the ascent is taken as four fifths of the height, 40 for 50 pixels,
    // and no glyph source is attached below.
    if (!known) {
        info.ascent = static_cast<std::int16_t>(height * 4 / 5);
        info.weight = 400;
    }
    info.defaultChar = breakCharFor(info);
    info.breakChar = info.defaultChar;
    GFontRequest request{};
    request.requestValue1 = 16;
    auto* made = new GTTFont(fontHandle, info, request, session);
    // The pool's readers keep every outline they loaded for the process.
    if (GTTFontImp* trueType = made->trueTypeImplementation())
        trueType->setRemembersPrepared(true);
    GBitmapFontImp* imp = made->bitmapImplementation();
    // Without a bitmap implementation to take it, the source is deleted here; deleting null does
    // nothing.
    if (SfntGlyphSource* source =
            known ? SfntGlyphSource::fromMetrics(font, height, info.firstChar, info.lastChar) : nullptr;
        source && imp)
        imp->setGlyphSource(source);
    else
        delete source;
    tellSize(imp, height);
    return made;
}

GBitmapFont* makeBitmapFont(std::int16_t height, std::int16_t resolution, GRenderSession* session)
{
    // TrueType files of the job tool take handles from 0x100 on.
    constexpr std::uint32_t bitmapFontHandle = 0x10;
    if (height < 1)
        height = 1;
    if (resolution < 1)
        resolution = 300;
    const FontBytes face = bitmapFaceBytes();
    // Parsing once is enough, because bitmapFaceBytes returns the same bytes for the whole
    // process.
    static const ParsedFont parsedFace = SfntFont::parse(face);
    GFontInfo info{};
    const bool known = fillFromFace(info, face ? parsedFace.get() : nullptr, height, resolution);
    // These replace what fillFromFace read from the face: this font always reports the same name,
    // normal weight, no italics and the codes 0x20 to 0xFF.
    info.faceName = "Bitmap";
    info.weight = 400;
    info.italic = 0;
    info.firstChar = 0x20;
    info.lastChar = 0xFF;
    info.defaultChar = 0x20;
    info.breakChar = 0x20;
    if (!known) {
        info.ascent = static_cast<std::int16_t>(height * 3 / 4);
        info.averageCharWidth = StandInGlyphSource::advanceFor(height);
        info.maxCharWidth = height;
    }
    GFontRequest request{};
    request.requestedWeight = 400;
    request.requestValue1 = 16;
    auto* font = new GBitmapFont(bitmapFontHandle, info, request, session);
    if (GBitmapFontImp* imp = font->bitmapImplementation()) {
        // Widths of drawn glyphs are preferred, as they match the bitmaps; if the face or one of
        // its glyphs fails, every character gets the same advance.
        GFontGlyphSource* source =
            known ? SfntGlyphSource::fromDrawnGlyphs(face, height, info.firstChar, info.lastChar) : nullptr;
        imp->setGlyphSource(source ? source : new StandInGlyphSource(height));
        tellSize(imp, height);
    }
    return font;
}

RendererRegistration::RendererRegistration()
{
    GClassRegistration::add(&StandInGlyphRasterizer::create, StandInGlyphRasterizer::standInClassId,
                            "StandInGlyphRasterizer");
    GClassRegistration::add(&StandInGlyphSource::create, StandInGlyphSource::standInClassId,
                            "StandInGlyphSource");
    GClassRegistration::add(&PatternGlyphRasterizer::create, PatternGlyphRasterizer::standInClassId,
                            "PatternGlyphRasterizer");
    GClassRegistration::add(&SfntGlyphSource::create, SfntGlyphSource::standInClassId, "SfntGlyphSource");
}

// Removes the same ids and names the constructor added, so a class added there needs its line here
// too.
RendererRegistration::~RendererRegistration()
{
    GClassRegistration::remove(StandInGlyphRasterizer::standInClassId, "StandInGlyphRasterizer");
    GClassRegistration::remove(StandInGlyphSource::standInClassId, "StandInGlyphSource");
    GClassRegistration::remove(PatternGlyphRasterizer::standInClassId, "PatternGlyphRasterizer");
    GClassRegistration::remove(SfntGlyphSource::standInClassId, "SfntGlyphSource");
}

} // namespace renderer
