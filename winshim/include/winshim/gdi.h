#pragma once
// The drawing calls of the Windows stand-in: device contexts on raster
// surfaces held in memory, the objects drawn with, and the drawing itself,
// plus the control side tests use to read the pixels and write them as PNG.
//
// Handles are 32-bit ids (kind in the top 4 bits, then a 12-bit generation
// and a 16-bit slot) carried in the opaque handle types. A deleted object's
// handle never comes back to life: every call given it fails, sets 6
// (ERROR_INVALID_HANDLE) and is listed by winshim::gdi::staleUses().
//
// Rasterisation rules (fixed, so pictures compared with goldens stay the same):
//   - Coordinates: logical -> device is d = vOrg + round((l - wOrg) * vExt / wExt)
//     in 64-bit integers, rounding half away from zero; device -> logical is
//     the inverse formula with the extents swapped. MM_TEXT is the identity
//     plus origins. MM_ISOTROPIC shrinks the larger viewport ratio to the
//     smaller one after each extent change, keeping signs.
//   - Rectangles (FillRect, Rectangle, PatBlt, BitBlt, clips) are normalised
//     after mapping and cover left/top inclusive, right/bottom exclusive.
//   - Rectangle fills with the brush and outlines along the closed path
//     (l,t) (r-1,t) (r-1,b-1) (l,b-1) with the pen (none with a null pen).
//     FrameRect is a 1-pixel brush frame inside the rectangle.
//   - Lines: integer Bresenham (error = dx - dy, x and y stepped separately
//     on ties) from the current position, the end point excluded. A pen of
//     device width w > 1 (|width| mapped along x) stamps a w x w square whose
//     top left is (x - (w-1)/2, y - (w-1)/2) on every point, the end point
//     included (a square cap). PS_DOT and PS_DASH pens of width <= 1 draw
//     pixel 0, 2, 4... of each segment; the others get the background colour
//     when the background mode is OPAQUE and stay as they were when it is
//     TRANSPARENT. Wider styled pens draw solid. Segments longer than 2^22
//     device pixels are not drawn.
//   - Polygon: pixel (x, y) is filled when its centre (x+0.5, y+0.5) is inside
//     (ALTERNATE: odd crossings; WINDING: non-zero); edges count for centres
//     with y0 <= yc < y1. Then the closed outline is drawn with the pen.
//   - ExtFloodFill: 4-connected, with an explicit stack. FLOODFILLSURFACE fills
//     pixels equal to the colour, FLOODFILLBORDER pixels different from it;
//     nothing happens when the seed does not qualify, is outside the surface
//     or clip, or (surface fill) when the brush colour is the target colour.
//   - DrawFocusRect inverts (XOR 0xFFFFFF) frame pixels whose x + y is even.
//   - BitBlt copies source pixels to a temporary first (overlapping copies are
//     exact). The destination rectangle is mapped; the source origin is mapped
//     through the source DC; the size copied is the destination's device size
//     (no stretching). Source pixels outside the source surface leave the
//     destination as it was. Mono -> colour: 1 becomes the destination's
//     background colour, 0 its text colour. Colour -> mono: a pixel equal to
//     the source DC's background colour becomes 1, anything else 0.
//   - Colours drawn on a 1-bit surface become 1 when R + G + B >= 384.
//     Palette-relative colours (0x02000000 flag) lose the flag.
//   - Every pixel write checks the surface and the clip rectangle (device).
//   - Text uses the stand-in's own fixed font (a 5 x 8 cell per character for
//     0x20-0x7E; other characters are a hollow box). The cell height Hc is
//     |lfHeight| mapped along y (0 gives 16); the advance is max(1, (5 Hc + 4)
//     / 8), or |lfWidth| mapped along x when set, +1 when lfWeight >= 600,
//     plus the character extra. The extent is (n x advance, Hc). Cells are
//     sampled nearest at pixel centres; bold inks a column and the one to its
//     right, italic shifts row v right by (Hc - 1 - v) / 4, underline is row
//     Hc*7/8 and strike-out row Hc/2 of the run. The run rotates by
//     lfEscapement tenths of a degree counter-clockwise about the reference
//     point; each device pixel centre is mapped back with cosine and sine
//     rounded to 1/65536, in integers. The ascent (for TA_BASELINE) is Hc*6/8.

#include "winshim/records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#ifndef WINSHIM_API
#define WINSHIM_API extern "C" __attribute__((visibility("default")))
#endif

// ---- Types ---------------------------------------------------------------------------

using COLORREF = DWORD;
#define RGB(r, g, b)                                                                                          \
    (static_cast<COLORREF>(static_cast<BYTE>(r)) | (static_cast<COLORREF>(static_cast<BYTE>(g)) << 8) |    \
     (static_cast<COLORREF>(static_cast<BYTE>(b)) << 16))
#define GetRValue(c) (static_cast<BYTE>((c) & 0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))
#define CLR_INVALID 0xFFFFFFFFu

// Token for token as the window layer writes it, so both may define it.
#ifndef MAKEINTRESOURCEW
#define MAKEINTRESOURCEW(id) reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)))
#endif

#define LF_FACESIZE 32
/// A font as asked for.
struct LOGFONTW {
    LONG lfHeight;         ///< cell height in logical units (sign ignored; 0: 16 device pixels)
    LONG lfWidth;          ///< advance in logical units; 0: from the height
    LONG lfEscapement;     ///< run angle, tenths of a degree counter-clockwise
    LONG lfOrientation;    ///< kept, not used (characters turn with the run)
    LONG lfWeight;         ///< 600 and above is bold
    BYTE lfItalic;         ///< non-zero: italic
    BYTE lfUnderline;      ///< non-zero: underlined
    BYTE lfStrikeOut;      ///< non-zero: struck out
    BYTE lfCharSet;        ///< kept
    BYTE lfOutPrecision;   ///< kept
    BYTE lfClipPrecision;  ///< kept
    BYTE lfQuality;        ///< kept
    BYTE lfPitchAndFamily; ///< kept
    WCHAR lfFaceName[LF_FACESIZE]; ///< kept (one font draws every face)
};
static_assert(sizeof(LOGFONTW) == 92);

/// What GetObjectW tells of a bitmap.
struct BITMAP {
    LONG bmType;       ///< 0
    LONG bmWidth;      ///< pixels
    LONG bmHeight;     ///< pixels
    LONG bmWidthBytes; ///< bytes per row as CreateBitmap takes them (even)
    WORD bmPlanes;     ///< 1
    WORD bmBitsPixel;  ///< 1 or 32
    LPVOID bmBits;     ///< null (the bits are not handed out)
};

// ---- Numbers -------------------------------------------------------------------------

#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define NOTSRCCOPY 0x00330008u
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

#define MM_TEXT 1
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

#define TA_NOUPDATECP 0u
#define TA_UPDATECP 1u
#define TA_LEFT 0u
#define TA_RIGHT 2u
#define TA_CENTER 6u
#define TA_TOP 0u
#define TA_BOTTOM 8u
#define TA_BASELINE 24u
#define ETO_OPAQUE 2u
#define ETO_CLIPPED 4u

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_INFOBK 24

#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define TECHNOLOGY 2
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(-1)))

#define ERROR_INVALID_DATA 13L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// ---- Device contexts -----------------------------------------------------------------

/// A memory DC compatible with `reference` (null: the screen), holding the
/// stock 1x1 monochrome bitmap until another bitmap is selected. Its device
/// capabilities are the reference's.
WINSHIM_API HDC CreateCompatibleDC(HDC reference);
/// Deletes a DC of any kind; the objects selected into it stay alive.
WINSHIM_API BOOL DeleteDC(HDC dc);
/// Pushes the DC's whole state (objects, colours, modes, mapping, clip,
/// position); answers the new depth, 0 on failure.
WINSHIM_API INT SaveDC(HDC dc);
/// Returns to the saved depth `level` (negative: relative to the top).
WINSHIM_API BOOL RestoreDC(HDC dc, INT level);
/// HORZRES, VERTRES, BITSPIXEL, PLANES, LOGPIXELSX/Y, TECHNOLOGY, NUMCOLORS,
/// HORZSIZE/VERTSIZE (millimetres), PHYSICAL*; 0 for anything else.
WINSHIM_API INT GetDeviceCaps(HDC dc, INT index);
/// Recorded with its input bytes (winshim::gdi::escapes); nothing is written
/// to `output`. Answers the DC's escape answer (printer pages:
/// PrinterPage::escapeAnswer; others 0).
WINSHIM_API INT ExtEscape(HDC dc, INT escape, INT inputSize, LPCSTR input, INT outputSize, LPSTR output);

// ---- Objects -------------------------------------------------------------------------

WINSHIM_API HGDIOBJ GetStockObject(INT index);
/// Selects a bitmap (memory DCs only; one DC at a time), pen, brush or font
/// and answers the one it replaced; a region is copied as the clip and the
/// region type is answered. Null (HGDI_ERROR for a region) on failure.
WINSHIM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
/// Deletes an object. Stock objects answer TRUE and stay; an object
/// selected into a DC answers FALSE and stays.
WINSHIM_API BOOL DeleteObject(HGDIOBJ object);
/// BITMAP for bitmaps, LOGFONTW for fonts; with null `out` the size needed.
WINSHIM_API INT GetObjectW(HGDIOBJ object, INT size, LPVOID out);
WINSHIM_API DWORD GetObjectType(HGDIOBJ object);

/// A bitmap like the one selected in `dc` (monochrome for a memory DC still
/// holding its first bitmap, 32 bits otherwise), white (1 for monochrome).
WINSHIM_API HBITMAP CreateCompatibleBitmap(HDC dc, INT width, INT height);
/// 1 bpp (rows of bits, most significant first, each row padded to 16 bits)
/// or 32 bpp (B, G, R, x bytes); other depths answer null. Without bits the
/// bitmap is black (0).
WINSHIM_API HBITMAP CreateBitmap(INT width, INT height, UINT planes, UINT bitsPerPixel, const void* bits);
/// The PNG registered for `module` and the id (MAKEINTRESOURCEW) as a 32 bpp
/// bitmap, else the one the module exports (WINSHIM_BITMAP, dllmain.h). A
/// missing bitmap gives null and 1814; a PNG that does not decode within the
/// resource limits null and 13.
WINSHIM_API HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);

WINSHIM_API HPEN CreatePen(INT style, INT width, COLORREF colour);
WINSHIM_API HBRUSH CreateSolidBrush(COLORREF colour);
WINSHIM_API HFONT CreateFontIndirectW(const LOGFONTW* font);
/// A rectangle region in device units (normalised).
WINSHIM_API HRGN CreateRectRgn(INT left, INT top, INT right, INT bottom);

/// The stand-in's fixed table: BTNFACE 192,192,192; BTNSHADOW 128,128,128;
/// BTNHIGHLIGHT, WINDOW and HIGHLIGHTTEXT white; INFOBK 255,255,225;
/// HIGHLIGHT 0,0,128; WINDOWTEXT black; anything else black.
WINSHIM_API DWORD GetSysColor(INT index);
/// A stock brush of that colour (never deleted).
WINSHIM_API HBRUSH GetSysColorBrush(INT index);

// ---- Attributes and mapping ----------------------------------------------------------

WINSHIM_API COLORREF SetTextColor(HDC dc, COLORREF colour);
WINSHIM_API COLORREF GetTextColor(HDC dc);
WINSHIM_API COLORREF SetBkColor(HDC dc, COLORREF colour);
WINSHIM_API COLORREF GetBkColor(HDC dc);
WINSHIM_API INT SetBkMode(HDC dc, INT mode);
WINSHIM_API INT GetBkMode(HDC dc);
WINSHIM_API INT SetPolyFillMode(HDC dc, INT mode);
WINSHIM_API INT SetGraphicsMode(HDC dc, INT mode);
WINSHIM_API INT GetGraphicsMode(HDC dc);
/// TA_LEFT/TA_CENTER/TA_RIGHT with TA_TOP/TA_BASELINE/TA_BOTTOM; GDI_ERROR
/// (0xFFFFFFFF) on failure. TA_UPDATECP is kept but not used.
WINSHIM_API UINT SetTextAlign(HDC dc, UINT align);
WINSHIM_API UINT GetTextAlign(HDC dc);
/// Extra space after each character, logical units. 0x80000000 on failure.
WINSHIM_API INT SetTextCharacterExtra(HDC dc, INT extra);
WINSHIM_API INT GetTextCharacterExtra(HDC dc);

/// MM_TEXT, MM_ISOTROPIC, MM_ANISOTROPIC; the previous mode, 0 on failure.
/// Entering MM_ISOTROPIC or MM_ANISOTROPIC from MM_TEXT sets both extents to 1.
WINSHIM_API INT SetMapMode(HDC dc, INT mode);
WINSHIM_API INT GetMapMode(HDC dc);
/// Extents are ignored (TRUE) in MM_TEXT; a zero extent answers FALSE.
WINSHIM_API BOOL SetWindowExtEx(HDC dc, INT x, INT y, SIZE* previous);
WINSHIM_API BOOL SetViewportExtEx(HDC dc, INT x, INT y, SIZE* previous);
WINSHIM_API BOOL GetWindowExtEx(HDC dc, SIZE* out);
WINSHIM_API BOOL GetViewportExtEx(HDC dc, SIZE* out);
WINSHIM_API BOOL SetWindowOrgEx(HDC dc, INT x, INT y, POINT* previous);
WINSHIM_API BOOL SetViewportOrgEx(HDC dc, INT x, INT y, POINT* previous);
WINSHIM_API BOOL GetWindowOrgEx(HDC dc, POINT* out);
WINSHIM_API BOOL GetViewportOrgEx(HDC dc, POINT* out);
WINSHIM_API BOOL LPtoDP(HDC dc, POINT* points, INT count);
WINSHIM_API BOOL DPtoLP(HDC dc, POINT* points, INT count);

// ---- Clipping ------------------------------------------------------------------------

/// Intersects the clip with a logical rectangle; the region type.
WINSHIM_API INT IntersectClipRect(HDC dc, INT left, INT top, INT right, INT bottom);
/// A region replaces the clip (copied); null removes it. The region type.
WINSHIM_API INT SelectClipRgn(HDC dc, HRGN region);
/// The clip (or the surface) in logical units; the region type.
WINSHIM_API INT GetClipBox(HDC dc, RECT* out);

// ---- Drawing -------------------------------------------------------------------------

/// `brush` may be a system colour index + 1.
WINSHIM_API INT FillRect(HDC dc, const RECT* rect, HBRUSH brush);
WINSHIM_API INT FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
WINSHIM_API BOOL Rectangle(HDC dc, INT left, INT top, INT right, INT bottom);
WINSHIM_API BOOL Polygon(HDC dc, const POINT* points, INT count);
WINSHIM_API BOOL MoveToEx(HDC dc, INT x, INT y, POINT* previous);
WINSHIM_API BOOL LineTo(HDC dc, INT x, INT y);
WINSHIM_API BOOL DrawFocusRect(HDC dc, const RECT* rect);
/// Answers the colour set, or CLR_INVALID outside the surface or clip.
WINSHIM_API COLORREF SetPixel(HDC dc, INT x, INT y, COLORREF colour);
WINSHIM_API COLORREF GetPixel(HDC dc, INT x, INT y);
WINSHIM_API BOOL ExtFloodFill(HDC dc, INT x, INT y, COLORREF colour, UINT type);
/// PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS.
WINSHIM_API BOOL PatBlt(HDC dc, INT x, INT y, INT width, INT height, DWORD rop);
/// SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, NOTSRCCOPY and the PatBlt codes.
WINSHIM_API BOOL BitBlt(HDC dc, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, DWORD rop);

// ---- Font families -------------------------------------------------------------------

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

/// A font's measures as EnumFontFamiliesW reports them (the stand-in's one
/// font at its default cell).
struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
using FONTENUMPROCW = INT (*)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM lParam);

/// Calls `proc` once for each font family the test set
/// (winshim::ui::setFontFamilies), or with `family` for those of that name
/// (without case), until it answers 0. Answers the last answer, 1 when
/// nothing was called, 0 for a stale DC or no procedure.
WINSHIM_API INT EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam);

// ---- Text ----------------------------------------------------------------------------

/// The run's size in logical units (see the rules at the top).
WINSHIM_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, INT count, SIZE* out);
WINSHIM_API BOOL TextOutW(HDC dc, INT x, INT y, LPCWSTR text, INT count);
/// ETO_OPAQUE fills `rect` with the background colour, ETO_CLIPPED clips to
/// it; `dx` gives each character's advance in logical units.
WINSHIM_API BOOL ExtTextOutW(HDC dc, INT x, INT y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                             const INT* dx);

// C++ callers pass the typed handles where Windows takes HGDIOBJ.
inline HGDIOBJ toGdiObject(HBITMAP h) { return reinterpret_cast<HGDIOBJ>(h); }
inline HGDIOBJ toGdiObject(HBRUSH h) { return reinterpret_cast<HGDIOBJ>(h); }
inline HGDIOBJ toGdiObject(HPEN h) { return reinterpret_cast<HGDIOBJ>(h); }
inline HGDIOBJ toGdiObject(HFONT h) { return reinterpret_cast<HGDIOBJ>(h); }
inline HGDIOBJ toGdiObject(HRGN h) { return reinterpret_cast<HGDIOBJ>(h); }
template <typename H> HGDIOBJ SelectObject(HDC dc, H h) { return SelectObject(dc, toGdiObject(h)); }
template <typename H> BOOL DeleteObject(H h) { return DeleteObject(toGdiObject(h)); }
template <typename H> INT GetObjectW(H h, INT size, LPVOID out) { return GetObjectW(toGdiObject(h), size, out); }

// ---- Control side --------------------------------------------------------------------

namespace winshim::gdi {

enum class PixelFormat { Rgb32, Mono1 };

/// Pixels in rows from the top: COLORREF values (0x00BBGGRR) for Rgb32,
/// 0 or 1 for Mono1.
struct Surface {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Rgb32;
    std::vector<std::uint32_t> pixels;

    /// A surface filled with `value` (a colour, or 0/1).
    static Surface make(int width, int height, PixelFormat format, std::uint32_t value);
    bool contains(int x, int y) const noexcept { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    /// The colour at (x, y): a monochrome 1 reads white, 0 black.
    COLORREF colour(int x, int y) const;
    friend bool operator==(const Surface&, const Surface&) = default;
};

/// A DC drawing on `surface` (shared with the caller, who may keep painting
/// on it): what GetDC/BeginPaint of a window or item hand out. Its device
/// capabilities are the screen's with HORZRES/VERTRES the surface size.
/// Delete it with DeleteDC.
HDC createSurfaceDC(std::shared_ptr<Surface> surface);
/// The same on a new white 32 bpp surface.
HDC createSurfaceDC(int width, int height);

/// A printer page as the test sets it up.
struct PrinterPage {
    int horzRes = 0;         ///< HORZRES, printable width in pixels
    int vertRes = 0;         ///< VERTRES
    int logPixelsX = 600;    ///< LOGPIXELSX
    int logPixelsY = 600;    ///< LOGPIXELSY
    bool keepPixels = true;  ///< false: record calls only (large pages)
    int escapeAnswer = 1;    ///< what ExtEscape answers
};
/// A printer page DC (white page surface unless keepPixels is false).
HDC createPrinterDC(const PrinterPage& page);

/// The surface a DC draws on (the selected bitmap's for a memory DC), or
/// null for a stale handle or a page without pixels.
std::shared_ptr<Surface> surfaceOf(HDC dc);
/// A copy of a bitmap's pixels.
std::optional<Surface> bitmapPixels(HBITMAP bitmap);
/// Overrides one device capability of a DC (e.g. BITSPIXEL 8).
void setDeviceCaps(HDC dc, int index, int value);
/// The capabilities CreateCompatibleDC(null) and surface DCs start with
/// (BITSPIXEL 32 unless changed); reset() restores them.
void setScreenCaps(int index, int value);

/// One call on a DC: arguments in logical units as given, strings as UTF-8
/// in double quotes, the mapping when it was made ("MM_TEXT" or
/// "MM_ISOTROPIC w(ox,oy ex,ey) v(ox,oy ex,ey)").
struct Call {
    std::string name;    ///< e.g. "LineTo"
    std::string args;    ///< e.g. "10,20"
    std::string mapping;
    long long result = 0;
    std::string text() const { return name + "(" + args + ")"; }
};
std::vector<Call> callLog(HDC dc);
/// Calls made without a DC (object creation and deletion), in order.
std::vector<Call> objectLog();

/// One ExtEscape call.
struct Escape {
    int escape = 0;
    std::vector<BYTE> input;
};
std::vector<Escape> escapes(HDC dc);

/// Calls given a deleted or wrong-kind handle: "Call(0x...)".
std::vector<std::string> staleUses();
/// Live objects other than stock ones (DCs included).
std::size_t liveObjects();
/// Deletes every object, forgets the logs, the resources and the screen
/// caps. Handles made before stay stale.
void reset();
/// Forgets the object log and the stale uses only: a long run (a fuzz
/// target) would otherwise keep every call it made.
void clearLogs();

/// The PNG of a bitmap resource; LoadBitmapW asks the provider (when set)
/// before the registered bitmaps.
void registerBitmapResource(HINSTANCE module, UINT id, std::vector<BYTE> png);
using BitmapProvider = std::function<std::optional<std::vector<BYTE>>(HINSTANCE module, UINT id)>;
void setBitmapProvider(BitmapProvider provider);

// ---- PNG -----------------------------------------------------------------------------

/// 8-bit RGB (Rgb32) or 8-bit grey 0/255 (Mono1), not interlaced, no
/// ancillary chunks: identical pixels give identical bytes. Empty for an
/// empty surface.
std::vector<BYTE> encodePng(const Surface& surface);
bool writePng(const Surface& surface, const std::string& path);

/// Limits of the PNG reader.
struct PngLimits {
    std::size_t maxBytes = 16u << 20;  ///< input size
    int maxWidth = 4096;
    int maxHeight = 4096;
    std::size_t maxPixels = 4u << 20;  ///< width x height
};
/// Any PNG as a 32 bpp surface (grey widened, alpha dropped); nothing for
/// bytes that are not a whole PNG within the limits.
std::optional<Surface> decodePng(std::span<const BYTE> bytes, const PngLimits& limits = {});
std::optional<Surface> readPng(const std::string& path, const PngLimits& limits = {});

} // namespace winshim::gdi
