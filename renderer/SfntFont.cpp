#include "SfntFont.h"

#include "GlyfOutline.h"
#include "RWByteOrder.h"
#include "SfntSubset.h"

namespace renderer {

namespace {

using rwbytes::appendBe16;
using rwbytes::appendBe32;
using rwbytes::be16;
using rwbytes::be32;

void putPoint(std::vector<std::uint8_t>& out, const glyf::Point& p)
{
    appendBe32(out, static_cast<std::uint32_t>(p.x) << 16);
    appendBe32(out, static_cast<std::uint32_t>(p.y) << 16);
}

SfntFacts factsOf(const SfntFont& font)
{
    SfntFacts f;
    const auto head = font.table("head");
    const auto hhea = font.table("hhea");
    const auto os2 = font.table("OS/2");
    f.unitsPerEm = be16(head, 18);
    f.macStyle = be16(head, 44);
    f.ok = head.size() >= 54 && f.unitsPerEm != 0;
    f.ascender = static_cast<std::int16_t>(be16(hhea, 4));
    f.descender = static_cast<std::int16_t>(be16(hhea, 6));
    f.lineGap = static_cast<std::int16_t>(be16(hhea, 8));
    f.advanceWidthMax = be16(hhea, 10);
    f.hasOs2 = os2.size() >= 78;
    if (f.hasOs2) {
        f.averageWidth = static_cast<std::int16_t>(be16(os2, 2));
        f.weightClass = be16(os2, 4);
        f.selection = be16(os2, 62);
        f.firstChar = be16(os2, 64);
        f.lastChar = be16(os2, 66);
        f.winAscent = be16(os2, 74);
        f.winDescent = be16(os2, 76);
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
        start = {(pts[0].x + pts[1].x) / 2, (pts[0].y + pts[1].y) / 2, true};
        for (std::size_t i = 1; i < pts.size(); ++i)
            seq.push_back(pts[i]);
        seq.push_back(pts[0]);
    } else {
        start = pts[s];
        for (std::size_t i = 1; i < pts.size(); ++i)
            seq.push_back(pts[(s + i) % pts.size()]);
    }
    seq.push_back(start);
    std::vector<std::uint8_t> polygon;
    appendBe32(polygon, 0);
    appendBe32(polygon, 24);
    putPoint(polygon, start);
    std::size_t i = 0;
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
    const auto length = static_cast<std::uint32_t>(polygon.size());
    polygon[0] = static_cast<std::uint8_t>(length >> 24);
    polygon[1] = static_cast<std::uint8_t>(length >> 16);
    polygon[2] = static_cast<std::uint8_t>(length >> 8);
    polygon[3] = static_cast<std::uint8_t>(length);
    out.insert(out.end(), polygon.begin(), polygon.end());
}

} // namespace

SfntFont::SfntFont(FontBytes file) : file_(std::move(file))
{
    if (file_)
        directory_ = sfntdirectory::parse(*file_);
    facts_ = factsOf(*this);
    cmap_ = table("cmap");
    if (!selectDownloadCmapSubtable(cmap_, cmapChoice_))
        cmapChoice_ = GTTCmapChoice{};
    if (cmapChoice_.found)
        for (std::uint16_t code = 0; code < lowGlyphs_.size(); ++code)
            lowGlyphs_[code] = cmapSubtableGlyph(cmap_, cmapChoice_, code);
    hmtx_ = table("hmtx");
    longMetrics_ = be16(table("hhea"), 34);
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
    const std::size_t at = 4u * (glyph < longMetrics_ ? glyph : longMetrics_ - 1u);
    if (longMetrics_ == 0 || !rwbytes::fits(hmtx_, at, 2))
        return false;
    units = be16(hmtx_, at);
    return true;
}

std::vector<std::uint8_t> SfntFont::outline(std::uint16_t glyph) const
{
    const auto head = table("head");
    const auto loca = table("loca");
    const auto glyfTable = table("glyf");
    if (head.size() < 54 || loca.empty())
        return {};
    const bool longOffsets = be16(head, 50) != 0;
    auto offset = [&](std::uint32_t g) { return longOffsets ? be32(loca, 4 * g) : 2u * be16(loca, 2 * g); };
    const glyf::Fetch fetch = [&](std::uint16_t g, std::vector<std::uint8_t>& bytes) {
        const std::size_t entries = loca.size() / (longOffsets ? 4 : 2);
        if (g + 1u >= entries)
            return false;
        const std::uint32_t from = offset(g);
        const std::uint32_t to = offset(g + 1u);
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
    const std::uint16_t advance = be16(hmtx_, 4u * m);
    const std::uint16_t lsb =
        glyph < metrics ? be16(hmtx_, 4u * glyph + 2) : be16(hmtx_, 4u * metrics + 2u * (glyph - metrics));
    std::vector<std::uint8_t> out;
    appendBe16(out, 0);
    appendBe16(out, lsb);
    appendBe16(out, advance);
    appendBe16(out, 0);
    appendBe16(out, 0);

    std::size_t first = 0;
    for (const std::int32_t endIndex : outline.contourEnds) {
        const auto last = static_cast<std::size_t>(endIndex);
        if (last < first || last >= outline.points.size())
            break;
        std::vector<glyf::Point> pts(outline.points.begin() + static_cast<std::ptrdiff_t>(first),
                                     outline.points.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        first = last + 1;
        if (pts.size() >= 2)
            appendContour(out, pts);
    }
    return out;
}

} // namespace renderer
