/*
 * Shows the DIMM-font controls where the printer supports them and keeps the check box and the
 * mass-storage binding in step. onMessage() writes the box's state to the binding before it looks
 * at the message, so the binding is current by the time the installer runs. The constructor hands
 * the store of the installer dialog's control to that same binding.
 */
#include "GFontInstallerOpener.h"

#include "GDeviceSettings.h"
#include "GDialogPage.h"
#include "GFontInstallerControl.h"

#include "winshim/user.h"

namespace {

const GControlTableEntry kOpenerTable[] = {{7071, GOptionControl::noHelpToo}, {7047, 614}, {7048, 615}, {0, 0}};

// The values follow the row order of kOpenerTable, and load() counts from label to button, so
// table and enum must change together.
enum Item { label = 0, checkBox = 1, button = 2 };

} // namespace

GFontInstallerOpener::GFontInstallerOpener(GSettingsSession& session)
    : GOptionControl(new GMassStorageBinding(session), kOpenerTable),
      installer_(std::make_unique<GSubDialog>(7100, session, 1, 616))
{
    auto* control = new GFontInstallerControl(session);
    installer_->addControl(control);
    massStorage().setInstallerStore(&control->fontStore());
}

// Defined here because the header only forward-declares GSubDialog, and unique_ptr needs the
// complete type to delete it.
GFontInstallerOpener::~GFontInstallerOpener() = default;

GMassStorageBinding& GFontInstallerOpener::massStorage() const
{
    return *static_cast<GMassStorageBinding*>(binding());
}

bool GFontInstallerOpener::supported()
{
    return massStorage().capability237();
}

void GFontInstallerOpener::init()
{
    const bool dimmFonts = supported();
    // Only a value of 0 on opening arms the automatic start; a box that is already on does not.
    if (dimmFonts && massStorage().value() == 0)
        openOnFirstCheck_ = true;
    showItem(label, dimmFonts);
    showItem(checkBox, dimmFonts);
    showItem(button, dimmFonts);
}

void GFontInstallerOpener::load(bool force)
{
    if (!force && !massStorage().isChanged())
        return;
    if (massStorage().capability568() == 0) {
        for (int n = label; n <= button; ++n)
            showItem(n, false);
        return;
    }
    if (!supported())
        return;
    const bool on = massStorage().value() == 1;
    CheckDlgButton(window(), controlId(checkBox), on ? BST_CHECKED : BST_UNCHECKED);
    enableItem(button, on);
}

void GFontInstallerOpener::store()
{
    const bool checked = IsDlgButtonChecked(window(), controlId(checkBox)) == BST_CHECKED;
    // Without support the stored value is 0, whatever the box shows.
    massStorage().setValue(supported() && checked ? 1 : 0);
}

void GFontInstallerOpener::updateState()
{
    if (!supported()) {
        setState(2);
        return;
    }
    enableItem(button, massStorage().value() == 1);
}

void GFontInstallerOpener::openInstaller()
{
    installer_->run(window(), 0);
}

int GFontInstallerOpener::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    store();
    if (message != WM_COMMAND || HIWORD(wParam) != 0)
        return 0;
    const std::uint16_t id = LOWORD(wParam);
    if (id == controlId(checkBox)) {
        const bool checked = IsDlgButtonChecked(window(), controlId(checkBox)) == BST_CHECKED;
        enableItem(button, checked);
        if (checked && openOnFirstCheck_) {
            // Cleared before the dialog runs, so no later check, even one during the run, starts
            // it again.
            openOnFirstCheck_ = false;
            openInstaller();
        }
        return 0;
    }
    if (id == controlId(button)) {
        openInstaller();
        return 1;
    }
    return 0;
}
