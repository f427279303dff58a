#pragma once
// The in-memory window system behind winshim/user.h: the window table with
// generation-checked handles, the desktop's focus, cursor, clock, scripts
// and records. Used by one thread.

#include "winshim/gdi.h"
#include "winshim/uicontrol.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace winshim::ui::detail {

enum class Kind { Window, Dialog, Button, Static, Edit, ComboBox, ListBox, ScrollBar, UpDown, Custom };

struct Entry {
    std::u16string text;
    LONG data = 0; // 32 bits, as on the platform the pages were written for
    bool selected = false;
};

struct ScrollState {
    INT min = 0;
    INT max = 100;
    UINT page = 0;
    INT pos = 0;
};

struct Window {
    HWND handle = nullptr;
    Kind kind = Kind::Window;
    std::u16string className;
    INT id = 0;
    HWND parent = nullptr;
    std::vector<HWND> children;
    std::u16string text;
    RECT rect{}; // the parent's client coordinates (the screen's for a top-level window)
    DWORD style = 0;
    DWORD exStyle = 0;
    bool visible = true;
    bool enabled = true;
    UINT check = BST_UNCHECKED;
    std::vector<Entry> entries;
    INT current = -1; // combo and single list selection; caret of a multiple list
    INT defId = IDOK;
    LONG_PTR msgResult = 0;
    LONG_PTR user = 0;
    LONG_PTR userData = 0;
    DLGPROC dlgProc = nullptr;
    WNDPROC proc = nullptr;
    HMODULE module = nullptr;
    WORD templateId = 0;
    HCURSOR classCursor = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    DWORD limit = 0x7FFFFFFE;
    DWORD selStart = 0;
    DWORD selEnd = 0;
    ScrollState bars[3];
    INT udLow = 0;
    INT udHigh = 100;
    INT udPos = 0;
    HWND buddy = nullptr;
    SIZE dialogUnits{}; // a template dialog's size
    std::shared_ptr<winshim::gdi::Surface> surface; // made when first drawn on
};

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    std::uint64_t due;
    TIMERPROC procedure;
    std::uint64_t order; // ties fire in the order set
};

using ModalHandler = std::function<void(DialogDriver&)>;
using SheetHandler = std::function<void(PropertySheet&)>;

struct Desktop {
    struct Slot {
        std::uint32_t generation = 0;
        std::unique_ptr<Window> window;
    };
    std::vector<Slot> slots;
    std::vector<std::unique_ptr<Window>> graveyard; // keeps callers' pointers valid until reset
    HWND focus = nullptr;
    HCURSOR cursor = nullptr;
    POINT cursorPos{0, 0}; // screen coordinates
    std::vector<Timer> timers;
    std::uint64_t clock = 0;
    std::uint64_t timerOrder = 0;
    UINT_PTR nextTimerId = 1;

    std::map<WORD, std::deque<ModalHandler>> modalScripts;
    LeftOpen leftOpen = LeftOpen::Cancel;
    std::deque<SheetHandler> sheetScripts;
    SheetAction sheetDefault = SheetAction::Cancel;
    std::deque<INT> messageBoxAnswers;
    INT messageBoxDefault = IDOK;
    std::deque<OpenFileChoice> openFileChoices;
    DWORD commDlgError = 0;
    UINT winExecResult = 33;
    std::vector<FontFamily> fonts;

    std::vector<StaleCall> stale;
    std::vector<std::string> incidents;
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<HelpCall> help;
    std::vector<ProgramStart> programs;
    std::vector<OpenFileRequest> openFiles;
    std::vector<std::string> cursors;
    std::vector<std::string> sheetLog;
    int sheetDepth = 0;
};

Desktop& desktop();

/// The live window, or null (no record).
Window* find(HWND handle);
/// The live window; a non-null handle that is not live is recorded as a
/// stale call and sets 1400.
Window* live(HWND handle, const char* call);
/// Enters a window (its handle is set) under its parent.
HWND enter(std::unique_ptr<Window> window);
/// Screen position of a window's client origin.
POINT clientOrigin(const Window& window);

/// The built-in procedures: a control's behaviour, a dialog's handling
/// around its dialog procedure.
LRESULT controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/// WM_COMMAND(MAKEWPARAM(id, code), control) to the control's parent.
void notifyParent(HWND control, WORD code);
/// The focus notifications of a control (its kill- or set-focus code, if
/// any), sent by the built-in procedure on WM_SETFOCUS and WM_KILLFOCUS.
void focusNotify(HWND control, bool gained);
/// Kind of a window as text for dumps ("combobox", ...).
std::string kindName(const Window& window);
/// UTF-16 text for the desktop's records.
std::string narrow(std::u16string_view text);

/// A dialog from a module's template, with the user slot set before
/// WM_INITDIALOG (property pages); null with 1814 without a template.
HWND createTemplateDialog(HINSTANCE module, LPCWSTR templateName, HWND parent, DLGPROC procedure, LPARAM init,
                          bool modal, LONG_PTR user, const char* call);

void recordIncident(std::string text);
void sheetRecord(std::string text);

} // namespace winshim::ui::detail
