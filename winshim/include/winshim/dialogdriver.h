#pragma once
// Acting on a dialog as its user would, for tests. Each action delivers to
// the dialog procedure exactly what Windows sends when a person does it;
// a missing, hidden or disabled item refuses the action (false, and an
// entry in winshim::ui::incidents), which is how a test sees a control the
// program should have disabled. Reads go through the same window state the
// program sees.

#include "winshim/propsheet.h"
#include "winshim/uicontrol.h"

#include <string>
#include <vector>

namespace winshim {

class DialogDriver {
public:
    explicit DialogDriver(HWND dialog);

    HWND window() const { return dialog_; }
    /// The item's window, or null.
    HWND item(INT id) const;

    // ---- Acts ----------------------------------------------------------------------
    /// A button: BN_CLICKED (an auto check box toggles first, an auto radio
    /// button checks itself and clears the rest of its group). A static with
    /// SS_NOTIFY: STN_CLICKED.
    [[nodiscard]] bool click(INT id);
    /// A combo box or list box entry: selection (and the combo text), then
    /// CBN_SELCHANGE, or LBN_SELCHANGE from a list box with LBS_NOTIFY. In a
    /// multiple-selection list the entry's selection toggles. On a strip of
    /// tabs (an item answering TCM_GETITEMCOUNT): the mouse onto the tab and
    /// a click, refused when the strip does not then show that tab.
    [[nodiscard]] bool select(INT id, INT index);
    /// The first entry (or tab) whose text is `text` exactly.
    [[nodiscard]] bool selectText(INT id, std::u16string_view text);
    /// A list box entry double-clicked: selected, then LBN_DBLCLK.
    [[nodiscard]] bool doubleClick(INT id, INT index);
    /// Text typed over an edit (EN_CHANGE; cut at its limit) or the edit field
    /// of an editable combo box (CBN_EDITCHANGE).
    [[nodiscard]] bool type(INT id, std::u16string_view text);
    /// The focus moves to the item (see SetFocus for what is sent).
    [[nodiscard]] bool focus(INT id);
    /// The focus leaves the item for the dialog.
    [[nodiscard]] bool leave(INT id);
    /// An up-down arrow: UDN_DELTAPOS; unless the dialog answers non-zero,
    /// the position moves (kept in range) and WM_VSCROLL (WM_HSCROLL for a
    /// horizontal one) with SB_THUMBPOSITION and then SB_ENDSCROLL follows.
    [[nodiscard]] bool spin(INT id, INT delta);
    /// A scroll bar: WM_VSCROLL or WM_HSCROLL with the code and position.
    [[nodiscard]] bool scroll(INT id, INT code, INT position = 0);
    /// F1 on the item: WM_HELP with its HELPINFO.
    [[nodiscard]] bool help(INT id);
    /// A right click on the item: WM_CONTEXTMENU.
    [[nodiscard]] bool contextMenu(INT id);
    /// A mouse message to the dialog at a point of its client area (where
    /// Windows sends it over statics, group boxes and disabled items).
    [[nodiscard]] bool mouse(UINT message, INT x, INT y, WPARAM keys = 0);
    /// A mouse message to the item's own procedure (a control that handles
    /// the mouse itself, possibly through a replaced procedure), at a point
    /// of the item's client area.
    [[nodiscard]] bool mouseOn(INT id, UINT message, INT x, INT y, WPARAM keys = 0);
    /// A key pressed while the item has the focus: the focus moves to it,
    /// then WM_KEYDOWN and WM_KEYUP reach its procedure.
    [[nodiscard]] bool key(INT id, UINT virtualKey);
    /// The mouse over the item: WM_SETCURSOR to the dialog; when that answers
    /// 0 the item's class cursor (if any) is set.
    [[nodiscard]] bool setCursorOver(INT id);
    /// An owner-drawn item asked to draw: WM_DRAWITEM.
    [[nodiscard]] bool drawItem(INT id, UINT action = ODA_DRAWENTIRE, UINT state = 0, UINT entry = 0);
    /// Moves the desktop's clock (timers fire).
    void advance(DWORD milliseconds);

    // ---- Reads ---------------------------------------------------------------------
    std::u16string text(INT id) const;
    std::u16string caption() const;
    bool exists(INT id) const;
    bool visible(INT id) const;
    bool enabled(INT id) const;
    UINT checked(INT id) const;
    std::vector<std::u16string> items(INT id) const;
    std::vector<LONG> itemData(INT id) const;
    /// Current entry (−1: none); in a multiple-selection list, the first selected.
    INT selection(INT id) const;
    std::vector<INT> selections(INT id) const;
    /// DM_GETDEFID's id.
    INT defaultButton() const;
    /// The button kind bits (BS_PUSHBUTTON, BS_DEFPUSHBUTTON, ...).
    UINT buttonStyle(INT id) const;
    /// In the dialog's client pixels.
    RECT rect(INT id) const;
    /// The up-down position, or the scroll bar's.
    INT position(INT id) const;
    /// The desktop's current cursor, named as in winshim::ui::cursorLog.
    std::string cursor() const;
    /// Whether the dialog still exists.
    bool open() const;
    /// One line for the dialog, then one an item:
    ///     dialog 3000 "Finishing" 378x327
    ///       1011 combobox "Letter" sel=1 items=[A4|Letter]
    ///       1012 checkbox hidden disabled "Staple" checked
    ///       2010 ownerdrawbutton "" sel=0 tabs=[First page|Other pages]
    std::string dump() const;

private:
    bool refuse(const char* act, INT id, const char* why) const;
    bool selectTab(INT id, INT index);
    HWND usable(const char* act, INT id) const;

    HWND dialog_;
};

/// A running property sheet, handed to the test's sheet handler.
class PropertySheet {
public:
    explicit PropertySheet(HANDLE sheet) : sheet_(sheet) {}

    /// Pages added.
    INT pageCount() const;
    /// The page shown (−1 before any).
    INT current() const;
    /// Shows page i: PSN_KILLACTIVE to the current one (a non-zero
    /// DWLP_MSGRESULT keeps it), makes page i if needed, PSN_SETACTIVE.
    [[nodiscard]] bool show(INT index);
    /// The page's dialog (made and shown first if needed).
    DialogDriver page(INT index);
    /// OK: PSN_KILLACTIVE to the current page, PSN_APPLY to every page made;
    /// false (sheet still open) when one refuses, else closed.
    [[nodiscard]] bool ok();
    /// Cancel: PSN_RESET to every page made, then closed.
    void cancel();
    /// The Help button: PSN_HELP to the current page; refused (false, and
    /// recorded) for a page without PSP_HASHELP, whose sheet shows no button.
    [[nodiscard]] bool help();
    /// Whether the sheet is still open.
    bool open() const;
    HANDLE handle() const { return sheet_; }

private:
    HANDLE sheet_;
};

} // namespace winshim
