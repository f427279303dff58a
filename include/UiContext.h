#pragma once
// The two records shared by the printer-interface module (the host) and a
// user-interface library across the UI_* entry points. The host allocates
// and frees both; the library records its session and page objects in them.
//
// The layout is fixed by the interface: fields in this order. The size
// fields carry the sizes the interface names (60 and 28), which are those
// of the 32-bit records; nothing reads them as byte counts of this build.

#include <cstdint>

class GAttributeComposite;
class GInterfaceSession;
class GPeripheral;
class GPropertyPage;
class GSettingsSession;
struct HINSTANCE__;
struct HWND__;
struct PROPSHEETPAGEW;
struct UI_CONTEXT;

/// The host's page hook: (window, message, wParam, lParam, context).
using UI_PAGEHOOK = std::intptr_t (*)(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                      std::intptr_t lParam, UI_CONTEXT* context);

struct UI_CONTEXT {
    static constexpr std::uint32_t recordSize = 60;

    std::uint32_t size = recordSize;
    GInterfaceSession* host = nullptr;
    /// The tree the pages edit; the library may replace it, the host then
    /// adopts the replacement when the pages are released.
    GAttributeComposite* settings = nullptr;
    /// The printer peripheral; its child 76 holds the capabilities.
    GPeripheral* printer = nullptr;
    HINSTANCE__* module = nullptr;
    /// Bits 0-1: document pages; bit 2: device pages.
    std::uint32_t pageKinds = 0;
    /// Bit 0: settings may not be changed; bit 1: device groups are not stored.
    std::uint32_t accessBits = 0;
    UI_PAGEHOOK pageHook = nullptr;
    std::int16_t pageCount = 0;
    /// Null while the host only counts pages.
    PROPSHEETPAGEW* pages = nullptr;
    void* request = nullptr;
    /// The library's settings session, set by UI_INITIALIZE.
    GSettingsSession* session = nullptr;
    const char16_t* driverName = nullptr;
    const char16_t* printerName = nullptr;
    const char16_t* portName = nullptr;
};

/// One per page; the page entry's lParam points at it.
struct UI_PAGEDATA {
    static constexpr std::uint32_t recordSize = 28;

    std::uint32_t size = recordSize;
    HWND__* window = nullptr;
    void* pageHandle = nullptr;
    UI_CONTEXT* context = nullptr;
    std::uint32_t created = 0;
    std::uint32_t released = 0;
    GPropertyPage* pageObject = nullptr;
};
