/*
 * Drives combo boxes and list boxes through window messages, with one message table per kind
 * behind a shared set of operations. Calls address the item by dialog handle and id, so attach
 * must come first; the contents are not cached, and queries ask the control again. The selection
 * helpers build on two searches, by item data and by text, that walk the entries from index 0 and
 * yield -1 when none matches.
 */
#include "GListControls.h"

#include "GUiHelpers.h"

#include "winshim/user.h"

#include <algorithm>
#include <vector>

namespace {

/// The window text of `window`; false when it cannot be read or is empty.
bool windowText(HWND window, RWCString& text)
{
    if (window == nullptr)
        return false;
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return false;
    // The length excludes the terminating null, which GetWindowTextW writes too, hence one more
    // element.
    std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
    const int read = GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    if (read <= 0)
        return false;
    text = RWWString(buffer.data(), static_cast<std::size_t>(read)).toMultiByte();
    return true;
}

// Values are matched to the Messages fields by position, so the order here must follow the struct.
// The control keeps only a reference to the table, which works because the table has static
// storage.
constexpr GListControl::Messages comboMessages{CB_RESETCONTENT, CB_DELETESTRING, CB_GETCURSEL,   CB_SETCURSEL,
                                               CB_GETITEMDATA,  CB_SETITEMDATA,  CB_GETCOUNT,    CB_ADDSTRING,
                                               CB_GETLBTEXTLEN, CB_GETLBTEXT,    false};
constexpr GListControl::Messages listMessages{LB_RESETCONTENT, LB_DELETESTRING, LB_GETCURSEL, LB_SETCURSEL,
                                              LB_GETITEMDATA,  LB_SETITEMDATA,  LB_GETCOUNT,  LB_ADDSTRING,
                                              LB_GETTEXTLEN,   LB_GETTEXT,      true};

} // namespace

// ---- GListControl -----------------------------------------------------------------------

std::intptr_t GListControl::send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return SendDlgItemMessageW(dialog_, id_, message, wParam, lParam);
}

void GListControl::resetContent()
{
    send(messages_.resetContent);
}

int GListControl::deleteItem(int index)
{
    // Later entries move down by one, so indexes obtained before the call are stale.
    return static_cast<int>(send(messages_.deleteString, static_cast<WPARAM>(index)));
}

int GListControl::selectedIndex()
{
    return static_cast<int>(send(messages_.getCurSel));
}

int GListControl::select(int index)
{
    // An index of -1 removes the selection, and a combo box then answers CB_ERR although nothing
    // failed. The message causes no selection-change notification to the dialog.
    return static_cast<int>(send(messages_.setCurSel, static_cast<WPARAM>(index)));
}

std::intptr_t GListControl::itemData(int index)
{
    return send(messages_.getItemData, static_cast<WPARAM>(index));
}

int GListControl::setItemData(int index, std::intptr_t data)
{
    return static_cast<int>(send(messages_.setItemData, static_cast<WPARAM>(index), data));
}

int GListControl::count()
{
    return static_cast<int>(send(messages_.getCount));
}

int GListControl::addString(const RWWString& text)
{
    return static_cast<int>(send(messages_.addString, 0, reinterpret_cast<LPARAM>(text.data())));
}

int GListControl::addItem(const RWWString& text, std::intptr_t data)
{
    // A sorted control may insert the entry anywhere, so the data goes to the index the control
    // reports. Errors are negative (CB_ERR is -1, CB_ERRSPACE is -2) and become -1.
    const int index = addString(text);
    if (index < 0)
        return -1;
    setItemData(index, data);
    return index;
}

void GListControl::setText(const RWWString& text)
{
    setItemTextIfChanged(dialog_, id_, text);
}

int GListControl::findData(std::int32_t value)
{
    const int n = count();
    for (int i = 0; i < n; ++i) {
        const std::intptr_t data = itemData(i);
        // List box data are cut to their low 16 bits on both sides: 65535 finds an item holding
        // -1, and 65537 finds one holding 1. A combo box compares 32 bits, so there 65535 and -1
        // differ.
        if (messages_.sixteenBitData ? static_cast<std::int16_t>(data) == static_cast<std::int16_t>(value)
                                     : static_cast<std::int32_t>(data) == value)
            return i;
    }
    return -1;
}

bool GListControl::selectByData(std::int32_t value)
{
    const int index = findData(value);
    if (index < 0)
        return false;
    select(index);
    return true;
}

bool GListControl::containsData(std::int32_t value)
{
    return findData(value) >= 0;
}

bool GListControl::itemText(int index, RWWString& text)
{
    // CB_ERR and LB_ERR are both -1.
    const std::intptr_t length = send(messages_.getTextLen, static_cast<WPARAM>(index));
    if (length < 0)
        return false;
    std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
    const std::intptr_t read = send(messages_.getText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    if (read < 0)
        return false;
    // The length message may report more than is then copied, so the smaller of the two lengths is
    // used and the zero padding stays out of the text.
    text = RWWString(buffer.data(), static_cast<std::size_t>(std::min<std::intptr_t>(read, length)));
    return true;
}

int GListControl::findText(const RWWString& text)
{
    // Bounded by the count: a missing item answers 0 to every message, and
    // a length of 0 would read as an empty entry without end.
    RWWString item;
    const int entries = count();
    for (int i = 0; i < entries && itemText(i, item); ++i)
        if (item == text)
            return i;
    return -1;
}

std::intptr_t GListControl::selectedData()
{
    const int index = selectedIndex();
    return index < 0 ? -1 : itemData(index);
}

bool GListControl::selectedText(RWCString& text)
{
    const int index = selectedIndex();
    RWWString item;
    if (index < 0 || !itemText(index, item))
        return false;
    text = item.toMultiByte();
    return true;
}

bool GListControl::selectedText(RWWString& text)
{
    const int index = selectedIndex();
    return index >= 0 && itemText(index, text);
}

bool GListControl::text(RWCString& text)
{
    // Reads the control's window text, so on an editable combo box it yields what was typed even
    // when no entry is selected, unlike selectedText.
    return windowText(GetDlgItem(dialog_, id_), text);
}

// ---- GComboBox and GListBox -------------------------------------------------------------

GComboBox::GComboBox() noexcept : GListControl(comboMessages) {}

bool GComboBox::selectByText(const RWCString& text)
{
    // Converted to wide text first, since entries are compared in the form the control returns
    // them.
    const int index = findText(RWWString(text.data(), RWWString::multiByte));
    if (index < 0)
        return false;
    select(index);
    return true;
}

bool GComboBox::selectByText(const RWWString& text)
{
    const int index = findText(text);
    if (index < 0)
        return false;
    select(index);
    return true;
}

GListBox::GListBox() noexcept : GListControl(listMessages) {}

bool GListBox::selectByText(const RWWString& text)
{
    const int index = findText(text);
    if (index < 0)
        return false;
    select(index);
    return true;
}

bool GListBox::removeByText(const RWWString& text)
{
    const int index = findText(text);
    if (index < 0)
        return false;
    deleteItem(index);
    return true;
}
