#pragma once
// The DIMM-fonts check box and the button that opens the font installer
// (sub-dialog 7100). Checking the box for the first time opens the
// installer at once.

#include "GOptionControl.h"

#include <memory>

class GMassStorageBinding;
class GSettingsSession;
class GSubDialog;

class GFontInstallerOpener : public GOptionControl {
public:
    /// Makes the mass-storage fonts binding and the installer dialog.
    explicit GFontInstallerOpener(GSettingsSession& session);
    ~GFontInstallerOpener() override;

    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;

    GMassStorageBinding& massStorage() const;
    GSubDialog& installerDialog() { return *installer_; }

private:
    bool supported();
    void openInstaller();

    std::unique_ptr<GSubDialog> installer_;
    bool openOnFirstCheck_ = false;
};
