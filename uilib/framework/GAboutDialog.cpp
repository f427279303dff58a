/*
 * Builds the about box and runs it modally. runAboutDialog first has the binding read the
 * component names, then hands the binding to the dialog as its start parameter. On WM_INITDIALOG
 * the dialog centres itself, composes its texts from string resources and settings, and moves the
 * names into the list. The binding therefore has to outlive the modal call, and its name list is
 * empty again once the dialog is up. A null binding is allowed and gives a box without model,
 * driver and components.
 */
#include "GAboutDialog.h"

#include "GAttributeComposite.h"
#include "GDisplayStringAttribute.h"
#include "GDisplayStringResolver.h"
#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "winshim/user.h"

namespace {

constexpr std::uint16_t kProductString = 11015;
constexpr std::uint16_t kVersionString = 11016;
constexpr std::uint16_t kTailString = 11017;
constexpr std::uint16_t kBuildString = 11018;
constexpr std::uint16_t kNoteString = 11019;
constexpr int kTitleItem = 11521;
constexpr int kComponentList = 11522;
constexpr int kModelItem = 11523;
constexpr int kDriverItem = 11524;
constexpr int kNoteItem = 11526;
constexpr int kLogoItem = 11527;
constexpr std::uint16_t kLogoBitmap = 11255;
constexpr std::uint16_t kLogoMask = 11256;

RWWString resolved(const GDisplayString* item)
{
    RWWString text;
    if (item == nullptr)
        return text;
    GDisplayStringResolver resolver(GResourceModule::instance(), item);
    resolver.resolve(text);
    return text;
}

// The settings are searched first and the capabilities second, both with the same key. An
// attribute that is absent or not a display string counts as missing, and if both searches fail
// the text is empty.
RWWString settingText(GSettingsSession& session, std::uint32_t key)
{
    // Settings that lack the names (a DEVMODE's tree carries only what a
    // job needs) take the printer's own.
    const auto* attribute = dynamic_cast<const GDisplayStringAttribute*>(
        session.settingsAccessor().findAttribute(key, 787));
    if (attribute == nullptr)
        attribute = dynamic_cast<const GDisplayStringAttribute*>(session.capabilitiesAccessor().findAttribute(key, 787));
    return attribute != nullptr ? resolved(attribute->displayString()) : RWWString();
}

void initialiseAboutDialog(HWND window, GAboutBinding* binding)
{
    if (HWND parent = GetParent(window)) {
        RECT outer{};
        RECT own{};
        GetWindowRect(parent, &outer);
        GetWindowRect(window, &own);
        const int width = own.right - own.left;
        const int height = own.bottom - own.top;
        // Half the difference in size is added to the parent's corner: a parent from 100 to 900
        // and a dialog 300 wide give a left edge of 100 + (800 - 300) / 2 = 350.
        MoveWindow(window, outer.left + ((outer.right - outer.left) - width) / 2,
                   outer.top + ((outer.bottom - outer.top) - height) / 2, width, height, FALSE);
    }
    RWWString product, version, tail, build, note;
    loadResourceString(kProductString, product);
    loadResourceString(kVersionString, version);
    loadResourceString(kTailString, tail);
    loadResourceString(kBuildString, build);
    loadResourceString(kNoteString, note);
    // Only one blank is added here, so other spacing must come from the strings themselves: "P",
    // "1.0", build "12_3" and tail "x" give "P1.0 - Bld. 12 3x".
    RWWString title = product;
    title += version;
    title += u" ";
    title += aboutBuildText(build);
    title += tail;
    SetDlgItemTextW(window, kTitleItem, title.data());
    if (note.length() != 0)
        SetDlgItemTextW(window, kNoteItem, note.data());
    // Without a binding there is no session to read, so this must return before session() is used;
    // the title and note are already set by then.
    if (binding == nullptr) {
        EnableWindow(GetDlgItem(window, kComponentList), FALSE);
        return;
    }
    GSettingsSession& session = binding->session();
    RWWString model = settingText(session, 515);
    model += settingText(session, 516);
    SetDlgItemTextW(window, kModelItem, model.data());
    SetDlgItemTextW(window, kDriverItem, settingText(session, 517).data());
    for (const RWWString& name : binding->components())
        SendDlgItemMessageW(window, kComponentList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.data()));
    binding->components().clear();
}

} // namespace

GAboutBinding::GAboutBinding(GSettingsSession& session) : GOptionBinding(session) {}

std::int16_t GAboutBinding::state()
{
    return 0;
}

// Clearing first keeps a repeated run from listing names twice, and it leaves the list empty when
// the group is missing. Entries that are not display strings are skipped.
void GAboutBinding::collectComponents()
{
    components_.clear();
    const GAttributeComposite* group = session().capabilitiesAccessor().findGroup(SettingKey::aboutFiles);
    if (group == nullptr)
        return;
    for (int i = 0; i < group->entries(); ++i) {
        const auto* item = dynamic_cast<const GDisplayStringAttribute*>(group->at(static_cast<std::uint32_t>(i)));
        if (item != nullptr)
            components_.push_back(resolved(item->displayString()));
    }
}

RWWString aboutBuildText(const RWWString& build)
{
    // The length test has to come first, since it keeps build(0) from being read on an empty
    // string. An empty build string still yields the bare "- Bld. " prefix.
    if (build.length() != 0 && build(0) == u'-')
        return RWWString();
    std::u16string text = u"- Bld. ";
    for (std::size_t i = 0; i < build.length(); ++i)
        text.push_back(build(i) == u'_' ? u' ' : build(i));
    return RWWString(std::move(text));
}

std::intptr_t aboutDialogProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        initialiseAboutDialog(window, reinterpret_cast<GAboutBinding*>(lParam));
        return 1;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        HWND logo = GetDlgItem(window, kLogoItem);
        // Only full redraws paint the logo; focus and selection changes are ignored.
        if (logo != nullptr && item != nullptr && item->itemAction == ODA_DRAWENTIRE)
            drawPlacedBitmap(logo, kLogoBitmap, kLogoMask, 0, 2);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // The button's id becomes the result of DialogBoxParamW, and so of runAboutDialog.
            EndDialog(window, LOWORD(wParam));
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

std::intptr_t runAboutDialog(GAboutBinding* binding, HWND__* parent, std::uint16_t templateId)
{
    if (binding != nullptr)
        binding->collectComponents();
    return DialogBoxParamW(GResourceModule::instance(), MAKEINTRESOURCEW(templateId), parent, &aboutDialogProcedure,
                           reinterpret_cast<LPARAM>(binding));
}

GAboutButton::GAboutButton(GAboutBinding* binding, const GControlTableEntry* table) : GOptionControl(binding, table) {}

int GAboutButton::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // WM_DRAWITEM carries the control id in wParam and WM_COMMAND carries it in the low word, so
    // one test serves both messages.
    if (LOWORD(wParam) != controlId(0))
        return 0;
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item != nullptr && item->itemAction == ODA_DRAWENTIRE)
            drawPlacedBitmap(GetDlgItem(window(), controlId(0)), bitmapId, maskId, 1, 2);
    } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        runAboutDialog(static_cast<GAboutBinding*>(binding()), window(), aboutTemplate);
    }
    return 0;
}
