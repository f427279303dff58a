#pragma once
// The control side of the window layer, for tests and tools: resetting the
// desktop, the resources of modules, what a scripted user answers (modal
// dialogs, sheets, message boxes, file choices), the clock, and what was
// recorded. One thread uses the desktop.

#include "winshim/user.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winshim {
class DialogDriver;
class PropertySheet;
}
namespace winshim::gdi {
struct Surface;
}

namespace winshim::ui {

/// Destroys every window (without messages), empties the scripts, queues and
/// logs, and sets the clock to 0. Registered message ids and resources stay.
void reset();

/// What a window has drawn (through GetDC, BeginPaint or WM_DRAWITEM), kept
/// while the window lives; null before it first draws.
std::shared_ptr<gdi::Surface> windowSurface(HWND window);

// ---- Resources -----------------------------------------------------------------------

/// Where a resource source went wrong.
struct ResourceError {
    std::size_t line = 0; ///< 1-based line (0: the text as a whole)
    std::string message;  ///< what is wrong there
};

/// Gives a module dialog templates, cursors and a version block from a
/// resource source (the text a resource module may also export as
/// `extern "C" const char winshim_resource_source[]`, read on first use).
/// A source with an error sets nothing and answers the error.
///
/// The source, one statement a line, `#` to the line's end a comment:
///
///     dialog <id> <width> <height> ["caption"]     dialog units
///       <kind> <id> <x> <y> <width> <height> [options] ["text"]
///     cursor <id> ["name"]
///     version
///       fileversion <a>.<b>.<c>.<d>
///       productversion <a>.<b>.<c>.<d>
///       filetype app|dll|drv
///       translation <language> <code page>            (hex words)
///       value <language><code page> "<name>" "<text>"
///
/// Item kinds: pushbutton defpushbutton checkbox autocheckbox radiobutton
/// autoradiobutton auto3state groupbox ownerdrawbutton static ownerdrawstatic
/// edit combobox listbox scrollbar updown custom. Options: hidden disabled
/// group tabstop notify editable (combo box) multi (list box) vertical
/// (scroll bar) horizontal (up-down) class=<name> (custom) style=<number>.
/// Numbers are decimal or 0x hex. Bounded: 1 MiB of text, 4096 characters a
/// line, 1024 characters a text, 1024 templates, 512 items a template,
/// 256 cursors, 64 translations and 256 values.
std::optional<ResourceError> setModuleResources(HMODULE module, std::string_view source);
/// Checks a source without keeping it.
std::optional<ResourceError> checkResourceSource(std::string_view source);

/// The desktop's view of a template item, for checks such as "every item
/// the page code uses exists in its template".
struct TemplateItem {
    std::u16string kind; ///< as written in the source
    INT id = 0;
    RECT dialogUnits{};  ///< left, top, right, bottom in dialog units
    std::u16string text;
};
/// The items of a module's template, or nothing when it has none.
std::optional<std::vector<TemplateItem>> templateItems(HMODULE module, WORD templateId);

// ---- Windows outside dialogs ---------------------------------------------------------

/// A top-level window of class `className` (found by FindWindowW) whose
/// procedure gets every message sent to it; DestroyWindow ends it.
HWND createWindow(std::u16string_view className, std::u16string_view title, WNDPROC procedure);

// ---- Scripts -------------------------------------------------------------------------

/// Queues the handler for the next DialogBoxParamW of that template (first
/// in, first out per template). It acts on the open dialog; a nested modal
/// dialog runs the next handler queued for its own template.
void onModal(WORD templateId, std::function<void(DialogDriver&)> handler);
/// What happens to a modal dialog its handler left open.
enum class LeftOpen { Cancel, Record };
/// Cancel (the default): WM_COMMAND(IDCANCEL) is sent. Record: it is also
/// recorded in incidents(), so a test can fail on it.
void setModalLeftOpen(LeftOpen policy);

/// Queues the handler for the next CommonPropertySheetUIW (first in, first out).
void onSheet(std::function<void(PropertySheet&)> handler);
/// What a sheet with no handler (or left open by it) does.
enum class SheetAction { Cancel, Apply };
void setDefaultSheetAction(SheetAction action);

/// Queues the answer of the next MessageBoxW.
void answerNextMessageBox(INT answer);
/// The answer of an unqueued message box that has a choice (IDOK by
/// default; IDYES is answered for the yes/no kinds when this is IDOK).
void setDefaultMessageBoxAnswer(INT answer);

/// One file-dialog choice.
struct OpenFileChoice {
    std::u16string folder;             ///< e.g. u"C:\\fonts"
    std::vector<std::u16string> names; ///< one or more file names
    DWORD filterIndex = 1;             ///< the filter chosen (1-based)
};
/// Queues the next GetOpenFileNameW choice; nothing queued cancels it.
void answerNextOpenFile(OpenFileChoice choice);

/// The answer WinExec gives (33 unless set; 31 or less means it failed).
void setWinExecResult(UINT result);

/// One font family of the screen.
struct FontFamily {
    std::u16string faceName;
    DWORD fontType = 4; ///< 4: TrueType
    BYTE charSet = 0;   ///< 0: ANSI
};
/// The families the screen offers, in order (none by default).
void setFontFamilies(std::vector<FontFamily> families);
std::vector<FontFamily> fontFamilies();

// ---- Clock ---------------------------------------------------------------------------

/// Moves the clock on; due timers fire in the order they fall due (a timer
/// that stays due fires again; at most 100000 firings a call).
void advance(DWORD milliseconds);
DWORD now();

// ---- Records -------------------------------------------------------------------------

/// A call given the handle of a destroyed (or never made) window.
struct StaleCall {
    std::string call; ///< e.g. "GetWindowTextW"
    HWND window;
};
std::vector<StaleCall> staleCalls();

/// Events a test may want to fail on, as text: "unexpected modal 3000",
/// "modal 3000 left open", "unexpected sheet", "refused click 1011: disabled".
std::vector<std::string> incidents();

/// One MessageBoxW.
struct MessageBoxCall {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT style;
    INT answer;
    bool defaulted; ///< no answer was queued
};
std::vector<MessageBoxCall> messageBoxes();

/// One WinHelpA.
struct HelpCall {
    HWND window;
    std::string file;
    UINT command;
    ULONG_PTR context = 0;                          ///< HELP_CONTEXT's id
    std::vector<std::pair<DWORD, DWORD>> pairs;     ///< HELP_WM_HELP, HELP_CONTEXTMENU
};
std::vector<HelpCall> helpCalls();

/// One WinExec.
struct ProgramStart {
    std::string commandLine;
    UINT show;
};
std::vector<ProgramStart> programStarts();

/// One GetOpenFileNameW request, as asked.
struct OpenFileRequest {
    HWND owner;
    std::vector<std::pair<std::u16string, std::u16string>> filters;
    DWORD filterIndex;
    DWORD bufferSize;
    std::u16string initialDir;
    std::u16string title;
    std::u16string defaultExtension;
    DWORD flags;
    BOOL answer;
};
std::vector<OpenFileRequest> openFileRequests();

/// Every SetCursor, as the cursor's name: "arrow", "ibeam", "wait",
/// "cross", "hand", "cursor <id>" (a module's), or "none".
std::vector<std::string> cursorLog();
/// The name of a cursor handle, as in cursorLog.
std::string cursorName(HCURSOR cursor);

/// The sheet service's record, one line an event: "INIT 1", "HEADER flags=6
/// title=... icon=64082", "ADD page 1", "SET_RESULT page 1 1", "CREATE page 1",
/// "SETACTIVE page 1", "APPLY page 1", "RESET page 1", "DESTROY page 1",
/// "RELEASE page 1", "DESTROY", "bad call ...", with nested sheets indented.
std::vector<std::string> sheetLog();

} // namespace winshim::ui
