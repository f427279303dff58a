#pragma once
// Quick sets: named snapshots of the document settings, kept in the
// session's pool (an attribute composite, key 0x4000005C) and stored per
// printer when the session ends. Each set is a composite of key 0 holding
// copies of the settings the capabilities' template (375) names, its name
// (string 376) and, when it was taken on a saved custom paper size, that
// size's name (string 0x40000018).
//
// The pool comes from printer data any administrator or peer can write, so
// nothing in it is trusted: a child that is no composite of key 0 is no set,
// a set without a string name is skipped when listing, and applying a set
// never writes the pool itself, the UI-state group, the saved custom sizes
// or anything keyed 0. Names compare byte for byte.
//
// Every Quickset binding of a session shares one state, found through two
// UI-state values holding its registry id; the first binding makes it, the
// last one takes the default set out of the pool (it is never stored) and
// deletes it.

#include "GOptionBinding.h"
#include "GSharedObjectRegistry.h"

#include "RWCString.h"

#include <cstdint>
#include <memory>

class GAttribute;
class GAttributeComposite;
class GObject;

/// What the Quickset controls of a session share.
struct GQuicksetControlState {
    enum Mode : std::int16_t {
        defaultShown = 0, ///< the default set is shown and applied
        userShown = 1,    ///< a stored set is shown and applied
        untitled = 2,     ///< the settings match no set
        renaming = 3,     ///< the user types over a stored set's name
        naming = 4,       ///< the user types a name for the settings
    };

    std::int16_t mode = defaultShown;
    /// String id of the button's text.
    std::uint16_t buttonLabel = 0;
    /// Set until the first control has initialised.
    bool first = true;
    RWCString typedName;
    RWCString defaultName;
    RWCString untitledName;
    std::int32_t users = 0;
};

/// What the Quickset bindings of a session share; kept in its registry.
class GQuicksetSharedState : public GSharedObject {
public:
    GQuicksetSharedState();
    ~GQuicksetSharedState() override;

    RWCString defaultSetName;
    /// Sets the pool takes before it refuses; it refuses only above it, so
    /// one more fits.
    std::int16_t capacity = 10;
    /// Made by the first Quickset control, deleted with the last one.
    std::unique_ptr<GQuicksetControlState> controlState;
    /// Whether the default set is ours to take out at the end.
    bool defaultSetAdded = false;
};

class GQuicksetBinding : public GOptionBinding {
public:
    static constexpr std::uint16_t capacityTextId = 11012;
    static constexpr std::uint16_t captionId = 11056;

    /// Joins the session's shared state, making it when there is none.
    explicit GQuicksetBinding(GSettingsSession& session);
    /// The last binding of the session takes the default set out of the
    /// pool and deletes the shared state.
    ~GQuicksetBinding() override;

    std::int16_t state() override { return 0; }

    /// The session's pool; a pool just made empty first gets the
    /// predefined sets of the capabilities.
    GAttributeComposite* pool();
    /// The first set of `pool` named `name`, or null.
    GAttributeComposite* findSet(const RWCString& name, GAttributeComposite* pool);
    bool exists(const RWCString& name);
    /// Walks the pool's named sets in pool order; sets without a name are
    /// passed over. False after the last.
    void restartIteration(GAttributeComposite* pool);
    bool nextName(RWCString& name);

    /// Setting 376; false (and empty) when absent.
    bool selectedName(RWCString& name);
    void setSelectedName(const RWCString& name);
    /// Setting 377: 0 a stored set is shown unchanged, 1 untitled or naming.
    std::int16_t selectionState();
    void setSelectionState(std::int16_t value);

    /// A new nameless set of the current settings, owned by the caller.
    GAttributeComposite* makeSetFromSettings();
    /// Whether the named set equals the current settings, names left out.
    bool matchesSettings(const RWCString& name);
    /// No name selected, or the selected set no longer matches.
    bool isModified();

    /// Stores the current settings under `name`, replacing a set of that
    /// name. False, after the capacity message, when the pool is full and
    /// no set of that name is there to replace.
    bool storeSet(const RWCString& name);
    /// False when there is no such set.
    bool deleteSet(const RWCString& name);
    /// Renames the selected set (replacing another set of the new name) and
    /// selects the new name; false when no set is selected.
    bool renameSelected(const RWCString& newName);
    /// Writes the set into the settings and selects it. A set whose saved
    /// custom paper size or watermark is gone is stored again without it.
    void applySet(const RWCString& name);
    /// Puts the template with the default paper size in the pool under
    /// `name`, replacing a set of that name; nothing without a template.
    void addDefaultSet(const RWCString& name);
    void addPredefinedSets(GAttributeComposite* pool);

    /// 376, 377 or the pool changed in the current change.
    bool needsRefresh();
    bool poolChanged();
    /// The UI-state conflict value 0x40000049 is 0 or absent.
    bool hasNoConflict();

    GQuicksetControlState* controlState() const;
    void setControlState(std::unique_ptr<GQuicksetControlState> state);
    GQuicksetSharedState& shared() const noexcept { return *shared_; }

    /// The set's name (a direct string child 376); false when it has none.
    static bool setName(const GAttributeComposite& set, RWCString& name);
    /// Whether a pool child is a set.
    static GAttributeComposite* asSet(GAttribute* child);
    /// Keys a set may hold but applying it never writes: the pool, the UI
    /// state, the saved custom sizes and key 0.
    static bool isProtectedKey(std::uint32_t key) noexcept;
    /// Whether applying a set writes the key: the set's name and the keys
    /// of the capabilities' template and predefined sets, none of them
    /// protected or held in the UI state.
    bool isSetKey(std::uint32_t key);

private:
    /// What isSetKey reads besides the key, found once for a whole set.
    struct SetKeySources {
        const GObject* uiState = nullptr;
        const GAttributeComposite* templ = nullptr;
        const GAttributeComposite* predefined = nullptr;
    };
    SetKeySources setKeySources();
    static bool isSetKey(std::uint32_t key, const SetKeySources& sources);
    /// Removes (and deletes) the first set named `name`; false when none.
    bool removeSet(GAttributeComposite* pool, const RWCString& name);
    void recordPool(GAttributeComposite* pool);
    /// A watermark was selected but its definition is gone (the selection
    /// is then cleared).
    bool watermarkLost();

    std::size_t iteration_ = 0;
    GAttributeComposite* iterated_ = nullptr;
    GQuicksetSharedState* shared_ = nullptr;
    /// The shared state when the session could not keep one.
    std::unique_ptr<GQuicksetSharedState> ownShared_;
};
