// The custom paper size dialog driven by control id: typing, parsing and
// stepping sizes, saving, renaming, overwriting and deleting, and the
// dialog's picture after its script.

#include "GSettingKeys.h"
#include "PaperPageSupport.h"

#include "GCustomSizeDialog.h"
#include "GPaperSize.h"
#include "GUiHelpers.h"

#include "winshim/dialogdriver.h"
#include "winshim/snapshot.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace papertest;

// Control 2016 is the id that the scripts below click and query on page 2000.
const GControlTableEntry kButtonTable[] = {{2016, 206}, {0, 0}};

// Expected captions and messages are loaded by id, so the tests compare against the string table
// and survive a change of wording.
std::u16string resource(std::uint16_t id)
{
    RWWString text;
    loadResourceString(id, text);
    return text.str();
}

// A test must call open() before runDialog, which dereferences the session.
class CustomSizeDialogTest : public PaperTest {
protected:
    /// Opens page 2000 with the custom-size button, clicks it and runs
    /// `script` on dialog 8000; OK closes it unless the script did.
    void runDialog(const std::function<void(winshim::DialogDriver&)>& script)
    {
        // Both handlers are registered before page.run. The click on 2016 inside the second one
        // opens dialog 8000, so the script runs nested in that click and has finished when
        // runDialog returns.
        winshim::ui::onModal(8000, [&](winshim::DialogDriver& d) {
            script(d);
            // An ASSERT in the script leaves only the lambda, so a failed script still gets its
            // dialog closed here. A script that clicked item 8 has closed it already.
            if (d.open()) {
                EXPECT_TRUE(d.click(IDOK));
            }
        });
        winshim::ui::onModal(2000, [&](winshim::DialogDriver& d) {
            EXPECT_TRUE(d.click(2016));
        });
        GSubDialog page(2000, *session, 0, 0xFFFF);
        page.addControl(new GCustomSizeButton(*session, kButtonTable));
        page.run(nullptr, 0);
        EXPECT_TRUE(winshim::ui::incidents().empty());
    }
};

TEST_F(CustomSizeDialogTest, ScriptSavesANamedSizeAndAddsAForm)
{
    setLocale(",", "1");
    // Setting 285 is the unit: 1 shows inches with two decimals, 2 shows whole millimetres.
    open(paperPrinter(), paperJob({{285, 1}}));
    runDialog([&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.text(2051), resource(11026));
        EXPECT_EQ(d.text(2050), resource(11029));
        EXPECT_EQ(d.text(11411), u"8,50");
        EXPECT_TRUE(d.visible(11430));
        EXPECT_FALSE(d.visible(11432));
        ASSERT_TRUE(d.type(2050, u"A4x"));
        ASSERT_TRUE(d.leave(2050));
        ASSERT_TRUE(d.type(11411, u"8,5"));
        ASSERT_TRUE(d.leave(11411));
        ASSERT_TRUE(d.type(11421, u"11"));
        ASSERT_TRUE(d.leave(11421));
        EXPECT_EQ(d.text(11421), u"11,00");
        // Button 2051 changes its job with its caption: 11026 saves a new size, 11028 deletes the
        // chosen saved one, and 11027 renames it once its name has been edited.
        ASSERT_TRUE(d.click(2051));
        EXPECT_EQ(d.items(2050), (std::vector<std::u16string>{u"Index card", u"A4x"}));
        EXPECT_EQ(d.text(2051), resource(11028));
        EXPECT_EQ(d.defaultButton(), 8);
        EXPECT_TRUE(matchesPaperGolden(*winshim::ui::snapshot(d.window()), "custom_size_dialog"));
    });
    // Sizes are stored in hundredths of an inch, so 8,50 by 11,00 becomes 850 1100. The new entry
    // gets code 16386, the one after Index card's 16385.
    EXPECT_EQ(savedSizes(), (std::vector<std::string>{"Index card 16385 0 300 500", "A4x 16386 0 850 1100"}));
    EXPECT_EQ(paper->forms, std::vector<std::string>{"add A4x"});
}

TEST_F(CustomSizeDialogTest, ButtonFollowsTheSectionAndTheConflictState)
{
    open(paperPrinter(), paperJob());
    struct Case {
        std::int16_t section, conflict;
        bool visible, enabled;
    };
    // Only section 0 shows the button. A conflict there disables it but leaves it visible.
    const Case cases[] = {{0, 0, true, true}, {0, 1, true, false}, {1, 0, false, false}, {2, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + " " + std::to_string(c.conflict));
        // Both states are set in each round, so no case inherits a value from the one before, and
        // they are set before the page is built.
        session->uiStateAccessor().setValue(0x40000054, c.section);
        session->uiStateAccessor().setValue(SettingKey::accessState, c.conflict);
        winshim::ui::onModal(2000, [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.visible(2016), c.visible);
            if (c.visible) {
                EXPECT_EQ(d.enabled(2016), c.enabled);
            }
        });
        GSubDialog page(2000, *session, 0, 0xFFFF);
        page.addControl(new GCustomSizeButton(*session, kButtonTable));
        page.run(nullptr, 0);
    }
}

TEST_F(CustomSizeDialogTest, TypedSizesAreParsedWideAndClamped)
{
    // The limits convert to millimetres and round: 8.5 inches is 215.9, shown as 216, and 5 inches
    // is 127. 4294968 mm is 4294968000 micrometres, 704 more than 32 bits can hold; wrapped, it
    // would count as under 1 mm and clamp to the minimum instead of 216. Negative or unreadable
    // input restores the previous size rather than clamping to the minimum.
    struct Case {
        const char* name;
        std::int16_t unit; // 285
        int item;
        const char16_t* typed;
        const char16_t* shown;
    };
    // Limits: 3 x 5 to 8.5 x 14 inches; the edited size starts as Letter.
    const Case cases[] = {
        {"inches below the minimum", 1, 11411, u"2", u"3,00"},
        {"inches with the comma", 1, 11411, u"7,25", u"7,25"},
        {"inches far too large", 1, 11421, u"1e30", u"14,00"},
        {"inches negative: no change", 1, 11411, u"-5", u"8,50"},
        {"inches not a number", 1, 11411, u"abc", u"8,50"},
        {"millimetres within", 2, 11411, u"200", u"200"},
        {"millimetres beyond 32 bits once in micrometres", 2, 11411, u"4294968", u"216"},
        {"millimetres negative: no change", 2, 11421, u"-5", u"279"},
        {"millimetres too small", 2, 11421, u"10", u"127"},
    };
    setLocale(",", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh session, so a size typed in one case cannot become the starting
        // size of the next.
        winshim::ui::reset();
        open(paperPrinter(), paperJob({{285, c.unit}}));
        runDialog([&](winshim::DialogDriver& d) {
            ASSERT_TRUE(d.type(c.item, c.typed));
            ASSERT_TRUE(d.leave(c.item));
            EXPECT_EQ(d.text(c.item), c.shown);
        });
    }
}

TEST_F(CustomSizeDialogTest, SteppingAndTheUnitButton)
{
    setLocale(".", "1");
    open(paperPrinter(), paperJob({{285, 1}}));
    runDialog([&](winshim::DialogDriver& d) {
        // There is no leave() before the spin, so stepping itself has to read the text just typed.
        ASSERT_TRUE(d.type(11411, u"8.55"));
        ASSERT_TRUE(d.spin(11412, 1));
        EXPECT_EQ(d.text(11411), u"8.50"); // 8.60 clamped to the largest width
        ASSERT_TRUE(d.type(11421, u"8.55"));
        ASSERT_TRUE(d.spin(11422, 1));
        // From 8.55 a step up gives 8.60 and a step down 8.40. Both are a tenth away from 8.50, so
        // the odd hundredths are dropped before the step.
        EXPECT_EQ(d.text(11421), u"8.60");
        ASSERT_TRUE(d.type(11421, u"8.55"));
        ASSERT_TRUE(d.spin(11422, -1));
        EXPECT_EQ(d.text(11421), u"8.40");
        EXPECT_EQ(d.text(2052), resource(11003));
        // The unit button writes setting 285 at once, without waiting for OK. The height of 8.40
        // inches is 213.36 mm, shown as 213, and a step is now one millimetre.
        ASSERT_TRUE(d.click(2052));
        EXPECT_EQ(value(285), 2);
        EXPECT_EQ(d.text(2052), resource(11002));
        EXPECT_EQ(d.text(11421), u"213");
        EXPECT_TRUE(d.visible(11433));
        EXPECT_FALSE(d.visible(11431));
        ASSERT_TRUE(d.spin(11422, 1));
        EXPECT_EQ(d.text(11421), u"214");
    });
}

TEST_F(CustomSizeDialogTest, OverwriteRenameAndDelete)
{
    open(paperPrinter(), paperJob({{285, 1}}));
    runDialog([&](winshim::DialogDriver& d) {
        // Saving under an existing name asks; No keeps the old size.
        ASSERT_TRUE(d.type(2050, u"Index card"));
        ASSERT_TRUE(d.type(11411, u"5"));
        ASSERT_TRUE(d.leave(11411));
        // The answer is queued first because the message box opens and closes inside the click.
        winshim::ui::answerNextMessageBox(IDNO);
        ASSERT_TRUE(d.click(2051));
        ASSERT_EQ(winshim::ui::messageBoxes().size(), 1u);
        EXPECT_EQ(winshim::ui::messageBoxes()[0].text, resource(11008));
        EXPECT_EQ(winshim::ui::messageBoxes()[0].style, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(savedSizes(), std::vector<std::string>{"Index card 16385 0 300 500"});

        // Save a second size, then try to rename it onto the first one's name.
        ASSERT_TRUE(d.type(2050, u"Second"));
        // Declining the overwrite left the typed width of 5 in the dialog, so Second is stored as
        // 500 by 1100, the height still being Letter's.
        ASSERT_TRUE(d.click(2051));
        EXPECT_EQ(d.text(2051), resource(11028));
        ASSERT_TRUE(d.type(2050, u"Index card"));
        EXPECT_EQ(d.text(2051), resource(11027));
        // A name taken by another size is refused outright with an error box, not offered as an
        // overwrite, and both sizes stay as they were.
        ASSERT_TRUE(d.click(2051));
        ASSERT_EQ(winshim::ui::messageBoxes().size(), 2u);
        EXPECT_EQ(winshim::ui::messageBoxes()[1].text, resource(11009));
        EXPECT_EQ(winshim::ui::messageBoxes()[1].style, MB_ICONHAND);
        EXPECT_EQ(savedSizes(), (std::vector<std::string>{"Index card 16385 0 300 500", "Second 16386 0 500 1100"}));

        // A free name renames.
        ASSERT_TRUE(d.type(2050, u"Renamed"));
        // Renaming changes the name alone; code 16386 and the measurements stay.
        ASSERT_TRUE(d.click(2051));
        EXPECT_EQ(savedSizes(), (std::vector<std::string>{"Index card 16385 0 300 500", "Renamed 16386 0 500 1100"}));

        // Choosing a saved size and deleting it (OK to the question).
        ASSERT_TRUE(d.selectText(2050, u"Index card"));
        EXPECT_EQ(d.text(11411), u"3.00");
        EXPECT_EQ(d.text(2051), resource(11028));
        ASSERT_TRUE(d.click(2051));
        EXPECT_EQ(winshim::ui::messageBoxes().back().text, resource(13600));
        // The remaining size keeps code 16386 after the deletion; codes are not renumbered. The
        // dialog goes back to its state for a new, unsaved size.
        EXPECT_EQ(savedSizes(), std::vector<std::string>{"Renamed 16386 0 500 1100"});
        EXPECT_EQ(d.text(2050), resource(11029));
        EXPECT_EQ(d.text(2051), resource(11026));

        // Item 8 takes a chosen saved size as the paper size and closes.
        ASSERT_TRUE(d.selectText(2050, u"Renamed"));
        ASSERT_TRUE(d.click(8));
    });
    EXPECT_EQ(value(260), 16386);
    // The declined overwrite and the refused rename left no entry here, so neither reached the
    // printer's forms.
    EXPECT_EQ(paper->forms, (std::vector<std::string>{"add Second", "rename Second to Renamed",
                                                      "delete Index card"}))
        << "a rename is one change";
}

TEST_F(CustomSizeDialogTest, OverwritingOrRenamingKeepsItsUsers)
{
    // Saved over (Yes to the question): the paper and the output paper
    // that used the old size take the new one.
    open(paperPrinter(), paperJob({{285, 1}}));
    runDialog([&](winshim::DialogDriver& d) {
        // Both settings are changed only after the dialog has opened. Had 260 been 16385
        // beforehand, the dialog would have started on Index card, and editing the name would mean
        // a rename instead of a save.
        session->settingsAccessor().setValue(260, 16385);
        session->settingsAccessor().setValue(272, 16385);
        ASSERT_TRUE(d.type(2050, u"Index card"));
        ASSERT_TRUE(d.type(11411, u"4"));
        ASSERT_TRUE(d.leave(11411));
        winshim::ui::answerNextMessageBox(IDYES);
        ASSERT_TRUE(d.click(2051));
    });
    // The replacement has a code of its own, 16386, so settings that held 16385 must be moved to
    // it. Its height is Letter's 1100, not the old 500.
    ASSERT_EQ(savedSizes(), std::vector<std::string>{"Index card 16386 0 400 1100"});
    EXPECT_EQ(value(260), 16386);
    EXPECT_EQ(value(272), 16386);
    EXPECT_EQ(paper->forms, std::vector<std::string>{"add Index card"}) << "replaced by one change";

    // Renamed while it is the document's paper.
    winshim::ui::reset();
    // With 260 already at 16385 the dialog opens on that saved size, so typing another name turns
    // the button to rename.
    open(paperPrinter(), paperJob({{285, 1}, {260, 16385}, {272, 16385}}));
    runDialog([&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.type(2050, u"New name"));
        EXPECT_EQ(d.text(2051), resource(11027));
        ASSERT_TRUE(d.click(2051));
    });
    ASSERT_EQ(savedSizes(), std::vector<std::string>{"New name 16385 0 300 500"});
    // A rename keeps the code, so both settings stay valid without being rewritten.
    EXPECT_EQ(value(260), 16385);
    EXPECT_EQ(value(272), 16385);
}

TEST_F(CustomSizeDialogTest, RefusedOverwriteAndRenameRestoreTheOldSize)
{
    open(paperPrinter(), paperJob({{285, 1}}));
    runDialog([&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.type(2050, u"Index card"));
        ASSERT_TRUE(d.type(11411, u"4"));
        ASSERT_TRUE(d.leave(11411));
        // Set just before the click, so that the refusal hits the replacement itself, after the
        // question has been answered with Yes.
        paper->refuseAdds = 1;
        winshim::ui::answerNextMessageBox(IDYES);
        ASSERT_TRUE(d.click(2051));
        EXPECT_EQ(winshim::ui::messageBoxes().back().text, resource(11010));
        EXPECT_EQ(winshim::ui::messageBoxes().back().style, MB_ICONHAND);
        // What was typed is still there to save again.
        EXPECT_EQ(d.text(11411), u"4.00");
    });
    // The refused replacement lost neither the old size nor its form.
    EXPECT_EQ(savedSizes(), std::vector<std::string>{"Index card 16385 0 300 500"});
    // No delete is logged: the old form was not removed ahead of the refused add.
    EXPECT_EQ(paper->forms, std::vector<std::string>{"refused Index card"});

    winshim::ui::reset();
    open(paperPrinter(), paperJob({{285, 1}, {260, 16385}}));
    runDialog([&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.text(2051), resource(11028));
        ASSERT_TRUE(d.type(2050, u"New name"));
        EXPECT_EQ(d.text(2051), resource(11027));
        // The same counter also makes the host refuse a rename, as the log entry below shows.
        paper->refuseAdds = 1;
        ASSERT_TRUE(d.click(2051));
        EXPECT_EQ(winshim::ui::messageBoxes().back().text, resource(11010));
    });
    EXPECT_EQ(savedSizes(), std::vector<std::string>{"Index card 16385 0 300 500"});
    EXPECT_EQ(value(260), 16385);
    EXPECT_EQ(paper->forms, std::vector<std::string>{"refused rename Index card to New name"});
}

} // namespace
