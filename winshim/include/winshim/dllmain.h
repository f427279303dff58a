#pragma once
// What a module built for the Windows stand-in declares so that its DllMain
// runs the way the loader of Windows runs it: once when the module is first
// loaded, once when it is last unloaded, whether it came in through
// LoadLibraryW or through dlopen (or as a dependency). The hooks are the
// module's own load and unload hooks; the process exit does not detach
// (the core's statics may already be gone by then).

#include "winshim/kernel.h"

#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u

using WINSHIM_DLLMAIN = BOOL (*)(HINSTANCE instance, DWORD reason, void* reserved);

/// Called by the hooks below: `anchor` is any address inside the module.
WINSHIM_API void winshim_moduleAttach(const void* anchor, WINSHIM_DLLMAIN dllMain);
WINSHIM_API void winshim_moduleDetach(const void* anchor, WINSHIM_DLLMAIN dllMain);

/// Put once in a module's source, after its DllMain.
#define WINSHIM_DLLMAIN_HOOKS(dllMain)                                                                        \
    __attribute__((constructor)) static void winshimAttachHook()                                              \
    {                                                                                                         \
        winshim_moduleAttach(reinterpret_cast<const void*>(&winshimAttachHook), &dllMain);                    \
    }                                                                                                         \
    __attribute__((destructor)) static void winshimDetachHook()                                               \
    {                                                                                                         \
        winshim_moduleDetach(reinterpret_cast<const void*>(&winshimAttachHook), &dllMain);                    \
    }

/// One string of a resource module. A resource module exports
/// `extern "C" const WINSHIM_STRING winshim_string_table[]`, ended by an
/// entry whose text is null; LoadStringW reads it.
struct WINSHIM_STRING {
    WORD id;           ///< string id
    const WCHAR* text; ///< NUL-terminated text
};

/// One bitmap of a resource module: a PNG (the drawing layer's format). A
/// resource module may export `extern "C" const WINSHIM_BITMAP
/// winshim_bitmap_table[]`, ended by an entry whose png is null;
/// LoadBitmapW reads it after the provider and the registered bitmaps.
struct WINSHIM_BITMAP {
    WORD id;          ///< bitmap id
    const BYTE* png;  ///< the PNG's bytes
    DWORD size;       ///< their number
};
