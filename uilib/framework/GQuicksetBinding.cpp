/*
 * Keeps named snapshots of the document settings in the session's pool and writes a chosen one
 * back into the settings. Saving copies the settings the capabilities' template names into a
 * composite of key 0; applying reads such a composite back through a filter on its keys, and
 * comparing rebuilds a snapshot and walks both in step. The bindings of a session count themselves
 * in one shared state, which also remembers the default set so that the last binding can take it
 * out. Edits made for the user record the pool before they touch it, while the default and
 * predefined sets go in unrecorded.
 */
#include "GQuicksetBinding.h"

#include "GChangeRecord.h"
#include "GSavedCustomSizes.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"
#include "GWatermarkSelection.h"

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GCustomMediaSize.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"

#include "winshim/user.h"

#include <cstring>
#include <memory>

namespace {

// The lengths are compared first, so memcmp stays inside both buffers. Case counts: "Draft" and
// "draft" name two sets.
bool sameBytes(const RWCString& a, const RWCString& b)
{
    return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
}

// Callers keep index between 0 and entries() - 1; a negative one would turn into a huge unsigned
// position.
GAttribute* childAt(const GAttributeComposite& composite, int index)
{
    return composite.at(static_cast<std::uint32_t>(index));
}

/// The direct string child with the key, or null.
GStringAttribute* directString(const GAttributeComposite& composite, std::uint32_t key)
{
    for (int i = 0; i < composite.entries(); ++i) {
        GAttribute* child = childAt(composite, i);
        // The class is tested before the static_cast. A child with the right key but another class
        // is passed over and the search goes on.
        if (child != nullptr && child->key() == key && child->isA() == GClassId::GStringAttribute)
            return static_cast<GStringAttribute*>(child);
    }
    return nullptr;
}

// Looks at direct children only, so a key nested in some deeper group does not count, and the
// class of the child does not matter.
bool hasDirectKey(const GAttributeComposite& composite, std::uint32_t key)
{
    for (int i = 0; i < composite.entries(); ++i)
        if (const GAttribute* child = childAt(composite, i); child != nullptr && child->key() == key)
            return true;
    return false;
}

/// Takes every direct child with the key out of the composite.
void removeDirect(GAttributeComposite& composite, std::uint32_t key)
{
    // Runs from the end so that a removal shifts only children already visited. Going forward, the
    // second of two neighbours with the key would be skipped.
    for (int i = composite.entries() - 1; i >= 0; --i) {
        GAttribute* child = childAt(composite, i);
        if (child != nullptr && child->key() == key)
            delete composite.remove(child);
    }
}

// The caller owns the result. The copy stays in the unique_ptr until the cast has succeeded, so a
// copy of an unexpected class is deleted and null comes back.
GAttributeComposite* deepCopyOf(const GAttributeComposite& composite)
{
    std::unique_ptr<GObject> copy(composite.deepCopy());
    if (auto* result = dynamic_cast<GAttributeComposite*>(copy.get())) {
        copy.release();
        return result;
    }
    return nullptr;
}

} // namespace

// ---- Shared state ---------------------------------------------------------------------------

GQuicksetSharedState::GQuicksetSharedState() = default;
GQuicksetSharedState::~GQuicksetSharedState() = default;

// ---- Attaching and detaching ------------------------------------------------------------------

GQuicksetBinding::GQuicksetBinding(GSettingsSession& session)
    : GOptionBinding(session)
{
    // Both halves of the registry id are put in place before the lookup and before keepShared,
    // which work through these two keys.
    GSettingsAccessor uiState = session.uiStateAccessor();
    uiState.ensureValue(SettingKey::quickSetHandleLow, 0);
    uiState.ensureValue(SettingKey::quickSetHandleHigh, 0);
    shared_ = session.findShared<GQuicksetSharedState>(SettingKey::quickSetHandleHigh,
                                                       SettingKey::quickSetHandleLow);
    if (shared_ == nullptr) {
        auto made = std::make_unique<GQuicksetSharedState>();
        // The pointer is taken before the move, since the unique_ptr no longer gives it once the
        // session holds the object.
        GQuicksetSharedState* raw = made.get();
        if (uiState.composite() != nullptr &&
            session.keepShared(SettingKey::quickSetHandleHigh, SettingKey::quickSetHandleLow,
                               std::move(made)) != 0) {
            shared_ = raw;
        } else {
            // Without a UI state to keep its id, this binding keeps its own.
            if (made == nullptr) {
                // Without a UI state the && stops before the move and the first object is still
                // here. After a keepShared that returned 0 it may have been moved away, and a new
                // one is needed.
                made = std::make_unique<GQuicksetSharedState>();
                    }
            ownShared_ = std::move(made);
            shared_ = ownShared_.get();
        }
    }
    // Counted for a joined state, a kept one and an own one alike, so the destructor can count
    // down without asking which it is.
    ++shared_->users;
}

// Only the binding that brings the count to 0 cleans up. The default set goes first, because its
// name is read from the shared state that is released afterwards.
GQuicksetBinding::~GQuicksetBinding()
{
    if (--shared_->users > 0)
        return;
    // The default set is made anew by every session and never stored. Taking
    // it out is no change of the user's: a stored pool that could not be
    // read stays as it was.
    if (shared_->defaultSetAdded) {
        std::int32_t loaded = 0;
        // The session is asked directly and not through pool(), which would fill a newly made pool
        // with predefined sets while the session is closing.
        if (GAttributeComposite* sets = session().quicksetPool(loaded))
            removeSet(sets, shared_->defaultSetName);
    }
    // A state of our own was not put in the session's registry, so there is nothing to drop there.
    if (ownShared_) {
        ownShared_.reset();
        return;
    }
    // The two id values are removed only after dropShared, which is given their keys.
    session().dropShared(SettingKey::quickSetHandleHigh, SettingKey::quickSetHandleLow, shared_);
    delete session().removeUIState(SettingKey::quickSetHandleLow);
    delete session().removeUIState(SettingKey::quickSetHandleHigh);
}

// ---- The pool -----------------------------------------------------------------------------------

GAttributeComposite* GQuicksetBinding::pool()
{
    // Starts at 1 so that only a call that sets it to 0 brings in the predefined sets. The pool
    // pointer is handed on because addPredefinedSets calling pool() itself could come back here.
    std::int32_t loaded = 1;
    GAttributeComposite* sets = session().quicksetPool(loaded);
    if (sets != nullptr && loaded == 0)
        addPredefinedSets(sets);
    return sets;
}

// A null child is allowed: dynamic_cast of null gives null, which is returned as no set.
GAttributeComposite* GQuicksetBinding::asSet(GAttribute* child)
{
    auto* set = dynamic_cast<GAttributeComposite*>(child);
    return set != nullptr && set->key() == 0 ? set : nullptr;
}

// On false, name keeps what it held, so callers must not read it then. An empty stored name still
// counts as a name and returns true.
bool GQuicksetBinding::setName(const GAttributeComposite& set, RWCString& name)
{
    const GStringAttribute* attribute = directString(set, SettingKey::quickSetName);
    if (attribute == nullptr)
        return false;
    name = attribute->value();
    return true;
}

// Used in both directions: makeSetFromSettings leaves these keys out of a new set, and isSetKey
// refuses them when a set is applied.
bool GQuicksetBinding::isProtectedKey(std::uint32_t key) noexcept
{
    // Key 0 names no setting: replacing by it would hit whatever unnamed
    // group the settings hold first.
    return key == 0 || key == SettingKey::quickSetPool || key == SettingKey::uiStateGroup ||
           key == SettingKey::customPaperSizes;
}

// Collects the sources anew for one key. A loop over many keys should collect them once and call
// the other overload, as applySet does.
bool GQuicksetBinding::isSetKey(std::uint32_t key)
{
    return isSetKey(key, setKeySources());
}

// The pointers are borrowed from the session and may be null when a group is absent; isSetKey
// tests each. They are to be used only while the settings stay unchanged.
GQuicksetBinding::SetKeySources GQuicksetBinding::setKeySources()
{
    SetKeySources sources;
    sources.uiState = session().uiStateAccessor().composite();
    GSettingsAccessor capabilities = session().capabilitiesAccessor();
    sources.templ = capabilities.findGroup(SettingKey::optionSetTemplate);
    sources.predefined = capabilities.findGroup(SettingKey::predefinedQuickSets);
    return sources;
}

// The refusals come before the permissions, so a key that is both in the template and in the UI
// state is refused.
bool GQuicksetBinding::isSetKey(std::uint32_t key, const SetKeySources& sources)
{
    // The custom size's name is handled by applySet itself, and the predefined name id is turned
    // into a string name when the set enters the pool; neither is a setting to write.
    if (isProtectedKey(key) || key == SettingKey::customSizeNameState ||
        key == SettingKey::predefinedQuickSetName)
        return false;
    // The values a binding keeps in the UI state (shared-state ids among
    // them) are found by key from the settings root too.
    if (sources.uiState != nullptr && sources.uiState->findByKey(key) != nullptr)
        return false;
    if (key == SettingKey::quickSetName)
        return true;
    if (sources.templ != nullptr && hasDirectKey(*sources.templ, key))
        return true;
    // What the capabilities' own predefined sets carry.
    if (const GAttributeComposite* group = sources.predefined)
        for (int i = 0; i < group->entries(); ++i) {
            const auto* item = dynamic_cast<const GAttributeComposite*>(childAt(*group, i));
            // A child keyed as the template is not taken for a predefined set here, the same
            // choice addPredefinedSets makes.
            if (item != nullptr && item->key() != SettingKey::optionSetTemplate && hasDirectKey(*item, key))
                return true;
        }
    return false;
}

// A null pool gives null, so the result of pool() can be passed in untested. With duplicate names
// the first in pool order wins.
GAttributeComposite* GQuicksetBinding::findSet(const RWCString& name, GAttributeComposite* sets)
{
    for (int i = 0; sets != nullptr && i < sets->entries(); ++i) {
        GAttributeComposite* set = asSet(childAt(*sets, i));
        RWCString candidate;
        if (set != nullptr && setName(*set, candidate) && sameBytes(candidate, name))
            return set;
    }
    return nullptr;
}

bool GQuicksetBinding::exists(const RWCString& name)
{
    return findSet(name, pool()) != nullptr;
}

// Must come before the first nextName. A null pool is allowed and makes nextName return false at
// once.
void GQuicksetBinding::restartIteration(GAttributeComposite* sets)
{
    iterated_ = sets;
    iteration_ = 0;
}

bool GQuicksetBinding::nextName(RWCString& name)
{
    // The pool may have been replaced (undo) since the walk started.
    std::int32_t loaded = 1;
    // The remembered pointer is only compared, not followed, until it is known to be the current
    // pool; a replaced pool ends the walk.
    if (iterated_ == nullptr || iterated_ != session().quicksetPool(loaded))
        return false;
    // The index moves on before the child is judged, so each child is visited once. For a pool of
    // A, a non-set and B, the calls give A, then B with iteration_ at 3, then false.
    while (iteration_ < static_cast<std::size_t>(iterated_->entries())) {
        GAttributeComposite* set = asSet(childAt(*iterated_, static_cast<int>(iteration_++)));
        if (set != nullptr && setName(*set, name))
            return true;
    }
    return false;
}

// Removes one set at most and returns at once, so the shifted indices are not used. The pool's
// change is not recorded here; that is the caller's task.
bool GQuicksetBinding::removeSet(GAttributeComposite* sets, const RWCString& name)
{
    for (int i = 0; sets != nullptr && i < sets->entries(); ++i) {
        GAttributeComposite* set = asSet(childAt(*sets, i));
        RWCString candidate;
        if (set != nullptr && setName(*set, candidate) && sameBytes(candidate, name)) {
            delete sets->remove(set);
            return true;
        }
    }
    return false;
}

// Storing, deleting and renaming call this after their checks and before the first edit, so a
// refused operation leaves no record.
void GQuicksetBinding::recordPool(GAttributeComposite* sets)
{
    session().recordChange(sets, nullptr);
}

// ---- Selection ------------------------------------------------------------------------------------

bool GQuicksetBinding::selectedName(RWCString& name)
{
    return session().settingsAccessor().getString(SettingKey::quickSetName, name);
}

void GQuicksetBinding::setSelectedName(const RWCString& name)
{
    // A missing attribute is appended empty first, so that the write through the accessor finds
    // one. Without document settings nothing is appended.
    GSettingsAccessor settings = session().settingsAccessor();
    if (!settings.hasAttribute(SettingKey::quickSetName) && session().documentSettings() != nullptr)
        session().documentSettings()->append(new GStringAttribute("", SettingKey::quickSetName));
    settings.setString(SettingKey::quickSetName, name);
}

std::int16_t GQuicksetBinding::selectionState()
{
    return settingValue(SettingKey::quickSetSelection);
}

void GQuicksetBinding::setSelectionState(std::int16_t value)
{
    // Same order as in setSelectedName: the attribute has to exist before its value is written.
    GSettingsAccessor settings = session().settingsAccessor();
    if (!settings.hasAttribute(SettingKey::quickSetSelection) && session().documentSettings() != nullptr)
        session().documentSettings()->append(new GValueAttribute(0, SettingKey::quickSetSelection));
    settings.setValue(SettingKey::quickSetSelection, value);
}

// ---- Sets and settings ------------------------------------------------------------------------

GAttributeComposite* GQuicksetBinding::makeSetFromSettings()
{
    // Key 0 is what asSet recognises as a set. The children follow the template's order, and
    // matchesSettings relies on that order.
    auto* set = new GAttributeComposite(0);
    GSettingsAccessor settings = session().settingsAccessor();
    if (const GAttributeComposite* templ =
            session().capabilitiesAccessor().findGroup(SettingKey::optionSetTemplate)) {
        for (int i = 0; i < templ->entries(); ++i) {
            const GAttribute* item = childAt(*templ, i);
            // The set's name is left out because each caller decides it: storeSet appends one, and
            // matchesSettings compares without it.
            if (item == nullptr || isProtectedKey(item->key()) || item->key() == SettingKey::quickSetName)
                continue;
            // A setting that the template names but copyAttribute does not deliver is left out, so
            // a set may have fewer children than the template.
            if (GAttribute* copy = settings.copyAttribute(item->key()))
                set->append(copy);
        }
    }
    // A custom size is also stored by name, because applySet uses the name to check that the id
    // still means the same size.
    const std::int16_t current = settingValue(SettingKey::paperSize);
    if (GSettingsAccessor::isCustomSizeId(current))
        if (const GCustomMediaSize* size = savedCustomSizeById(session(), current))
            set->append(new GStringAttribute(size->name(), SettingKey::customSizeNameState));
    return set;
}

// Compares position by position, so equal values in another order do not match. For a set of
// paper, copies, name against a built paper, copies, the name is skipped, at ends at 2 and equals
// the built count.
bool GQuicksetBinding::matchesSettings(const RWCString& name)
{
    const GAttributeComposite* set = findSet(name, pool());
    if (set == nullptr)
        return false;
    const std::unique_ptr<GAttributeComposite> built(makeSetFromSettings());
    // Composite equality with the set's name left out.
    int at = 0;
    for (int i = 0; i < set->entries(); ++i) {
        const GAttribute* child = childAt(*set, i);
        if (child != nullptr && child->key() == SettingKey::quickSetName &&
            child->isA() == GClassId::GStringAttribute)
            continue;
        // The range test comes first, so childAt is not asked for a position past the end of the
        // built set. A null child in the stored set counts as a difference.
        if (at >= built->entries() || child == nullptr || child->equalTo(childAt(*built, at)) == 0)
            return false;
        ++at;
    }
    // Catches settings present now but absent from the stored set.
    return at == built->entries();
}

// A selected name that no longer has a set also counts as modified, because matchesSettings
// returns false for it.
bool GQuicksetBinding::isModified()
{
    RWCString name;
    if (!selectedName(name) || name.length() == 0)
        return true;
    return !matchesSettings(name);
}

// ---- Pool changes ----------------------------------------------------------------------------------

bool GQuicksetBinding::storeSet(const RWCString& name)
{
    // With capacity 10, a pool of 10 entries still takes a new set and becomes 11; at 11 a new
    // name is refused. The count covers every child of the pool, the default set included.
    GAttributeComposite* sets = pool();
    if (sets == nullptr)
        return false;
    // A set stored over one of its name takes no room of its own: only a
    // new set needs it.
    if (sets->entries() > shared_->capacity && findSet(name, sets) == nullptr) {
        RWWString text;
        RWWString caption;
        loadResourceString(capacityTextId, text);
        loadResourceString(captionId, caption);
        showMessageBox(session().ownerWindow(), text.data(), caption.data(), MB_ICONINFORMATION);
        return false;
    }
    // Order matters: record, then remove the old set, then append the new one. A replaced set
    // therefore moves to the end of the pool.
    recordPool(sets);
    session().notePoolEdit(name);
    removeSet(sets, name);
    GAttributeComposite* set = makeSetFromSettings();
    set->append(new GStringAttribute(name, SettingKey::quickSetName));
    sets->append(set);
    return true;
}

bool GQuicksetBinding::deleteSet(const RWCString& name)
{
    GAttributeComposite* sets = pool();
    // Also covers a null pool. The selection is left alone, so a caller deleting the selected set
    // has to choose what is shown next.
    if (findSet(name, sets) == nullptr)
        return false;
    recordPool(sets);
    session().notePoolEdit(name);
    return removeSet(sets, name);
}

bool GQuicksetBinding::renameSelected(const RWCString& newName)
{
    GAttributeComposite* sets = pool();
    RWCString selected;
    selectedName(selected);
    if (findSet(selected, sets) == nullptr)
        return false;
    recordPool(sets);
    session().notePoolEdit(selected);
    // Both names are noted, since a set of the new name may be replaced as well.
    session().notePoolEdit(newName);
    // Renaming a set to its own name must skip this step, or the set itself would be removed.
    if (!sameBytes(newName, selected) && findSet(newName, sets) != nullptr)
        removeSet(sets, newName);
    // Looked up again because the pool may have lost a child just above. Unlike storeSet, the
    // rename keeps the set object and its settings and changes only the name child.
    GAttributeComposite* set = findSet(selected, sets);
    if (set == nullptr)
        return false;
    removeDirect(*set, SettingKey::quickSetName);
    set->append(new GStringAttribute(newName, SettingKey::quickSetName));
    setSelectedName(newName);
    return true;
}

void GQuicksetBinding::applySet(const RWCString& name)
{
    // Copies the permitted settings of the set into change records, lets the session write them in
    // one go, then checks whether the custom size and the watermark they refer to still exist. An
    // unknown name changes nothing.
    GAttributeComposite* set = findSet(name, pool());
    if (set == nullptr)
        return;
    setSelectionState(0);
    setSelectedName(name);

    RWCString customName;
    bool hasCustomName = false;
    GSettingsSession::RecordList records;
    // Nothing below changes the settings before restoreValues.
    const SetKeySources sources = setKeySources();
    for (int i = 0; i < set->entries(); ++i) {
        const GAttribute* child = childAt(*set, i);
        if (child == nullptr)
            continue;
        // Set aside for the check after the write; it is not a document setting and must not reach
        // restoreValues.
        if (child->key() == SettingKey::customSizeNameState) {
            if (child->isA() == GClassId::GStringAttribute) {
                customName = static_cast<const GStringAttribute*>(child)->value();
                hasCustomName = true;
            }
            continue;
        }
        // A stored set is outside data: only the settings a set is made of
        // are written, never the pool, the UI state or the custom sizes.
        if (!isSetKey(child->key(), sources))
            continue;
        // The set has to stay whole in the pool, so the record gets a copy. The cast is checked
        // before the unique_ptr lets go, and a copy of another class is simply dropped.
        std::unique_ptr<GObject> copy(child->deepCopy());
        if (auto* attribute = dynamic_cast<GAttribute*>(copy.get())) {
            copy.release();
            records.push_back(std::make_unique<GChangeRecord>(attribute, nullptr));
        }
    }
    session().restoreValues(records);
    records.clear();

    if (hasCustomName) {
        // Read after restoreValues, so this is the size the set brought. The id alone is not
        // enough: if the size named in the set is gone or now has a different id, the paper goes
        // to 1 and the set is stored again.
        const std::int16_t current = settingValue(SettingKey::paperSize);
        const GCustomMediaSize* size = savedCustomSizeByName(session(), customName);
        if (!(size != nullptr && size->id() == current) && GSettingsAccessor::isCustomSizeId(current)) {
            session().settingsAccessor().setValue(SettingKey::paperSize, 1);
            // This replaces the stored set, so the pointer set must not be used from here on.
            storeSet(name);
        }
    }
    // Comes after the paper check, so the set stored here already holds the corrected paper size.
    if (watermarkLost())
        storeSet(name);
}

// More than a test: when it returns true it has already cleared the selection in the settings, and
// the caller stores the set again to match.
bool GQuicksetBinding::watermarkLost()
{
    // Without a watermark there is nothing to lose; asking would rewrite
    // the no-watermark mode.
    const RWCString name = GWatermarkSelection::selectedName(session());
    if (name.length() == 0 || GWatermarkSelection::definitionNamed(session(), name) != nullptr)
        return false;
    // The lost selection is cleared as choosing an empty name does.
    GWatermarkSelection::store(session(), GWatermarkSelection::mode(session()) == 2, 0, RWCString());
    return true;
}

void GQuicksetBinding::addDefaultSet(const RWCString& name)
{
    // The pool is fetched first for a reason beyond the null test: filling in the predefined sets
    // can change the default paper size read below.
    GAttributeComposite* sets = pool();
    if (sets == nullptr)
        return;
    removeSet(sets, name);
    const GAttributeComposite* templ =
        session().capabilitiesAccessor().findGroup(SettingKey::optionSetTemplate);
    if (templ == nullptr)
        return;
    // The values come from the template itself and not from the current settings. The order of
    // children stays that of the template, so the set can be compared by matchesSettings.
    GAttributeComposite* set = deepCopyOf(*templ);
    if (set == nullptr)
        return;
    // The copy still carries the template's key; with key 0 it counts as a set.
    set->setKey(0);
    for (int i = 0; i < set->entries(); ++i)
        if (GAttribute* child = childAt(*set, i); child != nullptr && child->key() == SettingKey::paperSize &&
                                                  child->isA() == GClassId::GValueAttribute) {
            static_cast<GValueAttribute*>(child)->setValue(session().defaultPaperSize());
            break;
        }
    // A name child from the template would be found before the appended one, so it goes first.
    removeDirect(*set, SettingKey::quickSetName);
    set->append(new GStringAttribute(name, SettingKey::quickSetName));
    // The destructor finds the set by this name, so both fields must be kept in step with what was
    // put in the pool.
    shared_->defaultSetName = name;
    shared_->defaultSetAdded = true;
    sets->append(set);
}

void GQuicksetBinding::addPredefinedSets(GAttributeComposite* sets)
{
    const GAttributeComposite* group =
        session().capabilitiesAccessor().findGroup(SettingKey::predefinedQuickSets);
    for (int i = 0; group != nullptr && sets != nullptr && i < group->entries(); ++i) {
        const auto* item = dynamic_cast<const GAttributeComposite*>(childAt(*group, i));
        if (item == nullptr || item->key() == SettingKey::optionSetTemplate)
            continue;
        GAttributeComposite* set = deepCopyOf(*item);
        if (set == nullptr)
            continue;
        set->setKey(0);
        // The first paper size of a set becomes the session's default. With several predefined
        // sets the last one that has a paper size decides.
        for (int j = 0; j < set->entries(); ++j)
            if (const GAttribute* child = childAt(*set, j); child != nullptr &&
                                                            child->key() == SettingKey::paperSize &&
                                                            child->isA() == GClassId::GValueAttribute) {
                session().setDefaultPaperSize(static_cast<const GValueAttribute*>(child)->value());
                break;
            }
        for (int j = 0; j < set->entries(); ++j)
            if (const GAttribute* child = childAt(*set, j);
                child != nullptr && child->key() == SettingKey::predefinedQuickSetName) {
                std::int16_t id = 0;
                // A child of another class leaves the id at 0. The later cast to unsigned restores
                // large ids: 40000 is held as -25536 in 16 signed bits and becomes 40000 again.
                if (child->isA() == GClassId::GValueAttribute)
                    id = static_cast<const GValueAttribute*>(child)->value();
                // Deletes the child just read, so its id had to be taken before, and the loop must
                // end with the break below.
                removeDirect(*set, SettingKey::predefinedQuickSetName);
                RWWString text;
                loadResourceString(static_cast<std::uint16_t>(id), text);
                removeDirect(*set, SettingKey::quickSetName);
                set->append(new GStringAttribute(text.toMultiByte(), SettingKey::quickSetName));
                break;
            }
        sets->append(set);
    }
}

// ---- Change tests ---------------------------------------------------------------------------------

bool GQuicksetBinding::needsRefresh()
{
    return session().wasChanged(SettingKey::quickSetName, nullptr) ||
           session().wasChanged(SettingKey::quickSetSelection, nullptr) || poolChanged();
}

bool GQuicksetBinding::poolChanged()
{
    return session().wasChanged(SettingKey::quickSetPool, nullptr);
}

bool GQuicksetBinding::hasNoConflict()
{
    return settingValue(SettingKey::accessState) == 0;
}

GQuicksetControlState* GQuicksetBinding::controlState() const
{
    // Null until a control has set one; GQuicksetControl makes it in that case.
    return shared_->controlState.get();
}

// Replacing the state deletes the former one, so pointers taken from controlState() become
// invalid. Null is passed when the last control goes.
void GQuicksetBinding::setControlState(std::unique_ptr<GQuicksetControlState> state)
{
    shared_->controlState = std::move(state);
}
