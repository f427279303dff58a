// The drawing calls: shapes, pixels, fills, blits and text.
#include "GdiState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

using namespace winshim::gdi;
using namespace winshim::gdi::detail;

namespace {

/// Where a call may write: the surface within its clip (device pixels).
struct Target {
    // Null for a DC that keeps no pixels; callers then skip the drawing and still report success.
    Surface* surface = nullptr;
    // Half-open: left and top belong to the area, right and bottom do not.
    RECT bounds{0, 0, 0, 0};

    // Takes the clip as it is at this moment. A surface of 100 by 50 with the clip {80, −10, 200,
    // 20} gives {80, 0, 100, 20}. If the two do not meet, the bounds come out inverted and inside
    // accepts no point.
    explicit Target(Dc& dc) : surface(surfaceOf(dc))
    {
        if (!surface)
            return;
        bounds = RECT{0, 0, surface->width, surface->height};
        if (dc.state.clip) {
            const RECT& c = *dc.state.clip;
            bounds = RECT{std::max(bounds.left, c.left), std::max(bounds.top, c.top),
                          std::min(bounds.right, c.right), std::min(bounds.bottom, c.bottom)};
        }
    }
    // Takes 64-bit coordinates so that points far off the surface are tested before they are
    // narrowed to int.
    bool inside(long long x, long long y) const
    {
        return surface && x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
    }
    void plot(long long x, long long y, COLORREF colour)
    {
        if (inside(x, y))
            surface->at(static_cast<int>(x), static_cast<int>(y)) = toPixel(surface->format, colour);
    }
    void invert(long long x, long long y)
    {
        if (!inside(x, y))
            return;
        auto& p = surface->at(static_cast<int>(x), static_cast<int>(y));
        // Flips the one bit of a monochrome pixel or the 24 colour bits, so doing it twice
        // restores the pixel.
        p ^= surface->format == PixelFormat::Mono1 ? 1u : 0xFFFFFFu;
    }
    void fill(RECT r, COLORREF colour)
    {
        r = RECT{std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
                 std::min(r.bottom, bounds.bottom)};
        // An empty width must stop here, since the row fill needs a valid start and a positive
        // count. An empty height simply gives the loop no rows.
        if (r.left >= r.right)
            return;
        // A row at a time: previews fill their whole item for each paint.
        const std::uint32_t pixel = toPixel(surface->format, colour);
        // Rows are contiguous in the surface, so one fill covers each of them.
        for (LONG y = r.top; y < r.bottom; ++y)
            std::fill_n(&surface->at(r.left, y), r.right - r.left, pixel);
    }
};

const Pen* penOf(const Dc& dc)
{
    Entry* e = entry(dc.state.pen);
    return e ? &std::get<Pen>(e->object) : nullptr;
}

// Returns null for an id without a live brush; callers treat that as nothing to fill with.
const Brush* brushOf(std::uint32_t id)
{
    Entry* e = entry(id);
    return e && e->kind == Kind::Brush ? &std::get<Brush>(e->object) : nullptr;
}

/// The device width of the DC's pen; 0 for no pen.
int penWidth(const Dc& dc, const Pen& pen)
{
    if (pen.style == PS_NULL)
        return 0;
    // Scaled by the x axis alone. The lower limit keeps a pen of width 0 one pixel wide, and the
    // upper one bounds the square that stroke paints for each point.
    const long long w = std::llabs(scaleX(dc.state.mapping, pen.width));
    return static_cast<int>(std::clamp(w, 1LL, 4096LL));
}

// Longest stroke in device pixels, 4,194,304; stroke drops anything longer, because its loop takes
// a step for each pixel even outside the clip.
constexpr long long maxSegment = 1LL << 22;

/// One pen stroke from a to b (device), the end point excluded.
void stroke(Dc& dc, Target& t, POINT a, POINT b)
{
    const Pen* pen = penOf(dc);
    if (!pen || !t.surface)
        return;
    const int w = penWidth(dc, *pen);
    if (w == 0)
        return;
    // Patterns exist for pens one device pixel wide. Dots and dashes both become every second
    // pixel, and wider pens are drawn solid.
    const bool dotted = w == 1 && (pen->style == PS_DOT || pen->style == PS_DASH);
    const auto stamp = [&](long long x, long long y, std::size_t index) {
        if (w > 1) {
            // The square sits around the point: width 3 covers x − 1 to x + 1, and width 4 covers
            // x − 1 to x + 2.
            const long long x0 = x - (w - 1) / 2, y0 = y - (w - 1) / 2;
            for (long long yy = y0; yy < y0 + w; ++yy)
                for (long long xx = x0; xx < x0 + w; ++xx)
                    t.plot(xx, yy, pen->colour);
        } else if (!dotted || index % 2 == 0) {
            t.plot(x, y, pen->colour);
        } else if (dc.state.bkMode == OPAQUE) {
            // The gaps of a pattern show the background colour in OPAQUE mode and are left alone
            // otherwise.
            t.plot(x, y, dc.state.bkColour);
        }
    };
    long long x = a.x, y = a.y;
    const long long dx = std::llabs(static_cast<long long>(b.x) - a.x), sx = a.x < b.x ? 1 : -1;
    const long long dy = std::llabs(static_cast<long long>(b.y) - a.y), sy = a.y < b.y ? 1 : -1;
    if (std::max(dx, dy) > maxSegment)
        return;
    // Bresenham's line for all directions. From (0, 0) to (3, 1), dx is 3, dy is 1 and err starts
    // at 2; the pixels are (0, 0), (1, 0) and (2, 1), and the loop ends on reaching (3, 1).
    long long err = dx - dy;
    std::size_t index = 0;
    while (x != b.x || y != b.y) {
        stamp(x, y, index++);
        // Fixed before either step: both tests must see the error as it was at the start of the
        // round.
        const long long e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    // A wide pen also paints the end point, which closes the corners between joined strokes. A
    // stroke without length thus gives one square with a wide pen and nothing with a thin one.
    if (w > 1)
        stamp(x, y, index);
}

// Strokes a closed ring; the remainder joins the last point to the first. As a thin stroke leaves
// out its end and the next one begins there, a corner is not plotted twice. The pattern of a
// dotted pen starts anew on each side.
void outline(Dc& dc, Target& t, const std::vector<POINT>& device)
{
    for (std::size_t i = 0; i < device.size(); ++i)
        stroke(dc, t, device[i], device[(i + 1) % device.size()]);
}

/// The brush of FillRect/FrameRect: a handle or a system colour index + 1.
std::optional<COLORREF> brushColour(HBRUSH brush, const char* call)
{
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // A small value is no handle but a system colour: COLOR_WINDOW + 1 is 6 and gives the colour
    // of index 5, white.
    if (value > 0 && value <= 31)
        return GetSysColor(static_cast<INT>(value - 1));
    Entry* e = find(brush, Kind::Brush, call);
    if (!e)
        return std::nullopt;
    const Brush& b = std::get<Brush>(e->object);
    // Three outcomes: nothing for a bad brush, which makes the call fail; CLR_INVALID for a hollow
    // brush, which succeeds without painting; otherwise the colour.
    if (b.hollow)
        return std::optional<COLORREF>(CLR_INVALID);
    return b.colour;
}

// Tells which operations read a source. blit dereferences its source DC exactly for these, so the
// caller must have one ready.
bool usesSource(DWORD rop)
{
    return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == NOTSRCCOPY;
}

// The ten operations that applyRop handles; PatBlt and BitBlt fail for any other code.
bool knownRop(DWORD rop)
{
    return usesSource(rop) || rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS
           || rop == WHITENESS;
}

/// D' from source S, destination D and pattern P, in the destination's format.
std::uint32_t applyRop(DWORD rop, std::uint32_t s, std::uint32_t d, std::uint32_t p, std::uint32_t mask)
{
    switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return s | d;
    case SRCAND: return s & d;
    case SRCINVERT: return s ^ d;
    // The complement also sets the bits above the pixel, so the mask cuts it back to 1 or 24 bits.
    case NOTSRCCOPY: return ~s & mask;
    case PATCOPY: return p;
    case PATINVERT: return p ^ d;
    case DSTINVERT: return ~d & mask;
    case BLACKNESS: return 0;
    // Reached for WHITENESS, since the callers have already refused unknown codes.
    default: return mask; // WHITENESS
    }
}

/// The shared blit: the destination rectangle in device pixels.
BOOL blit(Dc& dst, RECT rect, Dc* src, POINT sourceOrigin, DWORD rop)
{
    Target t(dst);
    // A destination without pixels counts as a success, as with the other drawing calls.
    if (!t.surface)
        return TRUE;
    Surface& ds = *t.surface;
    const std::uint32_t mask = ds.format == PixelFormat::Mono1 ? 1u : 0xFFFFFFu;
    const Brush* brush = brushOf(dst.state.brush);
    const std::uint32_t pattern = brush && !brush->hollow ? toPixel(ds.format, brush->colour) : 0;
    // Only the part inside the clip is visited, however large the request.
    const RECT clipped{std::max(rect.left, t.bounds.left), std::max(rect.top, t.bounds.top),
                       std::min(rect.right, t.bounds.right), std::min(rect.bottom, t.bounds.bottom)};
    // The source origin moves by as much as the clip cuts off at the left and top: a destination
    // from −5 clipped to 0 starts 5 pixels further into the source. This needs the unclipped rect,
    // so it is overwritten afterwards.
    sourceOrigin = POINT{static_cast<LONG>(sourceOrigin.x + (static_cast<long long>(clipped.left) - rect.left)),
                         static_cast<LONG>(sourceOrigin.y + (static_cast<long long>(clipped.top) - rect.top))};
    rect = clipped;
    const long long w = static_cast<long long>(rect.right) - rect.left;
    const long long h = static_cast<long long>(rect.bottom) - rect.top;
    if (w <= 0 || h <= 0)
        return TRUE;
    // The source goes to a temporary first, so overlapping copies are exact.
    std::vector<std::uint32_t> buffer;
    // Marks which buffer entries came from a real source pixel, as 0 is also a valid colour.
    std::vector<bool> present;
    if (usesSource(rop)) {
        const Surface* ss = surfaceOf(*src);
        // A source DC without pixels fails the call, unlike a destination without them.
        if (!ss)
            return FALSE;
        // The size is that of the clipped area, so the destination surface limits the memory used.
        buffer.assign(static_cast<std::size_t>(w * h), 0);
        present.assign(buffer.size(), false);
        // For a colour source on a monochrome destination: pixels of exactly the source DC's
        // background colour become 1 and all others 0.
        const std::uint32_t srcBk = toPixel(PixelFormat::Rgb32, src->state.bkColour);
        for (long long j = 0; j < h; ++j)
            for (long long i = 0; i < w; ++i) {
                const long long x = static_cast<long long>(sourceOrigin.x) + i;
                const long long y = static_cast<long long>(sourceOrigin.y) + j;
                // Positions outside the source stay unmarked, and the second pass leaves the
                // destination there as it is.
                if (x < 0 || y < 0 || x >= ss->width || y >= ss->height)
                    continue;
                std::uint32_t v = ss->at(static_cast<int>(x), static_cast<int>(y));
                // Monochrome to colour uses the destination DC's colours: 1 becomes its background
                // colour and 0 its text colour.
                if (ss->format == PixelFormat::Mono1 && ds.format == PixelFormat::Rgb32)
                    v = plain(v ? dst.state.bkColour : dst.state.textColour);
                else if (ss->format == PixelFormat::Rgb32 && ds.format == PixelFormat::Mono1)
                    v = v == srcBk ? 1u : 0u;
                const auto k = static_cast<std::size_t>(j * w + i);
                buffer[k] = v;
                present[k] = true;
            }
    }
    for (long long j = 0; j < h; ++j)
        for (long long i = 0; i < w; ++i) {
            const long long x = rect.left + i, y = rect.top + j;
            if (!t.inside(x, y))
                continue;
            const auto k = static_cast<std::size_t>(j * w + i);
            // An empty buffer means the operation reads no source, so there is nothing to be
            // missing.
            if (!buffer.empty() && !present[k])
                continue;
            auto& d = ds.at(static_cast<int>(x), static_cast<int>(y));
            d = applyRop(rop, buffer.empty() ? 0 : buffer[k], d, pattern, mask) & mask;
        }
    return TRUE;
}

// ---- Text ----------------------------------------------------------------------------

struct Run {
    FontMetrics m;
    std::vector<int> starts; ///< device x of each character's cell
    std::vector<int> advances;
    // Device pixels from the origin to where the last advance ends, not below 0. Alignment,
    // underline and opaque background go by it.
    int width = 0;
    // Allows inks to find a character by binary search.
    bool ordered = true; ///< no advance is negative
};

Run layout(const Dc& dc, const WCHAR* text, std::size_t count, const INT* dx)
{
    Run run;
    run.m = metricsOf(dc);
    // The extra spacing is in logical units and is scaled once for the run.
    const long long extra = scaleX(dc.state.mapping, dc.state.charExtra);
    long long x = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Spacing given by the caller replaces both the font's advance and the extra. Otherwise
        // each character moves on by the same amount.
        const long long a = dx ? scaleX(dc.state.mapping, dx[i]) : run.m.advance + extra;
        run.starts.push_back(static_cast<int>(x));
        run.advances.push_back(static_cast<int>(a));
        run.ordered = run.ordered && a >= 0;
        // Limits the position to about 16.7 million pixels either way, so that the starts and the
        // width fit an int. Positions that were in order stay in order.
        x = std::clamp(x + a, -(1LL << 24), 1LL << 24);
    }
    run.width = static_cast<int>(std::max(0LL, x));
    (void)text;
    return run;
}

/// Whether the run inks box pixel (bu, bv).
bool inks(const Run& run, const WCHAR* text, std::size_t count, long long bu, long long bv)
{
    const FontMetrics& m = run.m;
    if (bv < 0 || bv >= m.cellHeight)
        return false;
    // Both lines are tested at the unslanted position and span the whole run. In a cell of 16 rows
    // the underline is row 14 and the strike-out row 8.
    if (bu >= 0 && bu < run.width
        && ((m.underline && bv == m.cellHeight * 7 / 8) || (m.strikeOut && bv == m.cellHeight / 2)))
        return true;
    // Italic moves a row right by a quarter of its height above the bottom: with 16 rows, row 0
    // moves by 3 and row 15 by 0. The lookup goes from pixel to glyph, so the shift is subtracted.
    const long long shifted = bu - (m.italic ? (m.cellHeight - 1 - bv) / 4 : 0);
    // Scales the cell to the 8 rows of a glyph by the middle of the pixel. With 16 rows, row 0
    // gives 8 / 32 = 0 and row 15 gives 248 / 32 = 7, so the index stays within the glyph.
    const int row = static_cast<int>((2 * bv + 1) * 8 / (2 * m.cellHeight));
    const auto cellInk = [&](std::size_t k, long long gx) {
        const long long lx = gx - run.starts[k];
        if (lx < 0 || lx >= m.cellWidth)
            return false;
        // The same for the 5 columns: in a cell 10 wide, x = 9 gives 95 / 20 = 4. Column 0 is bit
        // 4 of the glyph row.
        const int col = static_cast<int>((2 * lx + 1) * 5 / (2 * m.cellWidth));
        return ((glyphRows(text[k])[row] >> (4 - col)) & 1) != 0;
    };
    const auto glyphInk = [&](long long gx) {
        if (!run.ordered) {
            // Negative advances put the cells out of order, so each one has to be tried.
            for (std::size_t k = 0; k < count; ++k)
                if (cellInk(k, gx))
                    return true;
            return false;
        }
        // Cells start in order: only those starting at or before gx, back
        // to the first that ends before it, can cover it.
        auto k = static_cast<std::size_t>(std::upper_bound(run.starts.begin(), run.starts.end(), gx)
                                          - run.starts.begin());
        while (k-- > 0) {
            // Cells have one width, so when this one ends at or before gx the earlier ones do too.
            // Cells can overlap when the spacing is tight, which is why the walk goes on past a
            // cell that has no ink here.
            if (run.starts[k] + m.cellWidth <= gx)
                break;
            if (cellInk(k, gx))
                return true;
        }
        return false;
    };
    // Bold adds the same ink one pixel further right; metricsOf widens the advance by 1 to make
    // room.
    return glyphInk(shifted) || (m.bold && glyphInk(shifted - 1));
}

// Rounds down, where C++ division rounds towards zero: −3 over 2 gives −2 instead of −1. Pixels
// left of or above the reference point thus follow the same grid as the others. b must be
// positive.
long long floorDiv(long long a, long long b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Draws by going through the device pixels and asking for each which spot of the unrotated text
// box it shows. Rotated text gets no holes this way, which plotting the glyph pixels forward would
// leave.
void drawText(Dc& dc, Target& t, LONG x, LONG y, const WCHAR* text, std::size_t count, const INT* dx)
{
    if (!t.surface || count == 0)
        return;
    const Run run = layout(dc, text, count, dx);
    const FontMetrics& m = run.m;
    const POINT r = toDevice(dc.state.mapping, POINT{x, y});
    const UINT align = dc.state.textAlign;
    // Offset of the box's top left corner from the reference point, before rotation.
    long long ox = 0, oy = 0;
    // TA_CENTER contains the bit of TA_RIGHT, so it is compared as a whole and tested first.
    if ((align & TA_CENTER) == TA_CENTER)
        ox = -run.width / 2;
    else if (align & TA_RIGHT)
        ox = -run.width;
    // TA_BASELINE likewise contains the bit of TA_BOTTOM. The baseline lies six eighths down the
    // cell: 12 rows of 16.
    if ((align & TA_BASELINE) == TA_BASELINE)
        oy = -(m.cellHeight * 6 / 8);
    else if (align & TA_BOTTOM)
        oy = -m.cellHeight;
    // Cosine and sine in 1/65536, exact at the right angles.
    const int e = ((m.escapement % 3600) + 3600) % 3600;
    long long cs, sn;
    // The escapement is in tenths of a degree, brought into 0 to 3599 so that −900 becomes 2700.
    // Multiples of 90 degrees use the table and avoid the rounding of cos and sin.
    if (e % 900 == 0) {
        static const long long c4[] = {65536, 0, -65536, 0}, s4[] = {0, 65536, 0, -65536};
        cs = c4[e / 900];
        sn = s4[e / 900];
    } else {
        const double a = e / 10.0 * 3.14159265358979323846 / 180.0;
        cs = std::llround(std::cos(a) * 65536.0);
        sn = std::llround(std::sin(a) * 65536.0);
    }
    // Room at the right for what leaves the last cell: the slant of italic and the extra pixel of
    // bold.
    const long long slack = m.italic ? m.cellHeight / 4 + 1 : 0;
    const long long bw = run.width + slack + (m.bold ? 1 : 0);
    // The box corners in device space bound the pixels to visit.
    long long minX = r.x, maxX = r.x, minY = r.y, maxY = r.y;
    for (auto [u, v] : {std::pair{ox, oy}, {ox + bw, oy}, {ox, oy + m.cellHeight}, {ox + bw, oy + m.cellHeight}}) {
        // Rotation from the box to the device, where y grows downwards: at 90 degrees, moving
        // along the text means moving up.
        const long long px = r.x + floorDiv(u * cs + v * sn, 65536);
        const long long py = r.y + floorDiv(-u * sn + v * cs, 65536);
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    // Two pixels of margin cover the rounding of the corners. After the cut to the bounds the
    // limits are inclusive, hence the − 1 on the right and bottom.
    minX = std::max<long long>(minX - 2, t.bounds.left);
    minY = std::max<long long>(minY - 2, t.bounds.top);
    maxX = std::min<long long>(maxX + 2, t.bounds.right - 1);
    maxY = std::min<long long>(maxY + 2, t.bounds.bottom - 1);
    const bool opaque = dc.state.bkMode == OPAQUE;
    for (long long py = minY; py <= maxY; ++py)
        for (long long px = minX; px <= maxX; ++px) {
            // Twice the distance to the pixel's centre, which keeps the half pixel in whole
            // numbers. Three pixels to the right without rotation: 7 * 65536 / 131072 rounds down
            // to u = 3.
            const long long dx2 = 2 * (px - r.x) + 1, dy2 = 2 * (py - r.y) + 1;
            const long long u = floorDiv(dx2 * cs - dy2 * sn, 2 * 65536) - ox;
            const long long v = floorDiv(dx2 * sn + dy2 * cs, 2 * 65536) - oy;
            // Ink comes before background. The background covers the run's width and the cell's
            // height, so slanted ink beyond that box has none behind it.
            if (inks(run, text, count, u, v))
                t.plot(px, py, dc.state.textColour);
            else if (opaque && u >= 0 && u < run.width && v >= 0 && v < m.cellHeight)
                t.plot(px, py, dc.state.bkColour);
        }
}

/// (x, y, x + width, y + height) without overflow.
RECT spanRect(INT x, INT y, INT width, INT height)
{
    // A right or bottom edge beyond the range of LONG stops at its limit: x = 2147483000 with a
    // width of 1000 ends at 2147483647.
    const auto edge = [](long long v) {
        return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    };
    return RECT{x, y, edge(static_cast<long long>(x) + width), edge(static_cast<long long>(y) + height)};
}

std::size_t textLength(const WCHAR* text, INT count)
{
    // Null text or a count of zero or less gives 0; longer text is cut at 1,048,576 characters,
    // which bounds the work of layout and of the log.
    return text && count > 0 ? static_cast<std::size_t>(std::min(count, 1 << 20)) : 0;
}

} // namespace

namespace winshim::gdi::detail {

FontMetrics metricsOf(const Dc& dc)
{
    FontMetrics m;
    // Stays all zero if the font's entry is missing, which leads to the default size below.
    LOGFONTW log{};
    if (Entry* e = entry(dc.state.font))
        log = std::get<Font>(e->object).log;
    const Mapping& map = dc.state.mapping;
    // Height 0 means 16 device pixels whatever the mapping. A negative height is used by its size
    // alone.
    const long long h = log.lfHeight == 0 ? 16 : std::llabs(scaleY(map, log.lfHeight));
    m.cellHeight = static_cast<int>(std::clamp(h, 1LL, 4096LL));
    // Without a width the cell is about five eighths as wide as it is high: a height of 16 gives
    // (80 + 4) / 8 = 10.
    const long long w = log.lfWidth != 0 ? std::llabs(scaleX(map, log.lfWidth)) : (5LL * m.cellHeight + 4) / 8;
    m.cellWidth = static_cast<int>(std::clamp(w, 1LL, 4096LL));
    // From 600, FW_SEMIBOLD, upwards.
    m.bold = log.lfWeight >= 600;
    m.advance = m.cellWidth + (m.bold ? 1 : 0);
    m.italic = log.lfItalic != 0;
    m.underline = log.lfUnderline != 0;
    m.strikeOut = log.lfStrikeOut != 0;
    m.escapement = log.lfEscapement;
    return m;
}

} // namespace winshim::gdi::detail

// ---- Shapes --------------------------------------------------------------------------

INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "FillRect");
    if (!dc || !rect)
        return 0;
    // Resolved before logging, so that the log shows whether the brush was usable.
    const auto colour = brushColour(brush, "FillRect");
    logCall(*dc, "FillRect", colour ? 1 : 0, [&] {
        return args({rect->left, rect->top, rect->right, rect->bottom});
    });
    if (!colour)
        return 0;
    Target t(*dc);
    // A hollow brush or a DC without pixels paints nothing, and the call still returns 1.
    if (t.surface && *colour != CLR_INVALID)
        t.fill(toDeviceRect(dc->state.mapping, *rect), *colour);
    return 1;
}

INT FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "FrameRect");
    if (!dc || !rect)
        return 0;
    const auto colour = brushColour(brush, "FrameRect");
    logCall(*dc, "FrameRect", colour ? 1 : 0, [&] {
        return args({rect->left, rect->top, rect->right, rect->bottom});
    });
    if (!colour)
        return 0;
    Target t(*dc);
    const RECT r = toDeviceRect(dc->state.mapping, *rect);
    if (!t.surface || *colour == CLR_INVALID || r.right <= r.left || r.bottom <= r.top)
        return 1;
    // Four strips of one device pixel, whatever the mapping. They overlap at the corners, which
    // does no harm with a plain colour.
    t.fill(RECT{r.left, r.top, r.right, r.top + 1}, *colour);
    t.fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, *colour);
    t.fill(RECT{r.left, r.top, r.left + 1, r.bottom}, *colour);
    t.fill(RECT{r.right - 1, r.top, r.right, r.bottom}, *colour);
    return 1;
}

BOOL Rectangle(HDC hdc, INT left, INT top, INT right, INT bottom)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "Rectangle");
    if (!dc)
        return FALSE;
    logCall(*dc, "Rectangle", TRUE, [&] { return args({left, top, right, bottom}); });
    Target t(*dc);
    const RECT r = toDeviceRect(dc->state.mapping, RECT{left, top, right, bottom});
    if (!t.surface || r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    // The inside is filled first, so the pen's outline lies on top of it.
    if (const Brush* b = brushOf(dc->state.brush); b && !b->hollow)
        t.fill(r, b->colour);
    // Right and bottom are exclusive, so the outline runs through the pixel before them: {0, 0,
    // 10, 10} is drawn from 0 to 9.
    outline(*dc, t, {POINT{r.left, r.top}, POINT{r.right - 1, r.top}, POINT{r.right - 1, r.bottom - 1},
                     POINT{r.left, r.bottom - 1}});
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, INT count)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "Polygon");
    // Two points are enough: they enclose nothing but still get an outline.
    if (!dc || !points || count < 2 || count > 100000)
        return FALSE;
    std::vector<POINT> device;
    for (INT i = 0; i < count; ++i)
        device.push_back(toDevice(dc->state.mapping, points[i]));
    logCall(*dc, "Polygon", TRUE, [&] {
        std::string list;
        for (INT i = 0; i < count; ++i)
            list += (i ? "," : "") + args({points[i].x, points[i].y});
        return list;
    });
    Target t(*dc);
    if (!t.surface)
        return TRUE;
    if (const Brush* b = brushOf(dc->state.brush); b && !b->hollow) {
        const bool winding = dc->state.polyFillMode == WINDING;
        // Fills row by row over the clipped height. For each row it collects where the edges
        // cross, sorts the crossings and paints the spans between neighbours.
        for (LONG y = t.bounds.top; y < t.bounds.bottom; ++y) {
            // Crossings of the scanline through the pixel centres, in halves.
            const long long yc2 = 2LL * y + 1;
            std::vector<std::pair<double, int>> xs;
            for (std::size_t i = 0; i < device.size(); ++i) {
                const POINT a = device[i], c = device[(i + 1) % device.size()];
                // A horizontal edge has no single crossing with a row; its neighbours mark the
                // ends.
                if (a.y == c.y)
                    continue;
                // The direction of the edge gives the sign for the winding count, while lo and hi
                // serve the geometry.
                const bool down = a.y < c.y;
                const POINT lo = down ? a : c, hi = down ? c : a;
                // An edge counts for rows whose centre lies between its ends: from y = 2 to y = 5
                // these are rows 2, 3 and 4. Two edges that meet at a point therefore do not both
                // count for one row.
                if (yc2 < 2LL * lo.y || yc2 >= 2LL * hi.y)
                    continue;
                // The x at which the edge passes the height of the row's centre.
                const double x = lo.x + (yc2 / 2.0 - lo.y) * (hi.x - lo.x) / static_cast<double>(hi.y - lo.y);
                xs.emplace_back(x, down ? 1 : -1);
            }
            std::sort(xs.begin(), xs.end());
            int wind = 0;
            for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
                wind += xs[i].second;
                // WINDING paints where the directions passed so far do not cancel out; ALTERNATE
                // paints every other span, starting with the first.
                const bool inside = winding ? wind != 0 : i % 2 == 0;
                if (!inside)
                    continue;
                // Pixels whose centre x + 0.5 lies in [xa, xb).
                const long long from = static_cast<long long>(std::ceil(xs[i].first - 0.5));
                const long long to = static_cast<long long>(std::ceil(xs[i + 1].first - 0.5));
                for (long long x = std::max<long long>(from, t.bounds.left); x < std::min<long long>(to, t.bounds.right);
                     ++x)
                    t.plot(x, y, b->colour);
            }
        }
    }
    outline(*dc, t, device);
    return TRUE;
}

BOOL MoveToEx(HDC hdc, INT x, INT y, POINT* previous)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "MoveToEx");
    if (!dc)
        return FALSE;
    // Read before it is replaced. The position is kept in logical units and belongs to the state
    // that SaveDC copies.
    if (previous)
        *previous = dc->state.position;
    dc->state.position = POINT{x, y};
    logCall(*dc, "MoveToEx", TRUE, [&] { return args({x, y}); });
    return TRUE;
}

BOOL LineTo(HDC hdc, INT x, INT y)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "LineTo");
    if (!dc)
        return FALSE;
    logCall(*dc, "LineTo", TRUE, [&] { return args({x, y}); });
    Target t(*dc);
    // Both ends are converted now, so a change of mapping since MoveToEx also moves the starting
    // point.
    stroke(*dc, t, toDevice(dc->state.mapping, dc->state.position), toDevice(dc->state.mapping, POINT{x, y}));
    // Updated after the stroke has used the old position, and also when nothing could be drawn.
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "DrawFocusRect");
    if (!dc || !rect)
        return FALSE;
    logCall(*dc, "DrawFocusRect", TRUE, [&] {
        return args({rect->left, rect->top, rect->right, rect->bottom});
    });
    Target t(*dc);
    const RECT r = toDeviceRect(dc->state.mapping, *rect);
    if (!t.surface || r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    // Visit only the frame's pixels inside the clip.
    const auto dot = [&](long long x, long long y) {
        // Every second pixel by its device coordinates is inverted. A second call with the same
        // rectangle therefore erases the frame.
        if ((x + y) % 2 == 0)
            t.invert(x, y);
    };
    // Limits the loops to the clip plus one pixel, so a huge rectangle costs no more than the
    // visible part; invert still tests each point.
    const long long left = std::max<long long>(r.left, t.bounds.left - 1);
    const long long right = std::min<long long>(r.right, t.bounds.right + 1);
    const long long top = std::max<long long>(r.top, t.bounds.top - 1);
    const long long bottom = std::min<long long>(r.bottom, t.bounds.bottom + 1);
    for (long long x = left; x < right; ++x) {
        dot(x, r.top);
        // A frame one pixel high has the same top and bottom row, and inverting it twice would
        // undo it. The same test guards the two sides below.
        if (r.bottom - 1 != r.top)
            dot(x, r.bottom - 1LL);
    }
    // Leaves out the first and last row, whose corner pixels the loop above has already inverted.
    for (long long y = std::max<long long>(top, r.top + 1LL); y < std::min<long long>(bottom, r.bottom - 1LL); ++y) {
        dot(r.left, y);
        if (r.right - 1 != r.left)
            dot(r.right - 1LL, y);
    }
    return TRUE;
}

COLORREF SetPixel(HDC hdc, INT x, INT y, COLORREF colour)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "SetPixel");
    if (!dc)
        return CLR_INVALID;
    Target t(*dc);
    const POINT p = toDevice(dc->state.mapping, POINT{x, y});
    COLORREF result = CLR_INVALID;
    // Returns the colour as stored, which on a monochrome surface can differ from the one asked
    // for. A point outside the clip gives CLR_INVALID.
    if (t.inside(p.x, p.y)) {
        t.plot(p.x, p.y, colour);
        result = t.surface->colour(p.x, p.y);
    }
    logCall(*dc, "SetPixel", result, [&] { return args({x, y, colour}); });
    return result;
}

COLORREF GetPixel(HDC hdc, INT x, INT y)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "GetPixel");
    if (!dc)
        return CLR_INVALID;
    Target t(*dc);
    const POINT p = toDevice(dc->state.mapping, POINT{x, y});
    // Reading obeys the clip as well, and the call is not logged.
    return t.inside(p.x, p.y) ? t.surface->colour(p.x, p.y) : CLR_INVALID;
}

BOOL ExtFloodFill(HDC hdc, INT x, INT y, COLORREF colour, UINT type)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "ExtFloodFill");
    if (!dc)
        return FALSE;
    Target t(*dc);
    const POINT seed = toDevice(dc->state.mapping, POINT{x, y});
    const Brush* brush = brushOf(dc->state.brush);
    BOOL result = FALSE;
    // Needs a seed inside the clip, a solid brush and a known type; otherwise the call is logged
    // and returns FALSE.
    if (t.inside(seed.x, seed.y) && brush && !brush->hollow && (type == FLOODFILLSURFACE || type == FLOODFILLBORDER)) {
        Surface& s = *t.surface;
        const std::uint32_t target = toPixel(s.format, colour);
        const std::uint32_t paint = toPixel(s.format, brush->colour);
        // FLOODFILLSURFACE spreads over pixels of the given colour, FLOODFILLBORDER over
        // everything up to that colour.
        const auto qualifies = [&](std::uint32_t v) { return type == FLOODFILLSURFACE ? v == target : v != target; };
        if (qualifies(s.at(seed.x, seed.y)) && !(type == FLOODFILLSURFACE && paint == target)) {
            // Needed for the border type: a painted pixel still differs from the border colour and
            // would be visited without end.
            std::vector<bool> seen(s.pixels.size(), false);
            // An explicit stack, so a large area cannot use up the call stack.
            std::vector<std::pair<int, int>> stack{{seed.x, seed.y}};
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                const auto k = static_cast<std::size_t>(py) * s.width + px;
                // A pixel can be pushed by several neighbours before its turn comes, so it is
                // tested again when taken off.
                if (seen[k] || !qualifies(s.at(px, py)))
                    continue;
                seen[k] = true;
                s.at(px, py) = paint;
                // Spreads to the four direct neighbours; an area does not leak through a diagonal
                // gap.
                for (auto [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}})
                    if (t.inside(nx, ny) && !seen[static_cast<std::size_t>(ny) * s.width + nx])
                        stack.emplace_back(nx, ny);
            }
            result = TRUE;
        }
    }
    logCall(*dc, "ExtFloodFill", result, [&] { return args({x, y, colour, type}); });
    return result;
}

BOOL PatBlt(HDC hdc, INT x, INT y, INT width, INT height, DWORD rop)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "PatBlt");
    if (!dc)
        return FALSE;
    // Operations that read a source are refused, which is why blit can be given a null source
    // below.
    const bool ok = knownRop(rop) && !usesSource(rop);
    logCall(*dc, "PatBlt", ok, [&] { return args({x, y, width, height, rop}); });
    if (!ok)
        return FALSE;
    return blit(*dc, toDeviceRect(dc->state.mapping, spanRect(x, y, width, height)), nullptr, POINT{0, 0}, rop);
}

BOOL BitBlt(HDC hdc, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, DWORD rop)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "BitBlt");
    if (!dc)
        return FALSE;
    // The source handle is looked up just for operations that read it; with PATCOPY, for example,
    // it may be null.
    Dc* src = usesSource(rop) ? findDc(source, "BitBlt") : nullptr;
    const bool ok = knownRop(rop) && (!usesSource(rop) || src);
    logCall(*dc, "BitBlt", ok, [&] { return args({x, y, width, height, sx, sy, rop}); });
    if (!ok)
        return FALSE;
    const RECT r = toDeviceRect(dc->state.mapping, spanRect(x, y, width, height));
    // The origin goes through the source DC's mapping and the size through the destination's.
    // Device pixels are then copied one to one, without stretching.
    const POINT origin = src ? toDevice(src->state.mapping, POINT{sx, sy}) : POINT{0, 0};
    return blit(*dc, r, src, origin, rop);
}

// ---- Text ----------------------------------------------------------------------------

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, INT count, SIZE* out)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "GetTextExtentPoint32W");
    if (!dc || !out || count < 0 || (count > 0 && !text))
        return FALSE;
    const std::size_t n = textLength(text, count);
    // No caller spacing here, so the width comes from the font's advance and the DC's extra
    // spacing.
    const Run run = layout(*dc, text, n, nullptr);
    // Measured in device pixels and converted back to logical units. Absolute values are taken
    // since an axis with a negative extent would give a negative size.
    const Mapping& m = dc->state.mapping;
    *out = SIZE{static_cast<LONG>(std::llabs(unscaleX(m, run.width))),
                static_cast<LONG>(std::llabs(unscaleY(m, run.m.cellHeight)))};
    logCall(*dc, "GetTextExtentPoint32W", TRUE, [&] { return quoted(text, n); });
    return TRUE;
}

BOOL TextOutW(HDC hdc, INT x, INT y, LPCWSTR text, INT count)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "TextOutW");
    // A count of zero is valid even with null text; the call is logged and draws nothing.
    if (!dc || count < 0 || (count > 0 && !text))
        return FALSE;
    const std::size_t n = textLength(text, count);
    logCall(*dc, "TextOutW", TRUE, [&] { return args({x, y}) + "," + quoted(text, n); });
    Target t(*dc);
    drawText(*dc, t, x, y, text, n, nullptr);
    return TRUE;
}

BOOL ExtTextOutW(HDC hdc, INT x, INT y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "ExtTextOutW");
    if (!dc || (count > 0 && !text))
        return FALSE;
    // Limited while still unsigned, because a count above the range of INT would turn negative in
    // the cast.
    const std::size_t n = textLength(text, static_cast<INT>(std::min<UINT>(count, 1u << 20)));
    logCall(*dc, "ExtTextOutW", TRUE, [&] {
        std::string a = args({x, y, options});
        a += rect ? "," + args({rect->left, rect->top, rect->right, rect->bottom}) : ",null";
        return a + "," + quoted(text, n);
    });
    Target t(*dc);
    if (!t.surface)
        return TRUE;
    if (rect) {
        const RECT r = toDeviceRect(dc->state.mapping, *rect);
        // The rectangle is filled even when there is no text, and before the text so that it lies
        // behind it.
        if (options & ETO_OPAQUE)
            t.fill(r, dc->state.bkColour);
        // Narrows this call's own bounds; the clip in the DC's state is not changed.
        if (options & ETO_CLIPPED)
            t.bounds = RECT{std::max(t.bounds.left, r.left), std::max(t.bounds.top, r.top),
                            std::min(t.bounds.right, r.right), std::min(t.bounds.bottom, r.bottom)};
    }
    // Without the caller's spacing, dx is null and layout uses the font's advance.
    drawText(*dc, t, x, y, text, n, dx);
    return TRUE;
}
