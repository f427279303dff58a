#pragma once
// The edit session of the user-interface library over one set of document
// settings. It hands out accessors to the settings, the capabilities, the
// UI-state group inside the settings and the host's defaults; records every
// change so that bindings see what changed and changes can be reverted or
// undone; runs the constraint rules to a fixed point; owns the saved
// option-set pool; and passes page messages and host questions on to the
// host of the UI context.
//
// The UI-state group (283) carries transient values of the user interface.
// The settings may arrive holding one (any application's DEVMODE can bring
// it), so the session drops every group 283 it finds before adding its own
// empty one: nothing in it is trusted from outside. Objects that controls
// share are kept in the session's registry; UI-state holds only their ids.

#include "GChangeRecord.h"
#include "GConstraintRule.h"
#include "GSettingsAccessor.h"
#include "GSharedObjectRegistry.h"

#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class GAttribute;
class GAttributeComposite;
class GInterfaceSession;
class GCustomMediaSize;
class GMedia;
class GObject;
class GResourceMappingList;
struct HWND__;
struct UI_CONTEXT;

class GSettingsSession {
public:
    using RecordList = std::list<std::unique_ptr<GChangeRecord>>;

    /// Passes an evaluation makes at most.
    static constexpr std::int16_t maxRulePasses = 101;
    /// deviceResolution's answer when the first resolution is not square.
    static constexpr std::int16_t noSquareResolution = 0x7FFF;

    /// Over the context's settings and its printer's capabilities; `context`
    /// must outlive the session.
    explicit GSettingsSession(UI_CONTEXT& context);
    GSettingsSession(const GSettingsSession&) = delete;
    GSettingsSession& operator=(const GSettingsSession&) = delete;
    /// Stores the option-set pool when one was loaded (see quicksetPool).
    virtual ~GSettingsSession();

    // ---- Virtual operations ----------------------------------------------------------

    /// Runs the rules until no pass changes a setting, at most maxRulePasses
    /// passes. With `force` one pass runs even when nothing is pending.
    /// A call from inside a rule returns at once.
    virtual void evaluateRules(bool force);
    /// Adopts `rule`; rules are checked in the order added.
    virtual void addRule(GConstraintRule* rule);
    /// Opens a change; the outermost one forgets earlier records.
    virtual void beginChange(HWND__* ownerWindow);
    /// Closes a change; the depth left.
    virtual std::int16_t endChange();
    /// Writes the records' attributes back, in list order, without
    /// recording; custom paper sizes (276) are never written back.
    virtual void restoreValues(const RecordList& records);
    /// Undoes the changes recorded since the outermost change opened.
    virtual void revertChanges();
    /// Runs the first evaluation of the session's life, then the host's hook.
    virtual std::intptr_t forwardMessage(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam);
    /// Replaces the settings by the host's defaults, keeping the UI-state
    /// group and 366/367 (merged with their defaults).
    virtual void resetToDefaults();
    /// Called before an attribute is replaced: keeps a copy of it (and of
    /// it in every open undo frame that has none of its key) and queues its
    /// key for the rules. Adopts `keyPath`.
    virtual void recordChange(const GAttribute* attribute, GKeyPath* keyPath);
    virtual void setPending(bool flag);
    virtual void pushUndoFrame();
    /// Drops the newest frame, writing its values back first when `restore`.
    virtual void popUndoFrame(std::int32_t restore);
    /// Starts the status program, asks the host to query the installed
    /// options and copies them into the settings; the host's answer.
    virtual std::uint16_t updateFromPrinter();
    /// The host's applyDeviceConfiguration on the settings.
    virtual std::int32_t settingsToConfiguration();
    /// Bits 0-1 of the context's access word.
    virtual std::uint32_t accessFlags();
    virtual GResourceMappingList* paperSizeMappings();
    virtual GResourceMappingList* paperSourceMappings();
    /// The window of the outermost open change, null when none.
    virtual HWND__* ownerWindow();
    /// The pending flag while fewer than two changes are open, else 0.
    virtual std::int32_t isPending();
    /// The host's answer for the paper with the current settings: 1 or 2,
    /// anything else 0.
    virtual std::int32_t paperAvailability(std::int16_t paperId);

    // ---- Accessors --------------------------------------------------------------------

    GSettingsAccessor settingsAccessor();
    GSettingsAccessor capabilitiesAccessor();
    GSettingsAccessor uiStateAccessor();
    GSettingsAccessor defaultsAccessor();

    void addUIState(GAttribute* attribute);
    /// Owned by the caller, or null.
    GAttribute* removeUIState(std::uint32_t key);
    GAttribute* findUIState(std::uint32_t key);

    GAttribute* watermarkList();
    GAttribute* settingsChild314();
    GAttribute* settingsChild701();

    /// Whether the newest record of `key` has the given key path.
    bool wasChanged(std::uint32_t key, const GKeyPath* keyPath) const;

    // ---- Host services ----------------------------------------------------------------

    std::int32_t enumeratePaperSizes(void* callback, void* userData, void* filter);
    std::int32_t enumerateAllPaperSizes(void* callback, void* userData);
    std::int16_t defaultPaperSize();
    /// The saved custom paper sizes (276): the first enumeration with the
    /// key, depth first, else the first plain group with it; null.
    GAttributeComposite* customSizeList();
    /// The host keeps `list` and the spooler's forms in step: adds `size`
    /// (which the list adopts on success) or removes it. The host's answer.
    std::int32_t addCustomForm(GCustomMediaSize* size, GAttributeComposite* list);
    std::int32_t deleteCustomForm(GCustomMediaSize* size, GAttributeComposite* list);
    /// `size` in place of `old` in one change of the host's forms (a rename).
    std::int32_t replaceCustomForm(GCustomMediaSize* old, GCustomMediaSize* size, GAttributeComposite* list);
    /// From now on defaultPaperSize answers `paperId` (a predefined option
    /// set names the paper it starts from).
    void setDefaultPaperSize(std::int16_t paperId) noexcept { defaultPaperSize_ = paperId; }
    GInterfaceSession* host() const noexcept;

    /// The help file named by the capabilities (374), in the directory of
    /// this library's module: only the name's last component is used, and a
    /// name with control characters or too long gives an empty path. Read
    /// once a session: each page asks, and the capabilities are read-only.
    const RWCString& helpFilePath();
    /// The first resolution of the capabilities when it is square, else
    /// noSquareResolution.
    std::int16_t deviceResolution();
    /// A medium for the saved custom paper size with `paperId` at the
    /// settings' orientation; a copy is kept in the UI state. Null without
    /// such a size or a UI state. The session owns it till it ends, so a
    /// caller may hold two at once.
    GMedia* createCustomMedia(std::int16_t paperId, std::uint16_t xResolution, std::uint16_t yResolution);
    /// The saved option sets, loaded on first use; `loaded` 0 when they were
    /// made empty (nothing stored, or what was stored is not a pool).
    GAttributeComposite* quicksetPool(std::int32_t& loaded);
    /// The set named `name` was stored, replaced, renamed or deleted: at the
    /// end the pool is read again and only such sets are written into it.
    void notePoolEdit(const RWCString& name);

    // ---- Shared objects -----------------------------------------------------------

    GSharedObjectRegistry& sharedObjects() noexcept { return sharedObjects_; }
    /// The shared object whose id the UI state holds under the two keys (high
    /// and low 16 bits), when it is a T; null otherwise.
    template <typename T> T* findShared(std::uint32_t highKey, std::uint32_t lowKey)
    {
        return sharedObjects_.findAs<T>(sharedId(highKey, lowKey));
    }
    /// Registers `object` and keeps its id in the UI state under the two
    /// keys (not a recorded change). The id, 0 when it could not be kept.
    std::uint32_t keepShared(std::uint32_t highKey, std::uint32_t lowKey, std::unique_ptr<GSharedObject> object);
    /// Deletes `object` and clears the two keys when they hold its id. The
    /// UI state is rewritten from outside (DEVMODEs, stored sets), so the
    /// id the keys hold now may be another object's: that one stays.
    void dropShared(std::uint32_t highKey, std::uint32_t lowKey, const GSharedObject* object);

    // ---- State for the pages and tests ------------------------------------------------

    UI_CONTEXT& context() const noexcept { return context_; }
    GAttributeComposite* documentSettings() const noexcept { return settings_; }
    GObject* capabilities() const noexcept { return capabilities_; }
    GAttributeComposite* defaultSettings() const noexcept { return defaults_.get(); }
    std::int16_t changeDepth() const noexcept { return depth_; }
    const RecordList& changeRecords() const noexcept { return records_; }
    const GKeyList& pendingKeys() const noexcept { return pendingKeys_; }
    std::size_t undoFrames() const noexcept { return undoFrames_.size(); }
    /// The newest undo frame's records; null without a frame.
    const RecordList* topUndoFrame() const noexcept;
    /// Passes the last evaluation made.
    std::int16_t lastPassCount() const noexcept { return lastPasses_; }
    std::size_t ruleCount() const noexcept { return rules_.size(); }
    /// Rule `index` in evaluation order, null past the last.
    GConstraintRule* rule(std::size_t index) const noexcept
    {
        return index < rules_.size() ? rules_[index].get() : nullptr;
    }

protected:
    /// Copies the installed options read from the printer into the
    /// settings (UI_CONFIGTOSETTINGS on the session's context); true.
    virtual bool configToSettings();

private:
    std::uint32_t sharedId(std::uint32_t highKey, std::uint32_t lowKey);
    GAttributeComposite* uiStateGroup() const;
    void clearRecords();

    GObject* capabilities_ = nullptr;
    GAttributeComposite* settings_ = nullptr;
    std::unique_ptr<GAttributeComposite> defaults_;
    std::unique_ptr<GAttributeComposite> pool_;
    UI_CONTEXT& context_;
    std::vector<std::unique_ptr<GConstraintRule>> rules_;
    RecordList records_;
    GKeyList pendingKeys_;
    std::deque<RecordList> undoFrames_;
    std::int16_t depth_ = 0;
    bool forwarded_ = false;
    bool pending_ = false;
    bool evaluating_ = false;
    HWND__* ownerWindow_ = nullptr;
    GResourceMappingList* paperSizeMappings_ = nullptr;
    GResourceMappingList* paperSourceMappings_ = nullptr;
    GSharedObjectRegistry sharedObjects_;
    std::int16_t lastPasses_ = 0;
    /// A stored pool existed but could not be used; it is kept unless the
    /// user changes the pool.
    bool storedPoolUnreadable_ = false;
    bool poolChanged_ = false;
    std::vector<RWCString> editedSets_;
    void storePool();
    /// Set by setDefaultPaperSize; -1: the host's answer.
    std::int32_t defaultPaperSize_ = -1;
    /// Every distinct medium createCustomMedia answered.
    std::vector<std::unique_ptr<GMedia>> customMedia_;
    std::optional<RWCString> helpFilePath_;
};
