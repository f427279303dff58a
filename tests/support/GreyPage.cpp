/*
 * Holds a page as one row-major vector of grey bytes and measures ink and tone on it. A page comes
 * from PGM bytes or starts white, and can then be painted, turned or saved as a PNG. The two
 * comparisons first require sizes within a pixel of each other, then look at the area both pages
 * share: one pixel by pixel for ink, the other by the average grey of small cells. Boxes are
 * half-open throughout, so right minus left is the width.
 */
#include "GreyPage.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace drvtest {

namespace {

// Keeps a page of a broken PGM from asking for gigabytes.
constexpr long maxSide = 1 << 15;
// Tighter than the side limit alone, which would let through 32768 x 32768, or 2^30 pixels; 32768
// x 8192 is exactly 2^28 and still passes.
constexpr long long maxPixels = 1LL << 28;

// Brings each edge into the page so that callers can index pixels without a bounds check. A box
// wholly off the page collapses to no width or height, and one with right before left stays that
// way; the callers' loops then run zero times.
PixelBox clipped(PixelBox box, int width, int height)
{
    box.left = std::clamp(box.left, 0, width);
    box.right = std::clamp(box.right, 0, width);
    box.top = std::clamp(box.top, 0, height);
    box.bottom = std::clamp(box.bottom, 0, height);
    return box;
}

// Ink anywhere in the 3x3 neighbourhood of (x, y).
// The interpreters round a paper's size to whole pixels each its own way:
// pages one pixel apart are the same paper, compared where both have pixels.
bool samePaper(const GreyPage& a, const GreyPage& b)
{
    return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

// Looks at the pixel and its eight neighbours. Neighbours off the page are skipped, so x and y may
// lie on the border.
bool inkNear(const GreyPage& page, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < page.width() && ny < page.height() && page.ink(nx, ny))
                return true;
        }
    return false;
}

} // namespace

// Negative sides become 0 before the multiplication, since a negative value cast to size_t would
// ask for a huge vector. The product is taken in size_t, so it does not overflow int.
GreyPage::GreyPage(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 255)
{
}

void GreyPage::fill(PixelBox box, std::uint8_t grey)
{
    box = clipped(box, width_, height_);
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            set(x, y, grey);
}

GreyPage GreyPage::fromPgm(std::string_view bytes, std::string& error)
{
    std::size_t at = 0;
    // Skips white space and comments, which run from '#' to the end of the line, so a comment may
    // stand before any of the three header numbers.
    const auto skipSpace = [&] {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            } else if (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n') {
                ++at;
            } else {
                break;
            }
        }
    };
    // Reads at most nine digits, so the value stays below 10^9 and fits even a 32-bit long. It
    // fails when no digit stands at the current place, which covers a minus sign and the end of
    // the input.
    const auto number = [&](long& value) {
        skipSpace();
        value = 0;
        std::size_t digits = 0;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && digits < 9) {
            value = value * 10 + (bytes[at++] - '0');
            ++digits;
        }
        return digits > 0;
    };
    GreyPage page;
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '5') {
        error = "not a binary PGM";
        return page;
    }
    at = 2;
    long width = 0, height = 0, maxval = 0;
    if (!number(width) || !number(height) || !number(maxval)) {
        error = "bad PGM header";
        return page;
    }
    // The product is taken in long long because long may have 32 bits. Only maxval 255 is
    // accepted, as the samples are copied below without scaling.
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide ||
        static_cast<long long>(width) * height > maxPixels || maxval != 255) {
        error = "unsupported PGM size or depth";
        return page;
    }
    ++at; // the single white space after maxval
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // When the input ends right after maxval, `at` is now one past the size. That is tested first,
    // because the unsigned subtraction would otherwise wrap to a huge number and pass.
    if (at > bytes.size() || bytes.size() - at < size) {
        error = "the PGM is short";
        return page;
    }
    page = GreyPage(static_cast<int>(width), static_cast<int>(height));
    std::copy_n(bytes.data() + at, size, page.pixels_.data());
    error.clear();
    return page;
}

bool GreyPage::writePng(const std::string& path) const
{
    if (empty())
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports an error in the calls below by jumping back here, where setjmp then returns
    // non-zero. The jump must be set before those calls; the file is closed by its unique_ptr on
    // either way out.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height_; ++y)
        png_write_row(png, pixels_.data() + static_cast<std::size_t>(y) * width_);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

double GreyPage::inkDifference(const GreyPage& a, const GreyPage& b)
{
    if (!samePaper(a, b))
        return 1.0;
    // Sizes may still differ by one pixel here, so the loops keep to the smaller width and height,
    // where both pages have pixels.
    const int width = std::min(a.width_, b.width_), height = std::min(a.height_, b.height_);
    if (width <= 0 || height <= 0)
        return 0.0;
    // Checked in both directions, so ink missing from either page counts. A pixel counts once at
    // most, which keeps the result between 0 and 1.
    std::size_t differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((a.ink(x, y) && !inkNear(b, x, y)) || (b.ink(x, y) && !inkNear(a, x, y)))
                ++differing;
    return static_cast<double>(differing) / (static_cast<double>(width) * height);
}

double GreyPage::toneDifference(const GreyPage& a, const GreyPage& b)
{
    constexpr int cell = 8;
    if (!samePaper(a, b))
        return 1.0;
    const int width = std::min(a.width_, b.width_), height = std::min(a.height_, b.height_);
    if (width <= 0 || height <= 0)
        return 0.0;
    std::size_t cells = 0, differing = 0;
    for (int top = 0; top < height; top += cell)
        for (int left = 0; left < width; left += cell) {
            // Cells at the right and bottom edges may be smaller than 8x8, so the limit scales
            // with `count`. In a full cell of 64 pixels, a steady difference of 64 gives 4096 * 4
            // = 16384, above 255 * 64 = 16320, and counts; a difference of 63 gives 16128 and does
            // not.
            long sumA = 0, sumB = 0, count = 0;
            for (int y = top; y < std::min(top + cell, height); ++y)
                for (int x = left; x < std::min(left + cell, width); ++x) {
                    sumA += a.at(x, y);
                    sumB += b.at(x, y);
                    ++count;
                }
            ++cells;
            // More than a quarter of the scale apart, in whole sums.
            if (std::abs(sumA - sumB) * 4 > 255 * count)
                ++differing;
        }
    return static_cast<double>(differing) / static_cast<double>(cells);
}

GreyPage GreyPage::turnedClockwise() const
{
    // Width and height swap. The old top row becomes the right column: pixel (0, 0) lands at
    // (height - 1, 0), and the bottom left pixel lands at (0, 0).
    GreyPage turned(height_, width_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            turned.set(height_ - 1 - y, x, at(x, y));
    return turned;
}

bool GreyPage::hasInkIn(PixelBox box) const
{
    box = clipped(box, width_, height_);
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (ink(x, y))
                return true;
    return false;
}

std::size_t GreyPage::inkOutside(const std::vector<PixelBox>& boxes) const
{
    // A pixel covered by several boxes is still covered once, and with no boxes at all every inked
    // pixel counts.
    std::size_t outside = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (ink(x, y) && std::none_of(boxes.begin(), boxes.end(), [x, y](const PixelBox& b) {
                    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
                }))
                ++outside;
    return outside;
}

PixelBox GreyPage::inkBounds() const
{
    // Starts inside out, with left and top at the far edges, so the first inked pixel sets all
    // four sides. One pixel at (5, 7) gives 5, 7, 6, 8; without ink, right stays 0 and the empty
    // box is returned.
    PixelBox b{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (ink(x, y)) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
    return b.right > b.left ? b : PixelBox{};
}

double GreyPage::inkFraction() const
{
    if (empty())
        return 0.0;
    // The same threshold as ink(); the two must change together.
    const auto inked = std::count_if(pixels_.begin(), pixels_.end(), [](std::uint8_t p) { return p < 128; });
    return static_cast<double>(inked) / static_cast<double>(pixels_.size());
}

} // namespace drvtest
