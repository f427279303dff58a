#pragma once
// Value wrappers of a dialog's combo box and list box items: {dialog, id},
// unattached until attach. Both kinds answer the same operations through
// their own messages.

#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>

struct HWND__;

/// What a combo box and a list box share; the messages are the kind's.
class GListControl {
public:
    /// The kind's message numbers, and whether its item data compare as
    /// signed 16-bit values.
    struct Messages {
        std::uint32_t resetContent, deleteString, getCurSel, setCurSel, getItemData, setItemData, getCount,
            addString, getTextLen, getText;
        bool sixteenBitData;
    };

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
    /// The first item whose data equals the value (as the kind compares
    /// them) is selected; whether one was.
    bool selectByData(std::int32_t value);
    bool containsData(std::int32_t value);
    /// -1 when nothing is selected.
    std::intptr_t selectedData();
    bool selectedText(RWCString& text);
    /// The selected item's text as the control holds it.
    bool selectedText(RWWString& text);
    /// The edit field's text; false when empty or unreadable.
    bool text(RWCString& text);

protected:
    explicit GListControl(const Messages& messages) noexcept : messages_(messages) {}

    std::intptr_t send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    bool itemText(int index, RWWString& text);
    /// The first item whose text equals the text exactly, or -1.
    int findText(const RWWString& text);
    int findData(std::int32_t value);

private:
    const Messages& messages_;
    HWND__* dialog_ = nullptr;
    std::uint16_t id_ = 0;
};

class GComboBox : public GListControl {
public:
    GComboBox() noexcept;
    /// The first item whose text equals the text exactly.
    bool selectByText(const RWCString& text);
    bool selectByText(const RWWString& text);
};

/// Item data compare as signed 16-bit values.
class GListBox : public GListControl {
public:
    GListBox() noexcept;
    bool selectByText(const RWWString& text);
    /// Deletes the first item whose text equals the text exactly.
    bool removeByText(const RWWString& text);
};
