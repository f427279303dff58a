#include "ResidentFontMetrics.h"

#include "GFontInfo.h"
#include "SfntFont.h"
#include "SfntMemoryReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace renderer {

namespace {

constexpr const char* liberation = "/usr/share/fonts/truetype/liberation/";

enum class Family { none, mono, sans, serif };

std::string lowered(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Family familyOf(const std::string& face)
{
    const std::string f = lowered(face);
    const auto has = [&f](const char* word) { return f.find(word) != std::string::npos; };
    if (has("courier") || has("gothic") || has("mono"))
        return Family::mono;
    if (has("times") || has("roman") || has("serif"))
        return Family::serif;
    if (has("arial") || has("helvetica") || has("univers") || has("sans"))
        return Family::sans;
    return Family::none;
}

// A fixed-pitch face whose printer face is narrower than its twin's cells:
// the printers' Letter Gothic is 12 pitch at 12 points, half an em, where
// Liberation Mono (Courier's twin) is 0.6 em. 0 for the twin's own.
double ownPitchEm(const std::string& face)
{
    return lowered(face).find("gothic") != std::string::npos ? 0.5 : 0.0;
}

// Windows Latin 1's codes 0x80..0x9F in Unicode (0 where it has none).
constexpr std::array<std::uint16_t, 32> latin1Upper = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A twin's file, read and parsed once a process, with its advances of
// codes 0x20..0xFF once asked for; null when it cannot be read.
struct TwinFile {
    ParsedFont font;
    std::once_flag advancesMade;
    std::vector<double> ems;
};

TwinFile* cachedFile(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<TwinFile>> files;
    std::lock_guard guard(mutex);
    auto [it, added] = files.try_emplace(path);
    if (added) {
        FontBytes b = readFontFile(path);
        if (b && !b->empty()) {
            it->second = std::make_unique<TwinFile>();
            it->second->font = SfntFont::parse(std::move(b));
        }
    }
    return it->second.get();
}

// The twin's unhinted advances of 0x20..0xFF in ems; a code it lacks
// takes the space's. Empty without a usable head.
std::vector<double> twinEms(const SfntFont& font)
{
    const SfntFacts& facts = font.facts();
    if (!facts.ok || facts.unitsPerEm == 0)
        return {};
    std::uint16_t spaceUnits = 0;
    font.advance(font.glyphOf(0x20), spaceUnits);
    std::vector<double> ems;
    for (std::uint16_t c = 0x20; c <= 0xFF; ++c) {
        const std::uint16_t unicode = c >= 0x80 && c < 0xA0 ? latin1Upper[c - 0x80] : c;
        const std::uint16_t glyph = unicode ? font.glyphOf(unicode) : 0;
        std::uint16_t units = 0;
        // A code the face lacks prints as the printer's blank.
        if (!glyph || !font.advance(glyph, units))
            units = spaceUnits;
        ems.push_back(double(units) / facts.unitsPerEm);
    }
    return ems;
}

} // namespace

std::string residentMetricsPath(const std::string& face, std::uint16_t weight)
{
    const bool bold = weight >= 600;
    const char* stem = nullptr;
    switch (familyOf(face)) {
    case Family::mono:
        stem = "LiberationMono";
        break;
    case Family::sans:
        stem = "LiberationSans";
        break;
    case Family::serif:
        stem = "LiberationSerif";
        break;
    case Family::none:
        return {};
    }
    return std::string(liberation) + stem + (bold ? "-Bold.ttf" : "-Regular.ttf");
}

std::int32_t residentFamily(const std::string& face)
{
    switch (familyOf(face)) {
    case Family::mono:
        return 0x30;
    case Family::serif:
        return 0x10;
    case Family::sans:
        return 0x20;
    case Family::none:
        break;
    }
    return 0;
}

std::vector<double> residentEmAdvances(const std::string& face, std::uint16_t weight)
{
    const std::string path = residentMetricsPath(face, weight);
    TwinFile* twin = path.empty() ? nullptr : cachedFile(path);
    if (!twin)
        return {};
    std::call_once(twin->advancesMade, [twin] { twin->ems = twinEms(*twin->font); });
    if (twin->ems.empty())
        return {};
    if (const double em = ownPitchEm(face); em > 0)
        return std::vector<double>(0x100 - 0x20, em);
    return twin->ems;
}

SfntGlyphSource* residentGlyphSource(const std::string& face, std::uint16_t weight, std::int16_t height,
                                     GFontInfo& info)
{
    const std::vector<double> ems = residentEmAdvances(face, weight);
    if (ems.empty() || height < 1)
        return nullptr;
    const SfntFacts& facts = cachedFile(residentMetricsPath(face, weight))->font->facts();
    const double k = double(height) / facts.unitsPerEm;
    const auto scaled = [k](double units) {
        return static_cast<std::int16_t>(std::clamp(std::round(units * k), -32768.0, 32767.0));
    };
    const auto pixels = [height](double em) {
        return static_cast<std::int16_t>(std::clamp(std::round(em * height), -32768.0, 32767.0));
    };
    std::vector<std::int16_t> advances;
    for (const double em : ems)
        advances.push_back(pixels(em));
    const bool win = facts.hasOs2 && facts.winAscent + facts.winDescent > 0;
    info.ascent = scaled(win ? facts.winAscent : facts.ascender);
    if (const double em = ownPitchEm(face); em > 0) {
        // A fixed pitch of its own: every cell is the face's.
        info.averageCharWidth = std::max<std::int16_t>(1, pixels(em));
        info.maxCharWidth = info.averageCharWidth;
    } else {
        if (facts.hasOs2 && facts.averageWidth > 0)
            info.averageCharWidth = std::max<std::int16_t>(1, scaled(facts.averageWidth));
        info.maxCharWidth = std::max<std::int16_t>(1, scaled(facts.advanceWidthMax));
    }
    return new SfntGlyphSource(0x20, std::move(advances));
}

} // namespace renderer
