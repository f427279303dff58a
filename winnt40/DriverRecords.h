#pragma once
// The records and codes the spooler, GDI and the common property sheet hand
// to the printer-interface entry points, in a namespace of their own; the
// common property sheet's come from the window layer.

#include "winshim/propsheet.h"
#include "winshim/records.h"

namespace nt40 {

/// DrvDocumentEvent escapes and answers.
inline constexpr int DOCUMENTEVENT_CREATEDCPRE = 1;
inline constexpr int DOCUMENTEVENT_DELETEDC = 10;
inline constexpr int DOCUMENTEVENT_FAILURE = -1;

/// The common property sheet's records are the window layer's.
using ::PFNCOMPROPSHEET;
using ::PFNPROPSHEETUI;
using ::PROPSHEETUI_INFO;

/// The header of a document property sheet (lParamInit).
struct DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    DEVMODEW* pdmIn;
    DEVMODEW* pdmOut;
    DWORD cbOut;
    DWORD fMode;
};

/// The header of a device property sheet (lParamInit).
struct DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
};

/// DevQueryPrintEx's question.
struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
};

/// DrvUpgradePrinter's information, level 1.
struct DRIVER_UPGRADE_INFO_1W {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
};

} // namespace nt40
