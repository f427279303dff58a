/*
 * Simulates bold type on 1-bit glyph bitmaps and keeps rendered glyphs in a cache that is created
 * on demand. embolden turns the font height and angle into two vectors through boldAmounts and
 * rotateAmounts, checks sizes, then lets emboldenBitmap place the glyph on a larger canvas and
 * smear it along one vector after the other. All pixel work ends in orShiftedRows, which only ever
 * adds set bits, so the canvases have to be cleared beforehand. The cache half looks nodes up by
 * code and stores the cache as a child record.
 */
#include "GGlyphRasterizer.h"

#include "GAngle.h"
#include "GBitmapGlyphCacheNode.h"
#include "GDataBuffer.h"
#include "GStoredFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

// Takes 64 bits so that negating the smallest 32-bit value, which callers may pass, cannot
// overflow.
std::int64_t magnitude(std::int64_t v) noexcept
{
    return v < 0 ? -v : v;
}

std::int32_t truncated(double v) noexcept
{
    // NaN is the one value unequal to itself; it becomes 0. The range tests that follow are needed
    // because converting an out-of-range double to an integer is undefined.
    if (!(v == v))
        return 0;
    v = std::trunc(v);
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::int16_t clamped16(std::int64_t v) noexcept
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

} // namespace

GGlyphRasterizer::GGlyphRasterizer() noexcept = default;

GGlyphRasterizer::GGlyphRasterizer(const GGlyphRasterizer& other) noexcept : GObject(other) {}

GGlyphRasterizer::~GGlyphRasterizer()
{
    delete cache_;
}

int GGlyphRasterizer::isKindOf(RWClassID id) const
{
    return id == isA() || GClassTable::isKindOf(GClassId::GGlyphRasterizer, id);
}

// ---- Bitmap operations ----------------------------------------------------------

void GGlyphRasterizer::orShiftedRows(const std::uint8_t* source, std::uint8_t* destination,
                                     std::int32_t bytesPerRow, std::int32_t rows, std::int32_t rowShift,
                                     std::int32_t bitShift)
{
    if (!source || !destination || bytesPerRow <= 0 || rows <= 0)
        return;
    const std::int64_t rowBits = std::int64_t{bytesPerRow} * 8;
    // Besides skipping useless work, this keeps the byte shift below the row length, so the index
    // arithmetic in the loops stays inside a row.
    if (magnitude(rowShift) >= rows || magnitude(bitShift) >= rowBits)
        return;
    const std::size_t bpr = static_cast<std::size_t>(bytesPerRow);
    const std::int64_t shift = magnitude(bitShift);
    const std::size_t byteShift = static_cast<std::size_t>(shift / 8);
    const unsigned rem = static_cast<unsigned>(shift % 8);
    for (std::int64_t r = 0; r < rows; ++r) {
        // Destination row r reads source row r + rowShift: with rowShift 2, source row 2 lands in
        // row 0, and the last two destination rows get nothing.
        const std::int64_t sr = r + rowShift;
        if (sr < 0 || sr >= rows)
            continue;
        const std::uint8_t* s = source + static_cast<std::size_t>(sr) * bpr;
        std::uint8_t* d = destination + static_cast<std::size_t>(r) * bpr;
        if (bitShift == 0) {
            for (std::size_t i = 0; i < bpr; ++i)
                d[i] |= s[i];
        } else if (bitShift > 0) {
            // Moves pixels toward the row end. For a shift of 11, byteShift is 1 and rem is 3, so
            // d[i] gets s[i-1] >> 3 joined with the low three bits of s[i-2], moved up by 5. Bytes
            // before byteShift have no source, and the first one written has no left neighbour to
            // borrow from.
            for (std::size_t i = byteShift; i < bpr; ++i) {
                unsigned v = s[i - byteShift] >> rem;
                if (rem && i > byteShift)
                    v |= static_cast<unsigned>(s[i - byteShift - 1]) << (8 - rem);
                d[i] |= static_cast<std::uint8_t>(v);
            }
        } else {
            // The mirror case: for -11, d[i] gets s[i+1] << 3 joined with s[i+2] >> 5. The last
            // byte that has a source takes no bits from beyond the row, as those belong to the
            // next row.
            for (std::size_t i = 0; i + byteShift < bpr; ++i) {
                unsigned v = static_cast<unsigned>(s[i + byteShift]) << rem;
                if (rem && i + byteShift + 1 < bpr)
                    v |= s[i + byteShift + 1] >> (8 - rem);
                d[i] |= static_cast<std::uint8_t>(v);
            }
        }
    }
}

std::int32_t GGlyphRasterizer::smear(std::uint8_t* source, std::uint8_t* destination,
                                     std::int32_t bytesPerRow, std::int32_t rows, std::int32_t dx,
                                     std::int32_t dy, std::int32_t diagonalDone)
{
    orShiftedRows(source, destination, bytesPerRow, rows, 0, 0);
    // The longer component sets the number of steps, so that component advances by exactly one
    // pixel per step and the smear leaves no gaps along it.
    const std::int64_t n = std::max(magnitude(dx), magnitude(dy));
    if (n == 0)
        return 0;
    // Computes k * d / n rounded to nearest, halves away from zero, in integers. For dx 4 and dy
    // 1, n is 4 and the row offsets for k = 1 to 4 are 0, 1, 1, 1. Negative d needs its own branch
    // because integer division truncates toward zero.
    const auto step = [n](std::int64_t k, std::int64_t d) {
        return d >= 0 ? (2 * k * d + n) / (2 * n) : (2 * k * d - n) / (2 * n);
    };
    const std::int64_t rowBits = std::int64_t{std::max(bytesPerRow, 0)} * 8;
    for (std::int64_t k = 1; k <= n; ++k) {
        const std::int64_t bx = step(k, dx);
        const std::int64_t by = step(k, dy);
        // A first step that is diagonal would join pixels only at their corners. The source itself
        // is therefore widened by one pixel toward the row end, by way of the destination, and the
        // later copies use the widened form. This writes to `source`, so callers must pass a
        // canvas they can spare.
        if (!diagonalDone && magnitude(bx) == 1 && magnitude(by) == 1) {
            orShiftedRows(source, destination, bytesPerRow, rows, 0, 1);
            orShiftedRows(destination, source, bytesPerRow, rows, 0, 0);
            diagonalDone = 1;
        }
        // Past both edges every later step drops everything as well.
        if (magnitude(bx) >= rowBits && magnitude(by) >= rows)
            break;
        orShiftedRows(source, destination, bytesPerRow, rows, static_cast<std::int32_t>(by),
                      static_cast<std::int32_t>(bx));
    }
    return diagonalDone;
}

std::int32_t GGlyphRasterizer::emboldenBitmap(const std::uint8_t* source, std::int32_t sourceWidth,
                                              std::int32_t sourceRows, std::uint8_t* result,
                                              GGlyphMetrics& metrics, std::uint8_t* scratch, std::int32_t x1,
                                              std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    const std::int64_t lead = magnitude(y1) + magnitude(y2);
    if (sourceWidth < 0 || sourceRows < 0 || metrics.width < sourceWidth ||
        metrics.height < lead + sourceRows || !result || !scratch ||
        (!source && sourceWidth > 0 && sourceRows > 0))
        return 0;
    const std::size_t cbpr = GGlyphMetrics::rowBytes(metrics.width);
    const std::size_t sbpr = GGlyphMetrics::rowBytes(sourceWidth);
    const std::size_t rows = static_cast<std::size_t>(metrics.height);
    const std::size_t canvas = cbpr * rows;
    std::memset(scratch, 0, canvas);
    // The glyph starts below `lead` blank rows, enough for the vertical reach of both vectors.
    // Source rows may be shorter than canvas rows; the bytes after them stay 0 from the memset.
    for (std::size_t r = 0; r < static_cast<std::size_t>(sourceRows); ++r)
        if (sbpr)
            std::memcpy(scratch + (static_cast<std::size_t>(lead) + r) * cbpr, source + r * sbpr, sbpr);
    std::memset(result, 0, canvas);

    // Positive y reaches toward the first row, negative y toward the last. With y1 = 3 and y2 =
    // -2, lead is 5; moving the glyph up by `down` = 2 leaves 3 blank rows above it and 2 below.
    // `left` is the room needed before the glyph for vectors with negative x.
    const std::int64_t up = std::max(y1, 0) + std::int64_t{std::max(y2, 0)};
    const std::int64_t down = (y1 < 0 ? magnitude(y1) : 0) + (y2 < 0 ? magnitude(y2) : 0);
    const std::int64_t left = (x1 < 0 ? magnitude(x1) : 0) + (x2 < 0 ? magnitude(x2) : 0);
    const auto bpr = static_cast<std::int32_t>(cbpr);
    const auto height = static_cast<std::int32_t>(rows);
    if (left || down) {
        orShiftedRows(scratch, result, bpr, height,
                      static_cast<std::int32_t>(std::min<std::int64_t>(down, height)),
                      static_cast<std::int32_t>(std::min<std::int64_t>(left, std::int64_t{bpr} * 8)));
        // The placed glyph goes back into scratch and result is cleared again, because smear reads
        // from scratch and ORs into result.
        std::memcpy(scratch, result, canvas);
        std::memset(result, 0, canvas);
    }
    // The origin moves by the room added on the left and above; growth to the right or below
    // leaves it unchanged.
    if (left || up) {
        metrics.left = clamped16(std::int64_t{metrics.left} - left);
        metrics.top = clamped16(std::int64_t{metrics.top} + up);
    }
    const std::int32_t diagonal = smear(scratch, result, bpr, height, x1, y1, 0);
    // The second pass starts from the outcome of the first, so together they cover the area
    // spanned by both vectors. Passing the flag on keeps the diagonal widening to at most once per
    // glyph.
    orShiftedRows(result, scratch, bpr, height, 0, 0);
    smear(scratch, result, bpr, height, x2, y2, diagonal);
    return 1;
}

void GGlyphRasterizer::boldAmounts(std::int32_t height, std::int32_t& ax, std::int32_t& ay)
{
    // Height 100 gives 2.99, truncated to 2; height 20 gives 0.598, which truncates to 0 and is
    // raised to 1 so that small type still thickens.
    const float amount = static_cast<float>(height) * 0.029909f;
    std::int32_t a = static_cast<std::int32_t>(amount);
    if (a == 0)
        a = 1;
    ax = ay = a;
}

void GGlyphRasterizer::rotateAmounts(float angle, float fx, float fy, std::int32_t ax, std::int32_t ay,
                                     std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2)
{
    // The quarter turns are written out and need no sine or cosine. They match only exact angles
    // and do not use fx or fy.
    if (angle == 0.0f) {
        x1 = ax, y1 = 0, x2 = 0, y2 = ay;
    } else if (angle == 90.0f) {
        x1 = 0, y1 = ax, x2 = truncated(-double(ay)), y2 = 0;
    } else if (angle == 180.0f) {
        x1 = truncated(-double(ax)), y1 = 0, x2 = 0, y2 = truncated(-double(ay));
    } else if (angle == 270.0f) {
        x1 = 0, y1 = truncated(-double(ax)), x2 = ay, y2 = 0;
    } else {
        const GAngle turn(angle);
        const double c = turn.cos();
        const double s = turn.sin();
        // P is the horizontal amount turned by the angle, Q the vertical amount turned likewise,
        // hence the minus sign on its x. At 45 degrees with amounts of 10 and factors of 1, P is
        // (7, 7) and Q is (-7, 7).
        x1 = truncated(double(ax) * fx * c);
        y1 = truncated(double(ax) * fx * s);
        x2 = truncated(-double(ay) * fy * s);
        y2 = truncated(double(ay) * fy * c);
    }
}

std::int32_t GGlyphRasterizer::embolden(std::uint8_t* bytes, std::int32_t width, std::int32_t rows,
                                        float angle, float fx, float fy, std::int32_t height,
                                        GGlyphMetrics& metrics, std::uint32_t& byteSize, GDataBuffer*& bitmap)
{
    std::int32_t ax = 0, ay = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    boldAmounts(height, ax, ay);
    rotateAmounts(angle, fx, fy, ax, ay, x1, y1, x2, y2);

    // Sizes come from the platform's metrics: work in 64 bits and refuse
    // what the metrics or the canvas cap cannot hold.
    const std::int64_t newWidth = std::int64_t{width} + magnitude(x1) + magnitude(x2);
    const std::int64_t newHeight = std::int64_t{rows} + magnitude(y1) + magnitude(y2);
    const std::int64_t paddedWidth = (newWidth + 31) / 32 * 32;
    const std::uint64_t newSize = std::uint64_t{GGlyphMetrics::rowBytes(newWidth)} * std::uint64_t(newHeight);
    const std::uint64_t sourceSize =
        std::uint64_t{GGlyphMetrics::rowBytes(width)} * std::uint64_t(std::max(rows, 0));
    // The padded width is tested because that is what ends up in the 16-bit metrics field. The
    // source size must not exceed byteSize, or the row copy in emboldenBitmap would read past the
    // glyph's bytes.
    bool fits = width >= 0 && rows >= 0 && paddedWidth <= std::numeric_limits<std::int16_t>::max() &&
                newHeight <= std::numeric_limits<std::int16_t>::max() && newSize <= maxCanvasBytes &&
                sourceSize <= byteSize && (bytes || sourceSize == 0);

    std::uint8_t* result =
        fits ? new (std::nothrow) std::uint8_t[std::max<std::uint64_t>(newSize, 1)] : nullptr;
    std::uint8_t* scratch =
        fits ? new (std::nothrow) std::uint8_t[std::max<std::uint64_t>(newSize, 1)] : nullptr;
    GGlyphMetrics enlarged{metrics.left, metrics.top, static_cast<std::int16_t>(fits ? newWidth : 0),
                           static_cast<std::int16_t>(fits ? newHeight : 0)};
    std::int32_t done = 0;
    // If either allocation failed, `done` stays 0 and the original glyph is returned below.
    if (result && scratch)
        done = emboldenBitmap(bytes, width, rows, result, enlarged, scratch, x1, y1, x2, y2);
    delete[] scratch;
    // The caller's metrics and byteSize change only on success. Either way `bitmap` ends up owning
    // exactly one of the two blocks and the other is deleted, so the caller must not touch `bytes`
    // afterwards.
    if (done) {
        metrics = enlarged;
        metrics.width = static_cast<std::int16_t>(paddedWidth);
        byteSize = static_cast<std::uint32_t>(newSize);
        bitmap = new GDataBuffer(result, byteSize, GDataBuffer::Ownership::owned);
        delete[] bytes;
    } else {
        delete[] result;
        bitmap = new GDataBuffer(bytes, bytes ? byteSize : 0, GDataBuffer::Ownership::owned);
    }
    return done;
}

// ---- Cache --------------------------------------------------------------------------

std::uint32_t GGlyphRasterizer::cachedGlyphCount() const
{
    return cache_ ? cache_->count() : 0;
}

void GGlyphRasterizer::putGlyph(std::uint16_t code, GDataBuffer* bitmap, const GGlyphMetrics& metrics)
{
    if (!cache_)
        cache_ = new GGlyphCache;
    cache_->put(code, new GBitmapGlyphCacheNode(bitmap, metrics));
}

std::int32_t GGlyphRasterizer::glyph(std::uint16_t code, GDataBuffer*& bitmap, GGlyphMetrics& metrics) const
{
    // dynamic_cast turns a null from find into null, so an empty entry and a node of another class
    // both return 0 and leave the outputs untouched.
    const auto* node = cache_ ? dynamic_cast<const GBitmapGlyphCacheNode*>(cache_->find(code)) : nullptr;
    if (!node)
        return 0;
    // The buffer only views bytes held by the node, so it must not be used after the cache lets go
    // of them.
    bitmap = node->firstBlock();
    node->metrics(metrics);
    return 1;
}

std::int32_t GGlyphRasterizer::glyphMetrics(std::uint16_t code, GGlyphMetrics& metrics) const
{
    const auto* node = cache_ ? dynamic_cast<const GBitmapGlyphCacheNode*>(cache_->find(code)) : nullptr;
    if (!node)
        return 0;
    node->metrics(metrics);
    return 1;
}

std::int32_t GGlyphRasterizer::cacheGlyph(std::uint32_t fontHandle, std::uint16_t code, float angle,
                                          std::int32_t height, float xScale, float yScale, std::int32_t bold)
{
    GGlyphMetrics metrics;
    // Starts null so that the delete below is harmless if renderGlyph supplies no bitmap.
    GDataBuffer* bitmap = nullptr;
    renderGlyph(fontHandle, code, kCacheUsed, angle, height, xScale, yScale, metrics, bitmap, bold);
    delete bitmap;
    return 1;
}

// ---- Collectable protocol -----------------------------------------------------------

std::uint32_t GGlyphRasterizer::binaryStoreSize() const
{
    return GObject::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(cache_);
}

template <typename Out> void GGlyphRasterizer::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    out << static_cast<const RWCollectable*>(cache_);
}

template <typename In> void GGlyphRasterizer::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // The member is null before the child is read, so a failed restore cannot leave it pointing at
    // the deleted cache.
    delete std::exchange(cache_, nullptr);
    // The position is noted before the child is read, because dropRestored needs it to undo a
    // child of the wrong class.
    const std::size_t mark = RWCollectable::restoreMark(in);
    GObject* child = GObject::restoreChild(in, Holding::owned);
    cache_ = dynamic_cast<GGlyphCache*>(child);
    // A nil record gives no child and is accepted as having no cache; only a child that is not a
    // GGlyphCache fails the input.
    if (!cache_ && child) {
        GObject::dropRestored(in, mark, child);
        gstored::fail(in);
    }
}

GSTORED_FORM_DEFINE(GGlyphRasterizer)

int GGlyphRasterizer::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GGlyphRasterizer*>(other);
    if (!o || !GObject::equalTo(other))
        return 0;
    // Also true when neither has a cache. Past this point, one missing cache means unequal.
    if (cache_ == o->cache_)
        return 1;
    return cache_ && o->cache_ && cache_->equalTo(o->cache_) ? 1 : 0;
}
