#pragma once
// The small drawing of one printed sheet that the document pages show: the
// sheet at its orientation, the document pages laid out on it, simulated
// content, the watermark, page numbers, marks and a caption with the paper
// size. Clicking the sheet turns the orientation; clicking the caption
// switches the units of the paper-size text.
//
// The source reads every setting the drawing needs; the control caches
// them at each load and draws with GDI into its owner-drawn item. Every
// formula works in integers in the order written, dividing toward zero.

#include "GOptionBinding.h"
#include "GOptionControl.h"

#include "RWWString.h"

#include "winshim/gdi.h"
#include "winshim/records.h"
#include "winshim/user.h"

#include <cstdint>
#include <vector>

class GDuplexBinding;
class GObject;
class GOrientationBinding;
class GPaperSizeBinding;
class GWatermarkBinding;
struct HCURSOR__;
struct HDC__;

/// Width and height in dots at the device resolution.
struct GPreviewSize {
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::int32_t smaller() const noexcept { return width < height ? width : height; }
    std::int32_t larger() const noexcept { return width < height ? height : width; }
};

/// The watermark as the preview draws it.
struct GPreviewWatermark {
    RWWString text;
    RWWString face;              ///< as a LOGFONTW takes it (cut to 31 characters when drawn)
    std::uint8_t charset = 1;    ///< LOGFONT charset
    std::int16_t size = 0;       ///< points
    std::int16_t style = 0;      ///< 0 plain, 1 bold, 2 italic, 3 bold italic
    std::uint32_t colour = 0;    ///< the shaded COLORREF
    std::int32_t angle = 0;      ///< degrees, counter-clockwise
};

class GLayoutPreviewSource : public GOptionBinding {
public:
    /// The output accessory whose bin 4 is separated by a line.
    static constexpr const char* mailboxAccessory = "TRV-60";

    explicit GLayoutPreviewSource(GSettingsSession& session);
    ~GLayoutPreviewSource() override;

    /// Always 0: the preview is shown and enabled.
    std::int16_t state() override { return 0; }
    /// Whether any setting the drawing shows changed in the current change.
    virtual bool isChanged();

    // ---- Sizes (dots at the device resolution, current orientation) ---------------------

    /// Takes the device resolution again (at the control's initialisation).
    void refreshResolution();
    std::int16_t resolution() const noexcept { return resolution_; }
    /// Paper 260.
    GPreviewSize documentPaperSize();
    /// Empty when the printer has no medium for the paper.
    GPreviewSize paperSize(std::int16_t paperId);
    /// Paper 272.
    GPreviewSize outputPaperSize();
    /// Two pages of paper 1 side by side: (h, 2w) when w < h, else (2h, w).
    GPreviewSize bookletReferenceSize();
    /// The smaller of 323 and 324 in group 249 (0 when absent).
    std::int16_t smallerResolution();

    // ---- The settings the drawing reads ---------------------------------------------------
    // Each reads the document settings when called; a flag is an attribute
    // equal to 1. Pages per sheet, borders and order live in group 329.

    std::int16_t orientation();
    std::int16_t pagesPerSheet();
    bool borders();
    bool greyscale();
    bool lighten();
    bool negative();
    bool mirror();
    bool stapling();
    bool binder();
    bool watermarkFirstPageOnly();
    bool scaleOntoOutputPaper();
    bool fitToOutputPaper();
    bool envelope();
    /// 1 long edge, 2 short edge, 0 off or without a duplex unit.
    std::int16_t duplex();
    std::int16_t scalePercent();
    std::int16_t pageOrder();
    /// Attribute 279.
    std::int16_t bookletMode();
    /// Paper 280 while a booklet is on, else 0.
    std::int16_t bookletPaperId();
    bool mailboxSeparator();
    /// The paper-size text of the paper the sheet shows.
    void caption(RWWString& text);
    /// The watermark when one is drawn (a name is selected, or a typed text
    /// other than the no-watermark text is being edited); false when none.
    /// Unless a definition is being edited the shared edit buffer is first
    /// reloaded from the selection, which fills an empty list with the
    /// defaults and clears an unknown selection.
    bool watermark(GPreviewWatermark& out);

    // ---- Actions ---------------------------------------------------------------------------

    /// Portrait (0, 180) becomes 90, anything else 0; the two-sided edge follows.
    void toggleOrientation();
    void toggleUnits();

    // ---- Watermark value tables ----------------------------------------------------------

    /// 11062 bold 1, 11063 italic 2, 11064 bold italic 3, else 0.
    static std::int16_t styleFromString(std::uint16_t stringId) noexcept;
    /// The shade level of a shade string id (224 for an unknown one).
    static std::int16_t shadeFromString(std::uint16_t stringId) noexcept;
    /// The base colour of a colour string id (white for an unknown one).
    static std::uint32_t colourFromString(std::uint16_t stringId) noexcept;
    /// The base colour lightened to shade level `level`.
    static std::uint32_t shadedColour(std::int16_t level, std::uint32_t base) noexcept;
    /// Degrees of the page diagonal (atan(height / width)), truncated; 0
    /// without a positive width. The angle of watermark angle mode 1.
    static std::int32_t diagonalAngle(const GPreviewSize& paper) noexcept;

    GDuplexBinding& duplexBinding() const noexcept { return *duplex_; }
    GOrientationBinding& orientationBinding() const noexcept { return *orientation_; }
    GWatermarkBinding& watermarkBinding() const noexcept { return *watermark_; }

    /// Finds the settings the drawing reads in one walk of the document
    /// settings; until endReads, settingValue answers those keys from it.
    /// Nothing may add or remove settings in between.
    void beginReads();
    void endReads() noexcept;
    /// GOptionBinding's, answered from beginReads' walk for the keys it read.
    std::int16_t settingValue(std::uint32_t key) const;

private:
    bool flag(std::uint32_t key);

    /// What beginReads found for each key it reads; empty outside the reads.
    std::vector<GObject*> reads_;
    GDuplexBinding* duplex_;
    GOrientationBinding* orientation_;
    GPaperSizeBinding* paperSize_;
    GWatermarkBinding* watermark_;
    std::int16_t resolution_ = 0;
};

/// The grid of pages on a sheet.
struct GPreviewGrid {
    std::int32_t rows = 1;
    std::int32_t columns = 1;
    std::int32_t aspect = 0; ///< width or height x 100 over the other
};

/// The cells of the grid.
struct GPreviewCells {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t horizontalSpace = 0;
    std::int32_t verticalSpace = 0;
};

class GLayoutPreviewControl : public GOptionControl {
public:
    static constexpr std::uint16_t handCursor = 11270;
    static constexpr std::uint16_t duplexMarkFirst = 11260;
    static constexpr std::uint16_t duplexMarkMask = 11264;
    /// Items smaller than this draw only their background.
    static constexpr std::int32_t smallestItem = 16;

    /// Adopts `source`.
    GLayoutPreviewControl(GLayoutPreviewSource* source, const GControlTableEntry* table);
    ~GLayoutPreviewControl() override;

    /// Takes the resolution and the booklet reference size; forgets the
    /// click targets.
    void init() override;
    /// Caches the settings (every load, whatever `force`).
    void load(bool force) override;
    /// The preview stores nothing.
    void store() override {}
    /// Loads and invalidates the item when forced or a shown setting changed.
    void refresh(bool force) override;
    void updateState() override;
    /// WM_DRAWITEM (ODA_DRAWENTIRE) paints; WM_SETCURSOR shows the hand over
    /// the sheet and the caption; WM_COMMAND (code 0) on the sheet turns the
    /// orientation, on the caption switches the units, and answers 1 then.
    /// Without the right to change settings (access bit 0) nothing is clicked.
    /// WM_CONTEXTMENU is consumed (1).
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    /// The corner staple mark; drawn when stapling is on.
    virtual void drawStaples(HDC__* dc);
    /// Nothing in the base; drawn for the mailbox's bin 4.
    virtual void drawSeparator(HDC__* dc);
    /// The corner mark of the binding finisher; drawn when it is on.
    virtual void drawBinderMark(HDC__* dc);

    GLayoutPreviewSource& source() const noexcept { return *static_cast<GLayoutPreviewSource*>(binding()); }
    /// Device rectangles of the item; empty before the first paint.
    const RECT& sheetHotRect() const noexcept { return sheetHot_; }
    const RECT& captionHotRect() const noexcept { return captionHot_; }
    /// Logical rectangles of the last paint.
    const RECT& sheetRect() const noexcept { return sheet_; }
    std::int32_t extent() const noexcept { return extent_; }

    // ---- The formulas, for tests ---------------------------------------------------------

    /// Negative turns x into 255 - x, then lighten x into the low byte of
    /// (x - 255) / 2 - 1.
    static std::uint32_t filterColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool negative,
                                      bool lighten) noexcept;
    /// X = m (D / (m - 15) + 1); 0 for m under 16.
    static std::int32_t drawingExtent(std::int32_t m, std::int32_t d) noexcept;
    /// Rows, columns and aspect of N pages on an area W x H.
    static GPreviewGrid grid(std::int32_t pages, bool landscape, std::int32_t width, std::int32_t height) noexcept;
    /// Cell size and spacing of the grid on W x H with gap g (before the
    /// one-page and booklet cases); all 0 when the aspect is 0.
    static GPreviewCells cells(const GPreviewGrid& grid, std::int32_t width, std::int32_t height,
                               std::int32_t gap) noexcept;
    /// Where a text w x t long turned by `angle` degrees starts so that it is
    /// centred on (cx, cy).
    static POINT watermarkStart(std::int32_t cx, std::int32_t cy, std::int32_t w, std::int32_t t,
                                std::int32_t angle) noexcept;

protected:
    /// The settings cached at the last load.
    struct Settings {
        std::int16_t orientation = 0;
        std::int16_t pagesPerSheet = 1;
        bool borders = false;
        bool greyscale = false;
        bool lighten = false;
        bool negative = false;
        bool mirror = false;
        bool stapling = false;
        bool binder = false;
        bool firstPageOnly = false;
        bool scaleOnto = false;
        bool fit = false;
        bool envelope = false;
        std::int16_t duplex = 0;
        std::int16_t scalePercent = 100;
        std::int16_t pageOrder = 0;
        std::int16_t bookletMode = 0;
    };

    const Settings& settings() const noexcept { return settings_; }
    std::int16_t resolution() const noexcept { return resolution_; }
    std::int16_t bookletPaper() const noexcept { return bookletPaper_; }
    const GPreviewSize& documentPaper() const noexcept { return documentPaper_; }
    bool booklet() const noexcept { return bookletPaper_ != 0; }
    bool isPortrait() const noexcept { return settings_.orientation == 0 || settings_.orientation == 180; }
    /// Logical units of `pixels` device pixels along x.
    std::int32_t devicePixels(HDC__* dc, std::int32_t pixels) const;
    /// A solid line `pixels` device pixels wide.
    void drawLine(HDC__* dc, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t colour,
                  std::int32_t pixels) const;

private:
    struct Page;

    void paint(const DRAWITEMSTRUCT& item);
    void layOutPages(HDC__* dc);
    void drawTextPage(HDC__* dc, const Page& page);
    void drawEnvelopePage(HDC__* dc, const Page& page);
    void drawScaledOutlines(HDC__* dc, const Page& page, bool setBackground);
    void clipTo(HDC__* dc, const RECT& logical, std::int32_t inLeftTop, std::int32_t inRightBottom);
    bool watermarkOnPage(const Page& page) const;
    std::int32_t scaledFontHeight(std::int32_t base, const Page& page) const;
    void drawCentredText(HDC__* dc, const Page& page, const LOGFONTW& font, const RWWString& text, std::int32_t angle,
                         std::uint32_t colour, bool halo);
    void drawBorder(HDC__* dc, const Page& page);
    void drawPicture(HDC__* dc, const Page& page);
    void drawChart(HDC__* dc, const Page& page);
    void drawWatermark(HDC__* dc, const Page& page);
    void drawPageNumber(HDC__* dc, const Page& page);
    void drawDuplexMarks(HDC__* dc, HWND__* item);
    void drawRings(HDC__* dc);
    void drawCaption(HDC__* dc, const RECT& item);
    void copyMirrored(HDC__* memory, HDC__* itemDc, std::int32_t right, std::int32_t bottom);
    void drawCornerMark(HDC__* dc, std::int32_t length);
    std::uint32_t filtered(std::uint8_t r, std::uint8_t g, std::uint8_t b) const noexcept;
    std::int32_t roundToPixels(HDC__* dc, std::int32_t value) const;
    RECT toDevice(HDC__* dc, const RECT& logical) const;
    bool hits(const RECT& rect, HWND__* item) const;
    HWND__* itemWindow();

    RECT sheetHot_{};
    RECT captionHot_{};
    HCURSOR__* cursor_ = nullptr;
    RECT area_{};
    RECT sheet_{};
    RECT cell_{};
    bool outputSameSize_ = false;
    std::int32_t gap_ = 0;
    std::int32_t margin_ = 0;
    std::int32_t lineSpacing_ = 0;
    Settings settings_;
    GPreviewSize documentPaper_;
    std::int16_t resolution_ = 0;
    std::int32_t bookletReference_ = 0;
    std::int16_t bookletPaper_ = 0;
    std::int32_t extent_ = 0;
    RECT itemRect_{};
    bool mailboxSeparator_ = false;
    bool watermarkShown_ = false;
    GPreviewWatermark watermark_;
};
