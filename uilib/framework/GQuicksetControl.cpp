/*
 * Runs a combo box of quick set names and one button whose action depends on the current mode. The
 * mode, the typed text and the button label live in a state shared by the controls of a session,
 * so each control can redraw itself from it in load. The first init chooses the starting mode by
 * comparing the settings with the stored sets; later, typing, choosing and clicking change it
 * through onMessage. load moves to another mode when the settings no longer match the selected
 * set. Mode changes go through enterMode, which also writes the selection state into the settings.
 */
#include "GQuicksetControl.h"

#include "GNamePromptDialog.h"
#include "GUiHelpers.h"

#include "winshim/user.h"

#include <cstring>
#include <vector>

namespace {

// Byte equality as in the binding, so a name differing only in case is not taken for the default
// set.
bool sameBytes(const RWCString& a, const RWCString& b)
{
    return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
}

// The length is passed along, so the conversion does not depend on a terminating zero.
RWWString wide(const RWCString& text)
{
    return RWWString(text.data(), text.length(), RWWString::multiByte);
}

bool isBlank(const RWCString& text)
{
    return !hasNonBlank(wide(text));
}

RWCString loadNarrow(std::uint16_t id)
{
    RWWString text;
    loadResourceString(id, text);
    return text.toMultiByte();
}

} // namespace

// The first control makes the shared state and later ones join it. state_ is a plain pointer into
// the binding's state and holds as long as this control is counted in users.
GQuicksetControl::GQuicksetControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GQuicksetBinding(session), table)
{
    if (quicksetBinding().controlState() == nullptr)
        quicksetBinding().setControlState(std::make_unique<GQuicksetControlState>());
    state_ = quicksetBinding().controlState();
    ++state_->users;
}

// The body runs before the base class is destroyed, so the binding can still be reached. After the
// last control the state is deleted and state_ must not be read.
GQuicksetControl::~GQuicksetControl()
{
    if (--state_->users <= 0)
        quicksetBinding().setControlState(nullptr);
}

// ---- Modes ----------------------------------------------------------------------------------------

void GQuicksetControl::enterMode(std::int16_t mode, std::uint16_t label)
{
    // The mode is set first because updateState reads it to enable the button. The selection state
    // depends on the order of the enum: modes 0 and 1 store 0, while 2, 3 and 4 store 1.
    state_->mode = mode;
    quicksetBinding().setSelectionState(mode <= GQuicksetControlState::userShown ? 0 : 1);
    setButtonLabel(label);
    updateState();
}

// The button says delete here too, but updateState disables it in this mode, so the default set
// cannot be deleted with it.
void GQuicksetControl::showDefaultSelected()
{
    enterMode(GQuicksetControlState::defaultShown, deleteLabelId);
}

void GQuicksetControl::showUserSetSelected()
{
    enterMode(GQuicksetControlState::userShown, deleteLabelId);
}

void GQuicksetControl::showRenaming()
{
    enterMode(GQuicksetControlState::renaming, renameLabelId);
}

void GQuicksetControl::showNaming()
{
    enterMode(GQuicksetControlState::naming, saveLabelId);
}

void GQuicksetControl::showUntitled()
{
    // Putting the untitled name in as the typed text lets saveNamedSet see that nothing was typed
    // and ask for a name.
    state_->typedName = state_->untitledName;
    quicksetBinding().setSelectedName(state_->untitledName);
    enterMode(GQuicksetControlState::untitled, saveLabelId);
}

void GQuicksetControl::setButtonLabel(std::uint16_t stringId)
{
    RWWString text;
    if (loadResourceString(stringId, text) > 0)
        setItemTextIfChanged(window(), controlId(1), text);
    // Kept even when the text could not be loaded. The other controls read it in load to bring
    // their own button up to date.
    state_->buttonLabel = stringId;
}

void GQuicksetControl::updateState()
{
    setState(quicksetBinding().state());
    enableItem(1, quicksetBinding().hasNoConflict() && state_->mode != GQuicksetControlState::defaultShown);
}

// ---- Attaching and loading ----------------------------------------------------------------------

void GQuicksetControl::init()
{
    GQuicksetBinding& b = quicksetBinding();
    // Only the first control of the session chooses the mode; later ones take over what is already
    // in the shared state.
    if (state_->first) {
        state_->first = false;
        state_->untitledName = loadNarrow(untitledNameId);
        state_->defaultName = loadNarrow(defaultNameId);
        // The default set must be in the pool before the comparisons below, or the default name
        // could not match.
        b.addDefaultSet(state_->defaultName);
        RWCString candidate = state_->defaultName;
        RWCString selected;
        // The stored selection wins only if it was left unchanged and still equals the settings.
        // Otherwise the default set is tried, and if that differs too the settings are untitled.
        if (b.selectionState() == 0 && b.selectedName(selected) && b.matchesSettings(selected))
            candidate = selected;
        if (b.matchesSettings(candidate)) {
            b.setSelectedName(candidate);
            if (sameBytes(candidate, state_->defaultName))
                showDefaultSelected();
            else
                showUserSetSelected();
        } else {
            showUntitled();
        }
    }
    combo_.attach(window(), controlId(0));
    fillNames();
}

void GQuicksetControl::fillNames()
{
    GQuicksetBinding& b = quicksetBinding();
    combo_.resetContent();
    // The walk has to be restarted before nextName. The position counts named sets only, so
    // unnamed children leave no gap in the item data.
    b.restartIteration(b.pool());
    RWCString name;
    std::intptr_t position = 0;
    while (b.nextName(name))
        combo_.addItem(wide(name), position++);
}

bool GQuicksetControl::comboHasFocus()
{
    HWND combo = GetDlgItem(window(), controlId(0));
    HWND focus = GetFocus();
    // The null test matters: with no combo and no focused window both handles would be null and
    // compare equal.
    return combo != nullptr && focus == combo;
}

// Makes OK the dialog's default button again, undoing the DM_SETDEFID sent while a name is being
// typed.
void GQuicksetControl::restorePushStyle()
{
    SendDlgItemMessageW(window(), controlId(1), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessageW(window(), DM_SETDEFID, IDOK, 0);
}

void GQuicksetControl::load(bool force)
{
    GQuicksetBinding& b = quicksetBinding();
    if (force || b.poolChanged())
        fillNames();
    // Settings changed during a rename turn it into naming, since the typed text now belongs to a
    // new snapshot. Untitled and naming already stand for settings without a set and stay as they
    // are.
    switch (state_->mode) {
    case GQuicksetControlState::renaming:
        if (b.isModified())
            showNaming();
        break;
    case GQuicksetControlState::defaultShown:
    case GQuicksetControlState::userShown:
        if (b.isModified())
            showUntitled();
        break;
    default:
        break;
    }
    // While the user types in the combo, an unforced load leaves the default button alone, so
    // Enter still works on the typed name.
    if (state_->mode <= GQuicksetControlState::untitled || force || !comboHasFocus())
        restorePushStyle();
    if (force || b.needsRefresh())
        setButtonLabel(state_->buttonLabel);
    // The mode is read a second time because the switch above may have changed it.
    switch (state_->mode) {
    case GQuicksetControlState::defaultShown:
        combo_.selectByText(state_->defaultName);
        break;
    case GQuicksetControlState::userShown: {
        RWCString selected;
        b.selectedName(selected);
        combo_.selectByText(selected);
        break;
    }
    case GQuicksetControlState::untitled:
        combo_.setText(wide(state_->untitledName));
        break;
    default:
        combo_.setText(wide(state_->typedName));
        break;
    }
}

// ---- Messages -------------------------------------------------------------------------------------

bool GQuicksetControl::comboText(RWCString& text)
{
    HWND combo = GetDlgItem(window(), controlId(0));
    if (combo == nullptr)
        return false;
    const int length = GetWindowTextLengthW(combo);
    if (length < 0)
        return false;
    // One unit more than the length makes room for the terminator: 5 characters need a buffer of
    // 6. A read of 0 gives an empty text and still returns true.
    std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
    const int read = GetWindowTextW(combo, buffer.data(), static_cast<int>(buffer.size()));
    text = RWWString(buffer.data(), static_cast<std::size_t>(read > 0 ? read : 0)).toMultiByte();
    return true;
}

std::int32_t GQuicksetControl::ask(std::uint16_t textId, std::uint16_t caption, std::uint32_t style)
{
    RWWString text;
    RWWString title;
    loadResourceString(textId, text);
    loadResourceString(caption, title);
    return showMessageBox(window(), text.data(), title.data(), style);
}

void GQuicksetControl::focusCombo()
{
    SetFocus(GetDlgItem(window(), controlId(0)));
}

// When the dialog is cancelled, name keeps its former value.
bool GQuicksetControl::promptForName(RWCString& name)
{
    GNamePromptDialog prompt(window(), namePromptId);
    if (prompt.run() != IDOK)
        return false;
    name = prompt.name().toMultiByte();
    return true;
}

int GQuicksetControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND)
        return 0;
    // For WM_COMMAND the low word holds the control's id and the high word the notification code.
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == controlId(1)) {
        int result = 0;
        // One button serves three operations, chosen by the mode. In defaultShown it does nothing.
        switch (state_->mode) {
        case GQuicksetControlState::userShown:
            if (ask(deleteQuestionId, deleteCaptionId, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
                result = deleteSelectedSet();
            break;
        case GQuicksetControlState::renaming:
            result = renameSelectedSet();
            break;
        case GQuicksetControlState::untitled:
        case GQuicksetControlState::naming:
            result = saveNamedSet();
            break;
        default:
            break;
        }
        restorePushStyle();
        return result;
    }
    if (id != controlId(0))
        return 0;
    switch (code) {
    case CBN_SELCHANGE: {
        RWCString text;
        // The chosen list item is read and not the window text, because at CBN_SELCHANGE the edit
        // field does not yet show the new choice.
        combo_.selectedText(text);
        if (!sameBytes(text, state_->defaultName))
            showUserSetSelected();
        else
            showDefaultSelected();
        quicksetBinding().applySet(text);
        return 1;
    }
    case CBN_KILLFOCUS:
        // Keeps the unfinished name, so that load can put it back into the combo.
        if (state_->mode == GQuicksetControlState::renaming) {
            RWCString text;
            if (comboText(text))
                state_->typedName = text;
        }
        restorePushStyle();
        return 1;
    case CBN_EDITCHANGE: {
        RWCString text;
        // The text is saved before the mode changes, as both naming and renaming show typedName
        // again in load.
        if (comboText(text))
            state_->typedName = text;
        // Typing over the default or untitled name starts a new set, while typing over a stored
        // set's name starts a rename. Further keystrokes in either mode change nothing here.
        switch (state_->mode) {
        case GQuicksetControlState::defaultShown:
        case GQuicksetControlState::untitled:
            showNaming();
            break;
        case GQuicksetControlState::userShown:
            showRenaming();
            break;
        default:
            break;
        }
        // True for renaming (3) and naming (4). Enter then presses this button, unless a conflict
        // has it disabled.
        if (state_->mode >= GQuicksetControlState::renaming && quicksetBinding().hasNoConflict())
            SendMessageW(window(), DM_SETDEFID, controlId(1), 0);
        return 0;
    }
    default:
        return 0;
    }
}

// ---- Button operations ----------------------------------------------------------------------------

int GQuicksetControl::saveNamedSet()
{
    GQuicksetBinding& b = quicksetBinding();
    // Nothing usable was typed, so a name is asked for; cancelling leaves the pool and the
    // selection untouched.
    if (sameBytes(state_->typedName, state_->untitledName) || isBlank(state_->typedName)) {
        RWCString name;
        if (!promptForName(name))
            return 0;
        state_->typedName = name;
        combo_.setText(wide(name));
    }
    // A copy keeps the name steady while message boxes are open, since typedName is shared between
    // controls.
    const RWCString typed = state_->typedName;
    if (b.exists(typed)) {
        // The default set exists in the pool like any other, so this refusal has to come before
        // the overwrite question.
        if (sameBytes(typed, state_->defaultName)) {
            ask(defaultNameRefusedId, captionId, MB_ICONHAND);
            focusCombo();
            return 0;
        }
        if (ask(overwriteQuestionId, captionId, MB_YESNO | MB_ICONQUESTION) == IDNO) {
            focusCombo();
            return 0;
        }
    }
    RWCString previous;
    const bool hadPrevious = b.selectedName(previous);
    b.setSelectedName(typed);
    if (!b.storeSet(typed)) {
        // Nothing was stored: the selection stays what it was.
        if (hadPrevious)
            b.setSelectedName(previous);
        return 0;
    }
    showUserSetSelected();
    return 1;
}

int GQuicksetControl::deleteSelectedSet()
{
    RWCString selected;
    if (!quicksetBinding().selectedName(selected) || selected.length() == 0)
        return 0;
    if (!quicksetBinding().deleteSet(selected))
        return 0;
    // Deleting leaves the settings as they are; they only lose their set, hence the untitled mode.
    showUntitled();
    return 1;
}

int GQuicksetControl::renameSelectedSet()
{
    GQuicksetBinding& b = quicksetBinding();
    // Reads the combo itself, so the rename uses what is on screen even if typedName is older.
    RWCString text;
    if (!comboText(text))
        return 0;
    if (isBlank(text)) {
        if (!promptForName(text))
            return 0;
        state_->typedName = text;
        combo_.setText(wide(text));
    }
    RWCString selected;
    b.selectedName(selected);
    // An unchanged name ends the rename before the pool is touched, so no change is recorded.
    if (sameBytes(text, selected)) {
        showUserSetSelected();
        return 1;
    }
    // The default set is made anew each session and dropped at its end: a
    // set renamed over it would be dropped with it.
    if (sameBytes(text, state_->defaultName)) {
        ask(defaultNameRefusedId, captionId, MB_ICONHAND);
        focusCombo();
        return 0;
    }
    // The selected set's own name was dealt with above, so an existing name here belongs to
    // another set that would be replaced.
    if (b.exists(text) && ask(overwriteQuestionId, captionId, MB_YESNO | MB_ICONQUESTION) == IDNO)
        return 0;
    if (!b.renameSelected(text))
        return 0;
    showUserSetSelected();
    return 1;
}
