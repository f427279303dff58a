#pragma once
// The print spooler of the Windows stand-in: printers, their data, the
// driver and its directory, and forms, kept under spool/ in the state
// directory. Printer names and form names ignore case. Printer-data calls
// answer error codes; the others answer a BOOL and set the last error.
// No job output is kept.

#include "winshim/kernel.h"

#define PRINTER_ACCESS_ADMINISTER 0x4u
#define PRINTER_ACCESS_USE 0x8u
#define PRINTER_ALL_ACCESS 0xF000Cu
#define FORM_USER 0u
#define FORM_BUILTIN 1u
#define FORM_PRINTER 2u

/// Opens a printer. The access is `defaults->DesiredAccess` (use access
/// when there are no defaults or it is 0). Anything beyond use access is
/// refused with 5 unless the printer's UserIsAdmin switch is on; the
/// OpenFails switch refuses every open with 5; an unknown name gives 1801.
WINSHIM_API BOOL OpenPrinterW(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
WINSHIM_API BOOL ClosePrinter(HANDLE printer);

/// Level 2: the record, then the DEVMODE, then the strings, all packed in
/// `buffer` with pointers into it. A short buffer gives FALSE, 122 and
/// `*needed`; another level 124; a bad handle 6.
WINSHIM_API BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
/// Level 2, command 0: stores the DEVMODE (when given; 87 unless dmSize is
/// at least 72, so the record holds its own size fields, and dmSize +
/// dmDriverExtra is at most 64 KiB), the comment and the location. Needs
/// administrator access (5). A stored DEVMODE that fails the same test
/// (a damaged devmode.bin) is reported as none.
WINSHIM_API BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command);

/// Reads a printer-data value: 0, 2 missing, 6 bad handle, 234 short (a null
/// buffer counts as 0 bytes) with `*needed`; the type is set when found.
WINSHIM_API DWORD GetPrinterDataW(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size,
                                  LPDWORD needed);
/// Stores the bytes as given: 0, 6, or 5 unless the handle has
/// administrator access or the UserCanWriteData switch is on.
WINSHIM_API DWORD SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size);
/// Removes a printer-data value: 0, 2 when there is none, 6, or 5 as
/// SetPrinterDataW.
WINSHIM_API DWORD DeletePrinterDataW(HANDLE printer, LPWSTR name);

/// Level 2 for the default environment ("Windows NT x86" or null; 1805
/// otherwise): version 2 and the Windows paths of the modules and data
/// file in the driver directory's "2" folder.
WINSHIM_API BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                   LPDWORD needed);
/// Level 1: "C:\WINNT\system32\spool\drivers\w32x86" (bytes with the NUL
/// in `*needed`).
WINSHIM_API BOOL GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buffer,
                                            DWORD size, LPDWORD needed);

/// Forms, level 1, in order: built-in forms first (Letter is form 1), then
/// the others in the order they were added.
WINSHIM_API BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                            LPDWORD returned);
/// One form by name; 1902 when there is none.
WINSHIM_API BOOL GetFormW(HANDLE printer, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
/// Appends a form; 80 when the name is taken.
WINSHIM_API BOOL AddFormW(HANDLE printer, DWORD level, LPBYTE form);
/// Change or remove a form other than a built-in one (5 for built-in, 1902
/// for unknown).
WINSHIM_API BOOL SetFormW(HANDLE printer, LPWSTR name, DWORD level, LPBYTE form);
WINSHIM_API BOOL DeleteFormW(HANDLE printer, LPWSTR name);

/// Not a Windows call: what a driver found damaged in its printer's stored
/// data, told where the stand-in's user sees it. The data value `name` is
/// there but does not read as the driver stores it; `consequence` (UTF-8)
/// says what the driver uses in its place. Standard error names the
/// printer's data file, the value and the consequence, and the file as
/// found is kept beside it (data.txt.damaged), once per version of the file.
WINSHIM_API void ReportDamagedPrinterDataW(HANDLE printer, LPCWSTR name, const char* consequence);
/// The same for the printer's stored DEVMODE (devmode.bin), whose driver's
/// part does not read: what is kept of it is the driver's to say.
WINSHIM_API void ReportDamagedPrinterDevModeW(HANDLE printer, const char* consequence);
