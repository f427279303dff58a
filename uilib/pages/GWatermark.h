#pragma once
// Watermark definitions: the list of named definitions in the document
// settings (list 378 of composites 380), the selected name (383) and the
// watermark mode (382), and the bindings the watermark page, its edit
// dialog and the preview use on them.
//
// The list arrives from outside (any application's DEVMODE, the printer's
// stored data, quick sets): children of 378 that are no composite 380 are
// skipped, a definition may lack any child (the getters answer defaults
// and the setters add what is missing), and a list longer than the limit
// is shown whole while New stays refused.
//
// Every GWatermarkBinding of one settings session shares one edit state
// (the edit buffer, a deep copy of one definition, and the state 0-4). The
// session's registry owns it; the UI state keeps only its id, under
// handleHighKey and handleLowKey. The last binding to go deletes it and
// removes both handle attributes, so nothing later finds a stale id.

#include "GOptionBinding.h"
#include "GSettingKeys.h"
#include "GSharedObjectRegistry.h"

#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>
#include <memory>
#include <vector>

class GAttributeComposite;
class GSettingsSession;

/// The font a default definition gets from the resource library's code page.
struct GWatermarkFace {
    std::int16_t charset = 255;
    RWCString face; ///< narrow, in the code page of its row (not UTF-8)
};

/// The edit state every GWatermarkBinding of a session shares.
class GWatermarkEditState : public GSharedObject {
public:
    ~GWatermarkEditState() override;
    std::int16_t limit = 31;
    /// Position of the list iteration (index among the definitions).
    std::size_t iterator = 0;
    std::unique_ptr<GAttributeComposite> buffer;
    std::int16_t editState = 0;
};

class GWatermarkBinding : public GOptionBinding {
public:
    /// Point sizes offered when the capabilities have no usable range 391.
    static constexpr std::int16_t fallbackMinimumSize = 8;
    static constexpr std::int16_t fallbackMaximumSize = 300;

    // ---- Strings and fixed values -------------------------------------------------
    static constexpr std::uint16_t noWatermarkText = 11060;
    static constexpr std::uint16_t nameSuffix = 11072;
    static constexpr std::uint16_t limitMessage = 11081;
    static constexpr std::int16_t definitionLimit = 31;
    /// The level of the default definitions' shade and colour without key 924.
    static constexpr std::int16_t defaultLevel = 224;

    /// Edit states.
    enum : std::int16_t { templateShown = 0, newUntyped = 1, newTyped = 2, existingUnchanged = 3, existingChanged = 4 };

    /// Attaches to the session's edit state, creating it for the first binding.
    explicit GWatermarkBinding(GSettingsSession& session);
    /// Detaches; the last binding deletes the edit state and its handle attributes.
    ~GWatermarkBinding() override;

    // ---- Selection and editing ---------------------------------------------------------

    /// The no-watermark text or an empty name set the mode to 2; any other
    /// name turns a mode of 2 into 0. The name is stored in 383 unchanged.
    void select(const RWCString& name);
    /// Reloads the edit buffer from the selected definition (the template
    /// when none has the selected name, which is then cleared), filling an
    /// empty list with the defaults first. State 3 with a selection, else 0.
    void beginEdit();
    /// As beginEdit for a reader that must not change the settings (a
    /// preview being painted): neither the list nor the selection is
    /// written; a selection without its definition shows the template.
    /// True when the buffer holds the selected definition.
    bool viewSelection();
    /// In states 1, 2 and 4 with a non-empty edited name: puts the buffer in
    /// the list (replacing the selected definition in state 4), selects it,
    /// state 3. The state before; 0 when nothing was committed.
    std::int16_t commitEdit();
    /// In states 3 and 4 deletes the selected definition; then selects the empty name.
    void deleteSelected();
    /// True (with the limit's message in the UI state) when no new definition fits.
    bool checkLimit();

    // ---- Setters on the edit buffer ------------------------------------------------------

    void setText(const RWCString& text);
    /// The text as name, made unique with the suffix string and 2, 3, ...
    void setNameFromText();
    void setFace(const RWCString& face);
    void setCharset(std::int16_t charset);
    void setSize(std::int16_t points);
    void setStyleFromId(std::uint16_t stringId);
    void setShadeFromId(std::uint16_t stringId);
    void setColorFromId(std::uint16_t stringId);
    void setAngleMode(std::int16_t mode);
    void setAngle(std::int16_t degrees);

    // ---- Getters --------------------------------------------------------------------------

    RWCString editedName() const;
    RWCString text() const;
    RWCString face() const;
    /// 1 when absent.
    std::int16_t charset() const;
    std::int16_t size() const;
    std::uint16_t styleId() const;
    /// Of shade 224 when absent.
    std::uint16_t shadeId() const;
    std::uint16_t colorId() const;
    std::int16_t angleMode() const;
    std::int16_t angle() const;
    RWCString selectedName() const;
    std::int16_t editState() const;
    /// Values 0-4; others are ignored.
    void setEditState(std::int16_t state);
    /// The capabilities' size range (391), its minimum at least 1; false,
    /// with the fallback range, when it is absent or empty.
    bool sizeRange(std::int16_t& minimum, std::int16_t& maximum) const;
    /// The device prints coloured watermarks: 339 names a colour device
    /// (1, or 2 as the core's own readers take it) and the printer offers
    /// the colour setting, without which every job prints grey.
    bool hasColor() const;
    /// The definitions' names in list order.
    std::vector<RWCString> definitionNames() const;
    /// Starts the shared iteration over the names; nextName answers false at the end.
    void resetIteration();
    bool nextName(RWCString& name);
    /// Whether a definition has the name.
    bool definitionExists(const RWCString& name) const;
    /// The face widened through its character set's code page, cut to 31
    /// characters and terminated, as a LOGFONTW's face name takes it.
    void logFontFace(char16_t (&faceName)[32]) const;

    // ---- Change tests -----------------------------------------------------------------

    bool selectionChanged() const;
    bool definitionChanged() const;
    bool listChanged() const;
    bool dialogStateChanged() const;
    bool noConflict() const;

    // ---- Tables -----------------------------------------------------------------------

    static std::uint16_t styleIdOf(std::int16_t style) noexcept;
    static std::int16_t styleOfId(std::uint16_t stringId) noexcept;
    static std::uint16_t shadeIdOf(std::int16_t shade) noexcept;
    static std::int16_t shadeOfId(std::uint16_t stringId) noexcept;
    static std::uint16_t colorIdOf(std::int16_t red, std::int16_t green, std::int16_t blue) noexcept;
    /// The COLORREF (red in the low byte) of a colour string id.
    static std::uint32_t colorOfId(std::uint16_t stringId) noexcept;
    /// Face and charset of the default definitions for a code page and the
    /// operating system's platform family.
    static GWatermarkFace defaultFace(std::uint16_t codePage, int platformFamily);
    /// `narrow` widened through the code page of LOGFONT character set `charset`.
    static RWWString widenFace(const RWCString& narrow, std::int16_t charset);
    /// `wide` in the code page of `charset`, as a definition stores a face
    /// (a character the code page lacks makes the locale's conversion decide).
    static RWCString narrowFace(const RWWString& wide, std::int16_t charset);

    /// The shared edit state (for the page controls and tests).
    GWatermarkEditState& shared() const noexcept { return *shared_; }

private:
    void addDefaults();
    /// A new definition of the default list's kind: face, charset, angle
    /// and colour as the defaults have them; the text is the name (the
    /// no-watermark text for the template), the size the number in string
    /// `sizeId`.
    GAttributeComposite* makeDefinition(const RWCString& name, std::int16_t style, std::uint16_t sizeId);
    /// The edit buffer as a copy of `definition`, or of a new template when
    /// there is none.
    void fillBuffer(GAttributeComposite* definition);
    void setBufferValue(std::uint32_t key, std::int16_t value, bool record);
    void setBufferString(std::uint32_t key, const RWCString& value, bool record);
    std::int16_t bufferValue(std::uint32_t key, std::int16_t absent) const;
    RWCString bufferString(std::uint32_t key) const;
    void markChanged();

    GWatermarkEditState* shared_ = nullptr;
    /// Kept only when the session could not register the state.
    std::unique_ptr<GWatermarkEditState> own_;
};

/// The selection combo box's binding (383 and 382), with its own iteration.
class GWatermarkSelectionBinding : public GOptionBinding {
public:
    explicit GWatermarkSelectionBinding(GSettingsSession& session) noexcept : GOptionBinding(session) {}

    /// The no-watermark text: mode 2 and the empty name. Any other name
    /// (the empty one too): a mode of 2 becomes 0, the name is stored.
    void select(const RWCString& name);
    /// The selected name; true only when a definition has it, otherwise the
    /// empty name is selected (as select does) and the answer is false.
    bool selectedName(RWCString& name);
    bool selectionChanged() const;
    bool listChanged() const;
    void resetIteration() noexcept { iterator_ = 0; }
    bool nextName(RWCString& name);

private:
    std::size_t iterator_ = 0;
};

/// The watermark mode (382) for the mode check box.
class GWatermarkModeBinding : public GValueBinding {
public:
    explicit GWatermarkModeBinding(GSettingsSession& session) noexcept
        : GValueBinding(session, SettingKey::watermarkMode)
    {
    }
    /// Whether a name is selected (383 not empty).
    bool hasWatermark() const;
};
