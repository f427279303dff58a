#pragma once
// The PostScript printer-language back-end: the language child (key 101)
// of a printer. A printer installs a copy of it when it is handed one as an
// attribute (its accept calls the peripheral's visitPostScript).
//
// What is here is the back-end object: its identity, copy, stored form,
// the way it plays commands (itself, then its own children) and its
// configuration changes. The job, drawing, text and raster output are added
// to it by overriding the visit operations and the printer-language
// operations; until then it writes nothing of its own.
//
// Stored form (after the GPrinterLanguage part): u32 version (1); i16
// storedWord; u16 pendingWriteError; i32 outputEnabled; u16 xResolution; u16
// yResolution; i32 colorOutput.

#include "GClassRegistration.h"
#include "GPrinterBackEnd.h"

#include <cstdint>
#include <tuple>

class GPostScript : public GPrinterBackEnd<GPostScript> {
    GOBJECT_DECLARE(GPostScript)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// The printer-language default part and the fields' initial values.
    GPostScript();
    /// The printer-language full part, then as the default constructor.
    GPostScript(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                std::int32_t proxyMode);
    /// The printer-language copy (sharing children and states) and the fields.
    GPostScript(const GPostScript& other);
    /// Nothing when `other` is equal; else the printer-language assignment
    /// and the fields.
    GPostScript& operator=(const GPostScript& other);
    ~GPostScript() override;

    // ---- Peripheral ----------------------------------------------------------------

    /// The peripheral's visitPostScript with this back-end; its result.
    std::int16_t accept(GPeripheral* peripheral) override;

    /// Stored word: kept, copied, compared and stored.
    std::int16_t storedWord() const noexcept { return storedWord_; }
    /// First error of the output channel not yet reported.
    std::uint16_t pendingWriteError() const noexcept { return pendingWriteError_; }
    /// Cleared after the first channel error.
    std::int32_t outputEnabled() const noexcept { return outputEnabled_; }
    /// Device dots per inch.
    std::uint16_t xResolution() const noexcept { return xResolution_; }
    std::uint16_t yResolution() const noexcept { return yResolution_; }
    /// 1: colours are sent as RGB; 0: as grey
    std::int32_t colorOutput() const noexcept { return colorOutput_; }

private:
    friend class GPrinterBackEnd<GPostScript>;
    /// The fields of this class's part of the stored form, in stored order.
    auto storedFields() noexcept
    {
        return std::tie(storedWord_, pendingWriteError_, outputEnabled_, xResolution_, yResolution_,
                        colorOutput_);
    }
    auto storedFields() const noexcept
    {
        return std::tie(storedWord_, pendingWriteError_, outputEnabled_, xResolution_, yResolution_,
                        colorOutput_);
    }
    /// The fields equalTo compares after the printer-language parts: storedWord and colorOutput.
    auto comparedFields() const noexcept { return std::tie(storedWord_, colorOutput_); }

    std::int16_t storedWord_ = 1;
    std::uint16_t pendingWriteError_ = 0;
    std::int32_t outputEnabled_ = 1;
    std::uint16_t xResolution_ = 0;
    std::uint16_t yResolution_ = 0;
    std::int32_t colorOutput_ = 0;
};
