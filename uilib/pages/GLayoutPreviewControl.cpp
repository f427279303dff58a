/*
 * Draws a scaled-down printed sheet into an owner-drawn dialog item with GDI and turns clicks on
 * it into changes of orientation or units. Control starts in onMessage: WM_DRAWITEM leads to
 * paint, which reloads the settings cache, fixes the scale, places area_ (the pages) and sheet_
 * (the paper), has layOutPages draw the pages, then adds marks and the caption. The helpers share
 * the geometry that paint and layOutPages leave in members such as area_, sheet_, gap_, margin_
 * and lineSpacing_, so they work only after those have run. Most coordinates are logical units of
 * a square isotropic space; clip regions, click targets, the mirrored copy and the caption use
 * device pixels. The click targets come from the last paint, and the cursor and click handling
 * depend on them.
 */
#include "GLayoutPreview.h"

#include "GResourceModule.h"
#include "GUiHelpers.h"

#include "winshim/gdi.h"
#include "winshim/user.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#ifndef OUT_TT_PRECIS
#define OUT_TT_PRECIS 4
#endif
#ifndef DEFAULT_CHARSET
#define DEFAULT_CHARSET 1
#endif

namespace {

// Bounds that keep every coordinate of the drawing inside 32 bits: the
// drawing space, and a page at most this many times its side (a scale far
// beyond any printer's, as a stored setting may hold).
constexpr std::int32_t kMaxExtent = std::numeric_limits<std::int32_t>::max() / 64;
// The largest clamped page side is 16 x 33,554,431 = 536,870,896, which leaves room in 32 bits for
// adding offsets and margins.
constexpr std::int32_t kMaxPageInExtents = 16;

// Saturates instead of wrapping: a product too large for 32 bits becomes the nearest limit and
// keeps its sign, so later clamps and comparisons still see it as large.
std::int32_t narrow(long long value)
{
    return static_cast<std::int32_t>(
        std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t width(const RECT& r)
{
    return r.right - r.left;
}

std::int32_t height(const RECT& r)
{
    return r.bottom - r.top;
}

bool isEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Rectangles that do not overlap give an inverted result, not a zeroed one; test it with isEmpty
// before handing it to GDI, as clipTo does.
RECT intersection(const RECT& a, const RECT& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

/// Selects a new object for the scope and deletes it afterwards.
template <typename H> class Selected {
public:
    Selected(HDC dc, H object) : dc_(dc), object_(object)
    {
        // A null object, as a failed Create call returns, is not selected; drawing goes on with
        // whatever the DC already holds.
        previous_ = object_ != nullptr ? SelectObject(dc_, object_) : nullptr;
    }
    // The previous object goes back first, because a GDI object must not be deleted while it is
    // selected into a DC. Nested scopes unwind in reverse order, so the DC ends with what it had
    // before the outermost one.
    ~Selected()
    {
        if (previous_ != nullptr)
            SelectObject(dc_, previous_);
        if (object_ != nullptr)
            DeleteObject(object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    H object_;
    HGDIOBJ previous_ = nullptr;
};

/// Selects a stock object for the scope.
class SelectedStock {
public:
    SelectedStock(HDC dc, int stock) : dc_(dc), previous_(SelectObject(dc, GetStockObject(stock))) {}
    // Stock objects belong to the system, so restoring the previous object is enough and nothing
    // is deleted.
    ~SelectedStock()
    {
        if (previous_ != nullptr)
            SelectObject(dc_, previous_);
    }
    SelectedStock(const SelectedStock&) = delete;
    SelectedStock& operator=(const SelectedStock&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// The null brush leaves the inside untouched; the line comes from the pen the caller has selected,
// so select it first.
void outline(HDC dc, const RECT& r)
{
    SelectedStock brush(dc, NULL_BRUSH);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

void fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    if (brush == nullptr)
        return;
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void segment(HDC dc, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

} // namespace

/// One page of the layout: its number and cell.
struct GLayoutPreviewControl::Page {
    // Counts in drawing order from 1, which layOutPages arranges to follow the page order; it is
    // also the digit shown on the page.
    std::int32_t number = 1;
    RECT cell{};
};

// ---- Formulas --------------------------------------------------------------------------------

std::uint32_t GLayoutPreviewControl::filterColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool negative,
                                                  bool lighten) noexcept
{
    // Without the cast the lightened value is negative; its low byte lands in the upper half of
    // the range. Black gives -255 / 2 - 1 = -128, stored as 128; 128 gives -64, stored as 192;
    // white gives -1, stored as 255. With both flags white is first inverted to 0 and ends as 128.
    std::uint8_t c[3] = {r, g, b};
    for (std::uint8_t& x : c) {
        if (negative)
            x = static_cast<std::uint8_t>(255 - x);
        if (lighten)
            x = static_cast<std::uint8_t>((x - 255) / 2 - 1);
    }
    return RGB(c[0], c[1], c[2]);
}

std::int32_t GLayoutPreviewControl::drawingExtent(std::int32_t m, std::int32_t d) noexcept
{
    // From 16 on, m - 15 is at least 1, so the division below cannot be by zero.
    if (m < smallestItem)
        return 0;
    // The bracket is the number of logical units per device pixel, rounded up so that d fits into
    // m - 15 pixels and a border of at least 15 pixels in total remains. For m = 116 and d = 3300
    // it is 3300 / 101 + 1 = 33, giving an extent of 3828 for 116 pixels.
    const long long x = static_cast<long long>(m) * (d / (m - 15) + 1);
    return x > kMaxExtent || x <= 0 ? 0 : static_cast<std::int32_t>(x);
}

GPreviewGrid GLayoutPreviewControl::grid(std::int32_t pages, bool landscape, std::int32_t w, std::int32_t h) noexcept
{
    // A zero divisor gives aspect 0, which makes cells return zeros and layOutPages stop after the
    // empty sheet.
    const auto ratio = [](std::int32_t a, std::int32_t b) {
        return b == 0 ? 0 : narrow(static_cast<long long>(a) * 100 / b);
    };
    // The aspect is the height of a cell as a percentage of its width. With 4, 9 or 16 pages the
    // cell has the shape of the area, so it is h over w; with 2 or 6 the area passed in is already
    // turned a quarter against the pages, so it is w over h. A turned area of 3300 x 2550 gives
    // 129 for two upright pages.
    switch (pages) {
    case 2:
        return landscape ? GPreviewGrid{2, 1, ratio(w, h)} : GPreviewGrid{1, 2, ratio(w, h)};
    case 4:
        return {2, 2, ratio(h, w)};
    case 6:
        return landscape ? GPreviewGrid{3, 2, ratio(w, h)} : GPreviewGrid{2, 3, ratio(w, h)};
    case 9:
        return {3, 3, ratio(h, w)};
    case 16:
        return {4, 4, ratio(h, w)};
    default:
        return {1, 1, ratio(w, h)};
    }
}

// First sizes the cells by height, with gap g between rows, and derives the width from the aspect.
// If that leaves less than half a gap between columns, it starts again from the width. What
// remains is shared evenly as spacing.
GPreviewCells GLayoutPreviewControl::cells(const GPreviewGrid& grid, std::int32_t w, std::int32_t h,
                                           std::int32_t g) noexcept
{
    if (grid.aspect <= 0 || grid.rows <= 0 || grid.columns <= 0)
        return {};
    const long long r = grid.rows;
    const long long c = grid.columns;
    GPreviewCells out;
    long long ch = (h - (r + 1) * g) / r;
    long long cw = ch * 100 / grid.aspect;
    long long vs = (h - r * ch) / (r + 1);
    long long hs = (w - c * cw) / (c + 1);
    // Two pages on 3300 x 2550 with gap 208 and aspect 129: the height pass gives 1654 x 2134 and
    // a column space of -2, so the width pass replaces it with 1338 x 1726, column space 208 and
    // row space 412.
    if (g / 2 > hs) {
        cw = (w - (c + 1) * g) / c;
        ch = cw * grid.aspect / 100;
        vs = (h - r * ch) / (r + 1);
        hs = (w - c * cw) / (c + 1);
    }
    out.width = narrow(cw);
    out.height = narrow(ch);
    out.verticalSpace = narrow(vs);
    out.horizontalSpace = narrow(hs);
    return out;
}

// Takes the vector from the text's centre to its upper left corner, turns it by the angle and adds
// it to the wanted centre. The result is where TextOutW has to start with top-left alignment.
POINT GLayoutPreviewControl::watermarkStart(std::int32_t cx, std::int32_t cy, std::int32_t w, std::int32_t t,
                                            std::int32_t angle) noexcept
{
    const std::int32_t a = w / 2;
    const std::int32_t b = t / 2;
    const double r = std::hypot(static_cast<double>(a), static_cast<double>(b));
    // For unturned text the corner lies up and to the left, at pi minus the angle of the half
    // diagonal. An empty width would divide by zero, so it uses 0.
    const double base = a == 0 ? 0.0 : M_PI - std::atan(static_cast<double>(b) / a);
    double theta = angle * M_PI / 180.0 + base;
    if (theta >= 2 * M_PI)
        theta = std::fmod(theta, 2 * M_PI);
    // The y part is subtracted because the angle counts counter-clockwise while y grows downwards.
    // For centre (100, 100) and a text of 80 x 60, angle 0 starts within a unit of (60, 70) and
    // angle 90 within a unit of (70, 140), from where the text runs upwards.
    return {narrow(cx + static_cast<long long>(std::trunc(r * std::cos(theta)))),
            narrow(cy - static_cast<long long>(std::trunc(r * std::sin(theta))))};
}

// ---- Control -----------------------------------------------------------------------------------

GLayoutPreviewControl::GLayoutPreviewControl(GLayoutPreviewSource* source, const GControlTableEntry* table)
    : GOptionControl(source, table)
{
    cursor_ = LoadCursorW(GResourceModule::instance(), MAKEINTRESOURCEW(handCursor));
}

// The cursor comes from LoadCursorW and is a shared resource, so it is not destroyed here.
GLayoutPreviewControl::~GLayoutPreviewControl() = default;

// Looked up at each use, and null while there is no dialog window; callers have to test it.
HWND__* GLayoutPreviewControl::itemWindow()
{
    return window() != nullptr ? GetDlgItem(window(), controlId(0)) : nullptr;
}

void GLayoutPreviewControl::init()
{
    // The resolution comes first because the sizes read afterwards are in dots at that resolution.
    source().refreshResolution();
    sheetHot_ = {};
    captionHot_ = {};
    // Takes part in the scale that paint chooses, so papers with sides up to this length share one
    // scale and their differences in size stay visible.
    bookletReference_ = source().bookletReferenceSize().larger();
}

void GLayoutPreviewControl::load(bool)
{
    GLayoutPreviewSource& s = source();
    // Only reads below: one walk of the settings serves them.
    struct Reads {
        // The destructor ends the walk on every way out of load, so found settings are not used
        // once they may be added or removed again.
        explicit Reads(GLayoutPreviewSource& s) : source(s) { source.beginReads(); }
        ~Reads() { source.endReads(); }
        Reads(const Reads&) = delete;
        Reads& operator=(const Reads&) = delete;
        GLayoutPreviewSource& source;
    } reads(s);
    settings_.orientation = s.orientation();
    settings_.pagesPerSheet = s.pagesPerSheet();
    settings_.borders = s.borders();
    settings_.greyscale = s.greyscale();
    settings_.lighten = s.lighten();
    settings_.negative = s.negative();
    settings_.mirror = s.mirror();
    settings_.stapling = s.stapling();
    settings_.binder = s.binder();
    settings_.firstPageOnly = s.watermarkFirstPageOnly();
    settings_.scaleOnto = s.scaleOntoOutputPaper();
    settings_.fit = s.fitToOutputPaper();
    settings_.envelope = s.envelope();
    settings_.duplex = s.duplex();
    settings_.scalePercent = s.scalePercent();
    settings_.pageOrder = s.pageOrder();
    settings_.bookletMode = s.bookletMode();
    // Doubles as the booklet switch: booklet() is true for a value other than 0.
    bookletPaper_ = s.bookletPaperId();
    mailboxSeparator_ = s.mailboxSeparator();
    resolution_ = s.resolution();
    documentPaper_ = s.documentPaperSize();
}

void GLayoutPreviewControl::refresh(bool force)
{
    updateState();
    // The state is brought up to date even when the drawing is not, since it is set before this
    // test.
    if (!force && !source().isChanged())
        return;
    load(true);
    if (HWND item = itemWindow())
        InvalidateRect(item, nullptr, FALSE);
}

void GLayoutPreviewControl::updateState()
{
    setState(source().state());
}

// Uses the cursor position at the time of the call, not one from the message. Right and bottom
// edges are outside, and an empty rectangle, as before the first paint, cannot be hit.
bool GLayoutPreviewControl::hits(const RECT& rect, HWND__* item) const
{
    if (isEmpty(rect) || item == nullptr)
        return false;
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(item, &p);
    return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
}

int GLayoutPreviewControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // A set bit 0 locks the preview: the hand cursor and the clicks go, painting stays.
    const bool locked = (binding()->accessFlags() & 1u) != 0;
    switch (message) {
    case WM_SETCURSOR: {
        HWND item = itemWindow();
        if (item == nullptr)
            return 0;
        // With a class cursor in place Windows would put it back as the mouse moves, undoing the
        // SetCursor below.
        SetClassLongPtrW(item, GCL_HCURSOR, 0);
        const bool over = hits(sheetHot_, item) || hits(captionHot_, item);
        SetCursor(over && !locked ? cursor_ : LoadCursorW(nullptr, IDC_ARROW));
        return 0;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Focus and selection changes also arrive as WM_DRAWITEM; without the ODA_DRAWENTIRE bit
        // they are skipped, as the drawing does not depend on them.
        if (item != nullptr && LOWORD(wParam) == controlId(0) && (item->itemAction & ODA_DRAWENTIRE) != 0 &&
            item->hDC != nullptr)
            paint(*item);
        return 0;
    }
    case WM_CONTEXTMENU:
        return 1;
    case WM_COMMAND: {
        if (LOWORD(wParam) != controlId(0) || HIWORD(wParam) != 0 || locked)
            return 0;
        HWND item = itemWindow();
        // The caption may be pushed up over the sheet when the item is low; in the overlap the
        // sheet is tested first and wins.
        if (hits(sheetHot_, item)) {
            source().toggleOrientation();
            return 1;
        }
        if (hits(captionHot_, item)) {
            source().toggleUnits();
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// ---- Painting ----------------------------------------------------------------------------------

std::uint32_t GLayoutPreviewControl::filtered(std::uint8_t r, std::uint8_t g, std::uint8_t b) const noexcept
{
    return filterColour(r, g, b, settings_.negative, settings_.lighten);
}

// Taking the difference of two converted points cancels the origin. The answer depends on the
// mapping mode set at the time: with 3828 units over 116 pixels one pixel is 33 units. The
// isotropic mapping makes it hold for y too.
std::int32_t GLayoutPreviewControl::devicePixels(HDC__* dc, std::int32_t pixels) const
{
    POINT p[2] = {{0, 0}, {pixels, 0}};
    DPtoLP(dc, p, 2);
    return p[1].x - p[0].x;
}

// Goes to whole device pixels and back, so lengths added repeatedly do not drift between pixels.
// At 33 units per pixel 100 becomes 3 pixels, or 99.
std::int32_t GLayoutPreviewControl::roundToPixels(HDC__* dc, std::int32_t value) const
{
    POINT p[2] = {{0, 0}, {value, 0}};
    LPtoDP(dc, p, 2);
    DPtoLP(dc, p, 2);
    return p[1].x - p[0].x;
}

RECT GLayoutPreviewControl::toDevice(HDC__* dc, const RECT& logical) const
{
    POINT p[2] = {{logical.left, logical.top}, {logical.right, logical.bottom}};
    LPtoDP(dc, p, 2);
    // The corners are sorted so that the result has left before right and top before bottom
    // whatever the mapping does.
    return {std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)};
}

void GLayoutPreviewControl::drawLine(HDC__* dc, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                     std::uint32_t colour, std::int32_t pixels) const
{
    // Pen widths are logical units, so the pixel count is converted with the DC's current mapping.
    Selected<HPEN> pen(dc, CreatePen(PS_SOLID, devicePixels(dc, pixels), colour));
    segment(dc, x0, y0, x1, y1);
}

// Runs in a fixed order: settings, scale, geometry, pages (through a bitmap when mirrored), marks,
// caption. The right and bottom of the item serve as its width and height, which relies on the
// item's rectangle starting at 0, 0.
void GLayoutPreviewControl::paint(const DRAWITEMSTRUCT& item)
{
    HDC itemDc = item.hDC;
    itemRect_ = item.rcItem;
    const std::int32_t right = item.rcItem.right;
    const std::int32_t bottom = item.rcItem.bottom;
    // Needed at each paint, because the steps below overwrite the cached paper, page count and
    // scale with derived values.
    load(true);
    GPreviewWatermark mark;
    // Kept out of load's single walk: reading the watermark may fill or reset stored definitions,
    // which must not happen between beginReads and endReads.
    watermarkShown_ = source().watermark(mark);
    watermark_ = std::move(mark);

    const std::int32_t m = std::min(right, bottom);
    // A null or tiny item cannot hold the drawing space; it shows only its
    // background and offers nothing to click.
    if (m < smallestItem) {
        extent_ = 0;
        sheetHot_ = {};
        captionHot_ = {};
        fillButtonFace(itemDc, 0, 0, right, bottom);
        return;
    }

    // The drawing space.
    GPreviewSize paper = documentPaper_;
    std::int32_t pages = settings_.pagesPerSheet;
    // A booklet replaces the document paper by the booklet paper and the page count by two. Both
    // go back into the members, since the drawing methods read them there.
    if (bookletPaper_ != 0) {
        paper = source().paperSize(bookletPaper_);
        documentPaper_ = paper;
        pages = 2;
    }
    settings_.pagesPerSheet = pages;
    // The output paper is not part of the maximum, so a larger one may reach beyond the drawing
    // space.
    const std::int32_t d = std::max({bookletReference_, paper.width, paper.height});
    extent_ = drawingExtent(m, d);
    if (extent_ == 0) {
        sheetHot_ = {};
        captionHot_ = {};
        fillButtonFace(itemDc, 0, 0, right, bottom);
        return;
    }
    const std::int32_t x = extent_;

    HDC dc = itemDc;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    // For MM_ISOTROPIC the window extent has to be set before the viewport extent, because GDI
    // then shrinks the viewport to keep both axes at the same scale.
    const auto mapIsotropic = [&](HDC target) {
        SetMapMode(target, MM_ISOTROPIC);
        SetWindowExtEx(target, x, x, nullptr);
        SetViewportExtEx(target, right, bottom, nullptr);
    };
    mapIsotropic(itemDc);
    // The pages are drawn into a bitmap first and flipped when copied. It is made compatible with
    // the item's DC because a new memory DC holds a monochrome bitmap. If either object cannot be
    // created, dc stays the item's and the pages appear unmirrored.
    if (settings_.mirror) {
        memory = CreateCompatibleDC(itemDc);
        bitmap = CreateCompatibleBitmap(itemDc, right, bottom);
        if (memory != nullptr && bitmap != nullptr) {
            oldBitmap = SelectObject(memory, bitmap);
            mapIsotropic(memory);
            dc = memory;
        }
    }
    fillButtonFace(dc, 0, 0, right, bottom);

    // Sheet and page sizes.
    std::int32_t s = paper.smaller();
    std::int32_t l = paper.larger();
    std::int32_t sheetShort = s;
    std::int32_t sheetLong = l;
    outputSameSize_ = false;
    if (settings_.scaleOnto) {
        const GPreviewSize output = source().outputPaperSize();
        sheetShort = output.smaller();
        sheetLong = output.larger();
        // A paper without a medium has no size to scale from.
        const std::int32_t sx =
            paper.width > 0 ? narrow(static_cast<long long>(output.width) * 100 / paper.width) : 100;
        const std::int32_t sy =
            paper.height > 0 ? narrow(static_cast<long long>(output.height) * 100 / paper.height) : 100;
        // The percentages are cut to whole numbers, so an output up to just under one percent
        // larger counts as the same size, while a slightly smaller one gives 99.
        outputSameSize_ = sx == 100 && sy == 100;
        // Fitting takes the tighter direction so the page does not overflow the paper: 2100 x 2970
        // onto 1480 x 2100 gives 70 and 70, so 70. Without fitting the stored percentage is
        // replaced by 100.
        settings_.scalePercent = static_cast<std::int16_t>(settings_.fit ? std::clamp(std::min(sx, sy), 0, 0x7FFF) : 100);
    }

    // Centring; with 2 or 6 pages the sheet turns a quarter against the pages.
    std::int32_t pageLeft, pageTop, sheetLeft, sheetTop;
    if (isPortrait()) {
        pageLeft = (x - s) / 2;
        pageTop = (x - l) / 2;
        sheetLeft = (x - sheetShort) / 2;
        sheetTop = (x - sheetLong) / 2;
    } else {
        pageLeft = (x - l) / 2;
        pageTop = (x - s) / 2;
        sheetLeft = (x - sheetLong) / 2;
        sheetTop = (x - sheetShort) / 2;
    }
    area_ = {pageLeft, pageTop, x - pageLeft, x - pageTop};
    sheet_ = {sheetLeft, sheetTop, x - sheetLeft, x - sheetTop};
    // Swapping left with top and right with bottom turns a centred rectangle a quarter within the
    // square space. In an extent of 3828, a page of 2550 x 3300 at {639, 264, 3189, 3564} becomes
    // {264, 639, 3564, 3189}.
    if (pages == 2 || pages == 6) {
        area_ = {area_.top, area_.left, area_.bottom, area_.right};
        sheet_ = {sheet_.top, sheet_.left, sheet_.bottom, sheet_.right};
    }
    // Also right for a mirrored drawing, because the flip stays within the sheet's own bounds.
    sheetHot_ = toDevice(itemDc, sheet_);

    // A paper without a medium has nothing to lay out.
    const bool drawable = !isEmpty(area_) && !isEmpty(sheet_);
    if (drawable)
        layOutPages(dc);

    // The bitmap has to leave the memory DC before it can be deleted, hence the old one is
    // selected back first. dc equals memory only when both objects were created.
    if (memory != nullptr) {
        if (dc == memory) {
            copyMirrored(memory, itemDc, right, bottom);
            SelectObject(memory, oldBitmap);
        }
        DeleteDC(memory);
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);

    // The marks go straight to the item after the mirrored copy, so they are neither flipped nor
    // overwritten by it.
    if (drawable) {
        if (mailboxSeparator_)
            drawSeparator(itemDc);
        if (settings_.duplex != 0)
            drawDuplexMarks(itemDc, item.hwndItem);
        if (settings_.stapling)
            drawStaples(itemDc);
        if (settings_.binder)
            drawBinderMark(itemDc);
    }
    // Comes last because it switches the DC to MM_TEXT, after which the logical coordinates used
    // above no longer hold.
    drawCaption(itemDc, item.rcItem);
}

// Copies the whole item first for the background around the sheet, then replaces the sheet's
// columns in reverse order. The bitmap itself is not changed, so no column is read after being
// overwritten.
void GLayoutPreviewControl::copyMirrored(HDC__* memory, HDC__* itemDc, std::int32_t right, std::int32_t bottom)
{
    // The copy and the column swap work in device pixels.
    const RECT sheet = toDevice(memory, sheet_);
    SaveDC(memory);
    SaveDC(itemDc);
    SetMapMode(memory, MM_TEXT);
    SetMapMode(itemDc, MM_TEXT);
    BitBlt(itemDc, 0, 0, right, bottom, memory, 0, 0, SRCCOPY);
    // Only columns inside the item can be seen; an output paper far larger
    // than the drawing space must not cost a column each.
    for (std::int32_t x = std::max(sheet.left, 0); x < std::min(sheet.right, right); ++x)
        BitBlt(itemDc, sheet.left + sheet.right - 1 - x, sheet.top, 1, height(sheet), memory, x, sheet.top, SRCCOPY);
    RestoreDC(itemDc, -1);
    RestoreDC(memory, -1);
}

// Draws the white sheet, derives the cell size, margin and line spacing, then walks the grid in
// page order and draws each cell. Needs area_, sheet_, extent_ and the adjusted settings from
// paint.
void GLayoutPreviewControl::layOutPages(HDC__* dc)
{
    const std::int32_t w = width(area_);
    const std::int32_t h = height(area_);
    const std::int32_t n = settings_.pagesPerSheet;
    const bool halfSheets = bookletPaper_ == 21 || bookletPaper_ == 22;
    // An area of 3300 x 2550 has a gap of 5850 / 28 = 208. For booklet papers 21 and 22 the two
    // halves meet without one.
    gap_ = halfSheets ? 0 : (w + h) / 28;
    {
        SelectedStock brush(dc, WHITE_BRUSH);
        SelectedStock pen(dc, BLACK_PEN);
        Rectangle(dc, sheet_.left, sheet_.top, sheet_.right, sheet_.bottom);
    }

    const GPreviewGrid g = grid(n, !isPortrait(), w, h);
    GPreviewCells c = cells(g, w, h, gap_);
    if (g.aspect <= 0)
        return;
    // A single page fills the area without spacing; the grid's gaps apply from two pages on.
    if (n == 1) {
        c = {w, h, 0, 0};
    }
    if (bookletPaper_ != 0 && halfSheets) {
        // Matches the grid for two pages: side by side on the turned sheet when portrait, one
        // above the other otherwise.
        if (isPortrait())
            c = {w / 2, h, 0, 0};
        else
            c = {w, h / 2, 0, 0};
    }
    const std::int32_t percent = settings_.scalePercent;
    if (n == 1 && percent != 100) {
        c.width = narrow(static_cast<long long>(c.width) * percent / 100);
        c.height = narrow(static_cast<long long>(c.height) * percent / 100);
    }
    c.width = std::clamp(c.width, 0, kMaxPageInExtents * extent_);
    c.height = std::clamp(c.height, 0, kMaxPageInExtents * extent_);
    // Taken from the scaled cell, whereas gap_ comes from the whole area. A page of 2550 x 3300
    // has 208 for both at full size; at 70 percent the margin is 63 + 82 = 145.
    margin_ = c.width / 28 + c.height / 28;
    // About 24 lines to the longer side, but at least two pixels apart so that they do not merge.
    // At 33 units per pixel a side of 3300 gives 137, snapped to 4 pixels, or 132.
    lineSpacing_ = roundToPixels(dc, std::max(std::max(c.width, c.height) / 24, devicePixels(dc, 2)));
    // The text loops advance by this value and would not end with 0.
    if (lineSpacing_ <= 0)
        lineSpacing_ = 1;
    // Uses the sheet's exact size, so the truncated percentages leave no sliver between page and
    // paper.
    if (settings_.scaleOnto && outputSameSize_) {
        c.width = width(sheet_);
        c.height = height(sheet_);
    }
    c.width = roundToPixels(dc, c.width);
    c.height = roundToPixels(dc, c.height);

    std::int16_t order = settings_.pageOrder;
    if (bookletPaper_ != 0)
        order = settings_.bookletMode == 2 ? 2 : 0;
    const std::int32_t rows = g.rows;
    const std::int32_t columns = g.columns;
    // Order 0 runs along rows from the left, 1 down columns from the left, 2 along rows from the
    // right, 3 down columns from the right. On a 2 x 2 grid order 3 puts page 1 top right, 2
    // bottom right, 3 top left and 4 bottom left.
    const bool byColumns = order == 1 || order == 3;
    const bool rightToLeft = order == 2 || order == 3;
    const std::int32_t outer = byColumns ? columns : rows;
    const std::int32_t inner = byColumns ? rows : columns;
    Page page;
    for (std::int32_t a = 1; a <= outer; ++a)
        for (std::int32_t b = 1; b <= inner; ++b) {
            std::int32_t i = byColumns ? b : a;
            std::int32_t j = byColumns ? a : b;
            if (rightToLeft)
                j = columns + 1 - j;
            // A page scaled onto other paper is centred on that paper; a larger one overhangs
            // evenly on both sides.
            if (settings_.scaleOnto && percent != 100) {
                page.cell.left = sheet_.left + (width(sheet_) - c.width) / 2;
                page.cell.top = sheet_.top + (height(sheet_) - c.height) / 2;
            } else {
                // Rows and columns count from 1, so column j has j spaces and j - 1 cells before
                // it. With left 264, space 208 and width 1338, column 2 starts at 264 + 416 + 1338
                // = 2018.
                page.cell.left = area_.left + j * c.horizontalSpace + (j - 1) * c.width;
                page.cell.top = area_.top + i * c.verticalSpace + (i - 1) * c.height;
            }
            page.cell.right = page.cell.left + c.width;
            page.cell.bottom = page.cell.top + c.height;
            cell_ = page.cell;
            if (settings_.envelope)
                drawEnvelopePage(dc, page);
            else
                drawTextPage(dc, page);
            ++page.number;
        }
}

// ---- Pages -------------------------------------------------------------------------------------

void GLayoutPreviewControl::drawScaledOutlines(HDC__* dc, const Page& page, bool setBackground)
{
    // The background colour shows between the dots of the dotted pen while the DC's background
    // mode is opaque.
    if (setBackground)
        SetBkColor(dc, RGB(192, 192, 192));
    {
        // Dotted pens work only one pixel wide; GDI draws a width of 1 unit as one pixel even
        // where a pixel covers many units.
        Selected<HPEN> dotted(dc, CreatePen(PS_DOT, 1, RGB(128, 128, 128)));
        outline(dc, page.cell);
    }
    SelectedStock pen(dc, BLACK_PEN);
    outline(dc, sheet_);
}

void GLayoutPreviewControl::drawBorder(HDC__* dc, const Page& page)
{
    Selected<HPEN> pen(dc, CreatePen(PS_SOLID, 1, filtered(0, 0, 0)));
    outline(dc, page.cell);
}

// Clip regions are in device pixels, not logical units, so the rectangle is converted and the
// insets are pixel counts.
void GLayoutPreviewControl::clipTo(HDC__* dc, const RECT& logical, std::int32_t inLeftTop, std::int32_t inRightBottom)
{
    const RECT d = toDevice(dc, logical);
    RECT c{d.left + inLeftTop, d.top + inLeftTop, d.right - inRightBottom, d.bottom - inRightBottom};
    // A region is normalised: a rectangle shrunk past empty must stay empty.
    if (isEmpty(c))
        c = {0, 0, 0, 0};
    HRGN region = CreateRectRgn(c.left, c.top, c.right, c.bottom);
    if (region == nullptr)
        return;
    // SelectClipRgn keeps its own copy, so the region can be deleted at once.
    SelectClipRgn(dc, region);
    DeleteObject(region);
}

bool GLayoutPreviewControl::watermarkOnPage(const Page& page) const
{
    // In a booklet the cell numbered 2 stands for the first page, so that is where a
    // first-page-only watermark goes.
    const std::int32_t first = booklet() ? 2 : 1;
    return page.number == first || !settings_.firstPageOnly;
}

// Layers are drawn from the back: outlines, white page, text lines, picture and chart, watermark,
// page number. Changing the order would hide something, as picture and chart clear the text
// beneath them.
void GLayoutPreviewControl::drawTextPage(HDC__* dc, const Page& page)
{
    const std::int32_t n = settings_.pagesPerSheet;
    const bool scaledOutline = settings_.scaleOnto && !outputSameSize_;
    const bool bordered = settings_.borders && n > 1 && !booklet();
    if (scaledOutline)
        drawScaledOutlines(dc, page, true);
    if (bordered)
        drawBorder(dc, page);
    if (scaledOutline)
        drawScaledOutlines(dc, page, true);

    // The outlines are drawn before this because the clip leaves out their outermost pixel; the
    // white fill that follows therefore does not cover them. A single page enlarged beyond 100
    // percent is cut at the area.
    clipTo(dc, n > 1 || settings_.scaleOnto ? intersection(page.cell, sheet_) : area_, 1, 1);
    if (bordered)
        drawBorder(dc, page);
    fill(dc, page.cell, filtered(255, 255, 255));

    // Simulated text: paragraphs of full lines, each opened by an indented
    // line and closed by a half line.
    const std::int32_t percent = settings_.scalePercent;
    std::int32_t x0 = page.cell.left + margin_;
    std::int32_t x1 = page.cell.right - margin_;
    std::int32_t xm = x1 / 2 + x0 / 2;
    std::int32_t y = page.cell.top + margin_;
    std::int32_t yEnd = std::min(area_.bottom - gap_, page.cell.bottom - margin_);
    if (percent < 100) {
        // Moves the text so that it starts gap_ inside the cell instead of the smaller scaled
        // margin. With gap 208 and margin 145 the shift is 63.
        const std::int32_t shift = gap_ - margin_;
        x0 += shift;
        x1 += shift;
        xm += shift;
        y += shift;
        yEnd += shift;
    } else if (percent > 100 && (xm > area_.right || xm < x0)) {
        x1 = area_.right;
        xm = area_.right;
    }
    {
        Selected<HPEN> pen(dc, CreatePen(PS_SOLID, 1, filtered(128, 128, 128)));
        // Measured in height, not lines: a quarter of the text height but at least three lines.
        // With spacing 132 and a paragraph of 396 the loop draws an indented line, two full lines
        // and a half line, then begins anew.
        const std::int32_t paragraph = std::max((page.cell.bottom - margin_ - y) / 4, 3 * lineSpacing_);
        bool newParagraph = true;
        std::int32_t remaining = 0;
        std::int32_t paragraphs = 0;
        while (y < yEnd) {
            bool stop = false;
            if (remaining > 0) {
                segment(dc, x0, y, x1, y);
            } else if (newParagraph) {
                segment(dc, x0 + margin_, y, x1, y);
                newParagraph = false;
                remaining = paragraph;
                ++paragraphs;
            } else {
                segment(dc, x0, y, xm, y);
                newParagraph = true;
                // The first cell of a booklet stops after its second paragraph and stays partly
                // empty.
                stop = booklet() && page.number == 1 && paragraphs == 2;
            }
            y += lineSpacing_;
            remaining -= lineSpacing_;
            if (stop)
                break;
        }
    }

    if (page.number == (booklet() ? 2 : 1)) {
        drawPicture(dc, page);
        drawChart(dc, page);
    }
    if (watermarkOnPage(page))
        drawWatermark(dc, page);
    if (n > 1 && !booklet())
        drawPageNumber(dc, page);
    // Removes the clip so that the next page and the marks are not cut by this page's region.
    SelectClipRgn(dc, nullptr);
}

// Draws two blocks of short lines: three at the upper left, a fifth of the width long, and four
// starting two fifths in and down, two fifths long. For a width of 1000 the second runs from
// margin + 400 to margin + 800. Lines below the bottom margin are dropped.
void GLayoutPreviewControl::drawEnvelopePage(HDC__* dc, const Page& page)
{
    const std::int32_t n = settings_.pagesPerSheet;
    if (n > 1) {
        FillRect(dc, &page.cell, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (settings_.borders)
            drawBorder(dc, page);
    }
    if (settings_.scaleOnto && !outputSameSize_)
        drawScaledOutlines(dc, page, false);
    clipTo(dc, n > 1 || settings_.scaleOnto ? sheet_ : area_, 1, 2);

    const RECT& c = page.cell;
    const std::int32_t q = width(c) / 5;
    const std::int32_t limit = c.bottom - margin_;
    {
        Selected<HPEN> pen(dc, CreatePen(PS_SOLID, 1, filtered(128, 128, 128)));
        std::int32_t x = c.left + margin_;
        std::int32_t y = c.top + margin_;
        if (settings_.scalePercent < 100) {
            x = c.left + gap_;
            y = c.top + gap_;
        }
        for (int line = 0; line < 3 && y <= limit; ++line, y += lineSpacing_)
            segment(dc, x, y, x + q, y);
        x = c.left + margin_ + 2 * q;
        y = c.top + margin_ + 2 * height(c) / 5;
        for (int line = 0; line < 4 && y <= limit; ++line, y += lineSpacing_)
            segment(dc, x, y, x + 2 * q, y);
    }
    if (page.number == 1 || !settings_.firstPageOnly)
        drawWatermark(dc, page);
    if (n > 1 && !booklet())
        drawPageNumber(dc, page);
    SelectClipRgn(dc, nullptr);
}

void GLayoutPreviewControl::drawPicture(HDC__* dc, const Page& page)
{
    const RECT& c = page.cell;
    // A fifth of a quarter of the usable shorter side, snapped to pixels so that the strokes come
    // out equally thick. A cell of 2550 x 3300 with margin 208 gives 2134 / 4 / 5 = 106, or 99 at
    // 33 units per pixel.
    const std::int32_t k = roundToPixels(dc, (std::min(height(c), width(c)) - 2 * margin_) / 4 / 5);
    const std::int32_t u = devicePixels(dc, 1);
    std::int32_t x = c.left + margin_;
    std::int32_t y = c.top + margin_;
    if (settings_.scalePercent < 100) {
        x += gap_ - margin_;
        y += gap_ - margin_;
    }
    // Clears the text lines behind the figure, with a narrow white rim.
    fill(dc, {x - u, y - u, x + 5 * k + u, y + 5 * k + 2 * u}, filtered(255, 255, 255));
    // Traces an H, 4k wide and 5k high: two legs of width k joined by a bar between 2k and 3k. The
    // added u widens edges by one device pixel.
    const POINT outline[12] = {{x, y},
                               {x, y + 5 * k + u},
                               {x + k + u, y + 5 * k + u},
                               {x + k + u, y + 3 * k + u},
                               {x + 3 * k, y + 3 * k + u},
                               {x + 3 * k, y + 5 * k + u},
                               {x + 4 * k + u, y + 5 * k + u},
                               {x + 4 * k + u, y},
                               {x + 3 * k, y},
                               {x + 3 * k, y + 2 * k},
                               {x + k + u, y + 2 * k},
                               {x + k + u, y}};
    // filtered handles only negative and lighten, so greyscale has to be decided here by choosing
    // another base colour.
    const COLORREF colour = settings_.greyscale ? filtered(64, 64, 64) : filtered(0, 0, 255);
    Selected<HBRUSH> brush(dc, CreateSolidBrush(colour));
    SelectedStock pen(dc, NULL_PEN);
    Polygon(dc, outline, 12);
}

void GLayoutPreviewControl::drawChart(HDC__* dc, const Page& page)
{
    const RECT& c = page.cell;
    const std::int32_t size = (std::min(height(c), width(c)) - 2 * margin_) / 2;
    const std::int32_t k = size / 10;
    RECT box{c.left + margin_, c.bottom - margin_ - size, c.left + margin_ + size, c.bottom - margin_};
    if (settings_.scalePercent < 100) {
        box.left += gap_ - margin_;
        box.right += gap_ - margin_;
    }
    // On an enlarged page the bottom left corner can lie below the visible area; then there is no
    // chart.
    if (box.top > area_.bottom - gap_)
        return;
    const std::int32_t grow = 2 * (devicePixels(dc, 1) * settings_.scalePercent / 100);
    fill(dc, {box.left - grow, box.top - grow, box.right + grow, box.bottom + grow}, filtered(255, 255, 255));
    // Positions are tenths of the box, with top counted from its upper edge. With size 1067 and k
    // = 106 the first bar spans 106 to 318 and begins 742 down, ending at the box's bottom.
    struct Bar {
        std::int32_t from, top, to;
        std::uint8_t colour[3];
        std::uint8_t grey;
    };
    static constexpr Bar bars[] = {
        {1, 7, 3, {255, 0, 0}, 117},
        {3, 4, 5, {255, 255, 0}, 243},
        {5, 5, 7, {0, 255, 0}, 204},
        {7, 2, 9, {0, 0, 255}, 64},
    };
    for (const Bar& bar : bars) {
        const COLORREF colour = settings_.greyscale ? filtered(bar.grey, bar.grey, bar.grey)
                                                    : filtered(bar.colour[0], bar.colour[1], bar.colour[2]);
        fill(dc, {box.left + bar.from * k, box.top + bar.top * k, box.left + bar.to * k, box.bottom}, colour);
    }
    Selected<HPEN> pen(dc, CreatePen(PS_SOLID, 1, filtered(0, 0, 0)));
    outline(dc, box);
}

// Shrinks a font height by the ratio of the cell's shorter side to the area's: 1000 in a cell of
// 1338 on an area of 2550 becomes 524. For booklet papers 21 and 22 the half sheet counts as the
// whole page, so the height stays. An empty area gives 0.
std::int32_t GLayoutPreviewControl::scaledFontHeight(std::int32_t base, const Page& page) const
{
    const std::int32_t cellMin = std::min(width(page.cell), height(page.cell));
    std::int32_t areaMin = std::min(width(area_), height(area_));
    if ((bookletPaper_ == 21 || bookletPaper_ == 22) && settings_.pagesPerSheet > 1)
        areaMin = cellMin;
    if (areaMin <= 0)
        return 0;
    return narrow(static_cast<long long>(base) * cellMin / areaMin);
}

void GLayoutPreviewControl::drawCentredText(HDC__* dc, const Page& page, const LOGFONTW& font,
                                            const RWWString& text, std::int32_t angle, COLORREF colour,
                                            bool halo)
{
    Selected<HFONT> selected(dc, CreateFontIndirectW(&font));
    const INT count = static_cast<INT>(std::min<std::size_t>(text.length(), 0x7FFF));
    SIZE extent{};
    // Measures the text as if it were horizontal, whatever the font's escapement; watermarkStart
    // then accounts for the angle. The font must already be selected.
    GetTextExtentPoint32W(dc, text.data(), count, &extent);
    const RECT& c = page.cell;
    POINT start = watermarkStart(c.left + width(c) / 2, c.top + height(c) / 2, extent.cx, extent.cy, angle);
    if (settings_.scalePercent < 100) {
        start.x += gap_ - margin_;
        start.y += gap_ - margin_;
    }
    SetBkMode(dc, TRANSPARENT);
    // White copies one pixel up-left and down-right give the text a light rim, so it stays
    // readable over lines and pictures.
    if (halo) {
        const std::int32_t u = devicePixels(dc, 1);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutW(dc, start.x - u, start.y - u, text.data(), count);
        TextOutW(dc, start.x + u, start.y + u, text.data(), count);
        SetTextColor(dc, colour);
        TextOutW(dc, start.x, start.y, text.data(), count);
        return;
    }
    if (GetDeviceCaps(dc, BITSPIXEL) == 8) {
        // On a palette display the colour is laid in by inverting around black text.
        POINT corner{itemRect_.right, itemRect_.bottom};
        DPtoLP(dc, &corner, 1);
        Selected<HBRUSH> brush(dc, CreateSolidBrush(colour));
        // Inverting twice with the same brush restores the untouched pixels, while black text
        // pixels, being 0, take the brush's value. With brush 5 a pixel of 0x3A becomes 0x3F and
        // returns to 0x3A; a text pixel goes from 0 to 5.
        PatBlt(dc, 0, 0, corner.x, corner.y, PATINVERT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, start.x, start.y, text.data(), count);
        PatBlt(dc, 0, 0, corner.x, corner.y, PATINVERT);
        return;
    }
    SetTextColor(dc, colour);
    TextOutW(dc, start.x, start.y, text.data(), count);
}

void GLayoutPreviewControl::drawWatermark(HDC__* dc, const Page& page)
{
    if (!watermarkShown_ || watermark_.text.isNull())
        return;
    // Converts points to dots, 72 points to the inch: size 48 at a resolution of 600 gives 400.
    const long long points = static_cast<long long>(watermark_.size) * resolution_ / 72;
    // True to scale, as it prints: any larger and a long word runs off the
    // small page and is cut by the page's clip.
    const std::int32_t h = scaledFontHeight(narrow(points), page);
    LOGFONTW font{};
    // A negative height asks GDI for the character height without internal leading, which is what
    // a point size means.
    font.lfHeight = -h;
    font.lfWeight = watermark_.style == 1 || watermark_.style == 3 ? 700 : 0;
    font.lfItalic = watermark_.style == 2 || watermark_.style == 3 ? 1 : 0;
    // Escapement counts in tenths of a degree, counter-clockwise, the same direction as the angle
    // given to watermarkStart.
    font.lfEscapement = narrow(static_cast<long long>(watermark_.angle) * 10);
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfCharSet = watermark_.charset;
    // Face names come from stored definitions; they are cut to fit.
    const std::size_t faceLength = std::min<std::size_t>(watermark_.face.length(), LF_FACESIZE - 1);
    std::copy_n(watermark_.face.data(), faceLength, font.lfFaceName);
    font.lfFaceName[faceLength] = 0;
    drawCentredText(dc, page, font, watermark_.text, watermark_.angle, watermark_.colour, false);
}

void GLayoutPreviewControl::drawPageNumber(HDC__* dc, const Page& page)
{
    // Starts from 400 points on a full page and shrinks with the cell, so the number stays large
    // in proportion to its page.
    const std::int32_t h = scaledFontHeight(narrow(static_cast<long long>(resolution_) * 400 / 72), page);
    LOGFONTW font{};
    font.lfHeight = -h;
    font.lfWeight = 700;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    // Six characters, so the terminator is copied too.
    std::copy_n(u"Arial", 6, font.lfFaceName);
    const std::string digits = std::to_string(page.number);
    drawCentredText(dc, page, font, RWWString(std::u16string(digits.begin(), digits.end())), 0, RGB(0, 0, 255), true);
}

// ---- Decorations ----------------------------------------------------------------------------------

void GLayoutPreviewControl::drawDuplexMarks(HDC__* dc, HWND__* item)
{
    if (booklet()) {
        Selected<HPEN> dotted(dc, CreatePen(PS_DOT, 1, RGB(128, 128, 128)));
        SelectedStock brush(dc, NULL_BRUSH);
        // The dotted middle line separates the two halves: vertical when the orientation is
        // portrait, because the two-page sheet is then turned and the pages sit side by side.
        if (isPortrait()) {
            const std::int32_t x = sheet_.left + width(sheet_) / 2;
            segment(dc, x, sheet_.top, x, sheet_.bottom);
        } else {
            const std::int32_t y = sheet_.top + height(sheet_) / 2;
            segment(dc, sheet_.left, y, sheet_.right, y);
        }
    } else if (!settings_.stapling && !settings_.binder) {
        drawRings(dc);
    }

    const bool reversed = booklet() ? settings_.bookletMode == 2 : settings_.pageOrder == 2 || settings_.pageOrder == 3;
    const bool first = booklet() ? isPortrait() : settings_.duplex == 1;
    // Two steps pick the bitmap: 2 for right-to-left order, 1 for the second edge or orientation.
    // Long edge from the right is 11262, short edge from the left 11261.
    const std::uint16_t bitmap = static_cast<std::uint16_t>(duplexMarkFirst + (reversed ? 2 : 0) + (first ? 0 : 1));
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (item == nullptr || !getBitmapRect(bitmap, w, h))
        return;
    // The bitmap is placed in the window by pixels, hence the device rectangle: bottom right
    // normally, bottom left for right-to-left order.
    const RECT& sheet = sheetHot_;
    const std::int32_t y = sheet.bottom - 1 - h;
    const std::int32_t x = reversed ? sheet.left + 1 : sheet.right - 1 - w;
    drawMaskedBitmap(item, x, y, bitmap, reversed ? duplexMarkMask : 0);
}

// Draws a row of small binding rings along the bound edge, five pixels apart, each built from
// short grey, white and black lines that look raised.
void GLayoutPreviewControl::drawRings(HDC__* dc)
{
    const std::int32_t d1 = devicePixels(dc, 1);
    const std::int32_t d3 = devicePixels(dc, 3);
    const std::int32_t d5 = devicePixels(dc, 5);
    const std::int32_t d7 = devicePixels(dc, 7);
    // This is the loop's step; 0 would keep it from ending.
    if (d5 <= 0)
        return;
    enum class Edge { left, right, top } edge = Edge::top;
    // Long-edge binding is on the side where reading starts, so right-to-left orders move it to
    // the right. Other duplex settings bind at the top.
    if (settings_.duplex == 1)
        edge = settings_.pageOrder == 2 || settings_.pageOrder == 3 ? Edge::right : Edge::left;
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    // Selecting a pen here serves to obtain the DC's own one, which has to be put back before the
    // three are deleted.
    HGDIOBJ previous = SelectObject(dc, grey);
    // o counts outward from the edge, a along it.
    const auto line = [&](HPEN pen, std::int32_t o0, std::int32_t a0, std::int32_t o1, std::int32_t a1) {
        SelectObject(dc, pen);
        switch (edge) {
        case Edge::left:
            segment(dc, sheet_.left - o0, a0, sheet_.left - o1, a1);
            break;
        case Edge::right:
            // The right edge is exclusive, so the last visible column lies one pixel further in;
            // without d1 the rings would sit off the line.
            segment(dc, sheet_.right - d1 + o0, a0, sheet_.right - d1 + o1, a1);
            break;
        case Edge::top:
            segment(dc, a0, sheet_.top - o0, a1, sheet_.top - o1);
            break;
        }
    };
    const std::int32_t half = gap_ / 2;
    const bool vertical = edge != Edge::top;
    // Rings outside the drawing space are not seen.
    const std::int32_t from = std::max((vertical ? sheet_.top : sheet_.left) + half, -d7);
    const std::int32_t to = std::min((vertical ? sheet_.bottom : sheet_.right) - half, extent_ + d7);
    for (std::int32_t a = from; a <= to; a += d5) {
        line(grey, d7, a, d5, a);
        line(white, d5, a, d3, a);
        line(grey, d3, a, d1, a);
        line(grey, d5, a + d1, d3, a + d1);
        // The negative offset carries the black line across the edge, three pixels into the sheet.
        line(black, d3, a + d1, -d3, a + d1);
    }
    SelectObject(dc, previous);
    DeleteObject(black);
    DeleteObject(grey);
    DeleteObject(white);
}

// Draws a line of the given length in the corner that is the top left of the unturned page. It
// lies a fifth of an inch inside the sheet: 120 dots at a resolution of 600.
void GLayoutPreviewControl::drawCornerMark(HDC__* dc, std::int32_t length)
{
    const std::int32_t u = devicePixels(dc, 1);
    const std::int32_t i = resolution_ * 5 / 25;
    const std::int16_t o = settings_.orientation;
    std::int16_t e = o;
    if (settings_.pagesPerSheet == 2 || settings_.pagesPerSheet == 6)
        e = o == 0 || o == 180 ? 90 : 0;
    const RECT& s = sheet_;
    if (e == 0 && o != 180)
        drawLine(dc, s.left + u + i, s.top + u + i, s.left + u + i + length, s.top + u + i, RGB(0, 0, 0), 2);
    else if (o == 180)
        drawLine(dc, s.right - 2 * u - i, s.bottom - u - i, s.right - 2 * u - i - length, s.bottom - u - i,
                 RGB(0, 0, 0), 2);
    else if (e == 90)
        drawLine(dc, s.right - u - i, s.top + u + i, s.right - u - i, s.top + u + i + length, RGB(0, 0, 0), 2);
    else if (e == 270)
        drawLine(dc, s.left + u + i, s.bottom - 2 * u - i, s.left + u + i, s.bottom - 2 * u - i - length,
                 RGB(0, 0, 0), 2);
}

void GLayoutPreviewControl::drawStaples(HDC__* dc)
{
    // 456 dots at a resolution of 600; the binder mark, with 40 in place of 19, is 960 dots long.
    drawCornerMark(dc, resolution_ * 19 / 25);
}

// Does nothing by itself; paint calls it with the item's DC still in the isotropic mapping, so an
// override can use sheetRect() directly.
void GLayoutPreviewControl::drawSeparator(HDC__*) {}

void GLayoutPreviewControl::drawBinderMark(HDC__* dc)
{
    drawCornerMark(dc, resolution_ * 40 / 25);
}

void GLayoutPreviewControl::drawCaption(HDC__* dc, const RECT& item)
{
    // Converted while the isotropic mapping is still set; everything after the switch to MM_TEXT
    // is in pixels.
    const RECT sheet = toDevice(dc, sheet_);
    SetMapMode(dc, MM_TEXT);
    RWWString text;
    source().caption(text);
    const INT count = static_cast<INT>(std::min<std::size_t>(text.length(), 0x7FFF));
    HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.data(), count, &extent);
    // Leaves 4 pixels on either side of the text and 2 above and below, matching the offsets given
    // to TextOutW.
    const std::int32_t w = extent.cx + 8;
    const std::int32_t h = extent.cy + 4;
    // Kept within the item sideways as it is downwards: a sheet drawn near
    // an edge of a small item would push the text out of sight.
    std::int32_t left = sheet.left + width(sheet) / 2 - w / 2;
    if (left + w > item.right)
        left = item.right - w;
    // Applied after the right-hand limit, so a caption wider than the item keeps its beginning
    // visible and loses its end.
    left = std::max<std::int32_t>(left, item.left);
    std::int32_t top = sheet.bottom + 2;
    // In a low item the box moves up and may cover part of the sheet.
    if (top + h > item.bottom)
        top = item.bottom - h;
    // System colour brushes and stock fonts are owned by Windows, so they are deselected but not
    // deleted.
    HGDIOBJ previousBrush = SelectObject(dc, GetSysColorBrush(COLOR_INFOBK));
    Rectangle(dc, left, top, left + w, top + h);
    if (previousBrush != nullptr)
        SelectObject(dc, previousBrush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, left + 4, top + 2, text.data(), count);
    if (previousFont != nullptr)
        SelectObject(dc, previousFont);
    // Remembers the box as the click target for switching units; it is in the same item pixels
    // that hits compares against.
    captionHot_ = {left, top, left + w, top + h};
}
