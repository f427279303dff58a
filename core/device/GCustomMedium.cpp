/*
 * Builds a GMedia from a custom paper size, the margins in the configuration, a resolution and an
 * orientation. The two variants that take settings only look up the missing arguments and pass
 * them on, so the geometry is worked out in makeCustomMedium alone.
 */
#include "GCustomMedium.h"

#include "GCustomMediaSize.h"
#include "GMedia.h"
#include "GSettingKeys.h"
#include "GValueAttribute.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::uint16_t fallbackResolution = 600;

// A missing composite, a missing item and an item that is not a GValueAttribute all give 0, so
// callers need no null checks.
std::int64_t valueIn(const GObject* composite, std::uint32_t key)
{
    const auto* v =
        composite != nullptr ? dynamic_cast<const GValueAttribute*>(composite->findByKey(key)) : nullptr;
    return v != nullptr ? v->value() : 0;
}

int clampDots(std::int64_t dots)
{
    return static_cast<int>(std::clamp<std::int64_t>(dots, 0, 32767));
}

std::uint16_t resolutionIn(const GObject* settings, std::uint32_t key)
{
    const GObject* resolution = settings != nullptr ? settings->findByKey(249) : nullptr;
    const std::int64_t value = valueIn(resolution, key);
    return value > 0 ? static_cast<std::uint16_t>(value) : fallbackResolution;
}

} // namespace

GMedia* makeCustomMedium(const GCustomMediaSize* size, const GObject* configuration, std::uint16_t x,
                         std::uint16_t y, std::int32_t orientation)
{
    if (size == nullptr)
        return nullptr;
    const GObject* margins =
        configuration != nullptr ? configuration->findByKey(SettingKey::customSizeMargins) : nullptr;
    const std::int64_t left = valueIn(margins, 332);
    const std::int64_t top = valueIn(margins, 333);
    const std::int64_t right = valueIn(margins, 334);
    const std::int64_t bottom = valueIn(margins, 335);

    // Only the page's width and height are exchanged. The margins are not, so left and right
    // always reduce the width of the page as turned.
    const bool turned = orientation == 90 || orientation == 270;
    GCustomMediaSize::Size dots = size->sizeInDots(x, y);
    GCustomMediaSize::Size inUnit = size->sizeIn(GCustomMediaSize::tenThousandthInch);
    if (turned) {
        std::swap(dots.width, dots.height);
        std::swap(inUnit.width, inUnit.height);
    }
    // Lengths stay in ten-thousandths of an inch until the last step, so each result is truncated
    // once. With width 82677, side margins of 250 and 600 dpi, the origin is 15 dots and the
    // printable width 82177 * 600 / 10000 = 4930 dots.
    const GPoint origin(clampDots(left * x / 10000), clampDots(top * y / 10000));
    const GPoint printable(clampDots((static_cast<std::int64_t>(inUnit.width) - left - right) * x / 10000),
                           clampDots((static_cast<std::int64_t>(inUnit.height) - top - bottom) * y / 10000));
    return new GMedia(size->name().data(), GPoint(clampDots(dots.width), clampDots(dots.height)), printable,
                      origin, orientation, size->id(), x, y, SettingKey::defaultMedium);
}

GMedia* makeCustomMediumForSettings(const GCustomMediaSize* size, const GObject* settings,
                                    const GObject* configuration, std::uint16_t x, std::uint16_t y)
{
    return makeCustomMedium(size, configuration, x, y, static_cast<std::int32_t>(valueIn(settings, 265)));
}

GMedia* makeCustomMediumFromSettings(const GCustomMediaSize* size, const GObject* settings,
                                     const GObject* configuration)
{
    return makeCustomMediumForSettings(size, settings, configuration, resolutionIn(settings, 323),
                                       resolutionIn(settings, 324));
}
