// The watermark page's controls and the edit dialog 5000: New then Cancel,
// the limit, the reserved text, the font fallback, the colour combo box,
// the size and the angle.

#include "DevicePageSupport.h"
#include "GSettingKeys.h"

#include "GRangeAttribute.h"
#include "GUiHelpers.h"
#include "GValueAttribute.h"
#include "GWatermarkControls.h"

#include "winshim/dialogdriver.h"
#include "winshim/snapshot.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

namespace {

using namespace devicetest;
using W = GWatermarkBinding;

// Drives the watermark controls on page 6000 and in the edit dialog 5000, and compares what they
// show with the session's settings. The fixture opens a session with a chosen set of capabilities
// and builds the dialogs; a GWatermarkBinding over the same session lets a test prepare the state
// and read it back. Tests that run dialog 5000 alone call beginEdit first, while the page tests
// reach it through the edit button. Nested dialogs are scripted by a handler set before the click
// that opens them.
const GControlTableEntry kSelectionTable[] = {{6011, 501}, {0, 0}};
const GControlTableEntry kEditTable[] = {{6013, 502}, {0, 0}};
const GControlTableEntry kPictureTable[] = {{6019, 0xFFFFFFFFu}, {0, 0}};
const GControlTableEntry kListTable[] = {{5002, 510}, {5003, 511}, {5004, 512}, {5006, 521}, {0, 0}};
const GControlTableEntry kFontTable[] = {{5012, 515}, {5014, 516}, {5019, 517}, {5027, 523}, {0, 0}};
// The edit field and its spin button share key 518, as both change the one size.
const GControlTableEntry kSizeTable[] = {{5016, 518}, {5017, 518}, {0, 0}};
// 5008, 5009 and 5021 choose the angle mode; 5022 and its spin button 5028 set the free angle.
const GControlTableEntry kAngleTable[] = {{5008, 513}, {5009, 514}, {5021, 519}, {5022, 520}, {5028, 524}, {0, 0}};

/// A string of the resource library (the edit dialog shares 11029, 13600
/// and 13601 with the other pages).
std::u16string resourceString(std::uint16_t id)
{
    // Expected texts come from the resource library, so a reworded string there does not break the
    // comparisons.
    RWWString s;
    loadResourceString(id, s);
    return std::u16string(s.data(), s.length());
}

std::string str(const RWCString& s)
{
    // Built from pointer and length, so the bytes are copied unconverted; the code page test
    // compares face names byte for byte.
    return std::string(s.data(), s.length());
}

std::vector<std::string> strs(const std::vector<RWCString>& v)
{
    std::vector<std::string> out;
    for (const RWCString& s : v)
        out.push_back(str(s));
    return out;
}

class WatermarkControlsTest : public DevicePageTest {
protected:
    void SetUp() override
    {
        DevicePageTest::SetUp();
        // Each family has a name, a type and a charset. Type 4 stands for TrueType, so Roman with
        // type 1 must not turn up in the face list, and Symbol brings charset 2 with it.
        winshim::ui::setFontFamilies({{u"Courier New", 4, 0}, {u"Arial", 4, 0}, {u"Roman", 1, 0}, {u"Symbol", 4, 2}});
    }

    /// Sizes 8-300 points; coloured watermarks when `colour`: a colour
    /// device (339) that offers the colour setting (294).
    GSettingsSession& openWith(bool colour, std::vector<std::string> names = {})
    {
        drvtest::JobSettingsDescription job = papertest::paperJob();
        job.namedEntries = std::move(names);
        open(papertest::paperPrinter(), job);
        // The size tests rely on these bounds; one of them takes key 391 out again to see what
        // holds without it.
        session->capabilities()->append(new GRangeAttribute(8, 300, 1, 48, 391));
        // Old values are removed before the new ones are appended, so that each key is there once.
        // The removed attribute belongs to the caller, and deleting null does no harm where the
        // key was absent.
        for (const std::uint32_t key : {339u, 294u})
            delete session->capabilities()->removeByKey(key);
        session->capabilities()->append(new GValueAttribute(colour ? 1 : 0, 339));
        session->capabilities()->append(new GValueAttribute(colour ? 1 : 0, 294));
        return *session;
    }

    /// Dialog 5000 with all its controls.
    GSubDialog* editDialog()
    {
        // Returned as a bare pointer: runDialog puts it in a unique_ptr, while runPage hands it to
        // the edit button. The controls are handed to the dialog in the same way.
        auto* dialog = new GSubDialog(5000, *session, 1, 522);
        dialog->addControl(new GWatermarkListControl(*session, kListTable));
        dialog->addControl(new GWatermarkFontControl(*session, kFontTable));
        dialog->addControl(new GWatermarkSizeControl(*session, kSizeTable));
        dialog->addControl(new GWatermarkAngleControl(*session, kAngleTable));
        return dialog;
    }

    /// Page 6000 with the selection, the edit button over dialog 5000 and the picture.
    void runPage(const std::function<void(winshim::DialogDriver&)>& script)
    {
        // The edit dialog is built along with the page but opens just when a script clicks 6013. A
        // script must therefore register its handler for 5000 before that click, because the click
        // returns after the dialog has closed.
        GSubDialog page(6000, *session, 0, 0xFFFF);
        page.addControl(new GWatermarkSelectionControl(*session, kSelectionTable));
        page.addControl(new GWatermarkEditButton(*session, editDialog(), kEditTable));
        page.addControl(new GPictureControl(*session, kPictureTable));
        run(page, script);
    }

    /// Dialog 5000 alone, over the edit state as the test left it.
    void runDialog(const std::function<void(winshim::DialogDriver&)>& script)
    {
        std::unique_ptr<GSubDialog> dialog(editDialog());
        run(*dialog, script);
    }
};

// Goes through the edit dialog three times on one page: cancelled with nothing selected, cancelled
// with Draft selected, and closed with OK. The state each round leaves is the start of the next.
TEST_F(WatermarkControlsTest, NewThenCancelLeavesTheListAndTheSelection)
{
    openWith(false);
    W watermarks(*session);
    // An ASSERT that fails inside a script returns from that lambda alone, so the rest of the test
    // still runs and may report follow-on failures.
    runPage([&](winshim::DialogDriver& page) {
        EXPECT_EQ(page.items(6011), (std::vector<std::u16string>{u"<none>"}));
        std::vector<std::string> before;
        winshim::ui::onModal(5000, [&](winshim::DialogDriver& d) {
            EXPECT_EQ(session->undoFrames(), 0u) << "the edit dialog runs without an undo frame";
            before = strs(watermarks.definitionNames());
            ASSERT_TRUE(d.selectText(5002, u"Draft"));
            EXPECT_EQ(d.text(5006), u"Draft");
            ASSERT_TRUE(d.click(5003));
            EXPECT_EQ(d.text(5006), resourceString(11029));
            EXPECT_EQ(d.items(5002).back(), resourceString(11029));
            // New appends its definition and selects it, so the selection is the last index.
            EXPECT_EQ(d.selection(5002), static_cast<INT>(d.items(5002).size()) - 1);
            ASSERT_TRUE(d.click(2));
        });
        ASSERT_TRUE(page.click(6013));
        // Cancel has to drop the definition New added but keep the default ones: Draft can be
        // chosen on the page right after this.
        EXPECT_EQ(strs(watermarks.definitionNames()), before);
        EXPECT_EQ(str(watermarks.selectedName()), "") << "nothing was selected before";
        EXPECT_EQ(page.items(6011).front(), u"<none>");
        EXPECT_EQ(page.selection(6011), 0);

        // Chosen on the page, Draft stays selected through New and Cancel.
        ASSERT_TRUE(page.selectText(6011, u"Draft"));
        EXPECT_EQ(str(watermarks.selectedName()), "Draft");
        winshim::ui::onModal(5000, [&](winshim::DialogDriver& d) {
            EXPECT_EQ(d.items(5002)[static_cast<std::size_t>(d.selection(5002))], u"Draft");
            ASSERT_TRUE(d.click(5003));
            // Unlike the first round the new definition is also renamed, so Cancel has to discard
            // typed text along with the entry.
            ASSERT_TRUE(d.type(5006, u"Secret plans"));
            ASSERT_TRUE(d.click(2));
        });
        ASSERT_TRUE(page.click(6013));
        EXPECT_EQ(strs(watermarks.definitionNames()), before);
        EXPECT_EQ(str(watermarks.selectedName()), "Draft");
        // The edit state must return to unchanged as well; otherwise the cancelled definition
        // would still count as a pending change.
        EXPECT_EQ(watermarks.editState(), W::existingUnchanged);

        // With OK the typed definition is committed and selected.
        winshim::ui::onModal(5000, [&](winshim::DialogDriver& d) {
            ASSERT_TRUE(d.click(5003));
            ASSERT_TRUE(d.type(5006, u"Secret plans"));
            ASSERT_TRUE(d.click(1));
        });
        ASSERT_TRUE(page.click(6013));
        EXPECT_EQ(str(watermarks.selectedName()), "Secret plans");
        EXPECT_EQ(page.items(6011).back(), u"Secret plans");
        EXPECT_EQ(page.selection(6011), static_cast<INT>(page.items(6011).size()) - 1);
    });
}

// A definition changed in the dialog keeps its place in the list, while it
// is edited and once committed: the list never reorders itself.
TEST_F(WatermarkControlsTest, AChangedDefinitionKeepsItsPlace)
{
    openWith(false);
    W watermarks(*session);
    watermarks.beginEdit(); // the default definitions
    runPage([&](winshim::DialogDriver& page) {
        ASSERT_TRUE(page.selectText(6011, u"Draft"));
        std::vector<std::u16string> shown;
        winshim::ui::onModal(5000, [&](winshim::DialogDriver& d) {
            // The place is checked while typing and again after OK: Draft stands at index 2 and
            // its changed name must stay there in the dialog, in the definitions and in the page's
            // list.
            shown = d.items(5002);
            ASSERT_EQ(shown, (std::vector<std::u16string>{u"<none>", u"Confidential", u"Draft", u"Top Secret"}));
            ASSERT_TRUE(d.type(5006, u"Draft copy"));
            EXPECT_EQ(d.items(5002),
                      (std::vector<std::u16string>{u"<none>", u"Confidential", u"Draft copy", u"Top Secret"}));
            EXPECT_EQ(d.selection(5002), 2);
            ASSERT_TRUE(d.click(IDOK));
        });
        ASSERT_TRUE(page.click(6013));
        EXPECT_EQ(strs(watermarks.definitionNames()),
                  (std::vector<std::string>{"", "Confidential", "Draft copy", "Top Secret"}));
        EXPECT_EQ(page.items(6011), (std::vector<std::u16string>{u"<none>", u"Confidential", u"Draft copy", u"Top Secret"}));
        EXPECT_EQ(str(watermarks.selectedName()), "Draft copy");
    });
}

TEST_F(WatermarkControlsTest, LimitDisablesNew)
{
    std::vector<std::string> names;
    // 31 definitions are a count at which New is disabled; with 30 it is enabled again, as the end
    // of the test shows.
    for (int i = 1; i <= 31; ++i)
        names.push_back("Mark " + std::to_string(i));
    openWith(false, names);
    W watermarks(*session);
    watermarks.beginEdit();
    runDialog([&](winshim::DialogDriver& d) {
        EXPECT_FALSE(d.enabled(5003));
        EXPECT_FALSE(d.enabled(5004));
        EXPECT_FALSE(d.enabled(5006)) << "nothing selected";
        // Selecting an entry enables Delete and the text field but leaves New disabled, since New
        // depends on the count and not on the selection.
        ASSERT_TRUE(d.selectText(5002, u"Mark 3"));
        EXPECT_FALSE(d.enabled(5003));
        EXPECT_TRUE(d.enabled(5004));
        EXPECT_TRUE(d.enabled(5006));
        // Deleting one (confirmed) makes room again.
        winshim::ui::answerNextMessageBox(IDOK);
        ASSERT_TRUE(d.click(5004));
        const auto box = winshim::ui::messageBoxes().back();
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
        EXPECT_EQ(box.text, resourceString(13600));
        EXPECT_EQ(watermarks.definitionNames().size(), 30u);
        EXPECT_TRUE(d.enabled(5003));
    });
}

TEST_F(WatermarkControlsTest, ReservedTextIsRefused)
{
    openWith(false);
    W watermarks(*session);
    // The selection comes before beginEdit, so that the edit starts on Draft. With nothing
    // selected the text field would be disabled, as the limit test shows.
    watermarks.select("Draft");
    watermarks.beginEdit();
    runDialog([&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.type(5006, u"<none>"));
        const auto box = winshim::ui::messageBoxes().back();
        EXPECT_EQ(box.text, u"This text is reserved. Type another text.");
        EXPECT_EQ(box.caption, resourceString(13601));
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        // A refused text leaves both the definition and the edit state as they were, so the
        // attempt does not count as a change.
        EXPECT_EQ(str(watermarks.text()), "Draft");
        EXPECT_EQ(watermarks.editState(), W::existingUnchanged);
        // An accepted text reaches the definition and the list entry as it is typed, without
        // leaving the field.
        ASSERT_TRUE(d.type(5006, u"Draft copy"));
        EXPECT_EQ(str(watermarks.text()), "Draft copy");
        EXPECT_EQ(watermarks.editState(), W::existingChanged);
        EXPECT_EQ(d.items(5002)[static_cast<std::size_t>(d.selection(5002))], u"Draft copy");
    });
}

TEST_F(WatermarkControlsTest, FaceFallsBackToArialThenTheFirstFamily)
{
    struct Case {
        std::vector<winshim::ui::FontFamily> families;
        const char* face;
        std::int16_t charset;
    };
    // In the second case Arial is absent and Roman is not TrueType, so the choice falls on Symbol,
    // the first TrueType family, and not on Courier New. The charset follows the face and becomes
    // 2.
    const Case cases[] = {
        {{{u"Courier New", 4, 0}, {u"Arial", 4, 0}, {u"Roman", 1, 0}}, "Arial", 0},
        {{{u"Roman", 1, 0}, {u"Symbol", 4, 2}, {u"Courier New", 4, 0}}, "Symbol", 2},
        // No face to fall back on: the definition keeps its own (-1: the
        // charset unchanged).
        {{{u"Roman", 1, 0}}, "Not Installed", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        winshim::ui::setFontFamilies(c.families);
        openWith(false);
        W watermarks(*session);
        watermarks.select("Draft");
        watermarks.beginEdit();
        watermarks.setFace("Not Installed");
        // Read before the dialog runs, for the case where no family fits and the charset must come
        // out as it went in.
        const std::int16_t charset = watermarks.charset();
        runDialog([&](winshim::DialogDriver& d) {
            for (const std::u16string& face : d.items(5012))
                EXPECT_NE(face, u"Roman") << "TrueType families only";
            EXPECT_EQ(str(watermarks.face()), c.face);
            EXPECT_EQ(watermarks.charset(), c.charset == -1 ? charset : c.charset);
        });
    }
}

TEST_F(WatermarkControlsTest, FacesKeepTheBytesOfTheirCharactersetsCodePage)
{
    // Shift-JIS and Big5 faces; the process's locale knows neither.
    const std::u16string mincho = u"\uFF2D\uFF33 \u660E\u671D";
    // Nine bytes for five characters: two for each character except the space, which takes one. A
    // conversion through another code page would not give these bytes back.
    const std::string minchoBytes = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";
    const std::u16string mingliu = u"\u7D30\u660E\u9AD4";
    const std::string mingliuBytes = "\xB2\xD3\xA9\xFA\xC5\xE9";
    // 128 and 136 are the Windows charsets for Shift-JIS and Big5. The charset tells which code
    // page turns a face name into its stored bytes.
    winshim::ui::setFontFamilies({{u"Arial", 4, 0}, {mincho, 4, 128}, {mingliu, 4, 136}});
    openWith(false);
    W watermarks(*session);
    watermarks.select("Draft");
    watermarks.beginEdit();
    watermarks.setFace(RWCString(minchoBytes));
    // Face and charset have to be set as a pair: the same bytes read under another charset would
    // name a different face, and the list would not find it.
    watermarks.setCharset(128);
    runDialog([&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.items(5012)[static_cast<std::size_t>(d.selection(5012))], mincho) << "the stored face is found";
        EXPECT_EQ(str(watermarks.face()), minchoBytes) << "and not rewritten";
        EXPECT_EQ(watermarks.charset(), 128);
        // Choosing a face from the other charset must change both values together, with the name
        // stored in Big5.
        ASSERT_TRUE(d.selectText(5012, mingliu.c_str()));
        EXPECT_EQ(str(watermarks.face()), mingliuBytes);
        EXPECT_EQ(watermarks.charset(), 136);
    });
}

TEST_F(WatermarkControlsTest, SizeWithoutTheCapabilitiesRange)
{
    openWith(false);
    delete session->capabilities()->removeByKey(391);
    W watermarks(*session);
    watermarks.select("Draft");
    watermarks.beginEdit();
    // Starts at 9, a value none of the checks below expects, so a size that was never written
    // cannot pass.
    watermarks.setSize(9);
    runDialog([&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.type(5016, u"72"));
        ASSERT_TRUE(d.leave(5016));
        EXPECT_EQ(watermarks.size(), 72) << "a typed size is taken";
        ASSERT_TRUE(d.type(5016, u"0"));
        ASSERT_TRUE(d.leave(5016));
        EXPECT_EQ(watermarks.size(), 8) << "0 points prints nothing: the smallest size instead";
        ASSERT_TRUE(d.type(5016, u"8"));
        ASSERT_TRUE(d.leave(5016));
        ASSERT_TRUE(d.spin(5017, -1));
        EXPECT_EQ(watermarks.size(), 8) << "a step never goes below the smallest size";
        EXPECT_EQ(d.text(5016), u"8");
        ASSERT_TRUE(d.type(5016, u"300"));
        // The typed 300 is taken before the step. Were it ignored, the step would start from 8 and
        // give 9; the result also shows that 300 is the upper bound without the capability.
        ASSERT_TRUE(d.spin(5017, 1));
        EXPECT_EQ(watermarks.size(), 300);
    });
}

// The capability's two readings of a colour device (1 here, 2 in the core
// and the DEVMODE) both give colours, but only where the printer offers the
// colour setting: a monochrome printer that names itself 1 has greys alone.
TEST_F(WatermarkControlsTest, ColouredWatermarksNeedAColourDeviceThatOffersColour)
{
    const struct {
        std::int16_t device, setting;
        bool colours;
    } cases[] = {{1, 1, true}, {2, 1, true}, {1, 0, false}, {2, 0, false}, {0, 1, false}};
    // openWith has just set both keys to 0, so they are replaced here with the values of the case.
    // The binding is made afterwards and judges the new ones. Both must agree: device 2 with
    // setting 1 gives colours, device 0 with setting 1 does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.device) + " " + std::to_string(c.setting));
        openWith(false);
        for (const std::uint32_t key : {339u, 294u})
            delete session->capabilities()->removeByKey(key);
        session->capabilities()->append(new GValueAttribute(c.device, 339));
        session->capabilities()->append(new GValueAttribute(c.setting, 294));
        EXPECT_EQ(W(*session).hasColor(), c.colours);
    }
}

TEST_F(WatermarkControlsTest, ColourComboAndTheDialog)
{
    openWith(false);
    {
        // The inner block ends this binding before openWith runs a second time, so that it is not
        // used with the session set up next.
        W watermarks(*session);
        watermarks.select("Draft");
        watermarks.beginEdit();
        runDialog([&](winshim::DialogDriver& d) {
            // Shades of grey alone: the one entry is shown, not offered.
            EXPECT_EQ(d.items(5027), (std::vector<std::u16string>{u"Grey"}));
            EXPECT_EQ(d.selection(5027), 0);
            EXPECT_FALSE(d.enabled(5027));
            EXPECT_EQ(d.items(5014).size(), 9u);
            EXPECT_EQ(d.items(5019), (std::vector<std::u16string>{u"Regular", u"Bold", u"Italic", u"Bold Italic"}));
        });
    }

    openWith(true);
    W watermarks(*session);
    watermarks.select("Draft");
    watermarks.beginEdit();
    runDialog([&](winshim::DialogDriver& d) {
        // The item data are the colour ids in list order, so index 4 selected below means 11086.
        EXPECT_EQ(d.itemData(5027), (std::vector<LONG>{11067, 11083, 11084, 11085, 11086, 11087, 11088}));
        ASSERT_TRUE(d.select(5027, 4));
        EXPECT_EQ(watermarks.colorId(), 11086);
        ASSERT_TRUE(d.select(5019, 3));
        EXPECT_EQ(watermarks.styleId(), 11064);
        ASSERT_TRUE(d.select(5014, 2));
        EXPECT_EQ(watermarks.shadeId(), 11091);

        // Entry 1 (red) drawn selected: swatch, frame, highlight and text.
        ASSERT_TRUE(d.drawItem(5027, ODA_DRAWENTIRE, ODS_SELECTED, 1));
        // The pixels are read from the window's surface, so the item has to be drawn first.
        const auto item = winshim::ui::windowSurface(d.item(5027));
        ASSERT_NE(item, nullptr);
        const RECT r = d.rect(5027);
        const int w = r.right - r.left;
        EXPECT_EQ(item->colour(3, 4), RGB(255, 0, 0));
        EXPECT_EQ(item->colour(1, 2), RGB(0, 0, 0)) << "the black frame";
        // The swatch takes the left quarter of the item and the highlight starts after it: a width
        // of 60 gives 15, so the sample is taken at x = 16.
        EXPECT_EQ(item->colour((w >> 2) + 1, 1), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_TRUE(papertest::matchesPaperGolden(*item, "watermark_colour_entry"));
        EXPECT_TRUE(papertest::matchesPaperGolden(*winshim::ui::snapshot(d.window()), "watermark_dialog"));
    });
}

TEST_F(WatermarkControlsTest, SizeWithinTheRange)
{
    openWith(false);
    W watermarks(*session);
    watermarks.select("Draft");
    watermarks.beginEdit();
    watermarks.setSize(48);
    runDialog([&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.text(5016), u"48");
        // A size outside 8-300 is held to it and a whole number is needed;
        // either is said, with what is kept.
        struct Case {
            const char16_t* typed;
            std::int16_t size;
            const char16_t* notice; // null: none
        };
        // The cases run in order on one dialog, and a refused text keeps the size before it: "abc"
        // stays at 8 because "7" was raised to 8. Spaces around a number are accepted, trailing
        // letters are not. -65506 cut to 16 bits would be 30, a valid size, so the 8 shows that
        // the range is applied to the full number; 99999999999 does the same beyond 32 bits.
        const Case cases[] = {
            {u"72", 72, nullptr},
            {u" 30 ", 30, nullptr},
            {u"301", 300, u"The watermark size in points must lie between 8 and 300; it is set to 300."},
            {u"7", 8, u"The watermark size in points must lie between 8 and 300; it is set to 8."},
            {u"abc", 8, u"The watermark size in points takes a whole number between 8 and 300; it stays 8."},
            {u"99999999999", 300, u"The watermark size in points must lie between 8 and 300; it is set to 300."},
            {u"-65506", 8, u"The watermark size in points must lie between 8 and 300; it is set to 8."},
            {u" 30pt", 8, u"The watermark size in points takes a whole number between 8 and 300; it stays 8."},
            {u"", 8, u"The watermark size in points takes a whole number between 8 and 300; it stays 8."},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
            // The list of message boxes grows over the whole test, so each case looks at the
            // difference: one box where a notice is expected, otherwise none.
            const std::size_t before = winshim::ui::messageBoxes().size();
            ASSERT_TRUE(d.type(5016, c.typed));
            ASSERT_TRUE(d.leave(5016));
            EXPECT_EQ(watermarks.size(), c.size);
            const std::string shown = std::to_string(c.size);
            EXPECT_EQ(d.text(5016), std::u16string(shown.begin(), shown.end()));
            const auto boxes = winshim::ui::messageBoxes();
            ASSERT_EQ(boxes.size() - before, c.notice ? 1u : 0u);
            if (c.notice) {
                EXPECT_EQ(boxes.back().text, c.notice);
                EXPECT_EQ(boxes.back().style & MB_TYPEMASK, static_cast<UINT>(MB_OK));
            }
        }
        // The spin button works from the typed text though the field was not left: 30 and one step
        // up give 31, and two steps down give 29.
        ASSERT_TRUE(d.type(5016, u"30"));
        ASSERT_TRUE(d.spin(5017, 1));
        EXPECT_EQ(watermarks.size(), 31);
        ASSERT_TRUE(d.spin(5017, -1));
        ASSERT_TRUE(d.spin(5017, -1));
        EXPECT_EQ(watermarks.size(), 29);
        ASSERT_TRUE(d.type(5016, u"300"));
        ASSERT_TRUE(d.spin(5017, 1));
        EXPECT_EQ(watermarks.size(), 300) << "the typed text first, then the step within the range";
        EXPECT_EQ(d.text(5016), u"300");
    });
}

TEST_F(WatermarkControlsTest, AngleModes)
{
    openWith(false);
    W watermarks(*session);
    watermarks.select("Draft");
    watermarks.beginEdit();
    // Mode 4 is the free angle, the one mode here in which the angle field is enabled.
    watermarks.setAngleMode(4);
    watermarks.setAngle(30);
    runDialog([&](winshim::DialogDriver& d) {
        EXPECT_EQ(d.checked(5021), static_cast<UINT>(BST_CHECKED));
        EXPECT_TRUE(d.enabled(5022));
        EXPECT_EQ(d.text(5022), u"30");
        // Leaving the field brings 400 down to 360, in the setting as well as in the shown text.
        // One step down from there gives 359.
        ASSERT_TRUE(d.type(5022, u"400"));
        ASSERT_TRUE(d.leave(5022));
        EXPECT_EQ(watermarks.angleMode(), 4);
        EXPECT_EQ(watermarks.angle(), 360);
        EXPECT_EQ(d.text(5022), u"360");
        ASSERT_TRUE(d.spin(5028, -1));
        EXPECT_EQ(watermarks.angle(), 359);

        // Letter portrait: atan(11 / 8.5) is 52.3 degrees.
        ASSERT_TRUE(d.click(5008));
        // The button sets the mode and works the angle out from the paper, dropping the fraction.
        // The field shows the result but is disabled, as the angle is no longer free.
        EXPECT_EQ(watermarks.angleMode(), 1);
        EXPECT_EQ(watermarks.angle(), 52);
        EXPECT_EQ(d.text(5022), u"52");
        EXPECT_FALSE(d.enabled(5022));
        // Mode 0 is horizontal: the angle returns to 0 and the spin button is disabled along with
        // it.
        ASSERT_TRUE(d.click(5009));
        EXPECT_EQ(watermarks.angleMode(), 0);
        EXPECT_EQ(watermarks.angle(), 0);
        EXPECT_FALSE(d.enabled(5028));
    });
}

TEST_F(WatermarkControlsTest, EditButtonWaitsForAPendingConflict)
{
    openWith(false);
    // Set before the page runs, so that the edit button already finds the pending state when it is
    // first shown.
    session->uiStateAccessor().ensureValue(SettingKey::accessState, 1);
    runPage([&](winshim::DialogDriver& page) {
        EXPECT_FALSE(page.enabled(6013));
        ASSERT_TRUE(page.drawItem(6019));
        const auto picture = winshim::ui::windowSurface(page.item(6019));
        ASSERT_NE(picture, nullptr);
        // The picture is 32 pixels high and centred in its item: a height of 52 gives a top of 10,
        // and the sample is taken in row 12.
        const int top = (page.rect(6019).bottom - page.rect(6019).top - 32) / 2;
        EXPECT_EQ(picture->colour(6, top + 2), RGB(64, 64, 64)) << "the sheet's corner";
    });
}

} // namespace
