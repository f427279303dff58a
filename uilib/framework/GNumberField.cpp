/*
 * Turns typed text into a whole number within a range and tells the user when the value kept
 * differs. read trims and parses, held applies the limits, readItem feeds read from a dialog item,
 * and tell composes the notice from resource strings. With limits 1 to 999 and 5 as the current
 * value, "1500" is clamped to 999, "-3" to 1, and "2.5" is refused so 5 stays.
 */
#include "GNumberField.h"

#include "GUiHelpers.h"

#include "winshim/user.h"

#include <algorithm>
#include <array>
#include <string>

GNumberField::Result GNumberField::read(std::u16string_view text, std::int32_t minimum, std::int32_t maximum,
                                        std::int32_t current) noexcept
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    std::size_t at = 0, end = text.size();
    while (at < end && blank(text[at]))
        ++at;
    while (end > at && blank(text[end - 1]))
        --end;
    bool negative = false;
    // One sign is consumed; a second one fails the digit test below, and a sign alone is caught by
    // the next check.
    if (at < end && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    if (at == end)
        return {Reading::refused, current};
    // Digits beyond what the range could hold only push further out.
    std::int64_t magnitude = 0;
    for (; at < end; ++at) {
        if (text[at] < u'0' || text[at] > u'9')
            return {Reading::refused, current};
        // Capping at 2^40 keeps the next multiplication by ten far inside 64 bits, while a capped
        // value still lies beyond every 32-bit limit.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[at] - u'0'), std::int64_t{1} << 40);
    }
    return held(negative ? -magnitude : magnitude, minimum, maximum);
}

GNumberField::Result GNumberField::held(std::int64_t typed, std::int32_t minimum, std::int32_t maximum) noexcept
{
    if (typed < minimum)
        return {Reading::clamped, minimum};
    if (typed > maximum)
        return {Reading::clamped, maximum};
    return {Reading::taken, static_cast<std::int32_t>(typed)};
}

GNumberField::Result GNumberField::readItem(HWND__* dialog, int itemId, std::int32_t minimum, std::int32_t maximum,
                                            std::int32_t current)
{
    // Room for 64 characters and the terminating null; longer text is cut. A failed read gives
    // length 0, hence a refusal.
    std::array<char16_t, 65> buffer{};
    const UINT length = GetDlgItemTextW(dialog, itemId, buffer.data(), static_cast<INT>(buffer.size()));
    return read(std::u16string_view(buffer.data(), length), minimum, maximum, current);
}

void GNumberField::tell(HWND__* owner, const Result& result, std::uint16_t nameId, std::int32_t minimum,
                        std::int32_t maximum)
{
    const auto number = [](std::int32_t n) {
        const std::string digits = std::to_string(n);
        return std::u16string(digits.begin(), digits.end());
    };
    tell(owner, result.reading, nameId, number(minimum), number(maximum), number(result.value), refusedTextId);
}

void GNumberField::tell(HWND__* owner, Reading reading, std::uint16_t nameId, std::u16string_view minimum,
                        std::u16string_view maximum, std::u16string_view kept, std::uint16_t refusedId)
{
    if (reading == Reading::taken)
        return;
    RWWString text, name, caption;
    loadResourceString(reading == Reading::clamped ? clampedTextId : refusedId, text);
    loadResourceString(nameId, name);
    loadResourceString(captionId, caption);
    // The order fixes the marks: name for %1, minimum for %2, maximum for %3, value kept for %4.
    const std::u16string_view values[] = {std::u16string_view(name.data(), name.length()), minimum, maximum, kept};
    std::u16string message(text.data(), text.length());
    for (std::size_t n = 0; n < std::size(values); ++n) {
        const std::u16string mark = u"%" + std::u16string(1, static_cast<char16_t>(u'1' + n));
        // Only the first occurrence of a mark is filled, and a text that lacks the mark is left as
        // it is.
        if (const std::size_t found = message.find(mark); found != std::u16string::npos)
            message.replace(found, mark.size(), values[n]);
    }
    showMessageBox(owner, message.c_str(), caption.data(), MB_OK | MB_ICONEXCLAMATION);
}
