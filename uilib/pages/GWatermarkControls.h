#pragma once
// The watermark controls: the selection combo box, the edit button and the
// small picture of page 6000, and the controls of the edit dialog (5000)
// that all work on the edit state their GWatermarkBindings share.

#include "GDeviceControls.h"
#include "GDialogPage.h"
#include "GListControls.h"
#include "GOptionControl.h"
#include "GWatermark.h"

#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>
#include <memory>

class GLayoutPreviewSource;
struct DRAWITEMSTRUCT;

/// Item 0: the combo box of the definitions.
class GWatermarkSelectionControl : public GOptionControl {
public:
    GWatermarkSelectionControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override {}
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    virtual void fill();

    GWatermarkSelectionBinding& selectionBinding() const
    {
        return *static_cast<GWatermarkSelectionBinding*>(binding());
    }

private:
    GComboBox combo_;
};

/// Item 0: the button that runs the edit dialog, without an undo frame.
class GWatermarkEditButton : public GOptionControl {
public:
    /// Adopts `dialog`.
    GWatermarkEditButton(GSettingsSession& session, GSubDialog* dialog, const GControlTableEntry* table);
    ~GWatermarkEditButton() override;

    void load(bool) override {}
    void store() override {}
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GWatermarkBinding& watermarkBinding() const { return *static_cast<GWatermarkBinding*>(binding()); }
    GSubDialog* dialog() const noexcept { return dialog_.get(); }

private:
    std::unique_ptr<GSubDialog> dialog_;
};

/// Items 0 the list of names, 1 New, 2 Delete, 3 the text edit.
class GWatermarkListControl : public GOptionControl {
public:
    static constexpr std::uint16_t newText = 11029;
    static constexpr std::uint16_t deleteQuestion = 13600;
    static constexpr std::uint16_t caption = 13601;
    static constexpr std::uint16_t reservedText = 13602;
    static constexpr int textLimit = 256;

    GWatermarkListControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override {}
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    virtual void fill();

    GWatermarkBinding& watermarkBinding() const { return *static_cast<GWatermarkBinding*>(binding()); }

private:
    /// The edited name as the list shows it.
    RWWString shownName();
    void selectEditedName();
    int textChanged();
    bool editing();

    GListBox list_;
    bool killFocusSeen_ = false;
};

/// Items 0 the face, 1 the shade, 2 the style and 3 the owner-drawn colour combo box.
class GWatermarkFontControl : public GOptionControl {
public:
    GWatermarkFontControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override {}
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    virtual void fillShades();
    virtual void fillColors();
    virtual void fillStyles();

    GWatermarkBinding& watermarkBinding() const { return *static_cast<GWatermarkBinding*>(binding()); }
    /// Adds a TrueType family to the face combo box.
    void addFace(const char16_t* faceName, std::uint8_t charset);

    /// The swatch colour of a colour string id.
    static std::uint32_t swatchColour(std::uintptr_t stringId);

private:
    void drawColourItem(const DRAWITEMSTRUCT& item);
    /// The selected face, narrowed through its character set, and the set.
    void storeSelectedFace();
    void fillWithStrings(GComboBox& combo, const std::uint16_t* ids, int count);

    GComboBox faces_;
    GComboBox shades_;
    GComboBox styles_;
    GComboBox colours_;
};

/// Items 0 the size edit, 1 an up-down control that only reports steps.
class GWatermarkSizeControl : public GSpinEditControl {
public:
    static constexpr int textLimit = 16;

    GWatermarkSizeControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    /// The typed size held to the range; a notice when it was not taken as
    /// typed (outside the range, or no whole number, which changes nothing).
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void step(int delta) override;

    GWatermarkBinding& watermarkBinding() const { return *static_cast<GWatermarkBinding*>(binding()); }

private:
    void display();
};

/// Items 0 the diagonal, 1 the horizontal, 2 the custom-angle radio, 3 the
/// angle edit, 4 its up-down control.
class GWatermarkAngleControl : public GOptionControl {
public:
    static constexpr std::int16_t maximumAngle = 360;
    static constexpr std::int16_t minimumAngle = 0;

    GWatermarkAngleControl(GSettingsSession& session, const GControlTableEntry* table);
    ~GWatermarkAngleControl() override;

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GWatermarkBinding& watermarkBinding() const { return *static_cast<GWatermarkBinding*>(binding()); }
    /// Degrees of the document paper's diagonal; 0 without a positive width.
    std::int16_t diagonalAngle(bool& hasWidth);

private:
    bool checked(int n);

    std::unique_ptr<GLayoutPreviewSource> source_;
};

/// Item 0: an owner-drawn static showing bitmap 11253 masked by 11254.
class GPictureControl : public GOptionControl {
public:
    /// A sheet with a watermark across it, shown while one is selected.
    static constexpr std::uint16_t pictureBitmap = 11253;
    static constexpr std::uint16_t pictureMask = 11254;
    /// The same sheet without it (the same mask).
    static constexpr std::uint16_t plainPictureBitmap = 11257;

    GPictureControl(GSettingsSession& session, const GControlTableEntry* table)
        : GOptionControl(new GOptionBinding(session), table)
    {
    }
    /// Redrawn when the selection changes.
    void load(bool force) override;
    void store() override {}
    void updateState() override { setState(binding()->state()); }
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
};
