/*
 * Lets the user define, change, rename and delete custom paper sizes, and choose one to print on.
 * The button selects the present size and runs a dialog of four controls: name, height, width and
 * unit. These hold no pointers to one another; each makes its own binding on the same session, and
 * they meet in the edited size kept behind it. Dimensions go into that size as a field loses the
 * focus or is stepped, while the name control decides when it is saved and becomes the setting.
 * Its mode_ tells whether its first button saves, renames or deletes.
 */
#include "GCustomSizeDialog.h"

#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "winshim/user.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Row 0 is the name combo box, row 1 the button that saves, renames or deletes, and row 2 the Use
// button. GCustomSizeNameControl addresses them by these indexes.
const GControlTableEntry kNameTable[] = {{2050, 218}, {2051, 217}, {8, 0}, {0, 0}};
// Height and width share one class, so both tables need the same order: the edit field, its
// up-down control, the item shown for inches and the item shown for millimetres.
const GControlTableEntry kHeightTable[] = {{11421, 211}, {11422, 211}, {11431, 0}, {11433, 0}, {0, 0}};
const GControlTableEntry kWidthTable[] = {{11411, 212}, {11412, 212}, {11430, 0}, {11432, 0}, {0, 0}};
const GControlTableEntry kUnitTable[] = {{2052, 213}, {0, 0}};

/// Characters of a typed dimension that are read.
constexpr int kTypedLimit = 16;

RWWString resourceText(std::uint16_t id)
{
    RWWString text;
    loadResourceString(id, text);
    return text;
}

std::int32_t ask(HWND__* owner, std::uint16_t textId, std::uint16_t captionId, std::uint32_t style)
{
    // Both strings are held in locals because the box reads their characters until it is closed.
    const RWWString text = resourceText(textId);
    const RWWString caption = resourceText(captionId);
    return GOptionControl::messageBox(owner, text.data(), caption.data(), style);
}

std::string localeDecimalString()
{
    // Holds a separator of up to seven bytes and the null. It is read in the ANSI code page, which
    // is why text() builds a multi-byte string and show() widens it.
    char buffer[8] = {};
    GetProfileStringA("intl", "sDecimal", ".", buffer, sizeof buffer);
    return buffer;
}

} // namespace

// ---- GCustomSizeButton ----------------------------------------------------------------------

GCustomSizeButton::GCustomSizeButton(GSettingsSession& session, const GControlTableEntry* table, GSubDialog* dialog)
    : GOptionControl(new GCustomPaperSizeBinding(session), table),
      dialog_(dialog != nullptr ? dialog : createDialog(session))
{
}

GCustomSizeButton::~GCustomSizeButton() = default;

GSubDialog* GCustomSizeButton::createDialog(GSettingsSession& session)
{
    // The controls get the session the button was made with, so what they edit is what the button
    // selected before the run.
    auto* dialog = new GSubDialog(dialogTemplate, session, 1, dialogHelpBase);
    dialog->addControl(new GCustomSizeNameControl(session, kNameTable));
    dialog->addControl(new GCustomHeightControl(session, kHeightTable));
    dialog->addControl(new GCustomWidthControl(session, kWidthTable));
    dialog->addControl(new GCustomUnitControl(session, kUnitTable));
    return dialog;
}

int GCustomSizeButton::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND || LOWORD(wParam) != controlId(0) || HIWORD(wParam) != BN_CLICKED)
        return 0;
    // Done before the dialog runs, so that its fields open on the size now set and not on one
    // edited earlier.
    sizeBinding().selectSize(sizeBinding().value());
    dialog_->run(window(), 0);
    return 1;
}

void GCustomSizeButton::updateState()
{
    const std::int16_t state = sizeBinding().state();
    // State 0 alone is replaced, by 1, when a custom size is not allowed; another state passes
    // through unchanged.
    setState(state == 0 && !sizeBinding().customButtonAllowed() ? std::int16_t{1} : state);
}

// ---- GCustomUnitControl ---------------------------------------------------------------------

GCustomUnitControl::GCustomUnitControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GCustomPaperSizeBinding(session), table)
{
}

void GCustomUnitControl::load(bool)
{
    const RWWString text = resourceText(sizeBinding().unit() == GCustomMediaSize::micrometre ? 11002 : 11003);
    setItemTextIfChanged(window(), controlId(0), text);
}

void GCustomUnitControl::store()
{
    // A toggle, not a copy of what the control shows: a second call brings the first unit back.
    sizeBinding().setUnit(sizeBinding().unit() == GCustomMediaSize::micrometre ? GCustomMediaSize::hundredthInch
                                                                               : GCustomMediaSize::micrometre);
}

void GCustomUnitControl::updateState()
{
    setState(sizeBinding().state());
}

// ---- GCustomDimensionControl ----------------------------------------------------------------

GCustomDimensionControl::GCustomDimensionControl(GSettingsSession& session, const GControlTableEntry* table,
                                                 Dimension dimension)
    : GOptionControl(new GCustomPaperSizeBinding(session), table), dimension_(dimension)
{
}

std::uint32_t GCustomDimensionControl::current()
{
    return dimension_ == Dimension::width ? sizeBinding().editedWidth() : sizeBinding().editedHeight();
}

void GCustomDimensionControl::set(std::uint32_t value)
{
    if (dimension_ == Dimension::width)
        sizeBinding().setEditedWidth(value);
    else
        sizeBinding().setEditedHeight(value);
}

std::uint32_t GCustomDimensionControl::minimum()
{
    return dimension_ == Dimension::width ? sizeBinding().minWidth() : sizeBinding().minHeight();
}

std::uint32_t GCustomDimensionControl::maximum()
{
    return dimension_ == Dimension::width ? sizeBinding().maxWidth() : sizeBinding().maxHeight();
}

void GCustomDimensionControl::init()
{
    show();
    // The low word is the upper end, so the range is 0 to 1. The control serves for its arrow
    // notifications alone; the dimension lives in the binding, where 210 mm is 210000, too much
    // for this message's 16-bit range.
    SendDlgItemMessageW(window(), controlId(1), UDM_SETRANGE, 0, MAKELPARAM(1, 0));
}

void GCustomDimensionControl::load(bool)
{
    show();
}

// Nothing is left to do here: parse() and step() have already put the dimension into the binding.
void GCustomDimensionControl::store() {}

void GCustomDimensionControl::updateState()
{
    setState(sizeBinding().state());
}

std::string GCustomDimensionControl::text(std::uint32_t value)
{
    const unsigned long v = value;
    char buffer[64] = {};
    // Sizes are whole micrometres or whole hundredths of an inch. 215900 is rounded to 216
    // millimetres; 1105 becomes 11 and 05 with the locale's separator between, the zero kept by
    // %02lu.
    if (sizeBinding().unit() == GCustomMediaSize::micrometre)
        std::snprintf(buffer, sizeof buffer, "%lu", (v + 500) / 1000);
    else
        std::snprintf(buffer, sizeof buffer, "%lu%s%02lu", v / 100, localeDecimalString().c_str(), v % 100);
    return buffer;
}

void GCustomDimensionControl::show()
{
    const bool millimetres = sizeBinding().unit() == GCustomMediaSize::micrometre;
    // Items 2 and 3 take turns, so one of them is visible for either unit.
    ShowWindow(GetDlgItem(window(), controlId(2)), millimetres ? SW_HIDE : SW_SHOW);
    ShowWindow(GetDlgItem(window(), controlId(3)), millimetres ? SW_SHOW : SW_HIDE);
    setItemTextIfChanged(window(), controlId(0), RWWString(text(current()).c_str(), RWWString::multiByte));
}

bool GCustomDimensionControl::parse()
{
    char16_t typed[kTypedLimit + 1] = {};
    // The count includes the null, so at most 16 characters are read and a longer text is cut
    // there.
    GetDlgItemTextW(window(), controlId(0), typed, kTypedLimit + 1);
    std::string text = RWWString(typed).toMultiByte().data();
    const bool millimetres = sizeBinding().unit() == GCustomMediaSize::micrometre;
    // Read wide and clamped before the 32-bit size: a typed number may be
    // negative or far beyond any paper.
    double micrometresOrHundredths = 0;
    if (millimetres) {
        std::size_t at = text.find_first_not_of(" \t");
        if (at == std::string::npos)
            return false;
        if (text[at] == '+')
            ++at;
        unsigned long long millimetresTyped = 0;
        bool digits = false;
        // Reads whole millimetres and stops at the first other character: 210.7 gives 210. A minus
        // sign leaves no digits, so the text is refused and the size in the binding stays.
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            digits = true;
            // Further digits are dropped from here on, which keeps the number below 10000000000000
            // and far from overflow while still too large for a sheet.
            if (millimetresTyped < 1000000000000ull)
                millimetresTyped = millimetresTyped * 10 + static_cast<unsigned>(text[at] - '0');
        }
        if (!digits)
            return false;
        micrometresOrHundredths = static_cast<double>(millimetresTyped) * 1000.0;
    } else {
        const char separator = localeDecimalSeparator();
        // sscanf expects a point in the default C locale, so the user's 8,5 is turned into 8.5
        // first.
        if (const std::size_t at = text.find(separator); at != std::string::npos)
            text[at] = '.';
        double inches = 0;
        // %lf also accepts the word nan, and a NaN would pass both limit comparisons as false and
        // reach the integer cast. An infinity needs no test, since the upper limit brings it down.
        if (std::sscanf(text.c_str(), "%lf", &inches) != 1 || std::isnan(inches) || inches < 0)
            return false;
        // The half makes the later cast round: 8.27 inches can come out as 826.9999, and with the
        // half added it still ends as 827.
        micrometresOrHundredths = inches * 100 + 0.5;
    }
    // The limits come from the binding in the unit in use. With an upper limit of 356000, a typed
    // 400 mm is 400000, is stored as 356000, and the message follows.
    const double low = minimum();
    const double high = maximum();
    const bool outside = micrometresOrHundredths < low || micrometresOrHundredths > high;
    if (micrometresOrHundredths < low)
        micrometresOrHundredths = low;
    if (micrometresOrHundredths > high)
        micrometresOrHundredths = high;
    set(static_cast<std::uint32_t>(micrometresOrHundredths));
    // Comes after set(), because the message quotes current() as the value now in force.
    if (outside)
        tellLimits();
    return true;
}

void GCustomDimensionControl::tellLimits()
{
    // The printer's limits are said, not applied in silence: the user sees
    // why the number typed became another.
    const RWWString unit = resourceText(sizeBinding().unit() == GCustomMediaSize::micrometre ? 11021 : 11022);
    const std::u16string unitText(unit.data());
    const auto withUnit = [&](std::uint32_t value) {
        return std::u16string(RWWString(text(value).c_str(), RWWString::multiByte).data()) + unitText;
    };
    // In the order of the marks in the message: %1 the dimension's name, %2 the lower limit, %3
    // the upper one, %4 the size now set.
    const std::u16string values[] = {
        std::u16string(resourceText(dimension_ == Dimension::width ? 11004 : 11005).data()),
        withUnit(minimum()), withUnit(maximum()), withUnit(current())};
    std::u16string message(resourceText(11013).data());
    // Index 0 looks for %1, index 3 for %4. The first occurrence is replaced, and a mark the
    // resource text does not have is skipped.
    for (std::size_t n = 0; n < std::size(values); ++n) {
        const std::u16string mark = u"%" + std::u16string(1, static_cast<char16_t>(u'1' + n));
        if (const std::size_t at = message.find(mark); at != std::u16string::npos)
            message.replace(at, mark.size(), values[n]);
    }
    const RWWString caption = resourceText(11011);
    GOptionControl::messageBox(window(), message.c_str(), caption.data(), MB_OK | MB_ICONEXCLAMATION);
}

void GCustomDimensionControl::step(int delta)
{
    // Takes in a number typed but not yet stored, so the step starts from what the field shows. If
    // the text holds no number, the step starts from the stored size.
    parse();
    const bool millimetres = sizeBinding().unit() == GCustomMediaSize::micrometre;
    std::int64_t value = current();
    // One press is 1 millimetre or a tenth of an inch. The sum is signed and 64 bits wide, so a
    // step below zero stays negative and is caught by the lower limit.
    value += (millimetres ? 1000 : 10) * static_cast<std::int64_t>(delta);
    // Drops the odd hundredths: from 853, a step up gives 863 and then 860, a step down 843 and
    // then 840.
    if (!millimetres)
        value = value / 10 * 10;
    // Applied after the rounding, since a limit need not be a whole tenth: with a lower limit of
    // 383, a step down from 390 gives 380 and ends at 383.
    const std::int64_t low = minimum();
    const std::int64_t high = maximum();
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    set(static_cast<std::uint32_t>(value));
    show();
}

int GCustomDimensionControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) != controlId(0))
            return 0;
        if (HIWORD(wParam) == EN_KILLFOCUS) {
            // show() follows whatever parse() returns: a good entry is rewritten in standard form,
            // a refused one gives way to the stored size.
            parse();
            show();
            return 1;
        }
        if (HIWORD(wParam) == EN_SETFOCUS) {
            SendDlgItemMessageW(window(), controlId(0), EM_SETSEL, 0, -1);
            return 1;
        }
        return 0;
    case WM_VSCROLL:
        if (reinterpret_cast<HWND>(lParam) != GetDlgItem(window(), controlId(1)))
            return 0;
        // A start of -1 removes the selection, so the text is not left marked while the arrows are
        // used.
        SendDlgItemMessageW(window(), controlId(0), EM_SETSEL, static_cast<WPARAM>(-1), 0);
        return 1;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr || header->code != UDN_DELTAPOS || header->idFrom != controlId(1))
            return 0;
        // Just the sign of iDelta is used, so a held arrow that speeds up still moves one step per
        // notification. The cast to NMUPDOWN waits until the code has been checked.
        step(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta > 0 ? 1 : -1);
        return 1;
    }
    default:
        return 0;
    }
}

// ---- GCustomSizeNameControl -----------------------------------------------------------------

GCustomSizeNameControl::GCustomSizeNameControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GCustomPaperSizeBinding(session), table)
{
}

void GCustomSizeNameControl::init()
{
    combo_.attach(window(), controlId(0));
    // Comes before selectByData(), which needs the items and their ids to be in the list.
    fillNames();
    const std::int16_t current = sizeBinding().value();
    if (!GSettingsAccessor::isCustomSizeId(current)) {
        newName();
        setModeWithCaption(saveMode);
    } else {
        setModeWithCaption(deleteMode);
        combo_.selectByData(current);
        sizeBinding().selectSize(current);
    }
    // Taken last, once the name and size shown at the start are settled. useEdited() compares
    // against these four to see whether the user changed something.
    openedName_ = sizeBinding().editedName();
    openedWidth_ = sizeBinding().editedWidth();
    openedHeight_ = sizeBinding().editedHeight();
    openedUnit_ = sizeBinding().currentUnit();
}

void GCustomSizeNameControl::useEdited(bool onlyEdited)
{
    GCustomPaperSizeBinding& b = sizeBinding();
    // In delete mode the edited size is a saved one, as load() leaves that mode when it is not, so
    // it can be used directly. Otherwise it is saved first. Use saves even an untouched size; OK
    // then leaves the setting alone.
    if (mode_ != deleteMode) {
        b.setEditedName(readName());
        // Compared in the unit shown now: switching the units alone
        // edits nothing.
        GCustomMediaSize opened(0, RWCString(), openedUnit_, openedWidth_, openedHeight_, 0);
        // Without this, 850 hundredths of an inch at the start and 215900 micrometres after a
        // switch would count as an edit, though both are 8.5 inches.
        opened.convertTo(b.currentUnit());
        const bool edited = !(b.editedName() == openedName_) || b.editedWidth() != opened.size().width ||
                            b.editedHeight() != opened.size().height;
        if ((onlyEdited && !edited) || !saveSize())
            return;
    }
    // The id is looked up by name after the save, because a new size has none before it. If the
    // name is not found, the setting stays.
    if (const GCustomMediaSize* saved = b.findByName(b.editedName()))
        b.setValue(saved->id());
}

void GCustomSizeNameControl::fillNames()
{
    // The iterator is rewound first, or the list would start wherever the last walk ended. The id
    // goes in as item data, by which selectByData() and selectedData() find a size.
    combo_.resetContent();
    sizeBinding().resetIterator();
    RWCString name;
    std::int16_t id = 0;
    while (sizeBinding().nextSize(name, id))
        combo_.addItem(RWWString(name.data(), RWWString::multiByte), id);
}

void GCustomSizeNameControl::newName()
{
    const RWWString name = resourceText(defaultNameId);
    // The binding and the combo box get the same name together, so that a later readName() agrees
    // with the edited size.
    sizeBinding().setEditedName(name.toMultiByte());
    combo_.setText(name);
}

void GCustomSizeNameControl::setMode(std::uint16_t mode)
{
    mode_ = mode;
    // Enter presses Use while a saved size is shown, so it does not delete; in the other modes it
    // presses the save or rename button.
    SendMessageW(window(), DM_SETDEFID, mode == deleteMode ? controlId(2) : controlId(1), 0);
}

void GCustomSizeNameControl::setModeWithCaption(std::uint16_t mode)
{
    setMode(mode);
    // A mode's value is also the string id of its caption, so the mode constants cannot be
    // renumbered freely.
    SetDlgItemTextW(window(), controlId(1), resourceText(mode).data());
}

void GCustomSizeNameControl::load(bool force)
{
    GCustomPaperSizeBinding& b = sizeBinding();
    if (!force && !b.isChanged())
        return;
    // Refilling empties the combo box, so it is done before the selection is restored below.
    if (b.isListChanged())
        fillNames();
    // A saved size whose dimensions were changed is no longer that saved size: it becomes a new
    // one under the default name, and the button turns from delete to save.
    if (!b.isEditedSaved() && mode_ == deleteMode) {
        mode_ = saveMode;
        newName();
    }
    // A rename makes sense while the old size is still saved as edited. The old name is put into
    // the binding for this one test and the typed name put back; if the test fails, the typed name
    // is saved as a new size.
    if (mode_ == renameMode) {
        const RWCString edited = b.editedName();
        b.setEditedName(remembered_);
        if (!b.isEditedSaved())
            mode_ = saveMode;
        b.setEditedName(edited);
    }
    if (b.isEditedSaved())
        if (const GCustomMediaSize* saved = b.findByName(b.editedName()))
            combo_.selectByData(saved->id());
    setModeWithCaption(mode_);
}

void GCustomSizeNameControl::updateState()
{
    setState(sizeBinding().state());
}

RWCString GCustomSizeNameControl::readName()
{
    RWCString name;
    // When the combo box gives no text, the default name is filled in and read back, so callers do
    // not have to handle a missing name.
    if (!combo_.text(name)) {
        newName();
        combo_.text(name);
    }
    return name;
}

int GCustomSizeNameControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND)
        return 0;
    const std::uint16_t id = LOWORD(wParam);
    const std::uint16_t code = HIWORD(wParam);
    // Use, and OK, print on the size the dialog shows: a size typed and
    // not yet saved is saved first.
    if (id == controlId(2)) {
        useEdited(false);
        return 1;
    }
    if (id == IDOK && code == BN_CLICKED) {
        useEdited(true);
        return 1;
    }
    if (id == controlId(1)) {
        // The name is stored before the mode is acted on, because saveSize() takes it from the
        // binding and not from the combo box.
        sizeBinding().setEditedName(readName());
        switch (mode_) {
        case saveMode:
            saveSize();
            break;
        case renameMode:
            renameSize();
            break;
        case deleteMode:
            if (ask(window(), 13600, 13601, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
                deleteSize();
            break;
        default:
            break;
        }
        return 1;
    }
    if (id != controlId(0))
        return 0;
    switch (code) {
    case CBN_SELCHANGE: {
        const std::intptr_t data = combo_.selectedData();
        // -1 means no item is selected, and then the edited size stays.
        if (data != -1) {
            setMode(deleteMode);
            sizeBinding().selectSize(static_cast<std::int16_t>(data));
        }
        return 1;
    }
    case CBN_KILLFOCUS:
        sizeBinding().setEditedName(readName());
        return 1;
    case CBN_EDITCHANGE:
        if (mode_ != deleteMode)
            return 0;
        // The first keystroke on a saved size keeps its old name and starts a rename. Later
        // keystrokes find another mode and return above, so remembered_ is not overwritten by a
        // half-typed name.
        remembered_ = sizeBinding().editedName();
        setModeWithCaption(renameMode);
        return 1;
    default:
        return 0;
    }
}

namespace {

/// Settings that used the size `oldId` take `newId`.
void takeOver(GSettingsSession& session, std::int16_t paperBefore, std::int16_t outputBefore, std::int16_t oldId,
              std::int16_t newId)
{
    // 0 means the saved size was not found again, and must not get into a setting.
    if (newId == 0)
        return;
    // The two settings are tested apart, since either or both may have used the old size. With 300
    // replaced by 301, a paper of 300 becomes 301 and another paper is left alone.
    if (paperBefore == oldId)
        session.settingsAccessor().setValue(260, newId);
    if (outputBefore == oldId)
        session.settingsAccessor().setValue(272, newId);
}

} // namespace

bool GCustomSizeNameControl::saveSize()
{
    GCustomPaperSizeBinding& b = sizeBinding();
    const GCustomMediaSize* existing = b.findByName(b.editedName());
    // Anything but Yes keeps the saved size and returns the focus to the name, so the user can
    // type another. The false result also stops useEdited().
    if (existing != nullptr && ask(window(), 11008, 11011, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        SetFocus(GetDlgItem(window(), controlId(0)));
        return false;
    }
    // The id and both settings are copied before the save, and the size is looked up again after
    // it, so a pointer from before the save is not used once the list has changed.
    const std::int16_t replacedId = existing != nullptr ? existing->id() : 0;
    const std::int16_t paperBefore = b.value();
    std::int16_t outputBefore = 0;
    b.session().settingsAccessor().getValue(272, outputBefore);
    // A size of that name is replaced by the save itself, in one change of
    // the spooler's forms: the forms are every printer's, and a delete
    // followed by an add would let a run on another printer read the list
    // without it.
    if (b.saveEdited() != 0) {
        if (replacedId != 0) {
            const GCustomMediaSize* saved = b.findByName(b.editedName());
            takeOver(b.session(), paperBefore, outputBefore, replacedId, saved != nullptr ? saved->id() : 0);
        }
        setModeWithCaption(deleteMode);
        return true;
    }
    // The mode is left as it was, so the same button can try again.
    ask(window(), 11010, 11011, MB_ICONHAND);
    return false;
}

void GCustomSizeNameControl::renameSize()
{
    GCustomPaperSizeBinding& b = sizeBinding();
    const RWCString name = readName();
    // Refuses a name already in the list, which includes the size's own old name typed again.
    // Nothing has been changed at this point.
    if (b.findByName(name) != nullptr) {
        ask(window(), 11009, 11011, MB_ICONHAND);
        return;
    }
    b.setEditedName(name);
    // The size under the old name is gone, so there is nothing to rename and the edited one is
    // saved as new.
    if (b.findByName(remembered_) == nullptr) {
        saveSize();
        return;
    }
    // The old size's delete and the new one's save are one change of the
    // shared forms: a refused save keeps the old size where it was.
    if (b.renameEdited(remembered_) != 0) {
        setModeWithCaption(deleteMode);
        return;
    }
    ask(window(), 11010, 11011, MB_ICONHAND);
}

void GCustomSizeNameControl::deleteSize()
{
    // The default name takes the place of the deleted one. The mode is not touched here; load()
    // moves from delete to save mode when it finds the edited size unsaved.
    sizeBinding().deleteEdited();
    newName();
}
