/*
 * Turns glyph outlines into Type 1 charstrings and divides TrueType glyph data into strings for
 * download. Both outline converters, one for polygon records and one for simple glyf data, feed
 * absolute points to a CharstringWriter, which keeps the current point and emits differences;
 * quadratic curves are raised to cubic on the way. Their output is still plain: encrypting it with
 * encryptType1 and printing bytes with hexLines are separate steps for the caller. On the TrueType
 * side readLoca comes first, since glyfPieces works on byte offsets of the kind it returns.
 */
#include "PSFontCodec.h"

#include "RWByteOrder.h"

#include <algorithm>
#include <cmath>

namespace psfont {

using rwbytes::be16;
using rwbytes::be32;
using rwbytes::fits;

// ---- Type 1 -------------------------------------------------------------------------------

std::vector<std::uint8_t> encryptType1(std::span<const std::uint8_t> data, std::uint16_t key)
{
    // The key changes with each encrypted byte, so one cipher must run over the whole buffer in
    // order. Encrypting a buffer in two calls gives different bytes from encrypting it in one.
    Type1Cipher cipher(key);
    std::vector<std::uint8_t> out(data.size());
    for (std::size_t i = 0; i < data.size(); ++i)
        out[i] = cipher.encrypt(data[i]);
    return out;
}

std::string hexLines(std::span<const std::uint8_t> bytes, std::size_t lineLength)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // Two digits per byte plus two characters per line end. For 100 bytes in lines of 64 this
    // reserves 200 + 6 + 2 = 208, exactly the four lines written.
    out.reserve(bytes.size() * 2 + (lineLength ? bytes.size() * 4 / lineLength + 2 : 0));
    std::size_t column = 0;
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
        column += 2;
        // The test runs after a whole byte, so a pair of digits is never split: an odd lineLength
        // of 5 breaks after 6 characters.
        if (lineLength && column >= lineLength) {
            out += "\r\n";
            column = 0;
        }
    }
    // Ends a partly filled last line. A full one was already ended in the loop and left column at
    // 0, so no blank line follows it, and empty input gives an empty string.
    if (lineLength && column != 0)
        out += "\r\n";
    return out;
}

int encodeCharstringNumber(std::vector<std::uint8_t>& out, std::int32_t v)
{
    // One byte, 32 to 246: -107 becomes 32, 0 becomes 139 and 107 becomes 246.
    if (v >= -107 && v <= 107) {
        out.push_back(static_cast<std::uint8_t>(v + 139));
        return 1;
    }
    if (v >= 108 && v <= 1131) {
        // w is 0 to 1023, so its top two bits select a first byte of 247 to 250. For 1000, w is
        // 892 = 3 * 256 + 124, written as 250, 124.
        const std::int32_t w = v - 108;
        out.push_back(static_cast<std::uint8_t>((w >> 8) + 247));
        out.push_back(static_cast<std::uint8_t>(w & 0xFF));
        return 2;
    }
    if (v >= -1131 && v <= -108) {
        // The mirror image for negative values, with first bytes 251 to 254: -300 gives w = 192,
        // written as 251, 192.
        const std::int32_t w = -v - 108;
        out.push_back(static_cast<std::uint8_t>((w >> 8) + 251));
        out.push_back(static_cast<std::uint8_t>(w & 0xFF));
        return 2;
    }
    // Everything else is the marker 255 and four bytes, high byte first. The unsigned copy keeps
    // the two's complement pattern, so -2000 is written as FF FF F8 30 after the marker.
    const auto u = static_cast<std::uint32_t>(v);
    out.push_back(255);
    out.push_back(static_cast<std::uint8_t>(u >> 24));
    out.push_back(static_cast<std::uint8_t>(u >> 16));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
    out.push_back(static_cast<std::uint8_t>(u));
    return 5;
}

namespace {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Writes the commands of one outline, tracking the current point.
class CharstringWriter {
public:
    explicit CharstringWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void number(std::int32_t v) { encodeCharstringNumber(out_, v); }
    void op(std::uint8_t code) { out_.push_back(code); }
    void setCurrent(Point p) noexcept { current_ = p; }
    Point current() const noexcept { return current_; }

    // The shortest of the vertical, horizontal and general forms.
    void step(Point to, Type1Op vertical, Type1Op horizontal, Type1Op general)
    {
        const std::int32_t dx = to.x - current_.x;
        const std::int32_t dy = to.y - current_.y;
        // A step of zero length also takes this branch and writes 0 with the vertical operator, so
        // a moveTo is never dropped.
        if (dx == 0) {
            number(dy);
            op(vertical);
        } else if (dy == 0) {
            number(dx);
            op(horizontal);
        } else {
            number(dx);
            number(dy);
            op(general);
        }
        // Has to follow the differences above: the next command is measured from this point, and a
        // missed update would shift the rest of the outline.
        current_ = to;
    }
    void moveTo(Point p) { step(p, vmoveto, hmoveto, rmoveto); }
    void lineTo(Point p) { step(p, vlineto, hlineto, rlineto); }
    void curveTo(Point c1, Point c2, Point end)
    {
        // Each pair is relative to the point before it, not to the start of the curve: c1 from the
        // current point, c2 from c1, end from c2.
        number(c1.x - current_.x);
        number(c1.y - current_.y);
        number(c2.x - c1.x);
        number(c2.y - c1.y);
        number(end.x - c2.x);
        number(end.y - c2.y);
        op(rrcurveto);
        current_ = end;
    }

private:
    std::vector<std::uint8_t>& out_;
    Point current_;
};

std::int32_t integerPart(std::uint32_t fixed) noexcept
{
    // Drops the 16-bit fraction, which rounds down for negative values too: 0x00018000 (1.5) gives
    // 1 and 0xFFFF8000 (-0.5) gives -1.
    return static_cast<std::int16_t>(fixed >> 16);
}

Point pointAt(std::span<const std::uint8_t> data, std::size_t at) noexcept
{
    return {integerPart(be32(data, at)), integerPart(be32(data, at + 4))};
}

} // namespace

bool charstringFromOutline(std::span<const std::uint8_t> outline, std::vector<std::uint8_t>& out)
{
    constexpr std::size_t headerLength = 10;
    if (outline.size() < headerLength)
        return false;
    const auto lsbX = static_cast<std::int16_t>(be16(outline, 2));
    const auto advance = static_cast<std::int16_t>(be16(outline, 4));
    const auto lsbY = static_cast<std::int16_t>(be16(outline, 8));
    // Replaces whatever out held. The length test above comes first, so a false result leaves out
    // untouched.
    out.assign(std::begin(leadingBytes), std::end(leadingBytes));
    CharstringWriter w(out);
    w.number(lsbX);
    w.number(lsbY);
    w.number(advance);
    w.number(0);
    // 12 7 is the two-byte sbw operator, taking side bearing x and y, then width x and y.
    w.op(12);
    w.op(7);
    // sbw puts the interpreter's current point at the side bearing. The writer has to start from
    // the same place, or the first relative move would land wrong.
    w.setCurrent({lsbX, lsbY});

    std::size_t at = headerLength;
    while (fits(outline, at, 16)) {
        // The length counts the whole record including its 16-byte head. A smaller value is
        // refused because a length of 0 would keep the loop at the same offset for good.
        const std::uint32_t length = be32(outline, at);
        if (length < 16 || !fits(outline, at, length))
            break;
        const auto polygon = outline.subspan(at, length);
        const Point start = pointAt(polygon, 8);
        w.moveTo(start);
        std::size_t c = 16;
        while (fits(polygon, c, 4)) {
            const std::uint16_t type = be16(polygon, c);
            const std::uint16_t count = be16(polygon, c + 2);
            // A curve record whose points run past the polygon ends only this polygon: the contour
            // is still closed below and reading goes on with the next record.
            if (!fits(polygon, c + 4, std::size_t{count} * 8))
                break;
            std::vector<Point> p(count);
            for (std::size_t i = 0; i < count; ++i)
                p[i] = pointAt(polygon, c + 4 + 8 * i);
            c += 4 + std::size_t{count} * 8;
            if (type == 1) {
                for (const Point& q : p)
                    w.lineTo(q);
            } else if (type & 0x80) {
                // Cubic points come in threes. With five points, one full curve is drawn and two
                // points are left, which make a curve whose first control point is the current
                // point; a single leftover point becomes a line.
                std::size_t i = 0;
                for (; i + 3 <= p.size(); i += 3)
                    w.curveTo(p[i], p[i + 1], p[i + 2]);
                if (p.size() - i == 2)
                    w.curveTo(w.current(), p[i], p[i + 1]);
                else if (p.size() - i == 1)
                    w.lineTo(p[i]);
            } else if (p.size() == 1) {
                w.lineTo(p[0]);
            } else {
                // Quadratic run: every point but the last is a control point, and between two
                // control points lies an implied end point at their midpoint. Three points
                // therefore give two curves, the first ending halfway between p[0] and p[1].
                for (std::size_t i = 0; i + 1 < p.size(); ++i) {
                    const Point q = p[i];
                    const Point p0 = w.current();
                    const Point p2 = i + 2 == p.size()
                                         ? p[i + 1]
                                         : Point{(q.x + p[i + 1].x) >> 1, (q.y + p[i + 1].y) >> 1};
                    // Raises the quadratic to a cubic, each control point lying two thirds of the
                    // way from an end point to q. On one axis, 0, 30, 60 gives control values 20
                    // and 40.
                    w.curveTo({(p0.x + 2 * q.x) / 3, (p0.y + 2 * q.y) / 3},
                              {(p2.x + 2 * q.x) / 3, (p2.y + 2 * q.y) / 3}, p2);
                }
            }
        }
        // The contour ends where it started whatever closepath does with the
        // current point, so the next relative move starts from a known place.
        const Point end = w.current();
        if (end.x != start.x || end.y != start.y)
            w.lineTo(start);
        w.op(closepath);
        // Advances by the stated length, not by c, so the next polygon is found even when the
        // curve records stopped early.
        at += length;
    }
    w.op(endchar);
    return true;
}

bool glyfToCharstring(std::span<const std::uint8_t> glyph, const GlyfPlacement& placement,
                      std::int32_t advance, std::vector<std::uint8_t>& out)
{
    // Written before the checks, so after a false result out holds just these four bytes and its
    // former content is gone.
    out.assign(std::begin(leadingBytes), std::end(leadingBytes));
    CharstringWriter w(out);
    // The advance goes out as given: placement scales, turns and shifts only the outline points.
    const auto header = [&] {
        w.number(0);
        w.number(0);
        w.number(advance);
        w.number(0);
        w.op(12);
        w.op(7);
        w.setCurrent({0, 0});
    };
    if (glyph.empty()) {
        header();
        w.op(endchar);
        return true;
    }
    if (!fits(glyph, 0, 10))
        return false;
    const auto contours = static_cast<std::int16_t>(be16(glyph, 0));
    if (contours < 0)
        return false;
    std::size_t at = 10;
    if (!fits(glyph, at, std::size_t(contours) * 2 + 2))
        return false;
    std::vector<std::uint16_t> ends(static_cast<std::size_t>(contours));
    // End points must rise strictly. That gives each contour at least one point and keeps every
    // index below the total taken from the last entry, which the coordinate lookups rely on.
    for (std::size_t i = 0; i < ends.size(); ++i) {
        ends[i] = be16(glyph, at + 2 * i);
        if (i > 0 && ends[i] <= ends[i - 1])
            return false;
    }
    at += std::size_t(contours) * 2;
    const std::size_t points = ends.empty() ? 0 : std::size_t{ends.back()} + 1;
    const std::uint16_t instructions = be16(glyph, at);
    at += 2;
    if (!fits(glyph, at, instructions))
        return false;
    at += instructions;

    std::vector<std::uint8_t> flags;
    flags.reserve(points);
    while (flags.size() < points) {
        if (!fits(glyph, at, 1))
            return false;
        const std::uint8_t f = glyph[at++];
        flags.push_back(f);
        // Bit 8 means a repeat count follows: flag 0x09 with count 3 stands for four equal flags.
        // Repeats beyond the last point are dropped.
        if (f & 8) {
            if (!fits(glyph, at, 1))
                return false;
            for (std::uint8_t r = glyph[at++]; r > 0 && flags.size() < points; --r)
                flags.push_back(f);
        }
    }
    // Coordinates: short (one byte, the flag's sign bit) or long (signed
    // 16-bit), or the same as before.
    const auto readAxis = [&](std::uint8_t shortBit, std::uint8_t sameBit, std::vector<std::int32_t>& axis) {
        std::int32_t value = 0;
        for (const std::uint8_t f : flags) {
            if (f & shortBit) {
                if (!fits(glyph, at, 1))
                    return false;
                const std::int32_t d = glyph[at++];
                // In the short form sameBit is the sign, set for plus; in the long form it means
                // no change and no bytes. Values are differences, so value carries the running
                // sum.
                value += (f & sameBit) ? d : -d;
            } else if (!(f & sameBit)) {
                if (!fits(glyph, at, 2))
                    return false;
                value += static_cast<std::int16_t>(be16(glyph, at));
                at += 2;
            }
            axis.push_back(value);
        }
        return true;
    };
    std::vector<std::int32_t> xs;
    std::vector<std::int32_t> ys;
    // All x values are stored before the y values and both calls advance the shared offset at, so
    // the order of the two calls matters.
    if (!readAxis(2, 16, xs) || !readAxis(4, 32, ys))
        return false;

    const auto place = [&](std::int32_t x, std::int32_t y) {
        // Turning comes before scaling, so xScale acts on the turned x axis. At 90 degrees (100,
        // 0) becomes (0, 100) and is then scaled by yScale.
        if (placement.angle == 90) {
            const std::int32_t t = x;
            x = -y;
            y = t;
        } else if (placement.angle == -90) {
            const std::int32_t t = x;
            x = y;
            y = -t;
        }
        return Point{static_cast<std::int32_t>(std::lround(x * placement.xScale)) + placement.xOffset,
                     static_cast<std::int32_t>(std::lround(y * placement.yScale)) + placement.yOffset};
    };
    header();
    std::size_t first = 0;
    for (const std::uint16_t end : ends) {
        const std::size_t n = std::size_t{end} + 1 - first;
        struct Node {
            Point p;
            bool on;
        };
        std::vector<Node> c;
        for (std::size_t i = first; i <= end; ++i)
            c.push_back({place(xs[i], ys[i]), (flags[i] & 1) != 0});
        first = std::size_t{end} + 1;
        // Start on an on-curve point; a contour without one starts at the
        // midpoint of its first two points.
        const auto on = std::find_if(c.begin(), c.end(), [](const Node& k) { return k.on; });
        if (on == c.end()) {
            const Point a = c[0].p;
            const Point b = c[n > 1 ? 1 : 0].p;
            // Inserted after the first point and then rotated to the front: a, b, d becomes mid,
            // b, d, a. The contour keeps its direction, and a single point simply gets a copy of
            // itself.
            c.insert(c.begin() + 1, Node{{(a.x + b.x) >> 1, (a.y + b.y) >> 1}, true});
            std::rotate(c.begin(), c.begin() + 1, c.end());
        } else {
            std::rotate(c.begin(), on, c.end());
        }
        const Point start = c[0].p;
        w.moveTo(start);
        // Runs one past the last node so that c[0], always on the curve here, closes the contour;
        // its line is left out when the current point is already there.
        for (std::size_t i = 1; i <= c.size(); ++i) {
            const Node& k = c[i % c.size()];
            if (k.on) {
                if (i < c.size() || w.current().x != k.p.x || w.current().y != k.p.y)
                    w.lineTo(k.p);
                continue;
            }
            const Node& next = c[(i + 1) % c.size()];
            const Point p2 = next.on ? next.p : Point{(k.p.x + next.p.x) >> 1, (k.p.y + next.p.y) >> 1};
            const Point p0 = w.current();
            w.curveTo({(p0.x + 2 * k.p.x) / 3, (p0.y + 2 * k.p.y) / 3}, {(p2.x + 2 * k.p.x) / 3, (p2.y + 2 * k.p.y) / 3},
                      p2);
            // An on-curve end point has been used up by this curve. After an implied midpoint,
            // next stays in line as the control point of the following curve.
            if (next.on)
                ++i;
        }
        w.op(closepath);
    }
    w.op(endchar);
    return true;
}

// ---- TrueType -------------------------------------------------------------------------------

bool readLoca(std::span<const std::uint8_t> loca, std::int16_t format, std::uint16_t numGlyphs,
              std::uint32_t glyfLength, std::vector<std::uint32_t>& out)
{
    // The extra entry marks the end of the last glyph: 10 glyphs need 11 entries, 22 bytes in
    // format 0 and 44 in any other.
    const std::size_t entries = std::size_t{numGlyphs} + 1;
    const std::size_t width = format == 0 ? 2 : 4;
    if (loca.size() / width < entries)
        return false;
    out.resize(entries);
    for (std::size_t g = 0; g < entries; ++g) {
        const std::uint32_t raw = format == 0 ? 2u * be16(loca, 2 * g) : be32(loca, 4 * g);
        out[g] = std::min(raw, glyfLength);
    }
    return true;
}

bool glyfPieces(const std::vector<std::uint32_t>& loca, std::uint32_t limit, std::size_t maxPieces,
                std::vector<GlyfPiece>& out)
{
    out.clear();
    auto padded = [](std::uint32_t n) { return n + (n & 1u); };
    std::uint32_t pieceStart = 0;
    std::uint32_t highest = 0;
    std::uint32_t lastEven = 0; // the latest even glyph start inside the piece
    for (std::size_t g = 0; g + 1 < loca.size(); ++g) {
        const std::uint32_t start = loca[g];
        const std::uint32_t end = loca[g + 1];
        if (start < pieceStart || end < start)
            return false; // glyphs out of order cannot be cut into whole-glyph strings
        highest = std::max(highest, end);
        // The second condition stops a cut at the piece's own start, which would give an empty
        // string; this is how one oversized glyph gets through.
        if (padded(end - pieceStart) > limit && start > pieceStart) {
            // Strings stay even: cut at an even glyph start where there is one.
            const std::uint32_t cut = (start & 1u) == 0 || lastEven <= pieceStart ? start : lastEven;
            out.push_back({pieceStart, cut});
            pieceStart = cut;
            // The last piece is added after the loop, so a cut that already fills maxPieces leaves
            // no room for it.
            if (out.size() >= maxPieces)
                return false;
        }
        if ((start & 1u) == 0)
            lastEven = start;
    }
    out.push_back({pieceStart, std::max(highest, pieceStart)});
    return true;
}

} // namespace psfont
