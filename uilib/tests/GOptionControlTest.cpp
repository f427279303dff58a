// Option controls and their bindings on a dialog of the window stand-in:
// display states per item, the control table, and the value and range
// bindings over a settings session.

#include "GOptionBinding.h"
#include "GOptionControl.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"
#include "PageTestSupport.h"
#include "UiTestHost.h"

#include "winshim/dialogdriver.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace uitest;

// Returning 0 marks a message as not handled, so this procedure changes nothing, and what the
// tests see on the items comes from the control under test or from their own calls.
INT_PTR quietProcedure(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

class OptionControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        winshim::ui::reset();
        ASSERT_TRUE(resources.loaded());
        dialog = CreateDialogParamW(GResourceModule::instance(), MAKEINTRESOURCEW(100), nullptr, &quietProcedure, 0);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(dialog);
        winshim::ui::reset();
    }

    // The resources are built before the dialog because SetUp checks that they are loaded and then
    // creates template 100 from that module.
    ResourceUse resources;
    drvtest::UiTestHost host;
    HWND dialog = nullptr;
};

// No length travels with a table, so the entry with control id 0 ends it. A help id of 0, as on
// item 1003, does not.
const GControlTableEntry kThreeItems[] = {{1001, 5001}, {1002, 5002}, {1003, 0}, {0, 0}};

TEST_F(OptionControlTest, SetStateSequencesTouchItemsOnlyWhenTheStateChanges)
{
    const GControlTableEntry none[] = {{0, 0}};
    struct Case {
        const char* name;
        const GControlTableEntry* table;
        std::uint32_t accessBits;
        std::vector<std::int16_t> states;
        int showCalls;
        int enableCalls;
        bool visible;
        bool enabled;
        bool controlShown;
        bool controlEnabled;
    };
    // The counts are sums over the three items. States 2 then 1 give 3 show calls to hide and 3 to
    // show again but just 3 enable calls, because hiding leaves the enable state alone; states 1
    // then 1 stay at 3 and 3. Access bit 0 disables the items while enabled() still reports what
    // setState asked for.
    const Case cases[] = {
        {"first state after attach reaches every item", kThreeItems, 0, {0}, 3, 3, true, true, true, true},
        {"hidden then disabled: shown again and disabled", kThreeItems, 0, {2, 1}, 6, 3, true, false, true, false},
        {"disabled twice: the second changes no item", kThreeItems, 0, {1, 1}, 3, 3, true, false, true, false},
        {"hidden leaves the enable state alone", kThreeItems, 0, {1, 2}, 6, 3, false, false, false, false},
        {"an unknown state changes nothing", kThreeItems, 0, {7}, 0, 0, true, true, true, true},
        {"access bit 0 keeps every item disabled", kThreeItems, 1, {0}, 3, 3, true, false, true, true},
        {"access bit 1 alone restricts nothing here", kThreeItems, 2, {0}, 3, 3, true, true, true, true},
        {"no items: states recorded, nothing touched", none, 0, {2, 1}, 0, 0, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog lives for the whole test, so its items are made visible and enabled again
        // before a case; otherwise a case would start from what the previous one left.
        for (int id : {1001, 1002, 1003}) {
            ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
            EnableWindow(GetDlgItem(dialog, id), TRUE);
        }
        host.context().accessBits = c.accessBits;
        GSettingsSession session(host.context());
        CheckControl control(session, SettingKey::collate, c.table, nullptr, "c");
        control.attach(dialog);
        for (std::int16_t state : c.states)
            control.setState(state);
        EXPECT_EQ(control.showCalls, c.showCalls);
        EXPECT_EQ(control.enableCalls, c.enableCalls);
        EXPECT_EQ(control.shown(), c.controlShown);
        EXPECT_EQ(control.enabled(), c.controlEnabled);
        for (int id : {1001, 1002, 1003}) {
            // An item outside the table must keep the visible and enabled state set above, which
            // the case with the empty table checks for all three.
            const bool owned = control.hasControlId(static_cast<std::uint32_t>(id));
            EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog, id)) != FALSE, owned ? c.visible : true) << id;
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE, owned ? c.enabled : true) << id;
        }
        // Attaching again forgets what was applied: the same state reaches every item.
        const int before = control.enableCalls;
        control.attach(dialog);
        control.setState(c.states.back());
        // Three enable calls are expected for states 0 and 1 alone: state 2 hides without touching
        // the enable state and 7 is ignored.
        if (c.table == kThreeItems && c.states.back() <= 1) {
            EXPECT_EQ(control.enableCalls - before, 3);
        }
    }
}

TEST_F(OptionControlTest, TableIsACopiedContiguousArrayOfPairs)
{
    GControlTableEntry table[] = {{1001, 5001}, {0x10000u | 1002u, 0xFFFFFFFFu}, {0, 77}, {1004, 5}};
    GSettingsSession session(host.context());
    CheckControl control(session, SettingKey::collate, table, nullptr, "c");
    // Changing the source after construction shows that the control reads its own copy. Copying
    // stops at the entry with id 0, whose help id 77 becomes 0, so the count is 2 and the pair
    // behind it, for 1004, is not taken.
    table[0].controlId = 1004;
    const GControlTableEntry* copy = control.controlTable();
    EXPECT_EQ(copy[0].controlId, 1001u);
    EXPECT_EQ(copy[0].helpId, 5001u);
    EXPECT_EQ(copy[1].controlId, 0x10000u | 1002u);
    EXPECT_EQ(copy[2].controlId, 0u);
    EXPECT_EQ(copy[2].helpId, 0u);
    EXPECT_EQ(control.itemCount(), 2);
    EXPECT_EQ(control.controlId(1), 1002);

    control.attach(dialog);
    EXPECT_TRUE(control.hasControlId(1002)); // compared as 16-bit ids
    EXPECT_TRUE(control.hasControlId(0x20000u | 1001u));
    EXPECT_FALSE(control.hasControlId(1004));
    EXPECT_TRUE(control.ownsWindow(GetDlgItem(dialog, 1002)));
    EXPECT_FALSE(control.ownsWindow(GetDlgItem(dialog, 1003)));
    EXPECT_FALSE(control.ownsWindow(dialog));
    EXPECT_FALSE(control.ownsWindow(nullptr));
    EXPECT_TRUE(control.isSame(&control));
    EXPECT_EQ(control.window(), dialog);
}

TEST_F(OptionControlTest, BaseMessageStoresOnCommandOnly)
{
    GSettingsSession session(host.context());
    CheckControl control(session, SettingKey::collate, kThreeItems, nullptr, "c");
    control.attach(dialog);
    const std::int16_t before = valueOf(session, SettingKey::collate);
    // The check box is set opposite to the stored setting, so that a store must flip the value and
    // cannot pass unnoticed.
    CheckDlgButton(dialog, 1001, before != 0 ? BST_UNCHECKED : BST_CHECKED);
    session.beginChange(dialog);
    EXPECT_EQ(control.onMessage(WM_DRAWITEM, 1001, 0), 0);
    EXPECT_EQ(valueOf(session, SettingKey::collate), before);
    EXPECT_FALSE(control.valueBinding().isChanged());
    EXPECT_EQ(control.onMessage(WM_COMMAND, 1001, 0), 1);
    EXPECT_EQ(valueOf(session, SettingKey::collate), before != 0 ? 0 : 1);
    EXPECT_TRUE(control.valueBinding().isChanged());
    session.endChange();
}

TEST_F(OptionControlTest, BindingsReadAndWriteThroughTheSession)
{
    GSettingsSession session(host.context());
    GValueBinding copies(session, SettingKey::copies);
    EXPECT_EQ(copies.state(), 0);
    EXPECT_EQ(copies.value(), valueOf(session, SettingKey::copies));
    session.beginChange(nullptr);
    EXPECT_TRUE(copies.setValue(4));
    EXPECT_EQ(copies.value(), 4);
    EXPECT_TRUE(copies.isChanged());
    session.endChange();
    session.beginChange(nullptr); // a new outermost change forgets the records
    EXPECT_FALSE(copies.isChanged());
    session.endChange();

    GValueBinding absent(session, 0x7777);
    EXPECT_EQ(absent.value(), 0);
    EXPECT_EQ(absent.settingValue(0x7777), 0);

    host.context().accessBits = 0x7;
    // The binding was built before the access bits changed, so they are read at the call; it hands
    // on the lowest two, and 0x7 becomes 3.
    EXPECT_EQ(copies.accessFlags(), 3u);

    GRangeBinding range(session, SettingKey::copies, 0x7778);
    // No setting exists under 0x7778, so the limits fall back to 0 and 32767, the largest signed
    // 16-bit value, with step 0, while value() still reads the 4 stored above.
    EXPECT_EQ(range.rangeMax(), 32767);
    EXPECT_EQ(range.rangeMin(), 0);
    EXPECT_EQ(range.rangeStep(), 0);
    EXPECT_EQ(range.rangeValue(), 0);
    EXPECT_EQ(range.value(), 4);
}

} // namespace
