/*
 * Turns a job's settings, pages, paths and clips into commands and plays them through the printer
 * chain. startJob condenses settings, capabilities and application flags into plain members that
 * the later methods read. setDocumentPending arms a document; sendCommand then sees to the
 * document start and a pending page start before it hands its own command to playCommand, where an
 * error result aborts the job and marks it failed. Document and page states are built from copies
 * of the setting groups, with paper codes replaced by media. Path and clip calls work on stacks
 * and put their outcome into a graphic bundle that is reused while the session is its sole holder.
 */
#include "GRenderSession.h"

#include "GAttributeComposite.h"
#include "GCap.h"
#include "GCapabilities.h"
#include "GClip.h"
#include "GClipToPage.h"
#include "GClipToPath.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GCustomMediaSize.h"
#include "GCustomMedium.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GFontDatabase.h"
#include "GGraphicBundle.h"
#include "GJobAbort.h"
#include "GJoint.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GMiterJoint.h"
#include "GNoCommand.h"
#include "GOSFactory.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "GPathGraphic.h"
#include "GPeripheral.h"
#include "GRangeAttribute.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"

#include <algorithm>

namespace {

// playCommand recognises a failure by this id, so it has to be the one GErrorCommand answers from
// isA.
constexpr RWClassID errorCommandClass = 714;
constexpr RWClassID pclXlClass = GClassId::GZephrin;
constexpr RWClassID postScriptClass = GClassId::GPostScript;

// Application flags the job start reads.
enum : std::uint32_t {
    kAppPclXlNoDeviceOption = 0x8,     // with PCL XL: no device option
    kAppNoLayoutFilters = 0x20000,     // with PostScript and a layout
    kAppColorMode3 = 0x200000,         // colour mode 3 when the setting is absent
    kAppColorMode2 = 0x400000,         // else colour mode 2
    kAppDeviceOptionOnly = 0x800000,   // the rule holds only with the device option
    kAppColorMode3UnlessBit1 = 0x4000000, // colour mode 3 unless capability bit 1
    kAppColorMode3UnlessBit2 = 0x8000000, // colour mode 3 unless capability bit 2
};

// The colour modes (colorModeTest: 3 is always true, 2 negates its flag).
constexpr std::int16_t kColorMode1 = 1, kColorMode2 = 2, kColorMode3 = 3;
// The PostScript modes of SettingKey::trueTypeMode; -1 when it is absent.
constexpr std::int16_t kNoPostScriptMode = -1;
// The page word at job start and after each page end.
constexpr std::uint32_t kPageWordReset = 0x8000;

// Gives null for a null composite, an absent key and an attribute of another type alike, so
// lookups can be chained without tests between them.
GValueAttribute* valueAt(const GObject* composite, std::uint32_t key)
{
    return composite != nullptr ? dynamic_cast<GValueAttribute*>(composite->findByKey(key)) : nullptr;
}

// A copy of the attribute under `key` of `from`, appended to `to`; nothing
// when it is absent.
void appendCopy(GAttributeComposite* to, const GObject* from, std::uint32_t key, std::uint32_t newKey = 0)
{
    if (from == nullptr || to == nullptr)
        return;
    const GObject* found = from->findByKey(key);
    if (found == nullptr)
        return;
    // The source keeps its own member; `to` takes over the copy.
    auto* copy = static_cast<GObject*>(found->deepCopy());
    // Zero keeps the member's key. createPageStart uses the other case to file member 263 under
    // 258.
    if (newKey != 0)
        copy->setKey(newKey);
    to->append(copy);
}

// appendCopy, unless `to` holds `key` already.
void appendMissing(GAttributeComposite* to, const GObject* from, std::uint32_t key)
{
    if (to != nullptr && to->findByKey(key) == nullptr)
        appendCopy(to, from, key);
}

// Sets `key` of `group` to `value`, adding the value when it is absent.
void putValue(GAttributeComposite* group, std::uint32_t key, std::int16_t value)
{
    if (group == nullptr)
        return;
    // The object is changed in place, so pointers already taken to it stay valid and see the new
    // value.
    if (GValueAttribute* existing = valueAt(group, key))
        existing->setValue(value);
    else
        group->append(new GValueAttribute(value, key));
}

// `medium` turned from its own orientation to `angle` as the printer turns
// the page: a quarter turn exchanges width and height, and the margins go
// round with the paper (landscape is the paper turned a quarter
// counter-clockwise).
GMedia* turnedMedium(const GMedia& medium, std::int32_t angle)
{
    // The remainder of a negative number is negative in C++, hence the second step: -90 gives -90,
    // then 270.
    const auto normal = [](std::int32_t a) { return ((a % 360) + 360) % 360; };
    const std::int32_t to = normal(angle);
    // The turn is relative to the medium's own orientation: from 90 to 0 it is -90, normalised to
    // 270, which makes three quarter turns.
    const std::int32_t delta = normal(to - normal(medium.orientation()));
    std::int32_t w = medium.size().x(), h = medium.size().y();
    std::int32_t left = medium.printableOrigin().x(), top = medium.printableOrigin().y();
    // The far margins are what the printable area leaves over: width 5100, printable width 4900
    // and left margin 120 leave 80 on the right.
    std::int32_t right = w - medium.printableSize().x() - left, bottom = h - medium.printableSize().y() - top;
    GMedia::turnQuarters(delta / 90, w, h, left, top, right, bottom);
    // Clamped before narrowing, as 40000 would otherwise wrap to -25536 instead of stopping at
    // 32767.
    const auto fit = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    return new GMedia(medium.name().data(), GPoint(fit(w), fit(h)), GPoint(fit(w - left - right), fit(h - top - bottom)),
                      GPoint(fit(left), fit(top)), to, medium.sizeCode(), medium.xResolution(),
                      medium.yResolution(), medium.key(), medium.auxValue(), medium.auxName().data(),
                      medium.mediaTypeName().data());
}

} // namespace

GRenderSession::GRenderSession() : fontDatabase_(std::make_unique<GFontDatabase>(this))
{
    // Without a platform factory there is no companion, which is why onRelease tests for one.
    if (GOSFactory* platform = GOSFactory::instance())
        companion_.reset(platform->createSessionCompanion(this));
}

void GRenderSession::noteFailure(const std::string& text)
{
    // Keeps the first text; later ones are ignored until startJob clears it.
    if (failure_.empty())
        failure_ = text;
}

std::int32_t GRenderSession::defaultHookA(std::int32_t, std::int32_t, std::int32_t)
{
    return 0;
}

void GRenderSession::defaultHookB(std::int32_t) {}

std::int32_t GRenderSession::defaultHookC(const RWWString&)
{
    return 0;
}

std::uint32_t GRenderSession::beginWatermark(GWatermarkDescription*, std::int16_t*, std::uint32_t*)
{
    return 0;
}

GCommand* GRenderSession::renderWatermark(const RWWString&, std::uint32_t, std::uint32_t, const GRGBColor*,
                                          const GMedia*, std::int32_t)
{
    return nullptr;
}

void GRenderSession::endWatermark(std::uint32_t*) {}

// Pending pass-through bytes are dropped with the holder: a flush here
// would call back into a session whose rendering module part is gone.
GRenderSession::~GRenderSession() = default;

// Returns the live group inside the printer settings, not a copy, so writing to it changes the
// settings. Null covers missing settings, a missing group and a member that is no composite.
GAttributeComposite* GRenderSession::group(std::uint32_t key) const
{
    GAttributeComposite* settings = printerSettings();
    return settings != nullptr ? dynamic_cast<GAttributeComposite*>(settings->findByKey(key)) : nullptr;
}

// The fallback stands in for an absent value only; a stored 0 comes back as 0.
std::int16_t GRenderSession::jobValue(std::uint32_t key, std::int16_t fallback) const
{
    const GValueAttribute* v = valueAt(group(SettingKey::jobGroup), key);
    return v != nullptr ? v->value() : fallback;
}

void GRenderSession::resetJobObjects()
{
    path_.reset();
    savedPaths_.clear();
    savedClips_.clear();
    clip_.reset();
    pathLevel_ = 0;
    pathChanged_ = 0;
    clipChanged_ = 0;
    // The cached cap and joint objects stay, but with these markers gone capFor and jointFor hand
    // them out again, so a new job gets its line style even when it equals the last one.
    lastCapSent_ = static_cast<GObject*>(nullptr);
    lastJoinSent_ = static_cast<GObject*>(nullptr);
}

// The order matters: the language decides postScript_, which the PostScript options and the layout
// test need, and the colour mode must be final before the capability tests that depend on it.
std::int32_t GRenderSession::startJob()
{
    jobState_ = 0;
    failure_.clear();
    jobWideValue_ = 0;
    documentPending_ = 0;
    documentStarted_ = 0;
    jobColor_ = defaultColor_;
    capStyle_ = 0;
    joinStyle_ = 1;
    miterLimit_ = 10.0f;

    flagA_ = jobValue(SettingKey::layoutOption, 0) == 1 ? 1 : 0;
    flagB_ = jobValue(SettingKey::applicationPostScript, 0) == 1 ? 1 : 0;

    GPeripheral* language = printerLanguage();
    languageClassId_ = language != nullptr ? language->isA() : GClassId::GPrinterLanguage;
    postScript_ = language != nullptr && language->isA() == postScriptClass ? 1 : 0;

    postScriptMode_ = kNoPostScriptMode;
    postScriptOption_ = 0;
    if (postScript_ != 0) {
        // When present, this setting overrides the flagA_ taken from the layout option. With the
        // layout option 1 and a mode of 0, flagA_ ends as 0; mode 1 sets it to 1; a value other
        // than 0 and 1 becomes mode 2 with flagA_ 0.
        if (const GValueAttribute* mode = valueAt(group(SettingKey::jobGroup), SettingKey::trueTypeMode)) {
            flagA_ = 0;
            if (mode->value() == 0) {
                postScriptMode_ = 0;
            } else if (mode->value() == 1) {
                postScriptMode_ = 1;
                flagA_ = 1;
            } else {
                postScriptMode_ = 2;
            }
        }
        // Values outside 0 to 2 are ignored and leave the option at 0.
        if (const GValueAttribute* option = valueAt(group(SettingKey::jobGroup), SettingKey::deviceFonts))
            if (option->value() >= 0 && option->value() <= 2)
                postScriptOption_ = option->value();
    }

    const std::uint32_t flags = applicationFlags();
    const std::int16_t mode = jobValue(SettingKey::colourModeOption, 0);
    // A setting from 1 to 3 wins over the flags. Without one, flags of 0x600000 hold both colour
    // bits and give mode 3, because that bit is tested first.
    if (mode >= kColorMode1 && mode <= kColorMode3)
        colorMode_ = mode;
    else if ((flags & kAppColorMode3) != 0)
        colorMode_ = kColorMode3;
    else if ((flags & kAppColorMode2) != 0)
        colorMode_ = kColorMode2;
    else
        colorMode_ = kColorMode1;

    pageWord_ = kPageWordReset;
    // Becomes 1 only for a capability set that exists and has bit 0 clear; a missing set gives -1
    // and so 0 here.
    capabilityFlagC_ = capabilityBit(SettingKey::flagCCapability, 0) == 0 ? 1 : 0;
    // The tests compare with 1, so a missing capability set, reported as -1, forces mode 3 just as
    // a cleared bit does.
    if (colorMode_ != kColorMode3) {
        if ((flags & kAppColorMode3UnlessBit1) != 0 &&
            capabilityBit(SettingKey::colourModeCapability, 1) != 1)
            colorMode_ = kColorMode3;
        else if ((flags & kAppColorMode3UnlessBit2) != 0 &&
                 capabilityBit(SettingKey::colourModeCapability, 2) != 1)
            colorMode_ = kColorMode3;
    }

    // Colour mode 1 is checked against bit 1, the other modes against bit 4. Only a set bit turns
    // page scaling off; a clear bit or a missing set leaves the answer to the printer.
    if (capabilityBit(SettingKey::layoutCapability, colorMode_ == kColorMode1 ? 1 : 4) == 1)
        pageScaling_ = 0;
    else
        pageScaling_ = printer() != nullptr ? printer()->canReportPageScale() : 0;

    const GValueAttribute* option = valueAt(group(SettingKey::jobGroup), SettingKey::colourMode);
    // Stored 0 becomes 1 and stored 3 becomes 2; an absent setting or another value becomes 0.
    optionValue_ = option == nullptr ? 0 : option->value() == 0 ? 1 : option->value() == 3 ? 2 : 0;

    deviceOption_ = capabilityBit(SettingKey::deviceOptionCapability, 1) == 1 ? 1 : 0;
    // colorModeTest(0) is 0 in colour mode 1 alone, since mode 2 negates the zero flag and mode 3
    // is always true. The rule therefore needs mode 1, capability bit 9 and, when the application
    // flag asks for it, the device option.
    deviceOptionRule_ = capabilityBit(SettingKey::deviceOptionRuleCapability, 9) == 1 &&
                                colorModeTest(0) == 0 &&
                                ((flags & kAppDeviceOptionOnly) == 0 || deviceOption_ != 0)
                            ? 1
                            : 0;
    // Cleared only after the rule has read it; the other way round, a rule tied to the device
    // option could not hold.
    if (deviceOptionRule_ == 0)
        deviceOption_ = 0;
    if (languageClassId_ == pclXlClass && (flags & kAppPclXlNoDeviceOption) != 0) {
        deviceOption_ = 0;
        deviceOptionRule_ = 0;
    }

    // A layout counts as on through either setting: a non-zero booklet value at the top level, or
    // a non-zero pages-per-sheet value inside its group.
    const GValueAttribute* layout = valueAt(printerSettings(), SettingKey::booklet);
    bool layoutOn = layout != nullptr && layout->value() != 0;
    if (!layoutOn) {
        const GObject* layoutGroup = printerSettings() != nullptr
                                         ? printerSettings()->findByKey(SettingKey::pagesPerSheetGroup)
                                         : nullptr;
        const GValueAttribute* inner = valueAt(layoutGroup, SettingKey::pagesPerSheet);
        layoutOn = inner != nullptr && inner->value() != 0;
    }
    layoutFiltersDisabled_ = (flags & kAppNoLayoutFilters) != 0 && postScript_ != 0 && layoutOn ? 1 : 0;

    // This cached document state was built from the old settings; dropping it makes
    // createPageStart build a new one when it needs it.
    scalingState_.reset();
    resetJobObjects();
    graphicState_ = 1;
    return 0;
}

int GRenderSession::capabilityBit(std::uint32_t key, std::uint32_t bit) const
{
    const GConfiguration* config = configuration();
    const GObject* capabilities = config != nullptr ? config->findByKey(SettingKey::capabilities) : nullptr;
    const auto* set =
        capabilities != nullptr ? dynamic_cast<const GCapabilities*>(capabilities->findByKey(key)) : nullptr;
    // Three answers: 1 set, 0 clear, -1 no such capability set. Callers must compare with 0 or 1,
    // because -1 would pass as true.
    if (set == nullptr)
        return -1;
    return set->test(bit) != 0 ? 1 : 0;
}

std::uint16_t GRenderSession::ensurePageStarted()
{
    // scalePage_ is 0 until a page start has asked the printer for its scale. The empty command
    // makes sendCommand play a pending page start, and createPageStart fills in the scale factors
    // on the way.
    if (pageScaling_ != 0 && scalePage_ == 0)
        return sendCommand(new GNoCommand(0));
    return 0;
}

std::int32_t GRenderSession::colorModeTest(std::int32_t flag) const noexcept
{
    if (colorMode_ == 3)
        return 1;
    if (colorMode_ == 2)
        return flag == 0 ? 1 : 0;
    return 0;
}

void GRenderSession::rebind(const GPrinterKey* key)
{
    // Comes first, because startJob below reads the settings and the language of the new binding.
    GDriverInstance::rebind(key);
    jobMarked_ = 0;
    firstPageSwitch_ = 0;
    // The flag is set by startDocument, so a printer that has not been handed a document start is
    // not reset.
    if (printerUsed() != 0) {
        if (printer() != nullptr)
            printer()->reset();
        setPrinterUsed(0);
    }
    startJob();
    documentPending_ = 0;
    documentStarted_ = 0;
    documentName_ = RWWString();
    outputName_ = RWWString();
    // The old database goes first: its files belong to the previous job.
    fontDatabase_.reset();
    fontDatabase_ = std::make_unique<GFontDatabase>(this);
    // startJob has just computed these two; they are cleared again, so page scaling stays off
    // after a rebind until another startJob.
    pageScaling_ = 0;
    optionValue_ = 0;
    pageScaled_ = 0;
    scalingState_.reset();
}

void GRenderSession::onRelease()
{
    jobState_ = 0;
    jobWideValue_ = 0;
    // Assigning null gives up the session's references; an object that someone else still holds
    // lives on.
    bundle_ = static_cast<GObject*>(nullptr);
    cap_ = static_cast<GObject*>(nullptr);
    joint_ = static_cast<GObject*>(nullptr);
    miterJoint_ = static_cast<GObject*>(nullptr);
    for (GCountedPtr& slot : subclassSlots_)
        slot = static_cast<GObject*>(nullptr);
    lastCapSent_ = static_cast<GObject*>(nullptr);
    lastJoinSent_ = static_cast<GObject*>(nullptr);
    // The companion is told to release but is not destroyed, so it is there for a later binding.
    // The font database does go, and rebind creates a new one.
    if (companion_)
        companion_->release();
    fontDatabase_.reset();
    scalingState_.reset();
}

GCountedPtr& GRenderSession::subclassSlot(int index)
{
    // An index out of range is clamped, not refused: -3 gives the first slot, and
    // subclassSlotCount or more gives the last.
    return subclassSlots_[index < 0 ? 0 : index >= subclassSlotCount ? subclassSlotCount - 1 : index];
}

void GRenderSession::setDocumentPending(const RWWString& documentName, const RWWString& outputName)
{
    documentName_ = documentName;
    outputName_ = outputName;
    documentPending_ = 1;
}

void GRenderSession::clearFontDatabase()
{
    if (fontDatabase_)
        fontDatabase_->clear();
}

// ---- Commands ---------------------------------------------------------------------

std::uint16_t GRenderSession::playCommand(GCommand* command)
{
    // The command is the session's from here on: every path lets go of it.
    GCommandRef held(command);
    // The holder gets its turn before the command. A non-zero status ends the call, and `held`
    // lets go of the command unplayed.
    if (const std::uint16_t status = holder_.beforePlay(command); status != 0)
        return status;
    GPeripheral* chain = printer();
    // Without a printer the command is dropped and the call still reports 0.
    if (chain == nullptr || command == nullptr)
        return 0;
    GCommandRef result(chain->process(command));
    std::uint16_t code = 0;
    if (result) {
        // The error may be the result itself or a member somewhere inside it.
        GObject* error =
            result->isA() == errorCommandClass ? result.get() : result->findByClassId(errorCommandClass);
        if (auto* first = dynamic_cast<GErrorCommand*>(error)) {
            code = first->errorCode();
            // The abort goes straight to the chain and not through playCommand, so an abort that
            // fails cannot set off another one. Its result is ignored; the first error's code is
            // what the caller gets.
            GCommandRef abort(new GJobAbort(0));
            GCommandRef aborted(chain->process(abort.get()));
            jobState_ = jobFailed;
        }
    }
    return code;
}

std::uint16_t GRenderSession::sendCommand(GCommand* command)
{
    // Document start, pending page, command: each is played only if the one before gave 0.
    std::uint16_t status = ensureDocumentStarted();
    if (status == 0)
        status = startPendingPage();
    if (status != 0) {
        // A held command that is never played must not stay held: the hold
        // would point at a deleted command and stop every later flush.
        if (holder_.heldCommand() == command)
            holder_.holdCommand(nullptr);
        // The command is taken over on failure too, so a caller must not use or delete it after
        // this call, whatever the status.
        GCommandRef drop(command);
        return status;
    }
    return playCommand(command);
}

std::uint16_t GRenderSession::startDocument()
{
    // Calling this with nothing armed fails the whole job, not just the call.
    if (documentPending_ == 0) {
        jobState_ = jobFailed;
        return noDocumentPending;
    }
    // A printer that an earlier document has used is reset before the new start reaches it.
    if (printerUsed() != 0 && printer() != nullptr)
        printer()->reset();
    const std::uint16_t status = playCommand(createDocumentStart(documentName_, outputName_));
    // Set even when the start failed, since the printer has seen it and needs the reset next time.
    setPrinterUsed(1);
    if (status != 0)
        jobState_ = jobFailed;
    // Both flags move on after a failure as well, so a failed start is not tried a second time.
    documentStarted_ = 1;
    documentPending_ = 0;
    return status;
}

std::uint16_t GRenderSession::startPendingPage()
{
    if (pagePending_ == 0)
        return 0;
    // Must not be sendCommand, which would come back here while pagePending_ is still set and
    // never end.
    const std::uint16_t status = playCommand(createPageStart());
    // Cleared whatever the status, so that a failed page start is not repeated by the next
    // command.
    pagePending_ = 0;
    pageStarted_ = 1;
    return status;
}

std::uint16_t GRenderSession::sendPassThrough(const std::uint8_t* data, std::uint16_t length,
                                              std::uint16_t classId, std::uint32_t withState,
                                              std::int32_t hold, std::int32_t sendDirectly)
{
    auto* command = new GPassThroughCommand(data, length, classId, 0);
    // The extra state is a bundle with a single value, 1 under the coordinate-switching key; the
    // command takes the bundle over.
    if (withState != 0) {
        auto* bundle = new GGraphicBundle();
        bundle->append(new GValueAttribute(1, SettingKey::coordinateSwitching));
        command->setState(bundle);
    }
    // Registered before sending, so the holder already knows the command when it is played;
    // sendCommand undoes this if the command never gets that far.
    if (hold != 0)
        holder_.holdCommand(command);
    // With PostScript and a zero sendDirectly the bytes are played at once, without starting the
    // document or a pending page first. Otherwise they take the ordinary way, which does both.
    if (postScript_ != 0 && sendDirectly == 0)
        return playCommand(command);
    return sendCommand(command);
}

// ---- Document and page commands -------------------------------------------------------

GState* GRenderSession::buildDocumentState()
{
    GAttributeComposite* job = group(SettingKey::jobGroup);
    GAttributeComposite* pageSetup = group(SettingKey::pageSetupGroup);
    // Done first, because it writes the document's copy count into the page setup group, which is
    // copied into the state just below.
    distributeCopies(job, pageSetup, group(SettingKey::pageStateGroup), group(SettingKey::deviceGroup));
    auto* state = new GState(0);
    if (pageSetup != nullptr) {
        for (int i = 0; i < pageSetup->entries(); ++i)
            if (GAttribute* member = pageSetup->at(static_cast<std::uint32_t>(i)))
                state->append(member->deepCopy());
    }
    appendCopy(state, printerSettings(), 442);
    // Works on the paper code that arrived with the page setup copy and swaps it for a medium. No
    // transform is added at document level.
    addMedium(state, job, OriginTransform::none);
    // The three numbers are the switch, the paper code it governs and the key the finished medium
    // is stored under.
    addExtraMedium(state, 270, 272, 273, false);
    addExtraMedium(state, 279, 280, 281, true);
    for (std::uint32_t key : {293u, 296u, 297u})
        appendCopy(state, job, key);
    // Member 295 acts as a gate: without it the other three are not copied by this step.
    if (job != nullptr && job->findByKey(295) != nullptr)
        for (std::uint32_t key : {304u, 295u, 208u, 227u})
            appendCopy(state, job, key);
    appendCopy(state, job, 910);
    appendCopy(state, job, 911);
    if (postScript_ != 0)
        for (std::uint32_t key : {582u, 584u, 583u, 570u, 571u, 605u, 608u})
            appendCopy(state, job, key);
    // The back-ends read these from the document state too; a job group
    // that holds them must not leave them behind.
    for (std::uint32_t key : {250u, 252u, 253u, 277u, 325u, 900u, 901u, 932u})
        appendMissing(state, job, key);
    if (postScript_ != 0)
        for (std::uint32_t key : {600u, 572u, 573u, 574u, 575u, 576u, 577u, 578u, 579u, 580u, 581u})
            appendMissing(state, job, key);
    // namedEntryState returns a group in either case, so the document state has a member 379 even
    // when no entry is selected.
    state->append(namedEntryState());
    state->append(
        new GValueAttribute(static_cast<std::int16_t>(jobWideValue_), SettingKey::coordinateSwitching));
    return state;
}

void GRenderSession::addExtraMedium(GAttributeComposite* state, std::uint32_t switchKey,
                                    std::uint32_t codeKey, std::uint32_t mediumKey, bool layout)
{
    // Points into the state's own copy, so switching it off below leaves the printer settings
    // alone.
    GValueAttribute* on = valueAt(state, switchKey);
    // A plain extra medium accepts the value 1, a layout one 1 or 2. With another value the state
    // stays as it is, paper code included.
    if (on == nullptr || on->value() < 1 || on->value() > (layout ? 2 : 1))
        return;
    // The code leaves the state for good and is deleted on return; the medium, if there is one,
    // replaces it.
    std::unique_ptr<GObject> removed(state->removeByKey(codeKey));
    const auto* code = dynamic_cast<const GValueAttribute*>(removed.get());
    GMedia* medium = code != nullptr ? mediumForPaperSize(code->value()) : nullptr;
    // Without a usable medium the switch is set to 0, so the state does not announce a medium it
    // does not hold. Deleting a null medium does nothing.
    if (medium == nullptr || (layout && layoutFiltersDisabled_ != 0)) {
        delete medium;
        on->setValue(0);
        return;
    }
    medium->setKey(mediumKey);
    state->append(medium);
}

GAttributeComposite* GRenderSession::namedEntrySettings()
{
    const GObject* job = group(SettingKey::jobGroup);
    const GObject* selection = job != nullptr ? job->findByKey(379) : nullptr;
    const GValueAttribute* mode = valueAt(selection, 382);
    const GValueAttribute* index = valueAt(selection, 381);
    const auto* name =
        selection != nullptr ? dynamic_cast<const GStringAttribute*>(selection->findByKey(383)) : nullptr;
    // An entry is looked up only for a mode other than 2, a name that is not empty and, by the
    // next test, an index of 0.
    if (mode == nullptr || mode->value() == 2 || index == nullptr || name == nullptr ||
        name->value().length() == 0)
        return nullptr;
    if (index->value() != 0)
        return nullptr;
    const GObject* entries = group(366);
    const auto* list =
        entries != nullptr ? dynamic_cast<const GAttributeComposite*>(entries->findByKey(378)) : nullptr;
    if (list == nullptr)
        return nullptr;
    // The first entry with the selected name wins if names repeat. The caller owns the returned
    // copy, which also carries the selection's mode and index.
    for (int i = 0; i < list->entries(); ++i) {
        const auto* entry = dynamic_cast<const GAttributeComposite*>(list->at(static_cast<std::uint32_t>(i)));
        const auto* entryName =
            entry != nullptr ? dynamic_cast<const GStringAttribute*>(entry->findByKey(384)) : nullptr;
        if (entryName == nullptr || !(entryName->value() == name->value()))
            continue;
        auto* copy = static_cast<GAttributeComposite*>(entry->deepCopy());
        copy->append(mode->deepCopy());
        copy->append(index->deepCopy());
        return copy;
    }
    return nullptr;
}

GAttributeComposite* GRenderSession::namedEntryState()
{
    if (GAttributeComposite* entry = namedEntrySettings()) {
        entry->setKey(379);
        return entry;
    }
    // Mode 2 is the value namedEntrySettings reads as no selection, so the fallback says the same
    // thing in the document state.
    auto* fallback = new GAttributeComposite(379);
    fallback->append(new GValueAttribute(2, 382));
    return fallback;
}

GCommand* GRenderSession::createDocumentStart(const RWWString& documentName, const RWWString& outputName)
{
    // Reset before buildDocumentState runs, since addMedium takes a count of 0 or 1 as the first
    // page when it picks the media type name.
    pageCount_ = 0;
    scalePage_ = 0;
    return new GDocumentStart(documentName, outputName, this, buildDocumentState(), 0);
}

GCommand* GRenderSession::createDocumentEnd()
{
    return new GDocumentEnd(0);
}

GCommand* GRenderSession::createPageStart()
{
    // Counted up before the tests below, so the first page of a document sees 1.
    ++pageCount_;
    GAttributeComposite* pageSetup = group(SettingKey::pageSetupGroup);
    GAttributeComposite* job = group(SettingKey::jobGroup);
    auto* state = new GState(0);
    if (GAttributeComposite* tmpl = group(SettingKey::pageStateGroup))
        for (int i = 0; i < tmpl->entries(); ++i)
            if (GAttribute* member = tmpl->at(static_cast<std::uint32_t>(i)))
                state->append(member->deepCopy());
    // Member 260, the paper code, is brought in only for addPageMedium to turn into a medium.
    for (std::uint32_t key : {265u, 260u, 249u})
        appendCopy(state, pageSetup, key);
    const GValueAttribute* useLater = valueAt(job, 264);
    // With 264 set to 1 and no first-page switch, page 1 gets member 258 and page 2 onwards gets
    // member 263, stored under 258 so that readers need just one key.
    if (pageCount_ <= 1 || useLater == nullptr || useLater->value() != 1 || firstPageSwitch_ != 0)
        appendCopy(state, job, 258);
    else
        appendCopy(state, job, 263, 258);
    addPageMedium(state, job);
    pageScaled_ = 0;
    if (pageScaling_ != 0 && printer() != nullptr) {
        // Built once and kept for the following pages; startJob, rebind and onRelease discard it
        // when the settings may differ.
        if (!scalingState_)
            scalingState_.reset(buildDocumentState());
        std::uint32_t word = GPeripheral::pageScaleAsked;
        scaleFactors_ =
            printer()->pageScale(scalingState_.get(), state, static_cast<std::uint32_t>(pageCount_), &word);
        // Marks the scale as known for this page, which stops ensurePageStarted from asking again.
        scalePage_ = pageCount_;
        // Factors of exactly 1 and 1, or of 0 and 0, count as unscaled; 0.5 and 0.5, or a mixed
        // pair such as 1 and 0, mark the page as scaled.
        const bool unit = scaleFactors_.x() == 1.0f && scaleFactors_.y() == 1.0f;
        const bool none = scaleFactors_.x() == 0.0f && scaleFactors_.y() == 0.0f;
        pageScaled_ = unit || none ? 0 : 1;
    }
    return new GPageStart(state, 0);
}

GCommand* GRenderSession::createPageEnd()
{
    auto* state = new GState(0);
    // The page's copy count, as distributeCopies left it in the page state group.
    appendCopy(state, group(SettingKey::pageStateGroup), 257);
    // Back to 0, so that ensurePageStarted acts again for the next page.
    if (pageScaling_ != 0)
        scalePage_ = 0;
    pageWord_ = kPageWordReset;
    return new GPageEnd(state, 0);
}

void GRenderSession::addPageMedium(GAttributeComposite* state, GAttributeComposite* jobGroup)
{
    addMedium(state, jobGroup, OriginTransform::page);
}

void GRenderSession::addMedium(GAttributeComposite* state, GAttributeComposite* jobGroup,
                               OriginTransform transform)
{
    if (state == nullptr)
        return;
    // Takes the paper code out of the state; if there is none, no medium is added.
    GObject* removed = state->removeByKey(260);
    if (removed == nullptr)
        return;
    auto* code = dynamic_cast<GValueAttribute*>(removed);
    GMedia* medium = code != nullptr ? mediumForPaperSize(code->value()) : nullptr;
    // When no medium fits, the code goes back in, so the back-end still learns which paper was
    // asked for.
    if (medium == nullptr) {
        state->append(removed);
        return;
    }
    delete removed;
    medium->setKey(SettingKey::medium);
    // The first page takes its media type name from member 261, the later ones from 262; a set
    // first-page switch treats each page as the first.
    const bool firstPage = pageCount_ <= 1 || firstPageSwitch_ != 0;
    if (auto* name = jobGroup != nullptr
                         ? dynamic_cast<GStringAttribute*>(jobGroup->findByKey(firstPage ? 261 : 262))
                         : nullptr)
        medium->setMediaTypeName(name->value().data());
    // Every page draws from the printable origin, the first as the others:
    // identical pages land at the same place.
    if (transform == OriginTransform::page)
        state->append(new GTransformAttribute(0, medium->printableOrigin(), GScaleFactors()));
    state->append(medium);
}

GMedia* GRenderSession::customMedium(std::int16_t code, const std::uint16_t* x, const std::uint16_t* y,
                                     const std::int32_t* orientation)
{
    const GObject* sizes =
        printerSettings() != nullptr ? printerSettings()->findByKey(SettingKey::customPaperSizes) : nullptr;
    const GObject* composite = sizes != nullptr ? sizes->isComposite() : nullptr;
    if (composite == nullptr)
        return nullptr;
    const auto* list = dynamic_cast<const GAttributeComposite*>(composite);
    if (list == nullptr)
        return nullptr;
    for (int i = 0; i < list->entries(); ++i) {
        const auto* size = dynamic_cast<const GCustomMediaSize*>(list->at(static_cast<std::uint32_t>(i)));
        if (size == nullptr || size->id() != code)
            continue;
        // x decides for all three pointers: y and orientation are read without a test of their
        // own, so a caller passes all of them or none.
        GMedia* medium = x != nullptr
                             ? makeCustomMedium(size, configuration(), *x, *y, *orientation)
                             : makeCustomMediumFromSettings(size, printerSettings(), configuration());
        // The individual custom code is replaced by the common one, which later steers
        // setMediumOrientation away from the pool lookup.
        if (medium != nullptr)
            medium->setSizeCode(customSizeCode);
        return medium;
    }
    return nullptr;
}

GMedia* GRenderSession::mediumFor(std::int16_t code, std::uint16_t x, std::uint16_t y,
                                  std::int32_t orientation)
{
    GMedia* medium = nullptr;
    if (code >= customSizeCode && code <= lastCustomSizeCode) {
        medium = customMedium(code, &x, &y, &orientation);
    } else if (GMediaPool* pool = mediaList()) {
        // The pool keeps its entry; the caller owns the copy and may change its key or delete it.
        if (const GMedia* found = pool->findBySizeCode(code, orientation, x, y))
            medium = new GMedia(*found);
        // A turn the pool does not list (a job that asks for the page
        // upside down, say) is the upright paper turned: the printer turns
        // the page itself, and its margins stay where the paper has them.
        else if (const GMedia* upright = pool->findBySizeCode(code, 0, x, y))
            medium = turnedMedium(*upright, orientation);
    }
    const GValueAttribute* margins = valueAt(printerSettings(), 442);
    // Applied to custom, listed and turned media alike, after the medium has its final
    // orientation, because the margins depend on it.
    if (medium != nullptr && margins != nullptr && margins->value() == 1)
        applyDeviceMargins(medium);
    return medium;
}

GMedia* GRenderSession::mediumForPaperSize(std::int16_t code)
{
    GAttributeComposite* pageSetup = group(SettingKey::pageSetupGroup);
    if (code >= customSizeCode && code <= lastCustomSizeCode) {
        // Null pointers make customMedium take resolution and orientation from the printer
        // settings, so a custom code works without the page setup values read below.
        GMedia* medium = customMedium(code, nullptr, nullptr, nullptr);
        const GValueAttribute* margins = valueAt(printerSettings(), 442);
        if (medium != nullptr && margins != nullptr && margins->value() == 1)
            applyDeviceMargins(medium);
        return medium;
    }
    const GValueAttribute* orientation = valueAt(pageSetup, 265);
    const GObject* resolution = pageSetup != nullptr ? pageSetup->findByKey(249) : nullptr;
    const GValueAttribute* x = valueAt(resolution, 323);
    const GValueAttribute* y = valueAt(resolution, 324);
    // A listed paper cannot be looked up without both resolutions; the null makes addMedium keep
    // the bare code.
    if (x == nullptr || y == nullptr)
        return nullptr;
    return mediumFor(code, static_cast<std::uint16_t>(x->value()), static_cast<std::uint16_t>(y->value()),
                     orientation != nullptr ? orientation->value() : 0);
}

void GRenderSession::applyDeviceMargins(GMedia*& medium)
{
    if (medium == nullptr)
        return;
    const GObject* config = configuration();
    const GValueAttribute* mx = valueAt(config, 501);
    const GValueAttribute* my = valueAt(config, 502);
    // An absent margin counts as 0, which makes the printable area reach the paper's edge in that
    // direction.
    std::int32_t x = mx != nullptr ? mx->value() : 0;
    std::int32_t y = my != nullptr ? my->value() : 0;
    const std::int32_t angle = medium->orientation();
    // On a medium turned by 90 or 270 the two margins change places before they are scaled.
    if (angle != 0 && angle != 180)
        std::swap(x, y);
    // Multiplied first and divided last, to keep the precision of integers: 600 * 417 / 10000
    // gives 25, while 417 / 10000 alone would be 0.
    const std::int32_t left = medium->xResolution() * x / 10000;
    const std::int32_t top = medium->yResolution() * y / 10000;
    const GPoint size = medium->size();
    // The margin is taken off both sides, so width 5100 with a left margin of 25 leaves 5050. The
    // new medium gets key 190 whatever the old one had; callers that need another key set it
    // afterwards.
    auto* replacement =
        new GMedia(medium->name().data(), size, GPoint(size.x() - 2 * left, size.y() - 2 * top),
                   GPoint(left, top), angle, medium->sizeCode(), medium->xResolution(), medium->yResolution(),
                   190, medium->auxValue(), medium->auxName().data(), medium->mediaTypeName().data());
    // The old medium is deleted only after its names have been read. Other pointers to it are
    // invalid from here on; the reference parameter gives the caller the new one.
    delete medium;
    medium = replacement;
}

// ---- Copies --------------------------------------------------------------------------

void GRenderSession::distributeCopies(GAttributeComposite* jobGroup, GAttributeComposite* pageSetupGroup,
                                      GAttributeComposite* pageStateGroup, GAttributeComposite* deviceGroup)
{
    const GValueAttribute* count = valueAt(jobGroup, 291);
    const std::int16_t copies = count != nullptr ? count->value() : 1;
    if (pageSetupGroup != nullptr && count != nullptr)
        putValue(pageSetupGroup, 291, copies);
    const GValueAttribute* collate = valueAt(deviceGroup, 310);
    const GValueAttribute* collation = valueAt(jobGroup, 292);
    const GValueAttribute* forced = valueAt(deviceGroup, 451);
    // The device makes the copies when 310 is 1 and either the job's 292 or the device's 451 is 1.
    const bool deviceCopies =
        collate != nullptr && collate->value() == 1 &&
        ((collation != nullptr && collation->value() == 1) || (forced != nullptr && forced->value() == 1));
    // One of the two counts is always 1, so they never multiply. Three copies become 247 = 3 and
    // 257 = 1 when the device makes them, and 247 = 1 and 257 = 3 otherwise.
    putValue(pageSetupGroup, 247, deviceCopies ? copies : 1);
    putValue(pageStateGroup, 257, deviceCopies ? 1 : copies);
}

void GRenderSession::redistributeCopies()
{
    distributeCopies(group(SettingKey::jobGroup), group(SettingKey::pageSetupGroup),
                     group(SettingKey::pageStateGroup), group(SettingKey::deviceGroup));
}

void GRenderSession::refreshDocumentSettings()
{
    GAttributeComposite* settings = printerSettings();
    if (settings == nullptr)
        return;
    // The groups are deleted, so pointers obtained from group() before this call must not be used
    // after it.
    for (const std::uint32_t key :
         {SettingKey::pageSetupGroup, SettingKey::pageStateGroup, SettingKey::jobGroup})
        delete settings->removeByKey(key);
    if (GAttributeComposite* current = currentDocumentSettings()) {
        // The current settings may be the very object being refreshed; merging it into itself and
        // deleting it would destroy the printer's settings.
        if (current != settings) {
            settings->merge(current);
            delete current;
        }
    }
    // The merged groups bring their own counts, which have to be split between document and page
    // again.
    redistributeCopies();
}

void GRenderSession::setMediumOrientation(GMedia*& medium, std::int32_t angle)
{
    if (medium == nullptr)
        return;
    const std::int32_t current = ((medium->orientation() % 360) + 360) % 360;
    if (current == angle)
        return;
    const std::int16_t code = medium->sizeCode();
    // A standard paper is looked up anew, which gives it the pool's own margins for that angle. If
    // that fails, the medium stays as it was.
    if (code >= 0 && code < customSizeCode) {
        GMedia* turned = mediumFor(code, medium->xResolution(), medium->yResolution(), angle);
        if (turned == nullptr)
            return;
        // mediumFor may hand back another key, for instance 190 after the device margins were
        // applied.
        turned->setKey(medium->key());
        delete medium;
        medium = turned;
        return;
    }
    // A half turn keeps the paper's width and height.
    const bool quarter = (current - ((angle % 360) + 360) % 360) % 180 != 0;
    const auto swapped = [quarter](const GPoint& p) { return quarter ? GPoint(p.y(), p.x()) : p; };
    auto* turned = new GMedia(medium->name().data(), swapped(medium->size()),
                              swapped(medium->printableSize()), swapped(medium->printableOrigin()), angle,
                              code, medium->xResolution(), medium->yResolution(), medium->key(),
                              medium->auxValue(), medium->auxName().data(), medium->mediaTypeName().data());
    delete medium;
    medium = turned;
}

std::int16_t GRenderSession::setCopyCount(std::int16_t requested, std::int16_t& granted)
{
    GAttributeComposite* job = group(SettingKey::jobGroup);
    const GValueAttribute* old = valueAt(job, 291);
    // Read before putValue, which changes that same object in place. Without a stored count the
    // previous value is reported as 0.
    const std::int16_t previous = old != nullptr ? old->value() : 0;
    // A negative request becomes 1, and the configured maximum caps the rest: 500 against a
    // maximum of 99 grants 99.
    std::int16_t count = requested < 0 ? 1 : requested;
    if (auto* range = dynamic_cast<const GRangeAttribute*>(
            configuration() != nullptr ? configuration()->findByKey(199) : nullptr))
        if (count > range->maximum())
            count = range->maximum();
    granted = count;
    putValue(job, 291, count);
    distributeCopies(job, group(SettingKey::pageSetupGroup), group(SettingKey::pageStateGroup),
                     group(SettingKey::deviceGroup));
    return previous;
}

// ---- Paths and clips -------------------------------------------------------------------

std::int32_t GRenderSession::beginPath()
{
    // A nested begin puts the outer path on the stack and starts an empty one. At level 0 an
    // existing path is kept, and the new bracket continues it.
    if (pathLevel_ > 0 && path_) {
        savedPaths_.push_back(std::move(path_));
        path_ = std::make_unique<GPathGraphic>();
    } else if (!path_) {
        path_ = std::make_unique<GPathGraphic>();
    }
    pathChanged_ = 0;
    return ++pathLevel_;
}

std::int32_t GRenderSession::endPath(std::int32_t mode)
{
    // An end without a begin leaves the level at 0 instead of going negative.
    if (pathLevel_ > 0)
        --pathLevel_;
    if (path_) {
        if (pathLevel_ == 0) {
            // The outermost end passes the path on; inner ends only fold their path into the one
            // around it.
            completePath(mode);
        } else {
            if (shouldClosePath(mode) != 0)
                path_->close();
            if (!savedPaths_.empty()) {
                std::unique_ptr<GPathGraphic> outer = std::move(savedPaths_.back());
                savedPaths_.pop_back();
                // The outer path takes over the inner one. After begin, begin, end the level is 1,
                // and path_ is the outer path with the inner one inside it.
                outer->append(path_.release());
                path_ = std::move(outer);
            }
        }
    }
    pathChanged_ = 0;
    return pathLevel_;
}

GGraphicBundle* GRenderSession::heldGraphicBundle() const noexcept
{
    return static_cast<GGraphicBundle*>(bundle_.get());
}

GGraphicBundle* GRenderSession::currentGraphicBundle()
{
    auto* held = static_cast<GGraphicBundle*>(bundle_.get());
    // One reference means that only the session holds the bundle, so it can be emptied and reused.
    // With more, a command may still read it, and a new one is made. Either way the caller gets an
    // empty bundle, and what an earlier call put into a reused one is gone.
    if (held != nullptr && held->references() == 1) {
        held->clear();
        return held;
    }
    auto* fresh = new GGraphicBundle();
    bundle_ = fresh;
    return fresh;
}

std::int32_t GRenderSession::clipToPath(std::int32_t fillMode, std::int32_t operation)
{
    if (operation == 0) {
        saveClipState();
        return 1;
    }
    if (operation == 1) {
        restoreClipState();
        return 1;
    }
    // Of the remaining operations only 2 and 3 set a clip; others are refused with 0 and change
    // nothing.
    if (operation != 2 && operation != 3)
        return 0;
    const std::int32_t region = operation == 2 ? 0 : 1;
    // The fill mode matters for operation 2 alone: mode 1 gives rule 0 and other modes give rule
    // 1. Operation 3 uses region 1 with rule 0.
    const std::int32_t rule = operation == 2 ? (fillMode == 1 ? 0 : 1) : 0;
    GGraphicBundle* bundle = currentGraphicBundle();
    // The clip takes the path and ends its bracket: shapes after it draw
    // again instead of joining a path that is never painted.
    pathLevel_ = 0;
    savedPaths_.clear();
    if (path_) {
        // The clip gets a copy of the path, and the bundle a copy of the clip, so neither depends
        // on path_, which is dropped next.
        clip_ = std::make_unique<GClipToPath>(new GPathGraphic(*path_), region, rule, SettingKey::clip);
        bundle->setClip(static_cast<GAttribute*>(clip_->copy()));
        path_.reset();
    } else {
        // An empty clip_ stands for the whole page; the bundle still needs an explicit page clip
        // to replace the one in force.
        clip_.reset();
        bundle->setClip(new GClipToPage(SettingKey::clip));
    }
    clipChanged_ = 0;
    return 1;
}

void GRenderSession::saveClipState()
{
    // The clip is copied, so later changes to the current clip do not reach the saved record. An
    // empty clip is saved as empty and comes back as the page clip.
    savedClips_.push_back(
        ClipRecord{capStyle_, joinStyle_, miterLimit_, graphicState_,
                   clip_ ? std::unique_ptr<GClip>(static_cast<GClip*>(clip_->copy())) : nullptr});
}

void GRenderSession::setCurrentClip(std::unique_ptr<GClip> clip) noexcept
{
    clip_ = std::move(clip);
    clipChanged_ = 0;
}

void GRenderSession::restoreClipState()
{
    GGraphicBundle* bundle = currentGraphicBundle();
    clipChanged_ = 0;
    // A restore without a matching save falls back to the page clip and leaves cap, join and miter
    // limit as they are.
    if (savedClips_.empty()) {
        clip_.reset();
        bundle->setClip(new GClipToPage(SettingKey::clip));
        return;
    }
    ClipRecord record = std::move(savedClips_.back());
    savedClips_.pop_back();
    capStyle_ = record.cap;
    joinStyle_ = record.join;
    miterLimit_ = record.miterLimit;
    graphicState_ = record.graphicState;
    clip_ = std::move(record.clip);
    // capFor gives null when this cap was the last one handed out, and the bundle then carries no
    // cap; the joint below works the same way.
    if (GAttribute* cap = capFor(capStyle_))
        bundle->setCap(static_cast<GAttribute*>(cap->copy()));
    if (GAttribute* join = jointFor(joinStyle_, miterLimit_))
        bundle->setJoint(static_cast<GAttribute*>(join->copy()));
    if (clip_)
        bundle->setClip(static_cast<GAttribute*>(clip_->copy()));
    else
        bundle->setClip(new GClipToPage(SettingKey::clip));
}

GAttribute* GRenderSession::capFor(std::int32_t cap)
{
    auto* cached = static_cast<GCap*>(cap_.get());
    if (cached == nullptr || cached->capStyle() != cap) {
        cached = new GCap(cap, 0);
        cap_ = cached;
    }
    // Compares objects, not styles. lastCapSent_ holds a reference, so the old cap stays alive and
    // a newly made one cannot turn up at its address and pass for it.
    if (cached == lastCapSent_.get())
        return nullptr;
    lastCapSent_ = cached;
    return cached;
}

GAttribute* GRenderSession::jointFor(std::int32_t join, float miterLimit)
{
    GAttribute* result = nullptr;
    // Join style 0 means a mitre and is cached by its limit; for other styles the limit is
    // ignored. With a cache for each kind, going from a mitre to another join and back reuses both
    // objects.
    if (join != 0) {
        auto* cached = static_cast<GJoint*>(joint_.get());
        if (cached == nullptr || cached->joinStyle() != join) {
            cached = new GJoint(join, 0);
            joint_ = cached;
        }
        result = cached;
    } else {
        auto* cached = static_cast<GMiterJoint*>(miterJoint_.get());
        if (cached == nullptr || cached->miterLimit() != miterLimit) {
            cached = new GMiterJoint(miterLimit, 0);
            miterJoint_ = cached;
        }
        result = cached;
    }
    // A repeat of the last joint gives null, meaning nothing new to send; a change between the two
    // kinds gives a different object and is passed on.
    if (result == lastJoinSent_.get())
        return nullptr;
    lastJoinSent_ = result;
    return result;
}
