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

    // Numbers; each comment names the regional-settings value and default.
    std::int32_t countryCode() const noexcept { return f_.countryCode_; }                       ///< "iCountry", 1
    std::int32_t currencyDigits() const noexcept { return f_.currencyDigits_; }                 ///< "iCurrDigits", 2
    std::int32_t currencyFormat() const noexcept { return f_.currencyFormat_; }                 ///< "iCurrency", 0
    std::int32_t dateOrder() const noexcept { return f_.dateOrder_; }                           ///< "iDate", 0
    std::int32_t decimalDigits() const noexcept { return f_.decimalDigits_; }                   ///< "iDigits", 2
    std::int32_t leadingZero() const noexcept { return f_.leadingZero_; }                       ///< "iLZero", 1
    std::int32_t measureSystem() const noexcept { return f_.measureSystem_; }                   ///< "iMeasure", 1
    std::int32_t negativeCurrencyFormat() const noexcept { return f_.negativeCurrencyFormat_; } ///< "iNegCurr", 1
    std::int32_t timeFormat() const noexcept { return f_.timeFormat_; }                         ///< "iTime", 0
    std::int32_t timeLeadingZero() const noexcept { return f_.timeLeadingZero_; }               ///< "iTLZero", 0
    /// "Locale", default 409 (decimal, not 0x409).
    std::int32_t localeId() const noexcept { return f_.localeId_; }

    // Texts.
    const RWCString& amSymbol() const noexcept { return f_.amSymbol_; }                 ///< "s1159", "AM"
    const RWCString& pmSymbol() const noexcept { return f_.pmSymbol_; }                 ///< "s2359", "PM"
    const RWCString& countryName() const noexcept { return f_.countryName_; }           ///< "sCountry", "United States"
    const RWCString& currencySymbol() const noexcept { return f_.currencySymbol_; }     ///< "sCurrency", "$"
    const RWCString& dateSeparator() const noexcept { return f_.dateSeparator_; }       ///< "sDate", "/"
    const RWCString& decimalSeparator() const noexcept { return f_.decimalSeparator_; } ///< "sDecimal", "."
    const RWCString& language() const noexcept { return f_.language_; }                 ///< "sLanguage", "ENU"
    const RWCString& listSeparator() const noexcept { return f_.listSeparator_; }       ///< "sList", ","
    /// "sLongDate", "dddd, MMMM dd, yyyy"
    const RWCString& longDateFormat() const noexcept { return f_.longDateFormat_; }
    const RWCString& shortDateFormat() const noexcept { return f_.shortDateFormat_; }     ///< "sShortDate", "M/d/yy"
    const RWCString& thousandSeparator() const noexcept { return f_.thousandSeparator_; } ///< "sThousand", ","
    const RWCString& timeSeparator() const noexcept { return f_.timeSeparator_; }         ///< "sTime", ":"

    /// Each number setter stores the value and returns it.
    std::int32_t setCountryCode(std::int32_t v) noexcept { return f_.countryCode_ = v; }
    std::int32_t setCurrencyDigits(std::int32_t v) noexcept { return f_.currencyDigits_ = v; }
    std::int32_t setCurrencyFormat(std::int32_t v) noexcept { return f_.currencyFormat_ = v; }
    std::int32_t setDateOrder(std::int32_t v) noexcept { return f_.dateOrder_ = v; }
    std::int32_t setDecimalDigits(std::int32_t v) noexcept { return f_.decimalDigits_ = v; }
    std::int32_t setLeadingZero(std::int32_t v) noexcept { return f_.leadingZero_ = v; }
    std::int32_t setMeasureSystem(std::int32_t v) noexcept { return f_.measureSystem_ = v; }
    std::int32_t setNegativeCurrencyFormat(std::int32_t v) noexcept { return f_.negativeCurrencyFormat_ = v; }
    std::int32_t setTimeFormat(std::int32_t v) noexcept { return f_.timeFormat_ = v; }
    std::int32_t setTimeLeadingZero(std::int32_t v) noexcept { return f_.timeLeadingZero_ = v; }
    std::int32_t setLocaleId(std::int32_t v) noexcept { return f_.localeId_ = v; }

    /// Each text setter copies the NUL-terminated text (null gives the empty
    /// text) and returns the stored text.
    const RWCString& setAmSymbol(const char* s) { return f_.amSymbol_ = RWCString(s); }
    const RWCString& setPmSymbol(const char* s) { return f_.pmSymbol_ = RWCString(s); }
    const RWCString& setCountryName(const char* s) { return f_.countryName_ = RWCString(s); }
    const RWCString& setCurrencySymbol(const char* s) { return f_.currencySymbol_ = RWCString(s); }
    const RWCString& setDateSeparator(const char* s) { return f_.dateSeparator_ = RWCString(s); }
    const RWCString& setDecimalSeparator(const char* s) { return f_.decimalSeparator_ = RWCString(s); }
    const RWCString& setLanguage(const char* s) { return f_.language_ = RWCString(s); }
    const RWCString& setListSeparator(const char* s) { return f_.listSeparator_ = RWCString(s); }
    const RWCString& setLongDateFormat(const char* s) { return f_.longDateFormat_ = RWCString(s); }
    const RWCString& setShortDateFormat(const char* s) { return f_.shortDateFormat_ = RWCString(s); }
    const RWCString& setThousandSeparator(const char* s) { return f_.thousandSeparator_ = RWCString(s); }
    const RWCString& setTimeSeparator(const char* s) { return f_.timeSeparator_ = RWCString(s); }

    /// The GObject part + 96 + the total length of the twelve texts.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Stops after a refused version word, leaving every field as it was;
    /// otherwise reads the numbers and then the texts. A source that fails
    /// part way leaves the fields as they were.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;

    /// 1 for the same object; 0 for another class id; otherwise 1 when the
    /// keys are equal, all eleven numbers are equal and all twelve texts are
    /// equal byte for byte (case matters).
    int equalTo(const GObject* other) const override;

private:
    template <typename F, typename Fn> static void forEachNumber(F& fields, Fn fn);
    template <typename F, typename Fn> static void forEachText(F& fields, Fn fn);
    template <typename In> void restoreParts(In& in);
    template <typename Out> void saveParts(Out& out) const;

    /// The 23 values, in stored order, at their defaults.
    struct Fields {
        std::int32_t countryCode_ = 1;
        std::int32_t currencyDigits_ = 2;
        std::int32_t currencyFormat_ = 0;
        std::int32_t dateOrder_ = 0;
        std::int32_t decimalDigits_ = 2;
        std::int32_t leadingZero_ = 1;
        std::int32_t measureSystem_ = 1;
        std::int32_t negativeCurrencyFormat_ = 1;
        std::int32_t timeFormat_ = 0;
        std::int32_t timeLeadingZero_ = 0;
        std::int32_t localeId_ = 409;
        RWCString amSymbol_{"AM"};
        RWCString pmSymbol_{"PM"};
        RWCString countryName_{"United States"};
        RWCString currencySymbol_{"$"};
        RWCString dateSeparator_{"/"};
        RWCString decimalSeparator_{"."};
        RWCString language_{"ENU"};
        RWCString listSeparator_{","};
        RWCString longDateFormat_{"dddd, MMMM dd, yyyy"};
        RWCString shortDateFormat_{"M/d/yy"};
        RWCString thousandSeparator_{","};
        RWCString timeSeparator_{":"};
    };

    Fields f_;
};
