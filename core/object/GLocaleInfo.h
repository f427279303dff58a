#pragma once
// The user's regional settings: eleven numbers and twelve texts, one for
// each value of the regional-settings section ("Intl") of the user's
// profile. The platform services build it (createLocaleInfo) from that
// section, with the defaults below as fallbacks; the core reads the country
// code to choose the default paper size. No value is validated: any number
// and any text is stored unchanged.
//
// Stored form: the GObject part, u32 version (1), the eleven numbers in the
// order of the getters below (s32 each), then the twelve texts in that
// order (u32 length, then the bytes, each).

#include "GClassRegistration.h"
#include "GObject.h"
#include "RWCString.h"

#include <cstdint>

class GLocaleInfo : public GObject {
    GOBJECT_DECLARE(GLocaleInfo)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, a fresh serial, every field at its default.
    GLocaleInfo();
    /// The given key, a fresh serial, every field at its default.
    explicit GLocaleInfo(const std::uint32_t& key);
    /// Copies key, serial and every field.
    GLocaleInfo(const GLocaleInfo& other);
    /// The same, unless `other` is this object.
    GLocaleInfo& operator=(const GLocaleInfo& other);
    ~GLocaleInfo() override;

    // Getters. Each field mirrors one regional-settings value:
    //   field                   value          default
    //   countryCode             "iCountry"     1
    //   currencyDigits          "iCurrDigits"  2
    //   currencyFormat          "iCurrency"    0
    //   dateOrder               "iDate"        0
    //   decimalDigits           "iDigits"      2
    //   leadingZero             "iLZero"       1
    //   measureSystem           "iMeasure"     1
    //   negativeCurrencyFormat  "iNegCurr"     1
    //   timeFormat              "iTime"        0
    //   timeLeadingZero         "iTLZero"      0
    //   localeId                "Locale"       409 (decimal, not 0x409)
    //   amSymbol                "s1159"        "AM"
    //   pmSymbol                "s2359"        "PM"
    //   countryName             "sCountry"     "United States"
    //   currencySymbol          "sCurrency"    "$"
    //   dateSeparator           "sDate"        "/"
    //   decimalSeparator        "sDecimal"     "."
    //   language                "sLanguage"    "ENU"
    //   listSeparator           "sList"        ","
    //   longDateFormat          "sLongDate"    "dddd, MMMM dd, yyyy"
    //   shortDateFormat         "sShortDate"   "M/d/yy"
    //   thousandSeparator       "sThousand"    ","
    //   timeSeparator           "sTime"        ":"
    std::int32_t countryCode() const noexcept { return f_.countryCode; }
    std::int32_t currencyDigits() const noexcept { return f_.currencyDigits; }
    std::int32_t currencyFormat() const noexcept { return f_.currencyFormat; }
    std::int32_t dateOrder() const noexcept { return f_.dateOrder; }
    std::int32_t decimalDigits() const noexcept { return f_.decimalDigits; }
    std::int32_t leadingZero() const noexcept { return f_.leadingZero; }
    std::int32_t measureSystem() const noexcept { return f_.measureSystem; }
    std::int32_t negativeCurrencyFormat() const noexcept { return f_.negativeCurrencyFormat; }
    std::int32_t timeFormat() const noexcept { return f_.timeFormat; }
    std::int32_t timeLeadingZero() const noexcept { return f_.timeLeadingZero; }
    std::int32_t localeId() const noexcept { return f_.localeId; }
    const RWCString& amSymbol() const noexcept { return f_.amSymbol; }
    const RWCString& pmSymbol() const noexcept { return f_.pmSymbol; }
    const RWCString& countryName() const noexcept { return f_.countryName; }
    const RWCString& currencySymbol() const noexcept { return f_.currencySymbol; }
    const RWCString& dateSeparator() const noexcept { return f_.dateSeparator; }
    const RWCString& decimalSeparator() const noexcept { return f_.decimalSeparator; }
    const RWCString& language() const noexcept { return f_.language; }
    const RWCString& listSeparator() const noexcept { return f_.listSeparator; }
    const RWCString& longDateFormat() const noexcept { return f_.longDateFormat; }
    const RWCString& shortDateFormat() const noexcept { return f_.shortDateFormat; }
    const RWCString& thousandSeparator() const noexcept { return f_.thousandSeparator; }
    const RWCString& timeSeparator() const noexcept { return f_.timeSeparator; }

    /// Each number setter stores the value and returns it.
    std::int32_t setCountryCode(std::int32_t v) noexcept { return f_.countryCode = v; }
    std::int32_t setCurrencyDigits(std::int32_t v) noexcept { return f_.currencyDigits = v; }
    std::int32_t setCurrencyFormat(std::int32_t v) noexcept { return f_.currencyFormat = v; }
    std::int32_t setDateOrder(std::int32_t v) noexcept { return f_.dateOrder = v; }
    std::int32_t setDecimalDigits(std::int32_t v) noexcept { return f_.decimalDigits = v; }
    std::int32_t setLeadingZero(std::int32_t v) noexcept { return f_.leadingZero = v; }
    std::int32_t setMeasureSystem(std::int32_t v) noexcept { return f_.measureSystem = v; }
    std::int32_t setNegativeCurrencyFormat(std::int32_t v) noexcept { return f_.negativeCurrencyFormat = v; }
    std::int32_t setTimeFormat(std::int32_t v) noexcept { return f_.timeFormat = v; }
    std::int32_t setTimeLeadingZero(std::int32_t v) noexcept { return f_.timeLeadingZero = v; }
    std::int32_t setLocaleId(std::int32_t v) noexcept { return f_.localeId = v; }

    /// Each text setter copies the NUL-terminated text (null gives the empty
    /// text) and returns the stored text.
    const RWCString& setAmSymbol(const char* s) { return f_.amSymbol = RWCString(s); }
    const RWCString& setPmSymbol(const char* s) { return f_.pmSymbol = RWCString(s); }
    const RWCString& setCountryName(const char* s) { return f_.countryName = RWCString(s); }
    const RWCString& setCurrencySymbol(const char* s) { return f_.currencySymbol = RWCString(s); }
    const RWCString& setDateSeparator(const char* s) { return f_.dateSeparator = RWCString(s); }
    const RWCString& setDecimalSeparator(const char* s) { return f_.decimalSeparator = RWCString(s); }
    const RWCString& setLanguage(const char* s) { return f_.language = RWCString(s); }
    const RWCString& setListSeparator(const char* s) { return f_.listSeparator = RWCString(s); }
    const RWCString& setLongDateFormat(const char* s) { return f_.longDateFormat = RWCString(s); }
    const RWCString& setShortDateFormat(const char* s) { return f_.shortDateFormat = RWCString(s); }
    const RWCString& setThousandSeparator(const char* s) { return f_.thousandSeparator = RWCString(s); }
    const RWCString& setTimeSeparator(const char* s) { return f_.timeSeparator = RWCString(s); }

    /// The GObject part + 96 + the total length of the twelve texts.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word, leaving every field as it was;
    /// otherwise reads the numbers and then the texts. A source that fails
    /// part way leaves the fields as they were.
    GSTORED_FORM

    /// 1 for the same object; 0 for another class id; otherwise 1 when the
    /// keys are equal, all eleven numbers are equal and all twelve texts are
    /// equal byte for byte (case matters).
    int equalTo(const GObject* other) const override;

private:
    template <typename F, typename Fn> static void forEachNumber(F& fields, Fn fn);
    template <typename F, typename Fn> static void forEachText(F& fields, Fn fn);

    /// The 23 values, in stored order, at their defaults.
    struct Fields {
        std::int32_t countryCode = 1;
        std::int32_t currencyDigits = 2;
        std::int32_t currencyFormat = 0;
        std::int32_t dateOrder = 0;
        std::int32_t decimalDigits = 2;
        std::int32_t leadingZero = 1;
        std::int32_t measureSystem = 1;
        std::int32_t negativeCurrencyFormat = 1;
        std::int32_t timeFormat = 0;
        std::int32_t timeLeadingZero = 0;
        std::int32_t localeId = 409;
        RWCString amSymbol{"AM"};
        RWCString pmSymbol{"PM"};
        RWCString countryName{"United States"};
        RWCString currencySymbol{"$"};
        RWCString dateSeparator{"/"};
        RWCString decimalSeparator{"."};
        RWCString language{"ENU"};
        RWCString listSeparator{","};
        RWCString longDateFormat{"dddd, MMMM dd, yyyy"};
        RWCString shortDateFormat{"M/d/yy"};
        RWCString thousandSeparator{","};
        RWCString timeSeparator{":"};
    };

    Fields f_;
};
