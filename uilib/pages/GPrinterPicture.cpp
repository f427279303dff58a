/*
 * Draws the printer with its fitted accessories, highlights the selected bin or paper source and
 * turns clicks into setting values. Settings are folded into one bit mask, which picks the
 * overlays to paint, the rectangles a click is tested against and the point a highlight starts
 * from. init prepares a memory DC, each full draw recomposes the picture there and copies it to
 * the item, and a click runs through hitTest, store and a repaint. Controls of one session share
 * the DC and bitmaps through a counted GPictureDrawing, created by the first and dropped with the
 * last.
 */
#include "GPrinterPicture.h"

#include "GOutputBin.h"
#include "GPaperSource.h"

#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

#include "RWCString.h"

#include "winshim/gdi.h"
#include "winshim/user.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using Bits = GAccessoryPictureBinding;

constexpr std::uint32_t bit(int n)
{
    return 1u << n;
}

struct Rect {
    std::int32_t left, top, right, bottom;
    // Right and bottom are exclusive, so stacked rows that share an edge never both hold a point:
    // y = 105 belongs to the row starting there, not to the one ending there.
    bool holds(GPicturePoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// overlay() floods an overlay's background with this colour to build its mask. A pixel of the
// artwork that already has exactly this colour becomes transparent too.
constexpr COLORREF kTransparencyKey = RGB(128, 128, 0);
// The high byte 0x02 makes this a palette-relative COLORREF, the same value as PALETTERGB(0, 255,
// 0).
constexpr COLORREF kHighlight = 0x0200FF00;
// Pixels by which the picture moves up when shiftedPicture is set. It must equal the offset of the
// self-copy in compose(), or clicks and highlights miss their parts.
constexpr std::int32_t kShift = 15;

// The caller owns the returned bitmap and has to delete it; null when the resource can't be
// loaded.
HBITMAP loadBitmap(std::uint16_t id)
{
    return LoadBitmapW(GResourceModule::instance(), MAKEINTRESOURCEW(id));
}

/// Flood-fills the surface of the colour at (x, y) with a solid brush.
void floodFrom(HDC dc, int x, int y, COLORREF colour)
{
    const COLORREF target = GetPixel(dc, x, y);
    // GetPixel gives CLR_INVALID for a point outside the clipping region; there is then no colour
    // to replace.
    if (target == CLR_INVALID)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ previous = SelectObject(dc, brush);
    ExtFloodFill(dc, x, y, target, FLOODFILLSURFACE);
    // The brush has to leave the DC before it is deleted, since GDI objects must not be deleted
    // while selected.
    if (previous != nullptr)
        SelectObject(dc, previous);
    DeleteObject(brush);
}

// ---- Output-bin rows -------------------------------------------------------------------

/// Row i of the bin column of the accessory with mask bit `column` (5, 7 or 3).
Rect columnRow(int column, int i)
{
    switch (column) {
    case 5:
        return {26, 96 + 9 * i, 59, 105 + 9 * i};
    case 7:
        return {40, 60 + 5 * i, 55, 65 + 5 * i};
    default:
        // The top row of column 3 is 18 high, the other seven 9 each, so row 7 ends at 87 + 9 * 6
        // = 141.
        if (i == 0)
            return {26, 60, 59, 78};
        return {26, 78 + 9 * (i - 1), 59, 87 + 9 * (i - 1)};
    }
}

int columnRows(int column)
{
    return column == 5 ? 5 : column == 7 ? 7 : 8;
}

} // namespace

// ---- GPictureDrawing ------------------------------------------------------------------------

GPictureDrawing::~GPictureDrawing()
{
    if (memoryDC == nullptr)
        return;
    // Selecting the saved bitmap hands back the composed one, which can be deleted only once it is
    // out of the DC. Normally the last control has already cleared memoryDC, and the destructor
    // returns above.
    if (saved != nullptr) {
        HGDIOBJ out = SelectObject(memoryDC, saved);
        if (out != nullptr)
            DeleteObject(out);
    }
    DeleteDC(memoryDC);
}

// ---- GAccessoryPictureBinding ---------------------------------------------------------------

std::uint32_t GAccessoryPictureBinding::accessoryMask(const char* in, const char* out, std::int16_t value275,
                                                     std::int16_t value918, std::int16_t capability238)
{
    auto is = [](const char* a, const char* b) { return std::strcmp(a, b) == 0; };
    std::uint32_t m = 0;
    if (value275 == 1)
        m |= bit(0);
    if (is(in, "R6102"))
        m |= bit(1);
    else if (is(in, "R6103"))
        m |= bit(2);
    else if (is(in, "KELDRAN 4-BIN"))
        m |= bit(9);
    else if (is(in, "KELDRAN 6-BIN"))
        m |= bit(10);
    const struct {
        const char* name;
        int bit;
    } outputs[] = {{"R6215", 3},   {"R6217", 5},         {"R6213", 7},         {"TRV-60", 11},
                   {"R6218", 16},  {"R6211", 17},        {"R6219", 19},        {"TALLMERE 500", 14},
                   {"TALLMERE 700", 15}};
    for (const auto& o : outputs)
        if (is(out, o.name))
            m |= bit(o.bit);
    const std::uint32_t inputs = bit(1) | bit(2) | bit(9) | bit(10);
    // Has to come after the input names are decoded: bit 12 needs both no input accessory and a
    // zero capability; otherwise the unit gets bit 13.
    if (is(out, "GRANDBIN OUTPUT UNIT"))
        m |= (m & inputs) == 0 && capability238 == 0 ? bit(12) : bit(13);
    // Bits 12 and 13 are left out, so that output unit alone doesn't bring bit 8; an input
    // accessory beside it does.
    const std::uint32_t standOutputs =
        bit(3) | bit(5) | bit(7) | bit(11) | bit(14) | bit(15) | bit(16) | bit(17) | bit(19);
    if ((m & (inputs | standOutputs)) != 0)
        m |= bit(8);
    if (value918 == 1)
        m |= bit(20);
    return m;
}

std::uint32_t GAccessoryPictureBinding::installedAccessories()
{
    GSettingsAccessor settings = session().settingsAccessor();
    RWCString in;
    RWCString out;
    settings.getString(315, in);
    settings.getString(316, out);
    // Starts at 0, so a capability that getValue leaves unwritten counts as zero in the mask.
    std::int16_t capability = 0;
    session().capabilitiesAccessor().getValue(238, capability);
    return accessoryMask(in.data(), out.data(), settingValue(275), settingValue(918), capability);
}

std::uint32_t GAccessoryPictureBinding::ownParts()
{
    std::uint32_t parts = 0;
    std::vector<std::int16_t> bins;
    std::vector<RWWString> binNames;
    GOutputBinBinding(session()).listBins(bins, binNames);
    // Each listed bin adds its own bit, and numbers other than 2, 3 and 4 add none. A repeated
    // number is harmless because the bits are ORed.
    for (const std::int16_t b : bins)
        parts |= b == 2 ? bin2Part : b == 3 ? bin3Part : b == 4 ? bin4Part : 0;
    std::vector<std::int16_t> sources;
    GPaperSourceBinding(session()).enumerateSources(sources, nullptr);
    for (const std::int16_t source : sources)
        parts |= source == 2 ? secondTrayPart : source == 3 ? thirdSourcePart : 0;
    if (settingValue(245) != 0 || settingValue(308) != 0)
        parts |= duplexUnitPart;
    std::int16_t colourSetting = 0;
    session().capabilitiesAccessor().getValue(294, colourSetting);
    if (colourSetting != 0)
        parts |= colourPart;
    return parts;
}

std::int16_t GAccessoryPictureBinding::outputMode()
{
    return settingValue(213);
}

void GAccessoryPictureBinding::origin(GPicturePoint& point)
{
    point = {originX_, originY_};
}

void GAccessoryPictureBinding::setOrigin(std::int32_t x, std::int32_t y)
{
    originX_ = static_cast<std::int16_t>(x);
    originY_ = static_cast<std::int16_t>(y);
}

// Undoes the centring, then the upward move of the drawing. With origin (10, 5) and the shift on,
// client point (110, 60) becomes (100, 55) and then (100, 70), which can be compared with the
// unshifted rectangles.
GPicturePoint GAccessoryPictureBinding::picturePoint(std::int32_t x, std::int32_t y, std::uint32_t mask) const
{
    GPicturePoint p{x - originX_, y - originY_};
    if ((mask & shiftedPicture) != 0)
        p.y += kShift;
    return p;
}

std::int16_t GAccessoryPictureBinding::uiStateFlag(std::uint32_t key)
{
    std::int16_t flag = 0;
    session().uiStateAccessor().getValue(key, flag);
    return flag;
}

void GAccessoryPictureBinding::highlight(const DRAWITEMSTRUCT& item)
{
    fillPart(item, value());
}

void GAccessoryPictureBinding::fillPart(const DRAWITEMSTRUCT& item, std::int16_t value)
{
    GPicturePoint p;
    partPoint(value, p);
    // (0, 0) is the mark for a value without a part, so no real part may have its point there.
    if (p == GPicturePoint{})
        return;
    // floodFrom skips a point off the item's surface.
    floodFrom(item.hDC, originX_ + p.x, originY_ + p.y, kHighlight);
}

// Looks the state up in the session at each call and keeps no pointer, since another control may
// have dropped it. Without a state the getters return null, 0 or -1 and the handle setters do
// nothing, so setUserCount with a positive count must come first.
GPictureDrawing* GAccessoryPictureBinding::drawing()
{
    return session().findShared<GPictureDrawing>(SettingKey::pictureDrawingHigh,
                                                 SettingKey::pictureDrawingLow);
}

HBITMAP__* GAccessoryPictureBinding::composedBitmap()
{
    GPictureDrawing* d = drawing();
    return d != nullptr ? d->composed : nullptr;
}

HGDIOBJ__* GAccessoryPictureBinding::savedBitmap()
{
    GPictureDrawing* d = drawing();
    return d != nullptr ? d->saved : nullptr;
}

HDC__* GAccessoryPictureBinding::memoryDC()
{
    GPictureDrawing* d = drawing();
    return d != nullptr ? d->memoryDC : nullptr;
}

std::int32_t GAccessoryPictureBinding::userCount()
{
    GPictureDrawing* d = drawing();
    return d != nullptr ? d->users : 0;
}

std::int32_t GAccessoryPictureBinding::lastMask()
{
    GPictureDrawing* d = drawing();
    return d != nullptr ? d->lastMask : -1;
}

void GAccessoryPictureBinding::setComposedBitmap(HBITMAP__* bitmap)
{
    if (GPictureDrawing* d = drawing())
        d->composed = bitmap;
}

void GAccessoryPictureBinding::setSavedBitmap(HGDIOBJ__* bitmap)
{
    if (GPictureDrawing* d = drawing())
        d->saved = bitmap;
}

void GAccessoryPictureBinding::setMemoryDC(HDC__* dc)
{
    if (GPictureDrawing* d = drawing())
        d->memoryDC = dc;
}

// The first positive count creates the state and later ones only update it. A count of 0 or less
// drops it, and the handles must be released by then or are left to its destructor.
void GAccessoryPictureBinding::setUserCount(std::int32_t count)
{
    GPictureDrawing* d = drawing();
    if (count <= 0) {
        if (d != nullptr)
            session().dropShared(SettingKey::pictureDrawingHigh, SettingKey::pictureDrawingLow, d);
        return;
    }
    if (d == nullptr) {
        auto fresh = std::make_unique<GPictureDrawing>();
        // The raw pointer is taken before ownership moves to the registry. When keepShared answers
        // 0, the function returns without touching it again.
        d = fresh.get();
        if (session().keepShared(SettingKey::pictureDrawingHigh, SettingKey::pictureDrawingLow,
                                 std::move(fresh)) == 0)
            return;
    }
    d->users = count;
}

void GAccessoryPictureBinding::setLastMask(std::int32_t mask)
{
    if (GPictureDrawing* d = drawing())
        d->lastMask = mask;
}

// ---- GOutputBinPictureBinding ---------------------------------------------------------------

bool GOutputBinPictureBinding::isChanged()
{
    GSettingsAccessor settings = session().settingsAccessor();
    // 248 is the value itself; 275, 315, 918 and 316 feed the accessory mask, and 245 and 308 feed
    // ownParts. A new setting that alters the drawing has to be added here, or refresh won't
    // reload for it.
    for (std::uint32_t key : {248u, 275u, 315u, 918u, 316u, 245u, 308u})
        if (settings.isChanged(key))
            return true;
    return false;
}

std::int16_t GOutputBinPictureBinding::value()
{
    return settingValue(248);
}

bool GOutputBinPictureBinding::setValue(std::int16_t value)
{
    return session().settingsAccessor().setValue(248, value);
}

// Tests run in order and the first hit wins. With bit 5, (30, 110) lies in row 1 of the column and
// gives 8 in mode 2, otherwise 4. A miss or a forbidden bin gives -1.
std::int16_t GOutputBinPictureBinding::hitPart(GPicturePoint p, std::uint32_t m, std::int16_t mode,
                                               bool binThreeForbidden, bool accessoryBinsForbidden)
{
    if (Rect{110, 28, 148, 38}.holds(p))
        return 1;
    if ((m & finisherBits) != 0 && Rect{25, 102, 59, 129}.holds(p))
        return 4;
    // The rectangle of bin 2 moves with the output accessory; each matching case below replaces
    // the one before.
    Rect accessory{49, 44, 82, 67};
    if ((m & (bit(5) | bit(3) | finisherBits)) != 0)
        accessory = {26, 36, 76, 59};
    if ((m & bit(7)) != 0)
        accessory = {31, 38, 63, 58};
    if ((m & bit(11)) != 0)
        accessory = {28, 22, 71, 39};
    if ((m & (bit(14) | bit(15))) != 0)
        accessory = {13, 52, 80, 150};
    if ((m & (bit(12) | bit(13))) != 0)
        accessory = {11, 27, 57, 41};
    if (accessory.holds(p))
        return 2;
    // This area overlaps the top of row 0 of column 5 for y from 96 to 98, and being tested first,
    // it wins there: (30, 97) is bin 3, or -1 when that is forbidden.
    if ((m & bit(5)) != 0 && Rect{26, 63, 59, 99}.holds(p))
        return binThreeForbidden ? -1 : 3;
    for (int column : {5, 7, 3}) {
        if ((m & bit(column)) == 0)
            continue;
        if (accessoryBinsForbidden)
            return -1;
        for (int i = 0; i < columnRows(column); ++i)
            if (columnRow(column, i).holds(p))
                return static_cast<std::int16_t>(mode == 2 ? 7 + i : 4);
    }
    if ((m & bit(11)) != 0) {
        if (accessoryBinsForbidden)
            return -1;
        if (Rect{0, 81, 49, 119}.holds(p))
            return 4;
    }
    return -1;
}

std::int16_t GOutputBinPictureBinding::hitTest(std::int32_t x, std::int32_t y)
{
    // One mask serves both the shift correction and the part tests, so the two can't disagree
    // within a call.
    const std::uint32_t m = installedAccessories();
    return hitPart(picturePoint(x, y, m), m, outputMode(), uiStateFlag(SettingKey::finishingRuleState) != 0,
                   uiStateFlag(SettingKey::binMediaRuleState) != 0);
}

// The reverse of hitPart: a point inside the value's part, from which the highlight is flooded.
// Value 9 with bit 7 is row 2, so (45, 72), inside {40, 70, 55, 75}; with the shift it is (45,
// 57).
GPicturePoint GOutputBinPictureBinding::pointOf(std::int16_t value, std::uint32_t m)
{
    GPicturePoint accessory{76, 57};
    if ((m & (bit(5) | bit(3) | finisherBits)) != 0)
        accessory = {50, 40};
    if ((m & bit(7)) != 0)
        accessory = {40, 50};
    if ((m & bit(11)) != 0)
        accessory = {40, 30};
    if ((m & (bit(12) | bit(13))) != 0)
        accessory = {40, 35};
    if ((m & (bit(14) | bit(15))) != 0)
        accessory = {50, 115};

    GPicturePoint p;
    if (value == 1)
        p = {132, 32};
    else if (value == 2)
        p = accessory;
    else if (value == 3)
        p = (m & (bit(16) | bit(19))) != 0 ? GPicturePoint{46, 106} : GPicturePoint{40, 70};
    else if (value == 4) {
        if ((m & (bit(12) | bit(13) | bit(14) | bit(15))) != 0)
            p = accessory;
        else if ((m & finisherBits) != 0)
            p = {46, 106};
        else
            p = {25, 90};
    } else if (value >= 7) {
        // The range checks leave p at (0, 0) for a row the column doesn't have, and fillPart then
        // paints nothing.
        const int r = value - 7;
        if ((m & bit(5)) != 0) {
            if (r < 5)
                p = {28, 98 + 9 * r};
        } else if ((m & bit(7)) != 0) {
            if (r < 7)
                p = {45, 62 + 5 * r};
        } else if ((m & bit(3)) != 0) {
            // One formula covers the taller top row as well: 71 lies within 60 to 78, and 80
            // within 78 to 87.
            if (r < 8)
                p = {28, 71 + 9 * r};
        }
    }
    // The mark (0, 0) must stay as it is; moved up, it would look like a real point.
    if (p != GPicturePoint{} && (m & shiftedPicture) != 0)
        p.y -= kShift;
    return p;
}

void GOutputBinPictureBinding::partPoint(std::int16_t value, GPicturePoint& point)
{
    point = pointOf(value, installedAccessories());
}

void GOutputBinPictureBinding::highlight(const DRAWITEMSTRUCT& item)
{
    std::int16_t v = value();
    const std::uint32_t m = installedAccessories();
    // Values from 7 up name single rows and have meaning in mode 2 alone. Painting therefore
    // writes the setting back as 4, a change made from within a draw message.
    if (outputMode() != 2 && v >= 7) {
        v = 4;
        setValue(v);
    }
    // Bin 4 of a column has no single area to flood, so it goes on to the bracket; other values
    // and the partBin4 accessories are filled here.
    if (v != 4 || (m & partBin4) != 0) {
        fillPart(item, v);
        return;
    }
    int column = 0;
    for (int c : {5, 7, 3})
        if ((m & bit(c)) != 0) {
            column = c;
            break;
        }
    // Bin 4 without a column or a partBin4 accessory gets no mark.
    if (column == 0)
        return;
    GPicturePoint o;
    origin(o);
    const Rect first = columnRow(column, 0);
    const Rect last = columnRow(column, columnRows(column) - 1);
    // columnRow gives unshifted rows, so the bracket has to be moved up together with the drawing.
    const int shift = (m & shiftedPicture) != 0 ? kShift : 0;
    const int left = first.left + o.x;
    const int top = first.top - shift + o.y;
    const int bottom = last.bottom - shift + o.y;

    // Pen widths are in logical units, so one device pixel is converted first. When the units are
    // equal, u is 1 and the pens are 6 and 3 wide.
    POINT unit{1, 0};
    DPtoLP(item.hDC, &unit, 1);
    const int u = static_cast<std::int16_t>(unit.x & 0xFFFF);
    HDC dc = item.hDC;
    HPEN wide = CreatePen(PS_SOLID, 6 * u, RGB(0, 255, 0));
    HPEN thin = CreatePen(PS_SOLID, 3 * u, RGB(0, 255, 0));
    // The thick upright is drawn first, then two thin ticks towards the column. For column 5 with
    // origin (0, 0), u = 1 and no shift, the upright is at x = 19 from y = 97 to 135, and the
    // ticks are at y = 96 and 137.
    HGDIOBJ previous = SelectObject(dc, wide);
    MoveToEx(dc, left - 7, top + u, nullptr);
    LineTo(dc, left - 7, bottom - 4 - 2 * u);
    SelectObject(dc, thin);
    MoveToEx(dc, left - 7, top, nullptr);
    LineTo(dc, left - 2, top);
    MoveToEx(dc, left - 7, bottom - 4, nullptr);
    LineTo(dc, left - 2, bottom - 4);
    // Takes the thin pen out of the DC before both pens are deleted.
    if (previous != nullptr)
        SelectObject(dc, previous);
    DeleteObject(wide);
    DeleteObject(thin);
}

// ---- GPaperSourcePictureBinding -------------------------------------------------------------

bool GPaperSourcePictureBinding::isChanged()
{
    GSettingsAccessor settings = session().settingsAccessor();
    // Both 258 and 263 are watched because either can be the value shown; the UI state checked
    // below decides which, so its change counts as well.
    for (std::uint32_t key : {258u, 263u, 275u, 315u, 918u, 316u, 245u, 308u})
        if (settings.isChanged(key))
            return true;
    return session().uiStateAccessor().isChanged(SettingKey::paperSectionState);
}

std::int16_t GPaperSourcePictureBinding::value()
{
    return settingValue(uiStateFlag(SettingKey::paperSectionState) == 0 ? 258 : 263);
}

// While the UI flag is set, only 263 is written. Otherwise 258 is written, and 263 follows it as
// long as 264 is 0; the result then reports the write of 258 alone.
bool GPaperSourcePictureBinding::setValue(std::int16_t value)
{
    GSettingsAccessor settings = session().settingsAccessor();
    if (uiStateFlag(SettingKey::paperSectionState) != 0)
        return settings.setValue(263, value);
    const bool written = settings.setValue(258, value);
    if (settingValue(264) == 0)
        settings.setValue(263, value);
    return written;
}

// Fills a table of rectangles for the fitted accessories, then returns the first source that holds
// the point, or -1. Table order settles overlaps: with bit 10, (170, 152) lies in the areas of
// both 22 and 23 and gives 22.
std::int16_t GPaperSourcePictureBinding::hitPart(GPicturePoint p, std::uint32_t m)
{
    struct Part {
        std::int16_t source;
        Rect rects[2];
        int count;
    };
    // A count of 0 means the source can't be hit until an accessory supplies its rectangles.
    // Sources 6, 1 and 3 are there from the start.
    Part parts[] = {{6, {{162, 36, 176, 66}}, 1}, {1, {{87, 81, 153, 94}}, 1}, {3, {{87, 94, 153, 107}}, 1},
                    {13, {}, 0},  {20, {}, 0}, {21, {}, 0}, {22, {}, 0}, {23, {}, 0}, {24, {}, 0}, {5, {}, 0}};
    // Replaces a source's rectangles rather than adding to them. They are copied, so the local
    // arrays passed as b need not outlive their blocks.
    auto set = [&](std::int16_t source, Rect a, const Rect* b = nullptr) {
        for (Part& part : parts)
            if (part.source == source) {
                part.rects[0] = a;
                part.count = 1;
                if (b != nullptr) {
                    part.rects[1] = *b;
                    part.count = 2;
                }
            }
    };
    if ((m & bit(2)) != 0)
        set(13, {87, 107, 153, 160});
    if ((m & bit(1)) != 0) {
        set(13, {87, 115, 153, 127});
        set(20, {87, 128, 153, 140});
    }
    // Each source of these feeders has two areas side by side, and a click on either selects it.
    if ((m & (bit(9) | bit(10))) != 0) {
        const Rect second[] = {{150, 112, 163, 123}, {150, 123, 163, 134}, {150, 134, 163, 145}, {150, 145, 163, 156}};
        set(13, {164, 101, 176, 117}, &second[0]);
        set(20, {164, 117, 176, 128}, &second[1]);
        set(21, {164, 128, 176, 139}, &second[2]);
        set(22, {164, 139, 176, 155}, &second[3]);
    }
    if ((m & bit(10)) != 0) {
        const Rect second[] = {{150, 156, 163, 167}, {150, 167, 163, 178}};
        set(23, {164, 150, 176, 161}, &second[0]);
        set(24, {164, 161, 176, 177}, &second[1]);
    }
    // Source 6 shrinks here to make room for 5. It comes earlier in the table, so with its first
    // rectangle it would still claim (170, 40), the point of source 5.
    if ((m & bit(0)) != 0) {
        set(5, {162, 23, 193, 48});
        set(6, {162, 50, 189, 66});
    }
    for (const Part& part : parts)
        for (int i = 0; i < part.count; ++i)
            if (part.rects[i].holds(p))
                return part.source;
    return -1;
}

std::int16_t GPaperSourcePictureBinding::hitTest(std::int32_t x, std::int32_t y)
{
    const std::uint32_t m = installedAccessories();
    return hitPart(picturePoint(x, y, m), m);
}

// The highlight's start for a source, matching hitPart's rectangles. Sources 13 and 20 sit
// elsewhere with a feeder: 13 is at (168, 112) instead of (96, 120). With the shift, 24 moves from
// (168, 167) to (168, 152). Unlisted values give (0, 0), meaning no highlight.
GPicturePoint GPaperSourcePictureBinding::pointOf(std::int16_t value, std::uint32_t m)
{
    const bool feeder = (m & (bit(9) | bit(10))) != 0;
    GPicturePoint p;
    switch (value) {
    case 1: p = {96, 90}; break;
    case 3: p = {96, 105}; break;
    case 5: p = {170, 40}; break;
    case 6:
    case 18: p = {168, 60}; break;
    case 13: p = feeder ? GPicturePoint{168, 112} : GPicturePoint{96, 120}; break;
    case 20: p = feeder ? GPicturePoint{168, 123} : GPicturePoint{96, 135}; break;
    case 21: p = {168, 134}; break;
    case 22: p = {168, 145}; break;
    case 23: p = {168, 156}; break;
    case 24: p = {168, 167}; break;
    default: break;
    }
    if (p != GPicturePoint{} && (m & shiftedPicture) != 0)
        p.y -= kShift;
    return p;
}

void GPaperSourcePictureBinding::partPoint(std::int16_t value, GPicturePoint& point)
{
    point = pointOf(value, installedAccessories());
}

// ---- GPrinterPictureControl -----------------------------------------------------------------

GPrinterPictureControl::GPrinterPictureControl(GAccessoryPictureBinding* binding, const GControlTableEntry* table,
                                               std::int32_t clickable)
    : GOptionControl(binding, table), clickable_(clickable)
{
    GAccessoryPictureBinding& b = pictureBinding();
    // setUserCount creates the shared state for the first control, so it must run before the
    // handle setters, which do nothing without one.
    const std::int32_t users = b.userCount() + 1;
    b.setUserCount(users);
    if (users == 1) {
        // A fresh drawing state holds no handles; said anyway, as the
        // first control of a session starts from nothing.
        b.setMemoryDC(nullptr);
        b.setComposedBitmap(nullptr);
        b.setSavedBitmap(nullptr);
    }
}

GPrinterPictureControl::~GPrinterPictureControl()
{
    GAccessoryPictureBinding& b = pictureBinding();
    const std::int32_t users = b.userCount() - 1;
    // Only the last control frees the GDI objects. The handles are then set to null so that
    // ~GPictureDrawing, run when the count drops to 0, doesn't delete them again.
    if (users <= 0) {
        if (HDC dc = b.memoryDC()) {
            // Putting the first bitmap back returns the composed one, now free to be deleted.
            HGDIOBJ out = b.savedBitmap() != nullptr ? SelectObject(dc, b.savedBitmap()) : nullptr;
            if (out != nullptr)
                DeleteObject(out);
            DeleteDC(dc);
        }
        b.setMemoryDC(nullptr);
        b.setComposedBitmap(nullptr);
        b.setSavedBitmap(nullptr);
    }
    b.setUserCount(users);
}

HWND__* GPrinterPictureControl::pictureItem()
{
    return GetDlgItem(window(), controlId(0));
}

void GPrinterPictureControl::init()
{
    HWND item = pictureItem();
    handCursor_ = LoadCursorW(GResourceModule::instance(), MAKEINTRESOURCEW(handCursorId));
    // With a class cursor in place, default handling would restore it at mouse moves and replace
    // the hand set by updateCursor.
    SetClassLongPtrW(item, GCL_HCURSOR, 0);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    handShown_ = 0;
    load(false);

    RECT rect{};
    GetWindowRect(item, &rect);
    BITMAP info{};
    if (HBITMAP base = loadBitmap(baseBitmap)) {
        // GetObjectW returns the number of bytes written; a short answer clears info, leaving the
        // size at 0, and no DC is made below.
        if (GetObjectW(base, sizeof info, &info) != sizeof info)
            info = BITMAP{};
        DeleteObject(base);
    }
    width_ = static_cast<std::int16_t>(info.bmWidth);
    height_ = static_cast<std::int16_t>(info.bmHeight);
    // Centres the picture in the item: a 210 by 200 item and a 200 by 180 bitmap give (5, 10). Hit
    // tests and painting both use this origin.
    pictureBinding().setOrigin((rect.right - rect.left - width_) / 2, (rect.bottom - rect.top - height_) / 2);

    GAccessoryPictureBinding& b = pictureBinding();
    // Another control of the session has already made the shared DC. Size and origin are set
    // before this return because each control and binding keeps its own.
    if (b.memoryDC() != nullptr || b.composedBitmap() != nullptr || b.savedBitmap() != nullptr)
        return;
    // Without the base picture there is nothing to draw into.
    if (width_ <= 0 || height_ <= 0)
        return;
    HDC screen = GetDC(window());
    if (screen == nullptr)
        return;
    HDC memory = CreateCompatibleDC(screen);
    b.setMemoryDC(memory);
    // The bitmap is made compatible with the screen, not with the new memory DC, which starts with
    // a monochrome bitmap and would yield another one.
    HBITMAP picture = memory != nullptr ? CreateCompatibleBitmap(screen, width_, height_) : nullptr;
    b.setComposedBitmap(picture);
    if (picture != nullptr)
        b.setSavedBitmap(SelectObject(memory, picture));
    ReleaseDC(window(), screen);
    mask_ = 0;
}

// Takes the snapshot that compose and paint work from. hitTest and highlight read the settings
// afresh instead, so a change shows in the drawing only after a reload.
void GPrinterPictureControl::load(bool)
{
    boundValue_ = pictureBinding().value();
    mask_ = pictureBinding().installedAccessories();
    ownParts_ = pictureBinding().ownParts();
}

void GPrinterPictureControl::store()
{
    pictureBinding().setValue(boundValue_);
}

void GPrinterPictureControl::refresh(bool force)
{
    // The enabled state is brought up to date even when no watched key changed; only the reload
    // and the repaint depend on that.
    updateState();
    if (!force && !pictureBinding().isChanged())
        return;
    load(force);
    if (HWND item = pictureItem())
        InvalidateRect(item, nullptr, FALSE);
}

void GPrinterPictureControl::updateState()
{
    setState(pictureBinding().state());
}

// Rebuilds the picture from the back to the front: base, accessories and own parts, then the shift
// with its last overlays. The result stays selected in the memory DC for paint to copy.
bool GPrinterPictureControl::compose()
{
    GAccessoryPictureBinding& b = pictureBinding();
    HDC memory = b.memoryDC();
    if (memory == nullptr || b.savedBitmap() == nullptr)
        return false;
    HGDIOBJ out = SelectObject(memory, b.savedBitmap());
    // After an earlier failure to load the base, the saved bitmap is itself the selected one; it
    // belongs to the DC and must not be deleted.
    if (out != nullptr && out != b.savedBitmap())
        DeleteObject(out);
    HBITMAP base = loadBitmap(baseBitmap);
    b.setComposedBitmap(base);
    if (base == nullptr)
        return false;
    b.setSavedBitmap(SelectObject(memory, base));
    // Turns the area around the printer into the dialog's face colour. The corner pixel has to be
    // background for this to work.
    floodFrom(memory, 0, 0, GetSysColor(COLOR_BTNFACE));

    // Listed back to front, as later overlays cover earlier ones. The own parts are laid before
    // index 3, so that number has to follow when an entry is added to or removed from the first
    // three.
    const struct {
        std::uint16_t id;
        std::uint32_t bits;
    } overlays[] = {{2101, bit(0)},  {2109, bit(8)},  {2122, bit(20)}, {2102, bit(1)},
                    {2103, bit(2)},  {2110, bit(9)},  {2106, bit(5)},  {2108, bit(7)},
                    {2104, bit(3)},  {2119, GAccessoryPictureBinding::finisherBits},   {2113, bit(11)},
                    {2114, bit(12)}, {2115, bit(13)}, {2116, bit(14)}, {2117, bit(15)}};
    // Bit k of ownParts_ brings ownPartBitmaps[k], so 0x06 lays 2131 and 2132. For the accessories
    // a single common bit is enough, which lets the three finisher bits share 2119.
    for (std::size_t i = 0; i < std::size(overlays); ++i) {
        // The storage cabinet goes under the printer with the stand; then
        // the printer's own parts, so that they sit on them and the paper
        // decks and output units come in front of them.
        if (i == 3)
            for (std::size_t k = 0; k < std::size(GAccessoryPictureBinding::ownPartBitmaps); ++k)
                if ((ownParts_ & (1u << k)) != 0)
                    overlay(GAccessoryPictureBinding::ownPartBitmaps[k]);
        if ((mask_ & overlays[i].bits) != 0)
            overlay(overlays[i].id);
    }
    if ((mask_ & GAccessoryPictureBinding::shiftedPicture) != 0) {
        // Moves the finished drawing up by kShift, losing the top 15 rows. 2111 and 2112 are laid
        // afterwards, since they are not to move with it.
        BitBlt(memory, 0, -15, width_, height_, memory, 0, 0, SRCCOPY);
        overlay(2111);
        if ((mask_ & GAccessoryPictureBinding::outputAccessories) != 0)
            overlay(2112);
    }
    b.setLastMask(static_cast<std::int32_t>(mask_));
    return true;
}

// Lays one bitmap over the picture with its background left out. The background is the area
// connected to the corner pixel in that pixel's colour; an enclosed patch of the same colour isn't
// reached and stays opaque.
void GPrinterPictureControl::overlay(std::uint16_t bitmapId)
{
    HDC memory = pictureBinding().memoryDC();
    HBITMAP sourceBitmap = loadBitmap(bitmapId);
    HBITMAP workBitmap = loadBitmap(bitmapId);
    HBITMAP maskBitmap = CreateBitmap(width_, height_, 1, 1, nullptr);
    HDC source = CreateCompatibleDC(memory);
    HDC work = CreateCompatibleDC(memory);
    HDC mask = CreateCompatibleDC(memory);
    HGDIOBJ sourceBefore = source != nullptr && sourceBitmap != nullptr ? SelectObject(source, sourceBitmap) : nullptr;
    HGDIOBJ workBefore = work != nullptr && workBitmap != nullptr ? SelectObject(work, workBitmap) : nullptr;
    HGDIOBJ maskBefore = mask != nullptr && maskBitmap != nullptr ? SelectObject(mask, maskBitmap) : nullptr;

    if (workBefore != nullptr) {
        // Copying colour to monochrome turns pixels equal to the source DC's background colour
        // into 1 and others into 0. The mask is thus 1 on the background and 0 on the artwork.
        floodFrom(work, 0, 0, kTransparencyKey);
        SetBkColor(work, kTransparencyKey);
        if (maskBefore != nullptr)
            BitBlt(mask, 0, 0, width_, height_, work, 0, 0, SRCCOPY);
    }
    // XOR, AND, XOR keeps the picture where the mask is 1 and takes the overlay where it is 0.
    // With picture 0x0F and overlay 0x3C, the first step gives 0x33; kept, the last step returns
    // 0x0F, and cleared, it gives 0x3C. If one object is missing, the overlay is skipped and the
    // picture stays unchanged.
    if (memory != nullptr && sourceBefore != nullptr && maskBefore != nullptr && workBefore != nullptr) {
        BitBlt(memory, 0, 0, width_, height_, source, 0, 0, SRCINVERT);
        BitBlt(memory, 0, 0, width_, height_, mask, 0, 0, SRCAND);
        BitBlt(memory, 0, 0, width_, height_, source, 0, 0, SRCINVERT);
    }

    const struct {
        HDC dc;
        HGDIOBJ before;
        HBITMAP bitmap;
    } parts[] = {{source, sourceBefore, sourceBitmap}, {work, workBefore, workBitmap}, {mask, maskBefore, maskBitmap}};
    // Each bitmap is taken out of its DC before either is deleted. The checks let a partly failed
    // setup go through the same path.
    for (const auto& p : parts) {
        if (p.before != nullptr)
            SelectObject(p.dc, p.before);
        if (p.dc != nullptr)
            DeleteDC(p.dc);
        if (p.bitmap != nullptr)
            DeleteObject(p.bitmap);
    }
}

void GPrinterPictureControl::paint(const DRAWITEMSTRUCT& item)
{
    if (!compose())
        return;
    GAccessoryPictureBinding& b = pictureBinding();
    GPicturePoint o;
    b.origin(o);
    BitBlt(item.hDC, o.x, o.y, width_, height_, b.memoryDC(), 0, 0, SRCCOPY);
    // The highlight goes onto the item's DC after the copy, because its flood fill works on the
    // pixels already there; the shared memory picture stays unmarked.
    if (clickable_ != 0 && boundValue_ != unmarkedValue)
        b.highlight(item);
}

void GPrinterPictureControl::updateCursor()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(pictureItem(), &cursor);
    const std::int16_t hit = pictureBinding().hitTest(cursor.x, cursor.y);
    // The cursor is set only when the state flips. The hand needs access flag 1 to be clear, but
    // the way back to the arrow has no such condition.
    if (handShown_ != 0 && hit == -1) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        handShown_ = 0;
    } else if (handShown_ == 0 && hit != -1 && (pictureBinding().accessFlags() & 1) == 0) {
        SetCursor(handCursor_);
        handShown_ = 1;
    }
}

int GPrinterPictureControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Focus and selection changes are ignored; only a full draw of this control's own item
        // repaints.
        if (item != nullptr && item->CtlID == controlId(0) && item->itemAction == ODA_DRAWENTIRE && item->hDC != nullptr)
            paint(*item);
        return 0;
    }
    if (message != WM_COMMAND && message != WM_SETCURSOR)
        return 0;
    // Drawing is handled above, so a control that isn't clickable still paints but takes no clicks
    // and leaves the cursor alone.
    if (clickable_ == 0)
        return 0;
    int answer = 0;
    // A high word of 0 is the static control's click notification, STN_CLICKED. It carries no
    // position, so the cursor's is read and converted to the item's client area.
    if (message == WM_COMMAND && LOWORD(wParam) == controlId(0) && HIWORD(wParam) == 0 &&
        (pictureBinding().accessFlags() & 1) == 0) {
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(pictureItem(), &cursor);
        const std::int16_t hit = pictureBinding().hitTest(cursor.x, cursor.y);
        if (hit != -1) {
            // The value is stored before the repaint is requested, because highlight reads it back
            // from the settings. The answer is 1 only for a click that hit a part.
            boundValue_ = hit;
            store();
            InvalidateRect(pictureItem(), nullptr, FALSE);
            answer = 1;
        }
    }
    updateCursor();
    return answer;
}
