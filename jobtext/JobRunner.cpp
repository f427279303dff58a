#include "JobRunner.h"

#include "FileWrite.h"
#include "OutputFile.h"

#include "GArcGraphic.h"
#include "GAttributeComposite.h"
#include "GBitmap.h"
#include "GBitmapFont.h"
#include "GBitmapFontImp.h"
#include "GBrush.h"
#include "GCap.h"
#include "GChordGraphic.h"
#include "GClipToPage.h"
#include "GClipToSingleRectangle.h"
#include "GCodeTable.h"
#include "GColorPaint.h"
#include "GConfiguration.h"
#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDeviceFontListComposite.h"
#include "GDriverServer.h"
#include "GEllipseGraphic.h"
#include "GEndScanLine.h"
#include "GFillMode.h"
#include "GFont.h"
#include "GFontDatabase.h"
#include "GFontFilePool.h"
#include "GFontInfo.h"
#include "GFontRequest.h"
#include "GFormToTrayAssociation.h"
#include "GFormToTrayDatabase.h"
#include "GGraphicBundle.h"
#include "GJobAbort.h"
#include "GJoint.h"
#include "GManualDuplexFirstHalf.h"
#include "GMedia.h"
#include "GMediaTypeNames.h"
#include "GMiterJoint.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GObjectIterator.h"
#include "GPaperHandlingDevice.h"
#include "GPathGraphic.h"
#include "GPen.h"
#include "GPieGraphic.h"
#include "GPolyBezierGraphic.h"
#include "GPolyBezierToGraphic.h"
#include "GPolyLineGraphic.h"
#include "GPolyLineToGraphic.h"
#include "GPolygonGraphic.h"
#include "GPreScaledRasterGraphic.h"
#include "GPrinterLanguage.h"
#include "GProviderRegistry.h"
#include "GRGBColor.h"
#include "GRasterGraphic.h"
#include "GRasterOperation.h"
#include "GRangeAttribute.h"
#include "GRasterPaint.h"
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GScanLineGraphic.h"
#include "GSettingKeys.h"
#include "GSpoolerProvider.h"
#include "GStartScanLine.h"
#include "GTray.h"
#include "GStringAttribute.h"
#include "GTTFont.h"
#include "GTextStringGraphic.h"
#include "GTintavoAttribute.h"
#include "GTrueTypeReader.h"
#include "GUnicodeConverter.h"
#include "GValueAttribute.h"
#include "PbmImage.h"
#include "PrinterBuilder.h"
#include "PrinterProfiles.h"
#include "ResidentFontMetrics.h"
#include "ResidentFonts.h"
#include "SfntDirectory.h"
#include "SfntMemoryReader.h"
#include "SfntOutlineReader.h"
#include "SfntSubset.h"
#include "StandInRenderer.h"
#include "StandInSession.h"
#include "TraceLanguage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <span>
#include <string_view>
#include <tuple>
#include <unistd.h>

namespace jobtext {

// The rendering stand-in the player draws through.
using renderer::FontBytes;
using renderer::OutlineFontFilePool;
using renderer::ParsedFont;
using renderer::RendererRegistration;
using renderer::SfntFacts;
using renderer::SfntFont;
using renderer::StandInChannel;
using renderer::StandInFontFilePool;
using renderer::StandInPlatformFactory;
using renderer::StandInPrinterKey;
using renderer::StandInRenderSession;
using renderer::TrueTypeRegistration;
using renderer::bitmapFaceBytes;
using renderer::makeBitmapFont;
using renderer::nearestResidentFont;
using renderer::readFontFile;
using renderer::residentEmAdvances;
using renderer::residentFont;
using renderer::residentFontNamed;

namespace {

using Kind = JobEntry::Kind;
using Points = GArrayBuffer<GPoint>;

constexpr const char* providerName = "qvjob";

std::string hostPathOf(const RWWString& systemPath)
{
    std::string out;
    for (const char16_t c : systemPath.view())
        out.push_back(c == u'\\' ? '/' : static_cast<char>(c));
    return out;
}

// The printer of a profile; "PROFILE+trace" is the printer as it is,
// writing the visit log in place of its language.
std::optional<qvplatform::PrinterDescription> profileNamed(std::string_view name)
{
    if (constexpr std::string_view traced = "+trace"; name.ends_with(traced)) {
        std::optional<qvplatform::PrinterDescription> d = profileNamed(name.substr(0, name.size() - traced.size()));
        if (d) {
            d->language = qvplatform::PrinterDescription::Language::traceLog;
            d->languageName = "TRACELOG";
        }
        return d;
    }
    const qvplatform::PrinterProfile* profile = qvplatform::PrinterProfiles::find(name);
    if (!profile)
        return std::nullopt;
    return qvplatform::PrinterProfiles::describe(*profile);
}

// The entry of `parent` under `key` when it is a T (keys are unique in a group).
template <typename T = GAttributeComposite> T* directChild(GAttributeComposite& parent, std::uint32_t key)
{
    for (int i = 0; i < parent.entries(); ++i)
        if (GAttribute* a = parent.at(static_cast<std::uint32_t>(i)); a && a->key() == key)
            return dynamic_cast<T*>(a);
    return nullptr;
}

// The group of the settings that holds the key path's last key, made where
// missing (a value in its way replaced), that key's old value removed.
GAttributeComposite& placeFor(GAttributeComposite& settings, std::span<const std::uint32_t> keys)
{
    GAttributeComposite* group = &settings;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        GAttributeComposite* next = directChild(*group, keys[i]);
        if (!next) {
            for (int k = 0; k < group->entries(); ++k)
                if (GAttribute* a = group->at(static_cast<std::uint32_t>(k)); a && a->key() == keys[i]) {
                    delete group->remove(a);
                    break;
                }
            next = new GAttributeComposite(keys[i]);
            group->append(next);
        }
        group = next;
    }
    const std::uint32_t key = keys.back();
    for (int k = 0; k < group->entries(); ++k)
        if (GAttribute* a = group->at(static_cast<std::uint32_t>(k)); a && a->key() == key) {
            delete group->remove(a);
            break;
        }
    return *group;
}

// Replaces (or adds) the value under the key path in the settings.
void applyOverride(GAttributeComposite& settings, const JobEntry& e)
{
    GAttributeComposite* group = &placeFor(settings, e.keys);
    const std::uint32_t key = e.keys.back();
    if (e.text == "treatment" && !e.stringValue && e.numbers.size() == 6) {
        const auto v = [&e](std::size_t i) { return static_cast<std::uint8_t>(e.numbers[i]); };
        group->append(new GTintavoAttribute(key, v(0), v(1), v(2), v(3), v(4), v(5)));
    } else if (e.stringValue)
        group->append(new GStringAttribute(e.text.c_str(), key));
    else
        group->append(new GValueAttribute(static_cast<std::int16_t>(e.numbers.at(0)), key));
}

// A key path to a key no printer's settings hold names a setting only when
// the driver reads it of a job's settings; any other is refused with its
// line, as an unknown paper is, rather than taken and never read.
bool isJobSettingKey(std::uint32_t key)
{
    return SettingKey::findJobSetting(key) != nullptr;
}

// Whether every key of the path is there in `settings`, group by group.
bool pathExists(GAttributeComposite& settings, const std::vector<std::uint32_t>& keys)
{
    GAttributeComposite* group = &settings;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
        if (!(group = directChild(*group, keys[i])))
            return false;
    for (int k = 0; k < group->entries(); ++k)
        if (const GAttribute* a = group->at(static_cast<std::uint32_t>(k)); a && a->key() == keys.back())
            return true;
    return false;
}

std::string keyPathText(const std::vector<std::uint32_t>& keys)
{
    std::string out;
    for (const std::uint32_t key : keys)
        out += (out.empty() ? "" : "/") + std::to_string(key);
    return out;
}

// The first pages' (364/258) and the later pages' (263) paper source, -1
// where the settings hold none.
std::array<std::int16_t, 2> sourcesOf(GAttributeComposite& settings)
{
    std::array<std::int16_t, 2> out{-1, -1};
    if (GAttributeComposite* job = directChild(settings, 364))
        for (std::size_t i = 0; i < 2; ++i)
            if (const auto* source = directChild<GValueAttribute>(*job, i == 0 ? 258u : 263u))
                out[i] = source->value();
    return out;
}

// The ids of the trays the printer's installed input devices offer; empty
// when its configuration lists no devices.
std::vector<std::int16_t> installedTrayIds(GDriverInstance& instance)
{
    std::vector<std::int16_t> ids;
    GConfiguration* configuration = instance.configuration();
    GObject* devices = configuration ? configuration->findByKey(90) : nullptr;
    if (!devices || !devices->isComposite())
        return ids;
    const std::unique_ptr<GObjectIterator> device(devices->newIterator());
    while (device && (*device)()) {
        const auto* d = dynamic_cast<const GPaperHandlingDevice*>(device->key());
        if (!d || d->type() != GPaperHandlingDevice::inputDevice || d->isInstalled() == 0)
            continue;
        GObject* variant = d->variant(d->selectedId());
        if (!variant || !variant->isComposite())
            continue;
        const std::unique_ptr<GObjectIterator> slot(variant->newIterator());
        while (slot && (*slot)())
            if (const auto* tray = dynamic_cast<const GTray*>(slot->key()))
                ids.push_back(tray->id());
    }
    return ids;
}

// The user's own media type names (list 701 of the settings), in order:
// an assignment names the n-th of them by the id 11133 + n.
std::vector<RWCString> userMediaTypeNames(GAttributeComposite& settings)
{
    std::vector<RWCString> names;
    const GObject* list = settings.findByKey(701);
    if (list == nullptr || list->isComposite() == nullptr)
        return names;
    const std::unique_ptr<GObjectIterator> it(const_cast<GObject*>(list)->newIterator());
    while (it && (*it)())
        if (const auto* name = dynamic_cast<const GStringAttribute*>(it->key()))
            names.push_back(name->value());
    return names;
}

// Whether a tray assigned `assigned` takes a job asking for the medium
// `asked`: one that asks for no special medium ("" or plain paper) only a
// tray assigned none, any or plain paper; a named medium only a tray
// assigned that medium.
bool takesMedium(std::int16_t assigned, const RWCString& asked, const std::vector<RWCString>& userNames)
{
    constexpr std::int16_t plain = firstStandardMediaType + 1;
    const std::int16_t wanted = mediaTypeId(asked);
    if (wanted == firstStandardMediaType || wanted == plain)
        return assigned == GFormToTrayDatabase::defaultMediaTypeId || assigned == firstStandardMediaType ||
               assigned == plain;
    if (wanted != firstUserMediaType)
        return assigned == wanted;
    const auto at = std::find(userNames.begin(), userNames.end(), asked);
    return at != userNames.end() && assigned == firstUserMediaType + (at - userNames.begin());
}

// A printer whose trays have forms assigned feeds a job from the tray its
// paper and medium are assigned to where the job leaves the choice to the
// printer: a source that is automatic, the form source, absent, the
// printer's own default (`printerSources`), the first tray every printer is
// installed with (the default of a DEVMODE made before the assignment, which
// moved the printer's own to automatic) or a tray the printer does not have
// (a DEVMODE's stale number, as the sheet would turn it to automatic)
// becomes that tray. The first pages ask with their media type (261), the
// later ones with theirs (262): a page that asks for no special medium never
// goes to a tray assigned one, and without a tray for its paper and medium
// the printer chooses (automatic). A source the job's text or its DEVMODE
// names (manual feed, another tray) stands; `named` tells which of the two
// the job's own lines set.
void feedByForm(GAttributeComposite& settings, const std::array<std::int16_t, 2>& printerSources,
                const std::array<bool, 2>& named, const std::vector<std::int16_t>& trays)
{
    GAttributeComposite* device = directChild(settings, 365);
    GAttributeComposite* pageSetup = directChild(settings, 362);
    GAttributeComposite* job = directChild(settings, 364);
    const GFormToTrayDatabase* db = device ? directChild<GFormToTrayDatabase>(*device, 510) : nullptr;
    if (!db || !db->hasAssignments() || !pageSetup || !job)
        return;
    const GValueAttribute* paper = directChild<GValueAttribute>(*pageSetup, 260);
    if (!paper || paper->value() == 0 || !db->isFormAssigned(paper->value()))
        return;
    const std::vector<RWCString> userNames = userMediaTypeNames(settings);
    constexpr std::int16_t automaticSource = 19, formSource = 15, installedSource = 1;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::uint32_t key = i == 0 ? 258u : 263u;
        const auto* medium = directChild<GStringAttribute>(*job, i == 0 ? 261u : 262u);
        const RWCString asked = medium ? medium->value() : RWCString();
        std::int16_t tray = automaticSource;
        for (int n = 0; n < db->associations().entries(); ++n) {
            const auto* a = dynamic_cast<const GFormToTrayAssociation*>(
                db->associations().at(static_cast<std::uint32_t>(n)));
            if (a && a->form() == paper->value() && takesMedium(a->mediaType(), asked, userNames)) {
                tray = a->tray();
                break;
            }
        }
        auto* source = directChild<GValueAttribute>(*job, key);
        if (!source) {
            if (i == 0)
                job->append(new GValueAttribute(tray, key));
            continue;
        }
        const std::int16_t v = source->value();
        const bool offered = trays.empty() || std::find(trays.begin(), trays.end(), v) != trays.end();
        if (!named[i] && (v == automaticSource || v == formSource || v == printerSources[i] ||
                          (i == 0 && v == installedSource) || !offered))
            source->setValue(tray);
    }
}

// The x and y resolution of the settings' page setup (362/249); 0 when absent.
std::pair<std::int16_t, std::int16_t> resolutionOf(GAttributeComposite& settings)
{
    GAttributeComposite* pageSetup = directChild(settings, 362);
    GAttributeComposite* resolution = pageSetup ? directChild(*pageSetup, 249) : nullptr;
    const auto value = [resolution](std::uint32_t key) -> std::int16_t {
        const GValueAttribute* v = resolution ? directChild<GValueAttribute>(*resolution, key) : nullptr;
        return v ? v->value() : 0;
    };
    return {value(323), value(324)};
}

// Whether a `set` entry sets the job's copy count (364/291).
bool setsCopies(const JobEntry& e)
{
    return e.kind == Kind::set && e.keys.size() == 2 && e.keys[0] == 364 && e.keys[1] == 291;
}

// The paper size entry of the settings' page setup (362/260); null when absent.
GAttribute* paperOf(GAttributeComposite& settings)
{
    GAttributeComposite* pageSetup = directChild(settings, 362);
    return pageSetup ? directChild<GAttribute>(*pageSetup, 260) : nullptr;
}

GPaint* colourPaint(const JobEntry& e, std::size_t first)
{
    return new GColorPaint(new GRGBColor(static_cast<std::uint8_t>(e.numbers[first]),
                                         static_cast<std::uint8_t>(e.numbers[first + 1]),
                                         static_cast<std::uint8_t>(e.numbers[first + 2]), 0));
}

GRect boxOf(const std::vector<std::int32_t>& n, std::size_t first = 0)
{
    return GRect(static_cast<std::int16_t>(n[first]), static_cast<std::int16_t>(n[first + 1]),
                 static_cast<std::int16_t>(n[first + 2]), static_cast<std::int16_t>(n[first + 3]));
}

// An owning holder of the points from `first` on; the shapes copy from it.
std::unique_ptr<Points> pointsOf(const std::vector<std::int32_t>& n, std::size_t first)
{
    const std::size_t count = n.size() > first ? (n.size() - first) / 2 : 0;
    // The holder's array is made without throwing; out of memory is thrown
    // here as every other allocation of the runner throws it.
    std::unique_ptr<Points> holder(Points::zeros(static_cast<std::uint32_t>(count)));
    if (!holder)
        throw std::bad_alloc();
    GPoint* points = holder->data();
    for (std::size_t i = 0; i < count; ++i)
        points[i] = GPoint(static_cast<std::int16_t>(n[first + 2 * i]),
                           static_cast<std::int16_t>(n[first + 2 * i + 1]));
    return holder;
}

// The job's units per inch when it names none: a page comes out the same
// size on every printer, whatever its resolution.
constexpr std::int32_t defaultJobUnits = 600;

// The raster operation a command carries until the job sets one: texture
// or source, what the printers start a page with.
constexpr std::uint16_t defaultRasterOperation = 252;

// A length in job units as device dots, rounded to the nearest and held to
// what a command can carry.
std::int32_t toDots(std::int32_t v, std::int32_t units, std::int32_t dpi)
{
    if (units == dpi)
        return v;
    const std::int64_t scaled = std::int64_t{v} * dpi;
    const std::int64_t half = units / 2;
    const std::int64_t rounded = scaled >= 0 ? (scaled + half) / units : -((-scaled + half) / units);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(rounded, -32768, 32767));
}

// Which of an entry's numbers are lengths on the page (the rest are counts,
// colours, modes or image pixels): from `first` on, all of them.
std::size_t firstLength(const JobEntry& e)
{
    switch (e.kind) {
    case Kind::clipRect:
    case Kind::rect:
    case Kind::ellipse:
    case Kind::roundRect:
    case Kind::arc:
    case Kind::chord:
    case Kind::pie:
    case Kind::polyline:
    case Kind::polygon:
    case Kind::bezier:
    case Kind::polylineTo:
    case Kind::bezierTo:
    case Kind::scanStart:
    case Kind::scan:
        return 0;
    case Kind::text:
    case Kind::textPositions:
        return 1; // after the encoding
    case Kind::image:
        return 4; // the destination; the source is in the image's pixels
    default:
        return SIZE_MAX;
    }
}

std::atomic<std::uint32_t> jobCounter{0};

// Larger than any font a job would name; reading stops short of memory.
constexpr std::uintmax_t maxFontFileBytes = 64u << 20;

// Why the font file at `path` is no TrueType file with glyph outlines (""
// when it is one): its directory must hold and name the tables the
// back-ends read.
std::string trueTypeFault(const std::string& path, const SfntFont& font)
{
    using sfntdirectory::Error;
    const sfntdirectory::Directory& directory = font.directory();
    if (directory.error == Error::truncatedHeader || directory.error == Error::notTrueType)
        return path + " is not a TrueType font file";
    if (!directory.ok())
        return path + " is a damaged TrueType font file: " + directory.message();
    for (const char* tag : {"head", "cmap", "hhea", "hmtx", "maxp", "loca", "glyf"})
        if (!directory.find(sfntsubset::tagOf(tag)))
            return path + " is not a TrueType font file: it has no " + tag + " table";
    return {};
}

// std::llround of `v` clamped to +-1e9, without its call for every
// character: within the clamp the whole part is exact, and so is the
// fraction left.
std::int64_t roundedPosition(double v) noexcept
{
    if (!(v > -1e9 && v < 1e9))
        return std::llround(std::clamp(v, -1e9, 1e9));
    const auto whole = static_cast<std::int64_t>(v);
    const double fraction = v - static_cast<double>(whole);
    return whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
}

// Text is laid out as an application lays it out: each character where
// the unhinted advances of the characters before it put it at the font's
// exact size (not its size in whole pixels), rounded once per position, so
// that no rounding adds up along the line and a line ends in the same place
// at every resolution. Advances in ems, one per code.
// Into `out`, whose buffer is used again.
void laidOutAdvances(const std::vector<double>& ems, double points, std::int16_t resolution,
                     std::vector<std::int16_t>& out)
{
    const double pixelsPerEm = points * (resolution < 1 ? 300 : resolution) / 72;
    out.resize(ems.size());
    std::int16_t* to = out.data();
    double sum = 0;
    std::int64_t placed = 0;
    for (const double em : ems) {
        sum += em * pixelsPerEm;
        const auto at = roundedPosition(sum);
        *to++ = static_cast<std::int16_t>(std::clamp<std::int64_t>(at - placed, -32768, 32767));
        placed = at;
    }
}

// The unhinted advances, in ems, of a TrueType run's codes in `encoding`:
// glyph indexes for encoding 1 (the font's widths are those of character
// codes, not of the glyphs of the same numbers), else the glyphs the codes'
// characters map to, as the font's own widths find them. Empty when the
// file cannot be read. `known` keeps each code's advance once found (-1:
// not yet), for this font and encoding only: every character of every line
// asks, and a page repeats its letters. Into `ems`, whose buffer is used again.
void trueTypeEms(const ParsedFont& font, std::int32_t encoding, const std::vector<std::uint16_t>& codes,
                 std::vector<double>& known, std::vector<double>& ems)
{
    ems.clear();
    if (!font)
        return;
    const SfntFacts& facts = font->facts();
    if (!facts.ok || facts.unitsPerEm == 0)
        return;
    GUnicodeConverter* converter = GUnicodeConverter::instance();
    const bool converts = encoding != 16 && GTrueTypeReader::convertsToUnicode(encoding) && converter;
    if (known.empty())
        known.assign(0x10000, -1);
    ems.reserve(codes.size());
    for (const std::uint16_t c : codes) {
        double& em = known[c];
        if (em < 0) {
            std::uint16_t glyph = c;
            if (encoding != 1)
                glyph = font->glyphOf(converts ? converter->toUnicode(c, static_cast<std::uint32_t>(encoding))
                                               : c);
            std::uint16_t units = 0;
            if (!font->advance(glyph, units))
                units = 0;
            em = double(units) / facts.unitsPerEm;
        }
        ems.push_back(em);
    }
}

// The same for a resident face's 8-bit codes; a code past them takes the
// space's advance, as the printer's blank. Empty without the face's twin.
void residentEms(const std::string& face, std::uint16_t weight, const std::vector<std::uint16_t>& codes,
                 std::vector<double>& ems)
{
    ems.clear();
    const std::vector<double> table = residentEmAdvances(face, weight);
    if (table.empty())
        return;
    ems.reserve(codes.size());
    for (const std::uint16_t c : codes)
        ems.push_back(c >= 0x20 && c - 0x20u < table.size() ? table[c - 0x20] : table[0]);
}

} // namespace

bool isKnownProfile(const std::string& name)
{
    return qvplatform::PrinterProfiles::find(name) != nullptr;
}

void setValue(GAttributeComposite& settings, std::initializer_list<std::uint32_t> keys, std::int16_t value)
{
    const std::span<const std::uint32_t> path(keys.begin(), keys.size());
    if (path.size() >= 2)
        placeFor(settings, path).append(new GValueAttribute(value, path.back()));
}

void applySetting(GAttributeComposite& settings, const JobEntry& setEntry)
{
    if (setEntry.kind == Kind::set && setEntry.keys.size() >= 2)
        applyOverride(settings, setEntry);
}

// What the session maker needs of one job, found by the key's driver name.
struct JobSetup {
    RWWString dataFile;
    std::shared_ptr<std::string> sink;
    std::uint64_t failAfter = UINT64_MAX;
    // Why the output file could not be made or written, in words.
    std::shared_ptr<std::string> channelFailure = std::make_shared<std::string>();
};

struct JobEnvironment::Impl {
    RendererRegistration renderers;
    TrueTypeRegistration trueType;
    qvplatform::TraceLanguageRegistration traceLanguage;
    GSpoolerProvider provider;
    bool providerRegistered = false;
    std::mutex filesMutex;
    std::map<std::string, RWWString> dataFiles;
    std::map<std::u16string, JobSetup> setups;
    // Platform font handles of the font files jobs named, by host path.
    std::map<std::string, std::uint32_t> fontHandles;
    // The process-wide server, shared by every job of the environment.
    std::unique_ptr<GDriverServer> server;
};

JobEnvironment::JobEnvironment(const std::string& stateDirectory)
{
#ifdef __GLIBC__
    // Pages pass buffers of a few hundred KB (an image's rows, a spooled
    // page file held whole): left to its defaults the allocator maps or
    // grows the heap for each and gives it back after, and every page then
    // pays the kernel for fresh zeroed memory, most of an image page's
    // cost. Kept below these bounds the freed memory is taken again.
    static const bool tuned = [] {
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        mallopt(M_TRIM_THRESHOLD, 8 << 20);
        return true;
    }();
    (void)tuned;
#endif
    auto platform = std::make_unique<StandInPlatformFactory>(stateDirectory);
    if (!platform->usable()) {
        error_ = "cannot make the state folder " + stateDirectory + ": " + platform->stateProblem();
        stateFolderProblem_ = true;
    }
    platform_ = platform.release(); // the core keeps the installed factory; deleted below
    impl_ = std::make_unique<Impl>();
    // A module of the process (the job tool links the interface module) may
    // have made the process's server already; the jobs then use that one.
    if (!GDriverServer::instance())
        impl_->server = std::make_unique<GDriverServer>();
    // The one pool of TrueType readers, published before any font is made.
    pool_ = new OutlineFontFilePool;
    GFontFilePool::setInstance(pool_);
    impl_->providerRegistered =
        GProviderRegistry::instance().registerProvider(&impl_->provider, providerName) == 0;
    if (!impl_->providerRegistered && error_.empty())
        error_ = "cannot register the output provider";
    GFontDatabase::createLock();
    Impl* impl = impl_.get();
    platform_->setSessionMaker([impl](const GPrinterKey& key) -> GRenderSession* {
        const auto* own = dynamic_cast<const StandInPrinterKey*>(&key);
        if (!own)
            return nullptr;
        JobSetup setup;
        {
            std::lock_guard guard(impl->filesMutex);
            const auto found = impl->setups.find(own->driver());
            if (found == impl->setups.end())
                return nullptr;
            setup = found->second;
        }
        auto* session = new StandInRenderSession(own->driver());
        session->setDataFile(setup.dataFile);
        session->setChannelMaker([setup](const RWWString& name) -> GOutputChannel* {
            auto* channel =
                setup.sink ? new StandInChannel(setup.sink) : new StandInChannel(hostPathOf(name));
            channel->failAfter(setup.failAfter);
            channel->reportFailuresTo(setup.channelFailure);
            return channel;
        });
        return session;
    });
}

JobEnvironment::~JobEnvironment()
{
    if (impl_ && impl_->providerRegistered)
        GProviderRegistry::instance().unregisterProvider(providerName);
    impl_.reset();
    GFontFilePool::destroy();
    delete platform_;
}

namespace {

class Player {
public:
    /// `job` is how failures name the job text.
    Player(JobEnvironment& env, const JobOptions& options, std::string job, JobResult& result,
           std::mutex& filesMutex, std::map<std::string, RWWString>& dataFiles,
           std::map<std::u16string, JobSetup>& setups, std::map<std::string, std::uint32_t>& fontHandles)
        : env_(env), options_(options), job_(std::move(job)), result_(result), filesMutex_(filesMutex),
          dataFiles_(dataFiles), setups_(setups), fontHandles_(fontHandles)
    {
        bundle_ = std::make_unique<GGraphicBundle>();
        if (!options.printer.empty()) {
            profile_ = options.printer;
            profileNamed_ = true;
        }
    }

    /// Plays the entries; false once the job stopped (refused or failed).
    bool feed(const std::vector<JobEntry>& entries);
    /// Asked before the document's first byte goes where it cannot be taken
    /// back (a device, a pipe, standard output) while the job text is not
    /// yet read whole: how the rest of the text fails, or done.
    void checkBeforeWriting(std::function<JobFailure()> check) { checkRest_ = std::move(check); }
    /// Refuses the job for its text, whatever else failed first: a refused
    /// text prints nothing.
    void refuseText(const JobFailure& refusal) { result_.failure = refusal; }
    /// Ends the job (closing the session) and hands out the trace.
    void finish();
    void play(const std::vector<JobEntry>& entries)
    {
        (void)feed(entries);
        finish();
    }

private:
    std::string pathFor(const std::string& p) const
    {
        if (p == "-" || p.empty() || p[0] == '/' || options_.baseDirectory.empty())
            return p;
        return options_.baseDirectory + '/' + p;
    }
    using Numbers = std::vector<std::int32_t>;
    /// Plays one entry (its numbers `n` in device dots): the session's status.
    using Handler = std::uint16_t (Player::*)(const JobEntry& e, const Numbers& n);
    static Handler handlerOf(Kind kind);

    /// Refuses the job for `line` (0: no line of the job text).
    void refuse(std::uint32_t line, std::string why)
    {
        if (result_.failure.ok())
            result_.failure = {JobFailure::Kind::refusedInput, job_, line, std::move(why)};
    }
    /// Fails the job for a file it needed or wrote (`why` names it).
    void failFile(std::string why)
    {
        if (result_.failure.ok())
            result_.failure = {JobFailure::Kind::fileProblem, {}, 0, std::move(why)};
    }

    // Opening the session at the first drawing entry, on `line`.
    bool open(std::uint32_t line);
    /// The job text lines that set the resolution and the paper.
    struct SettingLines {
        std::uint32_t resolution;
        std::uint32_t paper;
    };
    bool dataFileOf(const std::string& profile, const qvplatform::PrinterDescription& printer,
                    RWWString& dataFile);
    bool acquireSession(const std::string& profile, const RWWString& dataFile, std::uint32_t line);
    GAttributeComposite* printerSettings(const qvplatform::PrinterDescription& printer) const;
    bool applyJobSettings(GAttributeComposite& settings, SettingLines& lines);
    bool takeDevMode(const std::string& path, JobFailure blame, GAttributeComposite& settings);
    bool takeResolution(GAttributeComposite& settings, const qvplatform::PrinterDescription& printer,
                        std::uint32_t line);
    /// Why the settings' paper cannot print ("" when it can).
    std::string paperFault(GAttributeComposite& settings) const;
    /// Why a `copies` or copy-count `set` entry cannot print ("" when it can).
    std::string copiesFault(const JobEntry& e) const;
    void startDrawingState();
    void close();

    std::uint16_t step(const JobEntry& e);
    std::uint16_t takenBefore(const JobEntry& e, const Numbers& n);
    std::uint16_t onCopies(const JobEntry& e, const Numbers& n);
    std::uint16_t onDocument(const JobEntry& e, const Numbers& n);
    std::uint16_t onPage(const JobEntry& e, const Numbers& n);
    std::uint16_t onEndPage(const JobEntry& e, const Numbers& n);
    std::uint16_t onFirstHalf(const JobEntry& e, const Numbers& n);
    std::uint16_t onEndDocument(const JobEntry& e, const Numbers& n);
    std::uint16_t onAbort(const JobEntry& e, const Numbers& n);
    std::uint16_t onPen(const JobEntry& e, const Numbers& n);
    std::uint16_t onNoPen(const JobEntry& e, const Numbers& n);
    std::uint16_t onUnits(const JobEntry& e, const Numbers& n);
    std::uint16_t onTextColour(const JobEntry& e, const Numbers& n);
    std::uint16_t onBrush(const JobEntry& e, const Numbers& n);
    std::uint16_t onNoBrush(const JobEntry& e, const Numbers& n);
    std::uint16_t onRop(const JobEntry& e, const Numbers& n);
    std::uint16_t onFill(const JobEntry& e, const Numbers& n);
    std::uint16_t onCap(const JobEntry& e, const Numbers& n);
    std::uint16_t onJoin(const JobEntry& e, const Numbers& n);
    std::uint16_t onClipRect(const JobEntry& e, const Numbers& n);
    std::uint16_t onClipPage(const JobEntry& e, const Numbers& n);
    std::uint16_t onClipPath(const JobEntry& e, const Numbers& n);
    std::uint16_t onShape(const JobEntry& e, const Numbers& n);
    std::uint16_t onPathBegin(const JobEntry& e, const Numbers& n);
    std::uint16_t onPathEnd(const JobEntry& e, const Numbers& n);
    std::uint16_t onScanStart(const JobEntry& e, const Numbers& n);
    std::uint16_t onScan(const JobEntry& e, const Numbers& n);
    std::uint16_t onScanEnd(const JobEntry& e, const Numbers& n);
    std::uint16_t onImage(const JobEntry& e, const Numbers& n);
    std::uint16_t onFont(const JobEntry& e, const Numbers& n);
    void chooseResidentFont(const JobEntry& e);
    void chooseFontFile(const JobEntry& e);
    std::uint16_t onText(const JobEntry& e, const Numbers& n);
    std::uint16_t onPassThrough(const JobEntry& e, const Numbers& n);
    std::uint16_t drawShape(GCommand* shape);
    GObject* stateCopy() { return new GGraphicBundle(drawingBundle()); }
    /// The bundle the next shape draws with: the one kept with the recent
    /// brush in use, else bundle_.
    const GGraphicBundle& drawingBundle() const
    {
        return brushInUse_ < recentBrushes_.size() ? *recentBrushes_[brushInUse_].bundle : *bundle_;
    }
    /// Puts `member` (adopted) into bundle_ under `key` with `set`. A member
    /// equal to the one there changes nothing; another one ends the bundles
    /// kept with the recent brushes, the brush in use going into bundle_.
    void changeBundle(void (GGraphicBundle::*set)(GAttribute*), GAttribute* member, std::uint32_t key)
    {
        if (const GObject* now = bundle_->findByKey(key); now && now->equalTo(member)) {
            GCountedPtr unused(member); // lets it go
            return;
        }
        if (brushInUse_ < recentBrushes_.size())
            bundle_->setBrush(static_cast<GAttribute*>(recentBrushes_[brushInUse_].brush.get()));
        brushInUse_ = noBrushInUse;
        ++bundleGeneration_;
        (bundle_.get()->*set)(member);
    }
    /// A brush other than a recent solid one: the recent brushes' bundles
    /// still hold, their other members unchanged.
    void setOtherBrush(GAttribute* brush)
    {
        brushInUse_ = noBrushInUse;
        bundle_->setBrush(brush);
    }
    /// The recent brush of the entry's solid colour, made when none is: a
    /// brush made for a recent brush entry of the same colour is used again
    /// (a brush is shared by value, as a state copy shares its members),
    /// with the bundle that draws with it, sparing a page of shapes in a
    /// few colours an allocation, release and bundle change per brush.
    std::size_t solidBrush(const JobEntry& e)
    {
        const std::array<std::uint8_t, 3> rgb{static_cast<std::uint8_t>(e.numbers[0]),
                                              static_cast<std::uint8_t>(e.numbers[1]),
                                              static_cast<std::uint8_t>(e.numbers[2])};
        for (std::size_t i = 0; i < recentBrushes_.size(); ++i)
            if (recentBrushes_[i].brush && recentBrushes_[i].rgb == rgb)
                return i;
        const std::size_t i = nextRecentBrush_++ % recentBrushes_.size();
        RecentBrush& slot = recentBrushes_[i];
        if (i == brushInUse_) // its bundle and brush go: bundle_ takes the brush
            setOtherBrush(static_cast<GAttribute*>(slot.brush.get()));
        slot.rgb = rgb;
        slot.brush = GCountedPtr(new GBrush(colourPaint(e, 0), SettingKey::brush));
        slot.bundle.reset();
        slot.usedIn = 0;
        return i;
    }
    /// The state with a solid brush of the text colour: the back-ends
    /// paint glyphs with the brush.
    GObject* textStateCopy();
    /// The state of an image: a solid black brush.
    GObject* imageStateCopy(bool transparent);
    /// The entry's numbers with its lengths in device dots.
    const std::vector<std::int32_t>& inDots(const JobEntry& e);
    /// A pen width in device dots; a width of one unit or more stays visible.
    std::int16_t penDots(std::int32_t width) const
    {
        return static_cast<std::int16_t>(width == 0 ? 0 : std::max(1, toDots(width, units_, resolution_)));
    }

    JobEnvironment& env_;
    const JobOptions& options_;
    const std::string job_;
    JobResult& result_;
    std::mutex& filesMutex_;
    std::map<std::string, RWWString>& dataFiles_;
    std::map<std::u16string, JobSetup>& setups_;
    std::map<std::string, std::uint32_t>& fontHandles_;
    std::u16string driver_;
    std::uint32_t fontHandle_ = 0;
    std::shared_ptr<std::string> channelFailure_;

    std::string profile_{qvplatform::PrinterProfiles::defaultProfile().name};
    bool profileNamed_ = false;
    std::vector<JobEntry> overrides_;
    std::uint32_t appFlags_ = 0;
    std::string output_;
    GDriverServer* server_ = nullptr;
    StandInRenderSession* session_ = nullptr;
    std::int32_t handle_ = 0;
    std::shared_ptr<std::string> sink_;
    std::unique_ptr<GGraphicBundle> bundle_;
    struct RecentBrush {
        std::array<std::uint8_t, 3> rgb{};
        GCountedPtr brush;
        /// bundle_ with this brush, made when the brush comes back while
        /// no other member changed (bundleGeneration_ is usedIn).
        std::unique_ptr<GGraphicBundle> bundle;
        std::uint64_t usedIn = 0;
    };
    std::array<RecentBrush, 8> recentBrushes_;
    std::size_t nextRecentBrush_ = 0;
    static constexpr std::size_t noBrushInUse = SIZE_MAX;
    /// The recent brush the job's brush is (its bundle draws), or none:
    /// then bundle_ holds the brush.
    std::size_t brushInUse_ = noBrushInUse;
    /// Counts the changes of bundle_'s members other than the brush.
    std::uint64_t bundleGeneration_ = 1;
    std::string fontKind_ = "bitmap";
    /// fontKind_ as a value: every text run asks.
    enum class FontKind : std::uint8_t { bitmap, ttf, resident, other };
    FontKind fontKindId_ = FontKind::bitmap;
    std::int16_t resolution_ = 300;
    std::int32_t units_ = defaultJobUnits;
    std::vector<std::int32_t> dots_;
    std::array<std::uint8_t, 3> textColour_{0, 0, 0};
    std::string fontFace_;
    std::int32_t fontSize_ = 1200; ///< hundredths of a point
    std::optional<GDeviceFontDescription> residentFont_;
    bool scanOpen_ = false;
    bool documentOpen_ = false;
    bool stopped_ = false;
    bool sawDocument_ = false;
    bool ropChosen_ = false;
    bool sawEntry_ = false;
    /// The document outputs written so far.
    std::vector<std::unique_ptr<toolrun::OutputFile>> outputs_;
    std::function<JobFailure()> checkRest_;
    /// Whether the bytes written to `writePath` stay where they are as they go.
    bool writesAsItGoes(const std::string& writePath) const;
    // The fonts the job has realized, by kind, face and size: a text run in
    // a font already used shares its implementation (tables, glyphs, the
    // back-ends' download records) instead of realizing it again.
    std::map<std::tuple<std::string, std::string, std::int32_t>, std::unique_ptr<GFont>> fonts_;
    GFont* realizedFont();
    /// The font of fonts_ the current font entry's runs draw with, found at
    /// its first run (null until then, and for a font of no known kind).
    GFont* currentFont_ = nullptr;
    /// The runs' shared parts, used again from run to run: their codes,
    /// the codes as bytes, their advances in ems and in dots.
    EncodedText encoded_;
    std::vector<std::uint8_t> narrow_;
    std::vector<double> ems_;
    std::vector<std::int16_t> advances_;

    /// The characters of a font's runs it has no glyph for, by the font's name.
    struct MissingGlyphs {
        ParsedFont font;
        std::vector<std::uint8_t> known; ///< by character: 0 not looked up, 1 a glyph, 2 none
        std::vector<std::uint32_t> characters; ///< those with none, as first met
        std::uint32_t firstLine = 0;
    };
    std::map<std::string, MissingGlyphs> glyphChecks_;
    /// The checks of the current font entry's font, found at its first run.
    MissingGlyphs* currentChecks_ = nullptr;
    /// A TrueType font's advance of each code in ems, by font handle and encoding (see trueTypeEms).
    std::map<std::pair<std::uint32_t, std::int32_t>, std::vector<double>> advanceEms_;
    /// The kept advances of the current font in `encoding`. Each set takes
    /// 512 KB: a job naming many faces or encodings keeps the last few only.
    std::vector<double>& knownEms(std::int32_t encoding)
    {
        constexpr std::size_t most = 8;
        const std::pair<std::uint32_t, std::int32_t> key{fontHandle_, encoding};
        if (advanceEms_.size() >= most && advanceEms_.find(key) == advanceEms_.end())
            advanceEms_.clear();
        return advanceEms_[key];
    }
    void noteMissingGlyphs(std::uint32_t line, std::int32_t encoding, const std::vector<std::uint16_t>& codes);
    void tellMissingGlyphs();
};

bool Player::open(std::uint32_t line)
{
    if (session_)
        return true;
    // A trace names the printer it stands for when the job or the caller
    // named one.
    const std::string visitLog(qvplatform::PrinterProfiles::visitLogProfile().name);
    const std::string profile = !options_.trace                         ? profile_
                                : profileNamed_ && profile_ != visitLog ? profile_ + "+trace"
                                                                        : visitLog;
    const std::optional<qvplatform::PrinterDescription> printer = profileNamed(profile);
    if (!printer) {
        refuse(line, "unknown printer '" + profile + "' (printers: " + qvplatform::PrinterProfiles::names(false) + ")");
        return false;
    }
    RWWString dataFile;
    if (!dataFileOf(profile, *printer, dataFile) || !acquireSession(profile, dataFile, line))
        return false;
    std::unique_ptr<GAttributeComposite> settings(printerSettings(*printer));
    if (options_.printerReader) {
        if (const std::string why = options_.printerReader(*session_, *settings); !why.empty()) {
            refuse(0, why);
            return false;
        }
        // The fonts the printer's mass storage holds join its resident fonts.
        if (session_->hasOwnValues()) {
            const std::unique_ptr<GDeviceFontListComposite> added(session_->refreshAddedFonts());
            static_cast<void>(session_->mergeAddedFonts(added.get()));
        }
    }
    SettingLines lines{line, line};
    if (!applyJobSettings(*settings, lines) || !takeResolution(*settings, *printer, lines.resolution))
        return false;
    startDrawingState();
    session_->setResolution(resolution_);
    session_->setDocumentSettings(static_cast<GAttributeComposite*>(settings->deepCopy()));
    GAttributeComposite& held = *settings;
    session_->setPrinterSettings(settings.release());
    if (std::string why = paperFault(held); !why.empty()) {
        refuse(lines.paper, std::move(why));
        return false;
    }
    for (const JobEntry& e : overrides_) {
        if (!setsCopies(e))
            continue;
        if (std::string why = copiesFault(e); !why.empty()) {
            refuse(e.line, std::move(why));
            return false;
        }
    }
    session_->startJob();
    return true;
}

// A paper the printer does not offer, or a text or 0 in its place, would
// leave the page without a medium, each language then placing it its own way.
std::string Player::paperFault(GAttributeComposite& settings) const
{
    GAttribute* paper = paperOf(settings);
    if (!paper)
        return {};
    const auto* code = dynamic_cast<const GValueAttribute*>(paper);
    if (!code) {
        const auto* text = dynamic_cast<const GStringAttribute*>(paper);
        return "the paper size is a number the printer offers" +
               (text ? ", not \"" + std::string(text->value().view()) + '"' : std::string());
    }
    const std::unique_ptr<GMedia> medium(session_->mediumForPaperSize(code->value()));
    return medium ? std::string() : "the printer has no paper size " + std::to_string(code->value());
}

// The printer prints 1 copy up to the most of its configuration's range
// (199); the session would keep 0 (printing nothing) and cut a larger count
// to that most, both in silence.
std::string Player::copiesFault(const JobEntry& e) const
{
    GConfiguration* configuration = session_->configuration();
    const auto* range = dynamic_cast<const GRangeAttribute*>(configuration ? configuration->findByKey(199) : nullptr);
    const std::int32_t most = range ? range->maximum() : 32767;
    std::string what = e.kind == Kind::copies ? "copies" : "set ";
    for (std::size_t i = 0; e.kind == Kind::set && i < e.keys.size(); ++i)
        what += (i == 0 ? "" : "/") + std::to_string(e.keys[i]);
    if (e.stringValue || e.text == "treatment")
        return what + " takes a number, not " + (e.stringValue ? '"' + e.text + '"' : e.text);
    const std::int32_t count = e.numbers.at(0);
    if (count >= 1 && count <= most)
        return {};
    return what + " " + std::to_string(count) + ": the printer prints 1 to " + std::to_string(most) + " copies";
}

bool Player::dataFileOf(const std::string& profile, const qvplatform::PrinterDescription& printer,
                        RWWString& dataFile)
{
    std::lock_guard guard(filesMutex_);
    auto found = dataFiles_.find(profile);
    if (found == dataFiles_.end()) {
        const std::string host = env_.platform().stateDirectory() + "/" + profile + ".drv";
        // Left alone when it holds the profile already: a run that changes
        // nothing needs no write to the (perhaps read-only) state folder.
        if (std::string why = qvplatform::PrinterBuilder::place(printer, host); !why.empty()) {
            failFile(std::move(why));
            return false;
        }
        found = dataFiles_.emplace(profile, qvplatform::StandInPlatform::systemPath(host)).first;
    }
    dataFile = found->second;
    return true;
}

bool Player::acquireSession(const std::string& profile, const RWWString& dataFile, std::uint32_t line)
{
    const std::u16string driver = u"QV " + std::u16string(profile.begin(), profile.end()) + u"#" + [] {
        const std::string n = std::to_string(++jobCounter);
        return std::u16string(n.begin(), n.end());
    }();
    if (options_.trace)
        sink_ = std::make_shared<std::string>();
    {
        std::lock_guard guard(filesMutex_);
        setups_[driver] = JobSetup{dataFile, sink_, options_.failAfterBytes};
        driver_ = driver;
    }
    server_ = GDriverServer::instance();
    if (!server_) {
        refuse(0, "no driver server");
        return false;
    }
    GRenderSession* made = server_->acquireRenderSession(new StandInPrinterKey(driver), handle_);
    session_ = dynamic_cast<StandInRenderSession*>(made);
    if (!session_) {
        if (made)
            server_->releaseRenderSession(handle_);
        refuse(line, "the driver server made no render session");
        return false;
    }
    session_->setHandle(static_cast<std::uint32_t>(handle_));
    session_->setApplicationFlags(appFlags_);
    return true;
}

GAttributeComposite* Player::printerSettings(const qvplatform::PrinterDescription& printer) const
{
    GAttributeComposite* settings = qvplatform::PrinterBuilder::buildPrinterSettings(printer);
    qvplatform::JobSettingsDescription job;
    job.resolution = static_cast<std::int16_t>(printer.resolutions.empty() ? 300 : printer.resolutions.front());
    // The printer's colour default, where its sheet would put it.
    job.colourChoice = printer.colourModeDefault;
    qvplatform::PrinterBuilder::addJobSettings(*settings, job);
    // The printer's watermark definitions, which a selection in the job's
    // settings (or its DEVMODE's) names.
    if (!printer.watermarks.empty()) {
        delete settings->removeByKey(366);
        settings->append(qvplatform::PrinterBuilder::buildWatermarkGroup(printer));
        // The selection's entry index (381) and its mode (382, every page)
        // are the printer side's until a sheet sets the mode: a sheet may
        // store the name alone. No name selects none.
        GAttributeComposite* jobGroup = directChild(*settings, 364);
        if (jobGroup && !directChild(*jobGroup, 379)) {
            auto* selection = new GAttributeComposite(379);
            selection->append(new GValueAttribute(0, 382));
            selection->append(new GValueAttribute(0, 381));
            jobGroup->append(selection);
        }
    }
    return settings;
}

bool Player::applyJobSettings(GAttributeComposite& settings, SettingLines& lines)
{
    const std::array<std::int16_t, 2> printerSources = sourcesOf(settings);
    std::array<bool, 2> namedSources{false, false};
    // The caller's DEVMODE comes first, as a first line of the job would.
    if (!options_.devModePath.empty() &&
        !takeDevMode(options_.devModePath, JobFailure{JobFailure::Kind::refusedInput, "--devmode " + options_.devModePath, 0, {}}, settings))
        return false;
    for (const JobEntry& e : overrides_) {
        if (e.kind == Kind::devMode) {
            if (!takeDevMode(pathFor(e.text), JobFailure{JobFailure::Kind::refusedInput, job_, e.line, e.text + ": "}, settings))
                return false;
            continue;
        }
        if (!e.keys.empty() && !pathExists(settings, e.keys) && !isJobSettingKey(e.keys.back())) {
            refuse(e.line, "the printer has no setting " + keyPathText(e.keys));
            return false;
        }
        applyOverride(settings, e);
        if (e.keys.size() >= 2 && e.keys[0] == 362 && e.keys[1] == 249)
            lines.resolution = e.line;
        if (e.keys.size() == 2 && e.keys[0] == 362 && e.keys[1] == 260)
            lines.paper = e.line;
        if (e.keys.size() == 2 && e.keys[0] == 364 && (e.keys[1] == 258 || e.keys[1] == 263))
            namedSources[e.keys[1] == 258 ? 0 : 1] = true;
    }
    if (options_.printerReader)
        feedByForm(settings, printerSources, namedSources, installedTrayIds(*session_));
    return true;
}

// `blame` is the refusal when the file is refused, less the reason.
bool Player::takeDevMode(const std::string& path, JobFailure blame, GAttributeComposite& settings)
{
    const std::string why = options_.devModeReader ? options_.devModeReader(path, *session_, settings)
                                                   : std::string("this player takes no DEVMODE files");
    if (why.empty())
        return true;
    blame.message += why;
    if (result_.failure.ok())
        result_.failure = std::move(blame);
    return false;
}

bool Player::takeResolution(GAttributeComposite& settings, const qvplatform::PrinterDescription& printer,
                            std::uint32_t line)
{
    // The job runs at the resolution of its settings after its own
    // overrides; the printer must have it.
    const auto [x, y] = resolutionOf(settings);
    const bool listed = x == y && std::find(printer.resolutions.begin(), printer.resolutions.end(),
                                            static_cast<std::uint16_t>(x)) != printer.resolutions.end();
    if (!listed) {
        refuse(line, "the printer has no resolution of " + std::to_string(x) + " x " + std::to_string(y) + " dpi");
        return false;
    }
    resolution_ = x;
    return true;
}

void Player::startDrawingState()
{
    // What a device context starts with: a black pen one unit wide and a
    // white solid brush.
    changeBundle(&GGraphicBundle::setPen,
                 new GPen(penDots(1), new GColorPaint(new GRGBColor(0, 0, 0, 0)), SettingKey::pen),
                 SettingKey::pen);
    setOtherBrush(new GBrush(new GColorPaint(new GRGBColor(255, 255, 255, 0)), SettingKey::brush));
    // The printers' own starting operation, carried by every command so one
    // an image set does not outlive it.
    if (!ropChosen_)
        changeBundle(&GGraphicBundle::setRasterOperation,
                     new GRasterOperation(defaultRasterOperation, 0, SettingKey::rasterOperation),
                     SettingKey::rasterOperation);
}

void Player::close()
{
    if (!driver_.empty()) {
        std::lock_guard guard(filesMutex_);
        setups_.erase(driver_);
    }
    currentFont_ = nullptr;
    if (!session_) {
        fonts_.clear();
        return;
    }
    // A job left inside its document is aborted, so its spooled pages and
    // output go at once.
    if (documentOpen_ && session_->jobState() == 0 && session_->documentStarted() != 0) {
        (void)session_->playCommand(new GJobAbort());
        refuse(0, "the job text ends inside the document: the job was aborted");
    }
    fonts_.clear();
    session_->clearFontDatabase();
    server_->releaseRenderSession(handle_);
    session_ = nullptr;
}

GFont* Player::realizedFont()
{
    if (currentFont_)
        return static_cast<GFont*>(currentFont_->copy());
    const bool known = fontKindId_ == FontKind::ttf || fontKindId_ == FontKind::bitmap ||
                       (fontKindId_ == FontKind::resident && residentFont_);
    if (!known)
        return new GFont();
    // A resident face's regular and bold share the name the job gave less " Bold".
    std::string face = fontKind_ == "ttf"        ? std::to_string(fontHandle_)
                       : fontKind_ == "resident" ? fontFace_ + '\n' + std::to_string(residentFont_->weight())
                                                 : fontFace_;
    auto key = std::make_tuple(fontKind_, std::move(face), fontSize_);
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        GFont* made = nullptr;
        if (fontKind_ == "ttf") {
            made = makeTrueTypeFont(fontHandle_, env_.fontFilePool().parsedFont(fontHandle_),
                                    fontPoints(fontSize_), resolution_, session_);
        } else if (fontKind_ == "bitmap") {
            made = makeBitmapFont(static_cast<std::int16_t>(std::clamp<std::int64_t>(
                                      std::llround(fontPoints(fontSize_) * resolution_ / 72), 1, 32767)),
                                  resolution_, session_);
        } else {
            const auto height = static_cast<std::int16_t>(
                std::clamp<std::int64_t>(std::llround(fontPoints(fontSize_) * resolution_ / 72), 1, 32767));
            made = residentFont(*residentFont_, fontFace_, height, resolution_, session_);
        }
        found = fonts_.emplace(std::move(key), std::unique_ptr<GFont>(made)).first;
    }
    currentFont_ = found->second.get();
    // A handle of its own on the shared implementation (the run owns it).
    return static_cast<GFont*>(currentFont_->copy());
}

GObject* Player::imageStateCopy(bool transparent)
{
    // The PCL back-ends paint a 1-bit image's set bits with the brush: a
    // black one keeps the image's own colours whatever brush the job chose.
    auto* state = new GGraphicBundle(drawingBundle());
    state->setBrush(new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 0)), SettingKey::brush));
    // Source copy unless the job chose an operation: an image covers what
    // lies under it, 0 bits white; transparent, source and destination.
    if (!ropChosen_)
        state->setRasterOperation(
            new GRasterOperation(transparent ? 0x88 : 0xCC, 0, SettingKey::rasterOperation));
    return state;
}

GObject* Player::textStateCopy()
{
    auto* state = new GGraphicBundle(drawingBundle());
    state->setBrush(
        new GBrush(new GColorPaint(new GRGBColor(textColour_[0], textColour_[1], textColour_[2], 0)),
                   SettingKey::brush));
    return state;
}

std::uint16_t Player::drawShape(GCommand* shape)
{
    if (session_->pathLevel() > 0 && session_->currentPath()) {
        session_->currentPath()->append(shape);
        return 0;
    }
    return session_->sendCommand(shape);
}

const std::vector<std::int32_t>& Player::inDots(const JobEntry& e)
{
    const std::size_t first = firstLength(e);
    if (first >= e.numbers.size() || units_ == resolution_)
        return e.numbers;
    dots_ = e.numbers;
    for (std::size_t i = first; i < dots_.size(); ++i)
        dots_[i] = toDots(dots_[i], units_, resolution_);
    if (e.kind == Kind::image && e.prescaled) {
        // A pre-scaled image is in the printer's pixels already: it moves,
        // its size stays.
        dots_[6] = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            std::int64_t{dots_[4]} + e.numbers[6] - e.numbers[4], -32768, 32767));
        dots_[7] = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            std::int64_t{dots_[5]} + e.numbers[7] - e.numbers[5], -32768, 32767));
    }
    return dots_;
}

// The handler of each kind of entry, by kind.
Player::Handler Player::handlerOf(Kind kind)
{
    struct Row {
        Kind kind;
        Handler handler;
    };
    static constexpr Row rows[] = {
        {Kind::printer, &Player::takenBefore},   {Kind::set, &Player::takenBefore},
        {Kind::appflags, &Player::takenBefore},  {Kind::output, &Player::takenBefore},
        {Kind::devMode, &Player::takenBefore},   {Kind::copies, &Player::onCopies},
        {Kind::document, &Player::onDocument},   {Kind::page, &Player::onPage},
        {Kind::endPage, &Player::onEndPage},     {Kind::firstHalf, &Player::onFirstHalf},
        {Kind::endDocument, &Player::onEndDocument}, {Kind::abort, &Player::onAbort},
        {Kind::pen, &Player::onPen},             {Kind::noPen, &Player::onNoPen},
        {Kind::brush, &Player::onBrush},         {Kind::noBrush, &Player::onNoBrush},
        {Kind::rop, &Player::onRop},             {Kind::fill, &Player::onFill},
        {Kind::cap, &Player::onCap},             {Kind::join, &Player::onJoin},
        {Kind::clipRect, &Player::onClipRect},   {Kind::clipPage, &Player::onClipPage},
        {Kind::clipPath, &Player::onClipPath},   {Kind::rect, &Player::onShape},
        {Kind::ellipse, &Player::onShape},       {Kind::roundRect, &Player::onShape},
        {Kind::arc, &Player::onShape},           {Kind::chord, &Player::onShape},
        {Kind::pie, &Player::onShape},           {Kind::polyline, &Player::onShape},
        {Kind::polygon, &Player::onShape},       {Kind::bezier, &Player::onShape},
        {Kind::polylineTo, &Player::onShape},    {Kind::bezierTo, &Player::onShape},
        {Kind::pathBegin, &Player::onPathBegin}, {Kind::pathEnd, &Player::onPathEnd},
        {Kind::scanStart, &Player::onScanStart}, {Kind::scan, &Player::onScan},
        {Kind::scanEnd, &Player::onScanEnd},     {Kind::image, &Player::onImage},
        {Kind::font, &Player::onFont},           {Kind::text, &Player::onText},
        {Kind::textPositions, &Player::onText},  {Kind::passThrough, &Player::onPassThrough},
        {Kind::units, &Player::onUnits},         {Kind::textColor, &Player::onTextColour},
    };
    static const std::array<Handler, jobEntryKindCount> table = [] {
        std::array<Handler, jobEntryKindCount> t{};
        for (const Row& row : rows)
            t[static_cast<std::size_t>(row.kind)] = row.handler;
        return t;
    }();
    return table[static_cast<std::size_t>(kind)];
}

std::uint16_t Player::step(const JobEntry& e)
{
    const Handler handler = handlerOf(e.kind);
    return handler ? (this->*handler)(e, inDots(e)) : 0;
}

std::uint16_t Player::takenBefore(const JobEntry&, const Numbers&)
{
    return 0; // taken before the session opened
}

std::uint16_t Player::onCopies(const JobEntry& e, const Numbers& n)
{
    if (std::string why = copiesFault(e); !why.empty()) {
        refuse(e.line, std::move(why));
        return 0;
    }
    std::int16_t granted = 0;
    session_->setCopyCount(static_cast<std::int16_t>(n[0]), granted);
    return 0;
}

std::uint16_t Player::onDocument(const JobEntry& e, const Numbers&)
{
    std::string out = options_.trace                 ? std::string("-")
                      : !options_.outputPath.empty() ? options_.outputPath
                      : output_.empty()              ? std::string("-")
                                                     : pathFor(output_);
    if (!options_.trace && options_.outputPath.empty() && output_.empty() && options_.refuseTerminalOutput) {
        refuse(e.line, "no output file named (an output line or -o FILE), and printer bytes are not written to a "
                       "terminal");
        return 0;
    }
    sawDocument_ = true;
    if (!options_.trace && out != "-") {
        result_.outputPath = out;
        // Written beside the target and put in its place only when the
        // whole job went through: a failed run never leaves a file that
        // looks complete, nor spoils an earlier one.
        outputs_.push_back(std::make_unique<toolrun::OutputFile>(out));
        out = outputs_.back()->writePath();
        // Standard output by another name (/dev/stdout) has no path to tell.
        if (qvplatform::outputDescriptor(out) >= 0)
            result_.outputPath.clear();
    }
    if (checkRest_ && writesAsItGoes(out)) {
        // The text is checked whole before a byte goes out: once there, it stays.
        if (JobFailure failed = checkRest_(); !failed.ok()) {
            result_.failure = std::move(failed);
            return 0;
        }
        checkRest_ = nullptr;
    }
    documentOpen_ = true;
    {
        std::lock_guard guard(filesMutex_);
        if (const auto found = setups_.find(driver_); found != setups_.end())
            channelFailure_ = found->second.channelFailure;
    }
    const std::u16string name = utf16Of(e.text).value_or(u"Document"); // read as UTF-8
    session_->setDocumentPending(RWWString(name), qvplatform::StandInPlatform::systemPath(out));
    return 0;
}

bool Player::writesAsItGoes(const std::string& writePath) const
{
    if (options_.trace)
        return false;
    const int descriptor = qvplatform::outputDescriptor(writePath);
    if (descriptor < 0 && !outputs_.empty() && !outputs_.back()->inPlace())
        return false; // a part file, put in place only when the job went through
    // The null device keeps nothing, whatever comes after.
    struct stat written {};
    struct stat null {};
    const int got = descriptor >= 0 ? ::fstat(descriptor, &written) : ::stat(writePath.c_str(), &written);
    return got != 0 || ::stat("/dev/null", &null) != 0 || !S_ISCHR(written.st_mode) ||
           written.st_rdev != null.st_rdev;
}

std::uint16_t Player::onPage(const JobEntry&, const Numbers&)
{
    session_->setPagePending(1);
    return 0;
}

std::uint16_t Player::onEndPage(const JobEntry&, const Numbers&)
{
    std::uint16_t status = session_->ensureDocumentStarted();
    if (status == 0)
        status = session_->startPendingPage();
    return status ? status : session_->playCommand(session_->createPageEnd());
}

std::uint16_t Player::onFirstHalf(const JobEntry&, const Numbers&)
{
    return session_->playCommand(new GManualDuplexFirstHalf());
}

std::uint16_t Player::onEndDocument(const JobEntry&, const Numbers&)
{
    documentOpen_ = false;
    return session_->playCommand(session_->createDocumentEnd());
}

std::uint16_t Player::onAbort(const JobEntry&, const Numbers&)
{
    documentOpen_ = false;
    return session_->playCommand(new GJobAbort());
}

std::uint16_t Player::onPen(const JobEntry& e, const Numbers& n)
{
    changeBundle(&GGraphicBundle::setPen, new GPen(penDots(n[0]), colourPaint(e, 1), SettingKey::pen),
                 SettingKey::pen);
    return 0;
}

std::uint16_t Player::onNoPen(const JobEntry&, const Numbers&)
{
    changeBundle(&GGraphicBundle::setPen, new GNoPen(SettingKey::pen), SettingKey::pen);
    return 0;
}

std::uint16_t Player::onUnits(const JobEntry&, const Numbers& n)
{
    units_ = n[0];
    return 0;
}

std::uint16_t Player::onTextColour(const JobEntry&, const Numbers& n)
{
    textColour_ = {static_cast<std::uint8_t>(n[0]), static_cast<std::uint8_t>(n[1]), static_cast<std::uint8_t>(n[2])};
    return 0;
}

std::uint16_t Player::onBrush(const JobEntry& e, const Numbers&)
{
    if (!e.pattern) {
        const std::size_t i = solidBrush(e);
        RecentBrush& recent = recentBrushes_[i];
        if (recent.usedIn != bundleGeneration_) {
            // A brush seen once may not come back: bundle_ takes it.
            recent.usedIn = bundleGeneration_;
            recent.bundle.reset();
            setOtherBrush(static_cast<GAttribute*>(recent.brush.get()));
            return 0;
        }
        if (!recent.bundle) {
            recent.bundle = std::make_unique<GGraphicBundle>(*bundle_);
            recent.bundle->setBrush(static_cast<GAttribute*>(recent.brush.get()));
        }
        brushInUse_ = i;
        return 0;
    }
    GBitmap tile;
    if (const std::string why = readPbmFile(pathFor(e.text), tile, PbmPalette::withPalette); !why.empty()) {
        refuse(e.line, why);
        return 0;
    }
    setOtherBrush(new GBrush(new GRasterPaint(tile, 0, e.transparent ? 1 : 0), SettingKey::brush));
    return 0;
}

std::uint16_t Player::onNoBrush(const JobEntry&, const Numbers&)
{
    setOtherBrush(new GNoBrush(SettingKey::brush));
    return 0;
}

std::uint16_t Player::onRop(const JobEntry&, const Numbers& n)
{
    ropChosen_ = true;
    changeBundle(&GGraphicBundle::setRasterOperation,
                 new GRasterOperation(static_cast<std::uint16_t>(n[0]), 0, SettingKey::rasterOperation),
                 SettingKey::rasterOperation);
    return 0;
}

std::uint16_t Player::onFill(const JobEntry&, const Numbers& n)
{
    changeBundle(&GGraphicBundle::setFillMode, new GFillMode(n[0], SettingKey::fillMode),
                 SettingKey::fillMode);
    return 0;
}

std::uint16_t Player::onCap(const JobEntry&, const Numbers& n)
{
    changeBundle(&GGraphicBundle::setCap, new GCap(n[0], SettingKey::lineCap), SettingKey::lineCap);
    return 0;
}

std::uint16_t Player::onJoin(const JobEntry& e, const Numbers& n)
{
    if (n[0] == 0)
        changeBundle(&GGraphicBundle::setJoint, new GMiterJoint(e.real, SettingKey::lineJoint),
                     SettingKey::lineJoint);
    else
        changeBundle(&GGraphicBundle::setJoint, new GJoint(n[0], SettingKey::lineJoint),
                     SettingKey::lineJoint);
    return 0;
}

std::uint16_t Player::onClipRect(const JobEntry&, const Numbers& n)
{
    auto* clip = new GClipToSingleRectangle(boxOf(n), 0, 0, SettingKey::clip);
    // The session keeps the clip in force too, for a later save and restore.
    // Copied first: the bundle lets go of a clip equal to the one it holds.
    session_->setCurrentClip(std::unique_ptr<GClip>(static_cast<GClip*>(clip->copy())));
    changeBundle(&GGraphicBundle::setClip, clip, SettingKey::clip);
    return 0;
}

std::uint16_t Player::onClipPage(const JobEntry&, const Numbers&)
{
    changeBundle(&GGraphicBundle::setClip, new GClipToPage(SettingKey::clip), SettingKey::clip);
    session_->setCurrentClip(nullptr);
    return 0;
}

std::uint16_t Player::onClipPath(const JobEntry&, const Numbers& n)
{
    // The session gives the clip to its own graphic bundle; the shapes
    // carry ours, so the clip is taken over from there. Saving changes
    // no clip.
    if (session_->clipToPath(1, n[0]) != 0 && n[0] != 0)
        if (const GGraphicBundle* held = session_->heldGraphicBundle(); held && held->clip())
            changeBundle(&GGraphicBundle::setClip, static_cast<GAttribute*>(held->clip()->copy()),
                         SettingKey::clip);
    return 0;
}

std::uint16_t Player::onShape(const JobEntry& e, const Numbers& n)
{
    switch (e.kind) {
    case Kind::rect:
        return drawShape(new GRectangleGraphic(boxOf(n), stateCopy(), 0));
    case Kind::ellipse:
        return drawShape(new GEllipseGraphic(boxOf(n), 2, stateCopy(), 0));
    case Kind::roundRect:
        return drawShape(new GRoundedRectangleGraphic(boxOf(n), *pointsOf(n, 4), stateCopy(), 0));
    case Kind::arc:
        return drawShape(new GArcGraphic(boxOf(n), *pointsOf(n, 4), 2, stateCopy(), 0));
    case Kind::chord:
        return drawShape(new GChordGraphic(boxOf(n), *pointsOf(n, 4), 2, stateCopy(), 0));
    case Kind::pie:
        return drawShape(new GPieGraphic(boxOf(n), *pointsOf(n, 4), 2, stateCopy(), 0));
    case Kind::polyline:
        return drawShape(new GPolyLineGraphic(*pointsOf(n, 0), stateCopy(), 0));
    case Kind::polygon:
        return drawShape(new GPolygonGraphic(*pointsOf(n, 0), stateCopy(), 0));
    case Kind::bezier:
        return drawShape(new GPolyBezierGraphic(*pointsOf(n, 0), stateCopy(), 0));
    case Kind::polylineTo:
        return drawShape(new GPolyLineToGraphic(*pointsOf(n, 0), stateCopy(), 0));
    case Kind::bezierTo:
        return drawShape(new GPolyBezierToGraphic(*pointsOf(n, 0), stateCopy(), 0));
    default:
        return 0;
    }
}

std::uint16_t Player::onPathBegin(const JobEntry&, const Numbers&)
{
    session_->beginPath();
    return 0;
}

std::uint16_t Player::onPathEnd(const JobEntry&, const Numbers& n)
{
    if (session_->pathLevel() == 0)
        return 0;
    // The outermost path is drawn with the graphic state of its end, as the
    // application left it; the shapes inside only add figures.
    if (session_->pathLevel() == 1 && session_->currentPath())
        session_->currentPath()->setState(stateCopy());
    const std::int32_t before = session_->completedPaths();
    session_->endPath(n[0]);
    return session_->completedPaths() != before ? session_->lastPathStatus() : 0;
}

std::uint16_t Player::onScanStart(const JobEntry&, const Numbers&)
{
    scanOpen_ = true;
    return session_->sendCommand(new GStartScanLine(stateCopy(), 0));
}

std::uint16_t Player::onScan(const JobEntry&, const Numbers& n)
{
    // Point 0 carries the row; each further point is a run.
    std::vector<std::int32_t> row{0, n[0]};
    row.insert(row.end(), n.begin() + 1, n.end());
    return session_->sendCommand(new GScanLineGraphic(*pointsOf(row, 0), stateCopy(), 0));
}

std::uint16_t Player::onScanEnd(const JobEntry&, const Numbers&)
{
    scanOpen_ = false;
    return session_->sendCommand(new GEndScanLine(stateCopy(), 0));
}

std::uint16_t Player::onImage(const JobEntry& e, const Numbers& n)
{
    GBitmap image;
    if (const std::string why =
            readPbmFile(pathFor(e.text), image, e.bare ? PbmPalette::bare : PbmPalette::withPalette);
        !why.empty()) {
        refuse(e.line, why);
        return 0;
    }
    // An area reaching past the image prints the image's part of it, at the
    // scale of the whole; one holding none of the image would print nothing
    // the job could mean.
    const GRect bounds = image.bounds();
    const std::int32_t width = bounds.right() - bounds.left();
    const std::int32_t height = bounds.bottom() - bounds.top();
    const std::string area = "src " + std::to_string(n[0]) + ' ' + std::to_string(n[1]) + ' ' +
                             std::to_string(n[2]) + ' ' + std::to_string(n[3]);
    if (n[2] < 1 || n[3] < 1 || n[0] >= width || n[1] >= height) {
        refuse(e.line, area + " holds no pixel of the image (" + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels)");
        return 0;
    }
    if (n[0] + n[2] > 32767 || n[1] + n[3] > 32767) {
        refuse(e.line, area + " reaches past pixel 32767");
        return 0;
    }
    const GRect source(static_cast<std::int16_t>(n[0]), static_cast<std::int16_t>(n[1]),
                       static_cast<std::int16_t>(n[0] + n[2]), static_cast<std::int16_t>(n[1] + n[3]));
    const GRect destination = boxOf(n, 4);
    if (e.prescaled)
        return session_->sendCommand(
            new GPreScaledRasterGraphic(image, imageStateCopy(e.transparent), source, destination, GBitmap()));
    return session_->sendCommand(
        new GRasterGraphic(image, imageStateCopy(e.transparent), source, destination, GBitmap()));
}

std::uint16_t Player::onFont(const JobEntry& e, const Numbers& n)
{
    fontKind_ = e.text;
    fontKindId_ = fontKind_ == "bitmap"     ? FontKind::bitmap
                  : fontKind_ == "ttf"      ? FontKind::ttf
                  : fontKind_ == "resident" ? FontKind::resident
                                            : FontKind::other;
    fontFace_ = e.text2;
    fontSize_ = n[0];
    currentFont_ = nullptr;
    currentChecks_ = nullptr;
    if (fontKind_ == "resident")
        chooseResidentFont(e);
    else if (fontKind_ == "ttf")
        chooseFontFile(e);
    return 0;
}

void Player::chooseResidentFont(const JobEntry& e)
{
    // "NAME Bold" asks for the bold face of NAME.
    static constexpr std::string_view bold = " Bold";
    GObject* lists = session_->configuration()
                         ? session_->configuration()->findByKey(SettingKey::deviceFontList)
                         : nullptr;
    residentFont_ = residentFontNamed(lists, fontFace_, 400, e.installedOnly);
    if (!residentFont_ && fontFace_.size() > bold.size() && fontFace_.ends_with(bold)) {
        fontFace_.resize(fontFace_.size() - bold.size());
        residentFont_ = residentFontNamed(lists, fontFace_, 700, e.installedOnly);
    }
    if (residentFont_)
        return;
    if (e.installedOnly) {
        // Another face would print what the job did not ask for.
        refuse(e.line, "the printer has no installed font " + e.text2);
        return;
    }
    // As the platform's font mapper would: the nearest face the printer has.
    residentFont_ = nearestResidentFont(lists, e.text2);
    if (!residentFont_) {
        refuse(e.line, "the printer has no resident font " + e.text2);
        return;
    }
    const std::string_view names = residentFont_->faceName().view();
    fontFace_ = std::string(names.substr(0, names.find(',')));
    result_.notices.push_back({e.line, "the printer has no resident font " + e.text2 + "; printing it in " + fontFace_});
}

// Why the font file at `path` cannot be used ("" when it can), read and
// parsed into `font`.
std::string readTrueTypeFile(const std::string& path, ParsedFont& font)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec)
        return "cannot read the font file " + path + ": " + ec.message();
    if (!std::filesystem::is_regular_file(status))
        return "the font file " + path + " is not a regular file";
    if (std::filesystem::file_size(path, ec) > maxFontFileBytes || ec)
        return "the font file " + path + " is too large";
    FontBytes bytes = readFontFile(path);
    if (!bytes || bytes->empty())
        return "cannot read the font file " + path;
    font = SfntFont::parse(std::move(bytes));
    return trueTypeFault(path, *font);
}

void Player::chooseFontFile(const JobEntry& e)
{
    const std::string path = pathFor(fontFace_);
    std::lock_guard guard(filesMutex_);
    auto found = fontHandles_.find(path);
    if (found == fontHandles_.end()) {
        ParsedFont font;
        if (const std::string why = readTrueTypeFile(path, font); !why.empty()) {
            refuse(e.line, why);
            return;
        }
        const auto handle = static_cast<std::uint32_t>(0x100 + fontHandles_.size());
        env_.fontFilePool().registerFont(handle, std::move(font));
        found = fontHandles_.emplace(path, handle).first;
    }
    fontHandle_ = found->second;
}

std::uint16_t Player::onText(const JobEntry& e, const Numbers& n)
{
    encodeText(e.codes, fontKind_, n[0], GUnicodeConverter::instance(), encoded_);
    if (!encoded_.error.empty()) {
        refuse(e.line, encoded_.error + (fontTakesEncoding(fontKind_, n[0]) ? "" : " (qvjob --help lists them)"));
        return 0;
    }
    noteMissingGlyphs(e.line, n[0], encoded_.codes);
    GFont* font = realizedFont();
    const std::vector<std::uint16_t>& wide = encoded_.codes;
    const auto count = static_cast<std::uint16_t>(wide.size());
    if (e.kind == Kind::text) {
        const bool isWide = GTextStringGraphic::codeKind(n[0]) == GCodeTable::wideCodes;
        if (!isWide)
            narrow_.assign(wide.begin(), wide.end());
        if (fontKindId_ == FontKind::ttf)
            trueTypeEms(env_.fontFilePool().parsedFont(fontHandle_), n[0], wide, knownEms(n[0]), ems_);
        else if (fontKindId_ == FontKind::resident && residentFont_)
            residentEms(fontFace_, residentFont_->weight(), wide, ems_);
        else
            ems_.clear();
        laidOutAdvances(ems_, fontPoints(fontSize_), resolution_, advances_);
        const std::vector<std::int16_t>& advances = advances_;
        // The run copies what it keeps of the codes and advances (ownData).
        auto* run = new GTextStringGraphic(font, n[0], isWide ? static_cast<const void*>(wide.data()) : narrow_.data(),
                                           advances.size() == count ? advances.data() : nullptr, count,
                                           GPoint(static_cast<std::int16_t>(n[1]), static_cast<std::int16_t>(n[2])),
                                           nullptr, textStateCopy());
        run->ownData();
        return drawShape(run);
    }
    auto* codes = new std::uint16_t[count];
    std::copy(wide.begin(), wide.end(), codes);
    std::vector<GPoint> positions;
    for (std::size_t i = 1; i + 1 < n.size(); i += 2)
        positions.emplace_back(static_cast<std::int16_t>(n[i]), static_cast<std::int16_t>(n[i + 1]));
    return drawShape(new GTextStringGraphic(font, codes, 1, n[0], positions.data(), count, textStateCopy()));
}

// A character a font lacks prints as its empty box, which nothing else
// would tell: such characters are noted by font, to be told once for each.
void Player::noteMissingGlyphs(std::uint32_t line, std::int32_t encoding, const std::vector<std::uint16_t>& codes)
{
    const bool bitmap = fontKindId_ == FontKind::bitmap;
    // Glyph indices and symbol codes name no character to look up; a
    // resident font's characters are its symbol set's.
    if ((!bitmap && fontKindId_ != FontKind::ttf) || (!bitmap && encoding == 1) || encoding == 3)
        return;
    if (!currentChecks_)
        currentChecks_ =
            &glyphChecks_[bitmap ? std::string("the bitmap font (DejaVu Sans)") : "the font " + fontFace_];
    MissingGlyphs& seen = *currentChecks_;
    if (seen.known.empty()) {
        seen.font = bitmap ? SfntFont::parse(bitmapFaceBytes()) : env_.fontFilePool().parsedFont(fontHandle_);
        seen.known.assign(0x10000, 0);
    }
    if (!seen.font)
        return;
    // A code page's codes back to their characters; the bitmap font's own
    // codes are Windows 1252's.
    const std::int32_t table = bitmap && encoding == 1 ? 4 : encoding;
    GUnicodeConverter* converter = GUnicodeConverter::instance();
    const bool converts = table != 16 && converter && GTrueTypeReader::convertsToUnicode(table);
    for (const std::uint16_t code : codes) {
        const std::uint16_t c = converts ? converter->toUnicode(code, static_cast<std::uint32_t>(table)) : code;
        if (seen.known[c] != 0)
            continue;
        seen.known[c] = seen.font->glyphOf(c) != 0 ? 1 : 2;
        if (seen.known[c] == 2) {
            seen.characters.push_back(c);
            if (seen.firstLine == 0)
                seen.firstLine = line;
        }
    }
}

void Player::tellMissingGlyphs()
{
    constexpr std::size_t named = 12;
    for (const auto& [font, seen] : glyphChecks_) {
        if (seen.characters.empty())
            continue;
        const std::size_t count = seen.characters.size();
        std::string list;
        for (std::size_t i = 0; i < std::min(count, named); ++i)
            list += (i == 0 ? "" : ", ") + characterName(seen.characters[i]);
        if (count > named)
            list += " and " + std::to_string(count - named) + " more";
        result_.notices.push_back({seen.firstLine, font + " has no glyph for " + std::to_string(count) +
                                                       (count == 1 ? " character" : " characters") +
                                                       " of the job, printed as empty boxes: " + list});
    }
    glyphChecks_.clear();
    currentChecks_ = nullptr;
}

std::uint16_t Player::onPassThrough(const JobEntry& e, const Numbers& n)
{
    return session_->sendPassThrough(e.bytes.data(), static_cast<std::uint16_t>(e.bytes.size()),
                                     static_cast<std::uint16_t>(n[0]), 0, 0, 1);
}

bool Player::feed(const std::vector<JobEntry>& entries)
{
    if (stopped_)
        return false;
    for (const JobEntry& e : entries) {
        sawEntry_ = true;
        if (!session_) {
            switch (e.kind) {
            case Kind::printer:
                if (options_.printer.empty()) {
                    profile_ = e.text;
                    profileNamed_ = true;
                }
                continue;
            case Kind::set:
            case Kind::devMode:
                overrides_.push_back(e);
                continue;
            case Kind::appflags:
                appFlags_ = static_cast<std::uint32_t>(e.numbers[0]);
                continue;
            case Kind::output:
                output_ = e.text;
                continue;
            case Kind::units:
                units_ = e.numbers[0];
                continue;
            case Kind::textColor:
                (void)step(e);
                continue;
            default:
                if (!open(e.line)) {
                    stopped_ = true;
                    return false;
                }
            }
        } else if (e.kind == Kind::printer || e.kind == Kind::set || e.kind == Kind::appflags ||
                   e.kind == Kind::output || e.kind == Kind::devMode) {
            refuse(e.line, std::string(jobEntryName(e.kind)) + " must come before the job's first drawing entry");
            stopped_ = true;
            return false;
        }
        const std::uint16_t status = step(e);
        if (result_.failure.ok() && status != 0) {
            if (channelFailure_ && !channelFailure_->empty())
                failFile(*channelFailure_);
            // The chain's own account (a spooled page on a full disk) over the bare code.
            else if (session_ && !session_->failure().empty())
                failFile(session_->failure());
            else
                result_.failure = JobFailure::printerError(status, e.line, job_);
        }
        if (!result_.failure.ok()) {
            stopped_ = true;
            return false;
        }
    }
    return true;
}

void Player::finish()
{
    close();
    tellMissingGlyphs();
    if (!sawDocument_)
        refuse(0, sawEntry_ ? "the job text has no document" : "the job text is empty");
    const bool good = result_.failure.ok();
    for (const std::unique_ptr<toolrun::OutputFile>& output : outputs_) {
        const std::string& temporary = output->writePath();
        const std::string& target = output->path();
        // A part file that is gone fails the job: what it printed is not in place.
        if (good) {
            if (std::string why = output->commit(); !why.empty())
                failFile(std::move(why));
        } else {
            output->discard();
        }
        // A message about the file names the file the user asked for.
        std::string& message = result_.failure.message;
        for (std::size_t at = 0; (at = message.find(temporary, at)) != std::string::npos; at += target.size())
            message.replace(at, temporary.size(), target);
    }
    outputs_.clear();
    if (sink_)
        result_.trace = *sink_;
}

} // namespace

void JobEnvironment::refuseAll(JobResult& result, const std::string& jobName) const
{
    // A state folder that cannot be made is a file the job needed, not the job text's fault.
    if (stateFolderProblem_)
        result.failure = {JobFailure::Kind::fileProblem, {}, 0, error_};
    else
        result.failure = {JobFailure::Kind::refusedInput, jobName, 0, error_};
}

JobResult JobEnvironment::run(const std::string& text, const JobOptions& options)
{
    JobResult result;
    if (!error_.empty()) {
        refuseAll(result, options.jobName);
        return result;
    }
    JobText job = readJobText(text);
    if (job.error.empty())
        job.error = checkJobOrder(job.entries);
    if (!job.error.empty()) {
        result.failure = {JobFailure::Kind::refusedInput, options.jobName, job.error.line, job.error.message};
        return result;
    }
    Player player(*this, options, options.jobName, result, impl_->filesMutex, impl_->dataFiles, impl_->setups,
                  impl_->fontHandles);
    player.play(job.entries);
    result.leftTemporaryFiles = platform_->tempHostFiles();
    return result;
}

JobResult JobEnvironment::runFile(const std::string& path, const JobOptions& options)
{
    JobResult result;
    const std::string job = options.jobName.empty() ? path : options.jobName;
    if (!error_.empty()) {
        refuseAll(result, job);
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.failure = {JobFailure::Kind::fileProblem, job, 0, std::string("cannot read it: ") + std::strerror(errno)};
        return result;
    }
    const auto refused = [&job](const Refusal& r) {
        return JobFailure{JobFailure::Kind::refusedInput, job, r.line, r.message};
    };
    // Read once and played a page at a time as it is read. A refused text
    // prints nothing all the same: what the job wrote so far goes to a part
    // file, discarded; output that cannot be taken back waits for the text
    // to be checked whole.
    JobTextStream text(in);
    text.checkOrder(true);
    Player player(*this, options, job, result, impl_->filesMutex, impl_->dataFiles, impl_->setups,
                  impl_->fontHandles);
    player.checkBeforeWriting([&path, &refused, &job] {
        std::ifstream again(path, std::ios::binary);
        if (!again)
            return JobFailure{JobFailure::Kind::fileProblem, job, 0,
                              std::string("cannot read it: ") + std::strerror(errno)};
        JobTextStream check(again);
        check.checkOrder(true);
        return check.checkRest() ? JobFailure{} : refused(check.error());
    });
    std::vector<JobEntry> entries;
    while (text.next(entries)) {
        if (!player.feed(entries)) {
            // The job failed: the rest is only checked, as a refused text
            // is told before how the printer failed.
            (void)text.checkRest();
            break;
        }
    }
    const bool refusedText = !text.error().empty();
    if (refusedText)
        player.refuseText(refused(text.error()));
    player.finish();
    if (refusedText) {
        result.notices.clear();
        result.trace.clear();
        result.outputPath.clear();
    }
    result.leftTemporaryFiles = platform_->tempHostFiles();
    return result;
}

} // namespace jobtext
