// The property-sheet service: a toy sheet function and its pages through
// their life under scripted OK and Cancel.
#include "winshim/dialogdriver.h"
#include "winshim/propsheet.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An arbitrary number, not a loaded module. SetUp registers kSource under it and each page gives
// it as hInstance, which is how template 7000 is found.
const HMODULE kModule = reinterpret_cast<HMODULE>(std::uintptr_t{0x7E6000});

constexpr const char* kSource = R"(dialog 7000 200 150 "Paper"
  combobox 7001 10 10 80 60
  checkbox 7002 10 30 80 10 "Refuse to leave"
)";

// One list for all toys and scripts, so the goldens fix the order between them; scripts add their
// own lines starting with two dashes.
std::vector<std::string> events;

struct Toy;
// What a page's lParam points to, so that one shared procedure and callback can tell which page of
// which toy they serve. Numbers count from 1.
struct PageTag {
    Toy* toy;
    int number;
};

// The state of one sheet run, reached through lParamInit. The tags hold its address, so a toy must
// stay in place until its sheet is gone, and it has room for 4 pages at most.
struct Toy {
    std::string name;        // prefix of its events ("" for none)
    int pages = 1;
    bool failInit = false;
    bool failHeader = false;
    bool misuseService = false;
    bool refuseApply = false;
    HANDLE sheet = nullptr;
    PFNCOMPROPSHEET service = nullptr;
    std::vector<LONG_PTR> handles;
    PageTag tags[4];

    void log(const std::string& event) { events.push_back(name.empty() ? event : name + " " + event); }
};

// Called for a page record rather than a window: CREATE comes before the dialog exists and RELEASE
// after it is destroyed, or without any dialog at all. The tag is therefore taken from the
// record's lParam.
UINT pageCallback(HWND window, UINT message, PROPSHEETPAGEW* page)
{
    const auto* tag = reinterpret_cast<const PageTag*>(page->lParam);
    EXPECT_EQ(window, nullptr);
    tag->toy->log((message == PSPCB_CREATE ? "CREATE " : message == PSPCB_RELEASE ? "RELEASE " : "CALLBACK ") +
                  std::to_string(tag->number));
    return 1;
}

// WM_INITDIALOG brings the page record in lParam; later messages find it in DWLP_USER, which the
// sheet service, not this procedure, has to fill. For PSN_KILLACTIVE the answer goes to
// DWLP_MSGRESULT, and returning TRUE says it is there.
INT_PTR pageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        EXPECT_EQ(GetWindowLongPtrW(page, DWLP_USER), lParam) << "the page is in the user slot";
        const auto* tag = reinterpret_cast<const PageTag*>(record->lParam);
        tag->toy->log("INITDIALOG " + std::to_string(tag->number));
        return TRUE;
    }
    const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
    if (!record)
        return 0;
    const auto* tag = reinterpret_cast<const PageTag*>(record->lParam);
    Toy& toy = *tag->toy;
    const std::string n = " " + std::to_string(tag->number);
    if (message == WM_DESTROY)
        toy.log("WM_DESTROY" + n);
    if (message != WM_NOTIFY)
        return 0;
    switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
    case PSN_SETACTIVE: toy.log("SETACTIVE" + n); break;
    case PSN_KILLACTIVE:
        toy.log("KILLACTIVE" + n);
        // TRUE here keeps the page active, so a script can make the page refuse to be left by
        // ticking 7002.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, IsDlgButtonChecked(page, 7002) ? TRUE : FALSE);
        return TRUE;
    case PSN_APPLY:
        toy.log("APPLY" + n);
        if (toy.refuseApply) {
            SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID);
            return TRUE;
        }
        // The service calls sheetFunction with SET_RESULT before it returns, so the log reads
        // APPLY, SET_RESULT, APPLY done. Handles are stored from 0, so page 1 uses handles[0].
        toy.service(toy.sheet, CPSFUNC_SET_RESULT, toy.handles[static_cast<std::size_t>(tag->number - 1)], CPSUI_OK);
        toy.log("APPLY done" + n);
        break;
    case PSN_RESET: toy.log("RESET" + n); break;
    case PSN_HELP: toy.log("HELP" + n); break;
    default: break;
    }
    return 0;
}

// The meaning of lParam follows the reason: a header to fill, a SETRESULT_INFO, or for DESTROY a
// plain number, 1 after a sheet that was shown and 0 after one that failed. The toy's switches
// make chosen reasons fail.
LONG sheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    Toy& toy = *reinterpret_cast<Toy*>(info->lParamInit);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        toy.log("INIT");
        toy.sheet = info->hComPropSheet;
        toy.service = info->pfnComPropSheet;
        for (int i = 0; i < toy.pages; ++i) {
            toy.tags[i] = PageTag{&toy, i + 1};
            PROPSHEETPAGEW page{};
            page.dwSize = sizeof page;
            page.dwFlags = PSP_USECALLBACK | PSP_HASHELP;
            page.hInstance = kModule;
            page.pszTemplate = MAKEINTRESOURCEW(7000);
            page.pfnDlgProc = &pageProc;
            page.lParam = reinterpret_cast<LPARAM>(&toy.tags[i]);
            page.pfnCallback = &pageCallback;
            toy.handles.push_back(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                         reinterpret_cast<LPARAM>(&page), 0));
        }
        // Three bad calls made while the sheet is being built: each must be refused with an error
        // code, and the page count at the end shows that none of them added a page.
        if (toy.misuseService) {
            PROPSHEETPAGEW truncated{};
            truncated.dwSize = 8; // too short to name a template and a procedure
            EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                            reinterpret_cast<LPARAM>(&truncated), 0),
                      ERR_CPSUI_GETLASTERROR);
            EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, 77, 0, 0), ERR_CPSUI_GETLASTERROR);
            EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 12345, CPSUI_OK),
                      ERR_CPSUI_GETLASTERROR)
                << "not a page of this sheet";
            EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0), toy.pages);
        }
        return toy.failInit ? -1 : 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        toy.log("GET_INFO_HEADER");
        if (toy.failHeader)
            return 0;
        auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
        header->pTitle = const_cast<LPWSTR>(u"QV Test Printer");
        header->hInst = kModule;
        header->IconID = 64082;
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        toy.log("SET_RESULT " + std::to_string(result->Result));
        info->Result = static_cast<ULONG_PTR>(result->Result);
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: toy.log("DESTROY " + std::to_string(lParam)); return 1;
    default: return 0;
    }
}

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        winshim::ui::reset();
        events.clear();
        ASSERT_FALSE(winshim::ui::setModuleResources(kModule, kSource));
    }
    void TearDown() override { winshim::ui::reset(); }

    LONG run(Toy& toy, DWORD& result)
    {
        // Neither CPSUI_OK (1) nor CPSUI_CANCEL (0), so a result the call never writes cannot pass
        // for one.
        result = 0xBAD;
        return CommonPropertySheetUIW(nullptr, &sheetFunction, reinterpret_cast<LPARAM>(&toy), &result);
    }
};

TEST_F(SheetTest, ApplyRunsThePageThroughItsLife)
{
    winshim::ui::onSheet([](winshim::PropertySheet& sheet) {
        EXPECT_EQ(sheet.pageCount(), 1);
        EXPECT_EQ(sheet.page(0).caption(), u"Paper");
        EXPECT_TRUE(sheet.ok());
        EXPECT_FALSE(sheet.open());
    });
    Toy toy;
    DWORD result = 0;
    EXPECT_EQ(run(toy, result), 1);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    const std::vector<std::string> golden{
        "INIT",       "GET_INFO_HEADER", "CREATE 1",  "INITDIALOG 1", "SETACTIVE 1", "KILLACTIVE 1",
        "APPLY 1",    "SET_RESULT 1",    "APPLY done 1", "WM_DESTROY 1", "RELEASE 1", "DESTROY 1"};
    EXPECT_EQ(events, golden);
    // The service's own view of the same run. The 1 after INIT and HEADER is the value
    // sheetFunction returned, so the page added during INIT is logged before the INIT line.
    const std::vector<std::string> service{
        "ADD page 1",       "INIT 1",       "HEADER 1 flags=6 title=\"QV Test Printer\" icon=64082",
        "CREATE page 1",    "SETACTIVE page 1", "KILLACTIVE page 1", "APPLY page 1", "SET_RESULT page 1 1",
        "DESTROY page 1",   "RELEASE page 1",   "DESTROY"};
    EXPECT_EQ(winshim::ui::sheetLog(), service);
    EXPECT_TRUE(winshim::ui::incidents().empty());
}

TEST_F(SheetTest, CancelResetsAndAnUnscriptedSheetIsCancelled)
{
    winshim::ui::onSheet([](winshim::PropertySheet& sheet) { sheet.cancel(); });
    // Only one script is queued: round 0 uses it up and round 1 finds none. Both must give the
    // same events, with RESET in place of KILLACTIVE and APPLY, and only round 1 leaves an
    // incident.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "scripted cancel" : "no script");
        events.clear();
        Toy toy;
        DWORD result = 0;
        EXPECT_EQ(run(toy, result), 1);
        EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
        const std::vector<std::string> golden{"INIT",    "GET_INFO_HEADER", "CREATE 1",  "INITDIALOG 1", "SETACTIVE 1",
                                              "RESET 1", "WM_DESTROY 1",    "RELEASE 1", "DESTROY 1"};
        EXPECT_EQ(events, golden);
    }
    EXPECT_EQ(winshim::ui::incidents(), std::vector<std::string>{"unexpected sheet"});
}

TEST_F(SheetTest, AFailedInitStillGetsDestroy)
{
    winshim::ui::onSheet([](winshim::PropertySheet&) { ADD_FAILURE() << "no script runs for a failed sheet"; });
    Toy toy;
    toy.failInit = true;
    DWORD result = 0;
    EXPECT_EQ(run(toy, result), ERR_CPSUI_GETLASTERROR);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
    // The page was added but never shown, so it gets RELEASE with no CREATE, dialog or WM_DESTROY
    // before it.
    EXPECT_EQ(events, (std::vector<std::string>{"INIT", "RELEASE 1", "DESTROY 0"}));
    // The service function of a sheet that is gone refuses.
    EXPECT_EQ(toy.service(toy.sheet, CPSFUNC_GET_PAGECOUNT, 0, 0), ERR_CPSUI_GETLASTERROR);
}

TEST_F(SheetTest, AFailedHeaderShowsNothingAndReleasesThePages)
{
    Toy toy;
    toy.failHeader = true;
    toy.misuseService = true;
    DWORD result = 0;
    EXPECT_EQ(run(toy, result), ERR_CPSUI_GETLASTERROR);
    EXPECT_EQ(events, (std::vector<std::string>{"INIT", "GET_INFO_HEADER", "RELEASE 1", "DESTROY 0"}));
    // The misuse happens inside INIT, so its lines come before INIT 1. The header line is blank
    // because sheetFunction returned 0 before filling anything in.
    const std::vector<std::string> service{"ADD page 1", "bad call: a page record that cannot be added", "bad call 77",
                                           "bad call: SET_RESULT from an unknown page", "INIT 1",
                                           "HEADER 0 flags=0 title=\"\" icon=0", "RELEASE page 1", "DESTROY"};
    EXPECT_EQ(winshim::ui::sheetLog(), service);
}

TEST_F(SheetTest, PagesAreMadeWhenShownAndOnlyMadePagesApply)
{
    winshim::ui::onSheet([](winshim::PropertySheet& sheet) {
        EXPECT_EQ(sheet.pageCount(), 3);
        EXPECT_EQ(sheet.current(), 0);
        events.push_back("-- show 2");
        // Scripts count pages from 0 and events from 1, so show(1) brings up page 2, which is
        // created only now.
        EXPECT_TRUE(sheet.show(1));
        // A page that refuses to be left keeps the sheet where it is.
        winshim::DialogDriver second = sheet.page(1);
        EXPECT_TRUE(second.visible(7001));
        CheckDlgButton(second.window(), 7002, BST_CHECKED);
        events.push_back("-- show 1 refused");
        EXPECT_FALSE(sheet.show(0));
        EXPECT_EQ(sheet.current(), 1);
        // OK also asks the current page first; the ticked box refuses, so no page gets APPLY. That
        // is the second KILLACTIVE 2 in the golden list.
        EXPECT_FALSE(sheet.ok());
        CheckDlgButton(second.window(), 7002, BST_UNCHECKED);
        EXPECT_TRUE(sheet.help());
        events.push_back("-- ok");
        EXPECT_TRUE(sheet.ok());
    });
    Toy toy;
    toy.pages = 3;
    DWORD result = 0;
    EXPECT_EQ(run(toy, result), 1);
    // Page 3 is never shown, so it has neither CREATE nor APPLY but still a RELEASE. The final OK
    // asks only page 2 to be left, then applies the pages that exist in order, 1 and 2.
    const std::vector<std::string> golden{
        "INIT", "GET_INFO_HEADER", "CREATE 1", "INITDIALOG 1", "SETACTIVE 1",
        "-- show 2", "KILLACTIVE 1", "CREATE 2", "INITDIALOG 2", "SETACTIVE 2",
        "-- show 1 refused", "KILLACTIVE 2", "KILLACTIVE 2", "HELP 2",
        "-- ok", "KILLACTIVE 2", "APPLY 1", "SET_RESULT 1", "APPLY done 1", "APPLY 2", "SET_RESULT 1", "APPLY done 2",
        "WM_DESTROY 1", "WM_DESTROY 2", "RELEASE 1", "RELEASE 2", "RELEASE 3", "DESTROY 1"};
    EXPECT_EQ(events, golden);
}

TEST_F(SheetTest, SheetsNest)
{
    Toy outer;
    outer.name = "outer";
    Toy inner;
    inner.name = "inner";
    // Scripts are taken in the order they were queued: this one serves the outer sheet and, while
    // it still runs, the next one serves the inner sheet it opens.
    winshim::ui::onSheet([&](winshim::PropertySheet& sheet) {
        DWORD innerResult = 0;
        // A page opens a sheet of its own, as a document sheet does from a printer sheet.
        EXPECT_EQ(CommonPropertySheetUIW(sheet.page(0).window(), &sheetFunction, reinterpret_cast<LPARAM>(&inner),
                                         &innerResult),
                  1);
        EXPECT_EQ(innerResult, static_cast<DWORD>(CPSUI_OK));
        EXPECT_TRUE(sheet.open());
        sheet.cancel();
    });
    winshim::ui::onSheet([](winshim::PropertySheet& sheet) { EXPECT_TRUE(sheet.ok()); });
    DWORD result = 0;
    EXPECT_EQ(run(outer, result), 1);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
    const std::vector<std::string> golden{
        "outer INIT", "outer GET_INFO_HEADER", "outer CREATE 1", "outer INITDIALOG 1", "outer SETACTIVE 1",
        "inner INIT", "inner GET_INFO_HEADER", "inner CREATE 1", "inner INITDIALOG 1", "inner SETACTIVE 1",
        "inner KILLACTIVE 1", "inner APPLY 1", "inner SET_RESULT 1", "inner APPLY done 1", "inner WM_DESTROY 1",
        "inner RELEASE 1", "inner DESTROY 1",
        "outer RESET 1", "outer WM_DESTROY 1", "outer RELEASE 1", "outer DESTROY 1"};
    EXPECT_EQ(events, golden);
    const auto log = winshim::ui::sheetLog();
    ASSERT_GT(log.size(), 6u);
    // The outer sheet has written ADD, INIT, HEADER, CREATE and SETACTIVE as entries 0 to 4 before
    // its script runs, so entry 5 is the inner sheet's first.
    EXPECT_EQ(log[5], "  ADD page 1") << "a nested sheet's record is indented";
}

} // namespace
