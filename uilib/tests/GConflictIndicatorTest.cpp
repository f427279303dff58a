// Conflict indicators: when they show, what they draw, the message a click
// shows and the cursor; and the access indicator of a property page built by
// UI_INITIALIZE, in the sheet stand-in.

#include "GAccessRule.h"
#include "GConflictIndicatorBinding.h"
#include "GConflictIndicatorControl.h"
#include "GDialogPage.h"
#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"
#include "PageTestSupport.h"
#include "UiEntryPoints.h"
#include "UiTestHost.h"

#include "../resources/FrameworkPageResources.h"

#include "winshim/dialogdriver.h"
#include "winshim/gdi.h"
#include "winshim/propsheet.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kAccessItem = 1013;
// The pair {0, 0} ends the table. A help id of 0xFFFFFFFF, which is -1, marks an item without help
// of its own.
const GControlTableEntry kAccessTable[] = {{kAccessItem, 0xFFFFFFFFu}, {0, 0}};

/// Routes the dialog's messages to the GDialogPage its creation names.
INT_PTR pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return GSubDialog::dialogProcedure(window, message, wParam, lParam);
}

// The page's address travels as the creation parameter and arrives with WM_INITDIALOG, where the
// dialog procedure ties window and page together. The page must therefore outlive the dialog, and
// the caller destroys the returned window.
HWND openPage(GDialogPage& page)
{
    return CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(page.templateId()), nullptr,
                              &pageProcedure, reinterpret_cast<LPARAM>(&page));
}

/// One colour a picture, so a drawing tells which picture it was.
constexpr std::array<COLORREF, 4> kPictureColours = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200),
                                                      RGB(200, 200, 0)};

void registerPictures()
{
    for (std::size_t i = 0; i < kPictureColours.size(); ++i) {
        auto s = winshim::gdi::Surface::make(6, 6, winshim::gdi::PixelFormat::Rgb32, kPictureColours[i]);
        winshim::gdi::registerBitmapResource(GResourceModule::instance(), static_cast<UINT>(11280 + i),
                                             winshim::gdi::encodePng(s));
    }
}

class ConflictIndicatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        winshim::ui::reset();
        ASSERT_TRUE(resources.loaded());
    }
    void TearDown() override { winshim::ui::reset(); }

    // Writes straight into the session, with no page message around it. A page that is already
    // open shows the new value once the test calls refreshControls, though a click reads the
    // message afresh.
    void setUiState(GSettingsSession& session, std::uint32_t key, std::int16_t value)
    {
        session.uiStateAccessor().setValue(key, value);
    }

    // Static because it supplies the constructor argument of a member, before the fixture is
    // complete. The named library is where the pictures and texts of these tests come from.
    static drvtest::PrinterDescription printer()
    {
        drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
        d.resourceLibrary = "uilibtestres.dll";
        return d;
    }

    // Declared before the host, so the resources are in place when the host is built and are
    // released after it is gone.
    uitest::ResourceUse resources;
    drvtest::UiTestHost host{printer()};
};

TEST_F(ConflictIndicatorTest, ResourcesOfThePagesParse)
{
    EXPECT_FALSE(winshim::ui::checkResourceSource(DRVUI_FRAMEWORK_PAGES_SOURCE).has_value());
    // Every access indicator the pages carry is in their templates.
    for (const WORD page : {1000, 3000, 4000, 6000, 6500}) {
        const auto items = winshim::ui::templateItems(GResourceModule::instance(), page);
        ASSERT_TRUE(items.has_value()) << page;
        bool found = false;
        // Both the id and the kind must match: an ordinary button with id 1013 would get no
        // WM_DRAWITEM and so could not show the picture.
        for (const auto& item : *items)
            found = found || (item.id == kAccessItem && item.kind == u"ownerdrawbutton");
        EXPECT_TRUE(found) << page;
    }
}

TEST_F(ConflictIndicatorTest, PicturesComeFromTheResourceLibrary)
{
    winshim::gdi::reset(); // forgets the pictures other tests registered
    std::vector<winshim::gdi::Surface> pictures;
    for (UINT id = 11280; id <= 11283; ++id) {
        HBITMAP bitmap = LoadBitmapW(GResourceModule::instance(), MAKEINTRESOURCEW(id));
        ASSERT_NE(bitmap, nullptr) << id;
        const auto pixels = winshim::gdi::bitmapPixels(bitmap);
        ASSERT_TRUE(pixels.has_value());
        // The size also tells the library's pictures from the 6 by 6 ones of registerPictures,
        // should one of those still be registered.
        EXPECT_EQ(pixels->width, 12);
        EXPECT_EQ(pixels->height, 12);
        pictures.push_back(*pixels);
        DeleteObject(bitmap);
    }
    // Pressed pictures differ from their plain ones, the variants from each other.
    EXPECT_NE(pictures[0].pixels, pictures[1].pixels);
    EXPECT_NE(pictures[2].pixels, pictures[3].pixels);
    EXPECT_NE(pictures[0].pixels, pictures[2].pixels);
    // The id after the last picture must fail to load, so the set ends at 11283.
    EXPECT_EQ(LoadBitmapW(GResourceModule::instance(), MAKEINTRESOURCEW(11284)), nullptr);
}

// Each row gets a session of its own, so a value left empty in the row is truly absent there and
// not left over from the row before.
TEST_F(ConflictIndicatorTest, StateTable)
{
    struct Case {
        const char* name;
        std::optional<std::int16_t> state;   // absent when empty
        std::optional<std::int16_t> message; // absent when empty
        std::uint32_t access;
        std::int16_t shown; // the indicator's state: 0 shown, 2 hidden
    };
    // The rows fix an order of decisions. Access bit 1 hides the indicator whatever else is set,
    // as access 3 with note 5301 shows; bit 2 alone does not. Next, a message from 5300 to 5399
    // shows it in any option state. Otherwise state 1 shows it, even with message 0 or none,
    // unless the message is 11902. So state 0 with 5399 is shown and state 0 with 5400 is hidden.
    const Case cases[] = {
        {"both absent", {}, {}, 0, 2},
        {"disabled, no message", 1, 0, 0, 0},
        {"disabled, message absent", 1, {}, 0, 0},
        {"disabled with a message", 1, 5137, 0, 0},
        {"disabled with nothing to tell", 1, 11902, 0, 2},
        {"enabled with a note", 0, 5301, 0, 0},
        {"hidden with a note", 2, 5301, 0, 0},
        {"note range low end", 0, 5300, 0, 0},
        {"note range high end", 0, 5399, 0, 0},
        {"below the notes", 0, 5299, 0, 2},
        {"above the notes", 0, 5400, 0, 2},
        {"enabled with a message", 0, 5135, 0, 2},
        {"hidden option with a message", 2, 5135, 0, 2},
        {"no permission", 1, 5137, 1, 2},
        {"no permission, a note", 0, 5301, 3, 2},
        {"device groups not stored", 1, 5137, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host and its context are shared by the rows, so the bits are assigned every time,
        // and before the session is made from that context.
        host.context().accessBits = c.access;
        GSettingsSession session(host.context());
        if (c.state)
            setUiState(session, 0x4000001C, *c.state);
        if (c.message)
            setUiState(session, 0x4000001D, *c.message);
        GConflictIndicatorBinding binding(session, 0x4000001C, 0x4000001D);
        EXPECT_EQ(binding.state(), c.shown);
        // The message is reported even where the indicator is hidden, as with 11902, and an absent
        // one reads as 0.
        EXPECT_EQ(binding.message(), c.message.value_or(0));
    }
}

TEST_F(ConflictIndicatorTest, ControlShowsDrawsAndExplains)
{
    registerPictures();
    GSettingsSession session(host.context());
    for (const std::int16_t variant : {0, 1, 5}) {
        SCOPED_TRACE(variant);
        // The counts of message boxes below are exact, so each variant starts with empty logs. The
        // pictures registered before the loop are still needed after this call.
        winshim::ui::reset();
        GDialogPage page(1000, session, 0, GDialogPage::noPageHelp);
        auto* control = new GConflictIndicatorControl(
            new GConflictIndicatorBinding(session, SettingKey::accessState, SettingKey::accessMessage),
            kAccessTable, variant);
        page.addControl(control);
        HWND dialog = openPage(page);
        ASSERT_NE(dialog, nullptr);
        ASSERT_FALSE(winshim::ui::cursorLog().empty());
        EXPECT_EQ(winshim::ui::cursorLog().back(), "arrow") << "init";
        // With a class cursor left in place, Windows would put it back on mouse moves over the
        // button and undo the cursor the control chose.
        EXPECT_EQ(GetClassLongPtrW(GetDlgItem(dialog, kAccessItem), GCL_HCURSOR), 0u);
        winshim::DialogDriver driver(dialog);
        EXPECT_FALSE(driver.visible(kAccessItem)) << "nothing raised";

        setUiState(session, SettingKey::accessState, 1);
        setUiState(session, SettingKey::accessMessage, 5137);
        // An unforced refresh is enough, because both values changed since the control last
        // loaded.
        page.refreshControls(false);
        EXPECT_TRUE(driver.visible(kAccessItem));

        // The picture by variant, the pressed one with ODS_SELECTED.
        const std::size_t first = variant == 1 ? 2 : 0;
        for (const UINT state : {0u, ODS_SELECTED}) {
            ASSERT_TRUE(driver.drawItem(kAccessItem, ODA_DRAWENTIRE, state));
            const auto surface = winshim::ui::windowSurface(GetDlgItem(dialog, kAccessItem));
            ASSERT_NE(surface, nullptr);
            // Each variant has a plain picture followed by its pressed one. Variant 1 pressed
            // gives 2 + 1 = 3, picture 11283; variant 5 has no pair of its own and uses the first,
            // like variant 0.
            const std::size_t picture = first + (state != 0 ? 1 : 0);
            // The middle of the button is sampled, since a frame or the area around the small
            // picture could colour the edges.
            EXPECT_EQ(surface->colour(surface->width / 2, surface->height / 2), kPictureColours[picture])
                << "picture " << 11280 + picture;
        }

        // A click shows the current message with caption 11901, OK and the
        // information icon, owned by the page; then the hand cursor.
        ASSERT_TRUE(driver.click(kAccessItem));
        // No refresh follows, so the second click proves that the text is looked up at the click
        // and not kept from the last load.
        setUiState(session, SettingKey::accessMessage, 0);
        ASSERT_TRUE(driver.click(kAccessItem));
        const auto boxes = winshim::ui::messageBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, u"You do not have permission to change some of these settings.");
        EXPECT_EQ(boxes[0].caption, u"Why is this option unavailable?");
        // 0x40 is MB_ICONINFORMATION, and MB_OK adds nothing because its value is 0.
        EXPECT_EQ(boxes[0].style, 0x40u);
        EXPECT_EQ(boxes[0].owner, dialog);
        EXPECT_EQ(boxes[1].text, u"") << "message 0: an empty text";
        EXPECT_EQ(winshim::ui::cursorLog().back(), "cursor 11270");
        ASSERT_TRUE(driver.setCursorOver(kAccessItem));
        EXPECT_EQ(winshim::ui::cursorLog().back(), "cursor 11270");
        // The change opened around the click has been closed again, although a message box ran
        // inside it.
        EXPECT_EQ(session.changeDepth(), 0);

        // A note beside an option that is not disabled is no reason why it
        // is unavailable: it has a caption of its own.
        setUiState(session, SettingKey::accessState, 0);
        setUiState(session, SettingKey::accessMessage, 5301);
        page.refreshControls(false);
        ASSERT_TRUE(driver.click(kAccessItem));
        // Two boxes remain from the clicks above, so the note's box is the third, at index 2.
        ASSERT_EQ(winshim::ui::messageBoxes().size(), 3u);
        EXPECT_EQ(winshim::ui::messageBoxes()[2].caption, u"About this option");

        setUiState(session, SettingKey::accessMessage, 0);
        page.refreshControls(false);
        EXPECT_FALSE(driver.visible(kAccessItem));
        DestroyWindow(dialog);
    }
}

TEST_F(ConflictIndicatorTest, FocusRectangleOnlyWithFocus)
{
    registerPictures();
    GSettingsSession session(host.context());
    // State 1 without a message already shows the indicator, so nothing else is needed before
    // drawing.
    setUiState(session, SettingKey::accessState, 1);
    GDialogPage page(1000, session, 0, GDialogPage::noPageHelp);
    page.addControl(new GConflictIndicatorControl(
        new GConflictIndicatorBinding(session, SettingKey::accessState, SettingKey::accessMessage),
        kAccessTable, 0));
    HWND dialog = openPage(page);
    ASSERT_NE(dialog, nullptr);
    winshim::DialogDriver driver(dialog);
    ASSERT_TRUE(driver.drawItem(kAccessItem, ODA_DRAWENTIRE, 0));
    // A copy is taken because the next drawing goes to the same window's surface, and the
    // comparison needs both results.
    const auto plain = *winshim::ui::windowSurface(GetDlgItem(dialog, kAccessItem));
    ASSERT_TRUE(driver.drawItem(kAccessItem, ODA_DRAWENTIRE, ODS_FOCUS));
    const auto focused = *winshim::ui::windowSurface(GetDlgItem(dialog, kAccessItem));
    // A focus rectangle is drawn by XOR, so inverting the focused corner must give back the plain
    // one: 0x0000C8 would have become 0xFFFF37.
    EXPECT_EQ(plain.colour(0, 0), focused.colour(0, 0) ^ 0xFFFFFFu) << "the frame is inverted";
    DestroyWindow(dialog);
}

// ---- On a page built by UI_INITIALIZE, in the sheet ---------------------------------------

struct SheetPages {
    UI_CONTEXT* context = nullptr;
    // Index into the context's pages of the one page that goes into the sheet. Inside the sheet
    // that page is number 0.
    int pageIndex = 0;
};

// The sheet calls this for several reasons, and the page is added for the initial one alone, or it
// would be inserted again. The parameter of CommonPropertySheetUIW comes back in lParamInit.
LONG sheetFunction(PROPSHEETUI_INFO* info, LPARAM)
{
    auto& s = *reinterpret_cast<SheetPages*>(info->lParamInit);
    if (info->Reason == PROPSHEETUI_REASON_INIT)
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                              reinterpret_cast<LPARAM>(&s.context->pages[s.pageIndex]), 0);
    return 1;
}

TEST_F(ConflictIndicatorTest, AccessIndicatorOfAPageInTheSheet)
{
    registerPictures();
    struct Case {
        std::uint32_t access;
        bool shown;
    };
    // Bit 2 raises the state and leaves the indicator visible; bit 1 raises the state too but
    // hides the indicator; without bits there is nothing to explain.
    for (const Case c : {Case{2, true}, Case{1, false}, Case{0, false}}) {
        SCOPED_TRACE(c.access);
        winshim::ui::reset();
        UI_CONTEXT& context = host.context();
        context.accessBits = c.access;
        // Both vectors get their full size at once, because the context and the sheet pages keep
        // pointers to their elements and growing would move them.
        std::vector<PROPSHEETPAGEW> pages(5);
        std::vector<UI_PAGEDATA> records(5);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            pages[i].dwSize = sizeof(PROPSHEETPAGEW);
            records[i].context = &context;
            pages[i].lParam = reinterpret_cast<LPARAM>(&records[i]);
        }
        context.pages = pages.data();
        context.pageCount = 5;
        ASSERT_EQ(UI_INITIALIZE(&context, 0), 5);
        // Page 1000 (the last) with its access indicator, as its builder places it.
        GPropertyPage* page = records[4].pageObject;
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->templateId(), 1000);
        // The control has to be on the page before the sheet creates the dialog, so that
        // initialisation finds it. The session it binds to is the context's own, in place after
        // UI_INITIALIZE.
        page->addControl(new GConflictIndicatorControl(
            new GConflictIndicatorBinding(*context.session, SettingKey::accessState,
                                          SettingKey::accessMessage),
            kAccessTable, GConflictIndicatorControl::accessVariant));

        SheetPages s{&context, 4};
        // This only hands over the script. It runs inside CommonPropertySheetUIW below, so
        // everything it captures by reference must still exist then.
        winshim::ui::onSheet([&](winshim::PropertySheet& sheet) {
            ASSERT_TRUE(sheet.show(0));
            winshim::DialogDriver driver = sheet.page(0);
            EXPECT_EQ(driver.visible(kAccessItem), c.shown);
            if (c.shown) {
                ASSERT_TRUE(driver.click(kAccessItem));
                const auto boxes = winshim::ui::messageBoxes();
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].text, u"You do not have permission to change some of these settings.");
                EXPECT_EQ(boxes[0].caption, u"Why is this option unavailable?");
            }
            // The start value -1 is neither expected result, so a read that finds nothing fails
            // the check even for access 0.
            std::int16_t state = -1;
            context.session->uiStateAccessor().getValue(SettingKey::accessState, state);
            EXPECT_EQ(state, c.access != 0 ? 1 : 0) << "the access rule reacts to any bit";
            sheet.cancel();
        });
        DWORD result = 0;
        EXPECT_EQ(CommonPropertySheetUIW(nullptr, &sheetFunction, reinterpret_cast<LPARAM>(&s), &result), 1);
        EXPECT_TRUE(winshim::ui::incidents().empty());
        // The context still points into this round's vectors, so it is taken down while they
        // exist. The pointer is then cleared because the host's context lives on into the next
        // round.
        UI_DESTROY(&context);
        context.pages = nullptr;
    }
}

} // namespace
