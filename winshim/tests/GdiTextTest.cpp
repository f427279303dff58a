// Text from the stand-in's own font: extents, alignment, escapement.
#include "GdiSupport.h"

#include "winshim/uicontrol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace winshim::gdi;

namespace {

// The log scope lives as long as each test's fixture, so EscapementsAsPictures can read the fonts
// made and deleted in its loop.
class GdiText : public winshimtest::GdiTest {
protected:
    // The fonts made are read back from the object log.
    CallLogScope callLog_;
};

LOGFONTW font(LONG height, LONG weight = 400, LONG escapement = 0)
{
    // Zeroed first, so the fields not set here reach the font and the object log as 0.
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfEscapement = escapement;
    // Both angles are in tenths of a degree and are kept equal, so the characters turn together
    // with their baseline.
    f.lfOrientation = escapement;
    const char16_t face[] = u"Sans";
    // The size includes the terminating NUL, five 16-bit units in all.
    std::memcpy(f.lfFaceName, face, sizeof face);
    return f;
}

/// The smallest rectangle holding every pixel of `colour` (empty if none).
RECT boundingBox(const Surface& s, COLORREF colour)
{
    // Starts inside out, so the first hit sets all four sides. Right and bottom are exclusive: a
    // single pixel at (3, 2) gives {3, 2, 4, 3}. Without a hit right stays 0 and the last line
    // returns the empty rectangle.
    RECT r{s.width, s.height, 0, 0};
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.colour(x, y) == colour)
                r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                         std::max<LONG>(r.bottom, y + 1)};
    return r.right > r.left ? r : RECT{0, 0, 0, 0};
}

TEST_F(GdiText, ExtentsFollowTheFixedMetrics)
{
    // The advance is (5 * height + 4) / 8 in whole numbers, then one more for bold, then the
    // character extra. Height 13 gives 69 / 8 = 8, so three characters take 24; height 8 gives 5,
    // and with 2 extra two characters take 14. With the half scale, 32 units are 16 pixels, so
    // three advances of 10 pixels make 60 units.
    struct Case {
        const char* name;
        LOGFONTW font;
        int charExtra;
        bool halfScale; // MM_ISOTROPIC, two logical units a pixel
        const char16_t* text;
        SIZE expected;
    } cases[] = {
        {"height 16: advance (5*16+4)/8", font(16), 0, false, u"Ag", {20, 16}},
        {"negative height counts the same", font(-13), 0, false, u"abc", {24, 13}},
        {"height 0 is 16 pixels", font(0), 0, false, u"x", {10, 16}},
        {"bold adds one", font(16, 700), 0, false, u"Ag", {22, 16}},
        {"character extra after each", font(8), 2, false, u"ab", {14, 8}},
        {"empty text keeps the height", font(16), 0, false, u"", {0, 16}},
        {"logical units through the mapping", font(32), 0, true, u"abc", {60, 32}},
        {"a width of its own", [] { auto f = font(16); f.lfWidth = 7; return f; }(), 0, false, u"abc", {21, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dc = createSurfaceDC(10, 10);
        if (c.halfScale) {
            // The mode is set before the extents, which GDI ignores in its fixed mapping modes.
            // Window 2 to viewport 1 makes a pixel two logical units.
            SetMapMode(dc, MM_ISOTROPIC);
            SetWindowExtEx(dc, 2, 2, nullptr);
            SetViewportExtEx(dc, 1, 1, nullptr);
        }
        HFONT f = CreateFontIndirectW(&c.font);
        SelectObject(dc, f);
        SetTextCharacterExtra(dc, c.charExtra);
        SIZE size{};
        // Counts UTF-16 units without the NUL, so the empty text passes 0.
        const auto n = static_cast<INT>(std::char_traits<char16_t>::length(c.text));
        ASSERT_TRUE(GetTextExtentPoint32W(dc, c.text, n, &size));
        EXPECT_EQ(size.cx, c.expected.cx);
        EXPECT_EQ(size.cy, c.expected.cy);
        // The DC goes first, since the font is still selected into it.
        DeleteDC(dc);
        DeleteObject(f);
    }
}

TEST_F(GdiText, AlignmentPlacesTheRunAboutTheReferencePoint)
{
    // The run is 20 by 16. Centring moves it left by 10, right alignment by 20, and bottom
    // alignment up by 16. The baseline row puts the top at 18, which is 12 pixels of ascent above
    // y = 30.
    struct Case {
        UINT align;
        RECT box; // of the 16-pixel run "HH", 20 wide, at (40, 30)
    } cases[] = {
        {TA_LEFT | TA_TOP, {40, 30, 60, 46}},
        {TA_CENTER | TA_TOP, {30, 30, 50, 46}},
        {TA_RIGHT | TA_BOTTOM, {20, 14, 40, 30}},
        {TA_LEFT | TA_BASELINE, {40, 18, 60, 34}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        // The surface is shared with the DC, so the test can read the pixels after drawing.
        auto surface = std::make_shared<Surface>(Surface::make(80, 60, PixelFormat::Rgb32, 0xFFFFFF));
        HDC dc = createSurfaceDC(surface);
        const LOGFONTW log = font(16);
        HFONT f = CreateFontIndirectW(&log);
        SelectObject(dc, f);
        SetTextAlign(dc, c.align);
        SetBkColor(dc, RGB(0, 0, 255)); // OPAQUE paints the whole run box
        EXPECT_TRUE(TextOutW(dc, 40, 30, u"HH", 2));
        // Measured by the background colour, so each side of the run box must keep some blue
        // beside the strokes of the letters.
        const RECT box = boundingBox(*surface, RGB(0, 0, 255));
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        DeleteDC(dc);
        DeleteObject(f);
    }
}

TEST_F(GdiText, EscapementsAsPictures)
{
    // Positive angles turn counter-clockwise, so the slanted and upright runs start near the
    // bottom (y = 58 and 60) and climb within the 64-pixel surface.
    struct Case {
        LONG escapement;
        POINT origin;
        const char* golden;
    } cases[] = {
        {0, {4, 24}, "text-escapement-0"},
        {530, {8, 58}, "text-escapement-530"},
        {900, {24, 60}, "text-escapement-900"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        auto surface = std::make_shared<Surface>(Surface::make(64, 64, PixelFormat::Rgb32, 0xFFFFFF));
        HDC dc = createSurfaceDC(surface);
        const LOGFONTW log = font(-16, 700, c.escapement);
        HFONT f = CreateFontIndirectW(&log);
        SelectObject(dc, f);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 128));
        EXPECT_TRUE(ExtTextOutW(dc, c.origin.x, c.origin.y, 0, nullptr, u"Ag1?", 4, nullptr));
        EXPECT_TRUE(winshimtest::matchesGolden(*surface, c.golden));
        DeleteDC(dc);
        DeleteObject(f);
    }
    const auto log = objectLog();
    ASSERT_EQ(log.size(), 6u); // three fonts made and deleted
    // Creation and deletion alternate, so entry 2 is the second font made. The 530 appears twice,
    // as escapement and as orientation.
    EXPECT_EQ(log[2].text(), "CreateFontIndirectW(-16,0,530,530,700,0,0,0,0,0,\"Sans\")");
}

TEST_F(GdiText, StylesAndCharactersOutsideTheTable)
{
    auto surface = std::make_shared<Surface>(Surface::make(64, 40, PixelFormat::Rgb32, 0xFFFFFF));
    HDC dc = createSurfaceDC(surface);
    LOGFONTW styled = font(16, 700);
    styled.lfItalic = 1;
    styled.lfUnderline = 1;
    HFONT f = CreateFontIndirectW(&styled);
    SelectObject(dc, f);
    // This mode also holds for the second run; the yellow there comes from ETO_OPAQUE, which fills
    // the given rectangle whatever the background mode is.
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 2, 2, u"Wk", 2);
    LOGFONTW plain = font(16);
    plain.lfStrikeOut = 1;
    HFONT g = CreateFontIndirectW(&plain);
    SelectObject(dc, g);
    // The fill and the clipping share this rectangle, so no part of the second run may show
    // outside it.
    const RECT clip{2, 20, 40, 38};
    SetBkColor(dc, RGB(255, 255, 0));
    ExtTextOutW(dc, 2, 21, ETO_OPAQUE | ETO_CLIPPED, &clip, u"\u00e9\u4e2d", 2, nullptr);
    // One golden covers both runs, so a change to either style or to the fallback box shows here.
    EXPECT_TRUE(winshimtest::matchesGolden(*surface, "text-styles"));
    DeleteDC(dc);
    DeleteObject(f);
    DeleteObject(g);
}

// Names typed in Europe's alphabets draw as letters, as a desktop's dialog
// font draws them: every letter and sign of Latin-1, Latin Extended-A,
// Greek and Cyrillic has a glyph of its own (a character of another script
// still draws as the box), and the picture shows them readable.
TEST_F(GdiText, EuropesAlphabetsDrawAsLetters)
{
    const LOGFONTW plain = font(16);
    HFONT f = CreateFontIndirectW(&plain);
    // Draws the text alone into a cell of 12 by 16 pixels. At height 16 the advance is 10, so one
    // character fits. A new DC and surface for each call keep the pictures independent, while the
    // font is shared.
    const auto picture = [&](std::u16string_view text) {
        auto surface = std::make_shared<Surface>(Surface::make(12, 16, PixelFormat::Rgb32, 0xFFFFFF));
        HDC dc = createSurfaceDC(surface);
        SelectObject(dc, f);
        TextOutW(dc, 0, 0, text.data(), static_cast<INT>(text.size()));
        DeleteDC(dc);
        return surface;
    };
    // The reference for a character without a glyph; a letter that draws the same picture has
    // none.
    const auto box = picture(u"\u4e2d");
    const auto same = [](const Surface& a, const Surface& b) {
        // The loops use the first surface's size, so both must be equally large, as the pictures
        // made above are.
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (a.colour(x, y) != b.colour(x, y))
                    return false;
        return true;
    };
    const std::pair<char16_t, char16_t> ranges[] = {{0x00A1, 0x017F}, {0x0386, 0x03CE}, {0x0400, 0x045F}};
    // These three code points lie within the Greek range but have no character assigned, so no
    // glyph is asked for.
    const std::u16string unassigned = u"\u038B\u038D\u03A2";
    for (const auto& [first, last] : ranges)
        for (char16_t c = first; c <= last; ++c) {
            if (unassigned.find(c) == std::u16string::npos) {
                EXPECT_FALSE(same(*picture(std::u16string(1, c)), *box)) << "U+" << std::hex << int(c);
            }
        }
    // Accents keep their letters apart.
    EXPECT_FALSE(same(*picture(u"\u00e9"), *picture(u"\u00e8")));
    // A capital that lost its accent would still differ from the box, so it is also compared with
    // the bare letter.
    EXPECT_FALSE(same(*picture(u"\u00c9"), *picture(u"E")));

    auto surface = std::make_shared<Surface>(Surface::make(260, 64, PixelFormat::Rgb32, 0xFFFFFF));
    HDC dc = createSurfaceDC(surface);
    SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    // The rows are 20 pixels apart for a 16-pixel font, so the last one ends at 58 of 64.
    for (const auto& [y, line] : {std::pair{2, u"B\u00fcro \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
                                                u"\u00c6\u00d8\u00c5 \u00df \u20ac"},
                                  std::pair{22, u"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 "
                                                 u"\u0416\u0428\u0449 \u00abLe\u00e7on\u00bb"},
                                  std::pair{42, u"\u0141\u00f3d\u017a \u010ce\u0161tina \u0150\u0171 "
                                                 u"\u011e\u015f\u0131"}}) {
        // The pair holds a bare pointer, so the length is counted here up to the NUL.
        const std::u16string_view text(line);
        TextOutW(dc, 2, y, text.data(), static_cast<INT>(text.size()));
    }
    EXPECT_TRUE(winshimtest::matchesGolden(*surface, "text-alphabets"));
    DeleteDC(dc);
    DeleteObject(f);
}

TEST_F(GdiText, WatermarkCentringLandsOnThePageCentre)
{
    // The layout a watermark makes: the run's centre on the page centre at 53 degrees.
    HDC dc = createPrinterDC(PrinterPage{240, 330, 60, 60});
    const LONG escapement = 530;
    const LOGFONTW log = font(-20, 700, escapement);
    HFONT f = CreateFontIndirectW(&log);
    SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SIZE size{};
    GetTextExtentPoint32W(dc, u"DRAFT", 5, &size);
    // DRAFT at height 20 in bold advances 14 a character, so the run is 70 by 20 and the halves
    // are 35 and 10. The angle is 530 / 10 = 53 degrees, turned into radians.
    const double a = size.cx / 2, b = size.cy / 2, t = escapement / 10 * 0.017453292519943295;
    // Steps back from the page centre (120, 165) by half the width along the slanted baseline and
    // half the height across it. This gives about (90.9, 186.9), cut to (90, 186).
    const int x = static_cast<int>(240 / 2 - b * std::sin(t) - a * std::cos(t));
    const int y = static_cast<int>(a * std::sin(t) - b * std::cos(t) + 330 / 2);
    // Only an opaque background shows the whole run box; the glyphs alone would have a different
    // centre.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 255, 0));
    ExtTextOutW(dc, x, y, 0, nullptr, u"DRAFT", 5, nullptr);
    const RECT box = boundingBox(*surfaceOf(dc), RGB(0, 255, 0));
    // The bounding rectangle of a turned box keeps the box's centre. The tolerance of 1.5 covers
    // the fractions cut from x and y and the rounding of edge pixels.
    EXPECT_NEAR((box.left + box.right) / 2.0, 120, 1.5);
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 165, 1.5);
    DeleteDC(dc);
    DeleteObject(f);
}

} // namespace

namespace {

// Enumeration callback: lParam carries the address of the caller's vector, which must live until
// the walk returns. Each family adds one line of text.
INT recordFamily(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM lParam)
{
    auto* seen = reinterpret_cast<std::vector<std::string>*>(lParam);
    std::string line;
    for (const WCHAR* c = font->lfFaceName; *c; ++c)
        line += static_cast<char>(*c);
    line += " type=" + std::to_string(type) + " set=" + std::to_string(metrics->tmCharSet);
    seen->push_back(line);
    // The walk returns the last value the callback gave, so this 0 is also the answer the first
    // case expects.
    return seen->size() < 3 ? 1 : 0; // the third one stops the walk
}

} // namespace

TEST_F(GdiText, FontFamiliesAreTheOnesTheTestSet)
{
    winshim::ui::setFontFamilies({{u"Arial", TRUETYPE_FONTTYPE, 0},
                                  {u"Courier", RASTER_FONTTYPE, 0},
                                  {u"arial", TRUETYPE_FONTTYPE, 2},
                                  {u"Times New Roman", TRUETYPE_FONTTYPE, 0}});
    const HDC dc = createSurfaceDC(4, 4);
    // With no family named, the walk visits each family until the callback stops it, so Times New
    // Roman is not reached. A name matches without regard to case, so ARIAL finds both spellings
    // with their own character sets. A name that matches nothing makes no call and still answers
    // 1.
    struct Case {
        const char16_t* family;
        INT answer;
        std::vector<std::string> seen;
    } cases[] = {
        {nullptr, 0, {"Arial type=4 set=0", "Courier type=1 set=0", "arial type=4 set=2"}},
        {u"ARIAL", 1, {"Arial type=4 set=0", "arial type=4 set=2"}},
        {u"Helvetica", 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        EXPECT_EQ(EnumFontFamiliesW(dc, c.family, &recordFamily, reinterpret_cast<LPARAM>(&seen)), c.answer);
        EXPECT_EQ(seen, c.seen);
    }
    DeleteDC(dc);
    std::vector<std::string> seen;
    // A deleted DC gives 0 without calling back, so the vector has to stay empty.
    EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, &recordFamily, reinterpret_cast<LPARAM>(&seen)), 0);
    EXPECT_TRUE(seen.empty());
    // Leaves an empty list for whatever runs next in the same process.
    winshim::ui::setFontFamilies({});
}
