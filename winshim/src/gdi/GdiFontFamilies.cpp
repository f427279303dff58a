/*
 * Enumerates the control layer's font families to a caller's procedure, pairing each name and
 * character set with one fixed set of sizes and metrics. The DC is only checked, under the table
 * lock, and has no influence on what is reported. Names are compared with ASCII letters folded to
 * upper case, so accented letters must match exactly.
 */
#include "GdiState.h"

#include "winshim/uicontrol.h"

#include <algorithm>
#include <cstring>

using namespace winshim::gdi::detail;

namespace {

char16_t folded(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool sameName(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return folded(x) == folded(y); });
}

} // namespace

INT EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam)
{
    {
        Lock lock(table().mutex);
        if (!findDc(hdc, "EnumFontFamiliesW") || !proc)
            return 0;
    }
    // The procedure runs outside the table's lock: it may draw or make fonts.
    const std::u16string_view wanted = family ? std::u16string_view(family) : std::u16string_view();
    // Stays 1 when no family matches; 0 comes from a failed check above or from the procedure
    // itself.
    INT answer = 1;
    for (const winshim::ui::FontFamily& f : winshim::ui::fontFamilies()) {
        // A null family lists everything, while an empty string is still compared as a name.
        if (family && !sameName(f.faceName, wanted))
            continue;
        LOGFONTW font{};
        font.lfHeight = 16;
        font.lfWeight = 400;
        font.lfCharSet = f.charSet;
        // Keeps one element back, so a long name is cut and the zeroed structure supplies the
        // terminator.
        const std::size_t n = std::min<std::size_t>(f.faceName.size(), LF_FACESIZE - 1);
        std::memcpy(font.lfFaceName, f.faceName.data(), n * sizeof(WCHAR));
        TEXTMETRICW metrics{};
        metrics.tmHeight = 16;
        metrics.tmAscent = 13;
        metrics.tmDescent = 3;
        metrics.tmAveCharWidth = 10;
        metrics.tmMaxCharWidth = 10;
        metrics.tmWeight = 400;
        metrics.tmDigitizedAspectX = metrics.tmDigitizedAspectY = 96;
        metrics.tmFirstChar = 0x20;
        metrics.tmLastChar = 0x7E;
        metrics.tmDefaultChar = u'?';
        metrics.tmBreakChar = u' ';
        metrics.tmCharSet = f.charSet;
        answer = proc(&font, &metrics, f.fontType, lParam);
        if (answer == 0)
            break;
    }
    return answer;
}
