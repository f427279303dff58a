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
    std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
    const int read = GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    if (read <= 0)
        return false;
    text = RWWString(buffer.data(), static_cast<std::size_t>(read)).toMultiByte();
    return true;
}

} // namespace

// ---- GComboBox --------------------------------------------------------------------------

std::intptr_t GComboBox::send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return SendDlgItemMessageW(dialog_, id_, message, wParam, lParam);
}

void GComboBox::resetContent()
{
    send(CB_RESETCONTENT);
}

int GComboBox::deleteItem(int index)
{
    return static_cast<int>(send(CB_DELETESTRING, static_cast<WPARAM>(index)));
}

int GComboBox::selectedIndex()
{
    return static_cast<int>(send(CB_GETCURSEL));
}

int GComboBox::select(int index)
{
    return static_cast<int>(send(CB_SETCURSEL, static_cast<WPARAM>(index)));
}

std::intptr_t GComboBox::itemData(int index)
{
    return send(CB_GETITEMDATA, static_cast<WPARAM>(index));
}

int GComboBox::setItemData(int index, std::intptr_t data)
{
    return static_cast<int>(send(CB_SETITEMDATA, static_cast<WPARAM>(index), data));
}

int GComboBox::count()
{
    return static_cast<int>(send(CB_GETCOUNT));
}

int GComboBox::addString(const RWWString& text)
{
    return static_cast<int>(send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.data())));
}

int GComboBox::addItem(const RWWString& text, std::intptr_t data)
{
    const int index = addString(text);
    if (index < 0)
        return -1;
    setItemData(index, data);
    return index;
}

void GComboBox::setText(const RWWString& text)
{
    setItemTextIfChanged(dialog_, id_, text);
}

bool GComboBox::selectByData(std::int32_t value)
{
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (static_cast<std::int32_t>(itemData(i)) == value) {
            select(i);
            return true;
        }
    return false;
}

bool GComboBox::containsData(std::int32_t value)
{
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (static_cast<std::int32_t>(itemData(i)) == value)
            return true;
    return false;
}

bool GComboBox::itemText(int index, RWWString& text)
{
    const std::intptr_t length = send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length == CB_ERR || length < 0)
        return false;
    std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
    const std::intptr_t read = send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    if (read == CB_ERR || read < 0)
        return false;
    text = RWWString(buffer.data(), static_cast<std::size_t>(std::min<std::intptr_t>(read, length)));
    return true;
}

bool GComboBox::selectByText(const RWCString& text)
{
    const RWWString wide(text.data(), RWWString::multiByte);
    RWWString item;
    for (int i = 0; itemText(i, item); ++i)
        if (item == wide) {
            select(i);
            return true;
        }
    return false;
}

std::intptr_t GComboBox::selectedData()
{
    const int index = selectedIndex();
    return index < 0 ? -1 : itemData(index);
}

bool GComboBox::selectedText(RWCString& text)
{
    const int index = selectedIndex();
    RWWString item;
    if (index < 0 || !itemText(index, item))
        return false;
    text = item.toMultiByte();
    return true;
}

bool GComboBox::text(RWCString& text)
{
    return windowText(GetDlgItem(dialog_, id_), text);
}

// ---- GListBox ---------------------------------------------------------------------------

std::intptr_t GListBox::send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return SendDlgItemMessageW(dialog_, id_, message, wParam, lParam);
}

void GListBox::resetContent()
{
    send(LB_RESETCONTENT);
}

int GListBox::deleteItem(int index)
{
    return static_cast<int>(send(LB_DELETESTRING, static_cast<WPARAM>(index)));
}

int GListBox::selectedIndex()
{
    return static_cast<int>(send(LB_GETCURSEL));
}

int GListBox::select(int index)
{
    return static_cast<int>(send(LB_SETCURSEL, static_cast<WPARAM>(index)));
}

std::intptr_t GListBox::itemData(int index)
{
    return send(LB_GETITEMDATA, static_cast<WPARAM>(index));
}

int GListBox::setItemData(int index, std::intptr_t data)
{
    return static_cast<int>(send(LB_SETITEMDATA, static_cast<WPARAM>(index), data));
}

int GListBox::count()
{
    return static_cast<int>(send(LB_GETCOUNT));
}

int GListBox::addString(const RWWString& text)
{
    return static_cast<int>(send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.data())));
}

int GListBox::addItem(const RWWString& text, std::intptr_t data)
{
    const int index = addString(text);
    if (index < 0)
        return -1;
    setItemData(index, data);
    return index;
}

void GListBox::setText(const RWWString& text)
{
    setItemTextIfChanged(dialog_, id_, text);
}

bool GListBox::selectByData(std::int32_t value)
{
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (static_cast<std::int16_t>(itemData(i)) == static_cast<std::int16_t>(value)) {
            select(i);
            return true;
        }
    return false;
}

bool GListBox::containsData(std::int32_t value)
{
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (static_cast<std::int16_t>(itemData(i)) == static_cast<std::int16_t>(value))
            return true;
    return false;
}

bool GListBox::itemText(int index, RWWString& text)
{
    const std::intptr_t length = send(LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length == LB_ERR || length < 0)
        return false;
    std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
    const std::intptr_t read = send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    if (read == LB_ERR || read < 0)
        return false;
    text = RWWString(buffer.data(), static_cast<std::size_t>(std::min<std::intptr_t>(read, length)));
    return true;
}

int GListBox::findText(const RWWString& text)
{
    RWWString item;
    for (int i = 0; itemText(i, item); ++i)
        if (item == text)
            return i;
    return -1;
}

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

std::intptr_t GListBox::selectedData()
{
    const int index = selectedIndex();
    return index < 0 ? -1 : itemData(index);
}

bool GListBox::selectedText(RWCString& text)
{
    const int index = selectedIndex();
    RWWString item;
    if (index < 0 || !itemText(index, item))
        return false;
    text = item.toMultiByte();
    return true;
}

bool GListBox::text(RWCString& text)
{
    return windowText(GetDlgItem(dialog_, id_), text);
}
