// The exported option classes and the framework controls of pages 3000
// and 6000, on page 3000's items.

#include "GBinderRule.h"
#include "GBookletRule.h"
#include "GDuplexRule.h"
#include "GExportedOptions.h"
#include "GFinishingRule.h"
#include "GFrameworkPageControls.h"
#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "PaperPageSupport.h"

#include "GAttributeComposite.h"
#include "GTintavoAttribute.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"

#include "winshim/dialogdriver.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The procedure for the windows made with CreateDialogParamW here; it passes everything on to the
// page class unchanged.
INT_PTR pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return GSubDialog::dialogProcedure(window, message, wParam, lParam);
}

/// Page 3000 opened modeless with the controls given.
class Page3000 {
public:
    Page3000(GSettingsSession& session, std::vector<GOptionControl*> controls) : page_(3000, session, 0, 0xFFFF)
    {
        // The controls are added before the window exists, because CreateDialogParamW sends
        // WM_INITDIALOG before it returns and the page can then only set up the controls it
        // already has.
        for (GOptionControl* control : controls)
            page_.addControl(control);
        // The address of the page travels as the creation parameter, which is how the dialog
        // procedure gets from the window to the page.
        window_ = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(3000), nullptr, &pageProcedure,
                                     reinterpret_cast<LPARAM>(&page_));
    }
    // The body of a destructor runs before the members are destroyed, so the window is gone before
    // the page it points to.
    ~Page3000() { DestroyWindow(window_); }
    winshim::DialogDriver driver() const { return winshim::DialogDriver(window_); }
    GSubDialog& page() { return page_; }
    HWND window() const { return window_; }

private:
    // The window was given this member's address, so an object of this class must stay where it
    // was built and must not be copied.
    GSubDialog page_;
    HWND window_ = nullptr;
};

const GControlTableEntry kSpinTable[] = {{3015, 0}, {3016, 0}, {0, 0}};
const GControlTableEntry kCheckTable[] = {{3019, 0}, {0, 0}};
// The order of the rows carries meaning: main box, second box, third box. The pair table below
// follows the same order with its two.
const GControlTableEntry kTripleTable[] = {{3011, 0}, {3012, 0}, {3019, 0}, {0, 0}};
const GControlTableEntry kPairTable[] = {{3011, 302}, {3012, 303}, {0, 0}};
// Only two items are named, yet the control moves others as well: the placement test measures
// 3012, 3015, 3017 and 3041 too.
const GControlTableEntry kPlacementTable[] = {{3010, 0xFFFFFFFFu}, {3030, 0xFFFFFFFFu}, {0, 0}};
const GControlTableEntry kButtonTable[] = {{3029, 0}, {0, 0}};
const GControlTableEntry kComboTable[] = {{3041, 0}, {0, 0}};
const GControlTableEntry kWatermarkModeTable[] = {{6012, 503}, {0, 0}};

// Every test starts with an open session on plain settings, so it may call set() at once and calls
// reopen() only for other values.
class ExportedOptionsTest : public papertest::PaperTest {
protected:
    void SetUp() override
    {
        PaperTest::SetUp();
        reopen();
    }
    void TearDown() override
    {
        // The modeless pages here do not go through a helper that checks for incidents after each
        // run, so the check is made once at the end of each test and names every incident.
        for (const auto& incident : winshim::ui::incidents())
            ADD_FAILURE() << incident;
        PaperTest::TearDown();
    }
    // Opens a new session, so a binding or control made before the call belongs to the old one and
    // has to be made again. The fixed settings are added behind the caller's; callers pass only
    // keys that the fixed list does not have.
    void reopen(std::int16_t orientation = 0, std::int16_t manualDuplex = 0,
                std::vector<std::pair<std::uint32_t, std::int16_t>> values = {})
    {
        drvtest::PrinterDescription printer = papertest::paperPrinter();
        printer.manualDuplex = manualDuplex;
        values.insert(values.end(), {{265, orientation}, {253, 0}, {905, 0}, {248, 1}, {279, 0}, {280, 1}});
        open(printer, papertest::paperJob(values));
    }
    // ASSERT_TRUE returns from this helper only. A failed write marks the test as failed, but the
    // test itself goes on.
    void set(std::uint32_t key, std::int16_t v) { ASSERT_TRUE(session->settingsAccessor().setValue(key, v)); }
};

// ---- GSpinEditControl -----------------------------------------------------------------------------

TEST_F(ExportedOptionsTest, SpinEditRangesFromTheirWords)
{
    // The first word picks the mode. 0 is followed by minimum, maximum and step; 1 by a count and
    // that many values; any other word, or none, means 16 to 384. A case either types a text or
    // makes one step, never both.
    struct Case {
        const char* name;
        std::vector<std::int16_t> words;
        std::u16string typed; // empty: no typing
        int spin;             // 0: no step
        std::int16_t start;
        std::int16_t stored;
    };
    const Case cases[] = {
        {"stepped: rounded down to the step", {0, 10, 50, 5}, u"23", 0, 1, 20},
        {"stepped: above the maximum", {0, 10, 50, 5}, u"99", 0, 1, 50},
        {"stepped: no number stores the minimum", {0, 10, 50, 5}, u"x", 0, 1, 10},
        {"stepped: seven digits, no overflow", {0, 10, 50, 5}, u"9999999999", 0, 1, 50},
        {"stepped: a negative minimum becomes 0", {0, -5, 10, 1}, u"-3", 0, 1, 0},
        {"stepped: swapped limits", {0, 50, 10, 5}, u"12", 0, 1, 10},
        {"stepped: a step of 0 is 1", {0, 10, 50, 0}, u"23", 0, 1, 23},
        {"stepped: a negative step is 1", {0, 10, 50, -4}, u"23", 0, 1, 23},
        {"stepped: up", {0, 10, 50, 5}, u"", 1, 20, 25},
        {"stepped: down at the minimum", {0, 10, 50, 5}, u"", -1, 10, 10},
        {"listed: snapped down", {1, 3, 100, 200, 400}, u"250", 0, 1, 200},
        {"listed: below the first", {1, 3, 100, 200, 400}, u"7", 0, 1, 100},
        {"listed: up from 200", {1, 3, 100, 200, 400}, u"", 1, 200, 400},
        {"listed: down from 200", {1, 3, 100, 200, 400}, u"", -1, 200, 100},
        {"listed: up from between", {1, 3, 100, 200, 400}, u"", 1, 150, 200},
        {"listed: up past the last stays", {1, 3, 100, 200, 400}, u"", 1, 999, 400},
        {"listed: a count beyond the values given", {1, 9, 100, 200}, u"999", 0, 1, 200},
        {"listed: no value is the fallback range", {1, 0, 100}, u"5", 0, 1, 16},
        {"other mode: 16 to 384", {7}, u"1000", 0, 1, 384},
        {"no words: 16 to 384", {}, u"20", 0, 1, 20},
    };
    // Typed 23 with a step of 5 from 10 becomes 20, and 250 in the list 100, 200, 400 becomes 200:
    // both round down. A step from 150, which is not listed, goes up to 200. Steps stop at either
    // end instead of going round. A text that is no number stores the minimum and does not keep
    // the old value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(291, c.start);
        // Made after the starting value is set, since the page loads 291 when it opens. The words
        // are the only thing that differs between the controls.
        auto* spin = new GSpinEditControl(new GValueBinding(*session, 291), kSpinTable, c.words);
        Page3000 page(*session, {spin});
        winshim::DialogDriver d = page.driver();
        if (!c.typed.empty()) {
            ASSERT_TRUE(d.focus(3015));
            ASSERT_TRUE(d.type(3015, c.typed));
            ASSERT_TRUE(d.leave(3015));
        }
        if (c.spin != 0) {
            ASSERT_TRUE(d.spin(3016, c.spin));
        }
        EXPECT_EQ(value(291), c.stored);
        // The field must show what was stored, not what was typed: after 99 with a maximum of 50
        // it reads 50.
        const std::string digits = std::to_string(c.stored);
        EXPECT_EQ(d.text(3015), std::u16string(digits.begin(), digits.end()));
        // Holds for the bad words too: a step of 0 or -4 is raised to 1, and a count of 9 with two
        // values behind it must not make the list longer than the words given.
        EXPECT_GE(spin->stepSize(), 1);
        EXPECT_LE(spin->listedValues().size(), c.words.size());
    }
}

TEST_F(ExportedOptionsTest, SpinEditSetsUpItsItemsAndAnswers)
{
    const std::int16_t words[] = {0, 10, 50, 5};
    auto* spin = new GSpinEditControl(new GValueBinding(*session, 291), kSpinTable, words);
    Page3000 page(*session, {spin});
    winshim::DialogDriver d = page.driver();
    // UDM_GETRANGE returns the upper limit in the low word and the lower one in the high word,
    // hence 50 before 10.
    EXPECT_EQ(SendDlgItemMessageW(page.window(), 3016, UDM_GETRANGE, 0, 0), MAKELONG(50, 10));
    // Nine digits are cut to seven while typing. This also bounds the number the control has to
    // read in the case with ten nines.
    ASSERT_TRUE(d.type(3015, u"123456789"));
    EXPECT_EQ(d.text(3015), u"1234567") << "seven characters";
    // A notification from the spin item that is not a step is still answered with 1, whereas
    // WM_VSCROLL is not taken up and gets 0.
    NMHDR other{GetDlgItem(page.window(), 3016), 3016, -2 /* NM_CLICK */};
    EXPECT_EQ(spin->onMessage(WM_NOTIFY, 3016, reinterpret_cast<LPARAM>(&other)), 1);
    EXPECT_EQ(spin->onMessage(WM_VSCROLL, 0, 0), 0);
}

// ---- Check boxes ------------------------------------------------------------------------------------

TEST_F(ExportedOptionsTest, CheckBoxesStoreTheirValues)
{
    set(291, 2);
    // 3 is the value for checked and 0 the one for unchecked. The 2 found at the start is neither:
    // it shows as unchecked, and storing without a click turns it into 0.
    auto* pair = new GValuePairCheckBox(new GValueBinding(*session, 291), 3, 0, kCheckTable);
    {
        Page3000 page(*session, {pair});
        winshim::DialogDriver d = page.driver();
        EXPECT_EQ(d.checked(3019), static_cast<UINT>(BST_UNCHECKED)) << "2 is not the checked value 3";
        pair->store();
        EXPECT_EQ(value(291), 0);
        ASSERT_TRUE(d.click(3019));
        EXPECT_EQ(value(291), 3);
    }
    {
        // Here the values are fixed at 18 and 22. 291 arrives as 3 from the block above, which
        // shows as unchecked, so the first click checks the box and stores 18.
        auto* fixed = new GFixedPairCheckBox(new GValueBinding(*session, 291), kCheckTable);
        Page3000 page(*session, {fixed});
        winshim::DialogDriver d = page.driver();
        ASSERT_TRUE(d.click(3019));
        EXPECT_EQ(value(291), 18);
        ASSERT_TRUE(d.click(3019));
        EXPECT_EQ(value(291), 22);
    }
    {
        // Enabled and loaded whatever the binding's state.
        auto* always = new GAlwaysEnabledCheckBox(new GHiddenKey594Binding(*session), kCheckTable);
        Page3000 page(*session, {always});
        EXPECT_TRUE(page.driver().visible(3019));
        EXPECT_TRUE(page.driver().enabled(3019));
        auto* hidden = new GHiddenControl(new GKey444Binding(*session), kSpinTable);
        Page3000 other(*session, {hidden});
        EXPECT_FALSE(other.driver().visible(3015));
        EXPECT_FALSE(other.driver().visible(3016));
    }
}

// ---- GPageSideModeBinding and GTripleCheckControl --------------------------------------------------

TEST_F(ExportedOptionsTest, PageSideModeFoldsDuplexFlipAndOrientation)
{
    struct Case {
        std::int16_t duplex, flip, orientation, folded;
    };
    const Case reads[] = {
        {0, 0, 0, 0},   {0, 1, 90, 0},  {1, 0, 0, 2},  {1, 0, 90, 1},  {1, 1, 0, 4},  {1, 1, 90, 3},
        {2, 0, 0, 1},   {2, 0, 90, 2},  {2, 1, 180, 3}, {2, 1, 270, 4}, {3, 0, 0, 3}, {1, 0, 180, 2},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(testing::Message() << c.duplex << " " << c.flip << " " << c.orientation);
        reopen(c.orientation);
        set(253, c.duplex);
        set(905, c.flip);
        GPageSideModeBinding b(*session);
        EXPECT_EQ(b.value(), c.folded);
    }
    // The way back. 3 and 4 set the flip and move the bin in 248 from 1 to 2; 1 and 2 leave both
    // alone. Value 3 upright becomes duplex 2 with flip 1.
    struct Write {
        std::int16_t v, orientation, duplex, flip, bin;
    };
    const Write writes[] = {
        {1, 0, 2, 0, 1}, {1, 90, 1, 0, 1}, {2, 0, 1, 0, 1}, {2, 90, 2, 0, 1},
        {3, 0, 2, 1, 2}, {3, 90, 1, 1, 2}, {4, 0, 1, 1, 2}, {4, 90, 2, 1, 2},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(testing::Message() << w.v << " at " << w.orientation);
        reopen(w.orientation);
        GPageSideModeBinding b(*session);
        ASSERT_TRUE(b.setValue(w.v));
        EXPECT_EQ(value(253), w.duplex);
        EXPECT_EQ(value(905), w.flip);
        EXPECT_EQ(value(248), w.bin);
        // Reading back closes the circle: the same orientation is used in both directions, so what
        // was written must come out again.
        EXPECT_EQ(b.value(), w.v) << "read back";
    }
    // 0 turns the booklet, the flip and two-sided printing off.
    reopen();
    set(253, 1);
    set(905, 1);
    set(279, 1);
    GPageSideModeBinding b(*session);
    // The booklet setting 279 is what locks the value. Writing 0 clears it together with 253 and
    // 905, and the lock goes with it.
    ASSERT_NE(b.lockedValue(), 0);
    ASSERT_TRUE(b.setValue(0));
    EXPECT_EQ(value(253), 0);
    EXPECT_EQ(value(905), 0);
    EXPECT_EQ(value(279), 0);
    EXPECT_EQ(b.lockedValue(), 0);

    // Hidden without manual duplex; otherwise the UI state's word.
    EXPECT_EQ(b.state(), 2);
    reopen(0, 1);
    session->uiStateAccessor().setValue(0x4000001F, 1);
    EXPECT_EQ(GPageSideModeBinding(*session).state(), 1);
}

// The stored value is 0 with the main box off, whatever the others show. Otherwise it is 1, plus 1
// for the second box and plus 2 for the third: main and third give 3.
TEST_F(ExportedOptionsTest, TripleCheckStoresAndLoads)
{
    struct Store {
        bool main, second, third;
        std::int16_t stored;
    };
    const Store stores[] = {
        {true, true, true, 4}, {true, false, true, 3}, {true, true, false, 2}, {true, false, false, 1},
        {false, true, true, 0},
    };
    // Manual duplex is switched on because the binding reports state 2, hidden, without it.
    reopen(0, 1);
    auto* triple = new GTripleCheckControl(new GPageSideModeBinding(*session), kTripleTable);
    Page3000 page(*session, {triple});
    winshim::DialogDriver d = page.driver();
    for (const Store& s : stores) {
        SCOPED_TRACE(s.stored);
        CheckDlgButton(page.window(), 3011, s.main ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page.window(), 3012, s.second ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page.window(), 3019, s.third ? BST_CHECKED : BST_UNCHECKED);
        // CheckDlgButton sends no click, so the three boxes can be set to any combination first
        // and are then stored in one go.
        triple->store();
        EXPECT_EQ(triple->sideBinding().value(), s.stored);
    }
    struct Load {
        std::int16_t v;
        std::int16_t booklet; // 279
        std::int16_t orientation;
        UINT main, second, third;
        bool secondEnabled, thirdEnabled;
    };
    // Unlocked, the boxes are the value taken apart again: 3 is main and third. Locked by the
    // booklet setting, the second box is disabled; upright it is unchecked although the value is
    // 2, and in landscape it is checked. The third box stays usable in both.
    const Load loads[] = {
        {0, 0, 0, BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED, false, false},
        {2, 0, 0, BST_CHECKED, BST_CHECKED, BST_UNCHECKED, true, true},
        {3, 0, 0, BST_CHECKED, BST_UNCHECKED, BST_CHECKED, true, true},
        {4, 0, 0, BST_CHECKED, BST_CHECKED, BST_CHECKED, true, true},
        {2, 1, 0, BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED, false, true},  // locked, upright
        {4, 1, 90, BST_CHECKED, BST_CHECKED, BST_CHECKED, false, true},     // locked, landscape
    };
    for (const Load& l : loads) {
        SCOPED_TRACE(testing::Message() << l.v << " booklet " << l.booklet << " at " << l.orientation);
        set(265, l.orientation);
        // The order counts. setValue() turns the value into 253 and 905 according to the
        // orientation, so 265 has to be set before it; 279 follows, so that the lock meets a value
        // already stored.
        triple->sideBinding().setValue(l.v);
        set(279, l.booklet);
        triple->load(true);
        EXPECT_EQ(d.checked(3011), l.main);
        EXPECT_EQ(d.checked(3012), l.second);
        EXPECT_EQ(d.checked(3019), l.third);
        EXPECT_EQ(d.enabled(3012), l.secondEnabled);
        EXPECT_EQ(d.enabled(3019), l.thirdEnabled);
    }
}

// Only writing 0 touches the paper, and only if the paper does not fit: 21 is replaced by the
// default paper and 270 goes to 0, while 5 stays and leaves 270 at 1.
TEST_F(ExportedOptionsTest, PaperLinkedValuePutsTheDefaultPaperBackOutsideTheLimits)
{
    struct Case {
        const char* name;
        std::int16_t paper, written, paperAfter, outputPaperAfter;
    };
    reopen(0, 0, {{915, 1}, {270, 1}});
    const std::int16_t defaultPaper = session->defaultPaperSize();
    // If the default paper were 21 itself, the first case could not tell a replaced paper from one
    // left alone.
    ASSERT_NE(defaultPaper, 21);
    const Case cases[] = {
        {"0 with a paper beyond the custom limits", 21, 0, defaultPaper, 0},
        {"0 with a paper inside them", 5, 0, 5, 1},
        {"1 leaves the paper", 21, 1, 21, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs 915 and 270 back at 1, because the case before it may have written both.
        reopen(0, 0, {{915, 1}, {270, 1}});
        set(260, c.paper);
        GPaperLinkedValueBinding b(*session);
        ASSERT_TRUE(b.setValue(c.written));
        EXPECT_EQ(value(915), c.written);
        EXPECT_EQ(value(260), c.paperAfter);
        EXPECT_EQ(value(270), c.outputPaperAfter);
    }
    EXPECT_EQ(GHiddenKey595Binding(*session).state(), 2);
    EXPECT_EQ(GReverseOrderBinding(*session).key(), 710u);
}

// ---- Reset, cells and association lists -------------------------------------------------------------

TEST_F(ExportedOptionsTest, ResetButtonAsksAndAlwaysRefreshes)
{
    set(291, 5);
    auto* reset = new GResetButton(new GResetBinding(*session), kButtonTable);
    Page3000 page(*session, {reset});
    winshim::ui::answerNextMessageBox(IDCANCEL);
    EXPECT_EQ(reset->onMessage(WM_COMMAND, MAKEWPARAM(3029, BN_CLICKED), 0), 1) << "the page re-evaluates";
    EXPECT_EQ(value(291), 5) << "cancelled";
    winshim::ui::answerNextMessageBox(IDOK);
    EXPECT_EQ(reset->onMessage(WM_COMMAND, MAKEWPARAM(3029, BN_CLICKED), 0), 1);
    EXPECT_EQ(value(291), 1);
    const auto boxes = winshim::ui::messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"Reset every setting to its default?");
    EXPECT_EQ(boxes[0].caption, u"Reset");
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_OKCANCEL));
    // 3019 is not in the button's table, so its click is left to others and gets 0.
    EXPECT_EQ(reset->onMessage(WM_COMMAND, MAKEWPARAM(3019, BN_CLICKED), 0), 0) << "another item";
}

// The last two arguments choose the cell; tintavoSetting() with the same 1 and 0 finds the 24
// written here. A group key that does not exist reads as 0 and refuses a write, and so does a cell
// with 3 as its first index.
TEST_F(ExportedOptionsTest, TintavoCellAtTheRootAndInAGroup)
{
    // The test adds the attribute itself, so that there are cells with starting values to read
    // before the first write.
    session->documentSettings()->append(new GTintavoAttribute(SettingKey::colourOptimisation));
    GTintavoCellBinding root(*session, 0, 364, SettingKey::colourOptimisation, 1, 0);
    EXPECT_EQ(root.value(), 21) << "vector graphics' colour map";
    ASSERT_TRUE(root.setValue(24));
    EXPECT_TRUE(root.isChanged()) << "recorded before the change";
    EXPECT_EQ(tintavoSetting(1, 0, session->documentSettings()), 24);
    GTintavoCellBinding missingGroup(*session, 0, 9999, SettingKey::colourOptimisation, 1, 0);
    EXPECT_EQ(missingGroup.value(), 0);
    EXPECT_FALSE(missingGroup.setValue(3));
    GTintavoCellBinding badCell(*session, 0, 364, SettingKey::colourOptimisation, 3, 0);
    EXPECT_FALSE(badCell.setValue(3));
}

TEST_F(ExportedOptionsTest, AssociationComboListsNamedChoices)
{
    // Each association joins a stored value to the number of its text: 4 to "Save" and 6 to
    // "Rename". 32000 has no text, and the list ends there, so 9 is not offered although its own
    // entry comes later.
    auto* list = new MAssociationList(9100);
    list->replace(new MPersistentAssociation(new GValueAttribute(4, 0), new GValueAttribute(11026, 0), 0));
    list->replace(new MPersistentAssociation(new GValueAttribute(6, 0), new GValueAttribute(11027, 0), 0));
    list->replace(new MPersistentAssociation(new GValueAttribute(8, 0), new GValueAttribute(32000, 0), 0));
    list->replace(new MPersistentAssociation(new GValueAttribute(9, 0), new GValueAttribute(11028, 0), 0));
    // The list goes into the capabilities and the chosen value into the settings. Both must be
    // there before the page opens, because the combo box fills itself and picks its entry then.
    session->capabilities()->append(list);
    set(291, 6);
    auto* combo = new GAssociationComboControl(new GGroupValueBinding(*session, 9100, 364, 291), kComboTable);
    Page3000 page(*session, {combo});
    winshim::DialogDriver d = page.driver();
    EXPECT_EQ(d.items(3041), (std::vector<std::u16string>{u"Save", u"Rename"})) << "a choice without text ends it";
    EXPECT_EQ(d.text(3041), u"Rename");
    // Position 0 stores 4, the value of the first association, and not the position.
    ASSERT_TRUE(d.select(3041, 0));
    EXPECT_EQ(value(291), 4);
}

// ---- Framework controls of pages 3000 and 6000 ---------------------------------------------------

// The "Paper handling" group keeps its top; its rows close up over the
// ones whose options are hidden and it ends under its last row.
TEST_F(ExportedOptionsTest, PaperHandlingRowsCloseUpOverHiddenOnes)
{
    // The duplex rows take 51 dialog units and the finishing row 19, so with both gone 3015 moves
    // from 81 to 11. The group always ends 53 units below that: 81 + 53 = 134 and 11 + 53 = 64.
    // The finishing row goes only when the stapling and the binding state are both hidden.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> hidden; // display states at 2
        int pagesPerSheet;                 // top of 3015 below the group's top, dialog units
        int flip;                          // of 3012; -1 hidden
        int bottom;                        // the group's height
    };
    const Case cases[] = {
        {"every row", {}, 81, 24, 134},
        {"no duplex unit", {SettingKey::duplexRuleState, SettingKey::bookletRuleState}, 30, -1, 83},
        {"no stapling or binding accessory", {SettingKey::finishingRuleState, SettingKey::binderRuleState},
         62, 24, 115},
        {"a stapler but no binder", {SettingKey::binderRuleState}, 81, 24, 134},
        {"neither",
         {SettingKey::duplexRuleState, SettingKey::bookletRuleState, SettingKey::finishingRuleState,
          SettingKey::binderRuleState},
         11, -1, 64},
    };
    // A bare window of the same template, with no page behind it, gives the group's place before
    // any control has moved it.
    HWND before = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(3000), nullptr, nullptr, 0);
    const RECT original = winshim::DialogDriver(before).rect(3010);
    DestroyWindow(before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        // The states are set before the page is created, as the rows are laid out when it opens.
        for (const std::uint32_t key : c.hidden)
            session->uiStateAccessor().setValue(key, 2);
        auto* placement = new GItemPlacementControl(new GItemPlacementBinding(*session), kPlacementTable);
        Page3000 page(*session, {placement});
        // Turns dialog units into pixels for this window's font. Only the vertical direction is
        // needed, so the units go in as the bottom of an otherwise empty rectangle.
        const auto px = [&page](int units) {
            RECT r{0, 0, 0, units};
            MapDialogRect(page.window(), &r);
            return static_cast<int>(r.bottom);
        };
        const winshim::DialogDriver d = page.driver();
        const RECT group = d.rect(3010);
        EXPECT_EQ(group.top, original.top);
        EXPECT_EQ(group.left, original.left);
        EXPECT_EQ(group.right, original.right);
        EXPECT_EQ(group.bottom - group.top, px(c.bottom));
        EXPECT_EQ(d.rect(3015).top, group.top + px(c.pagesPerSheet));
        // The distances within the row are fixed: the label sits 1 unit and 3041 sits 38 units
        // below the top of 3015, however far the row has moved up.
        EXPECT_EQ(d.rect(3017).top, group.top + px(c.pagesPerSheet + 1)) << "the label keeps its place in the row";
        EXPECT_EQ(d.rect(3041).top, group.top + px(c.pagesPerSheet + 38));
        // With -1 the item is hidden, so its position is not checked.
        if (c.flip >= 0) {
            EXPECT_EQ(d.rect(3012).top, group.top + px(c.flip));
        }
        EXPECT_TRUE(d.visible(3010));
    }
}

// The second box stands for value 2, which upright comes from 253 at 1, not at 2. With the booklet
// setting on it is disabled: upright it is unchecked even for value 2, in landscape it is checked.
TEST_F(ExportedOptionsTest, CheckPairFollowsTheLockedHelper)
{
    struct Case {
        const char* name;
        std::int16_t duplex; // 253 as stored
        std::int16_t booklet;
        std::int16_t orientation;
        UINT main, second;
        bool secondEnabled;
    };
    const Case cases[] = {
        {"off", 0, 0, 0, BST_UNCHECKED, BST_UNCHECKED, false},
        {"on, upright", 2, 0, 0, BST_CHECKED, BST_UNCHECKED, true},
        {"value 2, upright", 1, 0, 0, BST_CHECKED, BST_CHECKED, true},
        {"value 2, locked, portrait", 1, 1, 0, BST_CHECKED, BST_UNCHECKED, false},
        {"value 2, locked, landscape", 2, 1, 90, BST_CHECKED, BST_CHECKED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen(c.orientation);
        set(253, c.duplex);
        set(279, c.booklet);
        auto* pair = new GCheckPairControl(new GDuplexBinding(*session), kPairTable);
        Page3000 page(*session, {pair});
        winshim::DialogDriver d = page.driver();
        EXPECT_EQ(d.checked(3011), c.main);
        EXPECT_EQ(d.checked(3012), c.second);
        EXPECT_EQ(d.enabled(3012), c.secondEnabled);
        // Skipped for the row that starts off, where the click would check the main box instead of
        // clearing it. For the locked rows the main box can still be clicked and stores 0.
        if (c.main == BST_CHECKED) {
            ASSERT_TRUE(d.click(3011));
            EXPECT_EQ(pair->duplexBinding().value(), 0) << "unchecking the main box stores 0";
        }
    }
}

TEST_F(ExportedOptionsTest, WatermarkModeBoxNeedsAWatermark)
{
    // No watermark selected: unchecked, disabled, and storing writes 2.
    open(papertest::paperPrinter(), papertest::paperJob({{382, 0}}));
    {
        auto* box = new GWatermarkModeCheckBox(new GWatermarkModeBinding(*session), kWatermarkModeTable);
        GSubDialog page(6000, *session, 0, 0xFFFF);
        page.addControl(box);
        // Page3000 is tied to its own template, so the window is made by hand here. It has to be
        // destroyed before the page on the stack goes out of scope.
        HWND window = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(6000), nullptr, &pageProcedure,
                                         reinterpret_cast<LPARAM>(&page));
        winshim::DialogDriver d(window);
        EXPECT_EQ(d.checked(6012), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_FALSE(d.enabled(6012));
        // The box is disabled and cannot be clicked, so store() is called directly.
        box->store();
        EXPECT_EQ(value(382), 2);
        DestroyWindow(window);
    }
    // A watermark selected: the box shows mode 1 and stores 1 or 0.
    drvtest::JobSettingsDescription job = papertest::paperJob();
    // The selected entry repeats a name from the list of entries, and the mode of 1 is what the
    // box shows as checked when the page opens.
    job.namedEntries = {"Draft"};
    job.selectedEntry = "Draft";
    job.selectionMode = 1;
    open(papertest::paperPrinter(), job);
    auto* box = new GWatermarkModeCheckBox(new GWatermarkModeBinding(*session), kWatermarkModeTable);
    GSubDialog page(6000, *session, 0, 0xFFFF);
    page.addControl(box);
    HWND window = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(6000), nullptr, &pageProcedure,
                                     reinterpret_cast<LPARAM>(&page));
    winshim::DialogDriver d(window);
    EXPECT_EQ(d.checked(6012), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(d.enabled(6012));
    // The first click clears the box and stores 0, not the 2 written when no watermark is
    // selected; the second click brings back 1.
    ASSERT_TRUE(d.click(6012));
    EXPECT_EQ(value(382), 0);
    ASSERT_TRUE(d.click(6012));
    EXPECT_EQ(value(382), 1);
    DestroyWindow(window);
}

} // namespace
