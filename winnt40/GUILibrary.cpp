/*
 * Loads the user-interface libraries named in the printer's configuration and turns their answers
 * into property pages for a sheet. A session's open copies the request into a UI_CONTEXT, has the
 * library set build an array of page records, and then adds them to the caller's sheet or shows
 * one of its own. Libraries, pages and callbacks share that context; its settings tree may be
 * replaced along the way and is copied back to the request. Each open needs a close, which
 * destroys the pages before the libraries are unloaded. A separate wrapper reaches the property
 * sheet functions of COMCTL32.
 */
#include "GUILibrary.h"

#include "GBareName.h"
#include "GPrinterUI.h"

#include "GAttributeComposite.h"
#include "GConfiguration.h"
#include "GInterfaceSession.h"
#include "GObjectIterator.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"

#include <cstring>
#include <new>

namespace {

// Matched exactly by load: a library that reports a higher version is refused as well.
constexpr std::uint32_t interfaceVersion = 2;
// The values of the window messages WM_INITDIALOG and WM_NOTIFY.
constexpr UINT dialogInit = 0x110;
constexpr UINT notify = 78;
// The page record's size as this build lays it out (40 bytes with 32-bit
// pointers): the sheet service copies that many bytes.
constexpr std::uint32_t pageRecordSize = sizeof(PROPSHEETPAGEW);

// The page record a window of a library page was made with (DWLP_USER).
UI_PAGEDATA* pageDataOf(HWND window)
{
    // Goes from the window to its page record and from there to the UI_PAGEDATA that allocatePages
    // put in lParam. The result is null as long as the window's DWLP_USER slot is empty.
    if (!window)
        return nullptr;
    auto* page = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(window, DWLP_USER));
    return page ? reinterpret_cast<UI_PAGEDATA*>(page->lParam) : nullptr;
}

char16_t* copyName(const RWWString& name)
{
    // The copy has one more unit than the text, for the closing zero: LPT1 takes five. The caller
    // owns it and must use delete[]; null means that the array could not be allocated.
    const std::u16string text = name.str();
    auto* copy = new (std::nothrow) char16_t[text.size() + 1];
    if (copy) {
        std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
        copy[text.size()] = 0;
    }
    return copy;
}

} // namespace

// ---- GUILibrary ------------------------------------------------------------------------

GUILibrary::~GUILibrary()
{
    unload();
}

std::int32_t GUILibrary::load(const RWWString& name)
{
    // Whatever was loaded before goes first, so one object can be loaded again with another name.
    // Every failure below leaves it without a module, and its calls then answer 0.
    unload();
    name_ = name;
    if (!drvui::isBareName(name))
        return 0;
    // Only this module's folder: a search path would let another folder's
    // library of that name in.
    const std::u16string self = GPrinterUI::modulePath();
    const std::size_t cut = self.rfind(u'\\');
    if (cut == std::u16string::npos)
        return 0;
    const std::u16string path = self.substr(0, cut + 1) + name.str();
    module_ = LoadLibraryW(path.c_str());
    if (!module_)
        return 0;
    // The version is checked before any other entry is looked up, so no function of a library with
    // a different interface is called.
    auto version = reinterpret_cast<VersionEntry>(GetProcAddress(module_, "UI_INTERFACEVERSION"));
    if (!version || version() != interfaceVersion) {
        unload();
        return 0;
    }
    initialize_ = reinterpret_cast<InitializeEntry>(GetProcAddress(module_, "UI_INITIALIZE"));
    initialize2_ = reinterpret_cast<InitializeEntry>(GetProcAddress(module_, "UI_INITIALIZE2"));
    destroy_ = reinterpret_cast<ContextEntry>(GetProcAddress(module_, "UI_DESTROY"));
    configToSettings_ = reinterpret_cast<ContextEntry>(GetProcAddress(module_, "UI_CONFIGTOSETTINGS"));
    settingsToConfig_ = reinterpret_cast<ContextEntry>(GetProcAddress(module_, "UI_SETTINGSTOCONFIG"));
    // These four entries are required. UI_INITIALIZE2 may be missing without the library being
    // refused.
    if (!initialize_ || !destroy_ || !configToSettings_ || !settingsToConfig_) {
        unload();
        return 0;
    }
    return 1;
}

void GUILibrary::unload()
{
    if (module_)
        FreeLibrary(module_);
    // The entry pointers lead into the module just freed. Cleared, they make the calls below
    // answer 0 instead of jumping to unloaded code.
    module_ = nullptr;
    initialize_ = initialize2_ = nullptr;
    destroy_ = configToSettings_ = settingsToConfig_ = nullptr;
}

std::int16_t GUILibrary::initialize(UI_CONTEXT* context, std::int16_t firstPage)
{
    return initialize_ ? initialize_(context, firstPage) : 0;
}

std::int16_t GUILibrary::destroy(UI_CONTEXT* context)
{
    return destroy_ ? destroy_(context) : 0;
}

std::int16_t GUILibrary::configToSettings(UI_CONTEXT* context)
{
    return configToSettings_ ? configToSettings_(context) : 0;
}

std::int16_t GUILibrary::settingsToConfig(UI_CONTEXT* context)
{
    return settingsToConfig_ ? settingsToConfig_(context) : 0;
}

// ---- GUILibrarySet ---------------------------------------------------------------------

GUILibrarySet::~GUILibrarySet()
{
    unloadAll();
}

std::vector<RWWString> GUILibrarySet::libraryNames(const UI_CONTEXT* context)
{
    std::vector<RWWString> names;
    if (!context || !context->host)
        return names;
    // Follows host, configuration, default settings and library list. A gap anywhere in that chain
    // means no libraries rather than an error.
    GConfiguration* config = context->host->configuration();
    GObject* defaults = config ? config->findByKey(SettingKey::defaultSettings) : nullptr;
    GObject* list = defaults ? defaults->findByKey(SettingKey::uiLibraryList) : nullptr;
    if (!list)
        return names;
    std::unique_ptr<GObjectIterator> it(list->newIterator());
    // Entries that are not strings or cannot be converted are skipped and do not count towards
    // maxLibraries.
    while (it && (*it)() && names.size() < maxLibraries) {
        const auto* entry = dynamic_cast<const GStringAttribute*>(it->key());
        if (!entry)
            continue;
        RWWString wide;
        if (toWideString(entry->value(), wide))
            names.push_back(wide);
    }
    return names;
}

std::int32_t GUILibrarySet::loadLibraries(UI_CONTEXT* context)
{
    // Starting from an empty set keeps a repeated call from loading a library twice. One that
    // fails to load is left out, and the rest keep their order from the list.
    unloadAll();
    for (const RWWString& name : libraryNames(context)) {
        auto library = std::make_unique<GUILibrary>();
        if (library->load(name))
            libraries_.push_back(std::move(library));
    }
    return static_cast<std::int32_t>(libraries_.size());
}

std::int16_t GUILibrarySet::configToSettings(UI_CONTEXT* context)
{
    // Libraries are loaded on first use, so this works before any page has been built.
    if (libraries_.empty())
        static_cast<void>(loadLibraries(context));
    std::int16_t result = 0;
    // Every library is called, and the last nonzero answer is the result: answers of 1, 0 and 3
    // give 3.
    for (auto& library : libraries_)
        if (const std::int16_t answer = library->configToSettings(context))
            result = answer;
    return result;
}

std::int16_t GUILibrarySet::settingsToConfig(UI_CONTEXT* context)
{
    if (libraries_.empty())
        static_cast<void>(loadLibraries(context));
    std::int16_t result = 0;
    for (auto& library : libraries_)
        if (const std::int16_t answer = library->settingsToConfig(context))
            result = answer;
    return result;
}

bool GUILibrarySet::allocatePages(UI_CONTEXT* context, std::int16_t count)
{
    // The count must be positive, since a negative one would become a huge array size. The
    // trailing parentheses zero the records, and addPagesToSheet relies on this to recognise an
    // entry that no library filled.
    auto* pages = new (std::nothrow) PROPSHEETPAGEW[static_cast<std::size_t>(count)]();
    if (!pages)
        return false;
    for (std::int16_t i = 0; i < count; ++i) {
        auto* data = new (std::nothrow) UI_PAGEDATA{};
        if (!data) {
            // Only the entries before i have page data yet. The context is still untouched, so the
            // caller sees no half-built array.
            for (std::int16_t j = 0; j < i; ++j)
                delete reinterpret_cast<UI_PAGEDATA*>(pages[j].lParam);
            delete[] pages;
            return false;
        }
        // The link back to the context is how pageCallback finds the request. lParam must keep
        // this pointer for the life of the page, because destroyPages deletes through it.
        data->context = context;
        pages[i].dwSize = pageRecordSize;
        pages[i].lParam = reinterpret_cast<LPARAM>(data);
    }
    context->pages = pages;
    context->pageCount = count;
    return true;
}

std::int16_t GUILibrarySet::buildPages(UI_CONTEXT* context)
{
    if (!context)
        return 0;
    if (libraries_.empty())
        static_cast<void>(loadLibraries(context));
    // Pages are built in two passes. The first, with no array present, only adds up how many pages
    // each library wants; the second hands out positions in an array of that size.
    context->pages = nullptr;
    // Only positive answers count: a negative one would shrink the array
    // below what the other libraries asked for.
    std::int32_t total = 0;
    for (auto& library : libraries_) {
        const std::int16_t answer = library->initialize(context, 0);
        if (answer > 0)
            total += answer;
    }
    if (total <= 0)
        return 0;
    // Page counts and indexes are 16-bit signed values, so the total must not exceed 32767.
    if (total > 0x7FFF)
        total = 0x7FFF;
    if (!allocatePages(context, static_cast<std::int16_t>(total)))
        return 0;
    // next is both the first free entry and the number of pages accepted. With first-pass answers
    // of 2, -1 and 3 the array has five entries, and the libraries are called with 0, 2 and 2.
    std::int32_t next = 0;
    for (auto& library : libraries_) {
        const std::int16_t answer = library->initialize(context, static_cast<std::int16_t>(next));
        if (answer <= 0)
            continue;
        // A library may answer differently the second time. If its pages no longer fit, it is told
        // to destroy them and next stays put, so the following library starts at the same entry.
        if (answer > total - next) {
            static_cast<void>(library->destroy(context));
            continue;
        }
        next += answer;
    }
    return static_cast<std::int16_t>(next);
}

std::int16_t GUILibrarySet::buildSinglePage(UI_CONTEXT* context, std::int16_t firstPage)
{
    if (!context)
        return 0;
    if (libraries_.empty())
        static_cast<void>(loadLibraries(context));
    if (libraries_.empty())
        return 0;
    if (!allocatePages(context, 1))
        return 0;
    // The array has one entry: an index past it would have the library
    // write beyond the array, so such a page is not asked for.
    if (firstPage != 0)
        return 0;
    // Only the first library in the list is asked, and any answer other than exactly one page
    // counts as none.
    const std::int16_t answer = libraries_.front()->initialize(context, firstPage);
    return answer == 1 ? 1 : 0;
}

void GUILibrarySet::destroyPages(UI_CONTEXT* context)
{
    if (context) {
        // The order matters: the libraries clean up while the page records and their data still
        // exist, then the data goes, then the array that points to it, and the library code last.
        // Without a context only the unloading is done.
        for (auto& library : libraries_)
            static_cast<void>(library->destroy(context));
        if (context->pages) {
            for (std::int16_t i = 0; i < context->pageCount; ++i)
                delete reinterpret_cast<UI_PAGEDATA*>(context->pages[i].lParam);
            delete[] context->pages;
        }
        context->pages = nullptr;
        context->pageCount = 0;
    }
    unloadAll();
}

void GUILibrarySet::unloadAll()
{
    libraries_.clear();
}

// ---- GPropertySheetSession -------------------------------------------------------------

GPropertySheetSession::~GPropertySheetSession() = default;

std::int32_t GPropertySheetSession::open(UI_SHEETREQUEST* request, std::int16_t firstPage)
{
    // A request whose recorded size differs from this build's layout is refused before any other
    // field is read.
    if (!request || request->size != UI_SHEETREQUEST::recordSize)
        return 0;
    auto* context = new (std::nothrow) UI_CONTEXT{};
    if (!context)
        return 0;
    context->host = request->host;
    context->settings = request->settings;
    context->printer = request->printer;
    context->module = request->module;
    context->pageKinds = request->pageKinds;
    context->accessBits = request->accessBits;
    context->pageHook = &GPropertySheetSession::pageHook;
    context->request = request;
    // Without a host the three names stay null, as the context starts out zeroed.
    if (GDriverInstance* instance = request->host) {
        context->driverName = copyName(instance->driverName());
        context->printerName = copyName(instance->printerName());
        context->portName = copyName(instance->portName());
    }
    // Attached before the pages are built, so that close finds and frees the context even when
    // this function goes on to return 0.
    request->context = context;
    const std::int16_t pages = firstPage == GUILibrarySet::singlePageRequest
                                   ? libraries_.buildSinglePage(context, firstPage)
                                   : libraries_.buildPages(context);
    if (pages < 1)
        return pages;
    // A request with an add function belongs to a sheet someone else is running; without one the
    // session shows a sheet itself and waits for its result.
    return request->addFunction ? addPagesToSheet(request, context) : showSheet(request, context);
}

std::int32_t GPropertySheetSession::close(UI_SHEETREQUEST* request)
{
    if (!request)
        return 0;
    if (UI_CONTEXT* context = request->context) {
        // Runs before the settings are compared, so a tree replaced while the libraries clean up
        // is also carried back to the request.
        libraries_.destroyPages(context);
        // The pages may have replaced the tree without being released.
        if (context->settings != request->settings)
            request->settings = context->settings;
        // Pairs with the new[] in copyName; deleting a null name does nothing.
        delete[] context->driverName;
        delete[] context->printerName;
        delete[] context->portName;
        delete context;
    } else {
        libraries_.unloadAll();
    }
    request->context = nullptr;
    return 0;
}

std::int32_t GPropertySheetSession::addPagesToSheet(UI_SHEETREQUEST* request, UI_CONTEXT* context)
{
    if (!request || !context || !context->pages || !request->addFunction)
        return 0;
    std::int32_t added = 0;
    for (std::int16_t i = 0; i < context->pageCount; ++i) {
        PROPSHEETPAGEW& page = context->pages[i];
        // An entry no library filled has nothing to show.
        if (!page.pfnDlgProc)
            continue;
        // The flag makes the sheet call pfnCallback when the page is created and released. A
        // callback the library had set in the record is replaced.
        page.dwFlags |= PSP_USECALLBACK;
        page.pfnCallback = &GPropertySheetSession::pageCallback;
        const LONG_PTR handle =
            request->addFunction(request->sheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0);
        // pageHook later passes this handle to the sheet to say which page was applied.
        if (auto* data = reinterpret_cast<UI_PAGEDATA*>(page.lParam))
            data->pageHandle = reinterpret_cast<void*>(handle);
        // Zero and ERR_CPSUI_GETLASTERROR are both failures. One accepted page is enough for the
        // function to return 1.
        if (handle != 0 && handle != ERR_CPSUI_GETLASTERROR)
            ++added;
    }
    return added > 0 ? 1 : 0;
}

std::int32_t GPropertySheetSession::showSheet(UI_SHEETREQUEST* request, UI_CONTEXT*)
{
    if (!request)
        return 0;
    DWORD result = 0;
    if (CommonPropertySheetUIW(request->owner, request->sheetFunction, request->sheetParameter, &result) <= 0)
        return 0;
    // Only the low word is the sheet's result: 0x10001 is returned as 1.
    return static_cast<std::int32_t>(result & 0xFFFF);
}

UINT GPropertySheetSession::pageCallback(HWND, UINT message, PROPSHEETPAGEW* page)
{
    auto* data = page ? reinterpret_cast<UI_PAGEDATA*>(page->lParam) : nullptr;
    if (!data)
        return 0;
    // The answer to PSPCB_CREATE decides whether the page is made at all; 0 would stop it.
    if (message == PSPCB_CREATE) {
        data->created = 1;
        return 1;
    }
    if (message == PSPCB_RELEASE) {
        UI_CONTEXT* context = data->context;
        auto* request = context ? static_cast<UI_SHEETREQUEST*>(context->request) : nullptr;
        // Records a replaced tree on the request as soon as a page goes away, without waiting for
        // close.
        if (request && context->settings != request->settings)
            request->settings = context->settings;
        data->released = 1;
    }
    return 0;
}

std::intptr_t GPropertySheetSession::pageHook(HWND__* window, std::uint32_t message, std::uintptr_t,
                                              std::intptr_t lParam, UI_CONTEXT* context)
{
    // The window can be recorded only if its DWLP_USER slot already holds the page record, so a
    // library has to fill the slot before passing this message on.
    if (message == dialogInit) {
        if (UI_PAGEDATA* data = pageDataOf(window))
            data->window = window;
        return 0;
    }
    if (message != notify || !lParam || !context)
        return 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Among the notifications only Apply matters, which the sheet sends to its pages when OK is
    // pressed too.
    if (header->code != PSN_APPLY)
        return 0;
    auto* request = static_cast<UI_SHEETREQUEST*>(context->request);
    if (!request)
        return 0;
    request->state = 1;
    const UI_PAGEDATA* data = pageDataOf(window);
    // Reports CPSUI_OK for this page. The sheet service answers by calling the sheet's callback
    // with PROPSHEETUI_REASON_SET_RESULT, where the settings are committed.
    if (request->addFunction)
        static_cast<void>(request->addFunction(request->sheet, CPSFUNC_SET_RESULT,
                                               reinterpret_cast<LPARAM>(data ? data->pageHandle : nullptr),
                                               CPSUI_OK));
    return 0;
}

// ---- GCommonControlsLibrary ------------------------------------------------------------

GCommonControlsLibrary::GCommonControlsLibrary()
{
    module_ = LoadLibraryW(u"COMCTL32.DLL");
    if (!module_)
        return;
    propertySheet_ = GetProcAddress(module_, "PropertySheetW");
    createPage_ = GetProcAddress(module_, "CreatePropertySheetPageW");
    destroyPage_ = GetProcAddress(module_, "DestroyPropertySheetPage");
    // Looked up by ordinal 17 instead of by name: GetProcAddress treats a pointer value this small
    // as an export number.
    initCommonControls_ = GetProcAddress(module_, reinterpret_cast<LPCSTR>(std::uintptr_t{17}));
    // All four functions or none: if one is missing, every method below answers 0 or null without
    // calling into the library.
    valid_ = propertySheet_ && createPage_ && destroyPage_ && initCommonControls_;
    if (valid_)
        reinterpret_cast<void (*)()>(initCommonControls_)();
}

GCommonControlsLibrary::~GCommonControlsLibrary()
{
    // Depends on the module and not on valid_, because a library that lacks a function was loaded
    // all the same.
    if (module_)
        FreeLibrary(module_);
}

std::int32_t GCommonControlsLibrary::propertySheet(const void* header)
{
    if (!valid_)
        return 0;
    const INT_PTR answer = reinterpret_cast<INT_PTR (*)(const void*)>(propertySheet_)(header);
    // PropertySheetW returns 0 for cancel and -1 for an error. Here 1 stays 1, cancel becomes 2,
    // and everything else, the error included, becomes 0.
    return answer == 1 ? 1 : answer == 0 ? 2 : 0;
}

void* GCommonControlsLibrary::createPage(const void* page)
{
    return valid_ ? reinterpret_cast<void* (*)(const void*)>(createPage_)(page) : nullptr;
}

std::int32_t GCommonControlsLibrary::destroyPage(void* page)
{
    return valid_ ? reinterpret_cast<BOOL (*)(void*)>(destroyPage_)(page) : 0;
}
