#pragma once
// The font installer dialog: the printer's DIMM images in one list, the
// fonts of the selected images in the other, and the buttons that enable
// or disable fonts, remove images and add new ones.

#include "GFontInstallerStore.h"
#include "GMultiSelectListBox.h"
#include "GOptionControl.h"
#include "RWWString.h"

#include <memory>

class GAddFontsControl;
class GSettingsSession;
class GSubDialog;

class GFontInstallerControl : public GOptionControl {
public:
    /// Makes its store and the add-fonts dialog.
    explicit GFontInstallerControl(GSettingsSession& session);
    ~GFontInstallerControl() override;

    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void init() override;
    void load(bool) override {}
    void store() override {}
    void updateState() override {}
    virtual void toggleSelectedFonts();
    virtual void removeSelectedImages();

    /// The control of the add-fonts dialog the add button runs.
    GAddFontsControl& addFontsControl() { return *addFonts_; }
    GFontInstallerStore& fontStore() { return *static_cast<GFontInstallerStore*>(binding()); }
    /// 1 when the toggle button enables.
    std::int32_t action() const noexcept { return action_; }

private:
    void reload();
    /// OK: writes the changes and tells the user of images it could not write.
    void commitAndReport();
    void imageSelectionChanged();
    void fillFontList();
    void updateToggle();
    /// The face name of a font line: the text without its suffix.
    RWWString faceOfLine(const RWWString& line) const;
    void addFonts();

    GMultiSelectListBox images_;
    GMultiSelectListBox fonts_;
    std::unique_ptr<GSubDialog> addFontsDialog_;
    GAddFontsControl* addFonts_ = nullptr; ///< owned by the dialog
    std::int32_t action_ = 1;
    RWWString enableText_{u"Enable Font"};
    RWWString disableText_{u"Disable Font"};
    RWWString enabledSuffix_{u" (Enable)"};
    RWWString disabledSuffix_{u" (Disable)"};
};
