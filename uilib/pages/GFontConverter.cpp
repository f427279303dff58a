/*
 * Runs an external converter library on a PFM file to get the font's face name, and checks whether
 * the screen has a font family of a given name. convert loads the library from the driver
 * directory for one call and frees it before returning; the name, result and detail code come back
 * by value, so nothing of the library is needed afterwards. The two jobs are independent. The only
 * state kept between calls is the flag that limits the missing-library notice to one showing.
 */
#include "GFontConverter.h"

#include "GFontImageFile.h"
#include "GOSFactory.h"
#include "GUiHelpers.h"

#include "winshim/gdi.h"
#include "winshim/kernel.h"
#include "winshim/user.h"

#include <atomic>
#include <cstring>

namespace gfontconv {

namespace {

std::atomic<bool> missingShown{false};

void noticeMissing()
{
    // exchange sets the flag and reads its old value in one step, so of two threads arriving
    // together just one shows the box.
    if (missingShown.exchange(true))
        return;
    RWWString text;
    RWWString caption;
    loadResourceString(13111, text);
    loadResourceString(13112, caption);
    showMessageBox(nullptr, text.data(), caption.data(), MB_ICONHAND);
}

struct ScreenFontSearch {
    const RWWString* name;
    bool found;
};

INT onFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM lParam)
{
    auto* search = reinterpret_cast<ScreenFontSearch*>(lParam);
    // The comparison is exact, including case. Returning 0 ends the enumeration at the first
    // match, 1 asks for the next family.
    if (font && std::u16string_view(reinterpret_cast<const char16_t*>(font->lfFaceName)) == search->name->view()) {
        search->found = true;
        return 0;
    }
    return 1;
}

} // namespace

void resetMissingNotice()
{
    missingShown = false;
}

Result convert(const RWWString& pfmPath, GInterfaceSession*)
{
    Result out;
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return out;
    RWWString name;
    if (loadResourceString(13110, name) <= 0)
        name = RWWString(defaultLibraryName);
    std::u16string libraryPath = factory->driverDirectory().str();
    libraryPath += u'\\';
    libraryPath += name.str();

    HMODULE library = LoadLibraryW(reinterpret_cast<LPCWSTR>(libraryPath.c_str()));
    FARPROC entry = library ? GetProcAddress(library, "PFMToFont") : nullptr;
    // called stays false on this path, which tells it apart from a converter that ran and answered
    // 0.
    if (!entry) {
        if (library)
            FreeLibrary(library);
        noticeMissing();
        return out;
    }
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const std::string path = gfontimage::narrow(pfmPath);
    char buffer[nameBufferSize] = {};
    std::uint32_t detail = 0;
    const std::int32_t addPointSize = GetProfileIntA("QVFonts", "AddPtSizeToName", 1) == 0 ? 0 : 1;
    out.called = true;
    out.result = reinterpret_cast<PfmToFont>(entry)(path.c_str(), buffer, nameBufferSize, &detail, addPointSize);
    out.detail = detail;
    // The converter is outside code: its name need not end inside the buffer.
    buffer[nameBufferSize - 1] = 0;
    out.name = buffer;
    FreeLibrary(library);
    SetCursor(previous);
    return out;
}

bool hasScreenFont(const RWWString& faceName)
{
    ScreenFontSearch search{&faceName, false};
    HDC dc = GetDC(nullptr);
    if (!dc)
        return false;
    EnumFontFamiliesW(dc, nullptr, &onFamily, reinterpret_cast<LPARAM>(&search));
    ReleaseDC(nullptr, dc);
    return search.found;
}

} // namespace gfontconv
