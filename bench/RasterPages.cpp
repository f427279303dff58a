/*
 * Draws synthetic pages into memory as packed raster rows: running text, a dithered or full-colour
 * scene, or nothing. Each page starts as a zeroed buffer sized from the sheet and resolution, and
 * the drawing code then fills it. Text goes from stroke outlines to glyph bitmaps made once per
 * size, which are stamped letter by letter along wrapped lines. Pictures are computed pixel by
 * pixel as a smooth colour plus grain, then either thresholded to one bit or stored as three
 * bytes. The random generators are local to each call and have fixed seeds, so changing the number
 * or order of draws alters everything drawn after it.
 */
#include "RasterPages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace rasterpages {
namespace {

// ---- A small stroke font ----
//
// Lower-case letters as polylines on a grid 7 units wide: x runs 0..6, y
// runs 0 (ascender) through 4 (x-height) and 10 (baseline) to 13
// (descender). Points are two hex digits, x then y; '|' lifts the pen.
// Bowls are octagons, which at print sizes read as round.
constexpr std::array<const char*, 26> strokes = {
    "15244455594A2A1915|545A",         // a
    "101A|15244455594A2A1915",         // b
    "55442415192A4A59",                // c
    "505A|15244455594A2A1915",         // d
    "175755442415192A4A59",            // e
    "413020111A|0434",                 // f
    "15244455594A2A1915|54595C4D2D1C", // g
    "101A|152444555A",                 // h
    "141A|1112",                       // i
    "343C2D0D|3132",                   // j
    "101A|5418|375A",                  // k
    "101A",                            // l
    "141A|1524343A|3524445A5A",        // m
    "141A|152444555A",                 // n
    "15244455594A2A1915",              // o
    "141D|15244455594A2A1915",         // p
    "545D|15244455594A2A1915",         // q
    "141A|163454",                     // r
    "5544241516274758594A2A19",        // s
    "20293A4A|0444",                   // t
    "14192A4A59|545A",                 // u
    "143A54",                          // v
    "142A364A54",                      // w
    "145A|541A",                       // x
    "143A|541D",                       // y
    "14541A5A",                        // z
};

// Accepts only 0-9 and upper-case A-F. Other characters are not rejected but give a meaningless
// coordinate.
int hexDigit(char c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// A glyph drawn with a round pen of radius `pen` pixels, `unit` pixels per
// grid step. The bitmap's origin is the grid's (0, 0) less the pen.
struct Glyph {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ink; // one byte per pixel, 0 or 1
};

// Glyphs are indexed by letter minus 'a', and all measures are in pixels. With unit 7 and pen 4,
// letters advance by 42, a space adds 21, the baseline lies 74 rows down the bitmap and lines are
// 101 apart.
struct Font {
    int unit = 0;
    int pen = 0;
    std::array<Glyph, 26> glyphs;

    int advance() const { return 6 * unit; }
    int space() const { return 3 * unit; }
    int baseline() const { return 10 * unit + pen; } // inside a glyph bitmap
    int lineHeight() const { return 14 * unit + unit / 2; }
};

// Projects the point onto the segment and clamps the position to its ends, which gives strokes
// round caps and joints. A segment of zero length takes t = 0, avoiding a division by zero and
// leaving the plain distance to a point.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay;
    double len = dx * dx + dy * dy;
    double t = len > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len, 0.0, 1.0) : 0.0;
    double ex = ax + t * dx - px, ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

Font makeFont(int unit, int pen)
{
    Font font;
    font.unit = unit;
    font.pen = pen;
    for (std::size_t g = 0; g < strokes.size(); ++g) {
        std::vector<std::array<double, 4>> segments;
        // Each pass consumes one pen-down run and the '|' after it. Coordinates come in pairs of
        // digits, so a string with an odd digit would step past its terminator.
        for (const char* s = strokes[g]; *s;) {
            double x0 = hexDigit(s[0]) * unit, y0 = hexDigit(s[1]) * unit;
            s += 2;
            if (!*s || *s == '|') { // a dot
                segments.push_back({x0, y0, x0, y0});
            }
            // Each further point closes a segment and becomes the start of the next, so n points
            // give n - 1 segments.
            while (*s && *s != '|') {
                double x1 = hexDigit(s[0]) * unit, y1 = hexDigit(s[1]) * unit;
                segments.push_back({x0, y0, x1, y1});
                x0 = x1;
                y0 = y1;
                s += 2;
            }
            if (*s == '|')
                ++s;
        }
        Glyph& glyph = font.glyphs[g];
        // The pen reaches beyond the grid on both sides, and the extra 1 counts both end pixels:
        // unit 7 and pen 4 give 42 + 8 + 1 = 51 columns.
        glyph.width = 6 * unit + 2 * pen + 1;
        glyph.height = 13 * unit + 2 * pen + 1;
        glyph.ink.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height), 0);
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                double px = x - pen, py = y - pen;
                for (const auto& sg : segments) {
                    // The extra quarter pixel fills out the round edge: with pen 4, a pixel 3
                    // across and 3 down from a dot's centre is 4.24 away and still gets ink.
                    if (segmentDistance(px, py, sg[0], sg[1], sg[2], sg[3]) <= pen + 0.25) {
                        glyph.ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.width) +
                                  static_cast<std::size_t>(x)] = 1;
                        break;
                    }
                }
            }
        }
    }
    return font;
}

// Sizes round down to whole pixels and must fit 16 signed bits; rows round up to whole bytes.
// Letter at 600 dpi is 5100 x 6600, with 638 bytes per row at 1 bit and 15300 at 24. Zero bytes
// mean white on a 1-bit page, but black on a 24-bit one until its pixels are written.
Page emptyPage(const std::string& name, Sheet sheet, int dpiAcross, int dpiDown, std::uint8_t bpp)
{
    Page p;
    p.name = name;
    p.width = static_cast<std::int16_t>(sheet.width * dpiAcross / 100);
    p.height = static_cast<std::int16_t>(sheet.height * dpiDown / 100);
    p.bpp = bpp;
    p.rowBytes = (static_cast<std::uint32_t>(bpp) * static_cast<std::uint32_t>(p.width) + 7) / 8;
    p.bytes.assign(static_cast<std::size_t>(p.rowBytes) * static_cast<std::size_t>(p.height), 0);
    return p;
}

// For 1-bit pages only. Points off the page are dropped, so glyphs may overhang its edges. The
// leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
void setBit(Page& p, int x, int y)
{
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return;
    p.bytes[static_cast<std::size_t>(y) * p.rowBytes + static_cast<std::size_t>(x >> 3)] |=
        static_cast<std::uint8_t>(0x80 >> (x & 7));
}

// `c` must be a lower-case letter, as it indexes the glyph table unchecked. `x` is the grid's left
// edge, so the bitmap starts one pen radius before it. Only ink is written, so overlapping glyph
// boxes do not erase each other.
void drawGlyph(Page& p, const Font& font, char c, int x, int baseline)
{
    const Glyph& g = font.glyphs[static_cast<std::size_t>(c - 'a')];
    int top = baseline - font.baseline();
    for (int y = 0; y < g.height; ++y)
        for (int k = 0; k < g.width; ++k)
            if (g.ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) +
                      static_cast<std::size_t>(k)])
                setBit(p, x + k - font.pen, top + y);
}

// English-like letter and word-length frequencies.
class Words {
public:
    explicit Words(std::uint32_t seed) : rng_(seed) {}

    std::string next()
    {
        // Repetition is the weighting: a letter listed twelve times is drawn twelve times as often
        // as one listed once. The lengths below work the same way.
        static constexpr const char* letters =
            "eeeeeeeeeeeetttttttttaaaaaaaaooooooooiiiiiiinnnnnnnsssssshhhhhhr"
            "rrrrrddddllllluuucccmmmwwffggyyppbbvkjxqz";
        static constexpr int lengths[] = {1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 7, 7, 8, 9, 10, 12};
        std::string w(static_cast<std::size_t>(lengths[pick(std::size(lengths))]), ' ');
        for (char& c : w)
            c = letters[pick(std::strlen(letters))];
        return w;
    }
    // `n` must be at least 1, since n - 1 would wrap round at 0. Word lengths, letters and
    // paragraph shapes all draw from this one generator.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

private:
    std::mt19937 rng_;
};

int wordWidth(const Font& font, const std::string& w)
{
    return static_cast<int>(w.size()) * font.advance();
}

// Ragged-right lines of words between the margins; returns the baseline
// after the last line drawn. A paragraph's last line stops short.
int drawParagraph(Page& p, const Font& font, Words& words, int left, int right, int baseline, int bottom,
                  int lines, int indent)
{
    // The word that did not fit is carried to the next line. One too wide for the line leaves that
    // line empty, but the line count still advances, so the loop ends.
    std::string pending = words.next();
    for (int line = 0; line < lines && baseline <= bottom; ++line, baseline += font.lineHeight()) {
        int x = left + (line == 0 ? indent : 0);
        // The last line stops at 2/8 to 7/8 of the measure. A one-line heading is its own last
        // line and is shortened too. A paragraph cut off by the bottom margin never reaches this
        // case, so its lines run full.
        int stop =
            line + 1 == lines ? left + (right - left) * static_cast<int>(2 + words.pick(6)) / 8 : right;
        while (x + wordWidth(font, pending) <= stop) {
            for (char c : pending) {
                drawGlyph(p, font, c, x, baseline);
                x += font.advance();
            }
            x += font.space();
            pending = words.next();
        }
    }
    return baseline;
}

Page drawText(const std::string& name, Sheet sheet, int dpi)
{
    Page p = emptyPage(name, sheet, dpi, dpi, 1);
    // 12-point body: a lower-case stem of about a 75th of an inch.
    Font body = makeFont(std::max(1, dpi * 7 / 600), std::max(1, dpi * 4 / 600));
    // Integer division gives unit 14 and pen 9 at 600 dpi; the floor of 1 keeps strokes visible at
    // resolutions where it would give 0.
    Font heading = makeFont(std::max(1, dpi * 14 / 600), std::max(1, dpi * 9 / 600));
    Words words(1234);
    const int left = dpi, right = p.width - dpi, bottom = p.height - dpi;
    int baseline = dpi + heading.baseline();
    baseline = drawParagraph(p, heading, words, left, right, baseline, bottom, 1, 0);
    baseline += body.lineHeight() / 2;
    // Paragraphs of 3 to 9 lines fill the page. Each call starts at or above the bottom margin and
    // so moves down at least one line, which guarantees an end.
    while (baseline <= bottom) {
        int lines = static_cast<int>(3 + words.pick(7));
        baseline = drawParagraph(p, body, words, left, right, baseline, bottom, lines, 4 * body.advance());
        baseline += body.lineHeight() / 2;
    }
    return p;
}

// ---- A photograph ----
//
// Sky over hills, a sun and a dark tree, with fine texture on the ground and
// grain everywhere. Channel values 0..255; positions in inches.
class Scene {
public:
    // Sines are worked out once per column and row rather than per pixel. The tables have exactly
    // `width` and `height` entries, and colour() indexes them unchecked.
    Scene(int width, int height, int dpi) : dpi_(dpi)
    {
        horizon_.resize(static_cast<std::size_t>(width));
        textureX_.resize(static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x) {
            double X = static_cast<double>(x) / dpi;
            horizon_[static_cast<std::size_t>(x)] = 6.0 + 0.8 * std::sin(1.3 * X) + 0.3 * std::sin(4.1 * X);
            textureX_[static_cast<std::size_t>(x)] = std::sin(40.0 * X);
        }
        textureY_.resize(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            textureY_[static_cast<std::size_t>(y)] = std::sin(37.0 * static_cast<double>(y) / dpi);
    }

    // Red, green and blue without grain.
    std::array<double, 3> colour(int x, int y) const
    {
        double X = static_cast<double>(x) / dpi_, Y = static_cast<double>(y) / dpi_;
        double texture = textureX_[static_cast<std::size_t>(x)] * textureY_[static_cast<std::size_t>(y)];
        double edge = 0.04;
        // Sky, darkening upwards; then ground below the hills' line.
        std::array<double, 3> c = {170 + 8 * Y, 190 + 6 * Y, 235};
        // Each shape's coverage ramps from 0 to 1 over 0.04 inch, 24 pixels at 600 dpi, so
        // outlines are soft rather than stepped.
        double ground = std::clamp((Y - horizon_[static_cast<std::size_t>(x)]) / edge, 0.0, 1.0);
        std::array<double, 3> g = {80 + 25 * texture, 110 + 30 * texture + 4 * Y, 60 + 15 * texture};
        double sun =
            std::clamp((0.9 - std::sqrt((X - 6.0) * (X - 6.0) + (Y - 2.0) * (Y - 2.0))) / edge, 0.0, 1.0);
        // Scaling the squared X distance by 1.44 narrows the circle by 1.2, giving an ellipse 1.4
        // inches in half-height and about 1.17 in half-width.
        double tree = std::clamp(
            (1.4 - std::sqrt((X - 2.0) * (X - 2.0) * 1.44 + (Y - 5.5) * (Y - 5.5))) / edge, 0.0, 1.0);
        std::array<double, 3> t = {35 + 20 * texture, 60 + 25 * texture, 30 + 10 * texture};
        // The order is the depth: ground covers sky, the sun is blended over both, and the tree
        // over everything.
        for (std::size_t k = 0; k < 3; ++k) {
            c[k] += (g[k] - c[k]) * ground;
            c[k] += (std::array<double, 3>{255, 240, 200}[k] - c[k]) * sun;
            c[k] += (t[k] - c[k]) * tree;
        }
        return c;
    }

private:
    int dpi_;
    std::vector<double> horizon_, textureX_, textureY_;
};

// Cheap reproducible grain.
class Grain {
public:
    // The low bit is forced on because a zero state would stay zero under shifts and
    // exclusive-ors. Seeds 98 and 99 therefore give the same sequence.
    explicit Grain(std::uint32_t seed) : state_(seed | 1) {}
    // Uniform in [-amplitude, amplitude].
    int next(int amplitude)
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // An amplitude of 12 takes the remainder by 25, 0 to 24, and shifts it to -12 to 12.
        return static_cast<int>(state_ % static_cast<std::uint32_t>(2 * amplitude + 1)) - amplitude;
    }

private:
    std::uint32_t state_;
};

} // namespace

Page textPage(const std::string& name, Sheet sheet, int dpi)
{
    return drawText(name, sheet, dpi);
}

Page scaledTextPage(const std::string& name, Sheet sheet, int dpi)
{
    // Drawing at full resolution and keeping the even rows preserves the full-size layout. Both
    // pages have the same width and so the same row length, which the copy relies on. Letter at
    // 600 dpi keeps 3300 of 6600 rows, and the repeat of 2 restores the printed height.
    Page full = drawText(name, sheet, dpi);
    Page p = emptyPage(name, sheet, dpi, dpi / 2, 1);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(p.bytes.data() + static_cast<std::size_t>(y) * p.rowBytes, full.row(2 * y), p.rowBytes);
    p.repeat = 2;
    return p;
}

Page halftonePage(const std::string& name, Sheet sheet, int dpi)
{
    // Holds 0 to 63 once each, which become thresholds 2 to 254 in steps of 4. A flat grey of 128
    // falls below those of cells 32 to 63, so half the pixels get ink.
    static constexpr int bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    Page p = emptyPage(name, sheet, dpi, dpi, 1);
    Scene scene(p.width, p.height, dpi);
    Grain grain(99);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            auto c = scene.colour(x, y);
            // The weights add up to 1, so grey keeps the channels' 0 to 255 scale. One grain value
            // is drawn per pixel.
            double grey = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2] + grain.next(12);
            // Ink where the grey falls below the cell's threshold.
            if (grey < bayer[y & 7][x & 7] * 4 + 2)
                setBit(p, x, y);
        }
    }
    return p;
}

Page blankPage(const std::string& name, Sheet sheet, int dpi)
{
    return emptyPage(name, sheet, dpi, dpi, 1);
}

Page photoPage(const std::string& name, Sheet sheet, int dpi)
{
    Page p = emptyPage(name, sheet, dpi, dpi, 24);
    Scene scene(p.width, p.height, dpi);
    Grain grain(7);
    for (int y = 0; y < p.height; ++y) {
        std::uint8_t* out = p.bytes.data() + static_cast<std::size_t>(y) * p.rowBytes;
        for (int x = 0; x < p.width; ++x, out += 3) {
            // Each channel gets its own grain, so the noise is coloured. Clamping comes before the
            // cast because converting an out-of-range double to a byte is undefined.
            auto c = scene.colour(x, y);
            for (std::size_t k = 0; k < 3; ++k)
                out[2 - k] = static_cast<std::uint8_t>(std::clamp(c[k] + grain.next(3), 0.0, 255.0));
        }
    }
    return p;
}

} // namespace rasterpages
