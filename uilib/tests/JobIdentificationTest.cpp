// Job storage on page 4000 and the job-identification sub-dialog 11000:
// the name and PIN filters, the radios over mode and device option, the
// defaults, and what the typed values become.

#include "DevicePageSupport.h"

#include "GJobIdentification.h"
#include "GOutputBin.h"

#include "GState.h"
#include "GValueAttribute.h"
#include "PclXlChecker.h"
#include "TempDir.h"

#include "winshim/control.h"
#include "winshim/dialogdriver.h"
#include "winshim/snapshot.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

namespace {

using namespace devicetest;

// Splits each test into two steps: openJob prepares the session, runIdentification plays a script
// in a new dialog over it. What the dialog stored can still be read from the session afterwards.
class JobIdentificationTest : public DevicePageTest {
protected:
    /// A session whose job settings hold the identification strings.
    void openJob(std::vector<std::pair<std::uint32_t, std::int16_t>> values, const std::string& job = "",
                 const std::string& user = "", const std::string& pin = "")
    {
        // The session has to be open before the strings are set, since they are stored in it. Key
        // 282 is the job name, 440 the user name and 284 the PIN.
        open(papertest::paperPrinter(), papertest::paperJob(std::move(values)));
        setString(282, job);
        setString(440, user);
        setString(284, pin);
    }
    void runIdentification(const std::function<void(winshim::DialogDriver&)>& script)
    {
        // The dialog belongs to this function and is gone when it returns, so the window can be
        // examined only inside the script.
        std::unique_ptr<GSubDialog> dialog(GJobStorageButton::makeSubDialog(*session, 0));
        run(*dialog, script);
    }
};

TEST_F(JobIdentificationTest, NameAndPinFilters)
{
    struct Case {
        const char16_t* in;
        bool flag;
        const char16_t* out;
        bool changed;
    };
    // The name is cut at the first character that is not allowed, and nothing after it survives:
    // "Q3", a line break and a PJL command leave "Q3". Twenty letters are cut to 16. The flag asks
    // for the default, which is applied after the cut, so a lone quote first becomes empty and
    // then UNTITLED.
    const Case names[] = {{u"abc\"def", false, u"ABC", true},
                          {u"abcdefghijklmnopqrst", false, u"ABCDEFGHIJKLMNOP", true},
                          {u"AB\tCD", false, u"AB", true},
                          {u"Q3\r\n@PJL SET X", false, u"Q3", true},
                          {u"caf\u00e9", false, u"CAF", true},
                          {u"READY 1", false, u"READY 1", false},
                          {u"", true, u"UNTITLED", true},
                          {u"\"", true, u"UNTITLED", true},
                          {u"", false, u"", false}};
    // The answer says whether the text was changed, which is why "READY 1" and an empty name
    // without the flag give false.
    for (const Case& c : names) {
        RWWString text(c.in);
        EXPECT_EQ(filterJobName(text, c.flag), c.changed) << RWWString(c.in).toMultiByte().data();
        EXPECT_EQ(text, RWWString(c.out));
    }
    // A PIN is treated differently from a name: unwanted characters are dropped and the digits
    // behind them kept. "1a2" becomes "12", and with the flag it is padded on the left to "0012".
    // More than four digits are cut to the first four.
    const Case pins[] = {{u"1a2", false, u"12", true},    {u"1a2", true, u"0012", true},
                         {u"7", true, u"0007", true},     {u"123456", false, u"1234", true},
                         {u"", true, u"0000", true},      {u"4321", true, u"4321", false},
                         {u"x-9", false, u"9", true}};
    for (const Case& c : pins) {
        RWWString text(c.in);
        EXPECT_EQ(filterPin(text, c.flag), c.changed) << RWWString(c.in).toMultiByte().data();
        EXPECT_EQ(text, RWWString(c.out));
    }
}

TEST_F(JobIdentificationTest, RadiosOverModeAndDeviceOption)
{
    struct Case {
        std::int16_t mode, option;
        int checked; // item id, 0: none
        bool extraShown;
        bool pinEnabled;
        std::u16string description;
    };
    // Modes 1 and 3 have their radios, 11013 and 11006, only with the device option; without it
    // the radios are hidden and none is checked, though the description still names the mode. Mode
    // 4 always enables the PIN, mode 3 only with the option. An unknown mode such as 9 shows the
    // radio and description of mode 0.
    const Case cases[] = {
        {0, 0, 11003, false, false, u"Jobs print at once."},
        {0, 1, 11003, true, false, u"Jobs print at once."},
        {1, 0, 0, false, false, u"A quick copy is kept in the printer."},
        {1, 1, 11013, true, false, u"A quick copy is kept in the printer."},
        {2, 0, 11005, false, false, u"One copy prints; the rest wait."},
        {2, 1, 11005, true, false, u"One copy prints; the rest wait."},
        {3, 0, 0, false, false, u"The job is stored in the printer."},
        {3, 1, 11006, true, true, u"The job is stored in the printer."},
        {4, 0, 11007, false, true, u"The job prints when the PIN is entered."},
        {4, 1, 11007, true, true, u"The job prints when the PIN is entered."},
        {9, 1, 11003, true, false, u"Jobs print at once."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " x " + std::to_string(c.option));
        // Key 290 is 1 in every row, so it does not explain differences between them, and all
        // three strings are filled so that no default comes into play.
        openJob({{287, c.mode}, {239, c.option}, {290, 1}}, "JOB", "ANN", "1234");
        runIdentification([&](winshim::DialogDriver& d) {
            for (int id : {11003, 11013, 11005, 11006, 11007})
                EXPECT_EQ(d.checked(id), id == c.checked ? 1u : 0u) << id;
            EXPECT_EQ(d.visible(11006), c.extraShown);
            EXPECT_EQ(d.visible(11013), c.extraShown);
            EXPECT_EQ(d.visible(11004), c.extraShown);
            EXPECT_EQ(d.enabled(11011), c.pinEnabled);
            // The name field depends on the mode alone: it is disabled in mode 0 and enabled in
            // every other row, including mode 9.
            EXPECT_EQ(d.enabled(11009), c.mode != 0);
            EXPECT_EQ(d.text(11012), c.description);
        });
    }
}

// A capability 238 selects the second set of descriptions.
TEST_F(JobIdentificationTest, SecondSetOfDescriptions)
{
    for (const auto& row : {std::pair<std::int16_t, std::u16string>{0, u"Jobs print at once (2)."},
                            {3, u"Stored job (2)."}, {4, u"Private job (2)."}}) {
        openJob({{287, row.first}, {239, 1}}, "JOB", "ANN", "1234");
        ASSERT_NE(session->capabilities(), nullptr);
        // The capability is added after the session is open and before the dialog is made, so that
        // the dialog finds it when it chooses its texts.
        session->capabilities()->append(new GValueAttribute(1, 238));
        runIdentification([&](winshim::DialogDriver& d) { EXPECT_EQ(d.text(11012), row.second); });
    }
}

// The defaults fill empty fields once a mode holds jobs; a user name longer
// than the 17-character buffer gives the default name.
TEST_F(JobIdentificationTest, DefaultsAndALongUserName)
{
    // Seventeen characters need room for 18 with the terminator, one more than the buffer holds.
    // The sixteen-character name further down just fits and is used in upper case.
    ASSERT_TRUE(winshim::setSystemValue("System", "UserName", "seventeen-chars-x"));
    openJob({{287, 2}});
    runIdentification([&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.text(11009), u"UNTITLED");
        EXPECT_EQ(d.text(11018), u"UNTITLED");
        EXPECT_EQ(d.text(11011), u"0000");
        ASSERT_TRUE(d.click(1));
    });
    // Read after the dialog has closed: OK has written the default name into the session, not
    // merely shown it.
    EXPECT_EQ(wideText(440), u"UNTITLED");

    for (const auto& row : {std::pair<const char*, std::u16string>{"jo.smith", u"JO.SMITH"},
                            {"sixteen-chars-xy", u"SIXTEEN-CHARS-XY"}}) {
        ASSERT_TRUE(winshim::setSystemValue("System", "UserName", row.first));
        openJob({{287, 2}});
        runIdentification([&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.text(11018), row.second);
            ASSERT_TRUE(d.click(1));
        });
        EXPECT_EQ(wideText(440), row.second);
    }

    // Off: nothing is filled; choosing a hold mode stores the edits as they
    // are, filtered with their default.
    openJob({{287, 0}});
    // The system's user name is still the sixteen-character one. Choosing a hold mode inside the
    // dialog does not fetch it: the empty edit goes through the filter and becomes UNTITLED.
    runIdentification([&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.text(11018), u"");
        EXPECT_FALSE(d.enabled(11018));
        ASSERT_TRUE(d.click(11005));
        // The mode reaches the session with the click on the radio, before OK is pressed.
        EXPECT_EQ(value(287), 2);
        EXPECT_TRUE(d.enabled(11018));
        EXPECT_EQ(d.text(11018), u"UNTITLED");
        EXPECT_EQ(d.text(11011), u"0000");
        ASSERT_TRUE(d.click(1));
    });
    EXPECT_EQ(wideText(440), u"UNTITLED");
}

// Typing: upper case at once, a quote cuts, a single PIN digit is padded
// on leaving; the dialog as the user sees it after the script.
TEST_F(JobIdentificationTest, TypedValuesAndPicture)
{
    openJob({{287, 0}, {239, 1}});
    runIdentification([&](winshim::DialogDriver& d) {
        // Mode 4 is chosen first because the name fields and the PIN are disabled while the mode
        // is 0.
        ASSERT_TRUE(d.click(11007));
        ASSERT_TRUE(d.focus(11018));
        ASSERT_TRUE(d.type(11018, u"ann lee"));
        EXPECT_EQ(d.text(11018), u"ANN LEE");
        ASSERT_TRUE(d.leave(11018));
        ASSERT_TRUE(d.focus(11009));
        // The quote and what follows it disappear, but the blank before it stays, and it is stored
        // with the name.
        ASSERT_TRUE(d.type(11009, u"q3 \"report"));
        EXPECT_EQ(d.text(11009), u"Q3 ");
        ASSERT_TRUE(d.leave(11009));
        ASSERT_TRUE(d.focus(11011));
        ASSERT_TRUE(d.type(11011, u"7"));
        ASSERT_TRUE(d.leave(11011));
        EXPECT_EQ(d.text(11011), u"0007");
        // Puts the focus on a fixed item before the picture is taken, so the focus marks are the
        // same in each run.
        ASSERT_TRUE(d.focus(11009));
        EXPECT_TRUE(papertest::matchesPaperGolden(*winshim::ui::snapshot(d.window()), "job_identification_11000"));
        ASSERT_TRUE(d.click(1));
    });
    EXPECT_EQ(value(287), 4);
    EXPECT_EQ(wideText(440), u"ANN LEE");
    EXPECT_EQ(wideText(282), u"Q3 ");
    EXPECT_EQ(wideText(284), u"0007");
}

TEST_F(JobIdentificationTest, StorageGroupOnPage4000)
{
    // The row of zeros ends the table. Being static, the table outlives the controls that are
    // given its address.
    static const GControlTableEntry table[] = {{4017, 0}, {4018, 410}, {4019, 411}, {0, 0}};
    struct Case {
        std::int16_t canHold;
        std::int16_t allow; // -1 absent
        bool shown, buttonEnabled;
    };
    // Value 520 decides whether the group is shown at all. Value 579 acts on the button alone: 0
    // disables it, while 1 or a missing value leaves it enabled.
    const Case cases[] = {{0, -1, false, false}, {1, -1, true, true}, {1, 1, true, true}, {1, 0, true, false},
                          {0, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.canHold) + " " + std::to_string(c.allow));
        std::vector<std::pair<std::uint32_t, std::int16_t>> values{{520, c.canHold}};
        // A value of -1 adds no entry, so the row tests a missing setting and not a stored -1.
        if (c.allow >= 0)
            values.emplace_back(579, c.allow);
        open(papertest::paperPrinter(), papertest::paperJob(values));
        GSubDialog page(4000, *session, 0, 0xFFFF);
        // No sub-dialog is given because the script looks at the button without pressing it.
        page.addControl(new GJobStorageButton(*session, nullptr, table));
        run(page, [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.visible(4018), c.shown);
            EXPECT_EQ(d.visible(4019), c.shown);
            // The list entry and the button's state are checked only for a visible group; for a
            // hidden one the rows state nothing about them.
            if (c.shown) {
                EXPECT_EQ(d.items(4018), (std::vector<std::u16string>{u"Job storage"}));
                EXPECT_EQ(d.enabled(4019), c.buttonEnabled);
            }
        });
    }
}

} // namespace

namespace {

using namespace devicetest;

/// The document settings the job header reads, copied out of the session.
GState* jobState(GSettingsSession& session)
{
    auto* state = new GState(246);
    // Copies are appended because the originals stay part of the session's own settings. A key
    // that the session lacks is left out. As the copies hold the values of this moment, the state
    // has to be built anew after each change.
    for (std::uint32_t key : {240u, 282u, 284u, 287u, 290u, 440u})
        if (GObject* found = session.documentSettings()->findByKey(key))
            state->append(found->deepCopy());
    return state;
}

// Collects each PJL command up to its line break. The next search starts at that line break, so a
// second "@PJL" inside a quoted value belongs to the line already found. The last part of the
// held-job test relies on this when it compares line counts.
std::vector<std::string> pjlLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = bytes.find("@PJL", at)) != std::string::npos) {
        const std::size_t end = bytes.find("\r\n", at);
        // Without a closing line break, end is npos: the substring runs to the end of the bytes,
        // and the next search finds nothing and ends the loop.
        lines.push_back(bytes.substr(at, end - at));
        at = end;
    }
    return lines;
}

class HeldJobTest : public DevicePageTest {};

// Held-job settings typed into 11000 and a processing entry chosen on page
// 4000 reach the printer's job header, filtered, around a sound PCL XL job.
TEST_F(HeldJobTest, SettingsTypedReachTheJobHeader)
{
    // The other output devices are removed so that the one added next is the only candidate;
    // string 316 below carries its name.
    drvtest::PrinterDescription printer = withoutOutputDevices(papertest::paperPrinter());
    printer.devices.push_back(outputDevice("TALLMERE 700", true, {1, 24}));
    open(printer, papertest::paperJob({{213, 1}, {248, 3}, {287, 0}, {239, 1}, {290, 0}}));
    for (std::uint32_t key : {240u, 282u, 284u, 316u, 440u})
        setString(key, key == 316 ? "TALLMERE 700" : "");

    std::unique_ptr<GSubDialog> identification(GJobStorageButton::makeSubDialog(*session, 0));
    run(*identification, [&](winshim::DialogDriver& d) {
        // The order matters: 11006 chooses storing, and 11004 then turns on the PIN, which value
        // 290 has off at the start. The PIN can be typed only after both.
        ASSERT_TRUE(d.click(11006));
        ASSERT_TRUE(d.click(11004));
        ASSERT_TRUE(d.type(11018, u"ann \"x"));
        ASSERT_TRUE(d.leave(11018));
        ASSERT_TRUE(d.type(11009, u"payroll\tq3"));
        ASSERT_TRUE(d.leave(11009));
        // The letter is dropped and the rest padded on leaving: "4a2" becomes "42" and then
        // "0042", the key expected in the header.
        ASSERT_TRUE(d.type(11011, u"4a2"));
        ASSERT_TRUE(d.leave(11011));
        ASSERT_TRUE(d.click(1));
    });
    static const GControlTableEntry bins[] = {{4009, 0}, {4021, 0}, {4022, 402}, {4023, 0}, {4024, 0}, {0, 0}};
    GSubDialog page(4000, *session, 0, 0xFFFF);
    page.addControl(new GOutputBinControl(*session, bins));
    // Index 1 is the second entry of the list; the header line for processing is expected to come
    // from this choice.
    run(page, [&](winshim::DialogDriver& d) { ASSERT_TRUE(d.select(4024, 1)); });

    drvtest::TempDir out("heldjob");
    bool ok = false;
    // The job is printed after both dialogs have ended, because jobState copies what the session
    // holds at that moment.
    const std::string bytes = drvtest::printOnePageJob(*paper->printer(), jobState(*session), u"Report",
                                                       out.path(), ok);
    EXPECT_TRUE(ok);
    const std::vector<std::string> lines = pjlLines(bytes);
    // Whole lines are compared, so the blank after "=0" and the blank inside "ANN " are part of
    // what is expected.
    for (const char* expected :
         {"@PJL SET OUTBINPROCESS =0 ", "@PJL SET HOLD=STORE", "@PJL SET HOLDTYPE=PRIVATE",
          "@PJL SET HOLDKEY=\"0042\"", "@PJL SET USERNAME=\"ANN \"", "@PJL SET JOBNAME=\"PAYROLL\""})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << bytes;
    EXPECT_NE(bytes.find("@PJL SET OUTBINPROCESS =0 \r\n"), std::string::npos);
    // The checker gets a view of the same bytes, not a copy, so the string has to live until the
    // call returns.
    EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));

    // Settings that did not pass the dialog (a stored job name with a quote
    // and a PJL line in it) add no line to the header: the name keeps its
    // text, without the quote and the line break.
    const std::size_t before = lines.size();
    // Setting the string directly goes around filterJobName, so the code that writes the header
    // has to deal with the quote and the line break itself.
    setString(282, "a\"b\r\n@PJL SET EVIL=1");
    const std::string hostile = drvtest::printOnePageJob(*paper->printer(), jobState(*session), u"Report",
                                                         out.path(), ok);
    // The count alone shows that no line was added: the command text that remains inside the name
    // is not counted, as it lies within a line already found.
    EXPECT_EQ(pjlLines(hostile).size(), before) << hostile;
    EXPECT_EQ(hostile.find("\n@PJL SET EVIL"), std::string::npos);
    // The quote has become an apostrophe and the line break is gone, so the rest of the text stays
    // inside the quoted name.
    EXPECT_NE(hostile.find("@PJL SET JOBNAME=\"a'b@PJL SET EVIL=1\""), std::string::npos) << hostile;
}

} // namespace

namespace {

using namespace devicetest;

class StorageButtonTest : public DevicePageTest {};

// The button runs sub-dialog 11000 with undo: Cancel takes back what was
// chosen in it, OK keeps it.
TEST_F(StorageButtonTest, OpensTheIdentificationDialogWithUndo)
{
    // Value 520 is 1 and 579 is absent, the combination in which the group is shown and its button
    // enabled.
    open(papertest::paperPrinter(), papertest::paperJob({{520, 1}, {287, 0}, {239, 1}}));
    setString(282, "");
    setString(440, "");
    setString(284, "");
    GSubDialog page(4000, *session, 0, 0xFFFF);
    // The sub-dialog is made once and given to the button, and both clicks below open this same
    // one.
    page.addControl(new GJobStorageButton(*session, GJobStorageButton::makeSubDialog(*session, 0),
                                          GJobStorageButton::table4000));
    // The scripts are registered before the page runs, because a click on the button does not
    // return until the sub-dialog has closed. They are used in the order of registration: the
    // first click meets Cancel, the second OK.
    winshim::ui::onModal(11000, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.click(11013));
        // The choice is already in the session while the dialog is open, so Cancel has to put the
        // old value back; the page script checks for 0 after the first click.
        EXPECT_EQ(value(287), 1);
        ASSERT_TRUE(d.click(2));
    });
    winshim::ui::onModal(11000, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.click(11005));
        ASSERT_TRUE(d.click(1));
    });
    run(page, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.click(4019));
        EXPECT_EQ(value(287), 0);
        ASSERT_TRUE(d.click(4019));
        EXPECT_EQ(value(287), 2);
    });
    EXPECT_EQ(value(287), 2);
    // The name was empty at the start. Choosing a hold mode filled in the default, and OK kept it.
    EXPECT_EQ(wideText(282), u"UNTITLED");
}

} // namespace
