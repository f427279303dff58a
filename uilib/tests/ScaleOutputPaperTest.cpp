// The check boxes and radio pair of pages 3000 and 7000, the scale percent
// with its scroll bar and the output-paper group of page 6000.

#include "DevicePageSupport.h"

#include "GAttributeComposite.h"
#include "GRangeAttribute.h"
#include "GScaleOutputPaper.h"

#include "winshim/dialogdriver.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

namespace {

using namespace devicetest;

// Widens each character by itself, which is enough because std::to_string yields just ASCII digits
// and a minus sign.
std::u16string number(int n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// In these tables the first number of an entry is the dialog item the tests drive, and the pair of
// zeros ends the list, so a new entry has to go before it.
const GControlTableEntry kCheckTable[] = {{3027, 305}, {0, 0}};
const GControlTableEntry kDuplexTable[] = {{7023, 607}, {0, 0}};
const GControlTableEntry kRadioTable[] = {{9014, 329}, {9015, 330}, {0, 0}};
const GControlTableEntry kScaleTable[] = {{6021, 505}, {6022, 505}, {6023, 506}, {0, 0}};
const GControlTableEntry kOutputTable[] = {{6024, 507}, {6033, 508}, {6034, 509}, {0, 0}};

// Each test opens a session with chosen settings, builds a control on it and drives that control
// through a scripted page. Values lists setting keys with the numbers stored under them.
class ScaleOutputPaperTest : public DevicePageTest {
protected:
    using Values = std::vector<std::pair<std::uint32_t, std::int16_t>>;

    /// A printer that also has a paper of no size (60); scale range 200 is 25-400 in steps of `step`.
    GSettingsSession& openWith(Values values, std::int16_t resolution = 600, std::int16_t step = 1)
    {
        drvtest::PrinterDescription printer = papertest::paperPrinter();
        drvtest::PaperDescription empty;
        empty.name = "Empty";
        empty.driverCode = 60;
        // Equal edges give the paper neither width nor height, the case in which no scale can be
        // worked out from it.
        empty.left = empty.top = empty.right = empty.bottom = 0;
        printer.papers.push_back(empty);
        drvtest::JobSettingsDescription job = papertest::paperJob(std::move(values));
        job.resolution = resolution;
        open(printer, job);
        // The range is appended after open(), since it goes into the capabilities of the session
        // that the test then uses.
        session->capabilities()->append(new GRangeAttribute(25, 400, step, 100, 200));
        return *session;
    }

    // Runs the script against a page that holds just this control. The control is built from the
    // session, so openWith() has to come first; the page lives until the script is done, so
    // settings read inside the script show what is stored while the page is still open.
    void runPage(std::uint16_t templateId, GOptionControl* control,
                 const std::function<void(winshim::DialogDriver&)>& script)
    {
        GSubDialog page(templateId, *session, 0, 0xFFFF);
        page.addControl(control);
        run(page, script);
    }

    // Finds the list position of an item by its data, so that tests need not know how the list is
    // ordered. The first match wins; -1 means that no item carries the data.
    static int indexOfData(winshim::DialogDriver& d, int id, LONG data)
    {
        const std::vector<LONG> all = d.itemData(id);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == data)
                return static_cast<int>(i);
        return -1;
    }
};

// Answers visible() with a flag fixed at construction, so that the check box can be tested shown
// and hidden over the same stored value of setting 278.
class VisibleFlagBinding : public GHideableValueBinding {
public:
    VisibleFlagBinding(GSettingsSession& session, bool shown) : GHideableValueBinding(session, 278), shown_(shown) {}
    bool visible() override { return shown_; }

private:
    bool shown_;
};

TEST_F(ScaleOutputPaperTest, CheckBoxesLoadOneAndStoreTheirState)
{
    struct Case {
        const char* name;
        std::uint16_t templateId;
        std::uint32_t key;
        // A factory and not a finished control, because each round opens a new session and the
        // control has to be built on that one.
        std::function<GOptionControl*(GSettingsSession&)> make;
    };
    const Case cases[] = {
        {"stapling", 3000, 278, [](GSettingsSession& s) { return new GStaplingCheckBox(s, kCheckTable); }},
        {"binder", 3000, 612, [](GSettingsSession& s) { return new GBinderCheckBox(s, kCheckTable); }},
        {"duplex unit", 7000, 308, [](GSettingsSession& s) { return new GDuplexUnitCheckBox(s, kDuplexTable); }},
    };
    for (const Case& c : cases)
        for (std::int16_t stored : {1, 2}) {
            // The value 2 tells "equal to 1" apart from "not zero": the box starts unchecked, so a
            // click stores 1, while from 1 the click stores 0.
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(stored));
            openWith({{c.key, stored}});
            const int id = c.templateId == 7000 ? 7023 : 3027;
            runPage(c.templateId, c.make(*session), [&](winshim::DialogDriver& d) {
                EXPECT_EQ(d.checked(id), stored == 1 ? BST_CHECKED : BST_UNCHECKED) << "only 1 checks the box";
                // A failed ASSERT leaves just this lambda, so the remaining cases still run.
                ASSERT_TRUE(d.click(id));
                EXPECT_EQ(value(c.key), stored == 1 ? 0 : 1);
            });
        }

    {
        // Settings from a printer without a stapler have no stapling key:
        // off, and checking the box adds it on.
        SCOPED_TRACE("stapling absent");
        openWith({});
        removeSetting(278);
        // Makes sure the key is really gone; otherwise the unchecked box below could come from a
        // stored 0.
        ASSERT_EQ(session->settingsAccessor().findValueAttribute(278), nullptr);
        runPage(3000, new GStaplingCheckBox(*session, kCheckTable), [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.checked(3027), static_cast<UINT>(BST_UNCHECKED));
            ASSERT_TRUE(d.click(3027));
            EXPECT_EQ(value(278), 1);
            // The second click stores 0 under the key which the first click added; it does not
            // take the key away again.
            ASSERT_TRUE(d.click(3027));
            EXPECT_EQ(value(278), 0);
        });
    }

    for (bool shown : {true, false}) {
        openWith({{278, 1}});
        runPage(3000, new GHideableCheckBox(new VisibleFlagBinding(*session, shown), kCheckTable),
                [&](winshim::DialogDriver& d) {
                    EXPECT_EQ(d.visible(3027), shown);
                    // The check state is compared just for the shown box; for the hidden one
                    // visibility is all that counts.
                    if (shown) {
                        EXPECT_EQ(d.checked(3027), static_cast<UINT>(BST_CHECKED));
                    }
                });
    }
}

TEST_F(ScaleOutputPaperTest, RadioPairOverTheResolutionType)
{
    struct Case {
        std::int16_t resolution;
        std::int16_t stored;
        bool firstChecked;
    };
    // The first button is checked for the stored value 4 at 600 dpi alone. A 3 falls to the second
    // button just as 0 does, and so does a 4 at 1200 dpi.
    const Case cases[] = {{600, 4, true}, {600, 0, false}, {600, 3, false}, {1200, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.resolution) + " dpi, " + std::to_string(c.stored));
        openWith({{250, c.stored}}, c.resolution);
        runPage(9000, new GRadioPairControl(*session, kRadioTable), [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.checked(9014) == BST_CHECKED, c.firstChecked);
            EXPECT_EQ(d.checked(9015) == BST_CHECKED, !c.firstChecked);
            // Clicking stores 4 or 0 whatever was checked before, also at 1200 dpi, where the
            // stored 4 was shown as the second button.
            ASSERT_TRUE(d.click(9014));
            EXPECT_EQ(value(250), 4);
            ASSERT_TRUE(d.click(9015));
            EXPECT_EQ(value(250), 0);
        });
    }
}

TEST_F(ScaleOutputPaperTest, FitScale)
{
    struct Case {
        // The four inputs go to settings 260, 272, 270 and 271 in this order. The reverse case,
        // Letter onto 39, gives min(1200 / 850, 1800 / 1100) = 1.41, hence 141. Without fit, or
        // with a document of no size, 100 is expected.
        std::int16_t document, output, other, fit;
        std::int16_t scale;
    };
    // Large 39 is 12 x 18 in, Letter 8.5 x 11: min(850 / 1200, 1100 / 1800) = 61 %.
    const Case cases[] = {
        {39, 1, 1, 1, 61}, {1, 39, 1, 1, 141}, {39, 1, 1, 0, 100}, {60, 1, 1, 1, 100}, {39, 77, 1, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.document) + " onto " + std::to_string(c.output));
        // The stored percent 80 equals none of the expected results, so a binding that merely
        // returned it would fail in each case.
        openWith({{260, c.document}, {272, c.output}, {270, c.other}, {271, c.fit}, {269, 80}});
        if (c.document == 60) {
            // The medium has to be found, so that the 100 comes from its missing size and not from
            // a failed lookup.
            ASSERT_NE(session->capabilitiesAccessor().findMediaAt(60, 0, 600), nullptr) << "a medium of no size";
        }
        GScaleBinding binding(*session);
        EXPECT_EQ(binding.fitScale(), c.scale);
        // The control gets a second binding of its own, made with new; the one on the stack serves
        // the direct call to fitScale(). Both have to agree.
        runPage(6000, new GScrollNumberControl(new GScaleBinding(*session), kScaleTable), [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.text(6021), number(c.scale));
        });
    }
    // Not scaled onto another paper: the stored percent.
    openWith({{260, 39}, {272, 1}, {270, 0}, {271, 1}, {269, 80}});
    runPage(6000, new GScrollNumberControl(new GScaleBinding(*session), kScaleTable),
            [&](winshim::DialogDriver& d) { EXPECT_EQ(d.text(6021), u"80"); });
}

TEST_F(ScaleOutputPaperTest, ScrollAndTypeTheScale)
{
    struct Case {
        std::int16_t from;
        int code;
        // Matters for the two thumb codes; the other codes work from the stored value and pass 0
        // here.
        int position;
        std::int16_t to;
    };
    // A page step is 10. Page and thumb results above 390 jump to 400: 385 + 10 = 395 becomes 400,
    // and 391 becomes 400, while 390 stays. The thumb cannot be dragged past 391, so without the
    // jump dragging would never reach the maximum. At the lower end 30 - 10 = 20 is held to 25.
    const Case cases[] = {
        {385, SB_PAGEDOWN, 0, 400},      // 395 is above 390: the maximum
        {375, SB_PAGEDOWN, 0, 385},      {100, SB_PAGEUP, 0, 90},          {30, SB_PAGEUP, 0, 25},
        {100, SB_LINEDOWN, 0, 101},      {395, SB_LINEDOWN, 0, 396}, // line steps are not adjusted
        {100, SB_LINEUP, 0, 99},         {25, SB_LINEUP, 0, 25},
        {100, SB_THUMBPOSITION, 391, 400}, {100, SB_THUMBTRACK, 390, 390}, {100, SB_ENDSCROLL, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " code " + std::to_string(c.code));
        openWith({{269, c.from}});
        runPage(6000, new GScrollNumberControl(new GScaleBinding(*session), kScaleTable), [&](winshim::DialogDriver& d) {
            ASSERT_TRUE(d.scroll(6023, c.code, c.position));
            // The setting, the number field and the scroll bar have to agree after one message,
            // while the page is still open.
            EXPECT_EQ(value(269), c.to);
            EXPECT_EQ(d.text(6021), number(c.to));
            // A scroll bar's position stops at maximum - page + 1.
            EXPECT_EQ(d.position(6023), std::min<int>(c.to, 400 - 10 + 1));
        });
    }

    openWith({{269, 100}});
    runPage(6000, new GScrollNumberControl(new GScaleBinding(*session), kScaleTable), [&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.position(6023), 100);
        // Typed: held to 25-400 and said, or kept and said when no whole number.
        struct Typed {
            const char16_t* text;
            std::int16_t scale;
            const char16_t* notice; // null: none
        };
        // The rows run in one page and build on each other: "abc" stays 400 because "999" left 400
        // behind, and "12.5" keeps the 400 of the row before it. The eleven digits exceed 32 bits
        // and must still end at the maximum, not wrap or keep the 25 of "-1". Reordering rows
        // changes the expected values.
        const Typed typed[] = {
            {u"150", 150, nullptr},
            {u"999", 400, u"The scale in per cent must lie between 25 and 400; it is set to 400."},
            {u"abc", 400, u"The scale in per cent takes a whole number between 25 and 400; it stays 400."},
            {u"0", 25, u"The scale in per cent must lie between 25 and 400; it is set to 25."},
            {u"1000", 400, u"The scale in per cent must lie between 25 and 400; it is set to 400."},
            {u"-1", 25, u"The scale in per cent must lie between 25 and 400; it is set to 25."},
            {u"99999999999", 400, u"The scale in per cent must lie between 25 and 400; it is set to 400."},
            {u"12.5", 400, u"The scale in per cent takes a whole number between 25 and 400; it stays 400."},
        };
        for (const Typed& t : typed) {
            // Narrows each UTF-16 unit to a char for the trace, which is fine for the ASCII texts
            // of the table.
            SCOPED_TRACE(std::string(t.text, t.text + std::char_traits<char16_t>::length(t.text)));
            // The list of message boxes grows over the rows, so each row counts just what it
            // added.
            const std::size_t before = winshim::ui::messageBoxes().size();
            ASSERT_TRUE(d.type(6021, t.text));
            // The typed text is judged once the field has been left, so the checks follow this
            // step.
            ASSERT_TRUE(d.leave(6021));
            EXPECT_EQ(value(269), t.scale);
            EXPECT_EQ(d.text(6021), number(t.scale));
            const auto boxes = winshim::ui::messageBoxes();
            // An ASSERT, so that back() below is not reached when no box was added.
            ASSERT_EQ(boxes.size() - before, t.notice ? 1u : 0u);
            if (t.notice) {
                EXPECT_EQ(boxes.back().text, t.notice);
            }
        }
    });
}

TEST_F(ScaleOutputPaperTest, OutputPaperStoresAtOnce)
{
    // Document paper 39 differs from the stored output paper 1, so the list check below can tell
    // which of the two an unchecked group shows.
    openWith({{260, 39}, {270, 0}, {271, 0}, {272, 1}, {915, 0}});
    runPage(6000, new GOutputPaperControl(*session, kOutputTable), [&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.text(6024), u"Print document on");
        EXPECT_EQ(d.checked(6024), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_FALSE(d.enabled(6033));
        EXPECT_FALSE(d.enabled(6034));
        EXPECT_EQ(d.itemData(6033)[static_cast<std::size_t>(d.selection(6033))], 39) << "the document's paper";

        ASSERT_TRUE(d.click(6024));
        EXPECT_EQ(value(270), 1);
        EXPECT_TRUE(d.enabled(6033));
        EXPECT_TRUE(d.enabled(6034));
        // The list is searched by paper code, as the position of a paper depends on how the list
        // was filled.
        const int letter = indexOfData(d, 6033, 1);
        ASSERT_GE(letter, 0);
        ASSERT_TRUE(d.select(6033, letter));
        EXPECT_EQ(value(272), 1);
        EXPECT_EQ(value(270), 1);
        EXPECT_EQ(value(271), 0);
        ASSERT_TRUE(d.click(6034));
        EXPECT_EQ(value(271), 1);
        const int legal = indexOfData(d, 6033, 6);
        ASSERT_TRUE(d.select(6033, legal));
        EXPECT_EQ(value(272), 6);
        // Choosing another paper must not switch off the fit flag that the click before it stored.
        EXPECT_EQ(value(271), 1);

        // Unchecked, the fit box is disabled and keeps its value.
        ASSERT_TRUE(d.click(6024));
        EXPECT_EQ(value(270), 0);
        EXPECT_FALSE(d.enabled(6034));
        EXPECT_EQ(value(271), 1);
    });

    struct Case {
        std::int16_t v915, paper, state;
        bool shown, firstEnabled;
    };
    // With 915 at 1 the box is locked for papers 39 and 21 but free for paper 1. With 915 at 0 the
    // state decides, and 0 leaves the box free, 1 shows it disabled and 2 hides it together with
    // the list.
    const Case cases[] = {{1, 39, 0, true, false}, {1, 21, 0, true, false}, {1, 1, 0, true, true},
                          {0, 39, 0, true, true},  {0, 1, 1, true, false},  {0, 1, 2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.v915) + " paper " + std::to_string(c.paper) + " state " + std::to_string(c.state));
        openWith({{260, c.paper}, {270, 0}, {915, c.v915}});
        // Stored after openWith(), which makes the session, and before the control is built, so
        // that the page starts with this state.
        session->uiStateAccessor().ensureValue(0x40000031, c.state);
        runPage(6000, new GOutputPaperControl(*session, kOutputTable), [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.visible(6024), c.shown);
            EXPECT_EQ(d.visible(6033), c.shown);
            if (c.shown) {
                EXPECT_EQ(d.enabled(6024), c.firstEnabled);
            }
        });
    }
}

} // namespace
