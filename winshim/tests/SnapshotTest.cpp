// The picture of a dialog: every standard control drawn as its kind, the
// focused one marked, owner-drawn items asked to paint first, and the same
// dialog always giving the same pixels and bytes.
#include "GdiSupport.h"

#include "winshim/dialogdriver.h"
#include "winshim/snapshot.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A made-up handle with no library behind it: it is just the key under which setModuleResources
// files the source and CreateDialogParamW finds it.
const HMODULE kModule = reinterpret_cast<HMODULE>(std::uintptr_t{0x7E6000});

// Positions and sizes are dialog units, 1.5 pixels each here. Item ids tie this text to open() and
// to the pixel checks, and a moved or restyled item changes the golden picture as well.
constexpr const char* kSource = R"(dialog 500 250 150 "Controls"
  groupbox 501 4 2 118 64 "Paper handling"
  autocheckbox 502 10 14 100 10 "Print on both sides"
  autocheckbox 503 10 26 100 10 "Flip pages up"
  autocheckbox 504 10 38 100 10 disabled "Staple"
  auto3state 505 10 50 100 10 "Mixed"
  autoradiobutton 506 128 4 60 10 group "Portrait"
  autoradiobutton 507 128 16 60 10 "Landscape"
  autoradiobutton 508 190 4 56 10 disabled "Rotated"
  pushbutton 509 128 30 50 14 "Details..."
  defpushbutton 510 184 30 50 14 "OK"
  pushbutton 511 128 48 50 14 disabled "Save"
  combobox 512 4 72 80 12
  combobox 513 90 72 80 12 editable
  combobox 514 176 72 70 12 disabled
  edit 515 4 90 30 12
  updown 516 34 90 10 12
  scrollbar 517 50 90 10 12 vertical
  scrollbar 518 64 90 60 10
  edit 519 130 90 40 12 disabled
  updown 520 170 90 12 10 horizontal
  listbox 521 4 108 80 38 multi
  ownerdrawbutton 522 90 108 30 20
  static 523 128 108 60 24 "Lines of text that wrap at spaces"
  static 524 192 108 56 8 disabled "Greyed"
  static 525 128 136 118 2 ""
)";

// Copies of what each WM_DRAWITEM carried, added up over a test and cleared in SetUp. Read just
// the plain fields afterwards; the device context belongs to the message that brought it.
std::vector<DRAWITEMSTRUCT> drawn;

// Paints its owner-drawn item red, with a blue square when it has the focus.
INT_PTR painting(HWND, UINT message, WPARAM, LPARAM lParam)
{
    // FALSE for WM_INITDIALOG tells the dialog manager not to place the focus itself, so a test
    // picks the focused control with SetFocus.
    if (message != WM_DRAWITEM)
        return message == WM_INITDIALOG ? FALSE : 0;
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    drawn.push_back(*d);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(d->hDC, &d->rcItem, red);
    DeleteObject(red);
    if ((d->itemState & ODS_FOCUS) != 0) {
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        // In the item's own coordinates: pixel (2, 2) here is (137, 164) in the dialog, where the
        // first test looks for blue.
        const RECT square{2, 2, 6, 6};
        FillRect(d->hDC, &square, blue);
        DeleteObject(blue);
    }
    return TRUE;
}

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        winshim::ui::reset();
        winshim::gdi::reset();
        drawn.clear();
        const auto error = winshim::ui::setModuleResources(kModule, kSource);
        ASSERT_FALSE(error) << error->line << ": " << error->message;
    }
    void TearDown() override
    {
        winshim::ui::reset();
        winshim::gdi::reset();
    }

    /// The dialog with its controls set as a program would.
    static HWND open()
    {
        const HWND dialog = CreateDialogParamW(kModule, MAKEINTRESOURCEW(500), nullptr, &painting, 0);
        if (dialog == nullptr)
            return nullptr;
        CheckDlgButton(dialog, 502, BST_CHECKED);
        CheckDlgButton(dialog, 504, BST_CHECKED);
        CheckDlgButton(dialog, 505, BST_INDETERMINATE);
        CheckDlgButton(dialog, 507, BST_CHECKED);
        for (INT id : {512, 513, 514}) {
            for (const char16_t* text : {u"Letter", u"A4", u"Legal"})
                SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            SendDlgItemMessageW(dialog, id, CB_SETCURSEL, 1, 0);
        }
        SetDlgItemTextW(dialog, 515, u"2");
        SetDlgItemTextW(dialog, 519, u"100");
        for (const char16_t* text : {u"Courier", u"Helvetica", u"Times", u"Symbol", u"Dingbats"})
            SendDlgItemMessageW(dialog, 521, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // LB_SETSEL is for list boxes with multiple selection, hence the multi option of item 521;
        // the state goes in wParam and the index in lParam.
        SendDlgItemMessageW(dialog, 521, LB_SETSEL, TRUE, 1);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        // The mask leaves the page size out; range and position alone put the thumb of 518 at
        // three quarters. Scroll bar 517 keeps its defaults.
        info.fMask = SIF_RANGE | SIF_POS;
        info.nMin = 0;
        info.nMax = 100;
        info.nPos = 75;
        SetScrollInfo(GetDlgItem(dialog, 518), SB_CTL, &info, FALSE);
        return dialog;
    }
};

TEST_F(SnapshotTest, EveryControlIsDrawnAsItsKindWithTheFocusMarked)
{
    const HWND dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Set before the picture is taken, so the golden shows the mark on 503 and item 522 below
    // reports no focus.
    SetFocus(GetDlgItem(dialog, 503));
    const auto picture = winshim::ui::snapshot(dialog);
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(winshimtest::matchesGolden(*picture, "snapshot_controls"));

    // The owner-drawn item was asked once, for its whole face, and landed
    // at its place: 30 x 20 dialog units at (90, 108) are 45 x 30 pixels at
    // (135, 162).
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].CtlID, 522u);
    EXPECT_EQ(drawn[0].CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(drawn[0].itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(drawn[0].itemState, 0u);
    EXPECT_EQ(drawn[0].rcItem.right, 45);
    EXPECT_EQ(drawn[0].rcItem.bottom, 30);
    EXPECT_EQ(picture->colour(135, 162), RGB(255, 0, 0));
    // The last pixel of the item: 135 + 45 - 1 = 179 and 162 + 30 - 1 = 191. Column 180 is already
    // outside.
    EXPECT_EQ(picture->colour(179, 191), RGB(255, 0, 0));
    EXPECT_NE(picture->colour(180, 162), RGB(255, 0, 0));

    // With the focus on it, and disabled, the owner hears of both.
    SetFocus(GetDlgItem(dialog, 522));
    // Disabled after the focus is set, because a disabled window does not take the focus.
    EnableWindow(GetDlgItem(dialog, 522), FALSE);
    const auto focused = winshim::ui::snapshot(dialog);
    ASSERT_TRUE(focused.has_value());
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].itemState, static_cast<UINT>(ODS_FOCUS | ODS_DISABLED));
    EXPECT_EQ(focused->colour(137, 164), RGB(0, 0, 255));
    DestroyWindow(dialog);
}

TEST_F(SnapshotTest, TheSameDialogGivesTheSamePixelsAndBytes)
{
    std::vector<std::string> files;
    // The process id keeps test processes running side by side out of each other's files.
    const std::string folder = testing::TempDir() + "winshim-snapshot-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    std::vector<winshim::gdi::Surface> pictures;
    for (int run = 0; run < 2; ++run) {
        // Each run registers the source and builds its windows anew, so the second picture does
        // not come from the first run's dialog.
        winshim::ui::reset();
        ASSERT_FALSE(winshim::ui::setModuleResources(kModule, kSource));
        const HWND dialog = open();
        ASSERT_NE(dialog, nullptr);
        SetFocus(GetDlgItem(dialog, 512));
        auto picture = winshim::ui::snapshot(dialog);
        ASSERT_TRUE(picture.has_value());
        const std::string file = folder + "/run" + std::to_string(run) + ".png";
        ASSERT_TRUE(winshim::gdi::writePng(*picture, file));
        std::ifstream in(file, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        pictures.push_back(std::move(*picture));
        DestroyWindow(dialog);
    }
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_EQ(files[0], files[1]);
    // Two files that could not be read would both be empty and compare equal.
    EXPECT_FALSE(files[0].empty());
}

TEST_F(SnapshotTest, AnOwnerThatClosesItsDialogWhileDrawingEndsThePicture)
{
    // The lambda has no captures, as it has to convert to a plain dialog procedure pointer. It
    // destroys the dialog in the middle of the picture, while the snapshot is waiting for the
    // owner to paint.
    const HWND dialog = CreateDialogParamW(
        kModule, MAKEINTRESOURCEW(500), nullptr,
        [](HWND window, UINT message, WPARAM, LPARAM) -> INT_PTR {
            if (message == WM_DRAWITEM)
                DestroyWindow(window);
            return message == WM_INITDIALOG ? FALSE : 0;
        },
        0);
    ASSERT_NE(dialog, nullptr);
    // The dialog was there when the picture began, so a picture still comes back; the second call
    // finds the window gone and gives none.
    EXPECT_TRUE(winshim::ui::snapshot(dialog).has_value());
    EXPECT_FALSE(winshim::ui::snapshot(dialog).has_value());
}

} // namespace
