// The device settings page 7000 and its sub-dialog 7500: the output device
// and its side effects, the collation options, mass-storage fonts, the
// decimal spin edit, the dependent check boxes and the printer query.

#include "DevicePageSupport.h"

#include "GDeviceControls.h"
#include "GDeviceSettings.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"

#include "GAttributeComposite.h"
#include "GMassStorage.h"
#include "GStringAttribute.h"

#include "winshim/dialogdriver.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace devicetest;

// Each table pairs a dialog item with a second number and ends in a {0, 0} row, so a new item has
// to go in before that row.
const GControlTableEntry kDeviceTable[] = {{7033, 602}, {7036, 603}, {7035, 603}, {0, 0}};
const GControlTableEntry k310Table[] = {{7024, 609}, {0, 0}};
const GControlTableEntry k451Table[] = {{7062, 307}, {0, 0}};
const GControlTableEntry kSpinTable[] = {{7041, 608}, {7042, 608}, {0, 0}};
const GControlTableEntry kPairTable[] = {{7046, 610}, {7061, 617}, {0, 0}};
const GControlTableEntry kUpdateTable[] = {{7052, 605}, {0, 0}};

class DeviceSettingsTest : public DevicePageTest {
protected:
    // Puts one control on a page of the given template and drives it through run(), which is
    // modal, so the script has finished when this returns. A test must call open() first, because
    // the session is dereferenced here. The page is a local: a control that a test keeps a pointer
    // to, such as duplexUnit further down, is used inside the script only.
    void runPage(std::uint16_t templateId, GOptionControl* control,
                 const std::function<void(winshim::DialogDriver&)>& script)
    {
        GSubDialog page(templateId, *session, 0, 0xFFFF);
        page.addControl(control);
        run(page, script);
    }
    // A running total for the current host. Opening a page can add to it, so a test that wants the
    // effect of one click takes the count inside the script and compares.
    std::size_t refreshes() const { return paper->configurationsApplied.size(); }
};

// Starts from settings that differ from what R6218 will need in each value checked later: mode 2,
// bin 8, 278 at 1, a filled name list and a bin state of 3. Each reset is therefore visible as a
// change.
TEST_F(DeviceSettingsTest, OutputDeviceChangeAndItsSideEffects)
{
    drvtest::PrinterDescription printer = withoutOutputDevices(papertest::paperPrinter());
    printer.devices.push_back(outputDevice("Standard", false, {1}));
    printer.devices.push_back(outputDevice("R6217", true, {1, 4, 5}, {2, 1}));
    printer.devices.push_back(outputDevice("R6218", true, {1}, {1}));
    // The pairs are setting keys and their values. Bin 8 is in none of the three devices' bin
    // lists, which lets the check after opening prove that a mere display does not correct it.
    open(printer, papertest::paperJob({{213, 2}, {248, 8}, {278, 1}, {313, 0}}));
    setString(316, "R6217");
    // The composite is handed to the settings as a pointer and read again after the device change.
    // The check below thus sees this very list emptied, not a new one put in its place.
    auto* names = new GAttributeComposite(314);
    names->append(new GStringAttribute("ANNA", 0));
    session->documentSettings()->append(names);
    session->uiStateAccessor().setValue(SettingKey::binState, 3);

    runPage(7000, new GOutputDeviceControl(*session, kDeviceTable), [&](winshim::DialogDriver& d) {
        // Opening refreshes the configuration once and changes nothing else.
        EXPECT_EQ(refreshes(), 1u);
        EXPECT_EQ(value(248), 8);
        // Only the optional devices are listed, after "None"; "Standard" is not. With 316 naming
        // R6217 the selection is position 1.
        EXPECT_EQ(d.items(7033), (std::vector<std::u16string>{u"None", u"R6217 mailbox", u"R6218 stapler"}));
        EXPECT_EQ(d.itemData(7033), (std::vector<LONG>{0, 1, 2}));
        EXPECT_EQ(d.selection(7033), 1);
        // R6217 has the modes 2 and 1, but only one text appears: modeTextId(2) names a text,
        // while modeTextId(1) is 0. The list is enabled all the same, so its state does not follow
        // the number of texts shown.
        EXPECT_EQ(d.items(7035), (std::vector<std::u16string>{u"Mailbox"}));
        EXPECT_TRUE(d.enabled(7035));

        // R6218 has bin 1 and mode 1 alone, so the old bin 8 and mode 2 cannot stay: 248 and 213
        // both become 1. 278, the bin state and the name list are cleared in the same step, with a
        // single refresh.
        ASSERT_TRUE(d.select(7033, 2));
        EXPECT_EQ(refreshes(), 2u);
        EXPECT_EQ(text(316), "R6218");
        EXPECT_EQ(value(213), 1);
        EXPECT_EQ(value(248), 1);
        EXPECT_EQ(value(278), 0);
        // Preset to -1, so that a read which leaves the variable alone cannot pass for the
        // expected 0.
        std::int16_t binState = -1;
        session->uiStateAccessor().getValue(SettingKey::binState, binState);
        EXPECT_EQ(binState, 0);
        EXPECT_EQ(names->entries(), 0u);
        EXPECT_FALSE(d.enabled(7035)); // one mode

        // The same device again: only the refresh.
        session->settingsAccessor().setValue(248, 4);
        // The bin was just set to 4, which R6218 does not list. Had choosing the same device run
        // the side effects again, 248 would be back at 1.
        ASSERT_TRUE(d.select(7033, 2));
        EXPECT_EQ(refreshes(), 3u);
        EXPECT_EQ(value(248), 4);
    });

    // The binding works on the session the dialog left behind, where R6218 with its single mode 1
    // is still chosen. That is why mode 2 is turned down, with neither a refresh nor a write to
    // 213.
    GOutputDeviceBinding binding(*session);
    EXPECT_EQ(GOutputDeviceBinding::modeTextId(2), 11155);
    EXPECT_EQ(GOutputDeviceBinding::modeTextId(1), 0);
    // A mode the device does not have changes nothing.
    const std::size_t before = refreshes();
    binding.setMode(2);
    EXPECT_EQ(refreshes(), before);
    EXPECT_EQ(value(213), 1);
}

TEST_F(DeviceSettingsTest, ADeviceChosenOnSettingsThatNameNoneIsKept)
{
    // Settings of a printer shipped without its optional output device
    // carry neither the device's name nor its mode.
    drvtest::PrinterDescription printer = withoutOutputDevices(papertest::paperPrinter());
    printer.devices.push_back(outputDevice("R6218", true, {24}, {1}));
    open(printer, papertest::paperJob({}));
    // Both settings are taken out after open(), which builds the settings in the first place. The
    // assertion on named() makes sure the name is really gone before the page is shown.
    removeSetting(316);
    removeSetting(213);
    auto* group = dynamic_cast<GAttributeComposite*>(session->documentSettings()->findByKey(365));
    ASSERT_NE(group, nullptr);
    // Looks for the attribute itself instead of comparing text, because the test has to tell a
    // missing name from one that is present.
    const auto named = [&] { return session->settingsAccessor().findStringAttribute(316) != nullptr; };
    ASSERT_FALSE(named());
    runPage(7000, new GOutputDeviceControl(*session, kDeviceTable), [&](winshim::DialogDriver& d) {
        EXPECT_FALSE(named()) << "opening names nothing";
        EXPECT_EQ(d.selection(7033), 0);
        // Choosing a device has to create the name attribute, not just overwrite one. If the name
        // could not be stored, the selection would have nothing to rest on, so it is read back
        // straight after the click.
        ASSERT_TRUE(d.select(7033, 1));
        EXPECT_EQ(d.selection(7033), 1);
        EXPECT_EQ(value(213), 1);
        // In the device group, where the configuration takes it from.
        RWCString name;
        // Reads through an accessor that starts at group 365. text() takes no group, so it could
        // not show that the new name was placed there.
        GSettingsAccessor(*session, group).getString(316, name);
        EXPECT_EQ(std::string(name.data()), "R6218");
        ASSERT_TRUE(d.select(7033, 0));
        EXPECT_EQ(text(316), "");
    });
}

TEST_F(DeviceSettingsTest, CollationFollows925And451Follows310)
{
    struct Case {
        std::int16_t v925;
        bool enabled;
        std::int16_t after310;
    };
    // 31 and 32 lie on either side of the limit. Below it the box is disabled and opening the page
    // alone sets 310 and 292 to 0, though the job asked for collation; from 32 on both keep their
    // 1. The script clicks nothing, so the zeros come from loading.
    for (const Case& c : {Case{16, false, 0}, Case{31, false, 0}, Case{32, true, 1}}) {
        SCOPED_TRACE(c.v925);
        auto job = papertest::paperJob({{925, c.v925}});
        job.collate = 1;
        job.deviceCollates = 1;
        job.forceDeviceCopies = 1;
        open(papertest::paperPrinter(), job);
        runPage(7000, new GValue310CheckBox(*session, k310Table), [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.enabled(7024), c.enabled);
            EXPECT_EQ(value(310), c.after310);
            EXPECT_EQ(value(292), c.after310);
        });
        // Uses the same session as the page before and depends on the 310 that page left there.
        // Run in the other order, the two low cases would still find the job's own 310.
        runPage(7500, new GValue451CheckBox(*session, k451Table), [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.enabled(7062), c.after310 == 1);
            EXPECT_EQ(d.checked(7062), c.after310 == 1 ? 1u : 0u);
        });
    }
    // Storing the collation writes 292 with it.
    open(papertest::paperPrinter(), papertest::paperJob({{925, 40}}));
    // 925 is 40, above the limit, so the box can be clicked. One click has to write both settings,
    // since the two are kept equal throughout this test.
    runPage(7000, new GValue310CheckBox(*session, k310Table), [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.click(7024));
        EXPECT_EQ(value(310), 1);
        EXPECT_EQ(value(292), 1);
    });
}

// 317 starts at 1, so the first write of 0 is a real change. Device 7 gets a font path before the
// binding is made and is the only one expected to come back on.
TEST_F(DeviceSettingsTest, MassStorageSwitchesTheFontDevices)
{
    open(papertest::paperPrinter(), papertest::paperJob({{317, 1}}));
    GDriverInstance* printer = session->host();
    ASSERT_NE(printer, nullptr);
    ASSERT_EQ(setMassStorageFontPath(printer, 7, RWWString(u"qvmsd007.dat")), 1);
    GMassStorageBinding binding(*session);
    // Sums up the state in one string: a letter for each of the devices 6 to 9, x for disabled and
    // o for enabled, then whether there are fonts. "xoxx fonts" means that device 7 alone is on.
    auto dump = [&] {
        std::string out;
        for (int device = 6; device <= 9; ++device)
            out += isMassStorageDeviceDisabled(printer, device) != 0 ? 'x' : 'o';
        return out + (hasMassStorageFonts(printer) != 0 ? " fonts" : " none");
    };
    binding.setValue(0);
    EXPECT_EQ(value(317), 0);
    // Only the four letters are compared here; whether fonts are still reported while every device
    // is off is left open.
    EXPECT_EQ(dump().substr(0, 4), "xxxx");
    binding.setValue(1);
    EXPECT_EQ(value(317), 1);
    EXPECT_EQ(dump(), "xoxx fonts");
    // Writing the value it has applies nothing.
    binding.setValue(1);
    EXPECT_EQ(dump(), "xoxx fonts");
}

TEST_F(DeviceSettingsTest, DecimalSpinEdit)
{
    // Values are whole hundredths. 414 becomes 4,14; 5 is padded to 0.05; the sign of -114 stands
    // before the whole part. The separator is an argument and does not come from the locale here.
    EXPECT_EQ(GDecimalSpinControl::format(414, ','), RWCString("4,14"));
    EXPECT_EQ(GDecimalSpinControl::format(5, '.'), RWCString("0.05"));
    EXPECT_EQ(GDecimalSpinControl::format(-114, ','), RWCString("-1,14"));
    using R = GNumberField::Reading;
    // Reading tells how the text was taken, kept is the value that results. Both are needed: "20"
    // and "20,01" end at 2000 alike, but only the second is reported as clamped.
    struct Case {
        const char* text;
        R reading;
        std::int32_t kept;
    };
    // Outside the range is held to it; what is no number keeps the 4,14 there was.
    const Case cases[] = {{"4,14", R::taken, 414},      {" 10,625 ", R::taken, 1063}, {"20", R::taken, 2000},
                          {"1", R::taken, 100},         {"1061,1", R::clamped, 2000}, {"20,01", R::clamped, 2000},
                          {"0,99", R::clamped, 100},    {"-5", R::clamped, 100},      {"99999999999", R::clamped, 2000},
                          {"abc", R::refused, 414},     {"1e30", R::refused, 414},    {"nan", R::refused, 414},
                          {"4.14", R::refused, 414},    {"5,5,5", R::refused, 414},   {"", R::refused, 414},
                          {",", R::refused, 414}};
    for (const Case& c : cases) {
        // The limits are 100 and 2000 and the previous value is 414. " 10,625 " loses its blanks
        // and 1062.5 hundredths round up to 1063; "0,99" is 99 and is raised to 100. "4.14" is
        // refused because the separator is a comma, and "1e30" and "nan" are refused although C
        // number parsing would accept them.
        const GNumberField::Result r = GDecimalSpinControl::parse(RWCString(c.text), ',', 100, 2000, 414);
        EXPECT_EQ(r.reading, c.reading) << c.text;
        EXPECT_EQ(r.value, c.kept) << c.text;
    }

    // The comma has to be in place before the page opens, since the page takes no separator from
    // the test and its text is expected as "10,00".
    setLocale(",", "1");
    drvtest::PrinterDescription printer = papertest::paperPrinter();
    // The limits are in hundredths as well, 1,00 to 20,00. The field shows the 1000 of setting 307
    // and not the 500 given as the printer's memory.
    printer.memoryMinimum = 100;
    printer.memoryMaximum = 2000;
    printer.memory = 500;
    open(printer, papertest::paperJob({{307, 1000}, {239, 0}}));
    runPage(7500, new GDecimalSpinControl(*session, kSpinTable), [&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.text(7041), u"10,00");
        // The text is judged when the focus leaves the field: 4,14 lies within the limits, so 307
        // becomes 414 without a message.
        ASSERT_TRUE(d.type(7041, u"4,14"));
        ASSERT_TRUE(d.leave(7041));
        EXPECT_EQ(value(307), 414);
        EXPECT_EQ(d.text(7041), u"4,14");
        EXPECT_TRUE(winshim::ui::messageBoxes().empty());
        // Too much memory is held to the most, and said; letters keep what was.
        ASSERT_TRUE(d.type(7041, u"99"));
        // 99 is read as 9900 and held to 2000. The "abc" that follows keeps the value of that
        // moment, now 2000 and no longer 414. Each of the two raises its own message, hence two
        // boxes in this order.
        ASSERT_TRUE(d.leave(7041));
        EXPECT_EQ(value(307), 2000);
        EXPECT_EQ(d.text(7041), u"20,00");
        ASSERT_TRUE(d.type(7041, u"abc"));
        ASSERT_TRUE(d.leave(7041));
        EXPECT_EQ(value(307), 2000);
        const auto boxes = winshim::ui::messageBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text,
                  u"The printer memory in megabytes must lie between 1,00 and 20,00; it is set to 20,00.");
        EXPECT_EQ(boxes[1].text,
                  u"The printer memory in megabytes takes a number between 1,00 and 20,00; it stays 20,00.");
        ASSERT_TRUE(d.type(7041, u"20,00"));
        // A step up from the maximum goes round to 100, and a step down from there returns to
        // 2000. The 20,00 typed before it puts the field at the upper end first.
        ASSERT_TRUE(d.spin(7042, 1));
        EXPECT_EQ(value(307), 100); // wraps to the minimum
        ASSERT_TRUE(d.spin(7042, -1));
        EXPECT_EQ(value(307), 2000);
    });
}

// 520 starts at 1 in every row, so the rows that end with 0 prove that opening the page writes it.
// The dependent box is checked when the main box is on or 925 is 32. It is disabled in one row
// only: 519 set, 925 at 16 and the main box off.
TEST_F(DeviceSettingsTest, DependentPairTruthTable)
{
    struct Case {
        std::int16_t v519, v925, main;
        bool enabled;
        bool checked;
        std::int16_t after520;
    };
    const Case cases[] = {
        {0, 16, 0, true, false, 0}, {0, 16, 1, true, true, 1},  {0, 32, 0, true, true, 1},
        {0, 32, 1, true, true, 1},  {1, 16, 0, false, false, 0}, {1, 16, 1, true, true, 1},
        {1, 32, 0, true, true, 1},  {1, 32, 1, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.v519) + " " + std::to_string(c.v925) + " " + std::to_string(c.main));
        // 441 is 1 in all rows, which is what shows the dependent box; the last part of this test
        // covers 441 at 0.
        open(papertest::paperPrinter(),
             papertest::paperJob({{441, 1}, {519, c.v519}, {925, c.v925}, {239, c.main}, {520, 1}, {307, 500}}));
        runPage(7500, new GDependentCheckPair(*session, kPairTable), [&](winshim::DialogDriver& d) {
            EXPECT_TRUE(d.visible(7061));
            EXPECT_EQ(d.checked(7046), c.main == 1 ? 1u : 0u);
            EXPECT_EQ(d.enabled(7061), c.enabled);
            EXPECT_EQ(d.checked(7061), c.checked ? 1u : 0u);
            EXPECT_EQ(value(520), c.after520);
        });
    }

    // Checking the main box checks the dependent one (928 absent); with 519
    // set and 925 low the dependent box then follows its own clicks.
    open(papertest::paperPrinter(), papertest::paperJob({{441, 1}, {519, 1}, {925, 16}, {239, 0}, {520, 0}, {307, 500}}));
    // The second click clears 520 while the main box stays on. The truth table has the box checked
    // for these same values when a page opens, so that rule applies to loading and does not hold
    // the box down afterwards.
    runPage(7500, new GDependentCheckPair(*session, kPairTable), [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.click(7046));
        EXPECT_EQ(value(239), 1);
        EXPECT_EQ(value(307), 500) << "the installed memory is not the hold option's";
        EXPECT_EQ(value(520), 1);
        ASSERT_TRUE(d.click(7061));
        EXPECT_EQ(value(520), 0);
    });

    // Without 441 in the defaults the dependent box is hidden and 520 is
    // never written.
    open(papertest::paperPrinter(), papertest::paperJob({{441, 0}, {519, 0}, {925, 16}, {239, 1}, {520, 1}, {307, 500}}));
    // With a visible dependent box, the values 0, 16 and main off give 520 a 0, as the first row
    // of the table shows. Here 520 keeps its 1 through the opening and the click.
    runPage(7500, new GDependentCheckPair(*session, kPairTable), [&](winshim::DialogDriver& d) {
        EXPECT_FALSE(d.visible(7061));
        ASSERT_TRUE(d.click(7046));
        EXPECT_EQ(value(239), 0);
        EXPECT_EQ(value(307), 500);
        EXPECT_EQ(value(520), 1);
    });
}

// An answer of 0 stays silent, while 8 and 3 have a text each. The status of 1 on the printer
// enables the button; the last part opens the fixture printer as it is and finds the button
// disabled.
TEST_F(DeviceSettingsTest, UpdateFromPrinterAnswers)
{
    struct Case {
        std::uint16_t answer;
        const char16_t* text; // null: no message box
    };
    for (const Case& c : {Case{0, nullptr}, Case{8, u"The printer did not answer."},
                          Case{3, u"The printer could not be queried."}}) {
        SCOPED_TRACE(c.answer);
        drvtest::PrinterDescription printer = papertest::paperPrinter();
        printer.installedOptionsStatus = 1;
        open(printer, papertest::paperJob());
        // Set after open(), so that the answer goes to the host of this case's session. The query
        // count below is 1 in every case for the same reason.
        paper->installedOptionsAnswer = c.answer;
        // Each case counts its own message boxes, so the record has to be empty before the page
        // runs.
        winshim::ui::reset();
        runPage(7000, new GUpdateFromPrinterButton(*session, kUpdateTable), [&](winshim::DialogDriver& d) {
            EXPECT_TRUE(d.enabled(7052));
            ASSERT_TRUE(d.click(7052));
        });
        // One click makes one query, also when the answer is a failure: there is no second
        // attempt.
        EXPECT_EQ(paper->installedOptionQueries.size(), 1u);
        const auto boxes = winshim::ui::messageBoxes();
        if (c.text == nullptr) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.text);
            EXPECT_EQ(boxes[0].caption, u"Paper Size");
            // The mask 0xF0 picks the icon bits out of the message box style, so the buttons are
            // not part of the check.
            EXPECT_EQ(boxes[0].style & 0xF0u, MB_ICONHAND);
        }
    }
    open(papertest::paperPrinter(), papertest::paperJob());
    runPage(7000, new GUpdateFromPrinterButton(*session, kUpdateTable),
            [&](winshim::DialogDriver& d) { EXPECT_FALSE(d.enabled(7052)); });
}

} // namespace

namespace {

using namespace devicetest;

// Adds nothing of its own; it gives these tests a suite name while they share runPage() and
// refreshes().
class DeviceBindingsTest : public DeviceSettingsTest {};

TEST_F(DeviceBindingsTest, CheckBoxFamily)
{
    // Static, because the lambdas in the cases capture nothing and can name a local array only if
    // it has static storage.
    static const GControlTableEntry one[] = {{7046, 0}, {0, 0}};
    static const GControlTableEntry two[] = {{7046, 0}, {7061, 0}, {0, 0}};
    // The control is made by a function since it needs the session, which is opened anew for each
    // case. "297" and "297 off" show that this box stores 1 for checked and 2 for unchecked, where
    // the others use 1 and 0.
    struct Case {
        const char* name;
        std::uint32_t key;
        std::int16_t initial;
        std::function<GOptionControl*(GSettingsSession&)> make;
        bool checkedAtStart;
        std::int16_t afterClick;
        std::size_t refreshes; ///< configuration refreshes after the click
    };
    const Case cases[] = {
        {"accessory flag", 275, 0, [](GSettingsSession& s) { return new GAccessoryFlagCheckBox(s, one); }, false, 1, 1},
        {"918", 918, 1, [](GSettingsSession& s) { return new GValue918CheckBox(s, one); }, true, 0, 1},
        {"duplex unit", 308, 0, [](GSettingsSession& s) { return new GDuplexUnitCheckBox(s, one); }, false, 1, 0},
        {"277", 277, 1, [](GSettingsSession& s) { return new GValue277CheckBox(s, one); }, true, 0, 0},
        {"297", 297, 1, [](GSettingsSession& s) { return new GValue297CheckBox(s, one); }, true, 2, 0},
        {"297 off", 297, 2, [](GSettingsSession& s) { return new GValue297CheckBox(s, one); }, false, 1, 0},
        {"exclusive", 293, 0, [](GSettingsSession& s) { return new GExclusiveOptionCheckBox(s, one); }, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The printer keeps a saved custom size, whose key is none of these.
        drvtest::PrinterDescription printer = papertest::paperPrinter();
        ASSERT_FALSE(printer.customSizes.empty());
        open(printer, papertest::paperJob({{c.key, c.initial}}));
        runPage(7500, c.make(*session), [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.checked(7046), c.checkedAtStart ? 1u : 0u);
            // Taken after the page has opened, so a refresh caused by opening is not counted as
            // the click's.
            const std::size_t before = refreshes();
            ASSERT_TRUE(d.click(7046));
            EXPECT_EQ(value(c.key), c.afterClick);
            EXPECT_EQ(refreshes() - before, c.refreshes);
        });
    }
    // An indeterminate duplex-unit box stores 1, like a checked one.
    open(papertest::paperPrinter(), papertest::paperJob({{308, 0}}));
    GDuplexUnitCheckBox* duplexUnit = new GDuplexUnitCheckBox(*session, one);
    runPage(7500, duplexUnit, [&](winshim::DialogDriver& d) {
        // CheckDlgButton changes the box without sending a click, so store() has to be called by
        // hand. It is also how the third state gets there at all.
        CheckDlgButton(d.window(), 7046, BST_INDETERMINATE);
        duplexUnit->store();
        EXPECT_EQ(value(308), 1);
        CheckDlgButton(d.window(), 7046, BST_UNCHECKED);
        duplexUnit->store();
        EXPECT_EQ(value(308), 0);
    });
    // The pair: the second box for 8, the first otherwise; 8 or 7 stored.
    open(papertest::paperPrinter(), papertest::paperJob({{274, 8}}));
    // 274 at 8 checks the second box. Clicking that box off stores 7, the value of the other side,
    // and not 0.
    runPage(7500, new GValue274CheckBoxPair(*session, two), [&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.checked(7046), 0u);
        EXPECT_EQ(d.checked(7061), 1u);
        ASSERT_TRUE(d.click(7061));
        EXPECT_EQ(value(274), 7);
    });
    // The exclusive option's state is the UI-state value of its rule.
    open(papertest::paperPrinter(), papertest::paperJob({{293, 0}}));
    // Has to be written between open() and the page: the session must exist, and the page reads
    // the state as it opens.
    session->uiStateAccessor().setValue(0x4000004c, 1);
    runPage(7500, new GExclusiveOptionCheckBox(*session, one),
            [&](winshim::DialogDriver& d) { EXPECT_FALSE(d.enabled(7046)); });
}

TEST_F(DeviceBindingsTest, Value239WritesTheValuesThatGoWithIt)
{
    // 307 changes only when 336 and 337 are both present: writing 0 then takes 336 (300) and
    // writing 1 takes 337 (900). With 855 at 1, 310 copies the written value; with 855 at 2 or
    // left out it keeps its own.
    struct Case {
        std::vector<std::pair<std::uint32_t, std::int16_t>> values;
        std::int16_t written;
        std::int16_t v307, v310;
    };
    const Case cases[] = {
        // Without both memories named the installed one (1) stays.
        {{}, 0, 1, 5},
        {{}, 1, 1, 5},
        {{{336, 300}}, 1, 1, 5},
        {{{336, 300}, {337, 900}}, 0, 300, 5},
        {{{336, 300}, {337, 900}}, 1, 900, 5},
        {{{855, 1}}, 1, 1, 1},
        {{{855, 1}}, 0, 1, 0},
        {{{855, 2}}, 0, 1, 5},
    };
    for (const Case& c : cases) {
        auto values = c.values;
        // The starting values are chosen to stand out: 239 at 7, so that writing 0 or 1 is a
        // change either way, and 310 at 5 through deviceCollates, which neither write would
        // produce.
        values.emplace_back(307, 1);
        values.emplace_back(239, 7);
        auto job = papertest::paperJob(values);
        job.deviceCollates = 5;
        open(papertest::paperPrinter(), job);
        GValue239Binding binding(*session);
        binding.setValue(c.written);
        EXPECT_EQ(value(239), c.written);
        EXPECT_EQ(value(307), c.v307);
        EXPECT_EQ(value(310), c.v310);
    }
}

TEST_F(DeviceBindingsTest, InputAccessoryAndItsCode)
{
    static const GControlTableEntry table[] = {{7037, 604}, {0, 0}};
    drvtest::PrinterDescription printer = papertest::paperPrinter();
    // These come on top of whatever devices the fixture printer has, so the test asks for at least
    // three items and searches for positions instead of assuming them.
    for (const char* name : {"R6103", "R6105", "KELDRAN 3-BIN", "R6106"})
        printer.devices.push_back({name, false, true, false, {{"Feeder", 9, 0}}, {1}});
    open(printer, papertest::paperJob({{264, 1}, {258, 2}, {263, 3}}));
    setString(315, "");
    runPage(7000, new GInputAccessoryControl(*session, table), [&](winshim::DialogDriver& d) {
        const auto items = d.items(7037);
        ASSERT_GE(items.size(), 3u);
        EXPECT_EQ(items[0], u"None");
        EXPECT_EQ(std::count(items.begin(), items.end(), u"R6103 tray"), 1);
        EXPECT_EQ(std::count(items.begin(), items.end(), u"KELDRAN 3-bin"), 1);
        // R6105 is pushed like the rest but must not be offered, under any text that contains its
        // name.
        for (const auto& item : items)
            EXPECT_EQ(item.find(u"R6105"), std::u16string::npos);
        const std::size_t before = refreshes();
        const auto at = std::find(items.begin(), items.end(), u"R6103 tray");
        // One selection stores the name, sets 264 to 0 and moves 258 and 263 to 19, with a single
        // refresh for all of it.
        ASSERT_TRUE(d.select(7037, static_cast<INT>(at - items.begin())));
        EXPECT_EQ(text(315), "R6103");
        EXPECT_EQ(value(264), 0);
        EXPECT_EQ(value(258), 19);
        EXPECT_EQ(value(263), 19);
        EXPECT_EQ(refreshes(), before + 1);
    });
    // Reads the name just chosen as a number: R6103 gives 4. Writing 2 stores the name R6102 and
    // also keeps the 2 in the UI state. Writing 3 does not read back as 3 but as 0.
    GInputAccessoryCodeBinding code(*session);
    EXPECT_EQ(code.value(), 4);
    code.setValue(2);
    EXPECT_EQ(text(315), "R6102");
    std::int16_t kept = 0;
    session->uiStateAccessor().getValue(SettingKey::deviceCodeState, kept);
    EXPECT_EQ(kept, 2);
    code.setValue(3);
    EXPECT_EQ(text(315), "");
    EXPECT_EQ(code.value(), 0);
}

} // namespace

namespace {

using namespace devicetest;

class SubDialogButtonTest : public DeviceSettingsTest {};

// The sub-dialog works on the same session as the page that opens it, so 307 changes while it is
// still open. Cancel must therefore restore the old value and not merely drop the typed one.
TEST_F(SubDialogButtonTest, OpensSubDialog7500WithUndo)
{
    static const GControlTableEntry button[] = {{7049, 628}, {0, 0}};
    drvtest::PrinterDescription printer = papertest::paperPrinter();
    printer.memoryMinimum = 100;
    printer.memoryMaximum = 2000;
    open(printer, papertest::paperJob({{307, 1000}, {239, 0}}));
    auto* more = new GSubDialog(7500, *session, 0, 618);
    more->addControl(new GDecimalSpinControl(*session, kSpinTable));
    // The two scripts serve the two openings in the order they are registered, and both must be
    // registered before the page runs. This one leaves with 2, IDCANCEL, after 307 has already
    // become 550.
    winshim::ui::onModal(7500, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.type(7041, u"5.5"));
        ASSERT_TRUE(d.leave(7041));
        EXPECT_EQ(value(307), 550);
        ASSERT_TRUE(d.click(2));
    });
    // Leaves with 1, IDOK, so the 600 stays. The dialog object is the one used for the first
    // opening, which shows that it can be opened again after a cancel.
    winshim::ui::onModal(7500, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.type(7041, u"6"));
        ASSERT_TRUE(d.leave(7041));
        ASSERT_TRUE(d.click(1));
    });
    runPage(7000, new GSubDialogButton(new GEmptyOptionBinding(*session), more, button),
            [&](winshim::DialogDriver& d) {
                EXPECT_TRUE(d.enabled(7049));
                ASSERT_TRUE(d.click(7049));
                // Back at the 1000 from before the first opening, not at the 550 seen inside it.
                EXPECT_EQ(value(307), 1000);
                ASSERT_TRUE(d.click(7049));
                EXPECT_EQ(value(307), 600);
            });
}

} // namespace
