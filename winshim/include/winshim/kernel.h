#pragma once
// Kernel and C run-time calls of the Windows stand-in. Windows paths given
// here reach the disk only through the path mapper: "C:\x", "\\srv\share\x"
// and "\SystemRoot\x" all land inside the state directory, components match
// without regard to case, ".." stops at the root, and no path leaves the
// state directory or passes through a symbolic link.

#include "winshim/records.h"

#define WINSHIM_API extern "C" __attribute__((visibility("default")))

// ---- Last error, arithmetic, time, locale -------------------------------------------

/// The calling thread's last error.
WINSHIM_API DWORD GetLastError();
WINSHIM_API void SetLastError(DWORD code);

/// a × b / c with a 64-bit product, rounded half away from zero; −1 when c
/// is 0 or the result does not fit 32 bits.
WINSHIM_API INT MulDiv(INT a, INT b, INT c);

/// Recorded (winshim::sleepLog) and returns at once, unless the control API
/// switched to real sleeping.
WINSHIM_API void Sleep(DWORD milliseconds);

/// The current time, with `timezone` (minutes west) and `dstflag` taken from
/// system.ini [Time] Bias and Dst (0 when absent).
WINSHIM_API void _ftime(_timeb* out);

/// system.ini [System] LangID (hexadecimal or decimal; 0x0409 when absent).
WINSHIM_API LANGID GetSystemDefaultLangID();

/// system.ini [System] UserName ("user" when absent). `size` counts
/// characters with the NUL; too small gives FALSE, 122 and the size needed.
WINSHIM_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

/// The run-time's setlocale as the driver calls it. The call is recorded
/// (winshim::localeLog). ".ACP" means system.ini [System] AnsiLocale
/// ("C.UTF-8" when absent); it is
/// applied to LC_CTYPE only, so number formatting never changes. Answers the
/// name applied, or null when the host refused it.
WINSHIM_API const char* crt_setlocale(int category, const char* locale);

// ---- Synchronisation -----------------------------------------------------------------

/// A recursive lock (same thread may enter again).
WINSHIM_API void InitializeCriticalSection(CRITICAL_SECTION* section);
WINSHIM_API void EnterCriticalSection(CRITICAL_SECTION* section);
WINSHIM_API void LeaveCriticalSection(CRITICAL_SECTION* section);
WINSHIM_API void DeleteCriticalSection(CRITICAL_SECTION* section);

/// A counting semaphore; null with 87 when initial > maximum or maximum < 1.
/// A named one is shared by every process on the state directory (a file
/// under kernel/): the first creator sets the count and maximum (at most
/// 1024), later ones get the same semaphore with 183. Units are taken per
/// process: ReleaseSemaphore gives back only units its process waited for
/// (298 otherwise), and a process that ends gives its units back.
WINSHIM_API HANDLE CreateSemaphoreW(SECURITY_ATTRIBUTES* attributes, LONG initial, LONG maximum, LPCWSTR name);
/// Adds `count`; FALSE with 298 (count unchanged) when that passes the
/// maximum, FALSE with 6 for a handle that is not a semaphore.
WINSHIM_API BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previous);
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
/// Waits for a semaphore; milliseconds or INFINITE.
WINSHIM_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
/// Closes a semaphore or file handle; FALSE with 6 for anything else.
WINSHIM_API BOOL CloseHandle(HANDLE object);

// ---- Files ---------------------------------------------------------------------------

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define FILE_ATTRIBUTE_READONLY 0x1u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

/// Opens or creates a file; the last component is never followed through
/// a link. CREATE_NEW on an existing file gives 80; OPEN_EXISTING on a
/// missing one 2 (3 when the folder is missing); CREATE_ALWAYS and
/// OPEN_ALWAYS set 183 when the file was there. Failure answers
/// INVALID_HANDLE_VALUE.
WINSHIM_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* attributes,
                               DWORD disposition, DWORD flags, HANDLE templateFile);
/// Reads or writes through a CreateFileW handle.
WINSHIM_API BOOL ReadFile(HANDLE file, void* buffer, DWORD size, LPDWORD done, void* overlapped);
WINSHIM_API BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, LPDWORD done, void* overlapped);

/// Copies through a temporary file renamed into place, so the target is
/// either the old file or the whole copy. With `failIfExists` an existing
/// target gives 80. Neither end is followed through a link.
WINSHIM_API BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);

#define OF_EXIST 0x4000u
/// Only OF_EXIST: looks the file up as LoadLibraryW looks up a module
/// (a bare name in the driver directory) and fills `info->szPathName`
/// with its Windows path. Answers 1, or HFILE_ERROR with 2.
WINSHIM_API HFILE OpenFile(LPCSTR name, OFSTRUCT* info, UINT style);

/// File attributes: directory, read-only (no write permission) or normal;
/// INVALID_FILE_ATTRIBUTES with 2 or 3 when missing.
WINSHIM_API DWORD GetFileAttributesW(LPCWSTR path);
/// Only FILE_ATTRIBUTE_READONLY has an effect (the write permission bits).
WINSHIM_API BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
WINSHIM_API BOOL DeleteFileW(LPCWSTR path);

/// A scan of "folder\pattern" (`*` and `?`, without case). The names are
/// sorted (case-insensitively, then by code unit), so scans are
/// repeatable. No match gives INVALID_HANDLE_VALUE and 2; the end of the
/// scan FALSE and 18.
WINSHIM_API HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
WINSHIM_API BOOL FindNextFileW(HANDLE scan, WIN32_FIND_DATAW* data);
WINSHIM_API BOOL FindClose(HANDLE scan);

// ---- Modules -------------------------------------------------------------------------

/// Loads a module. "X.dll" (any case; a name without extension gets
/// ".dll") is the file "libX.so". A name with a folder is mapped like any
/// path; a bare name is found among the loaded modules, then in the driver
/// directory, and nowhere else. The module's own load hook runs its
/// DllMain (winshim/dllmain.h), so loading through dlopen and through
/// this call share one attach. A DllMain that answers FALSE makes the load
/// fail with 1114; a missing module gives 126.
WINSHIM_API HMODULE LoadLibraryW(LPCWSTR name);
/// Drops one reference; the last one unloads (and detaches) the module.
WINSHIM_API BOOL FreeLibrary(HMODULE module);
/// An exported name; ordinals (values below 0x10000) find nothing (127).
WINSHIM_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
/// The Windows path the module was loaded under (a module the stand-in did
/// not load is reported in the driver directory; null means the program).
/// Truncation writes size−1 characters and the NUL, answers `size` and sets
/// 122; otherwise answers the length.
WINSHIM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
/// A string of the module's table (winshim/dllmain.h). Copies at most
/// size−1 characters and a NUL; answers the characters copied, 0 (and an
/// empty buffer) for a missing id or module.
WINSHIM_API INT LoadStringW(HMODULE module, UINT id, LPWSTR buffer, INT size);

// ---- Profiles (win.ini in the state directory) ---------------------------------------

/// The leading decimal digits of the value (with an optional sign), 0 for
/// a value without digits, or `fallback` when the key is missing or its
/// value empty. Section and key names ignore case.
WINSHIM_API UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT fallback);
/// The value (or `fallback`) cut to size−1 bytes and NUL-terminated;
/// answers the bytes copied. A null key lists the section's keys, each
/// NUL-terminated, with a second NUL at the end.
WINSHIM_API DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size);
/// Sets a value (a null value removes the key); win.ini is replaced
/// atomically.
WINSHIM_API BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
