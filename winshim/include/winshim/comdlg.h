#pragma once
// The common file-open dialog of the Windows stand-in, answered from a
// script (winshim::ui::answerNextOpenFile) and recorded.

#include "winshim/user.h"

#define OFN_READONLY 0x1u
#define OFN_HIDEREADONLY 0x4u
#define OFN_ALLOWMULTISELECT 0x200u
#define OFN_PATHMUSTEXIST 0x800u
#define OFN_FILEMUSTEXIST 0x1000u
#define OFN_EXPLORER 0x80000u

#define FNERR_BUFFERTOOSMALL 0x3003u

/// The fields of the file-open dialog the stand-in reads and fills.
struct OPENFILENAMEW {
    DWORD lStructSize;        ///< sizeof(OPENFILENAMEW)
    HWND hwndOwner;           ///< owner window
    HINSTANCE hInstance;      ///< unused
    LPCWSTR lpstrFilter;      ///< pairs of NUL-ended texts, ended by an empty one
    LPWSTR lpstrCustomFilter; ///< unused
    DWORD nMaxCustFilter;     ///< unused
    DWORD nFilterIndex;       ///< in: the filter shown (1-based); out: the one chosen
    LPWSTR lpstrFile;         ///< in/out: the file buffer
    DWORD nMaxFile;           ///< its size in characters
    LPWSTR lpstrFileTitle;    ///< unused
    DWORD nMaxFileTitle;      ///< unused
    LPCWSTR lpstrInitialDir;  ///< folder to start in (null: none)
    LPCWSTR lpstrTitle;       ///< dialog title
    DWORD Flags;              ///< OFN_*
    WORD nFileOffset;         ///< out: where the (first) name starts
    WORD nFileExtension;      ///< out: where its extension starts (0: none)
    LPCWSTR lpstrDefExt;      ///< default extension
    LPARAM lCustData;         ///< unused
    void* lpfnHook;           ///< unused
    LPCWSTR lpTemplateName;   ///< unused
};

/// Records the request, then answers the next scripted choice: one file as
/// its full path; several (OFN_ALLOWMULTISELECT with OFN_EXPLORER) as the
/// folder, each name, each NUL-ended, and a closing NUL. A choice that does
/// not fit nMaxFile answers 0 with FNERR_BUFFERTOOSMALL and the size needed
/// in the buffer's first character. No choice queued: cancelled (0, error 0).
WINSHIM_API BOOL GetOpenFileNameW(OPENFILENAMEW* request);
/// The last file dialog's error (0 after a cancel or success).
WINSHIM_API DWORD CommDlgExtendedError();
