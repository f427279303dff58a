/*
 * Checks text on a rendered page by drawing the same text again with FreeType and comparing ink
 * pixel by pixel. A job text is first turned into runs per page, holding codes, font, size and
 * origins in page pixels. A run is then rasterized into one-bit glyphs, slid over the page to find
 * where it fits best, and judged glyph by glyph for missing and extra ink. Rasterizing goes
 * through one function that holds a global lock for as long as its FreeType objects live. Errors
 * and skipped lines come back as text, so a caller has to look at them before trusting an empty
 * result.
 */
#include "LetterCheck.h"

#include "JobText.h"
#include "TestCodePageConverter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace drvtest {

namespace {

// One reference glyph, already placed on the page. A glyph that could not be drawn keeps zero size
// and no ink but still takes its slot, so indexes agree with the run's codes. at() does no bounds
// check, so x and y must lie inside the box.
struct Glyph {
    std::uint32_t code = 0;
    int left = 0, top = 0, width = 0, height = 0; ///< page pixels
    std::vector<std::uint8_t> ink;                ///< width x height, 1 = ink
    int inked = 0;
    bool at(int x, int y) const { return ink[static_cast<std::size_t>(y) * width + x] != 0; }
};

// FreeType's objects are not safe across threads; the checks are rare.
std::mutex freeTypeMutex;

// Owns one library and one face for the length of a drawRun() call. The face goes first:
// FT_Done_FreeType also destroys the faces still open, so the other order would release the face
// twice.
struct Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Library()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Finds the glyph index for a code. An index past the font's end becomes 0, the missing-glyph
// shape, which is also what FT_Get_Char_Index gives for an unmapped character, so both cases draw
// alike.
FT_UInt glyphFor(FT_Face face, const LetterRun& run, std::uint32_t code)
{
    if (run.glyphIndexes)
        return code < static_cast<std::uint32_t>(face->num_glyphs) ? code : 0;
    return FT_Get_Char_Index(face, code);
}

// FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel, so 41.5 pixels per em is
// passed as 2656. A size that rounds to zero is refused.
bool setSize(FT_Face face, double pixelsPerEm)
{
    const auto size = static_cast<FT_F26Dot6>(std::lround(pixelsPerEm * 64));
    return size > 0 && FT_Set_Char_Size(face, 0, size, 72, 72) == 0;
}

// Rasterizes a run in two passes: the first walks the advances to find origins, unless the run
// brings its own, and the second draws each glyph at its origin. Returns one glyph per code in the
// same order, or nothing with `error` set. `error` is not cleared on success, so pass in an empty
// string.
std::vector<Glyph> drawRun(const LetterRun& run, std::string& error)
{
    std::vector<Glyph> out;
    if (!run.origins.empty() && run.origins.size() != run.codes.size()) {
        error = "one origin per code";
        return out;
    }
    // Written as a negated range so that a NaN size is refused too.
    if (!(run.pixelsPerEm > 0.5 && run.pixelsPerEm < 2000)) {
        error = "no usable size";
        return out;
    }
    // Taken before `ft` is declared, so the destructor of `ft` still runs under the lock.
    std::lock_guard guard(freeTypeMutex);
    Library ft;
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, run.fontFile.c_str(), 0, &ft.face) != 0) {
        error = "cannot read the font " + run.fontFile;
        return out;
    }
    // Where each glyph's origin lies.
    std::vector<std::pair<double, double>> origins = run.origins;
    // Hinted advances are whole pixels at the printer's size, so they are measured at that size
    // and scaled to the page afterwards. Unhinted ones are measured directly at the page's size.
    if (origins.empty()) {
        const bool hinted = run.hintedPixelsPerEm > 0;
        if (!setSize(ft.face, hinted ? run.hintedPixelsPerEm : run.pixelsPerEm)) {
            error = "cannot size the font";
            return out;
        }
        double pen = run.x;
        for (const std::uint32_t code : run.codes) {
            // Stored before the load, so a glyph that fails to load still has an origin and only
            // leaves the pen where it was.
            origins.emplace_back(pen, run.y);
            const FT_Int32 flags = hinted ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING;
            if (FT_Load_Glyph(ft.face, glyphFor(ft.face, run, code), flags | FT_LOAD_NO_BITMAP) != 0)
                continue;
            // With 83 printer pixels per em shown at 41.5 on the page, a hinted advance of 50
            // pixels moves the pen by 25. advance.x counts in 1/64 pixel; linearHoriAdvance is
            // 16.16 fixed point and keeps the fraction that rounding would lose over a long line.
            pen += hinted ? std::round(ft.face->glyph->advance.x / 64.0) * run.pixelsPerEm / run.hintedPixelsPerEm
                          : ft.face->glyph->linearHoriAdvance / 65536.0;
        }
    }
    // The advance pass may have left the face at the printer's size, so the page's size is set
    // again before drawing.
    if (!setSize(ft.face, run.pixelsPerEm)) {
        error = "cannot size the font";
        return out;
    }
    for (std::size_t i = 0; i < run.codes.size(); ++i) {
        Glyph g;
        g.code = run.codes[i];
        const auto [ox, oy] = origins[i];
        // Splits the origin into a whole pixel and a fraction from 0 up to 1. An origin of 100.25
        // gives pixel 100 and an outline shift of 16/64, so the glyph is rasterized at its true
        // subpixel place.
        const double ix = std::floor(ox), iy = std::floor(oy);
        if (FT_Load_Glyph(ft.face, glyphFor(ft.face, run, g.code), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
            ft.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_GlyphSlot slot = ft.face->glyph;
            // Outline y grows upward and page y downward, hence the minus sign on the vertical
            // part.
            FT_Outline_Translate(&slot->outline, std::lround((ox - ix) * 64), -std::lround((oy - iy) * 64));
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                const FT_Bitmap& b = slot->bitmap;
                g.width = static_cast<int>(b.width);
                g.height = static_cast<int>(b.rows);
                g.left = static_cast<int>(ix) + slot->bitmap_left;
                // bitmap_top is the height of the top row above the baseline: with the baseline at
                // 200 and a bitmap_top of 30, the box starts at row 170.
                g.top = static_cast<int>(iy) - slot->bitmap_top;
                g.ink.assign(static_cast<std::size_t>(g.width) * g.height, 0);
                // A pixel covered by about half or more (128 of 255) counts as ink. Rows are
                // stepped by `pitch`, which may be larger than the width.
                for (int y = 0; y < g.height; ++y)
                    for (int x = 0; x < g.width; ++x)
                        if (b.buffer[static_cast<std::ptrdiff_t>(y) * b.pitch + x] >= 128) {
                            g.ink[static_cast<std::size_t>(y) * g.width + x] = 1;
                            ++g.inked;
                        }
            }
        }
        out.push_back(std::move(g));
    }
    return out;
}

// Positions off the page count as blank, so the searches may run over the edges, and a glyph cut
// off by the edge shows up as missing ink.
bool inkAt(const GreyPage& page, int x, int y)
{
    return x >= 0 && y >= 0 && x < page.width() && y < page.height() && page.ink(x, y);
}

// Looks at a square around the pixel: a reach of 1 covers 9 pixels, diagonals included.
bool inkNear(const GreyPage& page, int x, int y, int reach)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (inkAt(page, x + dx, y + dy))
                return true;
    return false;
}

// Scores a placement by the glyph ink that lands on page ink. It does not see ink beyond the
// glyph, so inside a solid area many shifts score the same; checkLetters() needs a second measure
// for such ties.
int hits(const GreyPage& page, const Glyph& g, int dx, int dy)
{
    int n = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.at(x, y) && inkAt(page, g.left + x + dx, g.top + y + dy))
                ++n;
    return n;
}

/// The glyph's ink widened by `reach` on every side, in a box `reach`
/// larger than the glyph's.
std::vector<std::uint8_t> widened(const Glyph& g, int reach)
{
    // The glyph's pixel (x, y) sits at (x + reach, y + reach) in the larger box. Filling from x to
    // x + 2 * reach is therefore centred on it and cannot leave the box.
    const int w = g.width + 2 * reach, h = g.height + 2 * reach;
    std::vector<std::uint8_t> near(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.at(x, y))
                for (int ny = y; ny <= y + 2 * reach; ++ny)
                    for (int nx = x; nx <= x + 2 * reach; ++nx)
                        near[static_cast<std::size_t>(ny) * w + nx] = 1;
    return near;
}

/// Page ink in `area` that the glyph placed at (dx, dy) leaves beyond the
/// reach of its ink (`near`, from widened()).
int unexplained(const GreyPage& page, const Glyph& g, const std::vector<std::uint8_t>& near, int reach,
                const PixelBox& area, int dx, int dy)
{
    // Must be computed as in widened(), with the same `reach`, or `near` would be read with the
    // wrong row length.
    const int w = g.width + 2 * reach, h = g.height + 2 * reach;
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            if (!inkAt(page, x, y))
                continue;
            // Maps a page pixel into the widened box. With left 100, dx 2 and reach 1, page column
            // 101 is column 0 of the box.
            const int nx = x - (g.left + dx - reach), ny = y - (g.top + dy - reach);
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !near[static_cast<std::size_t>(ny) * w + nx])
                ++n;
        }
    return n;
}

// Names a code for reports. The space and anything outside printable ASCII appear as hex, so they
// stay visible in the message.
std::string codeName(std::uint32_t code, bool glyphIndex)
{
    char text[48];
    if (glyphIndex)
        std::snprintf(text, sizeof text, "glyph %u", code);
    else if (code > 0x20 && code < 0x7F)
        std::snprintf(text, sizeof text, "'%c'", static_cast<char>(code));
    else
        std::snprintf(text, sizeof text, "U+%04X", code);
    return text;
}

// Glyphs with less ink than this are too small to judge by shares.
constexpr int smallestJudged = 12;

/// The glyph's ink placed at (dx, dy) that has no page ink within `reach`.
int missingAt(const GreyPage& page, const Glyph& g, int reach, int dx, int dy)
{
    int missing = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.at(x, y) && !inkNear(page, g.left + dx + x, g.top + dy + y, reach))
                ++missing;
    return missing;
}

} // namespace

// Gives the box around the run's ink at its nominal place, without looking at a page. Right and
// bottom are exclusive. With an error or a run of blanks the result is a default PixelBox.
PixelBox letterInkBox(const LetterRun& run, std::string& error)
{
    PixelBox box;
    bool any = false;
    for (const Glyph& g : drawRun(run, error)) {
        if (!g.inked)
            continue;
        const PixelBox b{g.left, g.top, g.left + g.width, g.top + g.height};
        box = any ? PixelBox{std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
                             std::max(box.bottom, b.bottom)}
                  : b;
        any = true;
    }
    return box;
}

// Works in passes: find one shift for the whole run, refine it glyph by glyph, paint the placed
// glyphs into a mask, then judge each glyph against page and mask. The mask needs the final shift
// of every glyph, so judging cannot be folded into the search.
LetterVerdict checkLetters(const GreyPage& page, const LetterRun& run, const LetterTolerance& asked)
{
    // An approximate run ignores the tolerance the caller asked for.
    const LetterTolerance& tolerance = run.approximate ? approximateTolerance : asked;
    LetterVerdict v;
    const std::vector<Glyph> glyphs = drawRun(run, v.error);
    if (!v.error.empty())
        return v;

    // The run as a whole first, then each glyph from where the one before it landed.
    int bestX = 0, bestY = 0, best = -1;
    for (int dy = -tolerance.searchRun; dy <= tolerance.searchRun; ++dy)
        for (int dx = -tolerance.searchRun; dx <= tolerance.searchRun; ++dx) {
            int n = 0;
            for (const Glyph& g : glyphs)
                n += hits(page, g, dx, dy);
            // Equal scores go to the smallest shift. On a blank page each placement scores 0, and
            // the run stays at (0, 0) instead of drifting to the corner of the search.
            if (n > best || (n == best && std::abs(dx) + std::abs(dy) < std::abs(bestX) + std::abs(bestY))) {
                best = n;
                bestX = dx;
                bestY = dy;
            }
        }
    // Rasterizers differ by a pixel, and scaled outlines by a little more on big letters.
    const int reach = std::max(run.approximate ? 2 : 1, static_cast<int>(std::lround(run.pixelsPerEm / 80)));
    std::vector<std::pair<int, int>> shift(glyphs.size(), {bestX, bestY});
    // How far a glyph lies past the place the advances before it give, when
    // it lies beyond the search.
    std::vector<int> misplaced(glyphs.size(), 0);
    // Codes whose shape is known to differ from the reference: they are judged by presence alone,
    // and are not searched for further along the line.
    const auto inkOnly = [&run](std::uint32_t code) {
        return std::find(run.inkOnly.begin(), run.inkOnly.end(), code) != run.inkOnly.end();
    };
    // Carries the shift from one glyph to the next, so small differences in advance may add up: a
    // drift of one pixel per glyph puts the tenth ten pixels off, yet each step stays within the
    // search. Blank glyphs pass the shift on unchanged.
    int runX = bestX, runY = bestY;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (!glyphs[i].inked)
            continue;
        const Glyph& g = glyphs[i];
        const std::vector<std::uint8_t> near = widened(g, reach);
        // The margins hold the widened glyph at each shift tried below, so all candidates are
        // charged for ink in the same area and their counts can be compared.
        const int mx = reach + tolerance.searchGlyph, my = reach + 1;
        const PixelBox around{g.left + runX - mx, g.top + runY - my, g.left + runX + g.width + mx,
                              g.top + runY + g.height + my};
        int gx = runX, gy = runY, gBest = -1, gBeyond = 0;
        // Glyphs of a run share a baseline within a pixel; advances differ more.
        // A stroke a printer drew a pixel or two wider covers the glyph as
        // well at several places: the one in its middle leaves the least
        // ink beyond the glyph.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -tolerance.searchGlyph; dx <= tolerance.searchGlyph; ++dx) {
                const int n = hits(page, g, runX + dx, runY + dy);
                // Fewer hits can't win, so the costlier count of unexplained ink is left out for
                // them.
                if (n < gBest)
                    continue;
                const int beyond = unexplained(page, g, near, reach, around, runX + dx, runY + dy);
                // More hits win first, then less ink left over, then the shorter move. A 3-pixel
                // stem fits a 5-pixel stroke fully at three places; with a reach of 1 the middle
                // one leaves nothing over and its neighbours leave a column each.
                if (n > gBest || beyond < gBeyond ||
                    (beyond == gBeyond && std::abs(dx) + std::abs(dy) < std::abs(gx - runX) + std::abs(gy - runY))) {
                    gBest = n;
                    gBeyond = beyond;
                    gx = runX + dx;
                    gy = runY + dy;
                }
            }
        // A glyph that does not fit where the glyphs before it put it may
        // stand further along: an advance before it that the reference does
        // not have. Looked for as far as a third of an em on either side.
        if (!inkOnly(g.code) && g.inked >= smallestJudged &&
            missingAt(page, g, reach, gx, gy) > tolerance.missing * g.inked) {
            // At 60 pixels per em and a glyph search of 2 this looks 20 pixels to either side; at
            // small sizes three times the normal search is the larger of the two.
            const int far = std::max(3 * tolerance.searchGlyph, static_cast<int>(std::lround(run.pixelsPerEm / 3)));
            int px = gx, py = gy, pBest = -1;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -far; dx <= far; ++dx) {
                    const int n = hits(page, g, runX + dx, runY + dy);
                    if (n > pBest || (n == pBest && std::abs(dx) < std::abs(px - runX))) {
                        pBest = n;
                        px = runX + dx;
                        py = runY + dy;
                    }
                }
            // The far place is taken only if it lies beyond the normal search and the glyph really
            // fits there. Otherwise the near place stands, and the judging below reports the
            // missing ink.
            if (std::abs(px - runX) > tolerance.searchGlyph &&
                missingAt(page, g, reach, px, py) <= tolerance.missing * g.inked) {
                // Measured from where the glyph before it landed. The run's shift then moves
                // along, so the glyphs after it are searched from the new place and one wrong
                // advance is not reported again for each of them.
                misplaced[i] = px - runX;
                gx = px;
                gy = py;
            }
        }
        shift[i] = {gx, gy};
        runX = gx;
        runY = gy;
    }

    // The reference line as placed, to tell a neighbour's ink from a wrong glyph's.
    PixelBox area;
    bool any = false;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        if (!g.inked)
            continue;
        const PixelBox b{g.left + shift[i].first, g.top + shift[i].second, g.left + shift[i].first + g.width,
                         g.top + shift[i].second + g.height};
        area = any ? PixelBox{std::min(area.left, b.left), std::min(area.top, b.top), std::max(area.right, b.right),
                              std::max(area.bottom, b.bottom)}
                   : b;
        any = true;
    }
    // A run of blanks has nothing to compare and passes with no glyphs counted.
    if (!any)
        return v;
    // The margin brings ink just above, below or beside the line into the count of extra ink; it
    // is taken off again for `inkBox`.
    area = {area.left - 4, area.top - 4, area.right + 4, area.bottom + 4};
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    // Mask of the reference line, one byte per pixel of `area`. Glyphs too small to be judged are
    // painted too, so their ink is not held against a neighbour.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(aw) * ah, 0);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        // A glyph of another shape may ink anywhere in its box: none of
        // that is a neighbour's extra ink.
        const bool whole = inkOnly(g.code);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (whole || g.at(x, y))
                    line[static_cast<std::size_t>(g.top + shift[i].second + y - area.top) * aw + g.left +
                         shift[i].first + x - area.left] = 1;
    }
    // Tells whether a page pixel lies within `reach` of any placed glyph. Pixels outside the mask
    // count as blank.
    const auto lineNear = [&](int px, int py) {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int x = px + dx - area.left, y = py + dy - area.top;
                if (x >= 0 && y >= 0 && x < aw && y < ah && line[static_cast<std::size_t>(y) * aw + x])
                    return true;
            }
        return false;
    };
    // The box of the glyphs where they were found on the page, unlike letterInkBox(), which gives
    // the nominal place.
    v.inkBox = {area.left + 4, area.top + 4, area.right - 4, area.bottom - 4};

    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        if (g.inked < smallestJudged)
            continue;
        ++v.glyphs;
        const int ox = g.left + shift[i].first, oy = g.top + shift[i].second;
        // Its ink was found to fit at the far place, so the wrong position is the whole report and
        // the tests below are left out.
        if (misplaced[i] != 0) {
            ++v.wrong;
            char text[200];
            std::snprintf(text, sizeof text,
                          "%s: glyph %zu (%s) at %d,%d: %+d px along the line from where the advances before it "
                          "put it\n",
                          run.label.c_str(), i + 1, codeName(g.code, run.glyphIndexes).c_str(), ox, oy, misplaced[i]);
            v.report += text;
            continue;
        }
        if (inkOnly(g.code)) {
            // Only that the letter is there: ink over a part of its box (a
            // printer's thin face inks about half what the stand-in does).
            int inked = 0;
            for (int y = -reach; y < g.height + reach; ++y)
                for (int x = -reach; x < g.width + reach; ++x)
                    if (inkAt(page, ox + x, oy + y))
                        ++inked;
            // A quarter is enough: for a reference glyph of 200 pixels, 50 inked ones in its box,
            // widened by `reach`, will pass.
            if (inked * 4 < g.inked) {
                ++v.wrong;
                char text[160];
                std::snprintf(text, sizeof text, "%s: glyph %zu (%s) at %d,%d: %d of its %d pixels inked\n",
                              run.label.c_str(), i + 1, codeName(g.code, run.glyphIndexes).c_str(), ox, oy, inked,
                              g.inked);
                v.report += text;
            }
            continue;
        }
        const int missing = missingAt(page, g, reach, shift[i].first, shift[i].second);
        // Ink near any glyph of the line is forgiven here, so a neighbour that overhangs these
        // columns doesn't count as extra.
        int extra = 0;
        // The glyph's columns over the whole line's height, so a wrong
        // letter's ascender or descender counts too.
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = ox; x < ox + g.width; ++x)
                if (inkAt(page, x, y) && !lineNear(x, y))
                    ++extra;
        // Both shares are relative to the glyph's own ink, so 30 of 200 pixels missing is 15%, and
        // the extra share may go above 100%.
        const double missingShare = double(missing) / g.inked, extraShare = double(extra) / g.inked;
        if (missingShare > tolerance.missing || extraShare > tolerance.extra) {
            ++v.wrong;
            char text[160];
            std::snprintf(text, sizeof text, "%s: glyph %zu (%s) at %d,%d: %.0f%% of its ink missing, %.0f%% extra\n",
                          run.label.c_str(), i + 1, codeName(g.code, run.glyphIndexes).c_str(), ox, oy,
                          missingShare * 100, extraShare * 100);
            v.report += text;
        }
    }
    return v;
}

} // namespace drvtest

// ---- The text lines of a job text --------------------------------------------------------

namespace drvtest {

// Picks an installed font file to stand in for a printer font. The name must match the table
// exactly once a trailing " Bold" is cut off. An empty result means an unknown family or no file
// in either folder, and lettersOfJob() then skips the line.
std::string residentStandIn(const std::string& name)
{
    static constexpr std::string_view boldSuffix = " Bold";
    const bool bold = name.size() > boldSuffix.size() && name.ends_with(boldSuffix);
    const std::string face = bold ? name.substr(0, name.size() - boldSuffix.size()) : name;
    struct Family {
        const char* face;
        const char* file; ///< without "-Regular.ttf" / "-Bold.ttf"
    };
    static constexpr Family families[] = {
        {"Courier", "LiberationMono"},        {"Courier New", "LiberationMono"},
        {"Arial", "LiberationSans"},          {"Helvetica", "LiberationSans"},
        {"Univers", "LiberationSans"},        {"Times New Roman", "LiberationSerif"},
        {"Times", "LiberationSerif"},         {"CG Times", "LiberationSerif"},
    };
    for (const Family& f : families)
        if (face == f.face) {
            for (const char* dir : {"/usr/share/fonts/truetype/liberation2/", "/usr/share/fonts/truetype/liberation/"}) {
                const std::string path = std::string(dir) + f.file + (bold ? "-Bold.ttf" : "-Regular.ttf");
                // The overload with an error code reports a folder that can't be read as "not a
                // file" instead of throwing.
                std::error_code ignored;
                if (std::filesystem::is_regular_file(path, ignored))
                    return path;
            }
            return {};
        }
    return {};
}

// The prefix test covers "Courier", "Courier New" and their bold names alike. The codes are
// compared with the run's codes after conversion to Unicode.
std::vector<std::uint32_t> residentShapesThatDiffer(const std::string& name)
{
    // Liberation Mono hooks 'j' under its stem; the printers' Courier
    // reaches far left with a serifed tail. The printers' thin 'f' stands
    // on a serifed foot, its bar lower than the stand-in's.
    if (name.starts_with("Courier"))
        return {'f', 'j'};
    return {};
}

// Appends one code point as one to four bytes, the lead byte telling the length: U+00E9 becomes C3
// A9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Reads the number after the first occurrence of the key. atoi gives 0 when no digits follow, and
// then, as with a missing key or a negative number, `ownDpi` stands.
int jobPrinterDpi(const std::string& jobText, int ownDpi)
{
    const std::string key = "362/249/323 ";
    const std::size_t at = jobText.find(key);
    if (at == std::string::npos)
        return ownDpi;
    const int asked = std::atoi(jobText.c_str() + at + key.size());
    return asked > 0 ? asked : ownDpi;
}

// Walks the job's entries in order, keeping the current font as state, and builds a run for each
// text line it can check. A page gets its list even when it has no text, so list indexes match the
// job's pages. Lines of known kinds that can't be checked are named in `skipped`.
JobLetters lettersOfJob(const std::string& jobText, const std::string& baseDirectory, int dpi, int originDots,
                        int printerDpi)
{
    JobLetters out;
    const jobtext::JobText parsed = jobtext::readJobText(jobText);
    if (!parsed.error.empty()) {
        out.skipped.push_back("the job text: " + parsed.error.text());
        return out;
    }
    constexpr double jobDpi = 600;
    const double scale = dpi / jobDpi;
    // Job dots are 600 per inch from the printable corner, page pixels from the paper's corner:
    // 450 dots with an origin of 150 land on pixel 300 at 300 dpi.
    const auto px = [&](std::int32_t dots) { return (dots + originDots) * scale; };
    std::string kind, face;
    double points = 0;
    bool inPage = false;
    for (const jobtext::JobEntry& e : parsed.entries) {
        using Kind = jobtext::JobEntry::Kind;
        if (e.kind == Kind::page) {
            out.pages.emplace_back();
            inPage = true;
        } else if (e.kind == Kind::endPage) {
            inPage = false;
        } else if (e.kind == Kind::font) {
            // Stays in force until the next font entry; a new page does not reset it.
            kind = e.text;
            face = e.text2;
            points = jobtext::fontPoints(e.numbers.at(0));
        } else if ((e.kind == Kind::text || e.kind == Kind::textPositions) && inPage) {
            LetterRun run;
            const std::int32_t encoding = e.numbers.at(0);
            run.label = "line " + std::to_string(e.line) + " \"" + e.text + "\"";
            if (kind == "ttf") {
                run.fontFile = face.starts_with('/') ? face : baseDirectory + "/" + face;
                run.pixelsPerEm = points * dpi / 72.0;
                // Encoding 1 means glyph indexes for TrueType alone; for the other kinds the codes
                // are converted to Unicode further down.
                run.glyphIndexes = encoding == 1;
            } else if (kind == "bitmap") {
                // Realized in the printer's pixels, whose hinted advances it keeps.
                const double height =
                    std::clamp<std::int64_t>(std::llround(points * printerDpi / 72), 1, 32767);
                run.fontFile = bitmapFace;
                // Ten points at 600 dpi round to 83 printer pixels, which is 41.5 on a 300 dpi
                // page. Because the height is clamped to at least 1, drawRun() takes its hinted
                // path and never divides by zero.
                run.pixelsPerEm = height * dpi / printerDpi;
                run.hintedPixelsPerEm = height;
            } else if (kind == "resident") {
                run.fontFile = residentStandIn(face);
                run.pixelsPerEm = points * dpi / 72.0;
                run.approximate = true;
                run.inkOnly = residentShapesThatDiffer(face);
                if (run.fontFile.empty()) {
                    out.skipped.push_back(run.label + ": no metric-compatible face of \"" + face +
                                          "\" is installed");
                    continue;
                }
            } else {
                // Text before any font entry, or in a kind not handled here, is passed over
                // without a note.
                continue;
            }
            // What prints: the characters, and an escape's code as the
            // encoding reads it (a code page's own letter of that byte).
            TestCodePageConverter converter;
            const jobtext::EncodedText encoded = jobtext::encodeText(e.codes, kind, encoding, &converter);
            if (!encoded.error.empty()) {
                out.skipped.push_back(run.label + ": " + encoded.error);
                continue;
            }
            // These codes are already what drawRun() expects. The rest are bytes of a code page
            // and go through the converter, with encoding 1 read through table 4.
            const bool asIs = run.glyphIndexes || encoding == 16 || encoding == 3;
            const std::uint32_t table = encoding == 1 ? 4 : static_cast<std::uint32_t>(encoding);
            for (const std::uint16_t c : encoded.codes)
                run.codes.push_back(asIs ? c : converter.toUnicode(c, table));
            if (e.kind == Kind::text) {
                run.x = px(e.numbers.at(1));
                run.y = px(e.numbers.at(2));
            } else {
                // The first number is the encoding, and x and y pairs follow. The bound drops an
                // unpaired last number; drawRun() refuses the run if the pairs don't match the
                // codes.
                for (std::size_t i = 1; i + 1 < e.numbers.size(); i += 2)
                    run.origins.emplace_back(px(e.numbers[i]), px(e.numbers[i + 1]));
            }
            // back() is valid because `inPage` is set only after a page has been added.
            out.pages.back().push_back(std::move(run));
        }
    }
    return out;
}

} // namespace drvtest
