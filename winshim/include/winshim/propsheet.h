#pragma once
// Property pages and the common property-sheet service of the Windows
// stand-in. A sheet function (PFNPROPSHEETUI) is called for INIT, adds its
// pages through the service function it is given, answers GET_INFO_HEADER;
// the sheet then runs under the test's script (winshim::ui::onSheet, with
// winshim::PropertySheet of winshim/dialogdriver.h) and ends with DESTROY.
//
// Pages live as on Windows: a page's dialog is made when it is first shown
// (PSPCB_CREATE, the dialog with the page record in DWLP_USER, then
// WM_INITDIALOG with lParam the page record); OK sends PSN_KILLACTIVE to the
// current page and PSN_APPLY to every page made; Cancel sends PSN_RESET;
// closing destroys the page dialogs (WM_DESTROY) and then calls
// PSPCB_RELEASE for every page added. CPSFUNC_SET_RESULT calls the sheet
// function with SET_RESULT at once, from inside whatever page code asked.

#include "winshim/user.h"

// ---- Property pages ------------------------------------------------------------------

#define PSP_DEFAULT 0x0u
#define PSP_USETITLE 0x8u
#define PSP_HASHELP 0x20u
#define PSP_USECALLBACK 0x80u

#define PSPCB_ADDREF 0u
#define PSPCB_RELEASE 1u
#define PSPCB_CREATE 2u

#define PSN_SETACTIVE (-200)
#define PSN_KILLACTIVE (-201)
#define PSN_APPLY (-202)
#define PSN_RESET (-203)
#define PSN_HELP (-205)
#define PSN_QUERYCANCEL (-209)
/// Answers a page leaves in DWLP_MSGRESULT: non-zero refuses leaving the
/// page (PSN_KILLACTIVE) or closing the sheet (PSN_APPLY).
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

struct PROPSHEETPAGEW;
/// Called with PSPCB_CREATE before the page's dialog is made (a zero answer
/// keeps the page from being made) and with PSPCB_RELEASE (null window)
/// when the sheet closes.
using LPFNPSPCALLBACKW = UINT (*)(HWND window, UINT message, PROPSHEETPAGEW* page);

/// One page. The service keeps its own copy (dwSize bytes, at most the
/// whole record); the copy is what the callback, DWLP_USER and
/// WM_INITDIALOG see.
struct PROPSHEETPAGEW {
    DWORD dwSize;          ///< sizeof(PROPSHEETPAGEW)
    DWORD dwFlags;         ///< PSP_*
    HINSTANCE hInstance;   ///< module holding the template
    LPCWSTR pszTemplate;   ///< template id (MAKEINTRESOURCEW)
    LPCWSTR pszIcon;       ///< unused
    LPCWSTR pszTitle;      ///< tab title with PSP_USETITLE
    DLGPROC pfnDlgProc;    ///< the page's dialog procedure
    LPARAM lParam;         ///< the owner's value
    LPFNPSPCALLBACKW pfnCallback; ///< with PSP_USECALLBACK
    UINT* pcRefParent;     ///< unused
};

/// WM_NOTIFY of a PSN_ code.
struct PSHNOTIFY {
    NMHDR hdr;     ///< hwndFrom the sheet, idFrom 0
    LPARAM lParam; ///< 0
};

// ---- The common property-sheet service -----------------------------------------------

#define PROPSHEETUI_REASON_INIT 0u
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1u
#define PROPSHEETUI_REASON_DESTROY 2u
#define PROPSHEETUI_REASON_SET_RESULT 3u

#define CPSFUNC_ADD_PROPSHEETPAGEW 1u
#define CPSFUNC_GET_PAGECOUNT 8u
#define CPSFUNC_SET_RESULT 9u

#define CPSUI_CANCEL 0
#define CPSUI_OK 1
/// The service's failure answer.
#define ERR_CPSUI_GETLASTERROR (-1)

#define PSUIHDRF_NOAPPLYNOW 0x2u
#define PSUIHDRF_PROPTITLE 0x4u
#define PSUIHDRF_USEHICON 0x8u
#define PSUIHDRF_DEFTITLE 0x10u

/// The service function handed to the sheet function: adds pages, counts
/// them, passes results on. −1 for a sheet handle that is not open, an
/// unknown function or a bad argument (recorded in winshim::ui::sheetLog).
using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2);

/// What the sheet function is called with.
struct PROPSHEETUI_INFO {
    WORD cbSize;                    ///< sizeof(PROPSHEETUI_INFO)
    WORD Version;                   ///< 0x0100
    WORD Flags;                     ///< 0
    WORD Reason;                    ///< PROPSHEETUI_REASON_*
    HANDLE hComPropSheet;           ///< this sheet, for pfnComPropSheet
    PFNCOMPROPSHEET pfnComPropSheet; ///< the service function
    LPARAM lParamInit;              ///< the lParam given to CommonPropertySheetUIW
    ULONG_PTR UserData;             ///< the sheet function's own
    ULONG_PTR Result;               ///< what CommonPropertySheetUIW hands back
};
using PFNPROPSHEETUI = LONG (*)(PROPSHEETUI_INFO* info, LPARAM lParam);

/// GET_INFO_HEADER: filled by the sheet function (lParam points at it).
struct PROPSHEETUI_INFO_HEADER {
    WORD cbSize;        ///< sizeof(PROPSHEETUI_INFO_HEADER)
    WORD Flags;         ///< PSUIHDRF_*
    LPWSTR pTitle;      ///< sheet title
    HWND hWndParent;    ///< the owner (set by the service)
    HINSTANCE hInst;    ///< module of the icon
    ULONG_PTR IconID;   ///< icon resource id
};

/// SET_RESULT: lParam points at it.
struct SETRESULT_INFO {
    WORD cbSize;       ///< sizeof(SETRESULT_INFO)
    WORD wReserved;
    HANDLE hSetResult; ///< the page (or sheet) that passed the result
    LRESULT Result;    ///< CPSUI_OK or CPSUI_CANCEL as passed
};

/// Runs a sheet: INIT (an answer of 0 or less still gets DESTROY, then −1),
/// GET_INFO_HEADER, the test's script (none queued: the configured default,
/// cancel unless changed, recorded), closing, DESTROY. `*result` (may be
/// null) gets PROPSHEETUI_INFO.Result; the answer is 1. Sheets nest: a
/// page may run another sheet from inside its procedure.
WINSHIM_API LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM lParam, DWORD* result);
