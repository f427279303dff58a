/*
 * Puts several pages on one sheet by changing a print job's commands as they pass through
 * dispatch. setUp reads the settings and medium, lets computeLayout choose grid and scale, and has
 * buildCells list the cells in page order. From then on pageInSheet_ selects the cell: a page
 * start computes cellTransform_, treatState moves the commands that follow into that cell, and a
 * page end adds the border and lets the real page end through only when the sheet is full.
 * Commands must therefore arrive in job order, since this state carries over from one to the next.
 */
#include "GNupFilter.h"

#include "GAttributeComposite.h"
#include "GBrush.h"
#include "GClipToSingleRectangle.h"
#include "GColorPaint.h"
#include "GCommandComposite.h"
#include "GConfiguration.h"
#include "GDocumentStart.h"
#include "GFillMode.h"
#include "GGraphicBundle.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GNullCommand.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPen.h"
#include "GRGBColor.h"
#include "GRasterOperation.h"
#include "GRectangleGraphic.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStoredFields.h"
#include "GValueAttribute.h"
#include "PageFilterSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

GOBJECT_DEFINE(GNupFilter)

namespace {

using pagefilter::mediumAt;
using pagefilter::valueAt;
using pagefilter::valueToChange;

// Keeps the low 16 bits, so a value out of range wraps: 40000 becomes -25536. Use coordinate where
// it should stop at the limit instead.
std::int16_t narrow(std::int64_t value) noexcept
{
    return static_cast<std::int16_t>(value);
}

// A device coordinate, cut to what a point holds.
std::int16_t coordinate(double v)
{
    // Truncates toward zero before clamping: -3.9 gives -3 and 40000.7 gives 32767.
    return static_cast<std::int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

// A command's own transform places it on the page's device space, whose
// printable origin the cell transform puts into the cell. The command keeps
// its place on the page: its origin is taken from that printable origin,
// turned by the cell's quarter turn and scaled into the cell.
GTransformAttribute placeInCell(const GTransformAttribute& own, const GTransformAttribute& cell,
                                const GPoint& printableOrigin)
{
    GPoint ownOrigin, cellOrigin;
    GScaleFactors ownScale, cellScale;
    own.origin(ownOrigin);
    cell.origin(cellOrigin);
    own.scale(ownScale);
    cell.scale(cellScale);
    // Example: printable origin (50, 50), own origin (150, 250) and cell scale 0.5 give x = 50 and
    // y = 100. With a cell angle of 90 that turns into dx = 100, dy = -50, so a cell origin of
    // (1000, 2000) yields (1100, 1950).
    const double x = (static_cast<double>(ownOrigin.x()) - printableOrigin.x()) * cellScale.x();
    const double y = (static_cast<double>(ownOrigin.y()) - printableOrigin.y()) * cellScale.y();
    double dx = x;
    double dy = y;
    switch (normalizeDegrees(cell.angle())) {
    case 90:
        dx = y;
        dy = -x;
        break;
    case 180:
        dx = -x;
        dy = -y;
        break;
    case 270:
        dx = -y;
        dy = x;
        break;
    default:
        break;
    }
    const GPoint origin(coordinate(cellOrigin.x() + dx), coordinate(cellOrigin.y() + dy));
    // Angles add and scales multiply, so the command's own turn and scale still apply inside the
    // cell.
    return GTransformAttribute(static_cast<std::int16_t>(normalizeDegrees(std::int32_t{cell.angle()} + own.angle())),
                               origin, GScaleFactors(cellScale.x() * ownScale.x(), cellScale.y() * ownScale.y()));
}

// Takes the direct member with `key` out of `state` and hands it over.
std::unique_ptr<GObject> takeMember(GObject* state, std::uint32_t key)
{
    // A null state or a missing key gives an empty pointer, which callers use as the test for "not
    // set". What is returned dies with the caller's scope.
    return std::unique_ptr<GObject>(state ? state->removeByKey(key) : nullptr);
}

// The printers' raster operation at a page start (source or pattern); their
// brush there is solid black.
constexpr std::uint16_t pageDefaultRasterOperation = 252;

// The graphic bundle a drawing command's state is, or holds under key 244.
const GGraphicBundle* graphicBundleOf(GObject* state)
{
    if (!state)
        return nullptr;
    if (auto* bundle = dynamic_cast<const GGraphicBundle*>(state))
        return bundle;
    return dynamic_cast<const GGraphicBundle*>(state->findByKey(SettingKey::graphicState));
}

void keepCopy(GCountedPtr& kept, const GAttribute* member)
{
    // A member the bundle does not set leaves the earlier copy in place, so each kept attribute is
    // the last one that was set, whichever command set it.
    if (member)
        kept = member->deepCopy();
}

GAttribute* copyOf(const GCountedPtr& kept)
{
    // Each call makes a fresh copy, so the bundle that receives it cannot change the kept one.
    return kept ? static_cast<GAttribute*>(kept->deepCopy()) : nullptr;
}

} // namespace

GNupFilter::GNupFilter() : GNupFilter(0u) {}

GNupFilter::GNupFilter(const std::uint32_t& key) : GPeripheral(key) {}

GNupFilter::GNupFilter(const RWCString& name, GState* state, GConfiguration* configuration,
                       const std::uint32_t& key, GRenderSession* session)
    : GPeripheral(name, state, configuration, key, 0u, 6, 2), session_(session)
{
}

GNupFilter::GNupFilter(const GNupFilter& other) = default;

// The members are assigned by hand, so a new field has to be added here as well. The kept job
// attributes are counted pointers and end up shared by both filters, which works because they are
// replaced or deep-copied and not changed in place.
GNupFilter& GNupFilter::operator=(const GNupFilter& other)
{
    if (this != &other) {
        GPeripheral::operator=(other);
        isSetUp_ = other.isSetUp_;
        leftMargin_ = other.leftMargin_;
        rightMargin_ = other.rightMargin_;
        topMargin_ = other.topMargin_;
        bottomMargin_ = other.bottomMargin_;
        verticalGap_ = other.verticalGap_;
        horizontalGap_ = other.horizontalGap_;
        pagesPerSheet_ = other.pagesPerSheet_;
        cellOrder_ = other.cellOrder_;
        scaleX_ = other.scaleX_;
        scaleY_ = other.scaleY_;
        pageInSheet_ = other.pageInSheet_;
        rows_ = other.rows_;
        columns_ = other.columns_;
        sheetOrientation_ = other.sheetOrientation_;
        cellTransform_ = other.cellTransform_;
        jobOrientation_ = other.jobOrientation_;
        pageOrientation_ = other.pageOrientation_;
        drawBorders_ = other.drawBorders_;
        pageMedia_ = other.pageMedia_;
        sheetMedia_ = other.sheetMedia_;
        jobMedia_ = other.jobMedia_;
        cells_ = other.cells_;
        jobFillMode_ = other.jobFillMode_;
        jobRasterOperation_ = other.jobRasterOperation_;
        jobBrush_ = other.jobBrush_;
        jobPen_ = other.jobPen_;
        session_ = other.session_;
        chosen_ = other.chosen_;
        for (int i = 0; i < 4; ++i)
            candidates_[i] = other.candidates_[i];
    }
    return *this;
}

GNupFilter::~GNupFilter() = default;

// ---- Stored form -------------------------------------------------------------------

std::uint32_t GNupFilter::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 32 bytes stand for the version word and the eleven numbers saveParts writes; a change to
    // those fields must change this figure too.
    return GPeripheral::binaryStoreSize() + 32 + pageMedia_.recursiveStoreSize() +
           sheetMedia_.recursiveStoreSize();
}

// The order written here is the order restoreParts reads. Grid, scale, cells and page position are
// left out, being derived or belonging to a running job.
template <typename Out> void GNupFilter::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, leftMargin_);
    gstored::put(out, rightMargin_);
    gstored::put(out, topMargin_);
    gstored::put(out, bottomMargin_);
    gstored::put(out, verticalGap_);
    gstored::put(out, horizontalGap_);
    gstored::put(out, pagesPerSheet_);
    gstored::put(out, cellOrder_);
    gstored::put(out, static_cast<std::int16_t>(jobOrientation_));
    gstored::put(out, static_cast<std::int16_t>(pageOrientation_));
    gstored::put(out, drawBorders_);
    pageMedia_.recursiveSaveOn(out);
    sheetMedia_.recursiveSaveOn(out);
}

template <typename In> void GNupFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // The orientations are stored as 16-bit numbers but held wider, so they are read into locals
    // and assigned only once every number has been read.
    std::int16_t jobOrientation = 0;
    std::int16_t pageOrientation = 0;
    if (!gstored::get(in, leftMargin_) || !gstored::get(in, rightMargin_) || !gstored::get(in, topMargin_) ||
        !gstored::get(in, bottomMargin_) || !gstored::get(in, verticalGap_) ||
        !gstored::get(in, horizontalGap_) || !gstored::get(in, pagesPerSheet_) ||
        !gstored::get(in, cellOrder_) || !gstored::get(in, jobOrientation) ||
        !gstored::get(in, pageOrientation) || !gstored::get(in, drawBorders_))
        return;
    jobOrientation_ = jobOrientation;
    pageOrientation_ = pageOrientation;
    // The media are restored into the members themselves. If the stream yields any other object in
    // their place, the members do not hold what was stored, and the restore is marked as failed.
    if (RWCollectable::recursiveRestoreFrom(in, &pageMedia_) != &pageMedia_ ||
        RWCollectable::recursiveRestoreFrom(in, &sheetMedia_) != &sheetMedia_) {
        gstored::fail(in);
        return;
    }
    // These values are not in the stored form, so nothing from before the restore may linger;
    // computeLayout and the next page start fill them in.
    pageInSheet_ = 0;
    rows_ = 0;
    columns_ = 0;
    sheetOrientation_ = 0;
    scaleX_ = 0.0f;
    scaleY_ = 0.0f;
    cellTransform_ = GTransformAttribute();
}

GSTORED_FORM_DEFINE(GNupFilter)

void GNupFilter::clearEmbeddedSerials()
{
    GPeripheral::clearEmbeddedSerials();
    pageMedia_.clearSerials();
    sheetMedia_.clearSerials();
    jobMedia_.clearSerials();
}

int GNupFilter::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // The layout fields take no part: two filters with different margins or pages per sheet are
    // equal when the base class finds them so.
    return other && other->isA() == isA() && GPeripheral::equalTo(other) ? 1 : 0;
}

// ---- Layout ------------------------------------------------------------------------

void GNupFilter::reset()
{
    GPeripheral::reset();
    (void)resetLayout();
}

// Returns the filter to one page per sheet with no layout, media or session, and drops what was
// kept from the last job. The result is 0 in every case.
std::int32_t GNupFilter::resetLayout()
{
    leftMargin_ = rightMargin_ = topMargin_ = bottomMargin_ = 120;
    verticalGap_ = horizontalGap_ = 30;
    pagesPerSheet_ = 1;
    cellOrder_ = 0;
    scaleX_ = scaleY_ = 0.0f;
    pageInSheet_ = rows_ = columns_ = 0;
    sheetOrientation_ = 0;
    cellTransform_ = GTransformAttribute();
    drawBorders_ = 0;
    pageMedia_ = GMedia();
    sheetMedia_ = GMedia();
    jobMedia_ = GMedia();
    jobFillMode_ = nullptr;
    jobRasterOperation_ = nullptr;
    jobBrush_ = nullptr;
    jobPen_ = nullptr;
    session_ = nullptr;
    cells_.clear();
    // Clearing this flag is what makes the next startDocument or pageScale run setUp again.
    isSetUp_ = 0;
    chosen_ = -1;
    return 0;
}

// Values set here last only until setUp finds a medium in the document settings, as readMargins
// then replaces them with that medium's own margins.
void GNupFilter::setMargins(std::int16_t left, std::int16_t right, std::int16_t top,
                            std::int16_t bottom) noexcept
{
    leftMargin_ = left;
    rightMargin_ = right;
    topMargin_ = top;
    bottomMargin_ = bottom;
}

void GNupFilter::readSettings(GAttributeComposite* documentState)
{
    GObject* group = documentState ? documentState->findByKey(SettingKey::pagesPerSheetGroup) : nullptr;
    // Without the settings group, or when the session switches layout filters off, the filter
    // falls back to one page per sheet, which makes setUp deactivate it. A null session counts as
    // not switched off.
    if (!group || (session_ && session_->layoutFiltersDisabled())) {
        pagesPerSheet_ = 1;
        cellOrder_ = 0;
        drawBorders_ = 0;
        return;
    }
    const GValueAttribute* n = valueAt(group, SettingKey::pagesPerSheet);
    const GValueAttribute* order = valueAt(group, SettingKey::pageOrder);
    const GValueAttribute* borders = valueAt(group, SettingKey::pageBorders);
    // Each setting has its own default, so a group that holds only the page count still works:
    // order 0 and no borders.
    pagesPerSheet_ = n ? n->value() : 1;
    cellOrder_ = order ? order->value() : 0;
    drawBorders_ = borders ? borders->value() : 0;
}

// Takes the margins from the sheet medium as it is turned at the moment, so it has to run again
// whenever sheetMedia_ is turned.
void GNupFilter::readMargins() noexcept
{
    leftMargin_ = sheetMedia_.printableOrigin().x();
    topMargin_ = sheetMedia_.printableOrigin().y();
    const GPoint far = sheetMedia_.farMargins();
    rightMargin_ = far.x();
    bottomMargin_ = far.y();
}

void GNupFilter::readMedia(GAttributeComposite* documentState)
{
    const GMedia* medium = mediumAt(documentState, SettingKey::medium);
    // With no medium in the settings the media, margins and job orientation stay as they were, and
    // computeLayout decides by the size of the sheet medium already held.
    if (!medium)
        return;
    jobMedia_ = *medium;
    sheetMedia_ = *medium;
    const GValueAttribute* orientation = valueAt(documentState, SettingKey::orientation);
    jobOrientation_ = normalizeDegrees(orientation ? orientation->value() : 0);
    readMargins();
}

// The whole part of the square root, found by counting up: 2 gives 1, 6 gives 2, 9 gives 3. Any n
// below 1 gives 0, so computeLayout turns such counts away before it divides by the result.
std::int16_t GNupFilter::rowCount(std::int16_t n) noexcept
{
    std::int16_t r = 0;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// Returns the index of the usable value closest to the target, or -1 when none is usable.
// Distances are taken in 64 bits so the subtraction cannot overflow.
int GNupFilter::nearestLayout(const std::int32_t (&values)[4], const bool (&usable)[4], std::int32_t target)
{
    int best = -1;
    std::int64_t bestDistance = 0;
    for (int i = 0; i < 4; ++i) {
        if (!usable[i])
            continue;
        const std::int64_t distance = std::llabs(std::int64_t{values[i]} - target);
        // The strict comparison gives ties to the lower index. With 4 pages the grid is 2 by 2,
        // candidates 0 and 1 are equal, and 0 is preferred to 1.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Compares four ways to lay the grid on the sheet and takes the one whose cells come closest to
// the page's own proportions. It needs sheetMedia_ and the margins from readMedia, and returns
// false when there is no size, no usable candidate or no positive scale.
bool GNupFilter::computeLayout()
{
    const std::int64_t W = sheetMedia_.size().x();
    const std::int64_t H = sheetMedia_.size().y();
    const std::int64_t n = pagesPerSheet_;
    if (W <= 0 || H <= 0 || n < 1)
        return false;
    std::int64_t rows = rowCount(pagesPerSheet_);
    // Rounds up so that every page gets a cell: 5 pages give 2 rows and 3 columns, leaving one of
    // the 6 cells empty.
    std::int64_t columns = n / rows + (n % rows != 0 ? 1 : 0);
    std::int64_t availW = narrow(W - leftMargin_ - rightMargin_);
    std::int64_t availH = narrow(H - bottomMargin_ - topMargin_);
    // Proportions are width over height times 1000 in whole numbers: a sheet of 2000 by 3000 gives
    // 666.
    const std::int64_t target = W * 1000 / H;
    const std::int64_t gH = horizontalGap_;
    const std::int64_t gV = verticalGap_;

    // Each numerator over its denominator is a cell's width over its height, times 1000, after
    // margins and gaps. Candidates 0 and 2 exchange rows and columns; 2 and 3 exchange the sheet's
    // width and height. For 2 pages on 2000 by 3000 with margins of 100 and gaps of 30, the four
    // come to 1299, 316, 3163 and 769. Against a target of 666 the last is nearest.
    const std::int64_t numerators[4] = {
        (availW + (1 - rows) * gH) * columns * 1000, (availW + (1 - columns) * gH) * rows * 1000,
        (availH + (1 - rows) * gH) * columns * 1000, (availH + (1 - columns) * gH) * rows * 1000};
    const std::int64_t denominators[4] = {
        (availH + (1 - columns) * gV) * rows, (availH + (1 - rows) * gV) * columns,
        (availW + (1 - columns) * gV) * rows, (availW + (1 - rows) * gV) * columns};
    bool usable[4];
    for (int i = 0; i < 4; ++i) {
        // A layout whose cells have no room is no candidate.
        usable[i] = denominators[i] > 0;
        candidates_[i] = usable[i] ? static_cast<std::int32_t>(numerators[i] / denominators[i]) : 0;
    }
    chosen_ = nearestLayout(candidates_, usable, static_cast<std::int32_t>(target));
    if (chosen_ < 0)
        return false;

    // Brings rows, columns and available space into line with the chosen candidate, because the
    // code below computes the scale from them and no longer looks at which case it was.
    switch (chosen_) {
    case 0:
        sheetOrientation_ = jobOrientation_ % 180;
        std::swap(rows, columns);
        break;
    case 1:
        sheetOrientation_ = jobOrientation_ % 180;
        break;
    case 2:
        sheetOrientation_ = 0;
        std::swap(rows, columns);
        std::swap(availW, availH);
        break;
    default:
        sheetOrientation_ = 90;
        std::swap(availW, availH);
        break;
    }
    rows_ = static_cast<std::int16_t>(rows);
    columns_ = static_cast<std::int16_t>(columns);
    // Takes the gaps between cells out of the space: one less than the number of rows or columns.
    // In the example availW goes from 2800 to 2770 and availH stays 1800.
    if (rows * columns > 1) {
        availH += (1 - rows) * gV;
        availW += (1 - columns) * gH;
    }
    // A cell wider in proportion than the page is limited by its height, any other by its width,
    // so the page fits both ways with one scale for both axes. In the example 769 is above 666, so
    // the scale is 1800 / 1 / 3000 = 0.6.
    double s = candidates_[chosen_] > target
                   ? static_cast<double>(availH) / static_cast<double>(rows) / static_cast<double>(H)
                   : static_cast<double>(availW) / static_cast<double>(columns) / static_cast<double>(W);
    // Gaps larger than the space would give a negative scale; as 0 it makes the function return
    // false.
    if (s < 0)
        s = 0;
    scaleX_ = scaleY_ = static_cast<float>(s);
    cellTransform_.setScale(GScaleFactors(scaleX_, scaleY_));
    return scaleX_ > 0.0f;
}

// Divides what margins and gaps leave among the columns, then takes off 4 units, which together
// with the shift of 2 in addCell insets the cell. A turned sheet 3000 wide with margins of 100, a
// gap of 30 and 2 columns gives 2770 / 2 - 4 = 1381. The result can be negative, which setUp
// checks.
std::int16_t GNupFilter::cellWidth() const noexcept
{
    if (columns_ <= 0)
        return 0;
    const std::int32_t W = sheetMedia_.size().x();
    return narrow((W + horizontalGap_ * (1 - columns_) - leftMargin_ - rightMargin_) / columns_ - 4);
}

std::int16_t GNupFilter::cellHeight() const noexcept
{
    if (rows_ <= 0)
        return 0;
    const std::int32_t H = sheetMedia_.size().y();
    return narrow((H + verticalGap_ * (1 - rows_) - bottomMargin_ - topMargin_) / rows_ - 4);
}

// Cells lie in sheet coordinates measured from the sheet's corner, not from its printable origin.
// With width 1381, gap 30 and left margin 100, column 0 starts at 102 and column 1 at 1513.
void GNupFilter::addCell(std::int16_t row, std::int16_t column)
{
    const std::int32_t w = cellWidth();
    const std::int32_t h = cellHeight();
    cells_.emplace_back(
        0, GPoint(column * (w + horizontalGap_) + leftMargin_ + 2, row * (h + verticalGap_) + topMargin_ + 2),
        GPoint(w, h), 0);
}

// The position in cells_ is the page's position on the sheet, so the nesting and direction of the
// loops are the page order. On a 2 by 2 sheet order 1 runs down the left column first, and order 3
// runs down the right column first.
void GNupFilter::buildCells()
{
    cells_.clear();
    // Orders outside 0 to 3 would leave the sheet without cells.
    const std::int16_t order = cellOrder_ >= 0 && cellOrder_ <= 3 ? cellOrder_ : 0;
    switch (order) {
    case 1:
        for (std::int16_t c = 0; c < columns_; ++c)
            for (std::int16_t r = 0; r < rows_; ++r)
                addCell(r, c);
        break;
    case 2:
        for (std::int16_t r = 0; r < rows_; ++r)
            for (std::int16_t c = static_cast<std::int16_t>(columns_ - 1); c >= 0; --c)
                addCell(r, c);
        break;
    // For 2 by 2 the (row, column) sequence is (0,1), (1,1), (0,0), (1,0).
    case 3:
        for (std::int16_t c = static_cast<std::int16_t>(columns_ - 1); c >= 0; --c)
            for (std::int16_t r = 0; r < rows_; ++r)
                addCell(r, c);
        break;
    default:
        for (std::int16_t r = 0; r < rows_; ++r)
            for (std::int16_t c = 0; c < columns_; ++c)
                addCell(r, c);
        break;
    }
}

// Turns a medium to `angle`, which must already be normalized because it is compared with a
// normalized value. The medium must come from new: it may be deleted and the caller's pointer set
// to a replacement, which the caller then owns. Null is left alone.
void GNupFilter::turnMedium(GMedia*& medium, std::int32_t angle)
{
    if (!medium)
        return;
    if (session_)
        session_->setMediumOrientation(medium, angle);
    const std::int32_t from = normalizeDegrees(medium->orientation());
    if (from == angle)
        return;
    // Without a session, or when it knows no such paper, the medium is
    // turned here: x and y exchanged by a quarter turn only.
    const bool quarter = (from - angle) % 180 != 0;
    // From 0 to 90 a size of 2000 by 3000 becomes 3000 by 2000; from 0 to 180 it stays the same
    // and only the orientation changes.
    const auto swapped = [quarter](const GPoint& p) { return quarter ? GPoint(p.y(), p.x()) : p; };
    auto* turned = new GMedia(medium->name().data(), swapped(medium->size()),
                              swapped(medium->printableSize()), swapped(medium->printableOrigin()), angle,
                              medium->sizeCode(), medium->xResolution(), medium->yResolution(), medium->key(),
                              medium->auxValue(), medium->auxName().data(), medium->mediaTypeName().data());
    // The old medium goes last, since the new one is built from its names and sizes.
    delete medium;
    medium = turned;
}

// Prepares the layout for a job. The steps depend on each other: settings give the page count, the
// medium gives size and margins, computeLayout gives grid and sheet orientation, and only a sheet
// already turned gives correct cells. Any step that leaves no usable layout deactivates the
// filter.
void GNupFilter::setUp(GAttributeComposite* documentState)
{
    readSettings(documentState);
    // Set before the outcome is known, so a layout that failed is not tried again until
    // resetLayout.
    isSetUp_ = 1;
    if (pagesPerSheet_ <= 1) {
        deactivate();
        return;
    }
    // An earlier setUp may have deactivated the filter, so it is switched on again before the
    // layout is tried.
    activate();
    readMedia(documentState);
    if (!computeLayout()) {
        deactivate();
        return;
    }
    // computeLayout worked with the medium as the job gave it. The sheet is turned only now, on a
    // heap copy because turnMedium may replace its pointer, and the margins are read again as they
    // belong to other edges after a turn.
    if (normalizeDegrees(sheetMedia_.orientation()) != sheetOrientation_) {
        auto* sheet = new GMedia(sheetMedia_);
        turnMedium(sheet, sheetOrientation_);
        sheetMedia_ = *sheet;
        delete sheet;
        readMargins();
    }
    buildCells();
    // A positive scale does not guarantee room: the 4 units taken off each cell can still bring a
    // very small one to zero or below.
    if (cellWidth() <= 0 || cellHeight() <= 0)
        deactivate();
}

// ---- Playing -----------------------------------------------------------------------

void GNupFilter::mergeState(GAttribute*) {}

void GNupFilter::applyStateChanges(const std::uint32_t&) {}

int GNupFilter::canReportPageScale() const
{
    return 1;
}

std::uint32_t GNupFilter::effectFlags() const
{
    // A layout that left the filter out of the job changes nothing.
    return isSetUp_ != 0 && pagesPerSheet_ > 1 && isActive() ? 42u : 0u;
}

// The reference points into cells_ and holds only until the cells are rebuilt or cleared.
// Positions wrap at the page count, so with 4 pages position 5 is cell 1. A negative remainder
// turns into a huge index and gets the empty frame, as does a sheet without cells.
const GPageFrame& GNupFilter::cellAt(std::int32_t position) const
{
    static const GPageFrame none;
    if (cells_.empty() || pagesPerSheet_ <= 0)
        return none;
    const auto index = static_cast<std::size_t>(position % pagesPerSheet_);
    return index < cells_.size() ? cells_[index] : none;
}

// Gives the command's state in a form that may be changed: as it is when the command is its only
// holder, otherwise a deep copy put in its place. Pointers to members taken before this call may
// belong to the shared state, so look them up again afterwards. Null when the command has no
// state.
GObject* GNupFilter::ownState(GCommand* command)
{
    GObject* state = command->state();
    if (state && state->references() > 1) {
        // Others hold this state too: the filter changes a copy of its own.
        GCountedPtr copy(state->deepCopy());
        command->assignState(copy);
        state = command->state();
    }
    return state;
}

// Moves a command into the current cell by replacing its transform and its page clip. Returns
// whether the state had either one, which dispatch uses to decide if a command read from disk must
// be handed on as a copy.
bool GNupFilter::treatState(GCommand* command)
{
    if (!command->state())
        return false;
    GObject* transform = command->state()->findByClassId(GClassId::GTransformAttribute);
    GObject* clip = command->state()->findByClassId(GClassId::GClipToPage);
    // Tested before ownState so that commands with nothing to change are not given a copy of their
    // state.
    if (!transform && !clip)
        return false;
    GObject* state = ownState(command);
    // Without a transform of its own the command draws in the cell's frame, where the page starts
    // at minus the printable origin.
    std::optional<GRect> pageClip = pageClipRectangle();
    if (auto* own = dynamic_cast<GTransformAttribute*>(state->findByClassId(GClassId::GTransformAttribute))) {
        // The rectangle is worked out from the old transform, which is replaced just below.
        pageClip = pageRectangleIn(*own);
        auto* composed = new GTransformAttribute(placeInCell(*own, cellTransform_, pageMedia_.printableOrigin()));
        // The new transform takes over the key so that lookups by key still find it; the key is
        // read before the old one is removed and freed.
        composed->setKey(own->key());
        std::unique_ptr<GObject> old(state->remove(own));
        state->append(composed);
    }
    // A page clip in a frame turned off the page's axes stays the whole
    // sheet: no rectangle of that frame is the page, and the drawing is
    // scaled into its cell anyway.
    if (GObject* page = state->findByClassId(GClassId::GClipToPage); page && pageClip) {
        std::unique_ptr<GObject> old(state->remove(page));
        state->append(new GClipToSingleRectangle(*pageClip, 0, 0, SettingKey::clip));
    }
    return true;
}

// Gives the page's rectangle in the coordinates of a command's own transform, or nothing when the
// angle is no quarter turn or a scale is zero. Origin (100, 200), scale 0.5 and angle 0 on a page
// of 2000 by 3000 give (-200, -400, 3800, 5600).
std::optional<GRect> GNupFilter::pageRectangleIn(const GTransformAttribute& own) const
{
    GPoint origin;
    GScaleFactors scale;
    own.origin(origin);
    own.scale(scale);
    const std::int32_t angle = normalizeDegrees(own.angle());
    // Written as "not greater than zero" so that a scale that is not a number is refused as well.
    if (angle % 90 != 0 || !(std::fabs(scale.x()) > 0.0f) || !(std::fabs(scale.y()) > 0.0f))
        return std::nullopt;
    // The page's edges, from the frame's origin, turned back by its angle.
    const double left = -static_cast<double>(origin.x());
    const double top = -static_cast<double>(origin.y());
    const double right = left + pageMedia_.size().x();
    const double bottom = top + pageMedia_.size().y();
    double x0 = left, y0 = top, x1 = right, y1 = bottom;
    // With the same origin at scale 1 and angle 90, the edges -100, -200, 1900 and 2800 become x
    // from -2800 to 200 and y from -100 to 1900.
    switch (angle) {
    case 90: // the frame's x runs up the page, its y to the right
        x0 = -bottom, x1 = -top, y0 = left, y1 = right;
        break;
    case 180:
        x0 = -right, x1 = -left, y0 = -bottom, y1 = -top;
        break;
    case 270:
        x0 = top, x1 = bottom, y0 = -right, y1 = -left;
        break;
    default:
        break;
    }
    const double sx = scale.x();
    const double sy = scale.y();
    // A negative scale exchanges the edges, so the smaller and larger of each pair are sorted out
    // after the division.
    return GRect(coordinate(std::min(x0 / sx, x1 / sx)), coordinate(std::min(y0 / sy, y1 / sy)),
                 coordinate(std::max(x0 / sx, x1 / sx)), coordinate(std::max(y0 / sy, y1 / sy)));
}

// The whole page, measured from its printable origin: origin (50, 60) and size 2000 by 3000 give
// (-50, -60, 1950, 2940).
GRect GNupFilter::pageClipRectangle() const
{
    const std::int16_t ox = pageMedia_.printableOrigin().x();
    const std::int16_t oy = pageMedia_.printableOrigin().y();
    return GRect(narrow(-ox), narrow(-oy), narrow(pageMedia_.size().x() - ox), narrow(pageMedia_.size().y() - oy));
}

void GNupFilter::startDocument(GCommand* start)
{
    // The session has to be in place before setUp, since readSettings asks it whether layout
    // filters are off and turnMedium lets it turn media.
    if (auto* document = dynamic_cast<GDocumentStart*>(start))
        session_ = document->session();
    // Drawing attributes kept from an earlier document must not reach this one; until a command
    // sets new ones, restoreCommand uses its defaults.
    jobFillMode_ = nullptr;
    jobRasterOperation_ = nullptr;
    jobBrush_ = nullptr;
    jobPen_ = nullptr;
    auto* documentState = dynamic_cast<GAttributeComposite*>(start->state());
    // Skipped when pageScale has already set up the layout for this job.
    if (isSetUp_ == 0)
        setUp(documentState);
    // When the sheet lies differently from the job's pages, the two duplex modes trade places: 1
    // becomes 2 and any other non-zero value becomes 1. Zero stays zero.
    if (isActive() && jobOrientation_ != sheetOrientation_) {
        if (GValueAttribute* duplex = valueToChange(documentState, SettingKey::duplex);
            duplex && duplex->value() != 0)
            duplex->setValue(duplex->value() == 1 ? 2 : 1);
    }
}

// Tells which duplex value the document start will arrive at, without changing this filter or the
// settings' duplex value. No value and 0 come back unchanged; otherwise the exchange is the one
// startDocument makes, and the two must be kept alike.
std::optional<std::int16_t> GNupFilter::sheetDuplex(GAttributeComposite* documentSettings, GRenderSession* session,
                                                    std::optional<std::int16_t> duplex)
{
    if (!duplex || *duplex == 0)
        return duplex;
    bool turned = false;
    if (isSetUp_ != 0) {
        turned = isActive() && jobOrientation_ != sheetOrientation_;
    } else {
        // The layout the document start will set up, on a probe: this
        // filter stays as it is until then.
        GNupFilter probe;
        // The probe starts with default values, so the margins, gaps and session that setUp would
        // use here are handed over before it runs.
        probe.setMargins(leftMargin_, rightMargin_, topMargin_, bottomMargin_);
        probe.setVerticalGap(static_cast<std::int16_t>(verticalGap_));
        probe.setHorizontalGap(static_cast<std::int16_t>(horizontalGap_));
        probe.session_ = session;
        probe.setUp(documentSettings);
        turned = probe.isActive() && probe.jobOrientation_ != probe.sheetOrientation_;
    }
    if (!turned)
        return duplex;
    return static_cast<std::int16_t>(*duplex == 1 ? 2 : 1);
}

// Builds what closes a page's cell: a command that returns to sheet coordinates and the
// whole-sheet clip, and draws the outline when borders are on. Without borders a null command
// still carries that state, so the cell's transform and clip end here either way. The caller takes
// over the new command.
GCommand* GNupFilter::borderCommand(std::int16_t position)
{
    const GPageFrame& cell = cellAt(position);
    const std::int16_t ox = sheetMedia_.printableOrigin().x();
    const std::int16_t oy = sheetMedia_.printableOrigin().y();
    const std::int32_t w = sheetMedia_.size().x();
    const std::int32_t h = sheetMedia_.size().y();
    auto* bundle = new GGraphicBundle();
    bundle->append(new GTransformAttribute(0, GPoint(ox, oy), GScaleFactors(1.0f, 1.0f)));
    // The whole sheet, given relative to the printable origin because the transform above moves
    // the zero point there.
    bundle->setClip(new GClipToSingleRectangle(
        GRect(narrow(-ox), narrow(-oy), narrow(w - ox), narrow(h - oy)), 0, 0, SettingKey::clip));
    bundle->setFillMode(new GFillMode(0, 0u));
    bundle->setRasterOperation(new GRasterOperation(240, 0, 0u));
    bundle->setBrush(new GNoBrush());
    if (drawBorders_ != 0) {
        bundle->setPen(new GPen(2, new GColorPaint(new GRGBColor(0, 0, 0, 255)), 0u));
        const std::int32_t x = cell.origin().x();
        const std::int32_t y = cell.origin().y();
        // The outline runs one unit outside the cell. A cell at (102, 102) of 1381 by 1796 with
        // printable origin (100, 100) gives (1, 1, 1384, 1799).
        const GRect outline(narrow(x - 1 - ox), narrow(y - 1 - oy), narrow(x + cell.extent().x() + 1 - ox),
                            narrow(y + cell.extent().y() + 1 - oy));
        return new GRectangleGraphic(outline, bundle, 0u);
    }
    bundle->setPen(new GNoPen());
    return new GNullCommand(bundle, 0u);
}

// Remembers the drawing attributes a command sets, so that restoreCommand can bring them back
// after the border has replaced them. Commands without a graphic bundle change nothing.
void GNupFilter::noteGraphicState(const GCommand* command)
{
    const GGraphicBundle* bundle = graphicBundleOf(command->state());
    if (!bundle)
        return;
    keepCopy(jobFillMode_, bundle->fillMode());
    keepCopy(jobRasterOperation_, bundle->rasterOperation());
    keepCopy(jobBrush_, bundle->brush());
    keepCopy(jobPen_, bundle->pen());
}

GCommand* GNupFilter::restoreCommand() const
{
    // The back-ends keep what a bundle set until another sets it, so the
    // border's pattern copy and empty brush would otherwise reach the next
    // page, whose images and shapes may not set them (an image under
    // pattern copy, or with no brush, paints nothing).
    auto* bundle = new GGraphicBundle();
    // Fill mode and pen have no fallback: if no command has set one, null is passed on. Raster
    // operation and brush always get a value, the page start's default when nothing was kept.
    bundle->setFillMode(copyOf(jobFillMode_));
    GAttribute* rop = copyOf(jobRasterOperation_);
    bundle->setRasterOperation(rop ? rop : new GRasterOperation(pageDefaultRasterOperation, 0, 0u));
    GAttribute* brush = copyOf(jobBrush_);
    bundle->setBrush(brush ? brush : new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 255)), 0u));
    bundle->setPen(copyOf(jobPen_));
    return new GNullCommand(bundle, 0u);
}

// Takes each command and returns what is to be played instead: the same command, perhaps with a
// changed state, or a composite that wraps it. Page starts and ends are where pages turn into
// cells; all other commands keep their order and are only moved into the current cell.
GCommandRef GNupFilter::dispatch(GCommandRef& command)
{
    GCommand* played = command.get();
    if (!played)
        return command;
    switch (played->isA()) {
    case GClassId::GDocumentStart:
        // Must come before treatState, as it sets up the layout and may change the duplex value in
        // the command's state.
        startDocument(played);
        treatState(played);
        return command;
    case GClassId::GPageStart: {
        // Members are about to be taken out of the state, so it must not be shared with other
        // holders.
        GObject* state = ownState(played);
        // Orientation and medium describe the page, not the sheet, so they are removed and
        // remembered. A page start without an orientation keeps the one from the page before.
        if (std::unique_ptr<GObject> orientation = takeMember(state, SettingKey::orientation)) {
            if (auto* v = dynamic_cast<GValueAttribute*>(orientation.get()))
                pageOrientation_ = normalizeDegrees(v->value());
        }
        if (std::unique_ptr<GObject> medium = takeMember(state, SettingKey::medium)) {
            if (auto* m = dynamic_cast<GMedia*>(medium.get()))
                pageMedia_ = *m;
        }
        if (pageMedia_.size().x() <= 0 || pageMedia_.size().y() <= 0)
            pageMedia_ = jobMedia_; // a page without a medium of its own
        // turnMedium may replace its pointer, so it works on a heap copy and the result is copied
        // back.
        auto* turned = new GMedia(pageMedia_);
        turnMedium(turned, pageOrientation_);
        pageMedia_ = *turned;
        delete turned;

        const std::int32_t k = pagesPerSheet_ > 0 ? pageInSheet_ % pagesPerSheet_ : 0;
        // The page's turn is counted relative to the job: in a job at 90 a page at 90 gets 0 and a
        // page at 0 gets -90. In a job at 0 or 180 the page's own angle is used.
        const std::int32_t turn =
            jobOrientation_ == 0 || jobOrientation_ == 180 ? pageOrientation_ : pageOrientation_ - 90;
        cellTransform_ = GPageFrame::placementTransform(
            cellAt(k), GPageFrame(0, pageMedia_.printableOrigin(), pageMedia_.size(), turn));

        GCommandRef first = command;
        // Only the first page of a sheet starts a real page. For the others a null command carries
        // the remaining state, so nothing in it is lost but no new sheet begins.
        if (k == 0) {
            if (state) {
                state->append(new GValueAttribute(static_cast<std::int16_t>(sheetOrientation_),
                                                  SettingKey::orientation));
                // The sheet's medium in the sheet's orientation: a back-end
                // that names a custom size by its turn reads the two together.
                auto* medium = new GMedia(sheetMedia_);
                medium->setKey(SettingKey::medium);
                state->append(medium);
            }
            played->ownData();
        } else {
            first = GCommandRef(new GNullCommand(state, 0u));
        }
        if (state) {
            // Every transform in the page's state goes, because the cell's transform sent after it
            // is the one that has to hold.
            while (GObject* transform = state->removeByClassId(GClassId::GTransformAttribute))
                GCountedPtr dropped(transform);
        }
        auto* out = new GCommandComposite();
        out->append(first.get());
        // The cell's own clip comes with its transform: the clip in force
        // (the previous border's, in sheet coordinates) would otherwise be
        // sent again under the cell's transform.
        auto* bundle = new GGraphicBundle();
        bundle->append(new GTransformAttribute(cellTransform_));
        bundle->setClip(new GClipToSingleRectangle(pageClipRectangle(), 0, 0, SettingKey::clip));
        // Comes second in the composite so that the sheet is started before the cell's frame is
        // set up.
        out->append(new GNullCommand(bundle, 0u));
        return GCommandRef(out);
    }
    case GClassId::GPageEnd: {
        auto* out = new GCommandComposite();
        // The position is used before it is counted up below, so the border belongs to the page
        // that just ended. The restoring command follows the border because it undoes the border's
        // drawing attributes.
        out->append(borderCommand(pageInSheet_));
        out->append(restoreCommand());
        ++pageInSheet_;
        // With 4 pages per sheet the counter runs 0, 1, 2, 3. The fourth page end brings it to 4,
        // which sets it back to 0 and lets the real page end through; the first three become null
        // commands with the same state.
        if (pageInSheet_ >= pagesPerSheet_) {
            pageInSheet_ = 0;
            out->append(played);
        } else {
            out->append(new GNullCommand(played->state(), 0u));
        }
        return GCommandRef(out);
    }
    case GClassId::GDocumentEnd:
    case GClassId::GManualDuplexFirstHalf:
        // A counter other than 0 means the last sheet is only partly filled and its page end was
        // held back. One is added before the command, so the sheet is finished before the document
        // ends or the first duplex half is over.
        if (pageInSheet_ != 0) {
            pageInSheet_ = 0;
            played->ownData();
            auto* out = new GCommandComposite();
            out->append(new GPageEnd(0u));
            out->append(played);
            return GCommandRef(out);
        }
        treatState(played);
        return command;
    default:
        noteGraphicState(played);
        // A command read back from a spooled page (a booklet's) goes back
        // to its file only as another command: its state changed in place
        // would be lost, and the back-end would clip to the whole sheet.
        if (treatState(played) && onDisk_ > 0)
            if (auto* copy = dynamic_cast<GCommand*>(played->copy()))
                return GCommandRef(copy);
        return command;
    }
}

GCommandRef GNupFilter::processComposite(GCommandRef& command)
{
    // Determined before the call, which receives the command by reference, so that the count goes
    // down exactly when it went up.
    const bool onDisk = command && command->isA() == GClassId::GCommandCompositeOnDisk;
    // A count and not a flag, because composites can be nested: leaving an inner one must not end
    // the outer one's effect in dispatch.
    onDisk_ += onDisk ? 1 : 0;
    GCommandRef result = GPeripheral::processComposite(command);
    onDisk_ -= onDisk ? 1 : 0;
    return result;
}

// Works out the scale a given page will get, using the same cell, medium and turn as the page
// start in dispatch but without touching pageMedia_, cellTransform_ or the page counter. The two
// calculations must stay alike for the answer to match what is played.
GScaleFactors GNupFilter::pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                                    std::uint32_t pageNumber, std::uint32_t* word)
{
    // A word that already holds the answered mark gets a scale of 0 on both axes, and the layout
    // is not set up.
    if (word && *word == pageScaleAnswered)
        return GScaleFactors(0.0f, 0.0f);
    // A layout made here is the one the job keeps, because startDocument finds isSetUp_ set.
    if (isSetUp_ == 0)
        setUp(documentSettings);
    if (pagesPerSheet_ <= 1 || !isActive())
        return GScaleFactors(1.0f, 1.0f);
    const GValueAttribute* orientation = valueAt(pageState, SettingKey::orientation);
    const std::int32_t angle = normalizeDegrees(orientation ? orientation->value() : 0);
    const GMedia* found = mediumAt(pageState, SettingKey::medium);
    // A page without its own medium uses the job's. This is a separate copy since turnMedium may
    // delete and replace it.
    auto* medium = new GMedia(found ? *found : jobMedia_);
    turnMedium(medium, angle);
    const std::int32_t turn = jobOrientation_ == 0 || jobOrientation_ == 180 ? angle : angle - 90;
    // Page numbers count from 0 here: with 4 pages per sheet, page 5 falls into cell 1.
    const GTransformAttribute placed = GPageFrame::placementTransform(
        cellAt(static_cast<std::int32_t>(pageNumber % static_cast<std::uint32_t>(pagesPerSheet_))),
        GPageFrame(0, medium->printableOrigin(), medium->size(), turn));
    delete medium;
    GScaleFactors scale;
    return placed.scale(scale);
}
