#pragma once
// The PostScript printer-language back-end: the language child (key 101)
// of a printer. A printer installs a copy of it when it is handed one as an
// attribute (its accept calls the peripheral's visitPostScript).
//
// It reads the job's settings at document and page start into its writer
// (PSLIB), writes the job structure (header at the first page, page header
// and trailer, document trailer), switches between its own drawing mode and
// raw pass-through, and hands the writer's bytes to the output channel.
// Output errors are kept and reported once, by the next visit.
//
// Stored form (after the GPrinterLanguage part): u32 version (1); i16
// storedWord; u16 pendingWriteError; i32 outputEnabled; u16 xResolution; u16
// yResolution; i32 colorOutput.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GPrinterBackEnd.h"
#include "PSLIB.h"

#include <cstdint>
#include <memory>
#include <tuple>

class GMedia;

class GPostScript : public GPrinterBackEnd<GPostScript>, public PSLIBCallback {
    GOBJECT_DECLARE(GPostScript)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Output modes.
    enum : std::int32_t { idleMode = 0, drawingMode = 1, rawMode = 2 };
    /// Settings and state keys the back-end reads.
    static constexpr std::uint32_t documentStateKey = 246;
    static constexpr std::uint32_t pageStateKey = 256;
    static constexpr std::uint32_t graphicStateKey = 244;
    /// Channel byte count from which the status is asked only every this many bytes.
    static constexpr std::uint32_t statusInterval = 100000;

    /// The printer-language default part and the fields' initial values.
    GPostScript();
    /// The printer-language full part, then as the default constructor.
    GPostScript(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                std::int32_t proxyMode);
    /// The printer-language copy (sharing children and states), a writer of
    /// its own and the copied fields; no job state.
    GPostScript(const GPostScript& other);
    /// Nothing when `other` is equal; else the printer-language assignment,
    /// a fresh writer and the copied fields.
    GPostScript& operator=(const GPostScript& other);
    ~GPostScript() override;

    // ---- Peripheral ----------------------------------------------------------------

    /// The peripheral's visitPostScript with this back-end; its result.
    std::int16_t accept(GPeripheral* peripheral) override;
    /// The composite's reset, the writer's reset and no job mode.
    void reset() override;

    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    std::int16_t visitPageStart(GPageStart* command) override;
    std::int16_t visitPageEnd(GPageEnd* command) override;
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitJobAbort(GJobAbort* command) override;
    std::int16_t visitPassThroughCommand(GPassThroughCommand* command) override;

    // ---- Back-end operations ---------------------------------------------------

    /// Moves between idle (0), drawing (1) and raw (2) output; 0.
    virtual std::int16_t switchMode(std::int32_t mode);
    /// The pending write error, cleared.
    std::uint16_t takeWriteError() noexcept;
    /// Gives the name of the main procset; 1.
    std::int32_t mainProcSetName(RWCString& name) const;

    // ---- Writer callback -----------------------------------------------------------

    GDitherMatrix* ditherMatrix() override;
    std::int32_t writeOutput(const std::uint8_t* bytes, std::uint32_t count) override;

    // ---- Fields ----------------------------------------------------------------------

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
    std::int32_t outputMode() const noexcept { return outputMode_; }
    std::int32_t applicationPostScriptMode() const noexcept { return appMode_; }
    std::int32_t pageCounter() const noexcept { return pageCounter_; }
    std::int16_t trueTypeDownloadMode() const noexcept { return trueTypeMode_; }
    std::int16_t deviceFontRestriction() const noexcept { return deviceFontRestriction_; }
    std::int32_t patternScaling() const noexcept { return patternScaling_; }
    std::int32_t enhancement() const noexcept { return enhancement_; }
    std::int16_t finalStage() const noexcept { return finalStage_; }
    PSLIB& writer() noexcept { return *writer_; }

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
    /// The fields equalTo compares after the printer-language parts.
    auto comparedFields() const noexcept { return std::tie(storedWord_, colorOutput_, currentX_, currentY_); }

    /// What the copy constructor and the assignment take from `other`.
    void copyFields(const GPostScript& other);
    /// The job fields back to their values between jobs.
    void clearJobState();
    /// The value of a setting of the document (or page) state, when present.
    static bool settingOf(GObject* state, std::uint32_t key, std::int16_t& value);
    /// The Type 3 and Type 42 procedures before raw data, once per job.
    void insertFontProcedures(bool withEncodings);
    void readMedium(GObject* pageState, std::int16_t& width, std::int16_t& height);
    void chooseColorSetup(GObject* documentState);

    std::unique_ptr<PSLIB> writer_;
    std::int16_t storedWord_ = 1;
    GCountedPtr currentMedium_;
    std::uint16_t pendingWriteError_ = 0;
    std::int32_t outputEnabled_ = 1;
    std::uint16_t xResolution_ = 0;
    std::uint16_t yResolution_ = 0;
    std::int32_t colorOutput_ = 0;
    std::int32_t patternScaling_ = 1;
    std::int32_t enhancement_ = 0;
    std::int16_t finalStage_ = 3;
    GCountedPtr ditherMatrix_;
    std::int32_t firstPagePending_ = 0;
    std::int32_t pageCounter_ = 0;
    std::int32_t isolateRawData_ = 0;
    std::int32_t outputMode_ = idleMode;
    std::int32_t coordinateSwitching_ = 0;
    std::int16_t currentX_ = 0;
    std::int16_t currentY_ = 0;
    std::int16_t lastPaperSource_ = 0;
    RWCString lastMediaType_;
    std::uint32_t statusByteCount_ = 0;
    std::int32_t type3Sent_ = 0;
    std::int32_t type42Sent_ = 0;
    std::int16_t deviceFontRestriction_ = 2;
    std::int16_t trueTypeMode_ = 3;
    std::int32_t appMode_ = 0;
};
