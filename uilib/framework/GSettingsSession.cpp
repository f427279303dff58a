/*
 * Keeps one settings session over a UI context: the settings tree being edited, the printer
 * model's configuration, a set of defaults and the record of what changed. recordChange copies an
 * attribute into the records and the undo frames and queues its key; evaluateRules consumes the
 * queued keys, and revertChanges and popUndoFrame put the copies back. beginChange and endChange
 * nest around a change, and the outermost beginChange empties the records. The quickset pool is
 * loaded on first request and stored again, merged with what is stored by then, when the session
 * ends. Custom media and shared objects stay with the session, while the UI-state group inside the
 * settings holds a copy or an id of them.
 */
#include "GSettingsSession.h"

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GConfiguration.h"
#include "GCustomMediaSize.h"
#include "GCustomMedium.h"
#include "GDriverInstance.h"
#include "GEnumAttribute.h"
#include "GInterfaceSession.h"
#include "GMedia.h"
#include "GOSFactory.h"
#include "GObjectIterator.h"
#include "GOSVersion.h"
#include "GPeripheral.h"
#include "GQuicksetBinding.h"
#include "GSemaphoreLock.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "GValueAttribute.h"
#include "UiContext.h"
#include "UiEntryPoints.h"

#include "winshim/control.h"
#include "winshim/user.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Both quicksetPool and storePool use this name, so changing it would leave pools already stored
// unfound.
const char16_t quicksetPoolName[] = u"QuicksetPool";

/// A deep copy of an attribute, owned by the caller; null when the copy is
/// no attribute.
GAttribute* copyOf(const GAttribute& attribute)
{
    // The unique_ptr lets go only after the cast has succeeded; a copy of another class is freed
    // here instead of leaking.
    std::unique_ptr<GObject> copy(attribute.deepCopy());
    auto* result = dynamic_cast<GAttribute*>(copy.get());
    if (result != nullptr)
        copy.release();
    return result;
}

// Compares keys alone: attributes with the same key in different groups count as one here, whereas
// wasChanged also compares the path.
bool holdsKey(const GSettingsSession::RecordList& records, std::uint32_t key)
{
    for (const auto& record : records)
        if (record->key() == key)
            return true;
    return false;
}

// Needs no cast, as the host type converts to its base. Null stays null, so callers test the
// result before each use.
GDriverInstance* driverInstance(GInterfaceSession* host)
{
    return host;
}

// Exact and case-sensitive. The lengths are compared first, so memcmp cannot read past the shorter
// string.
bool sameBytes(const RWCString& a, const RWCString& b)
{
    return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
}

/// Takes every set named `name` out of a pool.
void removeNamedSet(GAttributeComposite& pool, const RWCString& name)
{
    // The index advances only when nothing was removed, because the next child then moves into
    // position i. With two matching sets at 1 and 2, removing the first brings the second to 1,
    // where the next round finds it.
    for (int i = 0; i < pool.entries();) {
        GAttributeComposite* set = GQuicksetBinding::asSet(pool.at(static_cast<std::uint32_t>(i)));
        RWCString setName;
        if (set != nullptr && GQuicksetBinding::setName(*set, setName) && sameBytes(setName, name))
            delete pool.remove(set);
        else
            ++i;
    }
}

/// An address inside this library, to find the library's own file.
void moduleAnchor() {}

/// The folder of the file this library was loaded from, with its closing
/// separator; empty when the loader cannot say. Asked once: it holds while
/// the library is loaded, and every page asked the loader, whose search
/// through its modules was a visible share of building a sheet.
const std::string& moduleFolder()
{
    static const std::string folder = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&moduleAnchor), &info) == 0 || info.dli_fname == nullptr)
            return std::string();
        std::string module(info.dli_fname);
        // Either kind of separator ends the folder, and erasing from end + 1 keeps it:
        // "/opt/ui/lib.so" gives "/opt/ui/".
        const std::size_t end = module.find_last_of("\\/");
        if (end == std::string::npos)
            return std::string();
        module.erase(end + 1);
        return module;
    }();
    return folder;
}

// Both ends belong to the range, which spans 106 keys.
bool isUiStateKey(std::uint32_t key)
{
    return key >= 0x40000017 && key <= 0x40000080;
}

/// Deletes every UI-state value in the tree below `node`: searches of the
/// settings would find one there before the session's own group.
void dropUiStateValues(GObject* node, unsigned depth = 0)
{
    // The depth limit bounds the recursion: groups nested more than 200 levels below the start are
    // left as they are.
    if (node == nullptr || node->isComposite() == nullptr || depth > 200)
        return;
    // Children are collected first and removed after the iterator is gone, since removing one
    // during the walk would change the collection under the iterator.
    std::vector<GObject*> stray;
    std::vector<GObject*> groups;
    {
        std::unique_ptr<GObjectIterator> it(node->newIterator());
        while (it && (*it)()) {
            GObject* child = it->key();
            if (child == nullptr)
                continue;
            // A group whose own key is in the range is deleted whole, so it need not be searched
            // as well.
            if (isUiStateKey(child->key()))
                stray.push_back(child);
            else if (child->isKindOf(GClassId::GAttributeComposite))
                groups.push_back(child);
        }
    }
    for (GObject* child : stray)
        delete node->remove(child);
    for (GObject* group : groups)
        dropUiStateValues(group, depth + 1);
}

} // namespace

GSettingsSession::GSettingsSession(UI_CONTEXT& context) : context_(context)
{
    // Without a printer, or with a model object of another class, no configuration is taken, and
    // code using the capabilities has to cope with null.
    if (context.printer != nullptr) {
        if (auto* model = dynamic_cast<GPeripheral*>(context.printer->findByKey(SettingKey::modelPeripheral)))
            capabilities_ = model->configuration();
    }
    settings_ = context.settings;
    if (GDriverInstance* host = driverInstance(context.host)) {
        paperSizeMappings_ = host->paperSizeMappings();
        paperSourceMappings_ = host->inputBinMappings();
    }
    if (settings_ != nullptr) {
        // Whatever UI state came with the settings is not ours to trust.
        while (GObject* stale = settings_->removeByKey(SettingKey::uiStateGroup))
            delete stale;
        // The sweep runs before the new group is appended, so the session starts with one empty
        // group and no older value that a depth-first search could meet first.
        dropUiStateValues(settings_);
        settings_->append(new GAttributeComposite(SettingKey::uiStateGroup));
    }
    // The session owns this tree, and defaultsAccessor gives read-only access to it.
    if (GDriverInstance* host = driverInstance(context.host))
        defaults_.reset(host->createDefaultSettings());
}

// The context and its host must still be alive here, because storePool reaches the printer through
// them. The settings tree is not deleted, as the context still points to it.
GSettingsSession::~GSettingsSession()
{
    rules_.clear();
    clearRecords();
    defaults_.reset();
    undoFrames_.clear();
    if (pool_) {
        // A stored pool that could not be read is kept unless the user
        // changed the pool: nothing stored is replaced unasked.
        if (!storedPoolUnreadable_ || poolChanged_)
            storePool();
        pool_.reset();
    }
}

// Each name is kept once. storePool replaces just the sets named here, so a set that is edited or
// deleted without its name being noted would keep its stored form when the pools are merged.
void GSettingsSession::notePoolEdit(const RWCString& name)
{
    for (const RWCString& edited : editedSets_)
        if (sameBytes(edited, name))
            return;
    editedSets_.push_back(name);
}

void GSettingsSession::storePool()
{
    GOSFactory* platform = GOSFactory::instance();
    GDriverInstance* host = driverInstance(context_.host);
    if (platform == nullptr || host == nullptr)
        return;
    // Read again, merged and written under the printer's data lock: other
    // processes may have saved sets since this session read the pool.
    const auto lock = GPrinterDataLock::ofPlatform(host->printerName());
    // A lock that exists but was not obtained ends the store with nothing written. When there is
    // no lock object at all, the store goes on without one.
    if (lock && !lock->held())
        return;
    const RWWString name(quicksetPoolName);
    std::unique_ptr<GObject> stored(platform->restoreObject(host, name));
    if (!stored || stored->isA() != GClassId::GAttributeComposite ||
        stored->key() != SettingKey::quickSetPool) {
        // Nothing usable stored: this session's pool becomes the pool; what
        // another process stored since that cannot be read is replaced only
        // when the user changed the pool.
        std::uint32_t size = 0;
        // The call with a null buffer and size 0 merely probes: as in quicksetPool, an answer of 1
        // is taken to mean that data exists under the name.
        if (poolChanged_ || (!stored && platform->printerBinary(host, name, nullptr, 0, size) != 1)) {
            // An unchanged pool is the defaults, built the same next time:
            // a printer whose data cannot take it loses nothing of the user's.
            std::optional<winshim::StateWriteTrial> trial;
            // The optional keeps the trial alive to the end of this block, so it covers
            // storeObject. After a user change it stays empty and the write is an ordinary one.
            if (!poolChanged_)
                trial.emplace();
            platform->storeObject(host, name, pool_.get());
        }
        return;
    }
    // The stored pool with this session's changes: the sets it touched
    // (none when the user changed nothing, so what others saved stays).
    auto* current = static_cast<GAttributeComposite*>(stored.get());
    // If this session edited set A while another process saved set B, the stored B stays and A is
    // replaced. A set deleted here is removed from the stored pool and finds no match in pool_, so
    // it is not added again.
    for (const RWCString& edited : editedSets_) {
        removeNamedSet(*current, edited);
        for (int i = 0; i < pool_->entries(); ++i) {
            GAttributeComposite* set = GQuicksetBinding::asSet(pool_->at(static_cast<std::uint32_t>(i)));
            RWCString setName;
            if (set != nullptr && GQuicksetBinding::setName(*set, setName) && sameBytes(setName, edited)) {
                // A copy is appended because pool_ still owns the original and both pools free
                // their own children.
                if (GAttribute* copy = copyOf(*set))
                    current->append(copy);
                break;
            }
        }
    }
    platform->storeObject(host, name, current);
}

// ---- Rule evaluation ------------------------------------------------------------------

void GSettingsSession::evaluateRules(bool force)
{
    // A rule may change settings while it is checked. A nested call returns at once, and the keys
    // recorded meanwhile wait in pendingKeys_ for the next pass of the outer loop.
    if (evaluating_)
        return;
    evaluating_ = true;
    // A moved-from list has no guaranteed content, so it is cleared explicitly before rules add to
    // it.
    GKeyList keys = std::move(pendingKeys_);
    pendingKeys_.clear();
    bool firstPass = true;
    std::int16_t passes = 0;
    // Forcing guarantees one pass even without keys; after that only newly recorded keys keep the
    // loop going. If a rule reacting to key A writes B and nothing reacts to B, pass one sees A,
    // pass two sees B, and lastPasses_ becomes 2.
    while (!keys.empty() || (force && firstPass)) {
        if (firstPass) {
            // Rules are reset once per evaluation, not per pass, so what a rule remembers can
            // carry over from one pass to the next.
            for (const auto& rule : rules_)
                rule->reset();
            firstPass = false;
        }
        for (const auto& rule : rules_)
            rule->check(keys, force);
        keys = std::move(pendingKeys_);
        pendingKeys_.clear();
        ++passes;
        // Two rules that keep changing each other's settings would otherwise loop forever. At the
        // limit, the keys still waiting are dropped, not kept for a later evaluation.
        if (passes >= maxRulePasses) {
            keys.clear();
            break;
        }
    }
    lastPasses_ = passes;
    evaluating_ = false;
}

// Rules are checked in the order they were added; null is ignored.
void GSettingsSession::addRule(GConstraintRule* rule)
{
    if (rule != nullptr)
        rules_.emplace_back(rule);
}

// ---- Changes ----------------------------------------------------------------------------

void GSettingsSession::beginChange(HWND__* ownerWindow)
{
    // A nested call keeps the window and the records of the outer one. Records of a finished
    // change stay readable until the next outermost call clears them.
    if (depth_++ == 0) {
        ownerWindow_ = ownerWindow;
        clearRecords();
    }
}

std::int16_t GSettingsSession::endChange()
{
    // An unmatched call leaves the depth at 0. Otherwise the answer is the number of changes still
    // open: after two begins, the first end returns 1 and the second returns 0 and forgets the
    // window.
    if (depth_ == 0)
        return 0;
    if (depth_-- == 1)
        ownerWindow_ = nullptr;
    return depth_;
}

// The queued keys go too, so rules will not react to changes whose records are gone. Undo frames
// are left alone.
void GSettingsSession::clearRecords()
{
    records_.clear();
    pendingKeys_.clear();
}

void GSettingsSession::recordChange(const GAttribute* attribute, GKeyPath* keyPath)
{
    // The key path belongs to this method from the start, so it is freed even when the attribute
    // is null.
    std::unique_ptr<GKeyPath> path(keyPath);
    if (attribute == nullptr)
        return;
    const std::uint32_t key = attribute->key();
    // A frame keeps the first copy recorded for a key, which is the state at the time the frame
    // was pushed. For a value going 1, 2, 3, the frame holds 1, while records_ gets both 1 and 2,
    // the newest in front.
    for (RecordList& frame : undoFrames_) {
        if (holdsKey(frame, key))
            continue;
        if (GAttribute* copy = copyOf(*attribute))
            frame.push_front(std::make_unique<GChangeRecord>(copy, path ? std::make_unique<GKeyPath>(*path) : nullptr));
    }
    // The path is moved only now, since each undo frame above needed its own copy of it.
    if (GAttribute* copy = copyOf(*attribute))
        records_.push_front(std::make_unique<GChangeRecord>(copy, std::move(path)));
    pendingKeys_.push_front(key);
    if (key == SettingKey::quickSetPool)
        poolChanged_ = true;
}

void GSettingsSession::restoreValues(const RecordList& records)
{
    // Records run from newest to oldest, so the oldest copy of a key is written last and wins:
    // with 2 and then 1 in the list, the setting ends at 1.
    for (const auto& record : records) {
        const GAttribute* previous = record->previous();
        // The list of custom paper sizes is left as it is, so reverting or undoing does not take
        // back added or deleted sizes.
        if (previous == nullptr || previous->key() == SettingKey::customPaperSizes)
            continue;
        if (previous->key() == SettingKey::quickSetPool) {
            if (previous->isA() == GClassId::GAttributeComposite) {
                pool_.reset(static_cast<GAttributeComposite*>(copyOf(*previous)));
                // Marks the pool for storing, as the restored pool may differ from the stored one.
                poolChanged_ = true;
            }
            continue;
        }
        GSettingsAccessor target = settingsAccessor();
        // The path is followed group by group from the settings root. If a group no longer exists
        // the value is skipped, not written at a level where it does not belong.
        bool reached = true;
        if (const GKeyPath* path = record->keyPath())
            for (const std::uint32_t group : *path)
                if (!target.enterGroup(group)) {
                    reached = false;
                    break;
                }
        // replaceAttribute records nothing. A recording write would add to records_ while
        // revertChanges has this loop running over that same list.
        if (reached)
            target.replaceAttribute(previous->key(), previous);
    }
    setPending(true);
}

void GSettingsSession::revertChanges()
{
    // The records are cleared after the loop has used them. Clearing also drops the queued keys,
    // so the reverted changes trigger no rules.
    restoreValues(records_);
    clearRecords();
}

void GSettingsSession::pushUndoFrame()
{
    // The new frame goes in front, but recordChange writes to every open frame, so an outer frame
    // also covers what happens while an inner one is open.
    undoFrames_.emplace_front();
}

void GSettingsSession::popUndoFrame(std::int32_t restore)
{
    if (undoFrames_.empty())
        return;
    // The frame is taken off the stack before its values are restored. With any argument but 1 it
    // is simply discarded, and outer frames keep their own copies.
    RecordList frame = std::move(undoFrames_.front());
    undoFrames_.pop_front();
    if (restore == 1)
        restoreValues(frame);
}

const GSettingsSession::RecordList* GSettingsSession::topUndoFrame() const noexcept
{
    return undoFrames_.empty() ? nullptr : &undoFrames_.front();
}

bool GSettingsSession::wasChanged(std::uint32_t key, const GKeyPath* keyPath) const
{
    // The newest record with the key decides, and its path has to equal the one asked for.
    for (const auto& record : records_)
        if (record->key() == key)
            return GChangeRecord::keyPathsEqual(record->keyPath(), keyPath);
    return false;
}

void GSettingsSession::setPending(bool flag)
{
    pending_ = flag;
}

std::int32_t GSettingsSession::isPending()
{
    // Inside a nested change (depth 2 or more) the answer is 0 even when the flag is set. The flag
    // itself is kept and shows again once the depth is back to 1.
    return depth_ < 2 && pending_ ? 1 : 0;
}

HWND__* GSettingsSession::ownerWindow()
{
    return ownerWindow_;
}

// ---- Messages and the host --------------------------------------------------------------

std::intptr_t GSettingsSession::forwardMessage(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                               std::intptr_t lParam)
{
    // The first message forces a full rule evaluation, so the page hook starts with settings the
    // rules have already seen. The flag is set beforehand, so a message sent during the evaluation
    // does not start another.
    if (!forwarded_) {
        forwarded_ = true;
        evaluateRules(true);
    }
    if (context_.pageHook != nullptr)
        return context_.pageHook(window, message, wParam, lParam, &context_);
    return 0;
}

void GSettingsSession::resetToDefaults()
{
    GDriverInstance* host = driverInstance(context_.host);
    std::unique_ptr<GAttributeComposite> fresh(host != nullptr ? host->createDefaultSettings() : nullptr);
    // Without new defaults or current settings nothing has been touched yet, and the session goes
    // on unchanged.
    if (!fresh || settings_ == nullptr)
        return;
    // These two groups survive the reset. Each is taken out of both trees, the default is merged
    // into the current one, and the current one joins the new tree.
    for (const std::uint32_t key : {SettingKey::group367, SettingKey::watermarkGroup}) {
        std::unique_ptr<GObject> freshOne(fresh->removeByKey(key));
        std::unique_ptr<GObject> current(settings_->removeByKey(key));
        auto* currentAttribute = dynamic_cast<GAttribute*>(current.get());
        if (currentAttribute == nullptr) {
            // Nothing of ours to keep: the default stays as it came.
            if (freshOne)
                fresh->append(freshOne.release());
            continue;
        }
        if (auto* freshAttribute = dynamic_cast<GAttribute*>(freshOne.get()))
            currentAttribute->merge(freshAttribute);
        fresh->append(current.release());
    }
    // The UI-state group moves over as it is, so shared object ids and other page state outlive
    // the reset.
    if (GObject* uiState = settings_->removeByKey(SettingKey::uiStateGroup))
        fresh->append(uiState);
    // Accessors and pointers taken from the old tree are invalid from here on and must be fetched
    // again. The context is updated as well, since it held the same pointer. The reset itself is
    // not recorded as a change.
    delete settings_;
    settings_ = fresh.release();
    context_.settings = settings_;
    setPending(true);
}

bool GSettingsSession::configToSettings()
{
    UI_CONFIGTOSETTINGS(&context_);
    return true;
}

std::uint16_t GSettingsSession::updateFromPrinter()
{
    if (GOSFactory* platform = GOSFactory::instance()) {
        GOSVersion version;
        platform->getOSVersion(version);
        if (version.platformFamily() != 2) {
            RWWString line = platform->driverDirectory();
            line += u"\\statnotify.exe  /G";
            line += u" /P ";
            if (context_.portName != nullptr)
                line += context_.portName;
            line += u" /D";
            if (context_.printerName != nullptr)
                line += context_.printerName;
            RWCString narrow;
            toNarrowString(line, narrow);
            // Not waited for; a failed start changes nothing here.
            WinExec(narrow.data(), SW_HIDE);
        }
    }
    GDriverInstance* host = driverInstance(context_.host);
    // The options are queried before configToSettings runs, and that step follows whatever the
    // answer is. Without a host the answer is 0.
    const std::uint16_t answer = host != nullptr ? host->queryInstalledOptions(1) : 0;
    configToSettings();
    setPending(true);
    return answer;
}

std::int32_t GSettingsSession::settingsToConfiguration()
{
    GDriverInstance* host = driverInstance(context_.host);
    const std::int32_t answer = host != nullptr ? host->applyDeviceConfiguration(settings_) : 0;
    setPending(true);
    return answer;
}

std::uint32_t GSettingsSession::accessFlags()
{
    // Only the two lowest bits are passed on: 7 gives 3, and 4 gives 0.
    return context_.accessBits & 3u;
}

GResourceMappingList* GSettingsSession::paperSizeMappings()
{
    return paperSizeMappings_;
}

GResourceMappingList* GSettingsSession::paperSourceMappings()
{
    return paperSourceMappings_;
}

std::int32_t GSettingsSession::paperAvailability(std::int16_t paperId)
{
    GDriverInstance* host = driverInstance(context_.host);
    const std::int32_t answer = host != nullptr ? host->mediaSupportStatusForSettings(settings_, paperId) : 0;
    // Any answer other than 1 or 2 becomes 0, so callers have three cases to handle.
    return answer == 1 || answer == 2 ? answer : 0;
}

std::int32_t GSettingsSession::enumeratePaperSizes(void* callback, void* userData, void* filter)
{
    GDriverInstance* host = driverInstance(context_.host);
    return host != nullptr ? host->enumerateSupportedForms(callback, userData, filter, settings_) : 0;
}

std::int32_t GSettingsSession::enumerateAllPaperSizes(void* callback, void* userData)
{
    GDriverInstance* host = driverInstance(context_.host);
    return host != nullptr ? host->enumerateForms(callback, userData, settings_) : 0;
}

std::int16_t GSettingsSession::defaultPaperSize()
{
    // Zero or more is a size set in this session and overrides the host's; a negative value means
    // none is set.
    if (defaultPaperSize_ >= 0)
        return static_cast<std::int16_t>(defaultPaperSize_);
    GDriverInstance* host = driverInstance(context_.host);
    return host != nullptr ? host->defaultPaperSize() : 0;
}

GInterfaceSession* GSettingsSession::host() const noexcept
{
    return context_.host;
}

// ---- Accessors --------------------------------------------------------------------------

GAttributeComposite* GSettingsSession::uiStateGroup() const
{
    // Looked up on each call. The class must match exactly, which is what permits the static_cast;
    // anything else under the key counts as no group.
    if (settings_ == nullptr)
        return nullptr;
    GObject* group = settings_->findByKey(SettingKey::uiStateGroup);
    return group != nullptr && group->isA() == GClassId::GAttributeComposite ? static_cast<GAttributeComposite*>(group)
                                                                             : nullptr;
}

GSettingsAccessor GSettingsSession::settingsAccessor()
{
    // The accessor holds the plain pointer, so it must not be kept across resetToDefaults, which
    // deletes this tree.
    return GSettingsAccessor(*this, settings_);
}

GSettingsAccessor GSettingsSession::capabilitiesAccessor()
{
    return GSettingsAccessor(*this, capabilities_, GSettingsAccessor::Access::readOnly);
}

GSettingsAccessor GSettingsSession::uiStateAccessor()
{
    // Without a UI-state group the accessor has a null composite; keepShared checks for that
    // before it registers anything.
    return GSettingsAccessor(*this, uiStateGroup());
}

GSettingsAccessor GSettingsSession::defaultsAccessor()
{
    return GSettingsAccessor(*this, defaults_.get(), GSettingsAccessor::Access::readOnly);
}

// Takes ownership in both cases: the group gets the attribute, or it is deleted when there is no
// group.
void GSettingsSession::addUIState(GAttribute* attribute)
{
    if (GAttributeComposite* group = uiStateGroup())
        group->append(attribute);
    else
        delete attribute;
}

GAttribute* GSettingsSession::removeUIState(std::uint32_t key)
{
    GAttributeComposite* group = uiStateGroup();
    if (group == nullptr)
        return nullptr;
    // The caller owns the result. An object that is no attribute is still removed from the group,
    // but freed here and reported as null.
    std::unique_ptr<GObject> removed(group->removeByKey(key));
    auto* attribute = dynamic_cast<GAttribute*>(removed.get());
    if (attribute != nullptr)
        removed.release();
    return attribute;
}

GAttribute* GSettingsSession::findUIState(std::uint32_t key)
{
    // The result still belongs to the group, unlike that of removeUIState.
    GAttributeComposite* group = uiStateGroup();
    return group != nullptr ? dynamic_cast<GAttribute*>(group->findByKey(key)) : nullptr;
}

namespace {

GAttribute* childWithKey(GAttributeComposite* settings, std::uint32_t key)
{
    return settings != nullptr ? dynamic_cast<GAttribute*>(settings->findByKey(key)) : nullptr;
}

} // namespace

GAttribute* GSettingsSession::watermarkList()
{
    return childWithKey(settings_, SettingKey::watermarkList);
}

GAttribute* GSettingsSession::settingsChild314()
{
    return childWithKey(settings_, 314);
}

GAttribute* GSettingsSession::settingsChild701()
{
    return childWithKey(settings_, 701);
}

// ---- Capabilities ----------------------------------------------------------------------------

namespace {

RWCString readHelpFilePath(GSettingsAccessor capabilities)
{
    RWCString stored;
    if (!capabilities.getString(SettingKey::helpFile, stored))
        return RWCString();
    std::string name(stored.data(), stored.length());
    const std::size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    constexpr std::size_t maxPath = 260;
    if (name.empty() || name == "." || name == ".." || name.size() >= maxPath)
        return RWCString();
    // The cast keeps bytes above 0x7F, negative where char is signed, from passing for control
    // characters.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return RWCString();

    const std::string& folder = moduleFolder();
    // The path may have at most 259 characters, which leaves room for the terminator within 260.
    // If the folder is unknown or the sum too long, the bare name is returned.
    if (folder.empty() || folder.size() + name.size() >= maxPath)
        return RWCString(name.c_str());
    return RWCString((folder + name).c_str());
}

} // namespace

const RWCString& GSettingsSession::helpFilePath()
{
    // An empty result is kept as well, so the lookup runs once per session. The reference stays
    // valid as long as the session does.
    if (!helpFilePath_)
        helpFilePath_ = readHelpFilePath(capabilitiesAccessor());
    return *helpFilePath_;
}

std::int16_t GSettingsSession::deviceResolution()
{
    // The list is a composite of whatever kind the configuration holds.
    GObject* list = capabilities_ != nullptr ? capabilities_->findByKey(SettingKey::resolutionList) : nullptr;
    if (list == nullptr || list->entries() <= 0)
        return noSquareResolution;
    std::unique_ptr<GObjectIterator> it(list->newIterator());
    if (!it || (*it)() == 0)
        return noSquareResolution;
    // Only the first entry of the list is examined.
    GSettingsAccessor entry(*this, it->key(), GSettingsAccessor::Access::readOnly);
    std::int16_t x = 0;
    std::int16_t y = 0;
    if (!entry.getValue(SettingKey::resolutionX, x) || !entry.getValue(SettingKey::resolutionY, y))
        return noSquareResolution;
    // 600 by 600 gives 600, while 600 by 1200 gives noSquareResolution.
    return x == y ? x : noSquareResolution;
}

GMedia* GSettingsSession::createCustomMedia(std::int16_t paperId, std::uint16_t xResolution, std::uint16_t yResolution)
{
    GAttributeComposite* list = customSizeList();
    const GCustomMediaSize* size = nullptr;
    for (int i = 0; list != nullptr && size == nullptr && i < list->entries(); ++i) {
        const auto* entry = dynamic_cast<const GCustomMediaSize*>(list->at(static_cast<std::uint32_t>(i)));
        if (entry != nullptr && entry->id() == paperId)
            size = entry;
    }
    GAttributeComposite* uiState = uiStateGroup();
    // Both the saved size and the UI-state group are needed; without either, nothing is made and
    // the answer is null.
    if (size == nullptr || uiState == nullptr)
        return nullptr;
    std::unique_ptr<GMedia> made(
        makeCustomMediumForSettings(size, settings_, capabilities_, xResolution, yResolution));
    if (!made)
        return nullptr;
    // Callers compare two media at once (a document size with an output
    // size): an answer stays valid, and equal requests share one medium.
    GMedia* kept = nullptr;
    // An equal medium made earlier is returned again and the new one is freed on return. The
    // session keeps ownership, so callers must not delete the result.
    for (const auto& medium : customMedia_)
        if (medium->equalTo(made.get()) != 0) {
            kept = medium.get();
            break;
        }
    if (kept == nullptr) {
        customMedia_.push_back(std::move(made));
        kept = customMedia_.back().get();
    }
    // The UI state gets a copy under its own key, since the group deletes its children while the
    // returned medium belongs to customMedia_. The previous copy is removed first, so one is left.
    delete removeUIState(SettingKey::customMediumState);
    auto* copy = new GMedia(*kept);
    copy->setKey(SettingKey::customMediumState);
    uiState->append(copy);
    return kept;
}

namespace {

GAttributeComposite* findSizeList(GObject* group, bool enumerationOnly, int depth)
{
    auto* composite = dynamic_cast<GAttributeComposite*>(group);
    // Groups more than 32 levels below the start are not searched.
    if (composite == nullptr || depth > 32)
        return nullptr;
    for (int i = 0; i < composite->entries(); ++i) {
        GObject* child = composite->at(static_cast<std::uint32_t>(i));
        if (child == nullptr)
            continue;
        if (child->key() == SettingKey::customPaperSizes) {
            if (auto* list = dynamic_cast<GEnumAttribute*>(child))
                return list;
            if (!enumerationOnly)
                if (auto* list = dynamic_cast<GAttributeComposite*>(child))
                    return list;
        }
        // Also reached for a child that has the key but an unsuitable class, so a list nested
        // inside it can still be found.
        if (GAttributeComposite* inner = findSizeList(child, enumerationOnly, depth + 1))
            return inner;
    }
    return nullptr;
}

} // namespace

GAttributeComposite* GSettingsSession::customSizeList()
{
    // The settings carry an enumeration; the printer settings a plain group.
    if (GAttributeComposite* list = findSizeList(settings_, true, 0))
        return list;
    // Runs only after the first search found no enumeration at any level it covers, so a deeper
    // enumeration wins over a plain group that comes earlier.
    return findSizeList(settings_, false, 0);
}

std::int32_t GSettingsSession::addCustomForm(GCustomMediaSize* size, GAttributeComposite* list)
{
    GDriverInstance* host = driverInstance(context_.host);
    return host != nullptr && size != nullptr && list != nullptr ? host->addCustomPaperSize(size, list, 0) : 0;
}

std::int32_t GSettingsSession::deleteCustomForm(GCustomMediaSize* size, GAttributeComposite* list)
{
    GDriverInstance* host = driverInstance(context_.host);
    return host != nullptr && size != nullptr && list != nullptr ? host->removeCustomPaperSize(size, list, 0) : 0;
}

std::int32_t GSettingsSession::replaceCustomForm(GCustomMediaSize* old, GCustomMediaSize* size,
                                                GAttributeComposite* list)
{
    GDriverInstance* host = driverInstance(context_.host);
    return host != nullptr && old != nullptr && size != nullptr && list != nullptr
               ? host->replaceCustomPaperSize(old, size, list)
               : 0;
}

GAttributeComposite* GSettingsSession::quicksetPool(std::int32_t& loaded)
{
    // The caller gets 0 only from the call that creates an empty pool, which tells it that the
    // pool still has to be filled. Later calls return the same pool with 1.
    loaded = 1;
    if (pool_)
        return pool_.get();
    GOSFactory* platform = GOSFactory::instance();
    GDriverInstance* host = driverInstance(context_.host);
    std::unique_ptr<GObject> stored;
    if (platform != nullptr && host != nullptr)
        stored.reset(platform->restoreObject(host, RWWString(quicksetPoolName)));
    if (stored && stored->isA() == GClassId::GAttributeComposite &&
        stored->key() == SettingKey::quickSetPool) {
        pool_.reset(static_cast<GAttributeComposite*>(stored.release()));
        return pool_.get();
    }
    std::uint32_t size = 0;
    // Remembers that something is stored which is not a usable pool. The destructor then writes
    // only if the user changed the pool, so the new empty one does not replace it unasked.
    if (stored || (platform != nullptr && host != nullptr &&
                   platform->printerBinary(host, RWWString(quicksetPoolName), nullptr, 0, size) == 1))
        storedPoolUnreadable_ = true;
    pool_ = std::make_unique<GAttributeComposite>(SettingKey::quickSetPool);
    loaded = 0;
    return pool_.get();
}

// ---- Shared objects -------------------------------------------------------------------------

std::uint32_t GSettingsSession::sharedId(std::uint32_t highKey, std::uint32_t lowKey)
{
    GSettingsAccessor uiState = uiStateAccessor();
    std::int16_t high = 0;
    std::int16_t low = 0;
    // The id is valid only with both halves present; otherwise 0 stands for no object.
    if (!uiState.getValue(highKey, high) || !uiState.getValue(lowKey, low))
        return 0;
    // Each half goes through an unsigned 16-bit type first. For id 0x0001FFFF the low half is
    // stored as -1; widened with its sign it would become 0xFFFFFFFF and overwrite the high half.
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16) | static_cast<std::uint16_t>(low);
}

namespace {

void keepUIStateValue(GSettingsAccessor& uiState, std::uint32_t key, std::int16_t value)
{
    // Neither way of writing is recorded, so storing an id triggers no rule and is not undone by a
    // revert.
    if (!uiState.hasAttribute(key)) {
        uiState.ensureValue(key, value);
        return;
    }
    const GValueAttribute replacement(value, key);
    uiState.replaceAttribute(key, &replacement);
}

} // namespace

std::uint32_t GSettingsSession::keepShared(std::uint32_t highKey, std::uint32_t lowKey,
                                           std::unique_ptr<GSharedObject> object)
{
    GSettingsAccessor uiState = uiStateAccessor();
    // Checked before the object is added, because without a group its id could not be stored or
    // found again. The object is then freed on return.
    if (uiState.composite() == nullptr)
        return 0;
    const std::uint32_t id = sharedObjects_.add(std::move(object));
    if (id == 0)
        return 0;
    // An id needs 32 bits but a value attribute holds 16, so it is split: 0x00012345 is kept as 1
    // and 0x2345, which sharedId joins again.
    keepUIStateValue(uiState, highKey, static_cast<std::int16_t>(id >> 16));
    keepUIStateValue(uiState, lowKey, static_cast<std::int16_t>(id & 0xFFFF));
    return id;
}

void GSettingsSession::dropShared(std::uint32_t highKey, std::uint32_t lowKey, const GSharedObject* object)
{
    const std::uint32_t id = sharedObjects_.idOf(object);
    if (id == 0)
        return;
    sharedObjects_.remove(id);
    // The stored id is cleared only while it still names the dropped object. If 5 is dropped after
    // 6 was kept under the same keys, 6 stays.
    if (sharedId(highKey, lowKey) != id)
        return;
    GSettingsAccessor uiState = uiStateAccessor();
    // The halves are set to 0 instead of being removed, and sharedId then reports 0, meaning no
    // object.
    if (uiState.hasAttribute(highKey))
        keepUIStateValue(uiState, highKey, 0);
    if (uiState.hasAttribute(lowKey))
        keepUIStateValue(uiState, lowKey, 0);
}
