/*
 * Turns a print job into PJL: a header with the job's settings before the page data, a panel line
 * between the halves of a manual duplex job, and a trailer at the end. process passes four kinds
 * of command to the visit methods, hands other commands back untouched, and wraps a nonzero visit
 * code in a GErrorCommand. At document start the channel is opened and buildHeader runs small
 * section functions that read the document state and the configuration and append to one Header.
 * buildHeader also stores the job name that buildTrailer repeats, so the header has to be built
 * first. documentStart_ holds the start command of a channel this object owns and goes into each
 * GJobChannel::release.
 */
#include "GPJL.h"

#include "GAttributeComposite.h"
#include "GCommand.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDirectMember.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GJobAbort.h"
#include "GJobChannel.h"
#include "GManualDuplexFirstHalf.h"
#include "GMedia.h"
#include "GOSFactory.h"
#include "GObjectIterator.h"
#include "GOutputChannel.h"
#include "GPJLText.h"
#include "GPaperHandlingDevice.h"
#include "GPaperSizeCode.h"
#include "GRangeAttribute.h"
#include "GRenderSession.h"
#include "GSelectionString.h"
#include "GSettingKeys.h"
#include "GStateSharing.h"
#include "GStoredFields.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "GValueAttribute.h"
#include "MPersistentAssociation.h"

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <utility>

GOBJECT_DEFINE(GPJL)

namespace {

// The PJL escape sequence that leaves the current printer language; the printer reads PJL commands
// after it. It opens the header and the panel message, and stands on both sides of the end-of-job
// line.
constexpr const char* uel = "\x1b%-12345X";
constexpr const char* lineEnd = "\r\n";
constexpr const char* quote = "\"";

// A dynamic_cast of null gives null, so a missing member and a member of another type both come
// back as no value. The section functions rely on this to chain lookups without testing each step.
std::optional<std::int16_t> valueOf(const GObject* object)
{
    if (auto* v = dynamic_cast<const GValueAttribute*>(object))
        return v->value();
    if (auto* r = dynamic_cast<const GRangeAttribute*>(object))
        return r->value();
    return std::nullopt;
}

// The pointer leads into the attribute itself and is valid only as long as that attribute lives
// and is unchanged.
const RWCString* textOf(const GObject* object)
{
    if (auto* s = dynamic_cast<const GStringAttribute*>(object))
        return &s->value();
    if (auto* s = dynamic_cast<const GSelectionString*>(object))
        return &s->text();
    return nullptr;
}

// The text an association list pairs with a value attribute holding `value`.
const RWCString* associatedText(const GObject* list, std::int16_t value)
{
    // A missing table and a table that is a single object are treated like a table without the
    // value.
    if (!list || !list->isComposite())
        return nullptr;
    std::unique_ptr<GObjectIterator> it(list->newIterator());
    while (it && (*it)()) {
        auto* entry = dynamic_cast<MPersistentAssociation*>(it->key());
        if (!entry)
            continue;
        // The first entry with the value decides. If its partner is not a text the answer is null,
        // and later entries with the same value are not tried.
        if (std::optional<std::int16_t> v = valueOf(entry->key()); v && *v == value)
            return textOf(entry->value());
    }
    return nullptr;
}

std::string decimal(std::int32_t value)
{
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion always fits
    // and its error code can be ignored.
    std::array<char, 16> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    return std::string(buffer.data(), end);
}

// Pads one leading zero for values from 0 to 9: 7 gives 07, 30 stays 30. Callers pass no negative
// offset here, since dateAndTime splits off the sign first.
std::string twoDigits(std::int32_t value)
{
    return value < 10 ? "0" + decimal(value) : decimal(value);
}

// A name from outside: what of it a quoted string can carry.
std::string carriedName(const RWCString* text)
{
    return text ? GPJLText::carried(std::string_view(text->data(), text->length())) : std::string();
}

// All or nothing: a text that fails the check becomes empty instead of being cut down, unlike in
// carriedName. It serves for names and keys that would mean something else if characters were
// dropped.
std::string accepted(const RWCString* text)
{
    if (!text || !GPJLText::isAcceptable(std::string_view(text->data(), text->length())))
        return {};
    return std::string(text->data(), text->length());
}

// Collects the header text in the order of the calls. setting and command add the PJL prefix and
// the line end themselves, so their callers pass neither; raw adds the bytes as they come.
class Header {
public:
    void setting(const std::string& text) { bytes_ += "@PJL SET " + text + lineEnd; }
    void command(const std::string& text) { bytes_ += "@PJL " + text + lineEnd; }
    void raw(const std::string& text) { bytes_ += text; }
    const std::string& bytes() const noexcept { return bytes_; }

private:
    std::string bytes_;
};

// The panel line of settings 800 (text) and 801 (wait for the operator);
// false when `settings` has no text.
bool displayLine(Header& h, const GObject* settings)
{
    const RWCString* display = textOf(directMember(settings, SettingKey::panelText));
    if (!display)
        return false;
    // Three cases: without setting 801 the line is a ready message; with it the line is an
    // operator message, unless its value can be read and is 0. A member that holds no number
    // therefore still asks for the operator.
    const std::optional<std::int16_t> operatorMessage =
        valueOf(directMember(settings, SettingKey::panelWait));
    const bool opmsg =
        directMember(settings, SettingKey::panelWait) && (!operatorMessage || *operatorMessage != 0);
    h.command(std::string(opmsg ? "OPMSG DISPLAY = " : "RDYMSG DISPLAY = ") + quote + carriedName(display) +
              quote);
    return true;
}

// The paper upright, in decipoints: a landscape medium carries it turned.
void paperDimensions(Header& h, const GMedia& medium)
{
    // Example: a medium of 6600 by 5100 dots at 600 dpi and orientation 90 is exchanged to 5100 by
    // 6600, which gives PAPERWIDTH=6120 and PAPERLENGTH=7920 (8.5 by 11 inches at 720 decipoints
    // per inch).
    std::int32_t width = medium.size().x(), length = medium.size().y();
    if (medium.orientation() == 90 || medium.orientation() == 270)
        std::swap(width, length);
    const auto decipoints = [](std::int32_t dots, std::int32_t resolution) {
        // The product is formed in 64 bits because dots times 720 passes the 32-bit range from
        // about 2.98 million dots on. A resolution of 0 or less yields 0, which suppresses both
        // lines below.
        return resolution > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(dots) * 720 / resolution) : 0;
    };
    // The resolutions change places together with the sizes: after the exchange the width counts
    // dots that were laid out along y, so it has to be divided by the y resolution.
    const std::int32_t w = decipoints(width, medium.orientation() == 90 || medium.orientation() == 270
                                                 ? medium.yResolution()
                                                 : medium.xResolution());
    const std::int32_t l = decipoints(length, medium.orientation() == 90 || medium.orientation() == 270
                                                  ? medium.xResolution()
                                                  : medium.yResolution());
    // Both lines are written or neither, so the printer never gets a width without a length.
    if (w <= 0 || l <= 0)
        return;
    h.setting("PAPERWIDTH=" + decimal(w));
    h.setting("PAPERLENGTH=" + decimal(l));
}

// Without a language name the printer chooses the language itself.
void languageLine(Header& h, const GObject* state)
{
    if (const RWCString* language = textOf(directMember(state, SettingKey::languageName)))
        if (const std::string name = accepted(language); !name.empty())
            h.command("ENTER LANGUAGE=" + name);
}

// What the sections of a job header read: the document's settings and the
// printer's configuration.
struct HeaderSource {
    // Not const, because finisherSettings writes a value back into the settings. Both pointers are
    // borrowed for the time the header is built.
    GAttribute* settings;
    GConfiguration* configuration;
    std::optional<std::int16_t> value(std::uint32_t key) const { return valueOf(directMember(settings, key)); }
    const RWCString* text(std::uint32_t key) const { return textOf(directMember(settings, key)); }
    // Null without a configuration, so sections that depend on a printer table leave out their
    // lines.
    GObject* configured(std::uint32_t key) const
    {
        return configuration ? configuration->findByKey(key) : nullptr;
    }
};

void copiesAndRetention(Header& h, const HeaderSource& src)
{
    // A count of 1 or less writes no QTY line.
    if (auto copies = src.value(SettingKey::jobCopies); copies && *copies > 1)
        h.setting("QTY=" + decimal(*copies));

    // The raw text of setting 240 is the printer configuration's own PJL.
    if (const RWCString* raw = src.text(SettingKey::pjlText))
        h.raw(std::string(raw->data(), raw->length()));

    if (auto retention = src.value(SettingKey::resolutionEnhancement); retention && *retention >= 0) {
        static constexpr std::array<const char*, 5> names = {"OFF", "LIGHT", "MEDIUM", "DARK", "ON"};
        h.setting(std::string("RET=") + (*retention < 5 ? names[*retention] : ""));
    }
}

// Without a duplex unit every sheet is printed on one side (manual duplex
// turns the stack by hand): the header says what happens.
void duplexSettings(Header& h, std::int16_t duplex, bool unit)
{
    // Example: value 2 with a unit gives DUPLEX=ON and BINDING=LONGEDGE; the same value without a
    // unit gives DUPLEX=OFF and no binding line. Values other than 0, 1 and 2 write nothing, which
    // leaves the printer's own setting in force.
    if (duplex == 0 || ((duplex == 1 || duplex == 2) && !unit)) {
        h.setting("DUPLEX=OFF");
    } else if (duplex == 1 || duplex == 2) {
        h.setting("DUPLEX=ON");
        h.setting(duplex == 1 ? "BINDING=SHORTEDGE" : "BINDING=LONGEDGE");
    }
}

// Date and time from the platform's local clock.
void dateAndTime(Header& h, const HeaderSource& src)
{
    if (auto dateTime = src.value(SettingKey::dateTime); dateTime && *dateTime == 1) {
        GOSFactory::DateTimeRecord first;
        GOSFactory::DateTimeRecord second;
        std::int16_t offset = 0;
        GOSFactory* platform = GOSFactory::instance();
        if (platform && platform->getLocalDateTime(first, second, offset) != 0) {
            const auto& w = first.words;
            h.setting("DATE=" + decimal(w[2]) + "-" + decimal(w[1]) + "-" + decimal(w[0]));
            // The sign is written separately, so the hours and minutes are taken from the absolute
            // value. An offset of -90 gives 90 minutes and the text (GMT-01:30); an offset of 0 is
            // written with a minus sign. The widening makes -32768 negatable.
            const std::int32_t minutes = offset > 0 ? offset : -static_cast<std::int32_t>(offset);
            h.setting(std::string("TIME=(GMT") + (offset > 0 ? "+" : "-") + twoDigits(minutes / 60) + ":" +
                      twoDigits(minutes % 60) + ")" + twoDigits(w[3]) + ":" + twoDigits(w[4]));
        }
    }
}

void cleaningAndEconomy(Header& h, const HeaderSource& src)
{
    if (auto cleaning = src.value(SettingKey::cleaning))
        h.setting(std::string("CLEANING=") + (*cleaning != 0 ? "ON" : "OFF"));

    if (auto economy = src.value(SettingKey::economyMode)) {
        // Values other than 0 and 1 write no line, whereas the cleaning value above treats
        // whatever is not 0 as on.
        if (*economy == 0)
            h.setting("ECONOMODE=OFF");
        else if (*economy == 1)
            h.setting("ECONOMODE=ON");
    }
}

// An installed optional output device names the upper bins.
void outputBin(Header& h, const HeaderSource& src)
{
    if (auto bin = src.value(SettingKey::outputBin)) {
        // Stays 2 when the configuration lists no installed optional output device. The first such
        // device in the list replaces it, and bins 2 and 3 then get their names from its selected
        // id.
        std::int32_t deviceId = 2;
        if (GObject* devices = src.configured(SettingKey::paperHandlingDevices);
            devices && devices->isComposite()) {
            std::unique_ptr<GObjectIterator> it(devices->newIterator());
            while (it && (*it)()) {
                auto* device = dynamic_cast<GPaperHandlingDevice*>(it->key());
                if (device && device->isOptional() && device->isInstalled() &&
                    device->type() == GPaperHandlingDevice::outputDevice) {
                    deviceId = device->selectedId();
                    break;
                }
            }
        }
        const bool deviceFlag = deviceId == 2;
        std::string name;
        switch (*bin) {
        case 1:
            name = "UPPER";
            break;
        case 2:
            // Example: with device id 2, bin 2 is OPTIONALOUTBIN1 and bin 3 is OPTIONALOUTBIN7;
            // with another id they are LOWER and OPTIONALOUTBIN2.
            name = deviceFlag ? "OPTIONALOUTBIN1" : "LOWER";
            break;
        case 3:
            name = deviceId == 2 ? "OPTIONALOUTBIN7" : "OPTIONALOUTBIN2";
            break;
        case 4:
            name = "OPTIONALOUTBIN2";
            break;
        case 5:
            name = "HCO-D";
            break;
        case 6:
            name = "HCO-U";
            break;
        default:
            // The numbering continues after the named bins with an offset of 5, so bin 8 becomes
            // OPTIONALOUTBIN3.
            name = "OPTIONALOUTBIN" + decimal(*bin - 5);
            break;
        }
        h.setting("OUTBIN=" + name);
    }
}

void stapling(Header& h, const HeaderSource& src)
{
    if (auto staple = src.value(SettingKey::stapling)) {
        const std::optional<std::int16_t> option = src.value(SettingKey::stapleOption);
        if (*staple != 0) {
            h.setting("FINISH=STAPLE");
            if (option) {
                static constexpr std::array<const char*, 7> names = {"DEFAULT", "ONE", "ONEANGLED", "TWO",
                                                                     "THREE",   "SIX", "CUSTOM"};
                h.setting(std::string("STAPLEOPTION=") + (*option >= 0 && *option < 7 ? names[*option] : ""));
            }
        } else {
            h.setting("FINISH=NONE");
            // An option of 7 keeps the STAPLEOPTION line out when nothing is stapled; a missing
            // option does the same.
            if (option && *option != 7)
                h.setting("STAPLEOPTION=NONE");
        }
    }
}

void finisherSettings(Header& h, const HeaderSource& src)
{
    if (GObject* finisherMember = directMember(src.settings, SettingKey::binding)) {
        const std::optional<std::int16_t> finisher = valueOf(finisherMember);
        if (finisher && *finisher == 1) {
            h.setting("FINISH=ON");
            h.setting("FINISHERTYPE=THERMALBINDER");
            h.setting("FINISHEROPTION=REGULARBIND");
        } else if (finisher && *finisher == 3) {
            h.setting("FINISH=NONE");
            // Value 3 is used up here: it is set to 0 in the document's own settings, so a later
            // header built from the same settings writes no finisher line for it. The two casts
            // cover the two attribute types valueOf can read.
            if (auto* v = dynamic_cast<GValueAttribute*>(finisherMember))
                v->setValue(0);
            else if (auto* r = dynamic_cast<GRangeAttribute*>(finisherMember))
                r->setValue(0);
        }
    }
}

void pageProtect(Header& h, const HeaderSource& src)
{
    if (auto protect = src.value(SettingKey::pageProtect); protect && *protect >= 0) {
        static constexpr std::array<const char*, 6> names = {"ON", "AUTO", "OFF", "LETTER", "LEGAL", "A4"};
        // Negative values write nothing, and values above the table's end fall back to AUTO.
        h.setting(std::string("PAGEPROTECT=") + (*protect < 6 ? names[*protect] : "AUTO"));
    }
}

void paperSettings(Header& h, const HeaderSource& src)
{
    if (GObject* paper = directMember(src.settings, SettingKey::medium)) {
        // The size code looked up when the member is not a GMedia; in that case no custom
        // dimensions can follow either.
        std::int16_t sizeCode = 1;
        auto* medium = dynamic_cast<GMedia*>(paper);
        if (medium)
            sizeCode = medium->sizeCode();
        if (GObject* names = src.configured(SettingKey::pageSizeTable)) {
            const RWCString* name = associatedText(names, sizeCode);
            // Without a name table there is no PAPER line at all. With a table that lacks the size
            // code the paper is announced as CUSTOM.
            h.setting("PAPER=" + (name ? accepted(name) : std::string("CUSTOM")));
        }
        // A printer learns a custom paper's size only here; without it the
        // page comes out on its default paper.
        if (medium && GPaperSizeCode::isCustom(sizeCode))
            paperDimensions(h, *medium);
    }
}

void trayTemperature(Header& h, const HeaderSource& src)
{
    if (auto temperature = src.value(SettingKey::trayTemperature)) {
        // The name comes from a configured table; a temperature without an entry there writes no
        // line.
        if (const RWCString* name =
                associatedText(src.configured(SettingKey::temperatureNames), *temperature)) {
            // The prefix carries its own equals sign, and so must the entries of the prefix table,
            // because the name is appended to it directly.
            std::string prefix = "TRAY1TEMP=";
            if (auto selector = src.value(SettingKey::firstSectionSource))
                if (const RWCString* p =
                        associatedText(src.configured(SettingKey::temperaturePrefixes), *selector))
                    prefix = accepted(p);
            h.setting(prefix + accepted(name));
        }
    }
}

// Every quoted text passes the acceptability check.
void heldJob(Header& h, const HeaderSource& src)
{
    // A negative value writes nothing. Values 1 to 4 choose a kind of held job and add the user
    // and job names; 0 and values above 4 write only HOLD=OFF.
    if (auto hold = src.value(SettingKey::jobHold); hold && *hold >= 0) {
        std::string user = carriedName(src.text(SettingKey::userName));
        // A missing user name, or one of which nothing can be carried, is replaced so that
        // USERNAME is not sent empty.
        if (user.empty())
            user = "?";
        const std::string holdJob = carriedName(src.text(SettingKey::holdJobName));
        const std::string holdKey = accepted(src.text(SettingKey::holdKey));
        const std::string quotedKey = std::string("HOLDKEY=") + quote + holdKey + quote;
        switch (*hold) {
        case 1:
            h.setting("HOLD=ON");
            h.setting("HOLDTYPE=PUBLIC");
            break;
        case 2:
            h.setting("HOLD=PROOF");
            break;
        case 3:
            h.setting("HOLD=STORE");
            // A stored job gets the private type and its key only when this setting is present and
            // not 0, whereas hold value 4 is private by itself.
            if (auto privateHold = src.value(SettingKey::privateHold); privateHold && *privateHold != 0) {
                h.setting("HOLDTYPE=PRIVATE");
                h.setting(quotedKey);
            }
            break;
        case 4:
            h.setting("HOLD=ON");
            h.setting("HOLDTYPE=PRIVATE");
            h.setting(quotedKey);
            break;
        default:
            h.setting("HOLD=OFF");
            break;
        }
        if (*hold >= 1 && *hold <= 4) {
            h.setting(std::string("USERNAME=") + quote + user + quote);
            h.setting(std::string("JOBNAME=") + quote + holdJob + quote);
        }
    }
}

void resolutionAndDepth(Header& h, const HeaderSource& src)
{
    // Used when the settings have no resolution group or the group lacks the member. The
    // RESOLUTION line is thus always written.
    std::uint16_t resolution = 600;
    std::int16_t bitsPerPixel = 1;
    if (GObject* group = directMember(src.settings, SettingKey::resolution)) {
        // The attribute holds a signed 16-bit number; the cast reads it as unsigned, so that a
        // stored -5536 means 60000.
        if (auto r = valueOf(directMember(group, SettingKey::resolutionX)))
            resolution = static_cast<std::uint16_t>(*r);
        if (auto b = valueOf(directMember(group, SettingKey::bitsPerPixel)))
            bitsPerPixel = *b;
    }
    h.setting("RESOLUTION=" + decimal(resolution));
    if (GObject* modes = src.configured(SettingKey::resolutionList); modes && modes->isComposite()) {
        bool twoBits = false;
        std::unique_ptr<GObjectIterator> it(modes->newIterator());
        while (!twoBits && it && (*it)())
            if (auto b = valueOf(directMember(it->key(), SettingKey::bitsPerPixel)); b && *b == 2)
                twoBits = true;
        // The depth is mentioned only if one of the printer's configured modes has 2 bits per
        // pixel; the search stops at the first such mode.
        if (twoBits)
            h.setting("BITSPERPIXEL=" + decimal(bitsPerPixel));
    }
}

} // namespace

// ---- Construction ---------------------------------------------------------------

GPJL::GPJL() : GPeripheralComposite()
{
    addSubStates(false);
}

GPJL::GPJL(const std::uint32_t& key) : GPeripheralComposite(key)
{
    addSubStates(false);
}

GPJL::GPJL(const RWCString& name, GState* defaultState, GConfiguration* configuration,
           const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
           std::int32_t proxyMode)
    : GPeripheralComposite(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode)
{
    addSubStates(true);
}

// documentStart_ and sheetRoute_ are not taken over from the other object; the job state and job
// name are.
GPJL::GPJL(const GPJL& other)
    : GPeripheralComposite(other), jobState_(other.jobState_), jobName_(other.jobName_)
{
}

GPJL& GPJL::operator=(const GPJL& other)
{
    if (this == &other)
        return *this;
    // Released before the base part is overwritten, while this object's channel and documentStart_
    // still belong together. The self-assignment test above keeps an object from ending its own
    // job here.
    GJobChannel::release(*this, documentStart_);
    GPeripheralComposite::operator=(other);
    jobState_ = other.jobState_;
    jobName_ = other.jobName_;
    return *this;
}

// Lets go of a channel that is still open when the object is destroyed in the middle of a job.
GPJL::~GPJL()
{
    GJobChannel::release(*this, documentStart_);
}

// Adds the graphic, page and document states to the default state and to the current one, each
// only if it exists. The flag concerns only the current state's document entry: the constructor
// that is handed a state sets it, so settings already there are kept instead of getting a second,
// empty entry beside them.
void GPJL::addSubStates(bool documentOnlyWhenMissing)
{
    GState* defaults = defaultState();
    GState* current = state();
    for (std::uint32_t key : {SettingKey::graphicState, SettingKey::pageState, SettingKey::documentState}) {
        if (defaults)
            defaults->append(new GState(key));
        if (!current)
            continue;
        if (documentOnlyWhenMissing && key == SettingKey::documentState && directMember(current, key))
            continue;
        current->append(new GState(key));
    }
    // The chain's own states are what a configuration change merges again.
    setDefaultState(defaults);
    setState(current);
}

// ---- Collectable protocol ---------------------------------------------------------

std::uint32_t GPJL::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    std::uint32_t size = GPeripheralComposite::binaryStoreSize();
    size += 4;
    size += RWCollectable::recordStoreSize(&jobState_);
    size += jobName_.binaryStoreSize();
    return size;
}

template <typename Out> void GPJL::saveParts(Out& out) const
{
    GPeripheralComposite::saveGuts(out);
    gstored::put(out, version());
    jobState_.recursiveSaveOn(out);
    gstored::put(out, jobName_);
}

template <typename In> void GPJL::restoreParts(In& in)
{
    GPeripheralComposite::restoreGuts(in);
    // After a version that is not accepted the job state and the job name keep their old values;
    // only the base part has been read by then.
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    jobState_.clear();
    // The record is to be read into the member itself. A different pointer coming back means that
    // this did not happen, so the stream is marked as failed and whatever was filled in is
    // dropped.
    if (RWCollectable::recursiveRestoreFrom(in, &jobState_) != &jobState_) {
        gstored::fail(in);
        jobState_.clear();
        return;
    }
    RWCString name;
    if (gstored::get(in, name)) // a stored stream is untrusted: it goes into the trailer
        jobName_ = RWCString(GPJLText::carried(std::string_view(name.data(), name.length())));
}

GSTORED_FORM_DEFINE(GPJL)

void GPJL::clearEmbeddedSerials()
{
    GPeripheralComposite::clearEmbeddedSerials();
    jobState_.clearSerials();
}

// ---- Peripheral ----------------------------------------------------------------------

GCommand* GPJL::process(GCommand* command)
{
    if (!command || !isActive())
        return command;
    const RWClassID id = command->isA();
    // Only the start, the end, an abort and the pause between duplex halves matter to PJL; page
    // content passes by without a lookup of the settings.
    if (id != GClassId::GDocumentStart && id != GClassId::GDocumentEnd && id != GClassId::GJobAbort &&
        id != GClassId::GManualDuplexFirstHalf)
        return command;
    // The switch turns PJL off only when it is present and 0; a missing switch counts as on.
    if (std::optional<std::int16_t> pjl =
            valueOf(directMember(stateFor(SettingKey::documentState), SettingKey::pjlSwitch));
        pjl && *pjl == 0)
        return command;
    GCommandRef current(command);
    if (const std::int16_t code = command->accept(this); code != 0)
        current = GCommandRef(new GErrorCommand(static_cast<std::uint16_t>(code), command, 0));
    // The result is read before the reference is emptied, since the pointer goes back to the
    // caller and must outlive the local reference.
    GCommand* result = current.get();
    (void)current.exchange(nullptr);
    return result;
}

void GPJL::configurationChanged(GPeripheral*)
{
    rebuildConfigurationView();
    GStateSharing::shareMergedStates(*this);
}

std::int16_t GPJL::visitDocumentStart(GDocumentStart* command)
{
    // A start that arrives while a channel from an earlier job is still held ends that hold first;
    // otherwise documentStart_ would be replaced and the earlier one could no longer be released.
    GJobChannel::release(*this, documentStart_);
    const std::int16_t opened = GJobChannel::openFor(*this, command);
    // Recorded before the result of opening is tested, so that a channel owned after a failed
    // opening can still be released later.
    if (ownsOutputChannel())
        documentStart_ = GCommandRef(command);
    if (opened != 0)
        return opened;
    const RWCString header = buildHeader(command->documentName(), command);
    std::uint32_t written = 0;
    // Relies on a zero result from openFor meaning that an output channel is set.
    if (const std::uint16_t code = outputChannel()->writeString(header, written); code != 0)
        return static_cast<std::int16_t>(code);
    // Reached only after the header went out in full; writesPanelMessage asks for this state
    // before it allows a panel line.
    setInDocument();
    return 0;
}

bool GPJL::hasDuplexUnit(GRenderSession* session, GConfiguration* configuration)
{
    // The unit is an installed option of the session's printer.
    GConfiguration* installed = session ? session->configuration() : nullptr;
    if (!installed)
        installed = configuration;
    const std::optional<std::int16_t> unit =
        valueOf(installed ? installed->findByKey(SettingKey::duplexUnit) : nullptr);
    // A unit setting that is missing or holds no number counts as an installed unit. Only an
    // explicit 0 makes duplexSettings switch two-sided printing off.
    return !unit || *unit != 0;
}

// The order of the sections is the order of the lines in the output. The job line has to come
// first and the language line last, because the printer stops reading PJL once it has entered a
// language.
RWCString GPJL::buildHeader(const RWWString& documentName, GDocumentStart* command)
{
    const HeaderSource src{stateFor(SettingKey::documentState), GPeripheral::configuration()};
    Header h;

    RWCString narrowName;
    toNarrowString(documentName, narrowName);
    // Filtered once and kept, so that the end-of-job line carries exactly the name of the job
    // line.
    jobName_ = RWCString(GPJLText::carried(std::string_view(narrowName.data(), narrowName.length())));
    h.raw(uel);
    h.command(std::string("JOB NAME=") + quote + std::string(jobName_.data(), jobName_.length()) + quote);
    displayLine(h, src.settings);
    copiesAndRetention(h, src);

    // The two-sided value the sheets will carry: a booklet prints two-sided
    // and a sheet turned against the pages changes the binding edge.
    std::optional<std::int16_t> sheetDuplex = src.value(SettingKey::duplex);
    GRenderSession* session = command ? command->session() : nullptr;
    // The route may change the value before it is written: when it turns the sheet, a long-edge 2
    // can become a short-edge 1, as GNupFilter's sheetDuplex does. Without a route the document's
    // own value stands.
    if (sheetRoute_)
        sheetDuplex =
            sheetRoute_->sheetDuplex(dynamic_cast<GAttributeComposite*>(src.settings), session, sheetDuplex);
    if (sheetDuplex)
        duplexSettings(h, *sheetDuplex, hasDuplexUnit(session, src.configuration));

    if (auto backSide = src.value(SettingKey::manualDuplex))
        h.setting(std::string("PRINTONBACKSIDE=") + (*backSide != 0 ? "ON" : "OFF"));
    dateAndTime(h, src);
    cleaningAndEconomy(h, src);
    outputBin(h, src);
    stapling(h, src);
    finisherSettings(h, src);
    pageProtect(h, src);
    paperSettings(h, src);
    trayTemperature(h, src);
    heldJob(h, src);
    jobState_.clear();
    resolutionAndDepth(h, src);
    if (auto edge = src.value(SettingKey::extendedPrintArea); edge && *edge >= 0)
        h.setting(std::string("EDGETOEDGE=") + (*edge == 0 ? "NO" : "YES"));

    // PJL add-ons see the document start; what they answer does not matter.
    if (command) {
        // A child may answer with the start command itself, as process here does for commands it
        // does not handle. The reference is held across the loop so that dropping such an answer
        // each turn does not end the command, and is then emptied for the caller.
        GCommandRef held(command);
        for (std::uint32_t i = 0; GPeripheral* child = childAt(i); ++i)
            GCommandRef result(child->process(command));
        (void)held.exchange(nullptr);
    }

    languageLine(h, state());
    return RWCString(h.bytes().data(), h.bytes().size());
}

// Empty when there is no command or no panel text, which writesPanelMessage uses as its test. The
// language line follows the message because the escape sequence has left the language and the
// second half of the pages needs it again.
RWCString GPJL::buildPanelMessage(const GManualDuplexFirstHalf* firstHalf) const
{
    Header h;
    h.raw(uel);
    if (!firstHalf || !displayLine(h, firstHalf->state()))
        return RWCString();
    languageLine(h, state());
    return RWCString(h.bytes().data(), h.bytes().size());
}

bool GPJL::writesPanelMessage(const GManualDuplexFirstHalf* firstHalf) const
{
    if (!isActive() || !isInDocument() || !outputChannel())
        return false;
    if (std::optional<std::int16_t> pjl = valueOf(directMember(
            const_cast<GPJL*>(this)->stateFor(SettingKey::documentState), SettingKey::pjlSwitch));
        pjl && *pjl == 0)
        return false;
    return !buildPanelMessage(firstHalf).isNull();
}

std::int16_t GPJL::visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command)
{
    // Having nothing to say is not an error: the job goes on with code 0.
    if (!writesPanelMessage(command))
        return 0;
    std::uint32_t written = 0;
    return static_cast<std::int16_t>(outputChannel()->writeString(buildPanelMessage(command), written));
}

// Needs the job name that buildHeader or a restore has set. The last escape sequence leaves the
// printer ready for the next job.
RWCString GPJL::buildTrailer() const
{
    std::string trailer = uel;
    trailer += "@PJL EOJ NAME=";
    trailer += quote;
    trailer.append(jobName_.data(), jobName_.length());
    trailer += quote;
    trailer += lineEnd;
    trailer += uel;
    return RWCString(trailer.data(), trailer.size());
}

std::int16_t GPJL::visitDocumentEnd(GDocumentEnd* command)
{
    // Done before anything can fail, so the object is idle again whichever way this method
    // returns.
    setIdle();
    if (command) {
        GCommandRef held(command);
        // The add-ons see the document end before the trailer is written, so what they send to the
        // channel still lies inside the job.
        for (std::uint32_t i = 0; GPeripheral* child = childAt(i); ++i)
            GCommandRef result(child->process(command));
        (void)held.exchange(nullptr);
    }
    GOutputChannel* channel = outputChannel();
    if (!channel)
        return noChannel;
    std::uint32_t written = 0;
    if (const std::uint16_t code = channel->writeString(buildTrailer(), written); code != 0)
        return static_cast<std::int16_t>(code);
    std::int16_t code = 0;
    if (ownsOutputChannel()) {
        // The job is ended before the channel is released. A channel owned by someone else gets
        // only the trailer, and its owner ends the job.
        code = static_cast<std::int16_t>(channel->endJob());
        GJobChannel::release(*this, documentStart_);
    }
    return code;
}

std::int16_t GPJL::visitJobAbort(GJobAbort* command)
{
    (void)GPeripheral::visitJobAbort(command);
    // Always 0, so that process does not turn an abort into an error command.
    return 0;
}

std::int16_t GPJL::visitMedia(GMedia* medium)
{
    // A copy is kept, so later changes to the medium do not reach the job state. buildHeader
    // empties the list for each new header, and saveParts stores it.
    if (medium)
        jobState_.append(static_cast<GObject*>(medium->copy()));
    return 0;
}
