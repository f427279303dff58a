/*
 * Keeps the paper source settings of three page sections (0 first pages, 1 other pages, 2 back
 * cover) in step with the dialog controls that edit them. Each control reads and writes through
 * its binding, and the bindings meet in the shared settings and in the section number held in the
 * UI state, which decides the key that a source choice goes to. While the alternate-source switch
 * is off, the other pages mirror the main source. While the back cover is not in mode 2, its
 * source mirrors the main one too. Those copies are written eagerly, some when a binding or
 * control is merely constructed.
 */
#include "GPaperSource.h"

#include "GMediaType.h"
#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GTimedNoticeDialog.h"
#include "GUiHelpers.h"

#include "GDisplayStringResolver.h"
#include "GObjectIterator.h"
#include "GPaperHandlingDevice.h"
#include "GResourceMapping.h"
#include "GResourceMappingList.h"
#include "GTray.h"

#include "winshim/user.h"

#include <memory>

namespace {

// Indexed by section, with entries for 0 and 1 alone, so state() must test the section before it
// looks here.
constexpr std::uint32_t kSourceStateKeys[2] = {0x40000052, 0x40000053};

// Yields the fallback whenever the accessor reports failure, so callers cannot tell an absent key
// from one that holds the fallback value.
std::int16_t read(GSettingsSession& session, std::uint32_t key, std::int16_t fallback = 0)
{
    std::int16_t value = fallback;
    return session.settingsAccessor().getValue(key, value) ? value : fallback;
}

std::int16_t sectionShown(GSettingsSession& session)
{
    std::int16_t value = 0;
    session.uiStateAccessor().getValue(SettingKey::paperSectionState, value);
    return value;
}

} // namespace

// ---- GPaperSourceBinding --------------------------------------------------------------------

GPaperSourceBinding::GPaperSourceBinding(GSettingsSession& session)
    : GValueBinding(session, SettingKey::paperSource)
{
}

// A getter that may write: in the back-cover section it can store a corrected source before
// returning it. A named last choice wins over the section's own key, because that key holds only
// the generic 19.
std::int16_t GPaperSourceBinding::value()
{
    const std::int16_t last = read(session(), SettingKey::lastSourceChoice);
    if (isNamedSource(last))
        return last;
    switch (sectionShown(session())) {
    case 1:
        return read(session(), SettingKey::laterPaperSource);
    case 2: {
        const std::int16_t main = read(session(), SettingKey::paperSource);
        const std::int16_t cover = read(session(), SettingKey::backCoverSource);
        // Outside mode 2 the cover has no source of its own. With main 3, cover 5 and mode 0, the
        // 5 is overwritten and 3 is returned; in mode 2 the 5 stands.
        if (cover != main && read(session(), SettingKey::backCover) != 2) {
            session().settingsAccessor().setValue(SettingKey::backCoverSource, main);
            return main;
        }
        return cover;
    }
    default:
        return read(session(), SettingKey::paperSource);
    }
}

// Spreads one choice over the keys of the section shown. Picking 11105 in section 0 with the
// switch off stores 19 in both the main and the later source and the media type name for both,
// while 11105 itself goes to the last choice, from which value() returns it. A number outside both
// ranges changes the last choice alone, and the result is true in every case.
bool GPaperSourceBinding::setValue(std::int16_t v)
{
    GSettingsAccessor settings = session().settingsAccessor();
    const std::int16_t s = sectionShown(session());
    const bool alternate = read(session(), SettingKey::useLaterPaperSource) != 0;
    if (isNamedSource(v)) {
        // One naming for the source and the media type: the name the print
        // side and the media option store, not the localised text.
        const RWCString name = mediaTypeStoredName(v, RWCString());
        if (s == 0) {
            if (settings.hasAttribute(SettingKey::firstSectionSource))
                settings.setValue(SettingKey::firstSectionSource, v);
            settings.setString(SettingKey::firstPagesMediaType, name);
            settings.setValue(SettingKey::paperSource, namedSource);
            // Without a separate source the other pages must follow at once, since value() reads
            // their key directly in section 1.
            if (!alternate) {
                settings.setString(SettingKey::laterPagesMediaType, name);
                settings.setValue(SettingKey::laterPaperSource, namedSource);
            }
        } else if (s == 1) {
            settings.setString(SettingKey::laterPagesMediaType, name);
            settings.setValue(SettingKey::laterPaperSource, namedSource);
        }
    } else if (v >= 1 && v <= 27) {
        // The range includes 19, which store() passes when nothing is selected; the media type
        // names are left untouched on this path.
        if (s == 0) {
            if (settings.hasAttribute(SettingKey::firstSectionSource))
                settings.setValue(SettingKey::firstSectionSource, v);
            settings.setValue(SettingKey::paperSource, v);
            if (!alternate)
                settings.setValue(SettingKey::laterPaperSource, v);
        } else if (s == 1) {
            settings.setValue(SettingKey::laterPaperSource, v);
        } else if (s == 2) {
            // The pick itself reaches the back cover only in mode 2; in the other modes what
            // value() reports is stored instead.
            settings.setValue(SettingKey::backCoverSource,
                              read(session(), SettingKey::backCover) == 2 ? v : value());
        }
    }
    // Written last, because the value() call above still looks at the previous choice.
    settings.setValue(SettingKey::lastSourceChoice, v);
    return true;
}

std::int16_t GPaperSourceBinding::state()
{
    const std::int16_t s = sectionShown(session());
    if (s == 0 || s == 1) {
        std::int16_t state = 0;
        session().uiStateAccessor().getValue(kSourceStateKeys[s], state);
        return state;
    }
    // In the back-cover section the source list gets state 0 only when the cover has its own
    // source (mode 2), otherwise 1.
    return read(session(), SettingKey::backCover) == 2 ? 0 : 1;
}

bool GPaperSourceBinding::isChanged()
{
    // The section and the back-cover mode count as changes because value() chooses its key by
    // them: moving from section 0 to 1 must reload the list even if no source was written.
    for (std::uint32_t key :
         {SettingKey::paperSource, SettingKey::laterPaperSource, SettingKey::useLaterPaperSource, 315u, 318u,
          SettingKey::backCover, SettingKey::paperSectionState})
        if (session().wasChanged(key, nullptr))
            return true;
    return false;
}

// Both vectors are emptied first and then filled in step, so names[i] belongs to ids[i]. A null
// names pointer asks for the ids alone.
void GPaperSourceBinding::enumerateSources(std::vector<std::int16_t>& ids, std::vector<RWWString>* names)
{
    ids.clear();
    if (names != nullptr)
        names->clear();
    for (const GInstalledTray& entry : installedTrays(session())) {
        ids.push_back(entry.tray->id());
        if (names != nullptr)
            names->push_back(entry.name);
    }
}

bool GPaperSourceBinding::namedSourcesEnabled()
{
    return read(session(), SettingKey::namedPaperSources) == 1;
}

void GPaperSourceBinding::showNotice(HWND__* window)
{
    std::int16_t flag = 0;
    if (!session().settingsAccessor().getValue(SettingKey::notice, flag) || flag != 1)
        return;
    auto notice = std::make_unique<GTimedNoticeDialog>(11535, session(), 10, SettingKey::notice, 0, 0xFFFF);
    notice->run(window, 0);
}

// ---- GPaperSourceControl --------------------------------------------------------------------

namespace {
// Used only as a string id; the list item showing this text carries the actual source value as its
// data.
constexpr std::uint16_t automaticText = 11099;
} // namespace

// sourceBinding() casts binding() back without a check, so the object created here has to be a
// GPaperSourceBinding.
GPaperSourceControl::GPaperSourceControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GPaperSourceBinding(session), table)
{
}

// Rebuilds the list from nothing, which also drops the selection and any extra item load()
// appended; a caller that needs a selection must make it afterwards.
void GPaperSourceControl::fill()
{
    combo_.resetContent();
    std::vector<std::int16_t> ids;
    std::vector<RWWString> names;
    sourceBinding().enumerateSources(ids, &names);
    for (std::size_t i = 0; i < ids.size() && i < names.size(); ++i)
        combo_.addItem(names[i], ids[i]);
    if (!sourceBinding().namedSourcesEnabled())
        return;
    // Each number serves as both string id and item data, and all lie within the range
    // isNamedSource() accepts. Entries without a string are skipped.
    for (std::uint16_t id = 11102; id <= 11112; ++id) {
        RWWString text;
        if (loadResourceString(id, text) > 0)
            combo_.addItem(text, id);
    }
}

void GPaperSourceControl::init()
{
    combo_.attach(window(), controlId(0));
    fill();
}

void GPaperSourceControl::load(bool force)
{
    if (!force && !sourceBinding().isChanged())
        return;
    fill();
    const std::int16_t value = sourceBinding().value();
    // A source no tray of the list is (the fallback a rule moved the job to,
    // a named source without its entry) leaves the choice to the printer:
    // the box says so rather than showing nothing.
    if (!combo_.selectByData(value)) {
        // The added item keeps the unlisted value as its data: if source 7 has no tray, the box
        // shows the automatic text and a later store() still writes 7.
        RWWString text;
        if (loadResourceString(automaticText, text) > 0) {
            combo_.addItem(text, value);
            combo_.selectByData(value);
        }
    }
}

void GPaperSourceControl::store()
{
    const std::intptr_t data = combo_.selectedData();
    // No selection gives -1, which is stored as the generic named source 19.
    sourceBinding().setValue(data == -1 ? GPaperSourceBinding::namedSource : static_cast<std::int16_t>(data));
}

void GPaperSourceControl::updateState()
{
    setState(sourceBinding().state());
}

int GPaperSourceControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message != WM_COMMAND)
        return GOptionControl::onMessage(message, wParam, lParam);
    if (LOWORD(wParam) != controlId(0) || HIWORD(wParam) != CBN_SELCHANGE)
        return 0;
    // The choice is saved before the notice appears, so it is already in the settings while the
    // notice runs.
    store();
    if (combo_.selectedData() == GPaperSourceBinding::noticeSource)
        sourceBinding().showNotice(window());
    return 1;
}

// ---- GAlternateSourceBinding ----------------------------------------------------------------

GAlternateSourceBinding::GAlternateSourceBinding(GSettingsSession& session)
    : GValueBinding(session, SettingKey::useLaterPaperSource)
{
    // An absent switch reads as 0 too, so building this binding already overwrites the other
    // pages' source.
    if (read(session, SettingKey::useLaterPaperSource) == 0)
        copyMainSource();
}

// Copies the source and, if one is stored, the media type name; without a main name the other
// pages keep theirs.
void GAlternateSourceBinding::copyMainSource()
{
    GSettingsAccessor settings = session().settingsAccessor();
    settings.setValue(SettingKey::laterPaperSource, read(session(), SettingKey::paperSource));
    RWCString name;
    if (settings.getString(SettingKey::firstPagesMediaType, name))
        settings.setString(SettingKey::laterPagesMediaType, name);
}

std::int16_t GAlternateSourceBinding::state()
{
    // The switch belongs to the first-pages section; any other section gives state 2.
    return sectionShown(session()) != 0 ? 2 : 0;
}

bool GAlternateSourceBinding::setValue(std::int16_t v)
{
    // The result covers the switch alone, not the copy that follows. Turning the switch on copies
    // nothing, so the other pages start from the source they already had.
    const bool written = session().settingsAccessor().setValue(SettingKey::useLaterPaperSource, v);
    if (v == 0)
        copyMainSource();
    return written;
}

bool GAlternateSourceBinding::isChanged()
{
    return session().wasChanged(SettingKey::useLaterPaperSource, nullptr);
}

std::int16_t GAlternateSourceBinding::value()
{
    return read(session(), SettingKey::useLaterPaperSource);
}

GAlternateSourceCheckBox::GAlternateSourceCheckBox(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GAlternateSourceBinding(session), table)
{
}

void GAlternateSourceCheckBox::load(bool force)
{
    if (!force && !switchBinding().isChanged())
        return;
    CheckDlgButton(window(), controlId(0), switchBinding().value() == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void GAlternateSourceCheckBox::store()
{
    switchBinding().setValue(IsDlgButtonChecked(window(), controlId(0)) == BST_CHECKED ? 1 : 0);
}

void GAlternateSourceCheckBox::updateState()
{
    setState(switchBinding().state());
}

// ---- GBackCoverBinding ----------------------------------------------------------------------

GBackCoverBinding::GBackCoverBinding(GSettingsSession& session)
    : GValueBinding(session, SettingKey::backCover)
{
}

std::int16_t GBackCoverBinding::state()
{
    return sectionShown(session()) == 2 ? 0 : 2;
}

void GBackCoverBinding::syncSource()
{
    if (value() != 2)
        session().settingsAccessor().setValue(SettingKey::backCoverSource,
                                              read(session(), SettingKey::paperSource));
}

GBackCoverControl::GBackCoverControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GBackCoverBinding(session), table)
{
    // Brings the cover's source into line before the page is shown, which means that constructing
    // the control can write a setting.
    coverBinding().syncSource();
}

void GBackCoverControl::init()
{
    load(true);
}

void GBackCoverControl::store()
{
    std::int16_t mode = -1;
    for (int n = 0; n < 3; ++n)
        if (IsDlgButtonChecked(window(), controlId(n)) == BST_CHECKED) {
            mode = static_cast<std::int16_t>(n);
            break;
        }
    // The mode must be stored before syncSource(), which reads it back to decide whether to copy.
    // Mode 2 keeps the cover's own source, and with no button checked the mode is -1 and the copy
    // is skipped.
    coverBinding().setValue(mode);
    if (mode == 0 || mode == 1)
        coverBinding().syncSource();
}

// Ignores the force flag and always redraws. All three buttons are cleared first so that exactly
// one ends up checked; a mode other than 1 or 2, such as -1, shows as the first button.
void GBackCoverControl::load(bool)
{
    for (int n = 0; n < 3; ++n)
        CheckDlgButton(window(), controlId(n), BST_UNCHECKED);
    const std::int16_t mode = coverBinding().value();
    CheckDlgButton(window(), controlId(mode == 1 ? 1 : mode == 2 ? 2 : 0), BST_CHECKED);
    showLabels();
}

void GBackCoverControl::showLabels()
{
    // Must hold every id used in the lists below, or a label from the previous section would stay
    // visible after a switch.
    constexpr int kLabels[] = {2059, 2060, 2013, 2019, 2017};
    for (int id : kLabels)
        ShowWindow(GetDlgItem(window(), id), SW_HIDE);
    std::vector<int> shown;
    switch (sectionShown(coverBinding().session())) {
    case 0:
        shown = {2013, 2019, 2017};
        break;
    case 1:
        shown = {2059, 2019, 2017};
        break;
    case 2:
        shown = {2060};
        break;
    default:
        break;
    }
    for (int id : shown)
        ShowWindow(GetDlgItem(window(), id), SW_SHOW);
}

void GBackCoverControl::updateState()
{
    setState(coverBinding().state());
}

int GBackCoverControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if ((binding()->accessFlags() & 1u) != 0 || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return 0;
    const std::uint16_t id = LOWORD(wParam);
    if (id != controlId(0) && id != controlId(1) && id != controlId(2))
        return 0;
    store();
    // Redraws from the stored mode, so the buttons show what the setting now holds rather than
    // what was clicked.
    load(true);
    return 1;
}

// ---- GPaperSectionBinding -------------------------------------------------------------------

GPaperSectionBinding::GPaperSectionBinding(GSettingsSession& session)
    : GValueBinding(session, SettingKey::paperSectionState)
{
    // The section lives in the UI state, not in the print settings, and starts at 0 if it has no
    // value yet.
    session.uiStateAccessor().ensureValue(SettingKey::paperSectionState, 0);
    // Read once, with 2 as the fallback; later changes of the setting do not reach sectionCount().
    sectionCount_ = read(session, SettingKey::sourceSectionCount, 2);
}

bool GPaperSectionBinding::setValue(std::int16_t v)
{
    return session().uiStateAccessor().setValue(SettingKey::paperSectionState, v);
}

std::int16_t GPaperSectionBinding::value()
{
    return sectionShown(session());
}

bool GPaperSectionBinding::isChanged()
{
    return session().wasChanged(SettingKey::useLaterPaperSource, nullptr) ||
           session().wasChanged(SettingKey::paperSectionState, nullptr);
}

bool GPaperSectionBinding::isAlternateOn()
{
    return read(session(), SettingKey::useLaterPaperSource) == 1;
}

// Does nothing where the back-cover attribute does not exist. Mode and source are reset together
// to keep the rule that a cover outside mode 2 has the main source.
void GPaperSectionBinding::resetBackCover()
{
    GSettingsAccessor settings = session().settingsAccessor();
    if (!settings.hasAttribute(SettingKey::backCover))
        return;
    settings.setValue(SettingKey::backCover, 0);
    settings.setValue(SettingKey::backCoverSource, read(session(), SettingKey::paperSource));
}
