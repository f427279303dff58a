#pragma once
// The N-up page filter: prints N pages of a document on one sheet. From
// the document's N-up group (329: 266 pages per sheet, 267 borders, 268
// cell order) it chooses a grid and the sheet's orientation that fit the
// page shape best, builds one cell per position in the chosen order, and
// rewrites the stream page by page:
//   - every page is scaled, turned and moved into its cell through the
//     transform of the graphic state (a GNullCommand after the page start
//     carries it; transforms in drawing states are composed with it, and a
//     clip to the page becomes a clip to the page's rectangle);
//   - the page starts and page ends of all but the first and last page of
//     a sheet become GNullCommands carrying their states;
//   - a black border may be drawn around each cell;
//   - a partly filled last sheet is closed at document end.
// The booklet filter uses a private instance with N = 2.
//
// The filter deactivates for a document with N of 1 or below, without the
// N-up group, with layout filters disabled, or without a usable medium
// (no size, or a layout whose cells would have no room).
//
// States a command shares with others are copied before the filter edits
// them, so a bundle reused by the recording side is never changed twice.
//
// Stored form (after the GPeripheral part): u32 version (3), i16 margins
// (left, right, top, bottom), i32 vertical and horizontal gap, i16 pages
// per sheet, i16 cell order, i16 job and page orientation, i32 borders,
// then the page and the sheet medium as polymorphic records.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GMedia.h"
#include "GPageFrame.h"
#include "GPeripheral.h"
#include "GTransformAttribute.h"

#include <cstdint>
#include <optional>
#include <vector>

class GRenderSession;

class GNupFilter : public GPeripheral {
    GOBJECT_DECLARE(GNupFilter)
public:
    static constexpr std::uint32_t version() noexcept { return 3; }

    /// Key 0 (or the given key); N 2, margins 120, gaps 30, not set up.
    GNupFilter();
    explicit GNupFilter(const std::uint32_t& key);
    /// The filter of a booklet: the peripheral part from the name, state,
    /// configuration (adopted) and key, add-on list key 0, proxy kind 6,
    /// mode 2; `session` kept.
    GNupFilter(const RWCString& name, GState* state, GConfiguration* configuration, const std::uint32_t& key,
               GRenderSession* session);
    /// Every member, cells included.
    GNupFilter(const GNupFilter& other);
    GNupFilter& operator=(const GNupFilter& other);
    ~GNupFilter() override;

    // ---- Collectable protocol ---------------------------------------------------

    /// The GPeripheral part's + 32 + the two media's record sizes: the bytes
    /// written.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 3 stops after it. Afterwards the position,
    /// grid, sheet orientation and scales are 0 and the cell transform the
    /// identity; the set-up flag is kept.
    GSTORED_FORM
    /// Same class id and equal GPeripheral parts.
    int equalTo(const GObject* other) const override;
    void clearEmbeddedSerials() override;

    // ---- Peripheral -----------------------------------------------------------------

    /// GPeripheral::reset, then resetLayout.
    void reset() override;
    GCommandRef dispatch(GCommandRef& command) override;
    /// GPeripheral::processComposite, knowing meanwhile whether the
    /// children come from a spooled page's file.
    GCommandRef processComposite(GCommandRef& command) override;
    /// Nothing.
    void mergeState(GAttribute* state) override;
    void applyStateChanges(const std::uint32_t& key) override;
    /// 1.
    int canReportPageScale() const override;
    /// (0, 0) for request kind 3; (1, 1) with N 1; else the scale of the
    /// placement of the page into the cell of `pageNumber` mod N.
    GScaleFactors pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                            std::uint32_t pageNumber, std::uint32_t* word) override;
    /// 42 when set up with N above 1 and active, else 0.
    std::uint32_t effectFlags() const override;
    /// A two-sided value other than 0 changes between 1 and 2 when the sheet
    /// turns against the job's pages (the layout this filter has, or would
    /// set up for these settings).
    std::optional<std::int16_t> sheetDuplex(GAttributeComposite* documentSettings, GRenderSession* session,
                                           std::optional<std::int16_t> duplex) override;

    // ---- Layout ---------------------------------------------------------------------

    /// Margins 120, gaps 30, N 1, order 0, everything else 0 or empty,
    /// default media, no session, not set up. 0.
    virtual std::int32_t resetLayout();
    /// N, cell order and borders from the N-up group (N 1 when it is
    /// missing or layout filters are disabled).
    virtual void readSettings(GAttributeComposite* documentState);
    /// The job and sheet medium from 259 (a GMedia), the job orientation
    /// from 265, the margins from the sheet's printable area.
    virtual void readMedia(GAttributeComposite* documentState);
    /// Sets the layout up for a job (see the class comment).
    virtual void setUp(GAttributeComposite* documentState);

    void setMargins(std::int16_t left, std::int16_t right, std::int16_t top, std::int16_t bottom) noexcept;
    void setVerticalGap(std::int16_t gap) noexcept { verticalGap_ = gap; }
    void setHorizontalGap(std::int16_t gap) noexcept { horizontalGap_ = gap; }

    /// The largest r with r * r not above n (0 for n below 1).
    static std::int16_t rowCount(std::int16_t n) noexcept;
    /// The index of the value nearest to `target`, the earlier on equal
    /// distance; candidates marked unusable are skipped; -1 when none is.
    static int nearestLayout(const std::int32_t (&values)[4], const bool (&usable)[4], std::int32_t target);

    // Inspection.
    std::int32_t isSetUp() const noexcept { return isSetUp_; }
    std::int16_t pagesPerSheet() const noexcept { return pagesPerSheet_; }
    std::int16_t cellOrder() const noexcept { return cellOrder_; }
    std::int16_t rows() const noexcept { return rows_; }
    std::int16_t columns() const noexcept { return columns_; }
    std::int32_t sheetOrientation() const noexcept { return sheetOrientation_; }
    float scale() const noexcept { return scaleX_; }
    /// The candidate chosen last (0-3) and the values of the four (0 for a
    /// skipped one).
    int chosenLayout() const noexcept { return chosen_; }
    const std::int32_t (&candidates() const noexcept)[4] { return candidates_; }
    std::int16_t pageInSheet() const noexcept { return pageInSheet_; }
    const std::vector<GPageFrame>& cells() const noexcept { return cells_; }
    const GMedia& sheetMedia() const noexcept { return sheetMedia_; }
    const GTransformAttribute& cellTransform() const noexcept { return cellTransform_; }
    std::int16_t cellWidth() const noexcept;
    std::int16_t cellHeight() const noexcept;

    // ---- Steps of the layout and of the stream --------------------------------

    /// Grid, sheet orientation and scale from N, the sheet medium (in the
    /// job's orientation), margins and gaps. False when the medium gives
    /// the layout no room (no size, or no candidate with room for cells).
    bool computeLayout();
    /// The cells in the order of the cell order (0 for an order outside 0
    /// to 3).
    void buildCells();
    /// Adds the cell of `row` and `column`.
    void addCell(std::int16_t row, std::int16_t column);
    /// The document start's part of dispatch: session, set-up, duplex.
    void startDocument(GCommand* start);
    /// A new command drawing the border of the cell at `position` (a
    /// rectangle with borders on, else a GNullCommand), owned by the caller.
    GCommand* borderCommand(std::int16_t position);
    /// A new GNullCommand, owned by the caller, whose bundle puts back what
    /// the border set (fill mode, raster operation, brush, pen) as the job
    /// last had it; a raster operation or brush the job never set becomes
    /// the printers' page default.
    GCommand* restoreCommand() const;

private:
    void readMargins() noexcept;
    /// Turns `medium` to `angle` through the session, or by exchanging x
    /// and y when there is none or it could not.
    void turnMedium(GMedia*& medium, std::int32_t angle);
    /// The command's state, made its own first when others share it.
    GObject* ownState(GCommand* command);
    /// True when it changed the command's state.
    bool treatState(GCommand* command);
    /// Remembers the members of the command's graphic bundle that the
    /// border overrides.
    void noteGraphicState(const GCommand* command);
    /// The logical page's whole paper, in its own coordinates.
    GRect pageClipRectangle() const;
    /// The same paper in the frame of a command's own transform (whose
    /// origin is on the page's device space); none when the frame is turned
    /// by other than quarter turns or has no scale.
    std::optional<GRect> pageRectangleIn(const GTransformAttribute& own) const;
    const GPageFrame& cellAt(std::int32_t position) const;

    std::int32_t isSetUp_ = 0;
    /// Depth of spooled (on-disk) composites being played.
    std::int32_t onDisk_ = 0;
    std::int16_t leftMargin_ = 120;
    std::int16_t rightMargin_ = 120;
    std::int16_t topMargin_ = 120;
    std::int16_t bottomMargin_ = 120;
    std::int32_t verticalGap_ = 30;
    std::int32_t horizontalGap_ = 30;
    std::int16_t pagesPerSheet_ = 2;
    std::int16_t cellOrder_ = 0;
    float scaleX_ = 0.0f;
    float scaleY_ = 0.0f;
    std::int16_t pageInSheet_ = 0;
    std::int16_t rows_ = 0;
    std::int16_t columns_ = 0;
    std::int32_t sheetOrientation_ = 0;
    GTransformAttribute cellTransform_;
    std::int32_t jobOrientation_ = 0;
    std::int32_t pageOrientation_ = 0;
    std::int32_t drawBorders_ = 0;
    GMedia pageMedia_;
    GMedia sheetMedia_;
    GMedia jobMedia_;
    std::vector<GPageFrame> cells_;
    // The job's own fill mode, raster operation, brush and pen as its
    // commands last set them (copies, never changed once held).
    GCountedPtr jobFillMode_;
    GCountedPtr jobRasterOperation_;
    GCountedPtr jobBrush_;
    GCountedPtr jobPen_;
    GRenderSession* session_ = nullptr;
    int chosen_ = -1;
    std::int32_t candidates_[4] = {0, 0, 0, 0};
};
