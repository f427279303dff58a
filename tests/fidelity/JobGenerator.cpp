/*
 * Turns a seed and a set of features into the text of a random print job, the picture files it
 * names and, for each page, boxes that must hold ink, may hold ink or must stay blank. All choices
 * come from one seeded engine in the order the code runs, so adding, removing or moving a draw
 * changes what follows it. The paper, orientation and page count are settled first, because the
 * drawing methods lay out on the printable size. The pages are then cut into rows and cells, each
 * drawn by one method that writes job lines and expectations together. The header is finished
 * last, since the features used and the need for a fixed resolution are known only once the pages
 * are drawn.
 */
#include "JobGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>

namespace drvtest {

namespace {

// Indexed by the value of JobFeature, so the order must follow the enum. A name too few would
// leave a null pointer at the end, which featureName and parse would then read.
constexpr std::array<const char*, static_cast<std::size_t>(JobFeature::count)> featureNames = {
    "truetype",      "faces",          "truetype-glyph-index", "accents",       "bitmap",        "resident",
    "resident-enc1", "sloped-text",    "shapes",               "open-without-pen", "grey",          "colour",        "clip-rect",
    "clip-inside",   "clip-outside",   "clip-curves",          "scan",          "image",
    "image-without-brush", "image-mirrored", "image-near-edge", "image-off-page", "pattern",             "pattern-transparent", "papers",
    "landscape",     "upside-down",    "reversed-landscape",   "n-up",          "booklet",
    "duplex",        "copies"};

constexpr const char* fontDir = "/usr/share/fonts/truetype/dejavu/";
// The first face is the job's default; the others come in only with several faces.
constexpr std::array<const char*, 4> trueTypeFaces = {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf",
                                                      "DejaVuSans-Bold.ttf"};
constexpr std::array<const char*, 3> residentFaces = {"Courier", "Arial", "Times New Roman"};
// The largest size is 400 dots an em at 600 dots an inch. With the baseline one em below the row's
// top and half an em under it, text takes 600 of a row's 900 dots.
constexpr std::array<int, 5> pointSizes = {18, 24, 30, 36, 48};

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    /// 0 .. n-1; the engine's raw output, so every library draws the same.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }
    // Both ends are included: between(1, 3) is 1 + below(3). If high is under low, the result is
    // low and nothing is drawn.
    int between(int low, int high) { return low + below(high - low + 1); }
    // Takes a number from the engine even at 0 or 100 percent, so a certain choice still moves the
    // sequence on.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& a) { return a[below(int(N))]; }

private:
    std::mt19937_64 engine_;
};

/// Characters every DejaVu face has, as Latin-1 bytes (one a character;
/// the job text takes them as UTF-8); no quote or backslash.
std::string someText(Random& r, int length, bool accents)
{
    static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static const std::string accented = "\xE9\xE0\xFC\xF6\xE7\xDF\xC6\xF8\xC5\xD1\xEA\xEE";
    std::string s;
    // The first character is never a space, and a trailing one is replaced below, so the text has
    // ink at both ends. The length must be at least 1, as back() needs a character; the callers
    // clamp it.
    for (int i = 0; i < length; ++i) {
        if (i > 0 && r.chance(12))
            s += ' ';
        else if (accents && r.chance(10))
            s += accented[static_cast<std::size_t>(r.below(int(accented.size())))];
        else
            s += letters[static_cast<std::size_t>(r.below(int(letters.size())))];
    }
    if (s.back() == ' ')
        s.back() = 'x';
    return s;
}

std::string utf8(const std::string& latin1)
{
    std::string out;
    for (const char c : latin1) {
        // char may be signed, and then 0xE9 would be negative and pass for ASCII. As an unsigned
        // value it becomes the two bytes 0xC3 0xA9.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// Writes the plain text form of PBM, in which 1 is black. The bits are row by row and must number
// width times height.
std::string pbm(int width, int height, const std::vector<bool>& black)
{
    std::ostringstream o;
    o << "P1\n" << width << ' ' << height << '\n';
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            o << (black[static_cast<std::size_t>(y * width + x)] ? '1' : '0') << (x + 1 < width ? " " : "");
        o << '\n';
    }
    return o.str();
}

struct Cell {
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // A negative distance grows the cell, which is how the expectation boxes get their margins.
    Cell inset(int d) const { return {left + d, top + d, right - d, bottom - d}; }
};

JobBox box(const Cell& c, const std::string& what)
{
    return {c.left, c.top, c.right, c.bottom, what};
}

std::string coords(const Cell& c)
{
    return std::to_string(c.left) + " " + std::to_string(c.top) + " " + std::to_string(c.right) + " " +
           std::to_string(c.bottom);
}

// Gathers one job and is good for one build, which moves the result out. It holds the features by
// reference, so they must outlive it.
class Builder {
public:
    Builder(std::uint64_t seed, const JobFeatures& f) : r_(seed), f_(f) { job_.seed = seed; }
    GeneratedJob build();

private:
    // Decides whether to use a feature and notes its name once, in order of first use. A feature
    // that is off costs no draw, so switching one on shifts the rest of the job. Calls with 100
    // percent are made to note a feature already chosen.
    bool want(JobFeature feature, int percent)
    {
        if (!f_.has(feature) || !r_.chance(percent))
            return false;
        const std::string name = featureName(feature);
        if (std::find(job_.used.begin(), job_.used.end(), name) == job_.used.end())
            job_.used.push_back(name);
        return true;
    }
    void line(const std::string& s) { text_ << "  " << s << '\n'; }
    void page(int index);
    void textRow(Cell row, JobPageExpectation& e);
    void shape(Cell c, JobPageExpectation& e);
    void clip(Cell c, JobPageExpectation& e);
    void scan(Cell c, JobPageExpectation& e);
    void image(Cell c, JobPageExpectation& e);
    void pattern(Cell c, JobPageExpectation& e);
    std::string fileNamed(const std::string& stem, const std::string& bytes)
    {
        // The number is the count of files so far, shared by all stems, so names never clash:
        // image0.pbm, then tile1.pbm.
        const std::string name = stem + std::to_string(job_.files.size()) + ".pbm";
        job_.files.emplace_back(name, bytes);
        return name;
    }
    std::string colour()
    {
        static constexpr std::array<const char*, 3> colours = {"rgb 120 0 0", "rgb 0 0 160", "rgb 0 90 0"};
        // Grey is tried only when colour was not taken. With both on, about 30 of 100 calls give a
        // colour, 21 grey and 49 black.
        if (want(JobFeature::colour, 30))
            return r_.pick(colours);
        return want(JobFeature::grey, 30) ? "rgb 80 80 80" : "rgb 0 0 0";
    }

    Random r_;
    const JobFeatures& f_;
    GeneratedJob job_;
    std::ostringstream text_;
    int width_ = 0, height_ = 0; ///< the printable area, job dots
    // One face and size for the job unless several are asked for.
    std::string face_;
    int size_ = 0;
    bool printerPixels_ = false; ///< a feature drawn in the printer's pixels
};

// Picks one of the text kinds that are on, chooses its font and encoding, then writes a single
// text line, either sloped with a position for each character or level from one starting point.
void Builder::textRow(Cell row, JobPageExpectation& e)
{
    enum { trueType, bitmap, resident };
    std::vector<int> kinds;
    if (f_.has(JobFeature::trueType) || f_.has(JobFeature::trueTypeGlyphIndex))
        kinds.push_back(trueType);
    if (f_.has(JobFeature::bitmapText))
        kinds.push_back(bitmap);
    if (f_.has(JobFeature::residentText))
        kinds.push_back(resident);
    if (kinds.empty())
        return;
    const int kind = kinds[static_cast<std::size_t>(r_.below(int(kinds.size())))];
    // Only a TrueType row that does not change face keeps the job's size; bitmap and resident rows
    // draw their own.
    int points = size_;
    int encoding = 16;
    std::string text;
    if (kind == trueType) {
        std::string face = face_;
        if (want(JobFeature::severalFaces, 60)) {
            face = r_.pick(trueTypeFaces);
            points = r_.pick(pointSizes);
        }
        line(std::string("font ttf ") + fontDir + face + " " + std::to_string(points));
        // Glyph indexes in 30 lines of 100, or in all when Unicode text is not asked for.
        const bool unicode = f_.has(JobFeature::trueType) &&
                             !(f_.has(JobFeature::trueTypeGlyphIndex) && want(JobFeature::trueTypeGlyphIndex, 30));
        // Notes whichever of the two was settled on; when only Unicode text is on, nothing else
        // would record it.
        want(unicode ? JobFeature::trueType : JobFeature::trueTypeGlyphIndex, 100);
        encoding = unicode ? 16 : 1;
    } else if (kind == bitmap) {
        want(JobFeature::bitmapText, 100);
        points = r_.pick(pointSizes);
        line("font bitmap " + std::to_string(points));
        encoding = 1;
    } else {
        want(JobFeature::residentText, 100);
        points = r_.pick(pointSizes);
        const std::string face = r_.pick(residentFaces);
        line("font resident \"" + face + "\" " + std::to_string(points));
        encoding = want(JobFeature::residentOtherEncoding, 30) ? 1 : 4;
    }
    const bool accents = want(JobFeature::accented, 50);
    // Points to dots at 600 an inch: 24 points are 200 dots.
    const int em = points * 600 / 72;
    // The 200 dots held back cover the random start of up to 150. A row of 4800 dots at 24 points
    // gives 4600 * 10 / 1600 = 28 characters.
    const int room = std::max(2, (row.width() - 200) * 10 / (em * 8)); // characters that fit at 0.8 em
    const int x = row.left + r_.between(0, 150);
    if (want(JobFeature::slopedText, 30)) {
        // Upright glyphs placed one by one along a slope that stays in the row.
        const double angle = r_.between(-40, 40) * 3.14159265358979 / 180;
        const double step = em * 0.75, rise = std::fabs(std::sin(angle)) * step;
        // Characters the row's height allows once 1.4 em is set aside for the glyphs. At 24 points
        // and 30 degrees a step rises 75 dots, so 1 + (900 - 280) / 75 = 9 fit. A rise under one
        // dot counts as level, which also avoids dividing by nearly zero.
        const int fits = rise < 1 ? room : 1 + static_cast<int>((row.height() - em * 1.4) / rise);
        text = someText(r_, std::clamp(r_.between(3, 12), 1, std::max(1, std::min(room, fits))), accents);
        // Counted before the text becomes UTF-8, so an accented character is one position and not
        // two.
        const int length = static_cast<int>(text.size());
        // y grows downwards, so a positive angle climbs: it starts near the row's bottom with 2/5
        // em left for descenders. A negative one starts an em below the top and goes down.
        const int start = angle > 0 ? row.bottom - em * 2 / 5 : row.top + em;
        std::string positions;
        int lowest = start, highest = start, rightmost = x;
        for (int i = 0; i < length; ++i) {
            const int px = x + static_cast<int>(std::lround(i * step * std::cos(angle)));
            const int py = start - static_cast<int>(std::lround(i * step * std::sin(angle)));
            positions += " " + std::to_string(px) + " " + std::to_string(py);
            lowest = std::max(lowest, py);
            highest = std::min(highest, py);
            rightmost = px;
        }
        line("text enc " + std::to_string(encoding) + " pos \"" + utf8(text) + "\"" + positions);
        e.mayInk.push_back({x - em / 4, highest - em - 10, rightmost + em + 10, lowest + em / 2, "sloped text"});
        if (text.find_first_not_of(' ') != std::string::npos)
            e.mustInk.push_back({x - em / 4, highest - em, rightmost + em, lowest + em / 3, "sloped text"});
        return;
    }
    text = someText(r_, std::clamp(r_.between(4, 18), 1, room), accents);
    const int length = static_cast<int>(text.size());
    // An em below the row's top, so that tall glyphs stay out of the row above.
    const int baseline = row.top + em;
    line("text enc " + std::to_string(encoding) + " at " + std::to_string(x) + " " + std::to_string(baseline) +
         " \"" + utf8(text) + "\"");
    // Text reaches at most an em above its baseline, half an em below it and an em a character.
    e.mayInk.push_back({x - em / 4, baseline - em - 10, x + length * em + 10, baseline + em / 2, "text"});
    if (text.find_first_not_of(' ') != std::string::npos)
        e.mustInk.push_back({x - em / 4, baseline - em, x + length * em, baseline + em / 3, "text"});
}

// Draws one figure with a random pen, brush and fill rule, keeping at least one of pen and brush.
// The pen's width then decides how far the expected boxes reach beyond the outline.
void Builder::shape(Cell c, JobPageExpectation& e)
{
    want(JobFeature::shapes, 100);
    const int kind = r_.below(9);
    // The arc, the polyline and the bezier have no inside to fill, so only a pen makes them
    // visible.
    const bool open = kind == 3 || kind == 6 || kind == 8;
    // An open figure goes without a pen only if openWithoutPen is on; otherwise the failed chance
    // is overruled and the pen stays.
    const bool pen = r_.chance(75) || (open && !want(JobFeature::openWithoutPen, 100));
    // Zero without a pen, which leaves just the fixed margins in the boxes below.
    const int width = pen ? r_.pick(std::array<int, 4>{8, 20, 40, 60}) : 0;
    const int join = r_.below(3), cap = r_.below(3);
    if (pen)
        line("pen " + std::to_string(width) + " " + colour() + " ; cap " + std::to_string(cap) + " ; join " +
             std::to_string(join) + (join == 0 ? " 10.0" : ""));
    else
        line("nopen");
    // Without a pen the brush is certain, so a closed figure still leaves ink.
    const bool brush = !pen || r_.chance(60);
    line(brush ? "brush " + colour() : std::string("nobrush"));
    line("fill " + std::to_string(r_.below(2)));
    const Cell s = c.inset(100);
    const int cx = (s.left + s.right) / 2, cy = (s.top + s.bottom) / 2;
    const auto xy = [](int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y); };
    switch (kind) {
    case 0:
        line("rect " + coords(s));
        break;
    case 1:
        line("ellipse " + coords(s));
        break;
    case 2:
        line("rrect " + coords(s) + xy(r_.between(60, 300), r_.between(60, 300)));
        break;
    case 3:
        line("arc " + coords(s) + xy(s.right, cy) + xy(s.left, cy));
        break;
    case 4:
        line("chord " + coords(s) + xy(s.right, s.top) + xy(s.left, cy));
        break;
    case 5:
        line("pie " + coords(s) + xy(s.right, cy) + xy(cx, s.top));
        break;
    case 6: {
        std::string points;
        // Four points from left to right by thirds of the width, going top, bottom, top, bottom.
        for (int i = 0; i < 4; ++i)
            points += xy(s.left + i * s.width() / 3, i % 2 ? s.bottom : s.top);
        line("polyline" + points);
        break;
    }
    case 7: {
        // A star: the fill rule decides its middle.
        std::string points;
        for (int i = 0; i < 5; ++i) {
            // Starts at the top and turns 144 degrees a point, which joins every second corner of
            // a pentagon.
            const double a = -3.14159265358979 / 2 + i * 4 * 3.14159265358979 / 5;
            points += xy(cx + static_cast<int>(std::lround(std::cos(a) * s.width() / 2)),
                         cy + static_cast<int>(std::lround(std::sin(a) * s.height() / 2)));
        }
        line("polygon" + points);
        break;
    }
    default:
        line("bezier" + xy(s.left, s.bottom) + xy(s.left + s.width() / 4, s.top) + xy(s.right - s.width() / 4, s.top) +
             xy(s.right, s.bottom));
        break;
    }
    // A miter may reach five widths beyond the corner.
    const int reach = width * (join == 0 ? 5 : 1) + 10;
    e.mayInk.push_back(box(s.inset(-reach), "shape"));
    // An open figure without a pen promises no ink. Otherwise the box grows by half the pen, the
    // part that lies outside the outline, and 6 dots: 26 for a pen of 40.
    if (pen || !open)
        e.mustInk.push_back(box(s.inset(-width / 2 - 6), "shape"));
}

// Fills the whole cell with black through a clip, so that ink, or its absence, in a small middle
// box and a strip at the top tells whether the clip was kept. At least one of the three clip
// features must be on, or there is no kind to pick; page sees to that.
void Builder::clip(Cell c, JobPageExpectation& e)
{
    // A cell of 1200 by 900 gives an inner box of 750 by 450, 225 dots in from each side.
    const Cell inner = c.inset(std::min(c.width(), c.height()) / 4);
    std::vector<JobFeature> kinds;
    for (const JobFeature k : {JobFeature::clipRect, JobFeature::clipPathInside, JobFeature::clipPathOutside})
        if (f_.has(k))
            kinds.push_back(k);
    const JobFeature kind = kinds[static_cast<std::size_t>(r_.below(int(kinds.size())))];
    want(kind, 100);
    const int mx = inner.width() / 8, my = inner.height() / 8; // inside every clip shape below
    const Cell middle{(inner.left + inner.right) / 2 - mx, (inner.top + inner.bottom) / 2 - my,
                      (inner.left + inner.right) / 2 + mx, (inner.top + inner.bottom) / 2 + my};
    // In a cell 900 high this strip runs from 20 to 185 dots below the top, clear of the inner box
    // that starts at 225.
    const Cell edge{c.left + 20, c.top + 20, c.right - 20, inner.top - 40}; // outside every clip shape
    if (kind == JobFeature::clipRect) {
        line("clip rect " + coords(inner));
    } else {
        std::string shape;
        // The last two shapes are within reach only when curved clip paths are on.
        switch (r_.below(f_.has(JobFeature::clipCurvedPath) ? 5 : 3)) {
        case 0:
            shape = "rect " + coords(inner);
            break;
        case 1:
            shape = "ellipse " + coords(inner);
            break;
        case 2:
            shape = "polygon " + std::to_string(inner.left) + " " + std::to_string(inner.top) + " " +
                    std::to_string(inner.right) + " " + std::to_string(inner.top) + " " + std::to_string(inner.right) +
                    " " + std::to_string(inner.bottom) + " " + std::to_string(inner.left) + " " +
                    std::to_string(inner.bottom);
            break;
        case 3:
            want(JobFeature::clipCurvedPath, 100);
            shape = "rrect " + coords(inner) + " " + std::to_string(inner.width() / 4) + " " +
                    std::to_string(inner.height() / 4);
            break;
        default:
            want(JobFeature::clipCurvedPath, 100);
            // The curve ends where the polyline began, so the path closes. It comes down to 3/4 of
            // the inner height, and the middle box ends at 5/8, still inside.
            shape = "polyline " + std::to_string(inner.left) + " " + std::to_string(inner.top) + " " +
                    std::to_string(inner.right) + " " + std::to_string(inner.top) + " ; bezierto " +
                    std::to_string(inner.right + inner.width() / 4) + " " + std::to_string(inner.bottom) + " " +
                    std::to_string(inner.left - inner.width() / 4) + " " + std::to_string(inner.bottom) + " " +
                    std::to_string(inner.left) + " " + std::to_string(inner.top);
            break;
        }
        line("path begin ; " + shape + " ; clip path " + (kind == JobFeature::clipPathOutside ? "3" : "2"));
    }
    line("nopen ; brush rgb 0 0 0 ; rect " + coords(c));
    // Puts the clip back to the page, so the next cell is not drawn through this one's shape.
    line("clip page");
    // Keeping the outside swaps the roles: the strip must have ink and the middle must stay blank.
    if (kind == JobFeature::clipPathOutside) {
        e.mayInk.push_back(box(c, "keep-outside clip"));
        e.mustInk.push_back(box(edge, "outside the clip shape"));
        e.blank.push_back(box(middle, "inside the keep-outside clip"));
    } else {
        // The bezier's bulge reaches a quarter beyond the clip box.
        e.mayInk.push_back(box(inner.inset(-inner.width() / 4 - 20), "clip"));
        e.mustInk.push_back(box(middle, "inside the clip"));
        e.blank.push_back(box(edge, "outside the clip"));
    }
}

void Builder::scan(Cell c, JobPageExpectation& e)
{
    want(JobFeature::scanLines, 100);
    const Cell s = c.inset(100);
    line("brush " + colour());
    line("scan start");
    // A triangle, one row a dot, with a gap down the middle.
    for (int y = s.top; y < s.bottom; ++y) {
        // Half the triangle's width at this row, growing from 0 at the top. Multiplying first
        // keeps the precision: in a box of 1000 by 700, 350 rows down gives 250.
        const int half = (y - s.top) * s.width() / 2 / std::max(1, s.height());
        const int cx = (s.left + s.right) / 2;
        // Near the tip the parts beside the gap would be two dots wide or less, or run backwards,
        // so those rows are left out. In a box of 1000 by 700 these are the first 19.
        if (half <= 12)
            continue;
        // Two spans on the row, either side of a gap of 20 dots.
        line("scan " + std::to_string(y) + " " + std::to_string(cx - half) + " " + std::to_string(cx - 10) + " " +
             std::to_string(cx + 10) + " " + std::to_string(cx + half + 1));
    }
    line("scan end");
    e.mayInk.push_back(box(s.inset(-10), "scan lines"));
    // Only the lower half is promised, where the triangle is at its widest.
    e.mustInk.push_back({s.left, (s.top + s.bottom) / 2, s.right, s.bottom, "scan lines"});
}

// Places a small random bitmap, enlarged to its cell, possibly close to or over an edge of the
// printable area. The expectations follow the final place, cut to what can print.
void Builder::image(Cell c, JobPageExpectation& e)
{
    const int w = r_.between(4, 16), h = r_.between(4, 16);
    std::vector<bool> bits(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = i < static_cast<std::size_t>(w) || r_.chance(45); // a solid top row
    const std::string file = fileNamed("image", pbm(w, h, bits));
    // Kept 1/3 inch in from the printable area's edges unless asked otherwise.
    Cell d = c.inset(60);
    // A cell that touches neither the left nor the top edge is already far enough in, so the
    // feature is not drawn or noted there. In the first cell a corner at 60, 60 moves to 200, 200.
    if (!(c.left == 0 || c.top == 0) || !want(JobFeature::imageNearEdge, 50))
        d = {std::max(d.left, 200), std::max(d.top, 200), d.right, d.bottom};
    std::string source = "src 0 0 " + std::to_string(w) + " " + std::to_string(h);
    // Moved over an edge of the printable area that its cell touches, so
    // that it never lands in another cell.
    std::vector<int> edges;
    // The bottom edge is not among the choices; a cell that touches none of the three is not
    // moved.
    if (c.left == 0)
        edges.push_back(0);
    if (c.top == 0)
        edges.push_back(1);
    if (c.right > width_ - 100) // the last cell (cells share the width in whole dots)
        edges.push_back(2);
    if (!edges.empty() && want(JobFeature::imageOffPage, 30)) {
        switch (edges[static_cast<std::size_t>(r_.below(int(edges.size())))]) {
        case 0:
            // Shifts by half the width, so half hangs over the edge: 200 to 1140 becomes -270 to
            // 670.
            d = {d.left - c.left - d.width() / 2, d.top, d.right - c.left - d.width() / 2, d.bottom};
            break;
        case 1:
            d = {d.left, d.top - c.top - d.height() / 2, d.right, d.bottom - c.top - d.height() / 2};
            break;
        default:
            d = {d.left + (width_ - c.right) + d.width() / 2, d.top, d.right + (width_ - c.right) + d.width() / 2,
                 d.bottom};
            break;
        }
    }
    std::string destination = "dst " + coords(d);
    // Either the destination's left and right change places or the source starts at half the
    // width. The area covered is d in both cases, so the boxes below go on using it.
    if (want(JobFeature::imageMirrored, 30)) {
        if (r_.chance(50))
            destination = "dst " + std::to_string(d.right) + " " + std::to_string(d.top) + " " +
                          std::to_string(d.left) + " " + std::to_string(d.bottom);
        else
            source = "src " + std::to_string(w / 2) + " 0 " + std::to_string(w) + " " + std::to_string(h);
    }
    want(JobFeature::image, 100);
    // When the feature is taken no brush is set here, and the job goes on with what the earlier
    // lines chose.
    if (!want(JobFeature::imageWithoutBrush, 50))
        line("brush rgb 0 0 0");
    line("image pbm " + file + " " + source + " " + destination);
    e.mayInk.push_back(box(d.inset(-10), "image"));
    // The part on the printable area: an image from -270 to 670 keeps 0 to 670. If 20 dots or less
    // are left either way, no ink is promised.
    const Cell visible{std::max(d.left, 0), std::max(d.top, 0), std::min(d.right, width_), std::min(d.bottom, height_)};
    if (visible.right > visible.left + 20 && visible.bottom > visible.top + 20)
        e.mustInk.push_back(box(visible, "image"));
}

// Lays black bars and then fills a rectangle over them with a pattern brush. At least one of the
// two pattern features must be on; with both, a coin toss decides.
void Builder::pattern(Cell c, JobPageExpectation& e)
{
    const bool transparent = f_.has(JobFeature::patternTransparent) &&
                             (!f_.has(JobFeature::patternOpaque) || r_.chance(50));
    want(transparent ? JobFeature::patternTransparent : JobFeature::patternOpaque, 100);
    // A brush pattern is the printer's own pixels. Each bit of the 8 by 8
    // design is a block of them, so the pages read at a few pixels a
    // millimetre still tell the bits apart: the interpreters paint a mask's
    // pixel wherever a bit touches it, so single printer pixels would read
    // as solid black in one language and as grey in another.
    constexpr int block = 16, side = 8 * block;
    std::vector<bool> design(64), bits(side * side);
    // The diagonals put two black bits in each row of eight, so a tile always has at least 16; the
    // chance adds others, which makes tiles differ.
    for (std::size_t i = 0; i < design.size(); ++i)
        design[i] = (i % 8 + i / 8) % 4 == 0 || r_.chance(15);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            bits[static_cast<std::size_t>(y * side + x)] = design[static_cast<std::size_t>(y / block * 8 + x / block)];
    // A transparent tile is not enlarged: its bits are the printer's own pixels.
    printerPixels_ = printerPixels_ || transparent;
    const std::string file = fileNamed("tile", pbm(side, side, bits));
    const Cell s = c.inset(80);
    // Bars under the pattern: a transparent one leaves them to show.
    line("nopen ; brush rgb 0 0 0");
    // Bars 60 high, one every 240, as long as they end inside the box. A box 740 high gets three,
    // at 0, 240 and 480.
    for (int y = s.top; y + 60 < s.bottom; y += 240)
        line("rect " + std::to_string(s.left) + " " + std::to_string(y) + " " + std::to_string(s.right) + " " +
             std::to_string(y + 60));
    // Comes after the bars, which need the solid brush set above.
    line("brush pattern " + file + (transparent ? " transparent" : ""));
    line("rect " + coords(s));
    e.mayInk.push_back(box(s.inset(-10), "pattern"));
    e.mustInk.push_back(box(s, "pattern"));
}

// Draws one page as rows of 900 dots; each is left empty, given to one line of text or split into
// cells. The boxes of all of them are gathered in one expectation.
void Builder::page(int index)
{
    JobPageExpectation e;
    text_ << "page\n";
    const int rowHeight = 900;
    // The strip left over under the last full row stays empty.
    const int rows = std::max(1, height_ / rowHeight);
    for (int row = 0; row < rows; ++row) {
        const Cell band{0, row * rowHeight, width_, row * rowHeight + rowHeight};
        if (r_.chance(25))
            continue;
        const bool anyText = f_.has(JobFeature::trueType) || f_.has(JobFeature::trueTypeGlyphIndex) ||
                             f_.has(JobFeature::bitmapText) || f_.has(JobFeature::residentText);
        if (anyText && r_.chance(40)) {
            textRow(band, e);
            continue;
        }
        // Cells are at least 1200 dots wide when the page is: 5000 dots make 4 cells of 1250.
        const int cells = std::max(1, width_ / 1200);
        const int cellWidth = width_ / cells;
        for (int i = 0; i < cells; ++i) {
            const Cell c{i * cellWidth, band.top, i * cellWidth + cellWidth, band.bottom};
            // The numbers are the cases of the switch below. The clip features count as one kind
            // together, as do the pattern ones, so having more of them on does not make that kind
            // more frequent.
            std::vector<int> kinds;
            if (f_.has(JobFeature::shapes))
                kinds.push_back(0);
            if (f_.has(JobFeature::clipRect) || f_.has(JobFeature::clipPathInside) ||
                f_.has(JobFeature::clipPathOutside))
                kinds.push_back(1);
            if (f_.has(JobFeature::scanLines))
                kinds.push_back(2);
            if (f_.has(JobFeature::image))
                kinds.push_back(3);
            if (f_.has(JobFeature::patternOpaque) || f_.has(JobFeature::patternTransparent))
                kinds.push_back(4);
            if (kinds.empty() || r_.chance(30))
                continue;
            switch (kinds[static_cast<std::size_t>(r_.below(int(kinds.size())))]) {
            case 0:
                shape(c, e);
                break;
            case 1:
                clip(c, e);
                break;
            case 2:
                scan(c, e);
                break;
            case 3:
                image(c, e);
                break;
            default:
                pattern(c, e);
                break;
            }
        }
    }
    (void)index;
    text_ << "endpage\n";
    // Pushed in the order the pages are written, so the index is that of the page in the job.
    job_.expected.push_back(std::move(e));
}

// Draws the job's settings, then its pages, then joins header and body. Header and body grow in
// separate streams because the header still gains lines after the last page.
GeneratedJob Builder::build()
{
    std::ostringstream head;
    head << "# Generated job, seed " << job_.seed << "\n";
    // Kept outside the block because the booklet setting needs the code even when the paper was
    // not changed.
    int paperCode = 1; // Letter
    if (want(JobFeature::papers, 50)) {
        struct PaperChoice {
            const char* name;
            int code, width, height, origin;
        };
        static constexpr std::array<PaperChoice, 3> papers = {
            {{"Legal", 6, 850, 1400, 150}, {"A4", 23, 827, 1169, 150}, {"Index card", 16385, 300, 500, 0}}};
        const PaperChoice& p = r_.pick(papers);
        job_.paperName = p.name;
        job_.paperWidth = p.width;
        job_.paperHeight = p.height;
        job_.originDots = p.origin;
        head << "set 362/260 " << p.code << "\n";
        paperCode = p.code;
    }
    std::vector<int> turns = {0};
    if (f_.has(JobFeature::landscape))
        turns.push_back(90);
    if (f_.has(JobFeature::upsideDown))
        turns.push_back(180);
    if (f_.has(JobFeature::reversedLandscape))
        turns.push_back(270);
    // Half the jobs stay upright before the list is looked at, and the list holds 0 as well: with
    // all three turns on, 5 jobs in 8 are upright.
    job_.orientation = r_.chance(50) ? 0 : turns[static_cast<std::size_t>(r_.below(int(turns.size())))];
    if (job_.orientation != 0) {
        want(job_.orientation == 90    ? JobFeature::landscape
             : job_.orientation == 180 ? JobFeature::upsideDown
                                       : JobFeature::reversedLandscape,
             100);
        head << "set 362/265 " << job_.orientation << "\n";
    }
    const bool sideways = job_.orientation == 90 || job_.orientation == 270;
    // Paper sizes are in hundredths of an inch, so six dots each at 600 an inch. Legal is 850 * 6
    // - 2 * 150 = 4800 dots wide.
    const int paperW = job_.paperWidth * 6 - 2 * job_.originDots, paperH = job_.paperHeight * 6 - 2 * job_.originDots;
    width_ = sideways ? paperH : paperW;
    height_ = sideways ? paperW : paperH;

    job_.pages = r_.between(1, 3);
    // Booklet is tried only when n-up was not taken, so a job never has both. Each draws its page
    // count anew, with at least two pages.
    if (want(JobFeature::nUp, 15)) {
        job_.nUp = r_.chance(50) ? 2 : 4;
        job_.pages = r_.between(2, 5);
        head << "set 362/329/266 " << job_.nUp << "\n";
    } else if (want(JobFeature::booklet, 15)) {
        job_.booklet = true;
        job_.pages = r_.between(2, 5);
        // The booklet's sheets are the job's paper.
        head << "set 362/279 1 ; set 362/280 " << paperCode << "\n";
    }
    if (want(JobFeature::duplex, 15)) {
        job_.duplex = true;
        head << "set 362/253 " << r_.between(1, 2) << "\n";
    }
    // Only a job of one page is given copies, so copies never meet n-up or a booklet.
    if (job_.pages == 1 && want(JobFeature::copies, 25))
        job_.copies = r_.between(2, 3);

    // textRow reads the face and size, so both are set before the first page is drawn.
    face_ = trueTypeFaces[0];
    size_ = r_.pick(pointSizes);
    text_ << "document \"Generated " << job_.seed << "\"\n";
    if (job_.copies > 1)
        text_ << "copies " << job_.copies << "\n";
    for (int p = 0; p < job_.pages; ++p)
        page(p);
    text_ << "enddocument\n";

    // A booklet sheet holds four pages on two sides: 5 pages need 2 sheets, so 4 printed sides.
    // Without it, 5 pages two to a side round up to 3. A duplex job that is no booklet leaves the
    // count at its default.
    if (job_.booklet)
        job_.printedPages = 2 * ((job_.pages + 3) / 4);
    else if (!job_.duplex)
        job_.printedPages = (job_.pages + job_.nUp - 1) / job_.nUp * job_.copies;
    // Every printer prints at its own resolution, unless the job draws in
    // printer pixels: then at one the seed draws from those all the
    // printers compared offer, so that their pages can be held together.
    if (printerPixels_) {
        static constexpr std::array<int, 1> sharedResolutions = {600};
        const int dpi = r_.pick(sharedResolutions);
        head << "set 362/249/323 " << dpi << " ; set 362/249/324 " << dpi << "\n";
    }
    std::ostringstream used;
    for (const std::string& u : job_.used)
        used << ' ' << u;
    head << "# features:" << used.str() << "\n";
    // Settings must come before the document they apply to, hence the header in front.
    job_.text = head.str() + text_.str();
    // job_ is a member, so without the move it would be copied with all its files; the builder is
    // spent afterwards.
    return std::move(job_);
}

} // namespace

const char* featureName(JobFeature f)
{
    // A value past the last feature, count included, gives a question mark.
    const auto i = static_cast<std::size_t>(f);
    return i < featureNames.size() ? featureNames[i] : "?";
}

// Names are parted by commas or blanks, and a leading minus switches a feature off. They apply
// from left to right, so "all,-image" is everything but images, while "-image,all" is everything.
// An unknown name does not stop the reading; error keeps the last one and is not touched when all
// are known.
JobFeatures JobFeatures::parse(const std::string& list, std::string& error)
{
    JobFeatures out;
    std::string word;
    std::istringstream in(list);
    while (std::getline(in, word, ',')) {
        std::istringstream words(word);
        std::string name;
        while (words >> name) {
            const bool off = name.front() == '-';
            if (off)
                name.erase(0, 1);
            if (name == "all") {
                std::fill(out.on.begin(), out.on.end(), !off);
                continue;
            }
            const auto found = std::find_if(featureNames.begin(), featureNames.end(), [&](const char* n) { return name == n; });
            if (found == featureNames.end()) {
                error = "no feature named \"" + name + "\"";
                continue;
            }
            out.on[static_cast<std::size_t>(found - featureNames.begin())] = !off;
        }
    }
    return out;
}

// Lists the features that are on in enum order, parted by commas, a form that parse reads back.
std::string JobFeatures::names() const
{
    std::string s;
    for (std::size_t i = 0; i < on.size(); ++i)
        if (on[i])
            s += (s.empty() ? "" : ",") + std::string(featureName(static_cast<JobFeature>(i)));
    return s;
}

// The builder lives only for this call, so its reference to the features cannot outlast them.
GeneratedJob generateJob(std::uint64_t seed, const JobFeatures& features)
{
    return Builder(seed, features).build();
}

} // namespace drvtest
