// The section tab strip: rebuilding from the alternate source, keys at
// both ends, the tab limit, tab rectangles, label cutting, each strip's own
// window procedure, and the strip's picture.

#include "GSettingKeys.h"
#include "PaperPageSupport.h"

#include "GResourceModule.h"
#include "GSectionTab.h"
#include "GUiHelpers.h"

#include "winshim/dialogdriver.h"
#include "winshim/gdi.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace papertest;

const GControlTableEntry kTabTable[] = {{2010, 216}, {2011, 0}, {2012, 0}, {0, 0}};

// Returning 0 from a dialog procedure leaves each message to the default dialog handling, so the
// window adds no behaviour of its own.
INT_PTR quiet(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

// Loads the expected label from the resources, so the tests compare with the same text the strip
// should load and hold no wording themselves.
std::u16string resource(std::uint16_t id)
{
    RWWString text;
    loadResourceString(id, text);
    return text.str();
}

// Shared by all windows that use the procedure below, so a test has to set it to 0 before it
// counts.
int counted = 0;
// Stands in as a window's earlier procedure. It counts just WM_GETDLGCODE and answers 0 to
// everything, so a nonzero answer must come from the strip in front of it.
LRESULT countingProcedure(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_GETDLGCODE)
        ++counted;
    return 0;
}

class SectionTabTest : public PaperTest {
protected:
    // Creates the page modeless and without a parent, so a test can attach strips to it directly,
    // without running a page. The window stays until it is destroyed.
    HWND pageWindow()
    {
        return CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(2000), nullptr, &quiet, 0);
    }
};

TEST_F(SectionTabTest, RebuildFromTheAlternateSource)
{
    struct Case {
        const char* name;
        std::int16_t alternate, count, section;
        std::vector<std::uint16_t> labels;
        int selected;
    };
    // Without the alternate source there is one tab, and the stored section 2 falls back to tab 0.
    // With it the count gives the number of tabs and the stored section is the selected index.
    const Case cases[] = {
        {"one source", 0, 3, 2, {11023}, 0},
        {"own other source, two sections", 1, 2, 1, {11024, 11025}, 1},
        {"own other source, three sections", 1, 3, 2, {11024, 11025, 11098}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winshim::ui::reset();
        auto job = paperJob({{919, c.count}, {920, 2}, {921, 4}});
        job.useLaterSource = c.alternate;
        open(paperPrinter(), job);
        // The section is stored before the control is built and attached, as the strip takes its
        // first selection from it.
        session->uiStateAccessor().setValue(SettingKey::paperSectionState, c.section);
        GSectionTabControl control(*session, kTabTable);
        control.attach(pageWindow());
        // Stops at a wrong count, so that the loop does not ask for labels of tabs that are not
        // there.
        ASSERT_EQ(control.strip().count(), static_cast<int>(c.labels.size()));
        for (std::size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(control.strip().label(static_cast<int>(i)).str(), resource(c.labels[i]));
        EXPECT_EQ(control.strip().selection(), c.selected);
        // Without the other pages' source the back cover is reset.
        EXPECT_EQ(value(920), c.alternate == 0 ? 0 : 2);
        // The two settings fall back to different values, 920 to 0 and 921 to 1; with the
        // alternate source the stored 2 and 4 survive the rebuild.
        EXPECT_EQ(value(921), c.alternate == 0 ? 1 : 4);
    }
}

TEST_F(SectionTabTest, KeysMouseAndDrawingSelectSections)
{
    auto job = paperJob({{919, 3}});
    job.useLaterSource = 1;
    open(paperPrinter(), job);
    // The script is registered before page.run() below, which runs the dialog modally and returns
    // after the script has closed it or finished.
    winshim::ui::onModal(2000, [&](winshim::DialogDriver& d) {
        // Without DLGC_WANTARROWS the dialog manager would use the arrow keys to move the focus,
        // and the strip would never see them.
        EXPECT_NE(SendMessageW(d.item(2010), WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, 0);
        ASSERT_TRUE(d.key(2010, VK_LEFT)); // on the first tab: nothing
        ASSERT_TRUE(d.drawItem(2010));
        EXPECT_EQ(session->findUIState(SettingKey::paperSectionState) != nullptr, true);
        // No tab has the index -1, so a read that fills in nothing shows up in the check.
        std::int16_t section = -1;
        session->uiStateAccessor().getValue(SettingKey::paperSectionState, section);
        EXPECT_EQ(section, 0);
        ASSERT_TRUE(d.key(2010, VK_RIGHT));
        ASSERT_TRUE(d.key(2010, VK_RIGHT));
        // With three tabs the indices end at 2: two steps lead from 0 to 2, and the third must
        // neither wrap nor go past the end.
        ASSERT_TRUE(d.key(2010, VK_RIGHT)); // on the last tab: nothing
        ASSERT_TRUE(d.drawItem(2010, ODA_DRAWENTIRE, ODS_FOCUS));
        session->uiStateAccessor().getValue(SettingKey::paperSectionState, section);
        EXPECT_EQ(section, 2);
        // Taken while section 2 is selected and after the drawing with focus; the reference
        // picture depends on both, so the click has to come later.
        const auto strip = winshim::ui::windowSurface(d.item(2010));
        ASSERT_TRUE(strip);
        EXPECT_TRUE(matchesPaperGolden(*strip, "section_tabs"));
        // A click on the second tab.
        ASSERT_TRUE(d.mouseOn(2010, WM_MOUSEMOVE, 100, 10));
        // click() takes no position; the mouse move just before it, at x = 100, picks the tab.
        ASSERT_TRUE(d.click(2010));
        session->uiStateAccessor().getValue(SettingKey::paperSectionState, section);
        EXPECT_EQ(section, 1);
    });
    {
        // The inner block ends the life of the page and its control before the count of live
        // strips is checked.
        GSubDialog page(2000, *session, 0, 0xFFFF);
        page.addControl(new GSectionTabControl(*session, kTabTable));
        page.run(nullptr, 0);
    }
    EXPECT_TRUE(winshim::ui::incidents().empty());
    EXPECT_EQ(GSectionTabControl::liveStrips(), 0u);
}

TEST_F(SectionTabTest, TabLimitRectanglesAndLabelCutting)
{
    open();
    HWND window = pageWindow();
    GTabStrip strip;
    strip.attach(window, 2010);
    EXPECT_EQ(strip.addTab(RWWString(u"All pages")), 0);
    EXPECT_EQ(strip.addTab(RWWString(u"Other pages")), 1);
    EXPECT_EQ(strip.addTab(RWWString(u"A")), 2);
    EXPECT_EQ(strip.addTab(RWWString(u"Four")), 3);
    EXPECT_EQ(strip.addTab(RWWString(u"Five")), 4);
    // Five tabs are the limit: the sixth is refused with -1 and the count stays 5.
    EXPECT_EQ(strip.addTab(RWWString(u"Six")), -1);
    EXPECT_EQ(strip.count(), 5);
    EXPECT_EQ(strip.width(2), GTabStrip::minTabWidth);
    strip.select(1);

    SIZE ag{};
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(dc, u"Ag", 2, &ag);
    DeleteDC(dc);
    // The height is one and a half text lines plus 2, in whole numbers: a text height of 13 gives
    // 39 / 2 = 19, then 21.
    const int bottom = ag.cy * 3 / 2 + 2;
    const int w0 = strip.width(0);
    const int w1 = strip.width(1);
    struct Case {
        int index;
        RECT expected;
    };
    // Tab 1 is selected and grows by 2 to the left, right and top, overlapping its neighbours; the
    // bottom edge is common to all. Tab 2 has the minimum width, here 42.
    const Case cases[] = {
        {0, {2, 2, 2 + w0, bottom}},
        {1, {w0, 0, w0 + w1 + 4, bottom}},
        {2, {2 + w0 + w1, 2, 2 + w0 + w1 + 42, bottom}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        RECT r{};
        strip.tabRect(c.index, r);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    // "All pages" has 9 characters, each counted as half the width of "Ag", plus 4 such units of
    // margin. A measured width of 13 gives 6 per unit, so 54 + 24 = 78.
    EXPECT_EQ(w0, 9 * (ag.cx / 2) + 4 * (ag.cx / 2));

    strip.removeTab(1); // the selected one: the first becomes selected
    EXPECT_EQ(strip.selection(), 0);
    // The later tabs move down by one, so "A" goes from index 2 to 1.
    EXPECT_EQ(strip.label(1).str(), u"A");
    strip.selectPrevious();
    EXPECT_EQ(strip.selection(), 0);

    // A tab narrower than the label margins: the label is cut to nothing,
    // never below.
    MoveWindow(GetDlgItem(window, 2010), 0, 0, 4, 30, FALSE);
    // Attached after the item was shrunk to 4 pixels, so the strip works with the small size.
    GTabStrip narrow;
    narrow.attach(window, 2010);
    narrow.addTab(RWWString(u"A long label"));
    narrow.addTab(RWWString(u"Second"));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = 2010;
    item.hwndItem = GetDlgItem(window, 2010);
    auto surface = std::make_shared<winshim::gdi::Surface>(
        winshim::gdi::Surface::make(4, 30, winshim::gdi::PixelFormat::Rgb32, RGB(1, 2, 3)));
    HDC surfaceDC = winshim::gdi::createSurfaceDC(surface);
    item.hDC = surfaceDC;
    item.rcItem = RECT{0, 0, 4, 30};
    narrow.drawItem(item, true);
    // The surface was filled with this unusual colour, so any other colour at the point proves
    // that something was painted.
    EXPECT_NE(surface->at(2, 10), RGB(1, 2, 3)); // drawn, and drawing ended
    DeleteDC(surfaceDC);
    DestroyWindow(window);
}

TEST_F(SectionTabTest, EachStripKeepsAndGetsBackItsOwnProcedure)
{
    open();
    HWND first = pageWindow();
    HWND second = pageWindow();
    HWND firstItem = GetDlgItem(first, 2010);
    HWND secondItem = GetDlgItem(second, 2010);
    // Installed before the strip attaches, so that the strip finds it as the earlier procedure it
    // has to call and later put back.
    SetWindowLongPtrW(firstItem, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingProcedure));
    const LONG_PTR secondOriginal = GetWindowLongPtrW(secondItem, GWLP_WNDPROC);
    counted = 0;
    auto a = std::make_unique<GSectionTabControl>(*session, kTabTable);
    a->attach(first);
    auto b = std::make_unique<GSectionTabControl>(*session, kTabTable);
    b->attach(second);
    EXPECT_EQ(GSectionTabControl::liveStrips(), 2u);
    // The first strip still passes its messages to its own earlier procedure.
    EXPECT_EQ(SendMessageW(firstItem, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
    // The answer above came from the strip, as the counting procedure returns 0; the count shows
    // that the message was passed on as well.
    EXPECT_EQ(counted, 1);
    // The first strip goes while the second is still attached, so giving back one procedure must
    // not disturb the other.
    a.reset();
    EXPECT_EQ(GetWindowLongPtrW(firstItem, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&countingProcedure));
    // Sent after the strip is gone: the key must reach the restored procedure and not a strip that
    // no longer exists.
    SendMessageW(firstItem, WM_KEYDOWN, VK_RIGHT, 0);
    b.reset();
    EXPECT_EQ(GetWindowLongPtrW(secondItem, GWLP_WNDPROC), secondOriginal);
    EXPECT_EQ(GSectionTabControl::liveStrips(), 0u);
    // The windows go last, because the strips put their earlier procedures back into them.
    DestroyWindow(first);
    DestroyWindow(second);
}

} // namespace
