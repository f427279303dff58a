/*
 * Hands out printer pattern ids for greys and paints, sending each definition through the
 * back-end. A grey is first sought with findGrey; on a miss, an index is allocated, the tile is
 * sent and setEntry records it. A paint is downloaded without a search, and one the back-end
 * refuses takes the grey path instead. Ids are the index plus one, which leaves 0 to mean none.
 * Both paths put the back-end's language mode back after a download.
 */
#include "GPcl5ePatternTable.h"

#include "GBitmap.h"
#include "GColor.h"
#include "GDitherMatrix.h"
#include "GPaletteTable.h"
#include "GPcl5e.h"
#include "GRGBColor.h"
#include "GRasterPaint.h"

#include <algorithm>

#include <vector>

std::int16_t GPcl5ePatternTable::findGrey(std::uint8_t grey) const noexcept
{
    for (std::uint16_t i = 0; i < size; ++i) {
        const Entry& e = entries_[i];
        if (e.kind == greyPattern && e.low <= grey && grey < e.high)
            return static_cast<std::int16_t>(i + 1);
    }
    return 0;
}

std::uint16_t GPcl5ePatternTable::allocate() noexcept
{
    const std::uint16_t i = next_;
    entries_[i] = Entry{};
    next_ = static_cast<std::uint16_t>((next_ + 1) % size);
    // A high-water mark: it grows with the first 256 allocations, then stays at 256 while next_
    // goes round.
    if (count_ < i + 1)
        count_ = static_cast<std::uint16_t>(i + 1);
    return i;
}

void GPcl5ePatternTable::setEntry(std::uint16_t index, const Entry& entry) noexcept
{
    entries_[index % size] = entry;
}

bool GPcl5ePatternTable::blackAndWhiteTile(const GBitmap& bitmap)
{
    GBitmapImp* imp = bitmap.imp();
    if (!imp || bitmap.bitsPerPixel() != 1 || imp->planes() > 1)
        return false;
    const GPaletteTable* palette = imp->palette();
    if (!palette)
        return true;
    // A 1-bit pixel can select only the first two colours, so later palette entries do not matter.
    for (int i = 0; i < std::min(palette->entries(), 2); ++i) {
        const GColor* c = palette->at(static_cast<std::size_t>(i));
        if (!c)
            return false;
        const GRGBColor rgb = c->rgb();
        const bool black = rgb.red() == 0 && rgb.green() == 0 && rgb.blue() == 0;
        const bool white = rgb.red() == 255 && rgb.green() == 255 && rgb.blue() == 255;
        if (!black && !white)
            return false;
    }
    return true;
}

std::int32_t GPcl5ePatternTable::kind(std::int16_t id) const noexcept
{
    return id >= 1 && id <= size ? entries_[static_cast<std::size_t>(id - 1)].kind : freeEntry;
}

std::uint8_t GPcl5ePatternTable::renderValue(std::int16_t id) const noexcept
{
    return id >= 1 && id <= size ? entries_[static_cast<std::size_t>(id - 1)].renderValue : 0;
}

std::int16_t GPcl5ePatternTable::patternForGrey(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const std::uint8_t grey = greyLevel(red, green, blue);
    if (const std::int16_t id = findGrey(grey))
        return id;
    const std::uint16_t i = allocate();
    const auto id = static_cast<std::int16_t>(i + 1);
    // Without a back-end nothing is sent: the id is used up but its entry stays free, so findGrey
    // will not return it.
    if (!owner_)
        return id;
    // Without a dither matrix the grey is thresholded at 128: one dot,
    // printed below it.
    const GDitherMatrix* matrix = owner_->ditherMatrix();
    const std::int32_t w = matrix && matrix->width() ? matrix->width() : 1;
    const std::int32_t h = matrix && matrix->height() ? matrix->height() : 1;
    const auto threshold = [&](std::int32_t x, std::int32_t y) -> std::uint8_t {
        return matrix && matrix->width() && matrix->height()
                   ? matrix->valueAt(static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x))
                   : std::uint8_t{128};
    };
    const std::int32_t before = owner_->languageMode();
    owner_->enterPclMode(0, 0);
    owner_->send(Tpl::patternDefineMono, {id, w, h, owner_->xResolution()});
    std::uint8_t low = 0, high = 255;
    // Rows are padded to whole bytes: a matrix 12 dots wide takes 2 bytes per row.
    const std::int32_t rowBytes = (w + 7) / 8;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    for (std::int32_t y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint8_t t = threshold(x, y);
            // The leftmost dot is the highest bit: x = 10 sets 0x20 in byte 1.
            if (grey < t)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            // Narrows the range to the thresholds on either side of the grey. Greys within it
            // compare alike with every threshold and so share this tile: with thresholds 64, 128
            // and 192, grey 150 records 128 up to but not including 192.
            if (t <= grey && t > low)
                low = t;
            if (t > grey && t < high)
                high = t;
        }
        owner_->writeBytes(row.data(), rowBytes);
    }
    setEntry(i, {greyPattern, 2, low, high});
    owner_->setLanguageMode(before);
    return id;
}

// Paints are not looked up, so each successful download takes a new id, even for the same paint.
// That id stands for the paint only until the round-robin reaches its entry again.
std::int16_t GPcl5ePatternTable::patternForPaint(GRasterPaint* paint)
{
    // A definition the printer cannot take prints as the half-tone grey.
    if (GBitmap bitmap; owner_ && owner_->patternSide(paint, bitmap) < 0)
        return patternForGrey(128, 128, 128);
    // Nothing goes out under the id before its definition: a download that
    // fails leaves the printer's pattern of that id, and its entry, as they were.
    const Entry kept = entries_[next_];
    const std::uint16_t keptNext = next_, keptCount = count_;
    const std::uint16_t i = allocate();
    const auto id = static_cast<std::int16_t>(i + 1);
    if (!owner_)
        return id;
    // Read before the download so that the failing and the successful path can both restore it.
    const std::int32_t before = owner_->languageMode();
    std::uint8_t renderValue = static_cast<std::uint8_t>(owner_->renderMode());
    if (!owner_->downloadPattern(paint, id, renderValue)) {
        // Undoes allocate: if index 5 was tried and failed, next_ is 5 again and the following
        // download tries id 6 once more.
        entries_[i] = kept;
        next_ = keptNext;
        count_ = keptCount;
        owner_->setLanguageMode(before);
        return 0;
    }
    const bool blackAndWhite = paint && blackAndWhiteTile(paint->bitmap());
    setEntry(i, {blackAndWhite ? blackAndWhitePaintPattern : paintPattern, renderValue, 0, 0});
    owner_->setLanguageMode(before);
    return id;
}
