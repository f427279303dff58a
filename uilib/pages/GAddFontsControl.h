#pragma once
// The add-fonts dialog (7200): a title for the new image, the directory of
// the chosen files and the browse button; OK adds the chosen files and
// shows what could not be added in the result dialog (7300).

#include "GAddFontsStore.h"
#include "GListControls.h"
#include "GOptionControl.h"
#include "RWWString.h"

#include <memory>

class GSettingsSession;
class GSubDialog;

class GAddFontsControl : public GOptionControl {
public:
    /// Makes its store and the result dialog.
    explicit GAddFontsControl(GSettingsSession& session);
    ~GAddFontsControl() override;

    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void init() override;
    void load(bool) override {}
    void store() override {}
    void updateState() override {}
    /// The file-open dialog: the chosen names, their directory and pattern.
    virtual void browse();

    GAddFontsStore& fontsStore() { return *static_cast<GAddFontsStore*>(binding()); }
    const RWWString& directory() const noexcept { return directory_; }
    const RWWString& pattern() const noexcept { return pattern_; }

private:
    void addChosenFiles();

    RWWString directory_;
    RWWString pattern_{u"*.pfm"};
    std::unique_ptr<GSubDialog> resultDialog_;
};

/// The result dialog's three lists: unreadable files, unusable fonts and
/// fonts without a screen font.
class GAddFontsResultControl : public GOptionControl {
public:
    explicit GAddFontsResultControl(GSettingsSession& session);

    void init() override;
    void load(bool) override {}
    void store() override {}
    void updateState() override {}
    void setStore(GAddFontsStore* store) noexcept { store_ = store; }

private:
    GListBox lists_[3];
    GAddFontsStore* store_ = nullptr;
};
