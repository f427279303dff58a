/*
 * Adds a missing halftone and colour map to drawing commands as they pass through dispatch. A
 * document start stores the session and has readSettings load one halftone and one colour map
 * value for each object kind, which also decides enabled_. After that, dispatch sorts each command
 * with kindOf and addAttributes completes its state, taking the attribute objects from
 * sharedSetting so that commands in a row can share them. Document end, job abort and the
 * manual-duplex first half only reset settingsRead_; enabled_ and the six values stay until the
 * next read.
 */
#include "GTintavoFilter.h"

#include "GAttributeComposite.h"
#include "GColorMap.h"
#include "GColorSettingAttribute.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GHalftone.h"
#include "GJobAbort.h"
#include "GManualDuplexFirstHalf.h"
#include "GRenderSession.h"
#include "GStoredFields.h"
#include "GTintavoAttribute.h"
#include "PageFilterSupport.h"

#include <memory>

GOBJECT_DEFINE(GTintavoFilter)

namespace {

// The accessors answer 0xFFFF for a missing setting: -1 as a signed value.
std::int32_t signedSetting(std::uint16_t code)
{
    // The step through 16 bits carries the sign: 0xFFFF widened directly to 32 bits would give
    // 65535.
    return static_cast<std::int16_t>(code);
}

} // namespace

GTintavoFilter::GTintavoFilter() = default;

GTintavoFilter::GTintavoFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                               const std::uint32_t& key, const std::int32_t& enabled)
    : GPeripheral(name, defaultState, configuration, key, 0, 6, 2), enabled_(enabled)
{
}

GTintavoFilter::GTintavoFilter(const GTintavoFilter& other) : GPeripheral(other) {}

GTintavoFilter::~GTintavoFilter() = default;

std::uint32_t GTintavoFilter::binaryStoreSize() const
{
    // Four bytes for the version word and two for the i16 flag, in step with saveParts.
    return GPeripheral::binaryStoreSize() + 6;
}

template <typename Out> void GTintavoFilter::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, static_cast<std::int16_t>(enabled_));
}

template <typename In> void GTintavoFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Reading into a local leaves enabled_ as it was when the flag can't be read. The six setting
    // values are not stored, since readSettings fetches them at a document start.
    std::int16_t enabled = 0;
    if (gstored::get(in, enabled))
        enabled_ = enabled;
}

GSTORED_FORM_DEFINE(GTintavoFilter)

void GTintavoFilter::mergeState(GAttribute*) {}

void GTintavoFilter::applyStateChanges(const std::uint32_t&) {}

std::uint32_t GTintavoFilter::effectFlags() const
{
    return 0;
}

GTintavoFilter::ObjectKind GTintavoFilter::kindOf(RWClassID id) noexcept
{
    switch (id) {
    case GClassId::GTextGraphic:
    case GClassId::GTextStringGraphic:
        return ObjectKind::text;
    case GClassId::GPathGraphic:
    case GClassId::GGraphicComposite:
    case GClassId::GStartScanLine:
        return ObjectKind::graphics;
    case GClassId::GRasterGraphic:
        return ObjectKind::raster;
    default:
        // The point-list shapes, 651 to 663.
        return id >= 651 && id <= 663 ? ObjectKind::graphics : ObjectKind::none;
    }
}

GCommandRef GTintavoFilter::dispatch(GCommandRef& command)
{
    GCommand* visited = command.get();
    if (visited == nullptr)
        return command;
    if (std::optional<GCommandRef> handled = pagefilter::visitJobControl(*this, command))
        return *handled;
    // The command is changed in place, so the reference that came in is also the one returned.
    if (const ObjectKind kind = kindOf(visited->isA()); kind != ObjectKind::none && enabled_ == 1)
        addAttributes(visited, kind);
    return command;
}

std::int16_t GTintavoFilter::visitDocumentStart(GDocumentStart* command)
{
    GPeripheral::visitDocumentStart(command);
    // Has to come before readSettings, which clears enabled_ and returns at once while
    // settingsRead_ is 1. A start that follows a document with no end or abort would otherwise
    // leave the filter disabled.
    settingsRead_ = 0;
    session_ = command != nullptr ? command->session() : nullptr;
    readSettings(command != nullptr ? command->state() : nullptr);
    if (enabled_ == 0)
        deactivate();
    else
        activate();
    return 0;
}

std::int16_t GTintavoFilter::visitDocumentEnd(GDocumentEnd* command)
{
    GPeripheral::visitDocumentEnd(command);
    return static_cast<std::int16_t>(clearSettings());
}

std::int16_t GTintavoFilter::visitManualDuplexFirstHalf(GManualDuplexFirstHalf*)
{
    return static_cast<std::int16_t>(clearSettings());
}

std::int16_t GTintavoFilter::visitJobAbort(GJobAbort* command)
{
    GPeripheral::visitJobAbort(command);
    return static_cast<std::int16_t>(clearSettings());
}

std::int32_t GTintavoFilter::readSettings(GObject* documentState)
{
    // Disabled until proven otherwise: a missing session, a missing state or another colour
    // capability leaves 0 here. The six values may then still be those of an earlier job, which
    // does no harm because dispatch tests enabled_ before using them.
    enabled_ = 0;
    if (session_ == nullptr || documentState == nullptr || settingsRead_ == 1)
        return 0;
    // Set before the capability test, so a printer that fails the test also counts as read for
    // this job.
    settingsRead_ = 1;
    const std::int32_t capability = session_->colorCapability();
    if (capability != 0 && capability != 1)
        return 0;
    enabled_ = 1;
    textHalftone_ = signedSetting(textHalftoneSetting(documentState));
    graphicsHalftone_ = signedSetting(graphicsHalftoneSetting(documentState));
    rasterHalftone_ = signedSetting(rasterHalftoneSetting(documentState));
    textColorMap_ = signedSetting(textColorMapSetting(documentState));
    graphicsColorMap_ = signedSetting(graphicsColorMapSetting(documentState));
    rasterColorMap_ = signedSetting(rasterColorMapSetting(documentState));
    return 0;
}

std::int32_t GTintavoFilter::clearSettings()
{
    settingsRead_ = 0;
    return 0;
}

namespace {

// Whether `state` holds a halftone and a colour map at any depth, as two
// findByClassId searches would say, in one walk: asked for every shape.
void holdsColourSettings(GObject* state, bool& halftone, bool& colorMap)
{
    const RWClassID id = state->isA();
    // Only these three classes are walked as a GAttributeComposite below; a state of another class
    // is searched twice with findByClassId instead. The state must not be null, and both flags
    // must come in false, since the walk only ever sets them.
    if (id != GClassId::GGraphicBundle && id != GClassId::GState && id != GClassId::GAttributeComposite) {
        halftone = state->findByClassId(GClassId::GHalftone) != nullptr;
        colorMap = state->findByClassId(GClassId::GColorMap) != nullptr;
        return;
    }
    const auto* composite = static_cast<const GAttributeComposite*>(state);
    for (int i = 0, n = composite->entries(); i < n && !(halftone && colorMap); ++i) {
        GObject* member = composite->at(static_cast<std::uint32_t>(i));
        if (!member)
            continue;
        const RWClassID memberId = member->isA();
        if (memberId == GClassId::GHalftone) {
            halftone = true;
        } else if (memberId == GClassId::GColorMap) {
            colorMap = true;
        } else if (member->isComposite()) {
            // A flag that is already true skips its nested search, so each kind is looked for only
            // until its first find.
            halftone = halftone || member->findByClassId(GClassId::GHalftone) != nullptr;
            colorMap = colorMap || member->findByClassId(GClassId::GColorMap) != nullptr;
        }
    }
}

} // namespace

void GTintavoFilter::addAttributes(GCommand* command, ObjectKind kind)
{
    std::int32_t halftone = textHalftone_;
    std::int32_t colorMap = textColorMap_;
    if (kind == ObjectKind::graphics) {
        halftone = graphicsHalftone_;
        colorMap = graphicsColorMap_;
    } else if (kind == ObjectKind::raster) {
        halftone = rasterHalftone_;
        colorMap = rasterColorMap_;
    }
    // A command without a state is left without one; no state is created for it.
    if (command->state() == nullptr)
        return;
    bool hasHalftone = false;
    bool hasColorMap = false;
    holdsColourSettings(command->state(), hasHalftone, hasColorMap);
    if (hasHalftone && hasColorMap)
        return; // nothing to add: the state stays as it is, shared or not
    // Each attribute is judged by itself. A text command that brings its own halftone but no
    // colour map keeps the halftone and gains only the colour map.
    const auto addMissing = [&](GObject* state) {
        if (!hasHalftone)
            state->append(sharedSetting(halftone_, GClassId::GHalftone, halftone));
        if (!hasColorMap)
            state->append(sharedSetting(colorMap_, GClassId::GColorMap, colorMap));
    };
    // A drawing's own bundle, held by nothing else, is what taking it out
    // and giving it back would leave in place (every kind treated here is
    // a drawing, which takes back a bundle of its key as it is): it is
    // added to where it is.
    if (GObject* own = command->state(); own->references() == 1 && own->isA() == GClassId::GGraphicBundle &&
                                         own->key() == SettingKey::graphicState) {
        addMissing(own);
        return;
    }
    // Other states are taken out of the command, completed and given back, so that a state with
    // further holders is not extended under them.
    GObject* state = command->takeState();
    addMissing(state);
    command->setState(state);
}

GObject* GTintavoFilter::sharedSetting(GCountedPtr& kept, RWClassID id, std::int32_t value)
{
    const auto* held = static_cast<const GColorSettingAttribute*>(kept.get());
    // One object per class is kept, so only runs of equal values share it: text with halftone 3,
    // raster with 5, then text with 3 again makes three GHalftone objects. The key test replaces
    // an object whose key was changed after it was handed out. Replacing kept ends only this
    // filter's hold on the old object.
    if (!held || held->setting() != value || held->key() != 0) {
        if (id == GClassId::GHalftone)
            kept = GCountedPtr(new GHalftone(value, 0));
        else
            kept = GCountedPtr(new GColorMap(value, 0));
    }
    return kept.get();
}
