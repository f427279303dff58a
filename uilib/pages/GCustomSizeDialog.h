#pragma once
// The custom paper size dialog (template 8000) and the page button that
// opens it. Every control works on its own GCustomPaperSizeBinding, so all
// see the one edited size in the UI state and the one saved list.

#include "GDialogPage.h"
#include "GListControls.h"
#include "GOptionControl.h"
#include "GPaperSize.h"

#include "RWCString.h"

#include <cstdint>
#include <memory>
#include <string>

class GCustomSizeButton : public GOptionControl {
public:
    static constexpr std::uint16_t dialogTemplate = 8000;
    static constexpr std::uint16_t dialogHelpBase = 219;

    /// Adopts `dialog` (null: made with createDialog).
    GCustomSizeButton(GSettingsSession& session, const GControlTableEntry* table, GSubDialog* dialog = nullptr);
    ~GCustomSizeButton() override;

    /// Sub-dialog 8000 holding the name, height, width and unit controls.
    static GSubDialog* createDialog(GSettingsSession& session);

    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void load(bool) override {}
    void store() override {}
    void updateState() override;

    GSubDialog& dialog() const { return *dialog_; }
    GCustomPaperSizeBinding& sizeBinding() const { return *static_cast<GCustomPaperSizeBinding*>(binding()); }

private:
    std::unique_ptr<GSubDialog> dialog_;
};

class GCustomUnitControl : public GOptionControl {
public:
    GCustomUnitControl(GSettingsSession& session, const GControlTableEntry* table);

    void load(bool force) override;
    void store() override;
    void updateState() override;

    GCustomPaperSizeBinding& sizeBinding() const { return *static_cast<GCustomPaperSizeBinding*>(binding()); }
};

/// The width or the height of the edited size: an edit, its spinner and
/// the inch and millimetre labels.
class GCustomDimensionControl : public GOptionControl {
public:
    enum class Dimension : std::uint8_t { width, height };

    GCustomDimensionControl(GSettingsSession& session, const GControlTableEntry* table, Dimension dimension);

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    /// The edit's text read into the edited size, clamped to the limits (a
    /// clamped value is told in a message box naming the limits); false
    /// (nothing changed) for text that holds no size.
    bool parse();
    /// Shows the value and the label of the unit.
    void show();
    /// One millimetre or a tenth of an inch up (+1) or down (-1).
    void step(int delta);

    GCustomPaperSizeBinding& sizeBinding() const { return *static_cast<GCustomPaperSizeBinding*>(binding()); }

private:
    /// A value in the dialog's unit as the edit shows it.
    std::string text(std::uint32_t value);
    void tellLimits();
    std::uint32_t current();
    void set(std::uint32_t value);
    std::uint32_t minimum();
    std::uint32_t maximum();

    Dimension dimension_;
};

class GCustomWidthControl : public GCustomDimensionControl {
public:
    GCustomWidthControl(GSettingsSession& session, const GControlTableEntry* table)
        : GCustomDimensionControl(session, table, Dimension::width)
    {
    }
};

class GCustomHeightControl : public GCustomDimensionControl {
public:
    GCustomHeightControl(GSettingsSession& session, const GControlTableEntry* table)
        : GCustomDimensionControl(session, table, Dimension::height)
    {
    }
};

class GCustomSizeNameControl : public GOptionControl {
public:
    static constexpr std::uint16_t saveMode = 11026;
    static constexpr std::uint16_t renameMode = 11027;
    static constexpr std::uint16_t deleteMode = 11028;
    static constexpr std::uint16_t defaultNameId = 11029;

    GCustomSizeNameControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override {}
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    virtual void setModeWithCaption(std::uint16_t mode);
    virtual void newName();
    virtual void fillNames();
    /// Whether the size was saved.
    virtual bool saveSize();
    virtual void deleteSize();
    virtual void renameSize();
    virtual void setMode(std::uint16_t mode);

    std::uint16_t mode() const noexcept { return mode_; }
    GCustomPaperSizeBinding& sizeBinding() const { return *static_cast<GCustomPaperSizeBinding*>(binding()); }

private:
    /// The combo's text; an empty one gets the default name first.
    RWCString readName();
    /// Makes the edited size the paper size, saving it first when it is
    /// not saved; `onlyEdited` leaves an untouched new size alone.
    void useEdited(bool onlyEdited);

    std::uint16_t mode_ = saveMode;
    RWCString remembered_;
    /// The edited size as the dialog opened with it.
    RWCString openedName_;
    std::uint32_t openedWidth_ = 0;
    std::uint32_t openedHeight_ = 0;
    std::int32_t openedUnit_ = 0;
    GComboBox combo_;
};
