#pragma once
// Version resources of the Windows stand-in: the version block a module's
// resource source declares (winshim/uicontrol.h), in the layout Windows
// gives: a VS_VERSIONINFO node (type word at byte 4) with the 52-byte fixed
// information at byte 40, a StringFileInfo with one table per translation,
// and VarFileInfo\Translation.

#include "winshim/user.h"

/// The fixed part of a version block.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;        ///< 0xFEEF04BD
    DWORD dwStrucVersion;     ///< 0x00010000
    DWORD dwFileVersionMS;    ///< major << 16 | minor
    DWORD dwFileVersionLS;    ///< build << 16 | revision
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;           ///< VOS_NT_WINDOWS32
    DWORD dwFileType;         ///< VFT_APP, VFT_DLL, VFT_DRV
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_APP 0x1u
#define VFT_DLL 0x2u
#define VFT_DRV 0x3u

/// The size of the module file's version block, 0 when the file is not a
/// module loaded in this process or has none (1813). The file is never
/// loaded for this.
WINSHIM_API DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle);
/// Copies the block (at most `size` bytes; FALSE with 122 when it is larger).
WINSHIM_API BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, void* block);
/// "\" (the fixed part), "\VarFileInfo\Translation" (language and code page
/// words) or "\StringFileInfo\<language><code page>\<name>" (a text; the
/// length counts characters with the NUL). The block is walked with every
/// length checked against the block's own; FALSE when nothing is found.
WINSHIM_API BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** value, UINT* length);
/// The language's name (copied, NUL-ended, cut to size−1); answers its length,
/// 0 for a size of 0.
WINSHIM_API DWORD VerLanguageNameW(DWORD language, LPWSTR buffer, DWORD size);
#define SCS_32BIT_BINARY 0u
#define ERROR_BAD_EXE_FORMAT 193L
/// FALSE with 193: the stand-in's modules are not programs (as Windows answers for DLLs).
WINSHIM_API BOOL GetBinaryTypeW(LPCWSTR file, DWORD* type);
