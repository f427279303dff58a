/*
 * Plays a print job written as text through the rendering core. JobEnvironment first puts the
 * process-wide services in place and gives the platform a maker that builds sessions; run and
 * runFile then parse a job and hand its entries to a Player. The Player gathers printer, settings
 * and output entries until the first other entry, opens a render session with them, and from there
 * turns entries into changes of its graphic bundle or into commands for the session. Player and
 * session maker meet through a table of setups keyed by a driver name, so a setup must be stored
 * before the session is acquired. The tables shared between jobs are guarded by one mutex.
 */
#include "JobRunner.h"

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
#include "GDriverServer.h"
#include "GEllipseGraphic.h"
#include "GEndScanLine.h"
#include "GFillMode.h"
#include "GFont.h"
#include "GFontDatabase.h"
#include "GFontFilePool.h"
#include "GFontInfo.h"
#include "GFontRequest.h"
#include "GGraphicBundle.h"
#include "GJobAbort.h"
#include "GJoint.h"
#include "GManualDuplexFirstHalf.h"
#include "GMiterJoint.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GObjectIterator.h"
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
#include "GRasterPaint.h"
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GScanLineGraphic.h"
#include "GSpoolerProvider.h"
#include "GStartScanLine.h"
#include "GStringAttribute.h"
#include "GTTFont.h"
#include "GTextStringGraphic.h"
#include "GTintavoAttribute.h"
#include "GValueAttribute.h"
#include "PbmImage.h"
#include "PrinterFixture.h"
#include "ResidentFontMetrics.h"
#include "SfntMemoryReader.h"
#include "SfntOutlineReader.h"
#include "StandInRenderer.h"
#include "StandInSession.h"
#include "TestLanguage.h"
#include "TraceLanguage.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>

namespace renderer {

namespace {

using Kind = JobEntry::Kind;
using Points = GArrayBuffer<GPoint>;

// Registration and removal of the output provider must use the same name, so both take it from
// here.
constexpr const char* providerName = "qvjob";

// Turns the path a session passes to its channel maker into one the host can open, so `\out\a.prn`
// becomes `/out/a.prn`. Each 16-bit unit is cut to one byte, so the path is expected to hold
// single-byte characters.
std::string hostPathOf(const RWWString& systemPath)
{
    std::string out;
    for (const char16_t c : systemPath.view())
        out.push_back(c == u'\\' ? '/' : static_cast<char>(c));
    return out;
}

// Every printer of the job tool has a duplex unit installed (the installed
// option the job header and the PostScript page device read), so a
// two-sided job prints on both sides.
drvtest::PrinterDescription withDuplexUnit(drvtest::PrinterDescription d)
{
    d.optionValue204 = 1;
    d.duplexUnit = 1;
    d.duplexMaximum = 2;
    return d;
}

// What a document sheet opened on the printer starts from, as a shipped
// printer has it: every layout setting the sheet's controls write (pages per
// sheet in its group 329, the scale at 100 per cent, booklet and two-sided
// printing off), the duplex unit as the sheet sees it (308) and watermark
// definitions to choose from.
drvtest::PrinterDescription withSheetDefaults(drvtest::PrinterDescription d)
{
    // The lists on this line, the next and the watermark line replace what the profile came with,
    // whereas the device default 308 is added to those already there.
    d.documentDefaults = {{265, 0}, {253, 0}, {269, 100}, {279, 0}, {280, 0}, {289, 0}};
    d.documentDefaultGroups = {{329, {{266, 1}, {267, 0}, {268, 0}}}};
    d.deviceDefaults.emplace_back(308, 1);
    d.watermarks = {{"Draft", "DRAFT"}, {"Confidential", "CONFIDENTIAL"}};
    return d;
}

// Maps a profile name to its printer description. A name that matches none of the three tests gets
// the monochrome PCL XL printer, which is also how the Player's initial "mono-pclxl" is served;
// nothing is refused here.
drvtest::PrinterDescription profileNamed(const std::string& name)
{
    using drvtest::PrinterFixture;
    if (name == "colour-pcl5e")
        return withSheetDefaults(withDuplexUnit(PrinterFixture::colourPcl5e()));
    if (name == "postscript")
        return withSheetDefaults(withDuplexUnit(PrinterFixture::postScript()));
    // The trace printer is returned as it is, without the duplex unit and the sheet defaults the
    // others receive.
    if (name == "trace")
        return PrinterFixture::traceLog();
    return withSheetDefaults(withDuplexUnit(PrinterFixture::monochromePclXl()));
}

// Looks one level down for the first attribute with the key. Null has two meanings: no such
// attribute, or one that is not a composite. applyOverride has to tell them apart before it adds a
// group.
GAttributeComposite* directChild(GAttributeComposite& parent, std::uint32_t key)
{
    for (int i = 0; i < parent.entries(); ++i)
        if (GAttribute* a = parent.at(static_cast<std::uint32_t>(i)); a && a->key() == key)
            return dynamic_cast<GAttributeComposite*>(a) ? static_cast<GAttributeComposite*>(a) : nullptr;
    return nullptr;
}

// Replaces (or adds) the value under the key path in the settings.
void applyOverride(GAttributeComposite& settings, const JobEntry& e)
{
    // Walks all keys but the last as groups, making those that are absent, then sets the value
    // under the last key. For keys 362, 249, 323 it enters group 362, then group 249, and replaces
    // value 323 there. The key list must not be empty, because its last element is read without a
    // check.
    GAttributeComposite* group = &settings;
    for (std::size_t i = 0; i + 1 < e.keys.size(); ++i) {
        GAttributeComposite* next = directChild(*group, e.keys[i]);
        if (!next) {
            // directChild also gives null when a plain value holds the group's key. That value is
            // taken out and freed first; otherwise later lookups, which stop at the first match,
            // would find it before the new group.
            for (int k = 0; k < group->entries(); ++k)
                if (GAttribute* a = group->at(static_cast<std::uint32_t>(k)); a && a->key() == e.keys[i]) {
                    delete group->remove(a);
                    break;
                }
            next = new GAttributeComposite(e.keys[i]);
            group->append(next);
        }
        // The new group already belongs to its parent, so stepping into it leaves nothing here to
        // free.
        group = next;
    }
    const std::uint32_t key = e.keys.back();
    // The old value goes before the new one is appended, so the key stays single and a lookup from
    // the front cannot meet the outdated value. A replaced value ends up last in its group.
    for (int k = 0; k < group->entries(); ++k)
        if (GAttribute* a = group->at(static_cast<std::uint32_t>(k)); a && a->key() == key) {
            delete group->remove(a);
            break;
        }
    // Three forms of value are told apart. The flag marks a string, so a flagged text that happens
    // to read "treatment" is still stored as a string. Without the flag, "treatment" with exactly
    // six numbers makes the six-byte attribute.
    if (e.text == "treatment" && !e.flag && e.numbers.size() == 6) {
        const auto v = [&e](std::size_t i) { return static_cast<std::uint8_t>(e.numbers[i]); };
        group->append(new GTintavoAttribute(key, v(0), v(1), v(2), v(3), v(4), v(5)));
    } else if (e.flag)
        group->append(new GStringAttribute(e.text.c_str(), key));
    else
        group->append(new GValueAttribute(static_cast<std::int16_t>(e.numbers.at(0)), key));
}

// The x and y resolution of the settings' page setup (362/249); 0 when absent.
std::pair<std::int16_t, std::int16_t> resolutionOf(GAttributeComposite& settings)
{
    GAttributeComposite* pageSetup = directChild(settings, 362);
    GAttributeComposite* resolution = pageSetup ? directChild(*pageSetup, 249) : nullptr;
    // A missing group leaves the pointer null, the loop then does not run and the result is 0. If
    // just one of the two values is present, say 600 and nothing, the pair is 600 and 0, which
    // open() refuses because the two differ.
    const auto value = [resolution](std::uint32_t key) -> std::int16_t {
        for (int i = 0; resolution && i < resolution->entries(); ++i)
            if (auto* v = dynamic_cast<GValueAttribute*>(resolution->at(static_cast<std::uint32_t>(i)));
                v && v->key() == key)
                return v->value();
        return 0;
    };
    return {value(323), value(324)};
}

// Reads three consecutive numbers as red, green and blue, each cut to a byte. A pen passes 1
// because its width comes first; a solid brush passes 0. The entry must hold at least first + 3
// numbers, as nothing is checked here.
GPaint* colourPaint(const JobEntry& e, std::size_t first)
{
    return new GColorPaint(new GRGBColor(static_cast<std::uint8_t>(e.numbers[first]),
                                         static_cast<std::uint8_t>(e.numbers[first + 1]),
                                         static_cast<std::uint8_t>(e.numbers[first + 2]), 0));
}

// Takes four numbers as two corners, x and y of the one and then of the other, each cut to 16
// bits. The entry must have four numbers from `first` on.
GRect boxOf(const JobEntry& e, std::size_t first = 0)
{
    return GRect(static_cast<std::int16_t>(e.numbers[first]), static_cast<std::int16_t>(e.numbers[first + 1]),
                 static_cast<std::int16_t>(e.numbers[first + 2]),
                 static_cast<std::int16_t>(e.numbers[first + 3]));
}

// An owning holder of the entry's points from `first` on; the shapes copy
// from it.
std::unique_ptr<Points> pointsOf(const JobEntry& e, std::size_t first)
{
    // Numbers are taken in pairs and a last one without a partner is dropped. With eight numbers
    // and first = 4, numbers 4 and 5 make one point and 6 and 7 the second. The holder outlives
    // this local vector, and a caller that dereferences the result directly keeps it alive until
    // the shape's constructor has returned.
    std::vector<GPoint> points;
    for (std::size_t i = first; i + 1 < e.numbers.size(); i += 2)
        points.emplace_back(static_cast<std::int16_t>(e.numbers[i]),
                            static_cast<std::int16_t>(e.numbers[i + 1]));
    return std::unique_ptr<Points>(Points::copyOf(points.data(), static_cast<std::uint32_t>(points.size())));
}

// Numbers the driver names across all environments of the process, so two jobs on the same profile
// cannot find each other's setup. It is atomic since jobs may open at the same time without
// sharing a mutex.
std::atomic<std::uint32_t> jobCounter{0};

// True when `faceName` (one name, or names each ended by a comma) names `name`.
bool facesInclude(const RWCString& faceName, const std::string& name)
{
    const std::string_view faces = faceName.view();
    if (faces == name)
        return true;
    // Goes from comma to comma. In "A,B," the first round compares "A", the second starts at
    // position 2 and compares "B". A piece with no comma behind it ends the search as not found,
    // unless the whole text was equal above.
    for (std::size_t at = 0; at < faces.size();) {
        const std::size_t end = faces.find(',', at);
        if (end == std::string_view::npos)
            return false;
        if (faces.substr(at, end - at) == name)
            return true;
        at = end + 1;
    }
    return false;
}

// The printer's resident font named `name` at `weight`, from the device-font
// lists of its configuration (one list or a composite of lists).
std::optional<GDeviceFontDescription> residentFontNamed(GObject* lists, const std::string& name,
                                                        std::uint16_t weight)
{
    // An object that is not a font list leaves `list` null, so the loop ends at once with no
    // result. That lets the same lambda be tried on the composite itself and on its members.
    // Italic faces are passed over.
    const auto search = [&](GObject* o) -> std::optional<GDeviceFontDescription> {
        const auto* list = dynamic_cast<const GDeviceFontList*>(o);
        GDeviceFontDescription d;
        // descriptionAt fills `d` and returns 0 past the last description, which is what ends the
        // loop.
        for (std::uint32_t i = 0; list && list->descriptionAt(i, d) != 0; ++i)
            if (d.weight() == weight && d.italic() == 0 && facesInclude(d.faceName(), name))
                return d;
        return std::nullopt;
    };
    if (auto found = search(lists))
        return found;
    if (!lists || !lists->isComposite())
        return std::nullopt;
    // Calling the iterator steps it to the next member, so it has to happen before key() is read.
    // The members are searched as lists, not entered as further composites.
    std::unique_ptr<GObjectIterator> it(lists->newIterator());
    while (it && (*it)())
        if (auto found = search(it->key()))
            return found;
    return std::nullopt;
}

// The resident face nearest to `name`, which the printer lacks: one of the
// same kind (fixed pitch, serif or sans serif) and weight, else the first
// of its weight.
std::optional<GDeviceFontDescription> nearestResidentFont(GObject* lists, const std::string& name)
{
    static constexpr std::string_view bold = " Bold";
    // The weight comes from the requested name alone: 700 if it ends in " Bold", else 400. A
    // candidate must have exactly that weight, so a printer with no upright face of it yields no
    // result and the font entry is refused.
    const std::uint16_t weight = name.ends_with(bold) ? 700 : 400;
    const std::int32_t family = residentFamily(name);
    std::optional<GDeviceFontDescription> first;
    std::optional<GDeviceFontDescription> same;
    // Fills two candidates that live across all lists: `first`, the first usable face of the
    // weight, and `same`, one that also matches the kind. Finding `same` ends both this loop and
    // the walk over the lists below.
    const auto search = [&](GObject* o) {
        const auto* list = dynamic_cast<const GDeviceFontList*>(o);
        GDeviceFontDescription d;
        for (std::uint32_t i = 0; list && list->descriptionAt(i, d) != 0 && !same; ++i) {
            if (d.weight() != weight || d.italic() != 0 || d.faceName().length() == 0)
                continue;
            if (!first)
                first = d;
            // A family of 0 means the kind of the requested name is not known; nothing can then
            // match by kind and the first face of the weight is used. The comparison uses the
            // upper four bits of the description's family.
            if (family != 0 && (d.family() & 0xF0) == family)
                same = d;
        }
    };
    search(lists);
    if (lists && lists->isComposite()) {
        std::unique_ptr<GObjectIterator> it(lists->newIterator());
        while (!same && it && (*it)())
            search(it->key());
    }
    return same ? same : first;
}

// A font the printer has resident: the info names the description's face,
// weight and default symbol set, so a back-end selects the printer's font;
// the stand-in glyphs serve a back-end that sends the font instead.
GFont* residentFont(const GDeviceFontDescription& d, const std::string& face, std::int32_t points,
                    std::int16_t resolution, GRenderSession* session)
{
    constexpr std::uint32_t residentFontHandle = 0x20;
    // Converts points to dots at 72 points per inch and drops the fraction: 12 points at 300 dpi
    // give 50 dots, 10 points give 41. The clamp keeps at least one dot and stays within 16 bits.
    const auto height = static_cast<std::int16_t>(std::clamp<std::int32_t>(points * resolution / 72, 1, 32767));
    GFontInfo info{};
    info.faceName = face.c_str();
    info.xResolution = resolution;
    info.yResolution = resolution;
    info.height = height;
    // Three quarters of the height, again without the fraction, so 37 for a height of 50.
    info.ascent = static_cast<std::int16_t>(height * 3 / 4);
    info.weight = d.weight();
    info.italic = d.italic();
    info.characterSet = d.defaultSymbolSet();
    info.xScale = 1.0f;
    info.yScale = 1.0f;
    info.extraValue1 = d.fixedPitch() != 0 ? 1 : 0;
    info.averageCharWidth = StandInGlyphSource::advanceFor(height);
    info.maxCharWidth = height;
    info.firstChar = 0x20;
    info.lastChar = 0xFF;
    info.defaultChar = 0x20;
    info.breakChar = 0x20;
    GFontRequest request{};
    request.requestedWeight = d.weight();
    request.requestValue1 = d.defaultSymbolSet();
    // The printer's own widths where a metric-compatible face is known.
    std::unique_ptr<SfntGlyphSource> metrics(residentGlyphSource(face, d.weight(), height, info));
    auto* font = new GBitmapFont(residentFontHandle, info, request, session);
    if (GBitmapFontImp* imp = font->bitmapImplementation())
        imp->setGlyphSource(metrics ? static_cast<GFontGlyphSource*>(metrics.release())
                                    : new StandInGlyphSource(height));
    return font;
}

} // namespace

// Exact comparison with the list of profiles. A caller that wants to reject a misspelt name has to
// ask here, since jobPrinter turns an unknown one into the default printer.
bool isKnownProfile(const std::string& name)
{
    return std::find(std::begin(jobProfiles), std::end(jobProfiles), name) != std::end(jobProfiles);
}

// Lets code outside the Player apply a `set` entry by the same rules as a job. Entries of another
// kind, or with fewer than two keys, are silently ignored, so this way in cannot set a value at
// the top level of the settings.
void applySetting(GAttributeComposite& settings, const JobEntry& setEntry)
{
    if (setEntry.kind == Kind::set && setEntry.keys.size() >= 2)
        applyOverride(settings, setEntry);
}

// Gives out the same description that Player::open builds a job's settings from, so a caller sees
// the defaults the job will run with.
drvtest::PrinterDescription jobPrinter(const std::string& profile)
{
    return profileNamed(profile);
}

// What the session maker needs of one job, found by the key's driver name.
struct JobSetup {
    // Path of the profile's driver data file, handed to the session as it is made.
    RWWString dataFile;
    // Set for a traced job, whose output is collected in memory; null makes the channel write to a
    // file. The Player holds the same string and reads it once the session is closed.
    std::shared_ptr<std::string> sink;
    // Handed to each channel the job opens; the default is a limit no output reaches.
    std::uint64_t failAfter = UINT64_MAX;
    // Why the output file could not be made or written, in words.
    std::shared_ptr<std::string> channelFailure = std::make_shared<std::string>();
};

// Members are destroyed from the last to the first, so an owned server goes before the tables, the
// provider and the registrations it may still use. Keep the server last when adding members.
struct JobEnvironment::Impl {
    RendererRegistration renderers;
    TrueTypeRegistration trueType;
    drvtest::TestLanguageRegistration testLanguage;
    drvtest::TraceLanguageRegistration traceLanguage;
    GSpoolerProvider provider;
    // Remembers whether the registration succeeded, so that the destructor does not remove a
    // provider another environment registered under the same name.
    bool providerRegistered = false;
    // Guards the three maps below, which several jobs can read and extend at once.
    std::mutex filesMutex;
    // Driver data file by profile name. A file is written when the first job needs the profile and
    // reused by later ones.
    std::map<std::string, RWWString> dataFiles;
    // One setup per open job by driver name, added in Player::open and erased in Player::close.
    std::map<std::u16string, JobSetup> setups;
    // Platform font handles of the font files jobs named, by host path.
    std::map<std::string, std::uint32_t> fontHandles;
    // The process-wide server, shared by every job of the environment.
    std::unique_ptr<GDriverServer> server;
};

// Failures here are kept in error_ instead of thrown, and construction goes on so that the
// destructor finds its usual state. run and runFile then refuse each job with that text.
JobEnvironment::JobEnvironment(const std::string& stateDirectory)
{
    auto platform = std::make_unique<StandInPlatformFactory>(stateDirectory);
    if (!platform->usable())
        error_ = "cannot make the state folder " + stateDirectory;
    platform_ = platform.release(); // the core keeps the installed factory; deleted below
    impl_ = std::make_unique<Impl>();
    // A module of the process (the job tool links the interface module) may
    // have made the process's server already; the jobs then use that one.
    if (!GDriverServer::instance())
        impl_->server = std::make_unique<GDriverServer>();
    // The one pool of TrueType readers, published before any font is made.
    pool_ = new OutlineFontFilePool;
    GFontFilePool::setInstance(pool_);
    // registerProvider returns 0 on success.
    impl_->providerRegistered =
        GProviderRegistry::instance().registerProvider(&impl_->provider, providerName) == 0;
    // An earlier failure of the state folder is kept, as the first cause is the one to report.
    if (!impl_->providerRegistered && error_.empty())
        error_ = "cannot register the output provider";
    GFontDatabase::createLock();
    // The maker captures the plain Impl pointer and can work just as long as impl_ lives. The
    // destructor therefore destroys the server, which asks for sessions, together with impl_
    // before it deletes the platform that holds the maker.
    Impl* impl = impl_.get();
    platform_->setSessionMaker([impl](const GPrinterKey& key) -> GRenderSession* {
        // A key of another type, or a driver name without a setup, gives no session; Player::open
        // turns that null into a refusal.
        const auto* own = dynamic_cast<const StandInPrinterKey*>(&key);
        if (!own)
            return nullptr;
        // The setup is copied under the lock and used after it is released. The session is thus
        // built without holding the mutex, and erasing the table entry later does not affect it.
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
        // The lambda keeps its own copy of the setup, because a channel can be asked for long
        // after this function has returned. The shared pointers in the copy still lead to the
        // job's one sink and one failure text.
        session->setChannelMaker([setup](const RWWString& name) -> GOutputChannel* {
            auto* channel =
                setup.sink ? new StandInChannel(setup.sink) : new StandInChannel(hostPathOf(name));
            channel->failAfter(setup.failAfter);
            // The channel writes its reason into the shared string, from which Player::feed copies
            // it when a command fails.
            channel->reportFailuresTo(setup.channelFailure);
            return channel;
        });
        return session;
    });
}

// The order matters: the provider is withdrawn while the object still exists, since it is a member
// of Impl. An owned server goes with Impl, and after it the font pool and the platform factory
// that it and its sessions rely on.
JobEnvironment::~JobEnvironment()
{
    if (impl_ && impl_->providerRegistered)
        GProviderRegistry::instance().unregisterProvider(providerName);
    impl_.reset();
    GFontFilePool::destroy();
    delete platform_;
}

namespace {

// Plays one job and is not reused: once stopped it accepts no more entries. It stores references,
// so the environment, the options, the result and the maps must outlive it. What came of the job
// is left in the result.
class Player {
public:
    Player(JobEnvironment& env, const JobOptions& options, JobResult& result, std::mutex& filesMutex,
           std::map<std::string, RWWString>& dataFiles, std::map<std::u16string, JobSetup>& setups,
           std::map<std::string, std::uint32_t>& fontHandles)
        : env_(env), options_(options), result_(result), filesMutex_(filesMutex), dataFiles_(dataFiles),
          setups_(setups), fontHandles_(fontHandles)
    {
        // The bundle exists before the session does, as it belongs to the Player. A printer named
        // in the options replaces the default profile, and feed() then ignores the printer entries
        // of the text.
        bundle_ = std::make_unique<GGraphicBundle>();
        if (!options.printer.empty())
            profile_ = options.printer;
    }

    /// Plays the entries; false once the job stopped (refused or failed).
    bool feed(const std::vector<JobEntry>& entries);
    /// Ends the job (closing the session) and hands out the trace.
    void finish();
    void play(const std::vector<JobEntry>& entries)
    {
        (void)feed(entries);
        // Called whatever feed() returned, because a job that was refused or failed half way still
        // has a session to release.
        finish();
    }

private:
    // "-", an empty path and an absolute path stay as they are; other paths are taken from the
    // job's base directory. With base `/jobs`, `logo.pbm` becomes `/jobs/logo.pbm`.
    std::string pathFor(const std::string& p) const
    {
        if (p == "-" || p.empty() || p[0] == '/' || options_.baseDirectory.empty())
            return p;
        return options_.baseDirectory + '/' + p;
    }
    bool open(std::uint32_t line);
    void close();
    std::uint16_t step(const JobEntry& e);
    std::uint16_t drawShape(GCommand* shape);
    // Each command gets a bundle of its own. A pen or brush entry that comes later therefore
    // cannot change a shape that waits in an open path or has already been sent.
    GObject* stateCopy() { return new GGraphicBundle(*bundle_); }

    JobEnvironment& env_;
    const JobOptions& options_;
    JobResult& result_;
    std::mutex& filesMutex_;
    std::map<std::string, RWWString>& dataFiles_;
    std::map<std::u16string, JobSetup>& setups_;
    std::map<std::string, std::uint32_t>& fontHandles_;
    // Empty until the setup is stored; close() uses this to see whether there is one to erase.
    std::u16string driver_;
    std::uint32_t fontHandle_ = 0;
    // Fetched at the document entry and null before it, so an error earlier in the job reports no
    // output failure.
    std::shared_ptr<std::string> channelFailure_;

    std::string profile_ = "mono-pclxl";
    // Settings and DEVMODE entries in the order of the text; open() applies them in that order.
    std::vector<JobEntry> overrides_;
    std::uint32_t appFlags_ = 0;
    std::string output_;
    GDriverServer* server_ = nullptr;
    StandInRenderSession* session_ = nullptr;
    // Filled in by the server when it makes a session, and needed to give the session back.
    std::int32_t handle_ = 0;
    std::shared_ptr<std::string> sink_;
    // The current graphic state. Pen, brush, clip and similar entries change it, and it holds
    // until the next such entry.
    std::unique_ptr<GGraphicBundle> bundle_;
    std::string fontKind_ = "bitmap";
    // Dots per inch, replaced in open() by the resolution from the job's settings; font heights
    // are derived from it.
    std::int16_t resolution_ = 300;
    std::string fontFace_;
    std::int32_t fontSize_ = 12;
    std::optional<GDeviceFontDescription> residentFont_;
    bool scanOpen_ = false;
    // True from the document entry until its end or abort; close() uses it to recognise a text
    // that stopped in between.
    bool documentOpen_ = false;
    bool stopped_ = false;
    // The fonts the job has realized, by kind, face and size: a text run in
    // a font already used shares its implementation (tables, glyphs, the
    // back-ends' download records) instead of realizing it again.
    std::map<std::tuple<std::string, std::string, std::int32_t>, std::unique_ptr<GFont>> fonts_;
    GFont* realizedFont();
};

// Builds the session in a fixed order: data file, setup, session, settings, overrides, resolution
// check, job start. On a refusal it returns false and leaves the setup, and the session if there
// is one, to close(). `line` is that of the entry that made the session necessary.
bool Player::open(std::uint32_t line)
{
    if (session_)
        return true;
    // Tracing replaces the printer the job asked for, whether that came from the text or from the
    // options.
    const std::string profile = options_.trace ? std::string("trace") : profile_;
    RWWString dataFile;
    {
        // The lock is held while the file is written, so two jobs that start on one profile do not
        // both write it. A failed write is not recorded, and the next job tries again.
        std::lock_guard guard(filesMutex_);
        auto found = dataFiles_.find(profile);
        if (found == dataFiles_.end()) {
            const std::string host = env_.platform().stateDirectory() + "/" + profile + ".drv";
            const RWWString path = drvtest::TestPlatformFactory::systemPath(host);
            if (!drvtest::PrinterFixture::write(profileNamed(profile), path)) {
                result_.refusal = "cannot write the printer's driver data file";
                return false;
            }
            found = dataFiles_.emplace(profile, path).first;
        }
        dataFile = found->second;
    }
    // Gives names such as "QV postscript#7". The number keeps jobs on the same profile apart in
    // the setup table.
    const std::u16string driver = u"QV " + std::u16string(profile.begin(), profile.end()) + u"#" + [] {
        const std::string n = std::to_string(++jobCounter);
        return std::u16string(n.begin(), n.end());
    }();
    if (options_.trace)
        sink_ = std::make_shared<std::string>();
    {
        std::lock_guard guard(filesMutex_);
        // This has to precede acquireRenderSession: the session maker looks the driver name up
        // during that call and makes nothing if it is absent.
        setups_[driver] = JobSetup{dataFile, sink_, options_.failAfterBytes};
        driver_ = driver;
    }
    server_ = GDriverServer::instance();
    if (!server_) {
        result_.refusal = "no driver server";
        return false;
    }
    GRenderSession* made = server_->acquireRenderSession(new StandInPrinterKey(driver), handle_);
    session_ = dynamic_cast<StandInRenderSession*>(made);
    if (!session_) {
        // A session of an unexpected type is given back here, since session_ is then null and
        // close() would not release it.
        if (made)
            server_->releaseRenderSession(handle_);
        result_.refusal = "line " + std::to_string(line) + ": the driver server made no render session";
        return false;
    }
    session_->setHandle(static_cast<std::uint32_t>(handle_));
    session_->setApplicationFlags(appFlags_);

    const drvtest::PrinterDescription printer = profileNamed(profile);
    // The tree belongs to this function until it is handed to the session near the end, which is
    // why each refusal in between deletes it.
    GAttributeComposite* settings = drvtest::PrinterFixture::buildPrinterSettings(printer);
    drvtest::JobSettingsDescription job;
    // A job starts from the first resolution the printer lists; its own entries may still change
    // it below.
    job.resolution =
        static_cast<std::int16_t>(printer.resolutions.empty() ? 300 : printer.resolutions.front());
    drvtest::PrinterFixture::addJobSettings(*settings, job);
    // The printer's watermark definitions, which a selection in the job's
    // settings (or its DEVMODE's) names.
    if (!printer.watermarks.empty()) {
        // Puts the watermark definitions of this printer in place of any group already under the
        // key; removeByKey hands the old one over to be freed.
        delete settings->removeByKey(366);
        settings->append(drvtest::PrinterFixture::buildWatermarkGroup(printer));
        // The selection's entry index (381) and its mode (382, every page)
        // are the printer side's until a sheet sets the mode: a sheet may
        // store the name alone. No name selects none.
        GAttributeComposite* jobGroup = directChild(*settings, 364);
        // A selection that is already there is left untouched.
        if (jobGroup && !directChild(*jobGroup, 379)) {
            auto* selection = new GAttributeComposite(379);
            selection->append(new GValueAttribute(0, 382));
            selection->append(new GValueAttribute(0, 381));
            jobGroup->append(selection);
        }
    }
    // The job runs at the resolution of its settings after its own overrides;
    // the printer must have it.
    std::uint32_t resolutionLine = line;
    // Later entries win over earlier ones, also between the two kinds: a `set` after a DEVMODE
    // file changes what the file gave, while one before it can be overwritten.
    for (const JobEntry& e : overrides_) {
        if (e.kind == Kind::devMode) {
            // The reader changes the session and settings itself and returns an empty string on
            // success; other text is the reason for the refusal. Without a reader in the options,
            // a DEVMODE entry refuses the job.
            const std::string why = options_.devModeReader
                                        ? options_.devModeReader(pathFor(e.text), *session_, *settings)
                                        : std::string("this player takes no DEVMODE files");
            if (!why.empty()) {
                delete settings;
                result_.refusal = "line " + std::to_string(e.line) + ": " + e.text + ": " + why;
                return false;
            }
            continue;
        }
        applyOverride(*settings, e);
        // Keeps the line of the last entry that touched the resolution, so the refusal below
        // points there and not at the first drawing entry.
        if (e.keys.size() >= 2 && e.keys[0] == 362 && e.keys[1] == 249)
            resolutionLine = e.line;
    }
    const auto [x, y] = resolutionOf(*settings);
    // Both directions must be equal and in the printer's list. A printer that lists 300 and 600
    // takes 600 x 600 but refuses 600 x 300, because one number serves both directions from here
    // on.
    const bool listed = x == y && std::find(printer.resolutions.begin(), printer.resolutions.end(),
                                            static_cast<std::uint16_t>(x)) != printer.resolutions.end();
    if (!listed) {
        delete settings;
        result_.refusal = "line " + std::to_string(resolutionLine) + ": the printer has no resolution of " +
                          std::to_string(x) + " x " + std::to_string(y) + " dpi";
        return false;
    }
    resolution_ = x;
    session_->setResolution(resolution_);
    // The session gets two separate trees, a deep copy as document settings and the original as
    // printer settings. From the next line on the original is no longer this function's to delete.
    session_->setDocumentSettings(static_cast<GAttributeComposite*>(settings->deepCopy()));
    session_->setPrinterSettings(settings);
    // Comes last, when resolution and settings are in place.
    session_->startJob();
    return true;
}

// Works from whatever point open() or the job reached: without a setup or without a session the
// matching step is skipped.
void Player::close()
{
    if (!driver_.empty()) {
        std::lock_guard guard(filesMutex_);
        setups_.erase(driver_);
    }
    if (!session_) {
        fonts_.clear();
        return;
    }
    // A job left inside its document is aborted, so its spooled pages and
    // output go at once.
    if (documentOpen_ && session_->jobState() == 0 && session_->documentStarted() != 0) {
        (void)session_->playCommand(new GJobAbort());
        // The abort is reported as a refusal just when nothing else went wrong; an earlier refusal
        // or error is the real cause and stays.
        if (result_.refusal.empty() && result_.firstError == 0)
            result_.refusal = "the job text ends inside the document: the job was aborted";
    }
    // The fonts were made with this session, so they are dropped while it still exists, before its
    // font database is cleared and it is given back.
    fonts_.clear();
    session_->clearFontDatabase();
    server_->releaseRenderSession(handle_);
    session_ = nullptr;
}

// Returns a new font object for one text run, made from the font last selected. The first use of a
// kind, face and size realizes the font; later uses copy it.
GFont* Player::realizedFont()
{
    // A resident font counts as known just when a description was found for it. Anything else gets
    // a plain default GFont, which is not kept.
    const bool known =
        fontKind_ == "ttf" || fontKind_ == "bitmap" || (fontKind_ == "resident" && residentFont_);
    if (!known)
        return new GFont();
    // A resident face's regular and bold share the name the job gave less " Bold".
    std::string face = fontKind_ == "ttf"        ? std::to_string(fontHandle_)
                       : fontKind_ == "resident" ? fontFace_ + '\n' + std::to_string(residentFont_->weight())
                                                 : fontFace_;
    // The resolution need not be part of the key: it is fixed once the session is open, and the
    // map is emptied when the session closes.
    auto key = std::make_tuple(fontKind_, std::move(face), fontSize_);
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        GFont* made = nullptr;
        if (fontKind_ == "ttf") {
            made = makeTrueTypeFont(fontHandle_, env_.fontFilePool().fontBytes(fontHandle_), fontSize_,
                                    resolution_, session_);
        } else if (fontKind_ == "bitmap") {
            // Adding 36, half of 72, rounds to the nearest dot: 10 points at 300 dpi are 41.67
            // dots and become 42, where residentFont drops the fraction. The 64-bit product keeps
            // a large size from overflowing before the clamp.
            made = makeBitmapFont(static_cast<std::int16_t>(std::clamp<std::int64_t>(
                                      (fontSize_ * std::int64_t{resolution_} + 36) / 72, 1, 32767)),
                                  resolution_, session_);
        } else {
            made = residentFont(*residentFont_, fontFace_, fontSize_, resolution_, session_);
        }
        found = fonts_.emplace(std::move(key), std::unique_ptr<GFont>(made)).first;
    }
    // A handle of its own on the shared implementation (the run owns it).
    return static_cast<GFont*>(found->second->copy());
}

// Inside an open path the shape joins the path and nothing is sent yet, so the result is 0; its
// status shows when the outermost path ends. Otherwise it goes straight to the session. Either way
// the caller gives the shape away.
std::uint16_t Player::drawShape(GCommand* shape)
{
    if (session_->pathLevel() > 0 && session_->currentPath()) {
        session_->currentPath()->append(shape);
        return 0;
    }
    return session_->sendCommand(shape);
}

// Carries out one entry on the open session and returns the status of its command, 0 for success.
// Problems with the job itself, such as an unreadable image, return 0 as well and set the refusal
// text, so the caller must look at that first.
std::uint16_t Player::step(const JobEntry& e)
{
    const auto& n = e.numbers;
    switch (e.kind) {
    case Kind::printer:
    case Kind::set:
    case Kind::appflags:
    case Kind::output:
    case Kind::devMode:
        return 0; // taken before the session opened
    // The entry's status does not depend on how many copies the session granted.
    case Kind::copies: {
        std::int16_t granted = 0;
        session_->setCopyCount(static_cast<std::int16_t>(n[0]), granted);
        return 0;
    }
    case Kind::document: {
        // Where the output goes is decided in order: a trace uses "-", then the path in the
        // options as given, then the job's output entry resolved against the base directory, and
        // "-" if none is set.
        std::string out = options_.trace                 ? std::string("-")
                          : !options_.outputPath.empty() ? options_.outputPath
                          : output_.empty()              ? std::string("-")
                                                         : pathFor(output_);
        if (!options_.trace && out != "-")
            result_.outputPath = out;
        documentOpen_ = true;
        {
            // The failure text is shared, so the pointer stays good after the setup is erased; the
            // lock is needed for the lookup alone.
            std::lock_guard guard(filesMutex_);
            if (const auto found = setups_.find(driver_); found != setups_.end())
                channelFailure_ = found->second.channelFailure;
        }
        const std::u16string name(e.text.begin(), e.text.end());
        // This just notes the document as pending. It starts when something needs it, for instance
        // at the end of a page.
        session_->setDocumentPending(RWWString(name), drvtest::TestPlatformFactory::systemPath(out));
        return 0;
    }
    case Kind::page:
        session_->setPagePending(1);
        return 0;
    case Kind::endPage: {
        // A page without any drawing has not started yet, nor perhaps has its document. Both are
        // started here so that the blank page still comes out; a failure at either step is
        // returned and the page end is not sent.
        std::uint16_t status = session_->ensureDocumentStarted();
        if (status == 0)
            status = session_->startPendingPage();
        return status ? status : session_->playCommand(session_->createPageEnd());
    }
    case Kind::firstHalf:
        return session_->playCommand(new GManualDuplexFirstHalf());
    case Kind::endDocument:
        // Cleared before the command runs, so close() does not send an abort after the end, even
        // if the end failed. The abort entry below does the same.
        documentOpen_ = false;
        return session_->playCommand(session_->createDocumentEnd());
    case Kind::abort:
        documentOpen_ = false;
        return session_->playCommand(new GJobAbort());
    case Kind::pen:
        // Number 0 is the width and the colour follows from number 1.
        bundle_->setPen(new GPen(static_cast<std::int16_t>(n[0]), colourPaint(e, 1), GGraphicBundle::penKey));
        return 0;
    case Kind::noPen:
        bundle_->setPen(new GNoPen(GGraphicBundle::penKey));
        return 0;
    case Kind::brush:
        if (e.text2 == "pattern") {
            GBitmap tile;
            // On failure the current brush stays as it was, and the refusal stops the job.
            if (const std::string why = readPbmFile(pathFor(e.text), tile, PbmPalette::withPalette); !why.empty()) {
                result_.refusal = "line " + std::to_string(e.line) + ": " + why;
                return 0;
            }
            // The second flag marks the pattern transparent.
            bundle_->setBrush(new GBrush(new GRasterPaint(tile, 0, e.bare ? 1 : 0), GGraphicBundle::brushKey));
            return 0;
        }
        bundle_->setBrush(new GBrush(colourPaint(e, 0), GGraphicBundle::brushKey));
        return 0;
    case Kind::noBrush:
        bundle_->setBrush(new GNoBrush(GGraphicBundle::brushKey));
        return 0;
    case Kind::rop:
        bundle_->setRasterOperation(
            new GRasterOperation(static_cast<std::uint16_t>(n[0]), 0, GGraphicBundle::rasterOperationKey));
        return 0;
    case Kind::fill:
        bundle_->setFillMode(new GFillMode(n[0], GGraphicBundle::fillModeKey));
        return 0;
    case Kind::cap:
        bundle_->setCap(new GCap(n[0], GGraphicBundle::capKey));
        return 0;
    case Kind::join:
        // Join 0 is a miter and needs the extra value in `e.real`; the other joins are described
        // by their number alone.
        if (n[0] == 0)
            bundle_->setJoint(new GMiterJoint(e.real, GGraphicBundle::jointKey));
        else
            bundle_->setJoint(new GJoint(n[0], GGraphicBundle::jointKey));
        return 0;
    case Kind::clipRect:
        bundle_->setClip(new GClipToSingleRectangle(boxOf(e), 0, 0, GGraphicBundle::clipKey));
        return 0;
    case Kind::clipPage:
        bundle_->setClip(new GClipToPage(GGraphicBundle::clipKey));
        return 0;
    case Kind::clipPath:
        // The session gives the clip to its own graphic bundle; the shapes
        // carry ours, so the clip is taken over from there. Saving changes
        // no clip.
        if (session_->clipToPath(1, n[0]) != 0 && n[0] != 0)
            if (const GGraphicBundle* held = session_->heldGraphicBundle(); held && held->clip())
                bundle_->setClip(static_cast<GAttribute*>(held->clip()->copy()));
        return 0;
    case Kind::rect:
        return drawShape(new GRectangleGraphic(boxOf(e), stateCopy(), 0));
    case Kind::ellipse:
        return drawShape(new GEllipseGraphic(boxOf(e), 2, stateCopy(), 0));
    case Kind::roundRect:
        // The box uses numbers 0 to 3, so the points of this shape and of arc, chord and pie start
        // at number 4.
        return drawShape(new GRoundedRectangleGraphic(boxOf(e), *pointsOf(e, 4), stateCopy(), 0));
    case Kind::arc:
        return drawShape(new GArcGraphic(boxOf(e), *pointsOf(e, 4), 2, stateCopy(), 0));
    case Kind::chord:
        return drawShape(new GChordGraphic(boxOf(e), *pointsOf(e, 4), 2, stateCopy(), 0));
    case Kind::pie:
        return drawShape(new GPieGraphic(boxOf(e), *pointsOf(e, 4), 2, stateCopy(), 0));
    case Kind::polyline:
        return drawShape(new GPolyLineGraphic(*pointsOf(e, 0), stateCopy(), 0));
    case Kind::polygon:
        return drawShape(new GPolygonGraphic(*pointsOf(e, 0), stateCopy(), 0));
    case Kind::bezier:
        return drawShape(new GPolyBezierGraphic(*pointsOf(e, 0), stateCopy(), 0));
    case Kind::polylineTo:
        return drawShape(new GPolyLineToGraphic(*pointsOf(e, 0), stateCopy(), 0));
    case Kind::bezierTo:
        return drawShape(new GPolyBezierToGraphic(*pointsOf(e, 0), stateCopy(), 0));
    case Kind::pathBegin:
        session_->beginPath();
        return 0;
    case Kind::pathEnd:
        // An end with no path open is ignored and counts as success.
        if (session_->pathLevel() == 0)
            return 0;
        {
            // The outermost path is drawn with the graphic state of its end,
            // as the application left it; the shapes inside only add figures.
            if (session_->pathLevel() == 1 && session_->currentPath())
                session_->currentPath()->setState(stateCopy());
            // Ending an inner path draws nothing, so the counter does not move and 0 is returned.
            // When it does move, a path was drawn and its status is the result; reading the status
            // without this test could repeat that of an earlier path.
            const std::int32_t before = session_->completedPaths();
            session_->endPath(n[0]);
            return session_->completedPaths() != before ? session_->lastPathStatus() : 0;
        }
    case Kind::scanStart:
        scanOpen_ = true;
        return session_->sendCommand(new GStartScanLine(stateCopy(), 0));
    case Kind::scan: {
        // Point 0 carries the row; each further point is a run.
        std::vector<std::int32_t> pts{0, n[0]};
        pts.insert(pts.end(), n.begin() + 1, n.end());
        // A temporary entry, so that pointsOf can do the pairing here as well.
        JobEntry row;
        row.numbers = std::move(pts);
        return session_->sendCommand(new GScanLineGraphic(*pointsOf(row, 0), stateCopy(), 0));
    }
    case Kind::scanEnd:
        scanOpen_ = false;
        return session_->sendCommand(new GEndScanLine(stateCopy(), 0));
    case Kind::image: {
        GBitmap image;
        if (const std::string why = readPbmFile(pathFor(e.text), image, e.bare ? PbmPalette::bare : PbmPalette::withPalette); !why.empty()) {
            result_.refusal = "line " + std::to_string(e.line) + ": " + why;
            return 0;
        }
        // The source is given as a corner and a size, so 10, 20, 30, 40 becomes the rectangle from
        // (10,20) to (40,60). The destination in numbers 4 to 7 is given as two corners and used
        // directly.
        const GRect source(static_cast<std::int16_t>(n[0]), static_cast<std::int16_t>(n[1]),
                           static_cast<std::int16_t>(n[0] + n[2]), static_cast<std::int16_t>(n[1] + n[3]));
        const GRect destination = boxOf(e, 4);
        if (e.flag)
            return session_->sendCommand(
                new GPreScaledRasterGraphic(image, stateCopy(), source, destination, GBitmap()));
        return session_->sendCommand(new GRasterGraphic(image, stateCopy(), source, destination, GBitmap()));
    }
    case Kind::font:
        // The entry selects a font without realizing it; that waits for the first text run in it.
        fontKind_ = e.text;
        fontFace_ = e.text2;
        fontSize_ = n[0];
        if (fontKind_ == "resident") {
            // "NAME Bold" asks for the bold face of NAME.
            static constexpr std::string_view bold = " Bold";
            GObject* lists = session_->configuration()
                                 ? session_->configuration()->findByKey(GPrinterLanguage::deviceFontListKey)
                                 : nullptr;
            // The full name is tried first at regular weight, so a face whose own name ends in "
            // Bold" is found before the suffix is read as a weight.
            residentFont_ = residentFontNamed(lists, fontFace_, 400);
            // The length test keeps a name that consists of the suffix alone from being cut down
            // to nothing.
            if (!residentFont_ && fontFace_.size() > bold.size() && fontFace_.ends_with(bold)) {
                fontFace_.resize(fontFace_.size() - bold.size());
                residentFont_ = residentFontNamed(lists, fontFace_, 700);
            }
            if (!residentFont_) {
                // As the platform's font mapper would: the nearest face the printer has.
                residentFont_ = nearestResidentFont(lists, e.text2);
                if (!residentFont_) {
                    result_.refusal =
                        "line " + std::to_string(e.line) + ": the printer has no resident font " + e.text2;
                    return 0;
                }
                // A description may carry several names separated by commas; the first is used, so
                // "A,B," gives "A". A name without a comma is taken whole.
                const std::string_view names = residentFont_->faceName().view();
                fontFace_ = std::string(names.substr(0, names.find(',')));
                // A replaced font is a warning and the job goes on; it is refused just when there
                // is no nearest face either.
                std::cerr << "line " << e.line << ": the printer has no resident font " << e.text2
                          << "; printing it in " << fontFace_ << "\n";
            }
            return 0;
        }
        if (fontKind_ == "ttf") {
            const std::string path = pathFor(fontFace_);
            // Held while the file is read and registered, so jobs that name the same file at once
            // end up with one handle. An unreadable file is not recorded and is tried again by the
            // next job.
            std::lock_guard guard(filesMutex_);
            auto found = fontHandles_.find(path);
            if (found == fontHandles_.end()) {
                FontBytes bytes = readFontFile(path);
                if (!bytes || bytes->empty()) {
                    result_.refusal =
                        "line " + std::to_string(e.line) + ": cannot read the font file " + path;
                    return 0;
                }
                // Handles count up from 0x100 by the number of files known so far, so the third
                // file gets 0x102. This keeps them distinct as long as entries are not removed
                // from the map.
                const auto handle = static_cast<std::uint32_t>(0x100 + fontHandles_.size());
                env_.fontFilePool().registerFont(handle, std::move(bytes));
                found = fontHandles_.emplace(path, handle).first;
            }
            fontHandle_ = found->second;
        }
        return 0;
    case Kind::text:
    case Kind::textPositions: {
        GFont* font = realizedFont();
        const auto count = static_cast<std::uint16_t>(e.text.size());
        if (e.kind == Kind::text) {
            // Wide encodings take one 16-bit code per character of the text.
            std::vector<std::uint16_t> wide(e.text.begin(), e.text.end());
            // Going through an unsigned byte matters where char is signed: 0xE9 must become
            // 0x00E9, but would be extended to 0xFFE9 otherwise.
            for (std::size_t i = 0; i < wide.size(); ++i)
                wide[i] = static_cast<std::uint8_t>(e.text[i]);
            // The encoding in number 0 decides which form of the text is passed: the widened codes
            // or the bytes as they are.
            const bool isWide = GTextStringGraphic::codeKind(n[0]) == GCodeTable::wideCodes;
            auto* run = new GTextStringGraphic(
                font, n[0], isWide ? static_cast<const void*>(wide.data()) : e.text.data(), nullptr, count,
                GPoint(static_cast<std::int16_t>(n[1]), static_cast<std::int16_t>(n[2])), nullptr,
                stateCopy());
            // The data pointer leads into the local vector or the job entry, while the run may
            // wait in a path or in the session. It therefore has to hold its data itself before it
            // is passed on.
            run->ownData();
            return drawShape(run);
        }
        auto* codes = new std::uint16_t[count];
        for (std::uint16_t i = 0; i < count; ++i)
            codes[i] = static_cast<std::uint8_t>(e.text[i]);
        std::vector<GPoint> positions;
        // Number 0 is the encoding, so the positions start at number 1. Codes and positions share
        // one count, so the entry must bring a position for each character of its text.
        for (std::size_t i = 1; i + 1 < n.size(); i += 2)
            positions.emplace_back(static_cast<std::int16_t>(n[i]), static_cast<std::int16_t>(n[i + 1]));
        return drawShape(new GTextStringGraphic(font, codes, 1, n[0], positions.data(), count, stateCopy()));
    }
    case Kind::passThrough:
        // The length is passed in 16 bits, so the bytes of one entry must number fewer than 65536.
        return session_->sendPassThrough(e.bytes.data(), static_cast<std::uint16_t>(e.bytes.size()),
                                         static_cast<std::uint16_t>(n[0]), 0, 0, 1);
    }
    return 0;
}

// Works in two phases. Until there is a session, setup entries are stored; the first entry of
// another kind opens the session and is then played itself. It can be called repeatedly with
// further parts of a job, and the phase carries over between calls.
bool Player::feed(const std::vector<JobEntry>& entries)
{
    // After a stop, further parts are turned away, so nothing is played behind a failed entry.
    if (stopped_)
        return false;
    for (const JobEntry& e : entries) {
        if (!session_) {
            switch (e.kind) {
            case Kind::printer:
                if (options_.printer.empty())
                    profile_ = e.text;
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
            default:
                // The entry that caused the opening is not used up by it and goes on to step()
                // below.
                if (!open(e.line)) {
                    stopped_ = true;
                    return false;
                }
            }
        } else if (e.kind == Kind::printer || e.kind == Kind::set || e.kind == Kind::appflags ||
                   e.kind == Kind::output || e.kind == Kind::devMode) {
            // open() has already used the stored setup, so such an entry could no longer take
            // effect; it is refused rather than ignored.
            result_.refusal = "line " + std::to_string(e.line) + ": " + jobEntryName(e.kind) +
                              " must come before the job's first drawing entry";
            stopped_ = true;
            return false;
        }
        const std::uint16_t status = step(e);
        // Looked at before the status, since step() returns 0 when it refuses an entry.
        if (!result_.refusal.empty()) {
            stopped_ = true;
            return false;
        }
        if (status != 0) {
            result_.firstError = status;
            result_.errorLine = e.line;
            // Present once the document entry was seen; it adds the output's own words to the bare
            // status number and stays empty if the output was not the cause.
            if (channelFailure_)
                result_.failure = *channelFailure_;
            stopped_ = true;
            return false;
        }
    }
    return true;
}

// Closing comes first because an abort or the release of the session may still write to the sink;
// the trace is copied when that is done.
void Player::finish()
{
    close();
    if (sink_)
        result_.trace = *sink_;
}

} // namespace

JobResult JobEnvironment::run(const std::string& text, const JobOptions& options)
{
    JobResult result;
    // An environment that could not be set up plays nothing.
    if (!error_.empty()) {
        result.refusal = error_;
        return result;
    }
    // The whole text is parsed before anything is played, so an error on its last line still keeps
    // the first page from being printed.
    JobText job = readJobText(text);
    if (!job.error.empty()) {
        result.refusal = job.error;
        return result;
    }
    Player player(*this, options, result, impl_->filesMutex, impl_->dataFiles, impl_->setups,
                  impl_->fontHandles);
    player.play(job.entries);
    // Taken after play() has closed the session, so that files removed on closing do not count as
    // left behind.
    result.leftTemporaryFiles = platform_->tempHostFiles();
    return result;
}

// Does the work of run() for a job in a file without holding all its entries in memory, at the
// price of reading the file twice.
JobResult JobEnvironment::runFile(const std::string& path, const JobOptions& options)
{
    JobResult result;
    if (!error_.empty()) {
        result.refusal = error_;
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.refusal = "cannot read " + path;
        return result;
    }
    // The whole text is checked first, so a refused job plays nothing; then
    // it is read again and played a page at a time.
    std::vector<JobEntry> entries;
    {
        JobTextStream check(in);
        while (check.next(entries)) {
        }
        if (!check.error().empty()) {
            result.refusal = check.error();
            return result;
        }
    }
    // The first pass ran to the end and left the stream in a failed state, in which seekg would
    // not move it; the state has to be cleared first.
    in.clear();
    in.seekg(0);
    Player player(*this, options, result, impl_->filesMutex, impl_->dataFiles, impl_->setups,
                  impl_->fontHandles);
    JobTextStream text(in);
    // The entries are played as they are read, and a false from feed() ends the reading too.
    while (text.next(entries) && player.feed(entries)) {
    }
    // A refusal by the player is kept, as it came first.
    if (!text.error().empty() && result.refusal.empty())
        result.refusal = text.error(); // the file changed while it was played
    // Needed on this path as well, whether the loop ended with the text or with a stop, since it
    // releases the session and fills in the trace.
    player.finish();
    result.leftTemporaryFiles = platform_->tempHostFiles();
    return result;
}

} // namespace renderer
