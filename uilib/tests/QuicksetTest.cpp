// Quick sets over two document pages driven by control id: the control's
// modes, the pool's capacity and names, applying sets (also hostile stored
// ones), and the pool kept across two UI_INITIALIZE / UI_DESTROY cycles.

#include "GNamePromptDialog.h"
#include "GPaperSize.h"
#include "GQuicksetBinding.h"
#include "GQuicksetControl.h"
#include "GSavedCustomSizes.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"
#include "PageTestSupport.h"
#include "PaperPageSupport.h"
#include "UiEntryPoints.h"

#include "GAttributeComposite.h"
#include "GOSFactory.h"
#include "GCustomMediaSize.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"

#include "winshim/dialogdriver.h"
#include "winshim/propsheet.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using uitest::PageArray;

using papertest::PaperTest;

// The same two control ids are used on page 2000 and page 3000, so one table and one set of driver
// calls serve both pages.
constexpr std::uint16_t kCombo = 1011;
constexpr std::uint16_t kButton = 1012;
// A zero pair closes the table, as it closes `checkTable` below.
const GControlTableEntry kQuicksetTable[] = {{kCombo, 902}, {kButton, 903}, {0, 0}};

INT_PTR pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return GSubDialog::dialogProcedure(window, message, wParam, lParam);
}

/// A document page opened modeless with a Quickset control and a check box
/// bound to collate (292), as the page builders will make them.
struct TestPage {
    // The controls go into the page before the window is created, because creation already runs
    // the dialog procedure with the page's address as its `lParam`. That address, and that of
    // `checkTable`, stay in use afterwards, so a TestPage must not be copied or moved once built.
    // The controls are handed to the page and not deleted here; `quickset` is just a way to reach
    // one of them.
    TestPage(GSettingsSession& session, std::uint16_t templateId, std::uint16_t checkId)
        : page(templateId, session, 0, 0xFFFF)
    {
        checkTable[0] = {checkId, 0xFFFFFFFFu};
        checkTable[1] = {0, 0};
        quickset = new GQuicksetControl(session, kQuicksetTable);
        page.addControl(quickset);
        page.addControl(
            new uitest::CheckControl(session, SettingKey::collate, checkTable, nullptr, "collate"));
        window = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(templateId), nullptr, &pageProcedure,
                                    reinterpret_cast<LPARAM>(&page));
    }
    // The destructor body runs before the members go, so the window still finds its page while it
    // handles the messages of its own destruction. A window that was never created leaves nothing
    // to destroy.
    ~TestPage()
    {
        if (window != nullptr)
            DestroyWindow(window);
    }
    winshim::DialogDriver driver() const { return winshim::DialogDriver(window); }

    GSubDialog page;
    GControlTableEntry checkTable[2];
    GQuicksetControl* quickset = nullptr;
    HWND window = nullptr;
};

class QuicksetTest : public PaperTest {
protected:
    void SetUp() override
    {
        // The base class sets up its surroundings first; the session the tests use is then opened
        // with this fixture's own printer and job.
        PaperTest::SetUp();
        // The default set (the template) then matches the job's settings.
        drvtest::PrinterDescription printer = papertest::paperPrinter();
        // Setting 292 is what the pages' check box changes. With it in the template, one click on
        // the box is enough to make the settings differ from the default set.
        printer.optionSetTemplate = {265, 292};
        open(printer, papertest::paperJob({{377, 0}}));
        winshim::ui::setModalLeftOpen(winshim::ui::LeftOpen::Record);
    }
    void TearDown() override
    {
        // The pages go first, since their controls were built on the session that the base class
        // still has to tear down. Going first also means that incidents raised while the windows
        // close are in the list read next.
        pages.clear();
        for (const auto& incident : winshim::ui::incidents())
            ADD_FAILURE() << incident;
        PaperTest::TearDown();
    }

    // The check box id has to suit the template: 2022 belongs with page 2000, and a test that
    // wants page 3000 passes 3019 with it.
    TestPage& addPage(std::uint16_t templateId = 2000, std::uint16_t checkId = 2022)
    {
        // The control's table keeps its place because the page is made on the heap; the returned
        // reference stays valid when a second page makes the vector grow.
        pages.push_back(std::make_unique<TestPage>(*session, templateId, checkId));
        return *pages.back();
    }

    // Needs a page: `front()` on an empty vector is undefined, so `addPage` has to come first. The
    // same holds for `mode()`.
    GQuicksetBinding& binding() { return pages.front()->quickset->quicksetBinding(); }
    std::int16_t mode() { return pages.front()->quickset->controlState().mode; }

    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        // The names are walked with a binding of their own, so a page's binding is not used for
        // the iteration. `restartIteration` has to come before the first `nextName`, which ends
        // the loop by returning false. The names come out in the pool's order, and the tests
        // compare that order too.
        GQuicksetBinding b(*session);
        b.restartIteration(b.pool());
        RWCString name;
        while (b.nextName(name))
            out.emplace_back(name.data(), name.length());
        return out;
    }
    std::vector<std::u16string> messageTexts()
    {
        // The boxes pile up during a test, declined ones included. An expected list therefore has
        // to name the earlier boxes as well, while `back()` gives the latest one.
        std::vector<std::u16string> out;
        for (const auto& box : winshim::ui::messageBoxes())
            out.push_back(box.text);
        return out;
    }
    /// Types `name` over the combo box and clicks the button.
    void saveAs(winshim::DialogDriver& d, std::u16string_view name)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's
        // later expectations still run and may fail as a consequence.
        ASSERT_TRUE(d.type(kCombo, name));
        ASSERT_TRUE(d.click(kButton));
    }

    std::vector<std::unique_ptr<TestPage>> pages;
};

// ---- The control's modes ------------------------------------------------------------------------

TEST_F(QuicksetTest, ModesFollowTheUsersActs)
{
    TestPage& page = addPage();
    winshim::DialogDriver d = page.driver();
    struct Step {
        const char* act;
        std::function<void()> run;
        std::int16_t mode;
        std::u16string label;
        bool enabled;
        std::int16_t state; // 377
        std::u16string comboText;
    };
    // The steps form one chain: each starts from the state the step before it left, so none can be
    // moved or dropped alone. Mode 0 stands for the default set, 1 for a user's set that matches,
    // 2 for changed settings without a name, 3 for a new name typed over a user's set, and 4 for a
    // typed name to save. Setting 377 is 0 in modes 0 and 1, and 1 in the others. Typing in mode 0
    // leads to 4 and not to 3, so the default set is never offered for renaming.
    const std::vector<Step> steps = {
        {"the settings match the default set", [] {}, 0, u"Delete", false, 0, u"Defaults"},
        {"a setting changes in mode 0", [&] { ASSERT_TRUE(d.click(2022)); }, 2, u"Save", true, 1, u"Untitled"},
        {"typing in mode 2", [&] { ASSERT_TRUE(d.type(kCombo, u"Mine")); }, 4, u"Save", true, 1, u"Mine"},
        {"saving in mode 4", [&] { ASSERT_TRUE(d.click(kButton)); }, 1, u"Delete", true, 0, u"Mine"},
        {"typing in mode 1", [&] { ASSERT_TRUE(d.type(kCombo, u"Ours")); }, 3, u"Rename", true, 1, u"Ours"},
        {"leaving the combo box in mode 3 keeps the name", [&] { ASSERT_TRUE(d.leave(kCombo)); }, 3, u"Rename", true,
         1, u"Ours"},
        {"the click renames", [&] { ASSERT_TRUE(d.click(kButton)); }, 1, u"Delete", true, 0, u"Ours"},
        {"selecting the default set", [&] { ASSERT_TRUE(d.selectText(kCombo, u"Defaults")); }, 0, u"Delete", false,
         0, u"Defaults"},
        {"typing in mode 0", [&] { ASSERT_TRUE(d.type(kCombo, u"Next")); }, 4, u"Save", true, 1, u"Next"},
        {"selecting a user set", [&] { ASSERT_TRUE(d.selectText(kCombo, u"Ours")); }, 1, u"Delete", true, 0, u"Ours"},
        {"typing, then a setting changes in mode 3",
         [&] {
             // The typed name alone would give mode 3 and Rename. The changed setting means there
             // is something new to store, so the button turns to Save while the typed text stays.
             ASSERT_TRUE(d.type(kCombo, u"Other"));
             ASSERT_TRUE(d.click(2022));
         },
         4, u"Save", true, 1, u"Other"},
        {"applying the user set again", [&] { ASSERT_TRUE(d.selectText(kCombo, u"Ours")); }, 1, u"Delete", true, 0,
         u"Ours"},
        {"deleting it after OK",
         [&] {
             // The answer has to be waiting before the click, because the click itself brings up
             // the box. Once the set is deleted the mode is 2 and not 0: the check box value saved
             // with the set still differs from the default set's.
             winshim::ui::answerNextMessageBox(IDOK);
             ASSERT_TRUE(d.click(kButton));
         },
         2, u"Save", true, 1, u"Untitled"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.act);
        step.run();
        EXPECT_EQ(mode(), step.mode);
        EXPECT_EQ(d.text(kButton), step.label);
        EXPECT_EQ(d.enabled(kButton), step.enabled);
        EXPECT_EQ(value(377), step.state);
        EXPECT_EQ(d.text(kCombo), step.comboText);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"Defaults"}));
    // Only the deletion asked, with its own texts.
    ASSERT_EQ(winshim::ui::messageBoxes().size(), 1u);
    EXPECT_EQ(winshim::ui::messageBoxes()[0].style, 0x31u);
}

TEST_F(QuicksetTest, ConflictKeepsTheButtonDisabledInEveryMode)
{
    TestPage& page = addPage();
    winshim::DialogDriver d = page.driver();
    saveAs(d, u"Mine");
    // The value is written past the controls, so the page has to be refreshed before the button
    // can show it. The conflict then stays on through the whole list of acts.
    session->uiStateAccessor().setValue(0x40000049, 1);
    page.page.refreshControls(true);
    const std::vector<std::pair<const char*, std::function<void()>>> acts = {
        {"mode 1", [] {}},
        {"mode 3", [&] { ASSERT_TRUE(d.type(kCombo, u"Renamed")); }},
        {"mode 2", [&] { ASSERT_TRUE(d.click(2022)); }},
        {"mode 4", [&] { ASSERT_TRUE(d.type(kCombo, u"Typed")); }},
        {"mode 0", [&] { ASSERT_TRUE(d.selectText(kCombo, u"Defaults")); }},
    };
    for (const auto& [name, act] : acts) {
        SCOPED_TRACE(name);
        act();
        EXPECT_FALSE(d.enabled(kButton));
        EXPECT_EQ(d.defaultButton(), IDOK) << "the button never becomes the default";
    }
    // The message written into 0x4000004A alone is no conflict.
    session->uiStateAccessor().setValue(0x40000049, 0);
    session->uiStateAccessor().setValue(0x4000004A, 5137);
    // Typing over the default set gives a name to save. With the conflict value back at 0, the
    // button is enabled again and takes the place of IDOK as the default button.
    ASSERT_TRUE(d.type(kCombo, u"Typed"));
    EXPECT_TRUE(d.enabled(kButton));
    EXPECT_EQ(d.defaultButton(), kButton);
}

TEST_F(QuicksetTest, TwoPagesShareOneControlState)
{
    TestPage& paper = addPage(2000, 2022);
    TestPage& finishing = addPage(3000, 3019);
    winshim::DialogDriver a = paper.driver();
    winshim::DialogDriver b = finishing.driver();
    // The addresses are compared, not the contents: equal values in two separate states would not
    // do. What is typed on one page can be saved from the other because both controls work on this
    // one object.
    EXPECT_EQ(&paper.quickset->controlState(), &finishing.quickset->controlState());
    EXPECT_EQ(b.items(kCombo), (std::vector<std::u16string>{u"Defaults"}));
    ASSERT_TRUE(a.type(kCombo, u"Shared name"));
    // The test refreshes the second page itself before reading it, as the typing went to the first
    // page's window. The first page gets the same treatment further down, after the second page
    // has saved.
    finishing.page.refreshControls(true);
    EXPECT_EQ(b.text(kCombo), u"Shared name");
    EXPECT_EQ(b.text(kButton), u"Save");
    ASSERT_TRUE(b.click(kButton));
    paper.page.refreshControls(false);
    EXPECT_EQ(a.items(kCombo), (std::vector<std::u16string>{u"Defaults", u"Shared name"}));
    EXPECT_EQ(a.text(kButton), u"Delete");
    EXPECT_EQ(session->sharedObjects().entries(), 1u) << "one shared state for both bindings";
}

// ---- The pool ---------------------------------------------------------------------------------

TEST_F(QuicksetTest, PoolTakesAnEleventhSetAndRefusesATwelfth)
{
    TestPage& page = addPage();
    winshim::DialogDriver d = page.driver();
    // These sets go straight through the binding, so the control's mode and its message boxes play
    // no part. With the default set that makes 1 + 9 = 10. A set can still be added at 10, which
    // brings the pool to 11, and at 11 a new name is refused.
    for (int i = 1; i <= 9; ++i)
        ASSERT_TRUE(binding().storeSet(RWCString(("Set " + std::to_string(i)).c_str())));
    ASSERT_EQ(names().size(), 10u) << "the default set and nine of the user's";
    saveAs(d, u"Eleventh");
    EXPECT_EQ(names().size(), 11u);
    EXPECT_TRUE(winshim::ui::messageBoxes().empty());
    EXPECT_EQ(text(376), "Eleventh");

    // After a save the control is in mode 1, where typing a name would mean Rename. Changing a
    // setting first leads to mode 2, so the typed name is saved as a new set. Other tests click
    // the check box before a save for the same reason.
    ASSERT_TRUE(d.click(2022));
    saveAs(d, u"Twelfth");
    ASSERT_EQ(winshim::ui::messageBoxes().size(), 1u);
    const winshim::ui::MessageBoxCall box = winshim::ui::messageBoxes()[0];
    EXPECT_EQ(box.text, u"No further quick set can be stored. Delete one first.");
    EXPECT_EQ(box.caption, u"Quick Sets");
    EXPECT_EQ(box.style, 0x40u);
    EXPECT_EQ(names().size(), 11u);
    EXPECT_EQ(mode(), 4) << "the mode stays";
    EXPECT_EQ(text(376), "Untitled") << "the selection is not left naming a set that was never stored";

    // A set stored over one of its own name takes no room: the full pool
    // takes it, with the settings of now.
    winshim::ui::answerNextMessageBox(IDYES);
    saveAs(d, u"Eleventh");
    EXPECT_EQ(messageTexts().back(), u"A quick set of this name exists already. Replace it?");
    EXPECT_EQ(names().size(), 11u);
    EXPECT_TRUE(binding().matchesSettings(RWCString("Eleventh")));
    EXPECT_EQ(text(376), "Eleventh");
    EXPECT_EQ(mode(), 1);
}

TEST_F(QuicksetTest, SavingUnderAnExistingNameAsksAndTheDefaultNameIsRefused)
{
    TestPage& page = addPage();
    winshim::DialogDriver d = page.driver();
    saveAs(d, u"Mine");
    ASSERT_TRUE(d.click(2022));
    // The click has just changed 292, so the stored set has the old value and the settings have
    // the new one. Declining must leave the old value in the set, which then does not match;
    // accepting must put the new one there. Comparing 292 with this copy afterwards shows that the
    // set was adapted to the settings and not the other way round.
    const std::int16_t collate = value(292);

    winshim::ui::answerNextMessageBox(IDNO);
    saveAs(d, u"Mine");
    GQuicksetBinding& b = binding();
    EXPECT_FALSE(b.matchesSettings(RWCString("Mine"))) << "declined: the set stays";

    winshim::ui::answerNextMessageBox(IDYES);
    saveAs(d, u"Mine");
    EXPECT_EQ(names(), (std::vector<std::string>{"Defaults", "Mine"})) << "replaced, not duplicated";
    EXPECT_TRUE(b.matchesSettings(RWCString("Mine")));
    EXPECT_EQ(value(292), collate);
    EXPECT_EQ(mode(), 1);

    ASSERT_TRUE(d.click(2022));
    saveAs(d, u"Defaults");
    // Three boxes in order: the declined replacement, the accepted one, and the refusal of the
    // default set's name. The refusal has no answer prepared, and it leaves the typed name
    // standing in mode 4.
    EXPECT_EQ(messageTexts(),
              (std::vector<std::u16string>{u"A quick set of this name exists already. Replace it?",
                                           u"A quick set of this name exists already. Replace it?",
                                           u"The defaults cannot be replaced. Choose another name."}));
    EXPECT_EQ(winshim::ui::messageBoxes().back().style, 0x10u);
    EXPECT_EQ(winshim::ui::messageBoxes()[0].style, 0x24u);
    EXPECT_EQ(names(), (std::vector<std::string>{"Defaults", "Mine"}));
    EXPECT_EQ(mode(), 4);
}

TEST_F(QuicksetTest, UntitledSaveAsksForAName)
{
    TestPage& page = addPage();
    winshim::DialogDriver d = page.driver();
    ASSERT_TRUE(d.click(2022));
    // The handler is registered before the click because the prompt opens inside the click. The
    // prompt appears here because the control is in mode 2, where no name has been typed; in mode
    // 4 the text of the combo box is used instead. The handler has to end the dialog itself, with
    // IDOK or IDCANCEL.
    winshim::ui::onModal(GNamePromptDialog::templateId, [](winshim::DialogDriver& prompt) {
        EXPECT_EQ(prompt.text(GNamePromptDialog::promptItem), u"Name of the quick set:");
        EXPECT_FALSE(prompt.enabled(IDOK));
        ASSERT_TRUE(prompt.type(GNamePromptDialog::nameItem, u"   "));
        EXPECT_FALSE(prompt.enabled(IDOK)) << "blanks are no name";
        ASSERT_TRUE(prompt.type(GNamePromptDialog::nameItem, u"Prompted"));
        ASSERT_TRUE(prompt.click(IDOK));
    });
    ASSERT_TRUE(d.click(kButton));
    EXPECT_EQ(names(), (std::vector<std::string>{"Defaults", "Prompted"}));
    EXPECT_EQ(d.text(kCombo), u"Prompted");

    // Cancelled: nothing stored.
    ASSERT_TRUE(d.click(2022));
    winshim::ui::onModal(GNamePromptDialog::templateId, [](winshim::DialogDriver& prompt) {
        ASSERT_TRUE(prompt.click(IDCANCEL));
    });
    ASSERT_TRUE(d.click(kButton));
    EXPECT_EQ(names().size(), 2u);
    // Cancelling leaves the control where it was, with changed settings and no name, so the user
    // can try again.
    EXPECT_EQ(mode(), 2);
}

TEST_F(QuicksetTest, RenameAndDelete)
{
    TestPage& page = addPage();
    winshim::DialogDriver d = page.driver();
    saveAs(d, u"First");
    // The two sets have to differ in 292. Otherwise the later check that "First" matches the
    // settings would pass with the old "First" as well.
    ASSERT_TRUE(d.click(2022));
    saveAs(d, u"Second");
    ASSERT_EQ(names(), (std::vector<std::string>{"Defaults", "First", "Second"}));

    // Renaming over another set asks, then replaces it.
    winshim::ui::answerNextMessageBox(IDYES);
    // "Second" is the selected set at this point, so the typed name means Rename. Its contents
    // take over the name "First" and the former "First" goes, which turns three names into two.
    ASSERT_TRUE(d.type(kCombo, u"First"));
    ASSERT_TRUE(d.click(kButton));
    EXPECT_EQ(names(), (std::vector<std::string>{"Defaults", "First"}));
    EXPECT_EQ(text(376), "First");
    EXPECT_TRUE(binding().matchesSettings(RWCString("First")));

    // Renaming onto the default set's name is refused: it would be dropped with it.
    ASSERT_TRUE(d.type(kCombo, u"Defaults"));
    ASSERT_TRUE(d.click(kButton));
    EXPECT_EQ(names(), (std::vector<std::string>{"Defaults", "First"}));
    EXPECT_EQ(winshim::ui::messageBoxes().back().text, u"The defaults cannot be replaced. Choose another name.");

    // The refused rename left the typed text in the combo box. Selecting the set again leads back
    // to mode 1, where the button deletes.
    ASSERT_TRUE(d.selectText(kCombo, u"First"));
    winshim::ui::answerNextMessageBox(IDCANCEL);
    ASSERT_TRUE(d.click(kButton));
    EXPECT_EQ(names().size(), 2u) << "cancelled";
    winshim::ui::answerNextMessageBox(IDOK);
    ASSERT_TRUE(d.click(kButton));
    EXPECT_EQ(names(), (std::vector<std::string>{"Defaults"}));
    EXPECT_EQ(d.items(kCombo), (std::vector<std::u16string>{u"Defaults"}));
    EXPECT_EQ(mode(), 2);
}

TEST_F(QuicksetTest, ApplyingWritesTheSetAndRewritesOneWhoseCustomSizeIsGone)
{
    drvtest::PrinterDescription printer = papertest::paperPrinter();
    printer.customSizes.push_back({"Card", 16385, 0, 300, 500});
    // This opens a second session in place of the one from `SetUp`. It has to happen before
    // `addPage`, since a page keeps using the session it was built on. The template stays as
    // `paperPrinter()` gives it, because this test also needs 291 to be reset by the default set.
    open(printer, papertest::paperJob({{377, 0}}));
    TestPage& page = addPage();
    winshim::DialogDriver d = page.driver();
    ASSERT_TRUE(session->settingsAccessor().setValue(260, 16385));
    ASSERT_TRUE(session->settingsAccessor().setValue(291, 3));
    // Both values were written through the accessor and not through a control, so the Quickset
    // control learns of them by this refresh.
    page.page.refreshControls(true);
    saveAs(d, u"On card");
    GQuicksetBinding& b = binding();
    GAttributeComposite* set = b.findSet(RWCString("On card"), b.pool());
    ASSERT_NE(set, nullptr);
    // With a custom paper selected, the stored set carries a member under 0x40000018. The end of
    // the test looks for the same member and expects it to be gone.
    ASSERT_NE(set->findByKey(0x40000018), nullptr);

    ASSERT_TRUE(d.selectText(kCombo, u"Defaults"));
    EXPECT_EQ(value(260), 1) << "the default paper";
    EXPECT_EQ(value(291), 0) << "the template's value";
    ASSERT_TRUE(d.selectText(kCombo, u"On card"));
    EXPECT_EQ(value(260), 16385);
    EXPECT_EQ(value(291), 3);
    EXPECT_EQ(value(377), 0);
    EXPECT_EQ(text(376), "On card");
    EXPECT_EQ(mode(), 1) << "the settings match the set applied";

    // The saved size goes (under its name); applying the set again puts
    // paper 1 in its place and stores the set without the lost size.
    GCustomMediaSize* saved = savedCustomSizeById(*session, 16385);
    ASSERT_NE(saved, nullptr);
    // The size keeps its id 16385 and loses only its name. That this is enough for the set to lose
    // its size shows that the id alone does not decide.
    saved->setName(RWCString("Renamed elsewhere"));
    ASSERT_TRUE(d.selectText(kCombo, u"Defaults"));
    // The default set has just put 260 back to 1, the very value expected below. Writing 16385
    // first makes sure that a 1 found after the apply was put there by the apply.
    ASSERT_TRUE(session->settingsAccessor().setValue(260, 16385));
    ASSERT_TRUE(d.selectText(kCombo, u"On card"));
    EXPECT_EQ(value(260), 1);
    // The set is looked up again and not read through the old pointer, since applying it has
    // stored it anew.
    set = b.findSet(RWCString("On card"), b.pool());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->findByKey(0x40000018), nullptr);
    const auto* paper = dynamic_cast<GValueAttribute*>(set->findByKey(260));
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->value(), 1);
    EXPECT_EQ(mode(), 1);
}

TEST_F(QuicksetTest, ApplyingASetWhoseWatermarkIsGoneRewritesIt)
{
    drvtest::PrinterDescription printer = papertest::paperPrinter();
    // Setting 383, the selected watermark, joins the template so that the sets stored here carry
    // it.
    printer.optionSetTemplate = {265, 292, 383};
    drvtest::JobSettingsDescription job = papertest::paperJob({{377, 0}});
    job.namedEntries = {"Draft", "Confidential"};
    job.selectedEntry = "Draft";
    open(printer, job);
    TestPage& page = addPage();
    winshim::DialogDriver d = page.driver();
    ASSERT_TRUE(d.click(2022));
    saveAs(d, u"With draft");
    GQuicksetBinding& b = binding();
    auto selectionOf = [&](const char* setName) {
        const auto* name =
            dynamic_cast<const GStringAttribute*>(b.findSet(RWCString(setName), b.pool())->findByKey(383));
        return name != nullptr ? std::string(name->value().data()) : std::string("<none>");
    };
    ASSERT_EQ(selectionOf("With draft"), "Draft");

    // Applied while its watermark exists: nothing is rewritten.
    ASSERT_TRUE(d.click(2022));
    ASSERT_TRUE(d.selectText(kCombo, u"With draft"));
    EXPECT_EQ(text(383), "Draft");
    // 0x4000005C is the key the pool itself carries.
    EXPECT_FALSE(session->wasChanged(0x4000005C, nullptr));

    auto* list = dynamic_cast<GAttributeComposite*>(session->watermarkList());
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->entries(); ++i) {
        GAttribute* entry = list->at(static_cast<std::uint32_t>(i));
        const auto* name = dynamic_cast<const GStringAttribute*>(entry->findByKey(384));
        if (name != nullptr && name->value() == RWCString("Draft")) {
            // `remove` takes the entry out of the list and leaves it to the caller, who deletes
            // it. The loop has to stop here: `entry` is gone and the later positions have moved up
            // by one.
            delete list->remove(entry);
            break;
        }
    }
    ASSERT_TRUE(d.click(2022));
    ASSERT_TRUE(d.selectText(kCombo, u"With draft"));
    EXPECT_EQ(text(383), "") << "the lost watermark is no longer selected";
    EXPECT_EQ(selectionOf("With draft"), "") << "the set is stored again without it";
    EXPECT_EQ(mode(), 1);
}

TEST_F(QuicksetTest, StoredSetsAreOutsideData)
{
    TestPage& page = addPage();
    winshim::DialogDriver d = page.driver();
    GQuicksetBinding& b = binding();
    GAttributeComposite* sets = b.pool();
    // Kept to compare addresses later: the pool has to be the same object after each apply, not an
    // equal one.
    GAttributeComposite* const poolBefore = sets;
    // A missing list counts as -1, which keeps it apart from an empty one with 0 entries. The
    // check after each apply uses the same rule.
    const int customSizes = session->documentSettings()->findByKey(276) != nullptr
                                ? session->documentSettings()->findByKey(276)->entries()
                                : -1;
    // An unnamed member of a value list, as the settings hold them.
    auto* list = new GAttributeComposite(901);
    // The value comes first and the key second, so this is the value 3 under key 0. One of the
    // sets below holds a group with key 0 too, and a search of the settings by that key could
    // otherwise end at this member.
    list->append(new GValueAttribute(3, 0));
    session->documentSettings()->append(list);
    // A nameless set before two named ones, and sets carrying the pool's,
    // the UI state's and the custom sizes' keys.
    auto* nameless = new GAttributeComposite(0);
    nameless->append(new GValueAttribute(7, 291));
    sets->append(nameless);
    // Each key gives one set, holding a group under that key, the value 5 for 292, and a name made
    // from the key in decimal: 0x4000005C becomes "Keyed 1073741916".
    const std::uint32_t hostileKeys[] = {0x4000005C, 283, 276, 0};
    for (const std::uint32_t key : hostileKeys) {
        auto* set = new GAttributeComposite(0);
        auto* inner = new GAttributeComposite(key);
        inner->append(new GValueAttribute(9, 9999));
        set->append(inner);
        set->append(new GValueAttribute(5, 292));
        set->append(new GStringAttribute(("Keyed " + std::to_string(key)).c_str(), 376));
        sets->append(set);
    }
    // Of the seven members added to the pool here, the combo box lists four. The nameless set is
    // left out, and so is the single value, which is no composite. This composite is left out as
    // well although it has a name under 376; unlike the sets, its own key is 12 and not 0.
    auto* notASet = new GAttributeComposite(12);
    notASet->append(new GStringAttribute("Not a set", 376));
    sets->append(notASet);
    sets->append(new GValueAttribute(1, 0));
    page.page.refreshControls(true);
    EXPECT_EQ(d.items(kCombo), (std::vector<std::u16string>{u"Defaults", u"Keyed 1073741916", u"Keyed 283",
                                                             u"Keyed 276", u"Keyed 0"}));
    binding().setSelectedName(RWCString("Custom"));
    // The count is taken after a selected name has been set, so a node made for that name would
    // not be mistaken for one the sets brought in. Each set holds an extra group with one value,
    // which would show up in the count if it were merged.
    const int settingsNodes = session->documentSettings()->treeSize();
    for (const std::uint32_t key : hostileKeys) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(d.selectText(kCombo, RWWString(("Keyed " + std::to_string(key)).c_str(), RWWString::multiByte)
                                             .data()));
        EXPECT_EQ(value(292), 5);
        std::int32_t loaded = 0;
        EXPECT_EQ(session->quicksetPool(loaded), poolBefore) << "the pool in use stays";
        EXPECT_NE(session->uiStateAccessor().composite(), nullptr);
        EXPECT_TRUE(session->uiStateAccessor().hasAttribute(0x4000006A)) << "the UI state stays";
        const GObject* list = session->documentSettings()->findByKey(276);
        EXPECT_EQ(list != nullptr ? list->entries() : -1, customSizes);
        EXPECT_EQ(session->documentSettings()->treeSize(), settingsNodes) << "no group replaced";
    }
}

TEST_F(QuicksetTest, TenThousandStoredSetsLoadAndRefuseAnother)
{
    {
        // The pool is written to storage after the session was opened but before the first page
        // exists, and the page still lists it: 10000 sets and the default set make 10001. The
        // limit on adding sets therefore does not cut short what is loaded.
        GAttributeComposite stored(0x4000005C);
        for (int i = 0; i < 10000; ++i) {
            auto* set = new GAttributeComposite(0);
            set->append(new GValueAttribute(0, 265));
            set->append(new GValueAttribute(static_cast<std::int16_t>(i % 2), 292));
            set->append(new GStringAttribute(std::to_string(i).c_str(), 376));
            stored.append(set);
        }
        ASSERT_EQ(GOSFactory::instance()->storeObject(paper.get(), RWWString(u"QuicksetPool"), &stored), 1);
    }
    TestPage& page = addPage();
    winshim::DialogDriver d = page.driver();
    EXPECT_EQ(d.items(kCombo).size(), 10001u);
    ASSERT_TRUE(d.selectText(kCombo, u"9999"));
    // Set number i holds i % 2 under 292, so "9999" brings 1 and "9998" would bring 0.
    EXPECT_EQ(value(292), 1);
    EXPECT_EQ(mode(), 1);
    ASSERT_TRUE(d.click(2022));
    saveAs(d, u"Another");
    EXPECT_EQ(messageTexts(), (std::vector<std::u16string>{u"No further quick set can be stored. Delete one first."}));
    EXPECT_EQ(d.items(kCombo).size(), 10001u);
}

// ---- Persistence ----------------------------------------------------------------------------------

/// A predefined set of capabilities group 431.
GAttributeComposite* predefined(std::uint32_t key, std::int16_t paper, std::int16_t nameId, const char* name)
{
    // The caller takes over the returned set. A name can be given as an id under 432, as a string
    // under 376, or both. With both the id wins: the set made with 11104 and "replaced" is listed
    // as "Letterhead".
    auto* set = new GAttributeComposite(key);
    set->append(new GValueAttribute(paper, 260));
    set->append(new GValueAttribute(1, 265));
    if (nameId != 0)
        set->append(new GValueAttribute(nameId, 432));
    if (name != nullptr)
        set->append(new GStringAttribute(name, 376));
    return set;
}

std::vector<std::string> storedNames(const GObject* pool)
{
    // A null pool, or an object that is no composite, gives an empty list. Members that are no
    // composite or have no name are skipped, and the rest keep the pool's order.
    std::vector<std::string> out;
    const auto* sets = dynamic_cast<const GAttributeComposite*>(pool);
    for (int i = 0; sets != nullptr && i < sets->entries(); ++i) {
        RWCString name;
        const auto* set = dynamic_cast<const GAttributeComposite*>(sets->at(static_cast<std::uint32_t>(i)));
        if (set != nullptr && GQuicksetBinding::setName(*set, name))
            out.emplace_back(name.data(), name.length());
    }
    return out;
}

TEST(QuicksetPersistenceTest, PoolSurvivesTwoSessions)
{
    // These tests do without the fixture, so they clear the recorded windows state themselves, at
    // the start and again at the end.
    winshim::ui::reset();
    drvtest::PrinterDescription printer = papertest::paperPrinter();
    printer.resourceLibrary = "drvuires.dll";
    drvtest::UiTestHost host(printer, papertest::paperJob({{377, 0}}));
    auto* group = new GAttributeComposite(431);
    group->append(predefined(7, 5, 11104, "replaced"));
    group->append(new GAttributeComposite(375)); // a template copy is no set
    // The two papers differ, 5 and then 1, so the paper 1 expected in the default set cannot have
    // come from the first of these sets.
    group->append(predefined(8, 1, 0, "Draft"));
    host.capabilities()->append(group);
    UI_CONTEXT& context = host.context();
    context.pageKinds = 1;

    std::unique_ptr<GObject> firstStored;
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        // The first call, made without a page array, tells how many pages there will be. The array
        // is sized by that count, and the second call then has to report the same number and
        // leaves a session in the context.
        const std::int16_t count = UI_INITIALIZE(&context, 0);
        ASSERT_GT(count, 0);
        PageArray array(context, count);
        ASSERT_EQ(UI_INITIALIZE(&context, 0), count);
        ASSERT_NE(context.session, nullptr);
        {
            // The page is built on the context's session, so the block ends its life before
            // `UI_DESTROY` is called.
            TestPage page(*context.session, 3000, 3019);
            winshim::DialogDriver d = page.driver();
            GQuicksetBinding& b = page.quickset->quicksetBinding();
            // In the second cycle the predefined sets are in the stored pool and in the
            // capabilities alike, and they are still expected just once.
            std::vector<std::string> expected = {"Letterhead", "Draft"};
            if (cycle == 1)
                expected.push_back("Mine");
            expected.push_back("Defaults");
            std::vector<std::string> listed;
            b.restartIteration(b.pool());
            RWCString name;
            while (b.nextName(name))
                listed.emplace_back(name.data(), name.length());
            EXPECT_EQ(listed, expected) << "predefined sets, then the user's, then the default set";
            // The default set starts from the last predefined set's paper.
            const auto* paper =
                dynamic_cast<GValueAttribute*>(b.findSet(RWCString("Defaults"), b.pool())->findByKey(260));
            ASSERT_NE(paper, nullptr);
            EXPECT_EQ(paper->value(), 1);
            if (cycle == 0) {
                ASSERT_TRUE(d.click(3019));
                ASSERT_TRUE(d.type(kCombo, u"Mine"));
                ASSERT_TRUE(d.click(kButton));
            } else {
                // `deepCopy` hands over a new object, hence the owning pointer. It is compared
                // with the set of the same name in the pool stored after the first cycle, which is
                // searched by name because its position is not fixed.
                const std::unique_ptr<GObject> again(b.findSet(RWCString("Mine"), b.pool())->deepCopy());
                const auto* before = dynamic_cast<const GAttributeComposite*>(firstStored.get());
                ASSERT_NE(before, nullptr);
                const GObject* stored = nullptr;
                for (int i = 0; i < before->entries(); ++i) {
                    RWCString n;
                    const auto* set = dynamic_cast<const GAttributeComposite*>(before->at(static_cast<std::uint32_t>(i)));
                    if (set != nullptr && GQuicksetBinding::setName(*set, n) && n == RWCString("Mine"))
                        stored = set;
                }
                ASSERT_NE(stored, nullptr);
                EXPECT_EQ(stored->equalTo(again.get()), 1) << "the user's set is back unchanged";
            }
        }
        EXPECT_EQ(UI_DESTROY(&context), 0);
        // The context outlives the array, which goes at the end of this cycle. The next cycle's
        // first call has to find no pages, as it did in the first cycle.
        context.pages = nullptr;
        std::unique_ptr<GObject> stored(host.platform().restoreObject(&host.host(), RWWString(u"QuicksetPool")));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(storedNames(stored.get()), (std::vector<std::string>{"Letterhead", "Draft", "Mine"}))
            << "the default set is never stored";
        if (cycle == 0)
            firstStored = std::move(stored);
    }
    winshim::ui::reset();
}

// What another process saves while a sheet is open stays: at its end the
// sheet reads the pool again and writes into it only the sets it touched.
TEST(QuicksetPersistenceTest, SetsSavedElsewhereMeanwhileStay)
{
    winshim::ui::reset();
    drvtest::PrinterDescription printer = papertest::paperPrinter();
    printer.resourceLibrary = "drvuires.dll";
    drvtest::UiTestHost host(printer, papertest::paperJob({{377, 0}}));
    UI_CONTEXT& context = host.context();
    const RWWString poolName(u"QuicksetPool");
    // The other process's save: the stored pool plus a set of that name.
    const auto saveElsewhere = [&](const char* name) {
        std::unique_ptr<GObject> stored(host.platform().restoreObject(&host.host(), poolName));
        // With nothing stored yet, a new empty pool is started. Otherwise ownership moves from one
        // pointer to the other, and the cast relies on a stored pool being a composite.
        auto pool =
            stored ? std::unique_ptr<GAttributeComposite>(static_cast<GAttributeComposite*>(stored.release()))
                   : std::make_unique<GAttributeComposite>(SettingKey::quickSetPool);
        auto* set = new GAttributeComposite(0);
        set->append(new GStringAttribute(name, SettingKey::quickSetName));
        pool->append(set);
        ASSERT_EQ(host.platform().storeObject(&host.host(), poolName, pool.get()), 1);
    };
    const auto storedSets = [&] {
        std::unique_ptr<GObject> stored(host.platform().restoreObject(&host.host(), poolName));
        return storedNames(stored.get());
    };

    saveElsewhere("First");
    {
        GSettingsSession session(context);
        GQuicksetBinding binding(session);
        binding.addDefaultSet(RWCString("Defaults"));
        ASSERT_TRUE(binding.exists(RWCString("First")));
        ASSERT_TRUE(binding.storeSet(RWCString("Mine")));
        ASSERT_TRUE(binding.deleteSet(RWCString("First")));
        // This save has to fall between the session's own changes and the end of the block. The
        // open session read the pool before it, so it does not know "Theirs", while the storage
        // does.
        saveElsewhere("Theirs");
    }
    // The order shows when the sheet writes: "Mine" was stored in the session before "Theirs" was
    // saved, yet it comes after it, because it reaches the storage when the session ends. The
    // deletion of "First" is carried over in the same way.
    EXPECT_EQ(storedSets(), (std::vector<std::string>{"Theirs", "Mine"}));

    {
        GSettingsSession session(context);
        GQuicksetBinding binding(session);
        binding.addDefaultSet(RWCString("Defaults"));
        // Applying changes the settings but no set, so nothing of the pool has to be written when
        // this session ends.
        binding.applySet(RWCString("Mine"));
        saveElsewhere("Later");
    }
    EXPECT_EQ(storedSets(), (std::vector<std::string>{"Theirs", "Mine", "Later"}))
        << "a sheet that changed no set leaves what others saved";
    winshim::ui::reset();
}

TEST(QuicksetSheetTest, AStoredSetNeverRewritesTheUIState)
{
    winshim::ui::reset();
    drvtest::PrinterDescription printer = papertest::paperPrinter();
    printer.resourceLibrary = "drvuires.dll";
    printer.optionSetTemplate = {265, 292};
    drvtest::UiTestHost host(printer, papertest::paperJob({{377, 0}}));
    UI_CONTEXT& context = host.context();
    context.pageKinds = 3;
    const std::int16_t count = UI_INITIALIZE(&context, 0);
    ASSERT_GT(count, 0);
    {
        PageArray array(context, count);
        ASSERT_EQ(UI_INITIALIZE(&context, 0), count);
        GSettingsSession& session = *context.session;
        GSettingsAccessor uiState = session.uiStateAccessor();
        // The keys 0x4000006A and 0x4000006B hold the two halves of the id under which the
        // bindings find their shared state. Both being 0 would mean that there is none yet, and
        // the rest of the test would prove nothing.
        std::int16_t high = 0;
        std::int16_t low = 0;
        ASSERT_TRUE(uiState.getValue(0x4000006A, high));
        ASSERT_TRUE(uiState.getValue(0x4000006B, low));
        ASSERT_NE(high | low, 0) << "the pages' Quickset bindings share a state";
        const std::size_t shared = session.sharedObjects().entries();
        // A copy is needed because the UI state itself goes on living: comparing it with a mere
        // pointer to itself would hold whatever the apply had done.
        const std::unique_ptr<GObject> before(uiState.composite()->deepCopy());
        {
            // The extra binding lives in a block of its own, so it is gone before the shared
            // objects are counted again.
            GQuicksetBinding b(session);
            // A set carrying the quick set's id under the watermark's and
            // the picture's keys, and a setting the template names.
            auto* set = new GAttributeComposite(0);
            for (const std::uint32_t key : {0x4000006Du, 0x40000065u})
                set->append(new GValueAttribute(high, key));
            for (const std::uint32_t key : {0x4000006Eu, 0x40000066u})
                set->append(new GValueAttribute(low, key));
            // If this were applied, the first half of the id would be lost and the bindings could
            // no longer find their shared state by it.
            set->append(new GValueAttribute(0, 0x4000006A));
            set->append(new GValueAttribute(1, 292));
            set->append(new GValueAttribute(7, 291)); // not in the template
            set->append(new GStringAttribute("Hostile", 376));
            // The set is appended directly and not through `storeSet`, which would take the
            // present settings instead of these members.
            b.pool()->append(set);
            b.applySet(RWCString("Hostile"));
        }
        EXPECT_EQ(uitest::valueOf(session, 292), 1);
        EXPECT_NE(uitest::valueOf(session, 291), 7) << "only the template's settings are applied";
        EXPECT_EQ(session.uiStateAccessor().composite()->equalTo(before.get()), 1);
        EXPECT_EQ(session.sharedObjects().entries(), shared);
        // Closing the sheet deletes every page's bindings in turn.
        EXPECT_EQ(UI_DESTROY(&context), 0);
        // The context must not keep pointing at the array, which goes at the end of this block.
        context.pages = nullptr;
    }
    winshim::ui::reset();
}

} // namespace
