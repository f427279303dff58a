#pragma once
// The drawing stand-in's object table and DC state, shared by its sources.
// Every entry point takes the one lock, so the helpers here assume it held.

#include "winshim/gdi.h"
#include "winshim/gdilog.h"
#include "winshim/kernel.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace winshim::gdi::detail {

enum class Kind : std::uint32_t { Dc = 1, Bitmap, Pen, Brush, Font, Region };

struct Bitmap {
    std::shared_ptr<Surface> surface;
};
struct Pen {
    int style = PS_SOLID;
    int width = 0;
    COLORREF colour = 0;
};
struct Brush {
    COLORREF colour = 0;
    bool hollow = false;
};
struct Font {
    LOGFONTW log{};
};
struct Region {
    RECT rect{};
};

struct Mapping {
    int mode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
};

/// What SaveDC keeps.
struct DcState {
    std::uint32_t bitmap = 0; ///< memory DCs only
    std::uint32_t pen = 0;
    std::uint32_t brush = 0;
    std::uint32_t font = 0;
    COLORREF textColour = 0;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = OPAQUE;
    int polyFillMode = ALTERNATE;
    int graphicsMode = GM_COMPATIBLE;
    UINT textAlign = 0;
    int charExtra = 0;
    Mapping mapping;
    std::optional<RECT> clip; ///< device pixels
    POINT position{0, 0};     ///< logical
};

enum class DcKind { Surface, Memory, Printer };

struct Dc {
    DcKind kind = DcKind::Surface;
    std::shared_ptr<Surface> own; ///< surface and printer DCs
    DcState state;
    std::vector<DcState> saved;
    std::map<int, int> caps;
    std::vector<Call> log;
    std::vector<Escape> escapes;
    int escapeAnswer = 0;
};

struct Entry {
    Kind kind = Kind::Dc;
    std::uint16_t generation = 0;
    bool live = false;
    bool stock = false;
    int selections = 0; ///< DCs that have it selected now
    std::variant<std::monostate, Dc, Bitmap, Pen, Brush, Font, Region> object;
};

struct Table {
    std::recursive_mutex mutex;
    std::vector<std::unique_ptr<Entry>> slots; ///< slot 0 unused
    std::vector<std::uint16_t> freeSlots;
    std::vector<Call> objectLog;
    std::vector<std::string> staleUses;
    std::map<int, std::uint32_t> stock;       ///< GetStockObject index -> id
    std::map<int, std::uint32_t> sysBrushes;  ///< colour index -> id
    std::uint32_t monoStock = 0;              ///< the 1x1 bitmap of new memory DCs
    std::map<int, int> screenCaps;
    std::map<std::pair<HINSTANCE, UINT>, std::vector<BYTE>> bitmapResources;
    BitmapProvider provider;
    bool stocked = false;
};

/// The table, made (with the stock objects) on first use.
Table& table();
/// The table without the stock objects (for making them).
Table& rawTable();
using Lock = std::lock_guard<std::recursive_mutex>;

std::uint32_t idOf(const void* handle);
template <typename H> H handleOf(std::uint32_t id)
{
    return reinterpret_cast<H>(static_cast<std::uintptr_t>(id));
}
/// A new live entry; its id.
std::uint32_t add(Kind kind, decltype(Entry::object) object, bool stock = false);
/// The live entry of `handle` of `kind`, or null after recording the stale
/// use under `call` and setting 6.
Entry* find(const void* handle, Kind kind, const char* call);
/// The live entry of an id (no recording).
Entry* entry(std::uint32_t id);
Dc* findDc(HDC dc, const char* call);

/// The surface a DC draws on, or null.
Surface* surfaceOf(Dc& dc);

/// x * num / den rounded half away from zero.
long long roundDiv(long long value, long long num, long long den);
POINT toDevice(const Mapping& m, POINT p);
POINT toLogical(const Mapping& m, POINT p);
/// A length along x or y in device pixels (sign kept).
long long scaleX(const Mapping& m, long long v);
long long scaleY(const Mapping& m, long long v);
long long unscaleX(const Mapping& m, long long v);
long long unscaleY(const Mapping& m, long long v);
/// A logical rectangle in device pixels, normalised.
RECT toDeviceRect(const Mapping& m, const RECT& r);
std::string describe(const Mapping& m);

/// Whether a CallLogScope is alive: only then are calls formatted and kept.
bool callLogOn();
void appendCall(Dc& dc, const char* name, std::string arguments, long long result);
/// Appends to the DC's log; `arguments()` gives the argument text and runs
/// only while the log is on (formatting every call cost a drawing run most
/// of its time).
template <typename Arguments> void logCall(Dc& dc, const char* name, long long result, Arguments&& arguments)
{
    if (callLogOn())
        appendCall(dc, name, arguments(), result);
}
/// Appends to the log of calls made without a DC, the same way.
template <typename Arguments> void logObject(const char* name, long long result, Arguments&& arguments)
{
    if (callLogOn())
        table().objectLog.push_back(Call{name, arguments(), "", result});
}
/// A handle id as an argument ("0x...").
std::string hexArg(std::uint32_t id);
/// The capabilities of the screen before any change.
std::map<int, int> defaultScreenCaps();
/// Joins arguments with commas.
std::string args(std::initializer_list<long long> values);
std::string quoted(const WCHAR* text, std::size_t count);

/// A colour without the palette flag.
inline COLORREF plain(COLORREF c) { return c & 0xFFFFFF; }
/// A colour as stored on `format`.
std::uint32_t toPixel(PixelFormat format, COLORREF colour);

/// A font's metrics on a DC.
struct FontMetrics {
    int cellHeight = 16;
    int cellWidth = 10; ///< glyph width before bold and extras
    int advance = 10;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int escapement = 0;
};
FontMetrics metricsOf(const Dc& dc);

/// The rows of a glyph: bit 4 is the left column of the 5-wide cell.
const std::uint8_t* glyphRows(char16_t c);

} // namespace winshim::gdi::detail
