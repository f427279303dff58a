#pragma once
// Hosting the user-interface libraries: one loaded library, the libraries
// of one sheet, and one open sheet. The module shows no page of its own; it
// asks the libraries for pages through the UI_* entries and hands them to
// the common property-sheet service.

#include "UiContext.h"

#include "RWWString.h"

#include "winshim/propsheet.h"

#include <cstdint>
#include <memory>
#include <vector>

class GAttributeComposite;
class GDriverInstance;
class GInterfaceSession;
class GOSVersion;
class GPeripheral;

/// The host's record of one sheet (see GPrinterUI::makeUIContext).
struct UI_SHEETREQUEST {
    static constexpr std::uint32_t recordSize = 60;

    std::uint32_t size = recordSize;
    GInterfaceSession* host = nullptr;
    /// Owned.
    GOSVersion* osVersion = nullptr;
    /// Owned; a library may replace it while the sheet is open.
    GAttributeComposite* settings = nullptr;
    GPeripheral* printer = nullptr;
    HINSTANCE module = nullptr;
    /// 3 document pages, 4 device pages.
    std::uint32_t pageKinds = 0;
    /// Bit 0: no permission; bit 1: the device groups are not stored.
    std::uint32_t accessBits = 0;
    HANDLE sheet = nullptr;
    PFNCOMPROPSHEET addFunction = nullptr;
    HWND owner = nullptr;
    PFNPROPSHEETUI sheetFunction = nullptr;
    LPARAM sheetParameter = 0;
    /// 2 when made, 1 once a page applied.
    std::uint16_t state = 0;
    UI_CONTEXT* context = nullptr;
};

/// One user-interface library.
class GUILibrary {
public:
    using VersionEntry = std::uint32_t (*)();
    using InitializeEntry = std::int16_t (*)(UI_CONTEXT*, std::int16_t);
    using ContextEntry = std::int16_t (*)(UI_CONTEXT*);

    GUILibrary() = default;
    ~GUILibrary();
    GUILibrary(const GUILibrary&) = delete;
    GUILibrary& operator=(const GUILibrary&) = delete;

    /// Loads the library of that plain file name from this module's folder;
    /// 1 when it answers interface version 2 and has every entry (the
    /// second initialiser is optional). Names with a folder are refused:
    /// they come from data, and would let the data pick any library.
    std::int32_t load(const RWWString& name);
    void unload();
    bool isLoaded() const noexcept { return module_ != nullptr; }
    const RWWString& name() const noexcept { return name_; }

    /// The entry's 16-bit answer, 0 when it is missing.
    std::int16_t initialize(UI_CONTEXT* context, std::int16_t firstPage);
    std::int16_t destroy(UI_CONTEXT* context);
    std::int16_t configToSettings(UI_CONTEXT* context);
    std::int16_t settingsToConfig(UI_CONTEXT* context);

private:
    RWWString name_;
    HMODULE module_ = nullptr;
    InitializeEntry initialize_ = nullptr;
    InitializeEntry initialize2_ = nullptr;
    ContextEntry destroy_ = nullptr;
    ContextEntry configToSettings_ = nullptr;
    ContextEntry settingsToConfig_ = nullptr;
};

/// The libraries of one sheet, in the order the printer names them.
class GUILibrarySet {
public:
    /// The page index the end-of-document request asks for.
    static constexpr std::int16_t singlePageRequest = 30874;
    /// More names than this are not read.
    static constexpr std::size_t maxLibraries = 16;

    GUILibrarySet() = default;
    ~GUILibrarySet();
    GUILibrarySet(const GUILibrarySet&) = delete;
    GUILibrarySet& operator=(const GUILibrarySet&) = delete;

    /// The library names of the printer's configuration (list 63 of its
    /// default settings, item 359): never the context's settings, which a
    /// caller's DEVMODE may have brought.
    static std::vector<RWWString> libraryNames(const UI_CONTEXT* context);

    /// Unloads, then loads every named library that loads; the count.
    std::int32_t loadLibraries(UI_CONTEXT* context);
    /// Each library's entry in order; the last non-zero answer, else 0.
    std::int16_t configToSettings(UI_CONTEXT* context);
    std::int16_t settingsToConfig(UI_CONTEXT* context);
    /// The pages of every library; the number filled.
    std::int16_t buildPages(UI_CONTEXT* context);
    /// A one-entry page array asked of the first library; the page count,
    /// 0 when no library loads or the library fills nothing.
    std::int16_t buildSinglePage(UI_CONTEXT* context, std::int16_t firstPage);
    /// UI_DESTROY on each library, the page array freed, every library unloaded.
    void destroyPages(UI_CONTEXT* context);
    void unloadAll();

    std::size_t count() const noexcept { return libraries_.size(); }

private:
    /// The page array of `count` entries, each with its page data.
    static bool allocatePages(UI_CONTEXT* context, std::int16_t count);

    std::vector<std::unique_ptr<GUILibrary>> libraries_;
};

/// One open sheet.
class GPropertySheetSession {
public:
    GPropertySheetSession() = default;
    ~GPropertySheetSession();
    GPropertySheetSession(const GPropertySheetSession&) = delete;
    GPropertySheetSession& operator=(const GPropertySheetSession&) = delete;

    /// Makes the context, builds the pages and adds or shows them; the page
    /// count when that fails, else the add or show result.
    std::int32_t open(UI_SHEETREQUEST* request, std::int16_t firstPage);
    /// Destroys the pages and frees the context; 0.
    std::int32_t close(UI_SHEETREQUEST* request);
    /// Non-zero when at least one page was added.
    std::int32_t addPagesToSheet(UI_SHEETREQUEST* request, UI_CONTEXT* context);
    /// Runs the sheet itself; the low 16 bits of its result, 0 when it failed.
    std::int32_t showSheet(UI_SHEETREQUEST* request, UI_CONTEXT* context);

    static UINT pageCallback(HWND window, UINT message, PROPSHEETPAGEW* page);
    static std::intptr_t pageHook(HWND__* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                  UI_CONTEXT* context);

    GUILibrarySet& libraries() noexcept { return libraries_; }

private:
    GUILibrarySet libraries_;
};

/// A loader of the common controls the module carries but does not use.
class GCommonControlsLibrary {
public:
    GCommonControlsLibrary();
    ~GCommonControlsLibrary();
    GCommonControlsLibrary(const GCommonControlsLibrary&) = delete;
    GCommonControlsLibrary& operator=(const GCommonControlsLibrary&) = delete;

    bool isValid() const noexcept { return valid_; }
    /// 1 when the sheet answered 1, 2 when it answered 0, else 0.
    std::int32_t propertySheet(const void* header);
    void* createPage(const void* page);
    std::int32_t destroyPage(void* page);

private:
    HMODULE module_ = nullptr;
    FARPROC propertySheet_ = nullptr;
    FARPROC createPage_ = nullptr;
    FARPROC destroyPage_ = nullptr;
    FARPROC initCommonControls_ = nullptr;
    bool valid_ = false;
};
