#pragma once
// Value wrappers of a dialog's combo box and list box items: {dialog, id},
// unattached until attach.

#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>

struct HWND__;

class GComboBox {
public:
    void attach(HWND__* dialog, std::uint16_t id) noexcept
    {
        dialog_ = dialog;
        id_ = id;
    }
    HWND__* dialog() const noexcept { return dialog_; }
    std::uint16_t id() const noexcept { return id_; }

    void resetContent();
    int deleteItem(int index);
    int selectedIndex();
    int select(int index);
    std::intptr_t itemData(int index);
    int setItemData(int index, std::intptr_t data);
    int count();
    int addString(const RWWString& text);
    /// The index, or -1.
    int addItem(const RWWString& text, std::intptr_t data);
    void setText(const RWWString& text);
    /// The first item whose 32-bit data equals the value; whether one was.
    bool selectByData(std::int32_t value);
    bool containsData(std::int32_t value);
    /// The first item whose text equals the text exactly.
    bool selectByText(const RWCString& text);
    /// -1 when nothing is selected.
    std::intptr_t selectedData();
    bool selectedText(RWCString& text);
    /// The edit field's text; false when empty or unreadable.
    bool text(RWCString& text);

private:
    std::intptr_t send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    bool itemText(int index, RWWString& text);

    HWND__* dialog_ = nullptr;
    std::uint16_t id_ = 0;
};

class GListBox {
public:
    void attach(HWND__* dialog, std::uint16_t id) noexcept
    {
        dialog_ = dialog;
        id_ = id;
    }
    HWND__* dialog() const noexcept { return dialog_; }
    std::uint16_t id() const noexcept { return id_; }

    void resetContent();
    int deleteItem(int index);
    int selectedIndex();
    int select(int index);
    std::intptr_t itemData(int index);
    int setItemData(int index, std::intptr_t data);
    int count();
    int addString(const RWWString& text);
    int addItem(const RWWString& text, std::intptr_t data);
    void setText(const RWWString& text);
    /// The item data compared as signed 16-bit values.
    bool selectByData(std::int32_t value);
    bool containsData(std::int32_t value);
    bool selectByText(const RWWString& text);
    /// Deletes the first item whose text equals the text exactly.
    bool removeByText(const RWWString& text);
    std::intptr_t selectedData();
    bool selectedText(RWCString& text);
    bool text(RWCString& text);

private:
    std::intptr_t send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    bool itemText(int index, RWWString& text);
    int findText(const RWWString& text);

    HWND__* dialog_ = nullptr;
    std::uint16_t id_ = 0;
};
