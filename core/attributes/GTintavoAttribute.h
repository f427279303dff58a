#pragma once
// The user's colour treatment per kind of object on the page: for text,
// vector graphics and raster images one colour-map code and one halftone
// code. It lives in the job's document settings under key 295; the
// colour-treatment filter and the back-ends read the codes through the
// accessor functions below and translate them through the configuration's
// association lists.
//
// An object kind is addressed by index 0 (text), 1 (vector graphics) or
// 2 (raster images); a column by 0 (colour map) or 1 (halftone).
//
// Stored form: the GAttribute part, u32 version (1), then for text, vector
// graphics and raster images in turn the colour-map code and the halftone
// code, each as an i16 (zero-extended; only the low byte is kept on read).

#include "GAttribute.h"
#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GSettingKeys.h"
#include "RWCString.h"

#include <cstdint>

class GTintavoAttribute : public GAttribute {
    GOBJECT_DECLARE(GTintavoAttribute)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 and the codes of GTintavoAttribute(0) (a restore normally
    /// follows).
    GTintavoAttribute() noexcept;
    /// Colour maps 15, 21, 31 (16, 22, 32 for key 227) and halftones 40,
    /// 50, 62 for text, vector graphics and raster images.
    explicit GTintavoAttribute(const std::uint32_t& key) noexcept;
    GTintavoAttribute(const std::uint32_t& key, std::uint8_t textColorMap, std::uint8_t textHalftone,
                      std::uint8_t graphicsColorMap, std::uint8_t graphicsHalftone,
                      std::uint8_t rasterColorMap, std::uint8_t rasterHalftone) noexcept;
    GTintavoAttribute(const GTintavoAttribute& other) noexcept = default;
    GTintavoAttribute& operator=(const GTintavoAttribute& other) noexcept = default;
    ~GTintavoAttribute() override;

    /// Writes the code of `kind` (0 to 2) and `column` (0 or 1) into `out`
    /// and returns 1; any other index returns 0 and leaves `out` alone.
    int setting(std::int32_t kind, std::int32_t column, std::uint8_t& out) const noexcept;
    /// Stores `code` for `kind` and `column` and returns 1; any other index
    /// returns 0 and changes nothing.
    int setSetting(std::int32_t kind, std::int32_t column, std::uint8_t code) noexcept;
    /// 1 for this object, or the same class and the same six codes; the key
    /// is not compared.
    int sameSettings(const GTintavoAttribute* other) const noexcept;
    /// Copies the six codes of `other` and nothing else.
    void copySettings(const GTintavoAttribute* other) noexcept;

    /// GAttribute's + 16.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 leaves the codes as they were.
    GSTORED_FORM
    /// Same class, key and six codes.
    int equalTo(const GObject* other) const override;
    /// 0; no peripheral is called.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    static bool validIndex(std::int32_t kind, std::int32_t column) noexcept;

    /// codes_[kind][column].
    std::uint8_t codes_[3][2] = {};
};

/// The code of `kind` and `column` from the GTintavoAttribute under key 295
/// of `settings` (found depth-first); 0xFFFF when there is none or the
/// index is refused.
std::uint16_t tintavoSetting(std::int32_t kind, std::int32_t column, const GObject* settings);
std::uint16_t textColorMapSetting(const GObject* settings);
std::uint16_t graphicsColorMapSetting(const GObject* settings);
std::uint16_t rasterColorMapSetting(const GObject* settings);
std::uint16_t textHalftoneSetting(const GObject* settings);
std::uint16_t graphicsHalftoneSetting(const GObject* settings);
std::uint16_t rasterHalftoneSetting(const GObject* settings);

/// Translates `code` through the association list under `key` of
/// `configuration`: the value (a GValueAttribute) associated with a
/// GValueAttribute of key 0 holding `code`. 0 without list, association or
/// value attribute.
std::int16_t mapSettingValue(const std::uint32_t& key, const GCountedPtr& configuration, std::int16_t code);
/// mapSettingValue under key 537 (colour maps).
std::int16_t mapColorMapValue(const GCountedPtr& configuration, std::int16_t code);
/// mapSettingValue under key 533 (halftones).
std::int16_t mapHalftoneValue(const GCountedPtr& configuration, std::int16_t code);
/// As mapSettingValue, but the associated GStringAttribute's string; empty
/// when there is no translation.
RWCString mapSettingString(const std::uint32_t& key, const GCountedPtr& configuration, std::int16_t code);
