#pragma once
// Builds small TrueType files in memory for the reader tests and the fuzz
// seeds: a table directory over any tables, and the tables the reader
// needs (head, hhea, maxp, OS/2, cmap formats 4 and 2, loca and glyf,
// hmtx, mort, GSUB).

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace sfnt {

using Bytes = std::vector<std::uint8_t>;

/// Big-endian writer.
struct Be {
    Bytes out;
    Be& u8(std::uint32_t v)
    {
        out.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Be& u16(std::uint32_t v) { return u8(v >> 8).u8(v); }
    Be& u32(std::uint32_t v) { return u16(v >> 16).u16(v); }
    Be& tag(const char* t) { return u8(t[0]).u8(t[1]).u8(t[2]).u8(t[3]); }
    Be& bytes(const Bytes& b)
    {
        out.insert(out.end(), b.begin(), b.end());
        return *this;
    }
    Be& zeros(std::size_t n)
    {
        out.insert(out.end(), n, 0);
        return *this;
    }
    Be& at16(std::size_t pos, std::uint32_t v)
    {
        if (out.size() < pos + 2)
            out.resize(pos + 2);
        out[pos] = static_cast<std::uint8_t>(v >> 8);
        out[pos + 1] = static_cast<std::uint8_t>(v);
        return *this;
    }
};

/// An sfnt file: tables in the order given, each 4-byte aligned.
inline Bytes build(const std::vector<std::pair<std::string, Bytes>>& tables)
{
    Be f;
    f.u32(0x00010000).u16(static_cast<std::uint32_t>(tables.size())).u16(0).u16(0).u16(0);
    std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(tables.size());
    for (const auto& [tag, data] : tables) {
        f.tag(tag.c_str()).u32(0).u32(offset).u32(static_cast<std::uint32_t>(data.size()));
        offset += (static_cast<std::uint32_t>(data.size()) + 3) & ~3u;
    }
    for (const auto& t : tables) {
        f.bytes(t.second);
        f.zeros((4 - t.second.size() % 4) % 4);
    }
    return f.out;
}

inline Bytes head(std::uint32_t locFormat, std::int16_t xMin = -10, std::int16_t yMin = -20, std::int16_t xMax = 300,
                  std::int16_t yMax = 400)
{
    Be b;
    b.zeros(36);
    b.u16(static_cast<std::uint16_t>(xMin)).u16(static_cast<std::uint16_t>(yMin));
    b.u16(static_cast<std::uint16_t>(xMax)).u16(static_cast<std::uint16_t>(yMax));
    b.zeros(6).u16(locFormat).u16(0);
    return b.out;
}

/// hhea or vhea with the long-metric count at 34.
inline Bytes metricsHeader(std::uint16_t longMetrics)
{
    Be b;
    b.zeros(34).u16(longMetrics);
    return b.out;
}

inline Bytes maxp(std::uint16_t numGlyphs)
{
    Be b;
    b.u32(0x00005000).u16(numGlyphs);
    return b.out;
}

inline Bytes os2(std::uint16_t firstChar = 0x20, std::uint16_t lastChar = 0xFF, std::int16_t typoDescender = -200)
{
    Be b;
    b.zeros(64).u16(firstChar).u16(lastChar).u16(800).u16(static_cast<std::uint16_t>(typoDescender)).zeros(6);
    return b.out;
}

/// Long metrics (advance, lsb) then left side bearings.
inline Bytes hmtx(const std::vector<std::pair<std::uint16_t, std::int16_t>>& longMetrics,
                  const std::vector<std::int16_t>& bearings = {})
{
    Be b;
    for (auto [a, l] : longMetrics)
        b.u16(a).u16(static_cast<std::uint16_t>(l));
    for (auto l : bearings)
        b.u16(static_cast<std::uint16_t>(l));
    return b.out;
}

/// A format 4 subtable (with its 6-byte header): one segment per entry of
/// `map` (code -> glyph) plus the closing 0xFFFF segment.
inline Bytes cmapFormat4(const std::map<std::uint16_t, std::uint16_t>& map)
{
    const std::uint32_t segs = static_cast<std::uint32_t>(map.size()) + 1;
    Be b;
    b.u16(4).u16(16 + 8 * segs).u16(0).u16(2 * segs).u16(0).u16(0).u16(0);
    for (auto [c, g] : map)
        b.u16(c);
    b.u16(0xFFFF).u16(0);
    for (auto [c, g] : map)
        b.u16(c);
    b.u16(0xFFFF);
    for (auto [c, g] : map)
        b.u16(static_cast<std::uint16_t>(g - c));
    b.u16(1);
    for (std::uint32_t i = 0; i < segs; ++i)
        b.u16(0);
    return b.out;
}

/// A cmap table over (platform, encoding, subtable) records in order.
inline Bytes cmap(const std::vector<std::tuple<std::uint16_t, std::uint16_t, Bytes>>& subtables)
{
    Be b;
    b.u16(0).u16(static_cast<std::uint32_t>(subtables.size()));
    std::uint32_t offset = 4 + 8 * static_cast<std::uint32_t>(subtables.size());
    for (const auto& [p, e, data] : subtables) {
        b.u16(p).u16(e).u32(offset);
        offset += static_cast<std::uint32_t>(data.size());
    }
    for (const auto& s : subtables)
        b.bytes(std::get<2>(s));
    return b.out;
}

/// A simple glyph: one contour of `points` on-curve points on a line.
inline Bytes simpleGlyph(std::uint16_t points = 3)
{
    Be b;
    b.u16(1).u16(0).u16(0).u16(100).u16(100).u16(points - 1).u16(0);
    for (std::uint16_t i = 0; i < points; ++i)
        b.u8(0x01 | 0x02 | 0x10 | 0x04 | 0x20); // on curve, short x positive, y same
    for (std::uint16_t i = 0; i < points; ++i)
        b.u8(10);
    return b.out;
}

/// A composite glyph of `components` (byte arguments, no transformation).
inline Bytes compositeGlyph(const std::vector<std::uint16_t>& components)
{
    Be b;
    b.u16(0xFFFF).u16(0).u16(0).u16(100).u16(100);
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::uint16_t flags = static_cast<std::uint16_t>(i + 1 < components.size() ? 0x0020 : 0);
        b.u16(flags).u16(components[i]).u8(0).u8(0);
    }
    return b.out;
}

/// `loca` and `glyf` for the glyphs in order (empty entries allowed).
inline std::pair<Bytes, Bytes> locaGlyf(const std::vector<Bytes>& glyphs, bool longOffsets)
{
    Be loca, glyf;
    auto entry = [&](std::size_t offset) {
        if (longOffsets)
            loca.u32(static_cast<std::uint32_t>(offset));
        else
            loca.u16(static_cast<std::uint32_t>(offset / 2));
    };
    for (const Bytes& g : glyphs) {
        entry(glyf.out.size());
        glyf.bytes(g);
        if (glyf.out.size() % 2)
            glyf.u8(0);
    }
    entry(glyf.out.size());
    return {loca.out, glyf.out};
}

/// The one `mort` layout of vertical fonts with the given pairs.
inline Bytes mort(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& pairs)
{
    Be b;
    b.u32(0x00010000).u32(1).u32(1).u32(0).u16(3).u16(1);
    b.u16(3).u16(0).u32(1).u32(0xFFFFFFFF);
    b.u16(3).u16(1).u32(0).u32(0xFFFFFFFE);
    b.u16(8).u16(0).u32(0).u32(0);
    b.u16(0).u16(0x8004).u32(1).u16(6).u16(4);
    b.u16(static_cast<std::uint32_t>(pairs.size())).u16(0).u16(0).u16(0);
    for (auto [g, s] : pairs)
        b.u16(g).u16(s);
    return b.out;
}

/// A GSUB whose `vert` feature uses the given lookups; each lookup is
/// (type, subtables), each subtable raw bytes whose coverage offsets are
/// relative to the subtable.
inline Bytes gsub(const std::vector<std::pair<std::uint16_t, std::vector<Bytes>>>& lookups,
                  const char* featureTag = "vert")
{
    Be b;
    b.u32(0x00010000).u16(0).u16(10).u16(0); // lookup list offset patched below
    // Feature list at 10: one record.
    b.u16(1).tag(featureTag).u16(8);
    b.u16(0).u16(static_cast<std::uint32_t>(lookups.size()));
    for (std::size_t i = 0; i < lookups.size(); ++i)
        b.u16(static_cast<std::uint32_t>(i));
    const std::size_t lookupList = b.out.size();
    b.at16(8, static_cast<std::uint32_t>(lookupList));
    b.u16(static_cast<std::uint32_t>(lookups.size()));
    std::vector<Bytes> bodies;
    for (const auto& [type, subtables] : lookups) {
        Be l;
        l.u16(type).u16(0).u16(static_cast<std::uint32_t>(subtables.size()));
        std::size_t off = 6 + 2 * subtables.size();
        for (const Bytes& s : subtables) {
            l.u16(static_cast<std::uint32_t>(off));
            off += s.size();
        }
        for (const Bytes& s : subtables)
            l.bytes(s);
        bodies.push_back(l.out);
    }
    std::size_t off = 2 + 2 * lookups.size();
    for (const Bytes& body : bodies) {
        b.u16(static_cast<std::uint32_t>(off));
        off += body.size();
    }
    for (const Bytes& body : bodies)
        b.bytes(body);
    return b.out;
}

/// Single substitution format 1 (delta) over a format 1 coverage.
inline Bytes singleDelta(const std::vector<std::uint16_t>& glyphs, std::int16_t delta)
{
    Be b;
    b.u16(1).u16(6).u16(static_cast<std::uint16_t>(delta)).u16(1).u16(static_cast<std::uint32_t>(glyphs.size()));
    for (auto g : glyphs)
        b.u16(g);
    return b.out;
}

/// Single substitution format 2 over a format 2 (range) coverage.
inline Bytes singleList(std::uint16_t start, std::uint16_t end, const std::vector<std::uint16_t>& substitutes)
{
    Be b;
    const std::uint32_t coverage = 6 + 2 * static_cast<std::uint32_t>(substitutes.size());
    b.u16(2).u16(coverage).u16(static_cast<std::uint32_t>(substitutes.size()));
    for (auto s : substitutes)
        b.u16(s);
    b.u16(2).u16(1).u16(start).u16(end).u16(0);
    return b.out;
}

/// The tables of a complete small font: glyph 0 empty... glyphs as given,
/// codes mapped through a (3, 1) format 4 subtable.
inline std::vector<std::pair<std::string, Bytes>> fontTables(const std::vector<Bytes>& glyphs,
                                                              const std::map<std::uint16_t, std::uint16_t>& map,
                                                              bool longOffsets = false)
{
    auto [loca, glyf] = locaGlyf(glyphs, longOffsets);
    std::vector<std::pair<std::uint16_t, std::int16_t>> metrics;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        metrics.emplace_back(static_cast<std::uint16_t>(500 + i), static_cast<std::int16_t>(i));
    return {{"cmap", cmap({{3, 1, cmapFormat4(map)}})},
            {"glyf", glyf},
            {"head", head(longOffsets ? 1 : 0)},
            {"hhea", metricsHeader(static_cast<std::uint16_t>(glyphs.size()))},
            {"hmtx", hmtx(metrics)},
            {"loca", loca},
            {"maxp", maxp(static_cast<std::uint16_t>(glyphs.size()))},
            {"name", Bytes{0, 0, 0, 0, 0, 6}},
            {"post", Bytes(32, 0)},
            {"OS/2", os2()}};
}

} // namespace sfnt
