// The output bin of page 4000: bin values and names over the installed
// output devices, the processing switch of the stacking accessories and the
// finishing option buttons.

#include "DevicePageSupport.h"

#include "GOutputBin.h"

#include "GAttributeComposite.h"
#include "GStringAttribute.h"

#include "winshim/dialogdriver.h"

#include <gtest/gtest.h>

namespace {

using namespace devicetest;

// Item 4022 lists the bins and 4024 the processing choices. Only 4022 has a help id other than 0.
const GControlTableEntry kBinTable[] = {{4009, 0}, {4021, 0}, {4022, 402}, {4023, 0}, {4024, 0}, {0, 0}};
// The staple button and the binder button are both tested on this one item, 3029, so each gets a
// page of its own.
const GControlTableEntry kStapleTable[] = {{3029, 306}, {0, 0}};

class OutputBinTest : public DevicePageTest {
protected:
    // Each call builds a new page over the same session, so a second call shows what the settings
    // kept from the first.
    void runBins(const std::function<void(winshim::DialogDriver&)>& script)
    {
        GSubDialog page(4000, *session, 0, 0xFFFF);
        page.addControl(new GOutputBinControl(*session, kBinTable));
        run(page, script);
    }
};

TEST_F(OutputBinTest, BinValuesAndTextIds)
{
    struct Case {
        std::int16_t id;
        const char* accessory;
        std::int16_t value; // 0: not offered
    };
    // Several ids share a value: 2 and 3 give 2, while 24 and 39 give 3. Id 4 depends on the
    // accessory, giving 4 with "TRV-60" and 7 without.
    const Case cases[] = {{1, "", 1},        {2, "", 2},        {3, "", 2},  {4, "TRV-60", 4}, {4, "", 7},
                          {5, "", 8},        {19, "", 22},      {20, "", 4}, {22, "", 4},      {23, "", 0},
                          {24, "", 3},       {39, "", 3},       {40, "", 0}, {0, "", 0},       {-1, "", 0}};
    for (const Case& c : cases) {
        std::int16_t v = 0;
        const bool offered = GOutputBinBinding::binValue(c.id, RWCString(c.accessory), v);
        // A refused id is folded to 0, so the table needs no separate flag and nothing is asserted
        // about what `v` holds after a refusal.
        EXPECT_EQ(offered ? v : 0, c.value) << c.id << " " << c.accessory;
    }
    const RWCString none;
    EXPECT_EQ(GOutputBinBinding::binTextId(1, 0, none, false, false, false), 11200);
    // With 1 as the second argument, ids 2 and 7 share the text 11190; with 2 they get texts of
    // their own, 11201 and 11167.
    EXPECT_EQ(GOutputBinBinding::binTextId(2, 1, none, false, false, false), 11190);
    EXPECT_EQ(GOutputBinBinding::binTextId(2, 2, none, false, false, false), 11201);
    // The accessory name outranks the three flags. Without it the second flag decides before the
    // third, the first alone gives 11164, and with no flag set there is no text, which is 0.
    EXPECT_EQ(GOutputBinBinding::binTextId(4, 0, RWCString("TRV-60"), true, true, true), 11184);
    EXPECT_EQ(GOutputBinBinding::binTextId(4, 0, none, true, true, true), 11162);
    EXPECT_EQ(GOutputBinBinding::binTextId(4, 0, none, true, false, true), 11163);
    EXPECT_EQ(GOutputBinBinding::binTextId(4, 0, none, true, false, false), 11164);
    EXPECT_EQ(GOutputBinBinding::binTextId(4, 0, none, false, false, false), 0);
    EXPECT_EQ(GOutputBinBinding::binTextId(7, 2, none, false, false, false), 11167);
    EXPECT_EQ(GOutputBinBinding::binTextId(7, 1, none, false, false, false), 11190);
    EXPECT_EQ(GOutputBinBinding::binTextId(8, 0, none, false, false, false), 11168);
    EXPECT_EQ(GOutputBinBinding::binTextId(18, 0, none, false, false, false), 11178);
    // Having a value does not mean having a text: id 19 has bin value 22 but text id 0.
    EXPECT_EQ(GOutputBinBinding::binTextId(19, 0, none, false, false, false), 0);
}

// A mailbox in mode 2 names its bins after the user's list and lists them
// last; bins past the end of the list keep their own names.
TEST_F(OutputBinTest, MailboxNamesComeLastAndRunningOutIsSafe)
{
    // The fixture printer's own output devices are removed first, so the list comes from the two
    // devices added here.
    drvtest::PrinterDescription printer = withoutOutputDevices(papertest::paperPrinter());
    printer.devices.push_back(outputDevice("Standard", false, {1, 2}));
    printer.devices.push_back(outputDevice("R6217", true, {4, 5, 6, 7}, {2}));
    open(printer, papertest::paperJob({{213, 2}, {248, 8}}));
    setString(316, "R6217");
    auto* names = new GAttributeComposite(314);
    // Two names for four mailbox bins: values 7 and 8 take them in order, and 9 and 10 fall back
    // to their own names.
    names->append(new GStringAttribute("ANNA", 0));
    names->append(new GStringAttribute("BEN", 0));
    // The names are appended after `open`, which sets up the session whose document settings
    // receive them.
    session->documentSettings()->append(names);

    std::vector<std::int16_t> values;
    std::vector<RWWString> shown;
    GOutputBinBinding binding(*session);
    binding.listBins(values, shown);
    EXPECT_EQ(values, (std::vector<std::int16_t>{1, 7, 8, 9, 10}));
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[1], RWWString(u"ANNA"));
    EXPECT_EQ(shown[2], RWWString(u"BEN"));
    // The fallback names are only required to be present; their wording is not fixed here.
    EXPECT_FALSE(shown[3].isNull());
    EXPECT_FALSE(shown[4].isNull());

    runBins([&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.itemData(4022), (std::vector<LONG>{1, 7, 8, 9, 10}));
        // Setting 248 holds 8, which stands at row 2 of 1, 7, 8, 9, 10. Choosing row 4 then stores
        // 10.
        EXPECT_EQ(d.selection(4022), 2);
        ASSERT_TRUE(d.select(4022, 4));
        EXPECT_EQ(value(248), 10);
    });
}

TEST_F(OutputBinTest, UnknownBinBecomesTheFirst)
{
    drvtest::PrinterDescription printer = withoutOutputDevices(papertest::paperPrinter());
    printer.devices.push_back(outputDevice("Standard", false, {1, 24}));
    // 248 names bin 5, but this printer offers only 1 and 3 (id 24 has value 3), so opening the
    // page must replace it.
    open(printer, papertest::paperJob({{213, 1}, {248, 5}}));
    setString(316, "");
    runBins([&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.itemData(4022), (std::vector<LONG>{1, 3}));
        EXPECT_EQ(d.selection(4022), 0) << "the list shows the bin 248 now names";
    });
    EXPECT_EQ(value(248), 1);
}

TEST_F(OutputBinTest, ProcessingOfTheStackingAccessories)
{
    drvtest::PrinterDescription printer = withoutOutputDevices(papertest::paperPrinter());
    printer.devices.push_back(outputDevice("TALLMERE 700", true, {1, 24}));
    open(printer, papertest::paperJob({{213, 1}, {248, 1}}));
    setString(316, "TALLMERE 700");
    setString(240, "");
    runBins([&](winshim::DialogDriver& d) {
        // Bin 1 has no processing to choose, which leaves the single entry "None" and a disabled
        // list. Moving to bin value 3 adds the second entry and enables it.
        EXPECT_EQ(d.items(4024), (std::vector<std::u16string>{u"None"}));
        EXPECT_FALSE(d.enabled(4024));
        ASSERT_TRUE(d.select(4022, 1));
        EXPECT_EQ(value(248), 3);
        EXPECT_EQ(d.items(4024), (std::vector<std::u16string>{u"None", u"Separate jobs"}));
        EXPECT_TRUE(d.enabled(4024));
        ASSERT_TRUE(d.select(4024, 1));
        // The setting holds the whole PJL line with its line end, and "None" is stored as an empty
        // string.
        EXPECT_EQ(text(240), "@PJL SET OUTBINPROCESS =0 \r\n");
        ASSERT_TRUE(d.select(4024, 0));
        EXPECT_EQ(text(240), "");
        // Chosen again so that the stored text is there for the page opened next.
        ASSERT_TRUE(d.select(4024, 1));
    });
    // Reopened, the stored text selects the second entry.
    runBins([&](winshim::DialogDriver& d) { EXPECT_EQ(d.selection(4024), 1); });
}

TEST_F(OutputBinTest, FinishingButtonsFollowTheAccessory)
{
    struct Case {
        const char* accessory;
        std::int16_t staple;
        std::int16_t binder;
        bool stapleShown, stapleEnabled, binderShown, binderEnabled;
    };
    // The accessory decides which button shows; settings 278 and 612 only decide whether a shown
    // button is enabled. The last row has both settings on and still shows neither.
    const Case cases[] = {{"R6218", 0, 0, true, false, false, false},
                          {"R6218", 1, 1, true, true, false, false},
                          {"R6219", 1, 1, false, false, true, true},
                          {"R6219", 1, 0, false, false, true, false},
                          {"TALLMERE 700", 1, 1, false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accessory);
        open(papertest::paperPrinter(), papertest::paperJob({{278, c.staple}, {612, c.binder}}));
        setString(316, c.accessory);
        GSubDialog page(3000, *session, 0, 0xFFFF);
        page.addControl(new GStapleOptionsButton(new GStapleOptionsButtonBinding(*session), nullptr, kStapleTable));
        run(page, [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.visible(3029), c.stapleShown);
            // The enabled state is compared only for a visible button, since for a hidden one the
            // table's value means nothing.
            if (c.stapleShown) {
                EXPECT_EQ(d.enabled(3029), c.stapleEnabled);
            }
        });
        GSubDialog other(3000, *session, 0, 0xFFFF);
        other.addControl(new GBinderOptionsButton(*session, nullptr, kStapleTable));
        run(other, [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.visible(3029), c.binderShown);
            if (c.binderShown) {
                EXPECT_EQ(d.enabled(3029), c.binderEnabled);
            }
        });
    }
}

} // namespace
