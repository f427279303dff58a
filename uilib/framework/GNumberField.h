#pragma once
// A whole number typed into an edit: read whole or not at all, held to the
// field's range, and the user told whenever what is kept is not what was
// typed (as the custom paper size dialog tells its limits).

#include <cstdint>
#include <string>
#include <string_view>

struct HWND__;

class GNumberField {
public:
    enum class Reading : std::uint8_t {
        taken,   ///< a whole number inside the range
        clamped, ///< a whole number outside it: the nearer limit is kept
        refused, ///< no whole number (empty, a fraction, letters): nothing changes
    };
    struct Result {
        Reading reading = Reading::refused;
        std::int32_t value = 0; ///< what the field keeps
    };

    /// Caption of the notices (string 13601) and their two texts: a clamp
    /// ("The %1 must lie between %2 and %3; it is set to %4.") and a
    /// refusal ("The %1 takes a whole number between %2 and %3; it stays %4.").
    static constexpr std::uint16_t captionId = 13601;
    static constexpr std::uint16_t clampedTextId = 13620;
    static constexpr std::uint16_t refusedTextId = 13621;
    /// The fields' names in those texts.
    static constexpr std::uint16_t copiesNameId = 13622;
    static constexpr std::uint16_t scaleNameId = 13623;
    static constexpr std::uint16_t watermarkSizeNameId = 13624;
    /// A field of decimals refuses with its own text ("a number", not a
    /// whole one), and the printer memory is named in it.
    static constexpr std::uint16_t decimalRefusedTextId = 13625;
    static constexpr std::uint16_t memoryNameId = 13626;

    /// `text` as a whole number, blanks around it and one sign allowed, of
    /// any length (a number too large for any type is still outside the
    /// range, on its side). A refusal keeps `current`. `minimum` <= `maximum`.
    static Result read(std::u16string_view text, std::int32_t minimum, std::int32_t maximum,
                       std::int32_t current) noexcept;

    /// A number read whole (of any size, held to 2^40 either way) against
    /// the range: taken inside it, else clamped to the nearer limit.
    static Result held(std::int64_t typed, std::int32_t minimum, std::int32_t maximum) noexcept;

    /// Item `itemId` of `dialog` read as above (at most 64 characters).
    static Result readItem(HWND__* dialog, int itemId, std::int32_t minimum, std::int32_t maximum,
                           std::int32_t current);

    /// A notice (MB_OK, exclamation) owned by `owner` for a clamped or
    /// refused reading, naming the field (string `nameId`), its range and
    /// the value kept; nothing for one taken.
    static void tell(HWND__* owner, const Result& result, std::uint16_t nameId, std::int32_t minimum,
                     std::int32_t maximum);

    /// The same notice for a field that shows its numbers otherwise (with
    /// decimals): the limits and the value kept as the field writes them.
    static void tell(HWND__* owner, Reading reading, std::uint16_t nameId, std::u16string_view minimum,
                     std::u16string_view maximum, std::u16string_view kept, std::uint16_t refusedId);
};
