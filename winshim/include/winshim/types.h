#pragma once
// Windows names on fixed-width types, for code written against the Windows
// printing interfaces. Every width here is the one the stored forms and the
// records need: WCHAR is a 16-bit unit (wchar_t is 32 bits on Linux), LONG
// is 32 bits (long is 64 on LP64).

#include <cstdint>

using BYTE = std::uint8_t;
using CHAR = char;
using WCHAR = char16_t;
using WORD = std::uint16_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using LANGID = std::uint16_t;
using ACCESS_MASK = std::uint32_t;
using REGSAM = std::uint32_t;
using LSTATUS = std::int32_t;
using HFILE = std::int32_t;
using WPARAM = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;

using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPSTR = CHAR*;
using LPCSTR = const CHAR*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPVOID = void*;
using LPCVOID = const void*;

// Opaque handles: each is a pointer to a type nobody defines, so handles
// of different kinds do not convert into each other.
#define WINSHIM_HANDLE(name)                                                                                 \
    struct name##__;                                                                                         \
    using name = name##__*
WINSHIM_HANDLE(HINSTANCE);
WINSHIM_HANDLE(HKEY);
WINSHIM_HANDLE(HWND);
WINSHIM_HANDLE(HDC);
WINSHIM_HANDLE(HFONT);
WINSHIM_HANDLE(HGDIOBJ);
WINSHIM_HANDLE(HBITMAP);
WINSHIM_HANDLE(HBRUSH);
WINSHIM_HANDLE(HPEN);
WINSHIM_HANDLE(HRGN);
#undef WINSHIM_HANDLE
using HANDLE = void*;
using HMODULE = HINSTANCE;
using FARPROC = void (*)();

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
#define HFILE_ERROR (-1)

// Error codes (GetLastError, and the direct results of the registry and
// printer-data calls).
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_LEVEL 124L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MORE_DATA 234L
#define ERROR_TOO_MANY_POSTS 298L
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_INVALID_PRINTER_NAME 1801L
#define ERROR_INVALID_ENVIRONMENT 1805L
#define ERROR_INVALID_FORM_NAME 1902L
#define ERROR_NO_MORE_FILES 18L

// Registry value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
