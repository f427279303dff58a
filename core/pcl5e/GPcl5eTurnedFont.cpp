/*
 * Turns a font's glyph bitmaps by an angle and keeps the results by character code, one object to
 * a font key. On a miss glyph() has the scaled font draw the character, passes its bitmap to
 * turn() and stores the outcome, so a repeated code costs one map lookup. Inked glyphs are
 * numbered in the order they are first asked for, and that slot number decides which soft font and
 * code carry them. The soft font records are held by group index, null until one is set.
 */
#include "GPcl5eTurnedFont.h"

#include "GDownloadedFontList.h"
#include "GFont.h"
#include "GPcl5eDownloadedFontRef.h"
#include "GScaledFont.h"
#include "GUnicodeConverter.h"

#include <algorithm>
#include <cmath>

namespace {

// Character sets whose codes are one byte of a code page: a printer font's
// own codes (text encoding 1) in such a set are drawn as their Unicode
// characters, as the rasterizer takes them.
bool isCodePage(std::int32_t set) noexcept
{
    return (set >= 3 && set <= 12) || set == 14 || set == 15 || (set >= 24 && set <= 52);
}

std::int32_t floorOf(double v)
{
    // The clamp keeps the cast within 32 bits, where an out-of-range double would be undefined
    // behaviour. It also lets the difference of two such results, at most 2e9, fit.
    return static_cast<std::int32_t>(std::clamp(std::floor(v), -1.0e9, 1.0e9));
}

std::int32_t ceilOf(double v)
{
    return static_cast<std::int32_t>(std::clamp(std::ceil(v), -1.0e9, 1.0e9));
}

} // namespace

GPcl5eTurnedFont::~GPcl5eTurnedFont() = default;

GPcl5eTurnedFont::Key GPcl5eTurnedFont::keyOf(const GFont& font, std::int32_t encoding, std::int32_t angle,
                                              float sx, float sy)
{
    // Each field takes part in the defaulted comparison and the floats compare exactly, so scales
    // that differ in the last bit give separate sets of glyphs.
    Key k;
    k.face = font.faceName();
    k.height = font.height();
    k.weight = font.weight();
    k.italic = font.isItalic();
    k.characterSet = font.characterSet();
    k.xScale = font.xScale();
    k.yScale = font.yScale();
    k.requestedWeight = font.requestedWeight();
    k.requestedItalic = font.requestedItalic();
    k.fontSource = GDownloadedFontList::fontSourceOf(font);
    k.encoding = encoding;
    k.angle = angle;
    k.transformX = sx;
    k.transformY = sy;
    return k;
}

GPcl5eTurnedFont::Glyph GPcl5eTurnedFont::turn(const GGlyphMetrics& m, const std::uint8_t* bits,
                                               std::uint64_t length, double degrees)
{
    Glyph g;
    const std::uint32_t stride = GGlyphMetrics::rowBytes(m.width);
    // The product is taken in 64 bits so that a large size cannot wrap and pass the length test. A
    // bitmap shorter than its metrics claim gives a blank glyph.
    if (!bits || m.width <= 0 || m.height <= 0 ||
        std::uint64_t{stride} * static_cast<std::uint32_t>(m.height) > length)
        return g;
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    // Page positions relative to the pen turn counter-clockwise on the page
    // (y grows downward); the glyph's own pixels turn with them.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    // The corners of the glyph box relative to the pen; the top is negated because the metrics
    // count it upward. At 90 degrees the corner (10, 0) goes to (0, -10), which is up on the page.
    for (const auto& [lx, ly] : {std::pair<double, double>{m.left, -m.top},
                                 {m.left + m.width, -m.top},
                                 {m.left, m.height - m.top},
                                 {m.left + m.width, m.height - m.top}}) {
        const double dx = lx * c + ly * s, dy = -lx * s + ly * c;
        x0 = std::min(x0, dx);
        x1 = std::max(x1, dx);
        y0 = std::min(y0, dy);
        y1 = std::max(y1, dy);
    }
    // Rounded outward so the box covers each dot the turned glyph touches; an empty edge row or
    // column is trimmed below.
    const std::int32_t left = floorOf(x0), top = floorOf(y0);
    const std::int32_t w = ceilOf(x1) - left, h = ceilOf(y1) - top;
    // Checked before the box is allocated: at the limit it takes 2048 bytes by 16384 rows, 32 MiB.
    if (w <= 0 || h <= 0 || w > maxExtent || h > maxExtent)
        return g;
    const auto inked = [&](std::int32_t col, std::int32_t row) {
        // A turned box has corners the glyph does not reach, so positions outside the source are
        // expected and count as blank.
        if (col < 0 || row < 0 || col >= m.width || row >= m.height)
            return false;
        // Column 10 is bit 0x20 of byte 1.
        return (bits[std::size_t{stride} * static_cast<std::uint32_t>(row) +
                     static_cast<std::uint32_t>(col) / 8] &
                (0x80 >> (col % 8))) != 0;
    };
    // The turned box in packed rows first; only its inked part is kept,
    // less to send and to hold.
    const std::size_t boxRow = (static_cast<std::size_t>(w) + 7) / 8;
    std::vector<std::uint8_t> box(boxRow * static_cast<std::size_t>(h));
    const auto boxDot = [&](std::int32_t x, std::int32_t y) {
        return (box[boxRow * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) / 8] &
                (0x80 >> (x % 8))) != 0;
    };
    // The bounds start inverted, so the first inked dot sets all four and inkRight stays -1 when
    // nothing inks.
    std::int32_t inkLeft = w, inkTop = h, inkRight = -1, inkBottom = -1;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            // Each target dot is turned back into the glyph, which leaves no holes as turning
            // source pixels forward could. The half dot samples at the centre, away from pixel
            // edges where rounding noise would choose the neighbour.
            const double dx = left + x + 0.5, dy = top + y + 0.5;
            const double lx = dx * c - dy * s, ly = dx * s + dy * c;
            if (inked(floorOf(lx - m.left), floorOf(ly + m.top))) {
                box[boxRow * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        }
    if (inkRight < 0)
        return g;
    // The offset moves with the trim: a box at -3 with ink in columns 2 to 9 gives left -1 and
    // width 8.
    g.left = left + inkLeft;
    g.top = top + inkTop;
    g.width = inkRight - inkLeft + 1;
    g.height = inkBottom - inkTop + 1;
    // Rows are padded to whole bytes here, not to 32 bits as in the source: 9 dots take 2 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(g.width) + 7) / 8;
    g.rows.assign(rowBytes * static_cast<std::size_t>(g.height), 0);
    for (std::int32_t y = 0; y < g.height; ++y)
        for (std::int32_t x = 0; x < g.width; ++x)
            if (boxDot(x + inkLeft, y + inkTop))
                g.rows[rowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
    return g;
}

const GPcl5eTurnedFont::Glyph& GPcl5eTurnedFont::glyph(std::uint16_t code, const GScaledFont& font)
{
    // Blank glyphs are found here too, so a space is not drawn again. The map does not move its
    // entries, so returned references stay valid while other codes are added.
    if (const auto found = glyphs_.find(code); found != glyphs_.end())
        return found->second;
    std::uint16_t drawn = code;
    // Lower codes go through unchanged, as does any code when there is no converter. The cache
    // stays keyed by the code asked for, not by the character drawn.
    if (key_.encoding == 1 && isCodePage(key_.characterSet) && code >= 0x80)
        if (GUnicodeConverter* converter = GUnicodeConverter::instance())
            drawn = converter->toUnicode(code, static_cast<std::uint32_t>(key_.characterSet));
    GGlyphMetrics m;
    GDataBuffer* raw = nullptr;
    font.glyph(drawn, 1, m, raw);
    // Takes over the buffer the font handed out and frees it on return, after turn() has read it.
    const std::unique_ptr<GDataBuffer> holder(raw);
    Glyph g = raw ? turn(m, raw->data(), raw->length(), key_.angle) : Glyph{};
    // Blank glyphs take no number and keep slot 0, which the first inked glyph also has, so
    // blank() has to be asked before slot is used. Slot 223 is code 33 of the second font.
    if (!g.blank())
        g.slot = inked_++;
    return glyphs_.emplace(code, std::move(g)).first->second;
}

GPcl5eDownloadedFontRef* GPcl5eTurnedFont::record(std::uint32_t index) const
{
    return index < records_.size() ? records_[index].get() : nullptr;
}

void GPcl5eTurnedFont::setRecord(std::uint32_t index, std::unique_ptr<GPcl5eDownloadedFontRef> record)
{
    // Groups skipped over are left null. A record already at this index is destroyed by the
    // assignment, which ends the life of pointers record() gave out for it.
    if (index >= records_.size())
        records_.resize(index + 1);
    records_[index] = std::move(record);
}
