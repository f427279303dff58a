#pragma once
// The page filter that draws a watermark text over every page of a job, or
// over its first page only. At the document start it reads the selected
// watermark definition (an attribute composite under key 379 of the
// document state) into a GWatermarkDescription; at the end of each page
// that gets a watermark it asks the render session for a command drawing
// it (beginWatermark, renderWatermark, endWatermark) and puts that command
// just before the page end, so the watermark lies over the page content.
// The render session of the core draws nothing; the rendering module
// supplies the drawing.
//
// Definition keys: 381 must be 0; 382 mode (0 every page, 1 first page,
// anything else none); 385 text; 386 face name; 387 character set; 388
// style bits (1 bold, 2 italic, 4 underline, 8 strike-out); 390 point size;
// 392 character width; 393 angle mode; 394 angle; 396, 397 passed on;
// 398-400 red, green, blue; 403 shade. A missing value counts as 0 and a
// missing string as empty. A page whose state has no medium (key 259) gets
// no watermark.
//
// Stored form: the peripheral's, then u32 version (1). Nothing of a job is
// stored; a restored filter is idle until the next document start.

#include "GClassRegistration.h"
#include "GCommandRef.h"
#include "GPeripheral.h"
#include "GWatermarkDescription.h"

#include <cstdint>
#include <memory>

class GAttributeComposite;
class GBitmap;
class GMedia;
class GRenderSession;

class GWatermarkFilter : public GPeripheral {
    GOBJECT_DECLARE(GWatermarkFilter)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// Filter modes.
    enum : std::int32_t { off = 0, firstPageOnly = 1, everyPage = 2 };

    /// The peripheral's default part; idle.
    GWatermarkFilter();
    /// The peripheral's full part with add-on list key 0, proxy kind 6 and
    /// proxy mode 2; idle. Adopts the state and configuration.
    GWatermarkFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                     const std::uint32_t& key);
    /// The peripheral part; the filter's own fields start idle.
    GWatermarkFilter(const GWatermarkFilter& other);
    GWatermarkFilter& operator=(const GWatermarkFilter&) = delete;
    /// Deletes the graphic and the kept media.
    ~GWatermarkFilter() override;

    // ---- Collectable protocol ------------------------------------------------

    /// The peripheral's + 4.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 stops after the peripheral part; with 1
    /// the filter is idle afterwards.
    GSTORED_FORM

    // ---- Peripheral ------------------------------------------------------------

    /// Document start, end and manual-duplex first half go to the visits
    /// below (a non-zero answer becomes a GErrorCommand); a job abort
    /// releases the rendering; page starts and page composites count pages
    /// and keep the page's medium; a watermarked page end comes out as a
    /// new GCommandComposite [watermark, page end]. Anything else passes.
    GCommandRef dispatch(GCommandRef& command) override;
    /// Nothing: the filter keeps no copy of the commands' states.
    void mergeState(GAttribute* state) override;
    void applyStateChanges(const std::uint32_t& key) override;
    /// 1; the scale is (1.0, 1.0) for every request; no effect flags.
    int canReportPageScale() const override;
    GScaleFactors pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                            std::uint32_t pageNumber, std::uint32_t* word) override;
    std::uint32_t effectFlags() const override;

    /// Starts a job: reads the definition of the command's state with the
    /// command's render session; deactivates the filter when the mode is
    /// off. 0.
    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    /// Release the rendering and the kept media; 0.
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitJobAbort(GJobAbort* command) override;
    /// 0.
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;

    // ---- Own operations ----------------------------------------------------------

    /// Turns (red, green, blue) into the lightened colour for `shade`: the
    /// non-zero components become 255 and the others the shade (232 for a
    /// shade of 255); a colour with all three or none non-zero becomes grey
    /// (shade, shade, shade).
    virtual void lightenColor(std::int32_t shade, std::int32_t& red, std::int32_t& green, std::int32_t& blue);
    /// Reads the mode from `definition` (null allowed) and, when it is on and
    /// key 381 is 0, the settings. Deletes a held graphic first. 0 without a
    /// session or with the mode off, else readSettings' answer.
    virtual std::int32_t readMode(GAttributeComposite* definition);
    /// Asks the render session for the watermark of the current medium
    /// (beginWatermark when no handle is held, renderWatermark, endWatermark);
    /// the command, if any, is held as the graphic.
    virtual void buildGraphic();
    /// Deletes the graphic and, once settings were read, ends the handle.
    virtual void releaseRendering();
    /// releaseRendering, then deletes the kept media.
    virtual void clearGraphic();
    /// Fills the description from `definition`; 1.
    virtual std::int32_t readSettings(GAttributeComposite* definition);

    /// A new 16 x 16 one-bit pattern (owned by the caller) that dithers
    /// `color` against white: a pixel is 0 (the colour's pure components)
    /// where the threshold table is at most 255 - the smallest component,
    /// else 1 (white).
    static GBitmap* ditherPattern(const GRGBColor& color);

    // ---- Fields, for the rendering side and tests -------------------------------

    GRenderSession* session() const noexcept { return session_; }
    std::int32_t pageCount() const noexcept { return pageCount_; }
    std::int32_t mode() const noexcept { return mode_; }
    std::int32_t settingsRead() const noexcept { return settingsRead_; }
    const GWatermarkDescription& description() const noexcept { return description_; }
    std::uint32_t renderHandle() const noexcept { return renderHandle_; }
    std::uint32_t renderValue() const noexcept { return renderValue_; }
    /// The graphic held for the page being ended (owned by the filter), or null.
    GCommand* graphic() const noexcept { return graphic_.get(); }
    const GMedia* currentMedium() const noexcept { return currentMedium_.get(); }

private:
    void resetJob();
    bool pageGetsWatermark() const noexcept;
    void pageStarted(GCommand* command);
    GCommandRef pageEnded(GCommandRef& command);

    GRenderSession* session_ = nullptr;
    std::int32_t pageCount_ = 0;
    std::int32_t mode_ = off;
    std::int32_t settingsRead_ = 0;
    GCommandRef graphic_;
    std::unique_ptr<GMedia> currentMedium_;
    std::unique_ptr<GMedia> pageMedium_;
    GWatermarkDescription description_;
    std::uint32_t renderHandle_ = 0;
    std::uint32_t renderValue_ = 0;
};
