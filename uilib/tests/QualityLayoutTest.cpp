// The small option families, print quality and its details sub-dialogs,
// page layout, orientation and copies, and the options of page 6500,
// driven through their dialog items.

#include "DevicePageSupport.h"

#include "GOptionFamilies.h"
#include "GOrientationCopies.h"
#include "GPage6500Options.h"
#include "GPageLayout.h"
#include "GPrintQuality.h"

#include "GAttributeComposite.h"
#include "GBookletComposite.h"
#include "GRangeAttribute.h"
#include "GSettingsAccessor.h"
#include "GValueAttribute.h"

#include "winshim/dialogdriver.h"
#include "winshim/snapshot.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using namespace devicetest;

// Each table lists dialog items with a second number and closes with a {0, 0} row. The items are
// the ids the tests below click and read, so a changed id has to change in both places.
const GControlTableEntry kLighten[] = {{3035, 314}, {0, 0}};
const GControlTableEntry kSmoothing[] = {{9030, 346}, {0, 0}};
const GControlTableEntry kEconomy[] = {{9035, 629}, {0, 0}};
// Shared by both two-choice radio classes. Besides the two buttons it names 9025, which has to
// disappear together with them when the family is hidden.
const GControlTableEntry kToner[] = {{9005, 316}, {9006, 317}, {9025, 0}, {0, 0}};
const GControlTableEntry kPair[] = {{9014, 329}, {9015, 330}, {0, 0}};
// The four buttons run from 9021 to 9024 in the order of their stored values 0 to 3. 9020 is not
// clicked by any test, only checked for being hidden with the rest.
const GControlTableEntry kDither[] = {{9020, 0}, {9021, 335}, {9022, 336}, {9023, 337}, {9024, 338}, {0, 0}};
const GControlTableEntry kBooklet[] = {{3024, 301}, {3025, 301}, {0, 0}};
const GControlTableEntry kPages[] = {{3015, 323}, {3016, 323}, {3017, 323}, {3019, 324},
                                     {3040, 0},   {3041, 325}, {0, 0}};
const GControlTableEntry kQuality[] = {{3031, 310}, {3032, 315}, {3033, 312}, {0, 0}};
const GControlTableEntry kDetails[] = {{3034, 321}, {0, 0}};
const GControlTableEntry kOrientation[] = {{1031, 102}, {1032, 103}, {1033, 104}, {0, 0}};
const GControlTableEntry kCopies[] = {{1021, 101}, {1022, 101}, {1024, 101}, {1023, 101}, {0, 0}};
const GControlTableEntry kStaple[] = {{3502, 0}, {3503, 0}, {3504, 0}, {3505, 0}, {3506, 0}, {3507, 0}, {0, 0}};
const GControlTableEntry kPairedChoice[] = {{6528, 0}, {6514, 802}, {6529, 0}, {6515, 803}, {0, 0}};
const GControlTableEntry kChoiceFlags[] = {{6527, 0}, {6523, 805}, {6531, 808}, {6532, 809}, {0, 0}};
const GControlTableEntry kOpener[] = {{6530, 817}, {0, 0}};
const GControlTableEntry kFiveFlags[] = {{6704, 830}, {6705, 831}, {6706, 832}, {6701, 828}, {6702, 829}, {0, 0}};

// Puts settings and capabilities into the current session and runs single controls in a dialog on
// it. The helpers go through `session`, so a test calls open() first, and a second open() starts
// from the description and job passed to it.
class QualityLayoutTest : public DevicePageTest {
protected:
    /// Adds or replaces a value at the top of the settings.
    void put(std::uint32_t key, std::int16_t v) { putIn(session->documentSettings(), key, v); }
    // Writes to the capabilities, where put() writes to the document settings. Tests use both to
    // separate what the printer offers from what the job has chosen.
    void cap(std::uint32_t key, std::int16_t v) { putIn(caps(), key, v); }
    GObject* caps() { return session->capabilities(); }
    static void putIn(GObject* where, std::uint32_t key, std::int16_t v)
    {
        // A key that exists is replaced and only a missing one is appended, so putting the same
        // key twice does not leave two entries for a lookup to choose between. The replacement is
        // passed from the stack, the appended one is a heap object handed over to the group.
        const GValueAttribute value(v, key);
        if (where->findByKey(key) != nullptr)
            where->replaceByKey(key, &value);
        else
            where->append(new GValueAttribute(v, key));
    }
    static void putRange(GObject* where, std::uint32_t key, std::int16_t low, std::int16_t high,
                         std::int16_t step, std::int16_t current)
    {
        // Whatever stood under the key goes first, since it may be a plain value rather than a
        // range. removeByKey hands the object back detached, so it is deleted here, and the loop
        // runs until nothing is left under the key.
        while (GObject* old = where->removeByKey(key))
            delete old;
        where->append(new GRangeAttribute(low, high, step, current, key));
    }
    /// A group of values (and sub-groups) appended to `where`.
    static GAttributeComposite* group(GObject* where, std::uint32_t key,
                                      std::vector<std::pair<std::uint32_t, std::int16_t>> values)
    {
        // An existing group is dropped whole instead of being merged, so the result holds just the
        // values given here.
        while (GObject* old = where->removeByKey(key))
            delete old;
        auto* g = new GAttributeComposite(key);
        for (const auto& [k, v] : values)
            g->append(new GValueAttribute(v, k));
        where->append(g);
        // The group is already part of the tree, so the pointer is for adding more to it, as
        // preset() does with its sub-group 222, and must not be deleted by the caller.
        return g;
    }
    // Reads one level below the top of the settings. A missing group gives -999, a number no test
    // expects, so the comparison fails visibly instead of passing on a plausible 0.
    std::int16_t groupValue(std::uint32_t groupKey, std::uint32_t key)
    {
        GSettingsAccessor a = session->settingsAccessor();
        std::int16_t v = -999;
        if (a.enterGroup(groupKey))
            a.getValue(key, v);
        return v;
    }
    // The page lives only for this call, so anything that needs the dialog belongs in the script.
    // Settings outlive it and can still be read afterwards. Callers pass a new control and do not
    // delete it themselves.
    void runWith(std::uint16_t templateId, GOptionControl* control,
                 const std::function<void(winshim::DialogDriver&)>& script)
    {
        GSubDialog page(templateId, *session, 0, 0xFFFF);
        page.addControl(control);
        run(page, script);
    }
};

// ---- Families -------------------------------------------------------------------------------

TEST_F(QualityLayoutTest, EveryFamilyShowsAndStoresItsValues)
{
    using Make = std::function<GOptionControl*(GSettingsSession&)>;
    // One row is one full run: store `value` under `key`, open the dialog, compare the checked
    // items, click once and compare what is stored.
    struct Case {
        const char* name;
        std::uint16_t templateId;
        // A factory rather than a finished control, because each row opens a new session and the
        // control must be built on that one.
        Make make;
        std::uint32_t key;
        std::int16_t value;
        std::vector<int> checkedItems; // the items shown checked
        int click;                     // item clicked
        std::int16_t stored;
    };
    const Make lighten = [](GSettingsSession& s) { return makeLightenCheckBox(s, kLighten); };
    const Make sentinel = [](GSettingsSession& s) {
        // This box treats -1 as off and other numbers as on: both 2 and 0 show it checked.
        // Clicking it off stores -1, clicking it on stores 2.
        return new GSentinelCheckBox(new GValueBinding(s, 585), kSmoothing);
    };
    // Only 1 selects 9005; another number, such as 5, falls to 9006. The buttons themselves store
    // 1 and 0.
    const Make twoA = [](GSettingsSession& s) { return new GTwoChoiceRadio(s, kToner); };
    const Make twoB = [](GSettingsSession& s) { return new GTwoChoiceRadioB(new GValueBinding(s, 251), kToner); };
    // 0 selects 9014 and other numbers select 9015, which stores 3. With 7 stored, 9015 is already
    // checked, yet clicking it still replaces the 7 by 3.
    const Make zeroOrThree = [](GSettingsSession& s) { return new GZeroOrThreeRadio(s, kPair); };
    // The value counts buttons from 9021, so 1 shows 9022 and 2 shows 9023. Numbers outside 0 to
    // 3, here 7 and -1, show the last button, 9024, and a click stores a number in range again.
    const Make four = [](GSettingsSession& s) { return new GFourChoiceRadio(s, kDither); };
    const Case cases[] = {
        {"check 1", 3000, lighten, 252, 1, {3035}, 3035, 0},
        {"check 0", 3000, lighten, 252, 0, {}, 3035, 1},
        {"check 7", 3000, lighten, 252, 7, {}, 3035, 1},
        {"sentinel 2", 9000, sentinel, 585, 2, {9030}, 9030, -1},
        {"sentinel 0", 9000, sentinel, 585, 0, {9030}, 9030, -1},
        {"sentinel -1", 9000, sentinel, 585, -1, {}, 9030, 2},
        {"radio A 1", 9000, twoA, 251, 1, {9005}, 9006, 0},
        {"radio A 5", 9000, twoA, 251, 5, {9006}, 9005, 1},
        {"radio B 0", 9000, twoB, 251, 0, {9006}, 9005, 1},
        {"radio C 0", 9000, zeroOrThree, 297, 0, {9014}, 9015, 3},
        {"radio C 7", 9000, zeroOrThree, 297, 7, {9015}, 9015, 3},
        {"radio C back", 9000, zeroOrThree, 297, 3, {9015}, 9014, 0},
        {"four 7", 9000, four, 255, 7, {9024}, 9024, 3},
        {"four 1", 9000, four, 255, 1, {9022}, 9021, 0},
        {"four 2", 9000, four, 255, 2, {9023}, 9022, 1},
        {"four -1", 9000, four, 255, -1, {9024}, 9023, 2},
    };
    // The union over all rows. Each dialog is asked for every id, and ids its template lacks are
    // skipped, so a wrongly checked neighbour is found as well as a missing check.
    const int items[] = {3035, 9030, 9005, 9006, 9014, 9015, 9021, 9022, 9023, 9024};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session for each row keeps the click of one row from becoming the starting state
        // of the next.
        open(papertest::paperPrinter(), papertest::paperJob());
        // With these two capabilities at 0 the radio families are hidden, as the next test shows,
        // so they are switched on before the control is built.
        cap(610, 1);
        cap(566, 1);
        put(c.key, c.value);
        runWith(c.templateId, c.make(*session), [&](winshim::DialogDriver& d) {
            for (const int id : items)
                if (d.exists(id)) {
                    const bool on = std::find(c.checkedItems.begin(), c.checkedItems.end(), id) != c.checkedItems.end();
                    EXPECT_EQ(d.checked(id) == BST_CHECKED, on) << id;
                }
            ASSERT_TRUE(d.click(c.click));
            EXPECT_EQ(value(c.key), c.stored);
        });
    }
}

TEST_F(QualityLayoutTest, HiddenFamiliesFollowTheirCapabilities)
{
    // The job does hold values for the radio families. That they stay hidden therefore comes from
    // the capabilities and not from a missing setting.
    open(papertest::paperPrinter(), papertest::paperJob({{442, 1}, {251, 1}, {255, 0}}));
    cap(566, 0);
    cap(610, 0);
    // For the economy box the switch is a setting: -1 under 444 hides it, and 0 further down
    // brings it back although both capabilities are still 0.
    put(444, -1);
    GSubDialog page(9000, *session, 0, 0xFFFF);
    page.addControl(new GOptionalCheckBox(*session, kEconomy));
    page.addControl(new GFourChoiceRadio(*session, kDither));
    page.addControl(new GTwoChoiceRadio(*session, kToner));
    run(page, [&](winshim::DialogDriver& d) {
        EXPECT_FALSE(d.visible(9035));
        // The whole family has to go, including 9020 and 9025, which are not among the buttons
        // clicked elsewhere.
        for (const int id : {9020, 9021, 9022, 9023, 9024, 9005, 9006, 9025})
            EXPECT_FALSE(d.visible(id)) << id;
    });
    put(444, 0);
    // The changed setting is checked on a second dialog built from scratch, not by refreshing the
    // first.
    GSubDialog again(9000, *session, 0, 0xFFFF);
    again.addControl(new GOptionalCheckBox(*session, kEconomy));
    run(again, [&](winshim::DialogDriver& d) {
        EXPECT_TRUE(d.visible(9035));
        EXPECT_EQ(d.checked(9035), static_cast<UINT>(BST_CHECKED));
    });
}

// ---- Layout ---------------------------------------------------------------------------------

/// The fixture printer without its large papers 21 and 22.
drvtest::PrinterDescription smallPaperPrinter()
{
    drvtest::PrinterDescription p = papertest::paperPrinter();
    // Works on a copy, so the fixture's own description keeps both papers for the other tests.
    // Paper 21 is the one booklet choice 6 writes to 280, so without it the large choices drop out
    // of the list.
    std::erase_if(p.papers, [](const drvtest::PaperDescription& d) { return d.driverCode == 21 || d.driverCode == 22; });
    return p;
}

TEST_F(QualityLayoutTest, BookletListsAndChoices)
{
    // Without a group 909 the binding makes up the list itself. On the small printer 5 and 9
    // remain beside 0 and 1.
    open(smallPaperPrinter(), papertest::paperJob({{253, 0}, {260, 1}}));
    GBookletBinding booklet(*session);
    GValueList list;
    booklet.choiceList(list);
    EXPECT_EQ(list.values(), (std::vector<std::int16_t>{0, 1, 5, 9}));

    // Choice 6 and back to 0.
    open(papertest::paperPrinter(), papertest::paperJob({{253, 0}, {260, 1}}));
    GBookletBinding chosen(*session);
    // A choice is not stored as one number. 6 is spread over 279 = 2 and paper 21 in 280, with 253
    // set to 1, and value() puts the 6 together again from those settings.
    chosen.setValue(6);
    EXPECT_EQ(value(279), 2);
    EXPECT_EQ(value(280), 21);
    EXPECT_EQ(value(253), 1);
    EXPECT_EQ(chosen.value(), 6);
    // Leaving the booklet clears 279 but does not bring back the 253 = 0 the job was opened with;
    // 253 ends at 2.
    chosen.setValue(0);
    EXPECT_EQ(value(279), 0);
    EXPECT_EQ(value(253), 2);

    // A list of group 909: unknown strings show nothing, 2/4/6/8 need large
    // paper, -1 ends it; a stored choice not offered selects nothing.
    open(smallPaperPrinter(), papertest::paperJob({{253, 0}, {260, 1}, {279, 2}, {280, 23}}));
    // `other` is built with 3 and `mine` with 1, the number this job has under 260, and only pairs
    // of `mine` turn up. Its 11 and 5 follow the fixed 0 and 1; the -1 pair ends the list, so its
    // 7 is not offered.
    auto* lists = new GAttributeComposite(909);
    auto* other = new GBookletComposite(3, 0);
    other->appendPair(3, 7);
    lists->append(other);
    auto* mine = new GBookletComposite(1, 0);
    mine->appendPair(1, 11);
    mine->appendPair(2, 5);
    mine->appendPair(-1, 7);
    lists->append(mine);
    caps()->append(lists);
    GBookletBinding fromCaps(*session);
    GValueList offered;
    fromCaps.choiceList(offered);
    EXPECT_EQ(offered.values(), (std::vector<std::int16_t>{0, 1, 11, 5}));
    runWith(3000, new GBookletComboControl(*session, kBooklet), [&](winshim::DialogDriver& d) {
        // The binding still offered 11, but the combo box leaves it out because it has no string
        // to show. What the control lists can thus be shorter than choiceList().
        EXPECT_EQ(d.itemData(3025), (std::vector<LONG>{0, 1, 5}));
        EXPECT_EQ(d.selection(3025), -1); // 7 is not offered
        // Index 2 is choice 5, not choice 2. It shares 279 = 2 with choice 6 and differs by the
        // paper, so 280 goes from 23 to 1.
        ASSERT_TRUE(d.select(3025, 2));
        EXPECT_EQ(value(279), 2);
        EXPECT_EQ(value(280), 1);
        EXPECT_EQ(value(253), 1);
    });
}

TEST_F(QualityLayoutTest, DuplexSwapsInPortrait)
{
    // The binding speaks of duplex relative to the upright page while 253 holds the edge. At 0 and
    // 180 a 1 is stored as 2, at 90 it stays 1, and value() undoes the swap so the caller reads
    // back 1 in each case.
    for (const std::int16_t angle : {0, 180, 90}) {
        SCOPED_TRACE(angle);
        open(papertest::paperPrinter(), papertest::paperJob({{253, 0}, {265, angle}}));
        GDuplexBinding duplex(*session);
        duplex.setValue(1);
        EXPECT_EQ(value(253), angle == 90 ? 1 : 2);
        EXPECT_EQ(duplex.value(), 1);
        EXPECT_EQ(duplex.isUpright(), angle != 90);
    }
    // With a booklet active in 279 the duplex value is locked at 1. Setting 0 must clear 279 as
    // well as 253, or the booklet would go on holding the value.
    open(papertest::paperPrinter(), papertest::paperJob({{253, 1}, {279, 1}, {280, 1}}));
    GDuplexBinding duplex(*session);
    EXPECT_EQ(duplex.lockedValue(), 1);
    duplex.setValue(0);
    EXPECT_EQ(value(279), 0);
    EXPECT_EQ(value(253), 0);
}

TEST_F(QualityLayoutTest, PagesPerSheetSnapsStepsAndDisables)
{
    struct Snap {
        long typed;
        std::int16_t stored;
    };
    // Typed numbers go to the nearest supported count. 7 is one from 6 and two from 9, so it gives
    // 6; 12 is three from 9 and four from 16, so it gives 9; 5 lies midway between 4 and 6 and
    // goes up. Below 1 gives 1, above 16 gives 16.
    for (const Snap s : {Snap{0, 1}, Snap{-3, 1}, Snap{3, 4}, Snap{5, 6}, Snap{7, 6}, Snap{8, 9}, Snap{12, 9},
                         Snap{13, 16}, Snap{20, 16}, Snap{9, 9}})
        EXPECT_EQ(GPagesPerSheetBinding::snap(s.typed), s.stored) << s.typed;
    // Stepping wraps at both ends: down from 1 is 16, up from 16 is 1. A number that is not one of
    // the supported counts has no neighbour and is returned as it is, as 5 shows.
    EXPECT_EQ(GPagesPerSheetBinding::stepped(1, false), 16);
    EXPECT_EQ(GPagesPerSheetBinding::stepped(16, true), 1);
    EXPECT_EQ(GPagesPerSheetBinding::stepped(4, true), 6);
    EXPECT_EQ(GPagesPerSheetBinding::stepped(5, true), 5);

    open(papertest::paperPrinter(), papertest::paperJob());
    group(session->documentSettings(), 329, {{266, 1}, {267, 1}, {268, 1}});
    runWith(3000, new GPagesPerSheetControl(*session, kPages), [&](winshim::DialogDriver& d) {
        // At one page per sheet the border box and the order list mean nothing, so both are
        // disabled and the box is shown unchecked even though 267 holds 1.
        EXPECT_EQ(d.text(3015), u"1");
        EXPECT_FALSE(d.enabled(3019));
        EXPECT_FALSE(d.enabled(3041));
        EXPECT_EQ(d.checked(3019), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(d.items(3041).size(), 4u); // 11051 holds 4
        // Typing alone is not enough; the text is taken when the edit loses the focus. 3 then
        // snaps to 4, which is both stored and written back into the edit.
        ASSERT_TRUE(d.type(3015, u"3"));
        ASSERT_TRUE(d.leave(3015));
        EXPECT_EQ(groupValue(329, 266), 4);
        EXPECT_EQ(d.text(3015), u"4");
        EXPECT_TRUE(d.enabled(3019));
        EXPECT_EQ(groupValue(329, 267), 0); // the box was unchecked while at 1
        ASSERT_TRUE(d.click(3019));
        EXPECT_EQ(groupValue(329, 267), 1);
        ASSERT_TRUE(d.select(3041, 2));
        EXPECT_EQ(groupValue(329, 268), 2);
        ASSERT_TRUE(d.type(3015, u"20"));
        ASSERT_TRUE(d.leave(3015));
        EXPECT_EQ(groupValue(329, 266), 16);
        ASSERT_TRUE(d.type(3015, u"1"));
        ASSERT_TRUE(d.leave(3015));
        EXPECT_EQ(groupValue(329, 266), 1);
        // One step down from 1 wraps to 16, the same rule as stepped() checked above, now through
        // the arrows.
        ASSERT_TRUE(d.spin(3016, -1));
        EXPECT_EQ(groupValue(329, 266), 16);
    });
    // With one page per sheet, neither borders nor order were written.
    open(papertest::paperPrinter(), papertest::paperJob());
    group(session->documentSettings(), 329, {{266, 1}, {267, 1}, {268, 1}});
    GSubDialog page(3000, *session, 0, 0xFFFF);
    auto* control = new GPagesPerSheetControl(*session, kPages);
    page.addControl(control);
    run(page, [&](winshim::DialogDriver&) {
        // The box is changed behind the control's back, without a click, and store() is called
        // directly. At one page per sheet store() has to skip 267, so the 1 from the settings
        // survives the unchecked box.
        CheckDlgButton(control->window(), 3019, BST_UNCHECKED);
        control->store();
    });
    EXPECT_EQ(groupValue(329, 267), 1);
}

TEST_F(QualityLayoutTest, StapleSubOption)
{
    struct Case {
        std::int16_t paper, angle, perSheet, outputSwitch, outputPaper;
        bool allowed;
    };
    // Paper 23 qualifies at angle 0 and paper 5 at 90; paper 6 does not qualify at 90. Two or six
    // pages per sheet turn the sheet by a quarter, so 23 at 90 qualifies with 2 and 5 at 0 with 6.
    // With the output switch at 1 the paper in 272 counts instead of 260, which is why the last
    // row fails despite paper 5 at 90.
    const Case cases[] = {{23, 90, 2, 0, 1, true}, {23, 0, 1, 0, 1, true},   {23, 90, 1, 0, 1, false},
                          {5, 90, 1, 0, 1, true},  {5, 0, 1, 0, 1, false},   {6, 90, 1, 0, 1, false},
                          {5, 0, 6, 0, 1, true},   {5, 90, 1, 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.paper << " " << c.angle << " " << c.perSheet);
        open(papertest::paperPrinter(), papertest::paperJob({{260, c.paper}, {265, c.angle}, {270, c.outputSwitch},
                                                             {272, c.outputPaper}, {289, 2}}));
        group(session->documentSettings(), 329, {{266, c.perSheet}});
        GStapleOptionBinding staple(*session);
        EXPECT_EQ(staple.subOptionAllowed(), c.allowed);
    }
    // The first row of the table again, so the sub-option is allowed. 289 = 2 then checks both the
    // main button 3502 and the sub-option 3503.
    open(papertest::paperPrinter(), papertest::paperJob({{260, 23}, {265, 90}, {289, 2}}));
    group(session->documentSettings(), 329, {{266, 2}});
    runWith(3500, new GStapleOptionControl(*session, kStaple), [&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.checked(3502), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(d.checked(3503), static_cast<UINT>(BST_CHECKED));
        // Choosing another position stores 5 and disables the sub-option, which belongs to 3502.
        // Going back to 3502 stores 1, not the earlier 2: the sub-option is not remembered.
        ASSERT_TRUE(d.click(3506));
        EXPECT_EQ(value(289), 5);
        EXPECT_FALSE(d.enabled(3503));
        ASSERT_TRUE(d.click(3502));
        EXPECT_EQ(value(289), 1);
    });
}

// ---- Orientation and copies -----------------------------------------------------------------

TEST_F(QualityLayoutTest, OrientationRotatesAndFlipsTheEdge)
{
    // The fixture's media exist at 0 and 90 only unless 180 is given.
    open(papertest::paperPrinter(), papertest::paperJob({{253, 1}, {265, 0}}));
    GOrientationBinding probe(*session);
    // Asked of the binding instead of being assumed, so the expectations below fit a fixture with
    // or without media at 180.
    const bool has180 = probe.rotationSupported(180);
    runWith(1000, new GOrientationControl(*session, kOrientation), [&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.checked(1031), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(d.enabled(1033), has180);
        // A quarter turn swaps which edge the duplex setting refers to, so 253 goes from 1 to 2
        // along with the angle.
        ASSERT_TRUE(d.click(1032));
        EXPECT_EQ(value(265), 90);
        EXPECT_EQ(value(253), 2);
        // At 90 the rotation box is available even if 180 is not supported, because it leads to
        // 270.
        EXPECT_TRUE(d.enabled(1033));
        ASSERT_TRUE(d.click(1033));
        EXPECT_EQ(value(265), 270);
        EXPECT_EQ(value(253), 2); // 90 to 270 keeps the edge
        ASSERT_TRUE(d.click(1031));
        // The half turn is carried over if it can be: 270 becomes 180, or 0 where 180 is not
        // supported. Either way it is a change from landscape to portrait, so 253 swaps back to 1.
        EXPECT_EQ(value(265), has180 ? 180 : 0);
        EXPECT_EQ(value(253), 1);
        if (!has180) {
            EXPECT_FALSE(d.enabled(1033));
        }
    });
}

TEST_F(QualityLayoutTest, CopiesClampStepAndLabel)
{
    open(papertest::paperPrinter(), papertest::paperJob());
    // Sets the limits explicitly, since the clamping and the wording of the notices below depend
    // on 1 and 999.
    putRange(caps(), 199, 1, 999, 1, 1);
    runWith(1000, new GNumericSpinControl(*session, kCopies), [&](winshim::DialogDriver& d) {
        EXPECT_TRUE(d.visible(1024));
        EXPECT_FALSE(d.visible(1023));
        // Outside 1-999 the nearer limit; no whole number keeps the copies.
        // Each is said, with what is kept.
        struct Typed {
            const char16_t* text;
            std::int16_t copies;
            const char16_t* notice; // null: none
        };
        // The rows share one dialog and build on each other, so their order matters. "abc" keeps
        // the 3 of the row before it, while "3.7" and "1e3" keep the 1 that "-5" was clamped to;
        // "1e3" is not read as 1000.
        const Typed typed[] = {
            {u"0", 1, u"The number of copies must lie between 1 and 999; it is set to 1."},
            {u"3", 3, nullptr},
            {u"abc", 3, u"The number of copies takes a whole number between 1 and 999; it stays 3."},
            {u"-5", 1, u"The number of copies must lie between 1 and 999; it is set to 1."},
            {u"3.7", 1, u"The number of copies takes a whole number between 1 and 999; it stays 1."},
            {u"1e3", 1, u"The number of copies takes a whole number between 1 and 999; it stays 1."},
            {u"5000", 999, u"The number of copies must lie between 1 and 999; it is set to 999."},
        };
        for (const Typed& t : typed) {
            SCOPED_TRACE(std::string(t.text, t.text + std::char_traits<char16_t>::length(t.text)));
            // The list of message boxes keeps growing over the run, so only the difference shows
            // whether this row raised one.
            const std::size_t before = winshim::ui::messageBoxes().size();
            ASSERT_TRUE(d.type(1021, t.text));
            ASSERT_TRUE(d.leave(1021));
            EXPECT_EQ(value(291), t.copies);
            const std::string shown = std::to_string(t.copies);
            EXPECT_EQ(d.text(1021), std::u16string(shown.begin(), shown.end()));
            const auto boxes = winshim::ui::messageBoxes();
            // Has to stop on failure: back() below must not be called on a list that may be empty.
            ASSERT_EQ(boxes.size() - before, t.notice ? 1u : 0u);
            if (t.notice) {
                EXPECT_EQ(boxes.back().text, t.notice);
            }
        }
        // The last row left 999 copies. 1024 was visible at one copy and 1023 is at many, so the
        // two have changed places.
        EXPECT_FALSE(d.visible(1024));
        EXPECT_TRUE(d.visible(1023));
        // Unlike pages per sheet the copies do not wrap: up from 999 stays at 999.
        ASSERT_TRUE(d.spin(1022, 1));
        EXPECT_EQ(value(291), 999);
        ASSERT_TRUE(d.spin(1022, -1));
        EXPECT_EQ(value(291), 998);
    });
}

// ---- Print quality --------------------------------------------------------------------------

TEST_F(QualityLayoutTest, ResolutionTypes)
{
    struct Case {
        std::int16_t x, y, depth;
        bool extended;
        std::int16_t code, type;
    };
    // 2 is the fallback: an unknown extended code such as 7, unequal axes as in 600 by 300, and
    // 600 or 300 dpi in the remaining depth all end there. For 1200 dpi at depth 1 the codes 141,
    // 180 and 212 select types 4, 5 and 6.
    const Case cases[] = {{1200, 1200, 2, false, 0, 1}, {1200, 1200, 1, true, 141, 4}, {1200, 1200, 1, true, 180, 5},
                          {1200, 1200, 1, true, 212, 6}, {1200, 1200, 1, true, 7, 2},  {600, 600, 2, false, 0, 0},
                          {600, 600, 1, false, 0, 2},    {300, 300, 1, false, 0, 3},   {300, 300, 2, false, 0, 2},
                          {600, 300, 1, false, 0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(GResolutionBinding::classify(c.x, c.y, c.depth, c.extended, c.code), c.type)
            << c.x << " " << c.depth << " " << c.code;

    open(papertest::paperPrinter(), papertest::paperJob({{250, 4}, {910, 0}}));
    GAttributeComposite* res = session->settingsAccessor().findGroup(249);
    ASSERT_NE(res, nullptr);
    // Depth and 911 are put into group 249 before the binding is built. setExtendedType() then
    // changes 911 from 0 to 141.
    putIn(res, 325, 1);
    putIn(res, 911, 0);
    GResolutionBinding binding(*session);
    ASSERT_TRUE(binding.isExtended());
    // Writes the full combination that classify() turns back into 4: 1200 by 1200, depth 1, code
    // 141. 250 becomes -1 meanwhile, and choosing the ordinary type 1 gives it a normal value, 0,
    // again.
    binding.setExtendedType(4);
    EXPECT_EQ(groupValue(249, 323), 1200);
    EXPECT_EQ(groupValue(249, 324), 1200);
    EXPECT_EQ(groupValue(249, 325), 1);
    EXPECT_EQ(groupValue(249, 911), 141);
    EXPECT_EQ(value(250), -1);
    EXPECT_EQ(binding.resolutionType(), 4);
    binding.setExtendedType(1);
    EXPECT_EQ(value(250), 0);
}

// Adds two quality presets to the capabilities and a job that fits the first one. Changing one
// compared setting is therefore enough to make the mode custom.
class PrintQualityTest : public QualityLayoutTest {
protected:
    /// Presets 326 and 327 and the settings they are compared with.
    void openWithPresets(const drvtest::PrinterDescription& printer = papertest::paperPrinter())
    {
        open(printer, papertest::paperJob({{250, 4}, {251, 1}, {293, 0}, {277, 1}, {255, 0}, {442, 0}, {585, 0},
                                           {582, 1}, {583, 1060}, {584, 450}}));
        GAttributeComposite* res = session->settingsAccessor().findGroup(249);
        // 600 by 600 at depth 1 is resolution type 2 by the rules of classify(), the same number
        // preset 326 has under 218.
        putIn(res, 323, 600);
        putIn(res, 324, 600);
        putIn(res, 325, 1);
        cap(593, 1);
        cap(566, 1);
        cap(610, 1);
        put(444, 0);
        // The ranges for 583 and 584, counted in tenths: 100 to 2000 in steps of 10, and 0 to 900
        // in steps of 5. Later tests rely on the step of 10, the upper limits and the current
        // value 600.
        putRange(caps(), 590, 100, 2000, 10, 600);
        putRange(caps(), 591, 0, 900, 5, 450);
        preset(326, 2, 1, 0, 1060);
        // Differs from the first preset in quality, toner, smoothing and frequency, so no single
        // click turns one into the other. preset() returns the group in the tree, which allows the
        // name id 12121 to be added under 550.
        preset(327, 0, 0, 1, 900)->append(new GValueAttribute(12121, 550));
        GAttributeComposite* second = session->capabilitiesAccessor().findGroup(327);
        second->append(new GValueAttribute(12122, 551));
    }
    GAttributeComposite* preset(std::uint32_t key, std::int16_t quality, std::int16_t toner, std::int16_t smoothing,
                                std::int16_t frequency)
    {
        // The preset keeps its values under keys of its own: 219 goes with 251, 589 with 585 and
        // 587 with 583. The four arguments are what the two presets differ in; the remaining
        // values are the same for both.
        GAttributeComposite* g = group(caps(), key,
                                       {{218, quality}, {219, toner}, {220, 0}, {221, 1}, {242, 0}, {443, 0},
                                        {589, smoothing}, {586, 1}, {587, frequency}, {588, 450}});
        group(g, 222, {{223, 600}, {224, 600}, {225, 1}});
        return g;
    }
};

TEST_F(PrintQualityTest, ModesCompareThePresets)
{
    openWithPresets();
    GPrintQualityBinding quality(*session);
    EXPECT_EQ(quality.mode(), 0); // 250 = 4 against 218 = 2
    put(250, 7);
    EXPECT_EQ(quality.mode(), 0);
    // Now the first preset no longer fits. The second has 218 = 0 but wants toner 0 where the job
    // has 1, so the mode is 2, custom.
    put(250, 0);
    EXPECT_EQ(quality.mode(), 2);
    put(250, 4);
    put(442, -1); // matches any
    EXPECT_EQ(quality.mode(), 0);
    delete session->documentSettings()->removeByKey(583); // compares as 1060
    EXPECT_EQ(quality.mode(), 0);
    put(583, 1060);
    // Copies the second preset into the settings: its 219 = 0 arrives in 251 and its 589 = 1 in
    // 585. mode() then has to find the same preset again by comparing.
    quality.applyMode(1);
    EXPECT_EQ(value(251), 0);
    EXPECT_EQ(value(585), 1);
    EXPECT_EQ(quality.mode(), 1);
    EXPECT_EQ(quality.presetNameId(), 12121);
}

TEST_F(PrintQualityTest, HalftoneTexts)
{
    struct Parse {
        const char* text;
        std::optional<long> value;
    };
    // The result is in tenths, so " 45.5" gives 455. Blanks and tabs are dropped even between
    // digits, a digit may be missing on one side of the point, and a second decimal, a second
    // point, a letter or an empty text gives no value.
    const Parse parses[] = {{" 45.5", 455}, {"45.55", std::nullopt}, {"4a", std::nullopt}, {"45.", 450},
                            {".5", 5},      {"106.1", 1061},         {"\t1 0 6", 1060},     {"", std::nullopt},
                            {"1.2.", std::nullopt}};
    for (const Parse& p : parses)
        EXPECT_EQ(GHalftoneControl::parse(RWCString(p.text)), p.value) << '"' << p.text << '"';
    EXPECT_EQ(GHalftoneControl::format(1060), RWCString("106.0"));
    // Values below 100 get a leading blank to line up with "106.0", while 0 is plain "0.0".
    // Results stay between 0.0 and 999.9.
    EXPECT_EQ(GHalftoneControl::format(450), RWCString(" 45.0"));
    EXPECT_EQ(GHalftoneControl::format(0), RWCString("0.0"));
    EXPECT_EQ(GHalftoneControl::format(-5), RWCString("0.0"));
    EXPECT_EQ(GHalftoneControl::format(9999), RWCString("999.9"));
    EXPECT_EQ(GHalftoneControl::format(12345), RWCString("999.9")) << "no digit dropped";
}

TEST_F(PrintQualityTest, DetailsOkSavesCustomAndCancelRestores)
{
    openWithPresets();
    GSubDialog page(3000, *session, 0, 0xFFFF);
    page.addControl(new GPrintQualityControl(*session, kQuality));
    page.addControl(new GQualityDetailsButton(*session, kDetails));
    run(page, [&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.checked(3031), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(d.text(3032), u"1200 dpi");
        // Cancel: the smoothing box and the toner radio come back.
        winshim::ui::onModal(9000, [&](winshim::DialogDriver& s) {
            EXPECT_TRUE(papertest::matchesPaperGolden(*winshim::ui::snapshot(s.window()), "quality_details_9000"));
            EXPECT_EQ(s.text(9002), u"Best quality");
            const std::vector<LONG> types = s.itemData(9009);
            EXPECT_EQ(types, (std::vector<LONG>{2, 1}));
            EXPECT_EQ(s.selection(9009), 0);
            // Index 1 of the list {2, 1} is type 1, so the resolution goes to 1200 and 250 to 0 at
            // once, while the dialog is still open.
            ASSERT_TRUE(s.select(9009, 1));
            EXPECT_EQ(groupValue(249, 323), 1200);
            EXPECT_EQ(value(250), 0);
            // This box switches 585 between 0 and 1, unlike the sentinel box tried on the same
            // item above, which uses -1 for off.
            ASSERT_TRUE(s.click(9030));
            ASSERT_TRUE(s.click(9006));
            EXPECT_EQ(value(585), 1);
            EXPECT_EQ(value(251), 0);
            EXPECT_EQ(s.text(9002), u"Custom");
            // Item 2 is Cancel and 1 is OK. The settings were changed directly during the dialog,
            // so Cancel has to put back each of them, including the resolution group.
            ASSERT_TRUE(s.click(2));
        });
        ASSERT_TRUE(d.click(3034));
        EXPECT_EQ(value(585), 0);
        EXPECT_EQ(value(251), 1);
        EXPECT_EQ(groupValue(249, 323), 600);
        EXPECT_EQ(value(250), 4);
        EXPECT_EQ(session->settingsAccessor().findGroup(328), nullptr);
        // OK with a combination of neither preset: saved to 328.
        winshim::ui::onModal(9000, [&](winshim::DialogDriver& s) {
            // Smoothing alone is changed. Toner 1 rules out the second preset and smoothing 1 the
            // first, so this counts as custom and is saved.
            ASSERT_TRUE(s.click(9030));
            ASSERT_TRUE(s.click(1));
        });
        ASSERT_TRUE(d.click(3034));
        EXPECT_EQ(d.checked(3033), static_cast<UINT>(BST_CHECKED));
    });
    EXPECT_EQ(groupValue(328, 589), 1);
    EXPECT_EQ(groupValue(328, 219), 1);
    // Group 222 lies inside 328, two levels down, which groupValue() cannot reach; the accessor
    // has to enter them one after the other.
    GSettingsAccessor custom = session->settingsAccessor();
    ASSERT_TRUE(custom.enterGroup(328));
    ASSERT_TRUE(custom.enterGroup(222));
    std::int16_t x = 0;
    EXPECT_TRUE(custom.getValue(223, x));
    EXPECT_EQ(x, 600);
    // Back to the first preset and then to the own combination.
    GPrintQualityBinding quality(*session);
    // Applying the first preset resets smoothing to 0. Mode 2 then brings back the 1 from the
    // saved group 328, which shows that 328 outlasts a change of preset.
    quality.applyMode(0);
    EXPECT_EQ(value(585), 0);
    quality.applyMode(2);
    EXPECT_EQ(value(585), 1);
}

TEST_F(PrintQualityTest, PostScriptDetailsWithHalftone)
{
    openWithPresets(drvtest::PrinterFixture::postScript());
    ASSERT_EQ(qualityDetailsTemplate(*session), 13000);
    // With 582 at 0 the halftone is set by hand: 9037 is checked and the two edits show 1060 and
    // 450 as 106.0 and 45.0.
    put(582, 0);
    std::unique_ptr<GSubDialog> details(makeQualityDetailsDialog(*session));
    run(*details, [&](winshim::DialogDriver& d) {
        EXPECT_TRUE(papertest::matchesPaperGolden(*winshim::ui::snapshot(d.window()), "quality_details_13000"));
        EXPECT_EQ(d.checked(9037), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(d.text(9028), u"106.0");
        EXPECT_EQ(d.text(9029), u" 45.0");
        ASSERT_TRUE(d.type(9028, u" 45.5"));
        ASSERT_TRUE(d.leave(9028));
        EXPECT_EQ(value(583), 455);
        // Text that does not parse keeps the stored 455, and leaving the edit writes the old
        // number back in place of the typed text.
        ASSERT_TRUE(d.type(9028, u"4a"));
        ASSERT_TRUE(d.leave(9028));
        EXPECT_EQ(value(583), 455);
        EXPECT_EQ(d.text(9028), u" 45.5");
        ASSERT_TRUE(d.spin(9031, -1)); // the arrows run the other way
        EXPECT_EQ(value(583), 465);
        // 999 is read as 9990 tenths and clamped to 900, the upper limit of range 591.
        ASSERT_TRUE(d.type(9029, u"999"));
        ASSERT_TRUE(d.leave(9029));
        EXPECT_EQ(value(584), 900);
        // Going back to automatic stores the current value of range 590, 600, in place of the
        // number set by hand, and locks the edit.
        ASSERT_TRUE(d.click(9036));
        EXPECT_EQ(value(582), 1);
        EXPECT_EQ(value(583), 600);
        EXPECT_FALSE(d.enabled(9028));
        ASSERT_TRUE(d.click(1));
    });

    // Values beyond what the edit shows or the range holds: shown and
    // stored clamped, never without their first digit.
    struct Case {
        std::int16_t high;
        const char16_t* shown;
        std::int16_t stored;
    };
    // Two limits apply to the stored 12345. With a range up to 2000 the range decides and the edit
    // shows 200.0; with one up to 20000 the number would be in range, but the edit ends at 999.9,
    // so 9999 is stored.
    for (const Case c : {Case{2000, u"200.0", 2000}, Case{20000, u"999.9", 9999}}) {
        SCOPED_TRACE(c.high);
        putRange(caps(), 590, 100, c.high, 10, 600);
        put(582, 0);
        put(583, 12345);
        std::unique_ptr<GSubDialog> again(makeQualityDetailsDialog(*session));
        run(*again, [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.text(9028), c.shown);
            // Nothing is typed. Passing through the edit is enough to replace the number out of
            // range by the clamped one.
            ASSERT_TRUE(d.focus(9028));
            ASSERT_TRUE(d.leave(9028));
            EXPECT_EQ(value(583), c.stored);
            ASSERT_TRUE(d.click(1));
        });
    }
}

// ---- Page 6500 ------------------------------------------------------------------------------

/// A resource module whose string 13503 is empty.
class NoAutomaticChoice : public GPairedChoiceControl {
public:
    using GPairedChoiceControl::GPairedChoiceControl;

protected:
    // Reports success with an empty text for 13503, so the control sees a string that exists but
    // says nothing. Other ids keep their real text.
    bool loadText(std::uint16_t id, RWWString& text) override
    {
        if (id != 13503)
            return GPairedChoiceControl::loadText(id, text);
        text = RWWString(std::u16string());
        return true;
    }
};

TEST_F(QualityLayoutTest, EmptyAutomaticChoiceSetsTheFirstAtOnce)
{
    open(papertest::paperPrinter(), papertest::paperJob({{570, 0}, {571, 0}, {572, 0}, {293, 0}}));
    runWith(6500, new NoAutomaticChoice(*session, kPairedChoice), [&](winshim::DialogDriver& d) {
        // Both are 0 in the job and already 1 here, before the script does anything: the control
        // settles the choice while the dialog opens.
        EXPECT_EQ(value(570), 1);
        EXPECT_EQ(value(293), 1);
        // Data 2, the automatic choice, is missing because its string is empty. Index 1 is
        // therefore data 1.
        EXPECT_EQ(d.itemData(6514), (std::vector<LONG>{0, 1}));
        EXPECT_EQ(d.selection(6514), 1);
    });
}

TEST_F(QualityLayoutTest, Page6500Options)
{
    open(papertest::paperPrinter(), papertest::paperJob({{570, 0}, {571, 0}, {572, 0}, {574, 0}, {575, 0},
                                                         {576, 0}, {577, 1}, {578, 0}, {579, 1}, {580, 0},
                                                         {581, 0}}));
    GSubDialog page(6500, *session, 0, 0xFFFF);
    page.addControl(new GPairedChoiceControl(*session, kPairedChoice));
    page.addControl(new GChoiceAndFlagsControl(*session, kChoiceFlags));
    // The opener gets the finished sub-dialog and opens it when 6530 is clicked, so its controls
    // are added beforehand.
    auto* advanced = new GSubDialog(6700, *session, 1, 816);
    advanced->addControl(new GFiveFlagsControl(*session, kFiveFlags));
    page.addControl(new GSubDialogOpener(new GOptionBinding(*session), advanced, kOpener));
    run(page, [&](winshim::DialogDriver& d) {
        // Index and data differ here, since the automatic choice with data 2 comes first. Index 1
        // is data 0, and the selections below go by index: 0 picks data 2, 2 picks data 1.
        EXPECT_EQ(d.itemData(6514), (std::vector<LONG>{2, 0, 1}));
        // String 13505 (data 1) has no text: 0 and 1 admit the same fonts.
        EXPECT_EQ(d.itemData(6515), (std::vector<LONG>{0, 2}));
        EXPECT_EQ(d.selection(6514), 1);
        ASSERT_TRUE(d.select(6514, 0));
        EXPECT_EQ(value(570), 2);
        EXPECT_EQ(value(293), 0);
        ASSERT_TRUE(d.select(6514, 2));
        EXPECT_EQ(value(293), 1);
        // Index 1 is data 2, as data 1 is not listed, so 571 becomes 2.
        ASSERT_TRUE(d.select(6515, 1));
        EXPECT_EQ(value(571), 2);
        ASSERT_TRUE(d.select(6523, 1));
        ASSERT_TRUE(d.click(6532));
        EXPECT_EQ(value(574), 1);
        EXPECT_EQ(value(576), 1);
        // The flag that was not clicked keeps its value, so storing one does not disturb the
        // other.
        EXPECT_EQ(value(575), 0);
        winshim::ui::onModal(6700, [&](winshim::DialogDriver& s) {
            EXPECT_EQ(s.checked(6704), static_cast<UINT>(BST_CHECKED));
            EXPECT_EQ(s.checked(6706), static_cast<UINT>(BST_CHECKED));
            // Both clicks reach the settings while the sub-dialog is open. Cancel must then undo
            // one flag switched off and one switched on, which the checks after the click on 6530
            // confirm.
            ASSERT_TRUE(s.click(6704));
            ASSERT_TRUE(s.click(6702));
            EXPECT_EQ(value(577), 0);
            EXPECT_EQ(value(581), 1);
            ASSERT_TRUE(s.click(2));
        });
        ASSERT_TRUE(d.click(6530));
        EXPECT_EQ(value(577), 1);
        EXPECT_EQ(value(581), 0);
    });
}

} // namespace
