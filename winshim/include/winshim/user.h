#pragma once
// The window layer of the Windows stand-in: windows, dialogs and their
// controls, messages, focus, cursors, timers, message boxes, help and
// program start, with no display. Every window is an object of one
// in-process desktop (one thread uses it); tests act on it as a user would
// through winshim/dialogdriver.h and read what it recorded through
// winshim/uicontrol.h.
//
// A handle holds a slot and a generation, so a handle kept past
// DestroyWindow is told from a live one: every call given it fails
// (ERROR_INVALID_WINDOW_HANDLE) and is recorded (winshim::ui::staleCalls).
//
// Controls notify their dialog only when the user acts (the driver); a
// program that sets them (CB_SETCURSEL, WM_SETTEXT, BM_SETCHECK) gets no
// notification back. Focus changes notify however they come, as on Windows.

#include "winshim/kernel.h"

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using ATOM = WORD;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);

#define MAKEWORD(low, high) static_cast<WORD>((static_cast<unsigned>(low) & 0xFF) | ((static_cast<unsigned>(high) & 0xFF) << 8))
#define MAKELONG(low, high) static_cast<LONG>((static_cast<DWORD>(low) & 0xFFFF) | ((static_cast<DWORD>(high) & 0xFFFF) << 16))
#define MAKEWPARAM(low, high) static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(low, high)))
#define MAKELPARAM(low, high) static_cast<LPARAM>(MAKELONG(low, high))
#define LOWORD(value) static_cast<WORD>(static_cast<std::uintptr_t>(value) & 0xFFFF)
#define HIWORD(value) static_cast<WORD>((static_cast<std::uintptr_t>(value) >> 16) & 0xFFFF)
/// A 16-bit resource id in place of a resource name.
#define MAKEINTRESOURCEW(id) reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)))
#define IS_INTRESOURCE(name) ((reinterpret_cast<std::uintptr_t>(name) >> 16) == 0)

#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// ---- Messages ------------------------------------------------------------------------

#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_SHOWWINDOW 0x0018u
#define WM_SETCURSOR 0x0020u
#define WM_DRAWITEM 0x002Bu
#define WM_NOTIFY 0x004Eu
#define WM_HELP 0x0053u
#define WM_CONTEXTMENU 0x007Bu
#define WM_GETDLGCODE 0x0087u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_TIMER 0x0113u
#define WM_HSCROLL 0x0114u
#define WM_VSCROLL 0x0115u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_USER 0x0400u

#define HTCLIENT 1

// Virtual keys and the dialog codes of WM_GETDLGCODE.
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTCHARS 0x0080

// Dialog answers (also the ids of the standard buttons).
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// ---- Window styles and slots ---------------------------------------------------------

#define WS_TABSTOP 0x00010000u
#define WS_GROUP 0x00020000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_DISABLED 0x08000000u
#define WS_VISIBLE 0x10000000u
#define WS_CHILD 0x40000000u
#define WS_POPUP 0x80000000u

// Button styles (the low four bits are the kind).
#define BS_PUSHBUTTON 0x0u
#define BS_DEFPUSHBUTTON 0x1u
#define BS_CHECKBOX 0x2u
#define BS_AUTOCHECKBOX 0x3u
#define BS_RADIOBUTTON 0x4u
#define BS_3STATE 0x5u
#define BS_AUTO3STATE 0x6u
#define BS_GROUPBOX 0x7u
#define BS_AUTORADIOBUTTON 0x9u
#define BS_OWNERDRAW 0xBu
#define BS_TYPEMASK 0xFu
#define BS_NOTIFY 0x4000u
// Static styles.
#define SS_LEFT 0x0u
#define SS_OWNERDRAW 0xDu
#define SS_TYPEMASK 0x1Fu
#define SS_NOTIFY 0x100u
// Combo box styles (the low two bits are the kind).
#define CBS_SIMPLE 0x1u
#define CBS_DROPDOWN 0x2u
#define CBS_DROPDOWNLIST 0x3u
#define CBS_OWNERDRAWFIXED 0x10u
// List box styles.
#define LBS_NOTIFY 0x1u
#define LBS_MULTIPLESEL 0x8u
#define LBS_OWNERDRAWFIXED 0x10u
#define LBS_EXTENDEDSEL 0x800u
// Scroll bar styles.
#define SBS_HORZ 0x0u
#define SBS_VERT 0x1u
// Up-down styles.
#define UDS_SETBUDDYINT 0x2u
#define UDS_HORZ 0x40u
// Edit styles.
#define ES_NUMBER 0x2000u

/// Window slots of Get/SetWindowLongPtrW.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
/// Dialog slots: the message result, the dialog procedure and the user slot.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 4
#define DWLP_USER 8
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_USER DWLP_USER
/// Class slot of Get/SetClassLongPtrW: the cursor shown over the window.
#define GCL_HCURSOR (-12)
#define GCLP_HCURSOR GCL_HCURSOR

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

// ---- Control messages and notifications ----------------------------------------------

#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_SETSTYLE 0x00F4u
#define BM_CLICK 0x00F5u
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define STN_CLICKED 0

#define EM_GETSEL 0x00B0u
#define EM_SETSEL 0x00B1u
#define EM_LIMITTEXT 0x00C5u
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5u
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300

#define CB_ERR (-1)
#define CB_LIMITTEXT 0x0141u
#define CB_ADDSTRING 0x0143u
#define CB_DELETESTRING 0x0144u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
#define CB_INSERTSTRING 0x014Au
#define CB_RESETCONTENT 0x014Bu
#define CB_FINDSTRING 0x014Cu
#define CB_SELECTSTRING 0x014Du
#define CB_SETCURSEL 0x014Eu
#define CB_GETITEMDATA 0x0150u
#define CB_SETITEMDATA 0x0151u
#define CB_FINDSTRINGEXACT 0x0158u
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5

#define LB_ERR (-1)
#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_RESETCONTENT 0x0184u
#define LB_SETSEL 0x0185u
#define LB_SETCURSEL 0x0186u
#define LB_GETSEL 0x0187u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_SELECTSTRING 0x018Cu
#define LB_GETSELCOUNT 0x0190u
#define LB_GETSELITEMS 0x0191u
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_FINDSTRINGEXACT 0x01A2u
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
#define SIF_RANGE 0x1u
#define SIF_PAGE 0x2u
#define SIF_POS 0x4u
#define SIF_DISABLENOSCROLL 0x8u
#define SIF_TRACKPOS 0x10u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

/// Up-down control (the spinner beside an edit).
#define UDM_SETRANGE 0x0465u
#define UDM_GETRANGE 0x0466u
#define UDM_SETPOS 0x0467u
#define UDM_GETPOS 0x0468u
#define UDM_SETBUDDY 0x0469u
#define UDM_GETBUDDY 0x046Au
#define UDM_SETRANGE32 0x046Fu
#define UDM_GETRANGE32 0x0470u
#define UDM_SETPOS32 0x0471u
#define UDM_GETPOS32 0x0472u
#define UDN_DELTAPOS (-722)

/// Tab strip queries: what a strip of tabs answers about its tabs (a window
/// that is no strip answers 0 to each). TCM_GETITEMRECT fills the RECT of
/// lParam with tab wParam in the strip's client coordinates.
#define TCM_GETITEMCOUNT 0x1304u
#define TCM_GETITEMRECT 0x130Au
#define TCM_GETCURSEL 0x130Bu
#define TCM_GETITEMW 0x133Cu
#define TCIF_TEXT 0x0001u

/// Default push button of a dialog; DM_GETDEFID answers MAKELONG(id, DC_HASDEFID).
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// Owner drawing.
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x1u
#define ODA_SELECT 0x2u
#define ODA_FOCUS 0x4u
#define ODS_SELECTED 0x1u
#define ODS_GRAYED 0x2u
#define ODS_DISABLED 0x4u
#define ODS_CHECKED 0x8u
#define ODS_FOCUS 0x10u
#define ODS_COMBOBOXEDIT 0x1000u

// ---- Records -------------------------------------------------------------------------

/// The head of every WM_NOTIFY.
struct NMHDR {
    HWND hwndFrom; ///< the control that notifies
    UINT_PTR idFrom; ///< its id
    INT code;      ///< the notification (negative codes)
};
/// UDN_DELTAPOS: the position before the step and the step asked.
struct NMUPDOWN {
    NMHDR hdr;
    INT iPos;   ///< current position
    INT iDelta; ///< proposed change
};
/// TCM_GETITEMW: the tab's label into pszText (cchTextMax characters with the NUL).
struct TCITEMW {
    UINT mask;        ///< TCIF_TEXT
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;   ///< the caller's buffer
    INT cchTextMax;   ///< its size in characters
    INT iImage;
    LPARAM lParam;
};
#define HELPINFO_WINDOW 1
/// WM_HELP: the item help was asked on.
struct HELPINFO {
    UINT cbSize;          ///< sizeof(HELPINFO)
    INT iContextType;     ///< HELPINFO_WINDOW
    INT iCtrlId;          ///< the item's id
    HANDLE hItemHandle;   ///< the item's window
    DWORD_PTR dwContextId;        ///< help context of the window (0)
    POINT MousePos;       ///< screen point (the item's centre)
};
/// WM_DRAWITEM: what to draw and where.
struct DRAWITEMSTRUCT {
    UINT CtlType;    ///< ODT_*
    UINT CtlID;      ///< item id
    UINT itemID;     ///< list entry (0 for a button or static)
    UINT itemAction; ///< ODA_*
    UINT itemState;  ///< ODS_*
    HWND hwndItem;   ///< the item
    HDC hDC;         ///< its drawing surface (null while the window layer has none)
    RECT rcItem;     ///< the item's client rectangle
    ULONG_PTR itemData; ///< the entry's data
};
/// Scroll bar state (SetScrollInfo and SBM_SETSCROLLINFO).
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask; ///< SIF_*
    INT nMin;
    INT nMax;
    UINT nPage;
    INT nPos;
    INT nTrackPos;
};
/// Position of a window (its parent's client coordinates for a child).
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
/// BeginPaint's answer.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// ---- Windows -------------------------------------------------------------------------

/// Delivers at once through the window's procedure (a dialog's answers what
/// its dialog procedure answers; a control its built-in behaviour, or the
/// procedure that replaced it). 0 with 1400 for a dead handle.
WINSHIM_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// As SendMessageW: nothing is queued on this desktop.
WINSHIM_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Calls a procedure answered by GetWindowLongPtrW(GWLP_WNDPROC).
WINSHIM_API LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// What a window procedure passes on: nothing happens, 0.
WINSHIM_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Ids from 0xC000 for names (without case), the same for the whole process.
WINSHIM_API UINT RegisterWindowMessageW(LPCWSTR name);
/// A top-level window by class (without case) and, unless null, title.
WINSHIM_API HWND FindWindowW(LPCWSTR className, LPCWSTR title);
/// Sends WM_DESTROY to the window, then to its children, and frees them.
WINSHIM_API BOOL DestroyWindow(HWND window);
WINSHIM_API BOOL IsWindow(HWND window);
WINSHIM_API HWND GetParent(HWND window);
WINSHIM_API HWND GetDlgItem(HWND dialog, INT id);
WINSHIM_API INT GetDlgCtrlID(HWND window);
WINSHIM_API LRESULT SendDlgItemMessageW(HWND dialog, INT id, UINT message, WPARAM wParam, LPARAM lParam);
WINSHIM_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
WINSHIM_API INT GetWindowTextW(HWND window, LPWSTR buffer, INT size);
WINSHIM_API INT GetWindowTextLengthW(HWND window);
WINSHIM_API BOOL SetDlgItemTextW(HWND dialog, INT id, LPCWSTR text);
WINSHIM_API UINT GetDlgItemTextW(HWND dialog, INT id, LPWSTR buffer, INT size);
/// Decimal text; `translated` is FALSE for text that is not a number in range.
WINSHIM_API UINT GetDlgItemInt(HWND dialog, INT id, BOOL* translated, BOOL isSigned);
WINSHIM_API BOOL SetDlgItemInt(HWND dialog, INT id, UINT value, BOOL isSigned);
/// Answers whether the window was visible before.
WINSHIM_API BOOL ShowWindow(HWND window, INT command);
/// Answers whether the window was disabled before.
WINSHIM_API BOOL EnableWindow(HWND window, BOOL enable);
/// Visible only when the window and all its ancestors are.
WINSHIM_API BOOL IsWindowVisible(HWND window);
WINSHIM_API BOOL IsWindowEnabled(HWND window);
WINSHIM_API LONG_PTR GetWindowLongPtrW(HWND window, INT index);
/// Answers the old value. GWLP_WNDPROC replaces the procedure (subclassing).
WINSHIM_API LONG_PTR SetWindowLongPtrW(HWND window, INT index, LONG_PTR value);
/// Only GCL_HCURSOR; kept per window, so changing it for one item leaves
/// the other items of its kind alone.
WINSHIM_API ULONG_PTR GetClassLongPtrW(HWND window, INT index);
WINSHIM_API ULONG_PTR SetClassLongPtrW(HWND window, INT index, LONG_PTR value);
/// The child (hidden and disabled ones included) whose rectangle holds the
/// point in the parent's client coordinates, first in creation order; the
/// parent itself when none does; null outside the parent.
WINSHIM_API HWND ChildWindowFromPoint(HWND parent, POINT point);
WINSHIM_API BOOL GetClientRect(HWND window, RECT* rect);
/// In screen coordinates (a top-level window's position is its own).
WINSHIM_API BOOL GetWindowRect(HWND window, RECT* rect);
/// Between two windows' client coordinates (null: the screen). Answers the
/// move packed as MAKELONG(dx, dy).
WINSHIM_API INT MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
WINSHIM_API BOOL MoveWindow(HWND window, INT x, INT y, INT width, INT height, BOOL repaint);
WINSHIM_API BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
WINSHIM_API BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
/// Dialog units to pixels with fixed base units: x × 6 / 4, y × 12 / 8.
WINSHIM_API BOOL MapDialogRect(HWND dialog, RECT* rect);
/// Redrawing is the tests' business (DialogDriver::drawItem); these answer TRUE.
WINSHIM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
WINSHIM_API BOOL UpdateWindow(HWND window);
/// Moves the focus: WM_KILLFOCUS and WM_SETFOCUS to the two windows, whose
/// built-in procedures tell their dialogs (the kill-focus and set-focus
/// notifications of edits, combo boxes and list boxes). Answers the window
/// that had it.
WINSHIM_API HWND SetFocus(HWND window);
WINSHIM_API HWND GetFocus();
WINSHIM_API UINT IsDlgButtonChecked(HWND dialog, INT id);
WINSHIM_API BOOL CheckDlgButton(HWND dialog, INT id, UINT check);
/// Checks `check` and clears the others of first..last.
WINSHIM_API BOOL CheckRadioButton(HWND dialog, INT first, INT last, INT check);
WINSHIM_API INT SetScrollInfo(HWND window, INT bar, const SCROLLINFO* info, BOOL redraw);
WINSHIM_API BOOL GetScrollInfo(HWND window, INT bar, SCROLLINFO* info);
WINSHIM_API INT SetScrollPos(HWND window, INT bar, INT position, BOOL redraw);
WINSHIM_API INT GetScrollPos(HWND window, INT bar);

/// The window's drawing surface, when the drawing layer gives one (else null).
WINSHIM_API HDC GetDC(HWND window);
WINSHIM_API INT ReleaseDC(HWND window, HDC dc);
WINSHIM_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
WINSHIM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// ---- Dialogs -------------------------------------------------------------------------

/// A modeless dialog from the module's template (winshim/uicontrol.h,
/// resources): items placed with MapDialogRect, then WM_INITDIALOG
/// (wParam the first tab stop, else the first item; lParam `init`; a non-zero
/// answer gives that tab stop the focus). Null with 1814 for a missing
/// template.
WINSHIM_API HWND CreateDialogParamW(HINSTANCE module, LPCWSTR templateName, HWND parent, DLGPROC procedure,
                                    LPARAM init);
/// A modal dialog: created as above, then the next handler the test queued
/// for the template runs (winshim::ui::onModal); a dialog not ended by it
/// gets WM_COMMAND(IDCANCEL), and one with no handler is recorded as
/// unexpected and cancelled the same way. After EndDialog: WM_DESTROY and
/// the result. −1 for a missing template.
WINSHIM_API INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR templateName, HWND parent, DLGPROC procedure,
                                    LPARAM init);
/// Marks a modal dialog ended with `result`; it closes when its handler is done.
WINSHIM_API BOOL EndDialog(HWND dialog, INT_PTR result);
/// The dialog procedure's fallback: 0.
WINSHIM_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#define MB_OK 0x0u
#define MB_OKCANCEL 0x1u
#define MB_ABORTRETRYIGNORE 0x2u
#define MB_YESNOCANCEL 0x3u
#define MB_YESNO 0x4u
#define MB_RETRYCANCEL 0x5u
#define MB_TYPEMASK 0xFu
#define MB_ICONHAND 0x10u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x20u
#define MB_ICONEXCLAMATION 0x30u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION 0x40u
/// Recorded (winshim::ui::messageBoxes) and answered from the queue the
/// test filled; with none queued, IDOK for MB_OK, else the configured
/// default (IDOK, or IDYES for the yes/no kinds), and the entry says so.
WINSHIM_API INT MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);

// ---- Cursors and timers --------------------------------------------------------------

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_HAND MAKEINTRESOURCEW(32649)
/// A system cursor (null module) or a cursor of the module's resources;
/// null with 1814 when there is none.
WINSHIM_API HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
/// Recorded (winshim::ui::cursorLog); answers the previous cursor.
WINSHIM_API HCURSOR SetCursor(HCURSOR cursor);
WINSHIM_API HCURSOR GetCursor();
/// The mouse position in screen coordinates: where the driver's last mouse
/// act (DialogDriver::mouse, mouseOn) pointed, (0, 0) before any.
WINSHIM_API BOOL GetCursorPos(POINT* point);
WINSHIM_API BOOL SetCursorPos(INT x, INT y);
WINSHIM_API BOOL ScreenToClient(HWND window, POINT* point);
WINSHIM_API BOOL ClientToScreen(HWND window, POINT* point);

/// A timer on the desktop's clock, which moves only when a test advances it
/// (winshim::ui::advance): due timers get WM_TIMER (or their procedure) in
/// the order they fall due. A null window gets a fresh id.
WINSHIM_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
WINSHIM_API BOOL KillTimer(HWND window, UINT_PTR id);
/// The desktop's clock in milliseconds.
WINSHIM_API DWORD GetTickCount();

// ---- Help and programs ---------------------------------------------------------------

#define HELP_CONTEXT 0x1u
#define HELP_QUIT 0x2u
#define HELP_CONTENTS 0x3u
#define HELP_CONTEXTMENU 0xAu
#define HELP_FINDER 0xBu
#define HELP_WM_HELP 0xCu
/// Recorded (winshim::ui::helpCalls) with the context id (HELP_CONTEXT) or
/// the {control id, help id} pairs up to the 0 id (HELP_WM_HELP,
/// HELP_CONTEXTMENU; at most 1024 pairs are read). Nothing runs; TRUE.
WINSHIM_API BOOL WinHelpA(HWND window, LPCSTR file, UINT command, ULONG_PTR data);
/// Recorded (winshim::ui::programStarts); nothing runs. Answers 33 (started)
/// unless a test set another answer.
WINSHIM_API UINT WinExec(LPCSTR commandLine, UINT show);
