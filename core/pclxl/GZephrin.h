#pragma once
// The PCL XL printer-language back-end: the language child (key 101)
// of a printer. A printer installs a copy of it when it is handed one as an
// attribute (its accept calls the peripheral's visitZephrin).
//
// What is here is the back-end object: its identity, copy, stored form,
// the way it plays commands (itself, then its own children) and its
// configuration changes. The job, drawing, text and raster output are added
// to it by overriding the visit operations and the printer-language
// operations; until then it writes nothing of its own.
//
// Stored form (after the GPrinterLanguage part): u32 version (1); i16
// storedWord; u16 pendingResult; i32 outputEnabled; u16 xResolution; u16
// yResolution; i32 colorOutput.

#include "GClassRegistration.h"
#include "GPrinterBackEnd.h"

#include <cstdint>
#include <tuple>

class GZephrin : public GPrinterBackEnd<GZephrin> {
    GOBJECT_DECLARE(GZephrin)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// The printer-language default part and the fields' initial values.
    GZephrin();
    /// The printer-language full part, then as the default constructor.
    GZephrin(const RWCString& name, GState* defaultState, GConfiguration* configuration,
             const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
             std::int32_t proxyMode);
    /// The printer-language copy (sharing children and states) and the fields.
    GZephrin(const GZephrin& other);
    /// Nothing when `other` is equal; else the printer-language assignment
    /// and the fields.
    GZephrin& operator=(const GZephrin& other);
    ~GZephrin() override;

    // ---- Peripheral ----------------------------------------------------------------

    /// The peripheral's visitZephrin with this back-end; its result.
    std::int16_t accept(GPeripheral* peripheral) override;

    // ---- Printer-language operations -------------------------------------------
    /// This language's own raster-operation table, indexed by (mix mode - 1) AND 15.
    std::int16_t ropFromMixMode(std::int16_t mixMode) override;
    /// 1 when the selection string contains "!".
    std::int32_t acceptsFontSelection(const RWCString& text) override;

    /// Stored word: kept, copied, compared and stored.
    std::int16_t storedWord() const noexcept { return storedWord_; }
    /// First failure code of the output channel not yet reported.
    std::uint16_t pendingResult() const noexcept { return pendingResult_; }
    /// 0 after a failed channel write: no further bytes go out
    std::int32_t outputEnabled() const noexcept { return outputEnabled_; }
    /// Device resolution of the job, dots per inch.
    std::uint16_t xResolution() const noexcept { return xResolution_; }
    std::uint16_t yResolution() const noexcept { return yResolution_; }
    /// 1 when colours go out as RGB, 0 for grey levels
    std::int32_t colorOutput() const noexcept { return colorOutput_; }

private:
    friend class GPrinterBackEnd<GZephrin>;
    /// The fields of this class's part of the stored form, in stored order.
    auto storedFields() noexcept
    {
        return std::tie(storedWord_, pendingResult_, outputEnabled_, xResolution_, yResolution_,
                        colorOutput_);
    }
    auto storedFields() const noexcept
    {
        return std::tie(storedWord_, pendingResult_, outputEnabled_, xResolution_, yResolution_,
                        colorOutput_);
    }
    /// The fields equalTo compares after the printer-language parts: storedWord and colorOutput.
    auto comparedFields() const noexcept { return std::tie(storedWord_, colorOutput_); }

    std::int16_t storedWord_ = 1;
    std::uint16_t pendingResult_ = 0;
    std::int32_t outputEnabled_ = 1;
    std::uint16_t xResolution_ = 0;
    std::uint16_t yResolution_ = 0;
    std::int32_t colorOutput_ = 0;
};
