#pragma once
// The registry of the Windows stand-in: the current user's and the
// machine's keys, kept in the state directory (registry/HKCU.txt and
// HKLM.txt) and re-read on every call. Key paths and value names ignore
// case. The calls answer error codes, never a BOOL.

#include "winshim/kernel.h"

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu
#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

/// Opens an existing key (2 when missing) with the access asked for; an
/// empty or null path opens the root again.
WINSHIM_API LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR path, DWORD options, REGSAM access, HKEY* result);
/// Opens a key, creating it and its parents when missing (5 when the
/// machine keys are write-protected by system.ini [Registry] MachineReadOnly).
WINSHIM_API LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR path, DWORD reserved, LPWSTR className, DWORD options,
                                    REGSAM access, SECURITY_ATTRIBUTES* attributes, HKEY* result,
                                    LPDWORD disposition);
/// Reads a value: 2 missing, 5 without KEY_QUERY_VALUE, 6 bad key. A null
/// `data` answers 0 with the size; a short buffer 234 with the size (the
/// type is set either way). Bytes come back exactly as written: a REG_SZ
/// stored without its terminator comes back without it.
WINSHIM_API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                     LPDWORD size);
/// Stores `size` bytes as they are: 5 without KEY_SET_VALUE or on
/// write-protected machine keys, 87 for a null `data` with a size.
WINSHIM_API LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                   DWORD size);
WINSHIM_API LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
/// Closes a key opened here (the roots close as a no-op); 6 otherwise.
WINSHIM_API LSTATUS RegCloseKey(HKEY key);
