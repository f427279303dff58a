// The common property-sheet service: a sheet function's pages through
// their life, under the test's script.
#include "Desktop.h"

#include "WinText.h"
#include "winshim/dialogdriver.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace winshim::ui::detail {
namespace {

// Held by pointer in Sheet::pages, so a Page reference stays good when the page's own code adds
// more pages and the vector grows.
struct Page {
    // The sheet's own copy of the caller's record. The page window and the page callback are given
    // its address, so it must stay put until the release call.
    std::unique_ptr<PROPSHEETPAGEW> record;
    std::uintptr_t handle = 0;
    HWND window = nullptr;
    // Set once creation has been tried, even if no window came of it, so a missing template is not
    // tried again. A refusal by the page callback leaves it false, and the next show asks again.
    bool made = false;
    int number = 0; // 1-based, for the record
};

// Lives on the stack of CommonPropertySheetUIW for the length of that call.
struct Sheet {
    std::uintptr_t id = 0;
    HWND owner = nullptr;
    HWND window = nullptr;
    PFNPROPSHEETUI function = nullptr;
    PROPSHEETUI_INFO info{};
    std::vector<std::unique_ptr<Page>> pages;
    // Index from 0, or -1 until a page has been shown.
    INT current = -1;
    // Goes false once, in closeSheet, and is not set again. The sheet can still be found by handle
    // after that, so the operations check it themselves.
    bool open = true;
};

// Sheet and page handles come from one counter, so a handle of a closed
// sheet or of another sheet's page is never taken for a live one.
std::uintptr_t nextHandle = 0x5A000000;
// Holds plain pointers to stack objects, so each must be taken out before its
// CommonPropertySheetUIW call returns.
std::vector<Sheet*> openSheets;

Sheet* sheetOf(HANDLE handle)
{
    for (Sheet* s : openSheets)
        if (reinterpret_cast<HANDLE>(s->id) == handle)
            return s;
    return nullptr;
}

std::string pageName(const Page& p)
{
    return "page " + std::to_string(p.number);
}

// Returns what the page left in DWLP_MSGRESULT, not what SendMessageW returns. A page without a
// live window answers 0, which callers take as consent, though the notification is still put on
// record.
LRESULT notifyPage(Sheet& s, Page& p, INT code, const char* name)
{
    sheetRecord(std::string(name) + " " + pageName(p));
    if (!find(p.window))
        return 0;
    // Cleared first, so that a page which sets no answer does not repeat the one from an earlier
    // notification.
    SetWindowLongPtrW(p.window, DWLP_MSGRESULT, 0);
    PSHNOTIFY nm{};
    nm.hdr = NMHDR{s.window, 0, code};
    SendMessageW(p.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    // The page may have been destroyed while it handled the message, so it is looked up again.
    return find(p.window) ? GetWindowLongPtrW(p.window, DWLP_MSGRESULT) : 0;
}

// Pages get their windows only when first shown. With PSP_USECALLBACK, the page callback is asked
// first and can refuse by returning 0.
HWND makePage(Sheet& s, Page& p)
{
    if (p.made)
        return find(p.window) ? p.window : nullptr;
    PROPSHEETPAGEW* record = p.record.get();
    if ((record->dwFlags & PSP_USECALLBACK) && record->pfnCallback) {
        sheetRecord("CREATE " + pageName(p));
        if (record->pfnCallback(nullptr, PSPCB_CREATE, record) == 0) {
            sheetRecord("refused " + pageName(p));
            return nullptr;
        }
    }
    // Set before the window is created, so a show of this same page from its WM_INITDIALOG does
    // not create it twice.
    p.made = true;
    // The record goes in both as the WM_INITDIALOG lParam and as the window's user value.
    p.window = createTemplateDialog(record->hInstance, record->pszTemplate, s.window, record->pfnDlgProc,
                                    reinterpret_cast<LPARAM>(record), false, reinterpret_cast<LONG_PTR>(record),
                                    "CommonPropertySheetUIW");
    if (!p.window) {
        sheetRecord("no template for " + pageName(p));
        return nullptr;
    }
    return p.window;
}

bool showPage(Sheet& s, INT index)
{
    if (!s.open || index < 0 || static_cast<std::size_t>(index) >= s.pages.size())
        return false;
    // Showing the current page again succeeds without sending any notification.
    if (index == s.current)
        return true;
    if (s.current >= 0) {
        Page& old = *s.pages[static_cast<std::size_t>(s.current)];
        // Any non-zero answer keeps the old page current and visible, and the new page is not
        // made.
        if (notifyPage(s, old, PSN_KILLACTIVE, "KILLACTIVE") != 0)
            return false;
        if (find(old.window))
            ShowWindow(old.window, SW_HIDE);
    }
    Page& p = *s.pages[static_cast<std::size_t>(index)];
    const HWND window = makePage(s, p);
    if (!window)
        return false;
    // Set before SETACTIVE goes out, so page code that runs then already sees the new page as
    // current.
    s.current = index;
    ShowWindow(window, SW_SHOW);
    notifyPage(s, p, PSN_SETACTIVE, "SETACTIVE");
    return true;
}

// Destroys the page windows in a first pass and sends the release callbacks in a second, so the
// records are still unreleased while the windows go down. Pages that were never shown get their
// release call too.
void closeSheet(Sheet& s)
{
    if (!s.open)
        return;
    // Cleared before any page code runs, so a close asked for from within it returns at once.
    s.open = false;
    for (auto& p : s.pages) {
        if (p->made && find(p->window)) {
            sheetRecord("DESTROY " + pageName(*p));
            DestroyWindow(p->window);
        }
    }
    for (auto& p : s.pages) {
        PROPSHEETPAGEW* record = p->record.get();
        if ((record->dwFlags & PSP_USECALLBACK) && record->pfnCallback) {
            sheetRecord("RELEASE " + pageName(*p));
            record->pfnCallback(nullptr, PSPCB_RELEASE, record);
        }
    }
}

// Sends KILLACTIVE to the current page, then APPLY to the pages that have been made, in the order
// they were added. The first refusal stops it and leaves the sheet open: if pages 1 and 3 are made
// and 3 refuses, page 1 has already applied.
bool applySheet(Sheet& s)
{
    if (!s.open)
        return false;
    if (s.current >= 0 && notifyPage(s, *s.pages[static_cast<std::size_t>(s.current)], PSN_KILLACTIVE, "KILLACTIVE"))
        return false;
    for (auto& p : s.pages) {
        if (!p->made)
            continue;
        if (notifyPage(s, *p, PSN_APPLY, "APPLY") != 0) {
            sheetRecord("APPLY refused by " + pageName(*p));
            return false;
        }
        // The page's own code may have closed the sheet during APPLY; the remaining pages are then
        // not asked.
        if (!s.open)
            return true;
    }
    closeSheet(s);
    return true;
}

// The answers to RESET are ignored, so pages cannot hold the sheet open here.
void cancelSheet(Sheet& s)
{
    if (!s.open)
        return;
    for (auto& p : s.pages)
        if (p->made)
            notifyPage(s, *p, PSN_RESET, "RESET");
    closeSheet(s);
}

// The sheet function reaches this through pfnComPropSheet and calls it back while
// CommonPropertySheetUIW is still running. Bad calls go on the sheet record and return
// ERR_CPSUI_GETLASTERROR.
LONG_PTR comPropSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    Sheet* s = sheetOf(sheet);
    if (!s) {
        sheetRecord("bad call " + std::to_string(function) + " on a sheet that is not open");
        return ERR_CPSUI_GETLASTERROR;
    }
    switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
        const auto* given = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1);
        // The shortest record accepted ends just after lParam; the fields behind it are optional.
        constexpr std::size_t needed = offsetof(PROPSHEETPAGEW, lParam) + sizeof(LPARAM);
        if (!given || given->dwSize < needed || s->pages.size() >= 256) {
            sheetRecord("bad call: a page record that cannot be added");
            return ERR_CPSUI_GETLASTERROR;
        }
        auto page = std::make_unique<Page>();
        page->record = std::make_unique<PROPSHEETPAGEW>();
        // make_unique zeroes the copy, so fields beyond a short record stay zero, and a longer
        // record is cut to the known size. dwSize is then set to match the copy.
        std::memcpy(page->record.get(), given, std::min<std::size_t>(given->dwSize, sizeof(PROPSHEETPAGEW)));
        page->record->dwSize = sizeof(PROPSHEETPAGEW);
        page->handle = ++nextHandle;
        page->number = static_cast<int>(s->pages.size() + 1);
        sheetRecord("ADD " + pageName(*page));
        // Read out before the page is moved into the list, after which the local pointer is empty.
        const auto handle = static_cast<LONG_PTR>(page->handle);
        s->pages.push_back(std::move(page));
        return handle;
    }
    case CPSFUNC_GET_PAGECOUNT: return static_cast<LONG_PTR>(s->pages.size());
    case CPSFUNC_SET_RESULT: {
        // The result may come from a page of this sheet or from the sheet's own handle.
        const auto from = static_cast<std::uintptr_t>(lParam1);
        const auto page = std::find_if(s->pages.begin(), s->pages.end(),
                                       [from](const auto& p) { return p->handle == from; });
        if (from != s->id && page == s->pages.end()) {
            sheetRecord("bad call: SET_RESULT from an unknown page");
            return ERR_CPSUI_GETLASTERROR;
        }
        sheetRecord("SET_RESULT " + (page == s->pages.end() ? std::string("sheet") : pageName(**page)) + " " +
                    std::to_string(lParam2));
        SETRESULT_INFO result{};
        result.cbSize = sizeof result;
        result.hSetResult = reinterpret_cast<HANDLE>(from);
        result.Result = lParam2;
        // The sheet function is called again from inside one of its own calls, so the reason of
        // the outer call is put back afterwards.
        const WORD reason = s->info.Reason;
        s->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        s->function(&s->info, reinterpret_cast<LPARAM>(&result));
        s->info.Reason = reason;
        return 1;
    }
    default:
        sheetRecord("bad call " + std::to_string(function));
        return ERR_CPSUI_GETLASTERROR;
    }
}

// Leaves the sheet closed whatever the script did. Without a script, the first page is still shown
// before the default action closes the sheet.
void runScript(Sheet& s)
{
    Desktop& d = desktop();
    SheetHandler handler;
    if (!d.sheetScripts.empty()) {
        // Removed before it runs, so a sheet opened from within this one takes the next script.
        handler = std::move(d.sheetScripts.front());
        d.sheetScripts.pop_front();
    } else {
        recordIncident("unexpected sheet");
    }
    if (!s.pages.empty())
        (void)showPage(s, 0);
    if (handler) {
        PropertySheet sheet(reinterpret_cast<HANDLE>(s.id));
        handler(sheet);
    }
    // If a page refuses the default Apply, the sheet is still open and falls through to the cancel
    // below.
    if (s.open && desktop().sheetDefault == SheetAction::Apply)
        (void)applySheet(s);
    if (s.open)
        cancelSheet(s);
}

} // namespace
} // namespace winshim::ui::detail

using namespace winshim;
using namespace winshim::ui::detail;

namespace winshim::ui {

// One queue serves all sheets in the order they open, whereas onModal keeps a queue per template.
void onSheet(std::function<void(PropertySheet&)> handler)
{
    desktop().sheetScripts.push_back(std::move(handler));
}

void setDefaultSheetAction(SheetAction action)
{
    desktop().sheetDefault = action;
}

} // namespace winshim::ui

// Calls the sheet function for INIT, GET_INFO_HEADER and DESTROY, with the script run between the
// last two. It returns 1 once the sheet was shown, even if it was cancelled; the outcome itself
// goes out through result.
LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM lParam, DWORD* result)
{
    if ((owner && !live(owner, "CommonPropertySheetUIW")) || !function) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERR_CPSUI_GETLASTERROR;
    }
    Desktop& d = desktop();
    Sheet s;
    s.id = ++nextHandle;
    s.owner = owner;
    s.function = function;
    s.window = winshim::ui::createWindow(u"PropertySheet", u"", nullptr);
    s.info.cbSize = sizeof(PROPSHEETUI_INFO);
    s.info.Version = 0x0100;
    s.info.hComPropSheet = reinterpret_cast<HANDLE>(s.id);
    s.info.pfnComPropSheet = &comPropSheet;
    s.info.lParamInit = lParam;
    // Must come before INIT, because the function adds its pages during that call and comPropSheet
    // finds the sheet through this list.
    openSheets.push_back(&s);
    ++d.sheetDepth;

    s.info.Reason = PROPSHEETUI_REASON_INIT;
    const LONG init = function(&s.info, lParam);
    sheetRecord("INIT " + std::to_string(init));
    bool shown = false;
    // Zero or a negative answer skips the header and the script but not the DESTROY call.
    if (init > 0) {
        PROPSHEETUI_INFO_HEADER header{};
        header.cbSize = sizeof header;
        header.hWndParent = owner;
        s.info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
        const LONG answered = function(&s.info, reinterpret_cast<LPARAM>(&header));
        const std::u16string_view title = wideView(header.pTitle);
        sheetRecord("HEADER " + std::to_string(answered) + " flags=" + std::to_string(header.Flags) + " title=\"" +
                    narrow(title.substr(0, std::min<std::size_t>(title.size(), 256))) +
                    "\" icon=" + std::to_string(header.IconID));
        if (answered > 0) {
            runScript(s);
            shown = true;
        }
    }
    // Pages added by a sheet that never showed are still released.
    closeSheet(s);
    s.info.Reason = PROPSHEETUI_REASON_DESTROY;
    sheetRecord("DESTROY");
    function(&s.info, shown ? 1 : 0);
    // Done after the DESTROY call, so the function can still use its sheet handle during it.
    std::erase(openSheets, &s);
    if (find(s.window))
        DestroyWindow(s.window);
    --desktop().sheetDepth;
    // Read after DESTROY, so a Result the function sets that late still counts.
    if (result)
        *result = static_cast<DWORD>(s.info.Result);
    return shown ? 1 : ERR_CPSUI_GETLASTERROR;
}

// ---- The script's view ---------------------------------------------------------------

namespace winshim {

INT PropertySheet::pageCount() const
{
    const Sheet* s = sheetOf(sheet_);
    return s ? static_cast<INT>(s->pages.size()) : 0;
}

INT PropertySheet::current() const
{
    const Sheet* s = sheetOf(sheet_);
    return s ? s->current : -1;
}

bool PropertySheet::show(INT index)
{
    Sheet* s = sheetOf(sheet_);
    return s && showPage(*s, index);
}

// Also makes the page current, so a refusal by the page being left gives a driver with a null
// handle. showPage has checked the index by the time it is used below.
DialogDriver PropertySheet::page(INT index)
{
    Sheet* s = sheetOf(sheet_);
    if (!s || !showPage(*s, index))
        return DialogDriver(nullptr);
    return DialogDriver(s->pages[static_cast<std::size_t>(index)]->window);
}

// False means either that a page refused and the sheet stays open, or that it was closed already.
bool PropertySheet::ok()
{
    Sheet* s = sheetOf(sheet_);
    return s && applySheet(*s);
}

void PropertySheet::cancel()
{
    if (Sheet* s = sheetOf(sheet_))
        cancelSheet(*s);
}

// True means the notification was sent; the page's answer is not looked at. Without PSP_HASHELP
// nothing is sent and an incident is recorded.
bool PropertySheet::help()
{
    Sheet* s = sheetOf(sheet_);
    if (!s || !s->open || s->current < 0)
        return false;
    Page& page = *s->pages[static_cast<std::size_t>(s->current)];
    if (!(page.record->dwFlags & PSP_HASHELP)) {
        recordIncident("refused help: " + pageName(page) + " has no PSP_HASHELP");
        return false;
    }
    notifyPage(*s, page, PSN_HELP, "HELP");
    return true;
}

bool PropertySheet::open() const
{
    const Sheet* s = sheetOf(sheet_);
    return s && s->open;
}

} // namespace winshim
