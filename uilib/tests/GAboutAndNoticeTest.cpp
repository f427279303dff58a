// The about box (its text, the component names, the button that opens it)
// and the timed notice, with the about box and a test page as golden
// pictures taken with the stand-in's snapshot.

#include "GAboutDialog.h"
#include "GAttributeComposite.h"
#include "GDisplayStringAttribute.h"
#include "GSettingKeys.h"
#include "GTimedNoticeDialog.h"
#include "GValueAttribute.h"
#include "GdiSupport.h"
#include "PageTestSupport.h"
#include "UiTestHost.h"

#include "winshim/dialogdriver.h"
#include "winshim/snapshot.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Sets the build string that the about box title is made from. The value outlasts a single test,
// so the fixture's TearDown puts "-" back, which stands for no build text.
extern "C" void uilibTestSetBuildString(const char16_t* text);

namespace {

using namespace uitest;

::testing::AssertionResult matchesUiGolden(const winshim::gdi::Surface& s, const std::string& name)
{
    // getenv returns null when the variable is unset, so the pointer is tested before a
    // std::string is made from it. Just the exact value "1" rewrites the golden pictures; "0" or
    // "yes" still compares.
    const char* update = std::getenv("UPDATE_GOLDEN");
    return winshimtest::compareWithGolden(s, UILIB_GOLDEN_DIR, UILIB_GOLDEN_OUTPUT, name,
                                          update != nullptr && std::string(update) == "1"
                                              ? winshimtest::UpdateGolden::Yes
                                              : winshimtest::UpdateGolden::No);
}

/// 8 x 8: white background, a black diamond; the mask white outside it.
std::vector<BYTE> logoPng(bool mask)
{
    auto s = winshim::gdi::Surface::make(8, 8, winshim::gdi::PixelFormat::Rgb32, RGB(255, 255, 255));
    // The distance |x - 4| + |y - 4| <= 3 centres the diamond on (4, 4): row 1 has the single
    // pixel x = 4, row 4 runs from x = 1 to 7, and row 0 and column 0 stay white.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (std::abs(x - 4) + std::abs(y - 4) <= 3)
                s.at(x, y) = mask ? 0 : RGB(0, 0, 128);
    return winshim::gdi::encodePng(s);
}

class AboutAndNoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        winshim::ui::reset();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test opens a dialog
        // without its templates.
        ASSERT_TRUE(resources.loaded());
    }
    void TearDown() override
    {
        uilibTestSetBuildString(u"-");
        winshim::ui::reset();
    }

    // Declared before the host, so the resources are set up first and released last, after the
    // host has gone.
    ResourceUse resources;
    drvtest::UiTestHost host;
};

TEST_F(AboutAndNoticeTest, BuildTextAndTitle)
{
    struct Case {
        const char16_t* build;
        const char16_t* text;
        const char16_t* title;
    };
    // A leading "-" suppresses the whole text, whatever follows it. Otherwise each "_" becomes one
    // space, so "a__b" keeps two. An empty string is not suppressed and leaves the bare prefix "-
    // Bld. ". The title puts a space on both sides of the text, hence the double space when the
    // text is empty.
    const Case cases[] = {
        {u"-", u"", u"QV Driver 6.0  (test)"},
        {u"-1_2", u"", u"QV Driver 6.0  (test)"},
        {u"1_23", u"- Bld. 1 23", u"QV Driver 6.0 - Bld. 1 23 (test)"},
        {u"a__b", u"- Bld. a  b", u"QV Driver 6.0 - Bld. a  b (test)"},
        {u"", u"- Bld. ", u"QV Driver 6.0 - Bld.  (test)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.build, c.build + std::char_traits<char16_t>::length(c.build)));
        EXPECT_EQ(aboutBuildText(RWWString(c.build)), RWWString(c.text));
        uilibTestSetBuildString(c.build);
        std::u16string title;
        // Starts as true so that a handler that never ran fails the check below instead of passing
        // it by accident.
        bool listEnabled = true;
        // The handler must be registered before the dialog runs, because runAboutDialog returns
        // only once something inside the modal box has closed it. What the handler reads is copied
        // out by reference and checked afterwards.
        winshim::ui::onModal(GAboutButton::aboutTemplate, [&](winshim::DialogDriver& d) {
            title = d.text(11521);
            listEnabled = d.enabled(11522);
            EXPECT_EQ(d.text(11526), u"Note");
            EXPECT_TRUE(d.click(IDOK));
        });
        EXPECT_EQ(runAboutDialog(nullptr, nullptr, GAboutButton::aboutTemplate), IDOK);
        EXPECT_EQ(title, std::u16string(c.title));
        EXPECT_FALSE(listEnabled) << "without a binding the list is disabled";
    }
}

// Gives CreateDialogParamW a plain function to call and forwards each message. The page object
// itself travels in the creation parameter, which Windows delivers as the lParam of WM_INITDIALOG.
INT_PTR pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return GSubDialog::dialogProcedure(window, message, wParam, lParam);
}

TEST_F(AboutAndNoticeTest, AboutButtonOpensTheAboutBoxWithTheComponents)
{
    // Pictures and masks go in before any window exists, so they are available when the button and
    // later the about box draw themselves.
    winshim::gdi::registerBitmapResource(GResourceModule::instance(), GAboutButton::bitmapId, logoPng(false));
    winshim::gdi::registerBitmapResource(GResourceModule::instance(), GAboutButton::maskId, logoPng(true));
    winshim::gdi::registerBitmapResource(GResourceModule::instance(), 11255, logoPng(false));
    winshim::gdi::registerBitmapResource(GResourceModule::instance(), 11256, logoPng(true));
    GSettingsSession session(host.context());
    GObject* components = host.capabilities();
    ASSERT_NE(components, nullptr);
    // The strings inside this group are what the about box lists; the group is found by its key in
    // the printer's capabilities, not in the document settings. The objects are handed over with
    // append and not deleted here.
    auto* group = new GAttributeComposite(SettingKey::aboutFiles);
    group->append(new GDisplayStringAttribute(0, "Duplex unit", nullptr, 1));
    group->append(new GDisplayStringAttribute(0, "Tray 3", nullptr, 2));
    components->append(group);
    // Values 515 and 516 are joined without a separator, so the second brings its own leading
    // space: "QV 4100" + " PCL XL". Value 517 is shown on its own line.
    session.documentSettings()->append(new GDisplayStringAttribute(0, "QV 4100", nullptr, 515));
    session.documentSettings()->append(new GDisplayStringAttribute(0, " PCL XL", nullptr, 516));
    session.documentSettings()->append(new GDisplayStringAttribute(0, "Driver 6", nullptr, 517));

    // The window keeps working with this object through the address passed at creation, so the
    // page has to outlive it. DestroyWindow at the end of the test runs before the page goes out
    // of scope.
    GSubDialog page(400, session, 0, GDialogPage::noPageHelp);
    const GControlTableEntry table[] = {{4001, 0}, {0, 0}};
    // The pointer is kept so that the test can look at the binding after the click; the button
    // made from it belongs to the page by then.
    auto* binding = new GAboutBinding(session);
    page.addControl(new GAboutButton(binding, table));
    HWND dialog = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(400), nullptr, &pageProcedure,
                                     reinterpret_cast<LPARAM>(&page));
    ASSERT_NE(dialog, nullptr);
    winshim::DialogDriver driver(dialog);
    ASSERT_TRUE(driver.drawItem(4001));
    const auto button = winshim::ui::windowSurface(GetDlgItem(dialog, 4001));
    ASSERT_NE(button, nullptr);
    // Column 4 of the logo is coloured in its rows 1 to 7, so a hit at y = 15 means the 8-pixel
    // picture starts between y = 8 and y = 14. A logo drawn at the top edge would miss this pixel.
    EXPECT_EQ(button->colour(4, 15), RGB(0, 0, 128)) << "the logo at x 0, centred vertically";

    std::vector<std::u16string> items;
    winshim::ui::onModal(GAboutButton::aboutTemplate, [&](winshim::DialogDriver& d) {
        items = d.items(11522);
        EXPECT_EQ(d.text(11523), u"QV 4100 PCL XL");
        EXPECT_EQ(d.text(11524), u"Driver 6");
        EXPECT_TRUE(d.drawItem(11527));
        const auto picture = winshim::ui::snapshot(d.window());
        // A failing ASSERT inside the lambda returns from the handler, not from the test.
        ASSERT_TRUE(picture.has_value());
        EXPECT_TRUE(matchesUiGolden(*picture, "about_box"));
        EXPECT_TRUE(d.click(IDOK));
    });
    // Counted right before the click, so records left by the setup above do not disturb the
    // comparison.
    const std::size_t before = session.changeRecords().size();
    ASSERT_TRUE(driver.click(4001));
    EXPECT_EQ(items, (std::vector<std::u16string>{u"Duplex unit", u"Tray 3"}));
    EXPECT_TRUE(binding->components().empty()) << "the list was handed to the dialog";
    EXPECT_EQ(session.changeRecords().size(), before) << "the about box changes no setting";
    EXPECT_TRUE(winshim::ui::incidents().empty());
    DestroyWindow(dialog);
}

TEST_F(AboutAndNoticeTest, TimedNotice)
{
    struct Case {
        const char* name;
        std::int16_t key;
        bool check;
        int advanceMs;   ///< before the handler looks
        bool openAfter;  ///< still open then
        std::intptr_t result;
        std::int16_t keyAfter;
    };
    // The time limit is 10 seconds, so 9750 ms must leave the notice open and 10000 ms must have
    // closed it. IDOK is itself 1, so the result cannot tell a click from a timeout; openAfter
    // does that. An advance of -1 means that no modal box is expected at all.
    const Case cases[] = {
        {"key 0: closes at once with 1", 0, false, -1, false, 1, 0},
        {"closes with 1 after 10 s", 1, false, 10000, false, 1, 1},
        {"still open at 9.75 s", 1, false, 9750, true, IDOK, 1},
        {"check box checked at close: key becomes 0", 1, true, 10000, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winshim::ui::reset();
        GSettingsSession session(host.context());
        session.settingsAccessor().setValue(SettingKey::notice, c.key);
        // setValue does not add a missing key, so the attribute is appended when the printer's
        // settings have none.
        if (!session.settingsAccessor().hasAttribute(SettingKey::notice))
            session.documentSettings()->append(new GValueAttribute(c.key, SettingKey::notice));
        ASSERT_EQ(valueOf(session, SettingKey::notice), c.key);
        GTimedNoticeDialog notice(11535, session, 10, SettingKey::notice, 0, GDialogPage::noPageHelp);
        bool openAfter = false;
        // With key 0 no handler is registered: run has to return by itself without waiting for
        // one.
        if (c.advanceMs >= 0) {
            winshim::ui::onModal(11535, [&](winshim::DialogDriver& d) {
                if (c.check) {
                    // Ticking the box alone does not close the notice. The key is written when the
                    // time runs out, and a key of 0 is what makes a later notice close at once, as
                    // in the first case.
                    EXPECT_TRUE(d.click(11530));
                }
                d.advance(static_cast<DWORD>(c.advanceMs));
                openAfter = d.open();
                if (openAfter) {
                    EXPECT_TRUE(d.click(IDOK));
                }
            });
        }
        EXPECT_EQ(notice.run(nullptr, 0), c.result);
        EXPECT_EQ(openAfter, c.openAfter);
        EXPECT_EQ(valueOf(session, SettingKey::notice), c.keyAfter);
        EXPECT_TRUE(winshim::ui::incidents().empty());
        // A change opened while the notice ran must be closed again, whichever way it ended.
        EXPECT_EQ(session.changeDepth(), 0);
        session.setPending(false);
    }
}

TEST_F(AboutAndNoticeTest, TestPageSnapshot)
{
    // Declared before the page because the controls hold its address.
    Journal journal;
    GSettingsSession session(host.context());
    GSubDialog page(100, session, 0, 3000);
    const GControlTableEntry collate[] = {{1001, 5001}, {0, 0}};
    const GControlTableEntry portrait[] = {{1004, 0}, {0, 0}};
    page.addControl(new CheckControl(session, SettingKey::collate, collate, &journal, "collate"));
    auto* hidden = new CheckControl(session, SettingKey::orientation, portrait, &journal, "portrait");
    // Set before the window is created, so the control already has this state when the page is
    // first filled.
    hidden->state = 1;
    page.addControl(hidden);
    HWND dialog = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(100), nullptr, &pageProcedure,
                                     reinterpret_cast<LPARAM>(&page));
    ASSERT_NE(dialog, nullptr);
    winshim::DialogDriver driver(dialog);
    // The click comes before the snapshot, so the golden picture shows the page after the collate
    // control was operated.
    ASSERT_TRUE(driver.click(1001));
    const auto picture = winshim::ui::snapshot(dialog);
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(matchesUiGolden(*picture, "test_page"));
    // A null window yields an empty result instead of a picture.
    EXPECT_FALSE(winshim::ui::snapshot(nullptr).has_value());
    DestroyWindow(dialog);
}

} // namespace
