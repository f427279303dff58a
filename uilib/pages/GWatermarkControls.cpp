/*
 * Moves watermark settings between dialog items and the bindings: init and load fill the items,
 * onMessage turns notifications into binding writes, and updateState greys what cannot be used.
 * The selection combo and the picture work on the selected name in the settings. The list, font,
 * size and angle controls work on the edit buffer that the session's GWatermarkBinding objects
 * share, so an edit made in one is seen by the others. That buffer reaches the definition list
 * only through commitEdit, which the edit button calls on OK and the list control calls before New
 * or another choice. beginEdit has to load the buffer before the edit dialog runs.
 */
#include "GWatermarkControls.h"

#include "GNumberField.h"

#include "GLayoutPreview.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "GStringConversion.h"

#include "winshim/gdi.h"
#include "winshim/user.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

RWWString resourceText(std::uint16_t id)
{
    RWWString text;
    loadResourceString(id, text);
    return text;
}

RWCString narrowResourceText(std::uint16_t id)
{
    RWCString narrow;
    toNarrowString(resourceText(id), narrow);
    return narrow;
}

// For names and texts. A definition's face must go through GWatermarkBinding::widenFace instead,
// because its bytes are in the code page of its own character set.
RWWString widened(const RWCString& narrow)
{
    RWWString wide;
    toWideString(narrow, wide);
    return wide;
}

// An exact comparison of length and bytes, so case counts and an embedded null does not end it.
bool same(const RWCString& a, const RWCString& b)
{
    return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
}

/// The item's text, at most `limit` characters.
RWCString itemText(HWND dialog, int id, int limit)
{
    // One element more than `limit` leaves room for the terminator that GetDlgItemTextW writes and
    // leaves out of its count. An empty item gives an empty string.
    std::vector<char16_t> buffer(static_cast<std::size_t>(limit) + 1, u'\0');
    const UINT n = GetDlgItemTextW(dialog, id, buffer.data(), limit + 1);
    RWCString narrow;
    toNarrowString(RWWString(buffer.data(), n), narrow);
    return narrow;
}

// True while the buffer holds something that the list does not have yet. These are the three
// states in which commitEdit does its work; states 0 and 3 have nothing to commit.
bool isEditing(std::int16_t state)
{
    return state == GWatermarkBinding::newUntyped || state == GWatermarkBinding::newTyped ||
           state == GWatermarkBinding::existingChanged;
}

// String ids that also serve as item data, so the box's data can be handed to the setters without
// a lookup. The counts in the fill methods (9, 7 and 4) must follow the lengths of these tables.
const std::uint16_t kShades[] = {11089, 11090, 11091, 11092, 11093, 11094, 11095, 11096, 11097};
// The first entry must stay first: it is the one colour offered without colour support, and its
// text is what drawColourItem uses for unknown item data.
const std::uint16_t kColours[] = {11067, 11083, 11084, 11085, 11086, 11087, 11088};
const std::uint16_t kStyles[] = {11061, 11062, 11063, 11064};

} // namespace

// ---- GWatermarkSelectionControl -------------------------------------------------------------

GWatermarkSelectionControl::GWatermarkSelectionControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GWatermarkSelectionBinding(session), table)
{
}

void GWatermarkSelectionControl::init()
{
    combo_.attach(window(), controlId(0));
    fill();
}

// Puts the no-watermark text at index 0, where load falls back to it. Definitions with an empty
// name are left out, so a combo index is not necessarily a position in the settings' list.
void GWatermarkSelectionControl::fill()
{
    GWatermarkSelectionBinding& b = selectionBinding();
    combo_.resetContent();
    combo_.addItem(resourceText(GWatermarkBinding::noWatermarkText), 0);
    b.resetIteration();
    RWCString name;
    std::intptr_t data = 1;
    while (b.nextName(name))
        if (name.length() != 0)
            combo_.addItem(widened(name), data++);
}

void GWatermarkSelectionControl::load(bool force)
{
    GWatermarkSelectionBinding& b = selectionBinding();
    if (force || b.listChanged())
        fill();
    if (!force && !b.selectionChanged())
        return;
    // The answer of selectedName can be ignored. A selection whose definition is gone is cleared
    // by that call, and a name that is empty or not in the box leads to item 0 here.
    RWCString name;
    b.selectedName(name);
    if (name.length() == 0 || !combo_.selectByText(name))
        combo_.select(0);
}

void GWatermarkSelectionControl::updateState()
{
    setState(binding()->state());
}

int GWatermarkSelectionControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND || LOWORD(wParam) != controlId(0) || HIWORD(wParam) != CBN_SELCHANGE)
        return 0;
    // The choice travels as text, not as item data. The binding recognises the no-watermark text
    // by comparison and then switches to mode 2 with an empty name.
    RWCString text;
    combo_.selectedText(text);
    selectionBinding().select(text);
    return 1;
}

// ---- GWatermarkEditButton -------------------------------------------------------------------

GWatermarkEditButton::GWatermarkEditButton(GSettingsSession& session, GSubDialog* dialog,
                                           const GControlTableEntry* table)
    : GOptionControl(new GWatermarkBinding(session), table), dialog_(dialog)
{
}

GWatermarkEditButton::~GWatermarkEditButton() = default;

void GWatermarkEditButton::updateState()
{
    setState(0);
    if (!watermarkBinding().noConflict())
        enableItem(0, false);
}

int GWatermarkEditButton::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND || LOWORD(wParam) != controlId(0) || HIWORD(wParam) != BN_CLICKED || !dialog_)
        return 0;
    GWatermarkBinding& b = watermarkBinding();
    // beginEdit comes before the name is remembered, because it can fill an empty list with
    // defaults and clears a selection that has no definition. What is remembered is thus the
    // selection as the dialog will find it.
    b.beginEdit();
    const RWCString remembered = b.selectedName();
    const std::intptr_t result = dialog_->run(window(), 0);
    if (result == IDOK) {
        // The controls in the dialog write only to the shared buffer, so an edit still open on OK
        // would be missing from the list without this commit. In states 0 and 3 there is nothing
        // to put there.
        if (isEditing(b.editState()))
            b.commitEdit();
    } else {
        // The dialog may have deleted or renamed the remembered definition, so its name is
        // selected again only if some definition still has it.
        if (b.definitionExists(remembered))
            b.select(remembered);
        b.setEditState(remembered.length() != 0 ? GWatermarkBinding::existingUnchanged
                                                : GWatermarkBinding::templateShown);
    }
    return 1;
}

// ---- GWatermarkListControl ------------------------------------------------------------------

GWatermarkListControl::GWatermarkListControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GWatermarkBinding(session), table)
{
}

void GWatermarkListControl::init()
{
    list_.attach(window(), controlId(0));
    // Lets onMessage answer the first loss of focus of the text field once for each
    // initialisation.
    killFocusSeen_ = false;
}

bool GWatermarkListControl::editing()
{
    return isEditing(watermarkBinding().editState());
}

// The text under which the buffer appears in the list. The template has an empty name and is shown
// as the no-watermark text.
RWWString GWatermarkListControl::shownName()
{
    const RWCString name = watermarkBinding().editedName();
    return name.length() == 0 ? resourceText(GWatermarkBinding::noWatermarkText) : widened(name);
}

// Shows the list as it would be after a commit, without writing it. With definitions A, B, C and B
// being changed to X, the box shows A, X, C; with a new definition X it shows A, B, C, X.
void GWatermarkListControl::fill()
{
    GWatermarkBinding& b = watermarkBinding();
    list_.resetContent();
    const RWWString none = resourceText(GWatermarkBinding::noWatermarkText);
    // A definition being changed keeps its place, under the name it will
    // have; a new one comes last, where committing puts it.
    const bool changing = b.editState() == GWatermarkBinding::existingChanged;
    const RWCString selected = b.selectedName();
    const RWCString edited = b.editedName();
    std::intptr_t index = 0;
    bool placed = false;
    for (const RWCString& name : b.definitionNames()) {
        // `placed` limits the replacement to the first match, so a second definition with the same
        // name keeps its own item. If no definition matches, the edited name is added at the end
        // instead.
        if (changing && !placed && name.length() != 0 && name == selected) {
            placed = true;
            if (edited.length() != 0)
                list_.addItem(widened(edited), index);
            // The index advances even when the edited name is empty and no item was added, so the
            // data of later items still counts definitions.
            ++index;
            continue;
        }
        list_.addItem(name.length() == 0 ? none : widened(name), index++);
    }
    if (editing() && !placed && edited.length() != 0)
        list_.addItem(widened(edited), index);
}

void GWatermarkListControl::selectEditedName()
{
    list_.selectByText(shownName());
}

void GWatermarkListControl::load(bool force)
{
    GWatermarkBinding& b = watermarkBinding();
    if (force || b.listChanged())
        fill();
    if (force || b.selectionChanged()) {
        selectEditedName();
        const RWWString text = widened(b.text());
        setItemTextIfChanged(window(), controlId(3), text);
    }
    // Selecting all the text and taking the focus is held back during an edit: the next key would
    // otherwise replace everything typed so far, or the focus would leave the control in use.
    if (!b.dialogStateChanged() && !editing()) {
        SendDlgItemMessageW(window(), controlId(3), EM_SETSEL, 0, -1);
        SetFocus(GetDlgItem(window(), controlId(3)));
    }
}

// Items 1, 2 and 3 are New, Delete and the text field. With a full list, New is off and the text
// field stays on only outside state 0, since typing over the template would start another
// definition.
void GWatermarkListControl::updateState()
{
    GWatermarkBinding& b = watermarkBinding();
    setState(0);
    const bool selected = b.editState() != GWatermarkBinding::templateShown;
    enableItem(2, selected);
    if (!b.checkLimit()) {
        enableItem(1, true);
        enableItem(3, true);
    } else {
        enableItem(1, false);
        enableItem(3, selected);
    }
}

// Handles each change of the text field, including those load causes by writing to it. Typed text
// goes to the buffer, and the name is derived from it, so the list can show a name that differs
// from the text when that name was taken.
int GWatermarkListControl::textChanged()
{
    GWatermarkBinding& b = watermarkBinding();
    const RWCString typed = itemText(window(), controlId(3), textLimit);
    HWND edit = GetDlgItem(window(), controlId(3));
    // Text equal to the buffer's is no edit, typically the echo of load's own write. Without this
    // test, merely showing a definition would turn state 3 into 4.
    if (same(typed, b.text())) {
        if (b.editState() != GWatermarkBinding::existingUnchanged) {
            // A new definition starts with a placeholder text; selecting it all lets the first key
            // replace it.
            if (b.editState() == GWatermarkBinding::newUntyped)
                SendMessageW(edit, EM_SETSEL, 0, -1);
            SetFocus(edit);
        }
        return 0;
    }
    // The no-watermark text is reserved, because select would read a definition of that name as
    // "none". The template's own copy of this text never gets here, as the comparison with the
    // buffer catches it first.
    if (same(typed, narrowResourceText(GWatermarkBinding::noWatermarkText))) {
        const RWWString text = resourceText(reservedText);
        const RWWString title = resourceText(caption);
        messageBox(window(), text.data(), title.data(), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The state is read before the setters run, so the transition depends on where the typing
    // began: 0 and 1 become 2, 3 becomes 4, while 2 and 4 are kept.
    const std::int16_t before = b.editState();
    b.setText(typed);
    b.setNameFromText();
    if (before == GWatermarkBinding::templateShown || before == GWatermarkBinding::newUntyped)
        b.setEditState(GWatermarkBinding::newTyped);
    else if (before == GWatermarkBinding::existingUnchanged)
        b.setEditState(GWatermarkBinding::existingChanged);
    // The name may have changed with the text, so the list is rebuilt and the edited entry
    // selected again by its new name.
    fill();
    selectEditedName();
    return 1;
}

int GWatermarkListControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND)
        return 0;
    GWatermarkBinding& b = watermarkBinding();
    const std::uint16_t id = LOWORD(wParam);
    const std::uint16_t code = HIWORD(wParam);
    if (id == controlId(2) && code == BN_CLICKED) {
        const RWWString text = resourceText(deleteQuestion);
        const RWWString title = resourceText(caption);
        if (messageBox(window(), text.data(), title.data(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
            return 0;
        // For a new definition, still absent from the list, deleteSelected removes nothing.
        // beginEdit then discards it by reloading the buffer, which shows the template since the
        // selected name is now empty.
        b.deleteSelected();
        b.setEditState(GWatermarkBinding::templateShown);
        b.beginEdit();
        load(true);
        return 1;
    }
    if (id == controlId(1) && code == BN_CLICKED) {
        // Commits a pending edit first, because the buffer is about to be reused. beginEdit is not
        // called, so the new definition starts with the face, size, colour and angle of the one
        // shown before.
        b.commitEdit();
        b.setEditState(GWatermarkBinding::newUntyped);
        b.setText(narrowResourceText(newText));
        b.setNameFromText();
        load(true);
        return 1;
    }
    if (id == controlId(0) && code == LBN_SELCHANGE) {
        // An edit whose text field is empty is dropped: without the commit, beginEdit below
        // overwrites the buffer.
        if (editing() && GetWindowTextLengthW(GetDlgItem(window(), controlId(3))) > 0)
            b.commitEdit();
        // Read after the commit but before any refill, so the box still holds the user's choice.
        // An uncommitted entry shown in the list can be chosen too, as the commit has just made it
        // a real definition.
        RWCString chosen;
        list_.selectedText(chosen);
        b.select(chosen);
        b.beginEdit();
        load(true);
        return 1;
    }
    if (id == controlId(3) && code == EN_CHANGE)
        return textChanged();
    if (id == controlId(3) && code == EN_KILLFOCUS && !killFocusSeen_) {
        killFocusSeen_ = true;
        return 1;
    }
    return 0;
}

// ---- GWatermarkFontControl ------------------------------------------------------------------

namespace {

// Called by EnumFontFamiliesW, with the control passed through `user`. Only TrueType fonts are
// taken; returning 1 in either case keeps the enumeration going.
INT addFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM user)
{
    if (font != nullptr && (fontType & TRUETYPE_FONTTYPE) != 0)
        reinterpret_cast<GWatermarkFontControl*>(user)->addFace(font->lfFaceName, font->lfCharSet);
    return 1;
}

} // namespace

GWatermarkFontControl::GWatermarkFontControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GWatermarkBinding(session), table)
{
}

// The length is bounded by LF_FACESIZE, so a name filling the whole array without a terminator is
// still read correctly. The character set becomes the item data, from which storeSelectedFace
// takes it.
void GWatermarkFontControl::addFace(const char16_t* faceName, std::uint8_t charset)
{
    std::size_t n = 0;
    while (n < LF_FACESIZE && faceName[n] != u'\0')
        ++n;
    faces_.addItem(RWWString(faceName, n), charset);
}

// The string id is both the source of the text and the item data, which lets load select by id and
// onMessage store by id.
void GWatermarkFontControl::fillWithStrings(GComboBox& combo, const std::uint16_t* ids, int count)
{
    combo.resetContent();
    for (int i = 0; i < count; ++i)
        combo.addItem(resourceText(ids[i]), ids[i]);
}

void GWatermarkFontControl::fillShades()
{
    fillWithStrings(shades_, kShades, 9);
}

void GWatermarkFontControl::fillColors()
{
    fillWithStrings(colours_, kColours, watermarkBinding().hasColor() ? 7 : 1);
}

void GWatermarkFontControl::fillStyles()
{
    fillWithStrings(styles_, kStyles, 4);
}

void GWatermarkFontControl::init()
{
    faces_.attach(window(), controlId(0));
    faces_.resetContent();
    if (HDC screen = GetDC(window())) {
        EnumFontFamiliesW(screen, nullptr, &addFontFamily, reinterpret_cast<LPARAM>(this));
        ReleaseDC(window(), screen);
    }
    shades_.attach(window(), controlId(1));
    fillShades();
    colours_.attach(window(), controlId(3));
    fillColors();
    styles_.attach(window(), controlId(2));
    fillStyles();
}

void GWatermarkFontControl::load(bool force)
{
    GWatermarkBinding& b = watermarkBinding();
    if (!force && !b.dialogStateChanged())
        return;
    // Faces are stored in the code page of their character set, not the
    // process's: compare and store them through it.
    const RWCString stored = b.face();
    // A missing or uninstalled face is replaced by Arial, or by the first face when Arial is not
    // offered. The replacement is stored at once so the buffer agrees with the box, which means
    // that loading can itself change the edited definition.
    if (stored.length() == 0 || !faces_.selectByText(GWatermarkBinding::widenFace(stored, b.charset()))) {
        if (!faces_.selectByText(RWWString(u"Arial")))
            faces_.select(0);
        // With no face to offer, the definition keeps the one it names.
        if (faces_.selectedIndex() >= 0)
            storeSelectedFace();
    }
    styles_.selectByData(b.styleId());
    shades_.selectByData(b.shadeId());
    // Without colour support the box has a single item, so that one is shown and the colour stored
    // in the definition is left as it is.
    if (b.hasColor())
        colours_.selectByData(b.colorId());
    else
        colours_.select(0);
}

// The character set is settled before the face, since it decides the code page in which the face
// is stored. Item data of -1 means the box gave none, and 1 (DEFAULT_CHARSET) is used.
void GWatermarkFontControl::storeSelectedFace()
{
    GWatermarkBinding& b = watermarkBinding();
    RWWString face;
    faces_.selectedText(face);
    const std::intptr_t data = faces_.selectedData();
    const std::int16_t charset = data == -1 ? 1 : static_cast<std::int16_t>(data);
    b.setFace(GWatermarkBinding::narrowFace(face, charset));
    b.setCharset(charset);
}

void GWatermarkFontControl::updateState()
{
    setState(binding()->state());
    // A printer without coloured watermarks offers no colour to choose.
    if (!watermarkBinding().hasColor())
        enableItem(3, false);
}

int GWatermarkFontControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // The colour box is owner-drawn. Draw requests for other items are left alone.
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item != nullptr && item->CtlID == controlId(3) && item->hDC != nullptr)
            drawColourItem(*item);
        return 0;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE)
        return 0;
    GWatermarkBinding& b = watermarkBinding();
    const std::uint16_t id = LOWORD(wParam);
    // Item order differs from screen meaning by number: 0 is the face, 1 the shade, 2 the style
    // and 3 the colour. A selection change from any other box is not handled.
    if (id == controlId(0)) {
        storeSelectedFace();
    } else if (id == controlId(1)) {
        b.setShadeFromId(static_cast<std::uint16_t>(shades_.selectedData()));
    } else if (id == controlId(3)) {
        if (b.hasColor())
            b.setColorFromId(static_cast<std::uint16_t>(colours_.selectedData()));
    } else if (id == controlId(2)) {
        b.setStyleFromId(static_cast<std::uint16_t>(styles_.selectedData()));
    } else {
        return 0;
    }
    return 1;
}

// Maps a colour string id to the colour painted beside its text. The first id of kColours, 11067,
// has no case of its own and gets the default grey.
std::uint32_t GWatermarkFontControl::swatchColour(std::uintptr_t stringId)
{
    switch (stringId) {
    case 11083: return RGB(255, 0, 0);
    case 11084: return RGB(255, 255, 0);
    case 11085: return RGB(0, 255, 0);
    case 11086: return RGB(0, 255, 255);
    case 11087: return RGB(0, 0, 255);
    case 11088: return RGB(255, 0, 255);
    default: return RGB(127, 127, 127);
    }
}

// Draws a framed swatch in the left quarter and the text in the rest. For an item 160 wide
// starting at 0, `quarter` is 40, the swatch spans 2 to 38, its frame 1 to 39, and the text starts
// at 60.
void GWatermarkFontControl::drawColourItem(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    const LONG w = r.right - r.left;
    const LONG quarter = w >> 2;
    RECT swatch{r.left + 2, r.top + 3, r.left + quarter - 2, r.bottom - 3};
    HBRUSH colour = CreateSolidBrush(swatchColour(item.itemData));
    FillRect(dc, &swatch, colour);
    // Only this brush was created here and has to be deleted; the stock brush and the system
    // colour brush below belong to the system.
    DeleteObject(colour);
    const RECT frame{swatch.left - 1, swatch.top - 1, swatch.right + 1, swatch.bottom + 1};
    FrameRect(dc, &frame, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const RECT rest{r.left + quarter, r.top, r.right, r.bottom};
    FillRect(dc, &rest, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The item data is compared at full width before it is narrowed to 16 bits, so a larger value
    // cannot turn into a valid id by truncation.
    bool known = false;
    for (std::uint16_t id : kColours)
        known = known || item.itemData == id;
    const RWWString text = resourceText(known ? static_cast<std::uint16_t>(item.itemData) : kColours[0]);
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const COLORREF ink = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const INT mode = SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, r.left + quarter + (w >> 3), r.top + 2, text.data(), static_cast<INT>(text.length()));
    // The device context belongs to the sender of WM_DRAWITEM, so mode, text colour and font are
    // put back as they were.
    SetBkMode(dc, mode);
    SetTextColor(dc, ink);
    if (font != nullptr)
        SelectObject(dc, font);
}

// ---- GWatermarkSizeControl ------------------------------------------------------------------

GWatermarkSizeControl::GWatermarkSizeControl(GSettingsSession& session, const GControlTableEntry* table)
    : GSpinEditControl(new GWatermarkBinding(session), table)
{
    // The answer can be ignored, because sizeRange sets the fallback range of 8 to 300 when the
    // capabilities have none.
    watermarkBinding().sizeRange(minimum_, maximum_);
    step_ = 1;
}

void GWatermarkSizeControl::display()
{
    char text[8];
    std::snprintf(text, sizeof text, "%hu", static_cast<unsigned short>(watermarkBinding().size()));
    setItemTextIfChanged(window(), controlId(0), widened(RWCString(text)));
}

void GWatermarkSizeControl::init()
{
    display();
    // The range 0 to 1 has nothing to do with point sizes. The size lives in the edit buffer, and
    // step changes it there by one.
    SendDlgItemMessageW(window(), controlId(1), UDM_SETRANGE, 0, MAKELPARAM(1, 0));
}

void GWatermarkSizeControl::load(bool force)
{
    if (force || watermarkBinding().dialogStateChanged())
        display();
}

void GWatermarkSizeControl::store()
{
    // Held to the printer's sizes, and said: a number outside them becomes
    // the nearer limit, anything else keeps the size there was.
    const std::int32_t high = std::max(minimum_, maximum_);
    const GNumberField::Result read =
        GNumberField::readItem(window(), controlId(0), minimum_, high, watermarkBinding().size());
    // A refused entry leaves the buffer untouched; tell then reports on the reading in either
    // case.
    if (read.reading != GNumberField::Reading::refused)
        watermarkBinding().setSize(static_cast<std::int16_t>(read.value));
    GNumberField::tell(window(), read, GNumberField::watermarkSizeNameId, minimum_, high);
}

void GWatermarkSizeControl::updateState()
{
    setState(binding()->state());
}

// Stores the typed number first, so with 12 in the buffer and 20 typed, a step up gives 21 and not
// 13. A delta below 1 counts as a step down.
void GWatermarkSizeControl::step(int delta)
{
    store();
    const int size = watermarkBinding().size() + (delta >= 1 ? 1 : -1);
    // The sum is an int, so it cannot overflow before the clamp; in the range 8 to 300, a step up
    // from 300 gives 301 and is held at 300. The upper bound is raised to the minimum if needed,
    // since std::clamp requires ordered bounds.
    watermarkBinding().setSize(static_cast<std::int16_t>(std::clamp<int>(size, minimum_, std::max(minimum_, maximum_))));
    display();
}

int GWatermarkSizeControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_VSCROLL && (LOWORD(wParam) == SB_LINEUP || LOWORD(wParam) == SB_LINEDOWN)) {
        step(LOWORD(wParam) == SB_LINEUP ? 1 : -1);
        return 1;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == controlId(0) && HIWORD(wParam) == EN_KILLFOCUS) {
        store();
        // Shows the stored size again, which replaces a refused or corrected entry in the field.
        display();
        return 1;
    }
    return GSpinEditControl::onMessage(message, wParam, lParam);
}

// ---- GWatermarkAngleControl -----------------------------------------------------------------

GWatermarkAngleControl::GWatermarkAngleControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GWatermarkBinding(session), table), source_(std::make_unique<GLayoutPreviewSource>(session))
{
}

GWatermarkAngleControl::~GWatermarkAngleControl() = default;

bool GWatermarkAngleControl::checked(int n)
{
    return IsDlgButtonChecked(window(), controlId(n)) == BST_CHECKED;
}

// The angle for the document's current paper. `hasWidth` is false when the paper width is unknown
// or zero, and callers then must not use the angle.
std::int16_t GWatermarkAngleControl::diagonalAngle(bool& hasWidth)
{
    const GPreviewSize paper = source_->documentPaperSize();
    hasWidth = paper.width > 0;
    return static_cast<std::int16_t>(GLayoutPreviewSource::diagonalAngle(paper));
}

void GWatermarkAngleControl::init()
{
    source_->refreshResolution();
    SendDlgItemMessageW(window(), controlId(4), UDM_SETRANGE, 0, MAKELPARAM(maximumAngle, minimumAngle));
    SendDlgItemMessageW(window(), controlId(4), UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(GetDlgItem(window(), controlId(3))), 0);
}

void GWatermarkAngleControl::load(bool force)
{
    GWatermarkBinding& b = watermarkBinding();
    if (!force && !b.dialogStateChanged())
        return;
    const std::int16_t mode = b.angleMode();
    // Mode 1 is diagonal and mode 0 is horizontal; every other value counts as a custom angle,
    // although store itself writes only 4.
    const bool custom = mode != 0 && mode != 1;
    CheckDlgButton(window(), controlId(0), mode == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(window(), controlId(1), mode == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(window(), controlId(2), custom ? BST_CHECKED : BST_UNCHECKED);
    enableItem(3, custom);
    enableItem(4, custom);
    std::int16_t shown = 0;
    if (mode == 1) {
        bool hasWidth = false;
        const std::int16_t diagonal = diagonalAngle(hasWidth);
        // The diagonal is computed afresh, so it follows a change of paper since the angle was
        // stored. The stored angle is shown only when there is no paper width.
        shown = hasWidth ? diagonal : b.angle();
    } else if (custom) {
        shown = b.angle();
        SendDlgItemMessageW(window(), controlId(4), UDM_SETPOS, 0, shown);
    }
    SetDlgItemInt(window(), controlId(3), static_cast<UINT>(static_cast<std::uint16_t>(shown)), FALSE);
}

// Writes mode and angle together, so the stored angle always fits the checked button: the paper's
// diagonal for mode 1, zero for mode 0 and the typed number for mode 4.
void GWatermarkAngleControl::store()
{
    GWatermarkBinding& b = watermarkBinding();
    if (checked(0)) {
        bool hasWidth = false;
        const std::int16_t diagonal = diagonalAngle(hasWidth);
        b.setAngleMode(1);
        b.setAngle(hasWidth ? diagonal : 0);
    } else if (checked(1)) {
        b.setAngleMode(0);
        b.setAngle(0);
    } else {
        BOOL translated = FALSE;
        const UINT typed = GetDlgItemInt(window(), controlId(3), &translated, FALSE);
        b.setAngleMode(4);
        // Text that is not an unsigned number keeps the angle there was, and a number above
        // maximumAngle becomes maximumAngle. The limit is applied before the cast to 16 bits,
        // which could otherwise wrap a large number.
        b.setAngle(translated ? static_cast<std::int16_t>(std::min<UINT>(typed, maximumAngle)) : b.angle());
    }
}

void GWatermarkAngleControl::updateState()
{
    setState(binding()->state());
}

int GWatermarkAngleControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    GWatermarkBinding& b = watermarkBinding();
    if (message == WM_VSCROLL) {
        SendDlgItemMessageW(window(), controlId(3), EM_SETSEL, 0, 0);
        const LRESULT position = SendDlgItemMessageW(window(), controlId(4), UDM_GETPOS, 0, 0);
        // The position is in the low word, the high word being an error flag. Reading it as signed
        // keeps a negative position negative, so the clamp brings it to minimumAngle.
        const int angle = static_cast<std::int16_t>(LOWORD(position));
        b.setAngleMode(4);
        b.setAngle(static_cast<std::int16_t>(std::clamp<int>(angle, minimumAngle, maximumAngle)));
        load(true);
        return 1;
    }
    if (message == WM_COMMAND) {
        // The field is read only when it loses the focus. Reacting to EN_CHANGE would rewrite the
        // text during typing, and load's own write to the field would trigger another store.
        if (LOWORD(wParam) == controlId(3) && HIWORD(wParam) != EN_KILLFOCUS)
            return 0;
        store();
        load(true);
        return 1;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr || header->idFrom == controlId(3))
            return 0;
        store();
        load(true);
        return 1;
    }
    return 0;
}

// ---- GPictureControl ------------------------------------------------------------------------

int GPictureControl::onMessage(std::uint32_t message, std::uintptr_t, std::intptr_t lParam)
{
    if (message != WM_DRAWITEM)
        return 0;
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item == nullptr || item->CtlID != controlId(0) || item->itemAction != ODA_DRAWENTIRE)
        return 0;
    // The picture tells whether a watermark prints, as the list beside it does.
    RWCString selected;
    binding()->session().settingsAccessor().getString(SettingKey::watermarkSelectedName, selected);
    // An empty name selects the plain picture. The name is read from the settings at each drawing,
    // so the picture needs only a repaint to be current.
    drawPlacedBitmap(item->hwndItem, selected.isNull() ? plainPictureBitmap : pictureBitmap, pictureMask, 1, 2);
    return 0;
}

void GPictureControl::load(bool force)
{
    // Nothing is drawn here: invalidating the item makes Windows send WM_DRAWITEM, which onMessage
    // answers with the picture for the new selection.
    if ((force || binding()->session().wasChanged(SettingKey::watermarkSelectedName, nullptr)) &&
        window() != nullptr)
        if (HWND item = GetDlgItem(window(), controlId(0)))
            InvalidateRect(item, nullptr, TRUE);
}
