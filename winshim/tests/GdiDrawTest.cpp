// Pixel tables of the drawing primitives, the raster operations with their
// monochrome rules, clipping and the mapping modes.
#include "GdiSupport.h"

#include "winshim/kernel.h"

using namespace winshim::gdi;
using winshimtest::basicColours;
using winshimtest::picture;

namespace {

// Base of the drawing tests: a test draws through a DC and compares pixels() with a picture in
// text, one letter for a pixel and one line for a row. In these pictures '.' is white, '#' black,
// the letters r, g, b, y, c and m are the basic colours, and '?' is a colour outside that palette.
class GdiDraw : public winshimtest::GdiTest {
protected:
    // The calls on a page are read back.
    CallLogScope callLog_;

    /// A white surface DC of the given size.
    HDC page(int width, int height)
    {
        // Each call replaces surface_, so pixels() shows the page made last. The fixture's own
        // reference keeps the surface readable after its DC is deleted.
        surface_ = std::make_shared<Surface>(Surface::make(width, height, PixelFormat::Rgb32, 0xFFFFFF));
        return createSurfaceDC(surface_);
    }
    std::string pixels() const { return picture(*surface_, basicColours()); }

    std::shared_ptr<Surface> surface_;
};

TEST_F(GdiDraw, FillsCoverLeftTopButNotRightBottom)
{
    HDC dc = page(6, 5);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT inverted{4, 3, 1, 1}; // normalised to (1,1)-(4,3)
    // The normalised rectangle covers x 1 to 3 and y 1 to 2, which gives three red pixels in each
    // of two rows.
    EXPECT_EQ(FillRect(dc, &inverted, red), 1);
    const RECT frame{0, 0, 6, 5};
    // A system colour index plus one can stand in for a brush handle. The added one keeps index 0
    // from looking like a null handle.
    EXPECT_EQ(FrameRect(dc, &frame, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_HIGHLIGHT + 1))),
              1);
    EXPECT_EQ(pixels(), "??????\n"
                        "?rrr.?\n"
                        "?rrr.?\n"
                        "?....?\n"
                        "??????");
    // The picture shows the frame just as '?', so the exact colour is checked here.
    EXPECT_EQ(surface_->colour(0, 0), RGB(0, 0, 128));
    DeleteObject(red);
    DeleteDC(dc);
}

TEST_F(GdiDraw, RectangleFillsWithTheBrushAndOutlinesWithThePen)
{
    struct Case {
        const char* name;
        int pen;
        const char* expected;
    } cases[] = {
        {"black pen",
         BLACK_PEN,
         "......\n"
         ".####.\n"
         ".#yy#.\n"
         ".####.\n"
         "......"},
        {"null pen: the fill alone",
         NULL_PEN,
         "......\n"
         ".yyyy.\n"
         ".yyyy.\n"
         ".yyyy.\n"
         "......"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dc = page(6, 5);
        HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
        SelectObject(dc, yellow);
        SelectObject(dc, GetStockObject(c.pen));
        // The rectangle covers x 1 to 4 and y 1 to 3. The black outline takes the border of that
        // area and leaves two yellow pixels in the middle row; with the null pen the fill takes
        // all 4x3 pixels.
        EXPECT_TRUE(Rectangle(dc, 1, 1, 5, 4));
        EXPECT_EQ(pixels(), c.expected);
        // The brush is still selected, and a selected object cannot be deleted, so the DC has to
        // go first.
        DeleteDC(dc);
        EXPECT_TRUE(DeleteObject(yellow));
    }
}

TEST_F(GdiDraw, LinesLeaveOutTheirEndPoint)
{
    // In the shallow case y grows by one half for each step in x: 0, 0.5, 1, 1.5. The halves stay
    // on the row nearer the start, so two pixels lie on row 0 and two on row 1, and the end point
    // (4,2) stays white.
    struct Case {
        const char* name;
        POINT from, to;
        const char* expected;
    } cases[] = {
        {"horizontal", {0, 1}, {4, 1}, ".....\n####.\n.....\n.....\n....."},
        {"vertical upwards", {2, 4}, {2, 0}, ".....\n..#..\n..#..\n..#..\n..#.."},
        {"diagonal", {0, 0}, {4, 4}, "#....\n.#...\n..#..\n...#.\n....."},
        {"shallow", {0, 0}, {4, 2}, "##...\n..##.\n.....\n.....\n....."},
        {"a point draws nothing", {2, 2}, {2, 2}, ".....\n.....\n.....\n.....\n....."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dc = page(5, 5);
        MoveToEx(dc, c.from.x, c.from.y, nullptr);
        EXPECT_TRUE(LineTo(dc, c.to.x, c.to.y));
        EXPECT_EQ(pixels(), c.expected);
        POINT at{};
        // MoveToEx hands back the previous position, which shows where LineTo left it: on the end
        // point, although that pixel was not drawn.
        MoveToEx(dc, 0, 0, &at);
        EXPECT_EQ(at.x, c.to.x);
        EXPECT_EQ(at.y, c.to.y);
        DeleteDC(dc);
    }
}

TEST_F(GdiDraw, WideAndDottedPens)
{
    HDC dc = page(8, 5);
    // A 3-pixel pen stamps squares, the end point included.
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
    SelectObject(dc, wide);
    // Squares of 3x3 centred on x 1, 2 and 3 cover x 0 to 4 and y 1 to 3, hence five blue pixels
    // in three rows.
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 3, 2);
    EXPECT_EQ(pixels(), "........\n"
                        "bbbbb...\n"
                        "bbbbb...\n"
                        "bbbbb...\n"
                        "........");
    DeleteDC(dc);
    DeleteObject(wide);

    HPEN dot = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    // The line covers x 0 to 6 with a dot on every even pixel. OPAQUE fills the gaps with the
    // yellow background colour and TRANSPARENT leaves the green there; pixel 7 is the end point
    // and stays green in both modes.
    for (int mode : {OPAQUE, TRANSPARENT}) {
        SCOPED_TRACE(mode);
        dc = page(8, 1);
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        const RECT all{0, 0, 8, 1};
        FillRect(dc, &all, green);
        // FillRect took the brush as an argument and it was never selected, so it can be deleted
        // while the DC lives.
        DeleteObject(green);
        SelectObject(dc, dot);
        SetBkMode(dc, mode);
        SetBkColor(dc, RGB(255, 255, 0));
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 7, 0);
        EXPECT_EQ(pixels(), mode == OPAQUE ? "ryryryrg" : "rgrgrgrg");
        DeleteDC(dc);
    }
    DeleteObject(dot);
}

TEST_F(GdiDraw, PolygonsFillPixelCentresEvenOdd)
{
    HDC dc = page(7, 6);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    // A pixel is filled when its centre (x+0.5, y+0.5) lies inside. The slanted edge is x+y=6, so
    // x+y must be below 5: row 0 gets five pixels, row 4 one and row 5 none. Centres exactly on
    // that edge, such as the one of pixel (5,0), are left out.
    const POINT triangle[] = {{0, 0}, {6, 0}, {0, 6}};
    EXPECT_TRUE(Polygon(dc, triangle, 3));
    EXPECT_EQ(pixels(), "#####..\n"
                        "####...\n"
                        "###....\n"
                        "##.....\n"
                        "#......\n"
                        ".......");
    DeleteDC(dc);

    // A five-pointed star: the centre is crossed twice, so ALTERNATE leaves
    // it empty and WINDING fills it.
    const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    for (int mode : {ALTERNATE, WINDING}) {
        SCOPED_TRACE(mode);
        dc = page(21, 20);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        SelectObject(dc, GetStockObject(NULL_PEN));
        SetPolyFillMode(dc, mode);
        Polygon(dc, star, 5);
        EXPECT_EQ(GetPixel(dc, 10, 10), mode == ALTERNATE ? RGB(255, 255, 255) : RGB(0, 0, 0));
        // The outline winds around the tip just once, so both fill modes paint it. This shows that
        // ALTERNATE empties the centre and not the whole star.
        EXPECT_EQ(GetPixel(dc, 10, 3), RGB(0, 0, 0)); // the top point
        DeleteDC(dc);
    }
}

TEST_F(GdiDraw, FloodFillIsFourConnectedAndNeedsNoRecursion)
{
    HDC dc = page(6, 4);
    // A diagonal wall: 4-connected filling does not slip through the corners.
    for (POINT p : {POINT{3, 0}, POINT{2, 1}, POINT{1, 2}, POINT{0, 3}})
        SetPixel(dc, p.x, p.y, 0);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    SelectObject(dc, green);
    // With FLOODFILLSURFACE the colour names the area to replace: white pixels joined to the seed
    // turn green. The upper left white area touches this one only at corners and stays as it is.
    EXPECT_TRUE(ExtFloodFill(dc, 5, 3, RGB(255, 255, 255), FLOODFILLSURFACE));
    EXPECT_EQ(pixels(), "...#gg\n"
                        "..#ggg\n"
                        ".#gggg\n"
                        "#ggggg");
    // A seed of another colour, and a fill with the target colour itself, do nothing.
    EXPECT_FALSE(ExtFloodFill(dc, 0, 0, RGB(0, 255, 0), FLOODFILLSURFACE));
    // The seed is now green and green is also the brush colour, so the fill would change nothing,
    // and the call reports failure.
    EXPECT_FALSE(ExtFloodFill(dc, 5, 0, RGB(0, 255, 0), FLOODFILLSURFACE));
    // The seed x of 9 lies outside the page, which is 6 pixels wide.
    EXPECT_FALSE(ExtFloodFill(dc, 9, 0, RGB(255, 255, 255), FLOODFILLSURFACE));
    // Border fill: everything up to the black wall.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, red);
    // With FLOODFILLBORDER the colour names the wall, not the area, so the fill goes through
    // pixels of other colours until it meets black.
    EXPECT_TRUE(ExtFloodFill(dc, 0, 0, RGB(0, 0, 0), FLOODFILLBORDER));
    EXPECT_EQ(pixels(), "rrr#gg\n"
                        "rr#ggg\n"
                        "r#gggg\n"
                        "#ggggg");
    DeleteDC(dc);

    // A large serpentine area would overflow a recursive fill.
    dc = page(400, 400);
    SelectObject(dc, green);
    // The walls stand at x 2, 6, 10 and so on to 398. Those with x % 8 == 2 run from y 0 to 398
    // and are open at the bottom; the others run from y 1 to 399 and are open at the top. The fill
    // has to go up and down through 100 gaps to reach x 399.
    for (int x = 2; x < 400; x += 4) {
        MoveToEx(dc, x, x % 8 == 2 ? 0 : 1, nullptr);
        LineTo(dc, x, x % 8 == 2 ? 399 : 400);
    }
    EXPECT_TRUE(ExtFloodFill(dc, 0, 0, RGB(255, 255, 255), FLOODFILLSURFACE));
    EXPECT_EQ(GetPixel(dc, 399, 200), RGB(0, 255, 0));
    DeleteDC(dc);
    DeleteObject(green);
    DeleteObject(red);
}

TEST_F(GdiDraw, RasterOperationsOnColourSurfaces)
{
    // The three colours differ in many bits, so a mixed-up operation shows. For example, s and d
    // give (0xCC,0x5A,0x3C) for SRCINVERT, (0x30,0x05,0x03) for SRCAND and (0xFC,0x5F,0x3F) for
    // SRCPAINT.
    const COLORREF s = RGB(0xF0, 0x0F, 0x33), d = RGB(0x3C, 0x55, 0x0F), p = RGB(0x81, 0x18, 0xFF);
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF expected;
    } cases[] = {
        {"SRCCOPY", SRCCOPY, s},
        {"SRCINVERT", SRCINVERT, s ^ d},
        {"SRCAND", SRCAND, s & d},
        {"SRCPAINT", SRCPAINT, s | d},
        {"PATINVERT", PATINVERT, p ^ d},
        {"DSTINVERT", DSTINVERT, d ^ 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dst = page(2, 1);
        HDC src = createSurfaceDC(1, 1);
        SetPixel(src, 0, 0, s);
        SetPixel(dst, 0, 0, d);
        HBRUSH pattern = CreateSolidBrush(p);
        SelectObject(dst, pattern);
        // These two operations use no source, so they go through PatBlt, which takes none.
        if (c.rop == PATINVERT || c.rop == DSTINVERT)
            EXPECT_TRUE(PatBlt(dst, 0, 0, 1, 1, c.rop));
        else
            EXPECT_TRUE(BitBlt(dst, 0, 0, 1, 1, src, 0, 0, c.rop));
        EXPECT_EQ(GetPixel(dst, 0, 0), c.expected);
        // The neighbouring pixel must stay white, which shows that the operation kept to its 1x1
        // area.
        EXPECT_EQ(GetPixel(dst, 1, 0), RGB(255, 255, 255));
        DeleteDC(dst);
        DeleteDC(src);
        DeleteObject(pattern);
    }
    HDC dc = page(1, 1);
    // SRCCOPY needs a source. BitBlt without one fails, and so does PatBlt, which has no way to
    // name one.
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, 0x00123456));
    DeleteDC(dc);
}

TEST_F(GdiDraw, MonochromeConversionsTakeTheColoursOfTheRightDc)
{
    HDC screen = page(4, 1);
    // A new memory DC holds a 1x1 monochrome bitmap, so a bitmap made
    // compatible with it is monochrome; one made from the screen is not.
    HDC memory = CreateCompatibleDC(screen);
    BITMAP info{};
    HBITMAP mono = CreateCompatibleBitmap(memory, 4, 1);
    HBITMAP colour = CreateCompatibleBitmap(screen, 4, 1);
    // GetObjectW returns the number of bytes it filled in, so comparing with sizeof info proves
    // that the fields read next are set.
    ASSERT_EQ(GetObjectW(mono, sizeof info, &info), static_cast<INT>(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmWidth, 4);
    ASSERT_EQ(GetObjectW(colour, sizeof info, &info), static_cast<INT>(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 32);

    // Colour -> mono: the source DC's background colour becomes 1.
    SetPixel(screen, 0, 0, RGB(255, 0, 0));
    SetPixel(screen, 1, 0, RGB(0, 0, 255));
    SetBkColor(screen, RGB(255, 0, 0));
    SetBkColor(memory, RGB(0, 0, 255)); // the destination's colour plays no part
    HGDIOBJ original = SelectObject(memory, mono);
    ASSERT_NE(original, nullptr);
    EXPECT_TRUE(BitBlt(memory, 0, 0, 4, 1, screen, 0, 0, SRCCOPY));
    // Only the red pixel equals the source's background colour and becomes 1, shown as white. Blue
    // becomes 0, and so do the two untouched white pixels.
    EXPECT_EQ(picture(*surfaceOf(memory), basicColours()), ".###");

    // Mono -> colour: 1 becomes the destination's background colour, 0 its
    // text colour; the source DC's colours play no part.
    HDC target = page(4, 1);
    SetBkColor(target, RGB(0, 255, 0));
    SetTextColor(target, RGB(255, 0, 255));
    SetTextColor(memory, RGB(255, 255, 0));
    EXPECT_TRUE(BitBlt(target, 0, 0, 4, 1, memory, 0, 0, SRCCOPY));
    // The second call of page moved surface_ to the target, so this reads the target and not the
    // screen. The bits 1,0,0,0 turn into green and three times magenta.
    EXPECT_EQ(picture(*surface_, basicColours()), "gmmm");

    // A bitmap sits in one DC at a time and is not deleted while selected.
    HDC other = CreateCompatibleDC(nullptr);
    // The bitmap is still selected into memory, so the second DC is refused and deletion fails as
    // well.
    EXPECT_EQ(SelectObject(other, mono), nullptr);
    EXPECT_FALSE(DeleteObject(mono));
    // Selecting the original bitmap back returns mono and frees it, which is what lets the next
    // line delete it.
    EXPECT_EQ(SelectObject(memory, original), toGdiObject(mono));
    EXPECT_TRUE(DeleteObject(mono));
    for (HDC dc : {screen, memory, target, other})
        DeleteDC(dc);
    DeleteObject(colour);
    // The count covers the whole test, so a DC, bitmap or internal object left behind would show
    // here.
    EXPECT_EQ(liveObjects(), 0u);
}

TEST_F(GdiDraw, MaskedOverlayKeepsTheBackgroundWhereTransparent)
{
    // The overlay: a red square on a white background that touches (0,0),
    // with a white patch enclosed in the square.
    HDC screen = page(12, 10);
    HBRUSH cyan = CreateSolidBrush(RGB(0, 255, 255));
    const RECT all{0, 0, 12, 10};
    FillRect(screen, &all, cyan);
    HDC imageDc = CreateCompatibleDC(screen);
    HBITMAP image = CreateCompatibleBitmap(screen, 8, 6);
    HGDIOBJ oldImage = SelectObject(imageDc, image);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The square covers x 2 to 6 and y 1 to 5, so the patch at (4,3) is enclosed by red on all
    // sides.
    const RECT square{2, 1, 7, 6};
    FillRect(imageDc, &square, red);
    SetPixel(imageDc, 4, 3, RGB(255, 255, 255));

    // The mask from a copy whose corner-connected background is painted
    // (128,128,0), then copied to monochrome: background 1, the rest 0.
    HDC copyDc = CreateCompatibleDC(screen);
    HBITMAP copy = CreateCompatibleBitmap(screen, 8, 6);
    HGDIOBJ oldCopy = SelectObject(copyDc, copy);
    BitBlt(copyDc, 0, 0, 8, 6, imageDc, 0, 0, SRCCOPY);
    HBRUSH olive = CreateSolidBrush(RGB(128, 128, 0));
    HGDIOBJ oldBrush = SelectObject(copyDc, olive);
    // The fill starts at the corner and replaces the corner's own colour. It cannot cross the red,
    // so the enclosed patch stays white and will count as part of the overlay.
    ExtFloodFill(copyDc, 0, 0, GetPixel(copyDc, 0, 0), FLOODFILLSURFACE);
    // Must match the fill colour and be set on the copy's DC before the copy to monochrome,
    // because the source's background colour decides which pixels become 1. The image itself must
    // not use this colour, or those pixels would turn transparent.
    SetBkColor(copyDc, RGB(128, 128, 0));
    HDC maskDc = CreateCompatibleDC(screen);
    HBITMAP mask = CreateBitmap(8, 6, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    BitBlt(maskDc, 0, 0, 8, 6, copyDc, 0, 0, SRCCOPY);

    // Screen area -> off-screen, XOR image, AND mask, XOR image, back.
    HDC workDc = CreateCompatibleDC(screen);
    HBITMAP work = CreateCompatibleBitmap(screen, 8, 6);
    HGDIOBJ oldWork = SelectObject(workDc, work);
    BitBlt(workDc, 0, 0, 8, 6, screen, 3, 2, SRCCOPY);
    // Traced for a red pixel over cyan: cyan XOR red is white, AND with mask 0 gives black, and
    // XOR red gives red. For a white background pixel: cyan XOR white is red, AND with mask 1
    // leaves red, and XOR white gives cyan again.
    BitBlt(workDc, 0, 0, 8, 6, imageDc, 0, 0, SRCINVERT);
    // workDc keeps its default colours, so mask bit 1 becomes white and keeps the pixel, while 0
    // becomes black and clears it. Other text or background colours on workDc would spoil the
    // result.
    BitBlt(workDc, 0, 0, 8, 6, maskDc, 0, 0, SRCAND);
    BitBlt(workDc, 0, 0, 8, 6, imageDc, 0, 0, SRCINVERT);
    // The work area goes back to where it was taken from, (3,2). The square therefore lands on x 5
    // to 9 and y 3 to 7, and the white patch on (7,5).
    BitBlt(screen, 3, 2, 8, 6, workDc, 0, 0, SRCCOPY);

    EXPECT_EQ(pixels(), "cccccccccccc\n"
                        "cccccccccccc\n"
                        "cccccccccccc\n"
                        "cccccrrrrrcc\n"
                        "cccccrrrrrcc\n"
                        "cccccrr.rrcc\n"
                        "cccccrrrrrcc\n"
                        "cccccrrrrrcc\n"
                        "cccccccccccc\n"
                        "cccccccccccc");
    EXPECT_TRUE(winshimtest::matchesGolden(*surface_, "masked-overlay"));

    // Each bitmap and the olive brush are deselected first, since a selected object refuses
    // deletion.
    SelectObject(imageDc, oldImage);
    SelectObject(copyDc, oldCopy);
    SelectObject(copyDc, oldBrush);
    SelectObject(maskDc, oldMask);
    SelectObject(workDc, oldWork);
    for (HDC dc : {screen, imageDc, copyDc, maskDc, workDc})
        DeleteDC(dc);
    for (HGDIOBJ o : {toGdiObject(cyan), toGdiObject(image), toGdiObject(red), toGdiObject(copy),
                      toGdiObject(olive), toGdiObject(mask), toGdiObject(work)})
        EXPECT_TRUE(DeleteObject(o));
    EXPECT_EQ(liveObjects(), 0u);
}

TEST_F(GdiDraw, OverlappingSelfCopiesAreExact)
{
    HDC dc = page(6, 1);
    const COLORREF row[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    for (int x = 0; x < 4; ++x)
        SetPixel(dc, x, 0, row[x]);
    // Source and destination share pixels 1 to 3. A plain copy from left to right would read
    // pixels it had already overwritten and smear red over the whole row.
    EXPECT_TRUE(BitBlt(dc, 1, 0, 4, 1, dc, 0, 0, SRCCOPY)); // right by one
    EXPECT_EQ(pixels(), "rrgby.");
    // The opposite direction: here a copy from right to left would spread the white of pixel 5.
    // Both moves together rule out any fixed copying order that works in place.
    EXPECT_TRUE(BitBlt(dc, 0, 0, 5, 1, dc, 1, 0, SRCCOPY)); // and back
    EXPECT_EQ(pixels(), "rgby..");
    DeleteDC(dc);
}

TEST_F(GdiDraw, ClipLimitsEveryWrite)
{
    HDC dc = page(6, 4);
    EXPECT_EQ(IntersectClipRect(dc, 1, 1, 5, 3), SIMPLEREGION);
    const RECT all{0, 0, 6, 4};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // A pixel outside the clip can be neither read nor set, and both calls answer CLR_INVALID.
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, 5, 3, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));

    HRGN region = CreateRectRgn(2, 0, 3, 4);
    EXPECT_EQ(SelectClipRgn(dc, region), SIMPLEREGION); // replaces the clip
    // The clip is now column 2 alone. Inverting turns its white ends on rows 0 and 3 black and its
    // black middle on rows 1 and 2 white.
    PatBlt(dc, 0, 0, 6, 4, DSTINVERT);
    // A null region removes the clip, so the line below can cover the full width of row 3.
    SelectClipRgn(dc, nullptr);
    MoveToEx(dc, 0, 3, nullptr);
    LineTo(dc, 6, 3);
    EXPECT_EQ(pixels(), "..#...\n"
                        ".#.##.\n"
                        ".#.##.\n"
                        "######");
    // The swapped edges are normalised to x 2 to 3. The next rectangle has nothing in common with
    // that area, so the clip becomes empty.
    EXPECT_EQ(IntersectClipRect(dc, 4, 0, 2, 4), SIMPLEREGION);
    EXPECT_EQ(IntersectClipRect(dc, 0, 0, 1, 1), NULLREGION);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(region));
}

TEST_F(GdiDraw, DrawFocusRectInvertsDotsAndUndoesItself)
{
    HDC dc = page(5, 4);
    const RECT r{0, 0, 5, 4};
    // The border pixels with an even x+y are inverted: x 0, 2 and 4 on row 0, none on row 1, x 0
    // and 4 on row 2, and x 1 and 3 on row 3.
    DrawFocusRect(dc, &r);
    EXPECT_EQ(pixels(), "#.#.#\n"
                        ".....\n"
                        "#...#\n"
                        ".#.#.");
    DrawFocusRect(dc, &r);
    EXPECT_EQ(pixels(), ".....\n.....\n.....\n.....");
    DeleteDC(dc);
}

TEST_F(GdiDraw, IsotropicMappingKeepsOneScaleAndRoundsHalfAway)
{
    HDC dc = page(100, 100);
    // The mode has to be set before the extents, which have no effect in MM_TEXT. The return value
    // is the previous mode.
    EXPECT_EQ(SetMapMode(dc, MM_ISOTROPIC), MM_TEXT);
    SetWindowExtEx(dc, 200, 100, nullptr);
    // The ratios are 100/200 and 100/100. The smaller one applies to both axes, so the height
    // shrinks from 100 to 50 and keeps its minus sign, which makes y grow upwards.
    SetViewportExtEx(dc, 100, -100, nullptr); // x ratio 1/2 < y ratio 1: y shrinks
    SIZE viewport{};
    GetViewportExtEx(dc, &viewport);
    EXPECT_EQ(viewport.cx, 100);
    EXPECT_EQ(viewport.cy, -50);
    SetViewportOrgEx(dc, 50, 60, nullptr);
    SetWindowOrgEx(dc, 10, 0, nullptr);
    // With both origins set, device x is (x-10)/2+50 and device y is 60-y/2. For (210,100) this
    // gives 100+50=150 and 60-50=10.
    struct Case {
        POINT logical, device;
    } cases[] = {
        {{10, 0}, {50, 60}},   // the origins meet
        {{11, 1}, {51, 59}},   // 0.5 rounds away from zero on both axes
        {{9, -1}, {49, 61}},   // -0.5 too
        {{13, 3}, {52, 58}},   // 1.5 -> 2, -1.5 -> -2
        {{210, 100}, {150, 10}},
    };
    for (const auto& c : cases) {
        POINT p = c.logical;
        // LPtoDP converts in place, so it works on a copy and the table keeps its values.
        LPtoDP(dc, &p, 1);
        EXPECT_EQ(p.x, c.device.x) << c.logical.x;
        EXPECT_EQ(p.y, c.device.y) << c.logical.y;
    }
    POINT unit[] = {{51, 60}, {50, 60}};
    DPtoLP(dc, unit, 2);
    EXPECT_EQ(unit[0].x - unit[1].x, 2); // one device pixel is two logical units
    EXPECT_EQ(unit[1].x, 10);

    // Shapes go through the mapping: logical (10,0)-(14,4) is device (50,60)-(52,58).
    const RECT r{10, 0, 14, 4};
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The cut-out leaves one pixel around the expected 2x2 block, so a shape that is a pixel too
    // large or shifted would show.
    EXPECT_EQ(picture(*surface_, basicColours(), RECT{49, 57, 53, 61}), "....\n.##.\n.##.\n....");
    DeleteDC(dc);
}

TEST_F(GdiDraw, SavedStatesComeBack)
{
    HDC dc = page(4, 4);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    // SaveDC returns the depth of the saved state, starting at 1, and RestoreDC takes that number.
    EXPECT_EQ(SaveDC(dc), 1);
    SelectObject(dc, red);
    SetTextColor(dc, RGB(1, 2, 3));
    SetMapMode(dc, MM_ISOTROPIC);
    IntersectClipRect(dc, 0, 0, 1, 1);
    EXPECT_EQ(SaveDC(dc), 2);
    SetBkMode(dc, TRANSPARENT);
    EXPECT_FALSE(DeleteObject(red)); // selected
    // Going back to level 1 also drops level 2, so both states are used up. That is why the
    // relative restore by -1 fails further down.
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(GetTextColor(dc), 0u);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    // The clip set after the first save covered (0,0) alone, so this read would give CLR_INVALID
    // if it were still in force.
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255)); // no clip
    EXPECT_FALSE(RestoreDC(dc, -1));                   // nothing left
    // The restore put the former pen back, so nothing holds the red one any more.
    EXPECT_TRUE(DeleteObject(red));
    DeleteDC(dc);
}

TEST_F(GdiDraw, StaleHandlesFailAndAreListed)
{
    HDC dc = page(2, 2);
    HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    ASSERT_TRUE(DeleteObject(brush));
    // Cleared first, so that the error code read below must come from this SelectObject.
    SetLastError(0);
    EXPECT_EQ(SelectObject(dc, brush), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeleteObject(brush));
    // A new object in the same slot does not revive the old handle.
    HBRUSH again = CreateSolidBrush(RGB(2, 2, 2));
    EXPECT_NE(again, brush);
    const RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(dc, &r, brush), 0);
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
    // Four uses of dead handles: SelectObject, the second DeleteObject and FillRect with the
    // brush, then SetPixel with the deleted DC.
    EXPECT_EQ(staleUses().size(), 4u);
    // rfind with position 0 can match at the start alone, so this checks how the newest entry
    // begins.
    EXPECT_EQ(staleUses().back().rfind("SetPixel(0x1", 0), 0u);
    // Stock objects survive deletion.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN));
    DeleteObject(again);
}

TEST_F(GdiDraw, ExtremeArgumentsStayInsideTheSurface)
{
    HDC dc = page(8, 8);
    HDC other = createSurfaceDC(4, 4);
    const RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    // Origin plus size is 4294967294 here, which does not fit in 32 bits, so the edges need wider
    // arithmetic or clamping.
    EXPECT_TRUE(PatBlt(dc, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, DSTINVERT));
    EXPECT_TRUE(PatBlt(dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, DSTINVERT)); // up to (-2,-2)
    EXPECT_TRUE(BitBlt(dc, -5, -5, INT32_MAX, INT32_MAX, other, INT32_MAX, INT32_MIN, SRCCOPY));
    EXPECT_TRUE(DrawFocusRect(dc, &huge));
    MoveToEx(dc, INT32_MIN, 0, nullptr);
    EXPECT_TRUE(LineTo(dc, INT32_MAX, 0)); // too long: not drawn
    LOGFONTW tall{};
    // The positive counterpart of this height, 2147483648, does not fit in 32 bits, so plainly
    // negating it would overflow.
    tall.lfHeight = INT32_MIN;
    tall.lfWidth = INT32_MAX;
    tall.lfEscapement = INT32_MIN;
    HFONT f = CreateFontIndirectW(&tall);
    SelectObject(dc, f);
    EXPECT_TRUE(TextOutW(dc, INT32_MAX, INT32_MIN, u"ab", 2));
    SetMapMode(dc, MM_ISOTROPIC);
    // A zero extent is refused, because the mapping divides by the window extent.
    EXPECT_FALSE(SetWindowExtEx(dc, 0, 5, nullptr));
    SetWindowExtEx(dc, INT32_MIN, 1, nullptr);
    SetViewportExtEx(dc, INT32_MAX, INT32_MIN, nullptr);
    EXPECT_TRUE(Rectangle(dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    const POINT points[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {0, INT32_MAX}};
    EXPECT_TRUE(Polygon(dc, points, 3));
    // 8x8 pixels as at the start: none of the calls resized the surface.
    EXPECT_EQ(surfaceOf(dc)->pixels.size(), 64u);
    DeleteDC(dc);
    DeleteDC(other);
    DeleteObject(f);
}

TEST_F(GdiDraw, PrinterPagesAnswerTheirCapsAndRecordEscapes)
{
    HDC dc = createPrinterDC(PrinterPage{4800, 6600, 600, 600, false, 1});
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4800);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 6600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    // 4800 pixels at 600 per inch are 8 inches or 203.2 mm, reported as 203.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 203); // 8 in
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    const DWORD record[3] = {0xCFC14712u, 1, RGB(255, 232, 232)};
    EXPECT_EQ(ExtEscape(dc, 0x303EB8ED, 12, reinterpret_cast<LPCSTR>(record), 0, nullptr), 1);
    const auto sent = escapes(dc);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].escape, 0x303EB8ED);
    // The record is kept as raw bytes in memory order, lowest byte first: 0xCFC14712 becomes 12 47
    // C1 CF, and the colour becomes FF E8 E8 00.
    EXPECT_EQ(sent[0].input, (std::vector<BYTE>{0x12, 0x47, 0xC1, 0xCF, 1, 0, 0, 0, 0xFF, 0xE8, 0xE8, 0}));
    // Without pixels the drawing still answers and is logged.
    EXPECT_TRUE(TextOutW(dc, 10, 20, u"Hi", 2));
    const auto log = callLog(dc);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text(), "TextOutW(10,20,\"Hi\")");
    EXPECT_EQ(log.back().mapping, "MM_TEXT");
    EXPECT_EQ(surfaceOf(dc), nullptr);
    DeleteDC(dc);
    HDC screen = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    // An override set on a DC wins over the built-in answer, here 8 in place of 32 bits.
    setDeviceCaps(screen, BITSPIXEL, 8);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
    EXPECT_EQ(ExtEscape(screen, 1, 0, nullptr, 0, nullptr), 0);
    DeleteDC(screen);
}

// The logs are kept only while a scope asks for them; scopes nest.
class GdiCallLog : public winshimtest::GdiTest {};

// GdiDraw holds a log scope of its own for the whole test, so logging would never be off there.
// This test therefore uses a separate fixture and opens its scopes itself.
TEST_F(GdiCallLog, KeptOnlyWhileAScopeLives)
{
    const auto surface = std::make_shared<Surface>(Surface::make(8, 8, PixelFormat::Rgb32, 0xFFFFFF));
    HDC dc = createSurfaceDC(surface);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_TRUE(MoveToEx(dc, 1, 1, nullptr));
    EXPECT_TRUE(LineTo(dc, 5, 1));
    EXPECT_TRUE(callLog(dc).empty());
    EXPECT_TRUE(objectLog().empty());
    EXPECT_EQ(surface->colour(3, 1), 0u) << "the line is drawn all the same";
    {
        const CallLogScope outer;
        {
            const CallLogScope inner;
            EXPECT_TRUE(LineTo(dc, 5, 5));
        }
        // The inner scope has ended, but the outer one still lives, so this deletion must be
        // logged. The pen was never selected and can go at once.
        EXPECT_TRUE(DeleteObject(pen));
        const auto log = callLog(dc);
        // The MoveToEx and LineTo made before the scope are not added later; the one entry comes
        // from the line drawn in the inner scope.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].text(), "LineTo(5,5)");
        const auto objects = objectLog();
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].name, "DeleteObject");
    }
    EXPECT_TRUE(LineTo(dc, 1, 5));
    // The end of the last scope stops new entries and keeps the old one, so the count stays at 1
    // after another LineTo.
    EXPECT_EQ(callLog(dc).size(), 1u);
    DeleteDC(dc);
}

} // namespace
