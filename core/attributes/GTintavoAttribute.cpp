/*
 * Holds a three by two table of byte codes and offers free functions that look a code up in a
 * settings tree and translate it through a configuration. A lookup finds the attribute by key and
 * reads one cell. Translation then takes a code as a probe into an association list and yields the
 * number or string paired with it. The two steps are separate: a caller passes the looked-up code
 * on itself, and should first rule out 0xFFFF, which means no code was found.
 */
#include "GTintavoAttribute.h"

#include "GColorMap.h"
#include "GHalftone.h"
#include "GSettingKeys.h"
#include "GStoredFields.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "GraphicAttributeFamily.h"
#include "MAssociationList.h"

GOBJECT_DEFINE(GTintavoAttribute)

namespace {

// These values index the second dimension of codes_ directly, so they must match the order in
// which the constructor fills each row.
enum Column : std::int32_t { colorMapColumn = 0, halftoneColumn = 1 };

} // namespace

GTintavoAttribute::GTintavoAttribute() noexcept : GTintavoAttribute(0, 15, 40, 21, 50, 31, 62)
{
    setKey(0);
}

GTintavoAttribute::GTintavoAttribute(const std::uint32_t& key) noexcept
    : GTintavoAttribute(key, key == SettingKey::alternateTintavo ? 16 : 15, 40,
                        key == SettingKey::alternateTintavo ? 22 : 21, 50,
                        key == SettingKey::alternateTintavo ? 32 : 31, 62)
{
}

// Each inner brace fills one row, colour map before halftone, so graphicsHalftone lands in
// codes_[1][1]. The stored form walks the table in this same order.
GTintavoAttribute::GTintavoAttribute(const std::uint32_t& key, std::uint8_t textColorMap,
                                     std::uint8_t textHalftone, std::uint8_t graphicsColorMap,
                                     std::uint8_t graphicsHalftone, std::uint8_t rasterColorMap,
                                     std::uint8_t rasterHalftone) noexcept
    : GAttribute(key), codes_{{textColorMap, textHalftone},
                              {graphicsColorMap, graphicsHalftone},
                              {rasterColorMap, rasterHalftone}}
{
}

GTintavoAttribute::~GTintavoAttribute() = default;

bool GTintavoAttribute::validIndex(std::int32_t kind, std::int32_t column) noexcept
{
    // Column 2 has no code: refusing it keeps a reported success honest.
    return kind >= 0 && kind <= 2 && (column == colorMapColumn || column == halftoneColumn);
}

int GTintavoAttribute::setting(std::int32_t kind, std::int32_t column, std::uint8_t& out) const noexcept
{
    // The check has to come before the array access. On refusal `out` keeps its old value, so a
    // caller must test the result and not `out`.
    if (!validIndex(kind, column))
        return 0;
    out = codes_[kind][column];
    return 1;
}

int GTintavoAttribute::setSetting(std::int32_t kind, std::int32_t column, std::uint8_t code) noexcept
{
    if (!validIndex(kind, column))
        return 0;
    codes_[kind][column] = code;
    return 1;
}

int GTintavoAttribute::sameSettings(const GTintavoAttribute* other) const noexcept
{
    if (other == this)
        return 1;
    // The class id is compared although the pointer type already fits, so an object of a derived
    // class with its own id never matches, even with the same six codes.
    if (!other || other->isA() != isA())
        return 0;
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c)
            if (codes_[k][c] != other->codes_[k][c])
                return 0;
    return 1;
}

// Unlike the assignment operator, this leaves the base part alone, so the target keeps its own key
// and changed flag. Null or the object itself changes nothing.
void GTintavoAttribute::copySettings(const GTintavoAttribute* other) noexcept
{
    if (!other || other == this)
        return;
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c)
            codes_[k][c] = other->codes_[k][c];
}

std::uint32_t GTintavoAttribute::binaryStoreSize() const
{
    // 4 bytes for the version word plus six codes of 2 bytes each: 4 + 12 = 16. This must follow
    // any change to saveParts.
    return GAttribute::binaryStoreSize() + 16;
}

template <typename Out> void GTintavoAttribute::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    for (const auto& kind : codes_)
        for (std::uint8_t code : kind)
            gstored::put(out, static_cast<std::int16_t>(code));
}

template <typename In> void GTintavoAttribute::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // The codes are read into a local table first and copied only when all six have arrived, so
    // input that ends after the fourth leaves the old codes whole instead of mixing old and new.
    std::int16_t read[3][2] = {};
    for (auto& kind : read)
        for (std::int16_t& code : kind)
            if (!gstored::get(in, code))
                return;
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c)
            codes_[k][c] = static_cast<std::uint8_t>(read[k][c] & 0xFF);
}

GSTORED_FORM_DEFINE(GTintavoAttribute)

int GTintavoAttribute::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GTintavoAttribute>(this, other);
    // sameSettings ignores the key, so it is compared here; the same codes under another key are a
    // different setting.
    return o && o->key() == key() && sameSettings(o) ? 1 : 0;
}

std::int16_t GTintavoAttribute::accept(GPeripheral*)
{
    return 0;
}

// ---- Accessor functions -------------------------------------------------------

std::uint16_t tintavoSetting(std::int32_t kind, std::int32_t column, const GObject* settings)
{
    // Codes are bytes, 0 to 255, so 0xFFFF can't collide with a real one. The wider return type
    // exists to make room for it.
    constexpr std::uint16_t none = 0xFFFF;
    if (!settings)
        return none;
    // The cast gives null both when nothing is found under the key and when an object of another
    // class is found there, so one test covers both.
    const auto* attribute =
        dynamic_cast<const GTintavoAttribute*>(settings->findByKey(SettingKey::colourOptimisation));
    std::uint8_t code = 0;
    if (!attribute || !attribute->setting(kind, column, code))
        return none;
    return code;
}

std::uint16_t textColorMapSetting(const GObject* settings)
{
    return tintavoSetting(0, colorMapColumn, settings);
}

std::uint16_t graphicsColorMapSetting(const GObject* settings)
{
    return tintavoSetting(1, colorMapColumn, settings);
}

std::uint16_t rasterColorMapSetting(const GObject* settings)
{
    return tintavoSetting(2, colorMapColumn, settings);
}

std::uint16_t textHalftoneSetting(const GObject* settings)
{
    return tintavoSetting(0, halftoneColumn, settings);
}

std::uint16_t graphicsHalftoneSetting(const GObject* settings)
{
    return tintavoSetting(1, halftoneColumn, settings);
}

std::uint16_t rasterHalftoneSetting(const GObject* settings)
{
    return tintavoSetting(2, halftoneColumn, settings);
}

namespace {

const GObject* associatedValue(const std::uint32_t& key, const GCountedPtr& configuration, std::int16_t code)
{
    if (!configuration)
        return nullptr;
    const auto* list = dynamic_cast<const MAssociationList*>(configuration->findByKey(key));
    if (!list)
        return nullptr;
    // The probe has key 0 because the list entries are matched against a value attribute with that
    // key. It lives on the stack and serves this one lookup.
    const GValueAttribute probe(code, 0);
    return list->findValue(&probe);
}

} // namespace

std::int16_t mapSettingValue(const std::uint32_t& key, const GCountedPtr& configuration, std::int16_t code)
{
    const auto* value = dynamic_cast<const GValueAttribute*>(associatedValue(key, configuration, code));
    // An associated value of 0 and a missing translation both come back as 0, so callers can't
    // tell them apart from the result.
    return value ? value->value() : std::int16_t{0};
}

std::int16_t mapColorMapValue(const GCountedPtr& configuration, std::int16_t code)
{
    return mapSettingValue(SettingKey::colourMapList, configuration, code);
}

std::int16_t mapHalftoneValue(const GCountedPtr& configuration, std::int16_t code)
{
    return mapSettingValue(SettingKey::halftoneList, configuration, code);
}

RWCString mapSettingString(const std::uint32_t& key, const GCountedPtr& configuration, std::int16_t code)
{
    const auto* value = dynamic_cast<const GStringAttribute*>(associatedValue(key, configuration, code));
    // The string is returned by value, so the result doesn't depend on the configuration staying
    // alive.
    return value ? value->value() : RWCString();
}
