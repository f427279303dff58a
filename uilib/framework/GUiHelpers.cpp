/*
 * Helps dialog pages with resource strings, message boxes, bitmap drawing and the translation
 * between paper ids and saved custom sizes. The drawing functions load a resource bitmap, open a
 * DC on the window and copy through memory DCs; small owner structs release the handles on scope
 * exit, so a function can return early when one is unavailable. Declaration order matters there: a
 * loaded bitmap must be declared before the memory DC that selects it, so that it is deselected
 * before it is deleted. drawPlacedBitmap only computes a position and leaves the painting to one
 * of the other three.
 */
#include "GUiHelpers.h"

#include "GSavedCustomSizes.h"
#include "GResourceModule.h"
#include "GAttributeComposite.h"
#include "GCustomMediaSize.h"
#include "GEnumAttribute.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

#include "winshim/gdi.h"
#include "winshim/user.h"

#include <memory>
#include <vector>

int loadResourceString(std::uint16_t id, RWWString& text)
{
    // Strings longer than 255 characters are cut, as one place is for the terminator; a missing or
    // empty string clears the text and gives 0.
    char16_t buffer[256] = {};
    const int length = LoadStringW(GResourceModule::instance(), id, buffer, 256);
    if (length <= 0) {
        text = RWWString();
        return 0;
    }
    text = RWWString(buffer, static_cast<std::size_t>(length));
    return length;
}

std::int32_t showMessageBox(HWND__* owner, const char16_t* text, const char16_t* caption, std::uint32_t style)
{
    return MessageBoxW(owner, text, caption, style);
}

void setItemTextIfChanged(HWND__* dialog, int itemId, const RWWString& text)
{
    HWND item = GetDlgItem(dialog, itemId);
    if (item == nullptr)
        return;
    const int length = GetWindowTextLengthW(item);
    // The extra place holds the terminator, so an empty item still gets a one-character buffer.
    std::vector<char16_t> current(static_cast<std::size_t>(length > 0 ? length : 0) + 1, u'\0');
    const int read = GetWindowTextW(item, current.data(), static_cast<int>(current.size()));
    // Equal text is not set again, because setting it would repaint the item and make an edit
    // control send change notifications.
    if (read >= 0 && std::u16string_view(current.data(), static_cast<std::size_t>(read)) == text.view())
        return;
    SetWindowTextW(item, text.data());
}

// ---- Drawing --------------------------------------------------------------------------------


namespace {

constexpr COLORREF kMaskColour = RGB(128, 128, 0);

/// A bitmap of the resource module with its size, deleted with the object.
struct LoadedBitmap {
    explicit LoadedBitmap(std::uint16_t id) : handle(LoadBitmapW(GResourceModule::instance(), MAKEINTRESOURCEW(id)))
    {
        BITMAP info{};
        if (handle != nullptr && GetObjectW(handle, sizeof info, &info) == sizeof info) {
            width = info.bmWidth;
            height = info.bmHeight;
        }
    }
    ~LoadedBitmap()
    {
        if (handle != nullptr)
            DeleteObject(handle);
    }
    LoadedBitmap(const LoadedBitmap&) = delete;
    LoadedBitmap& operator=(const LoadedBitmap&) = delete;
    bool usable() const { return handle != nullptr && width > 0 && height > 0; }

    HBITMAP handle;
    LONG width = 0;
    LONG height = 0;
};

/// A memory DC with one bitmap selected, both released with the object.
struct MemoryBitmap {
    MemoryBitmap(HDC reference, HBITMAP bitmap, bool ownsBitmap)
        : dc(CreateCompatibleDC(reference)), bitmap(bitmap), owns(ownsBitmap)
    {
        if (dc != nullptr && bitmap != nullptr)
            previous = SelectObject(dc, bitmap);
    }
    ~MemoryBitmap()
    {
        if (dc != nullptr) {
            // The bitmap has to leave the DC first: GDI does not delete a bitmap that is still
            // selected.
            if (previous != nullptr)
                SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (owns && bitmap != nullptr)
            DeleteObject(bitmap);
    }
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;
    bool usable() const { return dc != nullptr && bitmap != nullptr && previous != nullptr; }

    HDC dc;
    HBITMAP bitmap;
    bool owns;
    HGDIOBJ previous = nullptr;
};

struct WindowDC {
    explicit WindowDC(HWND window) : window(window), dc(GetDC(window)) {}
    ~WindowDC()
    {
        if (dc != nullptr)
            ReleaseDC(window, dc);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    HWND window;
    HDC dc;
};

/// Paints the region of the colour at (0, 0) with `colour`.
void paintBackground(HDC dc, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    if (brush == nullptr)
        return;
    HGDIOBJ previous = SelectObject(dc, brush);
    // Fills only the area joined to the corner pixel; patches of the same colour enclosed by the
    // picture keep their colour and so remain part of the picture.
    ExtFloodFill(dc, 0, 0, GetPixel(dc, 0, 0), FLOODFILLSURFACE);
    SelectObject(dc, previous);
    DeleteObject(brush);
}

/// The bitmap's size in the logical units of `dc`.
POINT logicalSize(HDC dc, LONG width, LONG height)
{
    // Converting both corners and subtracting cancels the DC's origin and leaves only its scale;
    // in MM_TEXT, 40 by 30 pixels stay 40 by 30.
    POINT corners[2] = {{0, 0}, {width, height}};
    DPtoLP(dc, corners, 2);
    return POINT{corners[1].x - corners[0].x, corners[1].y - corners[0].y};
}

} // namespace

bool getBitmapRect(std::uint16_t bitmapId, std::int32_t& width, std::int32_t& height)
{
    const LoadedBitmap bitmap(bitmapId);
    // Both outputs are written even on failure, so drawPlacedBitmap can calculate with them
    // without testing the result.
    width = bitmap.usable() ? bitmap.width : 0;
    height = bitmap.usable() ? bitmap.height : 0;
    return bitmap.usable();
}

void fillButtonFace(HDC__* dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // The rectangle arrives in device units, while FillRect takes logical ones.
    POINT corners[2] = {{left, top}, {right, bottom}};
    DPtoLP(dc, corners, 2);
    const RECT rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (brush == nullptr)
        return;
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void drawPlacedBitmap(HWND__* window, std::uint16_t bitmapId, std::uint16_t maskId, int placement, int kind)
{
    RECT client{};
    GetClientRect(window, &client);
    std::int32_t width = 0;
    std::int32_t height = 0;
    getBitmapRect(bitmapId, width, height);
    const int clientWidth = client.right - client.left;
    const int clientHeight = client.bottom - client.top;
    int x = 0;
    int y = 0;
    // For a 200 by 100 client area and a 50 by 20 bitmap, placement 0 gives (75, 40), 1 gives (0,
    // 40), 2 gives (75, 0) and other values (0, 0). A centred bitmap wider than the client area
    // gets a negative x and is cropped on both sides.
    switch (placement) {
    case 0:
        x = (clientWidth - width) / 2;
        y = (clientHeight - height) / 2;
        break;
    case 1:
        y = (clientHeight - height) / 2;
        break;
    case 2:
        x = (clientWidth - width) / 2;
        break;
    default:
        break;
    }
    // maskId counts only for kind 2, where 0 asks for a mask made from the bitmap itself.
    if (kind == 1)
        drawBitmapOnButtonFace(window, x, y, bitmapId);
    else if (kind == 2)
        drawMaskedBitmap(window, x, y, bitmapId, maskId);
    else
        drawBitmap(window, x, y, bitmapId);
}

void drawBitmap(HWND__* window, int x, int y, std::uint16_t bitmapId)
{
    LoadedBitmap bitmap(bitmapId);
    if (!bitmap.usable())
        return;
    WindowDC screen(window);
    if (screen.dc == nullptr)
        return;
    MemoryBitmap source(screen.dc, bitmap.handle, false);
    if (!source.usable())
        return;
    const POINT size = logicalSize(screen.dc, bitmap.width, bitmap.height);
    BitBlt(screen.dc, x, y, size.x, size.y, source.dc, 0, 0, SRCCOPY);
}

void drawMaskedBitmap(HWND__* window, int x, int y, std::uint16_t bitmapId, std::uint16_t maskId)
{
    LoadedBitmap bitmap(bitmapId);
    if (!bitmap.usable())
        return;
    WindowDC screen(window);
    if (screen.dc == nullptr)
        return;
    const int w = bitmap.width;
    const int h = bitmap.height;
    MemoryBitmap source(screen.dc, bitmap.handle, false);

    std::unique_ptr<LoadedBitmap> givenMask;
    std::unique_ptr<MemoryBitmap> copy;
    std::unique_ptr<MemoryBitmap> mask;
    // Loaded or derived, the mask is white where the window shows through and black over the
    // picture.
    if (maskId != 0) {
        givenMask = std::make_unique<LoadedBitmap>(maskId);
        if (!givenMask->usable())
            return;
        mask = std::make_unique<MemoryBitmap>(screen.dc, givenMask->handle, false);
    } else {
        copy = std::make_unique<MemoryBitmap>(screen.dc, CreateCompatibleBitmap(screen.dc, w, h), true);
        if (!copy->usable() || !source.usable())
            return;
        BitBlt(copy->dc, 0, 0, w, h, source.dc, 0, 0, SRCCOPY);
        paintBackground(copy->dc, kMaskColour);
        // A blit from colour to monochrome turns pixels of the source DC's background colour white
        // and the others black, so this makes the flooded area the white part of the mask.
        SetBkColor(copy->dc, kMaskColour);
        mask = std::make_unique<MemoryBitmap>(screen.dc, CreateBitmap(w, h, 1, 1, nullptr), true);
        if (mask->usable())
            BitBlt(mask->dc, 0, 0, w, h, copy->dc, 0, 0, SRCCOPY);
    }
    MemoryBitmap offscreen(screen.dc, CreateCompatibleBitmap(screen.dc, w, h), true);
    if (!source.usable() || !mask->usable() || !offscreen.usable())
        return;
    // Combines on a copy of the window, so that the result appears in one blit. Take window byte
    // F0 and bitmap byte 3C: the first XOR gives CC. Under white mask CC survives and the second
    // XOR restores F0; under black it becomes 00 and the XOR yields 3C, the bitmap.
    BitBlt(offscreen.dc, 0, 0, w, h, screen.dc, x, y, SRCCOPY);
    BitBlt(offscreen.dc, 0, 0, w, h, source.dc, 0, 0, SRCINVERT);
    BitBlt(offscreen.dc, 0, 0, w, h, mask->dc, 0, 0, SRCAND);
    BitBlt(offscreen.dc, 0, 0, w, h, source.dc, 0, 0, SRCINVERT);
    BitBlt(screen.dc, x, y, w, h, offscreen.dc, 0, 0, SRCCOPY);
}

void drawBitmapOnButtonFace(HWND__* window, int x, int y, std::uint16_t bitmapId)
{
    LoadedBitmap bitmap(bitmapId);
    if (!bitmap.usable())
        return;
    WindowDC screen(window);
    if (screen.dc == nullptr)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    if (cw <= 0 || ch <= 0)
        return;
    MemoryBitmap offscreen(screen.dc, CreateCompatibleBitmap(screen.dc, cw, ch), true);
    MemoryBitmap copy(screen.dc, CreateCompatibleBitmap(screen.dc, bitmap.width, bitmap.height), true);
    MemoryBitmap source(screen.dc, bitmap.handle, false);
    if (!offscreen.usable() || !copy.usable() || !source.usable())
        return;
    const RECT whole{0, 0, cw, ch};
    // The whole client area is composed offscreen and copied at once, so earlier contents are
    // replaced and the bare fill never shows on the window.
    FillRect(offscreen.dc, &whole, GetSysColorBrush(COLOR_BTNFACE));
    BitBlt(copy.dc, 0, 0, bitmap.width, bitmap.height, source.dc, 0, 0, SRCCOPY);
    // Recolouring happens in the separate copy, which keeps the flood fill within the bitmap's own
    // edges.
    paintBackground(copy.dc, GetSysColor(COLOR_BTNFACE));
    BitBlt(offscreen.dc, x, y, bitmap.width, bitmap.height, copy.dc, 0, 0, SRCCOPY);
    BitBlt(screen.dc, 0, 0, cw, ch, offscreen.dc, 0, 0, SRCCOPY);
}

// ---- Paper sizes ----------------------------------------------------------------------------

namespace {

struct NamedPaper {
    std::int16_t paperId;
    const char* name;
};
// Both translations below search this table, one by name and one by id, so an entry serves both
// directions.
constexpr NamedPaper kNamedPapers[] = {
    {42, "Executive (JIS)"}, {44, "8K"}, {43, "16K"}, {41, "Double Post Card"}, {56, "B5 ISO"},
};

} // namespace

bool isRestrictedPaperSize(std::int16_t paperId)
{
    return (paperId >= 8 && paperId <= 16) || paperId == 50 || paperId == 52;
}

// Leaves paperId untouched unless it belongs to a saved custom size whose name is in the table;
// one named "16K" becomes 43.
void customFormToPaperId(std::int16_t& paperId, GSettingsSession& session)
{
    if (paperId < GSettingsAccessor::firstCustomSizeId)
        return;
    const GCustomMediaSize* size = savedCustomSizeById(session, paperId);
    if (size == nullptr)
        return;
    for (const NamedPaper& paper : kNamedPapers)
        if (size->name() == RWCString(paper.name)) {
            paperId = paper.paperId;
            return;
        }
}

// Unlike the opposite translation, a miss does not keep the id. 43 becomes the id of the saved
// size "16K", or 0 when none is saved, and an id outside the table, such as 9, also becomes 0. A
// caller that still needs the original must keep its own copy.
void paperIdToCustomForm(std::int16_t& paperId, GSettingsSession& session)
{
    for (const NamedPaper& paper : kNamedPapers)
        if (paper.paperId == paperId) {
            const GCustomMediaSize* size = savedCustomSizeByName(session, RWCString(paper.name));
            paperId = size != nullptr ? size->id() : std::int16_t{0};
            return;
        }
    paperId = 0;
}
