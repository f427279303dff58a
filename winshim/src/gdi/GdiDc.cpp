// Device contexts, object selection, attributes, mapping, clipping and the
// control side.
#include "GdiState.h"

#include "winshim/dllmain.h"

#include <algorithm>
#include <cstring>

using namespace winshim::gdi;
using namespace winshim::gdi::detail;

namespace {

// Equals 67,108,864, so a bitmap of 8192 by 8192 just fits. CreateCompatibleBitmap and
// CreateBitmap refuse more, and createPrinterDC then goes without pixels.
constexpr std::size_t maxBitmapPixels = 64u << 20;

// Builds a DC by value that is not yet in the table. The caller fills in the bitmap or its own
// surface and then hands it to addDc, which counts the selections. The table is read here, so the
// caller must already hold its lock.
Dc newDc(DcKind kind)
{
    Dc dc;
    dc.kind = kind;
    Table& t = table();
    // A copy: later calls of setScreenCaps do not reach DCs that already exist.
    dc.caps = t.screenCaps;
    dc.state.pen = t.stock[BLACK_PEN];
    dc.state.brush = t.stock[WHITE_BRUSH];
    dc.state.font = t.stock[SYSTEM_FONT];
    return dc;
}

// Adjusts how many DC slots hold an object. DeleteObject refuses while the count is above zero, so
// each +1 needs a matching −1. An id without an entry is skipped, which lets callers pass all four
// ids of a state without testing them.
void countSelection(std::uint32_t id, int delta)
{
    if (Entry* e = entry(id))
        e->selections += delta;
}

// Enters a finished DC in the table and returns its handle. From here on its four selections
// count, until DeleteDC or a replacement counts them out.
HDC addDc(Dc dc)
{
    // Done while dc still holds its state; the next statement moves it away.
    for (std::uint32_t id : {dc.state.bitmap, dc.state.pen, dc.state.brush, dc.state.font})
        countSelection(id, 1);
    return handleOf<HDC>(add(Kind::Dc, std::move(dc)));
}

/// The DC's state with its selections counted out (before replacing it).
void releaseSelections(const DcState& s)
{
    for (std::uint32_t id : {s.bitmap, s.pen, s.brush, s.font})
        countSelection(id, -1);
}

// No rectangle means no clipping and counts as SIMPLEREGION. A rectangle without area, such as {5,
// 5, 5, 20}, gives NULLREGION.
int regionType(const std::optional<RECT>& r)
{
    return r && (r->right <= r->left || r->bottom <= r->top) ? NULLREGION : SIMPLEREGION;
}

/// MM_ISOTROPIC keeps one scale on both axes: the larger ratio shrinks.
void fixIsotropic(Mapping& m)
{
    if (m.mode != MM_ISOTROPIC)
        return;
    // Works on magnitudes in 64 bits; the signs, which give the direction of the axes, are put
    // back at the end.
    const long long vx = std::llabs(m.viewportExt.cx), vy = std::llabs(m.viewportExt.cy);
    const long long wx = std::llabs(m.windowExt.cx), wy = std::llabs(m.windowExt.cy);
    // Compares vx/wx with vy/wy by cross-multiplying, so nothing is lost to division. With a
    // window of 100 by 100 and a viewport of 200 by 100, xr is 20000 and yr is 10000, so the x
    // extent shrinks to 100 * 100 / 100 = 100.
    const long long xr = vx * wy, yr = vy * wx;
    if (xr > yr) {
        // The minimum of 1 matters for extreme ratios: a viewport extent rounded down to zero
        // would leave the axis without a scale.
        const long long n = std::max(1LL, roundDiv(vy, wx, wy));
        m.viewportExt.cx = static_cast<LONG>(m.viewportExt.cx < 0 ? -n : n);
    } else if (yr > xr) {
        // The same for y: n is the height that gives y the scale x already has.
        const long long n = std::max(1LL, roundDiv(vx, wy, wx));
        m.viewportExt.cy = static_cast<LONG>(m.viewportExt.cy < 0 ? -n : n);
    }
}

// Shared body of SetTextColor and SetBkColor; the member pointer picks the field. It returns the
// colour that was set before, or CLR_INVALID for a bad handle. A call that finds no DC has no DC
// log to go to.
COLORREF setColour(HDC hdc, COLORREF colour, COLORREF DcState::*field, const char* name)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, name);
    if (!dc)
        return CLR_INVALID;
    const COLORREF old = dc->state.*field;
    dc->state.*field = colour;
    logCall(*dc, name, old, [&] { return args({colour}); });
    return old;
}

// Shared body of the plain getters. Each caller passes the failure value of its own call, and
// reads are not logged.
template <typename T> T getField(HDC hdc, T DcState::*field, const char* name, T failure)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, name);
    return dc ? dc->state.*field : failure;
}

// Shared body of the plain setters: swaps the field, logs the call with the old value as its
// result, and returns that old value. It accepts what it is given, so callers with a limited set
// of modes must check the mode first.
template <typename T> T setField(HDC hdc, T value, T DcState::*field, const char* name, T failure)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, name);
    if (!dc)
        return failure;
    const T old = dc->state.*field;
    dc->state.*field = value;
    logCall(*dc, name, static_cast<long long>(old), [&] { return args({static_cast<long long>(value)}); });
    return old;
}

// Shared body of the four extent and origin setters. The caller must pass a SIZE as previous when
// extent is true and a POINT otherwise, because the pointer is cast without any check.
BOOL setPair(HDC hdc, INT x, INT y, const char* name, bool extent, bool viewport, void* previous)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, name);
    if (!dc)
        return FALSE;
    Mapping& m = dc->state.mapping;
    if (extent) {
        SIZE& e = viewport ? m.viewportExt : m.windowExt;
        // Written before the checks below, so the caller gets the current extents even when the
        // new ones are ignored or refused.
        if (previous)
            *static_cast<SIZE*>(previous) = e;
        // MM_TEXT keeps its extents of 1 by 1: the request is logged and reported as a success but
        // changes nothing.
        if (m.mode == MM_TEXT) {
            logCall(*dc, name, TRUE, [&] { return args({x, y}); });
            return TRUE;
        }
        // Extents serve as divisors, for example in fixIsotropic, so a zero on either axis is
        // refused and the old pair stays.
        if (x == 0 || y == 0) {
            logCall(*dc, name, FALSE, [&] { return args({x, y}); });
            return FALSE;
        }
        e = SIZE{x, y};
        // Runs after a change of either pair, so under MM_ISOTROPIC the order of calls shows.
        // Starting from 1 by 1, window 200 by 100 and then viewport 200 by 100 keeps that
        // viewport. Viewport first gives 100 by 100, and the window call then cuts it to 100 by
        // 50.
        fixIsotropic(m);
    } else {
        POINT& o = viewport ? m.viewportOrg : m.windowOrg;
        if (previous)
            *static_cast<POINT*>(previous) = o;
        o = POINT{x, y};
    }
    logCall(*dc, name, TRUE, [&] { return args({x, y}); });
    return TRUE;
}

// Shared body of the four extent and origin getters. As in setPair, extent decides whether out is
// written as a SIZE or a POINT.
BOOL getPair(HDC hdc, const char* name, bool extent, bool viewport, void* out)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, name);
    if (!dc || !out)
        return FALSE;
    const Mapping& m = dc->state.mapping;
    if (extent)
        *static_cast<SIZE*>(out) = viewport ? m.viewportExt : m.windowExt;
    else
        *static_cast<POINT*>(out) = viewport ? m.viewportOrg : m.windowOrg;
    return TRUE;
}

// Overlap of a clip with a rectangle; without a clip the rectangle itself is the result.
std::optional<RECT> intersect(const std::optional<RECT>& a, const RECT& b)
{
    if (!a)
        return b;
    RECT r{std::max(a->left, b.left), std::max(a->top, b.top), std::min(a->right, b.right),
           std::min(a->bottom, b.bottom)};
    // Rectangles that do not meet would come out inverted. {0, 0, 10, 10} with {20, 0, 30, 10}
    // gives left 20 and right 10, and right is raised to 20, so the result is empty but well
    // formed.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

} // namespace

// ---- Device contexts -----------------------------------------------------------------

HDC CreateCompatibleDC(HDC reference)
{
    Lock lock(table().mutex);
    Dc dc = newDc(DcKind::Memory);
    // Without a reference the DC keeps the screen's capabilities from newDc; a reference that is
    // not a valid DC fails the call.
    if (reference) {
        Dc* ref = findDc(reference, "CreateCompatibleDC");
        if (!ref)
            return nullptr;
        dc.caps = ref->caps;
    }
    // A new memory DC holds the 1x1 monochrome stock bitmap until another is selected.
    // CreateCompatibleBitmap follows the selected format, so asking it with a fresh memory DC
    // yields a monochrome bitmap.
    dc.state.bitmap = table().monoStock;
    return addDc(std::move(dc));
}

BOOL DeleteDC(HDC hdc)
{
    Lock lock(table().mutex);
    Entry* e = find(hdc, Kind::Dc, "DeleteDC");
    if (!e)
        return FALSE;
    // Must come before the object is cleared, since the ids are read from it. States on the save
    // stack were not counted by SaveDC, so there is nothing to release for them.
    releaseSelections(std::get<Dc>(e->object).state);
    e->live = false;
    e->object = std::monostate{};
    // The low 16 bits of an id are its slot number; handing the slot back lets a later object take
    // it.
    table().freeSlots.push_back(static_cast<std::uint16_t>(idOf(hdc) & 0xFFFF));
    return TRUE;
}

INT SaveDC(HDC hdc)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "SaveDC");
    if (!dc)
        return 0;
    // The copy does not raise any selection count. An object that is held by a saved state alone
    // can therefore be deleted, and RestoreDC replaces what has vanished.
    dc->saved.push_back(dc->state);
    // The depth after the push is the level to hand to RestoreDC: the first save returns 1.
    const INT depth = static_cast<INT>(dc->saved.size());
    logCall(*dc, "SaveDC", depth, [] { return std::string(); });
    return depth;
}

BOOL RestoreDC(HDC hdc, INT level)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "RestoreDC");
    if (!dc)
        return FALSE;
    const long long depth = static_cast<long long>(dc->saved.size());
    // A positive level is absolute and a negative one counts back from the newest save. At depth
    // 3, −1 gives 3 and −3 gives 1, while −4 gives 0 and is refused below.
    const long long target = level < 0 ? depth + level + 1 : level;
    if (level == 0 || target < 1 || target > depth) {
        logCall(*dc, "RestoreDC", FALSE, [&] { return args({level}); });
        return FALSE;
    }
    // Copied out first, because the resize destroys this entry.
    DcState restored = dc->saved[static_cast<std::size_t>(target - 1)];
    // Drops the restored level and the ones above it: restoring level 1 at depth 3 leaves the
    // stack empty.
    dc->saved.resize(static_cast<std::size_t>(target - 1));
    // Objects deleted since the save give way to the defaults.
    Table& t = table();
    if (!entry(restored.pen))
        restored.pen = t.stock[BLACK_PEN];
    if (!entry(restored.brush))
        restored.brush = t.stock[WHITE_BRUSH];
    if (!entry(restored.font))
        restored.font = t.stock[SYSTEM_FONT];
    // Other kinds of DC draw on their own surface, so a missing bitmap is replaced just for memory
    // DCs.
    if (dc->kind == DcKind::Memory && !entry(restored.bitmap))
        restored.bitmap = t.monoStock;
    // The outgoing state is counted out and the incoming one counted in, so an object that is in
    // both ends with the count it had.
    releaseSelections(dc->state);
    dc->state = restored;
    for (std::uint32_t id : {restored.bitmap, restored.pen, restored.brush, restored.font})
        countSelection(id, 1);
    logCall(*dc, "RestoreDC", TRUE, [&] { return args({level}); });
    return TRUE;
}

INT GetDeviceCaps(HDC hdc, INT index)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "GetDeviceCaps");
    if (!dc)
        return 0;
    // A capability that was not set reads as 0.
    const auto cap = [&](int i) {
        const auto it = dc->caps.find(i);
        return it == dc->caps.end() ? 0 : it->second;
    };
    int value = cap(index);
    // The size in millimetres is worked out from resolution and dots per inch, whatever the table
    // holds for these two indexes. 1920 pixels at 96 dpi give 1920 * 254 / 960 = 508. Without a
    // positive dpi the answer is 0.
    if (index == HORZSIZE || index == VERTSIZE) {
        const int res = cap(index == HORZSIZE ? HORZRES : VERTRES);
        const int dpi = cap(index == HORZSIZE ? LOGPIXELSX : LOGPIXELSY);
        value = dpi > 0 ? static_cast<int>(roundDiv(res, 254, 10LL * dpi)) : 0;
    }
    logCall(*dc, "GetDeviceCaps", value, [&] { return args({index}); });
    return value;
}

INT ExtEscape(HDC hdc, INT escape, INT inputSize, LPCSTR input, INT outputSize, LPSTR output)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "ExtEscape");
    if (!dc)
        return 0;
    Escape e;
    e.escape = escape;
    // The input bytes are copied, so the record outlives the caller's buffer. A null pointer or a
    // size of zero or less leaves the record empty.
    if (input && inputSize > 0)
        e.input.assign(reinterpret_cast<const BYTE*>(input), reinterpret_cast<const BYTE*>(input) + inputSize);
    dc->escapes.push_back(std::move(e));
    (void)output;
    // The answer is a fixed value of the DC, whichever escape is asked for, and the output buffer
    // is left as it was.
    logCall(*dc, "ExtEscape", dc->escapeAnswer, [&] { return args({escape, inputSize, outputSize}); });
    return dc->escapeAnswer;
}

// ---- Objects -------------------------------------------------------------------------

HGDIOBJ GetStockObject(INT index)
{
    Lock lock(table().mutex);
    // An index without a stock object gives null.
    const auto it = table().stock.find(index);
    return it == table().stock.end() ? nullptr : handleOf<HGDIOBJ>(it->second);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "SelectObject");
    if (!dc)
        return nullptr;
    const std::uint32_t id = idOf(object);
    Entry* e = entry(id);
    // A DC handle is refused like a dead one, since a DC cannot be selected into another DC.
    if (!e || e->kind == Kind::Dc) {
        find(object, Kind::Bitmap, "SelectObject"); // records the stale use
        logCall(*dc, "SelectObject", 0, [&] { return hexArg(id); });
        return nullptr;
    }
    // A region is copied into the clip and not held: no selection is counted, and the region may
    // be deleted right away. The return value is the region type cast to a handle, not a previous
    // object.
    if (e->kind == Kind::Region) {
        dc->state.clip = std::get<Region>(e->object).rect;
        const int type = regionType(dc->state.clip);
        logCall(*dc, "SelectObject", type, [&] { return hexArg(id); });
        return handleOf<HGDIOBJ>(static_cast<std::uint32_t>(type));
    }
    // The switch points slot at the state field for this kind of object, so the exchange below is
    // written once.
    std::uint32_t* slot = nullptr;
    switch (e->kind) {
    // Selecting a bitmap again into the DC that holds it passes, and the stock bitmap is exempt
    // because every new memory DC starts with it.
    case Kind::Bitmap:
        // Only memory DCs take bitmaps, and a bitmap sits in one DC at a time.
        if (dc->kind != DcKind::Memory || (e->selections > 0 && !e->stock && dc->state.bitmap != id)) {
            logCall(*dc, "SelectObject", 0, [&] { return hexArg(id); });
            return nullptr;
        }
        slot = &dc->state.bitmap;
        break;
    case Kind::Pen: slot = &dc->state.pen; break;
    case Kind::Brush: slot = &dc->state.brush; break;
    case Kind::Font: slot = &dc->state.font; break;
    default: return nullptr;
    }
    // The old id goes back to the caller, who normally selects it again before deleting the new
    // object.
    const std::uint32_t old = *slot;
    // Counting the old one down and then the new one up leaves the count unchanged when both are
    // the same object.
    countSelection(old, -1);
    *slot = id;
    countSelection(id, 1);
    logCall(*dc, "SelectObject", old, [&] { return hexArg(id); });
    return handleOf<HGDIOBJ>(old);
}

BOOL DeleteObject(HGDIOBJ object)
{
    Lock lock(table().mutex);
    Table& t = table();
    const std::uint32_t id = idOf(object);
    Entry* e = entry(id);
    // DCs have to go through DeleteDC, which also releases their selections. The find call is made
    // for its record of the use, and its result is ignored.
    if (!e || e->kind == Kind::Dc) {
        find(object, Kind::Bitmap, "DeleteObject");
        logObject("DeleteObject", FALSE, [&] { return hexArg(id); });
        return FALSE;
    }
    // Stock objects are shared, so deleting one reports success, keeps the object and is not
    // logged.
    if (e->stock)
        return TRUE;
    // Still selected in some DC: the object stays alive and the caller has to select something
    // else there first.
    if (e->selections > 0) {
        logObject("DeleteObject", FALSE, [&] { return hexArg(id); });
        return FALSE;
    }
    // The id stops resolving before its slot goes on the free list.
    e->live = false;
    e->object = std::monostate{};
    t.freeSlots.push_back(static_cast<std::uint16_t>(id & 0xFFFF));
    logObject("DeleteObject", TRUE, [&] { return hexArg(id); });
    return TRUE;
}

INT GetObjectW(HGDIOBJ object, INT size, LPVOID out)
{
    Lock lock(table().mutex);
    Entry* e = entry(idOf(object));
    if (!e) {
        find(object, Kind::Bitmap, "GetObjectW");
        return 0;
    }
    if (e->kind == Kind::Bitmap) {
        // A null buffer asks for the size to provide.
        if (!out)
            return sizeof(BITMAP);
        // A buffer that is too small gets nothing written, not even in part.
        if (size < static_cast<INT>(sizeof(BITMAP)))
            return 0;
        const Surface& s = *std::get<Bitmap>(e->object).surface;
        const bool mono = s.format == PixelFormat::Mono1;
        // Monochrome rows are padded to whole 16-bit words: a width of 17 gives (17 + 15) / 16 * 2
        // = 4 bytes. Colour rows take 4 bytes a pixel. The bits pointer is null, so the pixels
        // cannot be reached this way.
        BITMAP b{0, s.width, s.height, mono ? (s.width + 15) / 16 * 2 : s.width * 4, 1,
                 static_cast<WORD>(mono ? 1 : 32), nullptr};
        std::memcpy(out, &b, sizeof b);
        return sizeof(BITMAP);
    }
    if (e->kind == Kind::Font) {
        if (!out)
            return sizeof(LOGFONTW);
        if (size < static_cast<INT>(sizeof(LOGFONTW)))
            return 0;
        std::memcpy(out, &std::get<Font>(e->object).log, sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    // Pens, brushes, regions and DCs have no description here and give 0.
    return 0;
}

DWORD GetObjectType(HGDIOBJ object)
{
    Lock lock(table().mutex);
    Entry* e = entry(idOf(object));
    if (!e)
        return 0;
    switch (e->kind) {
    // Surface and printer DCs both count as OBJ_DC.
    case Kind::Dc: return std::get<Dc>(e->object).kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Region: return OBJ_REGION;
    }
    return 0;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, INT width, INT height)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "CreateCompatibleBitmap");
    if (!dc)
        return nullptr;
    HBITMAP made = nullptr;
    // Both sides are known to be positive before the casts to an unsigned type, where a negative
    // number would turn into a huge one.
    if (width > 0 && height > 0
        && static_cast<std::size_t>(width) * static_cast<std::size_t>(height) <= maxBitmapPixels) {
        const Surface* current = surfaceOf(*dc);
        // Monochrome is chosen when a memory DC has a monochrome bitmap selected; anything else
        // gives 32-bit colour.
        const bool mono = dc->kind == DcKind::Memory && current && current->format == PixelFormat::Mono1;
        const auto format = mono ? PixelFormat::Mono1 : PixelFormat::Rgb32;
        // The new bitmap starts white in either format: 1 for monochrome, 0xFFFFFF for colour.
        made = handleOf<HBITMAP>(add(Kind::Bitmap, Bitmap{std::make_shared<Surface>(
                                                       Surface::make(width, height, format, mono ? 1 : 0xFFFFFF))}));
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    logCall(*dc, "CreateCompatibleBitmap", made ? 1 : 0, [&] { return args({width, height}); });
    return made;
}

HBITMAP CreateBitmap(INT width, INT height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    Lock lock(table().mutex);
    // One plane with 1 or 32 bits per pixel is supported. The sizes are tested for being positive
    // before the product is formed in an unsigned type.
    if (width <= 0 || height <= 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)
        || static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > maxBitmapPixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool mono = bitsPerPixel == 1;
    Surface s = Surface::make(width, height, mono ? PixelFormat::Mono1 : PixelFormat::Rgb32, 0);
    // Without bits the surface keeps the 0 it was made with.
    if (bits) {
        const auto* b = static_cast<const BYTE*>(bits);
        // The same padding to 16-bit words that GetObjectW reports, so a caller can size its rows
        // from there.
        const std::size_t stride = mono ? static_cast<std::size_t>((width + 15) / 16 * 2) : 4u * width;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const BYTE* row = b + stride * y;
                // The leftmost monochrome pixel is the highest bit: x = 10 reads byte 1, shifted
                // right by 5. Colour pixels lie in memory as blue, green, red and a fourth byte
                // that is not read.
                s.at(x, y) = mono ? (row[x / 8] >> (7 - x % 8)) & 1u
                                  : RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
            }
    }
    const std::uint32_t id = add(Kind::Bitmap, Bitmap{std::make_shared<Surface>(std::move(s))});
    logObject("CreateBitmap", id != 0, [&] { return args({width, height, planes, bitsPerPixel}); });
    return handleOf<HBITMAP>(id);
}

namespace {

/// The PNG of bitmap `id` in the module's exported table, if it has one.
std::optional<std::vector<BYTE>> exportedBitmap(HINSTANCE module, UINT id)
{
    // A module's own table, bounded as the string table is.
    constexpr std::size_t maxEntries = 65536;
    // Limits one image to 16 MiB; a larger entry is passed over and the search goes on.
    constexpr DWORD maxSize = 1u << 24;
    if (module == nullptr || id > 0xFFFF)
        return std::nullopt;
    // The module offers its bitmaps through an exported table that ends at an entry with a null
    // png. Without the export the loop below does not start.
    const auto* bitmaps = reinterpret_cast<const WINSHIM_BITMAP*>(GetProcAddress(module, "winshim_bitmap_table"));
    // The count limit ends the walk even if no end marker turns up. The match is returned as a
    // copy, so the result does not point into the module.
    for (std::size_t i = 0; bitmaps != nullptr && i < maxEntries && bitmaps[i].png != nullptr; ++i)
        if (bitmaps[i].id == id && bitmaps[i].size <= maxSize)
            return std::vector<BYTE>(bitmaps[i].png, bitmaps[i].png + bitmaps[i].size);
    return std::nullopt;
}

} // namespace

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name)
{
    // The resource number is passed as the value of the pointer itself, in the manner of
    // MAKEINTRESOURCE.
    const auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    // Looked up before taking the drawing layer's lock: the module table has its own.
    std::optional<std::vector<BYTE>> exported = exportedBitmap(module, id);
    Lock lock(table().mutex);
    Table& t = table();
    std::optional<std::vector<BYTE>> png;
    // A larger value is no resource number; png then stays empty and the call ends as not found.
    if (id <= 0xFFFF) {
        // Three sources in order of precedence: the provider, the registered resources, then the
        // module's own table. The provider runs while the table's lock is held.
        if (t.provider)
            png = t.provider(module, id);
        if (!png) {
            const auto it = t.bitmapResources.find({module, id});
            if (it != t.bitmapResources.end())
                png = it->second;
        }
        if (!png)
            png = std::move(exported);
    }
    // Logs whether image data was found. Decoding comes later, so a call logged with 1 can still
    // fail with ERROR_INVALID_DATA.
    logObject("LoadBitmapW", png ? 1 : 0, [&] { return args({id}); });
    if (!png) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto surface = decodePng(*png);
    if (!surface) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return handleOf<HBITMAP>(add(Kind::Bitmap, Bitmap{std::make_shared<Surface>(std::move(*surface))}));
}

HPEN CreatePen(INT style, INT width, COLORREF colour)
{
    Lock lock(table().mutex);
    // The width is kept in logical units; penWidth scales it with the mapping in force when
    // something is drawn.
    const std::uint32_t id = add(Kind::Pen, Pen{style, width, colour});
    logObject("CreatePen", id != 0, [&] { return args({style, width, colour}); });
    return handleOf<HPEN>(id);
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    Lock lock(table().mutex);
    const std::uint32_t id = add(Kind::Brush, Brush{plain(colour), false});
    logObject("CreateSolidBrush", id != 0, [&] { return args({colour}); });
    return handleOf<HBRUSH>(id);
}

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    Lock lock(table().mutex);
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Font f;
    f.log = *font;
    // The caller's face name may fill the whole array, so the last character is forced to NUL.
    f.log.lfFaceName[LF_FACESIZE - 1] = 0;
    const std::uint32_t id = add(Kind::Font, f);
    // Length of the face name for the log.
    std::size_t n = 0;
    while (n < LF_FACESIZE && f.log.lfFaceName[n])
        ++n;
    logObject("CreateFontIndirectW", id != 0, [&] {
        return args({font->lfHeight, font->lfWidth, font->lfEscapement, font->lfOrientation, font->lfWeight,
                     font->lfItalic, font->lfUnderline, font->lfStrikeOut, font->lfCharSet,
                     font->lfOutPrecision}) +
               "," + quoted(f.log.lfFaceName, n);
    });
    return handleOf<HFONT>(id);
}

HRGN CreateRectRgn(INT left, INT top, INT right, INT bottom)
{
    Lock lock(table().mutex);
    // The corners are put in order, so (10, 10, 0, 0) makes the region {0, 0, 10, 10}.
    const RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return handleOf<HRGN>(add(Kind::Region, Region{r}));
}

DWORD GetSysColor(INT index)
{
    // A fixed palette that needs no lock; an index that is not listed gives black. brushColour
    // uses it for brushes given as colour index + 1.
    switch (index) {
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_BTNHIGHLIGHT:
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    default: return RGB(0, 0, 0);
    }
}

HBRUSH GetSysColorBrush(INT index)
{
    Lock lock(table().mutex);
    const auto it = table().sysBrushes.find(index);
    return it == table().sysBrushes.end() ? nullptr : handleOf<HBRUSH>(it->second);
}

// ---- Attributes and mapping ----------------------------------------------------------

COLORREF SetTextColor(HDC dc, COLORREF c) { return setColour(dc, c, &DcState::textColour, "SetTextColor"); }
COLORREF GetTextColor(HDC dc) { return getField(dc, &DcState::textColour, "GetTextColor", CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF c) { return setColour(dc, c, &DcState::bkColour, "SetBkColor"); }
COLORREF GetBkColor(HDC dc) { return getField(dc, &DcState::bkColour, "GetBkColor", CLR_INVALID); }

INT SetBkMode(HDC dc, INT mode)
{
    // Checked before the DC is looked up. Neither valid mode is 0, so 0 can stand for failure.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return setField(dc, mode, &DcState::bkMode, "SetBkMode", 0);
}
INT GetBkMode(HDC dc) { return getField(dc, &DcState::bkMode, "GetBkMode", 0); }

INT SetPolyFillMode(HDC dc, INT mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return setField(dc, mode, &DcState::polyFillMode, "SetPolyFillMode", 0);
}

INT SetGraphicsMode(HDC dc, INT mode)
{
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED)
        return 0;
    return setField(dc, mode, &DcState::graphicsMode, "SetGraphicsMode", 0);
}
INT GetGraphicsMode(HDC dc) { return getField(dc, &DcState::graphicsMode, "GetGraphicsMode", 0); }

// 0 is a valid alignment (TA_LEFT), so failure is told by a value with all bits set.
UINT SetTextAlign(HDC dc, UINT align) { return setField(dc, align, &DcState::textAlign, "SetTextAlign", 0xFFFFFFFFu); }
UINT GetTextAlign(HDC dc) { return getField(dc, &DcState::textAlign, "GetTextAlign", 0xFFFFFFFFu); }

INT SetTextCharacterExtra(HDC dc, INT extra)
{
    // An extra of 0 or a small negative one is ordinary, so failure is told by the lowest INT.
    return setField(dc, extra, &DcState::charExtra, "SetTextCharacterExtra", static_cast<INT>(0x80000000u));
}
INT GetTextCharacterExtra(HDC dc)
{
    return getField(dc, &DcState::charExtra, "GetTextCharacterExtra", static_cast<INT>(0x80000000u));
}

INT SetMapMode(HDC hdc, INT mode)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "SetMapMode");
    // The fixed-unit modes such as MM_LOMETRIC are refused with 0, and a refused call is not
    // logged.
    if (!dc || (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC))
        return 0;
    Mapping& m = dc->state.mapping;
    const int old = m.mode;
    // MM_TEXT means one unit per pixel, so entering or leaving it resets both extents to 1 by 1. A
    // change between MM_ISOTROPIC and MM_ANISOTROPIC keeps them, and the origins stay in each
    // case.
    if (mode == MM_TEXT || old == MM_TEXT) {
        m.windowExt = SIZE{1, 1};
        m.viewportExt = SIZE{1, 1};
    }
    m.mode = mode;
    logCall(*dc, "SetMapMode", old, [&] { return args({mode}); });
    return old;
}
INT GetMapMode(HDC dc)
{
    Lock lock(table().mutex);
    Dc* d = findDc(dc, "GetMapMode");
    return d ? d->state.mapping.mode : 0;
}

// The flags passed on are extent and then viewport. The first must agree with the type of the
// pointer.
BOOL SetWindowExtEx(HDC dc, INT x, INT y, SIZE* p) { return setPair(dc, x, y, "SetWindowExtEx", true, false, p); }
BOOL SetViewportExtEx(HDC dc, INT x, INT y, SIZE* p) { return setPair(dc, x, y, "SetViewportExtEx", true, true, p); }
BOOL SetWindowOrgEx(HDC dc, INT x, INT y, POINT* p) { return setPair(dc, x, y, "SetWindowOrgEx", false, false, p); }
BOOL SetViewportOrgEx(HDC dc, INT x, INT y, POINT* p) { return setPair(dc, x, y, "SetViewportOrgEx", false, true, p); }
BOOL GetWindowExtEx(HDC dc, SIZE* out) { return getPair(dc, "GetWindowExtEx", true, false, out); }
BOOL GetViewportExtEx(HDC dc, SIZE* out) { return getPair(dc, "GetViewportExtEx", true, true, out); }
BOOL GetWindowOrgEx(HDC dc, POINT* out) { return getPair(dc, "GetWindowOrgEx", false, false, out); }
BOOL GetViewportOrgEx(HDC dc, POINT* out) { return getPair(dc, "GetViewportOrgEx", false, true, out); }

BOOL LPtoDP(HDC hdc, POINT* points, INT count)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "LPtoDP");
    // A count of zero succeeds even with null points.
    if (!dc || count < 0 || (count > 0 && !points))
        return FALSE;
    // Points are converted in place, each with the DC's current mapping.
    for (INT i = 0; i < count; ++i)
        points[i] = toDevice(dc->state.mapping, points[i]);
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, INT count)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "DPtoLP");
    if (!dc || count < 0 || (count > 0 && !points))
        return FALSE;
    // The inverse of LPtoDP, with the same checks.
    for (INT i = 0; i < count; ++i)
        points[i] = toLogical(dc->state.mapping, points[i]);
    return TRUE;
}

// ---- Clipping ------------------------------------------------------------------------

INT IntersectClipRect(HDC hdc, INT left, INT top, INT right, INT bottom)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "IntersectClipRect");
    if (!dc)
        return ERROR;
    // The clip is kept in device pixels. The rectangle is converted with the mapping of this
    // moment, so later changes of origin or extent do not move the clip.
    dc->state.clip = intersect(dc->state.clip, toDeviceRect(dc->state.mapping, RECT{left, top, right, bottom}));
    const int type = regionType(dc->state.clip);
    logCall(*dc, "IntersectClipRect", type, [&] { return args({left, top, right, bottom}); });
    return type;
}

INT SelectClipRgn(HDC hdc, HRGN region)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "SelectClipRgn");
    if (!dc)
        return ERROR;
    // A null region removes the clip altogether, leaving the surface as the limit.
    if (!region) {
        dc->state.clip.reset();
        logCall(*dc, "SelectClipRgn", SIMPLEREGION, [&] { return std::string("0"); });
        return SIMPLEREGION;
    }
    Entry* e = find(region, Kind::Region, "SelectClipRgn");
    if (!e) {
        logCall(*dc, "SelectClipRgn", ERROR, [&] { return hexArg(idOf(region)); });
        return ERROR;
    }
    // Replaces the clip instead of narrowing it, and takes the region as device pixels, without
    // the mapping that IntersectClipRect applies.
    dc->state.clip = std::get<Region>(e->object).rect;
    const int type = regionType(dc->state.clip);
    const RECT& r = *dc->state.clip;
    logCall(*dc, "SelectClipRgn", type, [&] { return args({r.left, r.top, r.right, r.bottom}); });
    return type;
}

INT GetClipBox(HDC hdc, RECT* out)
{
    Lock lock(table().mutex);
    Dc* dc = findDc(hdc, "GetClipBox");
    if (!dc || !out)
        return ERROR;
    // A DC without pixels, such as a printer DC that does not keep them, starts from an empty box
    // and ends as NULLREGION.
    RECT r{0, 0, 0, 0};
    if (const Surface* s = surfaceOf(*dc))
        r = RECT{0, 0, s->width, s->height};
    if (dc->state.clip)
        r = *intersect(r, *dc->state.clip);
    // The box is worked out in device pixels and converted last. A mapping with a negative extent
    // swaps the corners, hence the minimum and maximum in the result.
    const POINT a = toLogical(dc->state.mapping, POINT{r.left, r.top});
    const POINT b = toLogical(dc->state.mapping, POINT{r.right, r.bottom});
    *out = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    // Judged on the device rectangle, because a narrow box can round to nothing in logical units.
    return r.right > r.left && r.bottom > r.top ? SIMPLEREGION : NULLREGION;
}

// ---- Control side --------------------------------------------------------------------

namespace winshim::gdi {

// Makes a DC that draws on the caller's surface. Ownership is shared, so the caller sees the
// drawing through its own pointer, and the pixels outlive the DC as long as that pointer does.
HDC createSurfaceDC(std::shared_ptr<Surface> surface)
{
    Lock lock(table().mutex);
    if (!surface)
        return nullptr;
    Dc dc = newDc(DcKind::Surface);
    // The resolution is read before the surface is moved into the DC; the other capabilities stay
    // those of the screen.
    dc.caps[HORZRES] = surface->width;
    dc.caps[VERTRES] = surface->height;
    dc.own = std::move(surface);
    return addDc(std::move(dc));
}

HDC createSurfaceDC(int width, int height)
{
    return createSurfaceDC(std::make_shared<Surface>(Surface::make(width, height, PixelFormat::Rgb32, 0xFFFFFF)));
}

HDC createPrinterDC(const PrinterPage& page)
{
    Lock lock(table().mutex);
    Dc dc = newDc(DcKind::Printer);
    dc.caps[HORZRES] = page.horzRes;
    dc.caps[VERTRES] = page.vertRes;
    dc.caps[LOGPIXELSX] = page.logPixelsX;
    dc.caps[LOGPIXELSY] = page.logPixelsY;
    // The physical page equals the printable area and both offsets are 0, so the page has no
    // unprintable margin.
    dc.caps[PHYSICALWIDTH] = page.horzRes;
    dc.caps[PHYSICALHEIGHT] = page.vertRes;
    dc.caps[PHYSICALOFFSETX] = 0;
    dc.caps[PHYSICALOFFSETY] = 0;
    dc.caps[TECHNOLOGY] = DT_RASPRINTER;
    dc.escapeAnswer = page.escapeAnswer;
    // Without keepPixels, or for a page above the pixel limit, the DC has no surface. Drawing
    // calls are still logged and still return, but write nothing.
    if (page.keepPixels && page.horzRes > 0 && page.vertRes > 0
        && static_cast<std::size_t>(page.horzRes) * static_cast<std::size_t>(page.vertRes) <= maxBitmapPixels)
        dc.own = std::make_shared<Surface>(Surface::make(page.horzRes, page.vertRes, PixelFormat::Rgb32, 0xFFFFFF));
    return addDc(std::move(dc));
}

std::shared_ptr<Surface> surfaceOf(HDC hdc)
{
    Lock lock(table().mutex);
    // Uses entry and not find, as the other functions on this side do, so a probe with an old
    // handle is not recorded as a stale use.
    Entry* e = entry(idOf(hdc));
    if (!e || e->kind != Kind::Dc)
        return nullptr;
    Dc& dc = std::get<Dc>(e->object);
    // A memory DC draws on whichever bitmap is selected at the moment; other DCs have a surface of
    // their own, which may be null.
    if (dc.kind != DcKind::Memory)
        return dc.own;
    Entry* b = entry(dc.state.bitmap);
    return b ? std::get<Bitmap>(b->object).surface : nullptr;
}

std::optional<Surface> bitmapPixels(HBITMAP bitmap)
{
    Lock lock(table().mutex);
    Entry* e = entry(idOf(bitmap));
    if (!e || e->kind != Kind::Bitmap)
        return std::nullopt;
    // Returns a copy of the pixels, so later drawing does not change it.
    return *std::get<Bitmap>(e->object).surface;
}

void setDeviceCaps(HDC hdc, int index, int value)
{
    Lock lock(table().mutex);
    // A handle that is not a live DC is ignored. Values set for HORZSIZE and VERTSIZE have no
    // effect, since GetDeviceCaps derives those two.
    if (Entry* e = entry(idOf(hdc)); e && e->kind == Kind::Dc)
        std::get<Dc>(e->object).caps[index] = value;
}

void setScreenCaps(int index, int value)
{
    Lock lock(table().mutex);
    // Reaches DCs made after this call that start from the screen's values; DCs made earlier have
    // their own copy.
    table().screenCaps[index] = value;
}

std::vector<Call> callLog(HDC hdc)
{
    Lock lock(table().mutex);
    Entry* e = entry(idOf(hdc));
    return e && e->kind == Kind::Dc ? std::get<Dc>(e->object).log : std::vector<Call>{};
}

std::vector<Call> objectLog()
{
    Lock lock(table().mutex);
    return table().objectLog;
}

std::vector<Escape> escapes(HDC hdc)
{
    Lock lock(table().mutex);
    Entry* e = entry(idOf(hdc));
    return e && e->kind == Kind::Dc ? std::get<Dc>(e->object).escapes : std::vector<Escape>{};
}

std::vector<std::string> staleUses()
{
    Lock lock(table().mutex);
    return table().staleUses;
}

std::size_t liveObjects()
{
    Lock lock(table().mutex);
    std::size_t n = 0;
    // Counts DCs as well as drawing objects. Stock objects are left out, so the result can be
    // compared before and after a piece of code to find leaks.
    for (const auto& e : table().slots)
        if (e && e->live && !e->stock)
            ++n;
    return n;
}

void clearLogs()
{
    Lock lock(table().mutex);
    // The logs inside the DCs are not touched.
    table().objectLog.clear();
    table().staleUses.clear();
}

// Returns the table to its starting state: objects go, stock objects stay, and logs, resources,
// provider and screen capabilities are renewed. Handles made before the call must not be used
// after it.
void reset()
{
    Lock lock(table().mutex);
    Table& t = table();
    // Starts at 1, as slot 0 holds no object.
    for (std::size_t slot = 1; slot < t.slots.size(); ++slot) {
        Entry& e = *t.slots[slot];
        // Slots that were dead already are on the free list; adding them again would give one slot
        // to two objects.
        if (e.live && !e.stock) {
            e.live = false;
            e.object = std::monostate{};
            t.freeSlots.push_back(static_cast<std::uint16_t>(slot));
        }
        // The DCs are gone, so nothing is selected any more, and stock objects must lose their
        // counts too.
        e.selections = 0;
    }
    t.objectLog.clear();
    t.staleUses.clear();
    t.bitmapResources.clear();
    t.provider = nullptr;
    t.screenCaps = defaultScreenCaps();
    // The stock 1x1 bitmap may have been drawn on.
    std::get<Bitmap>(entry(t.monoStock)->object).surface->at(0, 0) = 1;
}

void registerBitmapResource(HINSTANCE module, UINT id, std::vector<BYTE> png)
{
    Lock lock(table().mutex);
    // Registering the same module and number again replaces the earlier image.
    table().bitmapResources[{module, id}] = std::move(png);
}

void setBitmapProvider(BitmapProvider provider)
{
    Lock lock(table().mutex);
    // An empty provider switches this source off; LoadBitmapW tests for that.
    table().provider = std::move(provider);
}

} // namespace winshim::gdi
