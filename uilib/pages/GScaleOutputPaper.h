#pragma once
// Small controls of pages 3000, 6000 and the quality sub-dialogs: the
// stapling and binder check boxes, a check box that can hide itself, the
// two resolution radios, the scale percent with its scroll bar, and the
// group that prints the document on another paper size.

#include "GDeviceSettings.h"
#include "GListControls.h"
#include "GOptionFamilies.h"
#include "GPaperSize.h"

#include <cstdint>
#include <memory>
#include <string>

// ---- Check boxes ----------------------------------------------------------------------------

class GStaplingCheckBox : public GValueCheckBox {
public:
    GStaplingCheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GStaplingBinding(session), table)
    {
    }
};

class GBinderCheckBox : public GValueCheckBox {
public:
    GBinderCheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GBinderOptionBinding(session), table)
    {
    }
};

/// A value binding that also says whether its option is shown at all.
class GHideableValueBinding : public GValueBinding {
public:
    using GValueBinding::GValueBinding;
    virtual bool visible() = 0;
};

class GHideableCheckBox : public GValueCheckBox {
public:
    GHideableCheckBox(GHideableValueBinding* binding, const GControlTableEntry* table) : GValueCheckBox(binding, table)
    {
    }
    void updateState() override;
};

// ---- Radio pair -----------------------------------------------------------------------------

/// Items 0 and 1 radio buttons on attribute 250: item 0 stores 4, item 1 0.
class GRadioPairControl : public GValueControl {
public:
    GRadioPairControl(GSettingsSession& session, const GControlTableEntry* table)
        : GValueControl(new GResolutionOptionBinding(session), table)
    {
    }
    void load(bool force) override;
    void store() override;

    GResolutionOptionBinding& resolutionBinding() const
    {
        return *static_cast<GResolutionOptionBinding*>(binding());
    }
};

// ---- Scale ----------------------------------------------------------------------------------

/// The scale percent (269) within range 200 of the capabilities.
class GScaleBinding : public GRangeBinding {
public:
    explicit GScaleBinding(GSettingsSession& session) : GRangeBinding(session, 269, 200) {}

    std::int16_t state() override;
    bool isChanged() override;
    /// 270 is 1: the document is printed on another paper size.
    bool scaleOntoOutput();
    /// The percent that fits the document paper onto the output paper when
    /// 271 is 1, else 100; 100 too when a size is unknown.
    std::int16_t fitScale();
};

/// Items 0 a number edit, 1 unused, 2 a vertical scroll bar.
class GScrollNumberControl : public GOptionControl {
public:
    explicit GScrollNumberControl(GScaleBinding* binding, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    /// A page step or a thumb position above 390 becomes the maximum.
    virtual std::int32_t adjust(std::int32_t value);

    GScaleBinding& scaleBinding() const { return *static_cast<GScaleBinding*>(binding()); }

private:
    std::int16_t clamp(std::int32_t value) const;

    std::int16_t maximum_;
    std::int16_t minimum_;
    std::int16_t step_;
    std::int16_t page_;
};

// ---- Output paper ---------------------------------------------------------------------------

/// Attribute 270, printing on another paper size.
class GOutputPaperSwitchBinding : public GUiStateValueBinding {
public:
    using PaperCallback = GPaperSizeBinding::PaperCallback;

    explicit GOutputPaperSwitchBinding(GSettingsSession& session)
        : GUiStateValueBinding(session, 270, 0x40000031, {272, 260})
    {
    }

    std::int16_t outputPaper();
    bool setOutputPaper(std::int16_t paperId);
    /// 271 is 1.
    bool fit();
    bool setFit(bool on);
    std::int16_t documentPaper();
    /// Attribute 915, 0 when absent.
    std::int16_t value915();
    std::int32_t enumeratePapers(PaperCallback callback, void* user);
};

/// Items 0 a check box, 1 a combo box of paper sizes, 2 the fit check box.
class GOutputPaperControl : public GOptionControl {
public:
    GOutputPaperControl(GSettingsSession& session, const GControlTableEntry* table);
    ~GOutputPaperControl() override;

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    virtual void addPaper(const std::u16string& name, std::int16_t paperId);
    virtual void fillPapers();

    GOutputPaperSwitchBinding& switchBinding() const { return *static_cast<GOutputPaperSwitchBinding*>(binding()); }

private:
    bool checked(int n);
    void check(int n, bool on);

    std::unique_ptr<GCustomPaperSizeBinding> custom_;
    GComboBox combo_;
};
