// The UI helpers: the resource module's use count, item texts, combo and
// list boxes, paper helpers, bitmap drawing (golden pictures) and the
// version reader on hand-built blocks.

#include "GAttributeComposite.h"
#include "GCustomMediaSize.h"
#include "GEnumAttribute.h"
#include "GListControls.h"
#include "GResourceModule.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"
#include "GVersionInfo.h"
#include "GdiSupport.h"
#include "PageTestSupport.h"
#include "UiTestHost.h"
#include "VersionBlock.h"

#include "winshim/gdi.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace uitest;

// Answers 0 to every message, which tells the dialog manager that nothing was handled. What the
// tests see therefore comes from the helpers and the default dialog handling.
INT_PTR quietProcedure(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

// ---- Resource module ----------------------------------------------------------------------

TEST(ResourceModule, UseCountLoadsOnceAndNeverGoesBelowZero)
{
    uilibTestResourcesLinked();
    // The table below holds absolute counts, so a use left over from an earlier test would shift
    // every row.
    ASSERT_EQ(GResourceModule::useCount(), 0);
    struct Step {
        const char* act; ///< "load", "bad" (a library that does not load) or "release"
        bool answer;
        std::int16_t count;
        bool loaded;
    };
    // The rows run in order against one shared counter, and each depends on the ones before it.
    // After "bad" the count is 1 with nothing loaded; the next load raises it to 2 but answers
    // false, because only a first use loads. Two releases bring it back to 0, and then a load
    // works again.
    const std::vector<Step> steps = {
        {"release", false, 0, false}, // stray: ignored, later loads still load
        {"load", true, 1, true},
        {"load", true, 2, true},
        {"release", false, 1, true},
        {"release", true, 0, false}, // the last use frees the library
        {"release", false, 0, false},
        {"bad", false, 1, false},     // counted all the same
        {"load", false, 2, false},    // not the first use: nothing loads
        {"release", false, 1, false},
        {"release", false, 0, false},
        {"load", true, 1, true},
        {"release", true, 0, false},
    };
    // The row index goes into the trace because the same act appears in several rows and its name
    // would not tell which one failed.
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(i++);
        const std::string act = step.act;
        // Any act other than "release" and "load" falls through to the library name that cannot be
        // loaded, so a misspelt act would count as "bad".
        const bool answer = act == "release" ? GResourceModule::release() != 0
                            : act == "load"  ? GResourceModule::load(u"uilibtestres.dll")
                                             : GResourceModule::load(u"nosuchlibrary.dll");
        EXPECT_EQ(answer, step.answer);
        EXPECT_EQ(GResourceModule::useCount(), step.count);
        EXPECT_EQ(GResourceModule::instance() != nullptr, step.loaded);
    }
}

// Gives each test a dialog made from template 300, whose items 3001 to 3004 are the edit, the
// combo box, the list box and the drawing target used below.
class HelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A test below counts the recorded message boxes from one, so the window shim is reset
        // before anything else happens.
        winshim::ui::reset();
        ASSERT_TRUE(resources.loaded());
        // The dialog is modeless, so the call returns at once and the tests can use the helpers on
        // it without a message loop.
        dialog = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(300), nullptr, &quietProcedure, 0);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, while the module with its template is still held, and only then
        // is the shim reset.
        DestroyWindow(dialog);
        winshim::ui::reset();
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so its hold on the
    // resources outlasts the dialog.
    ResourceUse resources;
    // Null until SetUp has created the window. A fatal failure in SetUp skips the test body but
    // still runs TearDown, which then reads this value.
    HWND dialog = nullptr;
};

// ---- Strings and item texts -----------------------------------------------------------------

int setTextCount = 0;
// The edit's own procedure, saved when the test replaces it. It sits at namespace scope because a
// window procedure gets no extra argument through which a test could pass it.
WNDPROC editProcedure = nullptr;

// Counts the WM_SETTEXT messages and passes every message on to the edit's own procedure. Without
// the forwarding the edit would not store its text, and a later comparison with the current text
// would mean nothing.
LRESULT countingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT)
        ++setTextCount;
    return CallWindowProcW(editProcedure, window, message, wParam, lParam);
}

TEST_F(HelperTest, StringsAndItemTexts)
{
    // Starts filled so that the load has to replace the old text, and the failed load further down
    // has to clear it.
    RWWString text(u"previous");
    // The answer is the length of the text: "Test question" has 13 characters. An id without a
    // string gives 0.
    EXPECT_EQ(loadResourceString(5100, text), 13);
    EXPECT_EQ(text, RWWString(u"Test question"));
    EXPECT_EQ(loadResourceString(4999, text), 0);
    EXPECT_EQ(text.length(), 0u);

    HWND edit = GetDlgItem(dialog, 3001);
    // SetWindowLongPtrW returns the procedure it replaces, and that is the one countingProcedure
    // must forward to. The exchange comes before the first text is set so that no WM_SETTEXT is
    // missed.
    editProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingProcedure)));
    setTextCount = 0;
    setItemTextIfChanged(dialog, 3001, RWWString(u"Draft"));
    EXPECT_EQ(setTextCount, 1);
    setItemTextIfChanged(dialog, 3001, RWWString(u"Draft"));
    EXPECT_EQ(setTextCount, 1) << "the same text is not set again";
    // The comparison is by exact case: "draft" after "Draft" is a change and sends a second
    // WM_SETTEXT.
    setItemTextIfChanged(dialog, 3001, RWWString(u"draft"));
    EXPECT_EQ(setTextCount, 2);
    // An empty text is a change like any other while the edit still holds "draft".
    setItemTextIfChanged(dialog, 3001, RWWString(u""));
    EXPECT_EQ(setTextCount, 3);
    setItemTextIfChanged(dialog, 4444, RWWString(u"x")); // no such item

    // The shim answers IDOK without a user and records the call, so the style can be checked
    // afterwards.
    EXPECT_EQ(showMessageBox(dialog, u"Text", u"Caption", MB_OK | MB_ICONINFORMATION), IDOK);
    ASSERT_EQ(winshim::ui::messageBoxes().size(), 1u);
    EXPECT_EQ(winshim::ui::messageBoxes()[0].style, MB_OK | MB_ICONINFORMATION);
}

// ---- Combo and list boxes -------------------------------------------------------------------

TEST_F(HelperTest, ComboAndListBoxesCompareDataAndTextAsTheyShould)
{
    GComboBox combo;
    EXPECT_EQ(combo.dialog(), nullptr);
    EXPECT_EQ(combo.count(), 0) << "unattached";
    combo.attach(dialog, 3002);
    GListBox list;
    list.attach(dialog, 3003);

    // 0x10005 has 5 in its low 16 bits. That makes it possible to tell a comparison of the whole
    // 32-bit value from one that looks at the low word: a search for 5 must miss this item in the
    // combo box and find it in the list box.
    EXPECT_EQ(combo.addItem(RWWString(u"Draft"), 0x10005), 0);
    EXPECT_EQ(combo.addItem(RWWString(u"Normal"), 7), 1);
    EXPECT_EQ(list.addItem(RWWString(u"Draft"), 0x10005), 0);
    EXPECT_EQ(list.addItem(RWWString(u"Normal"), 7), 1);
    // Adding items selects none of them, and -1 stands for no selection.
    EXPECT_EQ(combo.selectedData(), -1);
    EXPECT_EQ(list.selectedData(), -1);
    RWCString narrow;
    EXPECT_FALSE(combo.selectedText(narrow));

    struct Case {
        const char* name;
        std::int32_t data;
        bool combo;
        bool list;
    };
    const Case byData[] = {
        {"exact 32-bit data", 0x10005, true, true},
        {"low 16 bits only", 5, false, true},
        {"other", 6, false, false},
        {"second item", 7, true, true},
    };
    for (const Case& c : byData) {
        SCOPED_TRACE(c.name);
        // Both selections are cleared in each round, so an index of 0 or more afterwards can only
        // come from the search in the same row.
        combo.select(-1);
        list.select(-1);
        EXPECT_EQ(combo.selectByData(c.data), c.combo);
        EXPECT_EQ(combo.containsData(c.data), c.combo);
        EXPECT_EQ(list.selectByData(c.data), c.list);
        EXPECT_EQ(list.containsData(c.data), c.list);
        EXPECT_EQ(combo.selectedIndex() >= 0, c.combo);
        EXPECT_EQ(list.selectedIndex() >= 0, c.list);
    }

    combo.select(-1);
    // The system's own exact search, CB_FINDSTRINGEXACT, ignores case, so the helper has to be
    // stricter than that message. A failed search leaves the cleared selection at -1.
    EXPECT_FALSE(combo.selectByText(RWCString("draft")));
    EXPECT_EQ(combo.selectedIndex(), -1);
    EXPECT_TRUE(combo.selectByText(RWCString("Draft")));
    EXPECT_EQ(combo.selectedData(), 0x10005);
    ASSERT_TRUE(combo.selectedText(narrow));
    EXPECT_EQ(narrow, RWCString("Draft"));
    EXPECT_FALSE(list.selectByText(RWWString(u"normal")));
    EXPECT_TRUE(list.selectByText(RWWString(u"Normal")));
    EXPECT_EQ(list.selectedData(), 7);
    // Removal needs the same exact case as selection: "draft" removes nothing, "Draft" takes one
    // of the two items away.
    EXPECT_FALSE(list.removeByText(RWWString(u"draft")));
    EXPECT_TRUE(list.removeByText(RWWString(u"Draft")));
    EXPECT_EQ(list.count(), 1);

    // "Custom" is not among the items, so text() has to read the edit part of the combo box and
    // not the selected item. With the edit part empty it answers false.
    combo.setText(RWWString(u"Custom"));
    ASSERT_TRUE(combo.text(narrow));
    EXPECT_EQ(narrow, RWCString("Custom"));
    combo.setText(RWWString(u""));
    EXPECT_FALSE(combo.text(narrow));
    combo.resetContent();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_FALSE(combo.selectByText(RWCString("Draft")));
}

// ---- Paper helpers --------------------------------------------------------------------------

TEST(PaperHelpers, StandardAndCustomSizeNames)
{
    // The range takes in a negative id and both neighbours of each limit: 7 and 17 around the
    // block from 8 to 16, and 49, 51 and 53 around the two single ids.
    for (std::int16_t id = -1; id < 70; ++id)
        EXPECT_EQ(isRestrictedPaperSize(id), (id >= 8 && id <= 16) || id == 50 || id == 52) << id;

    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    // The helpers get just an id and the session, so the saved sizes have to be reachable through
    // the document settings, in the list with key 276.
    auto* list = new GEnumAttribute(276);
    session.documentSettings()->append(list);
    // The names matter more than the measures. "8K" and "B5 ISO" match a standard name exactly,
    // while "8k" differs in case and "Executive (JIS) " carries a trailing blank.
    list->append(new GCustomMediaSize(0x4000, "8K", 0, 1063, 1535, 0));
    list->append(new GCustomMediaSize(0x4001, "8k", 0, 1063, 1535, 0));
    list->append(new GCustomMediaSize(0x4002, "B5 ISO", 0, 693, 984, 0));
    list->append(new GCustomMediaSize(0x4003, "Executive (JIS) ", 0, 850, 1300, 0));

    struct Case {
        const char* name;
        std::int16_t in;
        std::int16_t toPaper;
        std::int16_t toCustom;
    };
    // Each row sends one id in both directions. 0x4000 has the name "8K" and becomes 44, and 44
    // leads back to 0x4000. On the way to a paper id, an id without a match stays as it is; on the
    // way to a custom form it becomes 0.
    const Case cases[] = {
        {"8K", 0x4000, 44, 0},
        {"8k in lower case", 0x4001, 0x4001, 0},
        {"B5 ISO", 0x4002, 56, 0},
        {"a name with a trailing blank", 0x4003, 0x4003, 0},
        {"no saved size of that id", 0x4005, 0x4005, 0},
        {"standard 44 has a saved size", 44, 44, 0x4000},
        {"standard 56 has a saved size", 56, 56, 0x4002},
        {"standard 42 has none", 42, 42, 0},
        {"not one of the five", 60, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int16_t id = c.in;
        customFormToPaperId(id, session);
        EXPECT_EQ(id, c.toPaper);
        // Both helpers change the id in place, so the input is restored before the second
        // direction is tried.
        id = c.in;
        paperIdToCustomForm(id, session);
        EXPECT_EQ(id, c.toCustom);
    }
}

// ---- Drawing --------------------------------------------------------------------------------

constexpr COLORREF kRed = RGB(255, 0, 0);
// Blue is the cross, red the bitmap's background and green the target. The three share no colour
// channel, so one pixel tells which layer it came from.
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

/// 8 x 6: red background, a blue cross; the mask is white outside the cross.
std::vector<BYTE> crossPng(bool mask)
{
    // The picture and its mask come from the same loops, so the black mask pixels lie exactly
    // under the cross. Row 3 is filled from x 1 to 6 and column 4 from y 1 to 5, which leaves the
    // top left pixel as background.
    auto s = winshim::gdi::Surface::make(8, 6, winshim::gdi::PixelFormat::Rgb32, mask ? RGB(255, 255, 255) : kRed);
    for (int x = 1; x < 7; ++x)
        s.at(x, 3) = mask ? 0 : kBlue;
    for (int y = 1; y < 6; ++y)
        s.at(4, y) = mask ? 0 : kBlue;
    return winshim::gdi::encodePng(s);
}

::testing::AssertionResult matchesUiGolden(const winshim::gdi::Surface& s, const std::string& name)
{
    // Only the exact value "1" rewrites the stored pictures; unset or any other value compares.
    // The null test comes first because a std::string must not be built from a null pointer.
    const char* update = std::getenv("UPDATE_GOLDEN");
    return winshimtest::compareWithGolden(s, UILIB_GOLDEN_DIR, UILIB_GOLDEN_OUTPUT, name,
                                          update != nullptr && std::string(update) == "1"
                                              ? winshimtest::UpdateGolden::Yes
                                              : winshimtest::UpdateGolden::No);
}

TEST_F(HelperTest, MaskedDrawingKeepsTheBackgroundOfTheTarget)
{
    winshim::gdi::registerBitmapResource(GResourceModule::instance(), 3100, crossPng(false));
    winshim::gdi::registerBitmapResource(GResourceModule::instance(), 3101, crossPng(true));
    // Starting from -1 shows that the call writes both values: 8 and 6 when the bitmap loads, 0
    // and 0 when it does not.
    std::int32_t w = -1;
    std::int32_t h = -1;
    EXPECT_TRUE(getBitmapRect(3100, w, h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 6);
    EXPECT_FALSE(getBitmapRect(3999, w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    // Taken after the bitmaps are registered and before the first GetDC, so the difference at the
    // end covers the drawing calls and, at most, the window's own DC.
    const std::size_t objectsBefore = winshim::gdi::liveObjects();
    HWND item = GetDlgItem(dialog, 3004);
    HDC dc = GetDC(item);
    ASSERT_NE(dc, nullptr);
    RECT client{};
    GetClientRect(item, &client);
    HBRUSH green = CreateSolidBrush(kGreen);
    // Only the upper half turns green, so the golden picture shows the masked drawing over two
    // different backgrounds.
    const RECT stripe{0, 0, client.right, client.bottom / 2};
    FillRect(dc, &stripe, green);
    DeleteObject(green);
    ReleaseDC(item, dc);

    // The bitmap is 8 wide, so this one covers x 1 to 8 and the next, at 12, does not touch it.
    drawMaskedBitmap(item, 1, 1, 3100, 0);     // mask made from the red background
    drawMaskedBitmap(item, 12, 1, 3100, 3101); // mask given
    drawPlacedBitmap(item, 3100, 3101, 0, 2);  // centred
    drawPlacedBitmap(item, 3100, 0, 1, 0);     // plain, centred vertically at x 0
    drawMaskedBitmap(item, 1, 1, 3999, 0);     // does not load: nothing drawn
    const auto surface = winshim::ui::windowSurface(item);
    ASSERT_NE(surface, nullptr);
    // The made mask: background pixels keep the target, the cross replaces it.
    EXPECT_EQ(surface->colour(1, 1), kGreen);
    // The offsets are positions inside the bitmap: 4, 3 is where the two arms of the cross meet,
    // and 4, 1 in the second bitmap is near the top of its vertical arm.
    EXPECT_EQ(surface->colour(1 + 4, 1 + 3), kBlue);
    EXPECT_EQ(surface->colour(12, 1), kGreen);
    EXPECT_EQ(surface->colour(12 + 4, 1 + 1), kBlue);
    EXPECT_LE(winshim::gdi::liveObjects(), objectsBefore + 1) << "every DC and bitmap released (the window's DC may stay)";
    // The two placed bitmaps have no pixel checks of their own; the golden picture is what covers
    // their positions.
    EXPECT_TRUE(matchesUiGolden(*surface, "masked_drawing"));
}

// ---- Version information -------------------------------------------------------------------

TEST(VersionInfo, ReadsAHandBuiltBlock)
{
    GVersionInfo info;
    EXPECT_FALSE(info.isLoaded());
    ASSERT_TRUE(info.loadBlock(sampleVersionBlock()));
    EXPECT_TRUE(info.isLoaded());
    EXPECT_EQ(info.fileType(), 2);
    EXPECT_TRUE(info.is32Bit());
    EXPECT_EQ(info.translationCount(), 2);
    EXPECT_EQ(info.currentTranslation(), 0);
    EXPECT_EQ(info.language(), 0x0409);
    EXPECT_EQ(info.codePage(), 0x04E4);
    RWWString text;
    ASSERT_TRUE(info.companyName(text));
    EXPECT_EQ(text, RWWString(u"Quorvane"));
    // The key is given in lower case and still finds the description.
    ASSERT_TRUE(info.queryString(text, RWWString(u"filedescription")));
    EXPECT_EQ(text, RWWString(u"Test resources"));
    // An empty value and a missing one are told apart by the answer, not by the text: comments
    // exist but are empty, while the product name below is not found.
    EXPECT_TRUE(info.comments(text)) << "an empty value is found";
    EXPECT_EQ(text.length(), 0u);
    EXPECT_FALSE(info.productName(text));
    ASSERT_TRUE(info.codePageName(text));
    EXPECT_EQ(text, RWWString(u"Windows, Multilingual"));

    std::uint8_t fixed[GVersionInfo::fixedInfoSize] = {};
    ASSERT_TRUE(info.fixedInfo(fixed));
    // The fixed information opens with the signature 0xFEEF04BD, stored low byte first, so byte 0
    // is 0xBD and byte 3 is 0xFE.
    EXPECT_EQ(fixed[0], 0xBD);
    EXPECT_EQ(fixed[3], 0xFE);
    ASSERT_NE(info.fixedInfoPointer(), nullptr);
    EXPECT_EQ(info.fixedInfoPointer()[0], 0xBD);

    GVersionInfo::Strings all;
    // One missing string does not fail the whole call: it answers true and leaves the product
    // version empty.
    ASSERT_TRUE(info.allStrings(all, 0));
    EXPECT_EQ(all.translation.language, 0x0409);
    EXPECT_EQ(all.companyName, RWWString(u"Quorvane"));
    EXPECT_EQ(all.productVersion.length(), 0u);

    GVersionInfo copy;
    copy = info;
    // With two translations only 0 and 1 are valid. The refused 2 and -1 leave the selection at 1,
    // as the language read afterwards shows.
    EXPECT_TRUE(copy.selectTranslation(1));
    EXPECT_FALSE(copy.selectTranslation(2));
    EXPECT_FALSE(copy.selectTranslation(-1));
    EXPECT_EQ(copy.language(), 0x0411);
    EXPECT_EQ(copy.codePage(), 932);
    ASSERT_TRUE(copy.codePageName(text));
    EXPECT_EQ(text, RWWString(u"Windows, Japan (Shift - JIS X-0208)"));
    EXPECT_FALSE(copy.companyName(text));
    EXPECT_EQ(info.language(), 0x0409) << "the copy has its own block";
    GVersionInfo::Translation t;
    // Reads a translation by index without selecting it. The index -1 means the current one, which
    // in the original is still the first, with code page 0x04E4.
    EXPECT_TRUE(info.translation(t, 1));
    EXPECT_EQ(t.codePage, 932);
    EXPECT_TRUE(info.translation(t, -1));
    EXPECT_EQ(t.codePage, 0x04E4);
}

// Each row damages a fresh copy of a good block in one way, and loadBlock must refuse it without
// reading past the end.
TEST(VersionInfo, BoundsEveryOffsetAndLengthByTheBlock)
{
    const std::vector<std::uint8_t> good = sampleVersionBlock();
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        bool loads;
    };
    const Case cases[] = {
        {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }, false},
        {"cut to the header", [](std::vector<std::uint8_t>& b) { b.resize(6); }, false},
        {"cut before the translation", [](std::vector<std::uint8_t>& b) { b.erase(b.end() - 6, b.end()); }, false},
        {"root longer than the block", [](std::vector<std::uint8_t>& b) { putWord(b, 0, 0xFFFF); }, false},
        {"root length below its header", [](std::vector<std::uint8_t>& b) { putWord(b, 0, 2); }, false},
        {"translation of three bytes", [](std::vector<std::uint8_t>& b) {
             // Two translations take eight bytes; without the last five, three are left, less than
             // one pair of four. The root length is corrected as well, so that the block fails on
             // the short pair and not on its root.
             b.erase(b.end() - 5, b.end());
             putWord(b, 0, static_cast<std::uint16_t>(b.size()));
         },
         false},
        {"key without its terminator", [](std::vector<std::uint8_t>& b) {
             // Begins after the three header words and puts an X into each zero word, so a search
             // for the end of a key meets no terminator before the end of the block.
             for (std::size_t i = 6; i < b.size(); i += 2)
                 if (b[i] == 0 && b[i + 1] == 0)
                     b[i] = 'X';
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> block = good;
        c.spoil(block);
        GVersionInfo info;
        EXPECT_EQ(info.loadBlock(block), c.loads);
        RWWString text;
        // The answers are ignored here. The two reads run on the refused block so that an access
        // outside it would show up in a memory-checked run.
        info.companyName(text);
        std::uint8_t fixed[GVersionInfo::fixedInfoSize];
        info.fixedInfo(fixed);
        if (!c.loads) {
            EXPECT_FALSE(info.isLoaded());
            EXPECT_FALSE(info.companyName(text));
            EXPECT_EQ(text.length(), 0u);
            EXPECT_EQ(info.translationCount(), 0);
        }
    }

    // A 16-bit resource: narrow keys and the fixed information at byte 20.
    std::vector<std::uint8_t> old(20 + 52, 0);
    // The narrow key takes 16 bytes with its terminator. After the 4-byte header it ends at byte
    // 20, already a multiple of 4, so the fixed information follows without padding.
    const char key[] = "VS_VERSION_INFO";
    std::memcpy(old.data() + 4, key, sizeof key);
    putWord(old, 2, 52);
    old[20] = 0xBD;
    // The length word stays 0 until the block is complete. Lengths are filled in from the inside
    // out, because each outer length includes the finished inner block: 20 bytes for the
    // translation, 36 with this one around it, 108 for the root.
    std::vector<std::uint8_t> var = {0, 0, 0, 0};
    const char varKey[] = "VarFileInfo";
    var.insert(var.end(), varKey, varKey + sizeof varKey);
    while (var.size() % 4)
        var.push_back(0);
    // The second word is the value length: 4 bytes, one pair of language and code page.
    std::vector<std::uint8_t> tr = {0, 0, 4, 0};
    const char trKey[] = "Translation";
    tr.insert(tr.end(), trKey, trKey + sizeof trKey);
    while (tr.size() % 4)
        tr.push_back(0);
    // Low bytes first: language 0x0409 and code page 0x04B0, which is 1200.
    tr.insert(tr.end(), {0x09, 0x04, 0xB0, 0x04});
    putWord(tr, 0, static_cast<std::uint16_t>(tr.size()));
    var.insert(var.end(), tr.begin(), tr.end());
    putWord(var, 0, static_cast<std::uint16_t>(var.size()));
    old.insert(old.end(), var.begin(), var.end());
    putWord(old, 0, static_cast<std::uint16_t>(old.size()));
    GVersionInfo info;
    ASSERT_TRUE(info.loadBlock(old));
    EXPECT_EQ(info.fileType(), 1);
    EXPECT_EQ(info.codePage(), 1200);
    std::uint8_t fixed[GVersionInfo::fixedInfoSize] = {};
    ASSERT_TRUE(info.fixedInfo(fixed));
    EXPECT_EQ(fixed[0], 0xBD);
    RWWString name;
    EXPECT_TRUE(info.codePageName(name));
    EXPECT_EQ(name, RWWString(u"Unicode"));
}

TEST(VersionInfo, FileWithoutVersionInformationStaysUnloaded)
{
    GVersionInfo info(u"C:\\no\\such\\file.dll");
    EXPECT_FALSE(info.isLoaded());
    // The path is kept even though nothing could be loaded from it.
    EXPECT_EQ(info.path(), RWWString(u"C:\\no\\such\\file.dll"));
    RWWString text(u"x");
    // A failed query also clears the text handed in, so no old value is left behind.
    EXPECT_FALSE(info.fileVersion(text));
    EXPECT_EQ(text.length(), 0u);
    EXPECT_EQ(info.fixedInfoPointer(), nullptr);
    EXPECT_FALSE(info.languageName(text));
}

} // namespace
