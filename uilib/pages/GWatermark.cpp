/*
 * Lets the user pick, edit, add and delete text watermarks held as a list of definitions in the
 * document settings. Editing works on a deep copy, the buffer, which lives in a state that the
 * bindings of one session share. beginEdit or viewSelection fills the buffer, the setters change
 * it and move the edit state on, and commitEdit puts it into the list and selects it. The list is
 * recorded before a commit or deletion alters it, so that the change can be reverted. Static
 * tables translate between stored values and string ids, and face names are converted by charset
 * through iconv.
 */
#include "GWatermark.h"

#include "GAttributeComposite.h"
#include "GOSFactory.h"
#include "GOSVersion.h"
#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "GUiHelpers.h"
#include "GValueAttribute.h"
#include "GVersionInfo.h"
#include "GWatermarkSelection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using W = GWatermarkBinding;

// What this file reads from the resource library (the default names and
// sizes, the no-watermark text, the code page), kept while the same load of
// the library stays in use: adding the defaults read them on every call, the
// code page by opening the library's file.
struct ModuleReadings {
    HINSTANCE__* module = nullptr;
    std::uint32_t serial = 0;
    bool codePageRead = false;
    std::uint16_t codePage = 0;
    std::vector<std::pair<std::uint16_t, RWCString>> strings;

    // Whether the readings may be kept; forgets those of an earlier load.
    bool current()
    {
        // Without a loaded library nothing may be kept: what is read then belongs to no load, and
        // a cached value would outlive the moment the library arrives.
        HINSTANCE__* now = GResourceModule::instance();
        if (now == nullptr)
            return false;
        const std::uint32_t serialNow = GResourceModule::loadSerial();
        // The serial is compared as well as the handle, because a library that is unloaded and
        // loaded again can get the same handle. Clearing codePageRead is enough to retire
        // codePage, which is read only while that flag is set.
        if (now != module || serialNow != serial) {
            module = now;
            serial = serialNow;
            codePageRead = false;
            strings.clear();
        }
        return true;
    }
};

ModuleReadings& moduleReadings()
{
    static ModuleReadings readings;
    return readings;
}

RWCString loadNarrowString(std::uint16_t id)
{
    RWWString wide;
    loadResourceString(id, wide);
    RWCString narrow;
    toNarrowString(wide, narrow);
    return narrow;
}

// Returns a copy and not a reference, since a later call may grow the vector and move its strings,
// or current() may clear it. The few ids used here make a linear search sufficient.
RWCString narrowResourceString(std::uint16_t id)
{
    ModuleReadings& readings = moduleReadings();
    if (!readings.current())
        return loadNarrowString(id);
    for (const auto& [known, text] : readings.strings)
        if (known == id)
            return text;
    readings.strings.emplace_back(id, loadNarrowString(id));
    return readings.strings.back().second;
}

// Compares bytes and length, so case matters and a zero byte inside a string does not end the
// comparison.
bool sameString(const RWCString& a, const RWCString& b)
{
    return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
}

const GStringAttribute* stringChild(const GAttributeComposite* definition, std::uint32_t key)
{
    return definition != nullptr ? dynamic_cast<const GStringAttribute*>(definition->findByKey(key)) : nullptr;
}

const GValueAttribute* valueChild(const GAttributeComposite* definition, std::uint32_t key)
{
    return definition != nullptr ? dynamic_cast<const GValueAttribute*>(definition->findByKey(key)) : nullptr;
}

RWCString nameOf(const GAttributeComposite* definition)
{
    const GStringAttribute* name = stringChild(definition, SettingKey::watermarkName);
    return name != nullptr ? name->value() : RWCString();
}

// The list as the settings hold it; with `create` a missing list (or a
// stray attribute of its key that is no composite) is replaced by an empty
// list in group 366.
GAttributeComposite* listOf(GSettingsSession& session, bool create)
{
    // With `create` false this only looks and may return null, which the walkers below accept as
    // an empty list. With `create` true null is left for one case, a session without document
    // settings.
    GAttribute* found = session.watermarkList();
    if (auto* list = dynamic_cast<GAttributeComposite*>(found))
        return list;
    GAttributeComposite* settings = session.documentSettings();
    if (!create || settings == nullptr)
        return nullptr;
    // remove only detaches the attribute, so it has to be deleted here. It goes before the new
    // list is appended, as two attributes of the same key would make the lookup ambiguous.
    if (found != nullptr)
        delete settings->remove(found);
    auto* group = dynamic_cast<GAttributeComposite*>(settings->findByKey(SettingKey::watermarkGroup));
    if (group == nullptr) {
        group = new GAttributeComposite(SettingKey::watermarkGroup);
        settings->append(group);
    }
    auto* list = new GAttributeComposite(SettingKey::watermarkList);
    group->append(list);
    return list;
}

/// Calls `visit` with each definition of the list in order until it
/// answers false. Lists are walked in place: the name iterations ask for
/// one definition at a time, and a copied list each time made listing N
/// names cost N lists.
template <typename Visit> void forEachDefinition(const GAttributeComposite* list, Visit visit)
{
    if (list == nullptr)
        return;
    // The count is taken once, so `visit` must not add or remove entries. Entries of another type
    // or key are skipped, which means an index among the definitions can differ from the position
    // in the list.
    const int count = list->entries();
    for (int i = 0; i < count; ++i) {
        auto* entry = dynamic_cast<GAttributeComposite*>(list->at(static_cast<std::uint32_t>(i)));
        if (entry != nullptr && entry->key() == SettingKey::watermarkDefinition && !visit(entry))
            return;
    }
}

std::size_t definitionCount(const GAttributeComposite* list)
{
    std::size_t n = 0;
    forEachDefinition(list, [&n](GAttributeComposite*) {
        ++n;
        return true;
    });
    // Nameless definitions count too, so the template that addDefaults puts first is included in
    // the total.
    return n;
}

/// The definition at `index` among the list's definitions, or null.
GAttributeComposite* definitionAt(const GAttributeComposite* list, std::size_t index)
{
    GAttributeComposite* found = nullptr;
    // The test uses the value before the decrement. For index 1 in a list of A, a foreign entry
    // and B, A lowers the index to 0, the foreign entry is never visited, and B is the result. An
    // index past the end leaves `found` null.
    forEachDefinition(list, [&](GAttributeComposite* d) {
        if (index-- == 0) {
            found = d;
            return false;
        }
        return true;
    });
    return found;
}

// The selection's stored form is the framework's; these read as the rest
// of this file names them.
GAttributeComposite* definitionNamed(GSettingsSession& session, const RWCString& name)
{
    return GWatermarkSelection::definitionNamed(session, name);
}

RWCString storedSelection(GSettingsSession& session)
{
    return GWatermarkSelection::selectedName(session);
}

void storeSelection(GSettingsSession& session, bool setMode, std::int16_t mode, const RWCString& name)
{
    GWatermarkSelection::store(session, setMode, mode, name);
}

std::int16_t storedMode(GSettingsSession& session)
{
    return GWatermarkSelection::mode(session);
}

// Takes the first translation of the library's version information. The 0 returned on failure
// matches no case in defaultFace, which then falls to its default row.
std::uint16_t readCodePage()
{
    GVersionInfo info(GResourceModule::instance());
    GVersionInfo::Translation t;
    if (!info.isLoaded() || !info.translation(t, 0))
        return 0;
    return t.codePage;
}

std::uint16_t resourceCodePage()
{
    ModuleReadings& readings = moduleReadings();
    if (!readings.current())
        return readCodePage();
    // A separate flag marks the reading as done, because 0 is a possible result: a library without
    // version information is then opened once and not on every call.
    if (!readings.codePageRead) {
        readings.codePage = readCodePage();
        readings.codePageRead = true;
    }
    return readings.codePage;
}

int platformFamily()
{
    GOSFactory* platform = GOSFactory::instance();
    if (platform == nullptr)
        return 0;
    GOSVersion version;
    platform->getOSVersion(version);
    return version.platformFamily();
}

// Copied into a std::string because strtol needs a terminating zero. Text without a leading number
// gives 0, "48 pt" gives 48, and "70000" is clamped to 32767 where a plain cast would wrap to
// 4464.
std::int16_t numberOf(const RWCString& text)
{
    const long n = std::strtol(std::string(text.data(), text.length()).c_str(), nullptr, 10);
    return static_cast<std::int16_t>(std::clamp<long>(n, -32768, 32767));
}

// Maps a Windows charset number to the encoding name that iconv expects. Null for a charset
// without an encoding of its own, such as 1 (the default charset) or 255; widenFace and narrowFace
// then use the general string conversion.
const char* codePageOfCharset(std::int16_t charset)
{
    switch (charset) {
    case 0: return "CP1252";
    case 128: return "CP932";
    case 129: return "CP949";
    case 130: return "JOHAB";
    case 134: return "GBK";
    case 136: return "BIG5";
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 204: return "CP1251";
    case 222: return "CP874";
    case 238: return "CP1250";
    default: return nullptr;
    }
}

} // namespace

GWatermarkEditState::~GWatermarkEditState() = default;

// ---- Life -------------------------------------------------------------------------------

GWatermarkBinding::GWatermarkBinding(GSettingsSession& s) : GOptionBinding(s)
{
    shared_ =
        s.findShared<GWatermarkEditState>(SettingKey::watermarkHandleHigh, SettingKey::watermarkHandleLow);
    if (shared_ == nullptr) {
        auto state = std::make_unique<GWatermarkEditState>();
        // The raw pointer is taken before the move, since `state` is empty afterwards. It may be
        // used only if keepShared reports success; on 0 a fresh private state is made.
        GWatermarkEditState* raw = state.get();
        if (s.keepShared(SettingKey::watermarkHandleHigh, SettingKey::watermarkHandleLow, std::move(state)) !=
            0) {
            shared_ = raw;
        } else {
            own_ = std::make_unique<GWatermarkEditState>();
            shared_ = own_.get();
        }
    }
    ++shared_->users;
}

GWatermarkBinding::~GWatermarkBinding()
{
    // A private state is freed with own_ and was never registered with the session, so there is
    // nothing to drop.
    if (own_ != nullptr)
        return;
    // Only the last user takes the shared state down; doing it earlier would leave the other
    // bindings with a dangling shared_.
    if (--shared_->users > 0)
        return;
    // A handle left behind would let a later session find an id whose
    // record is gone: drop the attributes too.
    session().dropShared(SettingKey::watermarkHandleHigh, SettingKey::watermarkHandleLow, shared_);
    delete session().removeUIState(SettingKey::watermarkHandleHigh);
    delete session().removeUIState(SettingKey::watermarkHandleLow);
}

// ---- Selection and editing -------------------------------------------------------------

void GWatermarkBinding::select(const RWCString& name)
{
    const std::int16_t mode = storedMode(session());
    if (sameString(name, narrowResourceString(noWatermarkText)) || name.length() == 0)
        storeSelection(session(), true, 2, name);
    else
        storeSelection(session(), mode == 2, 0, name);
}

void GWatermarkBinding::fillBuffer(GAttributeComposite* definition)
{
    // A list without the template (a printer's own list) still starts a
    // new definition from the defaults, not from nothing: a definition
    // without size, face or colour would print nothing.
    shared_->buffer.reset(definition != nullptr ? static_cast<GAttributeComposite*>(definition->deepCopy())
                                                : makeDefinition(RWCString(), 0, 11077));
}

// Prepares the settings for editing and may change them: an empty list gets the defaults, and a
// selection whose definition is gone is cleared. The nameless definition then serves as the
// template.
void GWatermarkBinding::beginEdit()
{
    shared_->buffer.reset();
    if (definitionCount(listOf(session(), false)) == 0)
        addDefaults();
    const RWCString selected = storedSelection(session());
    GAttributeComposite* definition = definitionNamed(session(), selected);
    // Decided before the fallback below, which puts the template into `definition`. An empty
    // selection finds the template directly and is still not an existing watermark.
    const bool known = definition != nullptr && selected.length() != 0;
    if (definition == nullptr) {
        select(RWCString());
        definition = definitionNamed(session(), RWCString());
    }
    fillBuffer(definition);
    shared_->editState = known ? existingUnchanged : templateShown;
}

// Like beginEdit, but for showing only: it neither adds the defaults nor changes the stored
// selection. Returns whether the selection names a definition that is in the list; if not, the
// buffer holds the template or, without one, a newly made definition.
bool GWatermarkBinding::viewSelection()
{
    shared_->buffer.reset();
    const RWCString selected = storedSelection(session());
    GAttributeComposite* definition = selected.length() != 0 ? definitionNamed(session(), selected) : nullptr;
    const bool known = definition != nullptr;
    if (definition == nullptr)
        definition = definitionNamed(session(), RWCString());
    fillBuffer(definition);
    shared_->editState = known ? existingUnchanged : templateShown;
    return known;
}

// Returns the edit state found on entry, so the caller can tell a new definition from a changed
// one, or 0 when a pending edit has no name, no buffer or no list to go to. States without a
// pending edit are returned at once and nothing is written.
std::int16_t GWatermarkBinding::commitEdit()
{
    const std::int16_t previous = shared_->editState;
    if (previous != newUntyped && previous != newTyped && previous != existingChanged)
        return previous;
    const RWCString name = editedName();
    if (name.length() == 0 || shared_->buffer == nullptr)
        return 0;
    GAttributeComposite* list = listOf(session(), true);
    if (list == nullptr)
        return 0;
    // The copy is made first because append takes the buffer over. It becomes the next buffer, so
    // the getters and setters go on working after the commit without touching the definition in
    // the list.
    std::unique_ptr<GAttributeComposite> copy(static_cast<GAttributeComposite*>(shared_->buffer->deepCopy()));
    // The list is recorded before anything leaves it, so a revert brings
    // back the definition replaced here.
    session().recordChange(list, nullptr);
    // A changed definition stays where it was in the list (the user's
    // order); a new one goes last.
    GAttributeComposite* old = previous == existingChanged
                                   ? definitionNamed(session(), storedSelection(session()))
                                   : nullptr;
    // replace copies what it is given and the buffer stays owned here, while append takes
    // ownership and therefore needs release(). A definition that cannot be replaced is appended,
    // so the edit is not lost.
    if (old == nullptr || list->replace(old, shared_->buffer.get()) == 0)
        list->append(shared_->buffer.release());
    shared_->buffer = std::move(copy);
    // Must follow the insertion, so that the selected name refers to a definition that is already
    // in the list.
    select(name);
    shared_->editState = existingUnchanged;
    return previous;
}

// Removes a definition only when the edit state says an existing one is shown; a new definition
// that was never committed is not in the list. The selection is cleared in either case, while the
// buffer and the edit state stay as they are.
void GWatermarkBinding::deleteSelected()
{
    const std::int16_t state = shared_->editState;
    const RWCString selected = storedSelection(session());
    if ((state == existingUnchanged || state == existingChanged) && selected.length() != 0) {
        if (GAttributeComposite* list = listOf(session(), false)) {
            session().recordChange(list, nullptr);
            if (GAttributeComposite* old = definitionNamed(session(), selected))
                delete list->remove(old);
        }
    }
    select(RWCString());
}

// True when the limit is reached. An uncommitted new definition is counted as if it were already
// stored: with a limit of 10, nine stored definitions plus the one being made give 10 and the
// answer true. The result is also published in the UI state.
bool GWatermarkBinding::checkLimit()
{
    std::size_t count = definitionCount(listOf(session(), false));
    if (shared_->editState == newUntyped || shared_->editState == newTyped)
        ++count;
    GSettingsAccessor ui = session().uiStateAccessor();
    if (count < static_cast<std::size_t>(shared_->limit)) {
        ui.setValue(SettingKey::watermarkLimitState, 2);
        return false;
    }
    ui.setValue(SettingKey::watermarkLimitMessage, static_cast<std::int16_t>(limitMessage));
    ui.setValue(SettingKey::watermarkLimitState, 1);
    return true;
}

// Appends without looking for entries already there, so a second call would double them; beginEdit
// calls it only for a list without definitions.
void GWatermarkBinding::addDefaults()
{
    GAttributeComposite* list = listOf(session(), true);
    if (list == nullptr)
        return;
    struct Entry {
        std::uint16_t nameId;
        std::int16_t style;
        std::uint16_t sizeId;
    };
    // The first row has no name and is the template that definitionNamed finds for an empty name.
    // Sizes are string ids because the point size is itself read from the resource library.
    static constexpr Entry entries[] = {{0, 0, 11077}, {11074, 1, 11078}, {11076, 1, 11079}, {11075, 1, 11080}};
    for (const Entry& e : entries)
        list->append(makeDefinition(e.nameId != 0 ? narrowResourceString(e.nameId) : RWCString(), e.style, e.sizeId));
}

// The caller owns the result until it is appended to a list or put into the buffer. An empty name
// still gets a text, the no-watermark string, so that the template has something to show.
GAttributeComposite* GWatermarkBinding::makeDefinition(const RWCString& name, std::int16_t style,
                                                      std::uint16_t sizeId)
{
    std::int16_t level = defaultLevel;
    // The level is set again after a failed read, so that a value left behind by the attempt is
    // not used.
    if (!session().settingsAccessor().getValue(SettingKey::watermarkLevel, level))
        level = defaultLevel;
    const GWatermarkFace font = defaultFace(resourceCodePage(), platformFamily());
    const RWCString text = name.length() != 0 ? name : narrowResourceString(noWatermarkText);
    auto* d = new GAttributeComposite(SettingKey::watermarkDefinition);
    d->append(new GStringAttribute(name, SettingKey::watermarkName));
    d->append(new GStringAttribute(text, SettingKey::watermarkText));
    d->append(new GStringAttribute(font.face, SettingKey::watermarkFace));
    d->append(new GValueAttribute(font.charset, SettingKey::watermarkCharset));
    d->append(new GValueAttribute(style, SettingKey::watermarkStyle));
    d->append(new GValueAttribute(0, SettingKey::watermarkWeight));
    d->append(new GValueAttribute(numberOf(narrowResourceString(sizeId)), SettingKey::watermarkSize));
    d->append(new GValueAttribute(0, SettingKey::watermarkWidth));
    d->append(new GValueAttribute(1, SettingKey::watermarkAngleMode));
    d->append(new GValueAttribute(0, SettingKey::watermarkAngle));
    d->append(new GValueAttribute(0, SettingKey::watermarkOffsetX));
    d->append(new GValueAttribute(0, SettingKey::watermarkOffsetY));
    // One level goes to the shade and to all three colour parts, which makes the default a grey.
    // Equal parts match no row of colourRows, so colorId reports 11067 for it.
    for (const std::uint32_t key : {SettingKey::watermarkShade, SettingKey::watermarkRed,
                                    SettingKey::watermarkGreen, SettingKey::watermarkBlue})
        d->append(new GValueAttribute(level, key));
    return d;
}

// ---- The edit buffer ---------------------------------------------------------------------

void GWatermarkBinding::markChanged()
{
    if (shared_->editState == existingUnchanged)
        shared_->editState = existingChanged;
}

// Sets one number in the buffer, creating the buffer or the child if necessary. `record` decides
// both whether the change can be undone and whether the definition counts as edited, so a call
// with false alone leaves commitEdit with nothing to do.
void GWatermarkBinding::setBufferValue(std::uint32_t key, std::int16_t value, bool record)
{
    if (shared_->buffer == nullptr)
        shared_->buffer = std::make_unique<GAttributeComposite>(SettingKey::watermarkDefinition);
    GAttributeComposite& buffer = *shared_->buffer;
    GAttribute* found = dynamic_cast<GAttribute*>(buffer.findByKey(key));
    // A child with the right key but another type would make the cast further down invalid, so it
    // is removed and then added anew.
    if (found != nullptr && dynamic_cast<GValueAttribute*>(found) == nullptr) {
        delete buffer.remove(found);
        found = nullptr;
    }
    if (found == nullptr) {
        // A definition from outside may lack the child: add it.
        buffer.append(new GValueAttribute(value, key));
        if (record)
            session().recordChange(dynamic_cast<GAttribute*>(buffer.findByKey(key)), nullptr);
    } else {
        auto* existing = static_cast<GValueAttribute*>(found);
        // An existing child is recorded before it is replaced, so that the old value is what gets
        // kept. In the branch above the order is reversed, as there is nothing to record until the
        // child has been appended.
        if (record)
            session().recordChange(existing, nullptr);
        // Starting from a copy keeps whatever else the attribute carries. It is a local object,
        // which works because replace copies its argument.
        GValueAttribute replacement(*existing);
        replacement.setValue(value);
        buffer.replace(existing, &replacement);
    }
    if (record)
        markChanged();
}

// The counterpart of setBufferValue for strings, with the same rules for a missing child, a child
// of another type and the order of recording. The replacement is built from value and key alone.
void GWatermarkBinding::setBufferString(std::uint32_t key, const RWCString& value, bool record)
{
    if (shared_->buffer == nullptr)
        shared_->buffer = std::make_unique<GAttributeComposite>(SettingKey::watermarkDefinition);
    GAttributeComposite& buffer = *shared_->buffer;
    GAttribute* found = dynamic_cast<GAttribute*>(buffer.findByKey(key));
    if (found != nullptr && dynamic_cast<GStringAttribute*>(found) == nullptr) {
        delete buffer.remove(found);
        found = nullptr;
    }
    if (found == nullptr) {
        buffer.append(new GStringAttribute(value, key));
        if (record)
            session().recordChange(dynamic_cast<GAttribute*>(buffer.findByKey(key)), nullptr);
    } else {
        if (record)
            session().recordChange(found, nullptr);
        const GStringAttribute replacement(value, key);
        buffer.replace(found, &replacement);
    }
    if (record)
        markChanged();
}

// `absent` stands in for a missing buffer, a missing child and a child of another type alike, so
// getters work before any edit has begun.
std::int16_t GWatermarkBinding::bufferValue(std::uint32_t key, std::int16_t absent) const
{
    const GValueAttribute* v = valueChild(shared_->buffer.get(), key);
    return v != nullptr ? v->value() : absent;
}

RWCString GWatermarkBinding::bufferString(std::uint32_t key) const
{
    const GStringAttribute* s = stringChild(shared_->buffer.get(), key);
    return s != nullptr ? s->value() : RWCString();
}

// Neither recorded nor marked as a change. setNameFromText has to follow, because it derives the
// name from this text and marks the definition as edited.
void GWatermarkBinding::setText(const RWCString& text)
{
    setBufferString(SettingKey::watermarkText, text, false);
}

// Derives the name from the buffer's text. An empty text gives an empty name, which commitEdit
// refuses to store.
void GWatermarkBinding::setNameFromText()
{
    const RWCString t = text();
    RWCString name;
    if (t.length() != 0) {
        const RWCString selected = storedSelection(session());
        // An existing definition whose text ends up equal to the stored one keeps its name.
        // Without this test its own name would count as taken and it would be given a number.
        const GAttributeComposite* current =
            shared_->editState == existingChanged ? definitionNamed(session(), selected) : nullptr;
        const GStringAttribute* currentText = stringChild(current, SettingKey::watermarkText);
        if (currentText != nullptr && sameString(currentText->value(), t)) {
            name = selected;
        } else {
            name = t;
            const RWCString suffix = narrowResourceString(nameSuffix);
            // Each pass rules out one existing name, so this ends.
            for (unsigned n = 2; definitionNamed(session(), name) != nullptr; ++n) {
                name = t;
                name += suffix;
                name += std::to_string(n).c_str();
            }
        }
    }
    setBufferString(SettingKey::watermarkName, name, true);
}

void GWatermarkBinding::setFace(const RWCString& face)
{
    setBufferString(SettingKey::watermarkFace, face, true);
}

// Not recorded and not marked, so a new charset counts as an edit only together with another
// change such as setFace.
void GWatermarkBinding::setCharset(std::int16_t charset)
{
    setBufferValue(SettingKey::watermarkCharset, charset, false);
}

void GWatermarkBinding::setSize(std::int16_t points)
{
    setBufferValue(SettingKey::watermarkSize, points, true);
}

void GWatermarkBinding::setStyleFromId(std::uint16_t stringId)
{
    setBufferValue(SettingKey::watermarkStyle, styleOfId(stringId), true);
}

void GWatermarkBinding::setShadeFromId(std::uint16_t stringId)
{
    setBufferValue(SettingKey::watermarkShade, shadeOfId(stringId), true);
}

void GWatermarkBinding::setColorFromId(std::uint16_t stringId)
{
    // Red is in the low byte, as in a Windows COLORREF. Id 11084 gives 0x00FFFF, which splits into
    // red 255, green 255 and blue 0. The parts are recorded as three separate changes.
    const std::uint32_t colour = colorOfId(stringId);
    setBufferValue(SettingKey::watermarkRed, static_cast<std::int16_t>(colour & 0xFF), true);
    setBufferValue(SettingKey::watermarkGreen, static_cast<std::int16_t>((colour >> 8) & 0xFF), true);
    setBufferValue(SettingKey::watermarkBlue, static_cast<std::int16_t>((colour >> 16) & 0xFF), true);
}

void GWatermarkBinding::setAngleMode(std::int16_t mode)
{
    setBufferValue(SettingKey::watermarkAngleMode, mode, true);
}

void GWatermarkBinding::setAngle(std::int16_t degrees)
{
    setBufferValue(SettingKey::watermarkAngle, degrees, true);
}

// ---- Getters ---------------------------------------------------------------------------------

RWCString GWatermarkBinding::editedName() const
{
    return bufferString(SettingKey::watermarkName);
}

RWCString GWatermarkBinding::text() const
{
    return bufferString(SettingKey::watermarkText);
}

RWCString GWatermarkBinding::face() const
{
    return bufferString(SettingKey::watermarkFace);
}

std::int16_t GWatermarkBinding::charset() const
{
    // Charset 1 has no encoding in codePageOfCharset, so a definition without the child has its
    // face converted by the general string conversion.
    return bufferValue(SettingKey::watermarkCharset, 1);
}

std::int16_t GWatermarkBinding::size() const
{
    return bufferValue(SettingKey::watermarkSize, 0);
}

std::uint16_t GWatermarkBinding::styleId() const
{
    return styleIdOf(bufferValue(SettingKey::watermarkStyle, 0));
}

std::uint16_t GWatermarkBinding::shadeId() const
{
    // A missing shade reads as the default level, whereas missing colour parts read as 0, which
    // colorIdOf turns into 11067.
    return shadeIdOf(bufferValue(SettingKey::watermarkShade, defaultLevel));
}

std::uint16_t GWatermarkBinding::colorId() const
{
    return colorIdOf(bufferValue(SettingKey::watermarkRed, 0), bufferValue(SettingKey::watermarkGreen, 0),
                     bufferValue(SettingKey::watermarkBlue, 0));
}

std::int16_t GWatermarkBinding::angleMode() const
{
    return bufferValue(SettingKey::watermarkAngleMode, 0);
}

std::int16_t GWatermarkBinding::angle() const
{
    return bufferValue(SettingKey::watermarkAngle, 0);
}

RWCString GWatermarkBinding::selectedName() const
{
    return storedSelection(session());
}

std::int16_t GWatermarkBinding::editState() const
{
    return shared_->editState;
}

void GWatermarkBinding::setEditState(std::int16_t state)
{
    // A value outside the range is ignored. The test relies on templateShown and existingChanged
    // being the first and last states in numeric order.
    if (state >= templateShown && state <= existingChanged)
        shared_->editState = state;
}

// True when the limits come from the printer's capabilities, false when the fallback range is
// used. Both outputs are filled in either case.
bool GWatermarkBinding::sizeRange(std::int16_t& minimum, std::int16_t& maximum) const
{
    GSettingsAccessor caps = session().capabilitiesAccessor();
    minimum = 0;
    maximum = 0;
    const bool found = caps.getRangeMin(SettingKey::watermarkSizeRange, minimum) &&
                       caps.getRangeMax(SettingKey::watermarkSizeRange, maximum);
    // Profiles rarely carry the range; without a usable one a size of 0
    // points (which prints nothing) must not become the only choice.
    if (!found || maximum < 1 || maximum < minimum) {
        minimum = fallbackMinimumSize;
        maximum = fallbackMaximumSize;
        return false;
    }
    // A minimum of 0 is raised to 1, so 0 to 72 becomes 1 to 72. The range cannot turn inside out
    // here, since a maximum below 1 was turned away above.
    minimum = std::max<std::int16_t>(minimum, 1);
    return true;
}

bool GWatermarkBinding::hasColor() const
{
    // The capability's two readings disagree (1 colour here, 2 colour in
    // the core and the DEVMODE): either counts, but only on a printer whose
    // jobs can ask for colour at all.
    std::int16_t device = 0;
    std::int16_t setting = 0;
    GSettingsAccessor capabilities = session().capabilitiesAccessor();
    return capabilities.getValue(SettingKey::colourCapability, device) && (device == 1 || device == 2) &&
           capabilities.getValue(SettingKey::colourSettingPresent, setting) && setting != 0;
}

// The nameless template appears as an empty string, so callers that list the names have to expect
// one.
std::vector<RWCString> GWatermarkBinding::definitionNames() const
{
    std::vector<RWCString> names;
    forEachDefinition(listOf(session(), false), [&names](const GAttributeComposite* d) {
        names.push_back(nameOf(d));
        return true;
    });
    return names;
}

void GWatermarkBinding::resetIteration()
{
    shared_->iterator = 0;
}

// Needs resetIteration first. The position is in the shared state, so bindings of one session
// advance the same iteration. It is an index and not a pointer: a change to the list between calls
// cannot leave it dangling, but removing an earlier definition makes the next one be passed over.
bool GWatermarkBinding::nextName(RWCString& name)
{
    const GAttributeComposite* d = definitionAt(listOf(session(), false), shared_->iterator);
    if (d == nullptr)
        return false;
    ++shared_->iterator;
    name = nameOf(d);
    return true;
}

bool GWatermarkBinding::definitionExists(const RWCString& name) const
{
    return definitionNamed(session(), name) != nullptr;
}

// Copies at most 31 units and fills the rest with zeros, so the name is always terminated: a name
// of 40 units is cut to 31, and "Arial" is followed by 27 zeros.
void GWatermarkBinding::logFontFace(char16_t (&faceName)[32]) const
{
    const RWWString wide = widenFace(face(), charset());
    const std::size_t n = std::min<std::size_t>(wide.length(), 31);
    std::copy_n(wide.data(), n, faceName);
    std::fill(faceName + n, faceName + 32, u'\0');
}

// ---- Change tests -----------------------------------------------------------------------------

bool GWatermarkBinding::selectionChanged() const
{
    return session().settingsAccessor().isChanged(SettingKey::watermarkSelectedName);
}

bool GWatermarkBinding::definitionChanged() const
{
    return session().settingsAccessor().isChanged(SettingKey::watermarkName);
}

bool GWatermarkBinding::listChanged() const
{
    return session().settingsAccessor().isChanged(SettingKey::watermarkList);
}

bool GWatermarkBinding::dialogStateChanged() const
{
    // Any one changed key is enough. Text, name and charset are not in this list; a changed name
    // is reported by definitionChanged.
    GSettingsAccessor settings = session().settingsAccessor();
    for (const std::uint32_t key :
         {SettingKey::watermarkSelectedName, SettingKey::watermarkFace, SettingKey::watermarkStyle,
          SettingKey::watermarkWeight, SettingKey::watermarkSize, SettingKey::watermarkAngleMode,
          SettingKey::watermarkAngle, SettingKey::watermarkShade, SettingKey::watermarkRed,
          SettingKey::watermarkGreen, SettingKey::watermarkBlue})
        if (settings.isChanged(key))
            return true;
    return false;
}

bool GWatermarkBinding::noConflict() const
{
    // Starts at 0 so that a session without the access state counts as having no conflict.
    std::int16_t v = 0;
    session().uiStateAccessor().getValue(SettingKey::accessState, v);
    return v == 0;
}

// ---- Tables ------------------------------------------------------------------------------------

std::uint16_t GWatermarkBinding::styleIdOf(std::int16_t style) noexcept
{
    return style >= 0 && style <= 3 ? static_cast<std::uint16_t>(11061 + style) : 11061;
}

std::int16_t GWatermarkBinding::styleOfId(std::uint16_t stringId) noexcept
{
    return stringId >= 11062 && stringId <= 11064 ? static_cast<std::int16_t>(stringId - 11061) : 0;
}

// Matches exact values only: 100 is not rounded to 96 but gives 11090. That id has no case in
// shadeOfId, which answers it with the default level, so choosing it does not bring back an
// unlisted shade.
std::uint16_t GWatermarkBinding::shadeIdOf(std::int16_t shade) noexcept
{
    switch (shade) {
    case 0: return 11097;
    case 32: return 11096;
    case 64: return 11095;
    case 96: return 11094;
    case 128: return 11093;
    case 160: return 11092;
    case 192: return 11091;
    case 255: return 11089;
    default: return 11090;
    }
}

std::int16_t GWatermarkBinding::shadeOfId(std::uint16_t stringId) noexcept
{
    switch (stringId) {
    case 11089: return 255;
    case 11091: return 192;
    case 11092: return 160;
    case 11093: return 128;
    case 11094: return 96;
    case 11095: return 64;
    case 11096: return 32;
    case 11097: return 0;
    default: return defaultLevel;
    }
}

namespace {

// Both directions of the colour mapping read this one table, so a colour added here is known to
// colorIdOf and colorOfId alike.
struct ColourRow {
    std::uint16_t id;
    std::int16_t red, green, blue;
};
constexpr ColourRow colourRows[] = {{11083, 255, 0, 0},   {11084, 255, 255, 0}, {11085, 0, 255, 0},
                                    {11086, 0, 255, 255}, {11087, 0, 0, 255},   {11088, 255, 0, 255}};

} // namespace

std::uint16_t GWatermarkBinding::colorIdOf(std::int16_t red, std::int16_t green, std::int16_t blue) noexcept
{
    for (const ColourRow& row : colourRows)
        if (row.red == red && row.green == green && row.blue == blue)
            return row.id;
    // Any colour without a row, black and greys included, shares this id. In the other direction
    // the id yields 0xFFFFFF, so selecting it sets all three parts to 255.
    return 11067;
}

std::uint32_t GWatermarkBinding::colorOfId(std::uint16_t stringId) noexcept
{
    for (const ColourRow& row : colourRows)
        if (row.id == stringId)
            return static_cast<std::uint32_t>(row.red) | (static_cast<std::uint32_t>(row.green) << 8) |
                   (static_cast<std::uint32_t>(row.blue) << 16);
    return 0xFFFFFF;
}

// Charset and face belong together: widenFace can read the name's bytes only with the charset
// beside them, so neither may be changed alone. `family` 2 picks another face name for some code
// pages and never another charset.
GWatermarkFace GWatermarkBinding::defaultFace(std::uint16_t codePage, int family)
{
    const bool two = family == 2;
    switch (codePage) {
    case 874: return {222, "Arial"};
    case 932: return {128, two ? "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9" : "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9"};
    case 936: return {134, "\xCB\xCE\xCC\xE5"};
    case 949: return {129, two ? "\xB9\xD9\xC5\xC1\xC3\xBC" : "\xB9\xD9\xC5\xC1"};
    case 950: return {136, two ? "\xB2\xD3\xA9\xFA\xC5\xE9" : "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9"};
    case 1250: return {238, two ? "Arial CE" : "Arial"};
    case 1251: return {204, two ? "Arial Cyr" : "Arial"};
    case 1252: return {0, "Arial"};
    case 1253: return {161, "Arial"};
    case 1254: return {162, "Arial"};
    case 1255: return {177, "Arial"};
    case 1256: return {178, "Arial"};
    case 1257: return {186, "Arial"};
    case 1361: return {130, "Arial"};
    default: return {255, "Arial"};
    }
}

namespace {

// Open conversions of this thread, kept: opening one costs far more than
// converting a face name (the watermark page converts on every paint).
class Converters {
public:
    Converters() = default;
    ~Converters()
    {
        for (const Open& o : open_)
            if (o.cd != invalid())
                iconv_close(o.cd);
    }
    // The destructor closes the descriptors, so a copy would close each of them a second time.
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    /// The conversion in its initial state; invalid() when unknown.
    iconv_t get(const char* to, const char* from)
    {
        for (const Open& o : open_) {
            if (o.to == to && o.from == from) {
                // With null buffers iconv returns the descriptor to its initial state. A previous
                // conversion that stopped at a bad byte could otherwise affect this one.
                if (o.cd != invalid())
                    iconv(o.cd, nullptr, nullptr, nullptr, nullptr);
                return o.cd;
            }
        }
        // A failed open is kept as well, so an encoding that iconv does not know is tried once per
        // thread and not on every paint.
        open_.push_back({to, from, iconv_open(to, from)});
        return open_.back().cd;
    }
    static iconv_t invalid() noexcept { return reinterpret_cast<iconv_t>(-1); }

private:
    struct Open {
        std::string to;
        std::string from;
        iconv_t cd;
    };
    std::vector<Open> open_;
};

// The whole of `in` converted between the two encodings; false when the
// conversion is unknown or any byte does not convert.
bool convert(const char* to, const char* from, const std::string& in, std::string& out)
{
    // One set per thread, because a descriptor carries conversion state and must not be used by
    // two threads at once.
    thread_local Converters converters;
    iconv_t cd = converters.get(to, from);
    if (cd == Converters::invalid())
        return false;
    // iconv takes a pointer to non-const input, hence the copy of `in`.
    std::string source(in);
    // Room for four output bytes per input byte and a few more. The five bytes of "Arial" get 24;
    // converted to UTF-16LE they fill 10, outLeft is 14, and the resize below cuts the string to
    // 10. After a failure `out` holds no usable result.
    out.assign(source.size() * 4 + 4, '\0');
    char* inPtr = source.data();
    char* outPtr = out.data();
    std::size_t inLeft = source.size();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0)
        return false;
    out.resize(out.size() - outLeft);
    return true;
}

} // namespace

RWWString GWatermarkBinding::widenFace(const RWCString& narrow, std::int16_t charset)
{
    const char* codePage = codePageOfCharset(charset);
    std::string bytes;
    if (codePage != nullptr && convert("UTF-16LE", codePage, std::string(narrow.data(), narrow.length()), bytes)) {
        std::u16string units;
        // Joins each pair with the low byte first, so 0x41 0x00 becomes U+0041. The casts to
        // unsigned char matter: a negative char would extend its sign over the other byte.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        // Cut at the first zero, so that padding from a face name buffer does not become part of
        // the string.
        const std::size_t end = units.find(u'\0');
        if (end != std::u16string::npos)
            units.erase(end);
        return RWWString(std::move(units));
    }
    RWWString wide;
    toWideString(narrow, wide);
    return wide;
}

// The inverse of widenFace for the same charset. If a single character does not exist in that
// encoding, convert fails and the whole name goes through the general conversion, so the two
// methods are never mixed within one name.
RWCString GWatermarkBinding::narrowFace(const RWWString& wide, std::int16_t charset)
{
    const char* codePage = codePageOfCharset(charset);
    std::string units;
    // Written low byte first, as "UTF-16LE" requires: U+0416 becomes 0x16 0x04.
    for (const char16_t c : wide.str()) {
        units.push_back(static_cast<char>(c & 0xFF));
        units.push_back(static_cast<char>(c >> 8));
    }
    std::string bytes;
    if (codePage != nullptr && convert(codePage, "UTF-16LE", units, bytes)) {
        const std::size_t end = bytes.find('\0');
        if (end != std::string::npos)
            bytes.erase(end);
        return RWCString(std::move(bytes));
    }
    RWCString narrow;
    toNarrowString(wide, narrow);
    return narrow;
}

// ---- The selection combo box's binding -------------------------------------------------------

void GWatermarkSelectionBinding::select(const RWCString& name)
{
    if (sameString(name, narrowResourceString(W::noWatermarkText))) {
        storeSelection(session(), true, 2, RWCString());
        return;
    }
    storeSelection(session(), storedMode(session()) == 2, 0, name);
}

// Can write as well as read: when no definition has the stored name, the selection is reset to the
// empty name and the answer is false. Callers then show the cleared selection.
bool GWatermarkSelectionBinding::selectedName(RWCString& name)
{
    name = storedSelection(session());
    if (definitionNamed(session(), name) != nullptr)
        return true;
    select(RWCString());
    name = RWCString();
    return false;
}

bool GWatermarkSelectionBinding::selectionChanged() const
{
    return session().settingsAccessor().isChanged(SettingKey::watermarkSelectedName);
}

bool GWatermarkSelectionBinding::listChanged() const
{
    return session().settingsAccessor().isChanged(SettingKey::watermarkList);
}

bool GWatermarkSelectionBinding::nextName(RWCString& name)
{
    // Uses a position of its own and not the one in the shared edit state, so filling the combo
    // box does not disturb an iteration of the watermark dialog.
    const GAttributeComposite* d = definitionAt(listOf(session(), false), iterator_);
    if (d == nullptr)
        return false;
    ++iterator_;
    name = nameOf(d);
    return true;
}

// ---- The mode ------------------------------------------------------------------------------------

bool GWatermarkModeBinding::hasWatermark() const
{
    // Judged by the stored name alone; the mode is not consulted.
    return storedSelection(session()).length() != 0;
}
