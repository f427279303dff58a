/*
 * Lets the user choose how a job is held on the printer, with a user name, a job name and a PIN. A
 * button on a page opens sub-dialog 11000, whose single control copies the settings into the items
 * and back. Edits and clicks go through the same round: the text is filtered, store() writes every
 * item to the session's settings, and load(true) rebuilds the dialog from them. The settings are
 * thus the shared state, and which items are enabled follows from them and not from the click
 * itself.
 */
#include "GJobIdentification.h"

#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "winshim/kernel.h"
#include "winshim/propsheet.h"
#include "winshim/user.h"

#include <array>

namespace {

constexpr std::size_t kNameLength = 16;
constexpr std::size_t kPinLength = 4;

// Items of sub-dialog 11000 by index.
constexpr int kModeOff = 0, kPrivate = 1, kProof = 2, kStored = 3, kPrivateHold = 4, kUserName = 5, kJobName = 6,
              kPinLabel = 7, kPin = 8, kPinLabel2 = 9, kDescription = 10, kPublic = 11;

// Keeps the leading run of printable ASCII, upper-cased and cut to 16 characters. The first quote
// or character outside 32 to 126 ends the name and is not skipped over: Ann"Lee becomes ANN. With
// useDefault an empty result is replaced by string 12111, which is cut to length but not filtered.
// Returns whether the text differs from what came in, so a mere change of case counts.
bool filterName(RWWString& text, bool useDefault)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.length() && out.size() < kNameLength; ++i) {
        char16_t c = text.data()[i];
        if (c < 32 || c > 126 || c == u'"')
            break;
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        out.push_back(c);
    }
    if (useDefault && out.empty()) {
        RWWString fallback;
        loadResourceString(12111, fallback);
        out.assign(fallback.data(), std::min(fallback.length(), kNameLength));
    }
    const bool changed = out != std::u16string(text.data(), text.length());
    text = RWWString(std::move(out));
    return changed;
}

} // namespace

bool filterJobName(RWWString& text, bool useDefault)
{
    return filterName(text, useDefault);
}

// Unlike the name filter, this drops characters that are not digits and goes on, then keeps the
// first four digits. With pad the result is filled with zeros on the left: 1a2 gives 12 and then
// 0012, and an empty text gives 0000.
bool filterPin(RWWString& text, bool pad)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.length(); ++i)
        if (text.data()[i] >= u'0' && text.data()[i] <= u'9')
            out.push_back(text.data()[i]);
    // Must come before the padding, whose count kPinLength - out.size() is unsigned and would wrap
    // for a longer PIN.
    if (out.size() > kPinLength)
        out.resize(kPinLength);
    if (pad)
        out.insert(0, kPinLength - out.size(), u'0');
    const bool changed = out != std::u16string(text.data(), text.length());
    text = RWWString(std::move(out));
    return changed;
}

// ---- Bindings -------------------------------------------------------------------------------

std::int16_t GJobStorageBinding::state()
{
    std::int16_t value = 0;
    session().uiStateAccessor().getValue(SettingKey::jobIdentificationState, value);
    return value;
}

// Decides whether an unforced load() does anything; a change to another setting the dialog shows,
// such as the user name, does not trigger one.
bool GJobIdentificationBinding::isChanged()
{
    const GSettingsAccessor settings = session().settingsAccessor();
    return settings.isChanged(SettingKey::jobHold) || settings.isChanged(SettingKey::holdKey) ||
           settings.isChanged(SettingKey::holdJobName);
}

// ---- GJobIdentificationControl --------------------------------------------------------------

const GControlTableEntry GJobIdentificationControl::table11000[] = {
    {11003, 413}, {11004, 421}, {11005, 415}, {11006, 416},  {11007, 417},  {11018, 420},
    {11009, 418}, {11010, GOptionControl::noHelpToo}, {11011, 419}, {11019, GOptionControl::noHelpToo},
    {11012, GOptionControl::noHelpToo}, {11013, 414}, {11015, GOptionControl::noHelpToo},
    {11017, GOptionControl::noHelpToo}, {11008, GOptionControl::noHelpToo},
    {11016, GOptionControl::noHelpToo}, {11020, GOptionControl::noHelpToo}, {0, 0}};

GJobIdentificationControl::GJobIdentificationControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GJobIdentificationBinding(session), table)
{
}

// Reads as 0 when the accessor leaves v untouched.
std::int16_t GJobIdentificationControl::value(std::uint32_t key)
{
    std::int16_t v = 0;
    binding()->session().settingsAccessor().getValue(key, v);
    return v;
}

RWWString GJobIdentificationControl::wide(std::uint32_t key)
{
    RWWString text;
    binding()->session().settingsAccessor().getWideString(key, text);
    return text;
}

RWWString GJobIdentificationControl::itemText(int n)
{
    // One more than the longest name, for the closing zero; GetDlgItemTextW cuts longer text to
    // fit. The PIN is read through here too, so its digits are picked from the first 16
    // characters.
    std::array<char16_t, kNameLength + 1> buffer{};
    const UINT length = GetDlgItemTextW(window(), controlId(n), buffer.data(), static_cast<INT>(buffer.size()));
    return RWWString(buffer.data(), std::min<std::size_t>(length, kNameLength));
}

void GJobIdentificationControl::setItemText(int n, const RWWString& text)
{
    setItemTextIfChanged(window(), controlId(n), text);
}

bool GJobIdentificationControl::filterUserName(RWWString& text, bool useDefault)
{
    return filterName(text, useDefault);
}

bool GJobIdentificationControl::filterJobName(RWWString& text, bool useDefault)
{
    return filterName(text, useDefault);
}

bool GJobIdentificationControl::filterPin(RWWString& text, bool pad)
{
    // The :: is needed: the member of the same name hides the free function, and without it this
    // would call itself without end.
    return ::filterPin(text, pad);
}

// Fills only strings that are still null, so values already set are kept. Filtering an empty name
// with useDefault is what yields the default name.
void GJobIdentificationControl::fillDefaults()
{
    GSettingsAccessor settings = binding()->session().settingsAccessor();
    if (wide(SettingKey::holdJobName).isNull()) {
        RWWString name;
        filterJobName(name, true);
        settings.setWideString(SettingKey::holdJobName, name);
    }
    if (wide(SettingKey::userName).isNull()) {
        std::array<char16_t, 17> buffer{};
        DWORD size = static_cast<DWORD>(buffer.size());
        // A name that does not fit leaves the buffer empty: the default name.
        if (!GetUserNameW(buffer.data(), &size))
            buffer[0] = 0;
        buffer.back() = 0;
        RWWString name(buffer.data());
        filterUserName(name, true);
        settings.setWideString(SettingKey::userName, name);
    }
    if (wide(SettingKey::holdKey).isNull())
        settings.setWideString(SettingKey::holdKey, RWWString(u"0000"));
}

void GJobIdentificationControl::init()
{
    if (value(SettingKey::jobHold) != 0)
        fillDefaults();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// Rebuilds all items from the settings. Modes 1 and 3 need setting 239 to be 1, as their buttons
// are hidden otherwise.
void GJobIdentificationControl::load(bool force)
{
    if (!force && !idBinding().isChanged())
        return;
    const std::int16_t m = value(SettingKey::jobHold);
    const bool b = value(239) == 1;
    HWND__* dialog = window();
    const int radios[] = {kModeOff, kPublic, kProof, kStored, kPrivateHold};
    // Stays -1 when mode 1 or 3 is set but its button is hidden; no radio button is checked then,
    // and store() keeps the mode as it was.
    int checked = -1;
    bool pinFields = false;
    bool privateBox = false;
    switch (m) {
    case 1:
        if (b)
            checked = kPublic;
        break;
    case 2:
        checked = kProof;
        break;
    case 3:
        if (b) {
            checked = kStored;
            pinFields = value(SettingKey::privateHold) != 0;
            privateBox = true;
        }
        break;
    case 4:
        checked = kPrivateHold;
        pinFields = true;
        break;
    default:
        checked = kModeOff;
        break;
    }
    for (int r : radios)
        CheckDlgButton(dialog, controlId(r), r == checked ? BST_CHECKED : BST_UNCHECKED);

    showItem(kPublic, b);
    showItem(kStored, b);
    showItem(kPrivate, b);

    // Mode 0 and modes out of range use string 12101, modes 1 to 4 use 12102 to 12105. The
    // alternate set lies five higher: mode 3 gives 12104, or 12109 with the alternate.
    std::uint16_t description = m >= 1 && m <= 4 ? static_cast<std::uint16_t>(12101 + m) : 12101;
    std::int16_t alternate = 0;
    binding()->session().capabilitiesAccessor().getValue(238, alternate);
    if (alternate != 0)
        description = static_cast<std::uint16_t>(description + 5);
    RWWString text;
    loadResourceString(description, text);
    setItemText(kDescription, text);

    // Must precede the three texts below, which would otherwise show null strings when a mode has
    // just been switched on.
    if (m != 0)
        fillDefaults();
    setItemText(kUserName, wide(SettingKey::userName));
    setItemText(kJobName, wide(SettingKey::holdJobName));
    setItemText(kPin, wide(SettingKey::holdKey));

    for (int n : {kJobName, kUserName, 12, 16, 13, 14, 15})
        enableItem(n, m != 0);
    // The PIN can be edited in mode 4, and in mode 3 only while private hold is set.
    for (int n : {kPinLabel, kPin, kPinLabel2})
        enableItem(n, pinFields);
    enableItem(kStored, b);
    enableItem(kPrivate, privateBox);
    // Shown even while the box is disabled, because store() reads the box back whatever the mode
    // and would otherwise clear the setting.
    CheckDlgButton(dialog, controlId(kPrivate),
                   value(SettingKey::privateHold) != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void GJobIdentificationControl::store()
{
    HWND__* dialog = window();
    const std::pair<int, std::int16_t> radios[] = {{kModeOff, 0}, {kPublic, 1}, {kProof, 2}, {kStored, 3},
                                                   {kPrivateHold, 4}};
    // The fallback when no radio button is checked.
    std::int16_t mode = value(SettingKey::jobHold);
    for (const auto& [n, m] : radios)
        if (IsDlgButtonChecked(dialog, controlId(n)) == BST_CHECKED) {
            mode = m;
            break;
        }
    GSettingsAccessor settings = binding()->session().settingsAccessor();
    settings.setValue(SettingKey::privateHold,
                      IsDlgButtonChecked(dialog, controlId(kPrivate)) == BST_CHECKED ? 1 : 0);
    idBinding().setValue(mode);
    // Names and PIN are stored in every mode, with defaults and padding applied, so a blank field
    // never reaches the settings: a PIN of 7 is stored as 0007.
    RWWString user = itemText(kUserName);
    filterUserName(user, true);
    settings.setWideString(SettingKey::userName, user);
    RWWString job = itemText(kJobName);
    filterJobName(job, true);
    settings.setWideString(SettingKey::holdJobName, job);
    RWWString pin = itemText(kPin);
    filterPin(pin, true);
    settings.setWideString(SettingKey::holdKey, pin);
}

void GJobIdentificationControl::updateState()
{
    setState(idBinding().state());
}

int GJobIdentificationControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Leaving the page stores the items, including an edit field that has not lost the focus
        // yet.
        if (header != nullptr && header->code == PSN_KILLACTIVE) {
            store();
            return 1;
        }
        return 0;
    }
    if (message != WM_COMMAND)
        return 0;
    const std::uint16_t id = LOWORD(wParam);
    const std::uint16_t code = HIWORD(wParam);
    int edit = -1;
    for (int n : {kJobName, kUserName, kPin})
        if (id == controlId(n))
            edit = n;
    if (edit >= 0) {
        // The flag means the default name for the two name fields and zero padding for the PIN.
        auto filter = [&](RWWString& text, bool flag) {
            return edit == kPin ? filterPin(text, flag)
                   : edit == kJobName ? filterJobName(text, flag)
                                      : filterUserName(text, flag);
        };
        HWND__* item = GetDlgItem(window(), id);
        if (code == EN_KILLFOCUS) {
            RWWString text = itemText(edit);
            if (filter(text, true))
                SetWindowTextW(item, text.data());
            // Storing first matters, since load(true) overwrites the items from the settings.
            store();
            load(true);
            return 1;
        }
        if (code == EN_CHANGE) {
            RWWString text = itemText(edit);
            // No default or padding while typing: a cleared field may stay empty, and a first
            // digit 1 does not turn into 0001. Setting the text below raises EN_CHANGE again; that
            // nested call ends here, because filtered text passes the filter unchanged.
            if (!filter(text, false))
                return 0;
            DWORD start = 0, end = 0;
            // SetWindowTextW moves the caret to the start, so the selection is saved before and
            // put back after it.
            SendMessageW(item, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            SetWindowTextW(item, text.data());
            SendMessageW(item, EM_SETSEL, start, static_cast<LPARAM>(end));
            return 1;
        }
        if (code == EN_SETFOCUS) {
            SendMessageW(item, EM_SETSEL, 0, -1);
            return 1;
        }
        return 1;
    }
    for (int n : {kModeOff, kPrivate, kProof, kStored, kPrivateHold, kPublic})
        if (id == controlId(n)) {
            if (code == BN_CLICKED) {
                store();
                // Reloading enables or disables the fields that depend on the new choice.
                load(true);
            }
            return 1;
        }
    return 0;
}

// ---- GJobStorageButton ----------------------------------------------------------------------

const GControlTableEntry GJobStorageButton::table4000[] = {
    {4017, GOptionControl::noHelpToo}, {4018, 410}, {4019, 411}, {0, 0}};

GSubDialog* GJobStorageButton::makeSubDialog(GSettingsSession& session, std::int32_t hasHelp)
{
    auto* dialog = new GSubDialog(11000, session, hasHelp, 412);
    dialog->addControl(new GJobIdentificationControl(session, GJobIdentificationControl::table11000));
    return dialog;
}

GJobStorageButton::GJobStorageButton(GSettingsSession& session, GSubDialog* subDialog,
                                     const GControlTableEntry* table, std::int16_t entries)
    : GOptionControl(new GJobStorageBinding(session), table), subDialog_(subDialog), entries_(entries)
{
}

void GJobStorageButton::fillList()
{
    // Emptying the list first keeps a second fill from doubling the entries. Entry i shows string
    // 11041 + i and carries i as its data.
    list_.resetContent();
    for (std::int16_t i = 0; i < entries_; ++i) {
        RWWString text;
        loadResourceString(static_cast<std::uint16_t>(11041 + i), text);
        list_.addItem(text, i);
    }
    list_.selectByData(0);
}

void GJobStorageButton::init()
{
    list_.attach(window(), controlId(1));
    fillList();
}

// State 0 shows the button enabled, 2 hides it, and any other value shows it disabled.
void GJobStorageButton::setButtonState(std::int16_t displayState)
{
    showItem(2, displayState != 2);
    enableItem(2, displayState == 0);
}

// The base class is given 0 whatever the state; only item 2 follows displayState.
void GJobStorageButton::setState(std::int16_t displayState)
{
    GOptionControl::setState(0);
    setButtonState(displayState);
}

void GJobStorageButton::updateState()
{
    setState(binding()->state());
    GSettingsAccessor settings = binding()->session().settingsAccessor();
    std::int16_t canHold = 0;
    settings.getValue(520, canHold);
    // Runs after setState(), so setting 520 has the last word on whether the three items are
    // visible, while the button's enabled state is kept.
    for (int n = 0; n < 3; ++n)
        showItem(n, canHold != 0);
    std::int16_t allow = 1;
    // Can only disable the button: when setting 579 cannot be read or is 1, the state set above
    // stands.
    if (canHold != 0 && settings.getValue(579, allow) && allow != 1)
        enableItem(2, false);
}

// Reacts only to a click on item 2 with a sub-dialog present, and returns 1 only when run() gives
// 1.
int GJobStorageButton::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND || LOWORD(wParam) != controlId(2) || HIWORD(wParam) != BN_CLICKED || !subDialog_)
        return 0;
    return subDialog_->run(window(), 1) == 1 ? 1 : 0;
}
