#include "StandInWatermark.h"

#include "GSettingKeys.h"
#include "SfntFont.h"

#include "GBrush.h"
#include "GClipToPage.h"
#include "GCodeTable.h"
#include "GColorPaint.h"
#include "GFont.h"
#include "GFontFilePool.h"
#include "GGraphicBundle.h"
#include "GMedia.h"
#include "GNoPen.h"
#include "GRGBColor.h"
#include "GTTFont.h"
#include "GTextStringGraphic.h"
#include "GTransformAttribute.h"
#include "GUnicodeConverter.h"
#include "ResidentFontMetrics.h"
#include "ResidentFonts.h"
#include "SfntMemoryReader.h"
#include "SfntOutlineReader.h"
#include "StandInRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>

namespace renderer {

namespace {

// The faces a watermark is drawn from, by kind and style; each gets a
// platform font handle of its own in the published pool, from this one up
// (the job tool's font files take handles from 0x100, its bitmap face 0x10).
constexpr std::uint32_t firstFaceHandle = 0x7F00;
constexpr const char* faceFiles[4][4] = {
    // regular, bold, italic, bold italic
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"},
    {"/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSerif-BoldItalic.ttf"},
    {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf"},
    {"/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationMono-Italic.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationMono-BoldItalic.ttf"},
};

struct Face {
    std::uint32_t handle = 0; ///< 0 when the file cannot be read
    std::string path;
    ParsedFont font;
};

// The face of kind `family` (ResidentFontMetrics.h: 0x10 serif, 0x20 sans
// serif, 0x30 fixed pitch, else none) in the style, registered in the
// published pool on first use.
Face faceFor(std::int32_t family, bool bold, bool italic)
{
    const std::size_t row = family == 0x10 ? 1 : family == 0x20 ? 2 : family == 0x30 ? 3 : 0;
    const std::size_t column = (bold ? 1 : 0) + (italic ? 2 : 0);
    Face face;
    face.path = faceFiles[row][column];
    auto* pool = dynamic_cast<StandInFontFilePool*>(GFontFilePool::instance());
    if (!pool)
        return face;
    const auto handle = static_cast<std::uint32_t>(firstFaceHandle + row * 4 + column);
    static std::mutex mutex;
    std::lock_guard guard(mutex);
    face.font = pool->parsedFont(handle);
    if (!face.font) {
        FontBytes bytes = readFontFile(face.path);
        if (!bytes || bytes->empty())
            return Face{0, face.path, nullptr};
        face.font = SfntFont::parse(std::move(bytes));
        pool->registerFont(handle, face.font);
    }
    face.handle = handle;
    return face;
}

// The face name as the job text names faces: the wide name's characters up
// to U+007F as they are, any other as '?', which no printer face has.
std::string narrowFace(const RWWString& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.length(); ++i) {
        const char16_t c = name.data()[i];
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

// Ascent and cell height (ascent and descent) of a face at `height` dots
// per em, as the platform reports a font's cell; false without a head.
bool cellOf(const ParsedFont& font, std::int32_t height, std::int32_t& ascent, std::int32_t& cell)
{
    if (!font)
        return false;
    const SfntFacts& f = font->facts();
    if (!f.ok)
        return false;
    const bool win = f.hasOs2 && f.winAscent + f.winDescent > 0;
    const double up = win ? f.winAscent : f.ascender;
    const double down = win ? f.winDescent : -double(f.descender);
    ascent = static_cast<std::int32_t>(std::lround(up * height / f.unitsPerEm));
    cell = static_cast<std::int32_t>(std::lround((up + down) * height / f.unitsPerEm));
    return cell > 0;
}

// The em's height in dots, 1 to 32767 (the description gives it negated,
// as a font request asks for a character height rather than a cell's).
std::int32_t dotsHigh(const GWatermarkDescription& d)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::abs(std::int64_t{d.height}), 1, 32767));
}

/// The text as a resident face's codes (its symbol set is Windows Latin 1);
/// false when a character is missing there or is a control code.
bool windowsLatin1(const RWWString& text, std::vector<std::uint16_t>& codes)
{
    // Table 4 is the converter's Windows 1252.
    constexpr std::uint32_t latin1Table = 4;
    GUnicodeConverter* converter = GUnicodeConverter::instance();
    codes.clear();
    for (std::size_t i = 0; i < text.length(); ++i) {
        const auto v = static_cast<std::uint32_t>(text.data()[i]);
        const std::uint16_t code = v < 0x80 ? static_cast<std::uint16_t>(v)
                                   : converter && v <= 0xFFFF
                                       ? converter->fromUnicode(static_cast<std::uint16_t>(v), latin1Table)
                                       : 0;
        if (code < 0x20 || (v >= 0x80 && (code < 0x80 || code > 0xFF)))
            return false;
        codes.push_back(code);
    }
    return true;
}

} // namespace

StandInWatermark::StandInWatermark(const GWatermarkDescription& description, GObject* deviceFontLists,
                                   std::int16_t resolution, GRenderSession* session)
    : description_(description), resolution_(resolution < 1 ? std::int16_t{300} : resolution),
      session_(session)
{
    const std::string face = narrowFace(description.faceName);
    const std::uint16_t weight = description.weight >= 600 ? 700 : 400;
    const bool italic = description.italic != 0;
    // Resident faces carry Windows Latin 1: other text goes in a face sent
    // with it.
    std::vector<std::uint16_t> latin;
    const bool residentText = windowsLatin1(description.text, latin);
    // A face of no kind the printer's faces are known by (a name of
    // another script, the module's own "Bitmap") prints in the module's
    // face, sent with the job.
    if (residentText && deviceFontLists && residentFamily(face) != 0) {
        codes_ = latin;
        chooseResident(deviceFontLists, face, weight, italic);
    }
    if (!font_) {
        codes_.assign(description.text.data(), description.text.data() + description.text.length());
        chooseTrueType(face, weight, italic);
    }
    if (codes_.size() > 1024)
        codes_.resize(1024);
    measure();
}

StandInWatermark::~StandInWatermark() = default;

void StandInWatermark::chooseResident(GObject* lists, const std::string& face, std::uint16_t weight,
                                      bool italic)
{
    std::optional<GDeviceFontDescription> d = residentFontNamed(lists, face, weight);
    if (!d)
        d = nearestResidentFont(lists, face, weight);
    if (!d)
        return;
    const std::string_view names = d->faceName().view();
    face_ = std::string(names.substr(0, names.find(',')));
    // The printer turns and slants its own face; where the driver draws the
    // glyphs itself (a language that cannot turn a printer font), they come
    // from the metric-compatible face in the style asked for.
    const Face twin = faceFor(residentFamily(face_), weight >= 700, italic);
    const auto height = static_cast<std::int16_t>(dotsHigh(description_));
    ResidentFontStyle style;
    style.requestedWeight = weight;
    style.requestedItalic = italic ? 1 : 0;
    if (twin.handle != 0)
        style.glyphHandle = twin.handle;
    font_.reset(residentFont(*d, face_, height, resolution_, session_, style));
    kind_ = Kind::resident;
    encoding_ = 1;
    if (!cellOf(twin.font, height, ascent_, cellHeight_)) {
        ascent_ = height * 3 / 4;
        cellHeight_ = height;
    }
}

void StandInWatermark::chooseTrueType(const std::string& face, std::uint16_t weight, bool italic)
{
    const Face file = faceFor(residentFamily(face), weight >= 700, italic);
    if (file.handle == 0)
        return;
    const std::int32_t height = dotsHigh(description_);
    font_.reset(makeTrueTypeFont(file.handle, file.font, double(height) * 72.0 / resolution_, resolution_,
                                 session_));
    face_ = file.path;
    kind_ = Kind::trueType;
    encoding_ = 16;
    if (!cellOf(file.font, height, ascent_, cellHeight_)) {
        ascent_ = height * 4 / 5;
        cellHeight_ = height;
    }
}

const void* StandInWatermark::codesOf(std::vector<std::uint8_t>& narrow) const
{
    if (GTextStringGraphic::codeKind(encoding_) == GCodeTable::wideCodes)
        return codes_.data();
    narrow.assign(codes_.begin(), codes_.end());
    return narrow.data();
}

void StandInWatermark::measure()
{
    width_ = 0;
    if (!font_ || codes_.empty())
        return;
    const auto count = static_cast<std::uint16_t>(codes_.size());
    std::vector<std::uint8_t> narrow;
    const void* codes = codesOf(narrow);
    const GTextStringGraphic probe(static_cast<GFont*>(font_->copy()), encoding_, codes, nullptr, count,
                                   GPoint(0, 0), nullptr, nullptr);
    width_ = probe.advance();
}

bool StandInWatermark::draws(const GWatermarkDescription& d, std::int16_t resolution) const
{
    const GWatermarkDescription& o = description_;
    return resolution == resolution_ && d.text == o.text && d.faceName == o.faceName &&
           d.height == o.height && d.width == o.width && d.characterSet == o.characterSet &&
           d.weight == o.weight && d.italic == o.italic && d.underline == o.underline &&
           d.strikeOut == o.strikeOut && d.angleMode == o.angleMode && d.angle == o.angle;
}

std::int16_t StandInWatermark::escapement(std::int32_t mode, std::int32_t angle, std::int32_t width,
                                          std::int32_t height)
{
    const double diagonal = width > 0 && height > 0 ? std::atan2(static_cast<double>(height) / width, 1.0) *
                                                          180.0 * 0.3183098861837907
                                                    : 0.0;
    double degrees = 0;
    switch (mode) {
    case 1:
        degrees = diagonal;
        break;
    case 2:
        degrees = 90;
        break;
    case 3:
        degrees = -diagonal;
        break;
    case 4:
        degrees = angle;
        break;
    default:
        break;
    }
    // A negative angle turns the other way round; whole degrees, as a
    // transform carries them.
    if (degrees < 0)
        degrees += 360;
    const auto whole = static_cast<std::int32_t>(std::trunc(std::fmod(degrees, 360.0)));
    return static_cast<std::int16_t>((whole % 360 + 360) % 360);
}

GCommand* StandInWatermark::render(const GRGBColor& colour, const GMedia& medium)
{
    if (!usable())
        return nullptr;
    const std::int16_t w = medium.size().x(), h = medium.size().y();
    Layout& l = layout_;
    if (!l.run || l.mediumWidth != w || l.mediumHeight != h || l.red != colour.red() ||
        l.green != colour.green() || l.blue != colour.blue() || l.alpha != colour.alpha()) {
        auto bundle = std::make_unique<GGraphicBundle>();
        bundle->setBrush(new GBrush(new GColorPaint(new GRGBColor(colour)), SettingKey::brush));
        bundle->setPen(new GNoPen(SettingKey::pen));
        // The watermark crosses the whole page, whatever clip the page left.
        bundle->setClip(new GClipToPage(SettingKey::clip));
        const GPoint centre(static_cast<std::int16_t>(w / 2), static_cast<std::int16_t>(h / 2));
        bundle->append(new GTransformAttribute(escapement(description_.angleMode, description_.angle, w, h),
                                               centre, GScaleFactors(1.0f, 1.0f)));
        // The transform turns about the medium's centre, so the run is placed
        // relative to it: its cell (ascent over descent) centred there.
        const GPoint start(static_cast<std::int16_t>(std::max<std::int32_t>(-width_ / 2, -32768)),
                           static_cast<std::int16_t>(ascent_ - cellHeight_ / 2));
        const auto count = static_cast<std::uint16_t>(codes_.size());
        std::vector<std::uint8_t> narrow;
        const void* codes = codesOf(narrow);
        auto run = std::make_unique<GTextStringGraphic>(static_cast<GFont*>(font_->copy()), encoding_, codes,
                                                        nullptr, count, start, nullptr, nullptr);
        // Its glyphs are prepared here, once: every page's run is a copy.
        run->ownData();
        l = Layout{w, h, colour.red(), colour.green(), colour.blue(), colour.alpha(), std::move(bundle),
                   std::move(run)};
    }
    auto* run = new GTextStringGraphic(*l.run);
    run->setState(new GGraphicBundle(*l.bundle));
    return run;
}

} // namespace renderer
