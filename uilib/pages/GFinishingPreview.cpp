/*
 * Adds finishing marks to the layout preview: staples, a line parting the sheet and a binder line.
 * The source reduces the output accessory and the staple option to one style code; load() caches
 * it, so a changed option shows only after the next load(). drawStaples() acts on that code and
 * hands 1 to 6 to drawStaplerMarks(). Two orientations are in play: effectiveOrientation(),
 * together with the paper's feed, chooses between a vertical and a horizontal edge, while the
 * plain setting chooses between the near and the far side.
 */
#include "GFinishingPreview.h"

#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

#include "RWCString.h"

#include "winshim/gdi.h"

#include <algorithm>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

} // namespace

// ---- GFinishingPreviewSource ------------------------------------------------------------------

bool GFinishingPreviewSource::isChanged()
{
    return GLayoutPreviewSource::isChanged() || session().wasChanged(SettingKey::stapleOption, nullptr);
}

// Positive codes come from the staple option, which is read for the stapler alone. Negative codes
// stand for accessories whose marks no option varies. Any other accessory gives 0, for which
// nothing is drawn.
std::int16_t GFinishingPreviewSource::staplingStyle()
{
    RWCString accessory;
    session().settingsAccessor().getString(SettingKey::outputAccessory, accessory);
    if (accessory == stapler)
        return settingValue(SettingKey::stapleOption);
    if (accessory == mailboxAccessory)
        return -4;
    if (accessory == cornerStapler)
        return -1;
    return 0;
}

std::int16_t GFinishingPreviewSource::outputPaperId()
{
    return settingValue(270) == 1 ? settingValue(272) : settingValue(260);
}

// ---- GFinishingPreviewControl -----------------------------------------------------------------

void GFinishingPreviewControl::load(bool force)
{
    GLayoutPreviewControl::load(force);
    staplingStyle_ = finishingSource().staplingStyle();
}

std::int16_t GFinishingPreviewControl::effectiveOrientation() const noexcept
{
    // Two or six pages per sheet turn the sheet a quarter: 0 becomes 90 and any other value
    // becomes 0. Since 270 also ends as 0, code that needs the far side has to look at
    // settings().orientation.
    const std::int16_t o = settings().orientation;
    if (settings().pagesPerSheet == 2 || settings().pagesPerSheet == 6)
        return o == 0 ? 90 : 0;
    return o;
}

bool GFinishingPreviewControl::longFeed()
{
    const std::int16_t paper = finishingSource().outputPaperId();
    return paper == 1 || paper == 23;
}

void GFinishingPreviewControl::drawStaples(HDC__* dc)
{
    const RECT& s = sheetRect();
    switch (staplingStyle_) {
    case 0:
        return;
    case -1:
        GLayoutPreviewControl::drawStaples(dc);
        return;
    // Two marks on the sheet's middle line, centred at one and two thirds of its length. With a
    // resolution of 100 the length is 68; on a sheet 300 wide the first runs from 100 - 34 = 66 to
    // 134.
    case -4: {
        const std::int32_t length = resolution() * 17 / 25;
        const std::int32_t w = s.right - s.left;
        const std::int32_t h = s.bottom - s.top;
        const bool horizontal = (isPortrait() && !booklet()) || (!isPortrait() && booklet());
        for (int third = 1; third <= 2; ++third) {
            if (horizontal) {
                const std::int32_t y = s.top + h / 2;
                const std::int32_t x = s.left + w * third / 3 - length / 2;
                drawMark(dc, x, y, x + length, y);
            } else {
                const std::int32_t x = s.left + w / 2;
                const std::int32_t y = s.top + h * third / 3 - length / 2;
                drawMark(dc, x, y, x, y + length);
            }
        }
        return;
    }
    default:
        if (staplingStyle_ >= 1 && staplingStyle_ <= 6)
            drawStaplerMarks(dc);
        return;
    }
}

void GFinishingPreviewControl::drawMark(HDC__* dc, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                        std::int32_t y1) const
{
    // At the preview's scale a mark lies a pixel or two from the page's
    // picture and chart: the rim keeps it from merging into them.
    drawLine(dc, x0, y0, x1, y1, RGB(255, 255, 255), 4);
    // Drawn second, or the wider white line would cover it.
    drawLine(dc, x0, y0, x1, y1, kBlack, 2);
}

void GFinishingPreviewControl::drawStaplerMarks(HDC__* dc)
{
    const RECT& s = sheetRect();
    const std::int32_t res = resolution();
    const std::int32_t u = devicePixels(dc, 1);
    // The inset from the edges, the length of a mark and the smallest gap in style 5: 20, 56 and
    // 88 at a resolution of 100. Multiplying before dividing keeps the fraction from being lost
    // early.
    const std::int32_t i = res * 5 / 25;
    const std::int32_t k = res * 14 / 25;
    const std::int32_t q = res * 22 / 25;
    const bool feed = longFeed();

    // The pair offset follows the paper's size against letter; without a
    // letter medium the document is taken as letter-sized.
    const GPreviewSize one = source().paperSize(1);
    const GPreviewSize& doc = documentPaper();
    const std::int32_t reference = feed ? one.height : one.width;
    // A percentage, so a document half as wide as the reference gives 50. At a resolution of 100,
    // o is then 108 instead of 216. The long long keeps the product from overflowing, and the test
    // keeps a zero reference out of the division.
    const std::int32_t r = reference > 0
                               ? static_cast<std::int32_t>(static_cast<long long>(feed ? doc.height : doc.width) * 100 /
                                                           reference)
                               : 100;
    const std::int32_t o = static_cast<std::int32_t>(static_cast<long long>(res * 550 / 254) * r / 100);

    const std::int16_t f = effectiveOrientation();
    const bool upright = f == 0 || f == 180;
    const bool sideways = f == 90 || f == 270;
    const bool vertical = (upright && feed) || (sideways && !feed);
    // True only when f is none of the four right angles, as the feed settles every other case.
    if (!vertical && !((upright && !feed) || (sideways && feed)))
        return;
    const std::int16_t orientation = settings().orientation;
    const bool mirrored = orientation == 180 || orientation == 270;

    // Along the edge a runs from `start` to `end`; c is the edge's line.
    const std::int32_t start = vertical ? s.top : s.left;
    const std::int32_t end = vertical ? s.bottom : s.right;
    const std::int32_t length = end - start;
    // With left 10, right 210, i 20 and u 1, the line lies at 32, or at 188 when mirrored.
    const std::int32_t c = mirrored ? (vertical ? s.right : s.bottom) - i - 2 * u : (vertical ? s.left : s.top) + i + 2 * u;
    // Takes each point as (across, along) and swaps the pair for a horizontal edge, so the styles
    // below are written once for both directions.
    const auto mark = [&](std::int32_t c0, std::int32_t a0, std::int32_t c1, std::int32_t a1) {
        if (vertical)
            drawMark(dc, c0, a0, c1, a1);
        else
            drawMark(dc, a0, c0, a1, c1);
    };
    const auto along = [&](std::int32_t a0, std::int32_t a1) { mark(c, a0, c, a1); };

    std::int16_t style = staplingStyle_;
    // The slanted corner mark is used on a vertical edge only; a horizontal one gets the straight
    // mark.
    if (style == 2 && !vertical)
        style = 1;
    switch (style) {
    case 1:
        if (mirrored)
            along(end - u - i, end - u - i - k);
        else
            along(start + u + i, start + u + i + k);
        break;
    case 2:
        if (mirrored)
            mark(c, end - i - k, c - k + u, end - i - 2 * u);
        else
            mark(c - u, start + i + k - u, c + k - 2 * u, start + i + u);
        break;
    case 3:
        along(start + o, start + o + k);
        along(end - o - k, end - o);
        break;
    case 4:
        along(start + u + i, start + u + i + k);
        // The middle mark is centred on the edge: with length 300 and k 56 it runs from 66 + 56 =
        // 122 to 178, around 150.
        along(start + (length - 3 * k) / 2 + k, start + (length - 3 * k) / 2 + 2 * k);
        along(end - u - i - k, end - u - i);
        break;
    case 5: {
        // Six marks share the room with five equal gaps, but a gap never falls below q, and the
        // loop stops before a mark would pass the far inset. At a resolution of 100, length 1000
        // gives a gap of 124, a pitch of 180 and six marks; length 300 falls back to 88, a pitch
        // of 144 and two marks.
        const std::int32_t pitch = std::max(q, (length - 2 * (i + 3 * k)) / 5) + k;
        std::int32_t a = start + i;
        for (int n = 0; n < 6 && a + k <= end - i && pitch > 0; ++n, a += pitch)
            along(a, a + k);
        break;
    }
    case 6: {
        // The sign makes the three lines run from the edge inwards on either side, so the first is
        // nearest the edge.
        const std::int32_t step = mirrored ? -u : u;
        // GDI draws PS_DOT only with a pen width of 1 or less.
        HPEN dotted = CreatePen(PS_DOT, 1, RGB(128, 128, 128));
        HGDIOBJ previous = SelectObject(dc, dotted);
        const auto line = [&](std::int32_t across, std::int32_t a0, std::int32_t a1) {
            if (vertical) {
                MoveToEx(dc, across, a0, nullptr);
                LineTo(dc, across, a1);
            } else {
                MoveToEx(dc, a0, across, nullptr);
                LineTo(dc, a1, across);
            }
        };
        line(c - 2 * step, start + i - u, end - i - u);
        line(c - step, start + i, end - i);
        line(c, start + i + u, end - i + u);
        // The pen must be out of the device context before it is deleted.
        SelectObject(dc, previous);
        DeleteObject(dotted);
        break;
    }
    default:
        break;
    }
}

void GFinishingPreviewControl::drawSeparator(HDC__* dc)
{
    if (booklet())
        return;
    const RECT& s = sheetRect();
    const std::int16_t o = settings().orientation;
    // Between the sheet's outlines: the 2-pixel pen covers the pixel after
    // each point, the last one included.
    const std::int32_t u = devicePixels(dc, 1);
    // White alone vanishes where it crosses white paper between the text
    // lines: a grey edge on either side shows where the sheet is parted.
    if (o == 90 || o == 270) {
        const std::int32_t x = s.left + (s.right - s.left) / 2;
        // The grey line goes first, so the white one covers its middle. It ends 2 * u further in
        // at both ends because its wider pen reaches further.
        drawLine(dc, x, s.top + 3 * u, x, s.bottom - 5 * u, RGB(128, 128, 128), 4);
        drawLine(dc, x, s.top + u, x, s.bottom - 3 * u, RGB(255, 255, 255), 2);
    } else {
        const std::int32_t y = s.top + (s.bottom - s.top) / 2;
        drawLine(dc, s.left + 3 * u, y, s.right - 5 * u, y, RGB(128, 128, 128), 4);
        drawLine(dc, s.left + u, y, s.right - 3 * u, y, RGB(255, 255, 255), 2);
    }
}

void GFinishingPreviewControl::drawBinderMark(HDC__* dc)
{
    const RECT& s = sheetRect();
    const std::int32_t u = devicePixels(dc, 1);
    const std::int32_t i = resolution() * 5 / 25;
    const std::int16_t f = effectiveOrientation();
    const bool feed = longFeed();
    const bool sideways = f == 90 || f == 270;
    // Turned upside down (f 180) the sheet has no binding edge of its own.
    const bool leftEdge = (f == 0 && feed) || (sideways && !feed);
    const bool topEdge = (f == 0 && !feed) || (sideways && feed);
    const bool far = settings().orientation == 270;
    if (leftEdge) {
        // The inset matches the staple line in drawStaplerMarks(), but here only orientation 270
        // moves the line to the far side, not 180.
        const std::int32_t x = far ? s.right - i - 2 * u : s.left + i + 2 * u;
        drawLine(dc, x, s.top + 3 * u, x, s.bottom - 2 * u, kBlack, 2);
    } else if (topEdge) {
        const std::int32_t y = far ? s.bottom - i - 2 * u : s.top + i + 2 * u;
        drawLine(dc, s.left + 3 * u, y, s.right - 2 * u, y, kBlack, 2);
    }
}
