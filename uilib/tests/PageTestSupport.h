#pragma once
// Controls, rules and dialogs the page tests share: a check box bound to
// one value, recording what reaches it; a rule recording its checks.

#include "GDialogPage.h"
#include "GOptionControl.h"
#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"

#include "UiContext.h"

#include "winshim/propsheet.h"
#include "winshim/user.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int uilibTestResourcesLinked();

namespace uitest {

/// The host's page array: entries zeroed but for dwSize and lParam, each
/// with its UI_PAGEDATA, as the host makes them.
struct PageArray {
    PageArray(UI_CONTEXT& context, int count) : pages(static_cast<std::size_t>(count)), records(pages.size())
    {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            pages[i].dwSize = sizeof(PROPSHEETPAGEW);
            records[i].context = &context;
            pages[i].lParam = reinterpret_cast<LPARAM>(&records[i]);
        }
        context.pages = pages.data();
        context.pageCount = static_cast<std::int16_t>(count);
    }

    std::vector<PROPSHEETPAGEW> pages;
    std::vector<UI_PAGEDATA> records;
};

/// What reached a control, in order, as text.
using Journal = std::vector<std::string>;

/// A check box (or any item with a check state) bound to one value.
class CheckControl : public GOptionControl {
public:
    CheckControl(GSettingsSession& session, std::uint32_t key, const GControlTableEntry* table, Journal* journal,
                 std::string name)
        : GOptionControl(new GValueBinding(session, key), table), session_(session), journal_(journal),
          name_(std::move(name))
    {
    }

    GValueBinding& valueBinding() const { return *static_cast<GValueBinding*>(binding()); }

    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        note("message " + std::to_string(message) + " depth " + std::to_string(session_.changeDepth()));
        return answer >= 0 ? answer : GOptionControl::onMessage(message, wParam, lParam);
    }
    void load(bool force) override
    {
        if (!force && !valueBinding().isChanged())
            return;
        note(std::string("load") + (force ? " forced" : ""));
        ++loads;
        CheckDlgButton(window(), controlId(0), valueBinding().value() != 0 ? BST_CHECKED : BST_UNCHECKED);
    }
    void store() override
    {
        valueBinding().setValue(IsDlgButtonChecked(window(), controlId(0)) == BST_CHECKED ? 1 : 0);
    }
    void updateState() override { setState(state); }
    void showItem(int n, bool show) override
    {
        ++showCalls;
        GOptionControl::showItem(n, show);
    }
    void enableItem(int n, bool enable) override
    {
        ++enableCalls;
        GOptionControl::enableItem(n, enable);
    }

    std::int16_t state = 0;
    int answer = -1; ///< what onMessage answers; -1: the base's answer
    int loads = 0;
    int showCalls = 0;
    int enableCalls = 0;

private:
    void note(const std::string& what)
    {
        if (journal_ != nullptr)
            journal_->push_back(name_ + ": " + what);
    }

    GSettingsSession& session_;
    Journal* journal_;
    std::string name_;
};

/// Records every check; when collate changes, sets copies to collate + 1.
class RecordingRule : public GConstraintRule {
public:
    RecordingRule(GSettingsSession& session, Journal* journal) : GConstraintRule(session), journal_(journal) {}

    void check(const GKeyList& changedKeys, bool force) override
    {
        std::string keys;
        for (std::uint32_t key : changedKeys)
            keys += " " + std::to_string(key);
        if (journal_ != nullptr)
            journal_->push_back(std::string("rule") + (force ? " forced" : "") + keys + " depth " +
                                std::to_string(session().changeDepth()));
        for (std::uint32_t key : changedKeys)
            if (key == SettingKey::collate) {
                std::int16_t collate = 0;
                session().settingsAccessor().getValue(SettingKey::collate, collate);
                session().settingsAccessor().setValue(SettingKey::copies,
                                                      static_cast<std::int16_t>(collate + 1));
            }
        if (setPendingOnCheck)
            session().setPending(true);
    }

    bool setPendingOnCheck = false;

private:
    Journal* journal_;
};

/// The test resource module loaded for the fixture's lifetime.
class ResourceUse {
public:
    ResourceUse() { uilibTestResourcesLinked(); loaded_ = GResourceModule::load(u"uilibtestres.dll"); }
    ~ResourceUse() { GResourceModule::release(); }
    bool loaded() const noexcept { return loaded_; }

private:
    bool loaded_;
};

inline std::int16_t valueOf(GSettingsSession& session, std::uint32_t key)
{
    std::int16_t value = -999;
    session.settingsAccessor().getValue(key, value);
    return value;
}

} // namespace uitest
