#pragma once
// Calls every reader of a bitmap or dither matrix that the fuzz targets
// reach: stored size against bytes written, every row in every mode,
// colour reduction and a dither pass. Traps on a broken size contract.

#include "GBitmap.h"
#include "GDitherMatrix.h"
#include "GDitherStage.h"
#include "GPaletteTable.h"
#include "RWbostream.h"

#include <sstream>
#include <vector>

namespace bitmapfuzz {

// Rows of a bitmap as the first stage of a chain, for the dither pass.
class BitmapRows : public GRasterStage {
public:
    explicit BitmapRows(const GBitmap& b) : bitmap_(b) {}
    std::int32_t readRow(std::uint8_t* row, std::int16_t& number, std::uint32_t& count, std::uint8_t& repeat,
                         std::uint8_t& covered) override
    {
        count = next_ < bitmap_.bounds().height()
                    ? bitmap_.extractRow(row, 0, bitmap_.bounds().width(), next_, 3)
                    : 0;
        number = next_++;
        repeat = covered = 1;
        return 0;
    }
    std::uint32_t maxRowBytes() const override { return bitmap_.rowBytesFor(0, bitmap_.bounds().width()); }
    GRect bounds() const override { return bitmap_.bounds(); }
    std::uint8_t bitsPerPixel() const override { return bitmap_.bitsPerPixel(); }
    GPaletteTable* palette() const override { return bitmap_.palette(); }

private:
    const GBitmap& bitmap_;
    std::int16_t next_ = 0;
};

// Every mode on the first rows, spans from column 0 and 3 to just past
// the width, and the rows just outside; works on a GBitmap or a GBitmapImp.
template <typename Bits> void extractRows(const Bits& bitmap)
{
    const GRect b = bitmap.bounds();
    const std::int16_t rows = b.height() < 64 ? b.height() : 64;
    const std::int16_t end = static_cast<std::int16_t>(b.width() < 512 ? b.width() + 1 : 512);
    std::vector<std::uint8_t> buffer(bitmap.rowBytesFor(0, end) + 1);
    for (std::int16_t row = -1; row <= rows; ++row)
        for (std::int32_t mode = 0; mode < 5; ++mode) {
            (void)bitmap.extractRow(buffer.data(), 0, end, row, mode);
            (void)bitmap.extractRow(buffer.data(), 3, end, row, mode);
        }
}

inline void exerciseBitmap(const GBitmap& bitmap)
{
    extractRows(bitmap);
    const GRect b = bitmap.bounds();
    if (b.width() > 0 && b.height() > 0 && static_cast<std::int32_t>(b.width()) * b.height() <= 65536) {
        GBitmap reduced = bitmap.reduceColors();
        const std::uint8_t thresholds[4] = {0, 64, 128, 192};
        GDitherMatrix matrix(2, 2, thresholds, 300, 0);
        BitmapRows rowsStage(reduced);
        GDitherStage dither(reduced.bounds(), &matrix);
        dither.setSource(&rowsStage);
        if (dither.begin()) {
            std::vector<std::uint8_t> out(dither.maxRowBytes());
            std::int16_t number;
            std::uint32_t count = 1;
            std::uint8_t repeat, covered;
            while (count)
                dither.readRow(out.data(), number, count, repeat, covered);
        }
    }
}

inline void exercise(const GObject& obj)
{
    std::ostringstream os;
    RWbostream out(os);
    out << static_cast<const RWCollectable*>(&obj);
    if (os.str().size() != obj.recursiveStoreSize())
        __builtin_trap();
    if (const auto* bitmap = dynamic_cast<const GBitmap*>(&obj)) {
        exerciseBitmap(*bitmap);
    } else if (const auto* imp = dynamic_cast<const GBitmapImp*>(&obj)) {
        extractRows(*imp);
    } else if (auto* matrix = dynamic_cast<const GDitherMatrix*>(&obj)) {
        std::vector<std::uint8_t> row(matrix->width() + 1u);
        for (unsigned r = 0; r <= matrix->height(); ++r) {
            matrix->rotatedRow(row.data(), 0, 1, static_cast<std::uint8_t>(r));
            (void)matrix->valueAt(static_cast<std::uint8_t>(r), matrix->width());
        }
    }
}

} // namespace bitmapfuzz
