// The window layer: template dialogs, what a user's acts deliver, modal
// scripts, message boxes, timers, stale handles and the recorded calls.
#include "winshim/comdlg.h"
#include "winshim/dialogdriver.h"
#include "winshim/gdi.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Made-up handle, not a loaded module. SetUp registers kSource under it, and the tests pass the
// same value to the dialog and cursor calls so that those resources are found.
const HMODULE kModule = reinterpret_cast<HMODULE>(std::uintptr_t{0x7E5000});

// Positions and sizes are in dialog units, and the tests rely on both the values and the order of
// the items. The group flag on 1014 starts the radio pair and the one on 1016 ends it. Dialog 3200
// has no Cancel item on purpose of its expectation: cancelling it reports a command from window 0,
// where 3100 reports one from item 2.
constexpr const char* kSource = R"(# the test module's resources
dialog 3000 200 100 "Finishing"
  combobox 1011 10 10 80 60
  combobox 1012 10 30 80 60 editable
  autocheckbox 1013 10 50 60 10 "Staple"
  autoradiobutton 1014 100 10 50 10 group "Left"
  autoradiobutton 1015 100 22 50 10 "Right"
  edit 1016 100 40 40 12 group
  updown 1017 140 40 10 12
  pushbutton 1018 100 60 40 14 "More..."
  listbox 1019 10 62 80 30 multi
  scrollbar 1020 190 0 10 100 vertical
  ownerdrawbutton 1021 150 60 30 14
  static 1022 150 80 40 10 notify "Link"
  static 1023 10 90 40 10 "Label"
  defpushbutton 1 100 80 40 14 "OK"
  pushbutton 2 145 80 40 14 "Cancel"
dialog 3100 120 60 "More"
  pushbutton 1101 10 10 40 14 "Deeper"
  defpushbutton 1 10 30 40 14 "OK"
  pushbutton 2 60 30 40 14 "Cancel"
dialog 3200 120 60 "Deeper"
  defpushbutton 1 10 30 40 14 "OK"
cursor 11270 "indicator"
)";

// Shared by the dialog procedure and the tests, in order of arrival. SetUp empties it, and a test
// empties it again wherever it wants to compare only what follows.
std::vector<std::string> messages;

// Turns a window handle carried in a message parameter into its control id, so that expectations
// need no handles. A null handle comes out as 0, which is how a command without a control reads
// "from 0".
std::string idOf(LPARAM window)
{
    return std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(window)));
}

// Records what reaches a dialog; the buttons open the nested dialogs and
// OK and Cancel end it.
INT_PTR recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The number is the last argument of the call that created the dialog: 77 from openFinishing,
    // 0 for the nested ones.
    case WM_INITDIALOG: messages.push_back("INITDIALOG " + std::to_string(lParam)); return FALSE;
    case WM_DESTROY: messages.push_back("DESTROY"); return 0;
    case WM_TIMER: messages.push_back("TIMER " + std::to_string(wParam)); return 0;
    case WM_COMMAND: {
        const INT id = LOWORD(wParam);
        messages.push_back("COMMAND " + std::to_string(id) + " " + std::to_string(HIWORD(wParam)) + " from " +
                           idOf(lParam));
        // DialogBoxParamW returns only once the nested dialog has ended. Whatever that dialog
        // receives through this same procedure is therefore logged between the COMMAND line and
        // the NESTED line.
        if (id == 1018 || id == 1101) {
            const INT_PTR r = DialogBoxParamW(kModule, MAKEINTRESOURCEW(id == 1018 ? 3100 : 3200), dialog,
                                              &recordingProc, 0);
            messages.push_back("NESTED " + std::to_string(r));
        }
        // OK ends with 10 plus the id of the OK item, so 10 + 1 = 11, while Cancel ends with 2.
        // The two results stay distinct, and 11 also shows that the item could be looked up from
        // inside the handler.
        if (id == IDOK || id == IDCANCEL)
            EndDialog(dialog, id == IDOK ? 10 + GetDlgCtrlID(GetDlgItem(dialog, IDOK)) : IDCANCEL);
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        std::string line = "NOTIFY " + std::to_string(wParam) + " " + std::to_string(hdr->code);
        // The code must be tested before the cast: every notification starts with an NMHDR, but
        // only this one is followed by the up-down fields. Returning 0 below lets the change go
        // ahead.
        if (hdr->code == UDN_DELTAPOS) {
            const auto* ud = reinterpret_cast<const NMUPDOWN*>(lParam);
            line += " pos=" + std::to_string(ud->iPos) + " delta=" + std::to_string(ud->iDelta);
        }
        messages.push_back(line);
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The low word is the scroll code and the high word the position. The cast to SHORT keeps
        // a negative position negative in the log instead of showing it as a large number.
        messages.push_back(std::string(message == WM_VSCROLL ? "VSCROLL " : "HSCROLL ") +
                           std::to_string(LOWORD(wParam)) + " " + std::to_string(static_cast<SHORT>(HIWORD(wParam))) +
                           " from " + idOf(lParam));
        return 0;
    case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        messages.push_back("HELP " + std::to_string(info->iCtrlId) + " " + idOf(reinterpret_cast<LPARAM>(info->hItemHandle)));
        return TRUE;
    }
    // Here the window travels in wParam, unlike WM_COMMAND and the scroll messages, which carry it
    // in lParam.
    case WM_CONTEXTMENU: messages.push_back("CONTEXTMENU " + idOf(static_cast<LPARAM>(wParam))); return TRUE;
    case WM_DRAWITEM: {
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Right and bottom serve as width and height, which holds for an item rectangle that
        // starts at 0,0. Item 1021 is 30 by 14 dialog units and logs as 45x21.
        messages.push_back("DRAWITEM " + std::to_string(d->CtlID) + " type=" + std::to_string(d->CtlType) +
                           " action=" + std::to_string(d->itemAction) + " state=" + std::to_string(d->itemState) +
                           " " + std::to_string(d->rcItem.right) + "x" + std::to_string(d->rcItem.bottom));
        return TRUE;
    }
    case WM_SETCURSOR:
        messages.push_back("SETCURSOR " + idOf(static_cast<LPARAM>(wParam)));
        // FALSE says the dialog did not choose a cursor, so default handling goes on to the class
        // cursor of the item. Returning TRUE would stop it there.
        return FALSE;
    case WM_LBUTTONDOWN:
        messages.push_back("LBUTTONDOWN " + std::to_string(LOWORD(lParam)) + "," + std::to_string(HIWORD(lParam)));
        return 0;
    default: return 0;
    }
}

// Base of the window tests. The shim's window state and the message log are shared by the whole
// process, so it is reset on both sides of a test and the resources are registered anew each time.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        winshim::ui::reset();
        messages.clear();
        // A parse error in kSource converts to true and carries its line and text. The fatal
        // assertion then keeps the test body from running without its dialogs.
        const auto error = winshim::ui::setModuleResources(kModule, kSource);
        ASSERT_FALSE(error) << error->line << ": " << error->message;
    }
    void TearDown() override { winshim::ui::reset(); }

    // Opens dialog 3000 modeless, so the call returns at once and the test drives the window
    // itself. The check is not fatal because gtest allows ASSERT only in functions returning void;
    // on failure the caller gets null.
    HWND openFinishing()
    {
        const HWND dialog = CreateDialogParamW(kModule, MAKEINTRESOURCEW(3000), nullptr, &recordingProc, 77);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
};

// Checks the mapping from dialog units to pixels twice: against MapDialogRect for each item, and
// against fixed numbers for the dialog and one edit, so an error common to both paths would still
// show.
TEST_F(UiTest, TemplateItemsSitAtMappedPositions)
{
    const HWND dialog = openFinishing();
    winshim::DialogDriver d(dialog);
    EXPECT_EQ(messages, std::vector<std::string>{"INITDIALOG 77"});
    RECT client{};
    ASSERT_TRUE(GetClientRect(dialog, &client));
    EXPECT_EQ(client.right, 300); // 200 dialog units at 6/4
    EXPECT_EQ(client.bottom, 150); // 100 at 12/8
    const auto items = winshim::ui::templateItems(kModule, 3000);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 15u);
    for (const auto& item : *items) {
        // Adds the item id to any failure below, as the checks are the same for each item.
        SCOPED_TRACE(item.id);
        RECT expected = item.dialogUnits;
        ASSERT_TRUE(MapDialogRect(dialog, &expected));
        const RECT actual = d.rect(item.id);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right, expected.right);
        EXPECT_EQ(actual.bottom, expected.bottom);
    }
    RECT edit{};
    ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, 1016), &edit));
    // The template puts 1016 at 100,40, so 100 * 6 / 4 = 150 and 40 * 12 / 8 = 60. GetWindowRect
    // gives screen coordinates, so the expectation also has the dialog's client area start at the
    // screen origin.
    EXPECT_EQ(edit.left, 150);
    EXPECT_EQ(edit.top, 60);
    // Three cases: a point one pixel inside an item gives the item, an empty spot gives the dialog
    // itself, and x = 300 lies just outside, since a width of 300 covers 0 to 299.
    EXPECT_EQ(ChildWindowFromPoint(dialog, POINT{151, 61}), GetDlgItem(dialog, 1016));
    EXPECT_EQ(ChildWindowFromPoint(dialog, POINT{250, 2}), dialog);
    EXPECT_EQ(ChildWindowFromPoint(dialog, POINT{300, 1}), nullptr);
    EXPECT_EQ(d.defaultButton(), IDOK);
    // rfind with start 0 can match only at the beginning, which makes this a prefix test: the
    // heading and the first item are compared and the rest of the dump is left open.
    EXPECT_EQ(d.dump().rfind("dialog 3000 \"Finishing\" 300x150\n  1011 combobox \"\" sel=-1 items=[]\n", 0), 0u)
        << d.dump();
}

// Drives one dialog through a table of user acts and compares the exact messages of each. The rows
// share the dialog, so focus, selections and positions carry over and their order is part of the
// test.
TEST_F(UiTest, EachUserActDeliversWhatWindowsSends)
{
    const HWND dialog = openFinishing();
    winshim::DialogDriver d(dialog);
    SendDlgItemMessageW(dialog, 1011, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
    SendDlgItemMessageW(dialog, 1011, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Letter"));
    SendDlgItemMessageW(dialog, 1019, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
    SendDlgItemMessageW(dialog, 1019, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two"));
    // The upper limit goes in the low word and the lower one in the high word, so this is 0 to 5.
    // Starting from position 4, the first spin reaches the top and the second meets the limit.
    SendDlgItemMessageW(dialog, 1017, UDM_SETRANGE, 0, MAKELONG(5, 0));
    // The handler does nothing, so dialog 3100 is cancelled when it returns. That is where
    // "COMMAND 2 0 from 2" and "NESTED 2" in the push button row come from.
    winshim::ui::onModal(3100, [](winshim::DialogDriver&) {});
    SendDlgItemMessageW(dialog, 1017, UDM_SETPOS, 0, MAKELONG(4, 0));
    // Starts with the left button checked, so that the click on 1015 has something to clear.
    CheckRadioButton(dialog, 1014, 1015, 1014);

    struct Case {
        const char* act;
        std::function<bool()> run;
        // Whole sequence in order, not a subset. Focus explains the extra lines: typing into 1016
        // first reports 1011 losing the focus (code 4) because the row before left it there. Then
        // come focus gained (256) and text changed (768). The list row has no such line, as
        // "leaving it" ran before. An up-down step announces old position and delta first, then
        // sends the resulting position with scroll code 4 and ends with code 8; at the limit, 5 +
        // 1 stays 5.
        std::vector<std::string> delivered;
    } cases[] = {
        {"push button", [&] { return d.click(1018); },
         {"COMMAND 1018 0 from 1018", "INITDIALOG 0", "COMMAND 2 0 from 2", "DESTROY", "NESTED 2"}},
        {"auto check box toggles before it notifies", [&] { return d.click(1013); }, {"COMMAND 1013 0 from 1013"}},
        {"auto radio button", [&] { return d.click(1015); }, {"COMMAND 1015 0 from 1015"}},
        {"combo box entry", [&] { return d.select(1011, 1); },
         {"COMMAND 1011 3 from 1011", "COMMAND 1011 1 from 1011"}},
        {"typing into an edit", [&] { return d.type(1016, u"12"); },
         {"COMMAND 1011 4 from 1011", "COMMAND 1016 256 from 1016", "COMMAND 1016 768 from 1016"}},
        {"typing into an editable combo box", [&] { return d.type(1012, u"My set"); },
         {"COMMAND 1016 512 from 1016", "COMMAND 1012 3 from 1012", "COMMAND 1012 5 from 1012"}},
        {"leaving it", [&] { return d.leave(1012); }, {"COMMAND 1012 4 from 1012"}},
        {"list entry of a multiple-selection list", [&] { return d.select(1019, 1); },
         {"COMMAND 1019 4 from 1019", "COMMAND 1019 1 from 1019"}},
        {"up-down arrow", [&] { return d.spin(1017, 1); },
         {"NOTIFY 1017 -722 pos=4 delta=1", "VSCROLL 4 5 from 1017", "VSCROLL 8 0 from 1017"}},
        {"up-down at the top of its range", [&] { return d.spin(1017, 1); },
         {"NOTIFY 1017 -722 pos=5 delta=1", "VSCROLL 4 5 from 1017", "VSCROLL 8 0 from 1017"}},
        {"scroll bar", [&] { return d.scroll(1020, SB_LINEDOWN); }, {"VSCROLL 1 0 from 1020"}},
        {"help on an item", [&] { return d.help(1013); }, {"HELP 1013 1013"}},
        {"right click", [&] { return d.contextMenu(1013); }, {"CONTEXTMENU 1013"}},
        {"owner-drawn button", [&] { return d.drawItem(1021, ODA_DRAWENTIRE, ODS_FOCUS); },
         {"DRAWITEM 1021 type=4 action=1 state=16 45x21"}},
        {"static with SS_NOTIFY", [&] { return d.click(1022); }, {"COMMAND 1022 0 from 1022"}},
        {"mouse", [&] { return d.mouse(WM_LBUTTONDOWN, 7, 9); }, {"LBUTTONDOWN 7,9"}},
        {"cursor over an item", [&] { return d.setCursorOver(1013); }, {"SETCURSOR 1013"}},
    };
    // The log is emptied before each act, so leftovers from one row cannot hide in the next. The
    // checks are not fatal, but a row that fails may leave the focus elsewhere and upset the rows
    // after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.act);
        messages.clear();
        EXPECT_TRUE(c.run());
        EXPECT_EQ(messages, c.delivered);
    }
    // State after the whole table: the box was toggled once, the radio choice moved from 1014 to
    // 1015, and the up-down control stopped at 5.
    EXPECT_EQ(d.checked(1013), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(d.checked(1014), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(d.checked(1015), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(d.text(1011), u"Letter");
    EXPECT_EQ(d.text(1012), u"My set");
    EXPECT_EQ(d.text(1016), u"12");
    EXPECT_EQ(d.selections(1019), std::vector<INT>{1});
    EXPECT_EQ(d.position(1017), 5);
    EXPECT_EQ(d.cursor(), "arrow");
    // Holds although the handler for 3100 left its dialog open: that is put among the incidents
    // only after setModalLeftOpen asks for it.
    EXPECT_TRUE(winshim::ui::incidents().empty());
    // The items come in template order. The list box, the last item that took the focus, is
    // marked. Item 1012 shows its typed text with sel=-1, since typing adds no entry and selects
    // none. The multiple-selection list prints its selection in brackets.
    EXPECT_EQ(d.dump(), "dialog 3000 \"Finishing\" 300x150\n"
                        "  1011 combobox \"Letter\" sel=1 items=[A4|Letter]\n"
                        "  1012 combobox \"My set\" sel=-1 items=[]\n"
                        "  1013 autocheckbox \"Staple\" checked\n"
                        "  1014 autoradiobutton \"Left\"\n"
                        "  1015 autoradiobutton \"Right\" checked\n"
                        "  1016 edit \"12\"\n"
                        "  1017 updown \"\" pos=5\n"
                        "  1018 pushbutton \"More...\"\n"
                        "  1019 listbox focus \"\" sel=[1] items=[one|two]\n"
                        "  1020 scrollbar \"\" pos=0\n"
                        "  1021 ownerdrawbutton \"\"\n"
                        "  1022 static \"Link\"\n"
                        "  1023 static \"Label\"\n"
                        "  1 defpushbutton \"OK\"\n"
                        "  2 pushbutton \"Cancel\"\n");
}

// The counterpart of the table above: the same kinds of change made by calls instead of a user
// must reach the dialog procedure as nothing at all, yet still be readable afterwards.
TEST_F(UiTest, ProgramChangesNotifyNothing)
{
    const HWND dialog = openFinishing();
    messages.clear();
    SendDlgItemMessageW(dialog, 1011, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Draft"));
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1011, CB_SETCURSEL, 0, 0), 0);
    SendDlgItemMessageW(dialog, 1019, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    // For LB_SETSEL the flag is in wParam and the entry index in lParam, the reverse of what
    // CB_SETCURSEL might suggest.
    SendDlgItemMessageW(dialog, 1019, LB_SETSEL, TRUE, 0);
    EXPECT_TRUE(SetDlgItemTextW(dialog, 1016, u"42"));
    EXPECT_TRUE(SetDlgItemTextW(dialog, 1012, u"typed"));
    EXPECT_TRUE(CheckDlgButton(dialog, 1013, BST_CHECKED));
    EXPECT_TRUE(CheckRadioButton(dialog, 1014, 1015, 1015));
    SendDlgItemMessageW(dialog, 1017, UDM_SETPOS, 0, MAKELONG(3, 0));
    // front() would be undefined on an empty list, but gtest evaluates the streamed part only when
    // the check fails, and then there is at least one message.
    EXPECT_TRUE(messages.empty()) << messages.front();

    winshim::DialogDriver d(dialog);
    EXPECT_EQ(d.text(1011), u"Draft");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1013), static_cast<UINT>(BST_CHECKED));
    // Starts as FALSE so that TRUE below can only come from the call. It tells a parsed number
    // from the 0 that a failed conversion returns.
    BOOL ok = FALSE;
    EXPECT_EQ(GetDlgItemInt(dialog, 1016, &ok, FALSE), 42u);
    EXPECT_TRUE(ok);
    // Found without case, as the real control finds it.
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1011, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(u"draft")),
              0);
    // Entry data is 32 bits wide: a 64-bit value does not survive.
    SendDlgItemMessageW(dialog, 1011, CB_SETITEMDATA, 0, static_cast<LPARAM>(0x123456789LL));
    // Only the low eight hex digits come back: 0x123456789 loses its leading 1.
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1011, CB_GETITEMDATA, 0, 0), 0x23456789);
}

// An act that a user could not perform must return false, deliver no message, change no state and
// leave one line of explanation among the incidents.
TEST_F(UiTest, HiddenOrDisabledItemsRefuseTheUser)
{
    const HWND dialog = openFinishing();
    winshim::DialogDriver d(dialog);
    EnableWindow(GetDlgItem(dialog, 1013), FALSE);
    ShowWindow(GetDlgItem(dialog, 1018), SW_HIDE);
    ShowWindow(dialog, SW_HIDE);
    messages.clear();
    EXPECT_FALSE(d.click(1018)) << "hidden with its dialog";
    ShowWindow(dialog, SW_SHOW);
    EXPECT_FALSE(d.click(1013));
    EXPECT_FALSE(d.click(1018));
    EXPECT_FALSE(d.click(9999));
    EXPECT_FALSE(d.click(1023)) << "a plain static does not notify";
    // This dialog was opened without adding any strings, so even index 0 is out of range.
    EXPECT_FALSE(d.select(1011, 0)) << "no entry 0";
    EXPECT_FALSE(d.type(1011, u"x")) << "a list-only combo box takes no typing";
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(d.checked(1013), static_cast<UINT>(BST_UNCHECKED));
    // One line for each refused act, in the order of the calls above. Item 1018 appears twice, as
    // it was tried before and after the dialog was shown again.
    const std::vector<std::string> expected{
        "refused click 1018: hidden",       "refused click 1013: disabled",
        "refused click 1018: hidden",       "refused click 9999: no such item",
        "refused click 1023: a static without SS_NOTIFY", "refused select 1011: no such entry",
        "refused type 1011: not an edit or editable combo box"};
    EXPECT_EQ(winshim::ui::incidents(), expected);
    EXPECT_NE(d.dump().find("  1013 autocheckbox disabled \"Staple\"\n"), std::string::npos) << d.dump();
}

// Runs three dialogs deep. Handlers are registered by template id before the modal call, because
// DialogBoxParamW does not return until the dialog is over and the test has no other chance to
// act.
TEST_F(UiTest, NestedModalScriptsAndTheUnexpectedOne)
{
    std::vector<std::string> order;
    winshim::ui::onModal(3000, [&](winshim::DialogDriver& d) {
        // The first 11 characters of the dump are "dialog 3000". Taking them from a copy of the
        // driver shows that a copy works on the same window.
        order.push_back("3000 " + winshim::DialogDriver(d).dump().substr(0, 11));
        // Opens 3100 from within recordingProc, so its handler runs to the end before this click
        // returns. Only then can OK be clicked here.
        EXPECT_TRUE(d.click(1018));
        EXPECT_TRUE(d.click(IDOK));
    });
    winshim::ui::onModal(3100, [&](winshim::DialogDriver& d) {
        order.push_back("3100");
        EXPECT_EQ(d.caption(), u"More");
        EXPECT_TRUE(d.click(1101)); // 3200 has no handler
        EXPECT_TRUE(d.click(IDOK));
    });
    EXPECT_EQ(DialogBoxParamW(kModule, MAKEINTRESOURCEW(3000), nullptr, &recordingProc, 5), 11);
    EXPECT_EQ(order, (std::vector<std::string>{"3000 dialog 3000", "3100"}));
    // Reads as nested blocks. 3200 has no handler and is cancelled with command 2, giving NESTED
    // 2. 3100 then ends by OK, giving NESTED 11. The outermost OK leaves no NESTED line; its 11 is
    // the return value checked above.
    const std::vector<std::string> expected{
        "INITDIALOG 5",
        "COMMAND 1018 0 from 1018", "INITDIALOG 0",
        "COMMAND 1101 0 from 1101", "INITDIALOG 0", "COMMAND 2 0 from 0", "DESTROY", "NESTED 2",
        "COMMAND 1 0 from 1", "DESTROY", "NESTED 11",
        "COMMAND 1 0 from 1", "DESTROY"};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(winshim::ui::incidents(), std::vector<std::string>{"unexpected modal 3200"});

    // A handler that leaves its dialog open: cancelled, and recorded on request.
    winshim::ui::setModalLeftOpen(winshim::ui::LeftOpen::Record);
    // This empty handler now serves 3100. The earlier one would have clicked OK and made the call
    // return 11.
    winshim::ui::onModal(3100, [](winshim::DialogDriver&) {});
    EXPECT_EQ(DialogBoxParamW(kModule, MAKEINTRESOURCEW(3100), nullptr, &recordingProc, 0), IDCANCEL);
    EXPECT_EQ(winshim::ui::incidents().back(), "modal 3100 left open");
    // There is no template 4444, so no dialog is created: the result is -1 and the last error is
    // 1814, resource name not found. That keeps the failure apart from the values passed to
    // EndDialog here.
    EXPECT_EQ(DialogBoxParamW(kModule, MAKEINTRESOURCEW(4444), nullptr, &recordingProc, 0), -1);
    EXPECT_EQ(GetLastError(), 1814u);
}

// A queued answer is used up by one box. After that the default applies, and the log marks such
// boxes as defaulted so that a test can notice a question it had not foreseen.
TEST_F(UiTest, MessageBoxesAreLoggedAndAnsweredFromTheQueue)
{
    const HWND dialog = openFinishing();
    winshim::ui::answerNextMessageBox(IDNO);
    EXPECT_EQ(MessageBoxW(dialog, u"Replace the set?", u"Quick sets", MB_YESNO | MB_ICONQUESTION), IDNO);
    // The queued IDNO is spent, so this box falls back to IDYES.
    EXPECT_EQ(MessageBoxW(dialog, u"Again?", u"Quick sets", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"Done", u"Info", MB_OK | MB_ICONINFORMATION), IDOK);
    winshim::ui::setDefaultMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxW(dialog, u"Save?", u"Quick sets", MB_OKCANCEL | MB_ICONEXCLAMATION), IDCANCEL);
    const auto log = winshim::ui::messageBoxes();
    // Fatal, because the checks below index the log up to 3.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].owner, dialog);
    EXPECT_EQ(log[0].text, u"Replace the set?");
    EXPECT_EQ(log[0].caption, u"Quick sets");
    // MB_YESNO is 0x04 and MB_ICONQUESTION 0x20; the style is logged unchanged.
    EXPECT_EQ(log[0].style, 0x24u);
    EXPECT_FALSE(log[0].defaulted);
    EXPECT_TRUE(log[1].defaulted);
    EXPECT_FALSE(log[2].defaulted) << "a box with one button has nothing to default";
    EXPECT_EQ(log[3].answer, IDCANCEL);
    EXPECT_TRUE(log[3].defaulted);
}

// Time stands still until a test moves it, so the number of ticks is exact. The script runs inside
// the modal dialog, and the check after it needs that dialog closed.
TEST_F(UiTest, TimersFireOnlyWhenTheClockAdvances)
{
    winshim::ui::onModal(3100, [](winshim::DialogDriver& d) {
        // For a timer that belongs to a window the return value only signals success. The id to
        // use in WM_TIMER and KillTimer is the 19283 passed in.
        EXPECT_EQ(SetTimer(d.window(), 19283, 250, nullptr), 1u);
        messages.clear();
        d.advance(249);
        EXPECT_TRUE(messages.empty());
        d.advance(1);
        // The clock goes from 250 to 850 in one step and passes 500 and 750, so two more messages
        // arrive: each missed period is delivered, not merged into one.
        d.advance(600);
        EXPECT_EQ(messages, (std::vector<std::string>{"TIMER 19283", "TIMER 19283", "TIMER 19283"}));
        EXPECT_TRUE(KillTimer(d.window(), 19283));
        d.advance(1000);
        EXPECT_EQ(messages.size(), 3u);
        // 249 + 1 + 600 + 1000 = 1850, so the tick count is the sum of the advances, starting from
        // 0 after the reset.
        EXPECT_EQ(GetTickCount(), 1850u);
        // Left running on purpose when the handler returns, for the check made once the dialog is
        // closed.
        SetTimer(d.window(), 7, 100, nullptr);
    });
    EXPECT_EQ(DialogBoxParamW(kModule, MAKEINTRESOURCEW(3100), nullptr, &recordingProc, 0), IDCANCEL);
    messages.clear();
    winshim::ui::advance(1000);
    EXPECT_TRUE(messages.empty()) << "the timers of a closed dialog are gone";
}

// A handle must not come back to life. Calls on it fail as they would on Windows, and each is also
// logged with its name and handle so that a test can find the caller.
TEST_F(UiTest, CallsOnADestroyedWindowFailAndAreRecorded)
{
    const HWND dialog = openFinishing();
    const HWND item = GetDlgItem(dialog, 1016);
    ASSERT_TRUE(DestroyWindow(dialog));
    EXPECT_FALSE(IsWindow(dialog));
    WCHAR text[8] = u"x";
    // The item was never destroyed directly; it went with its dialog. Error 1400 is the one for an
    // invalid window handle.
    EXPECT_EQ(GetWindowTextW(item, text, 8), 0);
    EXPECT_EQ(GetLastError(), 1400u);
    EXPECT_EQ(SendMessageW(dialog, WM_COMMAND, IDOK, 0), 0);
    EXPECT_EQ(SetWindowLongPtrW(dialog, DWLP_USER, 5), 0);
    const HWND next = openFinishing(); // may reuse the slot: the old handle must stay dead
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_NE(next, dialog);
    EXPECT_FALSE(EndDialog(dialog, 1));
    const auto stale = winshim::ui::staleCalls();
    // The two IsWindow calls on the dead dialog are not among the four, since asking whether a
    // window exists is a legitimate use of an old handle.
    ASSERT_EQ(stale.size(), 4u);
    EXPECT_EQ(stale[0].call, "GetWindowTextW");
    EXPECT_EQ(stale[0].window, item);
    EXPECT_EQ(stale[1].call, "SendMessageW");
    EXPECT_EQ(stale[2].call, "SetWindowLongPtrW");
    EXPECT_EQ(stale[3].call, "EndDialog");
    EXPECT_EQ(stale[3].window, dialog);
}

// Paints an owner-drawn item red through the DC its notice hands over.
INT_PTR paintingProc(HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_DRAWITEM)
        return message == WM_INITDIALOG ? FALSE : 0;
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(d->hDC, &d->rcItem, red);
    // The brush is made anew for each notice and was only passed to FillRect, never selected into
    // the DC, so it can be deleted at once.
    DeleteObject(red);
    return TRUE;
}

// Follows the pixels of one item through its life: no surface before the first drawing, one that
// outlasts the DC used to draw, and none once the window is destroyed.
TEST_F(UiTest, AWindowKeepsWhatItDrewWhileItLives)
{
    const HWND dialog = CreateDialogParamW(kModule, MAKEINTRESOURCEW(3000), nullptr, &paintingProc, 0);
    ASSERT_NE(dialog, nullptr);
    const HWND item = GetDlgItem(dialog, 1021);
    EXPECT_EQ(winshim::ui::windowSurface(item), nullptr);
    ASSERT_TRUE(winshim::DialogDriver(dialog).drawItem(1021, ODA_DRAWENTIRE, 0));
    const auto surface = winshim::ui::windowSurface(item);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 45);
    EXPECT_EQ(surface->height, 21);
    EXPECT_EQ(surface->colour(0, 0), RGB(255, 0, 0));
    // The farthest pixel of a 45 by 21 surface, as indices start at 0. Red here means the fill
    // covered the whole rectangle.
    EXPECT_EQ(surface->colour(44, 20), RGB(255, 0, 0));

    // A second DC draws on the same pixels; the window's lasts past it.
    const HDC dc = GetDC(item);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(SetPixel(dc, 3, 4, RGB(0, 0, 255)) != static_cast<COLORREF>(-1));
    EXPECT_EQ(ReleaseDC(item, dc), 1);
    // Read through the surface fetched before this DC existed, which shows that it refers to the
    // window's live pixels and not to a snapshot.
    EXPECT_EQ(surface->colour(3, 4), RGB(0, 0, 255));

    ASSERT_TRUE(DestroyWindow(dialog));
    EXPECT_EQ(winshim::ui::windowSurface(item), nullptr);
    EXPECT_EQ(GetDC(item), nullptr);
}

// Expects the replaced procedure in the window's user data. That slot must be filled before any
// message other than WM_GETTEXTLENGTH arrives, or there is nothing to pass it on to. The fixed 99
// is no real length, so seeing it proves this procedure was asked.
LRESULT subclassed(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_GETTEXTLENGTH)
        return 99;
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

TEST_F(UiTest, ControlsKeepTheirStateAsTheProgramSetsIt)
{
    const HWND dialog = openFinishing();
    winshim::DialogDriver d(dialog);
    // The default button moves with DM_SETDEFID, and the styles follow.
    SendMessageW(dialog, DM_SETDEFID, 1018, 0);
    // The low word of the answer is the id; the high word carries a flag and is dropped.
    EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), 1018);
    EXPECT_EQ(d.buttonStyle(1018), BS_DEFPUSHBUTTON);
    EXPECT_EQ(d.buttonStyle(IDOK), BS_PUSHBUTTON);
    SendDlgItemMessageW(dialog, 1018, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(d.buttonStyle(1018), BS_PUSHBUTTON);

    // A multiple-selection list.
    const HWND list = GetDlgItem(dialog, 1019);
    for (const char16_t* t : {u"a", u"b", u"c"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessageW(list, LB_SETSEL, TRUE, 0);
    SendMessageW(list, LB_SETSEL, TRUE, 2);
    INT selected[4] = {};
    // Entries 0 and 2 are selected, so two indices are written in ascending order and selected[1]
    // is 2.
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 2);
    EXPECT_EQ(selected[1], 2);
    // LB_SETCURSEL is for single-selection lists and fails on this one. The delete below returns
    // the number of entries left, 3 - 1 = 2, and index 5 is past the end.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 5, 0), LB_ERR);

    // Text read back is cut to the buffer.
    SetDlgItemTextW(dialog, 1016, u"123456");
    WCHAR small[4];
    // The count of 4 includes the terminator, so three characters are copied and the return value
    // leaves the terminator out.
    EXPECT_EQ(GetDlgItemTextW(dialog, 1016, small, 4), 3u);
    EXPECT_EQ(std::u16string_view(small), u"123");
    // 0 and -1 select the whole text. Both variables start at 9, so reading 0 and 6 shows that
    // each was written.
    SendDlgItemMessageW(dialog, 1016, EM_SETSEL, 0, -1);
    DWORD start = 9, end = 9;
    SendDlgItemMessageW(dialog, 1016, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 6u);
    SendDlgItemMessageW(dialog, 1016, EM_LIMITTEXT, 3, 0);
    EXPECT_TRUE(d.type(1016, u"98765"));
    EXPECT_EQ(d.text(1016), u"987") << "the user cannot type past the limit";

    // A replaced procedure sees the messages first and passes the rest on.
    const HWND edit = GetDlgItem(dialog, 1016);
    const LONG_PTR old = SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassed));
    // Hands the old procedure to subclassed, which looks for it here. No message may reach the
    // edit between the two calls.
    SetWindowLongPtrW(edit, GWLP_USERDATA, old);
    EXPECT_EQ(GetWindowTextLengthW(edit), 99);
    // WM_GETTEXT is not intercepted and goes on to the old procedure, so the real text "987" is
    // copied although the length query answers 99.
    EXPECT_EQ(GetDlgItemTextW(dialog, 1016, small, 4), 3u);

    // Scroll bar state.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 95, 0};
    // The highest reachable position is 100 - 10 + 1 = 91, because the page takes up the end of
    // the range. The requested 95 is cut to that, and the call returns the position actually set.
    EXPECT_EQ(SetScrollInfo(GetDlgItem(dialog, 1020), SB_CTL, &si, TRUE), 91);

    // The user slot and a window's placement.
    EXPECT_EQ(SetWindowLongPtrW(dialog, DWLP_USER, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 1234);
    // The length field has to be filled in before the call.
    WINDOWPLACEMENT wp{sizeof wp, 0, 0, {}, {}, {}};
    ASSERT_TRUE(GetWindowPlacement(edit, &wp));
    // Both edges move by the same amount, so the width is kept and the edit goes from 150 to 160.
    wp.rcNormalPosition.left += 10;
    wp.rcNormalPosition.right += 10;
    ASSERT_TRUE(SetWindowPlacement(edit, &wp));
    EXPECT_EQ(d.rect(1016).left, 160);
}

TEST_F(UiTest, CursorsComeFromTheModuleAndTheItemsClass)
{
    const HWND dialog = openFinishing();
    winshim::DialogDriver d(dialog);
    const HCURSOR indicator = LoadCursorW(kModule, MAKEINTRESOURCEW(11270));
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(LoadCursorW(kModule, MAKEINTRESOURCEW(11271)), nullptr);
    // System cursors are shared: loading one twice gives the same handle.
    EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), LoadCursorW(nullptr, IDC_WAIT));
    // The indicator sets the cursor itself: its class cursor is cleared,
    // and only its own item's.
    SetClassLongPtrW(GetDlgItem(dialog, 1021), GCL_HCURSOR, 0);
    SetCursor(indicator);
    // The dialog declines WM_SETCURSOR and the item has no class cursor left, so nothing replaces
    // the indicator. The edit below still has its own and switches to the I-beam.
    EXPECT_TRUE(d.setCursorOver(1021));
    EXPECT_EQ(d.cursor(), "cursor 11270");
    EXPECT_TRUE(d.setCursorOver(1016));
    EXPECT_EQ(d.cursor(), "ibeam");
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // Three changes only: the move over 1021 set no cursor, and loading one adds no entry.
    EXPECT_EQ(winshim::ui::cursorLog(), (std::vector<std::string>{"cursor 11270", "ibeam", "wait"}));
}

LRESULT agentProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Registering a name again returns the same number, so the id need not be stored. The result
    // mixes both parameters: 3 * 10 + 6 = 36 shows that neither was lost or swapped.
    return message == RegisterWindowMessageW(u"QVPELORIX_CLIENT_REQUEST") ? static_cast<LRESULT>(wParam * 10 + lParam)
                                                                          : 0;
}

TEST_F(UiTest, OtherWindowsAreFoundByClassAndAnswerMessages)
{
    const UINT id = RegisterWindowMessageW(u"QVPELORIX_CLIENT_REQUEST");
    // Registered messages are numbered from 0xC000 up, clear of the ranges used for window and
    // application messages. Names compare without case.
    EXPECT_GE(id, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(u"qvpelorix_client_request"), id);
    EXPECT_NE(RegisterWindowMessageW(u"Other"), id);
    EXPECT_EQ(FindWindowW(u"qvpelorix", nullptr), nullptr);
    const HWND agent = winshim::ui::createWindow(u"QVPELORIX", u"agent", &agentProc);
    // A null title matches any window of the class, and the class name is compared without case.
    // Once a title is given, it has to match as well.
    EXPECT_EQ(FindWindowW(u"qvpelorix", nullptr), agent);
    EXPECT_EQ(FindWindowW(u"qvpelorix", u"other"), nullptr);
    EXPECT_EQ(SendMessageW(FindWindowW(u"qvpelorix", nullptr), id, 3, 6), 36);
    DestroyWindow(agent);
    EXPECT_EQ(FindWindowW(u"qvpelorix", nullptr), nullptr);
}

TEST_F(UiTest, HelpProgramsAndFileChoicesAreRecorded)
{
    const HWND dialog = openFinishing();
    // Pairs of control id and help topic. WinHelpA gets no length, so the closing pair of zeros is
    // what ends the list; the log holds the two pairs before it.
    const DWORD ids[] = {1013, 70013, 1016, 70016, 0, 0};
    EXPECT_TRUE(WinHelpA(dialog, "C:\\help\\qv.hlp", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(ids)));
    EXPECT_TRUE(WinHelpA(dialog, "C:\\help\\qv.hlp", HELP_CONTEXT, 5000));
    const auto help = winshim::ui::helpCalls();
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].file, "C:\\help\\qv.hlp");
    EXPECT_EQ(help[0].pairs, (std::vector<std::pair<DWORD, DWORD>>{{1013, 70013}, {1016, 70016}}));
    EXPECT_EQ(help[1].command, HELP_CONTEXT);
    EXPECT_EQ(help[1].context, 5000u);

    // WinExec reports success with a value above 31, so callers see a started program.
    EXPECT_EQ(WinExec("statnotify.exe /p \"QV Test\"", SW_HIDE), 33u);
    ASSERT_EQ(winshim::ui::programStarts().size(), 1u);
    EXPECT_EQ(winshim::ui::programStarts()[0].commandLine, "statnotify.exe /p \"QV Test\"");
    EXPECT_EQ(winshim::ui::programStarts()[0].show, 0u);

    WCHAR buffer[512];
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    // Each description is followed by its pattern, with a null after both. The last explicit null
    // and the literal's own terminator together form the double null that ends the list.
    ofn.lpstrFilter = u"Fonts\0*.pfm;*.pcm\0All\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = 512;
    ofn.Flags = 0x80A04;
    EXPECT_FALSE(GetOpenFileNameW(&ofn)) << "nothing queued: cancelled";
    // 0 means the user cancelled. A real error would give another code, as the buffer case below
    // does.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    winshim::ui::answerNextOpenFile({u"C:\\fonts", {u"a.pfm", u"b.pcm"}, 2});
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    // Folder, then names, each with its null, then one more null: 9 + 6 + 6 + 1 = 22. The length
    // is given because the text has nulls inside. The first name starts at offset 9.
    EXPECT_EQ(std::u16string(buffer, 22), std::u16string(u"C:\\fonts\0a.pfm\0b.pcm\0\0", 22));
    EXPECT_EQ(ofn.nFileOffset, 9);
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    // Each name takes 18 characters and a null, so 9 + 60 * 19 + 1 = 1150 characters are needed
    // and the buffer has 512. The first element of the buffer then holds the size required.
    std::vector<std::u16string> many(60, u"long-font-name.pfm");
    winshim::ui::answerNextOpenFile({u"C:\\fonts", many, 1});
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(buffer[0], 9 + 60 * 19 + 1);
    const auto asked = winshim::ui::openFileRequests();
    // The cancelled request and the one that failed are logged too, not just the successful one.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].filters,
              (std::vector<std::pair<std::u16string, std::u16string>>{{u"Fonts", u"*.pfm;*.pcm"}, {u"All", u"*.*"}}));
    EXPECT_EQ(asked[0].bufferSize, 512u);
    EXPECT_EQ(asked[0].flags, 0x80A04u);
}

} // namespace

namespace {

// Kept apart from messages so that the test can tell what the item got from what the dialog got.
// SetUp does not empty it; the test does.
std::vector<std::string> itemMessages;

LRESULT recordingItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETFOCUS)
        itemMessages.push_back("SETFOCUS");
    if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN)
        itemMessages.push_back(std::to_string(message) + " " + std::to_string(wParam) + " " +
                               std::to_string(LOWORD(lParam)) + "," + std::to_string(HIWORD(lParam)));
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

TEST_F(UiTest, ItemsWithTheirOwnProcedureGetTheMouseAndKeys)
{
    const HWND dialog = openFinishing();
    winshim::DialogDriver d(dialog);
    const HWND item = GetDlgItem(dialog, 1021);
    // The inner call runs first and returns the old procedure, which the outer one stores where
    // recordingItemProc reads it.
    SetWindowLongPtrW(item, GWLP_USERDATA,
                      SetWindowLongPtrW(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordingItemProc)));
    itemMessages.clear();
    messages.clear();
    EXPECT_TRUE(d.mouseOn(1021, WM_LBUTTONDOWN, 3, 4, 1));
    EXPECT_TRUE(d.key(1021, 0x27));
    // The press gives the item the focus before the button message arrives. The key adds no second
    // SETFOCUS, as the focus is already there. 513 is the button press at 3,4 and 256 the key
    // press, with 39 for 0x27 and a repeat count of 1 in the low word.
    EXPECT_EQ(itemMessages, (std::vector<std::string>{"SETFOCUS", "513 1 3,4", "256 39 1,0"}));
    EXPECT_TRUE(messages.empty()) << "the dialog hears nothing of it";
    EnableWindow(item, FALSE);
    EXPECT_FALSE(d.key(1021, 0x27));
}

} // namespace

namespace {

INT_PTR refillingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // Empties the combo box while it is gaining the focus, which is after the user has picked an
    // entry but before the selection is made.
    if (message == WM_COMMAND && LOWORD(wParam) == 1011 && HIWORD(wParam) == CBN_SETFOCUS)
        SendDlgItemMessageW(dialog, 1011, CB_RESETCONTENT, 0, 0);
    return 0;
}

TEST_F(UiTest, ASelectionWhoseEntryWentAwayOnFocusIsRefused)
{
    const HWND dialog = CreateDialogParamW(kModule, MAKEINTRESOURCEW(3000), nullptr, &refillingProc, 0);
    SendDlgItemMessageW(dialog, 1011, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
    winshim::DialogDriver d(dialog);
    // Entry 0 exists when the call starts, so this is not the "no such entry" refusal. The driver
    // has to look again after the focus notice, and then finds the entry gone.
    EXPECT_FALSE(d.select(1011, 0));
    EXPECT_EQ(winshim::ui::incidents(), std::vector<std::string>{"refused select 1011: the entry went away"});
    EXPECT_EQ(d.selection(1011), -1);
}

} // namespace
