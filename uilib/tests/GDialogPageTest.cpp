// Dialog pages: message routing, the change around each routed message,
// rule evaluation and refresh, help, the dialog procedures, sub-dialogs
// with undo, and a property page in the sheet stand-in driven by control id.

#include "GDialogPage.h"
#include "GSettingKeys.h"
#include "GdiSupport.h"
#include "GSettingsSession.h"
#include "PageTestSupport.h"
#include "UiContext.h"
#include "UiTestHost.h"

#include "winshim/dialogdriver.h"
#include "winshim/propsheet.h"
#include "winshim/snapshot.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace uitest;

// Checks how a dialog page passes window messages to its controls and what happens to the settings
// afterwards. A message normally runs inside an open change of the session; closing it evaluates
// the rules over the changed keys and reloads the controls that need it, or does both in full when
// an evaluation is pending. Recording controls and a recording rule write each step and the change
// depth into a journal, which the tests clear just before the step they examine. Later tests cover
// rule questions, the window's link to its page, modal sub-dialogs with undo and a page living in
// a property sheet.
constexpr std::uint16_t kPageTemplate = 100;
constexpr std::uint16_t kSubTemplate = 200;
constexpr std::uint16_t kHelpBase = 3000;

// Each table pairs an item with its help id and ends at {0, 0}. This one belongs to a control with
// a single item that has help.
const GControlTableEntry kCollateTable[] = {{1001, 5001}, {0, 0}};
// Mixes an item that has help with items marked -1 and 0, so the tests can ask for help on an item
// without any while its control still has some.
const GControlTableEntry kCopiesTable[] = {{1002, 5002}, {1003, 0xFFFFFFFFu}, {1005, 0}, {0, 0}};
// The sole help id is 0, so the control as a whole has no help, and a context menu request goes to
// the control itself.
const GControlTableEntry kPortraitTable[] = {{1004, 0}, {0, 0}};

// Ignores every message, so nothing reaches a page by itself. Tests using it attach the page by
// hand and pass in the one message they want to study.
INT_PTR quietProcedure(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

::testing::AssertionResult matchesUiGolden(const winshim::gdi::Surface& s, const std::string& name)
{
    // The golden picture is rewritten only when UPDATE_GOLDEN is exactly 1. The null test comes
    // first because building a string from a null pointer is undefined.
    const char* update = std::getenv("UPDATE_GOLDEN");
    return winshimtest::compareWithGolden(s, UILIB_GOLDEN_DIR, UILIB_GOLDEN_OUTPUT, name,
                                          update != nullptr && std::string(update) == "1"
                                              ? winshimtest::UpdateGolden::Yes
                                              : winshimtest::UpdateGolden::No);
}

/// The test page's three controls: collate (292) with help, copies (291)
/// with items of no help, portrait (265) without help.
struct PageControls {
    // The pointers let a test reach controls it has already given to the page; they are valid as
    // long as the page keeps those controls.
    CheckControl* collate;
    CheckControl* copies;
    CheckControl* portrait;
};

// The order of the addControl calls matters: a message meant for every control reaches them in
// this order, and the routing table expects it.
PageControls addTestControls(GDialogPage& page, Journal& journal)
{
    PageControls c{};
    c.collate = new CheckControl(page.session(), SettingKey::collate, kCollateTable, &journal, "collate");
    c.copies = new CheckControl(page.session(), SettingKey::copies, kCopiesTable, &journal, "copies");
    c.portrait =
        new CheckControl(page.session(), SettingKey::orientation, kPortraitTable, &journal, "portrait");
    page.addControl(c.collate);
    page.addControl(c.copies);
    page.addControl(c.portrait);
    return c;
}

// Keeps the order of the journal and matches any part of a line. Asking for "load" therefore also
// returns the "load forced" lines, which callers have to subtract.
std::vector<std::string> only(const Journal& journal, const std::string& what)
{
    std::vector<std::string> lines;
    for (const std::string& line : journal)
        if (line.find(what) != std::string::npos)
            lines.push_back(line);
    return lines;
}

class DialogPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        winshim::ui::reset();
        ASSERT_TRUE(resources.loaded());
    }
    void TearDown() override { winshim::ui::reset(); }

    /// A page on a plain dialog of the test template, controls attached.
    std::unique_ptr<GDialogPage> openPage(GSettingsSession& session, PageControls& controls, Journal& journal)
    {
        // No WM_INITDIALOG reaches the page here, so opening it causes no forced evaluation that a
        // test would have to allow for.
        auto page = std::make_unique<GDialogPage>(kPageTemplate, session, 1, kHelpBase);
        controls = addTestControls(*page, journal);
        HWND dialog = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(kPageTemplate), nullptr,
                                         &quietProcedure, 0);
        windows.push_back(dialog);
        // The window must be set before the controls are attached, since they look up their items
        // in it.
        page->setWindow(dialog);
        page->attachControls();
        return page;
    }

    ResourceUse resources;
    drvtest::UiTestHost host;
    std::vector<HWND> windows;
};

// ---- Routing ------------------------------------------------------------------------------

TEST_F(DialogPageTest, RoutingTableRecipientChangeDepthAndResult)
{
    // The parameters are functions because many of them hold window handles or coordinates, which
    // do not exist until the row's page is open. Recipients are written as name and change depth,
    // such as copies@1.
    struct Case {
        const char* name;
        UINT message;
        std::function<WPARAM(HWND)> wParam;
        std::function<LPARAM(HWND)> lParam;
        std::vector<std::string> recipients;
        std::intptr_t result;
        std::vector<UINT> helpCommands;
        bool forcedEvaluation;
    };
    auto item = [](int id) { return [id](HWND page) { return reinterpret_cast<WPARAM>(GetDlgItem(page, id)); }; };
    auto itemL = [](int id) { return [id](HWND page) { return reinterpret_cast<LPARAM>(GetDlgItem(page, id)); }; };
    auto word = [](WPARAM value) { return [value](HWND) { return value; }; };
    auto zero = [](HWND) { return LPARAM{0}; };
    // Static, because the message carries its address and the structure must outlive the function
    // that fills it. Each call overwrites it, which is fine while one message is handled at a
    // time.
    static NMHDR notify{};
    auto note = [](int code) {
        return [code](HWND page) {
            notify = NMHDR{page, 0, code};
            return reinterpret_cast<LPARAM>(&notify);
        };
    };
    auto noteFrom = [](int code, int id) {
        return [code, id](HWND page) {
            notify = NMHDR{GetDlgItem(page, id), static_cast<UINT_PTR>(id), code};
            return reinterpret_cast<LPARAM>(&notify);
        };
    };
    // Static for the same reason, and also read after the message, when the check looks up the
    // control that was asked for help.
    static HELPINFO help{};
    auto helpOn = [](int id) {
        return [id](HWND page) {
            help = HELPINFO{sizeof(HELPINFO), HELPINFO_WINDOW, id, GetDlgItem(page, id), 0, {}};
            return reinterpret_cast<LPARAM>(&help);
        };
    };
    // Only the cursor message arrives at depth 0; the other routed ones arrive at depth 1.
    // Commands are matched by the low word, so MAKEWPARAM(1002, EN_CHANGE) goes to the owner of
    // item 1002, while item 9 is taken by the page before any control is searched. Entering the
    // page and initialisation reach no control but force the rules and a full reload.
    const Case cases[] = {
        {"set cursor, outside any change", WM_SETCURSOR, item(1001), zero, {"collate@0"}, 0, {}, false},
        {"command to its item's control", WM_COMMAND, word(MAKEWPARAM(1002, EN_CHANGE)), zero, {"copies@1"}, 0, {},
         false},
        {"draw item", WM_DRAWITEM, word(1004), zero, {"portrait@1"}, 0, {}, false},
        {"command of item 9 is page help", WM_COMMAND, word(9), zero, {}, 0, {HELP_CONTEXT}, false},
        {"draw item 9 is page help too", WM_DRAWITEM, word(9), zero, {}, 0, {HELP_CONTEXT}, false},
        {"command of an item no control owns", WM_COMMAND, word(1234), zero, {}, 0, {}, false},
        {"up-down step", WM_NOTIFY, word(1002), noteFrom(UDN_DELTAPOS, 1002), {"copies@1"}, 0, {}, false},
        {"sheet help", WM_NOTIFY, word(0), note(PSN_HELP), {}, 1, {HELP_CONTEXT}, false},
        {"leaving the page: every control", WM_NOTIFY, word(0), note(PSN_KILLACTIVE),
         {"collate@1", "copies@1", "portrait@1"}, 0, {}, false},
        {"entering the page: forced evaluation", WM_NOTIFY, word(0), note(PSN_SETACTIVE), {}, 0, {}, true},
        {"apply reaches no control", WM_NOTIFY, word(0), note(PSN_APPLY), {}, 0, {}, false},
        {"F1 on an item with help", WM_HELP, word(0), helpOn(1001), {}, 0, {HELP_WM_HELP}, false},
        {"F1 on an item without help of a control with help", WM_HELP, word(0), helpOn(1003), {}, 0, {HELP_WM_HELP},
         false},
        {"F1 where every help id is 0 or -1", WM_HELP, word(0), helpOn(1004), {}, 0, {}, false},
        {"F1 on no control", WM_HELP, word(0), helpOn(9), {}, 0, {}, false},
        {"context menu with help", WM_CONTEXTMENU, item(1002), zero, {}, 0, {HELP_CONTEXTMENU}, false},
        {"context menu without help goes to the control", WM_CONTEXTMENU, item(1004), zero, {"portrait@1"}, 0, {},
         false},
        {"initialisation", WM_INITDIALOG, word(0), zero, {}, 1, {}, true},
        {"scroll bar", WM_HSCROLL, word(SB_LINEDOWN), itemL(1005), {"copies@1"}, 0, {}, false},
        {"mouse over an item", WM_LBUTTONDOWN, word(0), [](HWND page) {
             // GetWindowRect gives screen coordinates, while a mouse message carries client
             // coordinates of the page. The point two pixels inside item 1004 is mapped before it
             // is packed.
             RECT r{};
             GetWindowRect(GetDlgItem(page, 1004), &r);
             POINT p{r.left + 2, r.top + 2};
             MapWindowPoints(nullptr, page, &p, 1);
             return MAKELPARAM(p.x, p.y);
         },
         {"portrait@1"}, 0, {}, false},
        {"timer", WM_TIMER, word(1), zero, {}, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Help calls are counted per row, so those of the row before have to go.
        winshim::ui::reset();
        Journal journal;
        GSettingsSession session(host.context());
        session.addRule(new RecordingRule(session, &journal));
        PageControls controls{};
        auto page = openPage(session, controls, journal);
        // With these answers fixed, the rows that end in a control expect 0, and a result of 1
        // must come from the page itself.
        for (CheckControl* control : {controls.collate, controls.copies, controls.portrait})
            control->answer = 0;
        // Drops what opening the page wrote, so that only the effects of the one message are left.
        journal.clear();
        HWND window = page->window();
        EXPECT_EQ(page->handleMessage(c.message, c.wParam(window), c.lParam(window)), c.result);
        std::vector<std::string> recipients;
        for (const std::string& line : only(journal, ": message ")) {
            // A line such as "collate: message 273 depth 1" gives the name up to the colon and the
            // depth after the last space, so it becomes collate@1.
            const std::string name = line.substr(0, line.find(':'));
            recipients.push_back(name + "@" + line.substr(line.rfind(' ') + 1));
        }
        EXPECT_EQ(recipients, c.recipients);
        const auto calls = winshim::ui::helpCalls();
        // Stops the test on a mismatch, because the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ(calls.size(), c.helpCommands.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].command, c.helpCommands[i]);
            if (calls[i].command == HELP_CONTEXT) {
                EXPECT_EQ(calls[i].context, kHelpBase);
            } else {
                // The control's own table, as {id, help id} pairs.
                const GControlTableEntry* table = page->helpControlForWindow(reinterpret_cast<HWND>(
                    c.message == WM_HELP ? help.hItemHandle : reinterpret_cast<HANDLE>(c.wParam(window))))
                                                      ->controlTable();
                ASSERT_FALSE(calls[i].pairs.empty());
                // Help gets the control's whole table, not just the item asked about: F1 on item
                // 1003 still passes a list that begins with {1002, 5002}.
                EXPECT_EQ(calls[i].pairs.front(), (std::pair<DWORD, DWORD>{table[0].controlId, table[0].helpId}));
            }
        }
        EXPECT_EQ(!only(journal, "rule forced").empty(), c.forcedEvaluation);
        // A forced refresh loads each of the three controls once. Rows without one must show no
        // forced load at all.
        EXPECT_EQ(only(journal, "load forced").size(), c.forcedEvaluation ? 3u : 0u);
        // Whatever the message did, the change it opened is closed again, so the next message
        // starts at depth 0.
        EXPECT_EQ(session.changeDepth(), 0);
        DestroyWindow(window);
    }
}

TEST_F(DialogPageTest, FinishChangeMatrix)
{
    // The loads are counted separately by kind, because rules and refresh are forced
    // independently: a plain evaluation can still be followed by a forced refresh.
    struct Case {
        const char* name;
        int changed;
        bool pending;
        int depth;
        bool writeCollate;  ///< a key queued for the rules beforehand
        bool ruleSetsPending;
        const char* rule;   ///< "none", "plain" or "forced"
        int forcedLoads;
        int plainLoads;
    };
    // Pending work is taken up only by the outermost change, so at depth 2 it stays waiting.
    // Without it, rules run only if something changed and a key is queued. A plain refresh makes 2
    // loads, since the queued collate key leads the rule to set copies as well. A rule that leaves
    // the session pending turns the refresh into 3 forced loads, even after a plain evaluation.
    const Case cases[] = {
        {"nothing changed, nothing pending", 0, false, 1, false, false, "none", 0, 0},
        {"nothing changed, pending", 0, true, 1, false, false, "forced", 3, 0},
        {"nothing changed, pending but nested", 0, true, 2, false, false, "none", 0, 0},
        {"changed, nothing queued", 1, false, 1, false, false, "none", 0, 0},
        {"changed with a queued key", 1, false, 1, true, false, "plain", 0, 2},
        {"changed and pending", 1, true, 1, false, false, "forced", 3, 0},
        {"changed while nested: neither forced", 1, true, 2, true, false, "plain", 0, 2},
        {"a rule leaves it pending: refresh forced", 1, false, 1, true, true, "plain", 3, 0},
        {"nothing changed, a rule leaves it pending", 0, true, 1, false, true, "forced", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        GSettingsSession session(host.context());
        auto* rule = new RecordingRule(session, &journal);
        rule->setPendingOnCheck = c.ruleSetsPending;
        session.addRule(rule);
        PageControls controls{};
        auto page = openPage(session, controls, journal);
        // Stands in for the change that message handling would open. finishChange closes one
        // level, so a depth of 2 leaves an outer change open.
        for (int i = 0; i < c.depth; ++i)
            session.beginChange(page->window());
        // The value is flipped rather than set to a constant, because writing the value already
        // stored would not be a change to queue.
        if (c.writeCollate)
            session.settingsAccessor().setValue(SettingKey::collate,
                                                valueOf(session, SettingKey::collate) != 0 ? 0 : 1);
        // Set last before the journal is cleared, so that neither opening the page nor the write
        // above can use up the flag.
        session.setPending(c.pending);
        journal.clear();
        // The count comes back unchanged, whatever the evaluation did in between.
        EXPECT_EQ(page->finishChange(c.changed), c.changed);
        const auto rules = only(journal, "rule");
        if (std::string(c.rule) == "none") {
            EXPECT_TRUE(rules.empty());
        } else {
            ASSERT_FALSE(rules.empty());
            // The first line decides, since a rule may run again for keys that it set itself.
            EXPECT_EQ(rules.front().find("forced") != std::string::npos, std::string(c.rule) == "forced");
        }
        EXPECT_EQ(only(journal, "load forced").size(), static_cast<std::size_t>(c.forcedLoads));
        // "load" matches both kinds of line, so the forced ones are taken off: 3 lines of which 3
        // are forced leave 0 plain loads.
        EXPECT_EQ(only(journal, "load").size() - only(journal, "load forced").size(),
                  static_cast<std::size_t>(c.plainLoads));
        EXPECT_EQ(session.changeDepth(), c.depth - 1);
        session.setPending(true);
        // The flag reads as 0 while two or more changes are open. At most one is left here, so it
        // reads 1 in every row.
        EXPECT_EQ(session.isPending(), c.depth - 1 < 2 ? 1 : 0);
        session.setPending(false);
        // Closes the outer change of the nested rows before the window it was opened with is
        // destroyed.
        while (session.endChange() > 0) {
        }
        DestroyWindow(page->window());
    }
}

// ---- A declined question on entering a page -----------------------------------------

/// Asks on every forced check; Cancel reverts the current change.
class QuestionRule : public GConstraintRule {
public:
    using GConstraintRule::GConstraintRule;
    void check(const GKeyList&, bool force) override
    {
        // The force test comes first, so a plain evaluation asks nothing. Cancel takes back the
        // change that is open at that moment, so how far the revert reaches depends on where that
        // change began.
        if (force && messageBox(nullptr, u"Keep?", u"Test question", MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL)
            session().revertChanges();
    }
};

TEST_F(DialogPageTest, DeclinedQuestionOnEnteringAPageKeepsWhatThePreviousChangeCommitted)
{
    // Entering a page and initialising it both force an evaluation, so both can raise the question
    // and both must keep earlier work.
    for (UINT message : {UINT{WM_NOTIFY}, UINT{WM_INITDIALOG}}) {
        SCOPED_TRACE(message);
        Journal journal;
        GSettingsSession session(host.context());
        session.addRule(new QuestionRule(session));
        PageControls controls{};
        auto page = openPage(session, controls, journal);
        const std::int16_t before = valueOf(session, SettingKey::collate);
        // CheckDlgButton changes the box without telling its owner, so the command has to be sent
        // separately for the control to write the setting.
        CheckDlgButton(page->window(), 1001, before != 0 ? BST_UNCHECKED : BST_CHECKED);
        page->dispatchToItem(1001, WM_COMMAND, 1001, 0); // committed by the previous page's change
        ASSERT_EQ(valueOf(session, SettingKey::collate), before != 0 ? 0 : 1);

        // The answer must be queued before the message is handled, because the question appears
        // within that call.
        winshim::ui::answerNextMessageBox(IDCANCEL);
        NMHDR header{page->window(), 0, PSN_SETACTIVE};
        page->handleMessage(message, 0, message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header) : 0);
        EXPECT_EQ(winshim::ui::messageBoxes().size(), 1u);
        // With collate at 0 before, the click made it 1, and it must still be 1: declining undoes
        // the new change, not the one already closed.
        EXPECT_EQ(valueOf(session, SettingKey::collate), before != 0 ? 0 : 1);
        EXPECT_EQ(session.changeDepth(), 0);
        DestroyWindow(page->window());
        // The next round again expects exactly one message box, so the log is emptied.
        winshim::ui::reset();
    }
}

// ---- Dialog procedures ----------------------------------------------------------------

TEST_F(DialogPageTest, ProceduresFindNoPageBeforeInitialisationOrAfterDestruction)
{
    // The quiet procedure stores nothing in the window, so this dialog has no page until the test
    // introduces one.
    HWND dialog = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(kPageTemplate), nullptr,
                                     &quietProcedure, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GSubDialog::dialogProcedure(dialog, WM_COMMAND, 1001, 0), 0);
    EXPECT_EQ(GPropertyPage::dialogProcedure(dialog, WM_NOTIFY, 0, 0), 0);

    GSettingsSession session(host.context());
    Journal journal;
    GSubDialog page(kSubTemplate, session, 0, GDialogPage::noPageHelp);
    // The initial message is the only one that brings the page's address. It is kept in DWLP_USER,
    // from where later messages fetch it.
    EXPECT_EQ(GSubDialog::dialogProcedure(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&page)), 1);
    EXPECT_EQ(page.window(), dialog);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), reinterpret_cast<LONG_PTR>(&page));
    // Called directly, so the window itself still exists and the cleared link can be examined.
    GSubDialog::dialogProcedure(dialog, WM_DESTROY, 0, 0);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 0);
    // WM_INITDIALOG + 1 is WM_COMMAND, 0x0110 and 0x0111. With the link gone it must be ignored
    // instead of reaching the old page.
    EXPECT_EQ(GSubDialog::dialogProcedure(dialog, WM_INITDIALOG + 1, 1001, 0), 0);
    EXPECT_EQ(session.changeDepth(), 0);
    DestroyWindow(dialog);
}

// ---- Sub-dialogs --------------------------------------------------------------------------

TEST_F(DialogPageTest, SubDialogWithUndoRestoresOnCancelAndKeepsOnOk)
{
    // The undo field decides whether Cancel can restore anything, and openChanges is the number of
    // changes the caller has open when the sub-dialog starts.
    struct Case {
        const char* name;
        std::function<void(winshim::DialogDriver&)> close;
        std::intptr_t result;
        bool restored;
        int undo;
        int openChanges;
    };
    // The accelerator row shows that the whole wParam becomes the result: MAKEWPARAM(IDCANCEL, 1)
    // is 0x10002, not 2. It still counts as Cancel, because the command is recognised by its low
    // word.
    const Case cases[] = {
        {"Cancel restores", [](winshim::DialogDriver& d) { EXPECT_TRUE(d.click(IDCANCEL)); }, IDCANCEL, true, 1, 1},
        {"OK keeps", [](winshim::DialogDriver& d) { EXPECT_TRUE(d.click(IDOK)); }, IDOK, false, 1, 1},
        {"Cancel without undo keeps", [](winshim::DialogDriver& d) { EXPECT_TRUE(d.click(IDCANCEL)); }, IDCANCEL,
         false, 0, 1},
        {"an accelerator's Cancel ends with the whole wParam and restores",
         [](winshim::DialogDriver& d) { SendMessageW(d.window(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 1), 0); },
         MAKEWPARAM(IDCANCEL, 1), true, 1, 1},
        {"two open changes are closed and reopened", [](winshim::DialogDriver& d) { EXPECT_TRUE(d.click(IDOK)); },
         IDOK, false, 1, 2},
        {"no open change stays none", [](winshim::DialogDriver& d) { EXPECT_TRUE(d.click(IDCANCEL)); }, IDCANCEL,
         true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winshim::ui::reset();
        Journal journal;
        GSettingsSession session(host.context());
        session.addRule(new RecordingRule(session, &journal));
        PageControls controls{};
        auto page = openPage(session, controls, journal);
        HWND parent = page->window();
        // Both settings are recorded, since the click changes collate directly and copies through
        // the rule, and undo has to bring back the two together.
        const std::int16_t collate = valueOf(session, SettingKey::collate);
        const std::int16_t copies = valueOf(session, SettingKey::copies);

        GSubDialog sub(kSubTemplate, session, 0, GDialogPage::noPageHelp);
        const GControlTableEntry subTable[] = {{2001, 0}, {0, 0}};
        sub.addControl(new CheckControl(session, SettingKey::collate, subTable, &journal, "sub"));
        // Both start values are the opposite of what is expected, so the checks fail if the script
        // below never runs.
        int depthInside = -1;
        bool parentEnabledInside = true;
        // Registered before run, which does not return until the dialog is closed. The script
        // therefore runs in the middle of that call.
        winshim::ui::onModal(kSubTemplate, [&](winshim::DialogDriver& d) {
            depthInside = session.changeDepth();
            parentEnabledInside = IsWindowEnabled(parent) != FALSE;
            EXPECT_TRUE(d.click(2001)); // collate flips; the rule sets copies
            c.close(d);
        });
        for (int i = 0; i < c.openChanges; ++i)
            session.beginChange(parent);
        EXPECT_EQ(sub.run(parent, c.undo), c.result);
        // The caller's changes are closed for the time of the dialog, so a click inside it is an
        // outermost change of its own and its rules run at once.
        EXPECT_EQ(depthInside, 0);
        EXPECT_FALSE(parentEnabledInside);
        EXPECT_TRUE(IsWindowEnabled(parent));
        // Exactly as many changes are open as before, so the caller can close its own without
        // knowing that a dialog ran.
        EXPECT_EQ(session.changeDepth(), c.openChanges);
        // The reopened changes belong to the parent again and not to the sub-dialog's window,
        // which is gone. With none open there is no owner.
        EXPECT_EQ(session.ownerWindow(), c.openChanges > 0 ? parent : nullptr);
        // A full evaluation is left for the caller's page. With two changes open the flag reads 0,
        // though the work still waits for the outermost one.
        EXPECT_EQ(session.isPending(), c.openChanges < 2 ? 1 : 0);
        // The saved state is dropped after OK as well as after Cancel, or a later undo would go
        // back too far.
        EXPECT_EQ(session.undoFrames(), 0u);
        if (c.restored) {
            EXPECT_EQ(valueOf(session, SettingKey::collate), collate);
            EXPECT_EQ(valueOf(session, SettingKey::copies), copies);
        } else {
            EXPECT_NE(valueOf(session, SettingKey::collate), collate);
            // After OK the rule's effect stays consistent with the click: collate 1 goes with
            // copies 2, collate 0 with copies 1.
            EXPECT_EQ(valueOf(session, SettingKey::copies), valueOf(session, SettingKey::collate) + 1);
        }
        while (session.endChange() > 0) {
        }
        // Clears the work the sub-dialog left behind, as no page will take it up here.
        session.setPending(false);
        DestroyWindow(parent);
    }
}

// ---- A property page in the sheet ---------------------------------------------------------

struct SheetPage {
    // Session and journal belong to the test and must be set before the sheet starts, since the
    // sheet function builds the page from them.
    GSettingsSession* session = nullptr;
    Journal* journal = nullptr;
    // The page and the sheet work with the addresses of this structure and of the record, so both
    // have to stay in place while the sheet is open.
    PROPSHEETPAGEW sheetPage{};
    UI_PAGEDATA record{};
    // Made by the sheet function and still there after the sheet closes, so the test can look at
    // it. As a later member it is destroyed before the structures it was built on.
    std::unique_ptr<GPropertyPage> page;
    PageControls controls{};
};

LONG sheetFunction(PROPSHEETUI_INFO* info, LPARAM)
{
    auto& s = *reinterpret_cast<SheetPage*>(info->lParamInit);
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
        s.sheetPage.dwSize = sizeof s.sheetPage;
        // Must come before the page is constructed, because the constructor finds the record
        // through this value and enters itself as pageObject.
        s.sheetPage.lParam = reinterpret_cast<LPARAM>(&s.record);
        s.page = std::make_unique<GPropertyPage>(s.sheetPage, GResourceModule::instance(), kPageTemplate, *s.session,
                                                 1, kHelpBase);
        s.controls = addTestControls(*s.page, *s.journal);
        // Passed on only now, when the constructor has filled in the template and flags and the
        // controls are in place for initialisation.
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                              reinterpret_cast<LPARAM>(&s.sheetPage), 0);
    }
    return 1;
}

TEST_F(DialogPageTest, PropertyPageDrivenByControlId)
{
    Journal journal;
    GSettingsSession session(host.context());
    session.addRule(new RecordingRule(session, &journal));
    SheetPage s;
    s.session = &session;
    s.journal = &journal;
    // A zeroed structure to compare with: the callback must still hold the value it had before the
    // page was made.
    PROPSHEETPAGEW untouched{};

    winshim::ui::onSheet([&](winshim::PropertySheet& sheet) {
        EXPECT_EQ(s.record.pageObject, s.page.get());
        EXPECT_EQ(s.sheetPage.dwFlags, PSP_HASHELP);
        EXPECT_EQ(s.sheetPage.pszTemplate, MAKEINTRESOURCEW(kPageTemplate));
        EXPECT_EQ(s.sheetPage.pfnCallback, untouched.pfnCallback);

        ASSERT_TRUE(sheet.show(0));
        winshim::DialogDriver page = sheet.page(0);
        EXPECT_EQ(only(journal, "rule forced").size(), 3u) << "WM_INITDIALOG, the session's first message, PSN_SETACTIVE";
        // Three forced evaluations but two full refreshes of three controls, which makes 6 loads.
        EXPECT_EQ(only(journal, "load forced").size(), 6u);
        const std::int16_t collate = valueOf(session, SettingKey::collate);
        EXPECT_EQ(page.checked(1001), collate != 0 ? BST_CHECKED : BST_UNCHECKED);

        // A click writes its setting, runs the rule and reloads only what changed.
        journal.clear();
        ASSERT_TRUE(page.click(1001));
        EXPECT_EQ(valueOf(session, SettingKey::collate), collate != 0 ? 0 : 1);
        EXPECT_EQ(valueOf(session, SettingKey::copies), (collate != 0 ? 0 : 1) + 1);
        // 273 is WM_COMMAND. The rule runs for collate, key 292, and sets copies, so it runs again
        // for key 291 within the same change. Only then are the two changed controls loaded, each
        // once; portrait is left alone.
        EXPECT_EQ(journal, (Journal{"collate: message 273 depth 1", "rule 292 depth 1", "rule 291 depth 1",
                                    "collate: load", "copies: load"}));
        EXPECT_EQ(session.changeDepth(), 0);
        const auto picture = winshim::ui::snapshot(page.window());
        ASSERT_TRUE(picture.has_value());
        EXPECT_TRUE(matchesUiGolden(*picture, "property_page"));

        // Entering the page again: forced evaluation and a full refresh.
        journal.clear();
        // Built by hand to repeat the sheet's notification on a page that is already open. The
        // notification code is what the page acts on.
        PSHNOTIFY active{{nullptr, 0, PSN_SETACTIVE}, 0};
        SendMessageW(page.window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&active));
        EXPECT_EQ(only(journal, "rule forced").size(), 1u);
        EXPECT_EQ(only(journal, "load forced").size(), 3u);

        // Item 9 opens the page help and reaches no control.
        journal.clear();
        ASSERT_TRUE(page.click(9));
        EXPECT_TRUE(only(journal, "message").empty());
        // F1 hands WinHelp the control's table.
        ASSERT_TRUE(page.help(1001));
        ASSERT_TRUE(sheet.help());
        const auto calls = winshim::ui::helpCalls();
        // One call each from item 9, F1 and the sheet's own Help button, in that order.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].command, HELP_CONTEXT);
        EXPECT_EQ(calls[0].context, kHelpBase);
        EXPECT_EQ(calls[1].command, HELP_WM_HELP);
        EXPECT_EQ(calls[1].pairs, (std::vector<std::pair<DWORD, DWORD>>{{1001, 5001}}));
        EXPECT_EQ(calls[2].command, HELP_CONTEXT);
        EXPECT_EQ(calls[2].file, session.helpFilePath().data());

        // Every message reached the host's hook as well.
        EXPECT_FALSE(host.hookCalls().empty());
        sheet.cancel();
    });
    DWORD result = 0;
    // The script above runs inside this call, so its checks are finished when it returns.
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, &sheetFunction, reinterpret_cast<LPARAM>(&s), &result), 1);
    // The page object outlives its window, and with the handle cleared it cannot act on a window
    // that no longer exists.
    EXPECT_EQ(s.page->window(), nullptr) << "WM_DESTROY cleared the page's window";
    EXPECT_TRUE(winshim::ui::incidents().empty());
}

} // namespace
