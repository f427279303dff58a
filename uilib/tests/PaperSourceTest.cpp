// Paper sources: the source table over section, alternate switch and back
// cover, named sources, the source list and its notice, the alternate
// source switch and the back-cover radios.

#include "GSettingKeys.h"
#include "PaperPageSupport.h"

#include "GPaperSource.h"
#include "GUiHelpers.h"

#include "winshim/dialogdriver.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <gtest/gtest.h>

namespace {

using namespace papertest;

// A {0, 0} row closes each table. A zero second number alone ends nothing: kBackCoverTable has
// real controls such as 2059 and 2013 with 0 there.
const GControlTableEntry kSourceTable[] = {{2020, 205}, {0, 0}};
const GControlTableEntry kAlternateTable[] = {{2022, 214}, {2023, 214}, {0, 0}};
const GControlTableEntry kBackCoverTable[] = {{2056, 11110003}, {2057, 11110001}, {2058, 11110000}, {2059, 0},
                                              {2060, 0},        {2013, 0},        {2019, 0},        {2017, 0},
                                              {0, 0}};

class PaperSourceTest : public PaperTest {
protected:
    // Sections as the tests use them: 0 is the first pages, 1 the other pages, 2 the back cover.
    // Call it after open(), because it writes into the current session.
    void setSection(std::int16_t section)
    {
        session->uiStateAccessor().setValue(SettingKey::paperSectionState, section);
    }
};

TEST_F(PaperSourceTest, SourceTableOverSectionSwitchAndBackCover)
{
    // section, alternate and cover are the starting state, chosen is what setValue() gets, and the
    // rest is expected afterwards. With cover 1 the choice 4 leaves 921 at 1, the main source;
    // with cover 2 it puts 4 there. A named choice such as 11105 is stored as source 19, with its
    // name in 261 or 262.
    struct Case {
        const char* name;
        std::int16_t section, alternate, cover;
        std::int16_t chosen;
        std::int16_t s258, s263, s921, s931, value;
        const char* s261;
        const char* s262;
    };
    // Start: 258 = 1, 263 = 2, 921 = 5, 931 = 0, 261 = 262 = "Plain".
    const Case cases[] = {
        {"tray, first pages, one source", 0, 0, 0, 3, 3, 3, 5, 3, 3, "Plain", "Plain"},
        {"tray, first pages, own other source", 0, 1, 0, 3, 3, 2, 5, 3, 3, "Plain", "Plain"},
        {"tray, other pages", 1, 1, 0, 3, 1, 3, 5, 0, 3, "Plain", "Plain"},
        {"tray, back cover without its source", 2, 1, 1, 4, 1, 2, 1, 0, 1, "Plain", "Plain"},
        {"tray, back cover with its source", 2, 1, 2, 4, 1, 2, 4, 0, 4, "Plain", "Plain"},
        {"named, first pages, one source", 0, 0, 0, 11105, 19, 19, 5, 11105, 11105, "Transparency", "Transparency"},
        {"named, first pages, own other", 0, 1, 0, 11105, 19, 2, 5, 11105, 11105, "Transparency", "Plain"},
        {"named, other pages", 1, 1, 0, 11105, 1, 19, 5, 0, 11105, "Plain", "Transparency"},
        {"named, back cover: only 923", 2, 1, 2, 11105, 1, 2, 5, 0, 11105, "Plain", "Plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each row, since a row changes the very settings the next one starts
        // from.
        auto job = paperJob({{920, c.cover}, {921, 5}, {923, 0}, {931, 0}});
        job.useLaterSource = c.alternate;
        open(paperPrinter(), job);
        setSection(c.section);
        GPaperSourceBinding binding(*session);
        session->beginChange(nullptr);
        binding.setValue(c.chosen);
        session->endChange();
        EXPECT_EQ(value(258), c.s258);
        EXPECT_EQ(value(263), c.s263);
        EXPECT_EQ(value(921), c.s921);
        EXPECT_EQ(value(931), c.s931);
        // 923 keeps the raw choice in every row, even where the section turns it into another
        // source.
        EXPECT_EQ(value(923), c.chosen);
        EXPECT_EQ(text(261), c.s261);
        EXPECT_EQ(text(262), c.s262);
        // Checked last because value() can itself write 921 in the back cover section. It need not
        // return the choice: the fourth row chooses 4 and reads 1.
        EXPECT_EQ(binding.value(), c.value);
    }
}

// Reading is also a write here: with 920 at 1, value() returns the main source 1 and replaces the
// 5 in 921 with it.
TEST_F(PaperSourceTest, ValueInTheBackCoverSectionWritesTheCoverSource)
{
    open(paperPrinter(), paperJob({{920, 1}, {921, 5}, {923, 0}}));
    setSection(2);
    GPaperSourceBinding binding(*session);
    EXPECT_EQ(binding.state(), 1);
    session->beginChange(nullptr);
    EXPECT_EQ(binding.value(), 1);
    EXPECT_EQ(value(921), 1);
    // isChanged() depends on the section at the moment of the call: false in section 2 and true in
    // section 0, within the same open change.
    EXPECT_FALSE(binding.isChanged());
    setSection(0);
    EXPECT_TRUE(binding.isChanged());
    session->endChange();
    setSection(2);
    // Once 920 is 2 the cover has a source of its own, and state() drops from 1 to 0.
    session->settingsAccessor().setValue(920, 2);
    EXPECT_EQ(binding.state(), 0);
    session->uiStateAccessor().setValue(0x40000052, 1);
    setSection(0);
    EXPECT_EQ(binding.state(), 1);
}

TEST_F(PaperSourceTest, SourceListNamedSourcesNoSelectionAndTheNotice)
{
    drvtest::PrinterDescription printer = paperPrinter();
    // A printer slot numbered 18, so the list mixes the printer's own sources with the named ones.
    printer.devices[0].slots.push_back({"Envelope slot", 18, 0});
    for (const std::int16_t notice : {1, 0}) {
        SCOPED_TRACE(notice);
        // Each pass starts from a reset UI and a new session; the handler for 11535 is registered
        // only in the pass that expects the notice.
        winshim::ui::reset();
        open(printer, paperJob({{922, 1}, {923, 0}, {926, notice}}));
        int notices = 0;
        if (notice == 1)
            winshim::ui::onModal(11535, [&](winshim::DialogDriver& d) {
                ++notices;
                EXPECT_TRUE(d.click(IDOK));
            });
        // Captured by reference and still null when the handler is registered. It must be set
        // before page.run(), where the handler uses it.
        GPaperSourceControl* control = nullptr;
        winshim::ui::onModal(2000, [&](winshim::DialogDriver& d) {
            const auto items = d.items(2020);
            // Four printer sources at 0 to 3, then eleven named ones at 4 to 14. The count is
            // asserted first because the next lines index the list.
            ASSERT_EQ(items.size(), 15u);
            EXPECT_EQ(items[0], u"Tray 1");
            EXPECT_EQ(items[3], u"Envelope slot");
            EXPECT_EQ(items[4], u"Plain");
            EXPECT_EQ(d.itemData(2020)[14], 11112);
            EXPECT_EQ(d.text(2020), u"Tray 1");
            ASSERT_TRUE(d.selectText(2020, u"Tray 2"));
            EXPECT_EQ(value(258), 3); // the second tray is source 3
            ASSERT_TRUE(d.selectText(2020, u"Envelope slot"));
            EXPECT_EQ(value(258), 18);
            ASSERT_TRUE(d.selectText(2020, u"Bond"));
            EXPECT_EQ(value(258), 19);
            EXPECT_EQ(text(261), "Bond");
            EXPECT_EQ(d.text(2020), u"Bond");
            // CB_SETCURSEL sends no change notification, so the control learns nothing of the
            // cleared selection until store() is called. With nothing selected, store() leaves 258
            // at 19 and brings 923 from 0 back to 19.
            SendDlgItemMessageW(d.window(), 2020, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            session->settingsAccessor().setValue(923, 0);
            control->store();
            EXPECT_EQ(value(258), 19);
            EXPECT_EQ(value(923), 19);
            });
        GSubDialog page(2000, *session, 0, 0xFFFF);
        control = new GPaperSourceControl(*session, kSourceTable);
        page.addControl(control);
        page.run(nullptr, 0);
        EXPECT_EQ(notices, notice);
        EXPECT_TRUE(winshim::ui::incidents().empty());
    }
}

TEST_F(PaperSourceTest, AlternateSwitchAndBackCoverRadios)
{
    auto job = paperJob({{920, 0}, {921, 5}});
    job.firstMediaType = "Bond";
    open(paperPrinter(), job);
    // With the switch off the other pages follow the main source at once.
    GAlternateSourceBinding alternate(*session);
    // No setter has been called: building the binding after open() is enough to find 263 and 262
    // equal to the main source and its medium.
    EXPECT_EQ(value(263), 1);
    EXPECT_EQ(text(262), "Bond");
    EXPECT_EQ(alternate.state(), 0);
    setSection(1);
    EXPECT_EQ(alternate.state(), 2);
    // Back to the first pages before the page runs, as the section decides which controls are
    // visible.
    setSection(0);

    winshim::ui::onModal(2000, [&](winshim::DialogDriver& d) {
        EXPECT_EQ(value(921), 1); // the back cover took the main source
        EXPECT_TRUE(d.visible(2022));
        // Outside section 2 the radios 2056 and 2059 are hidden and 2013 is shown; the second half
        // of the test expects the reverse.
        EXPECT_FALSE(d.visible(2056));
        EXPECT_TRUE(d.visible(2013));
        EXPECT_FALSE(d.visible(2059));
        ASSERT_TRUE(d.click(2022));
        EXPECT_EQ(value(264), 1);
        EXPECT_EQ(d.checked(2022), BST_CHECKED);
        // Gives the other pages a source different from the main one, so that the second click
        // visibly returns 263 from 3 to 1.
        session->settingsAccessor().setValue(263, 3);
        ASSERT_TRUE(d.click(2022));
        EXPECT_EQ(value(264), 0);
        EXPECT_EQ(value(263), 1);
    });
    GSubDialog page(2000, *session, 0, 0xFFFF);
    page.addControl(new GAlternateSourceCheckBox(*session, kAlternateTable));
    page.addControl(new GBackCoverControl(*session, kBackCoverTable));
    page.run(nullptr, 0);

    winshim::ui::reset();
    open(paperPrinter(), paperJob({{920, 0}, {921, 5}}));
    // The section belongs to the session just opened, so it is set again after open() and before
    // the controls are built.
    setSection(2);
    winshim::ui::onModal(2000, [&](winshim::DialogDriver& d) {
        EXPECT_TRUE(d.visible(2056));
        EXPECT_EQ(d.checked(2056), BST_CHECKED);
        EXPECT_TRUE(d.visible(2060));
        EXPECT_FALSE(d.visible(2013));
        // The radios map to 920: 2056 stands for 0, 2057 for 1 and 2058 for 2.
        ASSERT_TRUE(d.click(2058));
        EXPECT_EQ(value(920), 2);
        // A cover source of its own, 4, which choosing 2057 must overwrite with the main source 1.
        session->settingsAccessor().setValue(921, 4);
        ASSERT_TRUE(d.click(2057));
        EXPECT_EQ(value(920), 1);
        EXPECT_EQ(value(921), 1);
        EXPECT_EQ(d.checked(2057), BST_CHECKED);
        EXPECT_EQ(d.checked(2058), BST_UNCHECKED);
    });
    GSubDialog coverPage(2000, *session, 0, 0xFFFF);
    coverPage.addControl(new GBackCoverControl(*session, kBackCoverTable));
    coverPage.run(nullptr, 0);
}

} // namespace
