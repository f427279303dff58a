// The printer illustration: the accessory mask, the hit tests and part
// points of both pictures, the composed drawing (goldens), the highlight,
// the cursor and clicks, and the drawing state shared through the session.

#include "DevicePageSupport.h"

#include "GOptionFamilies.h"
#include "GPrinterPicture.h"
#include "GResourceModule.h"
#include "GSettingKeys.h"

#include "winshim/dialogdriver.h"
#include "winshim/gdi.h"
#include "winshim/gdilog.h"
#include "winshim/uicontrol.h"

#include "../resources/bitmaps/IllustrationBitmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>

namespace {

using namespace devicetest;
using Bits = GAccessoryPictureBinding;

// The literal is unsigned so that a shift up to bit 31 stays defined. bit(3) is 8 and bit(20) is
// 0x100000.
constexpr std::uint32_t bit(int n)
{
    return 1u << n;
}

// The highlight colour. Counting it measures the highlight alone, since the composed pictures are
// checked to contain none of it.
constexpr COLORREF kGreen = RGB(0, 255, 0);
const GControlTableEntry kPictureTable[] = {{2021, 401}, {0, 0}};
const GControlTableEntry kOpenerTable[] = {{4019, 0}, {0, 0}};

// Item 2021 of page 4000 is 204 x 192 pixels: the 200 x 190 picture sits at (2, 1).
constexpr int kOriginX = 2;
// The picture is centred in the item: (204 - 200) / 2 = 2 across and (192 - 190) / 2 = 1 down.
constexpr int kOriginY = 1;

// A test opens a session with openWith(), shows the picture with runPicture(), and inside the
// script paints with drawItem() before it reads the surface through picture().
class PrinterPictureTest : public DevicePageTest {
protected:
    // What a paint drew is read back from the GDI call log.
    winshim::gdi::CallLogScope callLog_;

    // The bitmap provider is set through a free function and outlives the fixture, so it is
    // removed here; otherwise the broken bitmap of one test would reach the next.
    void TearDown() override
    {
        winshim::gdi::setBitmapProvider(nullptr);
        DevicePageTest::TearDown();
    }

    // Opens a session for the given accessory names. The names are settings 315 and 316 and are
    // written after open(), because they need the session. Source 258 goes into the job's
    // firstSource field, the other values into its key list.
    GSettingsSession& openWith(const char* input, const char* output,
                               std::vector<std::pair<std::uint32_t, std::int16_t>> values = {})
    {
        drvtest::JobSettingsDescription job = papertest::paperJob({});
        for (const auto& [key, v] : values)
            if (key == 258)
                job.firstSource = v;
            else
                job.jobValues.emplace_back(key, v);
        open(papertest::paperPrinter(), job);
        setString(315, input);
        setString(316, output);
        return *session;
    }

    /// Page `templateId` with one picture control over `binding`.
    void runPicture(std::uint16_t templateId, GAccessoryPictureBinding* binding, std::int32_t clickable,
                    const std::function<void(winshim::DialogDriver&)>& script)
    {
        // The binding goes to the control and the control to the page, and nothing here deletes
        // either, so each call needs a newly allocated binding. The page ends with this call, so
        // the script is the place to look at the surface.
        GSubDialog page(templateId, *session, 0, 0xFFFF);
        page.addControl(new GPrinterPictureControl(binding, kPictureTable, clickable));
        run(page, script);
    }

    static std::shared_ptr<winshim::gdi::Surface> picture(winshim::DialogDriver& d)
    {
        return winshim::ui::windowSurface(d.item(2021));
    }

    /// A click on the picture at a point of the unshifted picture.
    static bool clickAt(winshim::DialogDriver& d, int x, int y)
    {
        // click() takes no coordinates, so the point travels through the cursor position. Picture
        // point (120, 30) becomes item point (122, 31) and then a screen point. No feeder shift is
        // applied.
        POINT p{kOriginX + x, kOriginY + y};
        ClientToScreen(d.item(2021), &p);
        SetCursorPos(p.x, p.y);
        return d.click(2021);
    }

    // Exact pixel count over the whole surface, so a fill can be compared with width times height
    // and a leak of one pixel shows.
    static int count(const winshim::gdi::Surface& s, COLORREF colour)
    {
        int n = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                n += s.colour(x, y) == colour ? 1 : 0;
        return n;
    }
};

TEST_F(PrinterPictureTest, AccessoryMaskFromTheSettings)
{
    // v275 stands for setting 275 and gives bit 0, v918 for setting 918 and gives bit 20. cap238
    // matters for GRANDBIN OUTPUT UNIT, which gives bit 13 instead of 12 when it is 1.
    struct Case {
        const char* input;
        const char* output;
        std::int16_t v275, v918, cap238;
        std::uint32_t mask;
    };
    // Most named accessories also bring bit 8, but GRANDBIN OUTPUT UNIT alone does not. Together
    // with R6102 it gives bit 13 even though cap238 is 0, so the two names cannot be mapped
    // separately.
    const Case cases[] = {
        {"", "", 0, 0, 0, 0},
        {"", "", 1, 1, 0, bit(0) | bit(20)},
        {"R6102", "", 0, 0, 0, bit(1) | bit(8)},
        {"R6103", "R6215", 0, 0, 0, bit(2) | bit(3) | bit(8)},
        {"KELDRAN 4-BIN", "R6217", 0, 0, 0, bit(9) | bit(5) | bit(8)},
        {"KELDRAN 6-BIN", "R6213", 0, 0, 0, bit(10) | bit(7) | bit(8)},
        {"", "TRV-60", 0, 0, 0, bit(11) | bit(8)},
        {"", "GRANDBIN OUTPUT UNIT", 0, 0, 0, bit(12)},
        {"", "GRANDBIN OUTPUT UNIT", 0, 0, 1, bit(13)},
        {"R6102", "GRANDBIN OUTPUT UNIT", 0, 0, 0, bit(1) | bit(8) | bit(13)},
        {"", "TALLMERE 500", 0, 0, 0, bit(14) | bit(8)},
        {"", "TALLMERE 700", 0, 0, 0, bit(15) | bit(8)},
        {"", "R6218", 0, 0, 0, bit(16) | bit(8)},
        {"", "R6211", 0, 0, 0, bit(17) | bit(8)},
        {"", "R6219", 0, 0, 0, bit(19) | bit(8)},
        {"r6102", "trv-60", 2, 2, 0, 0}, // names compare with case; only 1 sets a bit
    };
    // accessoryMask() gets everything as arguments, so the rows need no session.
    for (const Case& c : cases)
        EXPECT_EQ(Bits::accessoryMask(c.input, c.output, c.v275, c.v918, c.cap238), c.mask)
            << c.input << " / " << c.output;

    // The same mapping fed from settings: 275 gives bit 0, 918 bit 20, the input name bits 10 and
    // 8, the output name bits 19 and 8.
    openWith("KELDRAN 6-BIN", "R6219", {{275, 1}, {918, 1}});
    GOutputBinPictureBinding binding(*session);
    EXPECT_EQ(binding.installedAccessories(), bit(0) | bit(8) | bit(10) | bit(19) | bit(20));
}

TEST_F(PrinterPictureTest, OutputBinHitTests)
{
    // hit is the bin number, or -1 when the point is on no bin or on one that is forbidden.
    struct Case {
        int x, y;
        std::uint32_t mask;
        std::int16_t mode;
        bool bin3Forbidden, binsForbidden;
        std::int16_t hit;
    };
    // The bits accessoryMask() gives for the output name R6217.
    const std::uint32_t r6217 = bit(5) | bit(8);
    // Rectangles include their left and top edges and exclude the right and bottom: x 147 hits bin
    // 1 and 148 misses, y 140 hits bin 14 and 141 misses. The mode changes what a place means:
    // (30, 116) on the R6217 is bin 9 in mode 2 and bin 4 in mode 1.
    const Case cases[] = {
        {120, 30, 0, 1, false, false, 1},
        {147, 37, 0, 1, false, false, 1},
        {148, 37, 0, 1, false, false, -1}, // right edge outside
        {60, 50, 0, 1, false, false, 2},
        {30, 110, 0, 1, false, false, -1},
        {30, 110, bit(16), 1, false, false, 4},
        {30, 40, r6217, 1, false, false, 2},
        {30, 70, r6217, 1, false, false, 3},
        {30, 70, r6217, 1, true, false, -1},
        {30, 116, r6217, 2, false, false, 9},
        {30, 116, r6217, 1, false, false, 4},
        {30, 116, r6217, 2, false, true, -1},
        {120, 30, r6217, 2, true, true, 1}, // bin 1 comes first
        {45, 61, bit(7), 2, false, false, 7},
        {45, 94, bit(7), 2, false, false, 13},
        {30, 61, bit(3), 2, false, false, 7},
        {30, 140, bit(3), 2, false, false, 14},
        {30, 141, bit(3), 2, false, false, -1},
        {30, 100, bit(5) | bit(3), 2, false, false, 7}, // the five-bin column first
        {10, 100, bit(11), 1, false, false, 4},
        {10, 100, bit(11), 1, false, true, -1},
        {40, 30, bit(11), 1, false, false, 2},
        {20, 100, bit(14), 1, false, false, 2},
        {20, 30, bit(12), 1, false, false, 2},
        {60, 50, bit(12), 1, false, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GOutputBinPictureBinding::hitPart({c.x, c.y}, c.mask, c.mode, c.bin3Forbidden, c.binsForbidden), c.hit)
            << c.x << "," << c.y << " mask " << std::hex << c.mask << std::dec << " mode " << c.mode;

    // Through the binding: the origin comes off, bit 10 adds 15, the flags are the UI state's.
    openWith("KELDRAN 6-BIN", "R6217", {{213, 2}});
    GOutputBinPictureBinding binding(*session);
    binding.setOrigin(kOriginX, kOriginY);
    // Item point (32, 102) loses the origin to become (30, 101), and the 15 added for the raised
    // picture gives (30, 116), which is bin 9.
    EXPECT_EQ(binding.hitTest(kOriginX + 30, kOriginY + 116 - 15), 9);
    // Fifteen pixels lower, the point becomes (30, 131) and falls on the next bin, 10.
    EXPECT_EQ(binding.hitTest(kOriginX + 30, kOriginY + 116), 10);
    // Set after the binding was built, so hitTest() must read the UI state at each call and not
    // keep a copy from its construction.
    session->uiStateAccessor().ensureValue(SettingKey::binMediaRuleState, 1);
    EXPECT_EQ(binding.hitTest(kOriginX + 30, kOriginY + 116 - 15), -1);
    // binMediaRuleState is still 1 here; this check adds the second rule to it.
    session->uiStateAccessor().ensureValue(SettingKey::finishingRuleState, 1);
    EXPECT_EQ(binding.hitTest(kOriginX + 30, kOriginY + 70 - 15), -1);
}

TEST_F(PrinterPictureTest, PaperSourceHitTests)
{
    struct Case {
        int x, y;
        std::uint32_t mask;
        std::int16_t hit;
    };
    // Accessories move or replace parts. Bit 0 turns (170, 40) from source 6 into 5 and puts 6 at
    // (185, 60). Bit 2 makes one tall source 13, hit at y 120 and 150, where bit 1 has 13 above
    // 20. A feeder, bit 9 or 10, has its sources further right, from x 155 in these rows.
    const Case cases[] = {
        {100, 85, 0, 1},          {100, 100, 0, 3},          {170, 40, 0, 6},          {170, 40, bit(0), 5},
        {185, 60, bit(0), 6},     {185, 60, 0, -1},          {100, 120, bit(2), 13},   {100, 150, bit(2), 13},
        {100, 120, bit(1), 13},   {100, 130, bit(1), 20},    {100, 150, bit(1), -1},   {155, 115, bit(9), 13},
        {170, 150, bit(9), 22},   {170, 150, bit(10), 22},   {170, 160, bit(10), 23},  {170, 160, bit(9), -1},
        {155, 170, bit(10), 24},  {100, 120, bit(1) | bit(9), -1}, // replaced by the feeder's
    };
    for (const Case& c : cases)
        EXPECT_EQ(GPaperSourcePictureBinding::hitPart({c.x, c.y}, c.mask), c.hit)
            << c.x << "," << c.y << " mask " << std::hex << c.mask;
}

TEST_F(PrinterPictureTest, PartPoints)
{
    // output selects the bin picture or the source picture; value is then a bin or a source
    // number.
    struct Case {
        bool output;
        std::int16_t value;
        std::uint32_t mask;
        GPicturePoint point;
    };
    // {0, 0} is the answer for a value without a place under that mask. It is not shifted: bin 0
    // with bit 10 stays {0, 0}, whereas bin 1 goes from y 32 to 17.
    const Case cases[] = {
        {true, 1, 0, {132, 32}},         {true, 2, 0, {76, 57}},           {true, 2, bit(3), {50, 40}},
        {true, 2, bit(7), {40, 50}},     {true, 2, bit(11), {40, 30}},     {true, 2, bit(13), {40, 35}},
        {true, 2, bit(15), {50, 115}},   {true, 3, 0, {40, 70}},           {true, 3, bit(19), {46, 106}},
        {true, 4, 0, {25, 90}},          {true, 4, bit(17), {46, 106}},    {true, 4, bit(14), {50, 115}},
        {true, 9, bit(5), {28, 116}},    {true, 12, bit(5), {0, 0}},        {true, 13, bit(7), {45, 92}},
        {true, 14, bit(3), {28, 134}},   {true, 7, 0, {0, 0}},             {true, 5, bit(5), {0, 0}},
        {true, 1, bit(10), {132, 17}},   {true, 0, bit(10), {0, 0}},       {false, 1, 0, {96, 90}},
        {false, 3, 0, {96, 105}},        {false, 5, 0, {170, 40}},         {false, 18, 0, {168, 60}},
        {false, 13, 0, {96, 120}},       {false, 13, bit(9), {168, 112}},  {false, 20, bit(10), {168, 108}},
        {false, 24, bit(10), {168, 152}}, {false, 19, 0, {0, 0}},          {false, 2, bit(10), {0, 0}},
    };
    for (const Case& c : cases) {
        // pointOf() returns the point already raised by 15 for bit 10, while hitPart() expects
        // unraised points. Source 24 gives y 152, which is 167 in the terms of hitPart().
        const GPicturePoint p = c.output ? GOutputBinPictureBinding::pointOf(c.value, c.mask)
                                         : GPaperSourcePictureBinding::pointOf(c.value, c.mask);
        EXPECT_EQ(p, c.point) << (c.output ? "bin " : "source ") << c.value << " mask " << std::hex << c.mask
                              << std::dec << " gives " << p.x << "," << p.y;
    }
}

// Six accessory sets composed: the corner-connected backgrounds turn into
// the button face, enclosed white patches stay, and the six-bin feeder
// moves the picture up by 15 before its own overlay.
TEST_F(PrinterPictureTest, ComposedPictures)
{
    struct Case {
        const char* name;
        const char* input;
        const char* output;
        std::int16_t v275, v918;
    };
    const Case cases[] = {
        {"printer_picture_none", "", "", 0, 0},
        {"printer_picture_r6102_r6215", "R6102", "R6215", 1, 0},
        {"printer_picture_keldran4_trv60", "KELDRAN 4-BIN", "TRV-60", 0, 0},
        {"printer_picture_r6103_tallmere", "R6103", "TALLMERE 700", 0, 1},
        {"printer_picture_keldran6_r6217", "KELDRAN 6-BIN", "R6217", 0, 0},
        {"printer_picture_grandbin", "", "GRANDBIN OUTPUT UNIT", 0, 0},
    };
    // Taken from the system at run time, since the button face colour is not a constant.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWith(c.input, c.output, {{275, c.v275}, {918, c.v918}, {258, 1}});
        // Source 1 has a point in the picture, so the absence of green below comes from the
        // clickable argument 0, not from a source that cannot be shown.
        runPicture(4000, new GPaperSourcePictureBinding(*session), 0, [&](winshim::DialogDriver& d) {
            ASSERT_TRUE(d.drawItem(2021));
            const auto s = picture(d);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->colour(kOriginX, kOriginY), face);
            // The opposite corner: the last pixel of a 200 x 190 picture is (199, 189).
            EXPECT_EQ(s->colour(kOriginX + 199, kOriginY + 189), face);
            EXPECT_EQ(count(*s, kGreen), 0) << "page 7000's kind: no highlight";
            // Wrapped in std::string because == on two const char pointers would compare
            // addresses, not text.
            const int shift = std::string(c.input) == "KELDRAN 6-BIN" ? 15 : 0;
            // The base's enclosed patch and bin 1 (moved up with the picture).
            EXPECT_EQ(s->colour(kOriginX + 100, kOriginY + 48 - shift), RGB(255, 255, 255));
            // For the six-bin feeder this probes row 33 - 15 = 18 of the picture.
            EXPECT_EQ(s->colour(kOriginX + 130, kOriginY + 33 - shift), RGB(220, 60, 60));
            EXPECT_TRUE(papertest::matchesPaperGolden(*s, c.name));
        });
    }
    // An overlay's enclosed patch of its background colour stays opaque.
    openWith("R6102", "", {});
    runPicture(4000, new GPaperSourcePictureBinding(*session), 0, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.drawItem(2021));
        EXPECT_EQ(picture(d)->colour(kOriginX + 90, kOriginY + 111), RGB(255, 255, 255));
        // Four pixels to the left of the white patch lies the overlay's own grey, which shows that
        // the white belongs to the overlay and not to the base.
        EXPECT_EQ(picture(d)->colour(kOriginX + 86, kOriginY + 111), RGB(130, 130, 130));
    });
}

// The storage cabinet is what the printer stands on: the printer's feet
// rest on its top, its width takes them, and its casters stand on the floor
// the stand's casters stand on (the cabinet takes the stand's place).
TEST(PrinterIllustrationBitmaps, TheStorageCabinetStandsUnderThePrinter)
{
    struct Entry {
        int id;
        const unsigned char* bytes;
        std::size_t size;
    };
    // The macro expands to the initialisers of the table, so its entries must match the order id,
    // bytes, size.
    const Entry entries[] = {DRVUI_ILLUSTRATION_BITMAPS};
    // An id missing from the table gives an empty optional rather than reading past the end; the
    // ASSERT_TRUE below stops the test before it is dereferenced.
    const auto drawn = [&entries](int id) {
        const Entry* e =
            std::find_if(std::begin(entries), std::end(entries), [id](const Entry& x) { return x.id == id; });
        std::optional<winshim::gdi::Surface> s;
        if (e != std::end(entries))
            s = winshim::gdi::decodePng(std::span<const BYTE>(e->bytes, e->size));
        return s;
    };
    // The lowest row with ink, and that row's leftmost and rightmost ink.
    struct Bottom {
        // The -1 values remain only for a bitmap without any ink.
        int y = -1, left = -1, right = -1;
    };
    // Ink is any pixel that is not pure white. Rows are scanned downwards and each inked row
    // replaces the one before, so the lowest remains. A last row with ink at x 3 and 8 leaves left
    // 3 and right 8.
    const auto bottomOf = [](const winshim::gdi::Surface& s) {
        Bottom b;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (s.colour(x, y) != RGB(255, 255, 255)) {
                    // The first ink of a new row sets both edges; later ink in that row moves only
                    // the right one.
                    if (y != b.y)
                        b = {y, x, x};
                    b.right = x;
                }
        return b;
    };
    // Returns at the first ink found, as row and then column, the order in which the caller
    // unpacks it.
    const auto topOf = [](const winshim::gdi::Surface& s) {
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (s.colour(x, y) != RGB(255, 255, 255))
                    return std::pair<int, int>{y, x};
        return std::pair<int, int>{-1, -1};
    };
    const auto printer = drawn(2100);
    const auto cabinet = drawn(2122);
    const auto stand = drawn(2109);
    ASSERT_TRUE(printer && cabinet && stand);
    const Bottom feet = bottomOf(*printer);
    const auto [top, topLeft] = topOf(*cabinet);
    // One row further down, so the two touch without overlapping. The rows can be compared only
    // because the bitmaps share one coordinate frame.
    EXPECT_EQ(top, feet.y + 1) << "the feet rest on the cabinet";
    int topRight = topLeft;
    // Follows the unbroken run of ink, so a gap in the top row ends the surface the feet may rest
    // on. The width is tested first to keep colour() inside the bitmap.
    while (topRight + 1 < cabinet->width && cabinet->colour(topRight + 1, top) != RGB(255, 255, 255))
        ++topRight;
    // The feet must lie within the cabinet's top on both sides; equal edges are allowed.
    EXPECT_LE(topLeft, feet.left);
    EXPECT_GE(topRight, feet.right);
    EXPECT_EQ(bottomOf(*cabinet).y, bottomOf(*stand).y) << "on the stand's floor";
}

TEST_F(PrinterPictureTest, HighlightFillsExactlyThePart)
{
    // Setting 248 is the chosen bin.
    openWith("", "", {{248, 1}});
    runPicture(4000, new GOutputBinPictureBinding(*session), 1, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.drawItem(2021));
        const auto s = picture(d);
        // Right and bottom are exclusive, so the size is 148 - 110 = 38 by 38 - 28 = 10. The exact
        // count shows that the fill neither leaks out of the bin nor leaves part of it.
        EXPECT_EQ(count(*s, kGreen), 38 * 10) << "bin 1 is {110, 28, 148, 38}";
        EXPECT_EQ(s->colour(kOriginX + 110, kOriginY + 28), kGreen);
        // The last pixel inside the rectangle, one short of its exclusive corner.
        EXPECT_EQ(s->colour(kOriginX + 147, kOriginY + 37), kGreen);
        EXPECT_TRUE(papertest::matchesPaperGolden(*s, "printer_picture_highlight"));
    });

    // The six-bin feeder's tray 24, moved up by 15.
    openWith("KELDRAN 6-BIN", "", {{258, 24}});
    runPicture(4000, new GPaperSourcePictureBinding(*session), 1, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.drawItem(2021));
        const auto s = picture(d);
        // 176 - 164 = 12 by 177 - 161 = 16, or 192 pixels. The shift moves the rectangle without
        // changing its size.
        EXPECT_EQ(count(*s, kGreen), 12 * 16) << "source 24's first rectangle {164, 161, 176, 177}";
        EXPECT_EQ(s->colour(kOriginX + 164, kOriginY + 161 - 15), kGreen);
    });

    // 19 is never highlighted.
    openWith("", "", {{258, 19}});
    runPicture(4000, new GPaperSourcePictureBinding(*session), 1, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.drawItem(2021));
        EXPECT_EQ(count(*picture(d), kGreen), 0);
    });
}

// A mailbox bin outside mode 2 becomes bin 4 at the first paint, and bin 4
// of an accessory with a column of bins is a bracket beside the column.
TEST_F(PrinterPictureTest, MailboxBinAndBracket)
{
    openWith("", "R6217", {{213, 1}, {248, 9}});
    runPicture(4000, new GOutputBinPictureBinding(*session), 1, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.drawItem(2021));
        // The paint itself writes the setting: 9 goes in, and 4 is there before any click.
        EXPECT_EQ(value(248), 4);
        const auto s = picture(d);
        // The column is x 26-58, rows 96-140: the bracket's upright at x 19
        // (6 wide) from 97 to 135, its arms at y 96 and 137 up to x 24.
        const int x = kOriginX + 26 - 7;
        EXPECT_EQ(s->colour(x, kOriginY + 100), kGreen);
        EXPECT_EQ(s->colour(x, kOriginY + 130), kGreen);
        EXPECT_EQ(s->colour(kOriginX + 23, kOriginY + 96), kGreen);
        EXPECT_EQ(s->colour(kOriginX + 23, kOriginY + 137), kGreen);
        EXPECT_NE(s->colour(kOriginX + 30, kOriginY + 100), kGreen) << "the bins themselves stay";
        EXPECT_TRUE(papertest::matchesPaperGolden(*s, "printer_picture_bracket"));
        // In another mode the third row answers bin 4.
        ASSERT_TRUE(clickAt(d, 30, 116));
        EXPECT_EQ(value(248), 4);
    });

    openWith("", "R6217", {{213, 2}, {248, 9}});
    runPicture(4000, new GOutputBinPictureBinding(*session), 1, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.drawItem(2021));
        EXPECT_EQ(value(248), 9);
        // 59 - 26 = 33 by 123 - 114 = 9, or 297 pixels. In mode 2 bin 9 is a row of its own, so it
        // is filled instead of bracketed and the setting stays 9.
        EXPECT_EQ(count(*picture(d), kGreen), 33 * 9) << "row 2 {26, 114, 59, 123}";
        ASSERT_TRUE(clickAt(d, 30, 100));
        EXPECT_EQ(value(248), 7);
    });
}

TEST_F(PrinterPictureTest, ClicksAndCursor)
{
    // changes is true only for a clickable picture with access 0. The other rows each take away
    // one of the two conditions.
    struct Case {
        std::uint16_t templateId;
        std::int32_t clickable;
        std::uint32_t access;
        bool changes;
    };
    const Case cases[] = {{4000, 1, 0, true}, {4000, 1, 1, false}, {7000, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.templateId) + " access " + std::to_string(c.access));
        openWith("", "", {{248, 2}});
        // Set after openWith() and before the page is built, so that the control sees it when the
        // page opens.
        host->context().accessBits = c.access;
        runPicture(c.templateId, new GOutputBinPictureBinding(*session), c.clickable, [&](winshim::DialogDriver& d) {
            POINT p{0, 0};
            ClientToScreen(d.item(2021), &p);
            // Adds the origin by hand because clickAt() would also click, and the cursor has to be
            // checked before any click.
            SetCursorPos(p.x + kOriginX + 120, p.y + kOriginY + 30); // over bin 1
            ASSERT_TRUE(d.setCursorOver(2021));
            EXPECT_EQ(d.cursor(), c.changes ? "cursor 11270" : "arrow");
            SetCursorPos(p.x + kOriginX + 5, p.y + kOriginY + 5); // over nothing
            ASSERT_TRUE(d.setCursorOver(2021));
            EXPECT_EQ(d.cursor(), "arrow");
            // Without the right to change settings the item is disabled.
            EXPECT_EQ(d.enabled(2021), c.access == 0);
            // A disabled item is not clicked; in that row the bin is expected to keep its starting
            // value 2.
            if (c.access == 0) {
                ASSERT_TRUE(clickAt(d, 120, 30));
            }
            EXPECT_EQ(value(248), c.changes ? 1 : 2);
            ASSERT_TRUE(d.drawItem(2021));
            // The highlight follows the clickable argument and not the access bits: the second row
            // is disabled but still shows its bin in green.
            EXPECT_EQ(count(*picture(d), kGreen) > 0, c.clickable != 0);
            // A click on nothing changes nothing.
            if (c.access == 0) {
                ASSERT_TRUE(clickAt(d, 5, 5));
            }
            EXPECT_EQ(value(248), c.changes ? 1 : 2);
        });
    }
}

// A click on a tray writes the first source, and the second too unless the
// page lets it differ; while the page edits the second source, only that.
TEST_F(PrinterPictureTest, PaperSourceClickWritesTheSourcesTheSettingsAsk)
{
    // editingSecond is written to the section state and separate to the job's useLaterSource;
    // first and second are the sources 258 and 263 expected after the click.
    struct Case {
        std::int16_t editingSecond, separate;
        std::int16_t first, second;
    };
    // Every row starts from 1 and 2 and clicks source 3. The result is 3 and 3 when the sources
    // are tied, 3 and 2 when they may differ, and 1 and 3 while the second is edited.
    const Case cases[] = {{0, 0, 3, 3}, {0, 1, 3, 2}, {1, 0, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.editingSecond) + " " + std::to_string(c.separate));
        drvtest::JobSettingsDescription job = papertest::paperJob({});
        job.firstSource = 1;
        job.laterSource = 2;
        job.useLaterSource = c.separate;
        open(papertest::paperPrinter(), job);
        setString(315, "");
        setString(316, "");
        // Must follow open(), since the section state belongs to the new session.
        session->uiStateAccessor().ensureValue(SettingKey::paperSectionState, c.editingSecond);
        runPicture(4000, new GPaperSourcePictureBinding(*session), 1, [&](winshim::DialogDriver& d) {
            ASSERT_TRUE(clickAt(d, 100, 100)); // source 3
            EXPECT_EQ(value(258), c.first);
            EXPECT_EQ(value(263), c.second);
        });
    }
}

// The drawing state lives in the session's registry: a repaint inside a
// sub-dialog with an undo frame records nothing, so Cancel hands back no
// bitmap deleted since, and the last control deletes the DC.
TEST_F(PrinterPictureTest, RepaintUnderAnUndoFrameThenCancel)
{
    openWith("", "R6217", {{213, 2}, {248, 1}});
    // Both counts are taken before the page exists, so whatever its controls create and fail to
    // release shows up at the end.
    const std::size_t objectsBefore = winshim::gdi::liveObjects();
    const std::size_t staleBefore = winshim::gdi::staleUses().size();
    {
        // The page has a scope of its own so that its controls are destroyed before the registry
        // and the object counts are examined.
        GSubDialog page(4000, *session, 0, 0xFFFF);
        page.addControl(new GPrinterPictureControl(new GOutputBinPictureBinding(*session), kPictureTable, 1));
        // A second control on the same item, with a different binding, to show that the drawing is
        // shared by the session and not held for each control.
        page.addControl(new GPrinterPictureControl(new GPaperSourcePictureBinding(*session), kPictureTable, 1));
        auto* jobStorage = new GSubDialog(11000, *session, 0, 0xFFFF);
        page.addControl(new GSubDialogOpener(new GOptionBinding(*session), jobStorage, kOpenerTable, 1));
        EXPECT_EQ(session->sharedObjects().entries(), 1u) << "two controls, one drawing";
        run(page, [&](winshim::DialogDriver& d) {
            ASSERT_TRUE(d.drawItem(2021));
            // Registered before the click on 4019, because that click opens dialog 11000 and does
            // not return until it closes.
            winshim::ui::onModal(11000, [&](winshim::DialogDriver& sub) {
                // Repaints the parent's picture while the sub-dialog is open, which is when a
                // change to the drawing state could end up in the undo frame.
                ASSERT_TRUE(d.drawItem(2021));
                ASSERT_TRUE(d.drawItem(2021));
                // Control 2 is IDCANCEL, so the sub-dialog's changes are rolled back.
                ASSERT_TRUE(sub.click(2));
            });
            ASSERT_TRUE(d.click(4019));
            // The paint after Cancel is the critical one: had the rollback restored an old bitmap
            // handle, drawing would use a deleted object and the stale count would grow.
            ASSERT_TRUE(d.drawItem(2021));
            EXPECT_EQ(picture(d)->colour(kOriginX + 120, kOriginY + 30), kGreen);
        });
        // Checked once while the controls still exist and again after their destruction, which
        // separates a stale use in painting from one in cleanup.
        EXPECT_EQ(winshim::gdi::staleUses().size(), staleBefore);
    }
    EXPECT_EQ(session->sharedObjects().entries(), 0u);
    // Starts at -1 so that a read which leaves it untouched cannot pass for the cleared value 0.
    std::int16_t id = -1;
    session->uiStateAccessor().getValue(SettingKey::pictureDrawingLow, id);
    EXPECT_EQ(id, 0) << "the id is cleared at count 0";
    // An upper bound and not an equality: the page may leave fewer objects than before, but not
    // more.
    EXPECT_LE(winshim::gdi::liveObjects(), objectsBefore);
    EXPECT_EQ(winshim::gdi::staleUses().size(), staleBefore);
}

TEST_F(PrinterPictureTest, MissingBaseBitmapDrawsNothing)
{
    // The base bitmap is found but its bytes are no PNG, so the failure comes in decoding and not
    // in the lookup. TearDown() removes the provider again.
    winshim::gdi::setBitmapProvider([](HINSTANCE, UINT id) -> std::optional<std::vector<BYTE>> {
        if (id == GPrinterPictureControl::baseBitmap)
            return std::vector<BYTE>{'n', 'o', 't', ' ', 'p', 'n', 'g'};
        return std::nullopt;
    });
    openWith("R6102", "", {{258, 1}});
    const std::size_t objectsBefore = winshim::gdi::liveObjects();
    const std::size_t staleBefore = winshim::gdi::staleUses().size();
    // Clickable and with source 1 chosen, so overlay and highlight would both have something to
    // draw if the missing base did not stop them.
    runPicture(4000, new GPaperSourcePictureBinding(*session), 1, [&](winshim::DialogDriver& d) {
        ASSERT_TRUE(d.drawItem(2021));
        const auto s = picture(d);
        ASSERT_NE(s, nullptr);
        // Compares every pixel with the first one, which shows an untouched item without having to
        // know its background colour.
        EXPECT_EQ(count(*s, s->colour(0, 0)), s->width * s->height) << "the item as it was";
    });
    EXPECT_LE(winshim::gdi::liveObjects(), objectsBefore);
    EXPECT_EQ(winshim::gdi::staleUses().size(), staleBefore);
}

TEST_F(PrinterPictureTest, PartPointOffTheSurfaceDrawsNoHighlight)
{
    openWith("", "", {{248, 1}});
    // Used without a page or a control, so highlight() gets only what the DRAWITEMSTRUCT below
    // holds.
    GOutputBinPictureBinding binding(*session);
    // The point is outside in both directions: x 132 against a width of 100, y 32 against a height
    // of 20.
    HDC dc = winshim::gdi::createSurfaceDC(100, 20); // bin 1's point (132, 32) is outside
    // The empty braces zero the fields that are not set afterwards.
    DRAWITEMSTRUCT item{};
    item.hDC = dc;
    item.rcItem = {0, 0, 100, 20};
    binding.highlight(item);
    // A fill started outside the surface might leave no trace in the pixels, so the call log is
    // searched for it. The log is looked up by the DC and therefore read before DeleteDC().
    for (const winshim::gdi::Call& call : winshim::gdi::callLog(dc))
        EXPECT_NE(call.name, "ExtFloodFill") << call.text();
    DeleteDC(dc);
}

} // namespace
