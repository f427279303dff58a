#pragma once
// A rectangle of threshold bytes made for one printer resolution and one
// combination of print settings. The printer configuration holds a list of
// them; a back-end picks one with findDitherMatrix and hands it to a
// GDitherStage.
//
// Stored form: the GObject part, u32 version (3), i16 width, i16 height,
// width * height threshold bytes, u16 x resolution, i32 download flag, u16
// y resolution, i16 selection 1, 2 and 3. Older versions restore by steps:
// 1 stops after the x resolution (taken as y resolution too), 2 after the
// download flag; versions above 3 read as 3, version 0 reads nothing more.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GObject.h"
#include "RWTValOrderedVector.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class GDitherMatrix : public GObject {
    GOBJECT_DECLARE(GDitherMatrix)
public:
    /// The version word this class writes.
    static constexpr std::uint32_t version() noexcept { return 3; }

    /// All zero, no thresholds.
    GDitherMatrix() noexcept;
    /// Copies width * height bytes of `thresholds` (width and height taken
    /// as 8-bit values); both resolutions take `resolution`; selections and
    /// download flag 0.
    GDitherMatrix(std::uint8_t width, std::uint8_t height, const std::uint8_t* thresholds,
                  std::uint16_t resolution, std::uint32_t key);
    GDitherMatrix(std::uint8_t width, std::uint8_t height, const std::uint8_t* thresholds,
                  std::uint16_t xResolution, std::uint16_t yResolution, std::uint8_t selection1,
                  std::uint8_t selection2, std::int16_t selection3, std::uint32_t key);
    GDitherMatrix(const GDitherMatrix& other);
    /// Copies every field, with a copy of its own of the thresholds.
    GDitherMatrix& operator=(const GDitherMatrix& other);
    ~GDitherMatrix() override;

    std::uint8_t width() const noexcept { return static_cast<std::uint8_t>(width_); }
    std::uint8_t height() const noexcept { return static_cast<std::uint8_t>(height_); }
    std::uint16_t xResolution() const noexcept { return xResolution_; }
    std::uint16_t yResolution() const noexcept { return yResolution_; }
    /// The print-setting values the matrix is made for; 0 means any.
    std::uint8_t selection1() const noexcept { return static_cast<std::uint8_t>(selection1_); }
    std::uint8_t selection2() const noexcept { return static_cast<std::uint8_t>(selection2_); }
    std::int16_t selection3() const noexcept { return selection3_; }
    /// Non-zero: the back-end downloads this matrix to the printer.
    std::int32_t downloadFlag() const noexcept { return downloadFlag_; }
    void setDownloadFlag(std::int32_t flag) noexcept { downloadFlag_ = flag; }

    /// The threshold at row * width + column, or 0 outside the matrix.
    std::uint8_t valueAt(std::uint8_t row, std::uint8_t column) const noexcept;
    /// Copies up to width * height thresholds (the smaller of the request
    /// and the matrix) and returns the count.
    std::uint32_t copyTo(std::uint8_t* buffer, std::uint8_t width, std::uint8_t height) const noexcept;
    /// Writes width() bytes: the thresholds of `row` from `startColumn` to
    /// the end, then those before it. `length` is not used; the buffer must
    /// hold width() bytes. Row and column are taken modulo the matrix;
    /// an empty matrix writes nothing.
    void rotatedRow(std::uint8_t* buffer, std::uint32_t length, std::uint8_t startColumn,
                    std::uint8_t row) const noexcept;
    /// A cyclic cursor along one row: nextValue returns the threshold under
    /// it and moves right, wrapping to column 0. Row and column are taken
    /// modulo the matrix; an empty matrix gives 0.
    void startRow(std::uint8_t startColumn, std::uint8_t row) noexcept;
    std::uint8_t nextValue() noexcept;

    /// 1 for the same object; 0 for another class id; 0 unless width,
    /// height, resolutions, selections, download flag and thresholds are
    /// equal; otherwise the GObject comparison of the keys.
    int equalTo(const GObject* other) const override;
    /// The GObject part + width * height + 22.
    std::uint32_t binaryStoreSize() const override;
    /// Restores by version steps (see above). Width and height must both lie
    /// in 1 to 255, or both be 0 (no thresholds); other values, or
    /// thresholds that are not there, fail the input and leave the matrix
    /// as it was.
    GSTORED_FORM

private:
    std::uint32_t size() const noexcept;

    std::int16_t width_ = 0;
    std::int16_t height_ = 0;
    std::unique_ptr<std::uint8_t[]> thresholds_;
    std::uint16_t xResolution_ = 0;
    std::uint16_t yResolution_ = 0;
    std::uint8_t lastColumn_ = 0;
    std::uint8_t column_ = 0;
    std::uint32_t rowStart_ = 0;
    std::int16_t selection1_ = 0;
    std::int16_t selection2_ = 0;
    std::int16_t selection3_ = 0;
    std::int32_t downloadFlag_ = 0;
};

/// Position "before the first element" for findDitherMatrix.
inline constexpr std::size_t beforeFirstMatrix = static_cast<std::size_t>(-1);

/// Searches `list` from the element after `position` onwards (the whole list
/// from beforeFirstMatrix) for the first GDitherMatrix with both
/// resolutions equal to the requested ones and whose three selections each
/// match: equal, or either of the two is 0. Null when none matches; the
/// matrix stays owned by the list.
GDitherMatrix* findDitherMatrix(std::uint16_t xResolution, std::uint16_t yResolution, std::uint8_t selection1,
                                std::uint8_t selection2, std::int16_t selection3,
                                const RWTValOrderedVector<GCountedPtr>& list,
                                std::size_t position = beforeFirstMatrix);

/// The same search over the members of a composite object (a back-end's
/// configured list); null when `list` is null, not composite or has no match.
GDitherMatrix* findDitherMatrix(std::uint16_t xResolution, std::uint16_t yResolution, std::uint8_t selection1,
                                std::uint8_t selection2, std::int16_t selection3, const GObject* list);
