#include "GBrush.h"

#include "GColorPaint.h"
#include "GPeripheral.h"
#include "GRGBColor.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWReadTable.h"
#include "RWStoreTable.h"
#include "WholeRecord.h"

#include <algorithm>

GOBJECT_DEFINE(GBrush)
GSTORED_FORM_DEFINE(GBrush)
GGRAPHIC_ACCEPT_DEFINE(GBrush, visitBrush)

GBrush::GBrush(GPaint* paint, const std::uint32_t& key) noexcept : GGraphicAttribute(key), paint_(paint) {}

GBrush& GBrush::operator=(const GBrush& other) noexcept
{
    if (this != &other) {
        GGraphicAttribute::operator=(other);
        paint_ = other.paint_;
    }
    return *this;
}

GBrush::~GBrush() = default;

void GBrush::setPaint(GPaint* paint)
{
    if (paint != paint_.get())
        paint_ = paint;
}

std::uint32_t GBrush::binaryStoreSize() const
{
    return GGraphicAttribute::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(paint_.get());
}

template <typename Out> void GBrush::saveParts(Out& out) const
{
    GGraphicAttribute::saveGuts(out);
    gfamily::put(out, version());
    GPaint::storeHeld(out, static_cast<const GPaint*>(paint_.get()));
}

template <typename In> void GBrush::restoreParts(In& in)
{
    GGraphicAttribute::restoreGuts(in);
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        GPaint::restoreHeld(in, paint_);
}

namespace {

// The answer of the paints' equality for two solid RGB paints, read in
// place: 1 or 0, or -1 when either paint is of another kind. Asked for
// every brush a shape installs (twice: in its bundle and in the printer's
// state), where the chain of equalities asks each class id three times.
int sameRgbPaints(const GObject* a, const GObject* b)
{
    if (!a || !b || a->isA() != GClassId::GColorPaint || b->isA() != GClassId::GColorPaint)
        return -1;
    if (a->key() != b->key())
        return 0;
    const GColor* x = static_cast<const GColorPaint*>(a)->GColorPaint::color();
    const GColor* y = static_cast<const GColorPaint*>(b)->GColorPaint::color();
    if (!x || !y || x == y)
        return 1;
    if (x->isA() != GClassId::GRGBColor || y->isA() != GClassId::GRGBColor)
        return -1;
    std::uint8_t xs[4];
    std::uint8_t ys[4];
    static_cast<const GRGBColor*>(x)->components(xs[0], xs[1], xs[2], xs[3]);
    static_cast<const GRGBColor*>(y)->components(ys[0], ys[1], ys[2], ys[3]);
    return std::equal(xs, xs + 4, ys) ? 1 : 0;
}

} // namespace

int GBrush::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GBrush>(this, other);
    if (!o || o->key() != key())
        return 0;
    if (const int same = sameRgbPaints(paint_.get(), o->paint_.get()); same >= 0)
        return same;
    return equalPaints(paint_.get(), o->paint_.get());
}

void GBrush::clearEmbeddedSerials()
{
    if (paint_)
        paint_->clearSerials();
}

namespace {

// A brush's record: header and GObject part (see WholeRecord.h), the
// GAttribute part (version, changed flag), the GGraphicAttribute and GBrush
// version words, then the paint's record.
constexpr std::size_t brushHeadBytes = 40;
constexpr std::size_t brushBytes = brushHeadBytes + GColorPaint::wholeBytes;
constexpr std::uint32_t brushBody = brushBytes - whole::headerBytes;

// Most brushes in a spooled page are a shape's own, each new, so the states
// holding them read and write them in one go.
const bool brushReadsWhole = GAttribute::addWholeReader(GClassId::GBrush, &GBrush::restoreWhole);

bool isBrushHead(const std::uint8_t* b) noexcept
{
    return whole::isHead(b, GClassId::GBrush, brushBody, 2) &&
           whole::loadLe32(b + 24) == GAttribute::version() &&
           whole::loadLe32(b + 32) == GGraphicAttribute::version() &&
           whole::loadLe32(b + 36) == GBrush::version();
}

} // namespace

GAttribute* GBrush::restoreWhole(RWFile& f)
{
    RWReadTable* table = f.readTable();
    // The brush, its paint and the paint's colour nest three deep; the
    // record by record way refuses records deeper than the limit, and asks
    // a class filter.
    if (!table || f.Error() || table->depth + 2 >= RWCollectable::maxRestoreDepth ||
        RWCollectable::classFilterInForce())
        return nullptr;
    const std::uint8_t* b = f.peekHeld(brushBytes);
    if (!b || !isBrushHead(b) || !GColorPaint::isWholeRecord(b + brushHeadBytes))
        return nullptr;
    // Made before its paint, as the factory would, so that serials drawn
    // for a stored 0 are those the usual way draws.
    auto* brush = new GBrush();
    whole::takeIdentity(*brush, b);
    brush->setChanged(static_cast<std::int32_t>(whole::loadLe32(b + 28)));
    const std::size_t number = table->entries.size();
    table->entries.push_back({brush, true});
    f.SeekTo(f.CurOffset() + static_cast<RWoffset>(brushHeadBytes));
    ++table->depth;
    GColorPaint* paint = GColorPaint::restoreWhole(f);
    --table->depth;
    table->entries[number].reading = false;
    if (!paint) {
        // Not reached: the bytes were checked above.
        f.SeekTo(f.CurOffset() - static_cast<RWoffset>(brushHeadBytes));
        table->entries.resize(number);
        delete brush;
        return nullptr;
    }
    brush->paint_ = paint;
    return brush;
}

bool GBrush::storeWhole(RWFile& f) const
{
    RWStoreTable* table = f.storeTable();
    // A subclass's record is longer: it goes the usual way.
    if (!table || isA() != GClassId::GBrush || table->find(this) >= 0)
        return false;
    if (!GColorPaint::fitsWhole(*table, paint_.get()))
        return false;
    std::uint8_t b[brushBytes];
    whole::putHead(b, GClassId::GBrush, brushBody, 2, *this);
    whole::storeLe32(b + 24, GAttribute::version());
    whole::storeLe32(b + 28, static_cast<std::uint32_t>(changed()));
    whole::storeLe32(b + 32, GGraphicAttribute::version());
    whole::storeLe32(b + 36, GBrush::version());
    table->add(this);
    GColorPaint::putWhole(*table, *paint_, b + brushHeadBytes);
    f.Write(b, sizeof b);
    return true;
}
