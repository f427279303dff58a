// The paper size: the dimension text and the unit, the output-paper
// fallback outside the printer's limits, and the custom size being edited
// with the saved list.

#include "PaperPageSupport.h"

#include "GPaperSize.h"
#include "GScaleOutputPaper.h"
#include "GSettingsAccessor.h"
#include "GUiHelpers.h"

#include "GAttributeComposite.h"
#include "GCustomMediaSize.h"
#include "GMedia.h"
#include "GValueAttribute.h"

#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <gtest/gtest.h>

namespace {

using namespace papertest;

std::string narrow(const RWWString& text)
{
    return text.toMultiByte().data();
}

class PaperSizeTest : public PaperTest {};

// Each row sets the locale and a few job values, then compares the whole text. Key 285 picks the
// unit: 0 follows the locale, 1 is inches and 2 is millimetres. Letter's 8.5 x 11 in is 215.9 x
// 279.4 mm, hence "216 x 279 mm".
TEST_F(PaperSizeTest, DescribeTable)
{
    struct Case {
        const char* name;
        const char* decimal;
        const char* measure;
        std::vector<std::pair<std::uint32_t, std::int16_t>> values;
        // Chooses whose dimensions are described: the output paper's if true, the page's own
        // paper's if false. The 2-up rows differ only here, and just the output paper is turned.
        bool useOutputPaper;
        const char* expected;
    };
    const Case cases[] = {
        {"Letter in inches from the locale, comma", ",", "1", {}, false, "8,50 x 11,00 in"},
        {"inches asked", ".", "0", {{285, 1}}, false, "8.50 x 11.00 in"},
        {"millimetres from the locale", ".", "0", {}, false, "216 x 279 mm"},
        {"millimetres asked", ",", "1", {{285, 2}}, false, "216 x 279 mm"},
        {"landscape puts the larger first", ".", "1", {{265, 90}}, false, "11.00 x 8.50 in"},
        {"2-up turns the output paper", ".", "1", {{266, 2}}, true, "11.00 x 8.50 in"},
        {"6-up turns the output paper", ".", "1", {{266, 6}}, true, "11.00 x 8.50 in"},
        {"4-up does not", ".", "1", {{266, 4}}, true, "8.50 x 11.00 in"},
        {"2-up leaves the page's own paper", ".", "1", {{266, 2}}, false, "8.50 x 11.00 in"},
        {"the output paper", ".", "1", {{270, 1}, {272, 6}}, true, "8.50 x 14.00 in"},
        {"the booklet paper turned", ".", "1", {{279, 1}, {280, 6}}, true, "14.00 x 8.50 in"},
        {"no medium for the paper", ".", "1", {{260, 99}}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The locale is written before open(), so the session and its binding never see the
        // previous row's values.
        setLocale(c.decimal, c.measure);
        open(paperPrinter(), paperJob(c.values));
        GPaperSizeBinding binding(*session);
        // Starting from text that is not empty proves that describe() replaces it, above all in
        // the last row, where the result must be empty.
        RWWString text(u"junk");
        binding.describe(text, c.useOutputPaper);
        EXPECT_EQ(narrow(text), c.expected);
    }
}

// Saved custom sizes must work like built-in papers: have a medium, a description, a limit check
// and a fit scale. Index card (16385, 3 x 5 in) comes with the printer profile, and Oversize
// (16386, 9 x 15 in) is added here.
TEST_F(PaperSizeTest, SavedCustomSizesHaveMedia)
{
    drvtest::PrinterDescription printer = paperPrinter();
    printer.customSizes.push_back({"Oversize", 16386, 0, 900, 1500});
    open(printer, paperJob({{260, 16385}, {270, 1}, {271, 1}, {272, 16386}}));
    GSettingsAccessor caps = session->capabilitiesAccessor();
    const GMedia* card = caps.findMediaAt(16385, 0, 600);
    ASSERT_NE(card, nullptr);
    // 300 hundredths of an inch at 600 dpi are 300 / 100 * 600 = 1800 dots, and 500 become 3000.
    EXPECT_EQ(card->size().x(), 1800);
    EXPECT_EQ(card->size().y(), 3000);
    EXPECT_NE(dynamic_cast<GMedia*>(session->findUIState(0x40000017)), nullptr) << "a copy is kept in the UI state";
    // A second custom medium leaves the first one usable.
    const GMedia* oversize = caps.findMediaAt(16386, 0, 600);
    ASSERT_NE(oversize, nullptr);
    // Reads the first pointer again after the second lookup, since a lookup that reused one medium
    // object would now show Oversize's 5400 dots.
    EXPECT_EQ(card->size().x(), 1800);
    EXPECT_EQ(caps.findMediaAt(16999, 0, 600), nullptr) << "no saved size with that id";

    GPaperSizeBinding paperSize(*session);
    RWWString text;
    paperSize.describe(text, false);
    EXPECT_EQ(narrow(text), "3.00 x 5.00 in");
    EXPECT_FALSE(paperSize.isOutsideLimits(16385));
    EXPECT_TRUE(paperSize.isOutsideLimits(16386)) << "wider than the printer's largest size";
    // Both papers custom: 9 / 3 and 15 / 5 make 300 %.
    EXPECT_EQ(GScaleBinding(*session).fitScale(), 300);
}

// Ledger must count as too large and Letter as fitting whichever way the page is turned, so
// orientation must not decide the outcome.
TEST_F(PaperSizeTest, LimitsHoldAtEveryOrientation)
{
    for (const std::int16_t angle : {0, 90, 180, 270}) {
        SCOPED_TRACE(angle);
        open(paperPrinter(), paperJob({{265, angle}}));
        GPaperSizeBinding binding(*session);
        EXPECT_TRUE(binding.isOutsideLimits(21)) << "11 x 17 in is beyond 8.5 x 14 in";
        EXPECT_FALSE(binding.isOutsideLimits(1));
    }
}

TEST_F(PaperSizeTest, DimensionsAtANonSquareResolution)
{
    open(paperPrinter(), paperJob());
    GAttributeComposite* resolution = session->settingsAccessor().findGroup(249);
    ASSERT_NE(resolution, nullptr);
    // Only the x resolution is changed to 1200, so x and y now differ. The dimensions belong to
    // the paper, so Letter must still read 8.50 x 11.00.
    const GValueAttribute x(1200, 323);
    resolution->replaceByKey(323, &x);
    GPaperSizeBinding binding(*session);
    RWWString text;
    binding.describe(text, false);
    EXPECT_EQ(narrow(text), "8.50 x 11.00 in");
}

TEST_F(PaperSizeTest, ZeroResolutionReadsAs600)
{
    drvtest::JobSettingsDescription job = paperJob();
    job.resolution = 0;
    open(paperPrinter(), job);
    // The medium lookup takes 600 too; the text is Letter's, not a division by 0.
    GPaperSizeBinding binding(*session);
    RWWString text;
    binding.describe(text, false);
    EXPECT_EQ(narrow(text), "8.50 x 11.00 in");
    GCustomPaperSizeBinding custom(*session);
    // The limits are in hundredths of an inch, because the fixture's locale asks for inches and
    // 285 is 0: 850 is 8.5 in and 500 is 5 in.
    EXPECT_EQ(custom.maxWidth(), 850u);
    EXPECT_EQ(custom.minHeight(), 500u);
}

// Checks both readers of key 285: the custom size's unit and the toggle. With 0 stored, both start
// from the locale, so under inches the toggle gives 2 and under millimetres 1. The last row stores
// 7, which is neither unit: it reads as inches here, yet toggles to 1 and not to 2.
TEST_F(PaperSizeTest, UnitTables)
{
    struct Case {
        const char* measure;
        std::int16_t stored;
        std::int16_t toggled;
        std::int32_t unit;
        std::int16_t storedAfterUnit;
    };
    const Case cases[] = {
        {"1", 0, 2, GCustomMediaSize::hundredthInch, 1},
        {"0", 0, 1, GCustomMediaSize::micrometre, 2},
        {"0", 1, 2, GCustomMediaSize::hundredthInch, 1},
        {"1", 2, 1, GCustomMediaSize::micrometre, 2},
        {"1", 7, 1, GCustomMediaSize::hundredthInch, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("285=") + std::to_string(c.stored) + " iMeasure=" + c.measure);
        setLocale(".", c.measure);
        open(paperPrinter(), paperJob({{285, c.stored}}));
        GPaperSizeBinding paperSize(*session);
        GCustomPaperSizeBinding custom(*session);
        EXPECT_EQ(custom.unit(), c.unit);
        // The getter applies the unit, so 285 is written.
        EXPECT_EQ(value(285), c.storedAfterUnit);
        // Puts the row's value back, since unit() has just rewritten 285. Without this the last
        // row would toggle from 1 instead of 7 and end at 2.
        session->settingsAccessor().setValue(285, c.stored);
        paperSize.toggleUnit();
        EXPECT_EQ(value(285), c.toggled);
    }
}

// Choosing a paper beyond 8.5 x 14 in switches on the output paper (270) and picks one in 272. The
// user is asked only if a layout setting stands in the way, such as 2-up, a scale other than 100
// or a booklet. OK resets those settings; Cancel leaves the old paper and layout untouched.
TEST_F(PaperSizeTest, OutsideTheLimitsAsksOnceAndChoosesTheOutputPaper)
{
    struct Case {
        const char* name;
        std::int16_t paper;
        INT answer;
        std::vector<std::pair<std::uint32_t, std::int16_t>> layout;
        bool asks;
        std::int16_t expected260;
        std::int16_t expected272;
    };
    const Case cases[] = {
        {"Ledger, 2-up, OK", 21, IDOK, {{266, 2}}, true, 21, 1},
        {"Ledger, 2-up, Cancel", 21, IDCANCEL, {{266, 2}}, true, 1, 7},
        {"22 at 90 percent", 22, IDOK, {{269, 90}}, true, 22, 23},
        {"39 with a booklet", 39, IDOK, {{279, 1}}, true, 39, 23},
        {"44 without a saved 16K", 44, IDOK, {{266, 2}}, true, 44, 43},
        {"A3 takes the default paper, no question", 24, IDOK, {}, false, 24, 1},
        {"layout option without the capability", 24, IDOK, {{293, 1}}, true, 24, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the boxes recorded for the previous row; otherwise the count below would include
        // them.
        winshim::ui::reset();
        drvtest::PrinterDescription printer = paperPrinter();
        // The last row needs a printer without layout bits: 293 is still set to 1 in the job, and
        // the question must come all the same.
        printer.layoutBits.clear();
        open(printer, paperJob([&] {
                 auto v = c.layout;
                 // 7 differs from every output paper the rows expect after OK, so a changed 272 is
                 // told apart from an untouched one, which Cancel must leave at 7.
                 v.emplace_back(272, 7);
                 return v;
             }()));
        session->beginChange(nullptr);
        // The answer has to be queued before setValue(), which may show the box at once. In the A3
        // row no box appears and the answer goes unused.
        winshim::ui::answerNextMessageBox(c.answer);
        GPaperSizeBinding binding(*session);
        binding.setValue(c.paper);
        session->endChange();
        const auto boxes = winshim::ui::messageBoxes();
        // Counted after endChange(), so the single question covers the whole change, including
        // what the end of the change sets off.
        ASSERT_EQ(boxes.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(boxes[0].style, MB_OKCANCEL | MB_ICONWARNING);
            RWWString text, caption;
            loadResourceString(11014, text);
            loadResourceString(11909, caption);
            EXPECT_EQ(boxes[0].text, text.str());
            EXPECT_EQ(boxes[0].caption, caption.str());
        }
        EXPECT_EQ(value(260), c.expected260);
        EXPECT_EQ(value(272), c.expected272);
        // The A3 row also takes the else branch: it asks nothing, but must end with the same
        // neutral layout as the rows answered with OK.
        if (c.answer == IDCANCEL) {
            EXPECT_EQ(value(266), 2);
            EXPECT_EQ(value(270), 0);
        } else {
            EXPECT_EQ(value(266), 1);
            EXPECT_EQ(value(269), 100);
            EXPECT_EQ(value(279), 0);
            EXPECT_EQ(value(293), 0);
            EXPECT_EQ(value(270), 1);
        }
    }
}

// Legal lies inside the limits, so only the booklet (279) is switched off and the output paper
// settings stay. 8K, 10.63 in wide, lies outside, and with a 16K size saved, 272 takes that size's
// id, 16390, instead of the 43 used when there is none.
TEST_F(PaperSizeTest, EightKTakesTheSaved16KAndInsideTheLimitsOnlyTheBookletChanges)
{
    drvtest::PrinterDescription printer = paperPrinter();
    printer.customSizes.push_back({"16K", 16390, 0, 775, 1075});
    open(printer, paperJob({{266, 1}, {270, 0}, {272, 7}, {279, 1}}));
    GPaperSizeBinding binding(*session);
    session->beginChange(nullptr);
    binding.setValue(6); // Legal: inside the limits
    session->endChange();
    EXPECT_TRUE(winshim::ui::messageBoxes().empty());
    EXPECT_EQ(value(260), 6);
    EXPECT_EQ(value(270), 0);
    EXPECT_EQ(value(272), 7);
    EXPECT_EQ(value(279), 0);
    // Passing 0 asks about the current paper: Legal here, and 8K after the next change, when the
    // same call answers true.
    EXPECT_FALSE(binding.isOutsideLimits(0));
    session->beginChange(nullptr);
    // No answer is queued for this change: the first one has already cleared 279, so no layout
    // setting is left to ask about.
    binding.setValue(44);
    session->endChange();
    EXPECT_EQ(value(272), 16390);
    EXPECT_TRUE(binding.isOutsideLimits(0));
    // A paper without a medium is inside.
    EXPECT_FALSE(binding.isOutsideLimits(99));
}

// Follows the edited size through selecting, saving and deleting. The edited size is a working
// copy apart from the saved list, which changes only on saveEdited() and deleteEdited().
TEST_F(PaperSizeTest, EditedSizeSelectSaveAndDelete)
{
    open(paperPrinter(), paperJob({{285, 1}}));
    GCustomPaperSizeBinding custom(*session);
    EXPECT_EQ(custom.editedSize(), nullptr);
    custom.selectSize(6);
    // A built-in paper lends only its dimensions. The id stays 0 because the edited size is not a
    // saved one yet.
    EXPECT_EQ(custom.editedId(), 0);
    EXPECT_EQ(custom.editedWidth(), 850u);
    EXPECT_EQ(custom.editedHeight(), 1400u);
    custom.selectSize(16385);
    EXPECT_EQ(custom.editedName(), RWCString("Index card"));
    EXPECT_EQ(custom.editedWidth(), 300u);
    custom.selectSize(16999); // no such saved size: Letter's dimensions
    EXPECT_EQ(custom.editedName(), RWCString());
    EXPECT_EQ(custom.editedHeight(), 1100u);

    session->beginChange(nullptr);
    custom.setEditedName(RWCString("Wide"));
    // Entered wider than high on purpose: the save below swaps the sides, and the list holds 850
    // by 1100.
    custom.setEditedWidth(1100);
    custom.setEditedHeight(850);
    EXPECT_TRUE(custom.isChanged());
    EXPECT_FALSE(custom.isEditedSaved());
    EXPECT_EQ(custom.saveEdited(), 1);
    EXPECT_TRUE(custom.isListChanged());
    session->endChange();
    EXPECT_EQ(paper->forms, std::vector<std::string>{"add Wide"});
    EXPECT_EQ(savedSizes(), (std::vector<std::string>{"Index card 16385 0 300 500", "Wide 16386 0 850 1100"}));
    EXPECT_TRUE(custom.isEditedSaved());
    EXPECT_EQ(custom.editedId(), 16386);

    // Deleting the current paper size returns it to the defaults' size.
    session->beginChange(nullptr);
    // Both the paper and the output paper point at the size about to be deleted, so both have to
    // move to another paper.
    session->settingsAccessor().setValue(260, 16386);
    session->settingsAccessor().setValue(272, 16386);
    custom.deleteEdited();
    session->endChange();
    EXPECT_EQ(value(260), 1);
    EXPECT_EQ(value(272), 1);
    EXPECT_EQ(savedSizes(), std::vector<std::string>{"Index card 16385 0 300 500"});
    EXPECT_EQ(paper->forms.back(), "delete Wide");

    // Deleting another size keeps the current custom size, found by name.
    custom.selectSize(16385);
    session->beginChange(nullptr);
    // Renaming the selected Index card and saving adds a second size; Index card itself stays in
    // the list. Deleting Other must then leave 260 at 16385.
    custom.setEditedName(RWCString("Other"));
    custom.saveEdited();
    session->settingsAccessor().setValue(260, 16385);
    custom.deleteEdited();
    session->endChange();
    EXPECT_EQ(value(260), 16385);
    // A name nobody saved deletes nothing.
    const auto before = paper->forms.size();
    custom.setEditedName(RWCString("Nobody"));
    custom.deleteEdited();
    EXPECT_EQ(paper->forms.size(), before);
}

// With renumbering on, deleting B moves C from 16387 to 16386. Keys 260 and 272 held 16387, an id
// that no longer exists, so they can follow C only by its name.
TEST_F(PaperSizeTest, DeletingARenumberedSizeFindsThePaperAndTheOutputPaperByName)
{
    open(paperPrinter(), paperJob({{285, 1}}));
    paper->renumberOnDelete = true;
    GCustomPaperSizeBinding custom(*session);
    for (const char* name : {"B", "C"}) {
        // Starts each new size from Letter, which is why B and C both list as 850 by 1100.
        custom.selectSize(1);
        custom.setEditedName(RWCString(name));
        ASSERT_EQ(custom.saveEdited(), 1);
    }
    ASSERT_EQ(savedSizes(), (std::vector<std::string>{"Index card 16385 0 300 500", "B 16386 0 850 1100",
                                                      "C 16387 0 850 1100"}));
    session->settingsAccessor().setValue(260, 16387);
    session->settingsAccessor().setValue(272, 16387);
    // The edited size was last saved as C; giving it the name B is enough to make deleteEdited()
    // remove B, as the deletion goes by name.
    custom.setEditedName(RWCString("B"));
    custom.deleteEdited();
    EXPECT_EQ(savedSizes(), (std::vector<std::string>{"Index card 16385 0 300 500", "C 16386 0 850 1100"}));
    EXPECT_EQ(value(260), 16386);
    EXPECT_EQ(value(272), 16386);
}

// When the host refuses the add, saveEdited() returns 0 and the user's entries survive, so the
// save can be tried again. The saved list must not gain an entry.
TEST_F(PaperSizeTest, RefusedSaveKeepsTheEditedSize)
{
    open(paperPrinter(), paperJob({{285, 1}}));
    GCustomPaperSizeBinding custom(*session);
    custom.selectSize(1);
    custom.setEditedName(RWCString("Kept"));
    custom.setEditedWidth(700);
    paper->refuseAdds = 1;
    EXPECT_EQ(custom.saveEdited(), 0);
    ASSERT_NE(custom.editedSize(), nullptr);
    EXPECT_EQ(custom.editedName(), RWCString("Kept"));
    EXPECT_EQ(custom.editedWidth(), 700u);
    EXPECT_EQ(savedSizes(), std::vector<std::string>{"Index card 16385 0 300 500"});
}

// Changing the unit converts the edited size and the limits, but must not rewrite saved entries.
// Converting there and back would lose precision: 100127 micrometres become 394 hundredths of an
// inch, and 394 * 254 is only 100076.
TEST_F(PaperSizeTest, UnitChangesLeaveSavedSizesAlone)
{
    open(paperPrinter(), paperJob({{285, 2}}));
    GCustomPaperSizeBinding custom(*session);
    custom.customSizeList()->append(new GCustomMediaSize(16386, "Odd", GCustomMediaSize::micrometre, 100127, 150127, 277));
    custom.selectSize(16386);
    EXPECT_EQ(custom.editedWidth(), 100127u);
    custom.setUnit(GCustomMediaSize::hundredthInch);
    EXPECT_EQ(value(285), 1);
    EXPECT_EQ(custom.editedWidth(), 394u);
    EXPECT_EQ(custom.minWidth(), 300u);
    custom.setUnit(GCustomMediaSize::micrometre);
    EXPECT_EQ(value(285), 2);
    // The limits convert exactly: 3 in is 300 * 254 = 76200 micrometres, and 14 in is 1400 * 254 =
    // 355600.
    EXPECT_EQ(custom.minWidth(), 76200u);
    EXPECT_EQ(custom.maxHeight(), 355600u);
    // Odd keeps its own unit, printed as 3 for micrometres, and its original dimensions after both
    // changes.
    EXPECT_EQ(savedSizes(), (std::vector<std::string>{"Index card 16385 0 300 500", "Odd 16386 3 100127 150127"}));
}

TEST_F(PaperSizeTest, PaperHelpersFindSavedSizesThroughTheBinding)
{
    drvtest::PrinterDescription printer = paperPrinter();
    printer.customSizes.push_back({"B5 ISO", 16390, 0, 693, 984});
    open(printer);
    std::int16_t id = 16390;
    // Both helpers rewrite the id in place. The saved B5 ISO maps to paper 56, and 56 maps back to
    // the saved size's id.
    customFormToPaperId(id, *session);
    EXPECT_EQ(id, 56);
    id = 56;
    paperIdToCustomForm(id, *session);
    EXPECT_EQ(id, 16390);
}

// Drives the real control in a dialog: 2015 is the list of sizes and 2014 the dimension text,
// which also works as the unit switch.
TEST_F(PaperSizeTest, ControlListsSizesAndTogglesTheUnit)
{
    open(paperPrinter(), paperJob({{285, 1}, {915, 0}}));
    // Has to be registered before page.run(), which shows the dialog and lets this code act on it.
    // A failing ASSERT here leaves only the lambda, so the checks after run() still execute.
    winshim::ui::onModal(2000, [&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.items(2015).size(), 9u);
        EXPECT_EQ(paper->lastLimits, 1);
        EXPECT_EQ(d.text(2015), u"Letter");
        EXPECT_EQ(d.text(2014), u"8.50 x 11.00 in");
        ASSERT_TRUE(d.selectText(2015, u"Legal"));
        // The choice reaches the session while the dialog is still open, and the text follows it
        // at once.
        EXPECT_EQ(value(260), 6);
        EXPECT_EQ(d.text(2014), u"8.50 x 14.00 in");
        // Two pixels inside the text item's corner, so that the move lands on the item and brings
        // up its own cursor.
        ASSERT_TRUE(d.mouse(WM_MOUSEMOVE, d.rect(2014).left + 2, d.rect(2014).top + 2));
        EXPECT_EQ(d.cursor(), "cursor 11270");
        POINT where{};
        GetCursorPos(&where);
        // GetCursorPos answers in screen coordinates, while the item's rectangle is compared in
        // the dialog's client coordinates.
        ScreenToClient(d.window(), &where);
        EXPECT_EQ(where.x, d.rect(2014).left + 2);
        EXPECT_EQ(where.y, d.rect(2014).top + 2);
        // The click turns 285 from 1 to 2 and the text is rewritten in the new unit: 14 in is
        // 355.6 mm, shown as 356.
        ASSERT_TRUE(d.mouse(WM_LBUTTONDOWN, d.rect(2014).left + 2, d.rect(2014).top + 2));
        EXPECT_EQ(value(285), 2);
        EXPECT_EQ(d.text(2014), u"216 x 356 mm");
    });
    GSubDialog page(2000, *session, 0, 0xFFFF);
    // Each entry starts with a dialog item's id, and the zero pair ends the table. Being static,
    // the table outlives the control that is given a pointer to it.
    static const GControlTableEntry table[] = {{2015, 202}, {2014, 215}, {0, 0}};
    auto* control = new GPaperSizeControl(*session, table);
    page.addControl(control);
    page.run(nullptr, 0);
    // The text item lost its class cursor so the page's one shows.
    EXPECT_EQ(winshim::ui::cursorLog().front(), "arrow");
    EXPECT_TRUE(winshim::ui::incidents().empty());
}

} // namespace
