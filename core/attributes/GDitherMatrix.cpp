/*
 * Keeps a rectangle of threshold bytes in one row-by-row array and serves it by position, as a
 * block, as a rotated row or through a cursor. The cursor is part of the matrix: startRow places
 * it and nextValue reads and advances it, so two rows cannot be walked at once on the same object.
 * Restoring collects the fields in locals and takes them over only when the reads have succeeded.
 * The two findDitherMatrix overloads apply the same matching rule to different kinds of list.
 */
#include "GDitherMatrix.h"

#include "GObjectIterator.h"
#include "GStoredFields.h"

#include <algorithm>
#include <cstring>
#include <new>

GOBJECT_DEFINE(GDitherMatrix)

namespace {

// Gives each matrix its own array. Size 0 yields null, and a null source with a non-zero size
// yields zeros, because make_unique clears the array: a 4 x 4 matrix built without thresholds
// holds 16 zero bytes.
std::unique_ptr<std::uint8_t[]> copyThresholds(const std::uint8_t* from, std::uint32_t size)
{
    if (size == 0)
        return nullptr;
    auto to = std::make_unique<std::uint8_t[]>(size);
    if (from)
        std::memcpy(to.get(), from, size);
    return to;
}

} // namespace

GDitherMatrix::GDitherMatrix() noexcept = default;

GDitherMatrix::GDitherMatrix(std::uint8_t width, std::uint8_t height, const std::uint8_t* thresholds,
                             std::uint16_t resolution, std::uint32_t key)
    : GDitherMatrix(width, height, thresholds, resolution, resolution, 0, 0, 0, key)
{
}

GDitherMatrix::GDitherMatrix(std::uint8_t width, std::uint8_t height, const std::uint8_t* thresholds,
                             std::uint16_t xResolution, std::uint16_t yResolution, std::uint8_t selection1,
                             std::uint8_t selection2, std::int16_t selection3, std::uint32_t key)
    : GObject(key), width_(width), height_(height), xResolution_(xResolution), yResolution_(yResolution),
      selection1_(selection1), selection2_(selection2), selection3_(selection3)
{
    // size() multiplies width_ and height_, so both must be set before the copy is made.
    thresholds_ = copyThresholds(thresholds, size());
}

GDitherMatrix::GDitherMatrix(const GDitherMatrix& other)
    : GObject(other), width_(other.width_), height_(other.height_),
      thresholds_(copyThresholds(other.thresholds_.get(), other.size())), xResolution_(other.xResolution_),
      yResolution_(other.yResolution_), lastColumn_(other.lastColumn_), column_(other.column_),
      rowStart_(other.rowStart_), selection1_(other.selection1_), selection2_(other.selection2_),
      selection3_(other.selection3_), downloadFlag_(other.downloadFlag_)
{
}

GDitherMatrix& GDitherMatrix::operator=(const GDitherMatrix& other)
{
    if (this != &other) {
        // The allocation comes first: if it throws, no field of this matrix has changed yet.
        thresholds_ = copyThresholds(other.thresholds_.get(), other.size());
        GObject::operator=(other);
        width_ = other.width_;
        height_ = other.height_;
        xResolution_ = other.xResolution_;
        yResolution_ = other.yResolution_;
        lastColumn_ = other.lastColumn_;
        column_ = other.column_;
        rowStart_ = other.rowStart_;
        selection1_ = other.selection1_;
        selection2_ = other.selection2_;
        selection3_ = other.selection3_;
        downloadFlag_ = other.downloadFlag_;
    }
    return *this;
}

GDitherMatrix::~GDitherMatrix() = default;

std::uint32_t GDitherMatrix::size() const noexcept
{
    // At most 255 x 255 = 65025, since both accessors return 8-bit values.
    return static_cast<std::uint32_t>(width()) * height();
}

std::uint8_t GDitherMatrix::valueAt(std::uint8_t row, std::uint8_t column) const noexcept
{
    if (row >= height() || column >= width() || !thresholds_)
        return 0;
    return thresholds_[static_cast<std::uint32_t>(row) * width() + column];
}

std::uint32_t GDitherMatrix::copyTo(std::uint8_t* buffer, std::uint8_t width,
                                    std::uint8_t height) const noexcept
{
    // Bytes are taken in storage order, not as a sub-rectangle: asking an 8 x 8 matrix for 4 x 4
    // gives its first 16 bytes, which are rows 0 and 1. The count is returned even when the buffer
    // is null and nothing is copied.
    const std::uint32_t count = std::min<std::uint32_t>(static_cast<std::uint32_t>(width) * height, size());
    if (count && buffer)
        std::memcpy(buffer, thresholds_.get(), count);
    return count;
}

void GDitherMatrix::rotatedRow(std::uint8_t* buffer, std::uint32_t, std::uint8_t startColumn,
                               std::uint8_t row) const noexcept
{
    const std::uint32_t w = width();
    if (w == 0 || height() == 0 || !thresholds_ || !buffer)
        return;
    const std::uint8_t* r = thresholds_.get() + static_cast<std::uint32_t>(row % height()) * w;
    // With width 8 and startColumn 11, start is 3: the first copy writes columns 3 to 7 (5 bytes),
    // the second puts columns 0 to 2 behind them.
    const std::uint32_t start = startColumn % w;
    std::memcpy(buffer, r + start, w - start);
    std::memcpy(buffer + (w - start), r, start);
}

void GDitherMatrix::startRow(std::uint8_t startColumn, std::uint8_t row) noexcept
{
    // Avoids a modulo by zero below; with size() 0, nextValue then answers 0.
    if (width() == 0 || height() == 0) {
        lastColumn_ = column_ = 0;
        rowStart_ = 0;
        return;
    }
    // The last column and the row's offset are worked out once here, so nextValue needs no
    // multiplication or modulo per threshold.
    lastColumn_ = static_cast<std::uint8_t>(width() - 1);
    column_ = static_cast<std::uint8_t>(startColumn % width());
    rowStart_ = static_cast<std::uint32_t>(row % height()) * width();
}

std::uint8_t GDitherMatrix::nextValue() noexcept
{
    // Keeps the read inside the array. Before the first startRow the cursor fields are 0, so a
    // non-empty matrix returns its first threshold on each call.
    if (!thresholds_ || rowStart_ + column_ >= size())
        return 0;
    const std::uint8_t value = thresholds_[rowStart_ + column_];
    column_ = column_ >= lastColumn_ ? 0 : static_cast<std::uint8_t>(column_ + 1);
    return value;
}

int GDitherMatrix::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA())
        return 0;
    const auto* o = dynamic_cast<const GDitherMatrix*>(other);
    if (!o || width_ != o->width_ || height_ != o->height_ || xResolution_ != o->xResolution_ ||
        yResolution_ != o->yResolution_ || selection1_ != o->selection1_ || selection2_ != o->selection2_ ||
        selection3_ != o->selection3_ || downloadFlag_ != o->downloadFlag_)
        return 0;
    // Equal dimensions were established above, so one size serves both arrays; empty matrices have
    // nothing to compare.
    const std::uint32_t n = size();
    if (n &&
        (!thresholds_ || !o->thresholds_ || std::memcmp(thresholds_.get(), o->thresholds_.get(), n) != 0))
        return 0;
    return GObject::equalTo(other);
}

std::uint32_t GDitherMatrix::binaryStoreSize() const
{
    // 22 is the version (4), width and height (4), both resolutions (4), the download flag (4) and
    // three selections (6).
    return GObject::binaryStoreSize() + size() + 22;
}

template <typename Out> void GDitherMatrix::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    // The stored dimensions are the ones the thresholds were copied with.
    gstored::put(out, version());
    gstored::put(out, static_cast<std::int16_t>(width()));
    gstored::put(out, static_cast<std::int16_t>(height()));
    // Without an array, zeros are written so that the byte count still matches the stored
    // dimensions and binaryStoreSize.
    if (thresholds_)
        gstored::putBytes(out, thresholds_.get(), size());
    else
        for (std::uint32_t i = 0; i < size(); ++i)
            gstored::put(out, std::uint8_t{0});
    gstored::put(out, xResolution_);
    gstored::put(out, downloadFlag_);
    gstored::put(out, yResolution_);
    gstored::put(out, selection1_);
    gstored::put(out, selection2_);
    gstored::put(out, selection3_);
}

template <typename In> void GDitherMatrix::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t v = 0;
    if (!gstored::get(in, v) || v == 0)
        return;
    std::int16_t w = 0, h = 0;
    if (!gstored::get(in, w) || !gstored::get(in, h))
        return;
    // Only 0 x 0 counts as empty; 0 x 8 fails the input.
    const bool empty = w == 0 && h == 0;
    if (!empty && (w < 1 || w > 255 || h < 1 || h > 255)) {
        gstored::fail(in);
        return;
    }
    const std::uint32_t n = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h);
    std::unique_ptr<std::uint8_t[]> thresholds;
    if (n) {
        // A failed allocation is reported as a failed input instead of an exception.
        thresholds.reset(new (std::nothrow) std::uint8_t[n]);
        if (!thresholds) {
            gstored::fail(in);
            return;
        }
        if (!gstored::getBytes(in, thresholds.get(), n))
            return;
    }
    // These locals hold the values until the last read has succeeded; an early return leaves this
    // class's own fields unchanged, though the GObject part is already restored.
    std::uint16_t xResolution = 0, yResolution = 0;
    std::int32_t downloadFlag = 0;
    std::int16_t s1 = 0, s2 = 0, s3 = 0;
    if (!gstored::get(in, xResolution))
        return;
    // Version 1 and 2 data carry one resolution, which serves both axes; version 3 overwrites the
    // y value below.
    yResolution = xResolution;
    if (v >= 2 && !gstored::get(in, downloadFlag))
        return;
    if (v >= 3 && !(gstored::get(in, yResolution) && gstored::get(in, s1) && gstored::get(in, s2) &&
                    gstored::get(in, s3)))
        return;

    width_ = w;
    height_ = h;
    thresholds_ = std::move(thresholds);
    xResolution_ = xResolution;
    yResolution_ = yResolution;
    // The old cursor may lie outside the new dimensions, so it goes back to the start.
    lastColumn_ = column_ = 0;
    rowStart_ = 0;
    // Fields that the stored version does not carry keep their present values.
    if (v >= 2)
        downloadFlag_ = downloadFlag;
    if (v >= 3) {
        selection1_ = s1;
        selection2_ = s2;
        selection3_ = s3;
    }
}

GSTORED_FORM_DEFINE(GDitherMatrix)

GDitherMatrix* findDitherMatrix(std::uint16_t xResolution, std::uint16_t yResolution, std::uint8_t selection1,
                                std::uint8_t selection2, std::int16_t selection3,
                                const RWTValOrderedVector<GCountedPtr>& list, std::size_t position)
{
    auto matches = [](std::int32_t have, std::int32_t want) {
        return have == want || have == 0 || want == 0;
    };
    // beforeFirstMatrix is the largest size_t and is tested by name; any other position is itself
    // skipped, so 2 starts at element 3.
    const std::size_t from = position == beforeFirstMatrix ? 0 : position + 1;
    for (std::size_t i = from; i < list.entries(); ++i) {
        auto* m = dynamic_cast<GDitherMatrix*>(list(i).get());
        // Resolutions have no wildcard, unlike the selections: a matrix with selection1 0 fits any
        // request, and a requested 0 fits any matrix. Elements of other classes are passed over.
        if (m && m->xResolution() == xResolution && m->yResolution() == yResolution &&
            matches(m->selection1(), selection1) && matches(m->selection2(), selection2) &&
            matches(m->selection3(), selection3))
            return m;
    }
    return nullptr;
}

GDitherMatrix* findDitherMatrix(std::uint16_t xResolution, std::uint16_t yResolution, std::uint8_t selection1,
                                std::uint8_t selection2, std::int16_t selection3, const GObject* list)
{
    if (!list || !list->isComposite())
        return nullptr;
    const auto matches = [](std::int32_t have, std::int32_t want) { return have == 0 || want == 0 || have == want; };
    // The iterator belongs to this function and is freed on each return; the match itself remains
    // the list's.
    std::unique_ptr<GObjectIterator> it(list->newIterator());
    // The iterator is advanced before key() is read, also for the first member.
    while (it && (*it)()) {
        auto* m = dynamic_cast<GDitherMatrix*>(it->key());
        if (m && m->xResolution() == xResolution && m->yResolution() == yResolution &&
            matches(m->selection1(), selection1) && matches(m->selection2(), selection2) &&
            matches(m->selection3(), selection3))
            return m;
    }
    return nullptr;
}
