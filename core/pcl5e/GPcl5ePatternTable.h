#pragma once
// The user-defined patterns the PCL 5e back-end has downloaded in the
// current job: 256 entries whose printer-side ids are the entry index + 1,
// taken round-robin, so the 257th download reuses id 1. An entry is either
// a grey dither pattern, found again for any grey level between its low
// and high bounds, or the pattern of a paint (in colour or in black and
// white, whose 1 bits print in the colour in force).

#include <array>
#include <cstdint>

class GBitmap;
class GPcl5e;
class GRasterPaint;

class GPcl5ePatternTable {
public:
    static constexpr std::uint16_t size = 256;
    enum : std::int32_t { freeEntry = 0, greyPattern = 1, paintPattern = 2, blackAndWhitePaintPattern = 3 };

    struct Entry {
        std::int32_t kind = freeEntry;
        std::uint8_t renderValue = 0;
        std::uint8_t low = 0;
        std::uint8_t high = 0;
    };

    /// Writes its downloads through `owner` (not owned).
    explicit GPcl5ePatternTable(GPcl5e* owner) noexcept : owner_(owner) {}

    /// The id of a dither pattern standing for the grey of the colour,
    /// downloaded first unless an entry covers that grey.
    std::int16_t patternForGrey(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    /// Downloads the paint's pattern under the next id and returns the id;
    /// 0, with the table as it was, when no definition went out (no bitmap,
    /// or no memory for its rows).
    std::int16_t patternForPaint(GRasterPaint* paint);
    /// Whether a paint's tile is 1-bit black and white alone (1 black
    /// without a palette), which the printer takes in the black-and-white
    /// form in every colour mode.
    static bool blackAndWhiteTile(const GBitmap& bitmap);
    /// The kind of the entry with printer id `id` (free outside 1..256).
    std::int32_t kind(std::int16_t id) const noexcept;
    /// The render value of the entry with printer id `id` (0 outside 1..256).
    std::uint8_t renderValue(std::int16_t id) const noexcept;
    /// The id of the first grey entry with low <= grey < high, or 0.
    std::int16_t findGrey(std::uint8_t grey) const noexcept;
    /// Clears the entry at the next index and returns that index.
    std::uint16_t allocate() noexcept;
    void setEntry(std::uint16_t index, const Entry& entry) noexcept;
    const Entry& entry(std::uint16_t index) const noexcept { return entries_[index % size]; }
    std::uint16_t nextIndex() const noexcept { return next_; }
    std::uint16_t count() const noexcept { return count_; }

private:
    GPcl5e* owner_;
    std::array<Entry, size> entries_{};
    std::uint16_t next_ = 0;
    std::uint16_t count_ = 0;
};
