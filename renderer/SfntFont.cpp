/*
 * Answers questions about a TrueType file from tables located once at construction: general facts,
 * the glyph of a code, its advance and its outline in native polygon form. The constructor parses
 * the directory, then derives facts, character map and metrics from it, and later const calls read
 * those cached views. The views point into the shared file bytes, so they stay valid as long as
 * the font holds them. Outlines go from the glyph decoder's points, contour by contour, into
 * big-endian records.
 */
#include "SfntFont.h"

#include "GlyfOutline.h"
#include "RWByteOrder.h"
#include "SfntSubset.h"
#include "SfntTables.h"

namespace renderer {

namespace {

using rwbytes::appendBe16;
using rwbytes::appendBe32;
using rwbytes::be16;
using rwbytes::be32;

// Writes whole font units as big-endian 16.16: 3 becomes 0x00030000 and -1 becomes 0xFFFF0000. The
// cast to unsigned comes before the shift so negative coordinates keep their two's complement
// bits.
void putPoint(std::vector<std::uint8_t>& out, const glyf::Point& p)
{
    appendBe32(out, static_cast<std::uint32_t>(p.x) << 16);
    appendBe32(out, static_cast<std::uint32_t>(p.y) << 16);
}

// Called from the constructor while the font is half built, so it may use only the table lookup,
// which needs just the file and directory.
SfntFacts factsOf(const SfntFont& font)
{
    using sfnttables::parsePrefix;
    SfntFacts f;
    // Fields past a short table's end read as zeros.
    const auto head = parsePrefix<sfnttables::Head>(font.table("head"));
    const auto hhea = parsePrefix<sfnttables::Hhea>(font.table("hhea"));
    // Unlike head and hhea, this table is taken whole or not at all: its fields are copied only
    // when the parse succeeds.
    const auto os2 = sfnttables::parse<sfnttables::Os2>(font.table("OS/2"));
    f.unitsPerEm = head.fields.unitsPerEm.get();
    f.macStyle = head.fields.macStyle.get();
    f.ok = head.length == sizeof(sfnttables::Head) && f.unitsPerEm != 0;
    f.ascender = hhea.fields.ascender.get();
    f.descender = hhea.fields.descender.get();
    f.lineGap = hhea.fields.lineGap.get();
    f.advanceWidthMax = hhea.fields.advanceWidthMax.get();
    f.hasOs2 = os2.ok();
    if (f.hasOs2) {
        f.averageWidth = os2.fields.xAvgCharWidth.get();
        f.weightClass = os2.fields.usWeightClass.get();
        f.selection = os2.fields.fsSelection.get();
        f.firstChar = os2.fields.usFirstCharIndex.get();
        f.lastChar = os2.fields.usLastCharIndex.get();
        f.winAscent = os2.fields.usWinAscent.get();
        f.winDescent = os2.fields.usWinDescent.get();
    }
    return f;
}

// One closed contour as a polygon record: a start point, then runs of
// on-curve points (polylines) and of off-curve points closed by an on-curve
// one (quadratic splines).
void appendContour(std::vector<std::uint8_t>& out, const std::vector<glyf::Point>& pts)
{
    // Start on an on-curve point (a midpoint when the contour has none).
    std::size_t s = 0;
    while (s < pts.size() && !pts[s].onCurve)
        ++s;
    glyf::Point start;
    std::vector<glyf::Point> seq;
    if (s == pts.size()) {
        // Without an on-curve point the start is made up. For points A, B, C it is the midpoint of
        // A and B, truncated to whole units, and the sequence runs B, C, A. This reads pts[1], so
        // a contour needs at least two points.
        start = {(pts[0].x + pts[1].x) / 2, (pts[0].y + pts[1].y) / 2, true};
        for (std::size_t i = 1; i < pts.size(); ++i)
            seq.push_back(pts[i]);
        seq.push_back(pts[0]);
    } else {
        start = pts[s];
        // The modulo wraps past the end of the contour: with s = 2 of four points, the order is 3,
        // 0, 1.
        for (std::size_t i = 1; i < pts.size(); ++i)
            seq.push_back(pts[(s + i) % pts.size()]);
    }
    // Repeating the start closes the contour and guarantees that a trailing off-curve run finds
    // its on-curve end point.
    seq.push_back(start);
    std::vector<std::uint8_t> polygon;
    // Holds the place of the record length, which is known only after the runs are written.
    appendBe32(polygon, 0);
    appendBe32(polygon, 24);
    putPoint(polygon, start);
    std::size_t i = 0;
    // The on-curve point that ends a spline belongs to that spline's run, not to the next
    // polyline. On, on, off, off, on therefore gives a type 1 run of two points and a type 2 run
    // of three.
    while (i < seq.size()) {
        std::vector<glyf::Point> run;
        std::uint16_t type = 1;
        if (seq[i].onCurve) {
            while (i < seq.size() && seq[i].onCurve)
                run.push_back(seq[i++]);
        } else {
            type = 2;
            while (i < seq.size() && !seq[i].onCurve)
                run.push_back(seq[i++]);
            if (i < seq.size())
                run.push_back(seq[i++]);
        }
        appendBe16(polygon, type);
        appendBe16(polygon, static_cast<std::uint16_t>(run.size()));
        for (const glyf::Point& p : run)
            putPoint(polygon, p);
    }
    // The length counts the 16 header bytes too. A triangle of on-curve points has one run of
    // three, so 16 + 4 + 24 = 44.
    const auto length = static_cast<std::uint32_t>(polygon.size());
    polygon[0] = static_cast<std::uint8_t>(length >> 24);
    polygon[1] = static_cast<std::uint8_t>(length >> 16);
    polygon[2] = static_cast<std::uint8_t>(length >> 8);
    polygon[3] = static_cast<std::uint8_t>(length);
    out.insert(out.end(), polygon.begin(), polygon.end());
}

} // namespace

// The order matters: table() works only once the directory is parsed, and the facts, character map
// and metrics are all read through it.
SfntFont::SfntFont(FontBytes file) : file_(std::move(file))
{
    if (file_)
        directory_ = sfntdirectory::parse(*file_);
    facts_ = factsOf(*this);
    cmap_ = table("cmap");
    if (!selectDownloadCmapSubtable(cmap_, cmapChoice_))
        cmapChoice_ = GTTCmapChoice{};
    // glyphOf answers codes below 256 from this array alone, so it must be filled here. Without a
    // usable map the entries keep their initial 0, meaning no glyph.
    if (cmapChoice_.found)
        for (std::size_t code = 0; code < lowGlyphs_.size(); ++code)
            lowGlyphs_[code] = cmapSubtableGlyph(cmap_, cmapChoice_, static_cast<std::uint16_t>(code));
    hmtx_ = table("hmtx");
    longMetrics_ = sfnttables::parsePrefix<sfnttables::Hhea>(table("hhea")).fields.numberOfHMetrics.get();
}

ParsedFont SfntFont::parse(FontBytes file)
{
    return std::make_shared<const SfntFont>(std::move(file));
}

ParsedFont SfntFont::copyOf(std::span<const std::uint8_t> bytes)
{
    return parse(std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
}

std::span<const std::uint8_t> SfntFont::bytes() const noexcept
{
    return file_ ? std::span<const std::uint8_t>(*file_) : std::span<const std::uint8_t>();
}

std::span<const std::uint8_t> SfntFont::table(std::uint32_t tag) const noexcept
{
    return directory_.bytes(bytes(), tag);
}

std::span<const std::uint8_t> SfntFont::table(const char* tag) const noexcept
{
    return table(sfntsubset::tagOf(tag));
}

std::uint16_t SfntFont::glyphOf(std::uint16_t code) const noexcept
{
    if (code < lowGlyphs_.size())
        return lowGlyphs_[code];
    return cmapChoice_.found ? cmapSubtableGlyph(cmap_, cmapChoice_, code) : 0;
}

bool SfntFont::advance(std::uint16_t glyph, std::uint16_t& units) const noexcept
{
    // With 3 long metrics, glyph 7 uses entry 2 at byte 8. With none, the unsigned subtraction
    // wraps, and the zero test below returns before the offset is used.
    const std::size_t at = 4u * (glyph < longMetrics_ ? glyph : longMetrics_ - 1u);
    if (longMetrics_ == 0 || !rwbytes::fits(hmtx_, at, sizeof(Be16)))
        return false;
    // A long metric starts with its advance; asked for every character.
    units = static_cast<std::uint16_t>(hmtx_[at] << 8 | hmtx_[at + 1]);
    return true;
}

std::vector<std::uint8_t> SfntFont::outline(std::uint16_t glyph) const
{
    const auto head = sfnttables::parse<sfnttables::Head>(table("head"));
    const auto loca = table("loca");
    const auto glyfTable = table("glyf");
    if (!head.ok() || loca.empty())
        return {};
    const bool longOffsets = head.fields.indexToLocFormat.get() != 0;
    // The short format stores half the byte offset, so a stored 50 means byte 100.
    auto offset = [&](std::uint32_t g) { return longOffsets ? be32(loca, 4 * g) : 2u * be16(loca, 2 * g); };
    const glyf::Fetch fetch = [&](std::uint16_t g, std::vector<std::uint8_t>& bytes) {
        const std::size_t entries = loca.size() / (longOffsets ? 4 : 2);
        // A glyph's end is the next entry's offset, so five entries serve glyphs 0 to 3. This
        // check comes before offset() reads either entry.
        if (g + 1u >= entries)
            return false;
        const std::uint32_t from = offset(g);
        const std::uint32_t to = offset(g + 1u);
        // Equal offsets pass and yield no bytes, which is how a font marks a glyph without an
        // outline, such as a space.
        if (to < from || to > glyfTable.size())
            return false;
        bytes.assign(glyfTable.begin() + from, glyfTable.begin() + to);
        return true;
    };
    glyf::Outline outline;
    if (!glyf::decode(fetch, glyph, outline))
        return {};

    const std::uint16_t metrics = longMetrics_;
    const std::uint16_t m =
        metrics == 0 ? 0 : static_cast<std::uint16_t>(glyph < metrics ? glyph : metrics - 1);
    // Zeros where `hmtx` does not reach.
    using sfnttables::parsePrefix;
    const std::uint16_t advance =
        parsePrefix<sfnttables::LongHorMetric>(hmtx_, 4u * m).fields.advanceWidth.get();
    // Glyphs past the long metrics share the last advance but have their own bearing in the
    // two-byte array that follows. With 3 long metrics, glyph 5 reads at 12 + 4 = 16.
    const auto lsb = static_cast<std::uint16_t>(
        glyph < metrics
            ? parsePrefix<sfnttables::LongHorMetric>(hmtx_, 4u * glyph).fields.lsb.get()
            : parsePrefix<sfnttables::LeftSideBearing>(hmtx_, 4u * metrics + 2u * (glyph - metrics))
                  .fields.lsb.get());
    std::vector<std::uint8_t> out;
    appendBe16(out, 0);
    appendBe16(out, lsb);
    appendBe16(out, advance);
    appendBe16(out, 0);
    appendBe16(out, 0);

    std::size_t first = 0;
    for (const std::int32_t endIndex : outline.contourEnds) {
        // A negative end index turns into a huge unsigned value and fails the range test below.
        // The loop then stops, keeping the contours already written.
        const auto last = static_cast<std::size_t>(endIndex);
        if (last < first || last >= outline.points.size())
            break;
        std::vector<glyf::Point> pts(outline.points.begin() + static_cast<std::ptrdiff_t>(first),
                                     outline.points.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        first = last + 1;
        // A single-point contour encloses nothing and is dropped; appendContour also relies on
        // there being two points.
        if (pts.size() >= 2)
            appendContour(out, pts);
    }
    return out;
}

} // namespace renderer
