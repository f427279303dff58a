// Handles, objects, device contexts, their attributes and mapping.
#include "GdiState.h"

#include "../WinText.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace winshim::gdi {
namespace detail {
namespace {

// A handle packs the kind in the top 4 bits, a 12-bit generation below it and the slot in the low
// 16. Kind value 3, generation 2 and slot 5 would give 0x30020005.
constexpr std::uint32_t kindShift = 28;
constexpr std::uint32_t generationShift = 16;

// Runs from table() with the lock held. It goes through add(), which uses rawTable(), so stocking
// doesn't ask for stocking again.
void makeStock(Table& t)
{
    auto brush = [&](int index, COLORREF c, bool hollow = false) {
        t.stock[index] = add(Kind::Brush, Brush{c, hollow}, true);
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255));
    brush(LTGRAY_BRUSH, RGB(192, 192, 192));
    brush(GRAY_BRUSH, RGB(128, 128, 128));
    brush(DKGRAY_BRUSH, RGB(64, 64, 64));
    brush(BLACK_BRUSH, RGB(0, 0, 0));
    brush(NULL_BRUSH, 0, true);
    t.stock[WHITE_PEN] = add(Kind::Pen, Pen{PS_SOLID, 0, RGB(255, 255, 255)}, true);
    t.stock[BLACK_PEN] = add(Kind::Pen, Pen{PS_SOLID, 0, 0}, true);
    t.stock[NULL_PEN] = add(Kind::Pen, Pen{PS_NULL, 0, 0}, true);
    Font system;
    system.log.lfHeight = 16;
    system.log.lfWeight = 700;
    t.stock[SYSTEM_FONT] = add(Kind::Font, system, true);
    Font gui;
    gui.log.lfHeight = -8; // the dialogs' own text size, so captions fit their items
    gui.log.lfWeight = 400;
    t.stock[DEFAULT_GUI_FONT] = add(Kind::Font, gui, true);
    for (int index : {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_BTNFACE,
                      COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_INFOBK})
        t.sysBrushes[index] = add(Kind::Brush, Brush{GetSysColor(index), false}, true);
    // One pixel of value 1, which Surface::colour reads back as white.
    t.monoStock = add(Kind::Bitmap, Bitmap{std::make_shared<Surface>(Surface::make(1, 1, PixelFormat::Mono1, 1))},
                      true);
    t.screenCaps = defaultScreenCaps();
}

} // namespace

std::map<int, int> defaultScreenCaps()
{
    return {{HORZRES, 1024}, {VERTRES, 768}, {BITSPIXEL, 32}, {PLANES, 1}, {LOGPIXELSX, 96},
            {LOGPIXELSY, 96}, {TECHNOLOGY, DT_RASDISPLAY}, {NUMCOLORS, -1}};
}

std::string hexArg(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

Table& rawTable()
{
    static Table* t = [] {
        auto* made = new Table; // outlives static destructors that may still draw
        // Slot 0 stays a null pointer, so no object gets it and entry() rejects any id that names
        // it.
        made->slots.emplace_back();
        return made;
    }();
    return *t;
}

// Fills in the stock objects on first use. The lock taken here ends on return, so callers lock
// again to work on the table. The mutex must allow re-entry by one thread, because find() can come
// here while its caller already holds it.
Table& table()
{
    Table& t = rawTable();
    Lock lock(t.mutex);
    if (!t.stocked) {
        // Set before stocking, so a nested call to table() would not start it a second time.
        t.stocked = true;
        makeStock(t);
    }
    return t;
}

std::uint32_t idOf(const void* handle)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

// Takes no lock itself. The most recently freed slot is reused first, and the table grows only
// when none is free. Returns 0, the null handle, once the table is full.
std::uint32_t add(Kind kind, decltype(Entry::object) object, bool stock)
{
    Table* t = &rawTable();
    std::uint16_t slot;
    if (!t->freeSlots.empty()) {
        slot = t->freeSlots.back();
        t->freeSlots.pop_back();
    } else {
        // Slot numbers have to fit the low 16 bits of a handle.
        if (t->slots.size() >= 0xFFFF)
            return 0;
        slot = static_cast<std::uint16_t>(t->slots.size());
        // Entries are allocated singly, so pointers to them stay valid when the vector grows.
        t->slots.push_back(std::make_unique<Entry>());
    }
    Entry& e = *t->slots[slot];
    e.kind = kind;
    // A new generation makes handles to the slot's previous object fail in entry(). After 0xFFF it
    // wraps to 1, skipping 0.
    e.generation = static_cast<std::uint16_t>((e.generation + 1) & 0xFFF);
    if (e.generation == 0)
        e.generation = 1;
    e.live = true;
    e.stock = stock;
    e.selections = 0;
    e.object = std::move(object);
    return (static_cast<std::uint32_t>(kind) << kindShift) | (static_cast<std::uint32_t>(e.generation) << generationShift)
           | slot;
}

// Silent lookup: slot, live flag, generation and kind must all agree with the id, or the result is
// null. find() adds the error reporting.
Entry* entry(std::uint32_t id)
{
    Table& t = rawTable();
    const std::uint32_t slot = id & 0xFFFF;
    if (id == 0 || slot >= t.slots.size() || !t.slots[slot])
        return nullptr;
    Entry& e = *t.slots[slot];
    if (!e.live || e.generation != ((id >> generationShift) & 0xFFF)
        || static_cast<std::uint32_t>(e.kind) != (id >> kindShift))
        return nullptr;
    return &e;
}

Entry* find(const void* handle, Kind kind, const char* call)
{
    const std::uint32_t id = idOf(handle);
    Entry* e = entry(id);
    if (e && e->kind == kind)
        return e;
    // Null handles and bad ones both set the error, but only non-null ids are recorded as stale
    // uses. A live handle of the wrong kind is recorded too.
    SetLastError(ERROR_INVALID_HANDLE);
    if (id != 0)
        table().staleUses.push_back(std::string(call) + "(" + hexArg(id) + ")");
    return nullptr;
}

Dc* findDc(HDC dc, const char* call)
{
    Entry* e = find(dc, Kind::Dc, call);
    return e ? &std::get<Dc>(e->object) : nullptr;
}

// A memory DC draws on its selected bitmap, looked up anew each time, so the result is null if
// that handle is no longer live. Other kinds use their own surface, which may be null.
Surface* surfaceOf(Dc& dc)
{
    if (dc.kind != DcKind::Memory)
        return dc.own.get();
    Entry* e = entry(dc.state.bitmap);
    return e ? std::get<Bitmap>(e->object).surface.get() : nullptr;
}

// Computes value * num / den, rounding halves away from zero: 5 * 1 / 2 gives 3 and -5 * 1 / 2
// gives -3. The 128-bit product can't overflow, and a zero divisor yields 0.
long long roundDiv(long long value, long long num, long long den)
{
    if (den == 0)
        return 0;
    __int128 p = static_cast<__int128>(value) * num;
    __int128 d = den;
    // Moves the sign to the numerator, since the rounding below needs a positive divisor.
    if (d < 0) {
        p = -p;
        d = -d;
    }
    const __int128 q = p >= 0 ? (2 * p + d) / (2 * d) : -((-2 * p + d) / (2 * d));
    return static_cast<long long>(q);
}

// With window origin 10 and extent 100, viewport origin 5 and extent 200, x = 35 maps to 5 + 25 *
// 200 / 100 = 55. Widening before the subtraction keeps distant points from overflowing.
POINT toDevice(const Mapping& m, POINT p)
{
    return POINT{static_cast<LONG>(m.viewportOrg.x + roundDiv(static_cast<long long>(p.x) - m.windowOrg.x,
                                                              m.viewportExt.cx, m.windowExt.cx)),
                 static_cast<LONG>(m.viewportOrg.y + roundDiv(static_cast<long long>(p.y) - m.windowOrg.y,
                                                              m.viewportExt.cy, m.windowExt.cy))};
}

// Swaps the roles of the two extents, so 55 in the example above returns to 35. Rounding can lose
// the exact point when device units are coarser than logical ones.
POINT toLogical(const Mapping& m, POINT p)
{
    return POINT{static_cast<LONG>(m.windowOrg.x + roundDiv(static_cast<long long>(p.x) - m.viewportOrg.x,
                                                            m.windowExt.cx, m.viewportExt.cx)),
                 static_cast<LONG>(m.windowOrg.y + roundDiv(static_cast<long long>(p.y) - m.viewportOrg.y,
                                                            m.windowExt.cy, m.viewportExt.cy))};
}

// These four convert lengths, so the origins play no part; extents of opposite sign flip the
// result's sign.
long long scaleX(const Mapping& m, long long v) { return roundDiv(v, m.viewportExt.cx, m.windowExt.cx); }
long long scaleY(const Mapping& m, long long v) { return roundDiv(v, m.viewportExt.cy, m.windowExt.cy); }
long long unscaleX(const Mapping& m, long long v) { return roundDiv(v, m.windowExt.cx, m.viewportExt.cx); }
long long unscaleY(const Mapping& m, long long v) { return roundDiv(v, m.windowExt.cy, m.viewportExt.cy); }

RECT toDeviceRect(const Mapping& m, const RECT& r)
{
    const POINT a = toDevice(m, POINT{r.left, r.top});
    const POINT b = toDevice(m, POINT{r.right, r.bottom});
    // Extents of opposite sign swap the corners, so they are put back in order.
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The short form needs both origins at zero; MM_TEXT extents are not looked at for it. Modes other
// than the two named are printed as MM_ANISOTROPIC.
std::string describe(const Mapping& m)
{
    if (m.mode == MM_TEXT && m.windowOrg.x == 0 && m.windowOrg.y == 0 && m.viewportOrg.x == 0
        && m.viewportOrg.y == 0)
        return "MM_TEXT";
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s w(%d,%d %d,%d) v(%d,%d %d,%d)",
                  m.mode == MM_TEXT ? "MM_TEXT" : m.mode == MM_ISOTROPIC ? "MM_ISOTROPIC" : "MM_ANISOTROPIC",
                  m.windowOrg.x, m.windowOrg.y, m.windowExt.cx, m.windowExt.cy, m.viewportOrg.x, m.viewportOrg.y,
                  m.viewportExt.cx, m.viewportExt.cy);
    return buf;
}

namespace {
// A count, so that logging stays on until the last of several overlapping scopes ends.
std::atomic<int> callLogScopes{0};
}

bool callLogOn()
{
    return callLogScopes.load(std::memory_order_relaxed) > 0;
}

// Stores the mapping as text, so later mapping changes don't alter the entry. It doesn't consult
// callLogOn(); that is left to the caller.
void appendCall(Dc& dc, const char* name, std::string arguments, long long result)
{
    dc.log.push_back(Call{name, std::move(arguments), describe(dc.state.mapping), result});
}

std::string args(std::initializer_list<long long> values)
{
    std::string s;
    for (long long v : values) {
        if (!s.empty())
            s += ',';
        s += std::to_string(v);
    }
    return s;
}

// Null text gives an empty pair of quotes whatever the count, which is in UTF-16 units.
std::string quoted(const WCHAR* text, std::size_t count)
{
    return "\"" + (text ? winshim::toUtf8(std::u16string_view(text, count)) : std::string()) + "\"";
}

std::uint32_t toPixel(PixelFormat format, COLORREF colour)
{
    colour = plain(colour);
    if (format == PixelFormat::Rgb32)
        return colour;
    // Mono pixels split at a channel sum of 384, three times 128: RGB(128, 128, 128) becomes 1,
    // while RGB(255, 128, 0), at 383, becomes 0.
    return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) >= 384 ? 1u : 0u;
}

} // namespace detail

using namespace detail;

// Negative sizes become 0 and give an empty pixel array. The area is multiplied as size_t, not
// int.
Surface Surface::make(int width, int height, PixelFormat format, std::uint32_t value)
{
    Surface s;
    s.width = std::max(0, width);
    s.height = std::max(0, height);
    s.format = format;
    s.pixels.assign(static_cast<std::size_t>(s.width) * s.height, value);
    return s;
}

// Expands mono pixels to white or black; other formats return the stored value unchanged.
COLORREF Surface::colour(int x, int y) const
{
    const std::uint32_t v = at(x, y);
    return format == PixelFormat::Mono1 ? (v ? 0xFFFFFFu : 0u) : v;
}

CallLogScope::CallLogScope()
{
    callLogScopes.fetch_add(1, std::memory_order_relaxed);
}

CallLogScope::~CallLogScope()
{
    callLogScopes.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace winshim::gdi
