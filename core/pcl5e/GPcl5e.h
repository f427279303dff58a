#pragma once
// The PCL 5e printer-language back-end: the language child (key 101)
// of a printer. A printer installs a copy of it when it is handed one as an
// attribute (its accept calls the peripheral's visitPcl5e).
//
// What is here is the back-end object: its identity, copy, stored form,
// the way it plays commands (itself, then its own children) and its
// configuration changes. The job, drawing, text and raster output are added
// to it by overriding the visit operations and the printer-language
// operations; until then it writes nothing of its own.
//
// Stored form (after the GPrinterLanguage part): u32 version (1); i16
// currentPatternId; u16 outputError; i32 outputUsable; u16 xResolution; u16
// yResolution; i32 colorMode; i32 colorCapability.

#include "GClassRegistration.h"
#include "GPrinterBackEnd.h"

#include <cstdint>
#include <tuple>

class GPcl5e : public GPrinterBackEnd<GPcl5e> {
    GOBJECT_DECLARE(GPcl5e)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// The printer-language default part and the fields' initial values.
    GPcl5e();
    /// The printer-language full part, then as the default constructor.
    GPcl5e(const RWCString& name, GState* defaultState, GConfiguration* configuration,
           const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
           std::int32_t proxyMode);
    /// The printer-language copy (sharing children and states) and the fields.
    GPcl5e(const GPcl5e& other);
    /// Nothing when `other` is equal; else the printer-language assignment
    /// and the fields.
    GPcl5e& operator=(const GPcl5e& other);
    ~GPcl5e() override;

    // ---- Peripheral ----------------------------------------------------------------

    /// The peripheral's visitPcl5e with this back-end; its result.
    std::int16_t accept(GPeripheral* peripheral) override;

    // ---- Printer-language operations -------------------------------------------
    /// 1 when the selection string contains ESC.
    std::int32_t acceptsFontSelection(const RWCString& text) override;

    /// Id of the last pattern made current.
    std::int16_t currentPatternId() const noexcept { return currentPatternId_; }
    /// First write status of the output channel not yet reported.
    std::uint16_t outputError() const noexcept { return outputError_; }
    /// Cleared after a failed write: later flushes write nothing.
    std::int32_t outputUsable() const noexcept { return outputUsable_; }
    /// Device resolution of the job, dots per inch.
    std::uint16_t xResolution() const noexcept { return xResolution_; }
    std::uint16_t yResolution() const noexcept { return yResolution_; }
    /// 0 grey levels, 1 colour, 2 black and white
    std::int32_t colorMode() const noexcept { return colorMode_; }
    /// The colour capability of the job's printer.
    std::int32_t colorCapability() const noexcept { return colorCapability_; }

private:
    friend class GPrinterBackEnd<GPcl5e>;
    /// The fields of this class's part of the stored form, in stored order.
    auto storedFields() noexcept
    {
        return std::tie(currentPatternId_, outputError_, outputUsable_, xResolution_, yResolution_,
                        colorMode_, colorCapability_);
    }
    auto storedFields() const noexcept
    {
        return std::tie(currentPatternId_, outputError_, outputUsable_, xResolution_, yResolution_,
                        colorMode_, colorCapability_);
    }
    /// The fields equalTo compares after the printer-language parts: currentPatternId, colorMode and
    /// colorCapability.
    auto comparedFields() const noexcept { return std::tie(currentPatternId_, colorMode_, colorCapability_); }

    std::int16_t currentPatternId_ = 1;
    std::uint16_t outputError_ = 0;
    std::int32_t outputUsable_ = 1;
    std::uint16_t xResolution_ = 600;
    std::uint16_t yResolution_ = 600;
    std::int32_t colorMode_ = 2;
    std::int32_t colorCapability_ = 2;
};
